#include "platform/file_reader.h"

#include "platform/fd_io_internal.h"
#include "platform/os_error_internal.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ds {

TFileReader::TFileReader(std::string_view path) : m_path(path) {
    // Without O_NONBLOCK opening a pipe waits for a writer; the type test below then refuses it.
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        throw std::runtime_error(OsErrorText("Cannot open file", path, errno));
    }
    struct stat st {};
    int err = 0;
    if (::fstat(m_fd, &st) != 0) {
        err = errno;
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        // A device or a pipe would block or never end.
        err = ENODEV;
    }
    if (err != 0) {
        ::close(m_fd);
        m_fd = -1;
        throw std::runtime_error(OsErrorText("Cannot open file", path, err));
    }
}

TFileReader::~TFileReader() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::uint64_t TFileReader::Size() const {
    return FdSize(m_fd, m_path);
}

std::string TFileReader::ReadAt(std::uint64_t offset, std::uint64_t length) const {
    return FdReadAt(m_fd, m_path, offset, length);
}

std::string ReadFilePrefix(std::string_view path, std::uint64_t maxBytes) {
    const TFileReader reader(path);
    return reader.ReadAt(0, maxBytes);
}

} // namespace ds
