// The rows of the timing dialog's value list, the duplicate questions of its OK and the speed
// mode the CPU gets back after the dialog.
#include "hwitems/timing_value_rows.h"

#include "hwitems/prph_bean_fixture.h"
#include "items/grup_items.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {
namespace {

using Rows = std::vector<std::string>;

TEST(TimingValueRowsTest, ListRowsAreNumberedAndRenumberedAfterDelete) {
    TTimingValueRows rows;
    // The list becomes rows 1 to 3 behind the initial value in row 0; the last two arguments, the
    // limits, stay empty for a list.
    rows.Load(TTotalTiming::FromList, "1 ms", {"2 ms", "3 ms", "4 ms"}, "", "");
    EXPECT_EQ(rows.Rows(),
              (Rows{"Init.value: 1 ms", "Mode 1: 2 ms", "Mode 2: 3 ms", "Mode 3: 4 ms"}));
    EXPECT_EQ(rows.Selected(), 0);
    EXPECT_FALSE(rows.CanDelete()) << "the initial value cannot be deleted";
    EXPECT_FALSE(rows.Delete());

    rows.Select(2);
    EXPECT_EQ(rows.Label(2), "Mode 2");
    EXPECT_TRUE(rows.Delete());
    EXPECT_EQ(rows.Rows(), (Rows{"Init.value: 1 ms", "Mode 1: 2 ms", "Mode 2: 4 ms"}));
    // The selection keeps its index, not its value: row 2 held 3 ms and now holds the 4 ms that
    // moved up.
    EXPECT_EQ(rows.Selected(), 2);
    EXPECT_TRUE(rows.Delete());
    EXPECT_EQ(rows.Selected(), 1) << "the last row after deleting the last";

    rows.Select(0);
    rows.SetValue("5 ms");
    // Add appends after the last row even though row 0 is selected, and selects the new row. That
    // row holds only the unit, so the SetValue below fills Mode 2 and not the initial value.
    EXPECT_TRUE(rows.Add("ms"));
    EXPECT_EQ(rows.Rows(), (Rows{"Init.value: 5 ms", "Mode 1: 2 ms", "Mode 2:  ms"}));
    EXPECT_EQ(rows.Selected(), 2);
    rows.SetValue("7 ms");
    EXPECT_EQ(rows.ListValues(), (TLines{"2 ms", "7 ms"}));
}

TEST(TimingValueRowsTest, AddStopsAtSixteenRows) {
    TTimingValueRows rows;
    rows.Load(TTotalTiming::FromList, "1 ms", {}, "", "");
    // The initial value takes one of the sixteen rows, which leaves room for fifteen modes.
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(rows.Add("ms"));
    }
    EXPECT_EQ(rows.Rows().size(), 16U);
    EXPECT_EQ(rows.Rows().back(), "Mode 15:  ms");
    EXPECT_FALSE(rows.CanAdd());
    EXPECT_FALSE(rows.Add("ms"));
    EXPECT_EQ(rows.Rows().size(), 16U);

    // A stored list longer than the dialog takes is cut at sixteen rows.
    rows.Load(TTotalTiming::FromList, "1 ms", TLines(20, "2 ms"), "", "");
    EXPECT_EQ(rows.Rows().size(), 16U);
}

TEST(TimingValueRowsTest, IntervalRowsAndDragKeepLabels) {
    TTimingValueRows rows;
    rows.Load(TTotalTiming::FromInterval, "2 ms", {}, "1 ms", "3 ms");
    EXPECT_EQ(rows.Rows(), (Rows{"Init.value: 2 ms", "Low limit: 1 ms", "High limit: 3 ms"}));
    EXPECT_FALSE(rows.CanAdd());
    rows.Select(2);
    EXPECT_FALSE(rows.CanDelete());
    // Row 2 is the high limit, so writing it must leave the low limit at 1 ms.
    rows.SetValue("4 ms");
    EXPECT_EQ(rows.LowLimit(), "1 ms");
    EXPECT_EQ(rows.HighLimit(), "4 ms");

    rows.Load(TTotalTiming::FromList, "a", {"b", "c", "d"}, "", "");
    // Move takes the source row, then the target row. Values travel while labels stay with their
    // positions: d goes to row 1, and b and c each slip down one.
    rows.Move(3, 1);
    EXPECT_EQ(rows.Rows(), (Rows{"Init.value: a", "Mode 1: d", "Mode 2: b", "Mode 3: c"}));
    // The initial value can be dragged too: a ends as Mode 3, and d, next in line, becomes the
    // initial value.
    rows.Move(0, 3);
    EXPECT_EQ(rows.Rows(), (Rows{"Init.value: d", "Mode 1: b", "Mode 2: c", "Mode 3: a"}));

    // A fixed value shows no rows even when a list is passed, and -1 stands for no selection.
    rows.Load(TTotalTiming::FixedValue, "1 ms", {"2 ms"}, "", "");
    EXPECT_TRUE(rows.Rows().empty());
    EXPECT_EQ(rows.Selected(), -1);
}

TEST(TimingValueRowsTest, OkAsksOncePerDuplicateAndWritesEachValueOnce) {
    const TLines list{"1 ms", "2 ms", "3 ms", "2 ms", "1 ms"};
    // The clash with the initial value is asked about first, then the pairs within the list. Mode
    // numbers are those of the list as passed: removing mode 3 does not turn mode 5 into mode 4.
    EXPECT_EQ(ListDuplicateQuestions("3 ms", list),
              (std::vector<std::string>{
                  "Mode 3 and initialization value are the same. Mode 3 will be removed. Continue?",
                  "Mode 1 and mode 5 are the same. Mode 5 will be removed. Continue?",
                  "Mode 2 and mode 4 are the same. Mode 4 will be removed. Continue?"}));
    // The first of equal values survives, and 3 ms goes entirely because the initial value already
    // holds it.
    EXPECT_EQ(ListWithoutDuplicates("3 ms", list), (TLines{"1 ms", "2 ms"}));
    EXPECT_TRUE(ListDuplicateQuestions("9 ms", {"1 ms", "2 ms"}).empty());
    // Rows without a value are neither asked about nor written.
    EXPECT_TRUE(ListDuplicateQuestions("", {"", "1 ms", ""}).empty());
    // A value of blanks alone counts as empty.
    EXPECT_EQ(ListWithoutDuplicates("", {"", "1 ms", " "}), (TLines{"1 ms"}));
}

class TimingSpeedModeTest : public TPrphBeanFixture<tCPUUniversal_GDN> {};

TEST_F(TimingSpeedModeTest, CpuGetsItsSpeedModeBackAlsoAfterAnError) {
    ASSERT_NE(davez, nullptr);
    auto* const lowSpeed = dynamic_cast<TBoolGrupItem*>(davez->FindCpuItem("LowSpeed"));
    ASSERT_NE(lowSpeed, nullptr);
    lowSpeed->setValue(true);
    davez->SetSpeedClockText(TSpeedMode::Low, "Main clock frequency / 8");
    ASSERT_EQ(davez->CurrentSpeedMode(), TSpeedMode::High);
    {
        // The guard is created before the switch, while the mode is still High, and gives that
        // mode back when the block ends.
        TSpeedModeRestore restore(davez);
        ASSERT_TRUE(davez->SetSpeedMode(TSpeedMode::Low));
        ASSERT_EQ(davez->CurrentSpeedMode(), TSpeedMode::Low);
    }
    EXPECT_EQ(davez->CurrentSpeedMode(), TSpeedMode::High);
    try {
        TSpeedModeRestore restore(davez);
        EXPECT_TRUE(davez->SetSpeedMode(TSpeedMode::Low));
        // Unwinding destroys the guard before the handler runs, so the mode is already back when
        // the last check reads it.
        throw std::runtime_error("solving failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(davez->CurrentSpeedMode(), TSpeedMode::High);
}

} // namespace
} // namespace ds::test
