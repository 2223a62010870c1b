// Feeds arbitrary bytes as a previous derivatives index: its user lines are kept, never a crash.
#include "environment/supported_derivatives.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ds::TLines tail = ds::ExtractDerivativesUserLines(ds::SplitLines(text));
    (void)ds::BuildSupportedDerivatives(tail);
    (void)ds::XmlAttributeText(text);
    return 0;
}
