#include "simavr_backend.h"

#include <avr_eeprom.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_core.h>
#include <sim_cycle_timers.h>

#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// simavr writes its log to the console; a library inside the program must not.
void SilentLogger(avr_t* /*avr*/, const int /*level*/, const char* /*format*/, va_list /*ap*/) {}

// While the chip sleeps simavr would wait as long in real time; the target is driven by calls,
// never by the clock.
void NoSleep(avr_t* /*avr*/, avr_cycle_count_t /*howLong*/) {}

constexpr std::uint32_t SregAddress = 0x5F;
constexpr std::uint16_t SleepOpcode = 0x9588;

// A cycle timer that only marks the end of a wait: the sleeping core wakes there.
avr_cycle_count_t WakeAtLimit(avr_t* /*avr*/, avr_cycle_count_t /*when*/, void* /*param*/) {
    return 0;
}

} // namespace

TSimavrBackend::TSimavrBackend(const std::string& mcu, std::uint32_t frequencyHz)
    : m_frequency(frequencyHz) {
    avr_global_logger_set(SilentLogger);
    m_avr = avr_make_mcu_by_name(mcu.c_str());
    if (m_avr == nullptr) {
        throw std::runtime_error("The simulator does not know the MCU \"" + mcu + "\"");
    }
    avr_init(m_avr);
    m_avr->frequency = frequencyHz;
    m_avr->sleep = NoSleep;
    m_avr->log = 0;
    std::uint32_t flags = 0;
    if (avr_ioctl(m_avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags) == 0) {
        flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO);
        (void)avr_ioctl(m_avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    }
}

TSimavrBackend::~TSimavrBackend() {
    avr_terminate(m_avr);
    // avr_make_mcu_by_name allocates the core with malloc; avr_terminate frees only its memories.
    std::free(m_avr); // NOLINT(cppcoreguidelines-no-malloc)
}

void TSimavrBackend::Reset() {
    avr_reset(m_avr);
    m_avr->frequency = m_frequency;
    m_avr->sleep = NoSleep;
}

void TSimavrBackend::LoadCode(const std::vector<std::uint8_t>& code, std::uint32_t address) {
    if (code.empty()) {
        return;
    }
    std::vector<std::uint8_t> copy(code); // avr_loadcode takes a mutable buffer
    avr_loadcode(m_avr, copy.data(), static_cast<std::uint32_t>(copy.size()), address);
}

TCoreState TSimavrBackend::Step(std::uint64_t sleepUntil) {
    // A sleeping core, or one that goes to sleep with this step, jumps to its next timer event,
    // a second away for a slow timer: a timer of our own at the limit ends the jump there.
    const bool sleeps =
        m_avr->state == cpu_Sleeping ||
        (m_avr->pc + 1 <= m_avr->flashend &&
         (m_avr->flash[m_avr->pc] | (m_avr->flash[m_avr->pc + 1] << 8)) == SleepOpcode);
    const bool limited = sleeps && sleepUntil > m_avr->cycle &&
                         sleepUntil != std::numeric_limits<std::uint64_t>::max();
    if (limited) {
        avr_cycle_timer_register(m_avr, sleepUntil - m_avr->cycle, WakeAtLimit, this);
    }
    const int state = avr_run(m_avr);
    if (limited) {
        avr_cycle_timer_cancel(m_avr, WakeAtLimit, this);
    }
    switch (state) {
    case cpu_Done:
        return TCoreState::Done;
    case cpu_Crashed:
        return TCoreState::Crashed;
    case cpu_Sleeping:
        return TCoreState::Sleeping;
    default:
        return TCoreState::Running;
    }
}

std::uint32_t TSimavrBackend::Pc() const {
    return m_avr->pc;
}

void TSimavrBackend::SetPc(std::uint32_t pc) {
    m_avr->pc = pc;
}

std::uint64_t TSimavrBackend::Cycle() const {
    return m_avr->cycle;
}

std::uint32_t TSimavrBackend::FlashSize() const {
    return m_avr->flashend + 1;
}

std::uint32_t TSimavrBackend::DataSize() const {
    return static_cast<std::uint32_t>(m_avr->ramend) + 1;
}

std::uint32_t TSimavrBackend::EepromSize() const {
    return m_avr->e2end != 0 ? m_avr->e2end + 1 : 0;
}

std::uint8_t TSimavrBackend::ReadFlash(std::uint32_t address) const {
    return m_avr->flash[address];
}

void TSimavrBackend::WriteFlash(std::uint32_t address, std::uint8_t value) {
    m_avr->flash[address] = value;
}

std::uint8_t TSimavrBackend::ReadData(std::uint32_t address) const {
    if (address == SregAddress) {
        // The core keeps the flags apart; the data byte is only brought up to date by the code.
        std::uint8_t sreg = 0;
        for (int i = 0; i < 8; ++i) {
            if (m_avr->sreg[i] != 0) {
                sreg = static_cast<std::uint8_t>(sreg | (1u << i));
            }
        }
        return sreg;
    }
    return m_avr->data[address];
}

void TSimavrBackend::WriteData(std::uint32_t address, std::uint8_t value) {
    if (address == SregAddress) {
        SET_SREG_FROM(m_avr, value);
    }
    m_avr->data[address] = value;
}

std::uint8_t TSimavrBackend::ReadEeprom(std::uint32_t address) const {
    std::uint8_t value = 0;
    avr_eeprom_desc_t desc{};
    desc.ee = &value;
    desc.offset = static_cast<std::uint16_t>(address);
    desc.size = 1;
    // simavr 1.6 answers -1 to both EEPROM requests whether they worked or not; the target keeps
    // every address inside EepromSize.
    (void)avr_ioctl(m_avr, AVR_IOCTL_EEPROM_GET, &desc);
    return value;
}

void TSimavrBackend::WriteEeprom(std::uint32_t address, std::uint8_t value) {
    avr_eeprom_desc_t desc{};
    desc.ee = &value;
    desc.offset = static_cast<std::uint16_t>(address);
    desc.size = 1;
    (void)avr_ioctl(m_avr, AVR_IOCTL_EEPROM_SET, &desc);
}

} // namespace ds
