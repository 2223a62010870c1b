// The model started as the program starts it, on a copy of the shipped data tree: the
// environment, the catalogue, the project and the CPU bean meet through their real services.

#include "codegen/model_services.h"

#include "hwitems/prph_item.h"

#include "cpu/cpu_bean.h"
#include "cpu/debugger_descs.h"
#include "cpu/i_debugger_descs.h"
#include "devices/timing_request.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "platform/file_system.h"
#include "project/i_bean_project.h"
#include "project/program.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "template/macro_processor.h"

#include "project/program_options.h"
#include "support/current_project.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {
namespace {

// A copy of data/ as the installation root, and the user folders beside it.
class ShippedData : public ::testing::Test {
protected:
    ShippedData() {
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
    }

    [[nodiscard]] TModelStartInputs Inputs() const {
        return {{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")}};
    }
    [[nodiscard]] std::string Installed(std::string_view rel) const {
        return m_folder.File("Install/" + std::string(rel));
    }
    [[nodiscard]] static std::string UserFile(std::string_view rel) {
        return JoinPath(UserDataRoot(), rel);
    }

    test::TTestFolder m_folder;
};

[[nodiscard]] const TCatalogueEntry* Entry(const std::optional<TCatalogueList>& list,
                                           std::string_view name) {
    if (!list) {
        return nullptr;
    }
    const int index = FindCatalogueEntry(*list, name);
    return index < 0 ? nullptr : &(*list)[static_cast<std::size_t>(index)];
}

TEST_F(ShippedData, TheCatalogueListsTheSampleChipAndBeansAndCachesTheChip) {
    std::string cacheText;
    std::int64_t cacheTime = 0;
    {
        const auto model = StartModel(Inputs());
        EXPECT_TRUE(model->StartProblems().empty());
        const TCatalogueEntry* davez = Entry(Catalogue().InstalledCpus, "Davez");
        ASSERT_NE(davez, nullptr);
        const auto* descr = dynamic_cast<const TSavedCpuDescr*>(davez->Descr.get());
        ASSERT_NE(descr, nullptr);
        ASSERT_TRUE(descr->CpuVariants.has_value());
        EXPECT_EQ(*descr->CpuVariants, (std::vector<std::string>{"ATmega328P", "ATmega168P"}));
        EXPECT_NE(Entry(Catalogue().InstalledBeans, "PulseTally"), nullptr);
        EXPECT_NE(Entry(Catalogue().InstalledBeans, "NoticeLamp"), nullptr);

        // Written under the user data root, never into the installation.
        const std::string cache = UserFile(CpuCacheFileName("Davez"));
        ASSERT_TRUE(FileExists(cache));
        EXPECT_FALSE(FileExists(Installed(CpuCacheFileName("Davez"))));
        cacheText = ReadFileBytes(cache);
        cacheTime = FileModTimeNs(cache).value_or(0);
        const std::string derivatives = ReadFileBytes(UserFile("Config/SupportedDerivatives.cfg"));
        EXPECT_NE(derivatives.find("ATmega328P"), std::string::npos);
        EXPECT_FALSE(FileExists(Installed("Config/SupportedDerivatives.cfg")));
    }

    // The database is spoilt but keeps its date: a start that loaded the model would lose the
    // chip, one that reads the cache lists it as before and leaves the cache file alone.
    const std::string database = Installed("CPUs/_Davez.dat");
    const auto databaseTime = FileModTimeNs(database);
    ASSERT_TRUE(databaseTime.has_value());
    WriteFileAtomic(database, "[broken]\n");
    SetFileModTimeNs(database, *databaseTime);
    const auto model = StartModel(Inputs());
    const TCatalogueEntry* davez = Entry(Catalogue().InstalledCpus, "Davez");
    ASSERT_NE(davez, nullptr);
    const auto* descr = dynamic_cast<const TSavedCpuDescr*>(davez->Descr.get());
    ASSERT_NE(descr, nullptr);
    EXPECT_EQ(descr->CpuVariants.value_or(std::vector<std::string>{}).size(), 2u);
    const std::string cache = UserFile(CpuCacheFileName("Davez"));
    EXPECT_EQ(ReadFileBytes(cache), cacheText);
    EXPECT_EQ(FileModTimeNs(cache).value_or(-1), cacheTime);
}

using test::TCurrentProject;

// A periodic request of one time in ticks, within half a percent.
TTimingRequest PeriodRequest(TExtended ticks) {
    TTimingRequest request;
    request.TimingMode = 2;
    request.RequirementCount = 1;
    request.At(1).Wanted = ticks;
    request.At(1).Low = ticks * 0.995L;
    request.At(1).High = ticks * 1.005L;
    return request;
}

std::string Symbol(TKS_Sts& sts, std::string_view name) {
    std::string text = "%" + std::string(name);
    sts.MacroProcessor->ExpandMacros(text);
    return text;
}

bool Reported(const TKS_Sts& sts, std::string_view text) {
    for (const auto& group : sts.ErrorAdapter->List().Groups()) {
        for (const auto& entry : group->entries) {
            if (entry.text.find(text) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

constexpr std::string_view SampleCompiler = "Tiny macro assembler for 8-bit cores";

TEST_F(ShippedData, ABlinkProjectBuildsItsTimingThroughItsOwnRecheck) {
    const auto model = StartModel(Inputs());
    const test::TTestFolder projects;
    const std::string file = projects.File("Blink.ks");
    TLines written;
    {
        TProjectStd project;
        const TCurrentProject current(project);
        TKS_Sts& sts = project.Status();
        project.SetFileName(file);
        // The user prefers hexadecimal numbers where the compiler writes them.
        ProgramOptions().PreferHexNumberFormat = true;
        // The user works in the assembler only: the C language, which has avr-gcc, is left out.
        std::erase_if(Environment().LanguageDescs,
                      [](const TLanguageDesc& language) { return language.Define != "ASM"; });
        auto* cpu =
            dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
        ASSERT_NE(cpu, nullptr);
        EXPECT_EQ(project.TargetCpuBean(), cpu);
        TInspItem* const xtal = cpu->PropertyList()->FindItemBySymbol("Xtal");
        ASSERT_NE(xtal, nullptr);
        xtal->setTextFromEditor("16");
        // The one language left has one compiler for the chip: the new CPU bean takes it.
        EXPECT_EQ(cpu->CompilerName(), SampleCompiler);
        EXPECT_TRUE(project.RecheckAll());
        EXPECT_EQ(Symbol(sts, "CPU"), "ATmega328P");

        // 1 ms on the compare channel of timer 0, put through the CPU's timing interface.
        // A bean's peripheral item holds the channel (the CPU bean stands in for the bean).
        TInspItem* const requester = cpu->PropertyList()->FindItemBySymbol("DeviceName");
        ASSERT_NE(requester, nullptr);
        cpu->RegisterResourceItem(requester, true);
        cpu->ResourceUse("TC0_OCA", cpu);
        TTimingRequest millisecond =
            PeriodRequest(cpu->ValueToTicks(TimingSource::Microseconds, 1000));
        ASSERT_TRUE(cpu->SetDeviceTiming("TC0_OCA", requester, millisecond));
        EXPECT_TRUE(project.RecheckAll());
        TTimingRequest result;
        ASSERT_TRUE(cpu->GetTimingResult("TC0", result));
        EXPECT_EQ(result.At(1).Prescaler, 64);
        ASSERT_TRUE(cpu->GetTimingResult("TC0_OCA", result));
        EXPECT_EQ(result.At(1).Count, 250);

        // The CPU clock divided by 8: the clock symbol follows, the timer needs less division.
        TVrntItem* const speedClock = cpu->SpeedClockItem(TSpeedMode::High);
        ASSERT_NE(speedClock, nullptr);
        speedClock->setTextFromEditor("Main clock frequency / 8");
        EXPECT_TRUE(project.RecheckAll());
        EXPECT_EQ(Symbol(sts, "HighClock_kHz"), "2000");
        ASSERT_TRUE(cpu->GetTimingResult("TC0", result));
        EXPECT_EQ(result.At(1).Prescaler, 8);
        ASSERT_TRUE(cpu->GetTimingResult("TC0_OCA", result));
        EXPECT_EQ(result.At(1).Count, 250);

        // Numbers in the assembler's notation, and the environment's predefined symbols.
        std::string number = "%#aa255";
        sts.MacroProcessor->ExpandMacros(number);
        EXPECT_EQ(number, "$00FF");
        EXPECT_EQ(Symbol(sts, "KSversionDecimal"), "855");
        EXPECT_EQ(Symbol(sts, "ProjectName"), "Blink");

        ASSERT_TRUE(project.Save(false, false));
        project.WriteProjectText(written, nullptr);
        ASSERT_NE(project.MainModule(), nullptr);
        EXPECT_EQ(project.MainModule()->GetName(), "Blink");
        EXPECT_EQ(project.MainModule()->GetDisplayName(), "Blink.asm:main");
    }
    TProjectStd reopened;
    const TCurrentProject current(reopened);
    TTemplateInfo info;
    reopened.Load(file, info, 0);
    EXPECT_TRUE(reopened.SkippedSections().empty());
    EXPECT_EQ(reopened.Status().ProjectName, "Blink");
    TLines again;
    reopened.WriteProjectText(again, nullptr);
    EXPECT_EQ(again, written);
}

TEST_F(ShippedData, ACpuBeanWithoutACompilerBreaksItsRules) {
    const auto model = StartModel(Inputs());
    // No language of the configuration has a compiler for the chip.
    Environment().LanguageDescs.clear();
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Plain.ks"));
    auto* cpu = dynamic_cast<TCpu*>(project.AddBean("Davez", "", false, false, false));
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->CompilerName(), "");
    EXPECT_FALSE(project.RecheckAll());
    EXPECT_TRUE(Reported(project.Status(), "Compiler is not selected. Use \"main menu | Options | "
                                           "Application options | Compiler\" to select it."));
    project.SetModifiedFlag(false);
}

TEST_F(ShippedData, TheHardwareItemsAnswerThroughTheStartUp) {
    const auto model = StartModel(Inputs());
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Hw.ks"));
    auto* cpu = dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
    ASSERT_NE(cpu, nullptr);

    // The serial channel item class is the real one: it offers the chip's channel and takes it.
    // The base classes of the items cannot be named.
    auto made = CreateItemByClassName("TASerItem", cpu->PropertyList());
    auto* const channel = dynamic_cast<TPrphItem*>(made.get());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getItems().values, (std::vector<std::string>{"USART0"}));
    channel->setText("USART0");
    EXPECT_TRUE(channel->GetAllocated());
    channel->setText("");
    for (const char* const base : {"TPrphItem", "TSeriItem", "TPrphCtrl"}) {
        EXPECT_FALSE(IsClassRegistered(base)) << base;
    }

    // The CPU's pin checks use the hardware items' pull rules: PB5 has a pull-up, no pull-down.
    TDeviceFeatureSet pin;
    cpu->GetDeviceFeatures("PB5", pin);
    std::string message;
    EXPECT_TRUE(cpu->CheckPullResistor("PB5", 1, message, pin));
    EXPECT_FALSE(cpu->CheckPullResistor("PB5", 2, message, pin));

    // Templates reach the items of the running bean through the start-up's attribute table.
    TLines script = {"[%get(CPU, Name)]", "%set DeviceName ReadOnly yes",
                     "[%get(@_CPU_@Xtal, Name)]"};
    TTextLines output;
    TMacroProcParam param;
    param.sourceName = "Probe.chg";
    param.sourceLines = &script;
    param.destination = &output;
    param.component = cpu;
    TMacroProcessor& mp = *project.Status().MacroProcessor;
    mp.SetResultByte(0);
    mp.ProcessDriverFile(param);
    EXPECT_EQ(output, (TTextLines{"[CPU type]", "[Clock frequency]"}));
    EXPECT_TRUE(cpu->PropertyList()->FindItemBySymbol("DeviceName")->getReadOnly());
    EXPECT_EQ(mp.ResultByte(), 1);
    project.SetModifiedFlag(false);
}

TEST_F(ShippedData, TheStartOffersTheInstalledDebuggerDescriptions) {
    const std::string dir = Installed("Config/KS/Debugger");
    MakeDirectories(dir);
    WriteFileAtomic(dir + "/Sim.dbgr",
                    ReadFileBytes(std::string(DS_FIXTURES_DIR) + "/debugger/descs/Sim.dbgr"));
    {
        const auto model = StartModel(Inputs());
        EXPECT_EQ(&DebuggerDescs(), &model->DebuggerDescriptions());
        EXPECT_EQ(DebuggerDescs().GetDebuggersForTarget("", ""),
                  (std::vector<std::string>{"none", "Sim debugger", "simavr AVR simulator"}));
        ASSERT_NE(DebuggerDescs().FindDebuggerDesc("Sim debugger"), nullptr);
        EXPECT_EQ(DebuggerDescs().FindDebuggerDesc("Sim debugger")->DbgDllName, "ksdbg_fake");
        // The shipped simulator suits the sample chip's variants only.
        EXPECT_EQ(DebuggerDescs().GetDebuggersForTarget("AVR", "ATmega168P"),
                  (std::vector<std::string>{"none", "simavr AVR simulator"}));
        EXPECT_EQ(DebuggerDescs().GetDebuggersForTarget("AVR", "ATmega8"),
                  (std::vector<std::string>{"none", "Sim debugger"}));
        ASSERT_NE(DebuggerDescs().FindDebuggerDesc("simavr AVR simulator"), nullptr);
        EXPECT_EQ(DebuggerDescs().FindDebuggerDesc("simavr AVR simulator")->DbgDllName,
                  "ksdbg_simavr");
    }
    EXPECT_EQ(DebuggerDescs().FindDebuggerDesc("Sim debugger"), nullptr);
}

// A project made from the sample chip's template is the sample as shipped (its debugger
// included, so it debugs as the sample does): the template differs by its own section alone.
TEST_F(ShippedData, TheSampleTemplateMakesTheSampleProject) {
    std::string templ = ReadFileBytes(Installed("Config/KS/PrjTempl/TimerUart.ks"));
    const std::size_t section = templ.find("[Template]\n");
    ASSERT_NE(section, std::string::npos);
    templ.erase(section, templ.find("\n\n", section) + 2 - section);
    EXPECT_EQ(templ, ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks")));
}

} // namespace
} // namespace ds
