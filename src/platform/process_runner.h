#pragma once
// Runs a program as a child process with an argument vector (no shell, so names with blanks or
// quotes pass as they are) and hands its output over line by line.

#include <cstdint>
#include <functional>
#include <optional>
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

// How a child is started without waiting: its arguments (no shell), its folder, the files of
// its standard handles and environment entries added to the program's own.
struct TProcessStart {
    std::vector<std::string> arguments;
    std::string workDir;    // empty: the current folder
    std::string inputFile;  // empty: /dev/null
    std::string outputFile; // empty: /dev/null
    std::string errorFile;  // empty: /dev/null; the output file's name: that same file
    std::vector<std::string> environment; // "NAME=value" entries put before the program's own
};

// Which file of a start cannot be opened as the child would open it.
enum class TRedirection : std::uint8_t { None, Input, Output, Error };

// Opens the start's files as the child will: the input file for reading (it must exist), the
// output and error files created empty. The first that fails is answered, with the system's
// reason naming the file in problem.
[[nodiscard]] TRedirection OpenRedirections(const TProcessStart& start, std::string& problem);

class IClock;

// A child process in its own process group, so that Stop reaches the programs it started too.
// Destroying a child that still runs stops it; Detach leaves it running and reaped later.
class TChildProcess final {
public:
    // Throws std::runtime_error naming the program when it cannot be started, or the file when a
    // redirection file cannot be opened (see OpenRedirections).
    [[nodiscard]] static TChildProcess Start(const TProcessStart& start);
    TChildProcess(TChildProcess&& other) noexcept;
    TChildProcess& operator=(TChildProcess&&) = delete;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();

    // The exit code (128 + the signal for a signal) once it ended; nothing while it runs.
    [[nodiscard]] std::optional<int> Poll();
    // Waits for the end; the exit code.
    int Wait();
    // Waits at most timeoutMs for the end without the clock (the thread blocks); the exit code
    // once it ended, nothing while it still runs.
    [[nodiscard]] std::optional<int> WaitExit(int timeoutMs);
    // SIGTERM to the group, SIGKILL when it has not ended graceMs later by the clock; the exit
    // code.
    int Stop(IClock& clock, std::int64_t graceMs);
    // Leaves the child running; it is reaped by a later Start.
    void Detach() noexcept;

private:
    explicit TChildProcess(int pid) : m_pid(pid) {}
    int m_pid = -1;
    std::optional<int> m_exitCode;
};

// A new empty file in folder, readable and writable by its owner only, under a name no one can
// guess beforehand; its full path.
[[nodiscard]] std::string MakeUniqueFile(std::string_view folder, std::string_view prefix);

} // namespace ds
