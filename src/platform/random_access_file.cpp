/*
 * Keeps one regular file open under an exclusive lock for the life of the object. Everything goes
 * through the descriptor taken in the constructor, and writes name their offset. Append takes the
 * end from Size, writes there and flushes; a failure on the way cuts the file back to where it
 * started.
 */
#include "platform/random_access_file.h"

#include "platform/fd_io_internal.h"
#include "platform/os_error_internal.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ds {

TRandomAccessFile::TRandomAccessFile(std::string_view path, bool create) : m_path(path) {
    const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    m_fd = ::open(m_path.c_str(), flags, 0666);
    if (m_fd < 0) {
        throw std::runtime_error(OsErrorText("Cannot open file", path, errno));
    }
    // The lock is tried last and without waiting. It belongs to this open of the file, so a second
    // object on the same file is refused even within one process.
    struct stat st {};
    std::string what = "Cannot open file";
    int err = 0;
    if (::fstat(m_fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    } else if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // A second writer would append over the first one's bytes.
        err = errno;
        what = "Cannot lock file";
    }
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    if (err != 0) {
        ::close(m_fd);
        m_fd = -1;
        throw std::runtime_error(OsErrorText(what, path, err));
    }
}

TRandomAccessFile::~TRandomAccessFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::uint64_t TRandomAccessFile::Size() const {
    return FdSize(m_fd, m_path);
}

std::string TRandomAccessFile::ReadAt(std::uint64_t offset, std::uint64_t length) const {
    return FdReadAt(m_fd, m_path, offset, length);
}

void TRandomAccessFile::Append(std::string_view bytes) {
    const std::uint64_t start = Size();
    std::uint64_t at = start;
    int err = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno.
            err = n < 0 ? errno : EIO;
            break;
        }
        // After 60 of 100 bytes the next round writes the other 40 at start + 60.
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    if (err == 0 && ::fsync(m_fd) != 0) {
        err = errno;
    }
    if (err != 0) {
        // What was written of the new bytes belongs to nothing; the old content stays whole.
        (void)::ftruncate(m_fd, static_cast<off_t>(start));
        throw std::runtime_error(OsErrorText("Cannot write file", m_path, err));
    }
}

void TRandomAccessFile::Truncate(std::uint64_t size) {
    // A size past the end would lengthen the file with zero bytes.
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || ::fsync(m_fd) != 0) {
        throw std::runtime_error(OsErrorText("Cannot write file", m_path, errno));
    }
}

} // namespace ds
