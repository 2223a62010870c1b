// Clocking the devices a capture/compare channel feeds: the channel chooses a count of its own
// whose period the fed channels and serial channels can use, and solves them with it.

#include "devices/ccf_device_internal.h"

#include "devices/primes.h"
#include "devices/serial_device.h"
#include "devices/timing_requirements.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view NotFeedable = "Required devices cannot be fed by counters";
constexpr int ClassConflict = -10;

// nullopt past the bound of the prime table (see BoundedSmallestFactor).
std::optional<std::int64_t> SmallestFactorLocked(std::int64_t n) {
    const std::lock_guard<std::mutex> guard(PrimesLock());
    return SharedPrimes().BoundedSmallestFactor(n);
}

// Only channels and serial channels can take a channel's output as their clock.
void CheckFeedable(const TDevHierarchy* device) {
    if (dynamic_cast<const TCCFDevice*>(device) == nullptr &&
        dynamic_cast<const TSerialDevice*>(device) == nullptr) {
        throw std::runtime_error(std::string(NotFeedable));
    }
}

void ResetFedDevices(TCCFDevice& channel) {
    for (TDevHierarchy* fed : channel.FedDevices) {
        CheckFeedable(fed);
        fed->ResetTiming();
        if (auto* ccf = dynamic_cast<TCCFDevice*>(fed)) {
            ccf->ClearCounterPass();
        }
    }
}

bool AllFedComplete(TCCFDevice& channel) {
    bool all = true;
    for (TDevHierarchy* fed : channel.FedDevices) {
        CheckFeedable(fed);
        if (fed->IsTimingComplete()) {
            fed->SetSolved(true);
        } else {
            all = false;
        }
    }
    if (!all) {
        for (TDevHierarchy* fed : channel.FedDevices) {
            fed->ResetTiming();
        }
    }
    return all;
}

// Marks the feed pass while the fed devices solve, and leaves the channel's own state after it,
// however the pass ends.
class TFeedPass {
public:
    explicit TFeedPass(TCCFDevice& channel) : m_channel(channel), m_feedback(FeedbackOf(channel)) {
        m_feedback.FeedPassActive = true;
    }
    ~TFeedPass() { m_feedback.FeedPassActive = m_channel.IsFed; }
    TFeedPass(const TFeedPass&) = delete;
    TFeedPass& operator=(const TFeedPass&) = delete;

private:
    TCCFDevice& m_channel;
    TTimingFeedback& m_feedback;
};

void SolveFedAt(TCCFDevice& channel, const TSolverArgs& args, std::int64_t count) {
    const TFeedPass pass(channel);
    const auto c = static_cast<TExtended>(count);
    for (TDevHierarchy* fed : channel.FedDevices) {
        fed->SolveTiming(&channel, args.Frequency, c * args.Ratio, c);
    }
}

TRequirementsPtr MergeFedRequirements(TCCFDevice& channel) {
    TRequirementsPtr merged;
    for (std::size_t i = 0; i < channel.FedDevices.size(); ++i) {
        TRequirementsPtr fed = channel.FedDevices[i]->GetTimingRequirements(
            channel.GetChannelEntry(static_cast<int>(i)));
        if (!fed) {
            return nullptr;
        }
        if (!merged) {
            merged = std::move(fed);
        } else if (!merged->Append(*fed)) {
            return nullptr;
        }
    }
    return merged;
}

// The counts tried over the current element, by bisection: the count met exactly, else the last
// one inside the bounds.
bool SearchCommonCount(TTimingRequirements& req, TExtended ratio, std::int64_t maxCount,
                       std::int64_t& count, std::int64_t& value) {
    std::int64_t lo = 1;
    std::int64_t hi = maxCount;
    std::int64_t c = HalfOf(maxCount, 1);
    bool found = false;
    while (hi >= lo) {
        std::int64_t result = 0;
        const int answer =
            req.Evaluate(result, static_cast<TExtended>(c), static_cast<TExtended>(c) * ratio);
        if (answer == 0) {
            count = c;
            value = result;
            return true;
        }
        if (answer == 1 || answer == -1) {
            found = true;
            count = c;
            value = result;
        }
        if (answer == 1 || answer == EvalAboveHigh || answer == EvalInputLimit) {
            hi = c - 1;
        } else if (answer == -1 || answer == EvalBelowLow) {
            lo = c + 1;
        } else {
            break;
        }
        c = HalfOf(lo, hi);
    }
    return found;
}

// The class of a count over elements first to last: -1 some wants more, 1 some wants fewer, 0
// all met exactly; -10 on a contradiction. strict: every element must lie inside its bounds.
int ClassifyCounts(TTimingRequirements& req, int first, int last, std::int64_t count,
                   TExtended ratio, bool strict, std::int64_t& value) {
    int cls = 0;
    for (int k = first; k <= last; ++k) {
        if (!req.SelectElement(k)) {
            break;
        }
        const int answer = req.Evaluate(value, static_cast<TExtended>(count),
                                        static_cast<TExtended>(count) * ratio);
        int next = 0;
        if (strict) {
            if (answer == -1 || answer == 1) {
                next = answer;
            } else if (answer != 0) {
                return ClassConflict;
            }
        } else if (answer == EvalAboveHigh || answer == EvalInputLimit) {
            next = 1;
        } else if (answer == EvalBelowLow) {
            next = -1;
        } else if (answer < -1 || answer > 1) {
            return ClassConflict;
        }
        if (next == 0) {
            continue;
        }
        if (cls == -next) {
            return ClassConflict;
        }
        cls = next;
    }
    return cls;
}

// The smaller divisors of c that keep its class (or meet exactly) replace it: 12, 6, 3, 1.
// nullopt, no solution, when a divisor lies beyond what the prime table may decide: the walk
// would otherwise answer a count other than the one a full walk finds.
std::optional<std::int64_t> WalkDivisors(TTimingRequirements& req, int first, int last,
                                         std::int64_t c, int cls, TExtended ratio,
                                         const std::optional<TExtended>& wanted,
                                         std::int64_t value) {
    const std::optional<std::int64_t> firstFactor = SmallestFactorLocked(c);
    if (!firstFactor) {
        return std::nullopt;
    }
    std::int64_t n = c / *firstFactor;
    while (n >= 1) {
        std::int64_t w = 0;
        const int r = ClassifyCounts(req, first, last, n, ratio, true, w);
        const bool nearer = wanted && r == -cls &&
                            std::fabs(static_cast<TExtended>(w) - *wanted) <=
                                std::fabs(static_cast<TExtended>(value) - *wanted);
        if (r == cls || r == 0 || nearer) {
            c = n;
        }
        if (n == 1) {
            break;
        }
        const std::optional<std::int64_t> factor = SmallestFactorLocked(n);
        if (!factor) {
            return std::nullopt;
        }
        n /= *factor;
    }
    return c;
}

std::optional<std::int64_t> SolveElementsAlone(TCCFDevice& channel, TTimingRequirements& req,
                                               const TSolverArgs& args, std::int64_t maxCount) {
    std::int64_t c = 0;
    for (int k = 0; k < req.Count(); ++k) {
        if (!req.SelectElement(k)) {
            return std::nullopt;
        }
        std::int64_t found = 0;
        std::int64_t value = 0;
        if (!SearchCommonCount(req, args.Ratio, maxCount, found, value)) {
            continue;
        }
        const TExtended wanted = req.GetWanted();
        std::int64_t unused = 0;
        const int cls = ClassifyCounts(req, k, k, found, args.Ratio, true, unused);
        const std::optional<std::int64_t> walked =
            WalkDivisors(req, k, k, found, cls, args.Ratio, wanted, value);
        if (!walked) {
            return std::nullopt;
        }
        c = *walked;
        SolveFedAt(channel, args, c);
    }
    return c;
}

// The bounds and the current count of a bisection over counts.
struct TBisection {
    std::int64_t lo;
    std::int64_t hi;
    std::int64_t c;

    bool operator==(const TBisection&) const = default;
    // Towards larger counts when the count was too small (direction below 0), else smaller.
    void Move(int direction) {
        (direction < 0 ? lo : hi) = c;
        c = HalfOf(lo, hi);
    }
    [[nodiscard]] bool AtEdge(int direction) const { return c == (direction < 0 ? lo : hi); }
    // Past a count that contradicts, on the side the search moves from; false when no count
    // is left.
    bool Skip(int direction) {
        if (direction < 0) {
            hi = c - 1;
        } else {
            lo = c + 1;
        }
        c = HalfOf(lo, hi);
        return lo <= hi;
    }
};

// All elements solved together: a bisection to a count every element accepts within its
// bounds, then on to one each meets as nearly as the others allow, then down its divisors.
class TCommonCountSearch {
public:
    TCommonCountSearch(TTimingRequirements& req, TExtended ratio, std::int64_t maxCount,
                       std::int64_t start)
        : m_req(req), m_last(req.Count() - 1), m_ratio(ratio), m_b{1, maxCount, start} {}

    std::optional<std::int64_t> Run() {
        if (!NarrowToAccepted()) {
            return std::nullopt;
        }
        const std::optional<int> cls = NarrowToWanted();
        if (!cls) {
            return std::nullopt;
        }
        return WalkDivisors(m_req, 0, m_last, m_b.c, *cls, m_ratio, std::nullopt, m_value);
    }

private:
    int Classify(bool strict) {
        return ClassifyCounts(m_req, 0, m_last, m_b.c, m_ratio, strict, m_value);
    }
    bool SkipConflicts(int direction, bool strict) {
        while (Classify(strict) == ClassConflict) {
            if (!m_b.Skip(direction)) {
                return false;
            }
        }
        return true;
    }
    // False when the elements contradict, or when the bounds stop narrowing while some element
    // still wants the count moved.
    bool NarrowToAccepted() {
        for (int cls = Classify(false); cls != 0; cls = Classify(false)) {
            const TBisection before = m_b;
            if (cls == ClassConflict) {
                return false;
            }
            m_b.Move(cls);
            if (m_b == before || m_b.lo > m_b.hi || !SkipConflicts(cls, false)) {
                return false;
            }
        }
        return true;
    }
    // The class of the count reached: 0 when every element is met exactly.
    std::optional<int> NarrowToWanted() {
        while (true) {
            const int cls = Classify(true);
            if (cls == ClassConflict) {
                return std::nullopt;
            }
            if (cls == 0) {
                return 0;
            }
            m_b.Move(cls);
            if (m_b.AtEdge(cls)) {
                return cls;
            }
            if (!SkipConflicts(cls, true)) {
                return std::nullopt;
            }
        }
    }

    TTimingRequirements& m_req;
    int m_last;
    TExtended m_ratio;
    TBisection m_b;
    std::int64_t m_value = 0;
};

std::optional<std::int64_t> SolveElementsTogether(TTimingRequirements& req, const TSolverArgs& args,
                                                  std::int64_t maxCount) {
    // The mean of the counts found, kept as quotient and remainder so no sum overflows.
    const std::int64_t n = req.Count();
    std::int64_t quotients = 0;
    std::int64_t remainders = 0;
    for (int k = 0; k < req.Count(); ++k) {
        std::int64_t found = 0;
        std::int64_t value = 0;
        if (!req.SelectElement(k) || !SearchCommonCount(req, args.Ratio, maxCount, found, value)) {
            return std::nullopt;
        }
        quotients += found / n;
        remainders += found % n;
    }
    return TCommonCountSearch(req, args.Ratio, maxCount, quotients + remainders / n).Run();
}

std::optional<bool> FeedByRequirements(TCCFDevice& channel, const TSolverArgs& args,
                                       std::int64_t maxCount) {
    TRequirementsPtr merged = MergeFedRequirements(channel);
    if (!merged) {
        return std::nullopt;
    }
    if (merged->Count() == 0) {
        return true;
    }
    std::optional<std::int64_t> c;
    if (!merged->SingleStep && !merged->Combined) {
        c = SolveElementsAlone(channel, *merged, args, maxCount);
    } else {
        c = SolveElementsTogether(*merged, args, maxCount);
        if (c) {
            merged.reset();
            SolveFedAt(channel, args, *c);
        }
    }
    if (!c || !AllFedComplete(channel)) {
        return std::nullopt;
    }
    channel.FedCount = *c;
    channel.FedPrescaler = NearestCount(args.Prescaler).value_or(0);
    return true;
}

std::optional<bool> FeedCommonCount(TCCFDevice& channel, const TSolverArgs& args,
                                    std::int64_t maxCount) {
    if (channel.FedCount < 1 || channel.FedCount > maxCount) {
        return std::nullopt;
    }
    {
        const TFeedPass pass(channel);
        const auto count = static_cast<TExtended>(channel.FedCount);
        for (std::size_t i = 0; i < channel.FedDevices.size(); ++i) {
            TDevHierarchy* fed = channel.FedDevices[i];
            // Asked for the side effect: a fed serial channel notes its divider base here.
            if (!fed->GetTimingRequirements(channel.GetChannelEntry(static_cast<int>(i)))) {
                return std::nullopt;
            }
            fed->SolveTiming(&channel, args.Frequency, count * args.Ratio, count);
        }
    }
    if (!AllFedComplete(channel)) {
        return std::nullopt;
    }
    if (channel.FedPrescaler < 1) {
        channel.FedPrescaler = TruncatedCount(args.Prescaler);
    }
    return true;
}

} // namespace

std::optional<bool> FeedWithWidth(TCCFDevice& channel, const TSolverArgs& args,
                                  std::int64_t maxCount) {
    if (channel.Request.SharingMode == SharingClocksCommon && channel.FedPrescaler != 0 &&
        static_cast<TExtended>(channel.FedPrescaler) != args.Prescaler) {
        return std::nullopt;
    }
    ResetFedDevices(channel);
    if (HasPart(channel, CcfComparePart)) {
        if (channel.Request.SharingMode == SharingClocksCommon && channel.FedCount != 0) {
            return FeedCommonCount(channel, args, maxCount);
        }
        return FeedByRequirements(channel, args, maxCount);
    }
    if (!HasPart(channel, CcfFreeRunPart)) {
        return false;
    }
    SolveFedAt(channel, args, maxCount);
    if (!AllFedComplete(channel)) {
        return std::nullopt;
    }
    channel.FedPrescaler = TruncatedCount(args.Prescaler);
    return true;
}

bool FeedWithoutWidth(TCCFDevice& channel, const TSolverArgs& args) {
    if (channel.Request.SharingMode == SharingClocksCommon &&
        ((channel.FedPrescaler != 0 &&
          static_cast<TExtended>(channel.FedPrescaler) != args.Prescaler) ||
         channel.FedCount != 0)) {
        return false;
    }
    ResetFedDevices(channel);
    {
        const TFeedPass pass(channel);
        for (TDevHierarchy* fed : channel.FedDevices) {
            fed->SolveTiming(&channel, args.Frequency, args.Ratio, args.Prescaler);
        }
    }
    if (!AllFedComplete(channel)) {
        return false;
    }
    channel.FedPrescaler = TruncatedCount(args.Prescaler);
    return true;
}

} // namespace ds
