#include "devices/timing_solver_internal.h"

#include "devices/i_device_model.h"
#include "foundation/number_conv.h"

#include <cmath>

namespace ds {

namespace {

constexpr TExtended Int64Bound = 9223372036854775808.0L;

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

TTimingFeedback& FeedbackOf(const TDevHierarchy& device) {
    if (IDeviceModel* model = device.Model(); model != nullptr) {
        return model->TimingFeedback();
    }
    // Main thread only, like every timing build.
    static TTimingFeedback unattached;
    return unattached;
}

} // namespace ds
