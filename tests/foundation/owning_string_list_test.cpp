/*
 * Checks when a string list that owns its objects destroys them: on clearing, on deletion, when an
 * insert is turned away as a duplicate, and at the list's own end. Probes write their names into a
 * log vector held by the test, so the log shows which objects died and in what order. The log is
 * declared before the list in each test, since probes still in the list at scope end write to it.
 */
#include "foundation/owning_string_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Records its destruction so the tests see which objects the list destroyed.
struct TProbe {
    TProbe(std::string n, std::vector<std::string>& log) : name(std::move(n)), destroyed(&log) {}
    ~TProbe() { destroyed->push_back(name); }
    // A copy would log the same name a second time and spoil the exact comparisons of the log.
    TProbe(const TProbe&) = delete;
    TProbe& operator=(const TProbe&) = delete;
    std::string name;
    std::vector<std::string>* destroyed;
};

TEST(OwningStringList, ClearAlwaysEmptiesAndDestroysEveryObject) {
    std::vector<std::string> log;
    {
        TOwningStringList<TProbe> list;
        list.SetSorted(true);
        (void)list.Add("b", std::make_unique<TProbe>("b", log));
        (void)list.Add("a", std::make_unique<TProbe>("a", log));
        (void)list.Add("c", nullptr);
        // "b" was added first, so this holds only if sorting moves each object together with its
        // string.
        EXPECT_EQ(list.Object(0)->name, "a");
        EXPECT_EQ(list.Object(1)->name, "b");
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        // The entry "c" holds a null object, which leaves no trace in the log.
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
        (void)list.Add("d", std::make_unique<TProbe>("d", log));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
}

TEST(OwningStringList, DeleteDestroysAndReleaseHandsOver) {
    std::vector<std::string> log;
    TOwningStringList<TProbe> list;
    (void)list.Add("x", std::make_unique<TProbe>("x", log));
    (void)list.Add("y", std::make_unique<TProbe>("y", log));
    // Release takes entry 1 out of the list without destroying its object. y is still alive when
    // the log is compared below, so only "x" may appear there.
    std::unique_ptr<TProbe> y = list.Release(1);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->name, "y");
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(log, std::vector<std::string>{"x"});
}

TEST(OwningStringList, DuplicateObjectsAreDestroyedNotLeaked) {
    std::vector<std::string> log;
    TOwningStringList<TProbe> list;
    list.SetSorted(true);
    (void)list.Add("Port", std::make_unique<TProbe>("first", log));
    // "PORT" matches "Port" regardless of case, so Add returns the existing index 0 and the object
    // passed in is destroyed.
    EXPECT_EQ(list.Add("PORT", std::make_unique<TProbe>("ignored", log)), 0);
    EXPECT_EQ(log, std::vector<std::string>{"ignored"});
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW((void)list.Add("port", std::make_unique<TProbe>("refused", log)),
                 std::runtime_error);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Object(0)->name, "first");
}

} // namespace
} // namespace ds
