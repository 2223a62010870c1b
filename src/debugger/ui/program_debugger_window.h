#pragma once
// The program's debugger: the debugger front end over the current project, its Breakpoints
// window and the desktop section "Breakpoints", registered while they live (see TProgramHost's
// debugger maker).

#include <functional>
#include <memory>

class QWidget;

namespace ds {

class TBreaksWin;
class TBrowseWin;
class TDumpWin;
class TIntVectWin;
class TRegistersWin;
class TWatchDialogPresenter;
class TWatchWin;
class TProgramDebugger;
class TShellServices;

// Makes the debugger and registers it as the program's debugger; the result owns it, ends a
// run still going and unregisters it when it goes.
[[nodiscard]] std::shared_ptr<void> MakeProgramDebugger(TShellServices& services,
                                                        QWidget* mainWindow);

// The debugger of what MakeProgramDebugger made; null for nothing made.
[[nodiscard]] TProgramDebugger* ProgramDebugger(const std::shared_ptr<void>& made);
// Its Breakpoints window while open, else null.
[[nodiscard]] TBreaksWin* ProgramBreaksWindow(const std::shared_ptr<void>& made);
// Its Memory Dump window while open, else null.
[[nodiscard]] TDumpWin* ProgramDumpWindow(const std::shared_ptr<void>& made);
// Its Interrupt Vector Table window while open, else null.
[[nodiscard]] TIntVectWin* ProgramIntVectWindow(const std::shared_ptr<void>& made);
// Its CPU Registers window while open, else null.
[[nodiscard]] TRegistersWin* ProgramRegistersWindow(const std::shared_ptr<void>& made);
// Its Browser window while open, else null.
[[nodiscard]] TBrowseWin* ProgramBrowseWindow(const std::shared_ptr<void>& made);
// Its Watch List window while open, else null.
[[nodiscard]] TWatchWin* ProgramWatchWindow(const std::shared_ptr<void>& made);
// Answers the Watch Properties dialog in place of the modal window (tests); true stands for OK.
void SetProgramWatchDialog(const std::shared_ptr<void>& made,
                           std::function<bool(TWatchDialogPresenter& dialog)> run);

} // namespace ds
