// Feeds arbitrary bytes to the allocation-list reader: a broken list gives what it can, never a
// crash or a hang.
#include "cpu/cdb_cache.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ds::ReadCdbTable(ds::SplitLines(text), "Davez");
    return 0;
}
