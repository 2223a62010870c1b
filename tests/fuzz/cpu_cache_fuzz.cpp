// Feeds arbitrary bytes to the CPU cache reader: a broken cache file is ignored, never a crash.
#include "environment/catalogue.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/sectioned_text.h"
#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ds::TTempFolder roots("cpu-cache-fuzz");
    static const bool ready = [] {
        ds::InitDataRoots({ds::JoinPath(roots.Path(), "install"), ds::JoinPath(roots.Path(), "xdg"),
                           roots.Path()});
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ds::ReadCpuCache(ds::SplitLines(text), nullptr);
    return 0;
}
