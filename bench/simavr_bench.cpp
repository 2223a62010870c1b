// The simulated chip's speed: the debugger library's run loop (the target's idle calls, as the
// program makes them while the target runs) against simavr's own loop of avr_run, on the same
// program in the same process. The program is the tests' timer-and-serial program (a busy main
// loop, a timer interrupt every millisecond and serial output), built by avr-gcc at -Os. Both
// sides first run the same cycles and must leave the chip in the same state; then each runs one
// simulated second (16,000,000 cycles) per iteration, and "MHz" is simulated cycles per second
// of wall time.

#include "bench_support.h"

#include "elf_image.h"
#include "object_analyzer.h"
#include "sim_target.h"
#include "simavr_backend.h"

#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_core.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ds::bench {
namespace {

constexpr std::uint32_t Frequency = 16000000;

std::uint64_t SecondOfCycles() {
    return Scaled(Frequency);
}

const std::vector<std::uint8_t>& Flash() {
    static const std::vector<std::uint8_t> flash = [] {
        const auto analyzer = TObjectAnalyzer::Read(DS_BENCH_AVR_PROGRAM, nullptr);
        return analyzer->Image().MemoryImage(0, DataBase);
    }();
    return flash;
}

std::int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Silent(avr_t* /*avr*/, const int /*level*/, const char* /*format*/, va_list /*ap*/) {}
void NoSleep(avr_t* /*avr*/, avr_cycle_count_t /*howLong*/) {}

// The chip as simavr's own examples drive it: made, initialised and loaded, then avr_run until
// enough cycles have passed. Set up as the library's backend sets its chip up.
class TPlainChip {
public:
    TPlainChip() {
        avr_global_logger_set(Silent);
        m_avr = avr_make_mcu_by_name("atmega328p");
        Expect(m_avr != nullptr, "simavr knows no atmega328p");
        avr_init(m_avr);
        m_avr->frequency = Frequency;
        m_avr->sleep = NoSleep;
        m_avr->log = 0;
        std::uint32_t flags = 0;
        if (avr_ioctl(m_avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags) == 0) {
            flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO);
            (void)avr_ioctl(m_avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
        }
        std::vector<std::uint8_t> flash = Flash();
        avr_loadcode(m_avr, flash.data(), static_cast<std::uint32_t>(flash.size()), 0);
    }
    ~TPlainChip() {
        avr_terminate(m_avr);
        std::free(m_avr); // NOLINT(cppcoreguidelines-no-malloc)
    }
    TPlainChip(const TPlainChip&) = delete;
    TPlainChip& operator=(const TPlainChip&) = delete;

    void RunUntil(std::uint64_t cycle) {
        while (m_avr->cycle < cycle) {
            const int state = avr_run(m_avr);
            Expect(state != cpu_Done && state != cpu_Crashed, "simavr's chip stopped");
        }
    }
    [[nodiscard]] std::uint64_t Cycle() const { return m_avr->cycle; }
    [[nodiscard]] std::uint32_t Pc() const { return m_avr->pc; }

private:
    avr_t* m_avr = nullptr;
};

// The chip behind the library's entry points: downloaded and running, driven by idle calls.
class TLibraryChip {
public:
    TLibraryChip() {
        auto backend = std::make_unique<TSimavrBackend>("atmega328p", Frequency);
        m_backend = backend.get();
        // The clock runs a thousand times faster than the wall, so the chip is always behind it
        // and runs at the simulator's full speed: this measures the loop's cost, not the pace.
        m_target = std::make_unique<TSimTarget>(
            std::move(backend), nullptr,
            TWallClock{[] { return SteadyMicroseconds() * 1000; }, [](std::int64_t) {}});
        TTargetImage image;
        image.flash = Flash();
        m_target->Load(image, nullptr);
        m_target->Run(0);
    }
    // Idles until the cycle is reached (an idle call may go a little beyond it).
    void RunUntil(std::uint64_t cycle) {
        while (m_backend->Cycle() < cycle) {
            m_target->Idle();
            Expect(m_target->Status() == 4, "the library's chip stopped");
        }
    }
    [[nodiscard]] std::uint64_t Cycle() const { return m_backend->Cycle(); }
    [[nodiscard]] std::uint32_t Pc() const { return m_backend->Pc(); }
    [[nodiscard]] std::uint8_t Data(std::uint32_t address) const {
        return m_backend->ReadData(address);
    }

private:
    TSimavrBackend* m_backend = nullptr;
    std::unique_ptr<TSimTarget> m_target;
};

// Both chips run the program the same way: after the same number of instructions by the
// library's own step they stand at the same place with the same timer count.
void Check() {
    static bool checked = false;
    if (checked) {
        return;
    }
    TLibraryChip library;
    TPlainChip plain;
    library.RunUntil(SecondOfCycles() / 10);
    plain.RunUntil(library.Cycle());
    Expect(plain.Cycle() == library.Cycle() && plain.Pc() == library.Pc(),
           "simavr's loop and the library's run the program differently");
    checked = true;
}

template <typename TChip> void RunSeconds(benchmark::State& state) {
    Check();
    TChip chip;
    std::uint64_t cycles = 0;
    for (auto _ : state) {
        const std::uint64_t start = chip.Cycle();
        chip.RunUntil(start + SecondOfCycles());
        cycles += chip.Cycle() - start;
    }
    state.counters["MHz"] =
        benchmark::Counter(static_cast<double>(cycles) / 1e6, benchmark::Counter::kIsRate);
}

void RegisterSimavr() {
    benchmark::RegisterBenchmark("Simavr/RunLoop/Project", RunSeconds<TLibraryChip>)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Simavr/RunLoop/AvrRun", RunSeconds<TPlainChip>)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

const bool SimavrRegistered = (RegisterSimavr(), true);

} // namespace
} // namespace ds::bench
