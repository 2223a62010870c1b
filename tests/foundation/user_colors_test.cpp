/*
 * Drives a registry that keeps pointers to colour fields owned by the fixture, remembers the value
 * each had at registration as its default, and saves just the fields that differ from it. Loading
 * and applying write through those pointers and call the listeners only when a colour really
 * changes. The fields must therefore be registered with their default values before a case alters
 * them, which SetUp ensures.
 */
#include "foundation/user_colors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

struct TCountingListener final : IUserColorListener {
    int calls = 0;
    void UserColorsChanged() override { ++calls; }
};

class UserColors : public ::testing::Test {
protected:
    TUserColorRegistry registry;
    TColorValue background = 0xFFFFFF;
    TColorValue text = -8; // a system colour
    TCountingListener listener;

    void SetUp() override {
        registry.RegisterUserColor("Memory Map - Background", &background);
        registry.RegisterUserColor("Memory Map - Text", &text);
        registry.AddListener(&listener);
    }
};

TEST_F(UserColors, KeyIsTheIdentifierOfTheName) {
    EXPECT_EQ(UserColorKey("Memory Map - Background"), "UsrCol_Memory_Map___Background");
}

TEST_F(UserColors, ChangedAndChangedBackWritesNothing) {
    TLines lines;
    registry.SaveUserColors(lines);
    EXPECT_TRUE(lines.empty());
    background = 0x00FF00;
    text = 0x123456;
    registry.SaveUserColors(lines);
    // From the last in name order to the first.
    EXPECT_EQ(lines,
              (TLines{"UsrCol_Memory_Map___Text=1193046", "UsrCol_Memory_Map___Background=65280"}));
    background = 0xFFFFFF;
    text = -8;
    lines.clear();
    registry.SaveUserColors(lines);
    EXPECT_TRUE(lines.empty());
}

TEST_F(UserColors, LoadingResetsAMissingFieldAndNotifiesOnce) {
    background = 0x00FF00;
    text = 5;
    // Background has no line, so it returns to its registered 0xFFFFFF, while Text is already 5.
    // One field changes and the listener hears one call. The cursor stops on "[_end_]", index 1,
    // for the caller to handle.
    const TLines lines{"UsrCol_Memory_Map___Text=5", "[_end_]"};
    int cursor = 0;
    registry.LoadUserColors(lines, cursor);
    EXPECT_EQ(background, 0xFFFFFF);
    EXPECT_EQ(text, 5);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(cursor, 1);
}

TEST_F(UserColors, LoadingEqualColoursNotifiesNobody) {
    background = 7;
    // Both lines repeat the current values: -8 is still the default of Text, and Background was
    // set to 7 above.
    const TLines lines{"UsrCol_Memory_Map___Text=-8", "UsrCol_Memory_Map___Background=7"};
    int cursor = 0;
    registry.LoadUserColors(lines, cursor);
    EXPECT_EQ(listener.calls, 0);
}

TEST_F(UserColors, DuplicateNameIgnoringCaseIsRefused) {
    TColorValue other = 1;
    EXPECT_THROW(registry.RegisterUserColor("memory map - TEXT", &other), std::runtime_error);
    // An empty name and a null field are ignored without an exception, so the count stays at the
    // two colours of the fixture.
    registry.RegisterUserColor("", &other);
    registry.RegisterUserColor("Other", nullptr);
    EXPECT_EQ(registry.Colors().size(), 2u);
}

TEST_F(UserColors, ListenerTableGrowsAndRemovesOnlyTheOneObject) {
    TCountingListener others[16];
    for (auto& l : others) {
        registry.AddListener(&l);
    }
    // The fixture's listener plus these sixteen make 17.
    EXPECT_EQ(registry.ListenerSlots(), 17u); // the 17th listener grew the table
    registry.RemoveListener(&others[3]);
    registry.NotifyChanged();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(others[3].calls, 0);
    EXPECT_EQ(others[4].calls, 1);
    // A freed slot is reused before the table grows again.
    TCountingListener late;
    registry.AddListener(&late);
    EXPECT_EQ(registry.ListenerSlots(), 17u);
}

TEST_F(UserColors, ApplyNotifiesOnlyOnChange) {
    // Values go by registration order: Background first, then Text.
    registry.ApplyColors({0xFFFFFF, -8});
    EXPECT_EQ(listener.calls, 0);
    registry.ApplyColors({1, -8});
    EXPECT_EQ(background, 1);
    EXPECT_EQ(listener.calls, 1);
}

} // namespace
} // namespace ds
