// The capture/compare channel's solver: whether the channel meets its request when its counter
// runs with a candidate ratio, and the solution it records.

#include "devices/ccf_device.h"

#include "devices/cascade_search.h"
#include "devices/ccf_device_internal.h"

#include <algorithm>
#include <cmath>

namespace ds {

namespace {

// Upper bound on the post-divider in the plain compare and free-run paths; a channel without a
// count width is held to the lower bound below.
constexpr std::int64_t MaxWidthDivider = 256;
constexpr std::int64_t MaxUnwidenedDivider = 255;
// A divider that rounding leaves a few steps short is raised step by step; more steps than
// this mean the wanted value is out of reach.
constexpr int MaxDividerSteps = 1024;
// Used as a divisor: SolveCapture tolerates a shortfall of less than v / 1e9, so for v = 1000
// anything under 0.000001.
constexpr TExtended CaptureTolerance = 1e9L;
// Asked at every candidate: a constant, not a set built on the stack each time.
constexpr TDeviceFeatureSet CounterQuery{FeatTCOUNTER};

// Both ends belong to the range, so a place whose Low equals its High can still be met by an exact
// value.
bool InRange(const TTimingRequirementPlace& place, TExtended v) {
    return place.Low <= v && v <= place.High;
}

// The count nearest to q; the ceiling of the count range when q reaches it.
std::optional<std::int64_t> CountOf(TExtended q) {
    // The ceiling is tested before rounding, so a huge quotient yields CountSaturation instead of
    // a failed conversion. The result can still be empty, and callers must check it.
    if (q >= static_cast<TExtended>(CountCeiling)) {
        return CountSaturation;
    }
    return NearestCount(q);
}

// The stage count of a cascade by its stage width and count width; 0 when there is none.
int CascadeStages(const TDeviceFeatureSet& f) {
    // With FeatCH8 each stage carries 8 bits, so 24 bits need 3 stages. The rows run from narrow
    // to wide, and the first width present decides if several are set.
    if (f.Contains(FeatCH8)) {
        constexpr std::array<std::pair<int, int>, 5> rows = {{{FeatBITS16, 2},
                                                              {FeatWidth24, 3},
                                                              {FeatWidth32, 4},
                                                              {FeatWidth48, 6},
                                                              {FeatWidth64, 8}}};
        for (const auto& [bit, stages] : rows) {
            if (f.Contains(bit)) {
                return stages;
            }
        }
        return 0;
    }
    // Without FeatCH8 a stage carries 16 bits, hence 2 stages for 32 bits and 4 for 64. Other
    // widths give 0, which CascadeFeaturesValid turns into a refusal.
    if (f.Contains(FeatWidth32)) {
        return 2;
    }
    return f.Contains(FeatWidth64) ? 4 : 0;
}

// Works on one channel for one candidate ratio. It holds references only, so channel and arguments
// must outlive it; both callers build a temporary and use it at once. Solve or SolvePlain must set
// the count limits before a compare, capture or free-run method reads them.
class TChannelSolver {
public:
    TChannelSolver(TCCFDevice& channel, const TSolverArgs& args)
        : m_c(channel), m_req(channel.Request), m_args(args) {}

    // A false result does not mean that nothing was written: places that fitted before the refusal
    // keep their recorded values.
    bool Solve();
    // The plain compare path of Solve for a channel PlainCompareOf describes.
    void SolvePlain(const TPlainCompare& plain);

private:
    // Capped at the number of places, because the loops pass their 1-based index to At and Record
    // uses it for the solved flags.
    int Count() const { return std::min<int>(m_req.RequirementCount, TimingRequirementPlaces); }
    void Record(int i, std::int64_t count, std::int64_t divider, TExtended value, TExtended ratio);
    void Accept(int i, std::int64_t count, std::int64_t divider, TExtended value, TExtended ratio);
    bool SolveCapture();
    bool SolveCompare();
    void CompareCascaded(int i, int stages, std::int64_t stageMax);
    void ComparePlain(int i);
    bool SolveFreeRun();
    void FreeRunWithLimits(int i);
    bool FreeRunDividedByLimits(int i);
    void FreeRunFull(int i);
    bool SolveWithoutWidth();

    TCCFDevice& m_c;
    TTimingRequest& m_req;
    const TSolverArgs& m_args;
    // Inclusive limits of the count, in ticks of the candidate ratio. The defaults are replaced
    // before use.
    std::int64_t m_minCount = 0;
    std::int64_t m_maxCount = 1;
    // Set by SolveCompare when the ratio is coarser than the requested resolution; Accept then
    // counts fits in m_matched and leaves the places alone.
    bool m_resolutionMode = false;
    int m_matched = 0;
};

// Writes unconditionally, so an earlier solution of the place is lost; the compare paths go
// through Accept to avoid that. The ratio argument is what ends up in place.Ratio, not the
// candidate ratio: the plain paths pass the count itself.
void TChannelSolver::Record(int i, std::int64_t count, std::int64_t divider, TExtended value,
                            TExtended ratio) {
    TTimingRequirementPlace& place = m_req.At(i);
    place.Satisfied = true;
    // Requirement numbers start at 1 and the flag arrays at 0, hence the shift.
    m_c.ItemSolved[static_cast<std::size_t>(i - 1)] = true;
    m_c.CounterPassSolved[static_cast<std::size_t>(i - 1)] = true;
    place.Prescaler = m_args.WholePrescaler;
    place.Count = count;
    place.Divider = divider;
    place.Achieved = value;
    place.Ratio = ratio;
}

// In resolution mode a fit only counts; otherwise an earlier solution of the pass is kept unless
// the request asks for the interval of all three requirements.
void TChannelSolver::Accept(int i, std::int64_t count, std::int64_t divider, TExtended value,
                            TExtended ratio) {
    if (m_resolutionMode) {
        ++m_matched;
        return;
    }
    if (!m_req.At(i).Satisfied || m_req.TimingMode == ModePeriodInterval) {
        Record(i, count, divider, value, ratio);
    }
}

bool TChannelSolver::SolveCapture() {
    // Cleared before the checks, so a refused candidate also removes the solution of an earlier
    // one.
    m_req.At(1).Satisfied = false;
    if (m_req.RequirementCount != 1 || m_args.Ratio > m_req.Resolution) {
        return false;
    }
    // Capture is judged by the longest time the counter can span: with a maximum count of 1000 and
    // a ratio of 2 that is 2000. A longer span than wanted passes.
    const TExtended v = static_cast<TExtended>(m_maxCount) * m_args.Ratio;
    // The full count range may fall short of the wanted value only by the relative tolerance.
    if (!m_req.UseDivider && v - m_req.At(1).Wanted <= -v / CaptureTolerance) {
        return false;
    }
    Record(1, m_maxCount, 0, v, static_cast<TExtended>(m_maxCount));
    m_c.SetSolved(true);
    return true;
}

// Finds a total count for the wanted time, then lets ChainSearch look for a way to build it from
// the given number of stages. A search result of 0 means none was found; otherwise it is recorded
// as the count.
void TChannelSolver::CompareCascaded(int i, int stages, std::int64_t stageMax) {
    const TTimingRequirementPlace& place = m_req.At(i);
    const TExtended counts = place.Wanted / m_args.Ratio;
    std::int64_t d = 1;
    std::optional<std::int64_t> c;
    if (m_req.UseDivider) {
        // Starts at the rounded quotient and goes up until the count fits. With 240 wanted counts
        // and a maximum of 100, 2.4 gives divider 2, whose 120 is too many, so 3 is taken with a
        // count of 80.
        d = std::max<std::int64_t>(
            1, NearestCount(counts / static_cast<TExtended>(m_maxCount)).value_or(0));
        for (int step = 0;; ++step, ++d) {
            const TExtended q = counts / static_cast<TExtended>(d);
            c = NearestCount(q);
            if (step > MaxDividerSteps) {
                return;
            }
            if (q <= static_cast<TExtended>(CountCeiling) && c && *c <= m_maxCount) {
                break;
            }
        }
    } else {
        c = CountOf(counts);
    }
    if (!c) {
        return;
    }
    // Reached only without a post-divider, since the loop above ends with a fitting count or
    // returns. The full count range is then tried in place of the wanted count, provided its time
    // still lies within the limits.
    if (*c > m_maxCount) {
        const TExtended v = static_cast<TExtended>(m_maxCount) * m_args.Ratio;
        if (!InRange(place, v)) {
            return;
        }
        const std::int64_t p =
            ChainSearch(stages, v, m_maxCount, m_args.Ratio, place.Low, place.High, stageMax);
        if (p != 0) {
            Accept(i, p, 0, v, v / m_args.Prescaler / m_args.Ratio);
        }
        return;
    }
    const TExtended v = static_cast<TExtended>(*c) * m_args.Ratio;
    const auto divider = static_cast<TExtended>(d);
    if (*c < m_minCount || !InRange(place, divider * v)) {
        return;
    }
    // The chain is searched on the time before the post-divider, so the limits are divided too.
    // With divider 3, a count of 80, ratio 1 and limits 230 to 250, the search gets about 76.7 to
    // 83.3.
    const std::int64_t p = ChainSearch(stages, v, *c, m_args.Ratio, place.Low / divider,
                                       place.High / divider, stageMax);
    if (p == 0) {
        return;
    }
    // With a post-divider the output reaches the divided count's time times the divider.
    if (m_req.UseDivider) {
        Accept(i, p, d, divider * v, v / m_args.Ratio / m_args.Prescaler);
        return;
    }
    Accept(i, p, 1, v, v / m_args.Ratio / m_args.Prescaler);
}

// Tries the nearest count first, then either the full range or a post-divider when that count is
// too large. Divider 0 in the record marks a solution without a post-divider.
void TChannelSolver::ComparePlain(int i) {
    const TTimingRequirementPlace& place = m_req.At(i);
    const std::optional<std::int64_t> c = CountOf(place.Wanted / m_args.Ratio);
    // A channel that clocks others has its count fixed by FedCount, so any other count is refused
    // even if its time would fit.
    if (!c || (ClocksOthers(m_c) && *c != m_c.FedCount)) {
        return;
    }
    if (*c <= m_maxCount) {
        const TExtended v = static_cast<TExtended>(*c) * m_args.Ratio;
        if (*c >= m_minCount && InRange(place, v)) {
            Accept(i, *c, 0, v, static_cast<TExtended>(*c));
        }
        return;
    }
    if (!m_req.UseDivider) {
        const TExtended v = static_cast<TExtended>(m_maxCount) * m_args.Ratio;
        if (InRange(place, v)) {
            Accept(i, m_maxCount, 0, v, static_cast<TExtended>(m_maxCount));
        }
        return;
    }
    const auto count = static_cast<TExtended>(*c);
    // For a count of 600 and a maximum of 256 the quotient 2.34 rounds to 2, which leaves 300; the
    // loop moves on to 3, which leaves 200.
    std::int64_t d = NearestCount(count / static_cast<TExtended>(m_maxCount)).value_or(1);
    d = std::max<std::int64_t>(d, 1);
    // Beyond the largest divider nothing is accepted, so the search stops there.
    while (d <= MaxWidthDivider &&
           NearestCount(count / static_cast<TExtended>(d)).value_or(m_maxCount + 1) > m_maxCount) {
        ++d;
    }
    if (d > MaxWidthDivider) {
        return;
    }
    // Dereferencing is allowed here: an empty count stands in the loop as m_maxCount + 1, so the
    // loop cannot stop on one within the divider limit.
    const std::int64_t divided = *NearestCount(count / static_cast<TExtended>(d));
    // Computed from the rounded count, so the range check sees the time really reached: 700 counts
    // with divider 3 become 233 and give 699 ticks.
    const TExtended v = static_cast<TExtended>(d) * m_args.Ratio * static_cast<TExtended>(divided);
    if (InRange(place, v)) {
        Accept(i, divided, d, v, static_cast<TExtended>(divided));
    }
}

// In ModePeriod the answer is true even if no requirement fitted; the places tell which ones did.
// The other modes need exactly three requirements and succeed only when the timing is complete.
bool TChannelSolver::SolveCompare() {
    bool result = true;
    if (m_req.TimingMode != ModePeriod) {
        result = false;
        if (m_req.RequirementCount != 3) {
            return false;
        }
        m_matched = 0;
        // A ratio coarser than the resolution cannot give a solution here, but it can still show
        // that all three requirements are reachable.
        m_resolutionMode = m_args.Ratio > m_req.Resolution;
    }
    // A stage maximum marks a cascade; a channel without one takes the plain path.
    if (const std::optional<std::int64_t> stageMax = StageMaximumOf(m_c.Features)) {
        if (!CascadeFeaturesValid(m_c.Features)) {
            m_c.SetSolved(false);
            return false;
        }
        const int stages = CascadeStages(m_c.Features);
        for (int i = 1; i <= Count(); ++i) {
            CompareCascaded(i, stages, *stageMax);
        }
    } else {
        for (int i = 1; i <= Count(); ++i) {
            ComparePlain(i);
        }
    }
    if (m_resolutionMode) {
        // Combined with the old value, so one reachable candidate keeps the mark through later
        // ones that fail.
        m_c.RequirementsReachable = m_c.RequirementsReachable || m_matched == 3;
        return false;
    }
    if (m_req.TimingMode == ModePeriod) {
        return result;
    }
    const bool complete = m_c.IsTimingComplete();
    m_c.RequirementsReachable = m_c.RequirementsReachable || complete;
    return complete;
}

// A post-divider after an overrun count: for each entry the count at its ends and the divider
// that brings the time nearest to the wanted value.
bool TChannelSolver::FreeRunDividedByLimits(int i) {
    const TTimingRequirementPlace& place = m_req.At(i);
    for (const TPrescalerRange& limit : m_c.OverrunLimits()) {
        for (const std::int64_t n : {limit.Low, limit.High}) {
            // The lower bound is at least 1 even when no minimum is requested, because a count of
            // 0 would make the period below zero and the division meaningless.
            if (n < std::max<std::int64_t>(m_minCount, 1) || n > m_maxCount) {
                continue;
            }
            const TExtended period = static_cast<TExtended>(n) * m_args.Ratio;
            // An empty quotient becomes 0 and fails the d >= 1 test. The first end that fits is
            // recorded and ends the search, even if a later entry would come closer.
            const std::int64_t d = NearestCount(place.Wanted / period).value_or(0);
            const TExtended v = static_cast<TExtended>(d) * period;
            if (d >= 1 && d <= MaxWidthDivider && InRange(place, v)) {
                Record(i, n, d, v, static_cast<TExtended>(n));
                return true;
            }
        }
    }
    return false;
}

void TChannelSolver::FreeRunWithLimits(int i) {
    const TTimingRequirementPlace& place = m_req.At(i);
    std::int64_t c = NearestCount(place.Wanted / m_args.Ratio).value_or(m_maxCount + 1);
    // A missing count was replaced by m_maxCount + 1 above, so it ends at the maximum like any
    // count that is too large.
    c = c <= m_maxCount ? std::max(c, m_minCount) : m_maxCount;
    const TIntervalLocation where = LocateInIntervalList(m_c.OverrunRuns(), c);
    bool recorded = false;
    // Result 0 takes the count as it stands. Result 1 moves to a neighbour, the lower one first,
    // where 0 stands for no neighbour. Other results leave only the post-divider.
    if (where.result == 0) {
        const TExtended v = static_cast<TExtended>(c) * m_args.Ratio;
        if (InRange(place, v)) {
            Record(i, c, 0, v, static_cast<TExtended>(c));
            recorded = true;
        }
    } else if (where.result == 1) {
        const std::int64_t n = where.below != 0 ? where.below : where.above;
        const TExtended v = static_cast<TExtended>(n) * m_args.Ratio;
        if (n != 0 && InRange(place, v)) {
            Record(i, n, 0, v, static_cast<TExtended>(n));
            recorded = true;
        }
    }
    if (!recorded && m_req.UseDivider) {
        FreeRunDividedByLimits(i);
    }
}

// Without overrun limits the counter runs through its full range, so the count is fixed at the
// maximum and only the post-divider can vary.
void TChannelSolver::FreeRunFull(int i) {
    const TTimingRequirementPlace& place = m_req.At(i);
    const TExtended v = static_cast<TExtended>(m_maxCount) * m_args.Ratio;
    const auto full = static_cast<TExtended>(m_maxCount);
    if (InRange(place, v)) {
        Record(i, m_maxCount, 0, v, full);
        return;
    }
    // A divider can only lengthen the time, so it is of no use when the full range already reaches
    // the wanted value.
    if (!m_req.UseDivider || !(v < place.Wanted)) {
        return;
    }
    // Rounding may land below the range: with v = 256, Wanted 600 and Low 590, divider 2 gives
    // 512, so 3 is tried. Its 768 counts only if High allows it.
    std::int64_t d = NearestCount(place.Wanted / v).value_or(MaxWidthDivider + 1);
    while (d <= MaxWidthDivider && static_cast<TExtended>(d) * v < place.Low) {
        ++d;
    }
    const TExtended divided = static_cast<TExtended>(d) * v;
    if (d <= MaxWidthDivider && InRange(place, divided)) {
        Record(i, m_maxCount, d, divided, full);
    }
}

bool TChannelSolver::SolveFreeRun() {
    // ModeFreeRun and ModePwm skip the demand for three requirements and a fine enough ratio.
    if (m_req.TimingMode != ModeFreeRun && m_req.TimingMode != ModePwm &&
        (m_req.RequirementCount != 3 || m_args.Ratio > m_req.Resolution)) {
        return false;
    }
    for (int i = 1; i <= Count(); ++i) {
        if (!m_c.OverrunLimits().empty()) {
            FreeRunWithLimits(i);
        } else {
            FreeRunFull(i);
        }
    }
    // ModeFreeRun succeeds whether or not a place was met; the others need a complete timing.
    return m_req.TimingMode == ModeFreeRun || m_c.IsTimingComplete();
}

// With no count width the count is 1 and the time equals the ratio itself. The result is true even
// when no requirement fits; the places and the direction hint carry the outcome.
bool TChannelSolver::SolveWithoutWidth() {
    if (ClocksOthers(m_c) && !FeedWithoutWidth(m_c, m_args)) {
        return false;
    }
    if (m_req.TimingMode == ModeClocksOthers || m_req.RequirementCount == 0) {
        return true;
    }
    // A reference into the feedback, overwritten for each requirement, so the last one decides the
    // hint that remains.
    std::int32_t& direction = FeedbackOf(m_c).TimingDirection;
    for (int i = 1; i <= Count(); ++i) {
        const TTimingRequirementPlace& place = m_req.At(i);
        if (InRange(place, m_args.Ratio)) {
            Record(i, 1, 0, m_args.Ratio, 1.0L);
            direction = 0;
            continue;
        }
        if (!m_req.UseDivider) {
            // The ratio is known to be out of range here, so reaching Low means it lies above
            // High: -1 reports a value too large, 1 one too small.
            direction = m_args.Ratio >= place.Low ? -1 : 1;
            continue;
        }
        const std::int64_t d = NearestCount(place.Wanted / m_args.Ratio).value_or(0);
        const TExtended v = static_cast<TExtended>(d) * m_args.Ratio;
        if (d >= 1 && d <= MaxUnwidenedDivider && InRange(place, v)) {
            Record(i, 1, d, v, 1.0L);
            direction = 0;
        } else {
            direction = -1;
        }
    }
    return true;
}

// Needs a description that PlainCompareOf has accepted. Resolution mode stays off, so Accept
// records fits instead of counting them.
void TChannelSolver::SolvePlain(const TPlainCompare& plain) {
    m_minCount = plain.MinCount;
    m_maxCount = plain.MaxCount;
    for (int i = 1; i <= plain.Count; ++i) {
        ComparePlain(i);
    }
}

// Handles the trivial cases first, then refuses by request, prescaler and sharing, then sets the
// count limits, and last hands over to the path of the requested part. The limits depend on the
// width, and every path reads them, so they must come before the hand-over.
bool TChannelSolver::Solve() {
    if (m_c.IsFree()) {
        m_c.SetSolved(true);
        return true;
    }
    const TDevHierarchy* counter = m_c.FindFather(CounterQuery);
    if (counter == nullptr) {
        return false;
    }
    if ((m_c.GetOwner() == nullptr && counter->GetOwner() == nullptr) ||
        m_req.TimingMode == ModeNoRequest) {
        m_c.SetSolved(true);
        return true;
    }
    if (m_req.TimingMode != ModeClocksOthers) {
        if (m_req.RequirementCount == 0) {
            return false;
        }
        for (int i = 1; i <= Count(); ++i) {
            // A wanted time of 0 needs a count of 0, which a positive minimum count rules out.
            if (m_req.MinCount > 0 && m_req.At(i).Wanted == 0) {
                return false;
            }
        }
        if (m_req.RequiredPrescaler > 0 &&
            static_cast<TExtended>(m_req.RequiredPrescaler) != m_args.Prescaler) {
            // The direction hint is left only by a channel with neither a width bit nor devices to
            // clock; 1 means that the prescaler is below the required one.
            if (!HasWidthBit(m_c) && !ClocksOthers(m_c)) {
                FeedbackOf(m_c).TimingDirection =
                    m_args.Prescaler < static_cast<TExtended>(m_req.RequiredPrescaler) ? 1 : -1;
            }
            return false;
        }
    }
    if (m_req.SharingMode != SharingNone && m_req.SharingMode != SharingFed) {
        if (!FedListsValid(m_c)) {
            return false;
        }
        if (m_req.SharingMode == SharingClocksCommon && m_c.FedPrescaler > 0 &&
            static_cast<TExtended>(m_c.FedPrescaler) != m_args.Prescaler) {
            return false;
        }
    }
    m_minCount = std::max<std::int64_t>(m_req.MinCount, 0);
    const std::optional<std::int64_t> widthMax = CountMaximumOf(m_c.Features);
    m_maxCount = LimitedByRequest(m_c, widthMax.value_or(1));
    // Minimum and maximum become equal, which leaves the full count as the sole choice.
    if (SharedPwmNeedsFullCount(m_c, counter)) {
        m_minCount = m_maxCount;
    }
    if (!widthMax) {
        return SolveWithoutWidth();
    }
    bool result = true;
    if (ClocksOthers(m_c)) {
        // An empty answer ends the solve. Otherwise the value is the result only if the channel
        // has nothing but clocking to do or no part is requested; a requested part replaces it
        // with its own.
        const std::optional<bool> fed = FeedWithWidth(m_c, m_args, m_maxCount);
        if (!fed) {
            return false;
        }
        result = *fed;
    }
    if (m_req.TimingMode == ModeClocksOthers) {
        return result;
    }
    // The order matters if several parts are requested: capture goes before compare, and compare
    // before free run. PlainCompareOf relies on this when it turns down a channel with a capture
    // part.
    if (IsRequested(m_c, CcfCapturePart)) {
        return SolveCapture();
    }
    if (IsRequested(m_c, CcfComparePart)) {
        return SolveCompare();
    }
    if (IsRequested(m_c, CcfFreeRunPart)) {
        return SolveFreeRun();
    }
    return result;
}

} // namespace

// A width alone is not enough: FeatWidth24 without FeatCH8 has no stage count and is refused.
// FeatCH16 excludes the 16, 24 and 48 bit widths.
bool CascadeFeaturesValid(const TDeviceFeatureSet& f) {
    const bool wide = f.Contains(FeatBITS16) || f.Contains(FeatWidth24) ||
                      f.Contains(FeatWidth32) || f.Contains(FeatWidth48) || f.Contains(FeatWidth64);
    const bool ch16Clash =
        f.Contains(FeatCH16) &&
        (f.Contains(FeatBITS16) || f.Contains(FeatWidth24) || f.Contains(FeatWidth48));
    return wide && !ch16Clash && CascadeStages(f) > 0;
}

// Any new condition or side effect on the way through Solve to ComparePlain must be reflected
// here, or the two paths will differ. The description may be partly filled on a false result and
// is usable only on true.
bool PlainCompareOf(const TCCFDevice& channel, TPlainCompare& plain) {
    // The conditions mirror the channel solver's path to its plain compare, so that nothing
    // else a solve does (marks, hints, fed devices, resolution counts) is left out.
    const TTimingRequest& request = channel.Request;
    if (channel.IsFree() || channel.IsFed || request.TimingMode != ModePeriod ||
        request.SharingMode != SharingNone || request.RequiredPrescaler > 0 ||
        !request.HasSolvableCount() || IsRequested(channel, CcfCapturePart) ||
        !IsRequested(channel, CcfComparePart) || StageMaximumOf(channel.Features)) {
        return false;
    }
    const TDevHierarchy* counter = channel.FindFather(CounterQuery);
    if (counter == nullptr || (channel.GetOwner() == nullptr && counter->GetOwner() == nullptr)) {
        return false;
    }
    const std::optional<std::int64_t> widthMax = CountMaximumOf(channel.Features);
    if (!widthMax) {
        return false;
    }
    // Points into the channel's request, so the description is valid only as long as that request
    // stays in place.
    plain.Places = &request.At(1);
    plain.Count = request.RequirementCount;
    plain.MinCount = std::max<std::int64_t>(request.MinCount, 0);
    plain.MaxCount = LimitedByRequest(channel, *widthMax);
    plain.UseDivider = request.UseDivider;
    for (int i = 0; i < plain.Count; ++i) {
        const TTimingRequirementPlace& place = plain.Places[i];
        if (request.MinCount > 0 && place.Wanted == 0) {
            return false;
        }
        // Copies rounded to double; an exact decision still needs the extended values in the
        // places.
        plain.Coarse[static_cast<std::size_t>(i)] = {static_cast<double>(place.Wanted),
                                                     static_cast<double>(place.Low),
                                                     static_cast<double>(place.High)};
    }
    return true;
}

// Returns nothing: the places of the request show which requirements were met.
void SolvePlainCompare(TCCFDevice& channel, const TPlainCompare& plain, const TSolverArgs& args) {
    TChannelSolver(channel, args).SolvePlain(plain);
}

bool TCCFDevice::SolveCandidate(const TSolverArgs& args) {
    // The fed devices come from the model: links that lead back end with an error.
    std::optional<TQueryScope> scope;
    // The scope is declared outside this block so that it lasts until Solve has returned; a
    // channel that clocks no others goes without it.
    if (ClocksOthers(*this)) {
        scope.emplace(*this);
    }
    return TChannelSolver(*this, args).Solve();
}

bool TCCFDevice::SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                             TExtended prescaler) {
    // Both forms of the prescaler are passed on: the exact one is compared with required
    // prescalers, the truncated one is recorded in the places.
    return SolveCandidate({caller, frequency, ratio, prescaler, TruncatedCount(prescaler)});
}

} // namespace ds
