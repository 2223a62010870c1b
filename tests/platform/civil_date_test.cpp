/*
 * Checks that the conversion from a calendar date to a day count and its inverse agree with one
 * table, where day 0 is 1970-01-01 and earlier dates count negative.
 */
#include "platform/civil_date.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(CivilDate, CountsDaysFromTheEpochBothWays) {
    struct Row {
        const char* name;
        std::int64_t year;
        int month;
        int day;
        std::int64_t days;
    };
    // The rows sit where leap rules and signs change. The last follows from the first day of year
    // one: 0-03-01 lies 306 days earlier, so -719162 - 306 = -719468.
    const Row rows[] = {
        {"epoch", 1970, 1, 1, 0},
        {"day_before_epoch", 1969, 12, 31, -1},
        {"leap_day", 2000, 2, 29, 11016},
        {"after_leap_day", 2000, 3, 1, 11017},
        {"century_without_leap_day", 2100, 3, 1, 47541},
        {"february_end_of_a_century", 1900, 2, 28, -25509},
        {"first_day_of_year_one", 1, 1, 1, -719162},
        {"last_day_of_year_9999", 9999, 12, 31, 2932896},
        {"start_of_an_era_before_year_one", 0, 3, 1, -719468},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DaysFromCivil(row.year, row.month, row.day), row.days);
        // Starts from the table's count, not the result above, so two opposite errors cannot
        // cancel out.
        const TCivilDate date = CivilFromDays(row.days);
        EXPECT_EQ(date.year, row.year);
        EXPECT_EQ(date.month, row.month);
        EXPECT_EQ(date.day, row.day);
    }
}

} // namespace
} // namespace ds
