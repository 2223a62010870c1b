#pragma once
// The line breakpoints of the source modules, kept across debugging runs and in the desktop
// file, and the address breakpoints of the present run. Each run resolves the lines into target
// addresses through the library. Owned by the start-up for the program's life.

#include "foundation/sectioned_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What the breakpoints need of the run.
class IBreakpointTarget {
public:
    virtual ~IBreakpointTarget();
    [[nodiscard]] virtual bool IsDebuggerInitialized() const = 0;
    // The code address of a module's line; 0 when it has none or the module is not in the run.
    [[nodiscard]] virtual std::uint32_t AddressOfLine(std::string_view module,
                                                      std::uint32_t line) = 0;
    // Status results: 0 for success.
    virtual int SetBreak(std::uint32_t address) = 0;
    virtual int ClearBreak(std::uint32_t address) = 0;
    virtual int ClearAllBreaks() = 0;
    // Shows a failure with the library's text.
    virtual void ShowBreakError(std::string_view message) = 0;
    // The breakpoints changed: the Breakpoints window and the editor's gutter show them anew.
    virtual void BreakpointsChanged() = 0;
};

class TBreakpoints final {
public:
    static constexpr std::size_t BlockSize = 16;
    struct TBlock {
        std::size_t Count = 0;
        std::array<std::uint32_t, BlockSize> Lines{};
        std::array<std::uint32_t, BlockSize> Addresses{};
    };
    struct TModule {
        std::string Name;
        std::vector<TBlock> Blocks; // the chain; lines ascend over it
    };

    explicit TBreakpoints(IBreakpointTarget& target) : m_target(target) {}

    // Adding a line twice stores it twice.
    bool AddBreakpoint(std::string_view module, std::uint32_t line);
    // Removes every breakpoint on the line; false when none was removed or clearing one in the
    // target failed (that line stays).
    bool RemoveBreakpoint(std::string_view module, std::uint32_t line);
    // False, keeping everything, when the target refuses to clear its breakpoints.
    bool ClearAllBreakpoints();
    // Resolves every line (setting it in the target when asked); false when a line has no code.
    bool ApplyAllBreakpoints(bool setInTarget);

    // The first breakpoint line above line: in module, else (unless thisModuleOnly) in the
    // modules after it, module then naming where it was found. 0 when none.
    std::uint32_t GetNextBreakpoint(std::string& module, std::uint32_t line, std::uint32_t& address,
                                    bool thisModuleOnly) const;
    // The smallest breakpoint address above address, written back; false when none (addresses
    // from 2147483647 on are never found).
    bool FindNextBreakAddress(bool addressBreakpointsOnly, std::uint32_t& address) const;

    // The run's address breakpoints (the run starts them empty and ends them).
    void StartAddressBreakpoints() { m_addresses.emplace(); }
    void EndAddressBreakpoints() { m_addresses.reset(); }
    bool AddAddressBreakpoint(std::uint32_t address);
    // False, keeping the address, when the target refuses to clear it.
    bool RemoveAddressBreakpoint(std::uint32_t address);
    // Ascending; empty outside a run.
    [[nodiscard]] std::vector<std::uint32_t> AddressBreakpoints() const {
        return m_addresses.value_or(std::vector<std::uint32_t>{});
    }

    // The breakpoint lines of the desktop section "Breakpoints", ending with line 0. Module
    // files inside home (a folder with a trailing separator; empty: none) are written relative
    // to it, and relative names are read against it.
    void SaveBreakpoints(TLines& lines, std::string_view home = {}) const;
    void LoadBreakpoints(TLinesView lines, int& cursor, std::string_view home = {});

    [[nodiscard]] const std::vector<TModule>& Modules() const noexcept { return m_modules; }

private:
    void Insert(TModule& module, std::size_t blockIndex, std::uint32_t line);
    bool RemoveFrom(TModule& module, std::size_t blockIndex, std::uint32_t line);
    std::uint32_t Resolve(std::string_view module, std::uint32_t line);
    std::uint32_t ResolveIfActive(std::string_view module, std::uint32_t line);

    IBreakpointTarget& m_target;
    std::vector<TModule> m_modules; // sorted by name ignoring case
    std::optional<std::vector<std::uint32_t>> m_addresses;
};

} // namespace ds
