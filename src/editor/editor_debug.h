#pragma once
// The editor as the debugger's source view (TEditorDebug): which Debug commands are enabled,
// toggling breakpoints by line, by disassembly row and by address, the gutter's icon of each
// line, the execution line, running to the caret and the disassembly tabs. The editor window
// owns one and shows what it decides.

#include "editor/i_editor_debugger.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class IEditorWinView;
class TEditorWinPresenter;

// Gutter icons of the debug display (images of the gutter image list).
inline constexpr int GutterCodeIcon = 10;
inline constexpr int GutterBreakIcon = 11;
inline constexpr int GutterDisBreakIcon = 12;

// What the debug display asks of the window beyond its view.
class IEditorDebugMarks {
public:
    virtual ~IEditorDebugMarks();
    // The 0-based line painted as the execution point; -1 for none.
    virtual void SetExecutionLine(int line) = 0;
    virtual void RepaintGutter() = 0;
    // The window's disassembly view; made on first need.
    [[nodiscard]] virtual IEditorDisasm& Disassembly() = 0;
};

struct TEditorDebugEnabling {
    bool toggleBreak = false;
    bool addWatch = false;
    bool evaluate = false;
    bool run = false;
    bool goToCursor = false;
    bool step = false;
    bool stop = false;
    bool reset = false;
    bool disassembler = false;
    bool disassemblerAll = false;
    bool opcodes = false;
};

class TEditorDebug final {
public:
    // All stay the caller's.
    TEditorDebug(TEditorWinPresenter& presenter, IEditorWinView& view, IEditorDebugMarks& marks)
        : m_presenter(presenter), m_view(view), m_marks(marks) {}

    [[nodiscard]] TEditorDebugEnabling Enabling() const;

    // Ctrl+F8: the caret line of a text tab, the cursor row of a disassembly.
    void ToggleBreak();
    void ToggleBreakAtLine(std::string_view module, int line);
    void ToggleBreakAtDisasmLine(int relRow);
    void ToggleAddressBreak(std::uint32_t address);
    // A left click in the gutter at a row of the view (0 the top).
    void GutterClick(int row);
    // The debug icon of the 0-based line (a disassembly: row from the top); -1 for none.
    [[nodiscard]] int GutterIcon(int line);

    [[nodiscard]] bool CanRunToCursor() const;
    void RunToCursor();

    // The 0-based execution line; -1 for none.
    [[nodiscard]] int ExecLine() const noexcept { return m_execLine; }
    void SetExecLine(int line, bool goTo);
    void ClearExecLine();
    void ShowExecPoint(bool goTo);
    void DebugStateChanged();

    // Opens the module (or " MCU ") as disassembly at the line (0: none).
    bool ShowModuleDisassembly(std::string_view module, int line);
    // The Disassembler command: the current file; Whole Code: the program.
    void OpenCurrentDisassembly();
    void OpenWholeDisassembly();

private:
    [[nodiscard]] bool CanDebugFile() const;
    [[nodiscard]] bool HasTab() const;

    TEditorWinPresenter& m_presenter;
    IEditorWinView& m_view;
    IEditorDebugMarks& m_marks;
    int m_execLine = -1;
};

} // namespace ds
