#pragma once
// Arithmetic on value sets: appending, scaling, the common values of stepped intervals and of
// whole sets, trimming overlaps, a coarser copy for display, and the values achievable in all
// three speed modes at once with a cache of recent large combinations.

#include "devices/value_interval_set.h"
#include "foundation/extended.h"

#include <array>
#include <cstddef>

namespace ds {

// Adds r to the set (which may be nullptr) and returns it. Evenly spaced ascending single values
// grow the last interval into one stepped interval; anything else goes through the union.
[[nodiscard]] TIntervalSetPtr AppendIntervalToSet(TIntervalSetPtr set, TInterval r);

// A copy with every bound and step multiplied by factor; nested sets are copied unscaled.
[[nodiscard]] TIntervalSetPtr ScaleIntervalSet(const TValueIntervalSet* set, TExtended factor);

// Whether a's bounds and step are within 1e-10 of factor times b's, nested sets matching pairwise.
[[nodiscard]] bool IntervalMatchesScaled(const TInterval& a, const TInterval& b, TExtended factor);

// The values common to two stepped intervals; nullptr when there are none. A step of 0 and a low
// of 0 count as 1.
[[nodiscard]] TIntervalSetPtr IntersectProgressions(const TInterval& a, const TInterval& b);

// The values of r that set, scaled by factor, also offers. rTrimmed and setTrimmed are the
// trimmed forms of r and set (TrimOverlappingIntervals). With large set only the fast range
// phase runs. Throws "Unimplemented" for a nested set in the value-by-value phase.
[[nodiscard]] TIntervalSetPtr IntersectIntervalWithSet(const TInterval& r,
                                                       const TInterval& rTrimmed,
                                                       const TValueIntervalSet& set, bool large,
                                                       TExtended factor,
                                                       const TValueIntervalSet& setTrimmed);

// The union over a's intervals of their common values with b scaled by factor; b scaled when a
// is nullptr, a copy of a when b is nullptr.
[[nodiscard]] TIntervalSetPtr IntersectIntervalSets(const TValueIntervalSet* a,
                                                    const TValueIntervalSet* aTrimmed,
                                                    const TValueIntervalSet* b, TExtended factor,
                                                    const TValueIntervalSet* bTrimmed);

// A copy in which an interval lying on the grid of an earlier overlapping interval starts after
// that one's High. With keepSorted a sorted copy stays sorted; otherwise a changed copy is
// marked unsorted.
[[nodiscard]] TIntervalSetPtr TrimOverlappingIntervals(const TValueIntervalSet* set,
                                                       bool keepSorted);

// The values achievable in every speed mode: each mode's set is brought to the first mode's
// clock by the ratio of the clocks and intersected. Sets may be nullptr (mode without a set).
[[nodiscard]] TIntervalSetPtr
CombineSpeedModeSets(const std::array<double, 3>& clocks,
                     const std::array<const TValueIntervalSet*, 3>& sets);

// A coarser copy for display. A set with a nested set is copied unchanged; throws "not sorted"
// for an unsorted set.
[[nodiscard]] TIntervalSetPtr SimplifyIntervalSet(const TValueIntervalSet& set);

// The program-wide cache of CombineSpeedModeSets, made at start-up and freed at the end, on the
// main thread. Without it every combination is computed afresh.
void InitSpeedModeCache();
void FreeSpeedModeCache();
// The combinations the cache holds; 0 without a cache.
[[nodiscard]] std::size_t SpeedModeCacheSize();

} // namespace ds
