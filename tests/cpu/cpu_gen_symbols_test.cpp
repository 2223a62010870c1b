// The CPU's generation symbols and the CPU bean's own symbol list on the sample chip "Davez":
// what a driver template reads for the CPU.
#include "cpu/cpu_gen_symbols.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_bean.h"
#include "cpu/cpu_universal.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/i_cpu_gen_services.h"
#include "cpu/unsupported_cpu.h"
#include "items/hw_item_stand_ins.h"
#include "items/i_hw_resource_item.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/strg_items.h"
#include "project/cpu_items.h"
#include "project/i_cpu_bean.h"
#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"
#include "template/macro_text.h"
#include "template/symbol_list.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/recording_cpu_services.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Each row pairs a computed text with the exact string a template would receive. 4.9152 MHz is
// 4915.2 kHz, so the rounded form gives 4915 and the real form keeps the fraction, while a whole
// 16 MHz prints as 16000 without a decimal point. Ticks are crystal over clock: 16 MHz over 2 MHz
// is 8. A zero clock yields the word "toobig" instead of a quotient.
TEST(CpuGenSymbols, FormsTheValuesTemplatesRead) {
    struct Row {
        const char* name;
        std::string actual;
        const char* expected;
    };
    const Row rows[] = {
        {"crystal_rounded_half_even", RoundedKhzText(4.9152), "4915"},
        {"crystal_real", RealKhzText(4.9152), "4915.2"},
        {"whole_crystal", RealKhzText(16), "16000"},
        {"one_tick_per_cycle", SystemTicksText(16, 16e6), "1"},
        {"divided_tick", SystemTicksText(16, 2e6), "8"},
        {"no_tick_clock", SystemTicksText(16, 0), "toobig"},
        {"only_high_mode", SpeedModeSuffix(0, 1), ""},
        {"high_among_two", SpeedModeSuffix(0, 2), " in high speed mode"},
        {"low_alone", SpeedModeSuffix(1, 1), " in low speed mode"},
        {"slow", SpeedModeSuffix(2, 3), " in slow speed mode"},
        {"no_mode", SpeedModeSuffix(-1, 2), ""},
    };
    // SCOPED_TRACE puts the row's name into a failure message, since all rows share the one
    // EXPECT_EQ.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
    // The directory keeps its trailing backslash. The name is cut at the last dot, so "user.mod.c"
    // becomes "user.mod" and "c", and the extension carries no dot.
    const TModuleFileParts parts = SplitModuleFileName("C:\\Prj\\Code\\user.mod.c");
    EXPECT_EQ(parts.Dir, "C:\\Prj\\Code\\");
    EXPECT_EQ(parts.Name, "user.mod");
    EXPECT_EQ(parts.Ext, "c");
}

// The sample bean with the unused-pin properties the CPU bean reads.
constexpr std::string_view UnusedPinTypes =
    "[Types]\nTypeSpecCount=3\n"
    "[Type]\nType=TBoolSpec\nName=typeYesNo\nItems=2\nLine=yes\nLine=no\n"
    "[Type]\nType=TEnumSpec\nName=typeUnused\nItems=3\nLine=no\nLine=inputs\nLine=outputs\n"
    "[Type]\nType=TEnumSpec\nName=typePull\nItems=3\nLine=auto\nLine=up\nLine=down\n"
    "[_end_]\n";
// DefaultIndex counts from 0, so 1 picks "inputs" from typeUnused and "up" from typePull. The
// TypeSpec names must match those in UnusedPinTypes, which the fixture installs beside the bean.
constexpr std::string_view UnusedPinProperties =
    "[Property]\nType=TEnumItem\nName=Unused pins\nSymbol=InitUnusedIOpins\n"
    "TypeSpec=typeUnused\nDefaultIndex=1\n"
    "[Property]\nType=TEnumItem\nName=Unused pins pull\nSymbol=InitUnusedIOPull\n"
    "TypeSpec=typePull\nDefaultIndex=1\n";

class CpuGenSymbolsTest : public ::testing::Test {
protected:
    // The order matters: item classes are registered and the bean file is written before
    // MakeSampleCpu builds the CPU from them. A derived fixture passes true to get the unused-pin
    // properties.
    explicit CpuGenSymbolsTest(bool unusedPins = false) {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots, false);
        std::string bean = test::RepositoryDataFile("CPUs/Davez/Davez.bean");
        if (unusedPins) {
            roots.WriteInstalled("Beans/KS_Common.tps", std::string(UnusedPinTypes));
            // Two property sections are added, so the declared count must rise from 6 to 8. The 15
            // is the length of "PropertyCount=6". Should the sample bean change and a searched
            // text be absent, replace or insert throws std::out_of_range and the test stops here
            // instead of running on an unedited bean.
            bean.replace(bean.find("PropertyCount=6"), 15, "PropertyCount=8");
            bean.insert(bean.find("[_end_]"), UnusedPinProperties);
        }
        roots.WriteInstalled("CPUs/Davez/Davez.bean", bean);
        cpu = test::MakeSampleCpu(env.Status());
    }

    [[nodiscard]] TMacroProcessor& Mp() const { return *env.Status().MacroProcessor; }
    [[nodiscard]] std::string Value(std::string_view name) const {
        return Mp().SymbolValue(name).value_or("<none>");
    }
    // Copies a macro list into a vector for comparison. A list that does not exist gives the same
    // empty vector as a list without items.
    [[nodiscard]] std::vector<std::string> List(std::string_view name) const {
        std::vector<std::string> items;
        if (const TListInfo* const list = Mp().FindList(name)) {
            for (int i = 0; i < list->Count(); ++i) {
                items.push_back(list->Item(i));
            }
        }
        return items;
    }
    // Unpacks a list stored in one symbol value: an opening mark, the items with separators
    // between them, and a closing mark. Every separator or closing mark ends the item collected so
    // far, so a packed a, b gives two items, and an opening mark directly followed by a closing
    // one gives a single empty item.
    [[nodiscard]] std::vector<std::string> PackedList(std::string_view name) const {
        std::vector<std::string> items;
        std::string packed = Value(name);
        // A value that does not start with the opening mark is no packed list and gives no items.
        // This also covers an empty value, for which front() must not be called.
        if (packed.size() < 2 || packed.front() != PackOpen) {
            return items;
        }
        std::string item;
        for (std::size_t i = 1; i < packed.size(); ++i) {
            if (packed[i] == PackSep || packed[i] == PackClose) {
                items.push_back(item);
                item.clear();
                continue;
            }
            item += packed[i];
        }
        return items;
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    // Declared last so that it is destroyed first, while the environment and the data roots it was
    // built from still exist.
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

// Knows one compiler, whose tool lives in a folder of its own.
class TFakeGenServices final : public ICompilerDescs, public ICpuGenServices {
public:
    // The object registers its own address as the global provider of both services, and the
    // destructor clears both. It therefore has to live as long as the CPU may ask for them, and
    // copying is deleted because a copy's destructor would unregister the original.
    TFakeGenServices() {
        desc.Name = "AvrGcc";
        desc.Description = "GNU C for AVR";
        SetCompilerDescs(this);
        SetCpuGenServices(this);
    }
    ~TFakeGenServices() override {
        SetCpuGenServices(nullptr);
        SetCompilerDescs(nullptr);
    }
    TFakeGenServices(const TFakeGenServices&) = delete;
    TFakeGenServices& operator=(const TFakeGenServices&) = delete;
    // Compilers are looked up by their description, "GNU C for AVR", and not by the short name
    // "AvrGcc". Any other text gives null.
    const TCompilerDesc* Description(std::string_view name) const override {
        return name == desc.Description ? &desc : nullptr;
    }
    std::unique_ptr<TInspList> LoadCompilerProperties(TCpu&, std::string_view) const override {
        return nullptr;
    }
    std::string ToolProgramDir(std::string_view tool, TKS_Sts&) const override {
        return tool == desc.Description ? "C:\\avr\\bin\\" : "";
    }
    TCompilerDesc desc;
};

TEST_F(CpuGenSymbolsTest, DefinesTheSampleChipsSymbolsForItsHighSpeedMode) {
    ASSERT_NE(cpu, nullptr);
    const TFakeGenServices services;
    // The compiler is chosen before the symbols are defined, because Dir_Compiler is filled from
    // the tool folder of the chosen compiler.
    cpu->SetDestCompiler("GNU C for AVR");
    cpu->DefineCpuSymbols();
    const std::pair<const char*, const char*> rows[] = {
        {"CPU", "ATmega328P"},
        {"CPUvariant", "ATmega328P"},
        {"CPUtype", "Davez"},
        {"CPUendian", "little"},
        {"CPUfamily", "AVR"},
        {"CPUsubFamily", "megaAVR-48/88/168/328"},
        {"CPUproducer", "Microchip"},
        {"CPUDB_SIGNATURE", "2004239"},
        {"CPUDB_VECTOR_BYTES", "4"},
        {"ProcessorName", "Cpu"},
        {"Xtal_kHz", "16000"},
        {"Xtal_kHz_real", "16000"},
        {"HighClock_kHz", "16000"},
        {"HighSpeedClock", "Main clock frequency / 1"},
        {"LowClock_kHz", "<none>"},
        {"SlowClock_kHz", "<none>"},
        {"CPUrunSpeedModeNum", "1"},
        {"SetHighSpeedMode", "Main clock frequency / 1"},
        {"SetLowSpeedMode", "<none>"},
        {"SetSleepMode", "<none>"},
        {"InterruptTableType", "ROM"},
        {"Language", "unknown"},
        {"Dir_Compiler", "C:\\avr\\bin\\"},
        {"ActiveConfiguration", "<none>"},
    };
    for (const auto& [symbol, value] : rows) {
        EXPECT_EQ(Value(symbol), value) << symbol;
    }
    EXPECT_NE(Value("OnChipFLASH"), "<none>");
    EXPECT_NE(Value("TimeStamp"), "<none>");
    // Each list has one item per speed mode in the order high, low, slow. The high mode runs at 16
    // MHz from a 16 MHz crystal, hence 1 tick, and the unused modes are "undef". No prescaler was
    // chosen, so InstructionClock is "undef" in all three places.
    EXPECT_EQ(List("CPUsystem_ticks"), (std::vector<std::string>{"1", "undef", "undef"}));
    EXPECT_EQ(List("InstructionClock"), (std::vector<std::string>{"undef", "undef", "undef"}));
    EXPECT_EQ(cpu->CurrentSpeedMode(), TSpeedMode::High);
    EXPECT_EQ(cpu->GetSpeedModeSuffix(), "");

    // Defining them again in the same tables keeps one item per mode.
    cpu->DefineCpuSymbols();
    EXPECT_EQ(List("CPUsystem_ticks").size(), 3U);
}

// The database values follow the selected variant.
TEST_F(CpuGenSymbolsTest, TheDatabaseValuesAreThoseOfTheSelectedVariant) {
    ASSERT_NE(cpu, nullptr);
    // The variant is selected before the symbols are defined, since the definitions take their
    // values from the selection at that moment. The signature is what shows the switch; the vector
    // size is 4 for both variants.
    ASSERT_TRUE(cpu->SelectVariant("ATmega168P"));
    cpu->DefineCpuSymbols();
    EXPECT_EQ(Value("CPU"), "ATmega168P");
    EXPECT_EQ(Value("CPUDB_SIGNATURE"), "2003979");
    EXPECT_EQ(Value("CPUDB_VECTOR_BYTES"), "4");
}

TEST_F(CpuGenSymbolsTest, ADriverTemplateReadsTheSampleChipsSymbols) {
    ASSERT_NE(cpu, nullptr);
    cpu->DefineCpuSymbols();
    // The loop line and its end produce no output themselves. The body runs once per item of
    // CPUsystem_ticks, so these four lines give one comment line and three tick lines.
    const TTextLines driver = {
        "/* %CPU at %Xtal_kHz kHz, %CPUrunSpeedModeNum speed mode(s) */",
        "%for tick from CPUsystem_ticks",
        "ticks %tick",
        "%endfor",
    };
    TTextLines output;
    TMacroProcParam param;
    param.sourceName = "Drivers\\Cpu.drv";
    param.sourceLines = &driver;
    param.destination = &output;
    Mp().ProcessDriverFile(param);
    EXPECT_EQ(output, (TTextLines{"/* ATmega328P at 16000 kHz, 1 speed mode(s) */", "ticks 1",
                                  "ticks undef", "ticks undef"}));
}

TEST_F(CpuGenSymbolsTest, DefinesThePrescalersChosenPerSpeedMode) {
    ASSERT_NE(cpu, nullptr);
    // An entry holds a device name, one number per speed mode and one text per speed mode. An
    // ordinary prescaler puts the numbers in its list and the texts in a second list ending in
    // "_Setting". InstructionClock puts its texts in the main list and gets no second one.
    cpu->AdjustedPrescalers() = {
        {"NoSuchDevice", {{8, 8, 8}, {"a", "b", "c"}}},
        {"SysClkDiv", {{2, 4, -1}, {"/2", "/4", ""}}},
        {"InstructionClock", {{-1, -1, -1}, {"16 MHz", "8 MHz", "1 MHz"}}},
    };
    cpu->DefinePrescalerSymbols(true);
    // Only the high speed mode is in use: the others are "undef".
    EXPECT_EQ(List("SysClkDiv"), (std::vector<std::string>{"2", "undef", "undef"}));
    EXPECT_EQ(List("SysClkDiv_Setting"), (std::vector<std::string>{"/2", "undef", "undef"}));
    EXPECT_EQ(List("InstructionClock"), (std::vector<std::string>{"16 MHz", "undef", "undef"}));
    EXPECT_EQ(List("InstructionClock_Setting"), std::vector<std::string>{});
    // A name that is no prescaler device defines nothing.
    EXPECT_EQ(List("NoSuchDevice"), std::vector<std::string>{});
}

// The timing check reads back each prescaler's solution and defines its symbols anew.
TEST_F(CpuGenSymbolsTest, TheTimingCheckDefinesThePrescalerSymbolsAgain) {
    ASSERT_NE(cpu, nullptr);
    cpu->AdjustedPrescalers() = {
        {"InstructionClock", {{-1, -1, -1}, {"16 MHz", "8 MHz", "1 MHz"}}},
    };
    // The list must not exist yet, so that whatever it holds afterwards comes from the timing
    // check. The "16 MHz" entered above does not survive it either.
    ASSERT_EQ(List("InstructionClock"), std::vector<std::string>{});
    (void)cpu->CheckInheritedTiming(false);
    // No solution: the instruction clock is unknown in the high speed mode too.
    EXPECT_EQ(List("InstructionClock"), (std::vector<std::string>{"undef", "undef", "undef"}));
}

// A CPU whose model has no devices builds no table at its speed-mode switch, yet the timing check
// defines the prescaler symbols: a template then finds the instruction clock unknown, not
// undefined.
TEST_F(CpuGenSymbolsTest, TheTimingCheckDefinesThePrescalerSymbolsWithoutATable) {
    // The bare CPU shares the fixture's status, so its symbols land in the same macro processor
    // that List reads.
    TUnsupportedCpu bare(&env.Status(), "Vostan7X");
    (void)bare.SetSpeedMode(TSpeedMode::High);
    ASSERT_FALSE(bare.TimingState().AdjustedPrescalers.has_value());
    (void)bare.CheckInheritedTiming(false);
    EXPECT_EQ(List("InstructionClock"), (std::vector<std::string>{"undef", "undef", "undef"}));
}

TEST_F(CpuGenSymbolsTest, ListsTheInterruptVectorsAndKeepsThemForTheLoadedModel) {
    ASSERT_NE(cpu, nullptr);
    TSymbolList& own = cpu->Symbols();
    cpu->ClearSymbols();
    // The CPU collects these symbols in its own list, which the macro processor does not search
    // until it is set here. It is given a pointer, so what the second pass does is visible through
    // it as well.
    Mp().SetPrgDefines(&own);
    const std::vector<std::string> vectors = PackedList("InterruptVectors");
    ASSERT_GE(vectors.size(), 2U);
    EXPECT_EQ(vectors[0], "ivRESET");
    EXPECT_EQ(vectors[1], "ivINT0_vect");
    // A vector's symbol is "iv" plus the device name, and starts out as "defaultInt". The reset
    // vector also has a symbol ending in "_RESET" that is defined but empty, whereas for other
    // vectors that symbol does not exist.
    EXPECT_EQ(Value("ivINT0_vect"), "defaultInt");
    EXPECT_EQ(Value("ivRESET_RESET"), "");
    EXPECT_EQ(Value("ivINT0_vect_RESET"), "<none>");
    // Names and addresses are parallel lists: the item at one position in each describes the same
    // vector.
    EXPECT_EQ(PackedList("InterruptVectorAddrs").size(), vectors.size());
    EXPECT_EQ(PackedList("InterruptVectorAddrs")[0], cpu->GetDeviceSpecialValue("RESET", "Vector"));

    // The list is kept: a second pass copies it instead of asking the model again.
    const int count = own.Count();
    cpu->ClearSymbols();
    EXPECT_EQ(own.Count(), count);
    EXPECT_FALSE(cpu->MainSourceChecked());
}

TEST_F(CpuGenSymbolsTest, DefinesTheCpuBeansOwnSymbols) {
    ASSERT_NE(cpu, nullptr);
    cpu->DefineSymbols(true);
    Mp().SetPrgDefines(&cpu->Symbols());
    EXPECT_EQ(Value("CPUvariant"), "ATmega328P");
    EXPECT_EQ(Value("CPUmanualVersion"), cpu->ManualVersion());
    // The code size is the sum of all four kinds of on-chip program memory. It is cast to an
    // integer because std::to_string of a double would append six decimals.
    const double code =
        cpu->GetOnChipROM() + cpu->GetOnChipOTP() + cpu->GetOnChipFLASH() + cpu->GetOnChipEPROM();
    EXPECT_EQ(Value("OnChipCODE"), std::to_string(static_cast<long long>(code)));
    // No unused-pin properties: no unused-pin symbols.
    TUnusedPinSettings settings;
    EXPECT_FALSE(cpu->GetUnusedPinSettings(settings));
    // When the properties are absent the call fails and Direction is 2, which differs from the 0
    // reported for inputs.
    EXPECT_EQ(settings.Direction, 2);
    EXPECT_EQ(List("InitUnusedPinList"), std::vector<std::string>{});
}

class CpuUnusedPinsTest : public CpuGenSymbolsTest {
protected:
    // The base constructor runs first, so the CPU is already made when the rules member is
    // constructed, and rules is destroyed before the CPU.
    CpuUnusedPinsTest() : CpuGenSymbolsTest(true) {}
    test::TRecordingPinRules rules;
};

// The CPU window shows a free port pin as one the CPU bean initialises as input or output.
TEST_F(CpuUnusedPinsTest, AFreePortPinShowsItsUnusedPinInitialisation) {
    ASSERT_NE(cpu, nullptr);
    auto* const direction =
        dynamic_cast<TEnumItem*>(cpu->PropertyList()->FindItemBySymbol("InitUnusedIOpins"));
    ASSERT_NE(direction, nullptr);
    const ICpuBean& bean = *cpu;
    struct TRow {
        const char* name;
        int index;
        int pinState;
    };
    for (const TRow& row : {TRow{"inputs", 1, 40}, TRow{"outputs", 2, 41}, TRow{"none", 0, 0}}) {
        SCOPED_TRACE(row.name);
        // The index is set on the live property item, so the same CPU object serves all rows
        // without being made again.
        direction->setIndex(row.index);
        EXPECT_EQ(bean.GetDeviceUsageState("PB0"), row.pinState);
        // Not a port pin, or not free: never initialised.
        EXPECT_EQ(bean.GetDeviceUsageState("GND_3"), 0);
        // Once the pin is used, its state is the one GetDeviceOwner reports, and the unused-pin
        // setting no longer counts. It is released at the end of the row so that the next one
        // starts with a free pin.
        cpu->ResourceUse("PB0", cpu.get());
        std::uint16_t owned = 0;
        (void)cpu->GetDeviceOwner("PB0", owned);
        EXPECT_EQ(bean.GetDeviceUsageState("PB0"), owned);
        cpu->ResourceRelease("PB0");
    }
}

TEST_F(CpuUnusedPinsTest, InitialisesUnusedPinsOnlyForTheTargetCpu) {
    ASSERT_NE(cpu, nullptr);
    TUnusedPinSettings settings;
    ASSERT_TRUE(cpu->GetUnusedPinSettings(settings));
    // The settings do not repeat the property's index: "inputs" is index 1 there and Direction 0
    // here.
    EXPECT_EQ(settings.Direction, 0);
    EXPECT_EQ(settings.Pull, 1);
    EXPECT_EQ(settings.OutputValue, 255);

    // Not the project's target CPU: nothing about unused pins.
    cpu->DefineSymbols(true);
    Mp().SetPrgDefines(&cpu->Symbols());
    EXPECT_EQ(Value("InitUnusedPinDir_PB0"), "<none>");

    // "Up or none" becomes "up" on pins that have a pull-up.
    rules.pullResolved = {{3, 1}};
    env.Status().Cpu = cpu.get();
    // The symbols were already defined while the CPU was not the target, so they are invalidated
    // before being defined again. The output value stays undefined because the pins are
    // initialised as inputs.
    cpu->InvalidateSymbols();
    cpu->DefineSymbols(true);
    Mp().SetPrgDefines(&cpu->Symbols());
    EXPECT_EQ(Value("InitUnusedPinDir_PB0"), "INPUT");
    EXPECT_EQ(Value("InitUnusedPinPull_PB0"), "PULL1");
    EXPECT_EQ(Value("InitUnusedPinOutputValue_PB0"), "<none>");
    const std::vector<std::string> pins = List("InitUnusedPinList");
    EXPECT_NE(std::find(pins.begin(), pins.end(), "PB0"), pins.end());
    // The fixture destroys the CPU before the environment, so the status must not keep a pointer
    // to it.
    env.Status().Cpu = nullptr;
}

// The pin item as the CPU bean drives it, without the hardware item classes: it shows the
// symbol and value it was given and whether it was made a general pin that allocates nothing.
class TFakePinPort final : public TVrntItem, public IPinPortItem {
public:
    explicit TFakePinPort(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TPortItem"; }
    void SetGeneralPinWithoutAllocation() override { m_general = true; }
    void setText(std::string_view text) override { m_pin = text; }
    // The symbol shows the pin name only if the item was made a general pin, and "?" otherwise. A
    // test that reads "PB0" thus proves that both the setter for the text and the one for the
    // general pin were called.
    void makeDefines() override { defineSymbol(symbol() + "PinName", m_general ? m_pin : "?"); }

private:
    bool m_general = false;
    std::string m_pin;
};

// The CPU bean is made again once the fake is registered; the stand-in comes back after the
// test.
template <class TFixture> class TWithFakePinPort : public TFixture {
protected:
    TWithFakePinPort() {
        RegisterItemClass("TPortItem", MakeItemOfClass<TFakePinPort>);
        this->cpu = test::MakeSampleCpu(this->env.Status());
    }
    ~TWithFakePinPort() override { RegisterHwItemStandIns(); }
};

using CpuUnusedPinItemTest = TWithFakePinPort<CpuUnusedPinsTest>;

TEST_F(CpuUnusedPinItemTest, EachUnusedPinDefinesItsSymbolsThroughTheGeneralPinItem) {
    ASSERT_NE(cpu, nullptr);
    env.Status().Cpu = cpu.get();
    cpu->InvalidateSymbols();
    cpu->DefineSymbols(true);
    Mp().SetPrgDefines(&cpu->Symbols());
    EXPECT_EQ(Value("InitUnusedPinDir_PB0"), "INPUT");
    EXPECT_EQ(Value("InitUnusedPin_PB0PinName"), "PB0");
    EXPECT_EQ(Value("InitUnusedPin_PD7PinName"), "PD7");
    // A pin a bean uses is not initialised and gets no symbols.
    cpu->ResourceUse("PB1", cpu.get());
    // The use of PB1 changes which pins are free, and the symbols are invalidated so that the new
    // definition sees it.
    cpu->InvalidateSymbols();
    cpu->DefineSymbols(true);
    Mp().SetPrgDefines(&cpu->Symbols());
    EXPECT_EQ(Value("InitUnusedPin_PB1PinName"), "<none>");
    cpu->ResourceRelease("PB1");
    env.Status().Cpu = nullptr;
}

// Without the unused-pin properties there is no unused-pin item and no per-pin symbols.
using CpuWithoutUnusedPinItemTest = TWithFakePinPort<CpuGenSymbolsTest>;

TEST_F(CpuWithoutUnusedPinItemTest, NoUnusedPinPropertiesNoPinItemSymbols) {
    ASSERT_NE(cpu, nullptr);
    // The CPU is the target and the fake item is registered, so the absent properties are the one
    // reason left for the symbol to be undefined.
    env.Status().Cpu = cpu.get();
    cpu->DefineSymbols(true);
    Mp().SetPrgDefines(&cpu->Symbols());
    EXPECT_EQ(Value("InitUnusedPin_PB0PinName"), "<none>");
    env.Status().Cpu = nullptr;
}

} // namespace
} // namespace ds
