/*
 * Holds a CPU model's device groups and looks them up by 1-based group and index. LoadAliases must
 * come first: it creates the groups with their names and one empty slot per device, which
 * PlaceDevice then fills. AddKindGroup records which groups hold which kind of device, and
 * KindGroups uses that to narrow a search. The clock functions turn the selected crystal and PLL
 * values into hertz. ClearDevices returns the model to its unloaded state.
 */
#include "devices/cpu_model_data.h"

#include "devices/prescaler_device.h"
#include "foundation/ascii.h"
#include "foundation/sectioned_text.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view AliasesSection = "ALIASES";

// Reads the groups into a fresh list so a broken NAME.ini leaves nothing behind.
std::optional<std::vector<TDeviceGroup>> ReadGroups(const std::vector<std::string>& lines,
                                                    int& cursor) {
    const std::int64_t groupCount = ReadInt64Field(lines, cursor, "", 0);
    // The range is checked before the count sizes the vector, so a negative or absurd number in
    // the text cannot cause a huge allocation.
    if (groupCount < 0 || groupCount > MaxDeviceGroup) {
        return std::nullopt;
    }
    std::vector<TDeviceGroup> groups(static_cast<std::size_t>(groupCount));
    for (TDeviceGroup& group : groups) {
        const std::int64_t count = ReadInt64Field(lines, cursor, "", 0);
        if (count < 0 || count > MaxDeviceIndex) {
            return std::nullopt;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            group.Names.push_back(ReadStrField(lines, cursor, "", ""));
            group.Hints.push_back(ReadStrField(lines, cursor, "", ""));
        }
        // The names are copied so that the originals remain known if Names changes. The device
        // slots start as null pointers, one per name, which PlaceDevice relies on.
        group.DefaultNames = group.Names;
        group.Devices.resize(group.Names.size());
    }
    return groups;
}

// nullopt when the names have no "ALIASES" section.
std::optional<std::vector<std::string>> ReadAliasLines(const std::vector<std::string>& lines,
                                                       int& cursor) {
    if (!FindSection(lines, cursor, AliasesSection)) {
        return std::nullopt;
    }
    std::vector<std::string> aliases;
    for (; cursor < static_cast<int>(lines.size()); ++cursor) {
        const std::string& line = lines[static_cast<std::size_t>(cursor)];
        // The next section header ends the list and the cursor stays on it, so a following reader
        // can pick it up. Empty lines and lines starting with ';' are skipped.
        if (!line.empty() && line.front() == '[') {
            break;
        }
        if (!line.empty() && line.front() != ';') {
            aliases.push_back(line);
        }
    }
    // The stable sort keeps names that compare as equal in the order of the text.
    std::stable_sort(
        aliases.begin(), aliases.end(),
        [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return aliases;
}

} // namespace

TCpuModelData::TCpuModelData() = default;

TCpuModelData::~TCpuModelData() = default;

bool TCpuModelData::LoadAliases(const std::vector<std::string>& lines, int& cursor) {
    std::optional<std::vector<TDeviceGroup>> groups;
    std::optional<std::vector<std::string>> aliases;
    try {
        groups = ReadGroups(lines, cursor);
        if (!groups) {
            return false;
        }
        aliases = ReadAliasLines(lines, cursor);
    } catch (const std::runtime_error&) {
        // The reader gives false for any problem of NAME.ini; the caller reports the load.
        return false;
    }
    // The model is touched only from here on, after both reads have succeeded, so a failed load
    // keeps the old groups and aliases. The cursor may have moved all the same.
    Groups = std::move(*groups);
    // Names without an "ALIASES" section keep the aliases the model has.
    if (aliases) {
        Aliases = std::move(*aliases);
    }
    // The kind entries hold group numbers of the previous groups and would point at the wrong
    // ones.
    m_kindIndex.clear();
    m_kindRecords.clear();
    Loaded = true;
    return true;
}

void TCpuModelData::AddKindGroup(const TDeviceFeatureSet& kind, std::uint16_t group) {
    // Logged before the search for duplicates, so repeated calls show up here although the index
    // lists the group once.
    m_kindRecords.emplace_back(kind, group);
    for (auto& entry : m_kindIndex) {
        if (entry.first != kind) {
            continue;
        }
        // Every record of a port section names its group again; it is listed once.
        if (std::find(entry.second.begin(), entry.second.end(), group) == entry.second.end()) {
            entry.second.push_back(group);
        }
        return;
    }
    // The limit counts distinct kinds; adding further groups to a known kind is not restricted by
    // it.
    if (m_kindIndex.size() >= MaxKindEntries) {
        throw std::runtime_error("Out of associative memory");
    }
    m_kindIndex.emplace_back(kind, std::vector<std::uint16_t>{group});
}

std::vector<std::uint16_t> TCpuModelData::KindGroups(const TDeviceFeatureSet& query) const {
    std::vector<std::uint16_t> groups;
    for (const auto& entry : m_kindIndex) {
        // A group recorded under two matching kinds is returned twice: with A giving 1 and 2, and
        // B giving 2, a query for A and B yields 1, 2, 2.
        if (entry.first.IsSubsetOf(query)) {
            groups.insert(groups.end(), entry.second.begin(), entry.second.end());
        }
    }
    if (!groups.empty()) {
        return groups;
    }
    for (std::uint16_t g = 1; g <= GroupCount(); ++g) {
        groups.push_back(g);
    }
    return groups;
}

void TCpuModelData::FreeDeviceGroup(std::uint16_t group) {
    // The group is emptied but not removed, as erasing it would shift the numbers of all later
    // groups.
    TDeviceGroup& g = Group(group);
    g.Names.clear();
    g.DefaultNames.clear();
    g.Hints.clear();
    g.Devices.clear();
}

void TCpuModelData::ClearDevices() {
    // The selected variant, its values and the crystal settings are not reset here.
    PllMultiplierDevice = nullptr;
    PllDividerDevice = nullptr;
    SystemPrescaler = nullptr;
    RegisterSection = 0;
    DependencyChain1.clear();
    DependencyChain2.clear();
    Aliases.clear();
    m_kindIndex.clear();
    m_kindRecords.clear();
    // Devices point at each other; none is used while the groups go.
    Groups.clear();
    Loaded = false;
}

std::optional<std::string> TCpuModelData::GetModelDeviceName(std::uint16_t group,
                                                             std::uint16_t index) const {
    if (group < 1 || group > GroupCount()) {
        return std::nullopt;
    }
    const TDeviceGroup& g = Group(group);
    if (index < 1 || index > g.Names.size()) {
        return std::nullopt;
    }
    return g.Names[index - 1U];
}

TDevHierarchy* TCpuModelData::Device(std::uint16_t group, std::uint16_t index) const {
    if (group < 1 || group > GroupCount()) {
        return nullptr;
    }
    const TDeviceGroup& g = Group(group);
    if (index < 1 || index > g.Devices.size()) {
        return nullptr;
    }
    return g.Devices[index - 1U].get();
}

std::uint16_t TCpuModelData::DeviceCount(std::uint16_t group) const {
    if (group < 1 || group > GroupCount()) {
        return 0;
    }
    // Counts names, not slots, so the number stays valid for a group whose Devices list is empty.
    return static_cast<std::uint16_t>(Group(group).Names.size());
}

void TCpuModelData::PlaceDevice(std::uint16_t group, std::uint16_t index,
                                std::unique_ptr<TDevHierarchy> device, bool isPin) {
    // Position and model are set while the pointer is still held, since the move below empties it.
    // A device already in the slot is destroyed, and an index outside the group throws.
    device->SetPosition(group, index);
    if (!isPin) {
        device->SetModel(this);
    }
    Group(group).Devices.at(index - 1U) = std::move(device);
}

std::string TCpuModelData::DeviceName(std::uint16_t group, std::uint16_t index) const {
    return GetModelDeviceName(group, index).value_or(std::string());
}

TExtended TCpuModelData::CrystalFrequency() const {
    // The crystal is given in MHz, so 8 becomes 8,000,000; 0 stands for no crystal.
    return Xtal > 0 ? static_cast<TExtended>(Xtal) * 1e6L : 0;
}

TExtended TCpuModelData::LowPowerClock() const {
    // This clock is given in kHz: 32.768 becomes 32,768.
    return LowClock > 0 ? static_cast<TExtended>(LowClock) * 1e3L : 0;
}

TExtended TCpuModelData::SystemClock() const {
    const TExtended crystal = CrystalFrequency();
    // Without a PLL, or with a divider of 0 that would break the division, the crystal drives the
    // system directly.
    if (Values.PllMax <= 0 || Values.PllDivider == 0) {
        return crystal;
    }
    // The floating-point crystal comes first, so nothing is cut off by integer division: 8 MHz
    // with multiplier 3 and divider 2 gives 12 MHz.
    return crystal * Values.PllMultiplier / Values.PllDivider;
}

} // namespace ds
