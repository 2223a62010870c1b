/*
 * Checks the interrupt vector table, its number texts and its desktop section. One TFakeVectors
 * object serves as run state, target and view, so after Fill a test finds there both the vectors
 * that were read and the captions that were set. The fixture supplies the sample chip, whose
 * vector devices give the expected rows. Changing Status or Initialized in the fake and calling
 * Fill again shows how the same presenter handles failed reads and a run that is not there.
 */
#include "debugger/interrupt_vectors.h"

#include "debugger/i_debug_run_state.h"

#include "cpu/sample_cpu_fixture.h"
#include "items/items_test_support.h"
#include "project/cpu_items.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

// A run whose vector n has its routine at 0x100 + 2n; routines of even vectors are in the debug
// information, in main.c at line 10 + n.
class TFakeVectors final : public IDebugRunState, public IVectorTarget, public IVectorView {
public:
    bool IsDebuggerInitialized() const override { return Initialized; }
    bool IsTargetHalted() const override { return Initialized; }
    bool IsTargetRunning() const override { return false; }

    // The address is set even when Status reports a failure, so a table that ignored the status
    // would show a plausible address and fail the test.
    int ReadInterruptVector(std::uint32_t index, std::uint32_t& address) override {
        Reads.push_back(index);
        address = 0x100 + 2 * index;
        return Status;
    }
    // Vector 2 has address 0x104, and 4 % 4 is 0, so it is named isr_2; vector 1 has 0x102 and
    // gets no name.
    std::string SymbolAtAddress(std::uint32_t address) override {
        return (address - 0x100) % 4 == 0 ? "isr_" + std::to_string((address - 0x100) / 2) : "";
    }
    std::optional<TSourcePlace> SourceOfAddress(std::uint32_t address) override {
        return TSourcePlace{"main.c", 10 + static_cast<int>((address - 0x100) / 2)};
    }
    void SetCaption(std::string_view caption) override { Captions.emplace_back(caption); }
    void TableChanged() override {}

    bool Initialized = true;
    int Status = 0;
    std::vector<std::uint32_t> Reads;
    std::vector<std::string> Captions;
};

class InterruptVectors : public ::testing::Test {
protected:
    // The item classes are registered and the chip installed before the CPU is made from them.
    // MakeSampleCpu may yield null, which is why the tests that use cpu assert it first.
    InterruptVectors() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeSampleCpu(env.Status());
    }
    // The same object is passed for all three interfaces. The function looks cpu up when it is
    // called and captures the fixture, so the presenter must not outlive it.
    TIntVectPresenter Presenter() {
        return TIntVectPresenter(run, run, run, [this] { return cpu.get(); });
    }

    test::TTestDataRoots roots;
    test::TItemsEnv env;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
    TFakeVectors run;
};

TEST_F(InterruptVectors, TheTableListsTheChipsVectorsWithTheirRoutines) {
    ASSERT_NE(cpu, nullptr);
    const std::vector<TVectorDevice> devices = CpuVectorDevices(*cpu);
    ASSERT_GT(devices.size(), 10U) << "the sample chip has its 26 vectors";
    TIntVectPresenter table = Presenter();
    table.Fill();
    ASSERT_EQ(table.Rows().size(), devices.size());
    EXPECT_EQ(run.Reads.front(), devices.size() - 1) << "filled from the last vector";
    const TVectorRow& first = table.Rows()[0];
    EXPECT_EQ(first.Name, devices[0].Name);
    EXPECT_EQ(first.No, devices[0].IntNum.empty() ? "0" : devices[0].IntNum);
    EXPECT_EQ(first.IsrAddress, "000100");
    EXPECT_EQ(first.IsrName, "isr_0");
    EXPECT_EQ(table.Rows()[1].IsrName, "") << "a routine outside the debug information";
    // The fake gives a source place for every address, so the refusal for row 1 does not come from
    // a lack of one; that row differs in having no routine name.
    EXPECT_TRUE(table.CanOpenSource(0));
    EXPECT_FALSE(table.CanOpenSource(1));
    ASSERT_TRUE(table.SourceOf(2).has_value());
    EXPECT_EQ(table.SourceOf(2)->Line, 12);
    EXPECT_EQ(run.Captions, (std::vector<std::string>{"Interrupt Vector Table - Processing",
                                                      "Interrupt Vector Table"}));
    EXPECT_NE(table.Hint(0, 1).find(cpu->GetDeviceHint(devices[0].Name) + "\n"), std::string::npos);
    EXPECT_EQ(table.Hint(0, 2), IntVectHint);

    // At 5 pixels a character the header's 11 characters take 55, which with 1 and 4 added makes
    // 60; a six-digit address takes just 30.
    const std::vector<int> widths = table.ColumnWidths(
        [](std::string_view text) { return 5 * static_cast<int>(text.size()); }, 1);
    EXPECT_EQ(widths[2], 5 * 11 + 1 + 4) << "the header \"ISR Address\" is the widest";
}

TEST_F(InterruptVectors, FailuresNameThemselvesAndOpenNoSource) {
    ASSERT_NE(cpu, nullptr);
    TIntVectPresenter table = Presenter();
    // The status alone picks the text: -4 reads as not supported, while 1 gives unknown.
    run.Status = -4;
    table.Fill();
    for (int row = 0; row < static_cast<int>(table.Rows().size()); ++row) {
        EXPECT_EQ(table.Rows()[static_cast<std::size_t>(row)].IsrAddress, "not supported");
        EXPECT_FALSE(table.CanOpenSource(row));
    }
    run.Status = 1;
    table.Fill();
    EXPECT_EQ(table.Rows()[0].IsrAddress, "unknown");
    run.Initialized = false;
    table.Fill();
    ASSERT_EQ(table.Rows().size(), 1U) << "one empty row without a run";
    EXPECT_EQ(table.Rows()[0].Name, "");
}

TEST(InterruptVectorNumber, ReadsTheIntegerFormsAndFallsBackToThePosition) {
    struct Row {
        const char* name;
        const char* intNum;
        const char* expected;
    };
    // With 7 as the position, a 7 in the last column means that the text was refused. A number
    // followed by other characters is refused as a whole, so "12a" does not become 12, and
    // $100000000 needs 33 bits.
    const Row rows[] = {
        {"decimal", "17", "17"},
        {"dollar_hex", "$40", "64"},
        {"c_hex", "0x1A", "26"},
        {"leading_blanks", "  9", "9"},
        {"negative", "-3", "-3"},
        {"suffix_hex_is_no_number", "0H", "7"},
        {"empty", "", "7"},
        {"trailing_garbage", "12a", "7"},
        {"beyond_32_bits", "$100000000", "7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VectorNumberText(row.intNum, 7), row.expected);
    }
}

TEST(InterruptVectorsDesktop, TheSectionKeepsPlaceAndVisibility) {
    TIntVectState state;
    TIntVectDesktopSection open(state, [] { return TRect{5, 6, 305, 406}; });
    TLines lines;
    open.SaveDesktop(lines, false);
    // The rectangle is saved as left, top, width and height: 305 - 5 is 300 and 406 - 6 is 400.
    EXPECT_EQ(lines, (TLines{"WindowVisible=Yes", "Rect=[5|6|300|400]"}));
    TIntVectState loaded;
    TIntVectDesktopSection reader(loaded, {});
    int cursor = 0;
    reader.LoadDesktop(lines, cursor, false);
    EXPECT_TRUE(loaded.Sync.WindowVisible);
    // The test never assigns state.Rect, so this expects saving an open window to have stored its
    // rectangle there as well.
    EXPECT_EQ(loaded.Rect, state.Rect);
}

} // namespace
} // namespace ds
