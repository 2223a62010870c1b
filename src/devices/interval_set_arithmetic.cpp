#include "devices/interval_set_arithmetic.h"

#include "foundation/number_conv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

// Relative tolerance of the progression walk.
constexpr TExtended Relative = 1e-13L;
// Rounds of aligning two lows before giving up with what was found.
constexpr int AlignRounds = 2048;
// Above this many steps a range is not walked value by value.
constexpr TExtended MaxRangeWalkSteps = 1e9L;
// The search for a common step gives up once the product of the multipliers exceeds this.
constexpr TExtended MaxMultiplierProduct = 1e7L;
// Above this product of interval counts only the range phase of the intersection runs.
constexpr std::uint64_t LargeIntersection = 320000;
// Combinations whose first set has this many intervals are cached.
constexpr std::uint32_t CachedSetSize = 128;
constexpr std::size_t CacheEntries = 16;
constexpr TExtended SmallStep = 1e-10L;

TExtended Frac(TExtended x) {
    return x - std::trunc(x);
}

struct TProgression {
    TExtended Low;
    TExtended High;
    TExtended Step;
};

// The highs are lowered step by step until they meet, which works only from a high on the
// interval's own grid; a low moved from 0 to 1 takes its high off that grid.
void SnapHighToGrid(TProgression& p) {
    if (!(p.Step > 0) || !(p.High > p.Low)) {
        return;
    }
    const TExtended steps = (p.High - p.Low) / p.Step;
    if (std::fabs(steps - RoundHalfEven(steps)) <= steps * Relative) {
        return;
    }
    p.High = p.Low + std::floor(steps) * p.Step;
}

bool PassedHigh(const TProgression& p) {
    return p.Low - p.High > p.Low * Relative;
}

// Moves low up by whole steps of step until target - low is no more than tolerance(low); false
// when a step no longer moves it.
bool StepLowUpTo(TExtended& low, TExtended step, TExtended target, const TExtended& tolBase) {
    const TExtended k = std::trunc((target - low) / step);
    if (k > 0) {
        low += k * step;
    }
    while (target - low > tolBase * Relative) {
        const TExtended next = low + step;
        if (!(next > low)) {
            return false;
        }
        low = next;
    }
    return true;
}

// Brings the lows of a and b onto a common value; false when there is none to find (a single
// value off the other's grid, a low past its high, the rounds used up).
bool AlignLows(TProgression& a, TProgression& b) {
    for (int round = 0; std::fabs(a.Low - b.Low) >= a.Low * Relative; ++round) {
        if (round >= AlignRounds) {
            return false;
        }
        if (b.Low - a.Low > a.Low * Relative) {
            if (a.High - a.Low < a.Low * Relative || !StepLowUpTo(a.Low, a.Step, b.Low, a.Low)) {
                return false;
            }
        }
        if (a.Low - b.Low > a.Low * Relative) {
            if (b.High - b.Low < b.Low * Relative || !StepLowUpTo(b.Low, b.Step, a.Low, a.Low)) {
                return false;
            }
        }
        if (PassedHigh(a) || PassedHigh(b)) {
            return false;
        }
    }
    return true;
}

// Lowers the larger high by whole steps until both highs meet; false when a low passes its
// high. Highs that a step no longer moves count as met.
bool AlignHighs(TProgression& a, TProgression& b) {
    while (std::fabs(a.High - b.High) >= a.High * Relative) {
        TProgression& big = a.High > b.High ? a : b;
        const TProgression& small = a.High > b.High ? b : a;
        if (!(big.Step > 0)) {
            return false;
        }
        const TExtended before = big.High;
        big.High -= std::trunc((big.High - small.High) / big.Step) * big.Step;
        if (big.High - small.High > big.High * Relative) {
            big.High -= big.Step;
        }
        if (PassedHigh(a) || PassedHigh(b)) {
            return false;
        }
        if (big.High == before) {
            break;
        }
    }
    return true;
}

// For ranges too long to walk: the smallest common multiple of the two steps becomes both steps;
// without one both ranges shrink to their aligned low.
void UseCommonStep(TProgression& a, TProgression& b) {
    TExtended i = 1;
    TExtended j = 1;
    bool found = false;
    while (i * j <= MaxMultiplierProduct) {
        const TExtended x = i * a.Step;
        const TExtended y = j * b.Step;
        if (x == y) {
            found = true;
            break;
        }
        if (x < y) {
            i += 1;
        } else {
            j += 1;
        }
    }
    if (!found) {
        a = {a.Low, a.Low, 0};
        b = {b.Low, b.Low, 0};
        return;
    }
    a.Step *= i;
    a.High = a.Low + std::trunc((a.High - a.Low) / a.Step) * a.Step;
    b.Step *= j;
    b.High = b.Low + std::trunc((b.High - b.Low) / b.Step) * b.Step;
}

TIntervalSetPtr SingleIntervalSet(TInterval r) {
    TIntervalSetPtr set = NewIntervalSet(1);
    (*set)[0] = std::move(r);
    return set;
}

} // namespace

TIntervalSetPtr AppendIntervalToSet(TIntervalSetPtr set, TInterval r) {
    if (set && set->Count() > 0 && !r.Nested && r.Low == r.High) {
        TInterval& last = set->Last();
        if (!last.Nested && r.Low > last.High) {
            if (last.High == last.Low) {
                last.High = r.Low;
                last.Step = last.High - last.Low;
                return set;
            }
            if (r.Low == last.High + last.Step) {
                last.High = r.Low;
                return set;
            }
        }
    }
    return UnionIntervalSets(std::move(set), SingleIntervalSet(std::move(r)));
}

TIntervalSetPtr ScaleIntervalSet(const TValueIntervalSet* set, TExtended factor) {
    TIntervalSetPtr copy = CopyIntervalSet(set);
    if (!copy || factor == 1) {
        return copy;
    }
    for (std::uint32_t i = 0; i < copy->Count(); ++i) {
        TInterval& r = (*copy)[i];
        r.Low *= factor;
        r.High *= factor;
        r.Step *= factor;
    }
    return copy;
}

bool IntervalMatchesScaled(const TInterval& a, const TInterval& b, TExtended factor) {
    if (!(std::fabs(a.Low - factor * b.Low) < IntervalTolerance) ||
        !(std::fabs(a.High - factor * b.High) < IntervalTolerance) ||
        !(std::fabs(a.Step - factor * b.Step) < IntervalTolerance)) {
        return false;
    }
    if (!a.Nested && !b.Nested) {
        return true;
    }
    if (!a.Nested || !b.Nested || a.Nested->Count() != b.Nested->Count()) {
        return false;
    }
    for (std::uint32_t i = 0; i < a.Nested->Count(); ++i) {
        if (!IntervalMatchesScaled((*a.Nested)[i], (*b.Nested)[i], 1)) {
            return false;
        }
    }
    return true;
}

TIntervalSetPtr IntersectProgressions(const TInterval& ra, const TInterval& rb) {
    TProgression a{ra.Low, ra.High, ra.Step};
    TProgression b{rb.Low, rb.High, rb.Step};
    for (TProgression* p : {&a, &b}) {
        if (p->Step == 0) {
            p->Step = 1;
        }
        if (p->Low == 0) {
            p->Low = 1;
        }
    }
    // An interval whose low already lies above its high holds no value; the value-by-value walk
    // would otherwise record its low.
    if (PassedHigh(a) || PassedHigh(b)) {
        return nullptr;
    }
    SnapHighToGrid(a);
    SnapHighToGrid(b);
    const TExtended larger = b.Step <= a.Step ? a.Step : b.Step;
    const TExtended smaller = b.Step <= a.Step ? b.Step : a.Step;
    bool commensurable =
        a.Low != a.High && b.Low != b.High && Frac(larger / smaller) <= a.Step * Relative;
    TIntervalSetPtr result;
    if (!AlignLows(a, b)) {
        return result;
    }
    if (!commensurable && (a.High - a.Low > a.Step * MaxRangeWalkSteps ||
                           b.High - b.Low > b.Step * MaxRangeWalkSteps)) {
        UseCommonStep(a, b);
        commensurable = true;
    }
    if (commensurable) {
        if (!AlignHighs(a, b)) {
            return result;
        }
        return AppendIntervalToSet(std::move(result),
                                   TInterval(a.Low, a.High, a.Step < b.Step ? b.Step : a.Step));
    }
    while (true) {
        result = AppendIntervalToSet(std::move(result), TInterval(a.Low, a.Low, 0));
        const TExtended next = a.Low + a.Step;
        if (!(next > a.Low)) {
            return result;
        }
        a.Low = next;
        if (!(std::fabs(a.High - a.Low) >= a.Low * Relative) || PassedHigh(a) || !AlignLows(a, b)) {
            return result;
        }
    }
}

namespace {

// A step of 0 with the high above the low: every value between the bounds.
bool IsContinuous(const TInterval& r) {
    return r.Step == 0 && r.High > r.Low;
}

// The values of p (Low, Low + Step, ... up to High; its low alone when it has no step) that lie
// between lo and hi, tol either way, as one interval; nullopt when there are none.
std::optional<TInterval> ProgressionWithin(const TInterval& p, TExtended lo, TExtended hi,
                                           TExtended tol) {
    if (!(p.Step > 0) || !(p.High > p.Low)) {
        if (lo - tol <= p.Low && p.Low <= hi + tol) {
            return TInterval(p.Low, p.Low, 0);
        }
        return std::nullopt;
    }
    const TExtended first = std::max<TExtended>(0, std::ceil((lo - tol - p.Low) / p.Step));
    const TExtended last = std::min(std::floor((p.High + tol - p.Low) / p.Step),
                                    std::floor((hi + tol - p.Low) / p.Step));
    if (!(first <= last)) {
        return std::nullopt;
    }
    const TExtended low = p.Low + first * p.Step;
    if (first == last) {
        return TInterval(low, low, 0);
    }
    return TInterval(low, p.Low + last * p.Step, p.Step);
}

// The values a continuous r shares with the set scaled by the factor: the part of each
// continuous interval within r, and the values of every other interval that r holds.
TIntervalSetPtr ContinuousWithSet(const TInterval& r, TExtended tol, const TValueIntervalSet& set,
                                  TExtended factor) {
    TIntervalSetPtr result;
    for (std::uint32_t i = 0; i < set.Count(); ++i) {
        const TInterval& s = set[i];
        const TInterval scaled(factor * s.Low, factor * s.High, factor * s.Step);
        std::optional<TInterval> common;
        if (IsContinuous(s)) {
            const TExtended low = std::max(r.Low, scaled.Low);
            const TExtended high = std::min(r.High, scaled.High);
            if (high - low > tol) {
                common = TInterval(low, high, 0);
            } else if (std::fabs(high - low) <= tol) {
                common = TInterval(low, low, 0);
            }
        } else {
            common = ProgressionWithin(scaled, r.Low, r.High, tol);
        }
        if (common) {
            result = UnionIntervalSets(std::move(result), SingleIntervalSet(std::move(*common)));
        }
    }
    return result;
}

// Whether every value of r lies on the grid m + k * g (within tol); a grid without a step is a
// continuous range, which holds every value of r between its bounds.
bool LiesOnGrid(const TInterval& r, TExtended g, TExtended m, TExtended tol) {
    if (g == 0) {
        return true;
    }
    if (!(g > 0) || !(r.Step > 0)) {
        return false;
    }
    const TExtended k = RoundHalfEven(r.Step / g);
    if (!(k >= 1) || !(std::fabs(r.Step - k * g) <= tol)) {
        return false;
    }
    const TExtended offset = (r.Low - m) / g;
    return std::fabs(offset - RoundHalfEven(offset)) * g <= tol;
}

// The range phase: takes from r the ends that a range of the other set covers on r's grid.
// Answers true when r was covered whole.
bool TakeCoveredEnds(TInterval& r, TExtended tol, const TValueIntervalSet& set, TExtended factor,
                     TIntervalSetPtr& result) {
    for (std::uint32_t i = 0; i < set.Count() && r.Low <= r.High; ++i) {
        const TInterval& s = set[i];
        if (!(s.High > s.Low)) {
            continue;
        }
        const TExtended m = factor * s.Low;
        const TExtended o = factor * s.High;
        if (!LiesOnGrid(r, factor * s.Step, m, tol)) {
            continue;
        }
        if (m <= r.Low + tol && r.Low <= o + tol) {
            if (o >= r.High - tol) {
                result = AppendIntervalToSet(std::move(result), r);
                return true;
            }
            const TExtended top = r.Low + std::floor((o - r.Low + tol) / r.Step) * r.Step;
            result = AppendIntervalToSet(std::move(result), TInterval(r.Low, top, r.Step));
            r.Low = top + r.Step;
        } else if (m <= r.High + tol && r.High <= o + tol) {
            const TExtended bottom = r.High - std::floor((r.High - m + tol) / r.Step) * r.Step;
            result = AppendIntervalToSet(std::move(result), TInterval(bottom, r.High, r.Step));
            r.High = bottom - r.Step;
        }
    }
    return false;
}

} // namespace

TIntervalSetPtr IntersectIntervalWithSet(const TInterval& r, const TInterval& rTrimmed,
                                         const TValueIntervalSet& set, bool large, TExtended factor,
                                         const TValueIntervalSet& setTrimmed) {
    if (r.Nested) {
        for (std::uint32_t i = 0; i < set.Count(); ++i) {
            if (IntervalMatchesScaled(r, set[i], factor)) {
                return SingleIntervalSet(r);
            }
        }
    }
    if (r.Low < r.High && r.Step > 0 && set.Count() > 0) {
        const TInterval wanted(r.Low / factor, r.High / factor, r.Step / factor);
        std::uint32_t lo = 0;
        std::uint32_t hi = set.Count() - 1;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (CompareIntervals(set[mid], wanted) < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (CompareIntervals(set[lo], wanted) == 0) {
            return AppendIntervalToSet(nullptr, r);
        }
    }
    const TExtended tol = rTrimmed.Low * 1e-10L;
    if (IsContinuous(rTrimmed) && !rTrimmed.Nested) {
        return ContinuousWithSet(rTrimmed, tol, setTrimmed, factor);
    }
    TInterval rest = rTrimmed;
    TIntervalSetPtr result;
    if (rest.High > rest.Low && TakeCoveredEnds(rest, tol, setTrimmed, factor, result)) {
        return result;
    }
    if (large) {
        return result;
    }
    for (std::uint32_t i = 0; i < setTrimmed.Count(); ++i) {
        if (rest.Nested) {
            throw std::runtime_error("Unimplemented");
        }
        const TInterval& s = setTrimmed[i];
        if (s.High == 0 || !(rest.Low <= factor * s.High + tol) ||
            !(rest.High >= factor * s.Low - tol)) {
            continue;
        }
        const TInterval scaled(s.Low * factor, s.High * factor, s.Step * factor);
        if (IsContinuous(scaled)) {
            // Every value of rest between the range's bounds, on rest's own grid.
            if (std::optional<TInterval> common =
                    ProgressionWithin(rest, scaled.Low, scaled.High, tol)) {
                result =
                    UnionIntervalSets(std::move(result), SingleIntervalSet(std::move(*common)));
            }
        } else {
            result = UnionIntervalSets(std::move(result), IntersectProgressions(rest, scaled));
        }
        if (rest.Step == 0 && result) {
            return result;
        }
    }
    return result;
}

TIntervalSetPtr IntersectIntervalSets(const TValueIntervalSet* a, const TValueIntervalSet* aTrimmed,
                                      const TValueIntervalSet* b, TExtended factor,
                                      const TValueIntervalSet* bTrimmed) {
    if (a == nullptr) {
        return ScaleIntervalSet(b, factor);
    }
    if (b == nullptr) {
        return CopyIntervalSet(a);
    }
    const bool large = std::uint64_t{a->Count()} * b->Count() > LargeIntersection;
    const TValueIntervalSet& trimmedB = bTrimmed != nullptr ? *bTrimmed : *b;
    TIntervalSetPtr result;
    for (std::uint32_t i = 0; i < a->Count(); ++i) {
        const TInterval& rt =
            aTrimmed != nullptr && i < aTrimmed->Count() ? (*aTrimmed)[i] : (*a)[i];
        result = UnionIntervalSets(
            std::move(result), IntersectIntervalWithSet((*a)[i], rt, *b, large, factor, trimmedB));
    }
    return result;
}

namespace {

// Moves q's low past high on q's own grid; false (q unchanged) when q's step is too small to get
// there.
bool MoveLowPast(TInterval& q, TExtended high) {
    TExtended low = q.Low + std::trunc((high - q.Low) / q.Step) * q.Step;
    while (low <= high) {
        const TExtended next = low + q.Step;
        if (!(next > low)) {
            low = high + q.Step;
            break;
        }
        low = next;
    }
    if (!(low > high)) {
        return false;
    }
    q.Low = low;
    return true;
}

// Whether q's values up to p's High are all values of p.
bool OnGridOf(const TInterval& q, const TInterval& p) {
    if (q.Nested || !(q.Low < q.High) || !(p.Step > 0) || !(q.Step > 0) || q.Low < p.Low) {
        return false;
    }
    const double ratio = static_cast<double>(q.Step / p.Step);
    const TExtended offset = (q.Low - p.Low) / p.Step;
    return ratio == std::trunc(ratio) && offset == std::trunc(offset);
}

// Moves the record at j forward among the later records to its place by CompareIntervals.
void MoveForwardToPlace(TValueIntervalSet& set, std::uint32_t j) {
    std::uint32_t lo = j + 1;
    std::uint32_t hi = set.Count();
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (CompareIntervals(set[mid], set[j]) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    TInterval q = std::move(set[j]);
    set.Erase(j);
    set.Insert(lo - 1, std::move(q));
}

} // namespace

TIntervalSetPtr TrimOverlappingIntervals(const TValueIntervalSet* set, bool keepSorted) {
    TIntervalSetPtr copy = CopyIntervalSet(set);
    if (!copy) {
        return copy;
    }
    TValueIntervalSet& s = *copy;
    for (std::uint32_t i = 0; i < s.Count(); ++i) {
        if (s[i].Nested || !(s[i].Low < s[i].High)) {
            continue;
        }
        const TInterval p(s[i].Low, s[i].High, s[i].Step);
        std::uint32_t j = i + 1;
        while (j < s.Count() && s[j].Low <= p.High) {
            if (!OnGridOf(s[j], p) || !MoveLowPast(s[j], p.High)) {
                ++j;
                continue;
            }
            if (keepSorted && s.Sorted()) {
                MoveForwardToPlace(s, j);
                continue;
            }
            s.SetSorted(false);
            ++j;
        }
    }
    return copy;
}

namespace {

struct TSpeedModeCacheEntry {
    bool Used = false;
    std::array<TIntervalSetPtr, 3> Sets;
    std::array<double, 3> Clocks{};
    TIntervalSetPtr Result;
};

// Most recently used first.
struct TSpeedModeCache {
    std::array<TSpeedModeCacheEntry, CacheEntries> Entries;
};

std::unique_ptr<TSpeedModeCache>& SpeedModeCache() {
    static std::unique_ptr<TSpeedModeCache> cache;
    return cache;
}

bool SameSet(const TValueIntervalSet* stored, const TValueIntervalSet& given) {
    if (stored == nullptr || stored->Count() != given.Count()) {
        return false;
    }
    for (std::uint32_t i = 0; i < given.Count(); ++i) {
        if (!IntervalMatchesScaled(given[i], (*stored)[i], 1)) {
            return false;
        }
    }
    return true;
}

bool IsHit(const TSpeedModeCacheEntry& e, const std::array<double, 3>& clocks,
           const std::array<const TValueIntervalSet*, 3>& sets) {
    if (!e.Used) {
        return false;
    }
    for (std::size_t m = 0; m < 3; ++m) {
        if (e.Clocks[m] != clocks[m] || !SameSet(e.Sets[m].get(), *sets[m])) {
            return false;
        }
    }
    return true;
}

// Moves entry k to the front, the entries before it one place back.
void MoveToFront(TSpeedModeCache& cache, std::size_t k) {
    for (std::size_t i = k; i > 0; --i) {
        std::swap(cache.Entries[i], cache.Entries[i - 1]);
    }
}

TIntervalSetPtr ComputeCombination(const std::array<double, 3>& clocks,
                                   const std::array<const TValueIntervalSet*, 3>& sets) {
    TIntervalSetPtr result = CopyIntervalSet(sets[0]);
    for (std::size_t m = 1; m < 3; ++m) {
        if (sets[m] == nullptr) {
            continue;
        }
        const TIntervalSetPtr resultTrimmed = TrimOverlappingIntervals(result.get(), false);
        const TIntervalSetPtr setTrimmed = TrimOverlappingIntervals(sets[m], true);
        const TExtended factor = static_cast<TExtended>(clocks[m]) / clocks[0];
        result = IntersectIntervalSets(result.get(), resultTrimmed.get(), sets[m], factor,
                                       setTrimmed.get());
        if (!result) {
            break;
        }
    }
    return result;
}

} // namespace

TIntervalSetPtr CombineSpeedModeSets(const std::array<double, 3>& clocks,
                                     const std::array<const TValueIntervalSet*, 3>& sets) {
    std::unique_ptr<TSpeedModeCache>& cache = SpeedModeCache();
    const bool cached = cache && sets[0] != nullptr && sets[1] != nullptr && sets[2] != nullptr &&
                        sets[0]->Count() >= CachedSetSize;
    if (cached) {
        for (std::size_t k = 0; k < CacheEntries; ++k) {
            if (IsHit(cache->Entries[k], clocks, sets)) {
                MoveToFront(*cache, k);
                return CopyIntervalSet(cache->Entries[0].Result.get());
            }
        }
    }
    TIntervalSetPtr result = ComputeCombination(clocks, sets);
    if (cached) {
        MoveToFront(*cache, CacheEntries - 1);
        TSpeedModeCacheEntry& e = cache->Entries[0];
        e.Used = true;
        for (std::size_t m = 0; m < 3; ++m) {
            e.Sets[m] = CopyIntervalSet(sets[m]);
        }
        e.Clocks = clocks;
        e.Result = CopyIntervalSet(result.get());
    }
    return result;
}

void InitSpeedModeCache() {
    SpeedModeCache() = std::make_unique<TSpeedModeCache>();
}

void FreeSpeedModeCache() {
    SpeedModeCache().reset();
}

namespace {

void TakeSmallerStep(TInterval& r, const TInterval& o) {
    if (o.Step > SmallStep && (o.Step < r.Step || r.Step <= SmallStep)) {
        r.Step = o.Step;
    }
}

void CoarsenStep(TInterval& r) {
    if (r.Step > 1 && r.Step < 32) {
        r.Step = 1;
    }
}

// Merges r with the output interval o when they overlap; false when they do not.
bool MergeWithLast(TInterval& r, const TInterval& o) {
    if (r.Low <= o.Low && r.High >= o.High) {
        TakeSmallerStep(r, o);
        return true;
    }
    if (o.Low <= r.Low && r.High <= o.High) {
        if (r.Low == r.High) {
            r.Step = 1;
        }
        if (o.Step > 0 && r.Step > 0 && Frac((r.Low - o.Low) / o.Step) < 1e-6L &&
            Frac(o.Step / r.Step) < 1e-6L) {
            r = TInterval(o.Low, o.High, o.Step);
            return true;
        }
        r.Low = o.Low;
        r.High = o.High;
        TakeSmallerStep(r, o);
        return true;
    }
    if (r.Low <= o.Low && o.Low <= r.High) {
        r.High = o.High;
        TakeSmallerStep(r, o);
        CoarsenStep(r);
        return true;
    }
    if (o.Low < r.Low && r.Low <= o.High && o.High <= r.High) {
        r.Low = o.Low;
        TakeSmallerStep(r, o);
        CoarsenStep(r);
        return true;
    }
    return false;
}

} // namespace

TIntervalSetPtr SimplifyIntervalSet(const TValueIntervalSet& set) {
    for (std::uint32_t i = 0; i < set.Count(); ++i) {
        if (set[i].Nested) {
            return CopyIntervalSet(&set);
        }
    }
    if (!set.Sorted()) {
        throw std::runtime_error("not sorted");
    }
    TIntervalSetPtr out = NewIntervalSet(0);
    out->SetSorted(true);
    for (std::uint32_t i = 0; i < set.Count(); ++i) {
        TInterval r(set[i].Low, set[i].High, set[i].Step);
        if (r.Low >= 16) {
            if (r.Step > SmallStep && r.Step < 1) {
                r.Step /= 2;
            }
            while (out->Count() > 0 && !(out->Last().Low < 16)) {
                const TInterval o(out->Last().Low, out->Last().High, out->Last().Step);
                if (!MergeWithLast(r, o)) {
                    break;
                }
                out->Truncate(out->Count() - 1);
            }
        }
        out->Append(std::move(r));
    }
    return out;
}

} // namespace ds
