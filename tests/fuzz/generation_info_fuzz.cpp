// Feeds arbitrary bytes to the generation-information reader: it may refuse them, never crash.
#include "environment/generation_info.h"
#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ds::TLines lines = ds::SplitLines(text);
    auto sts = ds::NewStatusRecord();
    sts->ProjectDir = "/nonexistent-project/";
    ds::TGenerationContents gen;
    int cursor = 0;
    // Only std::runtime_error counts as a refusal; an exception of another type escapes and ends
    // the run as a crash.
    try {
        ds::ReadGenerationInfo(lines, cursor, *sts, gen);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
