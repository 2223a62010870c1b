/*
 * Turns typed timing texts into numbers in a base unit and formats such numbers back into text.
 * ParseTimingValue splits a text and has NormalizeUnitText bring its unit to the canonical
 * spelling; EvaluateTimingRec passes the result through SetTimingRecValue into the record, or
 * scales a referenced record for a percentage. The formatting functions go the other way. The unit
 * vocabulary is spread over several tables and comparison chains here, so a new unit has to be
 * entered in each one that should know it. Nothing is kept between calls; all data travels in
 * arguments and results.
 */
#include "devices/timing_value.h"

#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

struct TUnitAlias {
    std::string_view alias;
    std::string_view unit;
};

// Replacement is done in a single pass, so each target on the right must itself be a canonical
// unit. The comparison is case sensitive: "Bd" is known, "bd" is not.
constexpr std::array<TUnitAlias, 9> UnitAliases{{
    {"Bd", "baud"},
    {"us", MicroSeconds},
    {"microsec", MicroSeconds},
    {"millisec", "ms"},
    {"s", "sec"},
    {"bs", "bit/s"},
    {"bits", "bit/s"},
    {"kbs", "kbit/s"},
    {"kbits", "kbit/s"},
}};

struct TUnitOfKind {
    std::string_view unit;
    TUnitType kind;
};

// The canonical units accepted on input, "min" included although it is never written.
constexpr std::array<TUnitOfKind, 12> CanonicalUnits{{
    {"baud", TUnitType::unitBAUD},
    {MicroSeconds, TUnitType::unitTIME},
    {"ms", TUnitType::unitTIME},
    {"sec", TUnitType::unitTIME},
    {"min", TUnitType::unitTIME},
    {"ticks", TUnitType::unitTICKS},
    {"Hz", TUnitType::unitFREQ},
    {"kHz", TUnitType::unitFREQ},
    {"MHz", TUnitType::unitFREQ},
    {"bit/s", TUnitType::unitBITS},
    {"kbit/s", TUnitType::unitBITS},
    {"%", TUnitType::unitPRCNT},
}};

constexpr std::string_view InputFormat = "input format is <value> <unit>";

// Digits are no unit characters, so the number and the unit of "10ms" come apart without a blank.
// "/" is needed for "bit/s".
bool IsUnitChar(char c) {
    return c == '%' || c == '/' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Collects the unit characters at i; both forms of "µ" become the program's form.
std::string CollectUnit(std::string_view text, std::size_t& i) {
    std::string unit;
    while (i < text.size()) {
        if (IsUnitChar(text[i])) {
            unit += text[i++];
        } else if (text.substr(i, MicroSign.size()) == MicroSign) {
            // substr shortens its length to what is left of the text, so the comparison above does
            // not read past the end when a single byte remains.
            unit += MicroSign;
            i += MicroSign.size();
        } else if (text[i] == LegacyMicroSign) {
            unit += MicroSign;
            ++i;
        } else {
            // i stays on the first character that is no part of a unit; ParseTimingValue reports a
            // format error if anything but blanks follows.
            break;
        }
    }
    return unit;
}

} // namespace

std::string_view UnitTypeName(TUnitType kind) noexcept {
    switch (kind) {
    case TUnitType::unitTICKS:
        return "ticks";
    case TUnitType::unitTIME:
        return "time";
    case TUnitType::unitFREQ:
        return "freq";
    case TUnitType::unitBAUD:
        return "baud";
    case TUnitType::unitBITS:
        return "bits";
    case TUnitType::unitPRCNT:
        return "percent";
    }
    // Reached only for a value cast from a number outside 0 to 5, as each enumerator returns
    // above.
    return "";
}

// The numberings have to be mapped case by case: time is ordinal 1 but record kind 0, and ticks
// are ordinal 0 but record kind 2. A value outside the enumeration counts as ticks.
std::uint8_t UnitTypeToRecKind(TUnitType kind) noexcept {
    switch (kind) {
    case TUnitType::unitTICKS:
        return RecKindTicks;
    case TUnitType::unitTIME:
        return RecKindTime;
    case TUnitType::unitFREQ:
        return RecKindFrequency;
    case TUnitType::unitBAUD:
        return RecKindBaud;
    case TUnitType::unitBITS:
        return RecKindBits;
    case TUnitType::unitPRCNT:
        return RecKindPercent;
    }
    return RecKindTicks;
}

// Value -1 marks a record without a value, which EvaluateTimingRec looks for in a reference.
// Reference is left as it was, so a reset record still points to the same base.
void InitTimingRec(TTimingRec& rec) {
    rec.Value = -1;
    rec.Text.clear();
    rec.Kind = 0;
}

// With "kbs" the first loop makes the unit "kbit/s", then the second finds its kind, unitBITS, to
// test against allowed. The caller's string keeps the replacement even when the answer is false.
// "%" passes because ParseTimingValue judges percentages separately through PercentError.
bool NormalizeUnitText(std::string& unit, TUnitTypes allowed) {
    for (const TUnitAlias& a : UnitAliases) {
        if (unit == a.alias) {
            unit = a.unit;
            break;
        }
    }
    for (const TUnitOfKind& u : CanonicalUnits) {
        if (unit == u.unit) {
            return u.kind == TUnitType::unitPRCNT || allowed.Contains(u.kind);
        }
    }
    return false;
}

TUnitType UnitTypeOfText(std::string_view unit, TUnitType def) {
    if (unit == "ticks") {
        return TUnitType::unitTICKS;
    }
    if (unit == "Hz" || unit == "kHz" || unit == "MHz") {
        return TUnitType::unitFREQ;
    }
    if (unit == "baud" || unit == "Bd") {
        return TUnitType::unitBAUD;
    }
    if (unit == "bit/s" || unit == "bs" || unit == "bits" || unit == "kbit/s" || unit == "kbs" ||
        unit == "kbits") {
        return TUnitType::unitBITS;
    }
    if (unit == "%") {
        return TUnitType::unitPRCNT;
    }
    std::string copy(unit);
    // 0x1F sets bits 0 to 4, every kind but percent. The names of the other kinds have returned
    // above, so a unit accepted here can only be a time unit, such as "us" or "min".
    if (NormalizeUnitText(copy, TUnitTypes(0x1F))) {
        return TUnitType::unitTIME;
    }
    return def;
}

// "min" and "%" are not listed, though both can be read.
std::string KnownUnitsText(TUnitTypes allowed) {
    struct TKnown {
        TUnitType kind;
        // Shorter rows are filled up with empty texts, which the loop below leaves out.
        std::array<std::string_view, 3> units;
    };
    static constexpr std::array<TKnown, 5> Known{{
        {TUnitType::unitBAUD, {"baud", "", ""}},
        {TUnitType::unitTIME, {MicroSeconds, "ms", "sec"}},
        {TUnitType::unitFREQ, {"Hz", "kHz", "MHz"}},
        {TUnitType::unitTICKS, {"ticks", "", ""}},
        {TUnitType::unitBITS, {"bit/s", "kbit/s", ""}},
    }};
    std::string list;
    for (const TKnown& k : Known) {
        if (!allowed.Contains(k.kind)) {
            continue;
        }
        for (const std::string_view unit : k.units) {
            if (!unit.empty()) {
                list += "\"" + std::string(unit) + "\", ";
            }
        }
    }
    // Each entry ends in a comma and a blank, so the last two characters go. The list is empty
    // when only percent is allowed, and size() - 2 would then wrap around.
    if (!list.empty()) {
        list.resize(list.size() - 2);
    }
    return "known units are: " + list;
}

// Called only for the unit "%", once a number was found. Its own two messages replace an error
// found earlier; otherwise that error, or the empty text, is passed on. "100 %" passes, "150 %"
// does not.
static std::string PercentError(const TParsedTimingValue& parsed, bool percentByReference,
                                TUnitTypes allowed) {
    if (!percentByReference && !allowed.Contains(TUnitType::unitPRCNT)) {
        return "Can't use \"%\" as unit for this value";
    }
    const std::optional<TExtended> value = TryStrToFloat(parsed.ValueText);
    if (value && *value > 100) {
        return "Value above 100% is invalid";
    }
    return parsed.Error;
}

// Checks go on after an error, and a later message replaces an earlier one. "10,5 ms" stops at the
// comma: the value is "10", no unit is found there, and the text left over then gives the message
// about the format. Only a missing number ends the parse early.
TParsedTimingValue ParseTimingValue(std::string_view text, bool percentByReference,
                                    TUnitTypes allowed, std::string_view defaultUnit) {
    TParsedTimingValue parsed;
    if (allowed.Empty()) {
        allowed = TUnitTypes{TUnitType::unitTICKS};
    }
    // An empty text is no error here and returns three empty strings; EvaluateTimingRec recognizes
    // the case by looking at rec.Text itself.
    if (text.empty()) {
        return parsed;
    }
    std::size_t i = 0;
    SkipBlanks(text, i);
    // Only digits and dots are taken, so a leading sign ends in "No value". "1.2.3" is collected
    // whole and left for TryStrToFloat to judge.
    while (i < text.size() && (text[i] == '.' || (text[i] >= '0' && text[i] <= '9'))) {
        parsed.ValueText += text[i++];
    }
    SkipBlanks(text, i);
    parsed.UnitText = CollectUnit(text, i);
    if (parsed.UnitText.empty()) {
        parsed.UnitText = defaultUnit;
    }
    if (parsed.UnitText.empty()) {
        parsed.Error = "Missing unit, " + std::string(InputFormat) + ", " + KnownUnitsText(allowed);
    } else if (!NormalizeUnitText(parsed.UnitText, allowed)) {
        parsed.Error = "Error in unit type, " + KnownUnitsText(allowed);
    }
    SkipBlanks(text, i);
    if (parsed.ValueText.empty()) {
        parsed.Error = "No value, " + std::string(InputFormat);
        return parsed;
    }
    if (i < text.size()) {
        parsed.Error = "Incorrect format of value, " + std::string(InputFormat) + ", " +
                       KnownUnitsText(allowed);
    }
    if (parsed.UnitText == "%") {
        parsed.Error = PercentError(parsed, percentByReference, allowed);
    }
    return parsed;
}

// The unit must already be canonical, since aliases are not looked up here. "2 ms" is stored as 2
// * 1000 = 2000, "500 kHz" as 500 / 1000 = 0.5. An unknown unit throws before rec is touched.
void SetTimingRecValue(TTimingRec& rec, std::string_view unit, double value) {
    struct TConversion {
        std::string_view unit;
        std::uint8_t kind;
        double factor;
        // Dividing keeps the factor a whole number; 0.001 has no exact binary form and would bring
        // a rounding error of its own.
        bool divide;
    };
    static constexpr std::array<TConversion, 12> Conversions{{
        {"ticks", RecKindTicks, 1, false},
        {MicroSeconds, RecKindTime, 1, false},
        {"ms", RecKindTime, 1000, false},
        {"sec", RecKindTime, 1000000, false},
        {"min", RecKindTime, 60000000, false},
        {"Hz", RecKindFrequency, 1000000, true},
        {"kHz", RecKindFrequency, 1000, true},
        {"MHz", RecKindFrequency, 1, false},
        {"bit/s", RecKindBits, 1, false},
        {"kbit/s", RecKindBits, 1000, false},
        {"baud", RecKindBaud, 1, false},
        {"%", RecKindPercent, 1, false},
    }};
    for (const TConversion& c : Conversions) {
        if (unit == c.unit) {
            rec.Kind = c.kind;
            rec.Value = c.divide ? value / c.factor : value * c.factor;
            return;
        }
    }
    throw std::runtime_error("Unknown Jednotka");
}

// When the text or its number is refused, Value and Kind stay as they were, except that an empty
// text sets Value to -1.
std::string EvaluateTimingRec(TTimingRec& rec, TUnitTypes allowed) {
    const TParsedTimingValue parsed =
        ParseTimingValue(rec.Text, rec.Reference != nullptr, allowed, "");
    if (!parsed.Error.empty()) {
        return parsed.Error;
    }
    if (rec.Text.empty()) {
        rec.Value = -1;
        return "No value";
    }
    const std::optional<TExtended> number = TryStrToFloat(parsed.ValueText);
    if (!number) {
        return "Error in value, bad format";
    }
    if (*number < 0) {
        return "Value is negative";
    }
    // Without a reference a percentage is stored as its plain number with the percent kind.
    if (rec.Reference == nullptr || parsed.UnitText != "%") {
        SetTimingRecValue(rec, parsed.UnitText, static_cast<double>(*number));
        return "";
    }
    // Only the stored Kind and Value of the reference are read, so it has to be evaluated before
    // this record, and this record again after it changes. With a reference of 200 µs, "50 %"
    // gives 200 / 100 * 50 = 100 µs. A reference without a value leaves this record without one
    // too, and that is not reported as an error.
    if (rec.Reference->Value >= 0) {
        rec.Kind = rec.Reference->Kind;
        rec.Value = rec.Reference->Value / 100 * static_cast<double>(*number);
    } else {
        rec.Value = -1;
    }
    return "";
}

// "2.5 µs" becomes "2_5us".
std::string CompactValueText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            continue;
        }
        if (c == ',' || c == '.') {
            out += '_';
        } else if (text.substr(i, MicroSign.size()) == MicroSign) {
            out += 'u';
            // The UTF-8 sign has two bytes; this steps over the first and the loop's own increment
            // over the second.
            ++i;
        } else if (c == LegacyMicroSign) {
            out += 'u';
        } else {
            out += c;
        }
    }
    return out;
}

// Without inverse the frequency factors lead to Hz, with it to MHz: "kHz" gives 1000 or 0.001. The
// other kinds ignore inverse. "min" is not known here and throws.
TExtended UnitFactor(std::string_view unit, TUnitType kind, bool inverse) {
    switch (kind) {
    case TUnitType::unitTICKS:
    case TUnitType::unitBAUD:
        return 1;
    case TUnitType::unitTIME:
        if (unit == MicroSeconds) {
            return 1;
        }
        if (unit == "ms") {
            return 1000;
        }
        if (unit == "sec") {
            return 1000000;
        }
        break;
    case TUnitType::unitFREQ:
        if (unit == "Hz") {
            return inverse ? 0.000001L : 1;
        }
        if (unit == "kHz") {
            return inverse ? 0.001L : 1000;
        }
        if (unit == "MHz") {
            return inverse ? 1 : 1000000;
        }
        break;
    case TUnitType::unitBITS:
        if (unit == "bit/s") {
            return 1;
        }
        if (unit == "kbit/s") {
            return 1000;
        }
        break;
    case TUnitType::unitPRCNT:
        break;
    }
    throw std::runtime_error("Error");
}

TExtended UnitScaleFactor(std::string_view unit) {
    if (unit == MicroSeconds || unit == "ticks" || unit == "baud" || unit == "MHz" || unit == "%") {
        return 1;
    }
    if (unit == "ms" || unit == "kHz" || unit == "kbit/s") {
        return 0.001L;
    }
    if (unit == "sec" || unit == "Hz" || unit == "bit/s") {
        return 0.000001L;
    }
    throw std::runtime_error("Unknown unit");
}

static std::string NumberAndUnit(TExtended number, std::string_view separator,
                                 std::string_view unit) {
    return FloatToText3(number) + std::string(separator) + std::string(unit);
}

// The value comes in the base unit of the kind. The unit matters only for times and frequencies,
// where a name not tested for ends up as a division to seconds or a multiplication to Hz. Ticks
// are rounded to a whole number first.
std::string FormatTimingValue(TUnitType kind, std::string_view unit, std::string_view separator,
                              TExtended value) {
    switch (kind) {
    case TUnitType::unitTICKS:
        return NumberAndUnit(RoundHalfEven(value), separator, "ticks");
    case TUnitType::unitTIME:
        if (unit == MicroSeconds) {
            return NumberAndUnit(value, separator, unit);
        }
        if (unit == "ms") {
            return NumberAndUnit(value / 1000, separator, unit);
        }
        return NumberAndUnit(value / 1000 / 1000, separator, unit);
    case TUnitType::unitFREQ:
        if (unit == "MHz") {
            return NumberAndUnit(value, separator, unit);
        }
        if (unit == "kHz") {
            return NumberAndUnit(value * 1000, separator, unit);
        }
        return NumberAndUnit(value * 1000000, separator, unit);
    case TUnitType::unitBAUD:
        return NumberAndUnit(value, separator, "baud");
    case TUnitType::unitBITS:
        // 9600 stays in bit/s, while 12000 is divided and shown as 12 in kbit/s.
        if (value >= 10000) {
            return NumberAndUnit(value / 1000, separator, "kbit/s");
        }
        return NumberAndUnit(value, separator, "bit/s");
    case TUnitType::unitPRCNT:
        break;
    }
    throw std::runtime_error("Unknown unit type");
}

std::string FormatTimeOrFrequency(int mode, bool allowZero, TExtended value) {
    if (value < 1e-10L && !allowZero) {
        value = 1;
    }
    std::string_view unit = MicroSeconds;
    // The larger unit starts above 9999 of the smaller one: 9999 stays in µs, 10000 becomes 10 ms
    // and 10000000 becomes 10 sec.
    if (value > 9999999) {
        unit = "sec";
    } else if (value > 9999) {
        unit = "ms";
    }
    if (mode == 2) {
        // The cut is made in µs but leaves three decimals of the shown unit: 12345678 becomes
        // 12345000, that is 12.345 sec, and 12345.6 becomes 12345, that is 12.345 ms.
        if (unit == "sec") {
            value = std::trunc(value / 1000) * 1000;
        } else if (unit == "ms") {
            value = std::trunc(value);
        } else {
            value = std::trunc(value * 1000) / 1000;
        }
    }
    return FormatTimingValue(TUnitType::unitTIME, unit, "", value);
}

// Both limits belong to the smaller unit: exactly 1 is shown as 1000 kHz and 0.5 as 500 kHz.
std::string FormatFrequency(TExtended value) {
    std::string_view unit = "kHz";
    if (value > 1) {
        unit = "MHz";
    } else if (value <= 0.001L) {
        unit = "Hz";
    }
    return FormatTimingValue(TUnitType::unitFREQ, unit, "", value);
}

} // namespace ds
