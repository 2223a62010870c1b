#include "template/symbol_list.h"

#include "template/macro_processor.h"
#include "template_test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

TSymbolList Sorted(std::initializer_list<const char*> entries) {
    TSymbolList list;
    for (const char* e : entries) {
        EXPECT_TRUE(list.Add(e));
    }
    return list;
}

TEST(SymbolList, EveryChangeAndEveryCopyGetsANewStamp) {
    TSymbolList list = Sorted({"A=1", "B=2"});
    std::uint64_t last = list.Stamp();
    const auto changed = [&] {
        const bool r = list.Stamp() != last;
        last = list.Stamp();
        return r;
    };
    EXPECT_TRUE(list.Add("C=3") && changed());
    EXPECT_FALSE(list.Add("c=3")); // refused: equal ignoring case
    changed();
    list.Delete(0);
    EXPECT_TRUE(changed());
    list.SetSorted(false);
    EXPECT_TRUE(changed());
    list.Put(0, "B=9");
    EXPECT_TRUE(changed());
    list.SetSorted(true);
    EXPECT_TRUE(changed());

    TSymbolList copy = list;
    EXPECT_NE(copy.Stamp(), list.Stamp());
    TSymbolList moved = std::move(copy);
    EXPECT_NE(moved.Stamp(), copy.Stamp()); // NOLINT(bugprone-use-after-move): its stamp only
    copy = moved;
    EXPECT_NE(copy.Stamp(), moved.Stamp());
    list.Clear();
    EXPECT_TRUE(changed());
}

TEST(SymbolList, ReplaceValueOnlyWhereDeleteAndAddWouldKeepThePlace) {
    struct Row {
        int index;
        const char* name;
        const char* value;
        bool done;
    };
    const Row rows[] = {
        {1, "Last", "99", true},  // same name, both valued, order kept
        {1, "last", "99", false}, // another letter case
        {1, "Last", "", false},   // an empty value makes a bare entry
        {0, "K", "2", false},     // the old entry is bare
        {2, "Ly", "0", false},    // another name
        {3, "M", "1", false},     // out of range
    };
    for (const Row& row : rows) {
        TSymbolList list = Sorted({"K", "Last=1", "Lz=5"});
        const std::uint64_t stamp = list.Stamp();
        EXPECT_EQ(list.ReplaceValue(row.index, row.name, row.value), row.done) << row.name;
        EXPECT_EQ(list.Stamp(), stamp) << row.name; // done or not, look-ups stay valid
        EXPECT_EQ(list.Entry(1), row.done ? std::string(row.name) + "=" + row.value : "Last=1")
            << row.name;
    }
    // Values decide the order of entries whose names differ only in case: a new value that
    // would move the entry past such a neighbour, on either side, is refused; one that keeps
    // it between them is written.
    struct OrderRow {
        int index;
        const char* value;
        bool done;
    };
    const OrderRow orderRows[] = {
        {1, "5", true}, {1, "0", false}, {1, "9", false}, {0, "0", true}, {2, "2", false}};
    for (const OrderRow& row : orderRows) {
        TSymbolList list = Sorted({"a=1", "A=3", "a=7", "a_=0"});
        const std::string name = list.Entry(row.index).substr(0, 1);
        EXPECT_EQ(list.ReplaceValue(row.index, name, row.value), row.done)
            << row.index << " " << row.value;
    }
    // One entry replaced again and again is held to the same order each time, also after the
    // table changed around it.
    TSymbolList cased = Sorted({"a=1", "A=3", "a=7"});
    EXPECT_TRUE(cased.ReplaceValue(1, "A", "5"));
    EXPECT_FALSE(cased.ReplaceValue(1, "A", "9"));
    EXPECT_TRUE(cased.ReplaceValue(1, "A", "2"));
    EXPECT_EQ(cased.Entry(1), "A=2");
    TSymbolList named = Sorted({"K", "Last=1", "Lz=5"});
    EXPECT_TRUE(named.ReplaceValue(1, "Last", "99"));
    EXPECT_TRUE(named.ReplaceValue(1, "Last", "0"));
    EXPECT_TRUE(named.Add("LAST=5")); // a neighbour of the same name in another case
    EXPECT_EQ(named.Entry(1), "Last=0");
    EXPECT_FALSE(named.ReplaceValue(1, "Last", "9"));
    EXPECT_TRUE(named.ReplaceValue(1, "Last", "4"));
    EXPECT_EQ(named.Entry(1), "Last=4");
    // A neighbour whose name only starts like it compares by the names alone.
    TSymbolList prefixed = Sorted({"Ab0=1", "Ab=1", "Ab_c=0"});
    EXPECT_TRUE(prefixed.ReplaceValue(1, "Ab", "zzz"));
    EXPECT_EQ(prefixed.Entry(1), "Ab=zzz");
    TSymbolList unsorted;
    unsorted.SetSorted(false);
    EXPECT_TRUE(unsorted.Add("X=1"));
    EXPECT_FALSE(unsorted.ReplaceValue(0, "X", "2"));
}

// ReplaceValue tells when any value fits the entry's place (its neighbours differ from it
// within the name); WriteValue then writes one while the stamp it was told holds, of every
// length and also from the entry's own value, and refuses once the table changed otherwise.
TEST(SymbolList, WriteValueOnlyUnderTheStampOfAPlaceThatTakesAnyValue) {
    TSymbolList list = Sorted({"K", "Last=1", "Lz=5"});
    bool anyValue = false;
    ASSERT_TRUE(list.ReplaceValue(1, "Last", "2", &anyValue));
    EXPECT_TRUE(anyValue);
    const std::uint64_t stamp = list.Stamp();
    for (const std::string value : {"3", "12", "123", "1234", "12345678", "123456789",
                                    "1234567890123456", "12345678901234567", "x"}) {
        EXPECT_TRUE(list.WriteValue(1, 4, value, stamp)) << value;
        EXPECT_EQ(list.Entry(1), "Last=" + value);
    }
    for (const std::string same : {"ab", "abcde", "abcdefghij"}) {
        ASSERT_TRUE(list.WriteValue(1, 4, same, stamp));
        EXPECT_TRUE(list.WriteValue(1, 4, list.Value(1), stamp)) << same;
        EXPECT_EQ(list.Entry(1), "Last=" + same);
    }
    // A part of the entry's own value, shorter or at another place, is written as well.
    ASSERT_TRUE(list.WriteValue(1, 4, "abcdefghijklmnopqrst", stamp));
    EXPECT_TRUE(list.WriteValue(1, 4, list.Value(1).substr(3), stamp));
    EXPECT_EQ(list.Entry(1), "Last=defghijklmnopqrst");
    EXPECT_TRUE(list.WriteValue(1, 4, list.Value(1).substr(0, 4), stamp));
    EXPECT_EQ(list.Entry(1), "Last=defg");
    EXPECT_FALSE(list.WriteValue(1, 4, "", stamp));  // would make a bare entry
    EXPECT_FALSE(list.WriteValue(1, 3, "7", stamp)); // no "=" after that many
    EXPECT_EQ(list.Stamp(), stamp);
    ASSERT_TRUE(list.Add("Lamp=0")); // "Last" moves to 2
    EXPECT_FALSE(list.WriteValue(1, 4, "9", stamp));
    EXPECT_EQ(list.Entry(1), "Lamp=0");
    // A neighbour of the same name in another case: the values decide the order.
    TSymbolList cased = Sorted({"a=1", "A=3", "a=7"});
    ASSERT_TRUE(cased.ReplaceValue(1, "A", "5", &anyValue));
    EXPECT_FALSE(anyValue);
}

// Writes in place keep the stamp, so each entry counts its own: a value read with its count is
// the entry's while both hold, whatever its neighbours take meanwhile.
TEST(SymbolList, EachEntryCountsTheWritesInPlaceUnderItsStamp) {
    TSymbolList list = Sorted({"A=1", "B=2"});
    EXPECT_EQ(list.ValueWrites(0), 0U);
    bool anyValue = false;
    ASSERT_TRUE(list.ReplaceValue(1, "B", "3", &anyValue));
    ASSERT_TRUE(list.WriteValue(1, 1, "3", list.Stamp())); // the same value is a write as well
    EXPECT_EQ(list.ValueWrites(0), 0U);
    EXPECT_EQ(list.ValueWrites(1), 2U);
    ASSERT_TRUE(list.Add("C=4"));
    EXPECT_EQ(list.ValueWrites(1), 0U); // counted afresh under the new stamp
    ASSERT_TRUE(list.ReplaceValue(0, "A", "5"));
    EXPECT_EQ(list.ValueWrites(0), 1U);
    EXPECT_EQ(list.ValueWrites(2), 0U);
}

// A value's number is read from its text once and kept until the value changes: every text
// gives what MpParseReal gives, and only the text std::to_chars writes counts as a whole number.
TEST(SymbolList, ValuesGiveTheNumberTheirTextReadsAsAfterEveryWrite) {
    struct TRow {
        const char* text;
        std::optional<std::int64_t> whole;
    };
    const std::vector<TRow> rows = {
        {"0", 0},
        {"-17", -17},
        {"9223372036854775807", std::nullopt}, // 19 digits: read as a real
        {"-9223372036854775808", std::nullopt},
        {"123456789012345678", 123456789012345678},
        {"-123456789012345678", -123456789012345678},
        {"08", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"+5", std::nullopt},
        {"-0", std::nullopt}, // a real -0
        {"0x1F", std::nullopt},
        {"1e3", std::nullopt},
        {"2.50", std::nullopt},
        {"abc", std::nullopt},
    };
    const auto same = [](std::optional<double> a, std::optional<double> b) {
        return a.has_value() == b.has_value() &&
               (!a || (*a == *b && std::signbit(*a) == std::signbit(*b)));
    };
    TSymbolList list = Sorted({"A=1", "V=1"});
    bool anyValue = false;
    ASSERT_TRUE(list.ReplaceValue(1, "V", "2", &anyValue) && anyValue);
    const std::uint64_t stamp = list.Stamp();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_TRUE(list.WriteValue(1, 1, row.text, stamp));
        EXPECT_EQ(list.WholeValue(1), row.whole);
        EXPECT_TRUE(same(list.RealValue(1), MpParseReal(row.text)));
        if (row.whole) {
            // Written from the number, the text is the one it was read from.
            ASSERT_TRUE(list.WriteValue(1, 1, "x", stamp));
            ASSERT_TRUE(list.WriteWhole(1, 1, *row.whole, stamp));
            EXPECT_EQ(list.Value(1), row.text);
            EXPECT_EQ(list.WholeValue(1), row.whole);
        }
    }
    // From a number to text and back, by every way a value changes.
    ASSERT_TRUE(list.WriteWhole(1, 1, 42, stamp));
    ASSERT_TRUE(list.WriteValue(1, 1, "forty", stamp));
    EXPECT_EQ(list.RealValue(1), std::nullopt);
    ASSERT_TRUE(list.ReplaceValue(1, "V", "7"));
    EXPECT_EQ(list.WholeValue(1), 7);
    ASSERT_TRUE(list.Add("B=3")); // "V" moves to 2
    EXPECT_EQ(list.WholeValue(1), 3);
    EXPECT_EQ(list.WholeValue(2), 7);
    list.SetSorted(false);
    list.Put(2, "V=x");
    EXPECT_EQ(list.WholeValue(2), std::nullopt);
    list.Delete(0);
    EXPECT_EQ(list.WholeValue(0), 3);
}

// A number written as a number is kept as one until its text is read; every way the table is
// read as text or changed otherwise first writes that text, in the entry it belongs to.
TEST(SymbolList, ANumberKeptAsANumberIsItsTextWhereverTheTableIsRead) {
    const auto entries = [](const TSymbolList& list) {
        std::string all;
        for (int k = 0; k < list.Count(); ++k) {
            all += list.Entry(k) + ";";
        }
        return all;
    };
    // Each change, made while "N" and "V" hold numbers not yet written as text.
    const struct {
        const char* what;
        std::function<void(TSymbolList&)> change;
        const char* after;
    } rows[] = {
        {"read", [](TSymbolList&) {}, "N=-75;V=12345;"},
        {"insert before", [](TSymbolList& l) { ASSERT_TRUE(l.Add("A=1")); }, "A=1;N=-75;V=12345;"},
        {"insert between", [](TSymbolList& l) { ASSERT_TRUE(l.Add("P=x")); }, "N=-75;P=x;V=12345;"},
        {"delete before", [](TSymbolList& l) { l.Delete(0); }, "V=12345;"},
        {"find",
         [](TSymbolList& l) {
             int index = -1;
             EXPECT_TRUE(l.Find("V=12345", index));
             EXPECT_EQ(index, 1);
         },
         "N=-75;V=12345;"},
        {"unsorted put",
         [](TSymbolList& l) {
             l.SetSorted(false);
             l.Put(0, "M=2");
         },
         "M=2;V=12345;"},
        {"replace in place", [](TSymbolList& l) { ASSERT_TRUE(l.ReplaceValue(0, "N", "8")); },
         "N=8;V=12345;"},
        {"copy", [](TSymbolList& l) { l = TSymbolList(l); }, "N=-75;V=12345;"},
        {"clear", [](TSymbolList& l) { l.Clear(); }, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TSymbolList list = Sorted({"N=1", "V=abc"});
        bool anyValue = false;
        ASSERT_TRUE(list.ReplaceValue(0, "N", "2", &anyValue) && anyValue);
        ASSERT_TRUE(list.ReplaceValue(1, "V", "3", &anyValue) && anyValue);
        const std::uint64_t stamp = list.Stamp();
        const std::uint64_t writes = list.ValueWrites(1);
        ASSERT_TRUE(list.WriteWhole(0, 1, -75, stamp));
        ASSERT_TRUE(list.WriteWhole(1, 1, 99, stamp));
        ASSERT_TRUE(list.WriteWhole(1, 1, 12345, stamp));
        EXPECT_EQ(list.ValueWrites(1), writes + 2); // each counts as a write
        EXPECT_EQ(list.WholeValue(1), 12345);
        row.change(list);
        EXPECT_EQ(entries(list), row.after);
    }
    // A text written over a number replaces it, and a number over a text read before.
    TSymbolList list = Sorted({"N=1"});
    ASSERT_TRUE(list.ReplaceValue(0, "N", "2"));
    const std::uint64_t stamp = list.Stamp();
    ASSERT_TRUE(list.WriteWhole(0, 1, 31, stamp));
    EXPECT_EQ(list.Value(0), "31");
    ASSERT_TRUE(list.WriteWhole(0, 1, 4, stamp));
    ASSERT_TRUE(list.WriteValue(0, 1, "seven", stamp));
    EXPECT_EQ(list.Value(0), "seven");
    EXPECT_EQ(list.WholeValue(0), std::nullopt);
    ASSERT_TRUE(list.WriteWhole(0, 1, 1000000, stamp));
    EXPECT_EQ(list.Entry(0), "N=1000000");
    EXPECT_EQ(list.RealValue(0), 1000000.0);
}

// A whole number's text is the one std::to_chars writes, at every length and at both ends.
TEST(SymbolList, WholeNumbersAreWrittenAsToCharsWritesThem) {
    std::vector<std::int64_t> numbers = {INT64_MIN, INT64_MAX, INT64_MIN + 1, 1000000000000000000,
                                         -1000000000000000000};
    for (std::int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
        for (const std::int64_t n : {power - 1, power, power + 1, 10 * power - 1}) {
            numbers.push_back(n);
            numbers.push_back(-n);
        }
    }
    for (const std::int64_t n : numbers) {
        char expected[24];
        const auto end = std::to_chars(expected, expected + sizeof expected, n).ptr;
        char buffer[20];
        EXPECT_EQ(WholeText(n, buffer), std::string_view(expected, std::size_t(end - expected)));
    }
}

// Putting an entry in place leaves the table as re-sorting it after the Put would; an entry
// that would move is refused and the table stays as it was.
TEST(SymbolList, PutInOrderOnlyWhereTheSortWouldLeaveTheEntry) {
    struct Row {
        int index;
        const char* entry;
        bool done;
    };
    const Row rows[] = {
        {1, "Last=99", true}, // the value changes, the place stays
        {0, "K=1", false},    // a bare entry gets a value: "K=" sorts after "K0"
        {1, "Last", true},    // the value goes
        {2, "Lz", true},      // the last entry
        {1, "Zz=1", false},   // another name that sorts last
        {1, "A=1", false},    // another name that sorts first
    };
    for (const Row& row : rows) {
        TSymbolList put = Sorted({"K", "K0=2", "Last=1", "Lz=5"});
        const int index = row.index == 0 ? 0 : row.index + 1;
        TSymbolList resorted = put;
        resorted.SetSorted(false);
        resorted.Put(index, row.entry);
        resorted.SetSorted(true);
        std::string entry = row.entry;
        const TSymbolList before = put;
        EXPECT_EQ(put.PutInOrder(index, entry), row.done) << row.entry;
        for (int i = 0; i < put.Count(); ++i) {
            EXPECT_EQ(put.Entry(i), (row.done ? resorted : before).Entry(i)) << row.entry;
        }
    }
    TSymbolList unsorted;
    unsorted.SetSorted(false);
    EXPECT_TRUE(unsorted.Add("X=1"));
    std::string entry = "X=2";
    EXPECT_FALSE(unsorted.PutInOrder(0, entry));
    EXPECT_EQ(unsorted.Entry(0), "X=1");
}

// An entry added at a place the caller gives ends where the search would put it and is refused
// as the search refuses it, whatever the place: a place that is not the entry's own takes the
// search.
TEST(SymbolList, AddAtAPlaceLeavesTheTableAsTheSearchWould) {
    struct Row {
        const char* entry;
        int hint;
    };
    const Row rows[] = {
        {"K=3", 1},   // its own place, the name's too
        {"K=3", 3},   // after "K0=2": "=" sorts after the digits
        {"K=3", 0},   // too early
        {"K=3", 4},   // at the end, too late
        {"A=1", 0},   // first
        {"Zz", 4},    // last
        {"Z", -1},    // no place
        {"Z", 9},     // past the end
        {"k0=2", 2},  // equal to an entry ignoring case: refused
        {"LAST=1", 3} // likewise
    };
    for (const Row& row : rows) {
        TSymbolList searched = Sorted({"Jx", "K0=2", "Last=1", "Lz=5"});
        TSymbolList placed = searched;
        const bool added = searched.Add(row.entry);
        EXPECT_EQ(placed.Add(row.entry, row.hint), added) << row.entry << " " << row.hint;
        ASSERT_EQ(placed.Count(), searched.Count()) << row.entry << " " << row.hint;
        for (int i = 0; i < placed.Count(); ++i) {
            EXPECT_EQ(placed.Entry(i), searched.Entry(i)) << row.entry << " " << row.hint;
        }
    }
    TSymbolList unsorted;
    unsorted.SetSorted(false);
    EXPECT_TRUE(unsorted.Add("X=1"));
    EXPECT_TRUE(unsorted.Add("A=1", 0)); // appended, as Add appends
    EXPECT_EQ(unsorted.Entry(1), "A=1");
}

// Look-ups are remembered per name with the tables' stamps; none may outlive a change of a
// table, an attached table's replacement, or a table rebuilt at the same address.
TEST(SymbolList, RememberedLookupsFollowEveryTable) {
    test::TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    std::optional<TSymbolList> bean;
    bean.emplace();
    EXPECT_TRUE(bean->Add("S=first"));
    mp.SetPrgDefines(&*bean);
    EXPECT_EQ(mp.SymbolValue("S"), "first");
    bean->Put(0, "S=put");
    EXPECT_EQ(mp.SymbolValue("S"), "put");
    bean.reset();
    bean.emplace(); // very likely at the same address
    EXPECT_TRUE(bean->Add("S=second"));
    mp.SetPrgDefines(&*bean);
    EXPECT_EQ(mp.SymbolValue("S"), "second");
    TSymbolList other;
    mp.SetPrgDefines(&other);
    EXPECT_FALSE(mp.SymbolValue("S"));
    mp.SetSymbol(mp.TempSymbols(), "S", false, "temp");
    EXPECT_EQ(mp.SymbolValue("S"), "temp");
    mp.SetSymbol(mp.TempSymbols(), "S", true, "again"); // in place
    EXPECT_EQ(mp.SymbolValue("S"), "again");
    mp.DefineGlobal("S", "global");
    EXPECT_EQ(mp.SymbolValue("S"), "global");
    mp.ClearGlobalTables();
    EXPECT_EQ(mp.SymbolValue("S"), "again");
    EXPECT_EQ(owner.Texts(), "");
}

// A loop body is expanded again on every pass, with the symbols and lines of that pass.
TEST(SymbolList, ALoopBodySeesEachPassAsItIs) {
    test::TTemplateBench b;
    EXPECT_EQ(b.Run("%define! V 0\n"
                    "%for i from [1..4]\n"
                    "v=%V i=%i\n"
                    "%if i == \"2\"\n"
                    "%undef V\n"
                    "%define V two\n"
                    "%else\n"
                    "%define! V %'i'%i\n"
                    "%endif\n"
                    "%endfor\n"
                    "last=%V\n"),
              "v=0 i=1\nv=11 i=2\nv=two i=3\nv=33 i=4\nlast=44\n");
    EXPECT_EQ(b.Messages(), "");
}

} // namespace
} // namespace ds
