// The requirement a capture/compare channel places on its feeder and the values it can reach.

#include "devices/ccf_device.h"

#include "devices/ccf_device_internal.h"
#include "devices/timer_device.h"
#include "devices/timing_requirements.h"
#include "devices/value_interval_set.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace ds {

namespace {

constexpr int FeatPWMSHRD = 85;
// Doubles as a marker: the capture element stores it in High, and RescaleMerged compares for
// equality with it, so it must be assigned exactly and not reached by arithmetic.
constexpr TExtended NoHighBound = 9223372036854775807.0L;

// The first value of the caller's range table, 1 without one.
std::int64_t RangeBase(const std::vector<TPrescalerRange>* ranges) {
    // A missing table and an empty one both give the neutral factor 1, so callers can divide and
    // multiply by the result without a test of their own.
    return ranges != nullptr && !ranges->empty() ? ranges->front().Low : 1;
}

// Dividing by r moves the requirement from the channel's input to the far side of the feeder. With
// r = 4, a place of 100, 120 and 200 becomes 25, 30 and 50. OwnBoundsAccepted multiplies by the
// same r to get back.
std::unique_ptr<TTimingElement> RequirementElement(const TTimingRequirementPlace& place,
                                                   TExtended r) {
    auto e = std::make_unique<TTimingElement>();
    e->Low = place.Low / r;
    e->Wanted = place.Wanted / r;
    e->High = place.High / r;
    return e;
}

// One element per requirement, the first requirement's at the end of the chain. limitMode is the
// request kind whose requirements carry the resolution as input limit and form single steps.
TRequirementsPtr StepElements(const TCCFDevice& c, TExtended r, std::int64_t minFactor,
                              std::int64_t maxFactor, std::uint8_t limitMode) {
    auto request = std::make_unique<TTimingRequirements>();
    const bool limited = c.Request.TimingMode == limitMode;
    // Places are numbered from 1, and the count is capped so that a larger RequirementCount never
    // asks for a place that does not exist.
    for (int i = 1; i <= std::min<int>(c.Request.RequirementCount, TimingRequirementPlaces); ++i) {
        auto e = RequirementElement(c.Request.At(i), r);
        e->HasInputLimit = limited;
        e->InputLimit = limited ? c.Request.Resolution / r : 0;
        e->MinFactor = minFactor;
        e->MaxFactor = maxFactor;
        request->PushFront(std::move(e));
    }
    request->SingleStep = limited;
    return request;
}

// The channel's own elements; nullptr when the channel cannot take this feeder.
TRequirementsPtr OwnRequirements(const TCCFDevice& c, std::int64_t maxCount, std::int64_t r) {
    // An empty list and nullptr mean different things here and to the caller: empty asks nothing
    // of the feeder, nullptr rejects it.
    auto own = std::make_unique<TTimingRequirements>();
    const auto base = static_cast<TExtended>(r);
    // A RequiredPrescaler of 0 or less states no demand. Otherwise only a feeder whose first range
    // value equals it will do.
    const bool requiresOther = c.Request.RequiredPrescaler > 0 && c.Request.RequiredPrescaler != r;
    if (!HasWidthBit(c)) {
        // This test stands before the prescaler test on purpose of order: with no requirement
        // there is nothing to judge, so even a differing prescaler is accepted.
        if (c.Request.RequirementCount == 0) {
            return own;
        }
        if (requiresOther) {
            return nullptr;
        }
        // Without the width bit the channel cannot stretch its input, hence the fixed factor 1.
        // ModeNoRequest never matches here, because GetTimingRequirements has already returned for
        // that mode, so no element gets an input limit.
        own = StepElements(c, base, 1, 1, ModeNoRequest);
        own->SingleStep = false;
        return own->Normalize() ? std::move(own) : nullptr;
    }
    // The prescaler the bean insists on is judged against each element built; a compare or
    // free-run part without requirements builds none and so asks nothing of its feeder.
    const bool buildsElements =
        IsRequested(c, CcfCapturePart) ||
        (c.Request.RequirementCount > 0 &&
         (IsRequested(c, CcfComparePart) || IsRequested(c, CcfFreeRunPart)));
    if (buildsElements && requiresOther) {
        return nullptr;
    }
    // The blocks from here on assign the list anew instead of adding to it, so if several parts
    // are requested the last one decides.
    if (IsRequested(c, CcfCapturePart)) {
        auto e = std::make_unique<TTimingElement>();
        e->HasInputLimit = true;
        e->InputLimit = c.Request.Resolution / base;
        // A capture needs its full count to last at least the wanted time, so Low and Wanted are
        // the same value, the top is open and both factors are maxCount. The resolution limits the
        // input step separately.
        e->Low = e->Wanted = c.Request.At(1).Wanted / base;
        e->High = NoHighBound;
        e->MinFactor = e->MaxFactor = maxCount;
        own = std::make_unique<TTimingRequirements>();
        own->PushFront(std::move(e));
    }
    if (IsRequested(c, CcfComparePart)) {
        // A compare part may pick any count from 1 to maxCount, while the free-run part below is
        // tied to the full count by equal factors.
        own = StepElements(c, base, 1, maxCount, ModePeriodInterval);
    }
    if (IsRequested(c, CcfFreeRunPart)) {
        own = StepElements(c, base, maxCount, maxCount, ModeFreeRunInterval);
    }
    return own;
}

// The requirements of every fed device appended into one; nullptr when one cannot be fed.
TRequirementsPtr MergedFedRequirements(TCCFDevice& c) {
    if (!FedListsValid(c)) {
        return nullptr;
    }
    TRequirementsPtr merged;
    for (std::size_t i = 0; i < c.FedDevices.size(); ++i) {
        // Each fed device is asked with the range table of its own entry, so its elements come
        // back already divided by that table's first value.
        TRequirementsPtr fed =
            c.FedDevices[i]->GetTimingRequirements(c.GetChannelEntry(static_cast<int>(i)));
        if (!fed) {
            return nullptr;
        }
        if (!merged) {
            merged = std::move(fed);
            continue;
        }
        if (!merged->Append(*fed)) {
            break;
        }
    }
    return merged;
}

bool AnyRequiresInput(const TTimingRequirements& request) {
    for (const TTimingElement* e = request.First(); e != nullptr; e = e->Next.get()) {
        if (e->HasRequiredInput) {
            return true;
        }
    }
    return false;
}

// Every merged element accepts both ends of every own element.
bool OwnBoundsAccepted(const TTimingRequirements& own, TTimingRequirements& merged, TExtended r) {
    // Own elements were divided by r, so each bound is multiplied by r before it is tried.
    // SelectElement changes which element Evaluate works on, which is why merged cannot be const.
    // Answers from -1 to 1 count as accepted, anything outside rejects the whole feeder.
    for (const TTimingElement* e = own.First(); e != nullptr; e = e->Next.get()) {
        for (int k = 0; k < merged.Count(); ++k) {
            merged.SelectElement(k);
            for (const TExtended bound : {e->Low, e->High}) {
                std::int64_t result = 0;
                const int answer = merged.Evaluate(result, 1, bound * r);
                if (answer < -1 || answer > 1) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The fed devices' steps rescaled to this channel's feeder.
void RescaleMerged(TTimingRequirements& merged, TExtended m) {
    // Times and input limits move in opposite directions: with m = 4 a Low of 10 becomes 40, while
    // an input limit of 8 becomes 2. The open upper bound is left alone, since scaling it would
    // destroy the marker.
    for (TTimingElement* e = merged.First(); e != nullptr; e = e->Next.get()) {
        if (e->HasInputLimit) {
            e->InputLimit /= m;
        }
        e->Low *= m;
        e->Wanted *= m;
        if (e->High != NoHighBound) {
            e->High *= m;
        }
    }
}

// A step of 0 is used for a single point, where low equals high. One interval is trivially in
// order, so the sorted flag can be set at once.
TIntervalSetPtr SingleInterval(TExtended low, TExtended high, TExtended step) {
    auto set = NewIntervalSet(0);
    set->Append(TInterval(low, high, step));
    set->SetSorted(true);
    return set;
}

} // namespace

// The cast yields nullptr both when no father has the feature and when the one found is of another
// class, so callers need just one test.
TTimerDevice* CounterOf(const TCCFDevice& channel) {
    return dynamic_cast<TTimerDevice*>(channel.FindFather({FeatTCOUNTER}));
}

// A true answer makes EvaluateTiming start the count range at the maximum worked out so far
// instead of at the caller's minimum.
bool SharedPwmNeedsFullCount(const TCCFDevice& channel, const TDevHierarchy* counter) {
    // Every solve at every candidate asks this: the cheap test of the mode comes first.
    if (channel.Request.TimingMode != ModePwm) {
        return false;
    }
    const auto* timer = dynamic_cast<const TTimerDevice*>(counter);
    if (timer == nullptr || !timer->HasFeatures({FeatPWMSHRD})) {
        return false;
    }
    // Another channel counts as busy only if it is in use with a request of a kind other than PWM.
    // Further PWM channels do not matter, and the channel itself is left out because it stands in
    // the same lists.
    const auto busyOther = [&channel](const std::vector<TDevHierarchy*>& list, int feature) {
        return std::any_of(list.rbegin(), list.rend(), [&](TDevHierarchy* d) {
            const auto* other = dynamic_cast<const TCCFDevice*>(d);
            return other != nullptr && other != &channel && other->HasFeatures({feature}) &&
                   !other->IsFree() && other->Request.TimingMode != ModeNoRequest &&
                   other->Request.TimingMode != ModePwm;
        });
    };
    return busyOther(timer->CompareChannels(), FeatTIMER) ||
           busyOther(timer->CaptureChannels(), FeatT_CAP);
}

// Finds the input steps that suit every element, and the tightest input limit, with -1 for none.
// An empty list returns true and leaves lo and hi as the caller set them. After false their
// contents must not be used.
bool IntersectElementRanges(const TTimingRequirements& requirements, TExtended& lo, TExtended& hi,
                            TExtended& limit) {
    limit = -1;
    bool first = true;
    for (const TTimingElement* e = requirements.First(); e != nullptr; e = e->Next.get()) {
        TExtended low = 0;
        TExtended high = 0;
        if (e->FixedFactor()) {
            // With one possible factor the step range is the time range divided by it: 100 to 200
            // at factor 50 gives 2 to 4.
            low = e->Low / static_cast<TExtended>(e->MinFactor);
            high = e->High / static_cast<TExtended>(e->MinFactor);
        } else {
            // With a choice of factors the whole time range must be reachable. The largest factor
            // has to reach High and the smallest has to get down to Low. For 100 to 200 with
            // factors 1 to 50 this gives steps 4 to 100: at step 4, counts 25 and 50 hit both
            // ends.
            low = e->High / static_cast<TExtended>(e->MaxFactor);
            high = e->Low / static_cast<TExtended>(e->MinFactor);
        }
        if (low > high) {
            return false;
        }
        lo = first ? low : std::max(lo, low);
        hi = first ? high : std::min(hi, high);
        first = false;
        if (e->HasInputLimit && (limit == -1 || e->InputLimit < limit)) {
            limit = e->InputLimit;
        }
    }
    return first || lo <= hi;
}

std::unique_ptr<TTimingRequirements>
TCCFDevice::GetTimingRequirements(const std::vector<TPrescalerRange>* ranges) {
    auto own = std::make_unique<TTimingRequirements>();
    // A free channel answers with an empty list, so it never stands in the way of a feeder. A
    // channel in use without a counter rejects it instead.
    if (IsFree()) {
        return own;
    }
    const TTimerDevice* counter = CounterOf(*this);
    if (counter == nullptr) {
        return nullptr;
    }
    if ((GetOwner() == nullptr && counter->GetOwner() == nullptr) ||
        Request.TimingMode == ModeNoRequest) {
        return own;
    }
    const std::int64_t maxCount = RequestMaxCount(*this);
    const std::int64_t r = RangeBase(ranges);
    // A channel that only clocks others has no times of its own, so its list stays empty and the
    // fed devices' demands decide below.
    if (Request.TimingMode != ModeClocksOthers) {
        own = OwnRequirements(*this, maxCount, r);
        if (!own) {
            return nullptr;
        }
    }
    if (!ClocksOthers(*this)) {
        return own;
    }
    const TQueryScope scope(*this);
    TRequirementsPtr merged = MergedFedRequirements(*this);
    if (!merged || AnyRequiresInput(*merged)) {
        return nullptr;
    }
    const auto base = static_cast<TExtended>(r);
    // Own requirements take precedence: the fed devices can only veto them, and their elements are
    // not added to the answer.
    if (own->Count() > 0) {
        return OwnBoundsAccepted(*own, *merged, base) ? std::move(own) : nullptr;
    }
    if (HasPart(CcfComparePart)) {
        if (merged->Count() == 0) {
            return own;
        }
        TExtended lo = 0;
        TExtended hi = 0;
        TExtended limit = -1;
        if (!IntersectElementRanges(*merged, lo, hi, limit)) {
            return nullptr;
        }
        // Steps below 1 are cut off, so a range lying wholly under 1 turns empty and is rejected
        // by the next test.
        lo = std::max<TExtended>(lo, 1);
        if (hi < lo) {
            return nullptr;
        }
        auto e = std::make_unique<TTimingElement>();
        e->HasInputLimit = limit != -1;
        e->InputLimit = limit != -1 ? limit / base : 0;
        e->Low = lo / base;
        // The middle of the range is the target. A merged range of 4 to 100 with base 2 gives Low
        // 2, Wanted 26 and High 50.
        e->Wanted = (lo + hi) / 2 / base;
        e->High = hi / base;
        e->MaxFactor = maxCount;
        own->PushFront(std::move(e));
        return own;
    }
    if (HasPart(CcfFreeRunPart)) {
        // The fed devices' steps, seen through this free-running output, are what its feeder
        // must meet; the channel has no elements of its own to state instead.
        RescaleMerged(*merged, HasWidthBit(*this) ? static_cast<TExtended>(maxCount) * base : base);
        return merged;
    }
    return own;
}

std::unique_ptr<TValueIntervalSet>
TCCFDevice::EvaluateTiming(TDevHierarchy* /*caller*/, std::uint16_t group, std::uint16_t index,
                           double frequency, TExtended ratio, std::int64_t minCountArg,
                           std::int64_t maxCountArg) {
    // Only a negative argument means "no minimum"; a 0 is taken as it is and lets the range start
    // at 0.
    const std::int64_t minimum = minCountArg < 0 ? 1 : minCountArg;
    std::int64_t maxCount = CountMaximumOf(Features).value_or(UnwidenedRequestMax);
    // The smallest positive limit wins among the channel's own maximum, the caller's and, with a
    // request present, the request's. Values of 0 or less set no limit.
    maxCount = maxCountArg > 0 && maxCountArg < maxCount ? maxCountArg : maxCount;
    if (Request.TimingMode != ModeNoRequest) {
        maxCount =
            Request.CountLimit > 0 && Request.CountLimit < maxCount ? Request.CountLimit : maxCount;
    }
    const std::int64_t low = SharedPwmNeedsFullCount(*this, CounterOf(*this)) ? maxCount : minimum;
    if (IsRequested(*this, CcfComparePart)) {
        const std::int64_t mask = GetFeatureMask({FeatTIMER});
        // The number of set bits, not their position, gives the counter width: mask 0xFF00 has 8
        // bits and limits the count to 256. The test for a positive mask keeps a -1 from counting
        // as 64 bits.
        const int bits = mask > 0 ? std::popcount(static_cast<std::uint64_t>(mask)) : 0;
        // A mask of 63 or more bits allows every count; 2^n is formed only where it fits.
        if (bits > 0 && bits < 63 && (std::int64_t{1} << bits) < maxCount) {
            maxCount = std::int64_t{1} << bits;
        }
    }
    // The group and index name the device whose values are wanted. Any other position than this
    // channel's is looked for among the fed devices, which get the caller's original limits and so
    // apply their own.
    if (group == Group() && index == Index()) {
        return OwnValueSet(ratio, low, maxCount);
    }
    return FedValueSet(group, index, frequency, ratio, minCountArg, maxCountArg, maxCount);
}

std::unique_ptr<TValueIntervalSet> TCCFDevice::OwnValueSet(TExtended ratio, std::int64_t minimum,
                                                           std::int64_t maxCount) const {
    const auto lowValue = static_cast<TExtended>(minimum) * ratio;
    const auto highValue = static_cast<TExtended>(maxCount) * ratio;
    // A compare channel with a stage maximum offers the full run of counts and skips the part
    // handling below, provided its cascade features are consistent.
    if (IsRequested(*this, CcfComparePart) && StageMaximumOf(Features)) {
        if (!CascadeFeaturesValid(Features)) {
            return nullptr;
        }
        return SingleInterval(lowValue, highValue, ratio);
    }
    // The input passes through unchanged, so the one value is the ratio itself.
    if (!HasWidthBit(*this)) {
        return SingleInterval(ratio, ratio, 0);
    }
    // Starts as null and grows by one union per requested part, so a channel with no requested
    // part returns nullptr.
    TIntervalSetPtr result;
    if (IsRequested(*this, CcfCapturePart)) {
        result = UnionIntervalSets(std::move(result), SingleInterval(highValue, highValue, 0));
    }
    if (IsRequested(*this, CcfComparePart)) {
        std::int64_t top = maxCount;
        // With common clocks the prescaler the request names becomes the top count, and without
        // one there is no usable range.
        if (Request.SharingMode == SharingClocksCommon) {
            if (Request.RequiredPrescaler <= 0) {
                return nullptr;
            }
            top = Request.RequiredPrescaler;
        }
        result =
            UnionIntervalSets(std::move(result),
                              SingleInterval(lowValue, static_cast<TExtended>(top) * ratio, ratio));
    }
    if (IsRequested(*this, CcfFreeRunPart)) {
        result = UnionIntervalSets(std::move(result), FreeRunValueSet(ratio, minimum, maxCount));
    }
    return result;
}

std::unique_ptr<TValueIntervalSet>
TCCFDevice::FreeRunValueSet(TExtended ratio, std::int64_t minimum, std::int64_t maxCount) const {
    const auto highValue = static_cast<TExtended>(maxCount) * ratio;
    // Without overrun limits the counter runs through its full count, which leaves a single value.
    if (m_overrunLimits.empty()) {
        return SingleInterval(highValue, highValue, 0);
    }
    TIntervalSetPtr set;
    for (const TPrescalerRange& limit : m_overrunLimits) {
        // Limits wholly outside the count range are dropped and the others are clipped. With
        // counts 1 to 256 and ratio 2, a limit of 100 to 300 gives 200 to 512 in steps of 2. If
        // none is left the result is nullptr.
        if (limit.High < minimum || limit.Low > maxCount) {
            continue;
        }
        const auto low = static_cast<TExtended>(std::max(limit.Low, minimum)) * ratio;
        const auto high = static_cast<TExtended>(std::min(limit.High, maxCount)) * ratio;
        set = UnionIntervalSets(std::move(set),
                                SingleInterval(low, high, limit.Low == limit.High ? 0 : ratio));
    }
    return set;
}

std::unique_ptr<TValueIntervalSet>
TCCFDevice::FedValueSet(std::uint16_t group, std::uint16_t index, double frequency, TExtended ratio,
                        std::int64_t minCountArg, std::int64_t maxCountArg, std::int64_t maxCount) {
    TTimingFeedback& feedback = FeedbackOf(*this);
    // A channel that is itself fed answers only while FeedPassActive is set. Finding a set clears
    // the flag, and a search without result leaves it equal to IsFed, so keep both exits in step
    // when changing the loop.
    if (!ClocksOthers(*this) || !FedListsValid(*this) || (IsFed && !feedback.FeedPassActive)) {
        return nullptr;
    }
    const TQueryScope scope(*this);
    for (std::size_t i = 0; i < FedDevices.size(); ++i) {
        const std::vector<TPrescalerRange>* entry = GetChannelEntry(static_cast<int>(i));
        const auto b = static_cast<TExtended>(RangeBase(entry));
        TExtended fedRatio = ratio;
        if (HasWidthBit(*this) && HasPart(CcfComparePart)) {
            // All fed devices share one count here, so the step grows by FedCount: ratio 0.5, base
            // 2 and FedCount 10 give 10. The count must also fit this channel's maximum.
            const bool common =
                Request.SharingMode == SharingClocksCommon && FedCount > 0 && FedCount <= maxCount;
            fedRatio = common ? ratio * b * static_cast<TExtended>(FedCount) : b;
        } else if (HasWidthBit(*this) && HasPart(CcfFreeRunPart)) {
            fedRatio = static_cast<TExtended>(maxCount) * ratio;
        }
        feedback.FeedPassActive = true;
        TIntervalSetPtr set = FedDevices[i]->EvaluateTiming(this, group, index, frequency, fedRatio,
                                                            minCountArg, maxCountArg);
        // The first fed device that knows the position ends the search; the later ones are not
        // asked.
        if (set) {
            feedback.FeedPassActive = false;
            return set;
        }
    }
    feedback.FeedPassActive = IsFed;
    return nullptr;
}

} // namespace ds
