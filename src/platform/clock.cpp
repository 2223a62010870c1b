/*
 * Holds one process-wide clock pointer that CurrentClock looks up on each call, so a newly set
 * clock serves later calls but not references already held.
 */
#include "platform/clock.h"

#include "platform/local_time.h"

#include <chrono>
#include <thread>

namespace ds {

IClock::~IClock() = default;

double IClock::LocalDateTime() const {
    return LocalNowDateTime();
}

std::int64_t TSystemClock::NowMs() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// Zero and negative waits return at once instead of reaching the system sleep.
void TSystemClock::SleepMs(std::int64_t ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

static IClock*& ClockSlot() noexcept {
    static IClock* slot = nullptr;
    return slot;
}

IClock& CurrentClock() noexcept {
    static TSystemClock system;
    IClock* set = ClockSlot();
    return set != nullptr ? *set : system;
}

void SetCurrentClock(IClock* clock) noexcept {
    ClockSlot() = clock;
}

} // namespace ds
