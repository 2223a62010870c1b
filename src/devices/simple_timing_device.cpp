/*
 * Picks division values that turn a given clock ratio into the requested periods, and reports
 * which periods can be reached. SolveTiming clears the old results, finds candidates with
 * FindNearestDividers and lets Accept check and record each one; in common-divider mode
 * ShareCommonValue then moves three separate choices to one divider. GetTimingRequirements passes
 * the wanted bounds on, and EvaluateTiming lists the periods DividerRanges allows. The results
 * live in the places of Request and in ValueSolvedInPass, which Accept sets together but which are
 * cleared at different moments.
 */
#include "devices/simple_timing_device.h"

#include "devices/i_device_model.h"
#include "devices/timing_requirements.h"
#include "devices/timing_solver_internal.h"
#include "devices/value_interval_set.h"

#include <algorithm>
#include <iterator>

namespace ds {

namespace {

// The allowed division values around x: equal when x lies in a range (x rounded), else the end
// of the range below and the start of the range above, 0 where there is none.
struct TNearestDividers {
    bool Exact = false;
    std::int64_t Below = 0;
    std::int64_t Above = 0;
};

// Gives nothing when there are no ranges or when x has no usable count; the solver then treats the
// value as out of reach.
std::optional<TNearestDividers> FindNearestDividers(const std::vector<TPrescalerRange>& ranges,
                                                    TExtended x) {
    if (ranges.empty()) {
        return std::nullopt;
    }
    // The binary search needs ranges in ascending order without overlap. It stops at the first
    // range whose High is not below x: with 1-4 and 8-16, x = 6 stops at 8-16, and as 8 is above 6
    // the result is Below 4, Above 8.
    const auto it = std::partition_point(ranges.begin(), ranges.end(), [x](const auto& r) {
        return static_cast<TExtended>(r.High) < x;
    });
    // The limits are whole numbers, so rounding an x inside a range cannot leave it. An x of 4.3
    // between the ranges 1-4 and 5-8 lies in neither and gets 4 and 5 as neighbours.
    if (it != ranges.end() && static_cast<TExtended>(it->Low) <= x) {
        const std::optional<std::int64_t> d = NearestCount(x);
        if (!d) {
            return std::nullopt;
        }
        return TNearestDividers{true, *d, *d};
    }
    return TNearestDividers{false, it == ranges.begin() ? 0 : std::prev(it)->High,
                            it == ranges.end() ? 0 : it->Low};
}

} // namespace

TSimpleTimingDevice::TSimpleTimingDevice() = default;

TSimpleTimingDevice::~TSimpleTimingDevice() = default;

// Common-divider mode needs exactly three values, because ShareCommonValue works on places 1 to 3.
// IsTimingComplete and GetTimingRequirements do not ask for this count.
bool TSimpleTimingDevice::HasSolvableRequest() const noexcept {
    const std::uint8_t kind = Request.TimingMode;
    if ((kind != ModeUniversal && kind != ModeCommonDivider) || !Request.HasSolvableCount()) {
        return false;
    }
    return kind != ModeCommonDivider || Request.RequirementCount == 3;
}

void TSimpleTimingDevice::ResetTiming() {
    // The count check comes before the loop because it indexes the fixed-size ValueSolvedInPass.
    if (!IsOwnedInUse() || !Request.HasSolvableCount()) {
        return;
    }
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        ValueSolvedInPass[static_cast<std::size_t>(i - 1)] = false;
        TTimingRequirementPlace& place = Request.At(i);
        // A mark left from an earlier candidate would report a value this pass did not reach.
        place.Satisfied = false;
        place.Achieved = 0;
        place.Divider = 0;
        place.Ratio = 0;
        place.Count = 0;
        place.Prescaler = 0;
    }
}

// Nothing requested counts as complete, while a request of another kind or with an unsolvable
// count never does. Otherwise the Satisfied marks decide, not the solved flag.
bool TSimpleTimingDevice::IsTimingComplete() const {
    if (!IsOwnedInUse() || Request.TimingMode == ModeNoRequest) {
        return true;
    }
    const std::uint8_t kind = Request.TimingMode;
    if (!Request.HasSolvableCount() || (kind != ModeUniversal && kind != ModeCommonDivider)) {
        return false;
    }
    return Request.AllSatisfied();
}

std::unique_ptr<TTimingRequirements>
TSimpleTimingDevice::GetTimingRequirements(const std::vector<TPrescalerRange>* /*ranges*/) {
    auto request = std::make_unique<TTimingRequirements>();
    if (!IsOwnedInUse() || Request.TimingMode == ModeNoRequest) {
        return request;
    }
    const std::uint8_t kind = Request.TimingMode;
    if ((kind != ModeUniversal && kind != ModeCommonDivider) || !Request.HasSolvableCount()) {
        return nullptr;
    }
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        const TTimingRequirementPlace& place = Request.At(i);
        auto e = std::make_unique<TTimingElement>();
        // The bounds go out undivided; the division by this device's own values happens later in
        // SolveTiming.
        e->Low = place.Low;
        e->Wanted = place.Wanted;
        e->High = place.High;
        request->PushFront(std::move(e));
    }
    request->SingleStep = kind == ModeCommonDivider;
    return request;
}

// Tests one divider for one place: ratio 10 and d = 104 give a period of 1040. On a miss nothing
// is written, so whatever the place held before stays.
bool TSimpleTimingDevice::Accept(int i, std::int64_t d, TExtended ratio) {
    TTimingRequirementPlace& place = Request.At(i);
    const TExtended period = ratio * static_cast<TExtended>(d);
    if (!WithinBounds(place, period)) {
        return false;
    }
    RecordPeriod(place, period, d);
    place.Satisfied = true;
    ValueSolvedInPass[static_cast<std::size_t>(i - 1)] = true;
    return true;
}

bool TSimpleTimingDevice::ShareCommonValue(const std::array<std::int64_t, 3>& chosen,
                                           TExtended ratio) {
    // Only the two extremes count. Choices of 4, 5 and 10 have their middle at 7, and 7 must then
    // suit all three places.
    const auto [smallest, largest] = std::minmax_element(chosen.begin(), chosen.end());
    if (*smallest == *largest) {
        return true;
    }
    const TExtended middle =
        (static_cast<TExtended>(*smallest) + static_cast<TExtended>(*largest)) / 2;
    const std::optional<TNearestDividers> near = FindNearestDividers(DividerRanges, middle);
    // Stays 0 when the lookup finds nothing; Accept then tests a period of 0 against the bounds.
    std::int64_t common = 0;
    if (near && near->Exact) {
        common = near->Below;
    } else if (near) {
        // The upper value on equal distance.
        const bool takeBelow =
            near->Above == 0 ||
            (near->Below != 0 && middle - static_cast<TExtended>(near->Below) <
                                     static_cast<TExtended>(near->Above) - middle);
        // With the ranges 1-4 and 8-16, a middle of 5.5 is 1.5 from 4 and 2.5 from 8, so 4 is
        // taken. A middle of 6 is 2 from both, so 8 is taken.
        common = takeBelow ? near->Below : near->Above;
    }
    bool failed = false;
    // Only the reached marks are cleared: each value was met on its own in this pass, so a
    // failure now means the three values cannot share a divider, not that one is out of reach.
    for (int i = 1; i <= 3; ++i) {
        Request.At(i).Satisfied = false;
        // Accept stands left of the || so that it runs for all three places even after a failure.
        failed = !Accept(i, common, ratio) || failed;
    }
    return !failed;
}

bool TSimpleTimingDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                      TExtended ratio, TExtended /*prescaler*/) {
    if (!IsOwnedInUse() || Request.TimingMode == ModeNoRequest) {
        SetSolved(true);
        return true;
    }
    if (!HasSolvableRequest()) {
        return false;
    }
    // Results are cleared only once the request is known to be solvable. From here on, every early
    // return leaves the device unsolved.
    ResetTiming();
    SetSolved(false);
    const int count = Request.RequirementCount;
    // A zero Wanted is refused only when MinCount is set; otherwise it goes on to the divider
    // search.
    for (int i = 1; Request.MinCount != 0 && i <= count; ++i) {
        if (Request.At(i).Wanted == 0) {
            return false;
        }
    }
    bool failed = false;
    const std::int64_t required = Request.RequiredPrescaler;
    if (required > 0) {
        // A fixed prescaler must itself be an allowed value. It then serves every place, so
        // common-divider mode needs no sharing step.
        if (!InAnyRange(DividerRanges, required)) {
            return false;
        }
        for (int i = 1; i <= count; ++i) {
            failed = !Accept(i, required, ratio) || failed;
        }
    } else {
        std::array<std::int64_t, 3> chosen{};
        for (int i = 1; i <= count; ++i) {
            // At ratio 10 a wanted 60 asks for divider 6; with the ranges 1-4 and 8-16, the period
            // 40 is tried first and then 80. An exact hit that misses the bounds has no second
            // try.
            const std::optional<TNearestDividers> near =
                FindNearestDividers(DividerRanges, Request.At(i).Wanted / ratio);
            // Between two ranges the lower neighbour is tried first; 0 marks a missing one.
            const bool accepted =
                near && (near->Exact ? Accept(i, near->Below, ratio)
                                     : (near->Below != 0 && Accept(i, near->Below, ratio)) ||
                                           (near->Above != 0 && Accept(i, near->Above, ratio)));
            failed = failed || !accepted;
            // Universal mode may have more than three values, but chosen has three slots and is
            // read only in common-divider mode.
            if (accepted && i <= 3) {
                chosen[static_cast<std::size_t>(i - 1)] = Request.At(i).Prescaler;
            }
        }
        // Sharing is tried only when each value was met on its own.
        if (!failed && Request.TimingMode == ModeCommonDivider) {
            failed = !ShareCommonValue(chosen, ratio);
        }
    }
    if (failed) {
        return false;
    }
    SetSolved(true);
    return true;
}

// Leaves ValueSolvedInPass alone, so CollectTiming can still report the last pass.
void TSimpleTimingDevice::ResetSolver() {
    Request.WithdrawMarks();
}

void TSimpleTimingDevice::ClearSolution() {
    TUniversalDevice::ClearSolution();
    ValueSolvedInPass.fill(false);
}

void TSimpleTimingDevice::CollectTiming(const IDeviceNames& names,
                                        std::vector<std::string>& lines) {
    if (!IsOwnedInUse() || Request.TimingMode == ModeNoRequest) {
        return;
    }
    // The report uses ValueSolvedInPass rather than Satisfied, since ShareCommonValue clears
    // Satisfied even for values that were reached singly. A line is added whether or not the
    // request is solved.
    lines.push_back(UnsolvedTimingLine(names.DeviceName(Group(), Index()), ValueSolvedInPass,
                                       Request.RequirementCount));
}

std::unique_ptr<TValueIntervalSet>
TSimpleTimingDevice::EvaluateTiming(TDevHierarchy* /*caller*/, std::uint16_t group,
                                    std::uint16_t index, double /*frequency*/, TExtended ratio,
                                    std::int64_t /*minCount*/, std::int64_t /*maxCount*/) {
    if (group != Group() || index != Index()) {
        return nullptr;
    }
    const std::int64_t required = Request.RequiredPrescaler;
    // The same range test as in SolveTiming, so a prescaler refused there offers no period here
    // either.
    if (required > 0) {
        if (!InAnyRange(DividerRanges, required)) {
            return nullptr;
        }
        auto set = std::make_unique<TValueIntervalSet>();
        const TExtended period = ratio * static_cast<TExtended>(required);
        set->Append({period, period, ratio});
        return set;
    }
    auto set = std::make_unique<TValueIntervalSet>();
    // A range 2-5 at ratio 10 becomes 20 to 50 in steps of 10. Since DividerRanges ascends, a
    // positive ratio yields ascending intervals without sorting.
    for (const TPrescalerRange& range : DividerRanges) {
        set->Append({ratio * static_cast<TExtended>(range.Low),
                     ratio * static_cast<TExtended>(range.High), ratio});
    }
    return set;
}
std::vector<std::string> TSimpleTimingDevice::CompareWith(const TDevHierarchy& other,
                                                          const TMapPair& mapPair) const {
    std::vector<std::string> lines = TUniversalDevice::CompareWith(other, mapPair);
    const auto* device = dynamic_cast<const TSimpleTimingDevice*>(&other);
    if (device == nullptr) {
        return lines;
    }
    // Ranges are compared pair by pair only when both lists have the same length.
    if (DividerRanges.size() != device->DividerRanges.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ",
                                    std::to_string(DividerRanges.size()),
                                    std::to_string(device->DividerRanges.size())));
    } else {
        AppendRangeLines(lines, DividerRanges, device->DividerRanges);
    }
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, device->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
