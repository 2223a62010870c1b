#pragma once
// The allocation lists of the CPUs ("CPUs\CPU\CPU.cdb"): for each device the beans that can use
// it, with their mode and allocation. The bean selector, the inspector and the CPU bean ask them
// often, so each list is read once and kept for the rest of the run.

#include "project/alloc_entry.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

// The entries of a device in file order. The union list under "*" holds bean names only, with
// empty modes and allocations.
using TCdbBeanList = std::vector<TAllocEntry>;

// Device name to bean list, sorted ignoring case. Devices not visible on the package carry a
// leading "`"; after the first query for "*" the union of all bean names is kept under "*".
struct TCdbDeviceTable {
    std::vector<std::pair<std::string, TCdbBeanList>> Devices;
    [[nodiscard]] const TCdbBeanList* Find(std::string_view device) const;
};

class TCdbCache final {
public:
    // The CPU's table; nullptr when its file cannot be read, which a later query tries again.
    [[nodiscard]] const TCdbDeviceTable* GetCdbDeviceTable(std::string_view cpu);
    // The beans of the device, looked up once more as "`" + device; "*" gives the distinct bean
    // names of all devices. nullptr for an unreadable file or an unknown device.
    [[nodiscard]] const TCdbBeanList* GetCdbDeviceBeans(std::string_view cpu,
                                                        std::string_view device);
    // Drops every table; the bean manager calls it after rewriting the lists.
    void FreeCdbCache() noexcept { m_tables.clear(); }

private:
    [[nodiscard]] TCdbDeviceTable* FindCdbTables(std::string_view cpu);

    std::vector<std::pair<std::string, std::unique_ptr<TCdbDeviceTable>>> m_tables;
};

// Reads the CPU's section of an allocation list; an empty table when the section is missing.
[[nodiscard]] TCdbDeviceTable ReadCdbTable(const std::vector<std::string>& lines,
                                           std::string_view cpu);

// The cache of the program.
[[nodiscard]] TCdbCache& CdbCache();

} // namespace ds
