#include "platform/file_reader.h"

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
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        throw std::runtime_error(OsErrorText("Cannot read file", m_path, errno));
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::string TFileReader::ReadAt(std::uint64_t offset, std::uint64_t length) const {
    // Never allocate more than the file can give, whatever the caller asks for.
    const std::uint64_t size = Size();
    if (offset >= size) {
        return {};
    }
    if (length > size - offset) {
        length = size - offset;
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::runtime_error(OsErrorText("Cannot read file", m_path, errno));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

std::string ReadFilePrefix(std::string_view path, std::uint64_t maxBytes) {
    const TFileReader reader(path);
    return reader.ReadAt(0, maxBytes);
}

} // namespace ds
