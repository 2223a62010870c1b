#pragma once
// The LZHUF codec: LZSS over a 4096-byte ring with adaptive Huffman coding of literals and match
// lengths. Compressed buffers and update packages store their data in this stream, so its
// parameters are fixed: changing any of them makes existing buffers unreadable.

#include <cstddef>
#include <string>
#include <string_view>

namespace ds {

// Appends the LZHUF stream of plain to out. An empty plain gives no bytes at all.
void LzhufEncode(std::string_view plain, std::string& out);

// Appends exactly plainSize decoded bytes to out. A stream that ends early is read on as zero
// bits, so a damaged stream still yields plainSize bytes (the caller's CRC check catches it);
// the caller bounds plainSize before calling (see LzhufMaxPlainSize).
void LzhufDecode(std::string_view stream, std::size_t plainSize, std::string& out);

// The most plain bytes a stream of streamSize bytes can hold: a match codes at most 60 bytes in
// no fewer than 10 bits (one bit of symbol, nine of position). Larger stated sizes are damage.
[[nodiscard]] constexpr std::size_t LzhufMaxPlainSize(std::size_t streamSize) noexcept {
    return streamSize * 48 + 64;
}

} // namespace ds
