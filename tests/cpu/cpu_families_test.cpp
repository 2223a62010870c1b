// The built-in CPU families: their registration, model names, supply pins, address spaces, the
// MPC5554's PLL and memory map, and the sample CPU whose model is loaded when it is made.
#include "cpu/cpu_families.h"
#include "cpu/cpu_model.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/i_cpu_project.h"
#include "items/bool_date_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Builds one speed-mode property as description text. For "High" it yields a TBoolGrupItem named
// High with symbol HighSpeed, holding one TCpuSpeedModeItem with symbol HighSpeedClock.
// GrupItemCount=1 has to agree with the single [GrupItem] block, so another member needs both
// changed.
std::string ClockedSpeedGroup(std::string_view mode) {
    return "[Property]\nType=TBoolGrupItem\nName=" + std::string(mode) +
           "\nSymbol=" + std::string(mode) +
           "Speed\nTypeSpec=typeYesNo\nGrupItemCount=1\n[GrupItem]\nType=TCpuSpeedModeItem\n"
           "Name=Clock\nSymbol=" +
           std::string(mode) + "SpeedClock\n[EndOfGrupItem]\n";
}

// A CPU description with the speed modes and the MPC5554's PLL items.
std::string Description(std::string_view section) {
    // PropertyCount must equal the blocks that follow: three speed groups plus FMPLLMode,
    // KS_PLLDivide, KS_PLLMultiply, PLLselectHigh and PLLvalueHigh make 8. The defaults matter to
    // the prescaler test: PLL on, a wanted value of 64, and divide and multiply both 0.
    return "[" + std::string(section) +
           "]\nDescription=test\nTypesFiles=KS_Common\n[Options]\n[Properties]\n"
           "PropertyCount=8\n" +
           ClockedSpeedGroup("High") + ClockedSpeedGroup("Low") + ClockedSpeedGroup("Slow") +
           "[Property]\nType=TEnumItem\nName=FM PLL mode\nSymbol=FMPLLMode\n"
           "TypeSpec=typePllMode\nDefaultIndex=0\n"
           "[Property]\nType=TIntgItem\nName=Divide\nSymbol=KS_PLLDivide\nDefaultValue=0\n"
           "[Property]\nType=TIntgItem\nName=Multiply\nSymbol=KS_PLLMultiply\nDefaultValue=0\n"
           "[Property]\nType=TBoolItem\nName=PLL\nSymbol=PLLselectHigh\nTypeSpec=typeYesNo\n"
           "DefaultValue=yes\n"
           "[Property]\nType=TRealItem\nName=PLL value\nSymbol=PLLvalueHigh\nDefaultValue=64\n"
           "[_end_]\n";
}

// Stands in for the project that a CPU reports to. Only supply pins are kept; the resource and
// bean updates do nothing, so a CPU can be exercised without a real project behind it.
class RecordingProject final : public ICpuProject {
public:
    void UpdateResourceUsers(TCpu&, std::string_view) override {}
    void UpdateBeans(TCpu&) override {}
    // Appends without sorting or removing repeats, so both the reporting order and a pin reported
    // twice stay visible to the tests.
    void AddOtherConnectionPin(TCpu&, TSupplyKind kind, std::uint16_t pin) override {
        pins.emplace_back(kind, pin);
    }
    // Keeps the recorded order and repeats within the one kind asked for; a kind that was never
    // reported gives an empty list.
    [[nodiscard]] std::vector<std::uint16_t> Of(TSupplyKind kind) const {
        std::vector<std::uint16_t> out;
        for (const auto& [k, pin] : pins) {
            if (k == kind) {
                out.push_back(pin);
            }
        }
        return out;
    }
    std::vector<std::pair<TSupplyKind, std::uint16_t>> pins;
};

// Every family gets the sample database under its model's name and the general description.
class CpuFamiliesTest : public ::testing::Test {
protected:
    // The classes are registered and the files written before any test calls Make. All twelve
    // models get the same database contents, so differences between them in the tests come from
    // their classes, not from their data.
    CpuFamiliesTest() {
        RegisterBeanItemClasses();
        RegisterCpuBeanClasses();
        (void)test::AddEnumSpec("typePllMode", {"normal", "bypass", "doubled", "off"});
        const std::string ini = test::RepositoryDataFile("CPUs/_Davez.ini");
        const std::string dat = test::RepositoryDataFile("CPUs/_Davez.dat");
        for (const char* model :
             {"_MPC555", "_MPC561", "_MPC562", "_MPC563", "_MPC564", "_MPC565", "_MPC566",
              "_MPC823e", "_MPC860", "_MPC8260", "_MPC5554", "_Davez"}) {
            roots.WriteInstalled(std::string("CPUs/") + model + ".ini", ini);
            roots.WriteInstalled(std::string("CPUs/") + model + ".dat", dat);
        }
        test::InstallRepositoryFiles(roots, {"Beans/KS_Common.tps"});
        roots.WriteInstalled("CPUs/GeneralCPU/GeneralCPU.bean", Description("GeneralCPU"));
        // The CPU code is handed the address of a fixture member, which is why the destructor has
        // to take it back.
        SetCpuProject(&project);
    }
    // The body runs before the members are destroyed, so the project pointer is cleared while the
    // project still exists. The factories registered by the constructor are dropped here too, so
    // that they do not carry over into the next test.
    ~CpuFamiliesTest() override {
        SetCpuProject(nullptr);
        ClearCpuBeanFactories();
    }

    // Creates the bean for a family name and hands it over as the class asked for. The result is
    // null both when no bean was made and when the bean is of another class.
    template <class T = TCpu> [[nodiscard]] std::unique_ptr<T> Make(std::string_view type) {
        std::unique_ptr<TComp> bean =
            CreateCpuBean(FindCpuModelIndex(type), false, 0, &env.Status());
        // The cast comes before ownership moves: if it fails, the bean still belongs to its first
        // pointer and is destroyed on return. Only after a successful cast is it released and
        // wrapped again.
        auto* const cpu = dynamic_cast<T*>(bean.get());
        if (cpu == nullptr) {
            return nullptr;
        }
        (void)bean.release();
        return std::unique_ptr<T>(cpu);
    }

    test::TItemsEnv env;
    test::TRecordingResponder responder;
    test::TTestDataRoots roots;
    RecordingProject project;
};

TEST_F(CpuFamiliesTest, EachRowMakesItsClassWithItsModelName) {
    // The address space a class gives itself; 0 for the classes that keep their database's.
    struct Row {
        const char* name;
        const char* model;
        std::int64_t ownSpace;
    };
    constexpr std::int64_t Mb16 = 0x1000000;
    // Does not fit in 32 bits, so the sizes are held as 64-bit integers.
    constexpr std::int64_t Gb4 = 0x100000000;
    const Row rows[] = {
        {"MPC555", "_MPC555", Mb16}, {"MPC561", "_MPC561", Mb16},  {"MPC562", "_MPC562", Mb16},
        {"MPC563", "_MPC563", Mb16}, {"MPC564", "_MPC564", Mb16},  {"MPC565", "_MPC565", Mb16},
        {"MPC566", "_MPC566", Mb16}, {"MPC823e", "_MPC823e", 0},   {"MPC860", "_MPC860", 0},
        {"MPC8260", "_MPC8260", 0},  {"MPC5554", "_MPC5554", Gb4}, {"Davez", "_Davez", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto cpu = Make<TCpuModel>(row.name);
        ASSERT_NE(cpu, nullptr);
        EXPECT_EQ(cpu->GetModelName(), row.model);
        const auto space = cpu->GetAddressSpace();
        const auto& stated = cpu->Data().Values.Memory;
        // The class's own size wins, then the size stated in the database, then -1. MPC555
        // therefore expects 0x1000000 whatever its database states, while MPC860 expects the
        // database's SpaceSize.
        const std::int64_t expected = row.ownSpace != 0 ? row.ownSpace
                                      : stated          ? stated->SpaceSize
                                                        : -1;
        // The actual side also falls back to -1 unless there is exactly one area, which matches
        // the expected -1 of a database that states no memory.
        EXPECT_EQ(space && space->size() == 1 ? space->front().Size : -1, expected);
        if (space && !space->empty()) {
            EXPECT_EQ(space->front().Start, 0);
            EXPECT_EQ(space->front().Kind, 0);
        }
    }
    EXPECT_NE(dynamic_cast<tMPC555*>(Make("MPC555").get()), nullptr);
    EXPECT_NE(dynamic_cast<TMPC5554*>(Make("MPC5554").get()), nullptr);
    // A row past the twelve is no CPU.
    EXPECT_EQ(CreateCpuBean(FindCpuModelIndex("DEVNEW"), false, 0, &env.Status()), nullptr);
}

TEST_F(CpuFamiliesTest, FixedSupplyPinsGoToTheirNodesInOrder) {
    // The CPU is a temporary and is gone after this statement; the pins outlive it because they
    // are stored in the fixture's project.
    Make("MPC555")->MarkSupplyPins();
    const std::vector<std::uint16_t> vcc = project.Of(TSupplyKind::PowerSupply);
    ASSERT_EQ(vcc.size(), 25U);
    EXPECT_EQ(vcc.front(), 234);
    EXPECT_EQ(std::vector<std::uint16_t>(vcc.end() - 5, vcc.end()),
              (std::vector<std::uint16_t>{254, 104, 221, 223, 231}));
    EXPECT_EQ(project.Of(TSupplyKind::Ground).size(), 20U);
    EXPECT_EQ(project.Of(TSupplyKind::Other),
              (std::vector<std::uint16_t>{256, 229, 230, 101, 100, 99}));
    // Supply kinds come in the order VCC, GND, OTHER.
    EXPECT_EQ(project.pins.front().first, TSupplyKind::PowerSupply);
    EXPECT_EQ(project.pins.back().first, TSupplyKind::Other);

    // The recorder keeps adding to its list, so without this the counts below would include the
    // pins of the MPC555.
    project.pins.clear();
    Make("MPC823e")->MarkSupplyPins();
    const std::vector<std::uint16_t> gnd = project.Of(TSupplyKind::Ground);
    // Pin 137 is reported twice as ground, and both reports must arrive.
    EXPECT_EQ(std::count(gnd.begin(), gnd.end(), 137), 2);
    EXPECT_EQ(gnd.back(), 1);
    EXPECT_EQ(project.Of(TSupplyKind::PowerSupply).size(), 32U);
    EXPECT_EQ(project.Of(TSupplyKind::Other).size(), 16U);
}

// Gives each test a fresh MPC5554 with a crystal value of 8. The starting PLL pair 5/5 is not the
// result of any search row, so a PLL that was left untouched can be told from one that was set.
class Mpc5554Test : public CpuFamiliesTest {
protected:
    Mpc5554Test() : cpu(Make<TMPC5554>("MPC5554")) {
        cpu->Data().Xtal = 8;
        cpu->Data().Values.PllMultiplier = 5;
        cpu->Data().Values.PllDivider = 5;
    }
    // Does nothing, and reports nothing, when the symbol is not found as a TIntgItem.
    void Set(std::string_view symbol, std::int64_t value) const {
        if (auto* const item = dynamic_cast<TIntgItem*>(cpu->FindCpuItem(symbol))) {
            item->setValue(value);
        }
    }
    // The multiplier comes first: {8, 2} means times 8, divided by 2.
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> Pll() const {
        return {cpu->Data().Values.PllMultiplier, cpu->Data().Values.PllDivider};
    }
    // As a member of the derived fixture it is destroyed before the base destructor runs, so the
    // CPU goes while its project and data roots are still in place.
    std::unique_ptr<TMPC5554> cpu;
};

// The output is crystal x multiplier / divider, so with a crystal of 8 the pair {8, 1} gives 64
// and {6, 2} gives 24.
TEST_F(Mpc5554Test, ThePllSearchTakesTheFirstBestSetting) {
    ASSERT_NE(cpu, nullptr);
    using TPll = std::pair<std::uint32_t, std::uint32_t>;
    struct Row {
        const char* name;
        int mode;
        // Zero in divide or multiply leaves that factor to the search; another value fixes it.
        std::int64_t divide;
        std::int64_t multiply;
        // A wanted value of -1 stands for a PLL that is switched off: the call succeeds and leaves
        // 1/1.
        double wanted;
        // The expected return value. A failed search still writes the pair: multiplier 7 returns
        // false and leaves 1/1.
        bool found;
        TPll pll;
    };
    const Row rows[] = {
        {"exact_multiple", 0, 0, 0, 64, true, {8, 1}},
        // 64/2 and 128/4 both give 32: the smaller divider stays.
        {"tie_keeps_smaller_divider", 0, 0, 0, 32, true, {8, 2}},
        // 48 / 2 and 96 / 4 are the nearest allowed outputs: the smaller divider stays.
        {"vco_limit", 0, 0, 0, 10, true, {6, 2}},
        {"multiplier_out_of_range", 0, 0, 7, 64, false, {1, 1}},
        // A given divider lifts the VCO and output limits: 4 x 8 = 32 is taken.
        {"given_divider_lifts_limits", 0, 1, 0, 30, true, {4, 1}},
        {"doubled_mode", 2, 0, 0, 500, true, {2, 1}},
        {"off_mode", 3, 0, 0, 64, true, {1, 1}},
        {"switched_off", 0, 0, 0, -1, true, {1, 1}},
    };
    auto* const mode = dynamic_cast<TEnumItem*>(cpu->FindCpuItem("FMPLLMode"));
    ASSERT_NE(mode, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The index follows the order in which typePllMode was registered: 0 normal, 1 bypass, 2
        // doubled, 3 off. All rows share one CPU, so each row sets all three items before the
        // search, or values of the row before would leak in.
        mode->setIndex(row.mode);
        Set("KS_PLLDivide", row.divide);
        Set("KS_PLLMultiply", row.multiply);
        EXPECT_EQ(cpu->ClockPLLSet(row.wanted, 0), row.found);
        EXPECT_EQ(Pll(), row.pll);
    }
}

TEST_F(Mpc5554Test, TheHighSpeedModeRunsThePllOfItsItems) {
    ASSERT_NE(cpu, nullptr);
    // Before the model loads, the prescaler leaves the PLL alone.
    cpu->ClockSystemPrescalerSet(1);
    EXPECT_EQ(Pll(), (std::pair<std::uint32_t, std::uint32_t>{5, 5}));
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    // Set again after the load, so that the expected 8 x 8 / 1 = 64 does not depend on the crystal
    // value the load leaves behind.
    cpu->Data().Xtal = 8;
    cpu->ClockSystemPrescalerSet(1);
    EXPECT_EQ(Pll(), (std::pair<std::uint32_t, std::uint32_t>{8, 1}));
    auto* const select = dynamic_cast<TBoolItem*>(cpu->FindCpuItem("PLLselectHigh"));
    ASSERT_NE(select, nullptr);
    // With the item off, its value of 64 no longer counts and the PLL falls back to 1/1.
    select->setValue(false);
    cpu->ClockSystemPrescalerSet(1);
    EXPECT_EQ(Pll(), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
}

TEST_F(Mpc5554Test, TheMemoryMapListsTheFlashTwice) {
    ASSERT_NE(cpu, nullptr);
    // Flash and RAM get different sizes, so the areas that take their size from them can be told
    // apart: 0x200000 must show up at both flash addresses, 0x10000 only at the RAM address.
    cpu->Data().Values.Flash = 0x200000;
    cpu->Data().Values.Ram = 0x10000;
    const auto map = cpu->GetMemoryMap();
    ASSERT_TRUE(map.has_value());
    // Asserted rather than expected, because the fixed indexes below, up to 14, rely on the
    // length.
    ASSERT_EQ(map->size(), 27U);
    struct Area {
        std::int64_t start;
        std::int64_t size;
        std::uint16_t kind;
    };
    const Area expected[] = {{0x0, 0x200000, 0x8},
                             {0x1000000, 0x200000, 0x8},
                             {0x20000000, 0x20000000, 0x1000},
                             {0x40000000, 0x10000, 0x1},
                             {0xC3F00000, 0x4000, 0x20}};
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ((*map)[n].Start, expected[n].start);
        EXPECT_EQ((*map)[n].Size, expected[n].size);
        EXPECT_EQ((*map)[n].Kind, expected[n].kind);
        EXPECT_EQ((*map)[n].AddressingUnit, 8);
    }
    EXPECT_EQ((*map)[14].Start, 0xFFF00000);
    EXPECT_EQ((*map)[14].Size, 0x80000);
    EXPECT_EQ(map->back().Start, 0xFFFCC000);
    const auto space = cpu->GetAddressSpace();
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->front().Size, 0x100000000LL);
}

TEST_F(Mpc5554Test, APllItemMarksTheBeanForACheck) {
    ASSERT_NE(cpu, nullptr);
    for (const char* symbol : {"FMPLLMode", "KS_PLLDivide"}) {
        SCOPED_TRACE(symbol);
        // Cleared in every round; otherwise the mark set by FMPLLMode would still stand when
        // KS_PLLDivide is tried.
        cpu->SetNeedsCheck(false);
        cpu->SetChecking(true);
        cpu->ItemChanged(cpu->FindCpuItem(symbol), nullptr);
        cpu->SetChecking(false);
        // Only the mode item marks the bean; changing the divider must leave it unmarked.
        EXPECT_EQ(cpu->NeedsCheck(), std::string_view(symbol) == "FMPLLMode");
    }
}

TEST_F(CpuFamiliesTest, TheSampleCpuHasItsModelAsSoonAsItIsMade) {
    // Switches from the fixture's written files to the repository's own data. It must exist before
    // Make, since this CPU reads its model while it is being made.
    const test::TTestDataRoots repository(test::TTestDataRoots::RepositoryData());
    const auto cpu = Make<tDavez>("Davez");
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(cpu->Data().Loaded);
    // Loaded data and a ready model are separate states: variants can already be selected here,
    // and an unknown one is refused, before InitModel has run.
    EXPECT_FALSE(cpu->ModelReady());
    EXPECT_TRUE(cpu->SelectVariant("ATmega328P"));
    EXPECT_FALSE(cpu->SelectVariant("ATmega8"));
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    EXPECT_EQ(cpu->GetPinCount(), 32);
    EXPECT_TRUE(cpu->SelectVariant("ATmega168P"));
    EXPECT_EQ(cpu->GetVariantName(), "ATmega168P");
    // The bean is shown by its variant, not by the CPU database it was made from.
    cpu->SetName("Cpu");
    EXPECT_EQ(cpu->GetDisplayName(), "Cpu:ATmega168P");
    EXPECT_EQ(cpu->GetTreeText(), "Cpu:ATmega168P");
}

// A default-made link holds -1 as its minimum count, which keeps "no count given" apart from a
// real count of 0.
TEST(TdClass, StartsWithoutACount) {
    const TTDClass link;
    EXPECT_EQ(link.Request.MinCount, -1);
    EXPECT_EQ(link.Request.TimingMode, 0);
}

} // namespace
} // namespace ds
