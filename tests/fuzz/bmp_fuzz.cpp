// Feeds arbitrary bytes to the bitmap reader: it must refuse or decode without reading outside
// the input, whatever the header claims.

#include "foundation/bitmap_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bitmap =
        ds::DecodeBitmap(std::string_view(reinterpret_cast<const char*>(data), size));
    if (bitmap.has_value() && !bitmap->Pixels.empty()) {
        volatile std::uint32_t last = bitmap->Pixels.back();
        (void)last;
    }
    return 0;
}
