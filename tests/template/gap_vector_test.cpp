/*
 * Applies the same insertions to a gap vector and to a std::vector and compares the two after each
 * one. At the end of a row it also writes through an index and empties the container.
 */
#include "template/gap_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Reads through Size and operator[] alone, so an index translated wrongly around the gap shows up
// as a wrong or missing item.
std::vector<std::string> Items(const TGapVector<std::string>& v) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < v.Size(); ++i) {
        r.push_back(v[i]);
    }
    return r;
}

// Each row inserts at a series of places, moving the gap back and forth and growing it; the
// sequence must read as a vector given the same insertions.
TEST(GapVector, ReadsAsAVectorWithTheSameInsertions) {
    struct Row {
        const char* name;
        std::vector<std::string> start;
        std::vector<std::pair<std::size_t, std::vector<std::string>>> inserts;
    };
    // A place refers to the sequence as the earlier insertions left it. In "front_then_back", x y
    // becomes a x y, then a x y b c, then a d x y b c.
    const Row rows[] = {
        {"into_empty", {}, {{0, {"a", "b"}}, {9, {"c"}}}},
        {"front_then_back", {"x", "y"}, {{0, {"a"}}, {3, {"b", "c"}}, {1, {"d"}}}},
        {"after_each_inserted_line",
         {"0", "1", "2"},
         {{1, {"a", "b"}}, {2, {"c"}}, {3, {"d", "e", "f"}}, {4, {"g"}}}},
        {"gap_moves_back", {"0", "1", "2", "3"}, {{3, {"a"}}, {1, {"b"}}, {4, {"c"}}}},
        {"nothing_inserted", {"0"}, {{1, {}}, {0, {}}, {0, {"a"}}}},
        {"long_block", {"0", "1"}, {{1, std::vector<std::string>(100, "n")}, {50, {"m"}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TGapVector<std::string> gap;
        gap.Assign(row.start);
        std::vector<std::string> expected = row.start;
        for (const auto& [at, items] : row.inserts) {
            gap.Insert(at, items);
            // A place beyond the end means appending: 9 in a sequence of 2 becomes 2. The
            // std::vector needs this limit, since an iterator past its end is undefined.
            const std::size_t to = std::min(at, expected.size());
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(to), items.begin(),
                            items.end());
            ASSERT_EQ(Items(gap), expected);
        }
        // Item 0 exists here because each row ends with at least one item.
        gap[0] = "changed";
        expected[0] = "changed";
        EXPECT_EQ(Items(gap), expected);
        gap.Clear();
        EXPECT_EQ(gap.Size(), 0u);
    }
}

} // namespace
} // namespace ds
