#pragma once
// A file held open for reading pieces of it at given offsets. Packages keep their data file open
// this way for their whole life, so the entries read always belong to the file whose index was
// loaded, even when another process replaces the file meanwhile.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// Owns one open file descriptor; the file is closed with the reader.
class TFileReader final {
public:
    // Throws std::runtime_error "Cannot open file \"PATH\": REASON" (REASON the system's text)
    // when the file cannot be opened or is not a plain file.
    explicit TFileReader(std::string_view path);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    [[nodiscard]] const std::string& Path() const noexcept { return m_path; }
    // Size of the file as it is now.
    [[nodiscard]] std::uint64_t Size() const;
    // Up to length bytes from offset; fewer only at the end of the file. Throws
    // "Cannot read file \"PATH\": REASON" on a read error.
    [[nodiscard]] std::string ReadAt(std::uint64_t offset, std::uint64_t length) const;

private:
    std::string m_path;
    int m_fd = -1;
};

// At most maxBytes from the start of a file; throws like TFileReader.
[[nodiscard]] std::string ReadFilePrefix(std::string_view path, std::uint64_t maxBytes);

} // namespace ds
