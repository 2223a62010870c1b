/*
 * Takes the folder from XDG_RUNTIME_DIR and checks it on disk before answering it.
 */
#include "platform/runtime_dir.h"

#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ds {

std::optional<std::string> PrivateRuntimeDir() {
    std::optional<std::string> dir = GetEnv("XDG_RUNTIME_DIR");
    if (!dir || dir->empty() || dir->front() != '/') {
        return std::nullopt;
    }
    // Must come before lstat, which would follow a link whose name ends in "/". A lone "/" stays.
    while (dir->size() > 1 && dir->back() == '/') {
        dir->pop_back();
    }
    struct stat st {};
    if (::lstat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return std::nullopt;
    }
    return dir;
}

} // namespace ds
