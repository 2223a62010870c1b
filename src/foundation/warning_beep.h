#pragma once
// The system exclamation beep, one service for every level that beeps (a refused edit, a
// template's "%errorBeep"); the shell installs the sound, tests a counter.

namespace ds {

void WarningBeep();
using TWarningBeepHandler = void (*)();
void SetWarningBeepHandler(TWarningBeepHandler handler);
// The handler installed now (the silent one when none was set).
[[nodiscard]] TWarningBeepHandler CurrentWarningBeepHandler();

} // namespace ds
