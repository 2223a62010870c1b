#pragma once
// The CPU views' part of the program's start-up: the Target CPU window and the resource meter,
// which the program host makes at their places in the window order, and the CPU browsers.

namespace ds {

class TProgramHost;

// Hands the host the maker of the CPU views.
void RegisterCpuViewWindows(TProgramHost& host);

} // namespace ds
