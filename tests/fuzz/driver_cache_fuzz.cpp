// Feeds arbitrary bytes as the driver-information cache "DrvNfo.cch": a damaged cache is
// dropped quietly, never a crash.
#include "environment/driver_info.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Plants each input as the cache file of a small installation that is built once per process, then
// asks a new gatherer about the one driver installed there. Nothing here catches exceptions, so
// one that leaves the gatherer ends the run as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ds::TTempFolder roots("driver-cache-fuzz");
    static const std::string install = ds::JoinPath(roots.Path(), "install");
    // The static initialiser runs on the first input alone; later inputs find the driver file and
    // the data roots already in place.
    static const bool ready = [] {
        ds::MakeDirectories(ds::JoinPath(install, "Drivers/Fuzz"));
        ds::WriteFileAtomic(ds::JoinPath(install, "Drivers/Fuzz/F.drv"),
                            "%apploc revDate 1.2.2020\n%define DriverAuthor Fuzz\n");
        ds::InitDataRoots({install, ds::JoinPath(roots.Path(), "xdg"), roots.Path()});
        return true;
    }();
    (void)ready;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ds::MakeDirectories(ds::DriverCacheFolder());
    ds::WriteFileAtomic(ds::JoinPath(ds::DriverCacheFolder(), "DrvNfo.cch"), bytes);
    ds::TDriverInfoGatherer gatherer(true, nullptr);
    ds::TLines info;
    (void)gatherer.GatherDriverInfo(false, "Fuzz", "Fuzz\\F.drv", info);
    return 0;
}
