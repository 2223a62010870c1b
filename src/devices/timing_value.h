#pragma once
// Timing values as the user types them: a number and a unit ("10 ms", "9600 baud", "2.5 MHz",
// "50 %"). The unit vocabulary and its kinds, parsing with the messages the user reads,
// conversion to the base unit of a kind, and formatting with a unit chosen by size.

#include "foundation/extended.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ds {

// "µ" as the program holds it (UTF-8). Files written by older versions may carry the single
// Latin-1 byte 0xB5 instead; the parser takes both.
constexpr std::string_view MicroSign = "\xC2\xB5";
constexpr std::string_view MicroSeconds = "\xC2\xB5s";
constexpr char LegacyMicroSign = '\xB5';

// The kind of a unit; the ordinal is the bit number in TUnitTypes.
enum class TUnitType : std::uint8_t {
    unitTICKS = 0, // "ticks"
    unitTIME = 1,  // "µs", "ms", "sec" (and "min" when read); base unit µs
    unitFREQ = 2,  // "Hz", "kHz", "MHz"; base unit MHz
    unitBAUD = 3,  // "baud"
    unitBITS = 4,  // "bit/s", "kbit/s"; base unit bit/s
    unitPRCNT = 5, // "%" of a reference value
};

// A set of unit kinds, bit n for the kind of ordinal n.
class TUnitTypes {
public:
    constexpr TUnitTypes() noexcept = default;
    constexpr explicit TUnitTypes(std::uint8_t bits) noexcept : m_bits(bits) {}
    constexpr TUnitTypes(std::initializer_list<TUnitType> kinds) noexcept {
        for (const TUnitType k : kinds) {
            m_bits = static_cast<std::uint8_t>(m_bits | Bit(k));
        }
    }
    [[nodiscard]] constexpr bool Contains(TUnitType k) const noexcept {
        return (m_bits & Bit(k)) != 0;
    }
    [[nodiscard]] constexpr bool Empty() const noexcept { return m_bits == 0; }
    [[nodiscard]] constexpr std::uint8_t Bits() const noexcept { return m_bits; }

private:
    static constexpr std::uint8_t Bit(TUnitType k) noexcept {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(k));
    }
    std::uint8_t m_bits = 0;
};

// The names of the kinds in definition files, in ordinal order.
[[nodiscard]] std::string_view UnitTypeName(TUnitType kind) noexcept;

// The kind byte of TTimingRec, whose numbering differs from TUnitType.
enum TTimingRecKind : std::uint8_t {
    RecKindTime = 0,      // µs
    RecKindFrequency = 1, // MHz
    RecKindTicks = 2,
    RecKindBaud = 3,
    RecKindBits = 4, // bit/s
    RecKindPercent = 5,
};
[[nodiscard]] std::uint8_t UnitTypeToRecKind(TUnitType kind) noexcept;

// One timing value as typed and as converted. Reference is a value elsewhere that a percent value
// refers to; it is not owned.
struct TTimingRec {
    std::string Text;
    std::uint8_t Kind = 0;
    double Value = -1;
    const TTimingRec* Reference = nullptr;
};

void InitTimingRec(TTimingRec& rec);

// Replaces an alias by its canonical unit ("Bd", "us", "s", "bits", ...) whatever the allowed
// kinds, then answers whether the unit belongs to an allowed kind. "%" is always accepted here.
[[nodiscard]] bool NormalizeUnitText(std::string& unit, TUnitTypes allowed);
[[nodiscard]] TUnitType UnitTypeOfText(std::string_view unit, TUnitType def);
// "known units are: " and the quoted units of the allowed kinds.
[[nodiscard]] std::string KnownUnitsText(TUnitTypes allowed);

struct TParsedTimingValue {
    std::string ValueText;
    std::string UnitText;
    // Empty on success.
    std::string Error;
};

// Splits a text into its number and unit and checks them. Empty allowed kinds allow ticks only;
// percent needs percentByReference or the percent kind. The default unit stands in for a missing
// one when it is not empty.
[[nodiscard]] TParsedTimingValue ParseTimingValue(std::string_view text, bool percentByReference,
                                                  TUnitTypes allowed, std::string_view defaultUnit);

// Stores Kind and the value converted to the base unit of the unit's kind. Throws
// "Unknown Jednotka" for a unit that is no canonical unit.
void SetTimingRecValue(TTimingRec& rec, std::string_view unit, double value);
// Parses rec.Text and fills Kind and Value; answers the error text, empty on success.
[[nodiscard]] std::string EvaluateTimingRec(TTimingRec& rec, TUnitTypes allowed);

// The value text fit for an identifier: no blanks, "," and "." as "_", "µ" as "u".
[[nodiscard]] std::string CompactValueText(std::string_view text);

// Factor of a unit within its kind (inverse: frequency factors to MHz). Throws "Error" for another
// unit of time, frequency or bit rate, and for the percent kind.
[[nodiscard]] TExtended UnitFactor(std::string_view unit, TUnitType kind, bool inverse);
// Factor from the base unit of the unit's kind; throws "Unknown unit".
[[nodiscard]] TExtended UnitScaleFactor(std::string_view unit);

// The number in three-decimal form, the separator and the unit. Throws "Unknown unit type" for
// the percent kind.
[[nodiscard]] std::string FormatTimingValue(TUnitType kind, std::string_view unit,
                                            std::string_view separator, TExtended value);
// A time in µs with "µs", "ms" or "sec" chosen by size. Mode 2 first cuts the value to the
// unit's resolution. Without allowZero a value below 1e-10 is shown as 1 µs.
[[nodiscard]] std::string FormatTimeOrFrequency(int mode, bool allowZero, TExtended value);
// A frequency in MHz with "MHz", "kHz" or "Hz" chosen by size.
[[nodiscard]] std::string FormatFrequency(TExtended value);

} // namespace ds
