#include "foundation/my_lzh.h"

#include "foundation/lzhuf.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <stdexcept>

namespace ds {

constexpr std::string_view Magic = "KSlz";
constexpr std::size_t HeaderSize = 8;

// Slicing by sixteen: table k gives the CRC of a byte followed by k zero bytes, so sixteen bytes
// are folded with independent look-ups instead of sixteen dependent ones. The result is the
// same as one byte at a time.
static constexpr std::array<std::array<std::uint32_t, 256>, 16> MakeCrcTables() {
    std::array<std::array<std::uint32_t, 256>, 16> tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < 16; ++k) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            const std::uint32_t c = tables[k - 1][n];
            tables[k][n] = tables[0][c & 0xffu] ^ (c >> 8);
        }
    }
    return tables;
}

static constexpr std::array<std::array<std::uint32_t, 256>, 16> CrcTables = MakeCrcTables();

static std::uint32_t Le32At(const unsigned char* p) noexcept {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// The look-ups of the four bytes of word, the first of them in table first.
static std::uint32_t Fold(std::uint32_t word, std::size_t first) noexcept {
    const auto& t = CrcTables;
    return t[first][word & 0xffu] ^ t[first - 1][(word >> 8) & 0xffu] ^
           t[first - 2][(word >> 16) & 0xffu] ^ t[first - 3][word >> 24];
}

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    for (; n >= 16; n -= 16, p += 16) {
        crc = Fold(crc ^ Le32At(p), 15) ^ Fold(Le32At(p + 4), 11) ^ Fold(Le32At(p + 8), 7) ^
              Fold(Le32At(p + 12), 3);
    }
    for (; n > 0; --n, ++p) {
        crc = CrcTables[0][(crc ^ *p) & 0xffu] ^ (crc >> 8);
    }
    return crc;
}

static void AppendLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
    }
}

static std::uint32_t ReadLe32(std::string_view bytes) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[std::size_t(i)]);
    }
    return v;
}

[[noreturn]] static void ThrowLowMemory() {
    throw std::runtime_error("low memory");
}

void TMyLZH::ClearInput() noexcept {
    m_input.clear();
    m_input.shrink_to_fit();
}

void TMyLZH::ClearOutput() noexcept {
    m_output.clear();
    m_output.shrink_to_fit();
}

void TMyLZH::AddInput(std::string_view bytes) {
    try {
        m_input.append(bytes);
    } catch (const std::bad_alloc&) {
        ThrowLowMemory();
    } catch (const std::length_error&) {
        ThrowLowMemory();
    }
}

void TMyLZH::LoadFromFile(std::string_view path, std::int64_t limit) {
    const TFileReader file(path);
    const std::uint64_t size = file.Size();
    const std::uint64_t wanted =
        limit < 0 ? size : std::min<std::uint64_t>(size, static_cast<std::uint64_t>(limit));
    const std::string bytes = file.ReadAt(0, wanted);
    if (bytes.size() != wanted) {
        throw std::runtime_error("error during read");
    }
    AddInput(bytes);
}

void TMyLZH::AppendStream(std::string_view stream, std::size_t& position, std::int64_t limit) {
    if (position > stream.size()) {
        throw std::runtime_error("error during read");
    }
    const std::size_t rest = stream.size() - position;
    const std::size_t wanted =
        limit < 0 ? rest : std::min<std::size_t>(rest, static_cast<std::uint64_t>(limit));
    AddInput(stream.substr(position, wanted));
    position += wanted;
}

void TMyLZH::AppendCrc() {
    std::string trailer;
    AppendLe32(trailer, Crc32(m_input));
    AddInput(trailer);
}

void TMyLZH::Compress() {
    // The header states the plain size in 32 bits; larger inputs cannot be stored.
    if (m_input.size() > 0xffffffffu) {
        throw std::runtime_error("too long");
    }
    ClearOutput();
    try {
        m_output.append(Magic);
        AppendLe32(m_output, static_cast<std::uint32_t>(m_input.size()));
        LzhufEncode(m_input, m_output);
    } catch (const std::bad_alloc&) {
        ThrowLowMemory();
    }
}

void TMyLZH::Decompress(std::int64_t limit) {
    ClearOutput();
    const std::string_view in(m_input);
    if (in.size() < HeaderSize || in.substr(0, Magic.size()) != Magic) {
        throw std::runtime_error("bad identification");
    }
    std::size_t size = ReadLe32(in.substr(4, 4));
    if (limit > 0 && static_cast<std::uint64_t>(limit) < size) {
        size = static_cast<std::size_t>(limit);
    }
    const std::string_view stream = in.substr(HeaderSize);
    // A damaged header must not make us allocate gigabytes for a stream of a few bytes.
    if (size > LzhufMaxPlainSize(stream.size())) {
        throw std::runtime_error("Compressed data are corrupted, bad size");
    }
    try {
        LzhufDecode(stream, size, m_output);
    } catch (const std::bad_alloc&) {
        ClearOutput();
        ThrowLowMemory();
    }
}

bool TMyLZH::CheckCrc() {
    if (m_output.size() < 4 || Crc32(m_output) != 0) {
        return false;
    }
    m_output.resize(m_output.size() - 4);
    return true;
}

void TMyLZH::SaveRangeToFile(std::string_view path, std::size_t start, std::size_t length) const {
    if (start > m_output.size() || length > m_output.size() - start) {
        throw std::runtime_error("size out of length");
    }
    if (length == 0) {
        return;
    }
    try {
        WriteFileAtomic(path, std::string_view(m_output).substr(start, length));
    } catch (const std::runtime_error&) {
        throw std::runtime_error("error during write");
    }
}

std::string TMyLZH::ReadOutput(std::size_t start, std::size_t length) const {
    if (start > m_output.size() || length > m_output.size() - start) {
        throw std::runtime_error("too long");
    }
    return m_output.substr(start, length);
}

bool IsCompressedBuffer(std::string_view bytes, std::uint64_t totalSize) noexcept {
    if (totalSize <= HeaderSize || bytes.size() < HeaderSize || bytes.substr(0, 4) != Magic) {
        return false;
    }
    return static_cast<std::int32_t>(ReadLe32(bytes.substr(4, 4))) > 0;
}

bool IsCompressedFile(std::string_view path) noexcept {
    try {
        const TFileReader file(path);
        return IsCompressedBuffer(file.ReadAt(0, HeaderSize), file.Size());
    } catch (const std::exception&) {
        // Unreadable means "not a compressed buffer" here; the caller only asks what it is.
        return false;
    }
}

} // namespace ds
