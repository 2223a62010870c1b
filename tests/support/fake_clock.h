#pragma once
// A clock for tests: time moves only when the test or a sleep moves it, and every sleep is
// recorded, so retry delays are checked without waiting.

#include "platform/clock.h"

#include <cstdint>
#include <vector>

namespace ds::test {

class TFakeClock final : public IClock {
public:
    [[nodiscard]] std::int64_t NowMs() const override { return m_now; }
    void SleepMs(std::int64_t ms) override {
        m_sleeps.push_back(ms);
        m_now += ms;
    }
    // 2026-03-14 09:05 until a test sets another date.
    [[nodiscard]] double LocalDateTime() const override { return m_localDateTime; }
    void SetLocalDateTime(double dateTime) { m_localDateTime = dateTime; }
    void Advance(std::int64_t ms) { m_now += ms; }
    [[nodiscard]] const std::vector<std::int64_t>& Sleeps() const noexcept { return m_sleeps; }
    void ClearSleeps() { m_sleeps.clear(); }

private:
    std::int64_t m_now = 0;
    double m_localDateTime = 46095.0 + 9.0 / 24.0 + 5.0 / 1440.0;
    std::vector<std::int64_t> m_sleeps;
};

// Makes a fake clock the current clock for one scope.
class TScopedFakeClock final {
public:
    TScopedFakeClock() { SetCurrentClock(&m_clock); }
    ~TScopedFakeClock() { SetCurrentClock(nullptr); }
    TScopedFakeClock(const TScopedFakeClock&) = delete;
    TScopedFakeClock& operator=(const TScopedFakeClock&) = delete;
    [[nodiscard]] TFakeClock& Clock() noexcept { return m_clock; }

private:
    TFakeClock m_clock;
};

} // namespace ds::test
