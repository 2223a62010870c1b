/*
 * Checks the decoding of uncompressed bitmap files and the test that tells a whole PNG from a
 * damaged one, on images built byte by byte in memory. MakeBmp lays out headers, palette and
 * padded rows from its arguments, so a table row can describe a good file or spoil a single field.
 * PngChunk and PngHeader do the same for PNG with matching checksums, after which single bytes are
 * flipped to break them. One test reads through real paths in a test folder.
 */
#include "foundation/bitmap_file.h"

#include "foundation/my_lzh.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// Bitmap headers are little-endian, so the lowest byte goes first: 54 becomes the bytes 36 00 00
// 00 in hex.
void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// A bitmap file: the rows are given as stored (bottom row first unless height < 0), each padded
// here to whole 32-bit words.
std::string MakeBmp(std::int32_t width, std::int32_t height, std::uint16_t bits,
                    const std::vector<std::uint32_t>& palette, const std::vector<std::string>& rows,
                    std::uint32_t compression = 0) {
    std::string pixels;
    // Rounds the row's bits up to whole 32-bit words: 2 pixels of 24 bits are 48 bits, (48 + 31) /
    // 32 = 2 words, 8 bytes. The width is widened before the multiplication so that the huge width
    // used below does not overflow.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    for (std::string row : rows) {
        row.resize(stride, '\0');
        pixels += row;
    }
    // The pixels follow a 14-byte file header, a 40-byte info header and 4 bytes for each palette
    // entry: 54 without a palette, 62 with two colours.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
    std::string out = "BM";
    Put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    // The cast keeps the bits of a negative height, so -2 is stored as FFFFFFFE and marks a
    // top-down image.
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, compression);
    Put32(out, static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, static_cast<std::uint32_t>(palette.size()));
    Put32(out, 0);
    for (std::uint32_t colour : palette) {
        Put32(out, colour);
    }
    return out + pixels;
}

// Bytes are appended one at a time because a string made from a plain literal would end at the
// first zero byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

TEST(BitmapFile, DecodesEveryUncompressedDepth) {
    struct TRow {
        const char* name;
        std::string file;
        std::vector<std::uint32_t> pixels; // top row first
    };
    const std::vector<std::uint32_t> mono = {0x000000, 0xFFFFFF};
    // Stored pixels are blue, green, red, while the result is 0xRRGGBB: 10, 20, 30 gives 0x1E140A.
    // Packed depths start at the high end of a byte, so 0x55 yields 0, 1, 0, 1 and so on, and 0x21
    // yields index 2, then 1.
    const TRow rows[] = {
        {"bits_24_bottom_up",
         MakeBmp(2, 2, 24, {}, {Bytes({0, 0, 255, 0, 255, 0}), Bytes({255, 0, 0, 255, 255, 255})}),
         {0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}},
        {"bits_24_top_down",
         MakeBmp(1, -2, 24, {}, {Bytes({1, 2, 3}), Bytes({4, 5, 6})}),
         {0x030201, 0x060504}},
        {"bits_32", MakeBmp(1, 1, 32, {}, {Bytes({10, 20, 30, 0})}), {0x1E140A}},
        {"bits_1",
         MakeBmp(9, 1, 1, mono, {Bytes({0x55, 0x80})}),
         {0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}},
        {"bits_4",
         MakeBmp(3, 1, 4, {0x112233, 0x445566, 0x778899}, {Bytes({0x21, 0x00})}),
         {0x778899, 0x445566, 0x112233}},
        {"bits_8_index_past_palette_is_black",
         MakeBmp(2, 1, 8, {0xABCDEF}, {Bytes({0, 7})}),
         {0xABCDEF, 0}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto bitmap = DecodeBitmap(row.file);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->Pixels, row.pixels);
    }
}

TEST(BitmapFile, RefusesWhatItDoesNotRead) {
    // Four rows of 12 zero bytes after 54 header bytes make 102 bytes; dropping one leaves the
    // last row short.
    std::string truncated = MakeBmp(4, 4, 24, {}, {"", "", "", ""});
    truncated.resize(truncated.size() - 1);
    std::string bigOffset = MakeBmp(1, 1, 24, {}, {"abc"});
    // Byte 10 is the low byte of the pixel offset, after 2 bytes of magic, 4 of size and 4
    // reserved. It turns 54 into 255 in a file of 58 bytes.
    bigOffset[10] = static_cast<char>(0xFF);
    std::string badMagic = MakeBmp(1, 1, 24, {}, {"abc"});
    badMagic[0] = 'P';
    struct TRow {
        const char* name;
        std::string file;
    };
    // The last row is a bare 54-byte header claiming 2147483647 by 2147483647 pixels, so the
    // claimed sizes have to be refused before they are used.
    const TRow rows[] = {
        {"empty", ""},
        {"bad_magic", badMagic},
        {"compressed", MakeBmp(1, 1, 8, {0}, {"a"}, 1)},
        {"sixteen_bits", MakeBmp(1, 1, 16, {}, {"ab"})},
        {"zero_width", MakeBmp(0, 1, 24, {}, {""})},
        {"pixels_past_the_end", truncated},
        {"offset_past_the_end", bigOffset},
        {"palette_larger_than_depth", MakeBmp(1, 1, 1, {0, 1, 2}, {"a"})},
        {"huge_header_sizes", MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 32, {}, {})},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(DecodeBitmap(row.file).has_value());
    }
}

TEST(BitmapFile, LoadsFromAFileAndGivesNothingForOtherPaths) {
    const test::TTestFolder folder;
    folder.Write("Pic.bmp", MakeBmp(1, 1, 24, {}, {Bytes({0, 0, 255})}));
    const auto bitmap = LoadBitmapFromFile(folder.File("Pic.bmp"));
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->Pixel(0, 0), 0xFF0000U);
    // A missing file and a folder both give an empty result, not an exception.
    EXPECT_FALSE(LoadBitmapFromFile(folder.File("None.bmp")).has_value());
    EXPECT_FALSE(LoadBitmapFromFile(folder.Path()).has_value());
}

void PutBe32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// A PNG chunk: length, type, data and the checksum of type and data.
std::string PngChunk(std::string_view type, std::string_view data) {
    std::string out;
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type) + std::string(data);
    out += body;
    // Crc32 is started with all bits set and its result is inverted here, as the PNG checksum
    // requires.
    PutBe32(out, ~Crc32(body, 0xFFFFFFFFu));
    return out;
}

// The header chunk's data: 1 x 1 pixels of that depth and colour type.
std::string PngHeader(char depth, char colourType, char width = 1) {
    // The lengths are spelled out because the literals hold zero bytes. Width is the last byte of
    // a big-endian number and height is fixed at 1; with the three closing zeros the data is the
    // 13 bytes a header must have.
    return std::string("\0\0\0", 3) + width + std::string("\0\0\0\1", 4) + depth + colourType +
           std::string(3, '\0');
}

TEST(BitmapFile, TellsAWholePngFromABrokenOne) {
    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::string header = PngChunk("IHDR", PngHeader(8, 6));
    const std::string data = PngChunk("IDAT", "compressed pixels");
    const std::string end = PngChunk("IEND", "");
    const std::string whole = signature + header + data + end;
    std::string badData = whole;
    // A chunk opens with 4 bytes of length and 4 of type, so offset 10 is the third data byte. The
    // stored checksum no longer fits.
    badData[signature.size() + header.size() + 10] ^= 1; // inside the image data
    std::string badText = signature + header + PngChunk("tEXt", "Comment") + data + end;
    badText[signature.size() + header.size() + 9] ^= 1;
    // The image data is not a real compressed stream and still passes, so only the structure is
    // judged: signature, chunk order, lengths, checksums and header values. Depth 4 does not go
    // with colour type 2, and 5 is not a PNG colour type.
    const struct {
        std::string bytes;
        bool whole;
    } cases[] = {
        {whole, true},
        {whole + "trailing bytes after the end", true},
        // A decoder passes over an ancillary chunk with a bad checksum.
        {badText, true},
        {signature + header + data + data + end, true},
        {signature + PngChunk("IHDR", PngHeader(16, 2)) + data + end, true},
        {"", false},
        {signature, false},
        {"\x89PNG but nothing after it", false},
        {whole.substr(0, whole.size() - 1), false},
        {badData, false},
        {signature + data + header + end, false},
        {signature + header + end, false},
        {signature + header + data, false},
        {signature + PngChunk("IHDR", PngHeader(8, 6, 0)) + data + end, false},
        {signature + PngChunk("IHDR", PngHeader(4, 2)) + data + end, false},
        {signature + PngChunk("IHDR", PngHeader(8, 5)) + data + end, false},
        {signature + PngChunk("IHDR", PngHeader(8, 6) + "x") + data + end, false},
        // A length that runs past the file.
        {signature + header + "\x7f\xff\xff\xff" + "IDAT" + end, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LooksLikePng(cases[i].bytes), cases[i].whole);
    }
}

} // namespace
} // namespace ds
