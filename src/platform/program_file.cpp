/*
 * Reads the running program's path from /proc/self/exe and cuts it at the last slash for its
 * folder.
 */
#include "platform/program_file.h"

#include <climits>

#include <unistd.h>

namespace ds {

std::optional<std::string> ProgramFilePath() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink shortens a long path without an error, so a full buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return std::nullopt;
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
}

std::optional<std::string> ProgramDirectory() {
    std::optional<std::string> path = ProgramFilePath();
    if (!path) {
        return std::nullopt;
    }
    const auto slash = path->rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    // "/opt/tool" gives "/opt", and "/tool" gives "/".
    path->resize(slash == 0 ? 1 : slash);
    return path;
}

} // namespace ds
