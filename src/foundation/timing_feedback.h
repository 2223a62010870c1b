#pragma once
// What the device timing solvers tell each other while one timing build runs: the direction a
// channel asks its counter's prescaler to move, and whether a channel is solving the devices it
// clocks. Kept in the project's status record; main thread only.

#include <cstdint>

namespace ds {

struct TTimingFeedback {
    // Greater than 0: the counter's prescaler must rise; less than 0: fall; 0: no direction.
    std::int32_t TimingDirection = 0;
    // Set while a channel solves the devices its output clocks.
    bool FeedPassActive = false;
    // Set while a prescaler fed by the low-power clock explains failed timing with no low-power
    // clock selected, so the devices below name the missing clock instead of their values.
    bool LowClockMissing = false;
};

} // namespace ds
