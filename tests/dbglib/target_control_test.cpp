// The target's run control on a chip of the test's own that only counts its steps: a program
// that runs away never holds a call beyond one slice (an idle call's is measured on a clock of the
// test's own), and a program larger than the flash is refused at the download, naming its size.

#include "i_target_backend.h"
#include "sim_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// 512 bytes of flash that execute as NOPs around a CALL at 0 that never returns; no EEPROM.
class TCountingChip final : public ds::ITargetBackend {
public:
    explicit TCountingChip(std::uint32_t* steps) : m_steps(steps) {
        m_flash[0] = 0x0E; // call 0x000040
        m_flash[1] = 0x94;
        m_flash[2] = 0x40;
    }
    void Reset() override { m_pc = 0; }
    void LoadCode(const std::vector<std::uint8_t>& code, std::uint32_t address) override {
        std::copy(code.begin(), code.end(), m_flash.begin() + address);
    }
    ds::TCoreState Step() override {
        ++*m_steps;
        // The call jumps to 0x80 and pushes nothing; the code after it is never reached.
        m_pc = m_pc == 0 ? 0x80 : static_cast<std::uint32_t>((m_pc + 2) % m_flash.size());
        return ds::TCoreState::Running;
    }
    [[nodiscard]] std::uint32_t Pc() const override { return m_pc; }
    void SetPc(std::uint32_t pc) override { m_pc = pc; }
    [[nodiscard]] std::uint64_t Cycle() const override { return *m_steps; }
    [[nodiscard]] std::uint32_t FlashSize() const override { return 512; }
    [[nodiscard]] std::uint32_t DataSize() const override { return 0x100; }
    [[nodiscard]] std::uint32_t EepromSize() const override { return 0; }
    [[nodiscard]] std::uint8_t ReadFlash(std::uint32_t a) const override { return m_flash[a]; }
    void WriteFlash(std::uint32_t a, std::uint8_t v) override { m_flash[a] = v; }
    [[nodiscard]] std::uint8_t ReadData(std::uint32_t a) const override { return m_data[a]; }
    void WriteData(std::uint32_t a, std::uint8_t v) override { m_data[a] = v; }
    [[nodiscard]] std::uint8_t ReadEeprom(std::uint32_t /*a*/) const override { return 0; }
    void WriteEeprom(std::uint32_t /*a*/, std::uint8_t /*v*/) override {}

private:
    std::uint32_t* m_steps;
    std::uint32_t m_pc = 0;
    std::vector<std::uint8_t> m_flash = std::vector<std::uint8_t>(512, 0);
    std::vector<std::uint8_t> m_data = std::vector<std::uint8_t>(0x100, 0);
};

// Every reading moves the clock on by a millisecond.
ds::TSimTarget::TClock MillisecondClock() {
    return [now = std::int64_t{0}]() mutable { return now += 1000; };
}

TEST(TargetControl, ARunawayProgramHoldsEachCallForOneSliceAtMost) {
    std::uint32_t steps = 0;
    std::vector<std::uint16_t> codes;
    ds::TSimTarget target(
        std::make_unique<TCountingChip>(&steps), [&](std::uint16_t code) { codes.push_back(code); },
        MillisecondClock());
    // The clock is read once before the slice and once after each part of it.
    const std::uint32_t idleSteps =
        ds::TSimTarget::ClockCalls * (ds::TSimTarget::IdleSliceUs / 1000);
    // A step over the call that never returns goes on slice by slice, running meanwhile.
    EXPECT_FALSE(target.Step(false));
    EXPECT_EQ(steps, ds::TSimTarget::StepOverCalls);
    EXPECT_EQ(target.Status(), 4);
    EXPECT_FALSE(target.Step(false));
    EXPECT_EQ(steps, 2 * ds::TSimTarget::StepOverCalls);
    // Idle goes on with it; a stop ends it.
    target.Idle();
    EXPECT_EQ(steps, 2 * ds::TSimTarget::StepOverCalls + idleSteps);
    target.Stop();
    EXPECT_EQ(target.Status(), 5);
    EXPECT_EQ(codes, std::vector<std::uint16_t>{5});
    // A run makes no step before the idle call.
    steps = 0;
    target.Run(0);
    EXPECT_EQ(steps, 0u);
    target.Idle();
    EXPECT_EQ(steps, idleSteps);
}

TEST(TargetControl, AProgramLargerThanTheFlashIsRefusedNamingItsSize) {
    std::uint32_t steps = 0;
    ds::TSimTarget target(std::make_unique<TCountingChip>(&steps), nullptr, MillisecondClock());
    ds::TTargetImage image;
    image.flash.assign(600, 0x11);
    try {
        target.Load(image, nullptr);
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("600 bytes"), std::string::npos) << e.what();
    }
    image.flash.assign(512, 0x11);
    target.Load(image, nullptr);
    EXPECT_EQ(target.Status(), 2);
    EXPECT_FALSE(target.Verify(image, nullptr).has_value());
}

} // namespace
