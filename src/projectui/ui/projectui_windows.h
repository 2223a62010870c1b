#pragma once
// The project windows' part of the program's start-up: the Errors window, the project panel and
// the bean inspector, handed to the program host, which makes each at its place in the window
// order.

namespace ds {

class TProgramHost;

// Hands the host the makers of the Errors window, the project panel and the bean inspector, and
// the Errors window's entries as lines for the automatic test's protocol.
void RegisterProjectWindows(TProgramHost& host);

} // namespace ds
