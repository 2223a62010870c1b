/*
 * Connects the debugger to the program host by passing it MakeProgramDebugger as the maker.
 */
#include "debugger/ui/debugger_windows.h"

#include "debugger/ui/program_debugger_window.h"

#include "shell/ui/program_host.h"

namespace ds {

void RegisterDebuggerWindows(TProgramHost& host) {
    host.SetDebuggerMaker(MakeProgramDebugger);
}

} // namespace ds
