#pragma once
// Pictures read from bitmap files: the small reader of the data-file layer for uncompressed
// Windows bitmaps (1, 4, 8, 24 and 32 bits per pixel). Any other file, or a header whose sizes
// do not fit the file, gives no picture.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ds {

// A picture: rows from top to bottom, pixels left to right, each 0x00RRGGBB.
struct TBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    [[nodiscard]] std::uint32_t Pixel(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
};

// The picture of the bytes of a bitmap file; nullopt for anything the reader does not take.
[[nodiscard]] std::optional<TBitmap> DecodeBitmap(std::string_view bytes);
// The picture of a bitmap file (a native path); nullopt when it cannot be read or decoded.
[[nodiscard]] std::optional<TBitmap> LoadBitmapFromFile(std::string_view nativePath);

// Whether the bytes are a whole PNG file as far as can be told without decompressing it: the
// signature, a sound header chunk first (sizes, depth and colour type), chunks that fit the file
// with matching checksums on the critical ones, image data, and the end chunk. A picture that
// passes may still fail to decode (broken compressed data); one that fails never decodes.
[[nodiscard]] bool LooksLikePng(std::string_view bytes) noexcept;

} // namespace ds
