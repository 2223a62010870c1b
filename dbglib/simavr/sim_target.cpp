/*
 * Drives a simulated AVR chip behind a backend as a debug target: it loads and verifies programs,
 * runs and steps them, and gives access to memory and registers. Idle and Step both advance the
 * core through Execute; Ended turns the way a slice ended into a status, and Stopped clears the
 * run state and tells the sink. While the status is 4, m_returnPoint, m_toLine, m_until and m_pace
 * carry a run or step from slice to slice, so the caller has to keep calling Idle or Step until
 * the status changes. Status 1 follows a reset, 2 a load, 5 a stop, 6 a bus break and 7 the
 * program's end.
 */
#include "sim_target.h"

#include "elf_image.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace ds {

namespace {

// SREG and the stack pointer by their data space addresses, which lie 0x20 above their I/O
// addresses: SREG is 0x3F for IN and OUT but 0x5F here.
constexpr std::uint32_t TargetSregAddress = 0x5F;
constexpr std::uint32_t SplAddress = 0x5D;
constexpr std::uint32_t SphAddress = 0x5E;
// Bytes between two progress calls in Load and Verify, and so also the longest stretch before a
// cancel is noticed.
constexpr std::uint32_t LoadChunk = 1024;

// Pads to four digits and grows beyond: 0x1C gives "0x001C", 0x800100 gives "0x800100".
std::string Hex(std::uint32_t value) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", value);
    return text.data();
}

// Folds only the ASCII letters, so the result does not depend on the locale.
bool SameName(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

// The general register named "R0" … "R31", else none.
std::optional<std::uint32_t> GeneralRegister(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || (name[0] != 'R' && name[0] != 'r')) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    // The whole rest of the name must be the number, so "R1x" fails on end. A leading zero is
    // refused too, which leaves each register one spelling: "R5" but not "R05".
    if (error != std::errc() || end != name.data() + name.size() || number > 31 ||
        (name.size() == 3 && name[1] == '0')) {
        return std::nullopt;
    }
    return number;
}

// Consecutive general registers that hold one value, lowest byte first.
struct TRegisterRun {
    // The lowest register holds the lowest byte: in "R24:R25" R24 is the low byte.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// A general register, a pointer pair (X R26:R27, Y R28:R29, Z R30:R31) or a run "Rn:Rm" of two
// to four registers; else none.
std::optional<TRegisterRun> RegisterRun(std::string_view name) {
    if (const auto number = GeneralRegister(name)) {
        return TRegisterRun{*number, 1};
    }
    if (name.size() == 1) {
        const char letter = name[0] >= 'a' ? static_cast<char>(name[0] - 32) : name[0];
        if (letter >= 'X' && letter <= 'Z') {
            // For "y" the letter folds to Y, one past X, which gives 26 + 2 = 28, the pair
            // R28:R29.
            return TRegisterRun{26u + 2u * static_cast<std::uint32_t>(letter - 'X'), 2};
        }
        return std::nullopt;
    }
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto low = GeneralRegister(name.substr(0, colon));
    const auto high = GeneralRegister(name.substr(colon + 1));
    // Four registers are the most a 32-bit value holds: "R24:R27" passes with a difference of 3,
    // "R24:R28" does not. The lower register must be named first, so "R25:R24" is refused.
    if (!low || !high || *high <= *low || *high - *low > 3) {
        return std::nullopt;
    }
    return TRegisterRun{*low, *high - *low + 1};
}

// Returns a view into the caller's characters, so it lives no longer than they do.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// m_breakWords takes its size from m_backend, so the class must declare m_backend before it:
// members are initialized in the order of declaration. It has one flag for each flash word, as AVR
// instructions start at even addresses.
TSimTarget::TSimTarget(std::unique_ptr<ITargetBackend> backend, TStatusSink sink, TWallClock clock)
    : m_backend(std::move(backend)), m_sink(std::move(sink)), m_clock(std::move(clock)),
      m_breakWords(m_backend->FlashSize() / 2, false) {}

std::uint32_t TSimTarget::Pc() const {
    return m_backend->Pc();
}

void TSimTarget::Notify(std::uint16_t code) const {
    if (m_sink) {
        m_sink(code);
    }
}

// Drops what a run or step left behind but keeps the breakpoints, the bus breaks and the line
// starts, which belong to the loaded program and the session.
void TSimTarget::Reset() {
    m_backend->Reset();
    m_returnPoint.reset();
    m_toLine = false;
    m_pace.reset();
    m_until.reset();
    m_skipBreak = true;
    m_stopReason.clear();
    m_status = 1;
    Notify(1);
}

// Both sizes are checked before the first byte is written, so a program that does not fit leaves
// the chip as it was. The status becomes 2 without a call of the sink.
void TSimTarget::Load(const TTargetImage& image, const TProgress& progress) {
    const std::uint32_t flashSize = m_backend->FlashSize();
    if (image.flash.size() > flashSize) {
        throw std::runtime_error("The program takes " + std::to_string(image.flash.size()) +
                                 " bytes of flash; the chip has " + std::to_string(flashSize));
    }
    if (image.eeprom.size() > m_backend->EepromSize()) {
        throw std::runtime_error("The program takes " + std::to_string(image.eeprom.size()) +
                                 " bytes of EEPROM; the chip has " +
                                 std::to_string(m_backend->EepromSize()));
    }
    // The rest of the flash is erased, as a programmer leaves it, so no code of an earlier
    // program stays behind the new one.
    std::vector<std::uint8_t> flash(image.flash);
    flash.resize(flashSize, 0xFF);
    for (std::uint32_t at = 0; at < flashSize; at += LoadChunk) {
        // Asked before each chunk; a cancel leaves the chunks already loaded in the flash. The
        // product is formed in 64 bits: with 32768 bytes of flash, at 16384 reports 50.
        if (progress && !progress(static_cast<int>(std::uint64_t{at} * 100 / flashSize))) {
            throw std::runtime_error("Download canceled");
        }
        // The last chunk is shorter when the flash size is no multiple of LoadChunk.
        const std::uint32_t n = std::min(LoadChunk, flashSize - at);
        m_backend->LoadCode(std::vector<std::uint8_t>(flash.begin() + at, flash.begin() + at + n),
                            at);
    }
    // Only the bytes the program brings are written; the EEPROM beyond them keeps its contents.
    for (std::uint32_t i = 0; i < image.eeprom.size(); ++i) {
        m_backend->WriteEeprom(i, image.eeprom[i]);
    }
    if (progress) {
        (void)progress(100);
    }
    // Replaces the line starts of an earlier program. Addresses that are odd or past the flash are
    // dropped, since no instruction can start there.
    m_lineWords.assign(flashSize / 2, false);
    for (const std::uint32_t address : image.lineStarts) {
        if (address < flashSize && address % 2 == 0) {
            m_lineWords[address / 2] = true;
        }
    }
    m_backend->SetPc(0);
    m_returnPoint.reset();
    m_toLine = false;
    m_pace.reset();
    m_until.reset();
    m_skipBreak = true;
    m_status = 2;
}

// Returns the first address whose byte differs, or none when the flash matches. A program larger
// than the flash differs at the flash size, the first address the chip lacks. Only the image's own
// flash bytes are compared, not the erased rest or the EEPROM.
std::optional<std::uint32_t> TSimTarget::Verify(const TTargetImage& image,
                                                const TProgress& progress) const {
    const auto size = static_cast<std::uint32_t>(image.flash.size());
    if (size > m_backend->FlashSize()) {
        return m_backend->FlashSize();
    }
    for (std::uint32_t at = 0; at < size; ++at) {
        if (at % LoadChunk == 0 && progress &&
            !progress(static_cast<int>(std::uint64_t{at} * 100 / size))) {
            throw std::runtime_error("Verification canceled");
        }
        if (m_backend->ReadFlash(at) != image.flash[at]) {
            return at;
        }
    }
    if (progress) {
        (void)progress(100);
    }
    return std::nullopt;
}

// Only sets up the run; the instructions are executed by the Idle calls that follow. An
// untilAddress of 0 means no limit, so address 0 itself cannot be the target.
void TSimTarget::Run(std::uint32_t untilAddress) {
    m_returnPoint.reset();
    m_toLine = false;
    m_pace.reset();
    m_until.reset();
    if (untilAddress != 0) {
        m_until = untilAddress;
    }
    m_status = 4;
    Notify(4);
}

// Executes one slice of a run or of an unfinished step, and does nothing in any other status.
void TSimTarget::Idle() {
    if (m_status != 4) {
        return;
    }
    const std::int64_t start = m_clock.now();
    const std::int64_t deadline = start + IdleSliceUs;
    // A step goes on as fast as the simulator can; a run keeps the chip's own time.
    const bool stepping = m_returnPoint || m_toLine;
    const std::optional<std::uint64_t> until =
        stepping ? std::nullopt : PacedUntil(start, deadline);
    do {
        // The clock is read only after ClockCalls instructions, so a slice can pass its deadline
        // by that many. Without a pace the cycle limit is the largest number, which in effect
        // means none.
        if (Ended(Execute(ClockCalls, until.value_or(std::numeric_limits<std::uint64_t>::max())))) {
            return;
        }
        if (until && m_backend->Cycle() >= *until) {
            // Ahead of the wall clock: the slice's rest is waited, so a chip that sleeps between
            // its interrupts gets them at its own rate, not as fast as the simulator jumps. The
            // caller is never held past the slice.
            const std::int64_t wait =
                std::min(WallTimeOf(m_backend->Cycle()), deadline) - m_clock.now();
            if (wait > 0) {
                m_clock.wait(wait);
            }
            return;
        }
    } while (m_clock.now() < deadline);
}

// The cycle count the chip should reach by the deadline, or none when the backend gives no
// frequency. At 16 MHz with the pace at wall 0 and cycle 0, a deadline of 10000 µs gives 10000 *
// 16000000 / 1000000 = 160000 cycles.
std::optional<std::uint64_t> TSimTarget::PacedUntil(std::int64_t now, std::int64_t deadline) {
    const std::uint64_t hz = m_backend->Frequency();
    if (hz == 0) {
        return std::nullopt;
    }
    const std::uint64_t cycle = m_backend->Cycle();
    // m_pace ties one wall time to one cycle count, and the branches below move that pair. The
    // last one acts after 2^40 cycles, about 19 hours at 16 MHz, and leaves the wall time of the
    // current cycle unchanged.
    if (!m_pace) {
        m_pace = TPace{now, cycle}; // a run starts in step with the wall clock
    } else if (WallTimeOf(cycle) < now - MaxLagUs) {
        // A chip behind the wall clock catches up as fast as it can, but time longer than that
        // nobody gave it (a modal window held the idle calls) is not run through in a burst.
        m_pace = TPace{now - MaxLagUs, cycle};
    } else if (cycle - m_pace->cycle > (std::uint64_t{1} << 40)) {
        // Hours into a run the pace is counted from here, so the arithmetic stays in range.
        m_pace = TPace{WallTimeOf(cycle), cycle};
    }
    // A pace that lies past the deadline counts as 0; as an unsigned number the negative
    // difference would become a huge limit.
    const auto ahead =
        static_cast<std::uint64_t>(std::max<std::int64_t>(deadline - m_pace->wall, 0));
    return m_pace->cycle + ahead * hz / 1000000;
}

// The inverse of PacedUntil's sum: at 16 MHz, 160000 cycles after the pace are 10000 µs. It needs
// m_pace set and a frequency other than 0. Multiplying first keeps the fraction, and 2^40 cycles
// times 1000000 is about 1.1 * 10^18, which still fits 64 bits.
std::int64_t TSimTarget::WallTimeOf(std::uint64_t cycle) const {
    const std::uint64_t hz = m_backend->Frequency();
    return m_pace->wall + static_cast<std::int64_t>((cycle - m_pace->cycle) * 1000000 / hz);
}

// True when execution is over. A used-up budget changes nothing, so the status stays 4 and the
// next slice goes on. A breakpoint and a finished step both give status 5.
bool TSimTarget::Ended(TSliceEnd end) {
    switch (end) {
    case TSliceEnd::Budget:
        return false;
    case TSliceEnd::Break:
    case TSliceEnd::Finished:
        Stopped(5);
        return true;
    case TSliceEnd::BusBreak:
        Stopped(6);
        return true;
    case TSliceEnd::Ended:
        Stopped(7);
        return true;
    }
    return true;
}

void TSimTarget::Stop() {
    // Outside a run there is nothing to stop, and the sink gets no second notice.
    if (m_status == 4) {
        Stopped(5);
    }
}

// False for any address outside the flags, and so also while m_lineWords is empty.
bool TSimTarget::LineStart(std::uint32_t pc) const {
    return pc % 2 == 0 && pc / 2 < m_lineWords.size() && m_lineWords[pc / 2];
}

namespace {

// The code address a CALL or RCALL jumps to; none for other instructions (ICALL's depends on Z).
std::optional<std::uint32_t> CallTarget(const std::array<std::uint8_t, 4>& code, std::uint32_t pc) {
    const auto word = static_cast<std::uint16_t>(code[0] | (code[1] << 8));
    if ((word & 0xF000) == 0xD000) { // RCALL: a signed word offset from the next word
        // The low 12 bits are a two's complement number: 0xDFFF holds 0xFFF, so the offset is
        // 0xFFF - 0x1000 = -1, and at 0x100 the target is 0x100 + 2 - 2 = 0x100.
        const int offset = (word & 0x0800) != 0 ? static_cast<int>(word & 0x0FFF) - 0x1000
                                                : static_cast<int>(word & 0x0FFF);
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(pc) + 2 + 2 * offset);
    }
    if ((word & 0xFE0E) == 0x940E) { // CALL: a word address in 22 bits
        // The upper six address bits lie apart in the first word, at bits 4 to 8 and bit 0. The
        // words 0x940F 0x0134 give high 1, word address 0x10134 and byte address 0x20268.
        const std::uint32_t high = ((word >> 3) & 0x3E) | (word & 1);
        return ((high << 16) | code[2] | (code[3] << 8)) * 2;
    }
    return std::nullopt;
}

} // namespace

// Describes where the call at pc comes back to, or none when the instruction is no call to be
// stepped over. Step uses it for the first instruction and Execute for calls met on the way to the
// next line.
std::optional<TSimTarget::TReturnPoint> TSimTarget::CallOver(std::uint32_t pc) const {
    const std::uint32_t flashSize = m_backend->FlashSize();
    if (pc + 2 > flashSize) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 4> code{};
    code[0] = m_backend->ReadFlash(pc);
    code[1] = m_backend->ReadFlash(pc + 1);
    const auto word = static_cast<std::uint16_t>(code[0] | (code[1] << 8));
    std::uint32_t length = 0;
    if ((word & 0xF000) == 0xD000 || word == 0x9509) { // RCALL, ICALL
        length = 2;
    } else if ((word & 0xFE0E) == 0x940E && pc + 4 <= flashSize) { // CALL
        length = 4;
        code[2] = m_backend->ReadFlash(pc + 2);
        code[3] = m_backend->ReadFlash(pc + 3);
    } else {
        return std::nullopt;
    }
    // A call to its own return address only pushes that address: the code after it runs with
    // the stack two bytes lower and never returns to that level.
    if (CallTarget(code, pc) == pc + length) {
        // The word 0xD000 at 0x40 is such a call: its target is 0x42, just where it would return
        // to.
        return std::nullopt;
    }
    // The stack pointer is taken before the call pushes anything. In a recursive routine an inner
    // return can reach the same address, but with a lower stack pointer, so it is not taken for
    // this one.
    return TReturnPoint{pc + length, Core().sp};
}

// Returns true once the target has stopped. False means the step is still under way: the caller
// repeats Step or leaves the rest to Idle. While a step is under way, a further call only
// continues it, and its arguments are ignored.
bool TSimTarget::Step(bool into, bool sourceLevel) {
    if (!(m_status == 4 && (m_returnPoint || m_toLine))) {
        m_until.reset();
        m_skipBreak = true;
        m_stepInto = into;
        // Cleared before the first instruction runs; otherwise Execute would take the line the
        // step starts on for its end.
        m_toLine = false;
        const std::optional<TReturnPoint> over = into ? std::nullopt : CallOver(m_backend->Pc());
        if (!over) {
            // With nothing to step over, one instruction is executed at once. An instruction step
            // ends here, and so does a source step that lands on a line start or is stopped.
            const TSliceEnd end = Execute(1);
            if (end != TSliceEnd::Budget || !sourceLevel || LineStart(m_backend->Pc())) {
                Stopped(end == TSliceEnd::Ended ? 7 : end == TSliceEnd::BusBreak ? 6 : 5);
                return true;
            }
        }
        // Over a call, or between lines at the source level: the step runs on meanwhile.
        m_returnPoint = over;
        m_toLine = sourceLevel;
        m_status = 4;
    }
    // The first slice runs within this call, so a short routine is stepped over without waiting
    // for Idle.
    return Ended(Execute(StepOverCalls));
}

// The address given to Run and the breakpoints count alike. The size test guards the flags against
// a program counter outside the flash.
bool TSimTarget::StopsAt(std::uint32_t pc) const {
    return (m_until && pc == *m_until) ||
           (pc / 2 < m_breakWords.size() && pc % 2 == 0 && m_breakWords[pc / 2]);
}

// Executes up to calls instructions, fewer when the cycle limit or a stop comes first. The tests
// for return, line start and breakpoint come before the instruction, so such a stop leaves the one
// at pc unexecuted. A bus break is reported after the instruction, with the access already done.
TSimTarget::TSliceEnd TSimTarget::Execute(std::uint32_t calls, std::uint64_t untilCycle) {
    for (std::uint32_t i = 0; i < calls; ++i) {
        if (m_backend->Cycle() >= untilCycle) {
            return TSliceEnd::Budget;
        }
        const std::uint32_t pc = m_backend->Pc();
        // The call returned when its return address comes with the stack at its level or
        // above (a routine that dropped its frame by other means counts as returned too).
        if (m_returnPoint && pc == m_returnPoint->pc && Core().sp >= m_returnPoint->sp) {
            // An instruction step ends with the return. A source step goes on from here, as the
            // call may return into the middle of a line.
            if (!m_toLine) {
                return TSliceEnd::Finished;
            }
            m_returnPoint.reset();
        }
        // A step to the next line ends where one begins; it goes over calls as a whole unless
        // it steps into them.
        if (m_toLine && !m_returnPoint) {
            if (LineStart(pc)) {
                return TSliceEnd::Finished;
            }
            if (!m_stepInto) {
                // Once set, the line starts inside the called routine do not end the step, because
                // the line test waits until the return point is cleared.
                m_returnPoint = CallOver(pc);
            }
        }
        // m_skipBreak lets the first instruction after a stop pass; without it a run resumed on a
        // breakpoint would stop there again and never move on.
        if (!m_skipBreak && StopsAt(pc)) {
            return TSliceEnd::Break;
        }
        m_skipBreak = false;
        // Decided before the instruction runs, since it may change the pointer registers its data
        // address comes from. The test for an empty map spares the decoding of each instruction
        // while no bus break is set.
        const bool watched = !m_busBreaks.empty() && BusBreakAt(pc);
        const TCoreState state = m_backend->Step(untilCycle);
        // The end of the program is tested before the bus break, so it wins when one instruction
        // brings both.
        if (state == TCoreState::Done) {
            m_stopReason = "The program sleeps with interrupts off at " + Hex(pc) + ".";
            return TSliceEnd::Ended;
        }
        if (state == TCoreState::Crashed) {
            m_stopReason = "The program crashed at " + Hex(pc) + ".";
            return TSliceEnd::Ended;
        }
        if (watched) {
            return TSliceEnd::BusBreak;
        }
    }
    return TSliceEnd::Budget;
}

// The one place a run or step ends. The sink is called last, so it finds the new status and a
// cleared run state if it asks the target back.
void TSimTarget::Stopped(std::uint16_t status) {
    m_status = status;
    m_returnPoint.reset();
    m_toLine = false;
    m_pace.reset();
    m_until.reset();
    m_skipBreak = true;
    // For status 7 Execute has just set the reason; for the other stops an old one would mislead.
    if (status != 7) {
        m_stopReason.clear();
    }
    Notify(status);
}

// m_breaks lists the breakpoints and m_breakWords answers Execute's question at each instruction,
// so both must change together. The flash itself is not altered: Read and Verify see the program's
// own code.
void TSimTarget::SetBreak(std::uint32_t address) {
    if (address >= m_backend->FlashSize() || address % 2 != 0) {
        throw std::runtime_error("No instruction can start at " + Hex(address));
    }
    m_breaks.insert(address);
    m_breakWords[address / 2] = true;
}

void TSimTarget::ClearBreak(std::uint32_t address) {
    // Clearing an address without a breakpoint does nothing. As only SetBreak adds addresses, the
    // index below is in range.
    if (m_breaks.erase(address) != 0) {
        m_breakWords[address / 2] = false;
    }
}

void TSimTarget::ClearAllBreaks() {
    for (const std::uint32_t address : m_breaks) {
        m_breakWords[address / 2] = false;
    }
    m_breaks.clear();
}

// Takes a data address with or without DataBase: 0x100 and DataBase + 0x100 name the same byte. A
// second call for a byte replaces its flags, and one with both flags false removes it.
void TSimTarget::SetBusBreak(std::uint32_t address, bool onRead, bool onWrite) {
    const std::uint32_t data = address >= DataBase ? address - DataBase : address;
    if (data >= m_backend->DataSize()) {
        throw std::runtime_error("No data lies at " + Hex(address));
    }
    if (!onRead && !onWrite) {
        m_busBreaks.erase(static_cast<std::uint16_t>(data));
        return;
    }
    m_busBreaks[static_cast<std::uint16_t>(data)] = {onRead, onWrite};
}

// Reads the general registers through the data space, where they are bytes 0 to 31, and joins the
// two stack pointer bytes: SPL 0xFF and SPH 0x08 give 0x08FF.
TCoreRegisters TSimTarget::Core() const {
    TCoreRegisters core;
    for (std::uint32_t i = 0; i < core.r.size(); ++i) {
        core.r[i] = m_backend->ReadData(i);
    }
    core.sp = static_cast<std::uint16_t>(m_backend->ReadData(SplAddress) |
                                         (m_backend->ReadData(SphAddress) << 8));
    return core;
}

// Tells whether the instruction at pc is about to touch a watched byte, judged by the registers as
// they stand now. It is therefore of use only before that instruction is executed.
bool TSimTarget::BusBreakAt(std::uint32_t pc) const {
    const std::uint32_t flashSize = m_backend->FlashSize();
    if (pc >= flashSize) {
        return false;
    }
    std::array<std::uint8_t, 4> code{};
    // At the end of the flash fewer than four bytes are left to decode.
    const std::uint32_t n = std::min<std::uint32_t>(4, flashSize - pc);
    for (std::uint32_t i = 0; i < n; ++i) {
        code[i] = m_backend->ReadFlash(pc + i);
    }
    for (const TDataAccess& access : TAvrDecoder::DataAccesses(code.data(), n, Core())) {
        // Each byte of an access counts: two bytes at 0x1FF also hit a break on 0x200.
        for (std::uint32_t i = 0; i < access.size; ++i) {
            const auto found = m_busBreaks.find(static_cast<std::uint16_t>(access.address + i));
            if (found != m_busBreaks.end() &&
                ((found->second.first && access.read) || (found->second.second && access.write))) {
                return true;
            }
        }
    }
    return false;
}

// The range must lie wholly within one memory: flash from 0, data from DataBase or EEPROM from
// EepromBase. The check comes before any copying, so a range that fails leaves the destination
// untouched.
void TSimTarget::Read(std::uint32_t address, std::uint8_t* destination, std::uint32_t count) const {
    // In 64 bits the sum cannot wrap, so a range near the top of the 32-bit addresses is not
    // mistaken for one in the flash.
    const std::uint64_t end = std::uint64_t{address} + count;
    if (end <= m_backend->FlashSize()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            destination[i] = m_backend->ReadFlash(address + i);
        }
    } else if (address >= DataBase && end <= std::uint64_t{DataBase} + m_backend->DataSize()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            destination[i] = m_backend->ReadData(address - DataBase + i);
        }
    } else if (address >= EepromBase &&
               end <= std::uint64_t{EepromBase} + m_backend->EepromSize()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            destination[i] = m_backend->ReadEeprom(address - EepromBase + i);
        }
    } else {
        throw std::runtime_error("The " + std::to_string(count) + " bytes at " + Hex(address) +
                                 " lie outside the chip's flash, data and EEPROM");
    }
}

// Uses the same ranges as Read and checks them before the first byte is written.
void TSimTarget::Write(std::uint32_t address, const std::uint8_t* source, std::uint32_t count) {
    const std::uint64_t end = std::uint64_t{address} + count;
    if (end <= m_backend->FlashSize()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_backend->WriteFlash(address + i, source[i]);
        }
    } else if (address >= DataBase && end <= std::uint64_t{DataBase} + m_backend->DataSize()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_backend->WriteData(address - DataBase + i, source[i]);
        }
    } else if (address >= EepromBase &&
               end <= std::uint64_t{EepromBase} + m_backend->EepromSize()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_backend->WriteEeprom(address - EepromBase + i, source[i]);
        }
    } else {
        throw std::runtime_error("The " + std::to_string(count) + " bytes at " + Hex(address) +
                                 " lie outside the chip's flash, data and EEPROM");
    }
}

// Each entry is name:bits=value; with the value in decimal. The SREG entry also names its bits,
// from bit 7 (I) down to bit 0 (C), and PC is a byte address.
std::string TSimTarget::RegistersText() const {
    std::string text;
    for (std::uint32_t i = 0; i < 32; ++i) {
        text += "R" + std::to_string(i) + ":8=" + std::to_string(m_backend->ReadData(i)) + ";";
    }
    text += "SREG:8(I:1,T:1,H:1,S:1,V:1,N:1,Z:1,C:1)=" +
            std::to_string(m_backend->ReadData(TargetSregAddress)) + ";";
    text += "SP:16=" + std::to_string(Core().sp) + ";";
    text += "PC:16=" + std::to_string(m_backend->Pc()) + ";";
    return text;
}

// The data space address of each byte of a named value, lowest byte first. None is returned for an
// unknown name, for a byte outside the data space and for a value of more than four bytes.
std::optional<std::vector<std::uint32_t>> TSimTarget::PieceAddresses(std::string_view name) const {
    const std::vector<TValuePiece>* const pieces = m_pieceSource ? m_pieceSource(name) : nullptr;
    if (pieces == nullptr) {
        return std::nullopt;
    }
    const TCoreRegisters core = Core();
    // R28:R29 is the Y pointer. With Y at 0x08F0, a piece in the frame at 1 of 2 bytes gives
    // 0x08F1 and 0x08F2. Signed 64-bit sums let a negative address be recognised instead of
    // wrapping.
    const std::int64_t frame = core.r[28] | (core.r[29] << 8);
    std::vector<std::uint32_t> addresses;
    for (const TValuePiece& piece : *pieces) {
        for (std::uint32_t i = 0; i < piece.size; ++i) {
            // The registers are the first 32 bytes of the data space.
            const std::int64_t at = (piece.inFrame ? frame : 0) + piece.at + i;
            if (at < 0 || at >= m_backend->DataSize() || addresses.size() == 4) {
                return std::nullopt;
            }
            addresses.push_back(static_cast<std::uint32_t>(at));
        }
    }
    return addresses;
}

// Register names come first, then the names of the piece source, then SREG, SP and PC.
// RegisterLimit and WriteRegister keep the same order, so that a name means the same in all three.
std::optional<std::uint32_t> TSimTarget::RegisterValue(std::string_view name) const {
    if (const auto run = RegisterRun(name)) {
        std::uint32_t value = 0;
        // Goes from the highest register down, so R24 = 0x34 and R25 = 0x12 read as "R24:R25" give
        // 0x1234.
        for (std::uint32_t i = run->count; i > 0; --i) {
            value = (value << 8) | m_backend->ReadData(run->first + i - 1);
        }
        return value;
    }
    if (const auto addresses = PieceAddresses(name)) {
        std::uint32_t value = 0;
        for (std::size_t i = addresses->size(); i > 0; --i) {
            value = (value << 8) | m_backend->ReadData((*addresses)[i - 1]);
        }
        return value;
    }
    if (SameName(name, "SREG")) {
        return m_backend->ReadData(TargetSregAddress);
    }
    if (SameName(name, "SP")) {
        return Core().sp;
    }
    if (SameName(name, "PC")) {
        return m_backend->Pc();
    }
    return std::nullopt;
}

// The largest value the register takes, and for SetRegisters also the test that the name exists,
// as an unknown one throws.
std::uint32_t TSimTarget::RegisterLimit(std::string_view name) const {
    if (const auto run = RegisterRun(name)) {
        // Shifted in 64 bits because four registers need a shift by 32, which a 32-bit number does
        // not allow; the result is then 0xFFFFFFFF.
        return static_cast<std::uint32_t>((std::uint64_t{1} << (8 * run->count)) - 1);
    }
    if (const auto addresses = PieceAddresses(name)) {
        return static_cast<std::uint32_t>((std::uint64_t{1} << (8 * addresses->size())) - 1);
    }
    if (SameName(name, "SREG")) {
        return 0xFF;
    }
    if (SameName(name, "SP")) {
        return m_backend->DataSize() - 1;
    }
    if (SameName(name, "PC")) {
        // The last flash word; SetRegisters refuses odd values itself.
        return m_backend->FlashSize() - 2;
    }
    throw std::runtime_error("The target has no register \"" + std::string(name) + "\"");
}

// Expects a name and value that RegisterLimit has already vouched for: the last branch takes any
// name left over as PC.
void TSimTarget::WriteRegister(std::string_view name, std::uint32_t value) {
    if (const auto run = RegisterRun(name)) {
        for (std::uint32_t i = 0; i < run->count; ++i) {
            m_backend->WriteData(run->first + i, static_cast<std::uint8_t>(value >> (8 * i)));
        }
    } else if (const auto addresses = PieceAddresses(name)) {
        for (std::size_t i = 0; i < addresses->size(); ++i) {
            m_backend->WriteData((*addresses)[i], static_cast<std::uint8_t>(value >> (8 * i)));
        }
    } else if (SameName(name, "SREG")) {
        m_backend->WriteData(TargetSregAddress, static_cast<std::uint8_t>(value));
    } else if (SameName(name, "SP")) {
        m_backend->WriteData(SplAddress, static_cast<std::uint8_t>(value));
        m_backend->WriteData(SphAddress, static_cast<std::uint8_t>(value >> 8));
    } else {
        m_backend->SetPc(value);
    }
}

// Takes pairs such as "R24=5; SP=2303", with blanks around names and values ignored and empty
// pairs skipped.
void TSimTarget::SetRegisters(std::string_view text) {
    // Every pair is checked before the first is written, so a wrong one changes nothing.
    std::vector<std::pair<std::string_view, std::uint32_t>> values;
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        const std::string_view pair = text.substr(0, semicolon);
        text =
            semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        if (Trim(pair).empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        // Without an equals sign this is the whole pair, which the message below then quotes.
        const std::string_view name = Trim(pair.substr(0, equals));
        if (equals == std::string_view::npos) {
            throw std::runtime_error("The register \"" + std::string(name) + "\" has no value");
        }
        const std::uint32_t limit = RegisterLimit(name);
        const std::string_view digits = Trim(pair.substr(equals + 1));
        std::uint64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Only plain decimal digits pass: in "0x10" the parsing ends at the x, and "-1" is no
        // unsigned number. The limit is tested on 64 bits, so 256 for R0 is refused rather than
        // cut to 0.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            value > limit || (SameName(name, "PC") && value % 2 != 0)) {
            throw std::runtime_error("The value \"" + std::string(digits) +
                                     "\" does not fit the register " + std::string(name));
        }
        values.emplace_back(name, static_cast<std::uint32_t>(value));
    }
    // Written in the order of the text, so the last pair wins when a register is named twice.
    for (const auto& [name, value] : values) {
        WriteRegister(name, value);
    }
}

// Follows the jump in a vector to its handler's byte address. Vectors are taken as four bytes
// each, so vector 3 is read at 0x0C.
std::uint32_t TSimTarget::InterruptVector(std::uint32_t index) const {
    const std::uint64_t at = std::uint64_t{index} * 4;
    if (at + 4 > m_backend->FlashSize()) {
        throw std::runtime_error("The chip has no vector " + std::to_string(index));
    }
    std::array<std::uint8_t, 4> code{};
    Read(static_cast<std::uint32_t>(at), code.data(), 4);
    const auto word = static_cast<std::uint16_t>(code[0] | (code[1] << 8));
    if ((word & 0xFE0E) == 0x940C) { // JMP: a word address in 22 bits
        // The address bits are laid out as in CALL: the words 0x940C 0x0034 lead to byte address
        // 0x68.
        const std::uint32_t high = ((word >> 3) & 0x3E) | (word & 1);
        return ((high << 16) | code[2] | (code[3] << 8)) * 2;
    }
    if ((word & 0xF000) == 0xC000) { // RJMP: a signed word offset from the next word
        const int offset = (word & 0x0800) != 0 ? static_cast<int>(word & 0x0FFF) - 0x1000
                                                : static_cast<int>(word & 0x0FFF);
        // A jump back past address 0 comes out at the top of the flash. In vector 0 of a 0x8000
        // byte flash, 0xCFF0 has the offset -16, and 2 - 32 = -30 becomes 0x7FE2; this works for
        // flash sizes that are a power of two.
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(at) + 2 + 2 * offset) %
               m_backend->FlashSize();
    }
    // An erased vector, which reads as 0xFFFF, also ends here.
    throw std::runtime_error("Vector " + std::to_string(index) + " holds no jump");
}

} // namespace ds
