// The Peripheral Inspector's pure rules: registers sharing addresses merge their initialization
// bytes in either byte order (a pair spanning more than eight bytes is skipped), and registers
// sort by their addresses as signed 32-bit keys. On a chip with a core block, the CPU bean shows
// that block.

#include "cpuviews/prph_insp_presenter.h"

#include "cpu/fixture_cpu.h"
#include "items/insp_list.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// A 16-bit register at 0x84 and its two 8-bit halves: writes to either show in the other.
TEST(PrphInspPresenter, OverlappingRegistersShareTheirBytes) {
    struct TRow {
        const char* name;
        bool bigEndian;
        std::uint64_t lowHalf;
        std::uint64_t highHalf;
    };
    for (const TRow& row :
         {TRow{"little_endian", false, 0x34, 0x12}, TRow{"big_endian", true, 0x12, 0x34}}) {
        SCOPED_TRACE(row.name);
        TRegisterInit word{0x84, 2, 0, 0x1234};
        TRegisterInit low{0x84, 1, 0, 0};
        TRegisterInit high{0x85, 1, 0x0F, 0};
        EXPECT_TRUE(MergeOverlap(low, word, row.bigEndian));
        EXPECT_TRUE(MergeOverlap(word, high, row.bigEndian));
        EXPECT_EQ(low.ones, row.lowHalf);
        EXPECT_EQ(high.ones, row.highHalf);
        EXPECT_EQ(word.zeros, row.bigEndian ? 0x000FU : 0x0F00U);
    }
}

TEST(PrphInspPresenter, PairsThatDoNotFitEightBytesAreSkipped) {
    TRegisterInit wide{0x100, 8, 0, 0xFF};
    TRegisterInit tail{0x104, 8, 0, 0xAB}; // would reach byte 12 of the buffers
    EXPECT_FALSE(MergeOverlap(wide, tail, false));
    EXPECT_EQ(wide.ones, 0xFFU);
    EXPECT_EQ(tail.ones, 0xABU);
    TRegisterInit apart{0x200, 1, 0, 1};
    EXPECT_FALSE(MergeOverlap(wide, apart, false));
    TRegisterInit unknown{-1, 1, 0, 1};
    EXPECT_FALSE(MergeOverlap(unknown, apart, false));
}

// No description sorts as 0, "-1" before it, an address of 2^31 or above before all (a negative
// key) while such addresses keep their order among themselves.
TEST(PrphInspPresenter, RegistersSortBySignedAddressKeys) {
    std::vector<std::pair<std::string, std::int32_t>> list;
    for (const auto& [name, description] :
         std::vector<std::pair<std::string, std::string>>{{"B", "20,0,0,0"},
                                                          {"NONE", ""},
                                                          {"HIGH2", "2147483650,0,0,0"},
                                                          {"A", "10,0,0,0"},
                                                          {"MINUS", "-1,0,0,0"},
                                                          {"HIGH1", "2147483648,0,0,0"}}) {
        list.emplace_back(name, RegisterSortKey(description));
    }
    SortByObjectValue(list, 0, static_cast<int>(list.size()) - 1);
    std::vector<std::string> names;
    for (const auto& entry : list) {
        names.push_back(entry.first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"HIGH1", "HIGH2", "MINUS", "NONE", "A", "B"}));
    EXPECT_THROW((void)RegisterSortKey("x,0,0,0"), std::runtime_error);
}

// Neighbours group only when both go on with digits alone from where they differ.
TEST(PrphInspPresenter, NeighboursWithDigitsAfterTheirCommonStartFormAGroup) {
    struct TRow {
        const char* name;
        const char* first;
        const char* second;
        std::optional<std::string> prefix;
    };
    for (const TRow& row : {TRow{"adr_registers", "ADR10", "ADR11", "ADR1"},
                            TRow{"channel_registers", "TPM1C0", "TPM1C1", "TPM1C"},
                            TRow{"status_after_digits", "TPM1C0SC", "TPM1C1SC", std::nullopt},
                            TRow{"last_name", "ADR2", "", std::nullopt}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RegisterGroupPrefix(row.first, row.second), row.prefix);
    }
}

class TRecordingPrphInspView final : public IPrphInspView {
public:
    void ShowSelector(const std::vector<std::string>& names, int) override { selector = names; }
    void ShowList(TInspList* list) override { shown = list; }
    void SetCaption(std::string_view text) override { caption = text; }
    void ShowMode(int) override {}

    std::vector<std::string> selector;
    TInspList* shown = nullptr;
    std::string caption;
};

// The CPU bean of the sample chip, or of the fixture chip that adds a visible core block "Core"
// (tests/cpu/fixture_cpu.h).
class PrphInspCoreBlock : public ::testing::TestWithParam<bool> {
protected:
    PrphInspCoreBlock() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        if (GetParam()) {
            test::InstallFieldsFixtureCpu(roots);
        } else {
            test::InstallSampleCpu(roots);
        }
        cpu = project.AddSampleCpu();
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TSampleCpuProject project{env.Status()};
    tCPUUniversal_GDN* cpu = nullptr;
    TRecordingPrphInspView view;
    TPrphInspPresenter presenter{view, [this] { return static_cast<TProject*>(&project); }};
};

// The CPU bean uses none of the offered peripherals itself: on a chip with a core block it shows
// that block, whose rows after the header come from its own register table (no setting of any
// device names them); without one it shows nothing.
TEST_P(PrphInspCoreBlock, TheCpuBeanShowsTheCoreBlock) {
    const bool core = GetParam();
    ASSERT_NE(cpu, nullptr);
    presenter.ShowBeanPeripherals(cpu, 2);
    const auto& offered = presenter.Selector();
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "Core") != offered.end(), core);
    EXPECT_EQ(presenter.PeripheralName(), core ? "Core" : "");
    EXPECT_EQ(presenter.Following(), core);
    if (core) {
        EXPECT_EQ(view.caption, "Peripheral Initialization - Core");
        ASSERT_NE(view.shown, nullptr);
        std::vector<std::string> rows;
        for (int i = 0; i < view.shown->GetCount(); ++i) {
            rows.push_back(view.shown->GetItem(i)->itemName());
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"Register/Bit name", "  MCUCR", "  SPMCSR"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, PrphInspCoreBlock, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& chip) {
                             return chip.param ? "WithCore" : "Sample";
                         });

} // namespace
} // namespace ds
