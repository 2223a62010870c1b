// The target's run control on a chip of the test's own that only counts its steps: a program
// that runs away never holds a call beyond one slice (an idle call's is measured on a clock of the
// test's own), and a program larger than the flash is refused at the download, naming its size.

#include "i_target_backend.h"
#include "sim_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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
    ds::TCoreState Step(std::uint64_t /*sleepUntil*/) override {
        ++*m_steps;
        // The call jumps to 0x80 and pushes nothing; the code after it is never reached.
        m_pc = m_pc == 0 ? 0x80 : static_cast<std::uint32_t>((m_pc + 2) % m_flash.size());
        return ds::TCoreState::Running;
    }
    [[nodiscard]] std::uint32_t Pc() const override { return m_pc; }
    void SetPc(std::uint32_t pc) override { m_pc = pc; }
    [[nodiscard]] std::uint64_t Cycle() const override { return *m_steps; }
    // No clock: a run is not paced.
    [[nodiscard]] std::uint32_t Frequency() const override { return 0; }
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
ds::TWallClock MillisecondClock() {
    auto now = std::make_shared<std::int64_t>(0);
    return ds::TWallClock{[now] { return *now += 1000; }, [now](std::int64_t us) { *now += us; }};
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

// A value the analyzer names in pieces: a register and a byte of the frame above Y.
TEST(TargetControl, AValueInPiecesReadsAndWritesEachPieceInItsPlace) {
    std::uint32_t steps = 0;
    ds::TSimTarget target(std::make_unique<TCountingChip>(&steps), nullptr, MillisecondClock());
    const std::vector<ds::TValuePiece> registerAndFrame{{false, 24, 1}, {true, 2, 1}};
    const std::vector<ds::TValuePiece> outsideTheData{{true, 0x200, 1}};
    target.SetPieceSource([&](std::string_view name) -> const std::vector<ds::TValuePiece>* {
        return name == "~0" ? &registerAndFrame : name == "~1" ? &outsideTheData : nullptr;
    });
    target.SetRegisters("Y=128;R24=17;");
    const std::uint8_t frameByte = 0x33;
    target.Write(0x800082, &frameByte, 1);
    EXPECT_EQ(target.RegisterValue("~0"), 0x3311U);

    target.SetRegisters("~0=4660;");
    EXPECT_EQ(target.RegisterValue("R24"), 0x34U);
    std::uint8_t written = 0;
    target.Read(0x800082, &written, 1);
    EXPECT_EQ(written, 0x12);
    EXPECT_EQ(target.RegisterValue("~0"), 0x1234U);

    // Too wide a value, a piece outside the data and an unknown value change nothing.
    EXPECT_THROW(target.SetRegisters("~0=65536;"), std::runtime_error);
    EXPECT_FALSE(target.RegisterValue("~1").has_value());
    EXPECT_THROW(target.SetRegisters("~1=1;"), std::runtime_error);
    EXPECT_FALSE(target.RegisterValue("~2").has_value());
    EXPECT_THROW(target.SetRegisters("R24=1;~2=1;"), std::runtime_error);
    EXPECT_EQ(target.RegisterValue("~0"), 0x1234U);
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
