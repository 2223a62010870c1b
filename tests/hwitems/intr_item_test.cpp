/*
 * Puts interrupt, priority and served-peripheral items on a changed sample chip and checks what
 * they end up with: the chosen vector, the feature sets, the error text, the registered priority
 * level, the owner of a peripheral and the macro symbols. Most tests follow one path: a source
 * gets a text, itemChanged passes it to the interrupt item, and checkIt_Ex or makeDefines produces
 * the result that is compared. Beans made within one test share the CPU bean and the macro
 * processor, so a second bean can cause sharing and priority conflicts in the first. The last
 * fixture replaces the CPU bean with one that throws on a chosen device, to show what an item
 * holds after a refused claim.
 */
#include "hwitems/intr_item.h"

#include "hwitems/i_counter_source.h"
#include "hwitems/intr_fixture.h"
#include "hwitems/port_item.h"

#include "foundation/program_messages.h"
#include "foundation/sectioned_text.h"
#include "project/program_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace ds::test {
namespace {

// Adds two ways of looking at shared state to the common fixture: the popup list an item offers,
// and the priority table that the CPU bean keeps for the vectors of all beans.
class IntrItemTest : public TIntrFixture {
protected:
    // The popup state of a vector in the item's list; -1 when it is not offered.
    static int PopupState(const TIntrItem& item, std::string_view vector) {
        return StateOf(item, vector);
    }
    // Searches the table of chosen priorities by vector name. The result -2 means that the vector
    // has no entry, which is kept apart from -1, the level of a vector that is registered while no
    // priority has been chosen for it.
    [[nodiscard]] std::int64_t RegisteredLevel(std::string_view vector) {
        for (const auto& [name, level] : davez->PriorityUsers().ChosenPriorities()) {
            if (name == vector) {
                return level;
            }
        }
        return -2;
    }
};

// A counter item chosen for one width, as the interrupt item sees it.
class TCounterDouble final : public TPrphItem, public ICounterSource {
public:
    // The width is the value of a feature keyword such as BITS16, not a number of bits. The test
    // also passes -1, which is neither of the two width keywords.
    TCounterDouble(TInspList* owner, int width) : TPrphItem(owner), m_width(width) {}
    [[nodiscard]] int CounterWidthFeature() const override { return m_width; }

private:
    int m_width;
};

// Loads one item from text for 14 kinds, each with reset vectors off and on, which makes 28 loads
// of the same object. A load therefore has to replace the features left by the one before it.
TEST_F(IntrItemTest, EachKindSetsItsFeatures) {
    ASSERT_NE(bean, nullptr);
    struct Row {
        const char* name;
        const char* required;
        const char* forbidden;
    };
    const Row rows[] = {
        {"normal", "INTERRUPT", "RESERVED ISPIN"},
        {"external", "INTERRUPT EXTERN", "RESERVED ISPIN"},
        {"compare", "INTERRUPT", "RESERVED ISPIN"},
        {"capture", "INTERRUPT", "RESERVED ISPIN"},
        {"freerun", "INTERRUPT", "RESERVED ISPIN"},
        {"cfpi", "INTERRUPT", "RESERVED ISPIN"},
        {"counter", "INTERRUPT", "RESERVED ISPIN"},
        {"serial_rxd", "INTERRUPT RXD", "RESERVED ISPIN"},
        {"serial_txd", "INTERRUPT TXD", "RESERVED ISPIN"},
        {"serial_spec", "INTERRUPT", "RESERVED ISPIN TXD RXD"},
        {"can_rxd", "INTERRUPT RXD", "RESERVED ISPIN"},
        {"can_txd", "INTERRUPT TXD", "RESERVED ISPIN"},
        {"can_spec", "INTERRUPT", "RESERVED ISPIN TXD RXD"},
        {"any", "INTERRUPT", "RESERVED ISPIN"},
    };
    TIntrItem& item = Vect(bean);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset vectors are kept out by adding RESETINT to the forbidden features. For
        // "serial_spec" the set is RESERVED ISPIN TXD RXD RESETINT with reset off, and the same
        // without RESETINT with reset on.
        for (const bool reset : {false, true}) {
            // Each load reads a new text from its first line, so the cursor has to start at zero
            // again.
            int cursor = 0;
            item.loadItem(Lines(std::string("Type=TIntrItem\nName=Vector\nSymbol=Vect\n"
                                            "IntrrptType=") +
                                row.name + "\nIntrrptRequested=yes\nIntrrptResetEnabled=" +
                                (reset ? "yes" : "no") + "\n"),
                          cursor);
            EXPECT_EQ(IntrTypeText(item.IntType()), row.name);
            EXPECT_EQ(item.RequiredFeatures(), Features(row.required));
            EXPECT_EQ(item.ForbiddenFeatures(),
                      Features(std::string(row.forbidden) + (reset ? "" : " RESETINT")));
            // "cfpi" is the one kind in the table with an alternative set; for the other rows the
            // set has to be empty, not merely equal to the required one.
            EXPECT_EQ(item.AlternativeFeatures(), std::string_view(row.name) == "cfpi"
                                                      ? Features("INTERRUPT")
                                                      : TDeviceFeatureSet{});
        }
    }
    // An unknown kind keeps the kind; "GetFather" on the next line makes it external.
    int cursor = 0;
    item.loadItem(Lines("Type=TIntrItem\nName=Vector\nSymbol=Vect\nAllocate=no\n"
                        "IntrrptType=bogus\n"),
                  cursor);
    // The last row of the table loaded "any", so this shows that the earlier kind was kept. A row
    // added at the end of the table would change the value expected here.
    EXPECT_EQ(item.IntType(), TIntrType::intrANY);
    EXPECT_TRUE(WasReported("Bad value \"bogus\" in IntrrptType of item"));
    cursor = 0;
    item.loadItem(Lines("Type=TIntrItem\nName=Vector\nSymbol=Vect\nAllocate=no\nAllowSharing=no\n"
                        "AutoSet=none\nGetFather=yes\n"),
                  cursor);
    EXPECT_EQ(item.IntType(), TIntrType::intrEXTERNAL);
    TLines saved;
    item.saveItem(saved);
    const auto at = std::find(saved.begin(), saved.end(), "IntrrptType=external");
    ASSERT_NE(at, saved.end());
    // Compares from the kind to the end of the saved text, so these five lines have to come last
    // and in this order. IntrrptResetEnabled=Yes is left from the last pass of the loop: the two
    // later loads do not name it and must not put it back to its default.
    EXPECT_EQ(TLines(at, saved.end()),
              (TLines{"IntrrptType=external", "IntrrptRequested=Yes", "IntrrptResetEnabled=Yes",
                      "IntrrptUsed=Yes", "IntrrptUsedOnlyOnce=No"}));
    // The old spelling is accepted on loading, but saving writes the kind in its place. Writing
    // both would give two statements of the same setting.
    EXPECT_EQ(std::count_if(saved.begin(), saved.end(),
                            [](const std::string& line) { return line.starts_with("GetFather"); }),
              0);
}

// In the edited database PCINT0_vect carries RESETINT and PCINT1_vect does not, so the second
// vector shows that the list itself is filled. The flag is switched both ways because a list built
// before a switch must not be offered after it.
TEST_F(IntrItemTest, ResetVectorsAreOfferedOnlyWhileResetIsEnabled) {
    ASSERT_NE(bean, nullptr);
    TIntrItem& item = Vect(bean);
    EXPECT_EQ(PopupState(item, "PCINT0_vect"), -1);
    EXPECT_NE(PopupState(item, "PCINT1_vect"), -1);
    item.SetIntResetEnabled(true);
    EXPECT_NE(PopupState(item, "PCINT0_vect"), -1);
    item.SetIntResetEnabled(false);
    EXPECT_EQ(PopupState(item, "PCINT0_vect"), -1);
}

TEST_F(IntrItemTest, AnItemTheUserCannotEditFollowsItsSource) {
    ASSERT_NE(bean, nullptr);
    struct Row {
        const char* name;
        TIntrType type;
        const char* source;
        const char* vector;
    };
    // The rows run in order on one item and build on each other. In "several_keep_the_value"
    // USART0 has more than one fitting vector, so the item keeps its text, and USART_RX_vect is
    // there because the row before it chose that vector. Moving or removing "serial_receive" would
    // change the result.
    const Row rows[] = {
        {"counter_overflow", TIntrType::intrCOUNTER, "TC0", "TIMER0_OVF_vect"},
        {"another_timer", TIntrType::intrCOUNTER, "TC1", "TIMER1_OVF_vect"},
        {"stops_at_maximum", TIntrType::intrCOUNTER, "TC2", "no overflow mode"},
        {"no_interrupt_empties", TIntrType::intrNORMAL, "TC2", ""},
        {"serial_receive", TIntrType::intrSERIAL_RXD, "USART0", "USART_RX_vect"},
        {"several_keep_the_value", TIntrType::intrNORMAL, "USART0", "USART_RX_vect"},
        {"serial_special", TIntrType::intrSERIAL_SPEC, "USART0", "USART_TX_vect"},
        {"compare_channel", TIntrType::intrCFPI, "TC0_OCA", "TIMER0_COMPA_vect"},
        {"capture_unit", TIntrType::intrCAPTURE, "TC1_IC", "TIMER1_CAPT_vect"},
        {"no_source", TIntrType::intrCOUNTER, "", ""},
    };
    TIntrItem& item = Int(bean);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The kind has to be set before the source is announced, because the choice depends on
        // both. With TC2 as the source, a counter item gets "no overflow mode" while a normal item
        // is emptied.
        item.SetIntType(row.type);
        Source(bean).setText(row.source);
        item.itemChanged(&Source(bean));
        EXPECT_EQ(item.getText(), row.vector);
    }
}

// TC2 is marked NOOVERFLOW and has lost its interrupt in the edited database. The item then holds
// a text that is not a vector name, and the check accepts it with a note instead of an error.
TEST_F(IntrItemTest, ACounterThatStopsAtItsMaximumNeedsNoInterrupt) {
    ASSERT_NE(bean, nullptr);
    TIntrItem& item = Int(bean);
    Source(bean).setText("TC2");
    item.itemChanged(&Source(bean));
    ASSERT_EQ(item.getText(), "no overflow mode");
    item.checkIt_Ex();
    EXPECT_FALSE(item.hasError());
    EXPECT_EQ(item.errorText(), "counter holds maximal value");
    item.makeDefines();
    // The text "no overflow mode" names no vector, so no symbol may carry it into the generated
    // code.
    EXPECT_FALSE(Macros().SymbolValue("IntName").has_value());
    EXPECT_FALSE(Macros().SymbolValue("Int_Name").has_value());
    // The priority has nothing to choose either.
    Priority(bean).setText("3");
    Priority(bean).checkIt_Ex();
    EXPECT_EQ(Priority(bean).errorText(), "counter holds maximal value");

    // A counter chosen for 16 bits does not stop at the maximum of the 8-bit one.
    for (const auto& [width, vector] :
         {std::pair{*FindFeatureKeyword("BITS16"), ""}, std::pair{-1, "no overflow mode"},
          std::pair{*FindFeatureKeyword("BITS8"), "no overflow mode"}}) {
        TCounterDouble counter(bean->PropertyList(), width);
        counter.setText("TC2");
        // The item follows the source it is linked to, so the double has to be linked before it is
        // announced. With BITS16 chosen, the 8-bit TC2 no longer counts as stopping at its maximum
        // and the item is left empty.
        item.SetIntSrcPeriphery(&counter);
        item.itemChanged(&counter);
        EXPECT_EQ(item.getText(), vector) << width;
        // The double is destroyed at the end of each pass, so the item is linked to the bean's own
        // source again before that. Otherwise its link would point to a destroyed object.
        item.SetIntSrcPeriphery(&Source(bean));
    }
}

// Each row brings the shared beans into one state and returns the item to check. The loop runs the
// check, compares the text and puts back the settings that would disturb later rows.
TEST_F(IntrItemTest, EveryMessageOfTheChecks) {
    ASSERT_NE(bean, nullptr);
    TBean* const other = AddIntr();
    ASSERT_NE(other, nullptr);
    const int timerMessage = 6;
    // Ties the message number to its text. This text has no quotes round the name, which sets
    // "timer_channel_other" apart from "channel_other", where the same statement quotes the
    // peripheral.
    ASSERT_EQ(GetProgramMessage(timerMessage), "Peripheral %s does not support selected interrupt");
    struct Row {
        const char* name;
        std::function<TPrphItem&()> setUp;
        const char* message;
    };
    // Prepares the editable vector item. The vector is set last, after kind, link and source text,
    // so that nothing done on a change of the source can replace the vector the row wants to
    // check.
    const auto vect = [&](TIntrType type, std::string_view source, std::string_view vector,
                          TPrphItem* sourceItem = nullptr) -> TPrphItem& {
        TIntrItem& item = Vect(bean);
        item.SetIntType(type);
        TPrphItem& from = sourceItem != nullptr ? *sourceItem : Source(bean);
        // An empty source name takes the link away, so the vector is checked without a source to
        // compare it with. The text of the unlinked source item is still cleared below.
        item.SetIntSrcPeriphery(source.empty() ? nullptr : &from);
        from.setText(source);
        item.setText(vector);
        return item;
    };
    // Returns the pin item as a source for the vect helper, for the rows where the interrupt must
    // come from a pin and not from the Source item.
    const auto pin = [&](std::string_view name) -> TPrphItem* {
        auto& port = Of<TPortItem>(bean, "Pin");
        port.setText(name);
        return &port;
    };
    const Row rows[] = {
        {"editable_empty",
         [&]() -> TPrphItem& {
             TIntrItem& item = Vect(bean);
             item.setDefinedReadOnly(true);
             item.setText("");
             return item;
         },
         "Unassigned interrupt"},
        {"required_source_without",
         [&]() -> TPrphItem& {
             // The Int item cannot be edited by the user, so an empty text is reported in terms of
             // its source: here the source is named, and in the next row, without a source, the
             // interrupt is reported as required.
             Source(bean).setText("TC0");
             Int(bean).setText("");
             return Int(bean);
         },
         "Peripheral \"TC0\" does not support interrupt"},
        {"required",
         [&]() -> TPrphItem& {
             Source(bean).setText("");
             Int(bean).setText("");
             return Int(bean);
         },
         "This interrupt is required"},
        {"unknown_vector", [&]() -> TPrphItem& { return vect(TIntrType::intrNORMAL, "", "Bogus"); },
         "Unknown interrupt peripheral name: \"Bogus\""},
        {"shared_only_once",
         [&]() -> TPrphItem& {
             // The other bean has to hold the vector first; the same text is then an error only
             // because this item asks to be its single user.
             Vect(other).setText("TIMER0_COMPB_vect");
             Vect(bean).SetIntUsedOnlyOnce(true);
             return vect(TIntrType::intrNORMAL, "", "TIMER0_COMPB_vect");
         },
         "Interrupt is shared."},
        {"other_kind",
         [&]() -> TPrphItem& {
             Vect(bean).SetCacheCandidates(false);
             return vect(TIntrType::intrSERIAL_RXD, "", "INT0_vect");
         },
         "Error in interrupt setting: \"INT0_vect\""},
        {"source_unknown",
         [&]() -> TPrphItem& { return vect(TIntrType::intrNORMAL, "Bogus", "TIMER0_OVF_vect"); },
         "Unknown interrupt peripheral: \"TIMER0_OVF_vect\""},
        {"external_without_pin",
         [&]() -> TPrphItem& { return vect(TIntrType::intrEXTERNAL, "TC0", "INT0_vect"); },
         "Internal error: external interrupt must be connected to peripheral Pin"},
        {"pin_without_external",
         [&]() -> TPrphItem& {
             return vect(TIntrType::intrEXTERNAL, "PB0", "INT0_vect", pin("PB0"));
         },
         "Selected pin does not support any external interrupt"},
        {"pin_with_another",
         [&]() -> TPrphItem& {
             // PD3 does have an external interrupt, but not INT0_vect, so the message names the
             // pin. PB0 in the row before has none at all and gets the more general text.
             return vect(TIntrType::intrEXTERNAL, "PD3", "INT0_vect", pin("PD3"));
         },
         "Pin \"PD3\" does not support selected external interrupt"},
        {"capture_other",
         [&]() -> TPrphItem& {
             return vect(TIntrType::intrCAPTURE, "TC1_IC", "TIMER1_COMPA_vect");
         },
         "Capture pin \"TC1_IC\" does not support selected interrupt"},
        {"timer_channel_other",
         [&]() -> TPrphItem& { return vect(TIntrType::intrCFPI, "TC0_OCA", "TIMER0_OVF_vect"); },
         "Peripheral TC0_OCA does not support selected interrupt"},
        {"channel_other",
         [&]() -> TPrphItem& { return vect(TIntrType::intrCFPI, "USART0", "TIMER0_OVF_vect"); },
         "Peripheral \"USART0\" does not support selected interrupt"},
        {"source_other",
         [&]() -> TPrphItem& { return vect(TIntrType::intrNORMAL, "TC0", "TIMER0_COMPA_vect"); },
         "Peripheral \"TC0\" does not support selected interrupt"},
        {"source_without_any",
         [&]() -> TPrphItem& { return vect(TIntrType::intrNORMAL, "TC2", "TIMER2_OVF_vect"); },
         "Peripheral \"TC2\" does not support any interrupt"},
        {"any_pin_feeding",
         [&]() -> TPrphItem& { return vect(TIntrType::intrANY, "PD2", "INT0_vect", pin("PD2")); },
         ""},
        {"any_other",
         [&]() -> TPrphItem& { return vect(TIntrType::intrANY, "PD2", "INT1_vect", pin("PD2")); },
         "Peripheral \"PD2\" does not support selected interrupt"},
        {"served_without_interrupt",
         [&]() -> TPrphItem& {
             Served(bean).SetInterrupt(nullptr);
             Served(bean).setText("TC0_OCA");
             return Served(bean);
         },
         "Unassigned interrupt"},
        {"served_by_other_vector",
         [&]() -> TPrphItem& {
             // The helper's result is not used here, because the item to check is the served
             // peripheral. TC0_OCA belongs to TIMER0_COMPA_vect, so a linked item holding
             // TIMER1_COMPA_vect does not match.
             vect(TIntrType::intrNORMAL, "", "TIMER1_COMPA_vect");
             Served(bean).setText("TC0_OCA");
             return Served(bean);
         },
         "Peripheral cannot be used with the selected interrupt vector"},
        {"served_pin_feeding",
         [&]() -> TPrphItem& {
             vect(TIntrType::intrNORMAL, "", "INT0_vect");
             Served(bean).setText("PD2");
             return Served(bean);
         },
         ""},
        {"served_without_any",
         [&]() -> TPrphItem& {
             vect(TIntrType::intrNORMAL, "", "");
             Served(bean).SetCacheCandidates(false);
             Served(bean).setText("TC2");
             return Served(bean);
         },
         "peripheral does not support interrupt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The set-up runs here and not while the table is built, since the rows change the same
        // beans and each state has to exist just before its check.
        TPrphItem& item = row.setUp();
        item.checkIt_Ex();
        // An empty message marks a row in which the check must find no error.
        if (row.message[0] == '\0') {
            EXPECT_FALSE(item.hasError()) << item.errorText();
        } else {
            EXPECT_TRUE(item.hasError());
            EXPECT_EQ(item.errorText(), row.message);
        }
        // Back to the defaults of the description.
        Vect(bean).setDefinedReadOnly(false);
        // The kind, the source link and the source text stay as the row left them. A new row that
        // depends on these has to set them itself, as the vect helper does.
        Vect(bean).SetIntUsedOnlyOnce(false);
        Vect(bean).SetCacheCandidates(true);
        Vect(other).setText("");
        Served(bean).SetInterrupt(&Vect(bean));
        Served(bean).SetCacheCandidates(true);
        // The Served item is described with Allocate=yes, so emptying it ends its claim before the
        // next row starts.
        Served(bean).setText("");
    }
}

TEST_F(IntrItemTest, UsedOnlyOnceMarksTheVectorsOthersUse) {
    ASSERT_NE(bean, nullptr);
    TBean* const other = AddIntr();
    ASSERT_NE(other, nullptr);
    TIntrItem& item = Vect(bean);
    item.SetIntUsedOnlyOnce(true);
    item.setText("TIMER0_COMPA_vect");
    Vect(other).setText("TIMER0_COMPB_vect");
    const auto marked = [&](std::string_view vector) {
        // The popup state is a set of flags, so the mark is tested alone and other bits do not
        // matter.
        return (PopupState(item, vector) & PopupIconMark) != 0;
    };
    EXPECT_TRUE(marked("TIMER0_COMPB_vect"));
    // An item's own vector is not marked while nobody else uses it; otherwise the current choice
    // would look taken by another.
    EXPECT_FALSE(marked("TIMER0_COMPA_vect"));
    EXPECT_FALSE(marked("TIMER1_OVF_vect"));
    // A vector of this bean's other item counts as used too.
    Int(bean).setText("TIMER1_OVF_vect");
    EXPECT_TRUE(marked("TIMER1_OVF_vect"));
    // The own vector only once another bean uses it.
    Vect(other).setText("TIMER0_COMPA_vect");
    EXPECT_TRUE(marked("TIMER0_COMPA_vect"));
    // Without the flag nothing is marked for it.
    item.SetIntUsedOnlyOnce(false);
    EXPECT_FALSE(marked("TIMER0_COMPA_vect"));
}

TEST_F(IntrItemTest, ThePriorityLevelIsRegisteredWithTheVector) {
    ASSERT_NE(bean, nullptr);
    Source(bean).setText("TC0");
    Int(bean).itemChanged(&Source(bean));
    ASSERT_EQ(Int(bean).getText(), "TIMER0_OVF_vect");
    // The vector is registered as soon as the item takes it, with -1 until a priority is chosen.
    EXPECT_EQ(RegisteredLevel("TIMER0_OVF_vect"), -1);
    Priority(bean).setText("3");
    EXPECT_EQ(Priority(bean).Level(), 3);
    EXPECT_EQ(RegisteredLevel("TIMER0_OVF_vect"), 3);
    Priority(bean).setText("high priority");
    // A named priority is registered as a number: on this vector, with levels 0 to 7, "high
    // priority" gives 5.
    EXPECT_EQ(RegisteredLevel("TIMER0_OVF_vect"), 5);

    // Another bean asking for another level of the vector is a conflict for both.
    TBean* const other = AddIntr();
    ASSERT_NE(other, nullptr);
    Source(other).setText("TC0");
    Int(other).itemChanged(&Source(other));
    Priority(other).setText("2");
    Int(bean).checkIt_Ex();
    EXPECT_EQ(Int(bean).errorText(),
              "Interrupt priority sharing error (with bean: \"" + other->GetDeviceName() + "\")");
    // Levels are compared as numbers, not as texts: "5" here agrees with "high priority" in the
    // first bean, so the conflict ends.
    Priority(other).setText("5");
    Int(bean).checkIt_Ex();
    EXPECT_FALSE(Int(bean).hasError()) << Int(bean).errorText();

    // A disabled bean leaves the table.
    other->SetEnabled(false);
    Source(bean).setText("TC1");
    Int(bean).itemChanged(&Source(bean));
    EXPECT_EQ(Int(bean).getText(), "TIMER1_OVF_vect");
    // Both users have to be gone for this to hold: the first bean moved to TIMER1_OVF_vect, and
    // the other still names TIMER0_OVF_vect but is disabled.
    EXPECT_FALSE(davez->PriorityUsers().HasPriorityUsers("TIMER0_OVF_vect"));
}

// Two beans on one vector: a priority changed in one shows as a conflict on the other at the
// project's next pending step, without any edit of that other bean; a step while a change
// script runs leaves the request for a later step.
TEST_F(IntrItemTest, APriorityChangeReachesTheOtherUserAtThePendingStep) {
    ASSERT_NE(bean, nullptr);
    TBean* const other = AddIntr();
    ASSERT_NE(other, nullptr);
    for (TBean* const each : {bean, other}) {
        Source(each).setText("TC0");
        Int(each).itemChanged(&Source(each));
        Priority(each).setText("3");
    }
    // Works off the requests made by the set-up, so that the request seen further down can come
    // only from the change of priority. Both beans are at level 3 here, so there is no conflict
    // yet.
    project.ProcessPendingRequests();
    ASSERT_FALSE(Int(bean).hasError()) << Int(bean).errorText();

    Priority(other).setText("2");
    EXPECT_TRUE(project.CpuRefreshRequested());
    EXPECT_FALSE(Int(bean).hasError()) << "nothing is re-checked before the pending step";
    project.ProcessPendingRequests();
    EXPECT_EQ(Int(bean).errorText(),
              "Interrupt priority sharing error (with bean: \"" + other->GetDeviceName() + "\")");
    // The re-check itself asks for no further step.
    EXPECT_FALSE(project.CpuRefreshRequested());

    // While this is not zero, the pending step must neither check the beans nor drop the request.
    env.Status().RunningChangeScript = 1;
    Priority(other).setText("3");
    project.ProcessPendingRequests();
    // The levels agree again at 3, but the old error stays because the step was put off. It goes
    // once the script has ended and the step runs.
    EXPECT_TRUE(Int(bean).hasError());
    EXPECT_TRUE(project.CpuRefreshRequested());
    env.Status().RunningChangeScript = 0;
    project.ProcessPendingRequests();
    EXPECT_FALSE(Int(bean).hasError()) << Int(bean).errorText();
    EXPECT_FALSE(project.CpuRefreshRequested());
}

// TC1 is marked RELOAD in the edited database. Holding one of its channels then means holding the
// whole counter, and emptying the item has to give all of that back.
TEST_F(IntrItemTest, ASourceOnAReloadingCountersChannelHoldsTheCounter) {
    ASSERT_NE(bean, nullptr);
    TIntrSrcPrphItem& served = Served(bean);
    // The served item is checked against the linked vector, so the vector has to fit the channel:
    // TIMER1_COMPA_vect for TC1_OCA.
    Vect(bean).setText("TIMER1_COMPA_vect");
    served.setText("TC1_OCA");
    served.checkIt_Ex();
    EXPECT_FALSE(served.hasError()) << served.errorText();
    EXPECT_TRUE(served.GetAllocated());
    // The counter is held with all its channels.
    EXPECT_EQ(Owner("TC1"), bean);
    EXPECT_EQ(Owner("TC1_OCB"), bean);
    served.setText("");
    EXPECT_FALSE(served.GetAllocated());
    EXPECT_EQ(Owner("TC1"), nullptr);
    EXPECT_EQ(Owner("TC1_OCB"), nullptr);

    // A counter that does not reload leaves its channel to the item.
    Vect(bean).setText("TIMER0_COMPA_vect");
    served.setText("TC0_OCA");
    EXPECT_EQ(Owner("TC0_OCA"), bean);
    EXPECT_EQ(Owner("TC0_OCB"), nullptr);
    // Only peripherals with an interrupt are offered.
    EXPECT_NE(StateOf(served, "TC0_OCA"), -1);
    EXPECT_EQ(StateOf(served, "TC2"), -1);
    // A pin is offered as well, because PD2 feeds the external interrupt INT0_vect.
    EXPECT_NE(StateOf(served, "PD2"), -1);
}

// The symbols are built from the item's own symbol and a suffix, with an underscore before some
// suffixes. Two items of one bean, Vect and Int, can thus define theirs side by side in the same
// macro processor.
TEST_F(IntrItemTest, AVectorDefinesItsSymbols) {
    ASSERT_NE(bean, nullptr);
    TIntrItem& item = Vect(bean);
    item.setText("TIMER0_OVF_vect");
    item.makeDefines();
    EXPECT_EQ(Macros().SymbolValue("VectName"), "TIMER0_OVF_vect");
    EXPECT_EQ(Macros().SymbolValue("VectEnblReg"), "TIMSK0");
    EXPECT_EQ(Macros().SymbolValue("VectEnblAddr"), "110");
    EXPECT_TRUE(Macros().SymbolValue("VectReqReg").has_value());
    // A register the vector does not have leaves its symbol undefined, rather than defined with an
    // empty text.
    EXPECT_FALSE(Macros().SymbolValue("VectPriorReg").has_value());
    EXPECT_EQ(Macros().SymbolValue("Vect_NMI"), "no");
    EXPECT_EQ(Macros().SymbolValue("Vect_SWint"), "no");
    EXPECT_EQ(Macros().SymbolValue("Vect_RESET"), "no");
    EXPECT_EQ(Macros().SymbolValue("VectShared"), "no");

    // A reset vector that cannot be masked, used by two beans.
    TIntrItem& reset = Int(bean);
    // PCINT0_vect is forbidden while reset vectors are off, so they are enabled before it is set.
    reset.SetIntResetEnabled(true);
    reset.setText("PCINT0_vect");
    TBean* const other = AddIntr();
    ASSERT_NE(other, nullptr);
    Vect(other).setText("PCINT0_vect");
    // Makes sure that adding and setting the second bean has not changed the vector of this item
    // before its symbols are defined.
    ASSERT_EQ(reset.getText(), "PCINT0_vect");
    reset.makeDefines();
    EXPECT_EQ(Macros().SymbolValue("Int_NMI"), "yes");
    EXPECT_EQ(Macros().SymbolValue("Int_RESET"), "yes");
    // The other user is an item with another symbol in another bean; what counts for sharing is
    // the vector.
    EXPECT_EQ(Macros().SymbolValue("IntShared"), "yes");
}

TEST_F(IntrItemTest, LinksNameTheirItemsAndAreSaved) {
    ASSERT_NE(bean, nullptr);
    // The description gives its links as symbols, such as PrphLink=Source, and loading has to turn
    // them into pointers to items of the same bean.
    EXPECT_EQ(Int(bean).IntSrcPeriphery(), &Source(bean));
    EXPECT_EQ(Int(bean).IntPriority(), &Priority(bean));
    EXPECT_EQ(Int(bean).IntType(), TIntrType::intrCOUNTER);
    EXPECT_EQ(Served(bean).Interrupt(), &Vect(bean));
    TLines links;
    Int(bean).saveLinks(links);
    // The two links have to be the last lines and in this order; lines saved before them are not
    // compared.
    EXPECT_EQ(TLines(links.end() - 2, links.end()),
              (TLines{"PrphLink=Source", "PrioLink=Priority"}));
    links.clear();
    Served(bean).saveLinks(links);
    EXPECT_EQ(links.back(), "IntrLink=Vect");
}

// The sample chip's CPU bean refusing the use of one device.
class TRefusingCpu final : public tCPUUniversal_GDN {
public:
    TRefusingCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    // Throws before the base class is called, so a refused use records nothing in the CPU bean.
    // Other names pass through unchanged.
    void ResourceUse(std::string_view name, TComp* owner) override {
        if (name == refused) {
            throw std::runtime_error("Peripheral " + refused + " is refused");
        }
        tCPUUniversal_GDN::ResourceUse(name, owner);
    }
    std::string refused;
};

// Repeats the set-up of the common fixture, which is bound to the plain CPU bean. The interrupt
// item is left as described here, without the read-only settings that AddIntr makes.
class IntrRefusedUseTest : public TPrphBeanFixture<TRefusingCpu> {
protected:
    IntrRefusedUseTest() : TPrphBeanFixture<TRefusingCpu>(EditInterruptDatabase) {
        SetPinRules(&HwPinRules());
        ProgramOptions().RenamePeripheries = false;
        roots.WriteInstalled("Beans/Intr/Intr.bean", IntrDescription);
        catalogue.beans.emplace("Intr");
        bean = AddEnabled("Intr", "Intr");
    }
    // The pin rules are set outside the fixture object, so they are taken back here and do not
    // stay in force for the next test.
    ~IntrRefusedUseTest() override { SetPinRules(nullptr); }

    TBean* bean = nullptr;
};

// A refused use of the reloading counter leaves nothing held, so emptying the item later gives
// back nothing of another bean's.
TEST_F(IntrRefusedUseTest, ARefusedUseOfTheReloadingCounterHoldsNothing) {
    ASSERT_NE(bean, nullptr);
    auto* const vector = dynamic_cast<TIntrItem*>(bean->PropertyList()->FindItemBySymbol("Vect"));
    auto* const served =
        dynamic_cast<TIntrSrcPrphItem*>(bean->PropertyList()->FindItemBySymbol("Served"));
    ASSERT_NE(vector, nullptr);
    ASSERT_NE(served, nullptr);
    vector->setText("TIMER1_COMPA_vect");
    // The channel belongs to another bean before the item asks for it, which gives the last check
    // an owner to compare.
    davez->ResourceUse("TC1_OCA", first);
    ASSERT_EQ(Owner("TC1_OCA"), first);
    // Only the counter is refused, not its channel. The exception below therefore shows that a
    // channel of a reloading counter is claimed through TC1.
    davez->refused = "TC1";
    EXPECT_THROW(served->setText("TC1_OCA"), std::runtime_error);
    // The item may count itself as a holder only after the claim has succeeded. If it did so
    // before the exception, emptying it would release TC1 with its channels, and the other bean
    // would lose TC1_OCA.
    EXPECT_FALSE(served->GetAllocated());
    davez->refused.clear();
    served->setText("");
    EXPECT_EQ(Owner("TC1_OCA"), first);
}

} // namespace
} // namespace ds::test
