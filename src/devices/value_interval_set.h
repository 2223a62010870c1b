#pragma once
// Sets of achievable timing values (periods, frequencies, baud rates) as lists of stepped
// intervals: each interval holds Low, Low + Step, ... up to High. Solvers build them, the union
// keeps them sorted, and the arithmetic of interval_set_arithmetic.h combines them.

#include "foundation/extended.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ds {

class TValueIntervalSet;

// An owned value set; nullptr stands for the empty set.
using TIntervalSetPtr = std::unique_ptr<TValueIntervalSet>;

// One stepped interval. A step of 0 means the single value Low, or every value between the
// bounds when High lies above Low (a continuous range). A nested set belongs to its interval:
// copying the interval copies the nested set, at every depth.
struct TInterval {
    TIntervalSetPtr Nested;
    TExtended Low = 0;
    TExtended High = 0;
    TExtended Step = 0;

    TInterval() = default;
    TInterval(TExtended low, TExtended high, TExtended step) : Low(low), High(high), Step(step) {}
    TInterval(const TInterval& other);
    TInterval& operator=(const TInterval& other);
    TInterval(TInterval&&) noexcept = default;
    TInterval& operator=(TInterval&&) noexcept = default;
    ~TInterval();
};

// The interval records of one set with its Sorted mark. Capacity follows the stored sets' rule
// (16, doubled as needed), so appends rarely reallocate.
class TValueIntervalSet {
public:
    // Count zero records (no nested set, all values 0); sorted only when count is 1. Throws
    // "Integer overflow" when the capacity would leave 32 bits.
    explicit TValueIntervalSet(std::uint32_t count = 0);

    [[nodiscard]] bool Sorted() const noexcept { return m_sorted; }
    void SetSorted(bool sorted) noexcept { m_sorted = sorted; }
    [[nodiscard]] std::uint32_t Count() const noexcept {
        return static_cast<std::uint32_t>(m_items.size());
    }
    [[nodiscard]] std::uint32_t Capacity() const noexcept { return m_capacity; }

    [[nodiscard]] TInterval& operator[](std::uint32_t index) { return m_items[index]; }
    [[nodiscard]] const TInterval& operator[](std::uint32_t index) const { return m_items[index]; }
    [[nodiscard]] TInterval& Last() { return m_items.back(); }

    // Adds the record at the end, growing the capacity by the rule; the Sorted mark is kept.
    void Append(TInterval interval);
    // Puts the record before position pos (0..Count), growing the capacity by the rule.
    void Insert(std::uint32_t pos, TInterval interval);
    void Erase(std::uint32_t pos);
    void Truncate(std::uint32_t count);
    void Swap(std::uint32_t i, std::uint32_t j) noexcept;

private:
    void Reserve(std::uint64_t count);

    std::vector<TInterval> m_items;
    std::uint32_t m_capacity = 16;
    bool m_sorted = false;
};

// Smallest capacity of the rule (16, doubling) that holds count records; throws
// "Integer overflow" beyond 32 bits.
[[nodiscard]] std::uint32_t IntervalSetCapacity(std::uint64_t count);

[[nodiscard]] TIntervalSetPtr NewIntervalSet(std::uint32_t count);
// Deep copy; nullptr for nullptr.
[[nodiscard]] TIntervalSetPtr CopyIntervalSet(const TValueIntervalSet* set);

// Values closer than this are equal when intervals are compared (absolute, not relative).
constexpr TExtended IntervalTolerance = 1e-10L;

// Orders by Low, then High, then Step, with the absolute tolerance; -1, 0 or 1.
[[nodiscard]] int CompareIntervals(const TInterval& a, const TInterval& b) noexcept;

// Whether every value of inner is a value of outer, by exact equality on outer's grid. An
// interval of step 0 whose High lies above its Low is a continuous range, which holds every value
// between its bounds and fits only in another continuous range. Any other inner interval of
// step 0 is first made a single value (High := Low) in place.
[[nodiscard]] bool IntervalContains(const TInterval& outer, TInterval& inner) noexcept;

enum class TIntervalRelation : std::uint8_t {
    None = 0,
    // The first interval lies inside the second.
    FirstInsideSecond = 1,
    // The second lies inside the first, or both are equal within the tolerance.
    SecondInsideFirst = 2,
};

// CompareIntervals with the containment relation; intervals with a nested set are never
// inside one another (only equal).
[[nodiscard]] int CompareIntervalsWithRelation(const TInterval& a, const TInterval& b,
                                               TIntervalRelation& relation) noexcept;

// Sorts an unsorted set and marks it sorted; nullptr and sorted sets are left alone.
void SortIntervalSet(TValueIntervalSet* set);

// Consumes both sets and returns their sorted union. An interval inside a neighbour met on the
// way is dropped; two overlapping intervals of which neither holds the other are both kept.
[[nodiscard]] TIntervalSetPtr UnionIntervalSets(TIntervalSetPtr a, TIntervalSetPtr b);

} // namespace ds
