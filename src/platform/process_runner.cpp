/*
 * Starts child processes through posix_spawnp in two ways. RunProcess blocks: it merges the
 * child's output and error into one pipe, feeds the lines to a sink until the pipe ends, then
 * reaps the child. TChildProcess::Start returns at once with a handle on a child that leads its
 * own process group and has files as its standard handles; its waiting methods keep the exit code
 * in m_exitCode, after which the process id is not waited for again. Ids given up by Detach go to
 * a mutex-guarded list for the whole process, which the next Start sweeps.
 */
#include "platform/process_runner.h"

#include "platform/clock.h"
#include "platform/os_error_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ds {

namespace {

// Closes its descriptors on every way out.
struct TPipe {
    // -1 marks an end that is not open, so a second close does nothing and cannot hit a descriptor
    // that has since taken the same number.
    int fds[2] = {-1, -1};
    TPipe() {
        // O_CLOEXEC keeps these two descriptors out of started programs; the copies made by the
        // dup2 actions do not carry the flag and stay open in the child.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error(OsErrorText("Cannot make a pipe for", "process", errno));
        }
    }
    ~TPipe() {
        CloseRead();
        CloseWrite();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    void CloseRead() noexcept {
        if (fds[0] >= 0) {
            ::close(fds[0]);
            fds[0] = -1;
        }
    }
    void CloseWrite() noexcept {
        if (fds[1] >= 0) {
            ::close(fds[1]);
            fds[1] = -1;
        }
    }
};

// Pairs init with destroy, so that a throw between set-up and spawn leaks nothing. The child
// carries the actions out in the order they were added.
struct TSpawnActions {
    posix_spawn_file_actions_t actions{};
    TSpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~TSpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
    TSpawnActions(const TSpawnActions&) = delete;
    TSpawnActions& operator=(const TSpawnActions&) = delete;
};

void CheckArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) {
        throw std::runtime_error("Cannot run a process without a program name");
    }
    for (const std::string& argument : arguments) {
        // The child sees each argument as a zero-terminated string: "a\0b" would arrive as "a".
        if (argument.find('\0') != std::string::npos) {
            throw std::runtime_error(
                OsErrorText("Cannot run", arguments.front(), "an argument holds a zero byte"));
        }
    }
}

// Lines come out whole however the reads fall: pending carries an unfinished tail over to the next
// read. Reads of "ab\ncd" and "e\n" give "ab", then "cde". The view handed to the sink points into
// pending and holds only during the call.
void ReadLines(int fd, const TProcessLineSink& onLine) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means that every copy of the write end is closed, those inherited by the child's own
        // children included. A read error ends the loop the same way.
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string_view line(pending.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            // Without a sink the lines are dropped but the pipe is still drained, so the child
            // does not block on a full one.
            if (onLine) {
                onLine(line);
            }
        }
        // start is just past the last line end, or 0 when this read brought none; then all of
        // pending stays.
        pending.erase(0, start);
    }
    if (!pending.empty() && onLine) {
        onLine(pending);
    }
}

// Blocks until the child ends and reaps it, so it may succeed only once for a pid; a later call
// throws.
int WaitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(OsErrorText("Cannot wait for process", "", errno));
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // A child killed by SIGKILL (9) gives 128 + 9 = 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
}

int StatusCode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
}

// Children left running by Detach: reaped without waiting at the next start.
struct TDetached {
    std::mutex lock;
    std::vector<pid_t> pids;
};
// Built on first use, which the language makes safe between threads.
TDetached& Detached() {
    static TDetached detached;
    return detached;
}

void ReapDetached() {
    TDetached& detached = Detached();
    const std::lock_guard<std::mutex> lock(detached.lock);
    std::erase_if(detached.pids, [](pid_t pid) {
        int status = 0;
        // 0 means still running and keeps the entry. A reaped child answers its pid and a failed
        // wait -1; both drop the entry, as nothing is left to wait for.
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

struct TSpawnAttributes {
    posix_spawnattr_t attributes{};
    TSpawnAttributes() { ::posix_spawnattr_init(&attributes); }
    ~TSpawnAttributes() { ::posix_spawnattr_destroy(&attributes); }
    TSpawnAttributes(const TSpawnAttributes&) = delete;
    TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;
};

// Whether one of the entries ("NAME=value") names the variable of the entry given; names are
// case-sensitive here.
bool SetsVariableOf(const std::vector<std::string>& entries, std::string_view entry) {
    // Whole names are compared, so "PATH=/bin" does not match "PATHS=x". An entry without "="
    // counts as a name altogether, since substr then takes everything.
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::any_of(entries.begin(), entries.end(), [name](std::string_view given) {
        return given.substr(0, given.find('=')) == name;
    });
}

void Redirect(TSpawnActions& spawn, int fd, const std::string& file, int flags) {
    const char* path = file.empty() ? "/dev/null" : file.c_str();
    ::posix_spawn_file_actions_addopen(&spawn.actions, fd, path, flags, 0600);
}

} // namespace

TRedirection OpenRedirections(const TProcessStart& start, std::string& problem) {
    // The files must exist and be ours to write: opened here first, so that a missing file or
    // folder is reported as the failed redirection it is, not as a failed start.
    if (!start.inputFile.empty()) {
        // Without waiting for a writer, should the file be a pipe.
        const int fd = ::open(start.inputFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            problem = OsErrorText("Cannot open file", start.inputFile, errno);
            return TRedirection::Input;
        }
        ::close(fd);
    }
    // Reached only when the input could be opened, so a missing input file leaves the old output
    // files untouched.
    const std::pair<const std::string*, TRedirection> outputs[] = {
        {&start.outputFile, TRedirection::Output}, {&start.errorFile, TRedirection::Error}};
    for (const auto& [file, which] : outputs) {
        if (!file->empty()) {
            // The files are created and emptied here only: the child's own opens in Start carry
            // neither O_CREAT nor O_TRUNC.
            const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) {
                problem = OsErrorText("Cannot open file", *file, errno);
                return which;
            }
            ::close(fd);
        }
    }
    return TRedirection::None;
}

TChildProcess TChildProcess::Start(const TProcessStart& start) {
    ReapDetached();
    CheckArguments(start.arguments);
    std::vector<char*> argv;
    for (const std::string& argument : start.arguments) {
        // The vectors borrow the strings of start, which outlive the spawn. The cast is there for
        // the signature; posix_spawnp does not change the strings.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : start.environment) {
        env.push_back(const_cast<char*>(entry.c_str()));
    }
    // A name given twice is read differently by each program (getenv takes the first copy,
    // sh and make the last), so a variable the tool sets leaves out the program's own.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // With "LANG=C" in start.environment, the program's own "LANG=..." is skipped.
        if (!SetsVariableOf(start.environment, *entry)) {
            env.push_back(*entry);
        }
    }
    env.push_back(nullptr);
    if (std::string problem; OpenRedirections(start, problem) != TRedirection::None) {
        throw std::runtime_error(problem);
    }
    TSpawnActions spawn;
    if (!start.workDir.empty() &&
        ::posix_spawn_file_actions_addchdir_np(&spawn.actions, start.workDir.c_str()) != 0) {
        throw std::runtime_error(OsErrorText("Cannot run", start.arguments.front(), errno));
    }
    Redirect(spawn, STDIN_FILENO, start.inputFile, O_RDONLY);
    Redirect(spawn, STDOUT_FILENO, start.outputFile, O_WRONLY | O_APPEND);
    // One open file shared by both handles keeps output and error in the order written. The copy
    // must be added after the redirection of standard output, as it takes what that handle is at
    // that point.
    if (!start.errorFile.empty() && start.errorFile == start.outputFile) {
        ::posix_spawn_file_actions_adddup2(&spawn.actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        Redirect(spawn, STDERR_FILENO, start.errorFile, O_WRONLY | O_APPEND);
    }
    // Group 0 means a new group whose id is the child's own pid; this is why signals go to -m_pid.
    TSpawnAttributes attributes;
    ::posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes.attributes, 0);
    pid_t pid = 0;
    // The reason for a failure is the return value, not errno.
    const int err = ::posix_spawnp(&pid, argv[0], &spawn.actions, &attributes.attributes,
                                   argv.data(), env.data());
    if (err != 0) {
        throw std::runtime_error(OsErrorText("Cannot run", start.arguments.front(), err));
    }
    return TChildProcess(pid);
}

TChildProcess::TChildProcess(TChildProcess&& other) noexcept
    : m_pid(other.m_pid), m_exitCode(other.m_exitCode) {
    // The moved-from object must not kill or reap the child it gave away.
    other.m_pid = -1;
}

TChildProcess::~TChildProcess() {
    // Once the exit code is known the child has been waited for, and its pid may belong to another
    // process, so no signal is sent. Otherwise the group is killed without grace and the child
    // reaped.
    if (m_pid > 0 && !m_exitCode) {
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::optional<int> TChildProcess::Poll() {
    // A known code is answered without another waitpid, which would fail on a reaped child. After
    // a move or Detach no pid is left to ask about.
    if (m_exitCode || m_pid <= 0) {
        return m_exitCode;
    }
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == m_pid) {
        m_exitCode = StatusCode(status);
    } else if (done < 0) {
        // The child cannot be waited for; without a recorded code callers would go on taking it
        // for running.
        m_exitCode = 255;
    }
    return m_exitCode;
}

int TChildProcess::Wait() {
    if (!m_exitCode && m_pid > 0) {
        m_exitCode = WaitForChild(m_pid);
    }
    // 255 answers for an object that gave its child away before an exit code was known.
    return m_exitCode.value_or(255);
}

std::optional<int> TChildProcess::WaitExit(int timeoutMs) {
    if (Poll() || m_pid <= 0) {
        return m_exitCode;
    }
    // The process descriptor becomes readable when the child ends; without one (an old kernel)
    // the wait is a short pause before the next look.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    // On the fallback path a timeoutMs of 200 pauses for about 5 ms only, so an empty answer does
    // not mean that the whole time has passed.
    if (fd >= 0) {
        pollfd ended{fd, POLLIN, 0};
        while (::poll(&ended, 1, timeoutMs) < 0 && errno == EINTR) {
        }
        ::close(fd);
    } else {
        (void)::poll(nullptr, 0, std::min(timeoutMs, 5));
    }
    return Poll();
}

int TChildProcess::Stop(IClock& clock, std::int64_t graceMs) {
    if (Poll()) {
        return *m_exitCode;
    }
    ::kill(-m_pid, SIGTERM);
    // With the clock at 5000 and a graceMs of 1000, SIGKILL follows at the first look from 6000
    // on. A graceMs of 0 leaves the child a single look.
    const std::int64_t until = clock.NowMs() + graceMs;
    while (!Poll()) {
        if (clock.NowMs() >= until) {
            ::kill(-m_pid, SIGKILL);
            // The child may still have ended by itself just before the signal, so the code comes
            // from the wait and is not assumed to be 137.
            return Wait();
        }
        clock.SleepMs(10);
    }
    // The group may hold programs the tool started: they end with it.
    ::kill(-m_pid, SIGKILL);
    return *m_exitCode;
}

void TChildProcess::Detach() noexcept {
    if (m_pid > 0 && !m_exitCode) {
        TDetached& detached = Detached();
        const std::lock_guard<std::mutex> lock(detached.lock);
        detached.pids.push_back(m_pid);
    }
    // Without a pid the destructor leaves the child alone.
    m_pid = -1;
}

std::string MakeUniqueFile(std::string_view folder, std::string_view prefix) {
    std::string pattern = std::string(folder) + "/" + std::string(prefix) + "XXXXXX";
    // mkstemp replaces the six X in pattern itself and creates the file in the same step, so
    // pattern then holds the final path.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error(
            OsErrorText("Cannot create a file in", std::string(folder), errno));
    }
    ::close(fd);
    return pattern;
}

TProcessResult RunProcess(const std::vector<std::string>& arguments, std::string_view workDir,
                          const TProcessLineSink& onLine) {
    CheckArguments(arguments);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    TPipe output;
    TSpawnActions spawn;
    // The chdir action needs a zero-terminated string, which a view does not promise.
    const std::string dir(workDir);
    if (!dir.empty() && ::posix_spawn_file_actions_addchdir_np(&spawn.actions, dir.c_str()) != 0) {
        throw std::runtime_error(OsErrorText("Cannot run", arguments.front(), errno));
    }
    ::posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&spawn.actions, output.fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&spawn.actions, output.fds[1], STDERR_FILENO);

    pid_t pid = 0;
    // No attributes are given, so unlike a child of Start this one stays in the caller's process
    // group.
    const int err = ::posix_spawnp(&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ);
    if (err != 0) {
        throw std::runtime_error(OsErrorText(
            dir.empty() ? "Cannot run" : "Cannot run in \"" + dir + "\"", arguments.front(), err));
    }
    // While this process held its own write end, the read below would never see the end of the
    // output.
    output.CloseWrite();
    try {
        ReadLines(output.fds[0], onLine);
    } catch (...) {
        // The sink failed: the child must not be left behind as a zombie. Closing the pipe
        // ends a child that still writes.
        output.CloseRead();
        (void)WaitForChild(pid);
        throw;
    }
    // Waiting comes after reading: a child with more output than the pipe holds would block in its
    // write and never end.
    return {WaitForChild(pid)};
}

} // namespace ds
