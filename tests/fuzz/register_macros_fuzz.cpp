// Feeds arbitrary template text lines to the register-access rewrite and the initialisation
// include recogniser: lines may be anything, the rewrite must never crash or loop.
#include "template/register_macros.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    ds::TManifestConstList run;
    const ds::TRegisterRewriteContext ctx{"B", &run, nullptr};
    ds::RewriteRegisterMacro(line, ctx);
    if (const auto inc = ds::MatchRegisterInclude(line)) {
        std::vector<std::string> out;
        (void)ds::CollectRegisterInit(out, *inc, {"A", "1", "2", "3", "4"}, true);
    }
    return 0;
}
