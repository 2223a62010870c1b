/*
 * Checks that a scoped fake takes the place of the current clock and that the system clock's
 * readings never decrease.
 */
#include "platform/clock.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(Clock, FakeClockReplacesTheSystemClockForOneScope) {
    IClock* const system = &CurrentClock();
    {
        test::TScopedFakeClock fake;
        EXPECT_EQ(&CurrentClock(), &fake.Clock());
        CurrentClock().SleepMs(100);
        CurrentClock().SleepMs(200);
        // The fake starts at 0 and moves only by the sleeps asked of it: 100 + 200 = 300.
        EXPECT_EQ(fake.Clock().NowMs(), 300);
        EXPECT_EQ(fake.Clock().Sleeps(), (std::vector<std::int64_t>{100, 200}));
    }
    EXPECT_EQ(&CurrentClock(), system);
}

TEST(Clock, SystemClockDoesNotGoBackwards) {
    TSystemClock clock;
    const std::int64_t a = clock.NowMs();
    clock.SleepMs(0);
    EXPECT_GE(clock.NowMs(), a);
}

} // namespace
} // namespace ds
