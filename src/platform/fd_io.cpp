/*
 * Reads byte ranges with pread, which leaves the descriptor's file position alone, after cutting
 * the request to the size fstat reports.
 */
#include "platform/fd_io_internal.h"

#include "platform/os_error_internal.h"

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace ds {

std::uint64_t FdSize(int fd, std::string_view path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw std::runtime_error(OsErrorText("Cannot read file", path, errno));
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::string FdReadAt(int fd, std::string_view path, std::uint64_t offset, std::uint64_t length) {
    // Never allocate more than the file can give, whatever the caller asks for.
    const std::uint64_t size = FdSize(fd, path);
    if (offset >= size) {
        return {};
    }
    // Subtracting cannot wrap here, while offset + length could; size 10, offset 8 and length 5
    // leave 2 bytes.
    if (length > size - offset) {
        length = size - offset;
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        // A signal interrupted the call before it read anything, so the same range is requested
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::runtime_error(OsErrorText("Cannot read file", path, errno));
        }
        // The file can shrink after its size was taken; the resize below then drops the unfilled
        // tail.
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

} // namespace ds
