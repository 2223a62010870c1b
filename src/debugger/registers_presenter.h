#pragma once
// The CPU Registers window without a widget: the library's register text read into registers
// with their nested bit fields, values re-read by position, up to eight one-bit flags, and the
// write-back text. The widget shows the registers in the register control and the flags as
// check boxes.

#include "debugger/debug_window_sync.h"
#include "shell/desktop_file.h"

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TRegisterEntry {
    std::string Name;
    std::string Description;
    int Width = 0;
    bool ReadOnly = false;
    std::int64_t Value = 0;                   // top-level registers only
    std::vector<TRegisterEntry> SubRegisters; // most significant first
};

// A one-bit field shown as a check box: its register (top-level index) and bit.
struct TRegisterFlag {
    std::string Name;
    std::size_t Register = 0;
    int Shift = 0;
};

// The run as the window reaches it.
class IRegisterAccess {
public:
    virtual ~IRegisterAccess();
    [[nodiscard]] virtual bool IsTargetHalted() const = 0;
    // The library's register text; nullopt when it cannot be had.
    [[nodiscard]] virtual std::optional<std::string> RegistersText() = 0;
    // False when the debugger refuses the values.
    virtual bool SetRegisters(std::string_view text) = 0;
};

class TRegistersPresenter final {
public:
    static constexpr std::size_t MaxFlags = 8;
    static constexpr int MaxNesting = 32;

    // Reads the whole structure; throws the grammar's error texts. Registers parsed before an
    // error stay in registers.
    static void ParseStructure(std::string_view text, std::vector<TRegisterEntry>& registers,
                               std::vector<TRegisterFlag>& flags);
    // The values of the top-level registers by position; throws as StrToIntBase.
    static void ReadValues(std::string_view text, std::vector<TRegisterEntry>& registers);
    // NAME=VALUE; for each top-level register.
    [[nodiscard]] static std::string WriteBackText(const std::vector<TRegisterEntry>& registers);

    // The access stays the caller's and outlives the presenter.
    explicit TRegistersPresenter(IRegisterAccess& access) : m_access(access) {}

    // Fetches the text: the structure the first time (and after an error), else the values.
    // False when the text could not be had; throws the grammar's errors.
    bool RefreshRegisters();
    // A register's value was edited: the values go to the target; false (after a re-read)
    // when it refused them.
    bool RegistersChanged();
    // A flag box was clicked; false without a change (target not halted: the caller beeps).
    bool SetFlag(std::size_t flag, bool checked);
    [[nodiscard]] bool FlagChecked(std::size_t flag) const;
    void Clear();

    [[nodiscard]] const std::vector<TRegisterEntry>& Registers() const noexcept {
        return m_registers;
    }
    [[nodiscard]] std::vector<TRegisterEntry>& Registers() noexcept { return m_registers; }
    [[nodiscard]] const std::vector<TRegisterFlag>& Flags() const noexcept { return m_flags; }
    [[nodiscard]] bool StructureParsed() const noexcept { return m_parsed; }

private:
    IRegisterAccess& m_access;
    std::vector<TRegisterEntry> m_registers;
    std::vector<TRegisterFlag> m_flags;
    bool m_parsed = false;
};

// The window's place and whether it comes back with the next session.
struct TRegistersState {
    TRect Rect;
    TDebugWindowSync Sync;
};

// The section "Registers". openRect answers the window's bounds while it exists.
class TRegistersDesktopSection final : public IDesktopSection {
public:
    TRegistersDesktopSection(TRegistersState& state, std::function<std::optional<TRect>()> openRect)
        : m_state(state), m_openRect(std::move(openRect)) {}
    [[nodiscard]] std::string_view SectionName() const override { return "Registers"; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    TRegistersState& m_state;
    std::function<std::optional<TRect>()> m_openRect;
};

} // namespace ds
