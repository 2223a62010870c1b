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

// A run of the settings text with its style; "~" switches bold, "&" underline.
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
