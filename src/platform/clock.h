#pragma once
// Time for delays and timeouts. Code that waits (save retries, re-opening a busy file) asks
// the current clock, so tests replace it with a fake one and run without sleeping.

#include <cstdint>

namespace ds {

class IClock {
public:
    virtual ~IClock();
    // Milliseconds on a monotonic scale; only differences mean anything.
    [[nodiscard]] virtual std::int64_t NowMs() const = 0;
    virtual void SleepMs(std::int64_t ms) = 0;
    // The wall clock in local time as the date-time number the system stores (days since
    // 30 December 1899, the time of day as the fraction), for texts that carry a date.
    [[nodiscard]] virtual double LocalDateTime() const;
};

// The steady clock of the system; sleeps for real.
class TSystemClock final : public IClock {
public:
    [[nodiscard]] std::int64_t NowMs() const override;
    void SleepMs(std::int64_t ms) override;
};

// The clock the system uses now: the system clock unless one was set. Not owned.
[[nodiscard]] IClock& CurrentClock() noexcept;
// Sets the clock service; nullptr restores the system clock. The clock must outlive its use.
void SetCurrentClock(IClock* clock) noexcept;

} // namespace ds
