#include "devices/timing_solver_internal.h"

#include "devices/i_device_model.h"
#include "foundation/number_conv.h"
#include "foundation/program_messages.h"

#include <algorithm>
#include <cmath>

namespace ds {

namespace {

constexpr TExtended Int64Bound = 9223372036854775808.0L;
constexpr int MsgIncompatible = 13;
constexpr int MsgImpossibleItems = 14;

} // namespace

std::optional<std::int64_t> NearestCount(TExtended x) {
    const TExtended rounded = RoundHalfEven(x);
    if (!(rounded >= -Int64Bound && rounded < Int64Bound)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

std::int64_t TruncatedCount(TExtended x) noexcept {
    if (std::isnan(x)) {
        return 0;
    }
    if (x >= Int64Bound) {
        return CountSaturation;
    }
    if (x < -Int64Bound) {
        return -CountSaturation - 1;
    }
    return static_cast<std::int64_t>(x);
}

bool InAnyRange(const std::vector<TPrescalerRange>& ranges, std::int64_t v) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [v](const TPrescalerRange& r) { return r.Low <= v && v <= r.High; });
}

std::string UnsolvedTimingLine(const std::string& name,
                               const std::array<bool, TimingRequirementPlaces>& solvedInPass,
                               int count) {
    std::string unsolved;
    for (int i = 1; i <= std::min(count, TimingRequirementPlaces); ++i) {
        if (solvedInPass[static_cast<std::size_t>(i - 1)]) {
            continue;
        }
        if (!unsolved.empty()) {
            unsolved += ',';
        }
        unsolved += std::to_string(i);
    }
    return name + "=" +
           (unsolved.empty() ? GetProgramMessage(MsgIncompatible)
                             : GetProgramMessage(MsgImpossibleItems) + "[" + unsolved + "]");
}

TTimingFeedback& FeedbackOf(const TDevHierarchy& device) {
    if (IDeviceModel* model = device.Model(); model != nullptr) {
        return model->TimingFeedback();
    }
    // Main thread only, like every timing build.
    static TTimingFeedback unattached;
    return unattached;
}

} // namespace ds
