#pragma once
// A clock for tests of work done in slices of wall time: it moves a fixed step at each reading,
// as a busy target would take time, so a slice ends after a known number of readings whatever
// the machine's speed.

#include "platform/clock.h"

#include <cstdint>

namespace ds::test {

class TTickingClock final : public IClock {
public:
    explicit TTickingClock(std::int64_t stepMs = 40) : m_step(stepMs) {}
    [[nodiscard]] std::int64_t NowMs() const override { return m_now += m_step; }
    void SleepMs(std::int64_t ms) override { m_now += ms; }

private:
    std::int64_t m_step;
    mutable std::int64_t m_now = 0;
};

} // namespace ds::test
