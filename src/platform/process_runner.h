#pragma once
// Runs a program as a child process with an argument vector (no shell, so names with blanks or
// quotes pass as they are) and hands its output over line by line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TProcessResult {
    // The program's exit code; 128 + the signal number when a signal ended it.
    int exitCode = 0;
};

// Called for each line of the child's standard output and error (merged, in the order the child
// wrote them), without its line end; a last line without one is handed over too.
using TProcessLineSink = std::function<void(std::string_view line)>;

// Runs arguments[0] (looked up in PATH when it holds no "/") with the rest as its arguments, in
// workDir (empty: the current folder), and waits for it. Throws std::runtime_error naming the
// program when it cannot be started (missing program, missing folder, an argument holding a zero
// byte, no arguments).
[[nodiscard]] TProcessResult RunProcess(const std::vector<std::string>& arguments,
                                        std::string_view workDir, const TProcessLineSink& onLine);

} // namespace ds
