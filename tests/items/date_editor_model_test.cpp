/*
 * Drives the date editor without a window: calendar picks, month steps and typed text all go into
 * one model, whose calendar date, edit text and label are compared after each step.
 */
#include "items/date_editor_model.h"

#include "items/date_time_text.h"

#include "items_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(DateEditorModel, RangeLabelAndPickedDatesOutsideTheRange) {
    test::TItemsEnv env;
    TDateEditorModel model(EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31),
                           &env.Status());
    EXPECT_EQ(model.SelectLabel(), "Select date between 01.01.2024 and 31.01.2024");
    model.CalendarChanged(EncodeDate(2024, 2, 15));
    EXPECT_EQ(model.CalendarDate(), EncodeDate(2024, 1, 31));
    EXPECT_EQ(test::BeepCount(), 1);
    EXPECT_EQ(model.EditText(), "Wednesday, 31 January 2024");
    // A month back from 31 January is 31 December 2023, which is before the lower bound.
    model.PrevMonth();
    EXPECT_EQ(model.CalendarDate(), EncodeDate(2024, 1, 1)) << "31 December moved into range";
}

TEST(DateEditorModel, TypedDatesFollowTheCalendarAndBrokenTextBeepsOnLeaving) {
    test::TItemsEnv env;
    // Zero for both bounds means no range, hence the shorter label.
    TDateEditorModel model(EncodeDate(2024, 3, 31), 0, 0, &env.Status());
    EXPECT_EQ(model.SelectLabel(), "Select date");
    model.NextMonth();
    // April has no 31st, so the step from 31 March ends on the 30th.
    EXPECT_EQ(model.CalendarDate(), EncodeDate(2024, 4, 30));
    model.EditFocused();
    EXPECT_EQ(model.EditText(), "30.04.2024");
    model.EditTextChanged("5.6.2024");
    EXPECT_EQ(model.CalendarDate(), EncodeDate(2024, 6, 5));
    // Half-typed text keeps 5 June in the calendar and makes no sound; the single beep comes on
    // leaving, when the long form of the kept date returns.
    model.EditTextChanged("5.6.");
    EXPECT_FALSE(model.Edited());
    model.EditLeft();
    EXPECT_EQ(test::BeepCount(), 1);
    EXPECT_EQ(model.CalendarDate(), EncodeDate(2024, 6, 5));
    EXPECT_EQ(model.EditText(), "Wednesday, 5 June 2024");
}

} // namespace
} // namespace ds
