#pragma once
// What the disassembly view reads of a debugging run: the run's state and modules, the line and
// address tables of the object file, the code bytes, the decoder and the breakpoints. The
// session's adapter implements it over the debugger library; tests script it.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

inline constexpr std::uint8_t InstructionIllegal = 13;

struct TDecodedInstruction {
    std::string Text;
    std::uint8_t Length = 0; // 0: the bytes do not decode
    std::uint8_t Kind = 0;
};

// Where an address lies in the sources; Line 0 when nowhere.
struct TAddrLine {
    int Module = -1;
    std::uint32_t Line = 0;
    bool LineFound = false; // the address starts the line's code
};

class IDisasmCode {
public:
    virtual ~IDisasmCode();
    [[nodiscard]] virtual bool IsDebuggerInitialized() const = 0;
    [[nodiscard]] virtual bool IsTargetRunning() const = 0;
    // A step is in progress: the view waits with its repaint.
    [[nodiscard]] virtual bool IsStepping() const = 0;
    // The module's position in the run's module list; -1 when not there or without a run.
    [[nodiscard]] virtual int ModuleIndex(std::string_view module) const = 0;
    [[nodiscard]] virtual std::uint32_t AddrFromLine(int module, std::uint32_t line,
                                                     bool exact) = 0;
    [[nodiscard]] virtual TAddrLine LineFromAddr(std::uint32_t address) = 0;
    // The next line with code after line in the module; 0 when none.
    [[nodiscard]] virtual std::uint32_t NextLine(std::uint32_t line, int module) = 0;
    // The end of the code block holding address; false when the library fails.
    [[nodiscard]] virtual bool NextAddr(std::uint32_t address, std::uint32_t& next) = 0;
    // The end (exclusive) of the code area holding address.
    [[nodiscard]] virtual std::uint32_t LastAddr(std::uint32_t address) = 0;
    [[nodiscard]] virtual bool ReadTarget(std::uint32_t address, std::uint8_t* destination,
                                          std::uint32_t count) = 0;
    [[nodiscard]] virtual bool ReadObjectFile(std::uint32_t address, std::uint8_t* destination,
                                              std::uint32_t count) = 0;
    [[nodiscard]] virtual TDecodedInstruction Decode(const std::uint8_t* code, std::uint32_t count,
                                                     std::uint32_t address) = 0;
    // A line breakpoint on the module's line (1-based); hasAddress when the run resolved it.
    [[nodiscard]] virtual bool IsBreakLine(std::string_view module, std::uint32_t line,
                                           bool& hasAddress) const = 0;
    // A line breakpoint resolved to the address, or an address breakpoint there.
    [[nodiscard]] virtual bool IsBreakAddress(std::uint32_t address) const = 0;
};

} // namespace ds
