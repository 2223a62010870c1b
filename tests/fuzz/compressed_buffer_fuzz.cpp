// Feeds arbitrary bytes to the compressed-buffer reader (it must fail cleanly or decode to the
// stated size) and round-trips them through the coder (it must give them back unchanged).

#include "foundation/my_lzh.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        ds::TMyLZH lzh;
        lzh.AddInput(bytes);
        try {
            lzh.Decompress();
            (void)lzh.CheckCrc();
        } catch (const std::runtime_error&) {
            // Refusing damaged input is the expected outcome.
        }
    }
    ds::TMyLZH writer;
    writer.AddInput(bytes);
    writer.AppendCrc();
    writer.Compress();
    ds::TMyLZH reader;
    reader.AddInput(writer.Output());
    reader.Decompress();
    if (!reader.CheckCrc() || reader.Output() != bytes) {
        std::abort();
    }
    return 0;
}
