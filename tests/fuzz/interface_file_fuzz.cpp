// Feeds arbitrary text to the interface file reader: it must read or refuse it with one of its
// messages, and end, whatever sections and counts the text holds.

#include "project/interface_registry.h"

#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ds::TLines lines =
        ds::SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const ds::TInterfaceFile file = ds::ParseInterfaceFile(lines, "TIMER\\Basic", "Fuzz.int");
        (void)file;
    } catch (const std::runtime_error&) {
        return 0;
    }
    return 0;
}
