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
        : m_counter(counter), m_args{&counter, frequency, 1, 1}, m_ratio(ratio), m_budget(counter),
          m_channels(counter.SolverChannels()) {}

    bool Solve();

private:
    // The channels' arguments at v; the caller and frequency are the same for every value.
    const TSolverArgs& ArgsAt(std::int64_t v) {
        m_args.Ratio = m_ratio * static_cast<TExtended>(v);
        m_args.Prescaler = static_cast<TExtended>(v);
        return m_args;
    }
    bool SolveAt(TCCFDevice& c, std::int64_t v) { return c.SolveCandidate(ArgsAt(v)); }
    // Compare, capture, then free-running channels; the lists do not change during a solve.
    const std::vector<TCounterChannel>& All() const noexcept { return m_channels.All; }
    void ResetChannels();
    void Prepare();
    void PreparePlain();
    bool MayMeetAt(std::int64_t v) const;
    static bool IsEarly(const TCounterChannel& c);
    static bool IsLate(const TCounterChannel& c);
    bool Finish(std::int64_t v);
    std::optional<bool> SolveSpecial(const TCounterChannel& channel);
    bool SolveGeneral();
    bool TryValue(std::int64_t v, bool last);
    void ReplicateSharedPrescalers();

    TTimerDevice& m_counter;
    TSolverArgs m_args;
    TExtended m_ratio;
    TStepBudget m_budget;
    const TCounterChannels& m_channels;
    int m_periodChannels = 0;
    bool m_singleOwner = true;
    // Every channel's plain compare request, when every channel has one (m_plainCount channels).
    std::array<TPlainCompare, MaxPlainChannels> m_plain;
    std::size_t m_plainCount = 0;
    bool m_allPlain = false;
    // Below this prescaler value every count of every plain channel ends below its lower bound.
    double m_firstReachable = 0;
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
    // The copies an earlier solve left are solutions, not requirements.
    for (const TCounterChannel& c : All()) {
        c.Device->WithdrawSharedCopies();
    }
    ResetChannels();
    for (const TCounterChannel& c : All()) {
        if (c.Device->Request.SharingMode != SharingFed) {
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
    // The full range reaches the lower bound Low from the value Low / (range × ratio) on; the
    // margin lies far above the rounding of that quotient in double precision.
    constexpr double Margin = 1e-9;
    const auto ratio = static_cast<double>(m_ratio);
    m_firstReachable = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < m_plainCount && m_allPlain; ++k) {
        const TPlainCompare& plain = m_plain[k];
        for (int i = 0; i < plain.Count; ++i) {
            const double low = plain.Coarse[static_cast<std::size_t>(i)][1];
            const double first = plain.UseDivider || !(low > 0 && ratio > 0)
                                     ? 0.0
                                     : low / (static_cast<double>(plain.MaxCount) * ratio);
            m_firstReachable = std::min(m_firstReachable, first * (1 - Margin));
        }
    }
}

// Some channel meets one of its requirements at v. When none does, the value fails with nothing
// left behind: the channels start the search unmarked and are reset after each failed value
// (or, with the partial solutions kept, have none that the value would complete), so the value
// need not be solved at all.
bool TCounterSolver::MayMeetAt(std::int64_t v) const {
    const auto ratio = static_cast<double>(m_ratio * static_cast<TExtended>(v));
    for (std::size_t k = 0; k < m_plainCount; ++k) {
        if (MayMeetAny(m_plain[k], ratio)) {
            return true;
        }
    }
    return false;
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
    std::size_t plain = 0;
    for (const auto* list : {&m_channels.Compare, &m_channels.FreeRun}) {
        for (const TCounterChannel& c : *list) {
            if (IsSkipped(*c.Device) || !IsLate(c)) {
                continue;
            }
            // Every channel is plain only when each is a compare channel listed once, so the
            // plain descriptions come in this pass's order.
            const bool solved = m_allPlain ? SolvePlainCompare(*c.Device, m_plain[plain++], args)
                                           : c.Device->SolveCandidate(args);
            if (!solved) {
                ok = false;
            } else if (c.Device->IsTimingComplete()) {
                c.Device->SetSolved(true);
            }
        }
    }
    const bool keepPartial = m_singleOwner && m_periodChannels <= 1;
    if (!ok) {
        if (!keepPartial) {
            ResetChannels();
        }
        return false;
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
        // Relaxed acceptance: a channel whose requirements were each met at some value of the
        // pass no longer reports, though the counter still fails.
        if (!keepPartial && last && m_counter.RelaxedAcceptance != 0 &&
            c->IsCounterPassComplete()) {
            c->SetSolved(true);
        }
    }
    if (!ok) {
        if (!keepPartial) {
            ResetChannels();
        }
        return false;
    }
    if (keepPartial) {
        ReplicateSharedPrescalers();
    }
    return true;
}

bool TCounterSolver::SolveGeneral() {
    const std::vector<TPrescalerRange>& ranges = m_counter.PrescalerRanges();
    // The last value may still quiet channels met earlier, so it is solved whatever it meets.
    const bool relaxedLast = m_counter.RelaxedAcceptance != 0;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        for (std::int64_t v = ranges[r].Low; v <= ranges[r].High; ++v) {
            m_budget.Spend();
            const bool last = r + 1 == ranges.size() && v == ranges[r].High;
            const bool solve = !m_allPlain || (last && relaxedLast) ||
                               (static_cast<double>(v) >= m_firstReachable && MayMeetAt(v));
            if (solve && TryValue(v, last)) {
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
    std::vector<std::int64_t> shared;
    for (const auto* list : {&m_channels.Compare, &m_channels.FreeRun}) {
        for (const TCounterChannel& c : *list) {
            if (IsSkipped(*c.Device) || !IsLate(c)) {
                continue;
            }
            const TTimingRequest& request = c.Device->Request;
            for (int i = 1; i <= std::min<int>(request.RequirementCount, TimingRequirementPlaces);
                 ++i) {
                const std::int64_t p = request.At(i).Prescaler;
                if (shared.size() < MaxSharedPrescalers &&
                    std::find(shared.begin(), shared.end(), p) == shared.end()) {
                    shared.push_back(p);
                }
            }
        }
    }
    if (shared.empty()) {
        return;
    }
    for (const TCounterChannel& entry : All()) {
        TCCFDevice* c = entry.Device;
        if (IsSkipped(*c) || IsLate(entry) ||
            (entry.InCapture && (c->RequestedParts & CcfCapturePart) == 0) ||
            c->Request.RequirementCount == 0) {
            continue;
        }
        // The copies follow the request's own places (one for a capture, the three of a compare
        // or free-run interval) and are counted with them; each solve but the last leaves one.
        std::vector<TTimingRequirementPlace> copies;
        for (std::size_t k = 0; k < shared.size(); ++k) {
            (void)SolveAt(*c, shared[k]);
            if (k + 1 < shared.size()) {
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
