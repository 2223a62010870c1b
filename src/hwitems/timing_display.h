#pragma once
// How the bean timing dialog turns achievable timing values into text: the unit list in its
// order, the "Possible settings" pieces per unit kind, the candidate tiers of the value
// drop-down, and the "~" (bold) and "&" (underline) markers of the settings text. Pure
// functions of the interval sets and the tick factor F of a speed mode, so the dialog's
// presenter and its tests share them without a window.

#include "devices/timing_value.h"
#include "devices/value_interval_set.h"
#include "foundation/extended.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The rates a summary of a large baud set names.
inline constexpr std::array<int, 17> StandardBaudRates = {75,    110,   134,   150,   300,   600,
                                                          1200,  1800,  2400,  4800,  7200,  9600,
                                                          14400, 19200, 38400, 57600, 115200};

// The units the dialog offers for the allowed kinds, in the dialog's order: "%", "baud", the
// times, the frequencies, the bit rates, "Xtal ticks". Empty allowed kinds offer ticks only.
[[nodiscard]] std::vector<std::string> TimingUnitList(TUnitTypes allowed, bool percentAllowed);

// The relative deviation the drop-down sorts candidates by (see TimingCandidateTier).
[[nodiscard]] TExtended TimingDeviation(TExtended value, TExtended target);
inline constexpr int TimingTierCount = 11;
// The first tier whose limit the candidate's deviation does not exceed, or nothing when it lies
// outside the widest tier.
[[nodiscard]] std::optional<int> TimingCandidateTier(TExtended value, TExtended target);

// One section's list of achievable baud rates; f is the clock in Hz over the divisor and the
// set holds divisors. More than 64 intervals are summarised by the standard rates.
[[nodiscard]] std::string PossibleBaudText(const TValueIntervalSet& set, TExtended f,
                                           std::string_view unit);
// One section's list of achievable bit rates; the set holds divisors.
[[nodiscard]] std::string PossibleBitRateText(const TValueIntervalSet& set, TExtended f);
// One section's list for ticks, times and frequencies; the set holds ticks and f turns a tick
// into the kind's base unit (for a frequency 1/(f·ticks) MHz). merged says the set was made
// coarser for display, so its intervals are shown as plain ranges. Throws "Unknown unit type"
// for any other kind.
[[nodiscard]] std::string PossibleValuesText(TUnitType kind, const TValueIntervalSet& set,
                                             TExtended f, bool merged);

// The intervals as shown: an interval carrying a nested set stands for the nested intervals
// scaled by its own bounds and step, at every depth. Throws past a nesting depth of 16.
[[nodiscard]] std::vector<TInterval> FlattenNestedIntervals(const TValueIntervalSet& set);

// The multiplier of a unit text to the base of its kind: µs 1, ms 1000, sec 1,000,000; Hz 1,
// kHz 1000, MHz 1,000,000; bit/s 1, kbit/s 1000; 1 for other units.
[[nodiscard]] TExtended UnitToBaseFactor(std::string_view unit);
// Integral values without decimals, values below 1e-12 in exponent form, others with up to 12
// decimals; the unit conversion writes its results so.
[[nodiscard]] std::string FloatToEngText(TExtended value);
// A converted value close to an integer is that integer: the conversions multiply by powers of
// ten, which leaves 0.9999999 where the user expects 1.
[[nodiscard]] TExtended RoundConvertedValue(TExtended value);

// A value of v ticks as the display kind shows it with the tick factor f: ticks and times f·v,
// frequencies 1/(f·v), baud and bit rates f/v; and back. Throws "Unknown UnitType" for percent.
[[nodiscard]] TExtended TicksToDisplay(TUnitType kind, TExtended f, TExtended ticks);
[[nodiscard]] TExtended DisplayToTicks(TUnitType kind, TExtended f, TExtended value);

// The candidate lists of the value drop-down, one per tier, each keyed (and sorted) by value.
using TTimingTiers = std::array<std::map<TExtended, std::string>, TimingTierCount>;
inline constexpr std::size_t TimingTierLimit = 512;

// The achievable values of one set nearest to the target (display units): the greatest not above
// and the least not below it. Zero is a candidate only when zeroAllowed. With tiers every value
// met near the target goes, as the drop-down writes it, into its tier.
struct TClosestValues {
    std::optional<TExtended> Lower;
    std::optional<TExtended> Upper;
};
[[nodiscard]] TClosestValues FindClosestValues(const TValueIntervalSet& set, TUnitType kind,
                                               TExtended f, TExtended target, bool zeroAllowed,
                                               TTimingTiers* tiers);
// One set's part of the "Closest values" line: "lower, upper", one of them, or "none".
[[nodiscard]] std::string ClosestValuesText(const TClosestValues& closest, TUnitType kind);
// A value as the drop-down lists it.
[[nodiscard]] std::string DropDownValueText(TUnitType kind, TExtended value);
// The drop-down's entries: the first non-empty tier and the following ones while fewer than 128
// (or fewer than 16) entries are listed, sorted by value, equal neighbouring texts once.
[[nodiscard]] std::vector<std::pair<TExtended, std::string>>
DropDownEntries(const TTimingTiers& tiers);
// The entry to preselect: the first whose distance to the target does not shrink any more.
[[nodiscard]] int NearestListEntry(const std::vector<std::pair<TExtended, std::string>>& entries,
                                   TExtended target);

// A run of the settings text with its style; "~" switches bold, "&" underline, and "~~" and
// "&&" stand for the characters themselves.
struct TMarkedRun {
    std::string Text;
    bool Bold = false;
    bool Underline = false;
    bool operator==(const TMarkedRun&) const = default;
};
[[nodiscard]] std::vector<TMarkedRun> SplitMarkedText(std::string_view text);

// The token of the settings text a click at pos picks: up to the next NUL, ",", "-", ":" or
// ";" on either side; " by " and its step (or a trailing " by ..." after no digit) removed;
// trimmed.
[[nodiscard]] std::string PickedSettingToken(std::string_view text, std::size_t pos);

} // namespace ds
