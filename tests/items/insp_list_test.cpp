/*
 * Exercises whole property lists: loading definitions, matching saved states to items by symbol,
 * links, copying, and limits on deep or broken input. The fixture installs a constant time source,
 * two enumeration specifications and a responder for messages. Tests take a list from a definition
 * text, from a fixture file or from IntegerList, feed it text lines or a TStringsStorage, and
 * compare item values, saved lines and reports. Reports start with the file name passed to the
 * load, and several tests rely on that to tell loads apart.
 */
#include "items/insp_list.h"

#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/hist_item.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include "foundation/headless_responder.h"
#include "foundation/message_box.h"
#include "foundation/strings_storage.h"
#include "platform/file_system.h"

#include "items_test_support.h"
#include "support/test_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace ds {
namespace {

using test::Joined;
using test::Lines;
using test::TItemsEnv;

// A constant in place of the clock, so no result depends on when the tests run.
double ListFixedNow() {
    return 45000.25;
}

class InspListTest : public ::testing::Test {
protected:
    // The specifications are added before a definition is loaded, because an item that names an
    // unknown one is reported as an error.
    InspListTest() : m_responder([](std::string_view) {}), m_scope(m_responder) {
        SetItemDateTimeSource(&ListFixedNow);
        test::AddEnumSpec("Modes", {"fast", "slow", "off"});
        test::AddEnumSpec("YesNo", {"yes", "no"});
    }
    // The time source is shared beyond this fixture, so it is put back to null for the tests that
    // follow.
    ~InspListTest() override { SetItemDateTimeSource(nullptr); }

    // name.data() is read as a C string, so name must be zero-terminated, as the literals used
    // here are. The same name goes to the loader and begins the reports about the file.
    std::unique_ptr<TInspList> LoadFixture(std::string_view name) {
        const std::string text =
            ReadFileBytes(test::FixturePath(std::string("items/") + name.data()));
        return test::LoadList(m_env.Status(), text, name);
    }

    // Makes a fresh list in m_list and destroys the earlier one, so a reference from a previous
    // call must not be used after the next. The items are plain integer items that start at 0.
    TInspList& IntegerList(std::initializer_list<std::string_view> symbols) {
        m_list = std::make_unique<TInspList>(&m_env.Status());
        for (const std::string_view symbol : symbols) {
            auto item = std::make_unique<TIntgItem>(m_list.get());
            item->setSymbol(symbol);
            m_list->Add(std::move(item));
        }
        return *m_list;
    }

    // Reads m_list, so it sees the list from the latest IntegerList call; the cast holds because
    // that helper adds integer items alone.
    std::int64_t ValueOf(int index) const {
        return static_cast<TIntgItem*>(m_list->GetItem(index))->value();
    }

    // Order matters: m_scope is built from m_responder and must follow it, and m_list comes last
    // so that it is destroyed first, while the status record it was given still exists.
    TItemsEnv m_env;
    THeadlessResponder m_responder;
    TMessageResponderScope m_scope;
    std::unique_ptr<TInspList> m_list;
};

TEST_F(InspListTest, DefinitionsOfEveryFamilyRoundTrip) {
    const auto list = LoadFixture("every_family.bean");
    ASSERT_EQ(list->GetCount(), 10);
    struct TRow {
        std::string name;
        std::string symbol;
        std::string className;
        std::string text;
    };
    const std::vector<TRow> rows = {
        {"integer_in_hex", "Div", "TIntgItem", "0A"},
        {"cardinal", "Cnt", "TCardItem", "7"},
        {"real_high_precision", "Gain", "TRealItem", "2.5"},
        {"string", "Lbl", "TStrgItem", "abc"},
        {"variant", "Var", "TVrntItem", "one"},
        {"enumeration", "Mode", "TEnumItem", "slow"},
        {"boolean", "En", "TBoolItem", "no"},
        {"date", "Built", "TDateItem", "15.03.2023"},
        {"time", "At", "TTimeItem", "12:00"},
        {"history", "Recent", "THistItem", ""},
    };
    TLines saved;
    // The second save is compared with the first, not with the fixture file, so the layout of that
    // file doesn't matter. The row texts then catch a value that both saves would have lost alike.
    list->SaveItems(saved);
    const auto reloaded = test::LoadList(m_env.Status(), Joined(saved));
    TLines savedAgain;
    reloaded->SaveItems(savedAgain);
    EXPECT_EQ(Joined(savedAgain), Joined(saved));
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TInspItem* const item = reloaded->FindBySymbol(row.symbol);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->className(), row.className);
        EXPECT_EQ(item->getText(), row.text);
    }
    EXPECT_TRUE(m_env.Reported().empty()) << ::testing::PrintToString(m_env.Reported());
}

TEST_F(InspListTest, CountMinusOneReadsAllSectionsAndNoCountReadsNone) {
    // Both loads see the same two sections; without the count line they are left unread.
    const std::string sections = "\n[Property]\nType=TStrgItem\nSymbol=A\n"
                                 "\n[Property]\nType=TStrgItem\nSymbol=B\n\n[EndOfProperty]\n";
    EXPECT_EQ(test::LoadList(m_env.Status(), "PropertyCount=-1\n" + sections)->GetCount(), 2);
    EXPECT_EQ(test::LoadList(m_env.Status(), sections)->GetCount(), 0);
}

TEST_F(InspListTest, BrokenDefinitionsAreReportedWithFileAndLineAndTheRestLoads) {
    const auto list = LoadFixture("broken_items.bean");
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItem(0)->symbol(), "A");
    EXPECT_EQ(list->GetItem(1)->symbol(), "T") << "a partly loaded item stays";
    // ElementsAre fixes the number and order of the reports too, so each fault must be reported
    // once and loading must go on to the end.
    EXPECT_THAT(
        m_env.Reported(),
        ::testing::ElementsAre(
            "broken_items.bean: ERROR: at line 7: Bad number in DefaultValue of item First",
            "broken_items.bean: ERROR: at line 9: Class TNoSuchItem not found",
            "broken_items.bean: ERROR: at line 14: Unknown type info: Missing, item: Typed/T",
            "broken_items.bean: ERROR: at line 19: Item section [Property] expected: 1 of the "
            "counted items are missing"));
}

TEST_F(InspListTest, StatesAreMatchedBySymbolInOrder) {
    TInspList& list = IntegerList({"A", "B", "C"});
    // A has no state and stays 0, B takes 2. Gone matches nothing, so its whole Childs block is
    // skipped, including the value 3 for C inside it. The state without a symbol is dropped, and C
    // takes 33 from the later state at the outer level.
    const TLines lines = Lines("List=Property\n"
                               "[ItemState]\nItemSymbol=B\nValue=2\n"
                               "[ItemState]\nItemSymbol=Gone\nValue=9\n"
                               "[Childs]\n[ItemState]\nItemSymbol=C\nValue=3\n"
                               "[ItemState]\nItemSymbol=Deeper\nValue=4\n[EndOfChilds]\n"
                               "[ItemState]\nValue=5\n"
                               "[ItemState]\nItemSymbol=C\nValue=33\n"
                               "[Next]\n");
    int cursor = 0;
    list.LoadState(lines, cursor);
    EXPECT_EQ(ValueOf(0), 0) << "an item without saved state is passed over";
    EXPECT_EQ(ValueOf(1), 2);
    EXPECT_EQ(ValueOf(2), 33);
    // The cursor stops on the first section that isn't part of the states, so a caller can go on
    // reading there.
    EXPECT_EQ(lines[static_cast<std::size_t>(cursor)], "[Next]");
}

TEST_F(InspListTest, StateWithoutSymbolIsSkippedWithItsNestedBlock) {
    TInspList& list = IntegerList({"A", "B"});
    // The first state names no item, so both blocks after it are passed over. If the inherited
    // block were read as this list's own, A would end at 8; the Methods section inside it must not
    // end the block early.
    const TLines lines = Lines("List=Property\n"
                               "[ItemState]\nValue=5\n"
                               "[Childs]\n[ItemState]\nItemSymbol=Inner\nValue=6\n[EndOfChilds]\n"
                               "[InheritedBeanProperties]\n[ItemState]\nItemSymbol=A\nValue=8\n"
                               "[Methods]\n[ItemState]\nItemSymbol=M\n"
                               "[EndOfInheritedBeanProperties]\n"
                               "[ItemState]\nItemSymbol=B\nValue=7\n");
    int cursor = 0;
    list.LoadState(lines, cursor);
    EXPECT_EQ(ValueOf(0), 0) << "states of inherited beans are not this bean's";
    EXPECT_EQ(ValueOf(1), 7);
}

TEST_F(InspListTest, StateDeliveredElsewhereKeepsTheLostBlockSkippable) {
    // "Gone" is lost, "A" is delivered elsewhere; the nested block that follows still belongs
    // to a lost state and is passed over, so "C" takes its state.
    const std::string text = "List=Property\n"
                             "[ItemState]\nItemSymbol=B\nValue=2\n"
                             "[ItemState]\nItemSymbol=Gone\nValue=9\n"
                             "[ItemState]\nItemSymbol=A\nValue=1\n"
                             "[InheritedBeanProperties]\n[ItemState]\nItemSymbol=Z\n"
                             "[EndOfInheritedBeanProperties]\n"
                             "[ItemState]\nItemSymbol=C\nValue=3\n";
    // The states come as B, Gone, A, C while the list runs A, B, C, so A must be found before the
    // item matched last, without losing the place for C.
    TInspList& list = IntegerList({"A", "B", "C"});
    int cursor = 0;
    list.LoadState(Lines(text), cursor);
    EXPECT_EQ(ValueOf(0), 1);
    EXPECT_EQ(ValueOf(2), 3);
    TInspList& stored = IntegerList({"A", "B", "C"});
    // The same text goes through the storage reader. The argument is 0 where states are read and 1
    // where they are written.
    TStringsStorage in(0);
    in.SetLines(Lines(text));
    stored.LoadStateFromStorage(in);
    EXPECT_EQ(ValueOf(0), 1);
    EXPECT_EQ(ValueOf(2), 3) << "storage form";
}

TEST_F(InspListTest, DeeplyNestedStatesAreReportedOnceInsteadOfExhaustingTheStack) {
    TInspList& list = IntegerList({"A"});
    std::string text = "List=Property\n[ItemState]\n";
    for (int i = 0; i < 100000; ++i) {
        text += "[Childs]\n[ItemState]\n";
    }
    const TLines lines = Lines(text);
    int cursor = 0;
    EXPECT_NO_THROW(list.LoadState(lines, cursor, "deep.pe"));
    // The 257th nested block opens on line 2 + 2 * 257 + 1.
    EXPECT_THAT(m_env.Reported(), ::testing::ElementsAre("deep.pe: ERROR: at line 517: Item "
                                                         "states are nested too deeply"));
    // The assignment yields cursor itself, so the call starts with the value 2, the index of the
    // first Childs line. Here the exception reaches the caller, while LoadState above turns it
    // into a report.
    EXPECT_THROW(list.SkipNestedStates(lines, cursor = 2, true, 257), std::runtime_error)
        << "called on its own it still throws";
}

TEST_F(InspListTest, DeeplyNestedGroupDefinitionsAreReportedOnceInsteadOfExhaustingTheStack) {
    // Counted and open-ended child blocks: neither reads the levels past the limit as siblings.
    for (const std::string_view count : {"1", "-1"}) {
        SCOPED_TRACE(count);
        std::string text = "PropertyCount=1\n[Property]\n";
        for (int i = 0; i < 20000; ++i) {
            text +=
                "Type=TGrupItem\nSymbol=G\nGrupItemCount=" + std::string(count) + "\n[GrupItem]\n";
        }
        text += "Type=TIntgItem\nSymbol=Leaf\n";
        // Reports gather in m_env over both passes, so the count is taken before each load and
        // must grow by one: the thousands of levels below the limit add nothing of their own.
        const std::size_t before = m_env.Reported().size();
        const std::string file = "deep" + std::string(count) + ".bean";
        const auto list = test::LoadList(m_env.Status(), text, file);
        ASSERT_EQ(list->GetCount(), 1);
        const std::vector<std::string> reported = m_env.Reported();
        // Group 257 is the first whose children lie past the limit; its count is on line
        // 2 + 4 * 256 + 3.
        EXPECT_EQ(reported.size(), before + 1);
        EXPECT_THAT(reported, ::testing::Contains(file + ": ERROR: at line 1029: Item "
                                                         "definitions are nested too deeply"));
    }
}

TEST_F(InspListTest, StateOfAGroupInsideItsOwnStateIsReadWithinLimits) {
    const auto list =
        test::LoadList(m_env.Status(), "PropertyCount=1\n[Property]\nType=TGrupItem\nSymbol=G\n"
                                       "GrupItemCount=1\n[GrupItem]\nType=TIntgItem\nSymbol=N\n"
                                       "[EndOfGrupItem]\n[EndOfProperty]\n");
    // Writes 3 + 3 * levels lines, so 200 levels give 603. Each level names G again and none
    // closes its Childs block.
    auto nested = [](int levels) {
        std::string text = "List=Property\n[ItemState]\nItemSymbol=G\n";
        for (int i = 0; i < levels; ++i) {
            text += "[Childs]\n[ItemState]\nItemSymbol=G\n";
        }
        return Lines(text);
    };
    const TLines lines = nested(100000);
    int cursor = 0;
    EXPECT_NO_THROW(list->LoadState(lines, cursor, "self.pe"));
    // The storage form skips what it does not read once per level: fewer levels show it.
    TLines storageLines = nested(2000);
    TStringsStorage storage(0);
    storage.AttachLines(storageLines);
    EXPECT_NO_THROW(list->LoadStateFromStorage(storage, "self_storage.pe"));
    // Below the nesting limit, blocks without "[EndOfChilds]" send every group back to read
    // the states after its own block again, each group around it as well.
    const TLines unclosed = nested(200);
    // The first load may have moved the cursor, so it starts from zero again.
    cursor = 0;
    EXPECT_NO_THROW(list->LoadState(unclosed, cursor, "unclosed.pe"));
    // The state of nesting 257 names G on line 3 + 3 * 257; the line after it is reported.
    EXPECT_THAT(m_env.Reported(),
                ::testing::UnorderedElementsAre(
                    "self.pe: ERROR: at line 775: Item states are nested too deeply",
                    "self_storage.pe: ERROR: at line 775: Item states are nested too deeply",
                    ::testing::AllOf(::testing::StartsWith("unclosed.pe: ERROR: at line "),
                                     ::testing::EndsWith(": Item states without [EndOfChilds] "
                                                         "are read too often"))));
}

// A bean keeps what a search by symbol found in its list while the list's layout stamp stands:
// every change that can move the answer, in the list or in a group's list below it, gives the
// list a new stamp; a change in another list leaves it.
TEST_F(InspListTest, ALayoutStampMovesWithChangesInTheListOrBelowItOnly) {
    const std::string text = "PropertyCount=2\n[Property]\nType=TIntgItem\nSymbol=M\n"
                             "[Property]\nType=TGrupItem\nSymbol=G\n"
                             "GrupItemCount=1\n[GrupItem]\nType=TIntgItem\nSymbol=N\n"
                             "[EndOfGrupItem]\n[EndOfProperty]\n";
    const auto list = test::LoadList(m_env.Status(), text);
    const auto other = test::LoadList(m_env.Status(), text);
    auto* const group = dynamic_cast<TGrupPrev*>(list->FindBySymbol("G"));
    ASSERT_NE(group, nullptr);
    TInspList& children = group->children();
    TInspItem* const inGroup = children.FindBySymbol("N");
    TInspItem* const atTop = list->FindBySymbol("M");
    ASSERT_NE(inGroup, nullptr);
    ASSERT_NE(atTop, nullptr);
    // The rows run in order on one list and depend on it: the symbol changes use inGroup and
    // atTop, which the two deletions at the end destroy. children stays valid throughout, because
    // Delete(0) at the top removes M and leaves the group.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"symbol_in_a_group", [&] { inGroup->setSymbol("N2"); }},
        {"symbol_at_the_top", [&] { atTop->setSymbol("M2"); }},
        {"item_added_to_a_group",
         [&] { (void)children.Add(std::make_unique<TIntgItem>(&children)); }},
        {"item_deleted_from_a_group", [&] { (void)children.Delete(0); }},
        {"item_deleted_at_the_top", [&] { (void)list->Delete(0); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const std::uint64_t before = list->LayoutStamp();
        const std::uint64_t otherBefore = other->LayoutStamp();
        change();
        EXPECT_NE(list->LayoutStamp(), before);
        EXPECT_EQ(other->LayoutStamp(), otherBefore);
    }
    // A list made anew never carries a stamp an earlier list had.
    const std::uint64_t last = list->LayoutStamp();
    // Greater, not merely different: stamps rise across lists, so a stamp kept from an old list
    // can't match a new one, even one at the same address.
    EXPECT_GT(test::LoadList(m_env.Status(), text)->LayoutStamp(), last);
}

TEST_F(InspListTest, BadStateValuesAreReportedAndTheItemsKeepTheirValues) {
    // Each state holds one bad field among good ones; its fields start on line 4.
    struct TRow {
        std::string name;
        std::string symbol;
        std::string fields;
        int line;
        std::string message;
    };
    const std::vector<TRow> rows = {
        {"integer_letter_o", "Div", "Value=12O0\nBase=3", 4, "Bad number in Value of item Divider"},
        {"integer_base", "Div", "Value=31\nBase=HEX", 5, "Bad number in Base of item Divider"},
        {"integer_level", "Div", "BasAdvHid=SOMETIMES\nValue=31\nBase=3", 4,
         "Bad value in BasAdvHid of item Divider"},
        {"real_comma", "Gain", "Value=3,5", 4, "Bad number in Value of item Gain"},
        {"enumeration_text", "Mode", "Index=off", 4, "Bad number in Index of item Mode"},
        {"enumeration_beyond_int", "Mode", "Index=4294967298", 4,
         "Bad number in Index of item Mode"},
        {"boolean", "En", "Value=maybe", 4, "Bad value in Value of item Enabled"},
        {"date", "Built", "Date=16.03.2023", 4, "Bad number in Date of item Built"},
        {"time", "At", "Time=13:30", 4, "Bad number in Time of item At"},
    };
    // Except for Cnt these differ from the fixture's defaults, so an item that fell back to its
    // default would be noticed. Cnt starts at 7 and takes 9 from the state after the bad one.
    const std::vector<std::pair<std::string, std::string>> before = {
        {"Div", "1F"},           {"Gain", "3.75"}, {"Mode", "off"}, {"En", "yes"},
        {"Built", "16.03.2023"}, {"At", "13:30"},  {"Cnt", "7"}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The state after the broken one must still load.
        const std::string text = "List=Property\n[ItemState]\nItemSymbol=" + row.symbol + "\n" +
                                 row.fields + "\n[ItemState]\nItemSymbol=Cnt\nValue=9\n";
        for (const bool viaStorage : {false, true}) {
            // Each load names its own file, so its report stands apart from the others.
            const std::string file = row.name + (viaStorage ? "_storage.pe" : "_text.pe");
            SCOPED_TRACE(file);
            const auto list = LoadFixture("every_family.bean");
            for (const auto& [symbol, value] : before) {
                list->FindBySymbol(symbol)->setText(value);
            }
            const TItemLevel level = list->FindBySymbol("Div")->itemLevel();
            if (viaStorage) {
                TStringsStorage in(0);
                in.SetLines(Lines(text));
                list->LoadStateFromStorage(in, file);
            } else {
                int cursor = 0;
                list->LoadState(Lines(text), cursor, file);
            }
            std::vector<std::string> reports;
            for (const std::string& entry : m_env.Reported()) {
                // Searching backwards from position 0 can match only at the start, which makes
                // this a test for the prefix; earlier loads have left their reports in the same
                // collection.
                if (entry.rfind(file + ":", 0) == 0) {
                    reports.push_back(entry);
                }
            }
            EXPECT_THAT(reports,
                        ::testing::ElementsAre(file + ": ERROR: at line " +
                                               std::to_string(row.line) + ": " + row.message));
            for (const auto& [symbol, value] : before) {
                if (symbol != "Cnt") {
                    EXPECT_EQ(list->FindBySymbol(symbol)->getText(), value) << symbol;
                }
            }
            // The text of an item does not show its level, so the level is checked apart for the
            // integer_level row.
            EXPECT_EQ(list->FindBySymbol("Div")->itemLevel(), level);
            EXPECT_EQ(list->FindBySymbol("Cnt")->getText(), "9");
        }
    }
}

TEST_F(InspListTest, SimpleStateWritesShownAndEnabledItemsByName) {
    TInspList& list = IntegerList({"A", "B"});
    list.GetItem(0)->setItemName("2nd divider");
    static_cast<TIntgItem*>(list.GetItem(0))->setValue(3);
    list.GetItem(1)->setItemLevel(TItemLevel::itlHIDDEN);
    TStringsStorage out(1);
    list.SaveSimpleState(out);
    // The blank becomes an underscore, and a name starting with a digit gets one in front; the
    // hidden item B is left out.
    EXPECT_EQ(out.GetLines(), (TLines{"_2nd_divider=3"}));
}

TEST_F(InspListTest, GenerationErrorsAreClearedAndTheListCheckedAgain) {
    TInspList& list = IntegerList({"A"});
    TInspItem* const item = list.GetItem(0);
    item->setGenerationError("driver failed");
    item->recheck();
    EXPECT_EQ(item->errorText(), "driver failed") << "kept by a re-check";
    EXPECT_FALSE(list.AllErrorFree());
    item->clearGenerationError();
    EXPECT_TRUE(list.AllErrorFree());
    // With the correction into range switched off, -4 stays as the value and CheckItems has an
    // error to find.
    static_cast<TIntgItem*>(item)->setChangeValueIntoRange(false);
    static_cast<TIntgItem*>(item)->setValue(-4);
    EXPECT_FALSE(list.CheckItems());
    EXPECT_EQ(item->errorText(), "Value is out of admissible range");
}

// A bean's property list whose description renamed one item symbol.
class TRenamingList final : public TInspList {
public:
    using TInspList::TInspList;
    // First the symbol found in old states, then the one the list uses now; a state for OldName is
    // handed to the item NewName.
    std::pair<std::string, std::string> RenamedItemSymbol() const override {
        return {"OldName", "NewName"};
    }
};

TEST_F(InspListTest, StateOfARenamedItemReachesItsNewSymbol) {
    TRenamingList list(&m_env.Status());
    auto item = std::make_unique<TIntgItem>(&list);
    item->setSymbol("NewName");
    // Add takes the unique_ptr, so the plain pointer is kept beforehand. ValueOf is no help here,
    // as it reads m_list.
    TIntgItem* const raw = item.get();
    list.Add(std::move(item));
    int cursor = 0;
    list.LoadState(Lines("List=Property\n[ItemState]\nItemSymbol=OldName\nValue=7\n"), cursor);
    EXPECT_EQ(raw->value(), 7);
}

TEST_F(InspListTest, DuplicateSymbolsTakeTheirStatesInOrderAndLimitStopsEarly) {
    TInspList& list = IntegerList({"X", "X"});
    const TLines lines = Lines("List=Property\n[ItemState]\nItemSymbol=X\nValue=1\n"
                               "[ItemState]\nItemSymbol=X\nValue=2\n");
    int cursor = 0;
    // After a match the search goes on behind the item just filled, so the second state for X
    // reaches the second item instead of overwriting the first.
    list.LoadState(lines, cursor);
    EXPECT_EQ(ValueOf(0), 1);
    EXPECT_EQ(ValueOf(1), 2);
    TInspList& limited = IntegerList({"X", "X"});
    cursor = 0;
    // With a limit of 1 the second state is not applied and its item keeps 0.
    limited.LoadStateLimited(lines, cursor, 1);
    EXPECT_EQ(ValueOf(0), 1);
    EXPECT_EQ(ValueOf(1), 0);
}

TEST_F(InspListTest, StateOfAnotherListOrReadOnlyItemsIsLeftAlone) {
    TInspList& list = IntegerList({"A"});
    const TLines other = Lines("List=Method\n[ItemState]\nItemSymbol=A\nValue=1\n");
    int cursor = 0;
    // The header names another list, so nothing is read and the cursor stays where it was, ready
    // for whoever owns these lines.
    list.LoadState(other, cursor);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(ValueOf(0), 0);
    m_env.Status().KeepReadOnlyItems = true;
    list.GetItem(0)->setReadOnly(true);
    list.LoadState(Lines("List=Property\n[ItemState]\nItemSymbol=A\nValue=1\n"), cursor);
    EXPECT_EQ(ValueOf(0), 0);
}

TEST_F(InspListTest, StatesRoundTripThroughTheTextStorage) {
    TInspList& list = IntegerList({"A", "B"});
    static_cast<TIntgItem*>(list.GetItem(1))->setValue(42);
    TStringsStorage out(1);
    list.SaveStateToStorage(out);
    // This replaces the first list, whose states are already in out. The new items start at 0, so
    // 42 can come from the storage alone.
    TInspList& fresh = IntegerList({"A", "B"});
    TStringsStorage in(0);
    in.SetLines(TLines(out.GetLines()));
    fresh.LoadStateFromStorage(in);
    EXPECT_EQ(ValueOf(1), 42);
}

TEST_F(InspListTest, StatesOfEveryFamilyRoundTripInTextAndStorage) {
    struct TRow {
        std::string name;
        std::string symbol;
        std::string text;
    };
    // Each text differs from the value in the fixture file, for instance Div is "0A" there and
    // "1F" here, so a load that did nothing would fail.
    const std::vector<TRow> rows = {
        {"integer_in_hex", "Div", "1F"}, {"cardinal", "Cnt", "9"},
        {"real", "Gain", "3.75"},        {"string", "Lbl", "xyz"},
        {"variant", "Var", "two"},       {"enumeration", "Mode", "off"},
        {"boolean", "En", "yes"},        {"date", "Built", "16.03.2023"},
        {"time", "At", "13:30"},         {"history", "Recent", "main.c"},
    };
    const auto source = LoadFixture("every_family.bean");
    for (const TRow& row : rows) {
        source->FindBySymbol(row.symbol)->setText(row.text);
    }
    TLines text;
    source->SaveState(text);
    TStringsStorage out(1);
    source->SaveStateToStorage(out);
    const auto fromText = LoadFixture("every_family.bean");
    int cursor = 0;
    fromText->LoadState(text, cursor);
    const auto fromStorage = LoadFixture("every_family.bean");
    TStringsStorage in(0);
    in.SetLines(TLines(out.GetLines()));
    fromStorage->LoadStateFromStorage(in);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Checking the source as well tells a setText that was ignored apart from a failed load.
        EXPECT_EQ(source->FindBySymbol(row.symbol)->getText(), row.text);
        EXPECT_EQ(fromText->FindBySymbol(row.symbol)->getText(), row.text);
        EXPECT_EQ(fromStorage->FindBySymbol(row.symbol)->getText(), row.text);
    }
}

TEST_F(InspListTest, LinkBlocksConnectItemsBySymbol) {
    auto list = std::make_unique<TInspList>(&m_env.Status());
    auto enabler = std::make_unique<TBoolItem>(list.get());
    enabler->setSymbol("On");
    TBoolItem* const enablerRaw = enabler.get();
    list->Add(std::move(enabler));
    auto item = std::make_unique<TStrgItem>(list.get());
    item->setSymbol("Name");
    item->setEnableItem(enablerRaw);
    list->Add(std::move(item));
    TLines links;
    list->SaveLinks(links);
    // Both items get a block, linked or not, with NULL for no link. The link is then broken so
    // that LoadLinks has to restore it from the symbol On.
    EXPECT_EQ(Joined(links),
              "\n[Link]\nItem=On\nEnblLink=NULL\n\n[Link]\nItem=Name\nEnblLink=On\n");
    list->GetItem(1)->setEnableItem(nullptr);
    int cursor = 0;
    list->LoadLinks(links, cursor);
    EXPECT_EQ(list->GetItem(1)->enableItem(), enablerRaw);
}

// The key names of written lines, in order.
std::string KeyNames(const TLines& lines) {
    std::string names;
    for (const auto& line : lines) {
        // Without an equals sign find gives npos and the whole line is taken. Each name is
        // followed by a comma, the last too, which is why the expected strings below end with one.
        names += line.substr(0, line.find('=')) + ",";
    }
    return names;
}

TEST_F(InspListTest, FreshItemsOfEveryFamilyWriteExactlyTheirKeysInOrder) {
    struct TRow {
        std::string name;
        std::string className;
        std::string definitionKeys; // after the base keys
        std::string editLine;
        std::string stateKeys;
    };
    // A boolean item writes the enumeration keys first and its own after them, and its state holds
    // both Index and Value.
    const std::vector<TRow> rows = {
        {"cardinal", "TCardItem",
         "DefaultValue,MinValue,MaxValue,Bases,DefaultBase,ExtraHintEnabled,"
         "ChangeValueIntoRange,RuntimeProperty,",
         "Yes", "ReadOnly,Value,Base,"},
        {"real", "TRealItem", "DefaultValue,MinValue,MaxValue,ShowHighPrec,RuntimeProperty,", "Yes",
         "ReadOnly,Value,"},
        {"string", "TStrgItem", "DefaultValue,StrDefine,MinLength,MaxLength,", "Yes",
         "ReadOnly,Value,"},
        {"variant", "TVrntItem", "DefaultValue,CanDelete,IconPopup,SortStyle,", "No",
         "ReadOnly,Value,"},
        {"enumeration", "TEnumItem",
         "TypeSpecNameChangeAble,DefaultIndex,TextValueIndex,RuntimeProperty,CanDelete,"
         "IconPopup,",
         "Yes", "ReadOnly,Index,"},
        {"boolean", "TBoolItem",
         "TypeSpecNameChangeAble,DefaultIndex,TextValueIndex,RuntimeProperty,CanDelete,"
         "IconPopup,DefaultValue,Popup,",
         "No", "ReadOnly,Index,Value,"},
        {"date", "TDateItem", "Date,MinDate,MaxDate,", "Yes", "ReadOnly,Date,"},
        {"time", "TTimeItem", "Time,MinTime,MaxTime,TimeFormat,", "Yes", "ReadOnly,Time,"},
        {"history", "THistItem",
         "DefaultValue,CanDelete,IconPopup,SortStyle,HistoryId,AutoHistory,", "Yes",
         "ReadOnly,Value,"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TInspList list(&m_env.Status());
        const auto item = CreateItemByClassName(row.className, &list);
        TLines definition;
        item->saveItem(definition);
        EXPECT_EQ(KeyNames(definition),
                  "Type,Name,Symbol,TypeSpec,Hint,ItemLevel,EditLine," + row.definitionKeys);
        // The leading line break makes the match start at the key itself, and the closing one
        // keeps a longer value from matching.
        EXPECT_NE(Joined(definition).find("\nEditLine=" + row.editLine + "\n"), std::string::npos);
        TLines state;
        item->saveState(state);
        EXPECT_EQ(KeyNames(state), row.stateKeys);
    }
}

TEST_F(InspListTest, AssignCopiesItemsOfTheSameClass) {
    const auto source = LoadFixture("every_family.bean");
    TInspList copy(&m_env.Status());
    // The copy starts empty, so Assign has to create items of the source's classes, not just copy
    // values into items already there.
    copy.Assign(source.get());
    ASSERT_EQ(copy.GetCount(), source->GetCount());
    for (int i = 0; i < copy.GetCount(); ++i) {
        EXPECT_EQ(copy.GetItem(i)->className(), source->GetItem(i)->className());
        EXPECT_EQ(copy.GetItem(i)->getText(), source->GetItem(i)->getText());
    }
}

} // namespace
} // namespace ds
