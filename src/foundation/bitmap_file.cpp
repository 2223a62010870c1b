/*
 * Decodes uncompressed BMP data into rows of 0x00RRGGBB pixels, top row first, and separately
 * tells whether bytes have the structure of a PNG without decoding its picture. LoadBitmapFromFile
 * reads a file whole and hands it to DecodeBitmap, which gets its fields from ReadHeader and then
 * checks pixel count, palette and pixel area in turn. The small byte readers do no bounds checks,
 * so each size check must stay ahead of the reads it covers. Malformed input gives an empty result
 * or false.
 */
#include "foundation/bitmap_file.h"

#include "foundation/my_lzh.h"
#include "platform/file_reader.h"

#include <stdexcept>

namespace ds {

namespace {

constexpr std::size_t FileHeaderSize = 14;
// This is the least size accepted. A longer info header passes, and its extra bytes are skipped
// because the palette is located by the stored size.
constexpr std::uint32_t InfoHeaderSize = 40;
// A picture never needs more pixels than this; a header asking for more is refused before
// anything is allocated.
constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 26;
// Bitmap files are small pictures; a larger file is not read whole.
constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 28;

// Reads least significant byte first, so 36 00 00 00 in hex gives 54. Going through unsigned char
// stops bytes from 0x80 up from being sign-extended over the higher ones.
std::uint32_t U32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t U16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

// Blue, green and red bytes of a palette entry or a pixel as 0x00RRGGBB.
std::uint32_t Rgb(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Byte(bytes, at + 2)) << 16 |
           static_cast<std::uint32_t>(Byte(bytes, at + 1)) << 8 | Byte(bytes, at);
}

struct THeader {
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t colorsUsed = 0;
};

std::optional<THeader> ReadHeader(std::string_view bytes) {
    // These 54 bytes cover every fixed offset read below, the last being the four bytes at 46.
    if (bytes.size() < FileHeaderSize + InfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
        return std::nullopt;
    }
    THeader header;
    header.pixelOffset = U32(bytes, 10);
    header.infoSize = U32(bytes, 14);
    header.width = static_cast<std::int32_t>(U32(bytes, 18));
    // The sign matters: a negative height marks a picture stored top row first.
    header.height = static_cast<std::int32_t>(U32(bytes, 22));
    header.bitCount = U16(bytes, 28);
    header.colorsUsed = U32(bytes, 46);
    const std::uint16_t planes = U16(bytes, 26);
    const std::uint32_t compression = U32(bytes, 30);
    const bool knownDepth = header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 ||
                            header.bitCount == 24 || header.bitCount == 32;
    // The subtraction cannot wrap, because the size test above guarantees more than 14 bytes.
    // INT32_MIN is refused since it has no positive 32-bit counterpart.
    if (header.infoSize < InfoHeaderSize || header.infoSize > bytes.size() - FileHeaderSize ||
        planes != 1 || compression != 0 || !knownDepth || header.width <= 0 || header.height == 0 ||
        header.height == INT32_MIN) {
        return std::nullopt;
    }
    return header;
}

} // namespace

std::optional<TBitmap> DecodeBitmap(std::string_view bytes) {
    const std::optional<THeader> header = ReadHeader(bytes);
    if (!header.has_value()) {
        return std::nullopt;
    }
    const bool topDown = header->height < 0;
    const std::uint64_t width = static_cast<std::uint64_t>(header->width);
    // The negation is done in 64 bits, and both factors stay below 2^31, so the product tested
    // next cannot overflow.
    const std::uint64_t height = static_cast<std::uint64_t>(
        topDown ? -static_cast<std::int64_t>(header->height) : header->height);
    if (width * height > MaxPixels) {
        return std::nullopt;
    }
    // The palette of the indexed depths follows the info header.
    std::vector<std::uint32_t> palette;
    if (header->bitCount <= 8) {
        const std::uint32_t maxColors = 1U << header->bitCount;
        // Zero stands for the full palette of the depth, for example 16 entries at 4 bits.
        const std::uint32_t colors = header->colorsUsed == 0 ? maxColors : header->colorsUsed;
        const std::uint64_t paletteAt = FileHeaderSize + header->infoSize;
        if (colors > maxColors || paletteAt + std::uint64_t{colors} * 4 > bytes.size()) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < colors; ++i) {
            palette.push_back(Rgb(bytes, static_cast<std::size_t>(paletteAt + i * 4)));
        }
    }
    // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, which round up to 4
    // units or 16 bytes.
    const std::uint64_t stride = (width * header->bitCount + 31) / 32 * 4;
    // The pixels must start after both headers, and all rows must fit with their padding, which
    // lets the loops below read without further checks.
    if (header->pixelOffset < FileHeaderSize + header->infoSize ||
        header->pixelOffset + stride * height > bytes.size()) {
        return std::nullopt;
    }
    TBitmap bitmap;
    bitmap.Width = static_cast<int>(width);
    bitmap.Height = static_cast<int>(height);
    bitmap.Pixels.resize(static_cast<std::size_t>(width * height));
    for (std::uint64_t row = 0; row < height; ++row) {
        // Bottom-up files hold the last row first: with a height of 3, output row 0 comes from
        // file row 2.
        const std::uint64_t fileRow = topDown ? row : height - 1 - row;
        const std::size_t rowAt = static_cast<std::size_t>(header->pixelOffset + fileRow * stride);
        for (std::uint64_t x = 0; x < width; ++x) {
            std::uint32_t colour = 0;
            if (header->bitCount >= 24) {
                // Pixel 3 starts at byte 9 at 24 bits and at byte 12 at 32 bits, where the fourth
                // byte of each pixel is ignored.
                colour = Rgb(bytes, rowAt + static_cast<std::size_t>(x * header->bitCount / 8));
            } else {
                const std::uint64_t bit = x * header->bitCount;
                const std::uint8_t packed = Byte(bytes, rowAt + static_cast<std::size_t>(bit / 8));
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and
                // x = 1 gives shift 0; at 8 bits the shift is 0 throughout.
                const unsigned shift = 8 - header->bitCount - static_cast<unsigned>(bit % 8);
                const unsigned index = (packed >> shift) & ((1U << header->bitCount) - 1);
                // An index past the palette shows black rather than reading outside it.
                colour = index < palette.size() ? palette[index] : 0;
            }
            bitmap.Pixels[static_cast<std::size_t>(row * width + x)] = colour;
        }
    }
    return bitmap;
}

std::optional<TBitmap> LoadBitmapFromFile(std::string_view nativePath) {
    try {
        const TFileReader reader(nativePath);
        const std::uint64_t size = reader.Size();
        if (size > MaxFileBytes) {
            return std::nullopt;
        }
        return DecodeBitmap(reader.ReadAt(0, size));
    } catch (const std::runtime_error&) {
        // An unreadable file is no picture; the item that asked reports it as such.
        return std::nullopt;
    }
}

namespace {

// PNG stores numbers most significant byte first, the reverse of U32.
std::uint32_t PngBe32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The bit depths PNG allows for each colour type.
bool PngDepthFits(unsigned colourType, unsigned depth) {
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// Reads up to data[12], so the caller must have made sure that the body has 13 bytes. Compression
// and filter method must be 0, and interlace 0 or 1.
bool PngHeaderSound(std::string_view data) {
    const std::uint32_t width = PngBe32(data, 0);
    const std::uint32_t height = PngBe32(data, 4);
    const auto depth = static_cast<unsigned char>(data[8]);
    const auto colourType = static_cast<unsigned char>(data[9]);
    return width > 0 && height > 0 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu &&
           PngDepthFits(colourType, depth) && data[10] == 0 && data[11] == 0 &&
           (data[12] == 0 || data[12] == 1);
}

} // namespace

bool LooksLikePng(std::string_view bytes) noexcept {
    constexpr std::string_view Signature = "\x89PNG\r\n\x1a\n";
    // substr shortens its count at the end of the input, so input shorter than the signature just
    // compares unequal.
    if (bytes.substr(0, Signature.size()) != Signature) {
        return false;
    }
    std::size_t at = Signature.size();
    bool first = true;
    bool data = false;
    // Twelve bytes are the smallest chunk: length, type and checksum around an empty body. The
    // position never passes the end, so the subtraction cannot wrap.
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = PngBe32(bytes, at);
        // Comparing with what remains, instead of adding the length to the position, avoids
        // overflow on a huge length.
        if (length > bytes.size() - at - 12) {
            return false;
        }
        const std::string_view type = bytes.substr(at + 4, 4);
        const std::string_view body = bytes.substr(at + 8, length);
        // A decoder stops at a bad checksum on a critical chunk (upper-case first letter) and
        // passes over one on an ancillary chunk.
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        // The checksum covers the type and the body but not the length field, and is stored right
        // after the body.
        if (critical && ~Crc32(bytes.substr(at + 4, 4 + std::size_t{length}), 0xFFFFFFFFu) !=
                            PngBe32(bytes, at + 8 + length)) {
            return false;
        }
        // IHDR must be the first chunk and may not appear again. The length test comes before
        // PngHeaderSound, which relies on it.
        if (first != (type == "IHDR") || (first && (length != 13 || !PngHeaderSound(body)))) {
            return false;
        }
        // The result is settled here: at least one IDAT must have been seen, and bytes after IEND
        // are not looked at.
        if (type == "IEND") {
            return data;
        }
        data = data || type == "IDAT";
        first = false;
        // An IHDR chunk takes 12 + 13 = 25 bytes, so the second chunk starts at 33.
        at += 12 + std::size_t{length};
    }
    // The bytes ran out before an IEND, as in a file that was cut short.
    return false;
}

} // namespace ds
