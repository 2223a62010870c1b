#include "devices/value_interval_set.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace ds {

TInterval::TInterval(const TInterval& other)
    : Nested(CopyIntervalSet(other.Nested.get())), Low(other.Low), High(other.High),
      Step(other.Step) {}

TInterval& TInterval::operator=(const TInterval& other) {
    if (this != &other) {
        Nested = CopyIntervalSet(other.Nested.get());
        Low = other.Low;
        High = other.High;
        Step = other.Step;
    }
    return *this;
}

TInterval::~TInterval() = default;

std::uint32_t IntervalSetCapacity(std::uint64_t count) {
    std::uint64_t capacity = 16;
    while (capacity < count) {
        capacity *= 2;
    }
    if (capacity > UINT32_MAX) {
        throw std::runtime_error("Integer overflow");
    }
    return static_cast<std::uint32_t>(capacity);
}

TValueIntervalSet::TValueIntervalSet(std::uint32_t count)
    : m_capacity(IntervalSetCapacity(count)), m_sorted(count == 1) {
    m_items.reserve(m_capacity);
    m_items.resize(count);
}

void TValueIntervalSet::Reserve(std::uint64_t count) {
    if (count <= m_capacity) {
        return;
    }
    m_capacity = IntervalSetCapacity(count);
    m_items.reserve(m_capacity);
}

void TValueIntervalSet::Append(TInterval interval) {
    Reserve(std::uint64_t{Count()} + 1);
    m_items.push_back(std::move(interval));
}

void TValueIntervalSet::Insert(std::uint32_t pos, TInterval interval) {
    Reserve(std::uint64_t{Count()} + 1);
    m_items.insert(m_items.begin() + pos, std::move(interval));
}

void TValueIntervalSet::Erase(std::uint32_t pos) {
    m_items.erase(m_items.begin() + pos);
}

void TValueIntervalSet::Truncate(std::uint32_t count) {
    if (count < Count()) {
        m_items.resize(count);
    }
}

void TValueIntervalSet::Swap(std::uint32_t i, std::uint32_t j) noexcept {
    std::swap(m_items[i], m_items[j]);
}

TIntervalSetPtr NewIntervalSet(std::uint32_t count) {
    return std::make_unique<TValueIntervalSet>(count);
}

TIntervalSetPtr CopyIntervalSet(const TValueIntervalSet* set) {
    if (set == nullptr) {
        return nullptr;
    }
    return std::make_unique<TValueIntervalSet>(*set);
}

static int CompareValues(TExtended a, TExtended b) noexcept {
    if (std::fabs(a - b) < IntervalTolerance) {
        return 0;
    }
    return a < b ? -1 : 1;
}

int CompareIntervals(const TInterval& a, const TInterval& b) noexcept {
    if (const int c = CompareValues(a.Low, b.Low); c != 0) {
        return c;
    }
    if (const int c = CompareValues(a.High, b.High); c != 0) {
        return c;
    }
    return CompareValues(a.Step, b.Step);
}

// Whether value lies on the grid outer.Low + k * outer.Step. The grid point at or below value
// is computed directly; the walk after it only absorbs rounding and ends as soon as a step no
// longer moves the point, so a tiny step cannot keep it going.
static bool OnGrid(const TInterval& outer, TExtended value) noexcept {
    const TExtended t = (value - outer.Low) / outer.Step;
    TExtended v = std::trunc(t) * outer.Step + outer.Low;
    while (true) {
        if (v == value) {
            return true;
        }
        const TExtended next = v + outer.Step;
        if (!(next > v) || value < next) {
            return false;
        }
        v = next;
    }
}

static bool IsContinuous(const TInterval& r) noexcept {
    return r.Step == 0 && r.High > r.Low;
}

bool IntervalContains(const TInterval& outer, TInterval& inner) noexcept {
    // A continuous range fits only in another one; cutting it to its low would let the union
    // drop all its other values.
    if (IsContinuous(inner)) {
        return IsContinuous(outer) && inner.Low >= outer.Low && inner.High <= outer.High;
    }
    if (inner.Step == 0) {
        inner.High = inner.Low;
    }
    if (inner.Low < outer.Low || inner.High > outer.High) {
        return false;
    }
    if (IsContinuous(outer)) {
        return true;
    }
    if (inner.Step != 0 && inner.Step != outer.Step) {
        return false;
    }
    if (inner.Low == outer.Low) {
        return true;
    }
    if (!(outer.Step > 0)) {
        return false;
    }
    return OnGrid(outer, inner.Low);
}

int CompareIntervalsWithRelation(const TInterval& a, const TInterval& b,
                                 TIntervalRelation& relation) noexcept {
    const int order = CompareIntervals(a, b);
    relation = TIntervalRelation::None;
    if (order == 0) {
        relation = TIntervalRelation::SecondInsideFirst;
        return order;
    }
    if (a.Nested || b.Nested) {
        return order;
    }
    // IntervalContains may make a single value of a step-0 inner record; work on copies so the
    // caller's records stay as they are.
    TInterval inner = a;
    if (IntervalContains(b, inner)) {
        relation = TIntervalRelation::FirstInsideSecond;
        return order;
    }
    inner = b;
    if (IntervalContains(a, inner)) {
        relation = TIntervalRelation::SecondInsideFirst;
    }
    return order;
}

// Hoare quicksort with the middle record as pivot, recursing into the smaller part. The index
// bounds keep the scan inside the range even though the tolerant comparison is not transitive.
static void QuickSortIntervals(TValueIntervalSet& set, std::int64_t l, std::int64_t r) {
    while (l < r) {
        std::int64_t i = l;
        std::int64_t j = r;
        const TInterval pivot = set[static_cast<std::uint32_t>(l + (r - l) / 2)];
        while (i <= j) {
            while (i < r && CompareIntervals(set[static_cast<std::uint32_t>(i)], pivot) < 0) {
                ++i;
            }
            while (j > l && CompareIntervals(set[static_cast<std::uint32_t>(j)], pivot) > 0) {
                --j;
            }
            if (i <= j) {
                set.Swap(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
                ++i;
                --j;
            }
        }
        if (j - l < r - i) {
            QuickSortIntervals(set, l, j);
            l = i;
        } else {
            QuickSortIntervals(set, i, r);
            r = j;
        }
    }
}

void SortIntervalSet(TValueIntervalSet* set) {
    if (set == nullptr || set->Sorted()) {
        return;
    }
    if (set->Count() > 1) {
        QuickSortIntervals(*set, 0, std::int64_t{set->Count()} - 1);
    }
    set->SetSorted(true);
}

static TIntervalSetPtr MergeIntervalSets(TValueIntervalSet& a, TValueIntervalSet& b) {
    TIntervalSetPtr result = NewIntervalSet(0);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (i < a.Count() || j < b.Count()) {
        if (i >= a.Count()) {
            result->Append(std::move(b[j++]));
            continue;
        }
        if (j >= b.Count()) {
            result->Append(std::move(a[i++]));
            continue;
        }
        TIntervalRelation relation = TIntervalRelation::None;
        const int order = CompareIntervalsWithRelation(a[i], b[j], relation);
        if (relation == TIntervalRelation::FirstInsideSecond) {
            ++i;
        } else if (relation == TIntervalRelation::SecondInsideFirst) {
            ++j;
        } else if (order <= 0) {
            result->Append(std::move(a[i++]));
        } else {
            result->Append(std::move(b[j++]));
        }
    }
    result->SetSorted(true);
    return result;
}

// First position of a whose record does not order before r; a plain start for small sets.
static std::uint32_t InsertionStart(const TValueIntervalSet& a, const TInterval& r) {
    if (a.Count() <= 7) {
        return 0;
    }
    std::uint32_t lo = 0;
    std::uint32_t hi = a.Count() - 1;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (CompareIntervals(a[mid], r) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

static void PutInterval(TValueIntervalSet& a, TInterval& r) {
    std::uint32_t pos = InsertionStart(a, r);
    while (pos < a.Count()) {
        TIntervalRelation relation = TIntervalRelation::None;
        const int order = CompareIntervalsWithRelation(a[pos], r, relation);
        // A record inside r gives way, and r walks on: storing r in its place could put r
        // before records that order below it, and the set would be marked sorted but not be.
        if (relation == TIntervalRelation::FirstInsideSecond) {
            a.Erase(pos);
            continue;
        }
        if (relation == TIntervalRelation::SecondInsideFirst) {
            return;
        }
        if (order > 0) {
            break;
        }
        ++pos;
    }
    a.Insert(pos, std::move(r));
}

TIntervalSetPtr UnionIntervalSets(TIntervalSetPtr a, TIntervalSetPtr b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    SortIntervalSet(a.get());
    SortIntervalSet(b.get());
    if (b->Count() > 4) {
        if (a->Count() < b->Count() && a->Count() <= 4) {
            return UnionIntervalSets(std::move(b), std::move(a));
        }
        return MergeIntervalSets(*a, *b);
    }
    for (std::uint32_t k = 0; k < b->Count(); ++k) {
        PutInterval(*a, (*b)[k]);
    }
    return a;
}

} // namespace ds
