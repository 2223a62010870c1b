/*
 * Exercises an interrupt priority item and the event priority item that depends on it, through the
 * texts, levels, messages, listed choices and symbols they give. The fixture supplies the bean and
 * the access to its items. A test first puts a vector into the interrupt item, then sets a
 * priority text and calls checkIt_Ex, and only then reads Level, hasError and errorText. The event
 * measures itself against the interrupt priority, so that one is set and checked before the event.
 * errorText is also filled when there is no error; it then holds the resulting level or a note.
 */
#include "hwitems/prio_item.h"

#include "hwitems/intr_fixture.h"
#include "hwitems/intr_item.h"

#include "foundation/sectioned_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ds::test {
namespace {

class PrioItemTest : public TIntrFixture {
protected:
    // The bean's interrupt on a vector of eight levels, its priority at text.
    void OnTimer0(std::string_view text) {
        Source(bean).setText("TC0");
        Int(bean).itemChanged(&Source(bean));
        // A failed assertion here leaves only this helper, not the calling test, which would then
        // go on with the priority text not yet set.
        ASSERT_EQ(Int(bean).getText(), "TIMER0_OVF_vect");
        Priority(bean).setText(text);
        Priority(bean).checkIt_Ex();
    }
};

// The chip as it is: its global priority device has the two levels 0 and 1.
class TwoLevelPrioItemTest : public TIntrFixture {
protected:
    TwoLevelPrioItemTest()
        : TIntrFixture([](std::string& database) {
              ReplaceInRecord(database, "TIMER0_OVF_vect", "0H\n-\n0\nINTERRUPT",
                              "0H\n-\n1\n0\n7\nINTERRUPT");
          }) {}
};

TEST_F(PrioItemTest, ANamedPriorityShowsAndDefinesItsLevel) {
    ASSERT_NE(bean, nullptr);
    OnTimer0("high priority");
    TPrioItem& priority = Priority(bean);
    EXPECT_FALSE(priority.hasError()) << priority.errorText();
    EXPECT_EQ(priority.Level(), 5);
    // The name is resolved on the vector's levels 0 to 7, and both the message and the text value
    // give the number 5 instead of the name.
    EXPECT_EQ(priority.errorText(), "5");
    EXPECT_EQ(priority.getTextValue(), "5");
    priority.makeDefines();
    EXPECT_EQ(Macros().SymbolValue("Priority"), "5");
    EXPECT_EQ(priority.getItems().values,
              (std::vector<std::string>{"minimal priority", "low priority", "medium priority",
                                        "high priority", "maximal priority", "0", "1", "2", "3",
                                        "4", "5", "6", "7"}));
}

TEST_F(PrioItemTest, HardwareLevelsOnlyDropTheNamedChoices) {
    ASSERT_NE(bean, nullptr);
    // This vector has the four levels 0 to 3, so the full list checked at the end has 9 entries:
    // five names and four numbers.
    Int(bean).setText("TIMER1_COMPA_vect");
    Priority(bean).SetHwPrioritiesOnly(true);
    EXPECT_EQ(Priority(bean).getItems().values, (std::vector<std::string>{"0", "1", "2", "3"}));
    TLines saved;
    Priority(bean).saveItem(saved);
    EXPECT_EQ(saved.back(), "HWPriorOnly=Yes");
    Priority(bean).SetHwPrioritiesOnly(false);
    EXPECT_EQ(Priority(bean).getItems().values.size(), 9U);
}

TEST_F(PrioItemTest, ChecksOfTheInterruptPriority) {
    ASSERT_NE(bean, nullptr);
    // setUp runs after the vector is reset to TIMER0_OVF_vect and before the text is set. The
    // message is compared in rows without an error too, because a missing vector or one without
    // levels is reported as a note, with hasError false.
    struct Row {
        const char* name;
        std::function<void()> setUp;
        const char* text;
        bool error;
        const char* message;
    };
    const Row rows[] = {
        {"empty", [] {}, "", true, "Unassigned priority"},
        {"level_outside", [] {}, "9", true, "Unpossible to set requested priority"},
        {"number", [] {}, "2", false, "2"},
        {"no_vector", [&] { Int(bean).setText(""); }, "3", false,
         "peripheral does not support interrupt"},
        {"vector_without_levels", [&] { Int(bean).setText("TIMER2_COMPA_vect"); }, "3", false,
         "not supported"},
        {"no_interrupt_names_it", [&] { Int(bean).SetIntPriority(nullptr); }, "3", true,
         "Unassigned interrupt"},
        {"linked_interrupt_names_another",
         [&] {
             // The linked item gets the same vector that the other rows accept, so the error comes
             // from the link itself: the priority points to an interrupt item that does not point
             // back to it.
             Vect(bean).setText("TIMER0_OVF_vect");
             Priority(bean).SetInterrupt(&Vect(bean));
         },
         "3", true, "Error in the bean: Invalid priority item settings"},
        {"level_shown_by_text", [&] { Int(bean).setText("TIMER1_COMPB_vect"); }, "maximal priority",
         false, "maximal priority"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Int(bean).setText("TIMER0_OVF_vect");
        row.setUp();
        TPrioItem& priority = Priority(bean);
        priority.setText(row.text);
        priority.checkIt_Ex();
        EXPECT_EQ(priority.hasError(), row.error);
        EXPECT_EQ(priority.errorText(), row.message);
        // Undoes what a row may have done to the links, or it would leak into the next row. With a
        // null interrupt the priority goes by Int(bean) again, as the row after the linked one
        // needs.
        Int(bean).SetIntPriority(&priority);
        priority.SetInterrupt(nullptr);
    }
    // The level above the textual ones.
    Int(bean).setText("TIMER1_COMPB_vect");
    // The priority still holds "maximal priority" from the last row of the table, so that row has
    // to stay last.
    Priority(bean).checkIt_Ex();
    EXPECT_EQ(Priority(bean).Level(), 4100);
}

TEST_F(PrioItemTest, AnUnsupportedPriorityIsListedOnlyForExperts) {
    ASSERT_NE(bean, nullptr);
    Int(bean).setText("TIMER2_COMPA_vect");
    Priority(bean).setText("3");
    Priority(bean).checkIt_Ex();
    ASSERT_EQ(Priority(bean).errorText(), "not supported");
    EXPECT_FALSE(Priority(bean).isVisibleForDisplay(1, 0));
    EXPECT_TRUE(Priority(bean).isVisibleForDisplay(2, 0));
    Priority(bean).makeDefines();
    // "not supported" is no error, yet the symbol stays undefined rather than being defined as
    // empty or as 3.
    EXPECT_FALSE(Macros().SymbolValue("Priority").has_value());
}

TEST_F(PrioItemTest, AnEventPriorityMustExceedItsInterruptPriority) {
    ASSERT_NE(bean, nullptr);
    OnTimer0("3");
    TPriorItem& event = EvPrior(bean);
    ASSERT_EQ(event.MainPriority(), &Priority(bean));
    struct Row {
        const char* name;
        const char* text;
        bool error;
        const char* message;
        std::int32_t level;
    };
    // The interrupt priority stays at 3 for all rows. "same as interrupt" gives 3 + 1 = 4. "high
    // priority" gives 4 here but 5 for the interrupt, because level 7 stands for disabled and the
    // names share the levels below it. A conflict keeps its level, 3, while an empty or unknown
    // text gives -1.
    const Row rows[] = {
        {"equal", "3", true,
         "Event priority should be greater than interrupt priority (property: \"Interrupt "
         "priority\", priority=3)",
         3},
        {"above", "4", false, "4", 4},
        {"named_on_the_levels_below_disabling", "high priority", false, "4", 4},
        {"same_as_interrupt", "same as interrupt", false, "4", 4},
        {"disabled_is_no_conflict", "interrupts disabled", false, "7", 7},
        {"top_level", "7", false, "7", 7},
        {"empty", "", true, "Unassigned event priority", -1},
        {"unknown_text", "bogus", true, "Error in settings", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        event.setText(row.text);
        event.checkIt_Ex();
        EXPECT_EQ(event.hasError(), row.error);
        EXPECT_EQ(event.errorText(), row.message);
        EXPECT_EQ(event.Level(), row.level);
    }
    // Choices start one above the interrupt's lowest level.
    const std::vector<std::string> choices = event.getItems().values;
    EXPECT_EQ(choices.front(), "same as interrupt");
    // Compares just the last eight choices; level 0 is absent from the numbers.
    EXPECT_EQ(std::vector<std::string>(choices.end() - 8, choices.end()),
              (std::vector<std::string>{"interrupts disabled", "1", "2", "3", "4", "5", "6", "7"}));
    // What the event defines for its templates.
    event.setText("same as interrupt");
    event.checkIt_Ex();
    EXPECT_EQ(static_cast<IEventPriorityItem&>(event).PrioritySymbolValue(), "4");
    EXPECT_TRUE(static_cast<IEventPriorityItem&>(event).IsMainPriority());
    event.makeDefines();
    EXPECT_EQ(Macros().SymbolValue("EvPrior"), "4");
}

TEST_F(PrioItemTest, AnEventWithoutItsInterruptPriority) {
    ASSERT_NE(bean, nullptr);
    // Built directly on the property list and given no main priority, unlike the event that the
    // fixture provides.
    TPriorItem event(bean->PropertyList());
    EXPECT_EQ(event.getText(), "interrupts disabled");
    EXPECT_FALSE(event.IsMainPriority());
    event.setText("same as interrupt");
    event.checkIt_Ex();
    EXPECT_EQ(event.errorText(), "Interrupt priority not known");
    // A main priority at a textual level gives its text.
    Int(bean).setText("TIMER1_COMPB_vect");
    Priority(bean).setText("maximal priority");
    Priority(bean).checkIt_Ex();
    EvPrior(bean).setText("same as interrupt");
    EvPrior(bean).checkIt_Ex();
    EXPECT_EQ(EvPrior(bean).errorText(), "maximal priority");
}

// An interrupt item without a vector gives its priority no level: the event priority "same as
// interrupt" takes the level just above none, the lowest.
TEST_F(PrioItemTest, SameAsAnEmptiedInterruptIsTheLowestLevel) {
    ASSERT_NE(bean, nullptr);
    OnTimer0("3");
    Int(bean).setText("");
    Priority(bean).checkIt_Ex();
    ASSERT_EQ(Priority(bean).errorText(), "peripheral does not support interrupt");
    ASSERT_EQ(Priority(bean).Level(), -1);
    TPriorItem& event = EvPrior(bean);
    event.setText("same as interrupt");
    event.checkIt_Ex();
    EXPECT_FALSE(event.hasError()) << event.errorText();
    // The event adds one to the interrupt priority's level, here -1 + 1 = 0, and the missing
    // vector does not become an error of the event.
    EXPECT_EQ(event.Level(), 0);
    EXPECT_EQ(event.errorText(), "0");
}

TEST_F(PrioItemTest, ADisabledInterruptPriorityDisablesTheEventPriority) {
    ASSERT_NE(bean, nullptr);
    OnTimer0("3");
    Priority(bean).setDisabled(true);
    EXPECT_TRUE(EvPrior(bean).isDisabled());
    // 4 is above the interrupt's 3, so the missing symbol is not due to a priority conflict.
    EvPrior(bean).setText("4");
    EvPrior(bean).makeDefines();
    EXPECT_FALSE(Macros().SymbolValue("EvPrior").has_value());
    Priority(bean).setDisabled(false);
    // The event follows the current state of its main priority, so enabling that one is enough.
    EXPECT_FALSE(EvPrior(bean).isDisabled());
}

TEST_F(TwoLevelPrioItemTest, TwoGlobalLevelsOnlyEnableOrDisable) {
    ASSERT_NE(bean, nullptr);
    TPriorItem& event = EvPrior(bean);
    EXPECT_EQ(event.getItems().values,
              (std::vector<std::string>{"same as interrupt", "interrupts disabled",
                                        "interrupts enabled"}));
    TLines state;
    event.saveState(state);
    const auto value = std::find(state.begin(), state.end(), "Value=interrupts disabled");
    // The search matches a whole saved line, and the assertion guards the write through the
    // iterator.
    ASSERT_NE(value, state.end());
    *value = "Value=high priority";
    int cursor = 0;
    event.loadState(state, cursor);
    // A named priority in a loaded state has no place among two levels and turns into "interrupts
    // enabled", which the check resolves to level 0.
    EXPECT_EQ(event.getText(), "interrupts enabled");
    event.checkIt_Ex();
    EXPECT_FALSE(event.hasError()) << event.errorText();
    EXPECT_EQ(event.Level(), 0);
    // Without a main priority there is no "same as interrupt".
    event.SetMainPriority(nullptr);
    EXPECT_EQ(event.getItems().values,
              (std::vector<std::string>{"interrupts disabled", "interrupts enabled"}));
}

} // namespace
} // namespace ds::test
