// Feeds arbitrary bytes as a driver template to the header scan, in the plain overview and in
// update mode: it may find nothing, never crash or run away.
#include "environment/driver_info.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

class TNullReady final : public ds::IDriverReadyDirectives {
public:
    void Reset(std::string_view) override {}
    bool Directive(ds::TReadyKind, std::string_view) override { return true; }
    void Mode(std::string_view) override {}
    void CloseBlock() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ds::TTempFolder roots("driver-header-fuzz");
    static const std::string install = ds::JoinPath(roots.Path(), "install");
    static const bool ready = [] {
        ds::MakeDirectories(ds::JoinPath(install, "Drivers/Fuzz"));
        ds::InitDataRoots({install, ds::JoinPath(roots.Path(), "xdg"), roots.Path()});
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ds::WriteFileAtomic(ds::JoinPath(install, "Drivers/Fuzz/F.drv"), text);
    ds::SetDataFiles(nullptr);
    TNullReady directives;
    for (const bool update : {false, true}) {
        ds::TDriverInfoGatherer gatherer(update, &directives);
        ds::TLines info;
        (void)gatherer.GatherDriverInfo(false, "Fuzz", "Fuzz\\F.drv", info);
    }
    return 0;
}
