/*
 * Exercises helpers that empty lists of owned objects or memory blocks, and the minimum and
 * maximum functions. Objects that log their name on destruction make visible what was freed and in
 * which order.
 */
#include "foundation/general_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Records the order in which objects are destroyed.
struct TTracked {
    TTracked(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~TTracked() { log.push_back(name); }
    // A copy would log the same name a second time.
    TTracked(const TTracked&) = delete;
    TTracked& operator=(const TTracked&) = delete;
    // A reference, so the log must outlive the objects; the tests declare it before the list.
    std::vector<std::string>& log;
    std::string name;
};

TEST(GeneralUtils, FreesListObjectsLastToFirstAndClears) {
    std::vector<std::string> log;
    auto list = std::make_unique<std::vector<std::unique_ptr<TTracked>>>();
    list->push_back(std::make_unique<TTracked>(log, "a"));
    list->push_back(nullptr);
    list->push_back(std::make_unique<TTracked>(log, "c"));
    FreeListObjects(*list);
    EXPECT_TRUE(list->empty());
    // Last to first is a promise of the helper: the standard does not fix the order in which a
    // vector destroys its elements. The null slot is skipped.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a"}));

    list->push_back(std::make_unique<TTracked>(log, "d"));
    FreeListAndObjects(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(log.back(), "d");
    FreeListAndObjects(list); // a list already freed is no error
}

TEST(GeneralUtils, FreeingStringListObjectsAlwaysClearsTheList) {
    std::vector<std::string> log;
    auto list = std::make_unique<TOwningStringList<TTracked>>();
    list->Add("x", std::make_unique<TTracked>(log, "x"));
    // An entry without an object still counts as an entry, but has nothing to free.
    list->Add("y", nullptr);
    FreeStringListObjects(*list);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"x"}));

    list->Add("z", std::make_unique<TTracked>(log, "z"));
    FreeStringListAndObjects(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(log.back(), "z");
}

TEST(GeneralUtils, ZeroedBlocksAndMinMax) {
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    blocks.push_back(AllocZeroed(64));
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(blocks[0][i], 0) << i;
    }
    blocks.push_back(nullptr);
    FreeListMemory(blocks);
    EXPECT_TRUE(blocks.empty());

    EXPECT_EQ(MinInteger(-3, 2), -3);
    EXPECT_EQ(MaxInteger(-3, 2), 2);
    // Cut to 32 bits, INT64_MIN would become 0 and INT64_MAX -1, so both checks would give 0.
    EXPECT_EQ(MinInt64(INT64_MIN, 0), INT64_MIN);
    EXPECT_EQ(MaxInt64(INT64_MAX, 0), INT64_MAX);
}

} // namespace
} // namespace ds
