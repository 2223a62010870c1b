#pragma once
// The debugger's part of the program's start-up: the debugger front end and its windows, which
// the program host makes after the source editor they show the execution point in.

namespace ds {

class TProgramHost;

// Hands the host the maker of the debugger front end.
void RegisterDebuggerWindows(TProgramHost& host);

} // namespace ds
