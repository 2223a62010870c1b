#include "platform/process_runner.h"

#include "platform/os_error_internal.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ds {

namespace {

// Closes its descriptors on every way out.
struct TPipe {
    int fds[2] = {-1, -1};
    TPipe() {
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
        if (argument.find('\0') != std::string::npos) {
            throw std::runtime_error(
                OsErrorText("Cannot run", arguments.front(), "an argument holds a zero byte"));
        }
    }
}

void ReadLines(int fd, const TProcessLineSink& onLine) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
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
            if (onLine) {
                onLine(line);
            }
        }
        pending.erase(0, start);
    }
    if (!pending.empty() && onLine) {
        onLine(pending);
    }
}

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
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 255;
}

} // namespace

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
    const std::string dir(workDir);
    if (!dir.empty() && ::posix_spawn_file_actions_addchdir_np(&spawn.actions, dir.c_str()) != 0) {
        throw std::runtime_error(OsErrorText("Cannot run", arguments.front(), errno));
    }
    ::posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&spawn.actions, output.fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&spawn.actions, output.fds[1], STDERR_FILENO);

    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ);
    if (err != 0) {
        throw std::runtime_error(OsErrorText(
            dir.empty() ? "Cannot run" : "Cannot run in \"" + dir + "\"", arguments.front(), err));
    }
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
    return {WaitForChild(pid)};
}

} // namespace ds
