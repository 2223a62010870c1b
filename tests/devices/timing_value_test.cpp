/*
 * Checks how timing texts such as "10 us" are split into value and unit, evaluated to a number in
 * the base unit of their kind, and formatted back. Parsing yields the texts and an error message,
 * evaluation fills a timing record with kind and value, and formatting picks a unit by the size of
 * the number. Mostly the cases are table rows traced by name, and the messages are compared word
 * for word, so a changed wording fails here too.
 */
#include "devices/timing_value.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ds {
namespace {

// Turns a call into its error text so that it can be compared in one expectation. An exception
// that is not a runtime_error passes through and fails the test.
std::string ErrorOf(const auto& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

const std::string Us(MicroSeconds);
// Built from Us and so must stay below it: within one source file such objects are initialised in
// the order they are defined.
const std::string TimeUnits = "known units are: \"" + Us + "\", \"ms\", \"sec\"";

TEST(TimingValue, ParsesAndChecksValueTexts) {
    const TUnitTypes time{TUnitType::unitTIME};
    const TUnitTypes timePercent{TUnitType::unitTIME, TUnitType::unitPRCNT};
    struct Row {
        const char* name;
        std::string text;
        // An empty set does not refuse everything: "4 ticks" passes with it.
        TUnitTypes allowed;
        // Lets "%" through although the allowed kinds do not include percent.
        bool percentByReference;
        // Stands in for a unit the text leaves out. When it is empty too, "10" is refused with the
        // missing unit message.
        const char* defaultUnit;
        std::string value;
        std::string unit;
        // Empty for an accepted text. An empty input is accepted as well and gives empty value and
        // unit.
        std::string error;
    };
    const Row rows[] = {
        {"no_blank", "10us", time, false, "", "10", Us, ""},
        {"utf8_micro", "10 " + Us, time, false, "", "10", Us, ""},
        {"legacy_micro", "10 \xB5s", time, false, "", "10", Us, ""},
        {"baud_alias", "10 Bd", TUnitTypes{TUnitType::unitBAUD}, false, "", "10", "baud", ""},
        {"default_unit", "10", time, false, "ms", "10", "ms", ""},
        {"seconds_alias", " 2.5\ts ", time, false, "", "2.5", "sec", ""},
        {"min_is_read", "3 min", time, false, "", "3", "min", ""},
        {"empty_text", "", time, false, "", "", "", ""},
        {"comma_refused", "1,5 ms", time, false, "", "1", "",
         "Incorrect format of value, input format is <value> <unit>, " + TimeUnits},
        {"missing_unit", "10", time, false, "", "10", "",
         "Missing unit, input format is <value> <unit>, " + TimeUnits},
        {"unit_of_wrong_kind", "10 Hz", time, false, "", "10", "Hz",
         "Error in unit type, " + TimeUnits},
        {"unit_case_matters", "10 MS", time, false, "", "10", "MS",
         "Error in unit type, " + TimeUnits},
        {"alias_rewritten_when_refused", "10 kbs", time, false, "", "10", "kbit/s",
         "Error in unit type, " + TimeUnits},
        {"no_value", "ms", time, false, "", "", "ms", "No value, input format is <value> <unit>"},
        {"empty_kinds_allow_ticks", "4 ticks", TUnitTypes(), false, "", "4", "ticks", ""},
        {"percent_not_allowed", "50 %", time, false, "", "50", "%",
         "Can't use \"%\" as unit for this value"},
        {"percent_by_reference", "50 %", time, true, "", "50", "%", ""},
        {"percent_kind", "50%", timePercent, false, "", "50", "%", ""},
        {"percent_above_100", "120 %", timePercent, false, "", "120", "%",
         "Value above 100% is invalid"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TParsedTimingValue p =
            ParseTimingValue(row.text, row.percentByReference, row.allowed, row.defaultUnit);
        // A refused text still reports what was read: "1,5 ms" stops at the comma with value "1",
        // and "10 kbs" returns its unit already rewritten to "kbit/s".
        EXPECT_EQ(p.ValueText, row.value);
        EXPECT_EQ(p.UnitText, row.unit);
        EXPECT_EQ(p.Error, row.error);
    }
}

TEST(TimingValue, ListsTheKnownUnitsOfTheAllowedKinds) {
    // "min" is understood by the parser but is not among the units listed to the user.
    EXPECT_EQ(KnownUnitsText(TUnitTypes{TUnitType::unitTIME}), TimeUnits);
    EXPECT_EQ(KnownUnitsText(TUnitTypes(0x3F)),
              "known units are: \"baud\", \"" + Us +
                  "\", \"ms\", \"sec\", \"Hz\", \"kHz\", \"MHz\", \"ticks\", \"bit/s\", "
                  "\"kbit/s\"");
    // The percent kind adds no unit, which leaves just the lead-in with its trailing blank.
    EXPECT_EQ(KnownUnitsText(TUnitTypes{TUnitType::unitPRCNT}), "known units are: ");
}

TEST(TimingValue, TellsTheKindOfAUnit) {
    struct Row {
        const char* name;
        std::string unit;
        TUnitType expected;
    };
    const Row rows[] = {
        {"ticks", "ticks", TUnitType::unitTICKS},   {"khz", "kHz", TUnitType::unitFREQ},
        {"bd", "Bd", TUnitType::unitBAUD},          {"kbits", "kbits", TUnitType::unitBITS},
        {"percent", "%", TUnitType::unitPRCNT},     {"us_alias", "us", TUnitType::unitTIME},
        {"micro", Us, TUnitType::unitTIME},         {"min", "min", TUnitType::unitTIME},
        {"unknown", "parsec", TUnitType::unitBAUD}, {"case", "Ms", TUnitType::unitBAUD},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second argument is the answer for a text that names no unit. "parsec" and "Ms" fall
        // back to it, the latter because letter case counts.
        EXPECT_EQ(UnitTypeOfText(row.unit, TUnitType::unitBAUD), row.expected);
    }
    EXPECT_EQ(UnitTypeToRecKind(TUnitType::unitTICKS), 2);
    EXPECT_EQ(UnitTypeToRecKind(TUnitType::unitTIME), 0);
    EXPECT_EQ(UnitTypeToRecKind(TUnitType::unitFREQ), 1);
    EXPECT_EQ(UnitTypeToRecKind(TUnitType::unitPRCNT), 5);
    EXPECT_EQ(UnitTypeName(TUnitType::unitFREQ), "freq");
}

TEST(TimingValue, EvaluatesRecordsToTheBaseUnit) {
    const TUnitTypes all(0x1F);
    struct Row {
        const char* name;
        std::string text;
        // A record that cannot be evaluated ends with kind 0 and value -1, so the error text has
        // to be looked at before the kind.
        std::uint8_t kind;
        double value;
        std::string error;
    };
    // The base units are microseconds, megahertz and single bits or bauds: 1.5 ms gives 1500, 2
    // min gives 2 * 60 * 1000000, and 2000 Hz gives 0.002.
    const Row rows[] = {
        {"ms", "1.5 ms", RecKindTime, 1500, ""},
        {"minutes", "2 min", RecKindTime, 120000000, ""},
        {"hz_to_mhz", "2000 Hz", RecKindFrequency, 0.002, ""},
        {"kbit", "9.6 kbit/s", RecKindBits, 9600, ""},
        {"baud", "9600 baud", RecKindBaud, 9600, ""},
        {"ticks", "7 ticks", RecKindTicks, 7, ""},
        {"bad_number", "1.2.3 ms", 0, -1, "Error in value, bad format"},
        {"empty", "", 0, -1, "No value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRec rec;
        rec.Text = row.text;
        EXPECT_EQ(EvaluateTimingRec(rec, all), row.error);
        EXPECT_EQ(rec.Kind, row.kind);
        EXPECT_DOUBLE_EQ(rec.Value, row.value);
    }
}

TEST(TimingValue, PercentTakesItsReferencesKind) {
    TTimingRec reference;
    reference.Kind = RecKindTime;
    reference.Value = 2000;
    TTimingRec rec;
    rec.Text = "50 %";
    // The record points to its reference, so a later evaluation sees the reference's new value.
    rec.Reference = &reference;
    EXPECT_EQ(EvaluateTimingRec(rec, TUnitTypes{TUnitType::unitTIME}), "");
    EXPECT_EQ(rec.Kind, RecKindTime);
    EXPECT_DOUBLE_EQ(rec.Value, 1000);

    // -1 marks a reference without a value. It is passed on as it is; taking half of it would give
    // -0.5, which no longer reads as that mark.
    reference.Value = -1;
    EXPECT_EQ(EvaluateTimingRec(rec, TUnitTypes{TUnitType::unitTIME}), "");
    EXPECT_EQ(rec.Value, -1);
}

TEST(TimingValue, RefusesUnknownUnitsInConversions) {
    TTimingRec rec;
    // Plain "us" is refused here, although UnitTypeOfText accepts it as a time unit.
    EXPECT_EQ(ErrorOf([&] { SetTimingRecValue(rec, "us", 1); }), "Unknown Jednotka");
    // Minutes have no factor of their own here, though EvaluateTimingRec converts them.
    EXPECT_EQ(ErrorOf([] { (void)UnitFactor("min", TUnitType::unitTIME, false); }), "Error");
    EXPECT_EQ(ErrorOf([] { (void)UnitFactor("%", TUnitType::unitPRCNT, false); }), "Error");
    // For baud the unit text does not matter and the factor is 1.
    EXPECT_EQ(UnitFactor("anything", TUnitType::unitBAUD, false), 1);
    EXPECT_EQ(UnitFactor("Hz", TUnitType::unitFREQ, true), 0.000001L);
    EXPECT_EQ(UnitFactor("sec", TUnitType::unitTIME, false), 1000000);
    EXPECT_EQ(ErrorOf([] { (void)UnitScaleFactor("min"); }), "Unknown unit");
    // Leads from the base unit to the named one: 9600 bit/s * 0.001 is 9.6 kbit/s.
    EXPECT_EQ(UnitScaleFactor("kbit/s"), 0.001L);
    EXPECT_EQ(ErrorOf([] { (void)FormatTimingValue(TUnitType::unitPRCNT, "%", "", 1); }),
              "Unknown unit type");
}

TEST(TimingValue, FormatsWithAUnitChosenBySize) {
    struct Row {
        const char* name;
        // Computed while the table is built, before any row name is traced, so an exception from a
        // formatter would not name its row.
        std::string got;
        std::string expected;
    };
    // A larger unit is taken only above 9999: 9999 stays in microseconds while 15000 becomes 15ms.
    // Fractions get three decimals. With 2 as first argument the digits are cut, not rounded, so
    // 12345.678 gives 12.345ms. Zero prints as 1 unless the second argument allows it.
    const Row rows[] = {
        {"ms", FormatTimeOrFrequency(0, false, 15000), "15ms"},
        {"sec", FormatTimeOrFrequency(0, false, 25000000), "25sec"},
        {"zero_as_one", FormatTimeOrFrequency(0, false, 0), "1" + Us},
        {"zero_allowed", FormatTimeOrFrequency(0, true, 0), "0" + Us},
        {"us_limit", FormatTimeOrFrequency(0, false, 9999), "9999" + Us},
        {"fraction", FormatTimeOrFrequency(0, false, 12.5), "12.500" + Us},
        {"cut_ms", FormatTimeOrFrequency(2, false, 12345.678), "12.345ms"},
        {"cut_us", FormatTimeOrFrequency(2, false, 1.23456), "1.234" + Us},
        {"kbit", FormatTimingValue(TUnitType::unitBITS, "", " ", 12000), "12 kbit/s"},
        {"bit", FormatTimingValue(TUnitType::unitBITS, "", " ", 9999), "9999 bit/s"},
        {"ticks_round", FormatTimingValue(TUnitType::unitTICKS, "", " ", 2.5), "2 ticks"},
        {"baud", FormatTimingValue(TUnitType::unitBAUD, "", "", 9600), "9600baud"},
        {"khz", FormatTimingValue(TUnitType::unitFREQ, "kHz", " ", 0.5), "500 kHz"},
        {"mhz", FormatFrequency(2.5), "2.500MHz"},
        {"hz", FormatFrequency(0.00048828125L), "488.281Hz"},
        {"between", FormatFrequency(0.032768), "32.768kHz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got, row.expected);
    }
}

TEST(TimingValue, CompactsValueTextsForIdentifiers) {
    // Blanks go, point and comma both become an underscore, and the micro sign in either encoding
    // becomes a plain "u".
    EXPECT_EQ(CompactValueText(" 1.5 ms "), "1_5ms");
    EXPECT_EQ(CompactValueText("2,5 " + Us), "2_5us");
    EXPECT_EQ(CompactValueText("3 \xB5s"), "3us");
}

} // namespace
} // namespace ds
