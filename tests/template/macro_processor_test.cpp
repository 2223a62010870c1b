/*
 * Exercises the macro processor's symbols, named lists, resets and scratch scope, together with
 * the helpers that pack, format and parse macro values. A test that needs a processor builds a
 * recording owner first and hands it over, so a refused definition shows up as text in the owner.
 * Symbols and lists live in global tables, in temporary or local ones, and in tables that the test
 * owns and attaches with SetPrgDefines or SetPrgLists. Which table answers, and which survives a
 * reset, is much of what is checked.
 */
#include "template/macro_processor.h"

#include "template/list_info.h"
#include "template/macro_text.h"
#include "template_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace ds {
namespace {

using test::TRecordingMacroOwner;

// One-character strings of the packing codes, so that an expected packed value can be joined with
// + and read from left to right.
const std::string Open(1, PackOpen);
const std::string Close(1, PackClose);
const std::string Sep(1, PackSep);

TEST(MacroProcessor, ValuedSymbolsAreFoundInExactCaseOnly) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    // The second name differs in case only and even carries the same value, yet it is refused and
    // "Abc" stays the one spelling that finds the value.
    mp.DefineGlobal("Abc", "1");
    mp.DefineGlobal("ABC", "1");
    EXPECT_EQ(owner.Texts(), "Cannot redefine symbol \"ABC\" with new Value (or change "
                             "case-sensitive name of the symbol)\n");
    EXPECT_EQ(mp.SymbolValue("Abc"), "1");
    EXPECT_EQ(mp.SymbolValue("ABC"), std::nullopt);
    EXPECT_EQ(mp.SymbolValue("abc"), std::nullopt);

    mp.DefineGlobal("X", "");
    EXPECT_EQ(mp.SymbolValue("x"), ""); // valueless symbols are found in any case
    EXPECT_TRUE(mp.IsDefined("x"));
}

TEST(MacroProcessor, SymbolDefinitionRules) {
    struct Row {
        const char* name;
        const char* first;
        const char* firstValue;
        const char* second;
        const char* secondValue;
        bool replace;
        const char* lookup;
        std::optional<std::string> expected;
        // Whether the owner holds any message after both calls; the wording is not compared here.
        bool reported;
    };
    // With replace set, a new value or spelling takes over silently; without it the first
    // definition stands and the change is reported. The last three rows define a longer name
    // before its own prefix "A", which a search by leading text alone could confuse. In plain text
    // order "A1" falls before "A=" and "A_B" after it, so both sides are covered.
    const Row rows[] = {
        {"same_value_twice", "A", "1", "A", "1", false, "A", "1", false},
        {"new_value_refused", "A", "1", "A", "2", false, "A", "1", true},
        {"new_value_replaced", "A", "1", "A", "2", true, "A", "2", false},
        {"case_change_replaced", "Abc", "1", "ABC", "1", true, "ABC", "1", false},
        {"valueless_then_valued", "A", "", "A", "5", false, "A", "", true},
        {"prefix_names_apart", "AB", "1", "A", "2", false, "A", "2", false},
        {"underscore_after_equals", "A_B", "1", "A", "2", false, "A", "2", false},
        {"digit_before_equals", "A1", "x", "A", "y", false, "A", "y", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRecordingMacroOwner owner;
        TMacroProcessor mp(owner);
        mp.SetSymbol(mp.GlobalSymbols(), row.first, false, row.firstValue);
        mp.SetSymbol(mp.GlobalSymbols(), row.second, row.replace, row.secondValue);
        EXPECT_EQ(mp.SymbolValue(row.lookup), row.expected);
        EXPECT_EQ(!owner.messages.empty(), row.reported) << owner.Texts();
    }
}

// The name S goes into three tables in turn. The attached list hides the temporary value, and the
// later global definition hides both.
TEST(MacroProcessor, LookupOrderAndAttachedTables) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    TSymbolList bean;
    mp.Define("Lost", "1"); // no attached list and no global defines: ignored
    EXPECT_FALSE(mp.SymbolValue("Lost"));
    mp.SetPrgDefines(&bean);
    mp.Define("S", "bean");
    mp.SetSymbol(mp.TempSymbols(), "S", false, "temp");
    EXPECT_EQ(mp.SymbolValue("S"), "bean");
    mp.DefineGlobal("S", "global");
    EXPECT_EQ(mp.SymbolValue("S"), "global");
    // The caller's table must come out of this call untouched: bean still holds its one entry, S.
    mp.ClearCurrentLists();
    EXPECT_EQ(bean.Count(), 1);
    // With global defines allowed, Define can store G without an attached list, where "Lost" was
    // ignored.
    mp.SetAllowGlobalDefines(true);
    mp.Define("G", "2");
    EXPECT_EQ(mp.SymbolValue("G"), "2");
    mp.SetSymbol(mp.GlobalSymbols(), "", false, "x");
    EXPECT_EQ(owner.Texts(), "error in define symbol\n");
}

TEST(MacroProcessor, ListSymbolsKeepTheEmptyItemRule) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    TSymbolList bean;
    EXPECT_THROW(mp.AddToListSymbol("L", "a"), std::runtime_error); // "Undefined PrgDefines"
    mp.SetPrgDefines(&bean);
    // The first add creates the symbol with one item and no empty item in front, unlike an add to
    // a list that is defined but empty.
    mp.AddToListSymbol("L", "a");
    mp.AddToListSymbol("L", "b");
    EXPECT_EQ(mp.SymbolValue("L"), Open + "a" + Sep + "b" + Close);
    // Append leaves out an item that is already there, so the value does not change.
    mp.AppendToListSymbol("L", "a");
    EXPECT_EQ(mp.SymbolValue("L"), Open + "a" + Sep + "b" + Close);

    // E and F start as the same empty list. Add treats it as holding one empty item and puts a
    // separator before x, while Append makes x the only item.
    mp.Define("E", Open + Close);
    mp.Define("F", Open + Close);
    mp.AddToListSymbol("E", "x");
    mp.AppendToListSymbol("F", "x");
    EXPECT_EQ(mp.SymbolValue("E"), Open + Sep + "x" + Close);
    EXPECT_EQ(mp.SymbolValue("F"), Open + "x" + Close);

    // A value that is no packed list is reported and then dropped: the new list holds x alone,
    // without "plain".
    mp.Define("P", "plain");
    mp.AddToListSymbol("P", "x");
    EXPECT_EQ(owner.Texts(), "Symbol is not correct list: \"P\"\n");
    EXPECT_EQ(mp.SymbolValue("P"), Open + "x" + Close);
    EXPECT_TRUE(bean.Sorted());
}

TEST(MacroProcessor, NamedListsAndTheirNameRules) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    TSymbolList bean;
    mp.SetPrgDefines(&bean);
    // "G" and "g" name the same list, and Add keeps duplicates, so adding "a" twice gives two
    // items.
    mp.AddToGlobalList("G", "a");
    mp.AddToGlobalList("g", "a");
    EXPECT_EQ(mp.FindList("G")->Count(), 2);
    mp.AppendToGlobalList("G", "A"); // present ignoring case
    EXPECT_EQ(mp.FindList("G")->Count(), 2);
    // Defining a list that exists throws, whereas the clashes with symbol names below are only
    // reported.
    EXPECT_THROW(mp.DefineGlobalList("g", MakeListInfo(0, {})), std::runtime_error);

    mp.DefineGlobal("Sym", "1");
    // A list may not take the name of a symbol, be it global or temporary. The owner gets the
    // message and no list is made.
    mp.AddToGlobalList("Sym", "x");
    mp.SetSymbol(mp.TempSymbols(), "T", false, "1");
    mp.AppendToLocalList("T", "x");
    EXPECT_EQ(owner.Texts(), "Error in list name, symbol \"Sym\" already used\n"
                             "Error in list name, symbol \"T\" is already used\n");
    EXPECT_EQ(mp.FindList("Sym"), nullptr);
    EXPECT_EQ(mp.FindList("T"), nullptr);
    // IsDefined answers for lists as well: G exists here only as a list.
    EXPECT_TRUE(mp.IsDefined("G"));
    mp.UndefGlobalList("G");
    EXPECT_FALSE(mp.IsDefined("G"));
}

TEST(MacroProcessor, ResetsKeepWhatTheyShould) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    TSymbolList bean;
    TListTable beanLists;
    mp.SetPrgDefines(&bean);
    mp.SetPrgLists(&beanLists);
    mp.DefineGlobal("G", "1");
    mp.Define("B", "2");
    mp.SetSymbol(mp.TempSymbols(), "T", false, "3");
    mp.AddToLocalList("LL", "x");
    mp.DefineList("PL", MakeListInfo(0, {}));
    // Switched off on purpose, so that the check after the reset shows the sorted flag being
    // restored and not just the entries removed.
    bean.SetSorted(false);
    // ResetTables empties the attached tables, the temporary symbols and the local lists but
    // spares the global symbols; those go only with ResetAll.
    mp.ResetTables();
    EXPECT_EQ(mp.SymbolValue("G"), "1");
    EXPECT_EQ(bean.Count(), 0);
    EXPECT_TRUE(bean.Sorted());
    EXPECT_EQ(beanLists.Count(), 0);
    EXPECT_EQ(mp.TempSymbols().Count(), 0);
    EXPECT_EQ(mp.FindList("LL"), nullptr);
    mp.ResetAll();
    EXPECT_FALSE(mp.SymbolValue("G"));

    // Every file a run reads is recorded once, with its age.
    mp.SetUsedFiles(std::make_unique<TTextLines>());
    owner.files["Drivers\\T.drv"] = {"x"};
    TTextLines out;
    TMacroProcParam p;
    p.sourceName = "Drivers\\T.drv";
    p.destination = &out;
    mp.ProcessDriverFile(p);
    mp.ProcessDriverFile(p);
    // The second run of the same source adds no further entry.
    EXPECT_EQ(*mp.UsedFiles(), TTextLines{"Drivers\\T.drv=-1"});
}

TEST(ListInfo, KindIsCheckedWhenTheListIsMade) {
    EXPECT_THROW((void)MakeListInfo(2, {}), std::runtime_error);
    // A kind 1 list takes numbers but hands them out and looks them up as text. Searching for 7
    // gives the first of its two places, and 256, -1 and "abc" are simply not found.
    const auto bytes = MakeListInfo(1, {}, {7, 255, 7}, 3);
    EXPECT_EQ(bytes->Count(), 3);
    EXPECT_EQ(bytes->Item(1), "255");
    EXPECT_EQ(bytes->IndexOf("7"), 0);
    EXPECT_EQ(bytes->IndexOf("256"), -1);
    EXPECT_EQ(bytes->IndexOf("-1"), -1);
    EXPECT_EQ(bytes->IndexOf("abc"), -1);
}

TEST(ListInfo, ToTextCutsOnlyLongLists) {
    // Each item is 20 characters of 'x', so counting the 'x' in the text tells how many items'
    // worth was kept.
    const auto make = [](int n) {
        return TListInfo(std::vector<std::string>(std::size_t(n), std::string(20, 'x')));
    };
    // No items and one empty item must stay distinct as text, so the single empty item is shown by
    // a lone separator.
    EXPECT_EQ(TListInfo(std::vector<std::string>{}).ToText(true, '[', '|', ']'), "[]");
    EXPECT_EQ(TListInfo(std::vector<std::string>{""}).ToText(true, '[', '|', ']'), "[|]");
    EXPECT_EQ(TListInfo(std::vector<std::string>{"a", "b"}).ToText(false, '[', '|', ']'), "[a|b]");
    // Both calls pass true, but only length brings on the cut: 1000 items shrink to the content of
    // 7, while 80 items, 1600 characters, come out whole.
    const std::string cut = make(1000).ToText(true, '[', '|', ']');
    EXPECT_EQ(std::count(cut.begin(), cut.end(), 'x'), 7 * 20);
    const std::string whole = make(80).ToText(true, '[', '|', ']');
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 'x'), 80 * 20);
}

TEST(MacroProcessor, ScratchOutputNeverHoldsMoreThan64Lines) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    mp.SetOutput(&mp.ScratchOutput());
    for (int i = 0; i < 64; ++i) {
        mp.AppendOutput("x");
    }
    EXPECT_EQ(mp.ScratchOutput().size(), 64u);
    // The 65th line finds the buffer full and leaves it empty, so this line is not kept either.
    mp.AppendOutput("x");
    EXPECT_TRUE(mp.ScratchOutput().empty());
}

TEST(MacroText, RealToMacroText) {
    struct Row {
        const char* name;
        double value;
        const char* expected;
    };
    // Twelve decimals are enough for a third, but would show 1e-13 as zero, hence its exponent
    // form.
    const Row rows[] = {
        {"integral", 10.0, "10"},
        {"negative", -2.5, "-2.5"},
        {"twelve_decimals", 1.0 / 3, "0.333333333333"},
        {"trailing_zeros", 3.5, "3.5"},
        {"tiny", 1e-13, "1e-13"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RealToMacroText(row.value), row.expected);
    }
    EXPECT_EQ(DoublePercentSigns("a%b"), "a%%b");
    EXPECT_EQ(FormatPackedListForDisplay(Open + "a" + Sep + Open + "b" + Sep + "c" + Close + Close,
                                         false),
              "[a,[b,c]]");
    // An unclosed nested list is left out; lists nest as deeply as the value is long.
    EXPECT_EQ(FormatPackedListForDisplay(Open + "a" + Sep + Open + "b" + Close, false), "[a,]");
    // A formatter that called itself once for each level could run out of stack at this depth.
    const int deep = 100000;
    EXPECT_EQ(
        FormatPackedListForDisplay(std::string(deep, Open[0]) + std::string(deep, Close[0]), false),
        std::string(deep, '[') + std::string(deep, ']'));
    // A break follows a comma after more than 128 characters, unless the comma lies 16 or
    // fewer characters before the closing code.
    const std::string head(130, 'a');
    // With sixteen b's the closing code stands 17 characters after the comma and the break is
    // made; with fifteen it stands 16 after it and the line stays whole.
    EXPECT_EQ(FormatPackedListForDisplay(Open + head + Sep + std::string(16, 'b') + Close, true),
              "[" + head + ",\r\n  " + std::string(16, 'b') + "]");
    EXPECT_EQ(FormatPackedListForDisplay(Open + head + Sep + std::string(15, 'b') + Close, true),
              "[" + head + "," + std::string(15, 'b') + "]");
}

// Plain integers take a short path; every other text must read as the general checks read it.
TEST(MacroText, MpParseRealReadsIntegersAndRealsAlike) {
    struct Row {
        const char* text;
        std::optional<double> expected;
    };
    // The whole text must be one finite decimal number. A leading blank or plus is accepted;
    // trailing letters, inner blanks, hexadecimal, infinity and the overflowing 1e999 give no
    // value.
    const Row rows[] = {
        {"0", 0.0},
        {"4096", 4096.0},
        {"-17", -17.0},
        {"999999999999999", 999999999999999.0},   // 15 digits
        {"1234567890123456", 1234567890123456.0}, // 16 digits: the general reading
        {"-999999999999999", -999999999999999.0},
        {" 12", 12.0},
        {"+5", 5.0},
        {"1.5", 1.5},
        {"1e3", 1000.0},
        {"-2.5e-1", -0.25},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MpParseReal(row.text), row.expected);
    }
    // A negative zero keeps its sign as the general reading keeps it.
    const auto zero = MpParseReal("-0");
    ASSERT_TRUE(zero.has_value());
    // Negative and positive zero compare equal, so only the sign bit can tell them apart.
    EXPECT_TRUE(std::signbit(*zero));
}

TEST(MacroProcessor, GetSymbolValueOfASymbolAListAndNothing) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    TListTable bean;
    mp.SetPrgLists(&bean);
    mp.DefineGlobal("Sym", "v");
    mp.AddToGlobalList("L", "a");
    mp.AddToGlobalList("L", "b");
    // Put straight into the attached table, so this row finds its list there and not among the
    // global ones.
    bean.Add("Empty", MakeListInfo(0, {}));
    struct TRow {
        std::string name;
        std::string lookup;
        bool found;
        std::string value;
    };
    const std::vector<TRow> rows = {
        {"symbol", "Sym", true, "v"},
        {"list", "L", true, Open + "a" + Sep + "b" + Close},
        {"empty_list", "Empty", true, Open + Close},
        {"nothing", "None", false, "None"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // GetSymbolValue replaces the name it is given with the value, so each row passes a copy.
        // When nothing is found the name stays as it was.
        std::string name = row.lookup;
        EXPECT_EQ(mp.GetSymbolValue(name), row.found);
        EXPECT_EQ(name, row.value);
    }
    // The table is declared after the processor and is destroyed before it, so the processor lets
    // go of its lists first.
    mp.ClearCurrentLists();
}

TEST(MacroProcessor, ScratchScopeHidesAndRestoresTheGlobalTables) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    mp.DefineGlobal("Kept", "1");
    mp.AddToGlobalList("KeptList", "x");
    mp.PopScratchSymbols(); // no scope: nothing
    mp.PushScratchSymbols();
    // Because the second push opens nothing, the single pop below already closes the scope.
    mp.PushScratchSymbols(); // scopes do not nest
    EXPECT_FALSE(mp.SymbolValue("Kept"));
    EXPECT_EQ(mp.FindList("KeptList"), nullptr);
    EXPECT_TRUE(mp.GlobalSymbols().Sorted());
    mp.DefineGlobal("Scratch", "2");
    mp.AddToGlobalList("ScratchList", "y");
    mp.PopScratchSymbols();
    EXPECT_FALSE(mp.ScratchScopeOpen());
    EXPECT_EQ(mp.SymbolValue("Kept"), "1");
    EXPECT_FALSE(mp.SymbolValue("Scratch"));
    EXPECT_NE(mp.FindList("KeptList"), nullptr);
    EXPECT_EQ(mp.FindList("ScratchList"), nullptr);
    // A surplus pop must not exchange the tables again, or Kept would vanish.
    mp.PopScratchSymbols();
    EXPECT_EQ(mp.SymbolValue("Kept"), "1");
}

TEST(MacroProcessor, RememberedErrorsAreCopiedAndCleared) {
    TRecordingMacroOwner owner;
    TMacroProcessor mp(owner);
    mp.SetDriverExtension("never@:rmbr_all");
    // Under this driver extension errors are remembered and the owner hears nothing. The calls
    // with 0 and 5 are kept and the one with 2 is dropped; the newest goes in front.
    mp.ReportError(0, false, "first");
    mp.ReportError(5, false, "second");
    mp.ReportError(2, false, "dropped");
    // Taken by value before the clearing, so the texts must survive it.
    const TTextLines copy = mp.CopyRememberedErrors();
    mp.ClearRememberedErrors();
    EXPECT_EQ(copy, (TTextLines{"Error=second", "Error=first"}));
    EXPECT_TRUE(mp.RememberedErrors().empty());
    EXPECT_TRUE(owner.messages.empty());
}

} // namespace
} // namespace ds
