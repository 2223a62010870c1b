#pragma once
// A file held open for reading and writing by one owner alone, for stores that grow at their end
// (the data file of a writable package): adding costs the size of what is added, not a rewrite
// of the whole file.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// Owns one open file descriptor with an exclusive lock; both go with the object. Errors are
// std::runtime_error "WHAT \"PATH\": REASON".
class TRandomAccessFile final {
public:
    // Opens the file for reading and writing, creating it when create is set and it is missing.
    // Throws "Cannot open file" when it cannot be opened or is not a plain file, and "Cannot
    // lock file" while another owner holds it.
    TRandomAccessFile(std::string_view path, bool create);
    ~TRandomAccessFile();
    TRandomAccessFile(const TRandomAccessFile&) = delete;
    TRandomAccessFile& operator=(const TRandomAccessFile&) = delete;

    [[nodiscard]] const std::string& Path() const noexcept { return m_path; }
    [[nodiscard]] std::uint64_t Size() const;
    // Up to length bytes from offset; fewer only at the end of the file.
    [[nodiscard]] std::string ReadAt(std::uint64_t offset, std::uint64_t length) const;
    // Writes the bytes after the current end and flushes them to the disk. On failure the file
    // is cut back to its old size before "Cannot write file" is thrown.
    void Append(std::string_view bytes);
    // Cuts the file to size bytes and flushes; throws "Cannot write file".
    void Truncate(std::uint64_t size);

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace ds
