#pragma once
// What the timing units of the capture/compare channel share: the count ranges, the counter and
// the procedure that clocks the devices a channel feeds.

#include "devices/ccf_device.h"
#include "devices/timing_solver_internal.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

namespace ds {

class TTimerDevice;
class TTimingRequirements;

// Timing requirements as the channel's steps hand them on, owned by the receiver.
using TRequirementsPtr = std::unique_ptr<TTimingRequirements>;

// The arguments every SolveTiming passes on.
struct TSolverArgs {
    TDevHierarchy* Caller = nullptr;
    TExtended Frequency = 0;
    // The length of one count of the channel's counter in periods of the source clock.
    TExtended Ratio = 1;
    // The counter's prescaler at this candidate, a whole number, and the same truncated to an
    // integer as the solution records it.
    TExtended Prescaler = 1;
    std::int64_t WholePrescaler = 1;
};

[[nodiscard]] inline bool HasWidthBit(const TCCFDevice& channel) {
    return CountMaximumOf(channel.Features).has_value();
}
[[nodiscard]] inline bool HasPart(const TCCFDevice& channel, std::uint8_t part) {
    return (channel.Parts & part) != 0;
}
[[nodiscard]] inline bool IsRequested(const TCCFDevice& channel, std::uint8_t part) {
    return (channel.RequestedParts & part) != 0;
}
[[nodiscard]] inline bool ClocksOthers(const TCCFDevice& channel) {
    return channel.Request.SharingMode == SharingClocks ||
           channel.Request.SharingMode == SharingClocksCommon;
}
// Both fed lists hold the same, non-zero number of entries.
[[nodiscard]] inline bool FedListsValid(const TCCFDevice& channel) {
    return !channel.FedDevices.empty() && channel.FedDevices.size() == channel.FedRequests.size();
}
// The count limit of the request lowers a maximum when it is set and smaller.
[[nodiscard]] inline std::int64_t LimitedByRequest(const TCCFDevice& channel,
                                                   std::int64_t maximum) {
    const std::int64_t limit = channel.Request.CountLimit;
    return limit != 0 && limit < maximum ? limit : maximum;
}
// The largest count as the request and value-set code sees it: 2^32 without a width bit.
[[nodiscard]] inline std::int64_t RequestMaxCount(const TCCFDevice& channel) {
    return LimitedByRequest(channel,
                            CountMaximumOf(channel.Features).value_or(UnwidenedRequestMax));
}

// A compare channel whose solve at a count length does nothing but record the period
// requirements it meets there: used, owned, period mode, no sharing, no required prescaler, a
// count width without a cascade, 1 to 16 requirements. Its requirements stay in the channel.
// The members are left uninitialised until PlainCompareOf fills them: a counter keeps room for
// sixteen of these at every solve, and setting them up would touch each of them.
struct TPlainCompare {
    const TTimingRequirementPlace* Places;
    int Count;
    std::int64_t MinCount;
    std::int64_t MaxCount;
    bool UseDivider;
    // Wanted, Low and High of requirements 1 to Count in double precision, for a quick first
    // test.
    std::array<std::array<double, 3>, MaxSolvedRequirements> Coarse;
};
// Fills plain and answers true for such a channel.
[[nodiscard]] bool PlainCompareOf(const TCCFDevice& channel, TPlainCompare& plain);

// Solves such a channel as SolveCandidate does (which for it always succeeds), without asking
// again what PlainCompareOf asked.
void SolvePlainCompare(TCCFDevice& channel, const TPlainCompare& plain, const TSolverArgs& args);

// The requirement is surely not met at this count length, by a test in double precision with
// margins far above its rounding; false whenever the test cannot tell (a count near a tie
// between two counts, a count of 2^24 or more, a post-divider).
[[nodiscard]] inline bool SurelyUnmet(const TPlainCompare& plain, const std::array<double, 3>& r,
                                      double ratio) {
    // Margins: the count is taken only 1e-6 away from a tie and below 2^24, where double
    // precision holds the quotient to 1e-8; a value only when 1e-12 (relative) off its bounds.
    constexpr double TieMargin = 1e-6;
    constexpr double CountLimit = 16777216.0;
    constexpr double ValueMargin = 1e-12;
    const auto [wanted, low, high] = r;
    const auto maxCount = static_cast<double>(plain.MaxCount);
    // Below the lower bound with every count, the test that spares most values, and no division.
    if (!plain.UseDivider && ratio > 0.0 && maxCount * ratio < low - ValueMargin * std::fabs(low)) {
        return true;
    }
    // Above the upper bound with every count: a count of one or more reaches at least one step,
    // and a count of 0 reaches 0, below a positive lower bound.
    if (!plain.UseDivider && low > 0.0 && ratio > high + ValueMargin * std::fabs(high)) {
        return true;
    }
    const double q = wanted / ratio;
    if (!(q >= 0.0 && ratio > 0.0)) {
        return false;
    }
    double value = 0;
    if (plain.MaxCount < CountLimit && q > maxCount + 1.0) {
        if (plain.UseDivider) {
            return false;
        }
        value = maxCount * ratio;
    } else if (q < CountLimit) {
        const auto n = static_cast<std::int64_t>(q + 0.5);
        const double fraction = q + 0.5 - static_cast<double>(n);
        if (fraction < TieMargin || fraction > 1.0 - TieMargin || n > plain.MaxCount) {
            return false;
        }
        if (n < plain.MinCount) {
            return true;
        }
        value = static_cast<double>(n) * ratio;
    } else {
        return false;
    }
    const double margin = ValueMargin * std::fabs(value);
    return value < low - margin || value > high + margin;
}

[[nodiscard]] TTimerDevice* CounterOf(const TCCFDevice& channel);
// A cascade needs a count width of at least 16 bits, and 16-bit stages one of 32 or 64 bits.
[[nodiscard]] bool CascadeFeaturesValid(const TDeviceFeatureSet& features);
// A PWM channel of a counter with "PWMSHRD" must count the full range when another channel of
// the counter (compare, else capture) is in use with a request other than PWM.
[[nodiscard]] bool SharedPwmNeedsFullCount(const TCCFDevice& channel, const TDevHierarchy* counter);

// Clocks the devices the channel feeds at the candidate: nullopt when that fails, else the
// result so far (false for a channel with neither the compare nor the free-run part). Throws
// "Required devices cannot be fed by counters" for a fed device that is no channel.
[[nodiscard]] std::optional<bool> FeedWithWidth(TCCFDevice& channel, const TSolverArgs& args,
                                                std::int64_t maxCount);
[[nodiscard]] bool FeedWithoutWidth(TCCFDevice& channel, const TSolverArgs& args);

} // namespace ds
