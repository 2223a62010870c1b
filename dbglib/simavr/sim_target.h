#pragma once
// The debugged chip behind the debugger interface: run control (run, run to an address, idle
// time slices, stop, step into and over, at the source level on to the next line), code and bus
// breakpoints, the status codes and callbacks of the interface, registers as register text and
// by name, memory of the three spaces and interrupt vectors. It drives an ITargetBackend one
// instruction at a time on the caller's thread and knows nothing of the simulator behind it. A
// run keeps the chip's own time against a wall clock; steps run as fast as the simulator can.

#include "avr_decoder.h"
#include "i_target_backend.h"
#include "value_piece.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// A program as it goes into the chip: the flash bytes from address 0 (as avr-objcopy -O binary
// writes them), the EEPROM bytes from address 0, and the addresses where the code of a source
// line begins, where a step at the source level ends.
struct TTargetImage {
    std::vector<std::uint8_t> flash;
    std::vector<std::uint8_t> eeprom;
    std::vector<std::uint32_t> lineStarts;
};

// The wall clock a run keeps pace with: a monotonic time in microseconds, and a wait of so many
// microseconds on the caller's thread.
struct TWallClock {
    std::function<std::int64_t()> now;
    std::function<void(std::int64_t)> wait;
};

class TSimTarget final {
public:
    using TStatusSink = std::function<void(std::uint16_t)>;
    // Answers false when the user cancelled.
    using TProgress = std::function<bool(int)>;

    // The wall time one idle call runs the chip: long enough that the chip keeps pace with the
    // real one between the front end's idle steps, short enough that the windows stay lively.
    // A run is never more than one slice ahead of the wall clock. Behind it (a loaded machine,
    // idle calls that come late) the chip runs as fast as it can to catch up, with at most
    // MaxLagUs of the time it lost: no more is run through in a burst.
    static constexpr std::int64_t IdleSliceUs = 12000;
    static constexpr std::int64_t MaxLagUs = 1000000;
    // Backend calls between two readings of the clock, and in one slice of a step over a call.
    static constexpr std::uint32_t ClockCalls = 4096;
    static constexpr std::uint32_t StepOverCalls = 20000;

    TSimTarget(std::unique_ptr<ITargetBackend> backend, TStatusSink sink, TWallClock clock);

    [[nodiscard]] std::uint16_t Status() const noexcept { return m_status; }
    [[nodiscard]] std::uint32_t Pc() const;
    // Why the last stop with status 7 happened.
    [[nodiscard]] const std::string& StopReason() const noexcept { return m_stopReason; }

    void Reset();
    // Throws when the program is larger than the flash or the user cancelled.
    void Load(const TTargetImage& image, const TProgress& progress);
    // The flash address of the first byte that differs from the image, none when all agree.
    [[nodiscard]] std::optional<std::uint32_t> Verify(const TTargetImage& image,
                                                      const TProgress& progress) const;

    // Starts a run (until the address, when not 0); the run goes on in Idle.
    void Run(std::uint32_t untilAddress);
    // While running: runs the chip for one time slice, or until it stops. A run waits there for
    // the wall clock when the chip is ahead of it; a step that goes on does not.
    void Idle();
    void Stop();
    // One step; true when it finished, false when it goes on (running meanwhile). A call to its
    // own return address (the "rcall .+0" that reserves a frame) is one instruction. At the
    // source level a step that lands where no line begins goes on, over calls or into them, to
    // the next line's beginning, in slices of many instructions.
    bool Step(bool into, bool sourceLevel = false);

    void SetBreak(std::uint32_t address);
    void ClearBreak(std::uint32_t address);
    void ClearAllBreaks();
    void SetBusBreak(std::uint32_t address, bool onRead, bool onWrite);
    void ClearAllBusBreaks() noexcept { m_busBreaks.clear(); }

    // Addresses: flash from 0, data from 0x800000, EEPROM from 0x810000. Throws for a range
    // that leaves its memory.
    void Read(std::uint32_t address, std::uint8_t* destination, std::uint32_t count) const;
    void Write(std::uint32_t address, const std::uint8_t* source, std::uint32_t count);

    // "R0:8=…;…;R31:8=…;SREG:8(I:1,T:1,H:1,S:1,V:1,N:1,Z:1,C:1)=…;SP:16=…;PC:16=…;"
    [[nodiscard]] std::string RegistersText() const;
    // "NAME=value;" pairs, all written or none; throws naming a wrong name or value.
    void SetRegisters(std::string_view text);
    // Besides the names of the register text: the pointer pairs X, Y and Z, a run of general
    // registers "Rn:Rm" (n below m, at most four) read lowest first, and a value in pieces that
    // the piece source names, as the analyzer names the places of wider values.
    [[nodiscard]] std::optional<std::uint32_t> RegisterValue(std::string_view name) const;
    // Where the pieces of a value that the analyzer names lie; null for another name.
    using TPieceSource = std::function<const std::vector<TValuePiece>*(std::string_view)>;
    void SetPieceSource(TPieceSource source) { m_pieceSource = std::move(source); }

    // The service routine of vector index (RESET is 0): the JMP or RJMP at 4 × index.
    [[nodiscard]] std::uint32_t InterruptVector(std::uint32_t index) const;

private:
    enum class TSliceEnd : std::uint8_t { Budget, Break, BusBreak, Finished, Ended };
    // A step over a call ends at the return address with the stack pointer back at its level.
    struct TReturnPoint {
        std::uint32_t pc;
        std::uint16_t sp;
    };

    [[nodiscard]] TCoreRegisters Core() const;
    [[nodiscard]] bool BusBreakAt(std::uint32_t pc) const;
    // Runs at most calls instructions, the chip's clock never past untilCycle.
    TSliceEnd Execute(std::uint32_t calls,
                      std::uint64_t untilCycle = std::numeric_limits<std::uint64_t>::max());
    [[nodiscard]] bool StopsAt(std::uint32_t pc) const;
    [[nodiscard]] bool LineStart(std::uint32_t pc) const;
    // Where a step over the call at pc ends; none for another instruction and for a call to its
    // own return address.
    [[nodiscard]] std::optional<TReturnPoint> CallOver(std::uint32_t pc) const;
    // The chip's clock cycle at which this run's slice that ends at the wall time deadline ends;
    // none when the chip has no clock rate to keep.
    [[nodiscard]] std::optional<std::uint64_t> PacedUntil(std::int64_t now, std::int64_t deadline);
    [[nodiscard]] std::int64_t WallTimeOf(std::uint64_t cycle) const;
    // Ends the run or step by the slice's end; false when it goes on.
    bool Ended(TSliceEnd end);
    void Stopped(std::uint16_t status);
    void Notify(std::uint16_t code) const;
    void WriteRegister(std::string_view name, std::uint32_t value);
    [[nodiscard]] std::uint32_t RegisterLimit(std::string_view name) const;
    // The data addresses of the bytes of a value in pieces, lowest first; none for a name the
    // piece source does not know or a piece in the frame that lies outside the data.
    [[nodiscard]] std::optional<std::vector<std::uint32_t>>
    PieceAddresses(std::string_view name) const;

    std::unique_ptr<ITargetBackend> m_backend;
    TStatusSink m_sink;
    TWallClock m_clock;
    TPieceSource m_pieceSource;
    std::uint16_t m_status = 1;
    std::string m_stopReason;
    std::set<std::uint32_t> m_breaks;
    // One mark per flash word that holds a breakpoint: the run asks it at every instruction.
    std::vector<bool> m_breakWords;
    std::map<std::uint16_t, std::pair<bool, bool>> m_busBreaks; // read, write
    std::optional<std::uint32_t> m_until;
    std::optional<TReturnPoint> m_returnPoint;
    // A step at the source level that goes on to the next line's beginning, into calls or not.
    bool m_toLine = false;
    bool m_stepInto = false;
    // One mark per flash word where the code of a line begins.
    std::vector<bool> m_lineWords;
    // A run's pace: the wall time at which the chip's clock stood at the cycle.
    struct TPace {
        std::int64_t wall;
        std::uint64_t cycle;
    };
    std::optional<TPace> m_pace;
    bool m_skipBreak = true; // the first instruction after a stop runs over its breakpoint
};

} // namespace ds
