#pragma once
// Compressed buffers: the magic "KSlz", the plain size as 32-bit little-endian and the LZHUF
// stream of the plain bytes. Plain data usually end in a CRC-32 trailer that is appended before
// compression and checked after decompression. Update packages are stored in this form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// The reflected CRC-32 with the polynomial 0xEDB88320, starting from crc, with no final
// inversion: "abc" gives 0xCA6598D0, and the CRC over data followed by their little-endian CRC
// is 0. (The usual library crc32 inverts before and after and gives other values.)
[[nodiscard]] std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0) noexcept;

// Appends v as four bytes, the lowest first: the byte order of the compressed buffers and of the
// update packages around them.
void AppendLe32(std::string& out, std::uint32_t v);

// An input buffer that callers fill and an output buffer that Compress and Decompress fill.
// Errors are std::runtime_error with the texts "low memory", "error during read", "error during
// write", "size out of length", "too long" and "bad identification".
class TMyLZH final {
public:
    void ClearInput() noexcept;
    void ClearOutput() noexcept;
    void AddInput(std::string_view bytes);
    // Appends the file's bytes, at most limit of them (a negative limit reads all).
    void LoadFromFile(std::string_view path, std::int64_t limit = -1);
    // Appends the rest of a stream (bytes held in memory) from position, at most limit bytes
    // (a negative limit reads all), and moves position past them. A position beyond the end of
    // the stream raises "error during read".
    void AppendStream(std::string_view stream, std::size_t& position, std::int64_t limit = -1);
    // Appends the CRC-32 of the whole input, little-endian.
    void AppendCrc();
    // The output becomes the compressed buffer of the whole input.
    void Compress();
    // The output becomes the plain bytes of the compressed buffer in the input: the size stated
    // in its header, or limit when limit is positive and smaller. A stated size that the stream
    // cannot hold is refused before anything is allocated.
    void Decompress(std::int64_t limit = 0);
    // True when the CRC-32 over the whole output is 0; the trailer is then dropped from the
    // output. False leaves the output as it is (the data are damaged).
    [[nodiscard]] bool CheckCrc();
    // Writes output bytes [start, start + length) to a file, replacing it whole; a length of 0
    // writes nothing and creates no file.
    void SaveRangeToFile(std::string_view path, std::size_t start, std::size_t length) const;
    // Output bytes [start, start + length); "too long" when the range leaves the output.
    [[nodiscard]] std::string ReadOutput(std::size_t start, std::size_t length) const;

    [[nodiscard]] const std::string& Input() const noexcept { return m_input; }
    [[nodiscard]] const std::string& Output() const noexcept { return m_output; }

private:
    std::string m_input;
    std::string m_output;
};

// True when the file can be read, is longer than 8 bytes, starts with "KSlz" and states a plain
// size above 0 (read as signed 32-bit). Never throws.
[[nodiscard]] bool IsCompressedFile(std::string_view path) noexcept;

// The same test on bytes already read (at least the first 8 bytes and the whole length).
[[nodiscard]] bool IsCompressedBuffer(std::string_view bytes, std::uint64_t totalSize) noexcept;

} // namespace ds
