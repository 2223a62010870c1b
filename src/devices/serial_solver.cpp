// The serial channel's baud-rate solver: a divider value for each requested baud rate, what the
// channel needs of a channel that clocks it, and the values it can reach.

#include "devices/serial_device.h"

#include "devices/ccf_device.h"
#include "devices/timing_requirements.h"
#include "devices/timing_solver_internal.h"
#include "devices/value_interval_set.h"

#include <cmath>

namespace ds {

// Sets both marks of requirement i together: the request's own Satisfied and this device's
// ItemSolved. Requirement places count from 1, so i must be at least 1 and the array position is i
// - 1.
void TSerialDevice::MarkSolved(int i) {
    Request.At(i).Satisfied = true;
    ItemSolved[static_cast<std::size_t>(i - 1)] = true;
}

// Clocked by another channel: the one input value of the feed, the nearer solution kept.
bool TSerialDevice::SolveFed(TExtended ratio, TExtended prescaler) {
    // GetTimingRequirements divided the baud bounds by QueryFactor, so the ratio fed back is
    // multiplied by it before it is compared. With a factor of 16, a fed ratio of 100 is tested as
    // 1600.
    const TExtended v = static_cast<TExtended>(QueryFactor) * ratio;
    const std::int64_t divider = NearestCount(prescaler).value_or(0);
    bool failed = false;
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        TTimingRequirementPlace& place = Request.At(i);
        // One miss makes the answer false, but the loop goes on so that the remaining places still
        // get their results.
        if (!WithinBounds(place, v)) {
            failed = true;
            continue;
        }
        // No ResetTiming here, unlike SolveDividers: a place solved by an earlier call keeps its
        // result unless the new value is strictly nearer to Wanted. On equal distance the earlier
        // one stays.
        if (!place.Satisfied) {
            RecordPeriod(place, v, divider);
            MarkSolved(i);
        } else if (std::fabs(v - place.Wanted) < std::fabs(place.Ratio - place.Wanted)) {
            RecordPeriod(place, v, divider);
        }
    }
    return !failed;
}

// Each requirement alone: the divider nearest the wanted value, else the admissible neighbour,
// the lower one first.
bool TSerialDevice::SolveDividers(TExtended ratio) {
    ResetTiming();
    bool failed = false;
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        TTimingRequirementPlace& place = Request.At(i);
        // A divider d gives the value d x ratio, so the wanted divider is Wanted / ratio: 1040 at
        // ratio 10 gives 104.
        const std::optional<std::int64_t> c = NearestCount(place.Wanted / ratio);
        const TIntervalLocation where =
            c ? LocateInIntervalList(m_prescalerRanges, *c) : TIntervalLocation{};
        // This branch reads *c, so it relies on a default TIntervalLocation having a result other
        // than 0.
        if (where.result == 0) {
            const TExtended v = static_cast<TExtended>(*c) * ratio;
            if (WithinBounds(place, v)) {
                RecordPeriod(place, v, *c);
                MarkSolved(i);
            } else {
                // No neighbour is tried here, because no other divider comes nearer to the wanted
                // value.
                failed = true;
            }
            continue;
        }
        if (where.result != 1) {
            failed = true;
            continue;
        }
        bool found = false;
        // A neighbour of 0 means there is none. The lower one wins whenever it fits, even if the
        // upper is nearer: for 7 between the ranges 1-4 and 8-16, 4 is tried before 8.
        for (const std::int64_t neighbour : {where.below, where.above}) {
            const TExtended v = static_cast<TExtended>(neighbour) * ratio;
            if (neighbour != 0 && WithinBounds(place, v)) {
                RecordPeriod(place, v, neighbour);
                MarkSolved(i);
                found = true;
                break;
            }
        }
        failed = failed || !found;
    }
    return !failed;
}

bool TSerialDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/, TExtended ratio,
                                TExtended prescaler) {
    if (!IsOwnedInUse() || Request.TimingMode == ModeNoRequest) {
        SetSolved(true);
        return true;
    }
    if (Request.TimingMode != ModeBaudRate || !Request.HasSolvableCount()) {
        return false;
    }
    const bool fed = Request.SharingMode == SharingFed;
    // Solved when the channel that clocks it feeds it, not when its own feeder passes by.
    if (fed && !FeedbackOf(*this).FeedPassActive) {
        return true;
    }
    // Checked before either solver runs, so a zero Wanted is refused without touching recorded
    // results.
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        if (Request.At(i).Wanted == 0) {
            return false;
        }
    }
    // Neither SolveFed nor SolveDividers reads a fixed prescaler, so a request that sets one is
    // refused.
    if (Request.RequiredPrescaler > 0) {
        return false;
    }
    if (!(fed ? SolveFed(ratio, prescaler) : SolveDividers(ratio))) {
        return false;
    }
    SetSolved(true);
    return true;
}

std::unique_ptr<TTimingRequirements>
TSerialDevice::GetTimingRequirements(const std::vector<TPrescalerRange>* ranges) {
    auto request = std::make_unique<TTimingRequirements>();
    if (!IsOwnedInUse() || Request.TimingMode == ModeNoRequest) {
        return request;
    }
    if (Request.TimingMode != ModeBaudRate || !Request.HasSolvableCount()) {
        return nullptr;
    }
    // Kept for SolveFed, which undoes the division below; this call must therefore come before the
    // feed. The first Low must not be 0.
    QueryFactor = ranges != nullptr && !ranges->empty() ? ranges->front().Low : 1;
    const auto d = static_cast<TExtended>(QueryFactor);
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        const TTimingRequirementPlace& place = Request.At(i);
        auto e = std::make_unique<TTimingElement>();
        e->Low = place.Low / d;
        e->Wanted = place.Wanted / d;
        e->High = place.High / d;
        // Pushing at the front leaves the last requirement first in the list.
        request->PushFront(std::move(e));
    }
    return request;
}

std::unique_ptr<TValueIntervalSet>
TSerialDevice::EvaluateTiming(TDevHierarchy* /*caller*/, std::uint16_t group, std::uint16_t index,
                              double /*frequency*/, TExtended ratio, std::int64_t /*minCount*/,
                              std::int64_t /*maxCount*/) {
    if (group != Group() || index != Index()) {
        return nullptr;
    }
    const bool fed = Request.SharingMode == SharingFed;
    if (fed && !FeedbackOf(*this).FeedPassActive) {
        return nullptr;
    }
    auto set = NewIntervalSet(0);
    if (fed) {
        set->Append(TInterval(ratio, ratio, 0));
    } else {
        for (const TPrescalerRange& range : m_prescalerRanges) {
            // The third value is the distance between neighbouring products: the range 2-5 at
            // ratio 10 gives 20 to 50 in steps of 10. A range of one value has no step.
            set->Append(TInterval(ratio * static_cast<TExtended>(range.Low),
                                  ratio * static_cast<TExtended>(range.High),
                                  range.Low == range.High ? 0 : ratio));
        }
    }
    set->SetSorted(set->Count() <= 1);
    SortIntervalSet(set.get());
    return set;
}

} // namespace ds
