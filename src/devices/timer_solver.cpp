// The counter's timing solver: one prescaler value at which every channel that counts with the
// counter meets its request, found by an ascending search over the prescaler ranges or, for a
// counter with a single free-running channel, by a search the channel steers.

#include "devices/timer_device.h"

#include "devices/ccf_device.h"
#include "devices/ccf_device_internal.h"
#include "devices/timing_solver_internal.h"
#include "devices/value_interval_set.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// The mark of a counter whose only channel is one free-running channel.
constexpr int FeatSingleFreeRun = 104;
constexpr std::size_t MaxSharedPrescalers = 16;
// The most channels whose plain compare requests the search checks before solving them.
constexpr std::size_t MaxPlainChannels = 16;

using TChannels = std::vector<TCCFDevice*>;
// One bit per plain channel, in the order of the channel lists.
using TChannelMask = std::uint32_t;
static_assert(MaxPlainChannels <= 32, "a mask bit for each plain channel");

TChannels ChannelsOf(const std::vector<TDevHierarchy*>& list) {
    TChannels channels;
    for (TDevHierarchy* d : list) {
        if (auto* c = dynamic_cast<TCCFDevice*>(d)) {
            channels.push_back(c);
        }
    }
    return channels;
}

bool IsSkipped(const TCCFDevice& c) {
    return c.Request.SharingMode == SharingFed || c.IsFed;
}

bool IsLateCompare(const TCCFDevice& c) {
    const std::uint8_t m = c.Request.TimingMode;
    return m == ModePeriod || m == ModeShared || m == ModeClocksOthers;
}

bool IsLateFreeRun(const TCCFDevice& c) {
    const std::uint8_t m = c.Request.TimingMode;
    return m == ModeFreeRun || m == ModeShared || m == ModeClocksOthers;
}

// The directed search over the prescaler ranges (numbered from 1): by ranges while more than one
// is left, then by halving the values of the last one.
class TPrescalerCursor {
public:
    explicit TPrescalerCursor(const std::vector<TPrescalerRange>& ranges)
        : m_ranges(ranges), m_l(1), m_h(static_cast<std::int64_t>(ranges.size())) {
        if (!ranges.empty()) {
            m_a = ranges.front().Low;
            m_b = ranges.back().High;
        }
        Compute();
    }
    [[nodiscard]] bool HasValue() const noexcept { return m_hasValue; }
    [[nodiscard]] std::int64_t Value() const noexcept { return m_v; }
    void StepDown() {
        if (m_l < m_h) {
            m_h = m_m - 1;
            if (m_h > 0) {
                m_b = Range(m_h).High;
            }
        } else {
            m_b = m_v - 1;
        }
        Compute();
    }
    void StepUp() {
        m_l = m_m;
        m_a = m_v + 1;
        if (Range(m_l).High < m_a) {
            ++m_l;
            if (m_l <= m_h) {
                m_a = Range(m_l).Low;
            }
        }
        Compute();
    }

private:
    const TPrescalerRange& Range(std::int64_t i) const {
        return m_ranges[static_cast<std::size_t>(i - 1)];
    }
    void Compute() {
        if (m_l < m_h) {
            m_m = (m_l + m_h) / 2;
            m_v = std::max(Range(m_m).Low, m_a);
            m_hasValue = true;
        } else if (m_l == m_h) {
            m_m = m_l;
            m_v = HalfOf(m_a, m_b);
            m_hasValue = m_a <= m_b;
        } else {
            m_hasValue = false;
        }
    }

    const std::vector<TPrescalerRange>& m_ranges;
    std::int64_t m_l;
    std::int64_t m_h;
    std::int64_t m_a = 0;
    std::int64_t m_b = -1;
    std::int64_t m_m = 0;
    std::int64_t m_v = 0;
    bool m_hasValue = false;
};

class TCounterSolver {
public:
    TCounterSolver(TTimerDevice& counter, TExtended frequency, TExtended ratio)
        : m_counter(counter), m_args{&counter, frequency, 1, 1, 1}, m_ratio(ratio),
          m_coarseRatio(static_cast<double>(ratio)), m_budget(counter),
          m_channels(counter.SolverChannels()) {}

    bool Solve();

private:
    // The channels' arguments at v; the caller and frequency are the same for every value.
    const TSolverArgs& ArgsAt(std::int64_t v) {
        m_args.Ratio = m_ratio * static_cast<TExtended>(v);
        m_args.Prescaler = static_cast<TExtended>(v);
        m_args.WholePrescaler = v;
        return m_args;
    }
    bool SolveAt(TCCFDevice& c, std::int64_t v) { return c.SolveCandidate(ArgsAt(v)); }
    // Compare, capture, then free-running channels; the lists do not change during a solve.
    const std::vector<TCounterChannel>& All() const noexcept { return m_channels.All; }
    void ResetChannels();
    void Prepare();
    void PreparePlain();
    [[nodiscard]] TChannelMask MayMeetAt(std::int64_t v) const;
    static bool IsEarly(const TCounterChannel& c);
    static bool IsLate(const TCounterChannel& c);
    bool Finish(std::int64_t v);
    std::optional<bool> SolveSpecial(const TCounterChannel& channel);
    bool SolveGeneral();
    bool TryValue(std::int64_t v, bool last);
    bool TryPlainValue(std::int64_t v, bool last, TChannelMask mayMeet);
    void QuietIfRelaxed(TCCFDevice& c, bool last);
    bool Settle(bool ok);
    void ReplicateSharedPrescalers();

    TTimerDevice& m_counter;
    TSolverArgs m_args;
    TExtended m_ratio;
    // The ratio in double precision for the quick tests, whose margins lie far above its
    // rounding.
    double m_coarseRatio;
    TStepBudget m_budget;
    const TCounterChannels& m_channels;
    int m_periodChannels = 0;
    bool m_singleOwner = true;
    // A failed value leaves the channels' partial solutions for the next one.
    bool m_keepPartial = false;
    // Every channel's plain compare request, when every channel has one (m_plainCount channels).
    std::array<TPlainCompare, MaxPlainChannels> m_plain;
    std::size_t m_plainCount = 0;
    bool m_allPlain = false;
    // Below the first of these prescaler values every count of every plain channel ends below
    // its lower bound, above the second every count ends outside its bounds.
    double m_firstReachable = 0;
    double m_lastReachable = 0;
};

void TCounterSolver::ResetChannels() {
    for (const TCounterChannel& c : All()) {
        if (c.Device->Request.SharingMode != SharingFed) {
            c.Device->ResetTiming();
        }
    }
}

bool TCounterSolver::IsLate(const TCounterChannel& c) {
    return (c.InCompare && IsLateCompare(*c.Device)) || (c.InFreeRun && IsLateFreeRun(*c.Device));
}

bool TCounterSolver::IsEarly(const TCounterChannel& c) {
    if (c.InCapture) {
        return (c.Device->RequestedParts & CcfCapturePart) != 0;
    }
    return !IsLate(c);
}

void TCounterSolver::Prepare() {
    // Each step touches its own channel only, so one pass does them all. The copies an earlier
    // solve left are solutions, not requirements.
    for (const TCounterChannel& c : All()) {
        c.Device->WithdrawSharedCopies();
        if (c.Device->Request.SharingMode != SharingFed) {
            c.Device->ResetTiming();
            c.Device->ClearCounterPass();
        }
    }
    const auto periodic = [](const std::vector<TCounterChannel>& list, std::uint8_t a,
                             std::uint8_t b) {
        return static_cast<int>(
            std::count_if(list.begin(), list.end(), [&](const TCounterChannel& c) {
                return c.Device->Request.TimingMode == a || c.Device->Request.TimingMode == b;
            }));
    };
    m_periodChannels = periodic(m_channels.Compare, ModePeriod, ModeShared) +
                       periodic(m_channels.FreeRun, ModeFreeRun, ModeShared);
    IDeviceOwner* bean = nullptr;
    for (const TCounterChannel& c : All()) {
        std::uint16_t group = 0;
        std::uint16_t index = 0;
        int pathLength = 0;
        IDeviceOwner* found = c.Device->FindSource(0, group, pathLength, index);
        if (found == nullptr) {
            continue;
        }
        if (bean != nullptr && found != bean) {
            m_singleOwner = false;
        }
        bean = found;
    }
    m_keepPartial = m_singleOwner && m_periodChannels <= 1;
    PreparePlain();
}

void TCounterSolver::PreparePlain() {
    m_plainCount = 0;
    m_allPlain = !All().empty() && All().size() <= m_plain.size();
    for (const TCounterChannel& c : All()) {
        if (!m_allPlain) {
            return;
        }
        m_allPlain = c.InCompare && !c.InCapture && !c.InFreeRun &&
                     PlainCompareOf(*c.Device, m_plain[m_plainCount]);
        m_plainCount += m_allPlain ? 1 : 0;
    }
    // The full range reaches the lower bound Low from the value Low / (range × ratio) on, and
    // one step passes the upper bound High from the value High / ratio on, where a count of one
    // or more ends above High and a count of 0 below a positive Low. The margins lie far above
    // the rounding of those quotients in double precision.
    constexpr double Margin = 1e-9;
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    const double ratio = m_coarseRatio;
    m_firstReachable = Infinity;
    m_lastReachable = m_allPlain ? 0.0 : Infinity;
    for (std::size_t k = 0; k < m_plainCount && m_allPlain; ++k) {
        const TPlainCompare& plain = m_plain[k];
        for (std::size_t i = 0; i < static_cast<std::size_t>(plain.Count); ++i) {
            const auto [wanted, low, high] = plain.Coarse[i];
            const bool bounded = !plain.UseDivider && low > 0 && ratio > 0;
            const double first =
                bounded ? low / (static_cast<double>(plain.MaxCount) * ratio) * (1 - Margin) : 0.0;
            const double last = bounded ? high / ratio * (1 + Margin) : Infinity;
            m_firstReachable = std::min(m_firstReachable, first);
            m_lastReachable = std::max(m_lastReachable, std::isnan(last) ? Infinity : last);
        }
    }
}

// The plain channels that may meet one of their requirements at v. When none may, the value
// fails with nothing left behind: the channels start the search unmarked and are reset after each
// failed value (or, with the partial solutions kept, have none that the value would complete),
// so the value need not be solved at all. A channel that surely meets none records nothing at
// v either, so its solve there is left out.
TChannelMask TCounterSolver::MayMeetAt(std::int64_t v) const {
    const double ratio = m_coarseRatio * static_cast<double>(v);
    TChannelMask mask = 0;
    for (std::size_t k = 0; k < m_plainCount; ++k) {
        const TPlainCompare& plain = m_plain[k];
        for (std::size_t i = 0; i < static_cast<std::size_t>(plain.Count); ++i) {
            if (!SurelyUnmet(plain, plain.Coarse[i], ratio)) {
                mask |= TChannelMask{1} << k;
                break;
            }
        }
    }
    return mask;
}

bool TCounterSolver::Finish(std::int64_t v) {
    m_counter.ChosenPrescaler = v;
    m_counter.SetSolved(true);
    return true;
}

// The special path of a counter with one free-running channel; nullopt sends the search on to
// the general path.
std::optional<bool> TCounterSolver::SolveSpecial(const TCounterChannel& channel) {
    TCCFDevice& d = *channel.Device;
    const std::vector<TPrescalerRange>& ranges = m_counter.PrescalerRanges();
    if (!IsSkipped(d) && d.Request.UseDivider) {
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            for (std::int64_t v = range->High; v >= range->Low; --v) {
                m_budget.Spend();
                if (SolveAt(d, v) && d.IsTimingComplete()) {
                    d.SetSolved(true);
                    return Finish(v);
                }
            }
        }
        return false;
    }
    TPrescalerCursor cursor(ranges);
    std::int32_t& direction = FeedbackOf(m_counter).TimingDirection;
    while (cursor.HasValue()) {
        m_budget.Spend();
        const std::int64_t v = cursor.Value();
        if (IsSkipped(d)) {
            return Finish(v);
        }
        direction = 0;
        const bool solved = SolveAt(d, v);
        const bool complete = solved && d.IsTimingComplete();
        if (!solved || (IsLate(channel) && !complete && direction != 0)) {
            if (direction > 0) {
                cursor.StepUp();
            } else {
                cursor.StepDown();
            }
            continue;
        }
        if (!d.IsTimingComplete()) {
            return std::nullopt;
        }
        d.SetSolved(true);
        return Finish(v);
    }
    return false;
}

// Every channel that takes part meets its request at v.
bool TCounterSolver::TryValue(std::int64_t v, bool last) {
    const TSolverArgs& args = ArgsAt(v);
    bool ok = true;
    for (const auto* list : {&m_channels.Compare, &m_channels.Capture, &m_channels.FreeRun}) {
        for (const TCounterChannel& c : *list) {
            if (!IsSkipped(*c.Device) && IsEarly(c) && !c.Device->SolveCandidate(args)) {
                ok = false;
            }
        }
    }
    for (const auto* list : {&m_channels.Compare, &m_channels.FreeRun}) {
        for (const TCounterChannel& c : *list) {
            if (IsSkipped(*c.Device) || !IsLate(c)) {
                continue;
            }
            if (!c.Device->SolveCandidate(args)) {
                ok = false;
            } else if (c.Device->IsTimingComplete()) {
                c.Device->SetSolved(true);
            }
        }
    }
    if (!ok) {
        return Settle(false);
    }
    for (const TCounterChannel& entry : All()) {
        TCCFDevice* c = entry.Device;
        if (IsSkipped(*c)) {
            continue;
        }
        if (c->IsTimingComplete()) {
            c->SetSolved(true);
            continue;
        }
        ok = false;
        QuietIfRelaxed(*c, last);
    }
    return Settle(ok);
}

// Relaxed acceptance: a channel whose requirements were each met at some value of the pass no
// longer reports, though the counter still fails.
void TCounterSolver::QuietIfRelaxed(TCCFDevice& c, bool last) {
    if (!m_keepPartial && last && m_counter.RelaxedAcceptance != 0 && c.IsCounterPassComplete()) {
        c.SetSolved(true);
    }
}

// The end of a value's try: a failed value leaves no partial solution behind unless they are
// kept; a value that suits every channel gives the other channels their counts.
bool TCounterSolver::Settle(bool ok) {
    if (!ok) {
        if (!m_keepPartial) {
            ResetChannels();
        }
        return false;
    }
    if (m_keepPartial) {
        ReplicateSharedPrescalers();
    }
    return true;
}

// TryValue for a counter whose channels are all plain, in one pass: a plain solve always
// succeeds and touches its own channel only, and a plain channel is complete when each of its
// requirements is marked. Only the channels in mayMeet can record anything at v.
bool TCounterSolver::TryPlainValue(std::int64_t v, bool last, TChannelMask mayMeet) {
    const TSolverArgs& args = ArgsAt(v);
    bool ok = true;
    for (std::size_t k = 0; k < m_plainCount; ++k) {
        TCCFDevice& c = *All()[k].Device;
        const TPlainCompare& plain = m_plain[k];
        if ((mayMeet >> k & 1) != 0) {
            SolvePlainCompare(c, plain, args);
        }
        if (std::all_of(plain.Places, plain.Places + plain.Count,
                        [](const TTimingRequirementPlace& place) { return place.Satisfied; })) {
            c.SetSolved(true);
            continue;
        }
        ok = false;
        QuietIfRelaxed(c, last);
    }
    return Settle(ok);
}

bool TCounterSolver::SolveGeneral() {
    // Read once: the tries below change none of these, and the compiler cannot know.
    const std::vector<TPrescalerRange>& ranges = m_counter.PrescalerRanges();
    const TPrescalerRange* const end = ranges.data() + ranges.size();
    const bool allPlain = m_allPlain;
    const double first = m_firstReachable;
    const double lastReachable = m_lastReachable;
    // The last value may still quiet channels met earlier, so it is solved whatever it meets.
    const bool relaxedLast = m_counter.RelaxedAcceptance != 0;
    for (const TPrescalerRange* range = ranges.data(); range != end; ++range) {
        const bool lastRange = range + 1 == end;
        // A range of values that all fail this way is left out at once; its values still count.
        if (allPlain && !(lastRange && relaxedLast) &&
            (static_cast<double>(range->High) < first ||
             static_cast<double>(range->Low) > lastReachable)) {
            m_budget.Count(*range);
            continue;
        }
        for (std::int64_t v = range->Low; v <= range->High; ++v) {
            const bool last = lastRange && v == range->High;
            // A value left out walks nothing, so the walk is rewound only before a try.
            m_budget.Count();
            TChannelMask mayMeet = ~TChannelMask{0};
            if (allPlain && !(last && relaxedLast)) {
                const auto value = static_cast<double>(v);
                mayMeet = value >= first && value <= lastReachable ? MayMeetAt(v) : 0;
            }
            bool met = false;
            if (mayMeet != 0) {
                m_budget.Rewind();
                met = allPlain ? TryPlainValue(v, last, mayMeet) : TryValue(v, last);
            }
            if (met) {
                return Finish(v);
            }
            if (v == CountSaturation) {
                break;
            }
        }
    }
    return false;
}

// The channels besides the late ones are solved again at each prescaler value the late channels
// settled on, one requirement place per value, so every value has its counts.
void TCounterSolver::ReplicateSharedPrescalers() {
    const auto takesCopies = [](const TCounterChannel& entry) {
        const TCCFDevice& c = *entry.Device;
        return !IsSkipped(c) && !IsLate(entry) &&
               !(entry.InCapture && (c.RequestedParts & CcfCapturePart) == 0) &&
               c.Request.RequirementCount != 0;
    };
    // Most counters have no channel besides the late ones; they need no list of values.
    if (std::none_of(All().begin(), All().end(), takesCopies)) {
        return;
    }
    std::array<std::int64_t, MaxSharedPrescalers> shared{};
    std::size_t sharedCount = 0;
    for (const auto* list : {&m_channels.Compare, &m_channels.FreeRun}) {
        for (const TCounterChannel& c : *list) {
            if (IsSkipped(*c.Device) || !IsLate(c)) {
                continue;
            }
            const TTimingRequest& request = c.Device->Request;
            for (int i = 1; i <= std::min<int>(request.RequirementCount, TimingRequirementPlaces);
                 ++i) {
                const std::int64_t p = request.At(i).Prescaler;
                const auto known = shared.begin() + static_cast<std::ptrdiff_t>(sharedCount);
                if (sharedCount < shared.size() && std::find(shared.begin(), known, p) == known) {
                    shared[sharedCount++] = p;
                }
            }
        }
    }
    if (sharedCount == 0) {
        return;
    }
    for (const TCounterChannel& entry : All()) {
        if (!takesCopies(entry)) {
            continue;
        }
        TCCFDevice* c = entry.Device;
        // The copies follow the request's own places (one for a capture, the three of a compare
        // or free-run interval) and are counted with them; each solve but the last leaves one.
        std::vector<TTimingRequirementPlace> copies;
        for (std::size_t k = 0; k < sharedCount; ++k) {
            (void)SolveAt(*c, shared[k]);
            if (k + 1 < sharedCount) {
                copies.push_back(c->Request.At(1));
            }
        }
        c->AddSharedCopies(copies);
    }
}

bool TCounterSolver::Solve() {
    Prepare();
    if (m_channels.Compare.empty() && m_channels.Capture.empty() &&
        m_counter.HasFeatures({FeatSingleFreeRun}) && m_channels.FreeRun.size() == 1) {
        if (const std::optional<bool> special = SolveSpecial(m_channels.FreeRun.front())) {
            return *special;
        }
    }
    return SolveGeneral();
}

// A channel takes part in the value set at prescaler value j.
bool AcceptsPrescaler(const TCCFDevice& c, std::int64_t j) {
    switch (c.Request.SharingMode) {
    case SharingFed:
        return false;
    case SharingClocks:
        return true;
    case SharingClocksCommon:
        return c.FedPrescaler == 0 || c.FedPrescaler == j;
    default:
        return c.Request.RequiredPrescaler <= 0 || c.Request.RequiredPrescaler == j;
    }
}

} // namespace

bool TTimerDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended frequency, TExtended ratio,
                               TExtended /*prescaler*/) {
    return TCounterSolver(*this, frequency, ratio).Solve();
}

void TTimerDevice::ResetSolver() {
    ChosenPrescaler = 0;
    for (const auto* list : {&m_compareChannels, &m_captureChannels, &m_freeRunChannels}) {
        for (TDevHierarchy* c : *list) {
            if (c != nullptr) {
                c->ResetSolver();
            }
        }
    }
}

void TTimerDevice::ClearSolution() {
    TDevHierarchy::ClearSolution();
    for (const auto* list : {&m_compareChannels, &m_captureChannels, &m_freeRunChannels}) {
        for (TDevHierarchy* c : *list) {
            if (c != nullptr) {
                c->ClearSolution();
            }
        }
    }
}

void TTimerDevice::SetTimingMode(std::uint8_t mode) {
    RelaxedAcceptance = mode;
}

void TTimerDevice::CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) {
    if (IsSolved()) {
        return;
    }
    const auto taking = [](const std::vector<TDevHierarchy*>& list) {
        TChannels channels;
        for (TCCFDevice* c : ChannelsOf(list)) {
            if (c->Request.TimingMode != ModeNoRequest && !c->IsFree()) {
                channels.push_back(c);
            }
        }
        return channels;
    };
    const std::array<TChannels, 3> lists = {taking(m_compareChannels), taking(m_captureChannels),
                                            taking(m_freeRunChannels)};
    bool anySolved = false;
    bool anyUnsolved = false;
    for (std::size_t k = 0; k < 2; ++k) {
        for (const TCCFDevice* c : lists[k]) {
            (c->IsSolved() ? anySolved : anyUnsolved) = true;
        }
    }
    const bool freeRunUnsolved = anySolved && !anyUnsolved &&
                                 std::any_of(lists[2].begin(), lists[2].end(),
                                             [](const TCCFDevice* c) { return !c->IsSolved(); });
    bool called = false;
    if (!freeRunUnsolved) {
        for (const TChannels& list : lists) {
            for (TCCFDevice* c : list) {
                if (!c->IsSolved()) {
                    c->CollectTiming(names, lines);
                    called = true;
                }
            }
        }
    }
    if (!called) {
        // Each channel solvable alone but not together: every one of them reports.
        for (const TChannels& list : lists) {
            for (TCCFDevice* c : list) {
                if (c->Request.SharingMode != SharingFed) {
                    c->SetSolved(false);
                    c->CollectTiming(names, lines);
                }
            }
        }
    }
    SetSolved(true);
}

TIntervalSetPtr TTimerDevice::EvaluateRange(const TPrescalerRange& range, std::uint16_t group,
                                            std::uint16_t index, double frequency, TExtended ratio,
                                            std::int64_t minCount, std::int64_t maxCount) {
    const auto at = [&](TCCFDevice& c, std::int64_t j) {
        return c.EvaluateTiming(this, group, index, frequency, ratio * static_cast<TExtended>(j),
                                minCount, maxCount);
    };
    TIntervalSetPtr atLow;
    for (const auto* list : {&m_solverChannels.Capture, &m_solverChannels.FreeRun}) {
        for (const TCounterChannel& entry : *list) {
            TCCFDevice* c = entry.Device;
            if (c->Request.SharingMode == SharingFed || c->Request.RequiredPrescaler >= 0) {
                continue;
            }
            atLow = at(*c, range.Low);
            if (!atLow) {
                continue;
            }
            TIntervalSetPtr atHigh = at(*c, range.High);
            // Only a set at both ends describes the range.
            if (!atHigh || atLow->Count() == 0 || atHigh->Count() == 0) {
                return nullptr;
            }
            TInterval& first = (*atLow)[0];
            first.High = (*atHigh)[0].Low;
            first.Step = (first.High - first.Low) / static_cast<TExtended>(range.High - range.Low);
            return atLow;
        }
    }
    return nullptr;
}

std::unique_ptr<TValueIntervalSet>
TTimerDevice::EvaluateTiming(TDevHierarchy* /*caller*/, std::uint16_t group, std::uint16_t index,
                             double frequency, TExtended ratio, std::int64_t minCount,
                             std::int64_t maxCount) {
    const std::vector<TCounterChannel>& all = m_solverChannels.All;
    const bool concerned = std::any_of(all.begin(), all.end(), [&](const TCounterChannel& entry) {
        const TCCFDevice* c = entry.Device;
        return (c->Group() == group && c->Index() == index) ||
               c->Request.SharingMode == SharingClocks ||
               c->Request.SharingMode == SharingClocksCommon;
    });
    if (!concerned) {
        return nullptr;
    }
    const bool plain = m_solverChannels.Compare.empty() &&
                       std::none_of(all.begin(), all.end(), [](const TCounterChannel& entry) {
                           return entry.Device->Request.RequiredPrescaler >= 0;
                       });
    TStepBudget budget(*this);
    TIntervalSetPtr result;
    for (const TPrescalerRange& range : m_prescalerRanges) {
        const bool single = range.Low == range.High;
        bool lastGaveSet = false;
        if (single || !plain) {
            for (std::int64_t j = range.Low; j <= range.High; ++j) {
                budget.Spend();
                lastGaveSet = false;
                for (const TCounterChannel& entry : all) {
                    TCCFDevice* c = entry.Device;
                    if (!AcceptsPrescaler(*c, j)) {
                        continue;
                    }
                    TIntervalSetPtr set =
                        c->EvaluateTiming(this, group, index, frequency,
                                          ratio * static_cast<TExtended>(j), minCount, maxCount);
                    if (set) {
                        result = UnionIntervalSets(std::move(result), std::move(set));
                        lastGaveSet = true;
                        break;
                    }
                }
                if (j == CountSaturation) {
                    break;
                }
            }
        }
        if (!single && (plain || !lastGaveSet)) {
            if (TIntervalSetPtr set =
                    EvaluateRange(range, group, index, frequency, ratio, minCount, maxCount)) {
                result = UnionIntervalSets(std::move(result), std::move(set));
            }
        }
    }
    return result;
}

} // namespace ds
