/*
 * Checks the yes/no, date and time items through their values, saved text, mouse and key actions
 * and the symbols they define, and then the date text functions beneath them. The item tests that
 * read symbols or the current time build a TSymbolsEnv first, which fixes the clock and gives the
 * macro processor a symbol list to fill. Items are then set up on a TInspList tied to that status
 * record, makeDefines writes the symbols, and Symbols() returns them as a map to compare. The last
 * tests need no environment, as they call the conversions directly.
 */
#include "items/bool_date_items.h"

#include "items/date_time_text.h"

#include "foundation/number_conv.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "items_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace ds {
namespace {

using test::Joined;
using test::Lines;
using test::TItemsEnv;

// Whole days plus a fraction of a day: 29 February 2024 is day 45351 and 13:05:09 is 47109 of
// 86400 seconds, so the result is about 45351.545. A leap day with an afternoon time and one-digit
// minutes and seconds exercises the calendar, the 12-hour forms and the zero padding at once.
double FixedNow() {
    return EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0);
}

// A status record whose macro processor collects the symbols of a bean in its own list, as the
// generator sets it up before the items define their symbols.
class TSymbolsEnv {
public:
    TSymbolsEnv() {
        // The source is a global setting, so the destructor puts it back to null; otherwise later
        // tests would go on reading the fixed time.
        SetItemDateTimeSource(&FixedNow);
        m_env.Status().MacroProcessor->SetPrgDefines(&m_symbols);
        test::AddEnumSpec("YesNo", {"yes", "no"});
    }
    ~TSymbolsEnv() { SetItemDateTimeSource(nullptr); }

    [[nodiscard]] TKS_Sts& Status() const { return m_env.Status(); }
    // Every defined symbol with its value.
    [[nodiscard]] std::map<std::string, std::string> Symbols() const {
        std::map<std::string, std::string> out;
        for (int i = 0; i < m_symbols.Count(); ++i) {
            // emplace keeps the first value of a repeated name, so a symbol defined twice would
            // not show up as a difference here.
            out.emplace(std::string(m_symbols.Name(i)), std::string(m_symbols.Value(i)));
        }
        return out;
    }

private:
    // The record's processor refers to the symbol list, so the list outlives the record.
    TSymbolList m_symbols;
    TItemsEnv m_env;
};

TEST(BoolItem, DefaultValueStandsForAMissingIndexAndSavingKeepsTheValue) {
    TSymbolsEnv env;
    TInspList list(&env.Status());
    TBoolItem item(&list);
    EXPECT_EQ(item.imageIndex(), 10);
    EXPECT_FALSE(item.getEditLine());
    item.setDefaultValue(true);
    // No value has been set yet, so the answer comes from the default alone.
    EXPECT_TRUE(item.isTrue());
    item.setTypeSpecName("YesNo");
    item.setValue(true);
    EXPECT_EQ(item.index(), 0);
    item.setValue(false);
    TLines saved;
    item.saveItem(saved);
    // The default was set to true above, yet No is written: saving puts the current value into
    // DefaultValue, and that is how the reloaded item comes back false.
    EXPECT_NE(Joined(saved).find("DefaultValue=No\n"), std::string::npos);
    TBoolItem reloaded(&list);
    int cursor = 0;
    reloaded.loadItem(saved, cursor);
    EXPECT_FALSE(reloaded.isTrue());
}

TEST(BoolItem, ToggleOrPopupAndExplicitSettings) {
    TSymbolsEnv env;
    TInspList list(&env.Status());
    TBoolItem item(&list);
    item.setTypeSpecName("YesNo");
    item.setValue(true);
    // Button1 flips the value, while AltDown moves to false and AltUp to true. A move that changes
    // nothing returns 0 instead of ValueChanged.
    EXPECT_EQ(item.action(nullptr, TActionCode::Button1, 0, 0), TActionResult::ValueChanged);
    EXPECT_FALSE(item.isTrue());
    EXPECT_EQ(item.action(nullptr, TActionCode::AltDown, 0, 0), 0) << "already false";
    EXPECT_EQ(item.action(nullptr, TActionCode::AltUp, 0, 0), TActionResult::ValueChanged);
    item.setPopup(true);
    EXPECT_EQ(item.imageIndex(), 0);
    EXPECT_EQ(item.action(nullptr, TActionCode::Button1, 0, 0), TActionResult::Handled)
        << "the list opens instead of a toggle";
    EXPECT_TRUE(item.isTrue());
    test::AddEnumSpec("One", {"only"});
    // A yes/no item needs a line for each of its two values, so a type with a single line is
    // refused by an exception.
    EXPECT_THROW(item.setTypeSpecName("One"), std::runtime_error);
}

TEST(BoolItem, StateValueOverridesTheIndex) {
    TSymbolsEnv env;
    TInspList list(&env.Status());
    TBoolItem item(&list);
    item.setTypeSpecName("YesNo");
    TLines state;
    item.setValue(true);
    item.saveState(state);
    EXPECT_EQ(Joined(state), "ReadOnly=No\nIndex=0\nValue=Yes\n");
    int cursor = 0;
    // The item still stands at index 0, true, and this text has no Index line, so the Value line
    // alone must turn it to false.
    item.loadState(Lines("ReadOnly=No\nValue=No\n"), cursor);
    EXPECT_FALSE(item.isTrue());
}

TEST(BoolItem, TrueDefinesAnEmptySymbolAndFalseNothing) {
    TSymbolsEnv env;
    TInspList list(&env.Status());
    // The list takes ownership through the unique_ptr and Add returns the position, from which the
    // raw pointer is fetched; it is valid only while the list lives.
    auto* on = static_cast<TBoolItem*>(list.GetItem(list.Add(std::make_unique<TBoolItem>(&list))));
    auto* off = static_cast<TBoolItem*>(list.GetItem(list.Add(std::make_unique<TBoolItem>(&list))));
    auto* named =
        static_cast<TBoolItem*>(list.GetItem(list.Add(std::make_unique<TBoolItem>(&list))));
    for (TBoolItem* item : {on, off, named}) {
        item->setTypeSpecName("YesNo");
    }
    on->setSymbol("UseIrq");
    on->setValue(true);
    off->setSymbol("UseDma");
    off->setValue(false);
    named->setSymbol("Mode");
    // With this switched off the symbol carries the text of the value, so even a false item
    // defines one: Mode becomes "no". The other two items show the default way, where the mere
    // presence of the symbol means true.
    named->setGetTextValueIndex(false);
    named->setValue(false);
    list.MakeDefines();
    const std::map<std::string, std::string> expected = {{"UseIrq", ""}, {"Mode", "no"}};
    EXPECT_EQ(env.Symbols(), expected);
}

TEST(DateItem, DefinesItsPartsWithOrWithoutPrefix) {
    TSymbolsEnv env;
    TInspList list(&env.Status());
    auto* date =
        static_cast<TDateItem*>(list.GetItem(list.Add(std::make_unique<TDateItem>(&list))));
    date->setSymbol("Built");
    date->makeDefines();
    // The symbol's own name becomes the prefix of each part. Numbers have no leading zero, so the
    // month is "2" although the full text has "02", and the weekday counts from Sunday as 0, which
    // makes Thursday 4.
    const std::map<std::string, std::string> withPrefix = {{"Built", "29.02.2024"},
                                                           {"BuiltDay", "29"},
                                                           {"BuiltMonth", "2"},
                                                           {"BuiltMonthShort", "Feb"},
                                                           {"BuiltMonthLong", "February"},
                                                           {"BuiltYear", "2024"},
                                                           {"BuiltDayOfWeek", "4"},
                                                           {"BuiltDayOfWeekShort", "Thu"},
                                                           {"BuiltDayOfWeekLong", "Thursday"}};
    EXPECT_EQ(env.Symbols(), withPrefix);

    // A second environment has its own symbol list, so the symbols of the first date cannot mix
    // with these.
    TSymbolsEnv bare;
    TInspList other(&bare.Status());
    TDateItem hidden(&other);
    hidden.setSymbol("_Stamp");
    hidden.setDate(EncodeDate(2023, 1, 1));
    hidden.makeDefines();
    const auto symbols = bare.Symbols();
    EXPECT_EQ(symbols.at("_Stamp"), "01.01.2023");
    // The leading underscore in "_Stamp" drops the prefix: the full date keeps the whole name, but
    // the parts are plain "Day", "DayOfWeek" and so on. Two such items in one list would therefore
    // define the same part names.
    EXPECT_EQ(symbols.at("Day"), "1");
    EXPECT_EQ(symbols.at("DayOfWeek"), "0") << "1 January 2023 was a Sunday";
}

TEST(DateItem, RangeMovesDatesToTheNearerBound) {
    TSymbolsEnv env;
    TInspList list(&env.Status());
    TDateItem item(&list);
    EXPECT_EQ(item.date(), FixedNow());
    item.setMinDate(EncodeDate(2024, 1, 1));
    item.setMaxDate(EncodeDate(2024, 1, 31));
    // 15 February lies past the upper bound, so the item takes 31 January and beeps once. The beep
    // count runs on through the test.
    item.setText("15.02.2024");
    EXPECT_EQ(item.getText(), "31.01.2024");
    EXPECT_EQ(test::BeepCount(), 1);
    item.setText("31.02.2024");
    EXPECT_EQ(test::BeepCount(), 2) << "not a date";
    // The step starts from 31 January, which shows that the refused "31.02.2024" left the date as
    // it was.
    EXPECT_EQ(item.action(nullptr, TActionCode::AltLeft, 0, 0), TActionResult::ValueChanged);
    EXPECT_EQ(item.getText(), "30.01.2024");
    // Text that is no date beeps and leaves the old bound in force.
    item.setMinDateValue("tomorrow");
    EXPECT_EQ(test::BeepCount(), 3);
    EXPECT_EQ(item.minDateValue(), "01.01.2024");
}

TEST(TimeItem, FormatsAndDefinesHourMinuteSecondOnly) {
    TSymbolsEnv env;
    TInspList list(&env.Status());
    TTimeItem item(&list);
    item.setSymbol("At");
    struct TRow {
        std::string name;
        TTimeFormat format;
        std::string text;
    };
    const std::vector<TRow> rows = {
        {"pc_long", TTimeFormat::BY_COMPUTER_LONG, "13:05:09"},
        {"pc_short", TTimeFormat::BY_COMPUTER_SHORT, "13:05"},
        {"hh_mm_ss_100", TTimeFormat::HH_MM_SS_100, "13:05:09:000"},
        {"twelve_hour", TTimeFormat::T12_MM, "01:05 pm"},
        {"twelve_hour_seconds", TTimeFormat::T12_MM_SS, "01:05:09 pm"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        item.setTimeFormat(row.format);
        EXPECT_EQ(item.getText(), row.text);
    }
    // The format of the last row is still set, so the typed time comes back with seconds and a
    // padded hour.
    item.setText("7:30 am");
    EXPECT_EQ(item.getText(), "07:30:00 am");
    item.makeDefines();
    // Unlike a date, a time defines no symbol under its bare name "At". The hour is 7, without
    // padding, although the text shows "07".
    const std::map<std::string, std::string> expected = {
        {"AtHour", "7"}, {"AtMin", "30"}, {"AtSec", "0"}};
    EXPECT_EQ(env.Symbols(), expected);
}

TEST(DateItem, BadNumbersInDateAndTimeDefinitionsNameTheirLine) {
    TItemsEnv env;
    struct TRow {
        std::string name;
        std::string definition;
        std::string reported;
    };
    const std::vector<TRow> rows = {
        {"date", "Type=TDateItem\nName=Built\nDate=45000\nMinDate=x\nMaxDate=1e",
         "line 6: Bad number in MinDate of item Built\nline 7: Bad number in MaxDate of item "
         "Built"},
        {"time", "Type=TTimeItem\nName=At\nTime=oops\nMinTime=0\nMaxTime=?",
         "line 5: Bad number in Time of item At\nline 7: Bad number in MaxTime of item At"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto list = test::LoadList(
            env.Status(), "PropertyCount=1\n[Property]\n" + row.definition + "\n[EndOfProperty]\n",
            row.name + ".bean");
        // Bad numbers are reported but do not cost the item its place in the list.
        EXPECT_EQ(list->GetCount(), 1);
        std::string reported;
        for (const std::string& entry : env.Reported()) {
            // Both rows share one environment, so only entries that start with this row's file
            // name are taken. Each is cut from "line" on and joined with line breaks.
            if (entry.rfind(row.name + ".bean: ", 0) == 0) {
                reported += (reported.empty() ? "" : "\n") + entry.substr(entry.find("line"));
            }
        }
        EXPECT_EQ(reported, row.reported);
    }
}

TEST(DateTimeText, DaysCountFromTheEndOf1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    // 30 December 1899 is day 0 and 31 December day 1, so New Year 1900 is day 2.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(DayOfWeek(0), 6) << "30 December 1899 was a Saturday";
    EXPECT_EQ(FormatDateTime("dddddd", EncodeDate(2000, 3, 1)), "Wednesday, 1 March 2000");
    EXPECT_EQ(FormatDateTime("yyyy", 1e300), "9999") << "broken values stay in the calendar";
    EXPECT_FALSE(ParseTime("24:00").has_value());
}

// One calendar: a date file text ("d.m.yyyy") and a date typed into an item give the same day,
// or no date, for every four-digit year. (Their separators and two-digit years differ on purpose.)
TEST(DateTimeText, FileDatesAndTypedDatesShareTheCalendar) {
    struct TRow {
        const char* name;
        const char* text;
        std::optional<double> serial;
    };
    const TRow rows[] = {
        {"leap_century", "29.02.2000", 36585},
        {"century_not_leap", "29.02.1900", std::nullopt},
        {"leap_year", "29.2.2024", 45351},
        {"not_leap_year", "29.2.2023", std::nullopt},
        {"thirty_day_month", "31.04.2024", std::nullopt},
        {"month_end", "30.04.2024", 45412},
        {"last_day", "31.12.9999", 2958465},
        {"day_zero", "0.1.2000", std::nullopt},
        {"month_thirteen", "1.13.2000", std::nullopt},
        {"blanks_around", " 31.12.2005 ", 38717},
        {"word", "maybe", std::nullopt},
        {"hex_day", "0x1.1.2000", std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseShortDate(row.text), row.serial);
        // The two parsers report a missing date differently, one by an empty optional and the
        // other by -1, so value_or(-1) lets a single column serve both.
        EXPECT_EQ(StrToDateDMY(row.text), row.serial.value_or(-1));
    }
}

} // namespace
} // namespace ds
