#pragma once
// The stage values of a cascaded capture/compare channel: several chained stages, each counting
// up to a stage maximum, realise a count that is the product of their values. ChainSearch finds
// such stage values for a count near the wanted one whose time stays admissible, and packs them
// into one number. Results for very large counts are kept in a program-wide cache.

#include "foundation/extended.h"

#include <cstddef>
#include <cstdint>

namespace ds {

// The largest stage count a cascade search accepts.
inline constexpr int MaxCascadeStages = 16;

// The packed stage values (stage 1 the lowest digit in base stageMax + 1, a stage counting the
// full base stored as 0) for count c near the time v, with ratio t (the time of one count) and
// the admissible times [low, high]; 0 when no stage values were found, or when stages lies
// outside 1 to 16, stageMax below 1 or c below 1. Candidate counts alternate around c
// (c + 1, c - 1, c + 2, ...) for at most 1024 steps and never go below 1.
[[nodiscard]] std::int64_t ChainSearch(int stages, TExtended v, std::int64_t c, TExtended t,
                                       TExtended low, TExtended high, std::int64_t stageMax);

// The cache of results for counts above 2^32, made at start-up and freed at the end, main thread
// only. Without it ChainSearch searches every time.
void InitCascadeCache();
void DoneCascadeCache();
[[nodiscard]] std::size_t CascadeCacheSize();

} // namespace ds
