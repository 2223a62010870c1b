/*
 * Packs and unpacks compressed buffers in memory, leaving the coding itself to LzhufEncode and
 * LzhufDecode. To pack, callers gather input, may seal it with AppendCrc, then call Compress; to
 * unpack, they load a packed buffer, call Decompress, then CheckCrc if a trailer was stored, and
 * take the result by range. Input accumulates until ClearInput, while Compress and Decompress each
 * begin by emptying the output.
 */
#include "foundation/my_lzh.h"

#include "foundation/lzhuf.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <stdexcept>

#include <zlib.h>

namespace ds {

constexpr std::string_view Magic = "KSlz";
constexpr std::size_t HeaderSize = 8;

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) noexcept {
    // zlib's crc32 runs over several words at once, more than twice as fast as our slicing
    // tables did; it inverts the value before and after, which our stored checksums never did.
    if (bytes.empty()) {
        // An empty view may carry a null pointer, for which zlib returns its own start value and
        // would lose crc.
        return crc;
    }
    // Both inversions cancel zlib's: for crc 0 this passes 0xffffffff, which zlib flips back to 0
    // before the first byte.
    const uLong folded = crc32_z(static_cast<uLong>(~crc),
                                 reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    return ~static_cast<std::uint32_t>(folded);
}

void AppendLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
    }
}

static std::uint32_t ReadLe32(std::string_view bytes) {
    std::uint32_t v = 0;
    // Needs at least four bytes. Going from the highest down, 05 01 00 00 gives 0x105, or 261; the
    // unsigned cast keeps bytes above 0x7f from sign-extending.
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
    // Checked before AddInput, so a short read leaves the input as it was.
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
    // Moved only once the bytes are in the input; if AddInput throws, the caller's position still
    // stands.
    position += wanted;
}

void TMyLZH::AppendCrc() {
    std::string trailer;
    // Covers everything gathered so far, so it belongs after the last input and before Compress.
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
    // Zero or a negative limit means the whole stated size. With 5000 stated, a limit of 100
    // decodes 100 bytes and 9000 still decodes 5000. The size check below sees the reduced figure.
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
    // The length test comes first because an empty output also has CRC 0, and the subtraction
    // below would wrap.
    if (m_output.size() < 4 || Crc32(m_output) != 0) {
        return false;
    }
    m_output.resize(m_output.size() - 4);
    return true;
}

void TMyLZH::SaveRangeToFile(std::string_view path, std::size_t start, std::size_t length) const {
    // Subtracting avoids the overflow that start + length could hit: with 10 bytes, start 8 and
    // length 3 fail as 3 > 2.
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
    // Stated sizes from 0x80000000 up turn negative here and so give false.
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
