#include "platform/unique_file.h"

#include <cstdlib>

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
    return path;
}

} // namespace ds
