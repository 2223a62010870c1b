// Feeds arbitrary bytes to the compiler-description reader: it may refuse them, never crash.
#include "template/compiler_desc.h"
#include "template/text_lines.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)ds::ReadCompilerDescription("fuzz.cmplr", "Cc", ds::SplitTextLines(text));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
