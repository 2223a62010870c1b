#include "devices/cascade_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ds {
namespace {

TEST(CascadeSearch, PacksStageValues) {
    struct Row {
        const char* name;
        int stages;
        std::int64_t c;
        long double low;
        long double high;
        std::int64_t packed;
    };
    const std::vector<Row> rows = {
        {"count_within_one_stage", 2, 100, 0, 1e6L, 356},
        {"count_of_one_full_stage", 2, 256, 0, 1e6L, 256},
        {"factors_packed_largest_first", 2, 1000, 0, 1e6L, 1274},
        // 257 is prime and above the base: its neighbour 258 = 2 * 3 * 43 gives 129 and 2.
        {"prime_reached_through_neighbour", 2, 257, 250, 270, 129 + 2 * 256},
        // 65536 fills both stages with the full base, which packs to no solution.
        {"all_stages_full_pack_to_zero", 2, 65536, 65536, 65536, 0},
        {"too_many_stages", 17, 1000, 0, 1e6L, 0},
        // A count of 0 would pack like one full stage.
        {"count_below_one", 2, 0, -1e6L, 1e6L, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChainSearch(row.stages, static_cast<long double>(row.c), row.c, 1, row.low,
                              row.high, 255),
                  row.packed);
    }
}

TEST(CascadeSearch, EndsTheWalkBelowCountOne) {
    // A large prime with an interval reaching down to 0 and below: the downward candidates reach
    // 0 and the negative counts, where the walk must end instead of factorising them.
    const std::int64_t prime = 1000003;
    EXPECT_EQ(ChainSearch(2, prime, prime, 1, -1e9L, 1000003, 255), 0);
    EXPECT_EQ(ChainSearch(2, 3, 300, 1, 0, 300.5L, 1), 0);
}

TEST(CascadeSearch, CachesLargeCountsByTheWholeSearch) {
    InitCascadeCache();
    const std::int64_t c = 4294967296LL * 3; // 2^32 * 3: every factor fits one stage
    const std::int64_t eight = ChainSearch(8, c, c, 1, c, c, 255);
    EXPECT_NE(eight, 0);
    EXPECT_EQ(CascadeCacheSize(), 1U);
    // The same count with another stage maximum is searched in its own base, not answered from
    // the first search's packing.
    const std::int64_t wide = ChainSearch(4, c, c, 1, c, c, 65535);
    EXPECT_NE(wide, eight);
    // Stages 3 * 2^14, 2^16 (stored as 0), 4 and 1 in base 65536.
    EXPECT_EQ(wide, 49152 + 4 * 4294967296LL + 281474976710656LL);
    EXPECT_EQ(CascadeCacheSize(), 2U);
    EXPECT_EQ(ChainSearch(8, c, c, 1, c, c, 255), eight);
    EXPECT_EQ(CascadeCacheSize(), 2U);
    DoneCascadeCache();
    EXPECT_EQ(CascadeCacheSize(), 0U);
}

} // namespace
} // namespace ds
