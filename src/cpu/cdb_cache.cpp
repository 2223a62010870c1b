/*
 * Turns the device sections of a CPU's allocation file into a sorted table and answers queries for
 * the beans of a device. A query first looks for the CPU among the tables already held and reads
 * the file only on a miss. Device lookups are binary searches, so Devices must stay sorted by
 * CompareText through reading and later insertion. The list for "*" is built from the other
 * devices when it is first asked for, then stored in the same table.
 */
#include "cpu/cdb_cache.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/sectioned_text.h"

#include <algorithm>

namespace ds {

namespace {

constexpr std::string_view UnionKey = "*";
// The prefix of a device that is not visible on the package.
constexpr std::string_view HiddenPrefix = "`";

// Must order names exactly as the sort in ReadCdbTable does, or the binary searches would miss
// devices.
bool DeviceLess(const std::pair<std::string, TCdbBeanList>& entry, std::string_view name) {
    return CompareText(entry.first, name) < 0;
}

// Walks devices and entries from last to first and keeps the first spelling met of each name,
// ignoring case. With A holding x, y and B holding y, z the result is z, y, x.
TCdbBeanList UnionOfBeans(const TCdbDeviceTable& table) {
    TCdbBeanList beans;
    for (auto device = table.Devices.rbegin(); device != table.Devices.rend(); ++device) {
        for (auto entry = device->second.rbegin(); entry != device->second.rend(); ++entry) {
            const std::string& bean = entry->Bean;
            if (std::none_of(beans.begin(), beans.end(),
                             [&bean](const TAllocEntry& b) { return SameText(b.Bean, bean); })) {
                beans.push_back({bean, {}, {}});
            }
        }
    }
    return beans;
}

} // namespace

const TCdbBeanList* TCdbDeviceTable::Find(std::string_view device) const {
    const auto it = std::lower_bound(Devices.begin(), Devices.end(), device, DeviceLess);
    return it != Devices.end() && SameText(it->first, device) ? &it->second : nullptr;
}

TCdbDeviceTable ReadCdbTable(const std::vector<std::string>& lines, std::string_view cpu) {
    TCdbDeviceTable table;
    int cursor = 0;
    if (!FindSection(lines, cursor, cpu)) {
        return table;
    }
    while (FindSection(lines, cursor, "Device")) {
        std::string device = ReadStrField(lines, cursor, "Device", "");
        if (device.empty()) {
            continue;
        }
        TCdbBeanList beans;
        for (;;) {
            std::string bean = ReadStrField(lines, cursor, "Bean", "");
            if (bean.empty()) {
                break;
            }
            // Mode is optional and is read ahead of Allocate, as both reads move the same cursor.
            std::string mode = ReadStrFieldIfAt(lines, cursor, "Mode", "");
            beans.push_back(
                {std::move(bean), std::move(mode), ReadStrField(lines, cursor, "Allocate", "")});
        }
        table.Devices.emplace_back(std::move(device), std::move(beans));
    }
    // The stable sort keeps devices of equal name in file order, so Find returns the one that came
    // first in the file.
    std::stable_sort(table.Devices.begin(), table.Devices.end(), [](const auto& a, const auto& b) {
        return CompareText(a.first, b.first) < 0;
    });
    return table;
}

TCdbDeviceTable* TCdbCache::FindCdbTables(std::string_view cpu) {
    const auto it = std::find_if(m_tables.begin(), m_tables.end(),
                                 [cpu](const auto& entry) { return SameText(entry.first, cpu); });
    if (it != m_tables.end()) {
        return it->second.get();
    }
    const std::string name(cpu);
    const auto lines = DataFiles().LoadDataFile("CPUs\\" + name + "\\" + name + ".cdb");
    if (!lines) {
        return nullptr;
    }
    // A table without devices is kept too, so a file lacking the CPU's section is not read again.
    // The unique_ptr keeps the table's address valid when m_tables grows.
    m_tables.emplace_back(name, std::make_unique<TCdbDeviceTable>(ReadCdbTable(*lines, cpu)));
    return m_tables.back().second.get();
}

const TCdbDeviceTable* TCdbCache::GetCdbDeviceTable(std::string_view cpu) {
    return FindCdbTables(cpu);
}

const TCdbBeanList* TCdbCache::GetCdbDeviceBeans(std::string_view cpu, std::string_view device) {
    TCdbDeviceTable* table = FindCdbTables(cpu);
    if (table == nullptr) {
        return nullptr;
    }
    if (const TCdbBeanList* beans = table->Find(device)) {
        return beans;
    }
    // Reached only while the table has no "*" entry; inserting at the lower bound keeps the order
    // Find needs.
    if (device == UnionKey) {
        auto& devices = table->Devices;
        const auto at = std::lower_bound(devices.begin(), devices.end(), UnionKey, DeviceLess);
        return &devices.emplace(at, std::string(UnionKey), UnionOfBeans(*table))->second;
    }
    return table->Find(std::string(HiddenPrefix) + std::string(device));
}

TCdbCache& CdbCache() {
    static TCdbCache cache;
    return cache;
}

} // namespace ds
