#pragma once
// What the sweeps of temporary files and folders need in a test: the id of a process that no
// longer runs, and $TMPDIR pointed at a folder of the test for one scope.

#include "support/env_scope.h"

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
    explicit TTmpDirScope(const std::string& folder) : m_scope("TMPDIR", folder) {}

private:
    TEnvScope m_scope;
};

} // namespace ds::test
