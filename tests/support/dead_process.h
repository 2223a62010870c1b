#pragma once
// What the sweeps of temporary files and folders need in a test: the id of a process that no
// longer runs, and $TMPDIR pointed at a folder of the test for one scope.

#include "platform/file_system.h"

#include <optional>
#include <string>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace ds::test {

// A process id that no process has: a child that has ended and been waited for.
inline long DeadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// $TMPDIR names the folder for the scope's life; the previous value comes back after it.
class TTmpDirScope final {
public:
    explicit TTmpDirScope(const std::string& folder) : m_before(GetEnv("TMPDIR")) {
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TTmpDirScope() {
        if (m_before) {
            ::setenv("TMPDIR", m_before->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TTmpDirScope(const TTmpDirScope&) = delete;
    TTmpDirScope& operator=(const TTmpDirScope&) = delete;

private:
    std::optional<std::string> m_before;
};

} // namespace ds::test
