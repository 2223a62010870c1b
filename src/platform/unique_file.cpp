#include "platform/unique_file.h"

#include "platform/path_resolver.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ds {

std::optional<std::string> CreateUniqueFile(std::string_view nativeDir, std::string_view prefix) {
    // A prefix with a separator would place the file elsewhere.
    if (prefix.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string path(nativeDir.empty() ? std::string_view(".") : nativeDir);
    if (path.back() != '/') {
        path += '/';
    }
    path.append(prefix);
    path += "XXXXXX.tmp";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        return std::nullopt;
    }
    ::close(fd);
    NotePathWritten(path);
    return path;
}

bool WriteUniqueFile(const std::string& path, std::string_view bytes) {
    // No O_TRUNC on the empty file: truncating a file to nothing makes the file system write it
    // out when it is closed, and every compared temporary file would reach the disk only to be
    // deleted. A file that is not empty after all is emptied first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && (info.st_size == 0 || ::ftruncate(fd, 0) == 0);
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    return ::close(fd) == 0 && ok;
}

} // namespace ds
