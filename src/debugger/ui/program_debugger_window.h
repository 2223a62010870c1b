#pragma once
// The program's debugger: the debugger front end over the current project, its Breakpoints
// window and the desktop section "Breakpoints", registered while they live (see TProgramHost's
// debugger maker).

#include <memory>

class QWidget;

namespace ds {

class TBreaksWin;
class TDumpWin;
class TIntVectWin;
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

} // namespace ds
