// Feeds arbitrary bytes to the package index reader and the update package splitter. Both must
// either refuse the input cleanly or give entries that lie inside the data file and names that
// stay below the package folder.

#include "foundation/file_pak.h"
#include "platform/path_resolver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

static void CheckIndex(std::string_view text, std::uint64_t dataSize) {
    try {
        for (const ds::TFileInPackage& e :
             ds::ParsePackageIndex(ds::SplitLines(text), "fuzz.pak.index", dataSize)) {
            if (!ds::IsSafeRelativeName(e.name) || e.offset < 0 || e.size < 0 ||
                std::uint64_t(e.offset) + std::uint64_t(e.size) > dataSize) {
                std::abort();
            }
        }
    } catch (const std::runtime_error&) {
        // A refused index is the expected outcome for damaged input.
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckIndex(bytes, size > 0 ? data[0] * 97u : 0u);
    try {
        const ds::TUpdatePackageParts parts = ds::ParseUpdatePackage(bytes);
        if (parts.data.size() + parts.index.size() > bytes.size()) {
            std::abort();
        }
        CheckIndex(parts.index, parts.data.size());
    } catch (const std::runtime_error&) {
        // Likewise for a damaged update package.
    }
    return 0;
}
