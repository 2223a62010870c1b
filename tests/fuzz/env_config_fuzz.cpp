// Feeds arbitrary bytes to the environment configuration reader as the main file and as an
// add-on file: it may refuse them, never crash.
#include "environment/env_config.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ds::TLines lines = ds::SplitLines(text);
    for (const std::string_view name : {"KS.cfg", "KS_ABC.cfg"}) {
        ds::ResetEnvironment();
        try {
            ds::ReadConfigLines(name, lines);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
