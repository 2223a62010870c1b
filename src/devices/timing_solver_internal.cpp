#include "devices/timing_solver_internal.h"

#include "devices/i_device_model.h"
#include "foundation/program_messages.h"

#include <algorithm>
#include <cmath>

namespace ds {

namespace {

// Up to 2^52 the step of a double is at most one half.
constexpr TExtended DoubleHalfStepBound = 4503599627370496.0L;

} // namespace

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
    if (!(x > -DoubleHalfStepBound && x < DoubleHalfStepBound)) [[unlikely]] {
        return static_cast<std::int64_t>(x);
    }
    // Below 2^52 a double is at most half a unit from x, so rounding x to a double moves it at
    // most onto the next whole number away from zero; that one step is taken back.
    std::int64_t t = static_cast<std::int64_t>(static_cast<double>(x));
    const auto back = static_cast<TExtended>(t);
    if (x >= 0 && back > x) {
        --t;
    } else if (x < 0 && back < x) {
        ++t;
    }
    return t;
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
