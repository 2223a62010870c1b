#pragma once
// What the timing units of the capture/compare channel share: the count ranges, the counter and
// the procedure that clocks the devices a channel feeds.

#include "devices/ccf_device.h"
#include "devices/timing_solver_internal.h"

#include <cstdint>
#include <optional>

namespace ds {

class TTimerDevice;

// The arguments every SolveTiming passes on.
struct TSolverArgs {
    TDevHierarchy* Caller = nullptr;
    TExtended Frequency = 0;
    // The length of one count of the channel's counter in periods of the source clock.
    TExtended Ratio = 1;
    // The counter's prescaler at this candidate, a whole number.
    TExtended Prescaler = 1;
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
