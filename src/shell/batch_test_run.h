#pragma once
// The headless test of a folder tree of projects, as the batch program runs it once the model
// started: every project tested, the protocol printed on standard output, an exit code.

#include <functional>
#include <string>
#include <vector>

namespace ds {

struct TAutoTestOptions;

// The batch program's exit codes: 0 no error counted, 1 errors found, the run stopped or its
// protocol not written, 2 a wrong command line or a start that failed. Never the error count: 256
// errors would read as success.
inline constexpr int BatchExitClean = 0;
inline constexpr int BatchExitErrors = 1;
inline constexpr int BatchExitWrongCommandLine = 2;

// Tests the projects below options.startFolder and prints the protocol; problems go to standard
// error. errorLines copies the Errors window's entries, which live above this level.
[[nodiscard]] int TestProjectTree(const TAutoTestOptions& options,
                                  const std::function<std::vector<std::string>()>& errorLines);

} // namespace ds
