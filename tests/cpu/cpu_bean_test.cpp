// The CPU bean: creation from its description, the model's first load, and the CPU model
// interface as the null model and the sample database answer it.
#include "cpu/cpu_bean.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cdb_cache.h"
#include "cpu/cpu_families.h"
#include "cpu/cpu_universal.h"
#include "cpu/unsupported_cpu.h"
#include "devices/ccf_device.h"
#include "devices/device_feature_set.h"
#include "devices/timer_device.h"
#include "devices/value_interval_set.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/saved_descr.h"
#include "items/grup_items.h"
#include "project/alloc_entry.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/cpu_items.h"
#include "project/i_cpu_bean.h"

#include "cpu/fixture_cpu.h"
#include "items/items_test_support.h"
#include "support/alloc_entry_print.h"
#include "support/recording_bean_project.h"
#include "support/recording_cpu_services.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// The row of the sample chip in the CPU model table, shared by the beans, the small test models
// and the catalogue test.
const int BeanDavezRow = FindCpuModelIndex("Davez");

// Provides the status record and the message recorder but no data files. A test that makes a Davez
// bean has to set up a data root first.
class CpuBeanTest : public ::testing::Test {
protected:
    CpuBeanTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
    }

    // The bean comes back with its model unloaded. It is null when the CPU database is missing,
    // and creation throws when the description lacks a property the bean depends on.
    [[nodiscard]] std::unique_ptr<tCPUUniversal_GDN> MakeDavez() {
        return TCPUUniversal::Create<tCPUUniversal_GDN>(BeanDavezRow, &env.Status());
    }

    // Beans get a pointer to this status record and are locals of the tests, so they are destroyed
    // before it.
    test::TItemsEnv env;
    test::TRecordingResponder responder;
};

// The sample tree with the CPU description replaced.
class CpuDescriptionTest : public CpuBeanTest {
protected:
    // The tests write the description they need through Describe before calling MakeDavez, which
    // reads it at creation.
    CpuDescriptionTest() { test::InstallSampleCpu(roots, false); }
    void Describe(std::string_view file, std::string_view text) const {
        roots.WriteInstalled(file, text);
    }

    test::TTestDataRoots roots;
};

// Writes a yes/no group whose symbol is the mode plus "Speed", for example LowSpeed, with its
// clock LowSpeedClock inside. Without the clock the group stays but is empty, so a test can remove
// the prescaler and keep the mode.
std::string SpeedGroup(std::string_view mode, bool withClock) {
    std::string text = "[Property]\nType=TBoolGrupItem\nName=" + std::string(mode) +
                       "\nSymbol=" + std::string(mode) + "Speed\nTypeSpec=typeYesNo\n";
    if (!withClock) {
        return text + "GrupItemCount=0\n[EndOfGrupItem]\n";
    }
    return text + "GrupItemCount=1\n[GrupItem]\nType=TCpuSpeedModeItem\nName=Clock\nSymbol=" +
           std::string(mode) + "SpeedClock\n[EndOfGrupItem]\n";
}

// Builds a description with three properties, one per speed mode, under a section name chosen by
// the caller. Without the high speed group its clock stands alone at the top level: HighSpeedClock
// is still found, but HighSpeed is not.
std::string CpuDescription(std::string_view section, bool lowClock, bool highSpeedGroup) {
    std::string text = "[" + std::string(section) +
                       "]\nDescription=test\nTypesFiles=KS_Common\n[Options]\n[Properties]\n"
                       "PropertyCount=3\n";
    text += highSpeedGroup ? SpeedGroup("High", true)
                           : "[Property]\nType=TCpuSpeedModeItem\nName=Clock\n"
                             "Symbol=HighSpeedClock\n";
    text += SpeedGroup("Low", lowClock) + SpeedGroup("Slow", true) + "[_end_]\n";
    return text;
}

// Each row takes away one required item. Creation has to report it in a message box and then
// throw.
TEST_F(CpuDescriptionTest, CreationFailsWithoutASpeedClockOrHighSpeed) {
    struct Row {
        const char* name;
        bool lowClock;
        bool highSpeedGroup;
        const char* box;
        const char* error;
    };
    // The box text names the missing symbol and the exception text does not, so the two are
    // compared separately.
    const Row rows[] = {
        {"no_low_speed_clock", false, true,
         "Internal error: Main Prescaler property not found in the CPU bean, "
         "symbol=\"LowSpeedClock\".",
         "Main Prescaler property not found in the CPU bean."},
        {"no_high_speed_group", true, false,
         "Internal error: Speed Mode not found in the CPU bean, symbol=\"HighSpeed\".",
         "Speed mode not found in the bean"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        responder.texts.clear();
        // Rewriting the same file for each row works because creation reads the description anew.
        Describe("CPUs/Davez/Davez.bean",
                 CpuDescription("Davez", row.lowClock, row.highSpeedGroup));
        try {
            (void)MakeDavez();
            ADD_FAILURE() << "made a CPU bean";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
        // Comparing the whole list also proves that no second box follows the first.
        EXPECT_EQ(responder.texts, std::vector<std::string>{row.box});
    }
}

// The unused pins are read from the selected entry of their items: a description that gives one
// of them another class cannot make a CPU bean.
TEST_F(CpuDescriptionTest, AnUnusedPinPropertyMustBeAnEnumeration) {
    // Starts from a valid description, so the wrong class of the added property is the one thing
    // that can stop creation.
    std::string text = CpuDescription("Davez", true, true);
    const std::string count = "PropertyCount=3\n";
    // The new property goes directly after the count line, ahead of the speed groups, and the
    // count rises from 3 to 4 to include it.
    text.replace(text.find(count), count.size(),
                 "PropertyCount=4\n[Property]\nType=TStrgItem\nName=Unused pins\n"
                 "Symbol=InitUnusedIOpins\n");
    Describe("CPUs/Davez/Davez.bean", text);
    try {
        (void)MakeDavez();
        ADD_FAILURE() << "made a CPU bean";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid class typecast: the property \"InitUnusedIOpins\" of the "
                               "CPU bean \"Davez\" is a TStrgItem, not an enumeration");
    }
}

// No file for Davez itself is written here, so creation turns to the general one. Its section may
// be called GeneralCPU or carry the chip's own name, and "davez" shows that the chip's name is
// matched without regard to case.
TEST_F(CpuDescriptionTest, FallsBackOnTheGeneralDescription) {
    for (const char* section : {"GeneralCPU", "davez"}) {
        SCOPED_TRACE(section);
        Describe("CPUs/GeneralCPU/GeneralCPU.bean", CpuDescription(section, true, true));
        const auto cpu = MakeDavez();
        ASSERT_NE(cpu, nullptr);
        EXPECT_NE(cpu->SpeedClockItem(TSpeedMode::Slow), nullptr);
        EXPECT_FALSE(cpu->IsPlaceholder());
    }
    // "GeneralCPU" is compared with its case.
    Describe("CPUs/GeneralCPU/GeneralCPU.bean", CpuDescription("generalcpu", true, true));
    // With neither name matching, creation throws and does not return null.
    EXPECT_THROW((void)MakeDavez(), std::runtime_error);
}

// A missing database is answered with a null bean, unlike a faulty description, which throws.
TEST_F(CpuDescriptionTest, NoBeanWithoutItsDatabase) {
    Describe("CPUs/Davez/Davez.bean", CpuDescription("Davez", true, true));
    // The newer root takes over from the fixture's. It holds a valid description and nothing else,
    // so the database is the missing part.
    test::TTestDataRoots empty;
    empty.WriteInstalled("CPUs/Davez/Davez.bean", CpuDescription("Davez", true, true));
    EXPECT_EQ(MakeDavez(), nullptr);
}

// Separates what creation provides from what the model's load provides: the database name and the
// variants are there at once, while pins, priorities and clocks are asked after InitModel.
TEST_F(CpuBeanTest, MakesTheSampleCpuBeanAndLoadsItsModel) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->GetModelName(), "_Davez");
    EXPECT_FALSE(cpu->Data().Loaded);
    EXPECT_EQ(cpu->GetVariantList(), (std::vector<std::string>{"ATmega328P", "ATmega168P"}));
    // High speed is the mode the CPU starts in, so its group is switched on and read-only from
    // creation on.
    const TBoolGrupItem* const highSpeed =
        dynamic_cast<TBoolGrupItem*>(cpu->FindCpuItem("HighSpeed"));
    ASSERT_NE(highSpeed, nullptr);
    EXPECT_TRUE(highSpeed->enablesValue());
    EXPECT_TRUE(highSpeed->getReadOnly());

    std::string reason;
    // The reason is filled on failure, which makes it the useful text to print here.
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    EXPECT_TRUE(cpu->Data().Loaded);
    EXPECT_TRUE(cpu->FullModelLoaded());
    EXPECT_EQ(cpu->GlobalPriorityDevice(), "GlobalInt");
    EXPECT_EQ(cpu->ManualVersion(), "DS40002061B");
    EXPECT_FALSE(cpu->AllowPinSharing());
    EXPECT_TRUE(cpu->SeparateBitFunctions());
    EXPECT_EQ(cpu->GetPinCount(), 32);
    // The clock text names its source and divider. It needs the loaded model, since the sources
    // come from there.
    EXPECT_EQ(cpu->GetSpeedClockText(TSpeedMode::High), "Main clock frequency / 1");
    EXPECT_EQ(cpu->CurrentSpeedMode(), TSpeedMode::High);
    // A second call answers the first one's result without loading again.
    EXPECT_TRUE(cpu->InitModel(reason));
}

TEST_F(CpuBeanTest, TheSampleRunsItsHighSpeedModeFromTheCrystal) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    // 0 is no crystal: the crystal is dropped, and the CPU has no clock until one is set.
    cpu->ClockMainSet(0);
    EXPECT_DOUBLE_EQ(cpu->GetXtal(), 0);
    EXPECT_DOUBLE_EQ(cpu->GetClock(), 0);
    // Setting a crystal again after 0 brings the clock sources back, so dropping it was not final.
    cpu->ClockMainSet(16);
    const std::vector<std::string> sources = cpu->GetClockSources();
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources.front(), "Main clock frequency / 1");
    cpu->ClockSystemPrescalerSet(1);
    // The tick clock is in hertz and the CPU clock in megahertz, so a 16 MHz crystal with
    // prescaler 1 gives 16e6 here and 16 below.
    EXPECT_DOUBLE_EQ(cpu->GetTickClock(), 16e6);
    EXPECT_DOUBLE_EQ(cpu->GetClock(), 16);
}

// The project evaluates the speed modes once per timing configuration the CPU accepts; the CPU
// has one, and deselecting always succeeds.
TEST_F(CpuBeanTest, OffersOneTimingConfiguration) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    // Goes through the timing interface, as the project does, rather than through the bean's own
    // type.
    ICpuTiming& timing = *cpu;
    // Index 0 is the one configuration, 1 is past the end, and -1 means deselect.
    EXPECT_TRUE(timing.SelectTimingConfiguration(0));
    EXPECT_FALSE(timing.SelectTimingConfiguration(1));
    EXPECT_TRUE(timing.SelectTimingConfiguration(-1));
}

// The hexadecimal flags a new CPU bean gets are its number formats, which the project's record
// takes and the project file stores.
TEST_F(CpuBeanTest, HexFormatFlagsAreTheNumberFormats) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    ICpuBean& bean = *cpu;
    // The assembler flag covers the last three formats, for addresses, data and bits, and leaves
    // the high-level one at 0. The result is 0, 1, 1, 1.
    bean.SetHexFormatFlags(THexFormat::Assembler);
    EXPECT_EQ(cpu->NumberFormats(), (std::array<std::uint8_t, 4>{0, 1, 1, 1}));
    EXPECT_EQ(bean.GetNumberFormats(), (std::array<std::uint8_t, 4>{0, 1, 1, 1}));
    EXPECT_EQ(bean.HexFormatFlags(), THexFormat::Assembler);
    // Setting the flags replaces the earlier ones and does not add to them: the three assembler
    // entries go back to 0.
    bean.SetHexFormatFlags(THexFormat::HighLevel);
    EXPECT_EQ(cpu->NumberFormats(), (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
}

// The catalogue describes a CPU through its bean: identity from the database's variant record,
// the database's name, the variants and the on-chip memories.
TEST_F(CpuBeanTest, DescribesItsCpuToTheCatalogue) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    // Starts from the base class pointer on purpose. The interface has to be found at run time
    // from a TComp, without knowing the bean's class.
    const auto* const info = dynamic_cast<const ICpuCatalogueInfo*>(static_cast<TComp*>(cpu.get()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Producer(), "Microchip");
    EXPECT_EQ(info->Family(), "AVR");
    EXPECT_EQ(info->SubFamily(), "megaAVR-48/88/168/328");
    EXPECT_EQ(info->CpuDatabaseName(), "_Davez");
    EXPECT_EQ(info->VariantList(), (std::vector<std::string>{"ATmega328P", "ATmega168P"}));
    // These match the ATmega328P, the first variant, which has 2 KB of SRAM, 1 KB of EEPROM and 32
    // KB of flash.
    EXPECT_EQ(info->MemorySizes(), (TMemorySizes{2048, 0, 0, 1024, 32768}));
    EXPECT_EQ(cpu->GetFamily(), "AVR");
}

// Works on the global catalogue and environment. Both are reset before the scan, so leftovers of
// other tests do not count, and again at the end, together with the registered factories.
TEST_F(CpuBeanTest, TheCatalogueListsTheSampleChip) {
    test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    ResetCatalogue();
    ResetEnvironment();
    RegisterCpuBeanClasses();
    // The scan works from the environment's model states, so the chip has to be marked as
    // installed before it.
    Environment().CpuModelStates[static_cast<std::size_t>(BeanDavezRow)] = CpuModelInstalled;
    ScanInstalledCpus(&env.Status());
    const TCatalogue& catalogue = Catalogue();
    ASSERT_TRUE(catalogue.InstalledCpus.has_value());
    const int at = FindCatalogueEntry(*catalogue.InstalledCpus, "Davez");
    // A name that is not in the catalogue gives a negative index, so this has to hold before the
    // index is used below.
    ASSERT_GE(at, 0);
    // The catalogue stores a general description pointer. The CPU fields are reachable only if the
    // scan stored the CPU kind of record.
    const auto* const descr = dynamic_cast<const TSavedCpuDescr*>(
        (*catalogue.InstalledCpus)[static_cast<std::size_t>(at)].Descr.get());
    ASSERT_NE(descr, nullptr);
    EXPECT_EQ(descr->Family, "AVR");
    EXPECT_EQ(descr->CPUDB_FileName, "_Davez");
    EXPECT_EQ(descr->CpuVariants, (std::vector<std::string>{"ATmega328P", "ATmega168P"}));
    EXPECT_TRUE(IsCpuInstalled("Davez"));
    ClearCpuBeanFactories();
    ResetCatalogue();
    ResetEnvironment();
}

// Saves the state, changes both clocks, loads it back and saves once more. Two equal texts show
// that reading and writing are inverse to each other.
TEST_F(CpuBeanTest, TheModelStateRoundTripsThroughTheBean) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    cpu->ClockMainSet(16);
    cpu->ClockLowSet(32.768);
    TLines saved;
    ASSERT_TRUE(cpu->SaveModelState(saved));
    // The least a state can hold is the variant, two clocks and the start and end marks.
    ASSERT_GE(saved.size(), 5U);
    EXPECT_EQ(saved[0], cpu->GetVariantName());

    // Both clocks get values other than the saved ones, so the checks after the load cannot pass
    // by leftovers.
    cpu->ClockMainSet(8);
    cpu->ClockLowSet(0);
    TLines lines = saved;
    // A foreign line after the block shows where reading stops: the cursor has to point at it and
    // not past it.
    lines.emplace_back("[_end_]");
    int cursor = 0;
    ASSERT_TRUE(cpu->LoadModelState(lines, cursor));
    EXPECT_EQ(cursor, static_cast<int>(saved.size()));
    EXPECT_DOUBLE_EQ(cpu->GetXtal(), 16);
    EXPECT_DOUBLE_EQ(cpu->GetLowClock(), 32.768);
    TLines again;
    ASSERT_TRUE(cpu->SaveModelState(again));
    EXPECT_EQ(again, saved);
}

// A model without devices: its load fails for want of the global priority device.
class TEmptyModel final : public TCpuModel {
public:
    // Adds no devices to the base model, so the search for the priority device during the load
    // finds nothing.
    explicit TEmptyModel(TKS_Sts* owner) : TCpuModel(BeanDavezRow, owner) {}
};

// The failure is remembered in the model. The first call gives the true cause, and later ones a
// general text without loading again.
TEST_F(CpuBeanTest, ASecondInitModelAfterAFailureDoesNotTryAgain) {
    TEmptyModel cpu(&env.Status());
    std::string reason;
    EXPECT_FALSE(cpu.InitModel(reason));
    EXPECT_EQ(reason, "\"Global Priority\" device not found in the CPU");
    // Cleared so that the text checked next has to come from the second call.
    reason.clear();
    EXPECT_FALSE(cpu.InitModel(reason));
    EXPECT_EQ(reason, "previous initialization attempt failed");

    TUnsupportedCpu null(&env.Status(), "Vostan7X");
    // The placeholder for an unsupported CPU counts as failed from the start, so its very first
    // call already gives the text of a repeated attempt.
    EXPECT_FALSE(null.InitModel(reason));
    EXPECT_EQ(reason, "previous initialization attempt failed");
}

// A bean that is already the record's CPU when its model loads has the project define the
// symbols afresh, as a change of target CPU does, before the bean is checked; a bean that is not
// leaves the project's symbols alone.
TEST_F(CpuBeanTest, TheRecordsCpuHasTheProjectResetTheSymbolsWhenItsModelLoads) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    // Records the calls the beans make to the project, as no real project exists here.
    test::TRecordingBeanProject project;
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "current" : "other");
        // The recorder serves both turns of the loop, so the calls of the first must not be found
        // in the second.
        project.calls.clear();
        const auto cpu = MakeDavez();
        ASSERT_NE(cpu, nullptr);
        // The binding has to come before InitModel, because the load decides by it whether the
        // project's symbols are reset.
        cpu->BindToStatus(current);
        std::string reason;
        ASSERT_TRUE(cpu->InitModel(reason)) << reason;
        const auto reset =
            std::find(project.calls.begin(), project.calls.end(), "UpdateGlobalSymbols all");
        EXPECT_EQ(reset != project.calls.end(), current) << ::testing::PrintToString(project.calls);
        // Unbinds the bean before it is destroyed at the end of this turn, since the status record
        // lives on into the next one.
        cpu->BindToStatus(false);
    }
}

// Every abstract operation of the null model answers neutrally.
TEST_F(CpuBeanTest, TheNullModelAnswersNeutrally) {
    // The placeholder gives its own name as variant and as type, and has no pins, devices or
    // clocks.
    TUnsupportedCpu cpu(&env.Status(), "Vostan7X");
    const TDeviceFeatureSet none;
    // The output arguments start with recognisable values. Afterwards they show which calls reset
    // their output and which leave it untouched.
    std::vector<std::uint16_t> states{7};
    std::string text = "kept";
    std::int32_t x = 0;
    std::int32_t y = 0;
    cpu.GetPinPosition(1, x, y);
    // Coordinates of 65535 mean no position in the null model; the sample model answers -1 for a
    // pin it does not have.
    EXPECT_EQ(x, 65535);
    EXPECT_EQ(y, 65535);
    EXPECT_EQ(cpu.GetVariantName(), "Vostan7X");
    EXPECT_EQ(cpu.GetTypeName(), "Vostan7X");
    // The hint names a CPU bean, though the placeholder's kind is not a CPU kind.
    EXPECT_EQ(cpu.Description(), "The CPU bean is not supported in this version of Dadarev Studio");
    EXPECT_EQ(cpu.GetModelName(), "_@ Unsupported Bean @");
    EXPECT_EQ(cpu.GetDBVersion(), "0");
    EXPECT_EQ(cpu.GetPinCount(), 0);
    // List queries answer with an absent list, which differs from an empty one. The states passed
    // in stay as they were.
    EXPECT_EQ(cpu.FindDevices(none, none, &states), std::nullopt);
    EXPECT_EQ(cpu.FindDevicesEx(none, none, &states, "x"), std::nullopt);
    EXPECT_EQ(states, std::vector<std::uint16_t>{7});
    EXPECT_EQ(cpu.GetDeviceMembers("PORTB", none, nullptr, none), std::nullopt);
    EXPECT_EQ(cpu.GetDeviceFathers("PORTB", none), std::nullopt);
    EXPECT_EQ(cpu.GetDeviceCooperatives("PORTB", none, none), std::nullopt);
    EXPECT_EQ(cpu.GetDependentDevices("PORTB"), std::nullopt);
    EXPECT_EQ(cpu.GetDeviceSpecials("PORTB"), std::nullopt);
    EXPECT_EQ(cpu.GetRegisterList(), std::nullopt);
    EXPECT_EQ(cpu.GetResourceList(), std::nullopt);
    EXPECT_EQ(cpu.GetRegisterBitList(), std::nullopt);
    EXPECT_EQ(cpu.GetDeviceValueRanges("PORTB", nullptr, {}), std::nullopt);
    EXPECT_EQ(cpu.GetInterruptPriorityRanges("INT0"), std::nullopt);
    EXPECT_EQ(cpu.GetDeviceNumber("PORTB"), -1);
    EXPECT_EQ(cpu.GetADChannelIndex("ADC", "PC0"), -1);
    EXPECT_EQ(cpu.GetTimerChannelIndex("TC0", "PD4"), -1);
    EXPECT_EQ(cpu.GetPinName(1), "");
    EXPECT_EQ(cpu.GetPinNumber("PB0"), 0);
    EXPECT_EQ(cpu.GetPinSource(1), nullptr);
    // The owner's state is another output that is not written when there is no owner.
    std::uint16_t state = 9;
    EXPECT_EQ(cpu.GetDeviceOwner("PORTB", state), nullptr);
    EXPECT_EQ(state, 9);
    EXPECT_FALSE(cpu.IsDevice("PORTB"));
    EXPECT_FALSE(cpu.IsDeviceShared("PORTB"));
    // Unlike the states above, the remaining features are emptied when the value is not found.
    TDeviceFeatureSet part{3};
    EXPECT_EQ(cpu.GetDeviceFeatureValue("PORTB", none, part), -1);
    EXPECT_TRUE(part.Empty());
    cpu.ResolveDeviceName("PORTB", text);
    // The resolved name is cleared, not left at its old text, so a caller cannot mistake its own
    // input for an answer.
    EXPECT_EQ(text, "");
    EXPECT_EQ(cpu.GetXtal(), 0);
    EXPECT_EQ(cpu.GetClock(), 0);
    EXPECT_FALSE(cpu.IsPLLUsed());
    EXPECT_FALSE(cpu.SelectVariant("A"));
    EXPECT_FALSE(cpu.TimingBuild());
    EXPECT_EQ(cpu.EvaluateDeviceTiming("TC0", none, 0, 0, 0, 0, 0), nullptr);
    EXPECT_FALSE(cpu.ExecuteAction("a", "b", nullptr, nullptr));
    EXPECT_TRUE(cpu.GetVisibleDevices().empty());
    EXPECT_EQ(cpu.GetAddressSpace(), std::nullopt);
    // Alternative 0 is accepted even without a model behind it, and 1 is refused.
    EXPECT_TRUE(cpu.SelectAlternative(0));
    EXPECT_FALSE(cpu.SelectAlternative(1));
}

// The contract every model keeps for a name that is no device.
TEST_F(CpuBeanTest, UnknownDevicesGetNeutralAnswersFromEveryModel) {
    // Runs the same questions through the TCpu interface against the null model and the loaded
    // sample, so that callers need no special case for either.
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    auto davez = MakeDavez();
    ASSERT_NE(davez, nullptr);
    std::string reason;
    ASSERT_TRUE(davez->InitModel(reason)) << reason;
    TUnsupportedCpu null(&env.Status(), "Vostan7X");
    struct Row {
        const char* name;
        TCpu* cpu;
    };
    // The sample keeps its ownership in the unique pointer; the rows only borrow both models.
    for (const Row& row : {Row{"null_model", &null}, Row{"sample", davez.get()}}) {
        SCOPED_TRACE(row.name);
        TCpu& cpu = *row.cpu;
        const TDeviceFeatureSet none;
        EXPECT_FALSE(cpu.IsDevice("NoSuchDevice"));
        EXPECT_EQ(cpu.GetDeviceHint("NoSuchDevice"), "");
        EXPECT_EQ(cpu.GetDeviceDefaultName("NoSuchDevice"), "");
        EXPECT_EQ(cpu.GetDeviceNumber("NoSuchDevice"), -1);
        // Preset to a value that means nothing here, to prove that the call leaves it alone.
        std::uint16_t state = 9;
        EXPECT_EQ(cpu.GetDeviceOwner("NoSuchDevice", state), nullptr);
        EXPECT_EQ(state, 9);
        // Feature sets, father names and pin lists are emptied for an unknown device, while owner
        // states and register tables are left as they were.
        TDeviceFeatureSet features{1};
        cpu.GetDeviceFeatures("NoSuchDevice", features);
        EXPECT_TRUE(features.Empty());
        std::string father = "kept";
        cpu.GetDeviceFather("NoSuchDevice", none, father);
        EXPECT_EQ(father, "");
        std::vector<std::uint16_t> pins;
        cpu.GetDevicePinNumbers("NoSuchDevice", pins);
        EXPECT_TRUE(pins.empty());
        EXPECT_EQ(cpu.GetPinName(9999), "");
        EXPECT_EQ(cpu.GetPinNumber("NoSuchDevice"), 0);
        EXPECT_FALSE(cpu.IsDeviceShared("NoSuchDevice"));
        int kind = 5;
        // The cast picks the bean interface's version of the question, which has an int for the
        // kind where the model's has a 16-bit state.
        EXPECT_EQ(static_cast<ICpuBean&>(cpu).GetDeviceOwner("NoSuchDevice", kind), nullptr);
        // Both the count and the names are preset; the false answer has to come without touching
        // the table.
        TDeviceRegisterTable table{7, TNewList{{"kept"}}};
        EXPECT_FALSE(cpu.GetDeviceRegisterTable("NoSuchDevice", table));
        EXPECT_EQ(table.Count, 7u);
    }
    // The sample answers its own devices.
    EXPECT_TRUE(davez->IsDevice(davez->GetPinName(1)));
    EXPECT_EQ(davez->GetPinNumber(davez->GetPinName(1)), 1);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Pin numbers start at 1, so 0 is no pin and the position is -1 in both directions.
    davez->GetPinPosition(0, x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

// The fixture chip's core block is a DMA-like register group with a table of its own; a timer
// and a pin carry none.
TEST_F(CpuBeanTest, TheCoreBlockCarriesARegisterTableOfItsOwn) {
    // Uses the fixture chip in place of the sample in the repository, because its core block
    // carries the table being tested.
    test::TTestDataRoots roots;
    test::InstallFieldsFixtureCpu(roots);
    auto davez = MakeDavez();
    ASSERT_NE(davez, nullptr);
    std::string reason;
    ASSERT_TRUE(davez->InitModel(reason)) << reason;
    TDeviceRegisterTable table;
    ASSERT_TRUE(davez->GetDeviceRegisterTable("Core", table));
    // The count equals the number of names, MCUCR and SPMCSR.
    EXPECT_EQ(table.Count, 2u);
    EXPECT_EQ(table.Names, (TNewList{{"MCUCR", "SPMCSR"}}));
    // For a device without a table the call returns false and the names stay absent, not empty.
    for (const char* other : {"TC0", "PB0"}) {
        TDeviceRegisterTable none;
        EXPECT_FALSE(davez->GetDeviceRegisterTable(other, none)) << other;
        EXPECT_FALSE(none.Names) << other;
    }
}

// One answer for a device's number, from the bean as from its model: a pin's package number, a
// port's register address.
TEST_F(CpuBeanTest, DeviceNumbersArePackageNumbersOfPinsAndAddressesOfPorts) {
    // Asks each question twice, once through the bean and once through its core model, so that the
    // two cannot drift apart.
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    // Ports are numbered by address including this base, so it is set before any number is asked.
    // Pin numbers do not depend on it.
    cpu->SetRegBase(0x20);
    ASSERT_EQ(cpu->GetPinCount(), 32);
    for (int n = 1; n <= 32; ++n) {
        const std::string pin = cpu->GetPinName(n);
        SCOPED_TRACE(pin);
        EXPECT_EQ(cpu->GetDeviceNumber(pin), n);
        EXPECT_EQ(cpu->Core().GetDeviceNumber(pin), n);
    }
    // The port's own address 0x25 plus the base 0x20 gives 0x45.
    EXPECT_EQ(cpu->GetDeviceNumber("PORTB"), 0x25 + 0x20);
    // The bit in the port is the pin's own, not its package number.
    EXPECT_EQ(cpu->GetPinPortBit("PD3"), 3);
    EXPECT_EQ(cpu->GetPinPortBit("PB0"), 0);
    // A port is not a single bit, so it is answered like an unknown name.
    EXPECT_EQ(cpu->GetPinPortBit("PORTB"), -1);
    EXPECT_EQ(cpu->GetPinPortBit("NoSuchDevice"), -1);
    const TDeviceFeatureSet none;
    // Two empty feature sets put no condition on the devices, which makes this the widest list to
    // compare over.
    const TNewList devices = cpu->FindDevices(none, none, nullptr);
    ASSERT_TRUE(devices.has_value());
    for (const std::string& device : *devices) {
        EXPECT_EQ(cpu->GetDeviceNumber(device), cpu->Core().GetDeviceNumber(device)) << device;
    }
}

// A use made through the bean has to be visible by device name and by pin number, and the release
// has to undo it.
TEST_F(CpuBeanTest, AllocationsGoThroughTheBeansOwners) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    const std::string pin = cpu->GetPinName(1);
    // The bean acts as its own client here, which spares the test a second bean.
    cpu->ResourceUse(pin, cpu.get());
    std::uint16_t state = 0;
    EXPECT_EQ(cpu->GetDeviceOwner(pin, state), cpu.get());
    EXPECT_EQ(cpu->GetPinSource(1), cpu.get());
    cpu->ResourceRelease(pin);
    EXPECT_EQ(cpu->GetDeviceOwner(pin, state), nullptr);
}

// A model that answers only what LoadModel and the memory checks ask.
class TScriptedModel final : public TCpuModel {
public:
    // Shares the sample's row but loads no database; the answers come from the overrides below.
    explicit TScriptedModel(TKS_Sts* owner) : TCpuModel(BeanDavezRow, owner) {}

    // A search that requires the PRIORITY feature finds the global device. Any other search gives
    // the two interrupts, whose order matters to the range test.
    [[nodiscard]] TNewList FindDevices(const TDeviceFeatureSet& required, const TDeviceFeatureSet&,
                                       std::vector<std::uint16_t>*) const override {
        if (required.Contains(*FindFeatureKeyword("PRIORITY"))) {
            return std::vector<std::string>{"Glob"};
        }
        return std::vector<std::string>{"IntA", "IntB"};
    }
    // The reversed priority order is marked by a feature of the device, so the flag below is
    // turned into that feature.
    void GetDeviceFeatures(std::string_view, TDeviceFeatureSet& features) const override {
        features =
            swapped ? TDeviceFeatureSet{*FindFeatureKeyword("PRIORSWAP")} : TDeviceFeatureSet{};
    }
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view) const override { return specials; }
    [[nodiscard]] TRangeTable GetDeviceValueRanges(std::string_view, std::vector<std::string>*,
                                                   std::string_view) const override {
        return global;
    }
    // IntA has no range and IntB may have one. The load therefore has to go on past the first
    // interrupt to find it.
    [[nodiscard]] TRangeTable GetInterruptPriorityRanges(std::string_view name) const override {
        return name == "IntB" ? interrupt : TRangeTable();
    }
    // One space from 0 with length 0x10000, so the first address outside it is 0x10000.
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        return std::vector<TMemoryDef>{{0, 0x10000, 8, MemoryKind::Ram, ""}};
    }
    // The RAM covers 0x0100 to 0x08FF and the ROM 0x1000 to 0x1FFF. The addresses from 0x0900 to
    // 0x0FFF belong to neither, which the memory test uses as its gap.
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryMap() const override {
        return std::vector<TMemoryDef>{{0x0100, 0x800, 8, MemoryKind::Ram, ""},
                                       {0x1000, 0x1000, 8, MemoryKind::Rom, ""}};
    }

    // These fields are the script. LoadModel reads them through the overrides, so a test has to
    // fill them before calling it.
    bool swapped = false;
    std::vector<std::string> specials;
    TRangeTable global;
    TRangeTable interrupt;
};

// Checks how the load derives its priority flags from the ranges, and its other settings from the
// special lines.
TEST_F(CpuBeanTest, LoadModelReadsPriorityFlagsAndSpecials) {
    struct Row {
        const char* name;
        bool swapped;
        std::vector<TPriorityRange> global;
        TRangeTable interrupt;
        bool ranged;
        bool continued;
    };
    // A single range 0..1 does not count as ranged, but two ranges or 0..7 do. Priorities are
    // continued when the interrupt range leaves out exactly the disabling level: 0..7 goes with
    // 1..7, and in swapped order with 0..6. A start at 2 leaves a gap.
    const Row rows[] = {
        {"single_0_1_not_ranged", false, {{0, 1}}, std::nullopt, false, false},
        {"two_ranges", false, {{0, 1}, {2, 3}}, std::nullopt, true, false},
        {"joins_above", false, {{0, 7}}, std::vector<TPriorityRange>{{1, 7}}, true, true},
        {"gap_above", false, {{0, 7}}, std::vector<TPriorityRange>{{2, 7}}, true, false},
        {"joins_below_swapped", true, {{0, 7}}, std::vector<TPriorityRange>{{0, 6}}, true, true},
        {"swapped_wrong_end", true, {{0, 7}}, std::vector<TPriorityRange>{{1, 7}}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TScriptedModel cpu(&env.Status());
        cpu.swapped = row.swapped;
        cpu.global = row.global;
        cpu.interrupt = row.interrupt;
        // Called directly and not through InitModel, which keeps the test to the reading of flags.
        cpu.LoadModel();
        EXPECT_EQ(cpu.PriorityRanged(), row.ranged);
        EXPECT_EQ(cpu.PriorityContinued(), row.continued);
        EXPECT_EQ(cpu.PrioritySwapped(), row.swapped);
        EXPECT_EQ(cpu.GlobalPriorityDevice(), "Glob");
    }

    struct SpecialRow {
        const char* name;
        std::vector<std::string> specials;
        bool pinSharing;
        bool separate;
        const char* manual;
    };
    // Without any line, pin sharing is off, bit functions are separate and the manual has a
    // substitute text. The manual's revision stands between the parentheses: "(Rev C)=" gives Rev
    // C, while "(=x", which has no closing one, and "()=x" both give an empty text.
    const SpecialRow specialRows[] = {
        {"none", {}, false, true, "manual revision not specified"},
        {"names_without_case",
         {"ks_spec_allow_pin_sharing()=1", "KS_SPEC_MANUAL_VERSION(Rev C)="},
         true,
         true,
         "Rev C"},
        // Scanned from the last, so the first line decides.
        {"first_line_wins",
         {"KS_SPEC_ALLOW_PIN_SHARING()=0", "KS_SPEC_ALLOW_PIN_SHARING()=1"},
         false,
         true,
         "manual revision not specified"},
        {"separate_only_zero_clears",
         {"KS_SPEC_SEPARATE_FUNCTIONS_OF_BIT_OF_REGISTER()=0"},
         false,
         false,
         "manual revision not specified"},
        {"bare_manual_prefix", {"KS_SPEC_MANUAL_VERSION(=x"}, false, true, ""},
        {"empty_revision", {"KS_SPEC_MANUAL_VERSION()=x"}, false, true, ""},
    };
    for (const SpecialRow& row : specialRows) {
        SCOPED_TRACE(row.name);
        TScriptedModel cpu(&env.Status());
        // The load reads priority ranges here too, so the model gets a plain one that has no
        // bearing on the special lines.
        cpu.global = std::vector<TPriorityRange>{{0, 1}};
        cpu.specials = row.specials;
        cpu.LoadModel();
        EXPECT_EQ(cpu.AllowPinSharing(), row.pinSharing);
        EXPECT_EQ(cpu.SeparateBitFunctions(), row.separate);
        EXPECT_EQ(cpu.ManualVersion(), row.manual);
    }
}

// The bean's priority services ask the registered rules, with its own inverted order; the
// three texts of its own and the disabling level never reach the rules.
TEST_F(CpuBeanTest, PriorityServicesPassThroughTheRegisteredRules) {
    // Takes the place of the registered rules and writes each question down as text, so the
    // arguments can be compared.
    test::TRecordingPinRules rules;
    TScriptedModel cpu(&env.Status());
    // Swapped order makes the lowest level, 0, the one that disables interrupts. That shapes the
    // expected answers further down.
    cpu.swapped = true;
    cpu.global = std::vector<TPriorityRange>{{0, 7}};
    cpu.LoadModel();
    const std::vector<TPriorityRange> ranges = {{0, 3}, {5, 7}};

    // The text shows the ranges, then whether "same as interrupt" is offered, then whether
    // "disabled" is. The calls below switch the two flags to tell them apart.
    EXPECT_EQ(cpu.GetPriorityList(ranges, 0), std::vector<std::string>{"list 0..3,5..7 no no"});
    EXPECT_EQ(cpu.GetPriorityList(ranges, PriorityListSameAsInterrupt | PriorityListDisabled),
              std::vector<std::string>{"list 0..3,5..7 yes yes"});
    EXPECT_EQ(cpu.GetPriorityList(ranges, PriorityListDisabled),
              std::vector<std::string>{"list 0..3,5..7 no yes"});
    EXPECT_EQ(cpu.GetEventPriorityList(ranges, PriorityListSameAsInterrupt),
              std::vector<std::string>{"event 0..3,5..7 yes"});
    // An event list takes only the "same as interrupt" choice, so the disabled flag has no effect
    // on its text.
    EXPECT_EQ(cpu.GetEventPriorityList(ranges, PriorityListDisabled),
              std::vector<std::string>{"event 0..3,5..7 no"});

    // The earlier list questions are cleared away, leaving only the conversions of a text to a
    // value for the final comparison.
    rules.priorityCalls.clear();
    rules.priorityValue = 6;
    // The plain conversion hands the ranges on unchanged, with 0..3 first, and returns the 6 that
    // the rules were told to give.
    EXPECT_EQ(cpu.PriorityTextToValue("high priority", ranges), 6);
    // Inverted: the lowest level disables; it leaves the first range before the conversion.
    EXPECT_EQ(cpu.ResolvePriorityText("medium priority", ranges), 6);
    // A text of the bean's own and the disabling level itself are both answered with 0 before any
    // rule is asked, which is why just two calls appear in the list below.
    EXPECT_EQ(cpu.ResolvePriorityText("interrupts disabled", ranges), 0);
    EXPECT_EQ(cpu.ResolvePriorityText("0", ranges), 0);
    EXPECT_EQ(rules.priorityCalls,
              (std::vector<std::string>{"value high priority 0..3,5..7 yes",
                                        "value medium priority 1..3,5..7 yes"}));
}

// Without registered rules the bean offers no choice and reads no text.
TEST_F(CpuBeanTest, PriorityServicesWithoutRulesAnswerNothing) {
    // No rules object exists in this test, so the bean has nobody to pass a question on to.
    TScriptedModel cpu(&env.Status());
    cpu.global = std::vector<TPriorityRange>{{0, 7}};
    cpu.LoadModel();
    EXPECT_TRUE(cpu.GetPriorityList({{0, 7}}, PriorityListDisabled).empty());
    EXPECT_TRUE(cpu.GetEventPriorityList({{0, 7}}, 0).empty());
    // A result of -1 means that the text could not be converted; 0 would be a real level.
    EXPECT_EQ(cpu.PriorityTextToValue("3", {{0, 7}}), -1);
    EXPECT_EQ(cpu.ResolvePriorityText("3", {{0, 7}}), -1);
    // This text is one of the bean's own, so it gets an answer even without rules.
    EXPECT_EQ(cpu.ResolvePriorityText("interrupts enabled", {{0, 7}}), 0);
}

// The smallest address item a memory check accepts: the request is set through plain fields, and
// the check leaves its findings in Found and ErrorText.
struct TBeanAddressItem final : IAddressItem {
    std::uint16_t Types = 0;
    std::int64_t Address = 0;
    std::int64_t Size = 1;
    std::uint16_t Found = 0;
    std::string ErrorText;
    [[nodiscard]] std::uint16_t AddrTypes() const override { return Types; }
    [[nodiscard]] std::int64_t GetAddress() const override { return Address; }
    // The end is exclusive. A size of 0 counts as 1, so an item covers at least one address:
    // address 0x200 with size 0 ends at 0x201.
    [[nodiscard]] std::int64_t GetEndAddress() const override {
        return Address + std::max<std::int64_t>(Size, 1);
    }
    [[nodiscard]] int GetBitNumber() const override { return -1; }
    [[nodiscard]] int GetNumOfBits() const override { return 1; }
    [[nodiscard]] std::uint16_t FoundKinds() const override { return Found; }
    void SetFoundKinds(std::uint16_t kinds) override { Found = kinds; }
    [[nodiscard]] std::string Error() const override { return ErrorText; }
    void SetError(std::string_view text) override { ErrorText = std::string(text); }
    [[nodiscard]] std::string OwnerBeanName() const override { return {}; }
    [[nodiscard]] bool IsOwnerDisabled() const override { return false; }
    [[nodiscard]] bool IsForOtherCpu() const override { return false; }
    void CheckIt() override {}
    [[nodiscard]] std::string MemoryUserName() const override { return "Buffer"; }
    [[nodiscard]] std::string MemoryUserOrigin() const override { return "."; }
};

// The bean's memory checks use its own address space and memory map.
TEST_F(CpuBeanTest, MemoryChecksUseTheModelsMemoryMap) {
    // LoadModel is not called, because the checks ask the model for its address space and map
    // directly.
    TScriptedModel cpu(&env.Status());
    struct Row {
        const char* name;
        std::uint16_t types;
        std::int64_t address;
        std::int64_t size;
        const char* error;
    };
    // The buffer 0x200 to 0x210 lies within the RAM. The one at 0x0900 starts right behind it, in
    // the gap. The one at 0xFFF8 would end at 0x10008, past the space's end at 0x10000. The RAM
    // message gives its last address, 0x08FF, while the gap message gives the end after the last,
    // 0x0910.
    const Row rows[] = {
        {"ram_buffer", AddrType::Internal | AddrType::Ram, 0x200, 16, ""},
        {"rom_wanted_in_ram", AddrType::Internal | AddrType::Rom, 0x200, 16,
         "Memory from 0x0100 to 0x08FF is RAM, but required memory is internal ROM."},
        {"gap", AddrType::Internal | AddrType::Ram, 0x0900, 16,
         "There is no access into memory from 0x0900 to 0x0910"},
        {"above_the_space", AddrType::Internal | AddrType::Ram, 0xFFF8, 16,
         "The space is over then CPU address space"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new item per row, so an error text cannot come from an earlier one.
        TBeanAddressItem item;
        item.Types = row.types;
        item.Address = row.address;
        item.Size = row.size;
        cpu.CheckMemoryItem(item);
        EXPECT_EQ(item.ErrorText, row.error);
    }
    // One area's part, reachable on its own: the covered part advances the positions.
    TBeanAddressItem item;
    // The item reaches from 0x800 to 0xA00, but the RAM area ends at 0x100 + 0x800 = 0x900. It
    // covers only the first half.
    item.Types = AddrType::Internal | AddrType::Ram;
    item.Address = 0x800;
    item.Size = 0x200;
    std::int64_t position = 0x800;
    std::int64_t own = 0x800;
    const TMemoryDef ram{0x0100, 0x800, 8, MemoryKind::Ram, ""};
    // True means that the covered part suits the item, not that all of it is covered. Both
    // positions move to 0x900, where the next area would have to continue.
    EXPECT_TRUE(cpu.CheckMemoryRange(item, position, ".", ram, own, 0xA00));
    EXPECT_EQ(position, 0x900);
    EXPECT_EQ(own, 0x900);
    EXPECT_EQ(item.ErrorText, "");

    // The base bean knows no addressing.
    TUnsupportedCpu null(&env.Status(), "Vostan7X");
    TBeanAddressItem any;
    any.Types = AddrType::Internal | AddrType::Ram;
    null.CheckMemoryItem(any);
    EXPECT_EQ(any.ErrorText, "Target CPU does not support any addressing in this version");
    // Without "_ExtMemGrp" the map stays as it is.
    std::vector<TMemoryDef> map = *cpu.GetMemoryMap();
    cpu.AddExternalMemoryBlocks(map);
    EXPECT_EQ(map.size(), 2u);
}

// The program's allocation-list cache is emptied around a test that reads a list of its own.
class TFreshCdbCache final {
public:
    // The cache serves the whole program. Emptying it first keeps out a list read by another test,
    // and emptying it at the end keeps this test's list from reaching the next one.
    TFreshCdbCache() { CdbCache().FreeCdbCache(); }
    ~TFreshCdbCache() { CdbCache().FreeCdbCache(); }
    // A copy would empty the cache a second time, at a moment nobody expects.
    TFreshCdbCache(const TFreshCdbCache&) = delete;
    TFreshCdbCache& operator=(const TFreshCdbCache&) = delete;
};

// The entries come in the order of the file: a bean listed with two modes is used in the first.
TEST_F(CpuBeanTest, AnswersTheAllocationListEntriesInFileOrderWithTheirFieldsApart) {
    test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    // TimerInt appears twice around PWM, so grouping or sorting by bean would show. PWM has no
    // Mode line, and one mode holds a semicolon that must not split it.
    roots.WriteInstalled("CPUs/Davez/Davez.cdb",
                         "[Davez]\r\n\r\n[Device]\r\nDevice=TC0\r\n"
                         "Bean=TimerInt\r\nMode=Slow\r\nAllocate=\r\n"
                         "Bean=PWM\r\nAllocate=\r\n"
                         "Bean=TimerInt\r\nMode=Fast; rate=2\r\nAllocate=Period=1;Mode=2\r\n"
                         "\r\n[_end_]\r\n");
    // Declared after the roots and before the bean, so the bean goes first, then the cached list,
    // then the files.
    const TFreshCdbCache cache;
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    const ICpuBean& bean = *cpu;
    // An absent mode and an empty Allocate both read as empty text. The mode "Fast; rate=2" stays
    // in one piece.
    EXPECT_EQ(bean.GetCdbDeviceBeans("TC0"),
              (std::vector<TAllocEntry>{{"TimerInt", "Slow", ""},
                                        {"PWM", "", ""},
                                        {"TimerInt", "Fast; rate=2", "Period=1;Mode=2"}}));
    // A device that the file does not list gets an absent answer and not an empty list.
    EXPECT_EQ(bean.GetCdbDeviceBeans("PORTB"), std::nullopt);
    EXPECT_TRUE(bean.HasAllocationList());
}

TEST_F(CpuBeanTest, WithoutItsFileTheCpuHasNoAllocationList) {
    test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    // Needed here as well: a list cached earlier for the same chip would make the missing file
    // look present.
    const TFreshCdbCache cache;
    const auto cpu = MakeDavez();
    ASSERT_NE(cpu, nullptr);
    EXPECT_FALSE(static_cast<const ICpuBean&>(*cpu).HasAllocationList());
}

// The single free-running channel of a counter (both carry the counter's mark) stands for the
// counter; a channel of an ordinary counter, a pin and the counter itself stand for nothing.
TEST_F(CpuBeanTest, TheChannelOfASingleChannelCounterNamesTheCounter) {
    test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    const ICpuBean& bean = *cpu;
    EXPECT_EQ(bean.GetNamedFeedSource("TC0_OCA"), "");
    // The test reaches into the core model for the devices themselves, because the mark has to be
    // changed on them directly.
    auto* const channel = dynamic_cast<TCCFDevice*>(cpu->Core().LocateExistingDevice("TC0_OCA"));
    auto* const counter = dynamic_cast<TTimerDevice*>(cpu->Core().LocateExistingDevice("TC0"));
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(counter, nullptr);
    // The marks are set one at a time, so the answer is checked with none, with the channel's
    // alone and with both.
    channel->Features += TDeviceFeatureSet{FeatPinMark};
    EXPECT_EQ(bean.GetNamedFeedSource("TC0_OCA"), "") << "the counter has more channels";
    counter->Features += TDeviceFeatureSet{FeatPinMark};
    // With both marks in place, the channel's name leads to its counter TC0.
    EXPECT_EQ(bean.GetNamedFeedSource("TC0_OCA"), "TC0");
    EXPECT_EQ(bean.GetNamedFeedSource("TC0"), "");
    EXPECT_EQ(bean.GetNamedFeedSource("PD4"), "");
    // An unknown name is answered with an empty text, like a device that stands for nothing.
    EXPECT_EQ(bean.GetNamedFeedSource("nothing"), "");
}

TEST(CpuBean, MapsFoundKindsToAreaKinds) {
    // External describes where memory lies and not what kind it is, so it has no counterpart among
    // the area kinds and drops out.
    EXPECT_EQ(TCpu::FoundKindsToAreaKinds(AddrType::Ram | AddrType::Io | AddrType::External),
              MemoryKind::Ram | MemoryKind::Io);
    // Several kinds are translated together, each bit for itself.
    EXPECT_EQ(TCpu::FoundKindsToAreaKinds(AddrType::Flash | AddrType::Firmware),
              MemoryKind::Flash | MemoryKind::Firmware);
}

} // namespace
} // namespace ds
