// A run of the simulated chip against a wall clock of the test's own: the program of time
// (dbg_time.elf) sleeps in main between the interrupts of a 1 Hz timer, and its seconds follow
// the clock, never ahead of it; a machine slower than the chip is never made to wait, and a chip
// held back catches up at most a second.

#include "elf_image.h"
#include "object_analyzer.h"
#include "sim_target.h"
#include "simavr_backend.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t ChipHz = 16000000;

class PacedRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto program =
            ds::TObjectAnalyzer::Read(std::string(DS_DBGLIB_PROGRAMS) + "/dbg_time.elf", nullptr);
        const auto seconds = program->Index().AllNamed("gSeconds");
        ASSERT_EQ(seconds.size(), 1U);
        m_seconds = seconds.front()->address;
        ds::TTargetImage image;
        image.flash = program->Image().MemoryImage(0, ds::DataBase);
        auto backend = std::make_unique<ds::TSimavrBackend>("atmega328p", ChipHz);
        chip = backend.get();
        target = std::make_unique<ds::TSimTarget>(std::move(backend), nullptr,
                                                  ds::TWallClock{[this] { return wall += tick; },
                                                                 [this](std::int64_t us) {
                                                                     wall += us;
                                                                     waited += us;
                                                                 }});
        target->Load(image, nullptr);
        start = chip->Cycle();
        target->Run(0);
    }

    // The chip's time since the run's start, in microseconds.
    [[nodiscard]] double ChipUs() const {
        return static_cast<double>(chip->Cycle() - start) * 1e6 / ChipHz;
    }
    [[nodiscard]] std::uint32_t Seconds() const {
        std::array<std::uint8_t, 4> bytes{};
        target->Read(m_seconds, bytes.data(), 4);
        return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    }

    std::int64_t wall = 0;
    std::int64_t tick = 0; // moved on at each reading of the clock
    std::int64_t waited = 0;
    ds::TSimavrBackend* chip = nullptr;
    std::unique_ptr<ds::TSimTarget> target;
    std::uint64_t start = 0;

private:
    std::uint32_t m_seconds = 0;
};

TEST_F(PacedRun, ASleepingChipKeepsTheTimeOfTheWallClock) {
    // Blink's 250 ms of delay, then sleep until each interrupt: three and a half seconds.
    int idles = 0;
    for (; wall < 3500000 && idles < 1000; ++idles) {
        target->Idle();
        ASSERT_EQ(target->Status(), 4);
        // After each call the chip's time is the clock's, to the instruction in flight.
        ASSERT_NEAR(ChipUs(), static_cast<double>(wall), 1.0) << "after " << idles << " calls";
        // The timer was started a few instructions after the run: its interrupts come that much
        // after each whole second.
        if (std::fmod(ChipUs(), 1e6) > 1000.0) {
            ASSERT_EQ(Seconds(), static_cast<std::uint32_t>(ChipUs() / 1e6)) << ChipUs();
        }
    }
    EXPECT_EQ(Seconds(), 3U);
    // Each call ran one slice of the chip's time and waited for the clock.
    EXPECT_EQ(idles, (3500000 + ds::TSimTarget::IdleSliceUs - 1) / ds::TSimTarget::IdleSliceUs);
    EXPECT_GT(waited, 3400000);
}

TEST_F(PacedRun, AMachineSlowerThanTheChipNeverWaits) {
    // Each reading of the clock finds a slice gone: the chip runs behind it, as fast as it can.
    tick = 2 * ds::TSimTarget::IdleSliceUs;
    for (int i = 0; i < 20; ++i) {
        const std::uint64_t before = chip->Cycle();
        target->Idle();
        EXPECT_GE(chip->Cycle() - before, ds::TSimTarget::ClockCalls);
    }
    EXPECT_EQ(waited, 0);
    EXPECT_LT(ChipUs(), static_cast<double>(wall));
}

TEST_F(PacedRun, AChipBehindCatchesUpASecondAtMost) {
    target->Idle();
    const double before = ChipUs();
    // Ten seconds without an idle call (a modal window held the program): the next call runs
    // the chip through a second and the slice, not ten seconds of interrupts.
    wall += 10000000;
    target->Idle();
    EXPECT_NEAR(ChipUs() - before,
                static_cast<double>(ds::TSimTarget::MaxLagUs + ds::TSimTarget::IdleSliceUs), 1.0);
    EXPECT_EQ(Seconds(), 1U);
    EXPECT_EQ(waited, 2 * ds::TSimTarget::IdleSliceUs) << "each call ends in step with the clock";
}

} // namespace
