#pragma once
// What a debug run asks of the program around it: the current project's CPU bean and its
// generation state, the progress window of the start, the message box, the refresh of every
// view that shows the target, and where the debugger libraries live.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// The current project's CPU bean as a run sees it.
struct TDebugTarget {
    // The bean's debugger property; "none" or empty: no debugger selected.
    std::string DebuggerName;
    // The selected description's library; empty when the bean has no description.
    std::string DbgDllName;
    std::string VariantName;
    bool Generated = false;
    bool Compiled = false;
    // The project folder and name recorded at the last code generation.
    std::string GenProjectDir;
    std::string GenProjectName;
};

enum class TDebugMessageKind { Error, Warning, Information };

// The desktop's options a run reads.
struct TDebugOptions {
    // Run the application after a successful start.
    bool AutoStartApplicationCode = false;
    // Show the execution point after a start and after a reset.
    bool ShowSourceLineAfterInit = false;
};

class IDebugSessionHost {
public:
    virtual ~IDebugSessionHost();
    // nullopt when the current project has no CPU bean.
    [[nodiscard]] virtual std::optional<TDebugTarget> CurrentTarget() = 0;
    virtual void ShowDebugMessage(TDebugMessageKind kind, std::string_view text) = 0;
    // Shows a step of the start in the progress window "Debugger Initialization"; false when
    // the user pressed Cancel.
    [[nodiscard]] virtual bool ShowStartStep(std::string_view text) = 0;
    virtual void CloseStartProgress() = 0;
    // Closes the CPU Types Overview and the CPU Parameters Overview when they are open: their
    // browsing CPU beans must not stand for the project's CPU while the session runs.
    virtual void CloseCpuBrowsers() = 0;
    // The progress window of a download or verification outside the start, with a Cancel
    // button when asked.
    virtual void ShowTransferProgress(std::string_view caption, std::string_view text,
                                      bool canCancel) = 0;
    virtual void CloseTransferProgress() = 0;
    // The library's progress (0 to 100) moves the bar of the progress window shown; false when
    // the user pressed its Cancel.
    [[nodiscard]] virtual bool StepProgress(int position) = 0;
    // The caption, the debugger windows and the editor's debug display.
    virtual void RefreshDebugViews() = 0;
    // The main window's caption alone, which names the run's state.
    virtual void RefreshCaption() = 0;
    // The Memory Map window, when open, shows the project's memory anew: a run began or ended.
    virtual void RefreshMemoryMap() = 0;
    // The Breakpoints window and the editor's gutter show the breakpoints anew.
    virtual void BreakpointsChanged() = 0;
    // Opens the Breakpoints window (a start found breakpoints without code).
    virtual void ShowBreaksWindow() = 0;
    // Shows the execution point in the editor: module's source at line, or its disassembly
    // there; an empty module shows the disassembly of the whole memory.
    virtual void ShowExecutionPoint(std::string_view module, int line, bool disassembly) = 0;
    // The target runs or steps: the editor's execution-point mark goes.
    virtual void ClearExecutionMark() = 0;
    [[nodiscard]] virtual TDebugOptions Options() = 0;
    // The installation root handed to the library, with a trailing separator.
    [[nodiscard]] virtual std::string InstallRoot() = 0;
    // The absolute folder of the debugger libraries.
    [[nodiscard]] virtual std::string LibraryFolder() = 0;
};

} // namespace ds
