#pragma once
// The main window's test mode: 0, and 2 while "Test All Projects" runs. The run asks nothing,
// so a generation then leaves no window waiting for the user. The shell's test sets it; the
// project reads it.

namespace ds {

[[nodiscard]] int AutoTestMode() noexcept;
void SetAutoTestMode(int mode) noexcept;

} // namespace ds
