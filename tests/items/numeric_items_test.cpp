/*
 * Checks how integer and real items turn text into values and back, keep values within their
 * range, and load, save and describe themselves. IntToRadixStr is tested alone first, since its
 * digit widths reappear in the item texts and range hints. The item tests build the item directly
 * on a list that lives in a TItemsEnv, whose beep counter shows whether an input was corrected or
 * refused. A maximum below the minimum, such as the default -1 with 0, stands for no upper bound.
 */
#include "items/numeric_items.h"

#include "items_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace ds {
namespace {

using test::Joined;
using test::Lines;
using test::TItemsEnv;

TEST(IntToRadixStr, WidthsFollowTheRange) {
    struct TRow {
        std::string name;
        TIntgBase radix;
        std::int64_t max;
        std::int64_t min;
        std::int64_t value;
        std::string text;
    };
    constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
    // Hex width comes from certain maxima: 255 and 256 pad to two digits, 4095 to three, 65536 to
    // four, while 1000 gets no padding. Binary takes the width from the range, or eight digits
    // without one, and a wider value is not cut: 9 with a maximum of 3 gives "1001". Octal and
    // decimal are not padded. A minus sign stands before the padded digits, so -10 is "-0A". The
    // lowest 64-bit value has no positive counterpart and comes out as 8000000000000000 without a
    // sign.
    const std::vector<TRow> rows = {
        {"hex_byte_range", TIntgBase::radix16, 255, 0, 10, "0A"},
        {"hex_256", TIntgBase::radix16, 256, 0, 10, "0A"},
        {"hex_4095", TIntgBase::radix16, 4095, 0, 10, "00A"},
        {"hex_word", TIntgBase::radix16, 65536, 0, 10, "000A"},
        {"hex_long", TIntgBase::radix16, 4294967295LL, 0, 10, "0000000A"},
        {"hex_long_plus_one", TIntgBase::radix16, 4294967296LL, 0, 10, "0000000A"},
        {"hex_other_max", TIntgBase::radix16, 1000, 0, 10, "A"},
        {"hex_no_range", TIntgBase::radix16, -1, 0, 10, "A"},
        {"hex_negative", TIntgBase::radix16, 255, -255, -10, "-0A"},
        {"hex_most_negative", TIntgBase::radix16, -1, 0, Min64, "8000000000000000"},
        {"bin_byte_range", TIntgBase::radix2, 255, 0, 5, "00000101"},
        {"bin_signed_range_negative", TIntgBase::radix2, 7, -8, -3, "-011"},
        {"bin_signed_range_positive", TIntgBase::radix2, 7, -8, 5, "101"},
        {"bin_no_range", TIntgBase::radix2, -1, 0, 5, "00000101"},
        {"bin_value_wider_than_range", TIntgBase::radix2, 3, 0, 9, "1001"},
        {"oct", TIntgBase::radix8, 255, 0, 8, "10"},
        {"oct_negative", TIntgBase::radix8, 255, -10, -8, "-10"},
        {"dec", TIntgBase::radix10, 255, 0, -42, "-42"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IntToRadixStr(row.radix, row.max, row.min, row.value), row.text);
    }
}

TEST(IntgItem, TextsInEveryPrefixAndRadixSetTheValue) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TIntgItem item(&list);
    item.setEnabledRadix(
        TIntgBases{TIntgBase::radix2, TIntgBase::radix8, TIntgBase::radix10, TIntgBase::radix16});
    item.setValueRadix(TIntgBase::radix16);
    struct TRow {
        std::string name;
        std::string text;
        std::int64_t value;
        int beeps;
    };
    // The rows share one item and must stay in this order, because a refused text leaves the value
    // of the row before: "Q:1", "D:1A" and the empty text all keep the 12 set by " D:12 ". "D:-5"
    // is readable but below the minimum, so it is raised to 0 with a beep. The last text has 17
    // hex digits, 68 bits, which is too much for a 64-bit value. "1F" without a prefix is read in
    // the current radix, here hex.
    const std::vector<TRow> rows = {
        {"colon_upper", "H:1F", 31, 0},
        {"colon_lower", "h:1f", 31, 0},
        {"zero_x", "0x1F", 31, 0},
        {"dollar", "$1F", 31, 0},
        {"current_radix", "1F", 31, 0},
        {"binary", "B:101", 5, 0},
        {"octal", "o:17", 15, 0},
        {"decimal", " D:12 ", 12, 0},
        {"unknown_letter", "Q:1", 12, 1},
        {"bad_digit", "D:1A", 12, 1},
        {"empty", "", 12, 1},
        {"negative_into_range", "D:-5", 0, 1},
        {"too_big", "H:FFFFFFFFFFFFFFFFF", 0, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::BeepCount() = 0;
        item.setText(row.text);
        EXPECT_EQ(item.value(), row.value);
        EXPECT_EQ(test::BeepCount(), row.beeps);
    }
}

TEST(IntgItem, NewItemHasNoUpperBoundAndRangeErrorsWhenNotCorrected) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TIntgItem item(&list);
    item.setValue(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(item.value(), std::numeric_limits<std::int64_t>::max());
    // The lower bound of 0 holds even though there is no upper one.
    item.setValue(-1);
    EXPECT_EQ(item.value(), 0);
    // With correction switched off, a value above the maximum is answered by an error text from
    // check().
    item.setChangeValueIntoRange(false);
    item.setMaxValue(10);
    item.setValue(20);
    item.check();
    EXPECT_EQ(item.errorText(), "Value is out of admissible range");
}

TEST(IntgItem, RadixButtonCyclesEnabledRadixesAndKeepsBit0x40) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TIntgItem item(&list);
    // -65 is -1 with bit 0x40 cleared, so "no image" also leaves that bit free.
    EXPECT_EQ(item.imageIndex(), -65) << "one radix: no button";
    EXPECT_EQ(item.action(nullptr, TActionCode::AltUp, 0, 0), 0);
    TIntgBases bases;
    bases.Include(TIntgBase::radix10);
    bases.Include(TIntgBase::radix16);
    item.setEnabledRadix(bases);
    EXPECT_EQ(item.imageIndex(), 4);
    // Bit 0x40 is set by the caller and must survive the radix change: 4 | 0x40 becomes 5 | 0x40,
    // with only the image number replaced.
    item.setImageIndex(4 | 0x40);
    EXPECT_EQ(item.action(nullptr, TActionCode::AltUp, 0, 0), TActionResult::Changed);
    EXPECT_EQ(item.valueRadix(), TIntgBase::radix16);
    EXPECT_EQ(item.imageIndex(), 5 | 0x40);
    item.setReadOnly(true);
    // The radix affects how the value is shown and not the value itself, so the button keeps
    // working on a read-only item. From hex the cycle wraps round to decimal.
    EXPECT_EQ(item.action_RO(nullptr, TActionCode::Button1, 0, 0), TActionResult::Changed);
    EXPECT_EQ(item.valueRadix(), TIntgBase::radix10);
}

// A default base outside the enabled set is replaced by an enabled one, so DEC with Bases=HEX
// gives hex. Loading does not clip the default either: 300 stays above the maximum of 255 and
// shows as 12C (1*256 + 2*16 + 12).
TEST(IntgItem, DefinitionWithOnlyHexFallsBackToHexAndStateWithoutBaseSelectsBin) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TIntgItem hexOnly(&list);
    int cursor = 0;
    hexOnly.loadItem(Lines("DefaultValue=300\nMinValue=0\nMaxValue=255\nBases=HEX\n"
                           "DefaultBase=DEC\n"),
                     cursor);
    EXPECT_EQ(hexOnly.valueRadix(), TIntgBase::radix16);
    EXPECT_EQ(hexOnly.imageIndex(), -65);
    EXPECT_EQ(hexOnly.value(), 300) << "the default is taken as written";
    EXPECT_EQ(hexOnly.getText(), "12C");

    TIntgItem both(&list);
    cursor = 0;
    both.loadItem(Lines("Bases=BIN, DEC\nDefaultBase=DEC\n"), cursor);
    cursor = 0;
    // The state names no base, so the search starts at BIN and not at the DefaultBase of the
    // definition. BIN is enabled here and replaces DEC.
    both.loadState(Lines("Value=5\n"), cursor);
    EXPECT_EQ(both.valueRadix(), TIntgBase::radix2);
    TIntgItem decHex(&list);
    cursor = 0;
    decHex.loadItem(Lines("Bases=DEC,HEX\n"), cursor);
    cursor = 0;
    decHex.loadState(Lines("Value=5\n"), cursor);
    EXPECT_EQ(decHex.valueRadix(), TIntgBase::radix10) << "the next enabled after BIN";
}

TEST(IntgItem, SavedDefinitionListsTheKeysInOrder) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TIntgItem item(&list);
    TLines lines;
    item.saveItem(lines);
    // Compared as one text, so key order, default values and the trailing comma after "DEC" are
    // all fixed. Changing any of them changes the saved definition format.
    EXPECT_EQ(Joined(lines), "Type=TIntgItem\nName=\nSymbol=\nTypeSpec=\nHint=\nItemLevel=BASIC\n"
                             "EditLine=Yes\nDefaultValue=0\nMinValue=0\nMaxValue=-1\nBases=DEC,\n"
                             "DefaultBase=DEC\nExtraHintEnabled=No\nChangeValueIntoRange=Yes\n"
                             "RuntimeProperty=No\n");
}

TEST(IntgItem, HintShowsTheRangeInTheCurrentRadix) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TIntgItem item(&list);
    item.setHint("Divider");
    item.setExtraHintEnabled(true);
    item.setMaxValue(255);
    // Enabling only hex also moves the current radix there, which is why the bounds appear as 00
    // and FF, two digits wide for a maximum of 255.
    item.setEnabledRadix(TIntgBases{TIntgBase::radix16});
    bool html = false;
    EXPECT_EQ(item.getShowHint(html), "Divider.\rAdmissible range for this item: from 00 to FF");
    // Minimum and maximum are now equal, and the hint names a single value in place of a range.
    item.setMinValue(255);
    html = true;
    EXPECT_EQ(item.getShowHint(html), "Divider.<BR/>Admissible value for this item: FF");
}

TEST(IntgItem, EditKeysAreFiltered) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TIntgItem item(&list);
    struct TRow {
        std::string name;
        char key;
        char result;
    };
    // A refused key becomes 0. Hex digits pass in upper case even while the item is decimal,
    // because a prefix typed earlier may make them valid; "h" is raised to "H" and "X" lowered to
    // "x". Code 22 is Ctrl+V and must pass for pasting to work.
    const std::vector<TRow> rows = {{"digit", '7', '7'},       {"hex_lower", 'b', 'B'},
                                    {"prefix_h", 'h', 'H'},    {"x_upper", 'X', 'x'},
                                    {"minus_refused", '-', 0}, {"letter_refused", 'z', 0},
                                    {"paste", 22, 22},         {"colon", ':', ':'}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        char key = row.key;
        item.editKeyPressed("", 0, key);
        EXPECT_EQ(key, row.result);
    }
    // The minus sign is accepted once the minimum is negative.
    item.setMinValue(-5);
    char minus = '-';
    item.editKeyPressed("", 0, minus);
    EXPECT_EQ(minus, '-');
}

TEST(RealItem, ValueIsKeptInRangeAndTextsTrimmed) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TRealItem item(&list);
    item.setMaxValue(10);
    item.setValue(12.5);
    EXPECT_EQ(item.getValue(), 10.0);
    EXPECT_EQ(test::BeepCount(), 1);
    EXPECT_EQ(item.getText(), "10.0");
    item.setText("2.125");
    EXPECT_EQ(item.getText(), "2.125");
    // A comma is no decimal separator here, so the text is refused and 2.125 stays. The beep count
    // is not reset in this test, hence 2.
    item.setText("3,5");
    EXPECT_EQ(item.getValue(), 2.125);
    EXPECT_EQ(test::BeepCount(), 2);
    // A maximum of -1 lifts the upper limit, so 1e8 is kept. getText then shows all six decimals,
    // while getTextValue gives the plain number.
    item.setMaxValue(-1);
    item.setValue(1e8);
    EXPECT_EQ(item.getText(), "100000000.000000");
    EXPECT_EQ(item.getTextValue(), "100000000");
}

} // namespace
} // namespace ds
