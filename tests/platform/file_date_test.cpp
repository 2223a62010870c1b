/*
 * Checks the packing of UTC times into 32-bit stamps, the way back, and the setting and reading of
 * a real file's stamp.
 */
#include "platform/file_date.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(FileDate, PacksUtcDateAndTime) {
    struct Row {
        const char* name;
        std::int64_t seconds;
        std::int32_t stamp;
    };
    // Years since 1980 start at bit 25, then month, day, hour, minute and halved seconds: 31 s is
    // stored as 15. Year 63 fills bits 25 to 30; 64 would reach the sign bit.
    const Row rows[] = {
        // 1980-01-01 00:00:00
        {"first", 315532800, (0 << 25) | (1 << 21) | (1 << 16)},
        {"before_first_clamps", 0, (0 << 25) | (1 << 21) | (1 << 16)},
        // 2020-02-29 13:45:31 (odd second rounds down)
        {"leap_day", 1582983931, (40 << 25) | (2 << 21) | (29 << 16) | (13 << 11) | (45 << 5) | 15},
        // 2043-12-31 23:59:58, the last stamp that stays positive
        {"last_positive", 2335219198,
         (63 << 25) | (12 << 21) | (31 << 16) | (23 << 11) | (59 << 5) | 29},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileDateFromModTimeNs(row.seconds * 1'000'000'000), row.stamp);
    }
    // Unpacking gives 15 * 2 = 30 s, one second before the row's time. The cast keeps the product
    // from overflowing int.
    EXPECT_EQ(ModTimeNsFromFileDate(rows[2].stamp), std::int64_t(1582983930) * 1'000'000'000);
}

TEST(FileDate, ReadsAndSetsFileDates) {
    test::TTestFolder dir;
    dir.Write("a.txt", "x");
    const std::int32_t stamp = FileDateFromModTimeNs(std::int64_t(1600000000) * 1'000'000'000);
    SetFileDate(dir.File("a.txt"), stamp);
    EXPECT_EQ(FileDateOf(dir.File("a.txt")), stamp);
    EXPECT_EQ(FileDateOf(dir.File("none.txt")), NoFileDate);
}

} // namespace
} // namespace ds
