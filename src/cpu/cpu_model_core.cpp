/*
 * Looks up, names and reserves the devices of one CPU model, each addressed by a group number and
 * an index that both start at 1. Most queries turn a device name into such a place through a
 * sorted name index, read the device object there and turn the places they find back into current
 * names. That index is a snapshot: it is built when a model is loaded and again by NameBuild, so
 * edits to the name tables need a rebuild before lookups can follow them. Reserving and releasing
 * change usage counts and owners on the devices, carry the change along the dependency records
 * when PropagateDependencies is set, and report it to the host, which knows the registered users
 * and the state of each owner.
 */
#include "cpu/cpu_model_core.h"

#include "cpu/cpu_internal.h"

#include "devices/ad_devices.h"
#include "devices/device_feature_set.h"
#include "devices/i_device_owner.h"
#include "devices/pin_device.h"
#include "devices/port_devices.h"
#include "devices/register_group_devices.h"
#include "devices/timer_device.h"
#include "environment/catalogue.h"
#include "foundation/number_conv.h"
#include "project/alloc_entry.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace ds {

namespace {

// Keywords of the device features that have no name of their own in the feature table.
constexpr int FeatPIN = 89;
constexpr int FeatPOUT = 90;
// A wide port is recognised by bit 119 (32 bits) without bit 23.
constexpr int FeatWidePort = 119;
constexpr int FeatNotWidePort = 23;
constexpr int FeatPRIORITY = 74;
constexpr int FeatVCC = 171;
constexpr int FeatGND = 172;
constexpr int FeatNIC = 173;
constexpr int FeatOTHER = 174;
// The role of a special register that holds an interrupt vector's own address, which the
// register base does not move.
constexpr std::string_view VectorAddressRole = "InterruptVectorAddress";

// Device names compare byte-wise with case, unlike the other lists of the system: two devices
// may differ only in letter case.

int CompareName(std::string_view a, std::string_view b) noexcept {
    // BuildNameIndex sorts with this order and FindDeviceName searches with it. The two must stay
    // the same, or the binary search misses names that are present.
    return a.compare(b);
}

// Asks the device for the owner that holds it. The three locals exist to satisfy the call, and
// whatever it leaves in them is not used.
IDeviceOwner* SourceOf(TDevHierarchy& device) {
    std::uint16_t group = 0;
    std::uint16_t index = 0;
    int pathLength = 0;
    return device.FindSource(0, group, pathLength, index);
}

} // namespace

ICpuModelCoreHost::~ICpuModelCoreHost() = default;

// The data object exists from construction on, so methods may dereference m_data before a model is
// loaded. IsLoaded is the separate test for that. The host is kept by reference and must outlive
// this object.
TCpuModelCore::TCpuModelCore(ICpuModelCoreHost& host)
    : m_host(host), m_data(std::make_unique<TCpuModelData>()) {}

TCpuModelCore::~TCpuModelCore() = default;

// Rebuilds everything derived from the loaded tables: the kind index, the hint flags and the name
// index. It has to run after the tables are filled, because the sizes of all three come from them.
void TCpuModelCore::ModelLoaded() {
    m_kindIndex.Clear();
    for (const auto& [kinds, group] : m_data->KindRecords()) {
        m_kindIndex.AddKindGroup(kinds, group);
    }
    // One row per group and one flag per device, all cleared, so a freshly loaded hint does not
    // count as changed. Rows and flags are stored from 0 while groups and indexes count from 1,
    // hence the subtraction below.
    m_hintChanged.assign(m_data->GroupCount(), {});
    for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
        m_hintChanged[g - 1U].assign(m_data->DeviceCount(g), 0);
    }
    m_nameIndex.clear();
    // Zero lets the next build take its capacity from this model. With the old value kept, a
    // larger model would be refused by BuildNameIndex.
    m_nameIndexCapacity = 0;
    NameBuild();
}

// Reads the aliases from the lines at the cursor and rebuilds the derived tables when that
// succeeds. On failure it returns false before ModelLoaded, so the indexes and hint flags are left
// as they were.
bool TCpuModelCore::LoadNameTables(const std::vector<std::string>& lines, int& cursor) {
    if (!m_data->LoadAliases(lines, cursor)) {
        return false;
    }
    ModelLoaded();
    return true;
}

void TCpuModelCore::FreeModel() {
    // Devices point at each other and at the owners; none is used while they go.
    m_data->ClearDevices();
    // The index holds places of devices that have just been removed, so it has to go with them.
    // The capacity is reset as well, which lets the next model be of another size.
    m_nameIndex.clear();
    m_nameIndexCapacity = 0;
    m_hintChanged.clear();
}

// Collects the current name of every device with its place and sorts the list by name for
// FindDeviceName. Both size checks come before the old index is cleared, so a throw leaves that
// index in place.
void TCpuModelCore::BuildNameIndex() {
    if (!IsLoaded()) {
        return;
    }
    std::size_t total = 0;
    for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
        total += m_data->DeviceCount(g);
    }
    // The first build after a load fixes the capacity. Later builds, for example after renaming,
    // may hold as many devices or fewer, but a larger total means the tables grew behind the
    // index, and that throws.
    if (m_nameIndexCapacity == 0) {
        m_nameIndexCapacity = total;
    }
    if (total > MaxNameIndex) {
        throw std::out_of_range("Range check error: more than 8192 device names");
    }
    if (total > m_nameIndexCapacity) {
        throw std::runtime_error("internal error in allocated binTree size");
    }
    m_nameIndex.clear();
    for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
        for (std::uint16_t i = 1; i <= m_data->DeviceCount(g); ++i) {
            m_nameIndex.emplace_back(NameAt({g, i}), TDevicePlace{g, i});
        }
    }
    // Equal names end up next to each other in no fixed order, because the sort is not stable and
    // compares names alone.
    std::sort(m_nameIndex.begin(), m_nameIndex.end(),
              [](const auto& a, const auto& b) { return CompareName(a.first, b.first) < 0; });
}

// Binary search in the sorted index. It answers from the names as they were at the last build and
// returns nothing when no model is loaded or the name is absent.
std::optional<TDevicePlace> TCpuModelCore::FindDeviceName(std::string_view name) const {
    if (!IsLoaded()) {
        return std::nullopt;
    }
    const auto it = std::lower_bound(
        m_nameIndex.begin(), m_nameIndex.end(), name,
        [](const auto& entry, std::string_view n) { return CompareName(entry.first, n) < 0; });
    // lower_bound gives the first entry not less than the name, which may be a different, later
    // name, so equality has to be tested too. With entries A1 and A3, a search for A2 stops at A3
    // and is rejected here.
    if (it == m_nameIndex.end() || it->first != name) {
        return std::nullopt;
    }
    return it->second;
}

// An empty name never finds a device, even if some device has an empty current name. Callers rely
// on this to pass on an empty result from another lookup.
std::optional<TDevicePlace> TCpuModelCore::LocateDevice(std::string_view name) const {
    if (name.empty()) {
        return std::nullopt;
    }
    return FindDeviceName(name);
}

// Returns a pointer to the device object itself, or null when the name is unknown. The object
// belongs to the model data and is gone after FreeModel.
TDevHierarchy* TCpuModelCore::LocateExistingDevice(std::string_view name) const {
    const auto place = LocateDevice(name);
    return place ? m_data->Device(place->Group, place->Index) : nullptr;
}

// Searches the default names group by group without the index, so renaming devices does not affect
// it. If two groups share a default name, the lower group number wins.
std::optional<TDevicePlace> TCpuModelCore::FindDeviceByDefaultName(std::string_view name) const {
    for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
        const auto& defaults = m_data->Group(g).DefaultNames;
        const auto it = std::find(defaults.begin(), defaults.end(), name);
        if (it != defaults.end()) {
            // Positions in the vector start at 0 and device indexes at 1: a match in the first
            // slot of group 3 gives the place 3, 1.
            return TDevicePlace{g, static_cast<std::uint16_t>(it - defaults.begin() + 1)};
        }
    }
    return std::nullopt;
}

std::string TCpuModelCore::CurrentName(TDevicePlace place) const {
    return m_data->DeviceName(place.Group, place.Index);
}

// The group number must be valid. The index is checked by at(), which throws for one past the end
// and also for 0, since 0 minus 1U wraps to a huge position.
std::string& TCpuModelCore::NameAt(TDevicePlace place) {
    return m_data->Group(place.Group).Names.at(place.Index - 1U);
}

const std::string& TCpuModelCore::NameAt(TDevicePlace place) const {
    return m_data->Group(place.Group).Names.at(place.Index - 1U);
}

// Group 1 holds the pins, so its device count is the pin count. The other pin methods depend on
// the same convention.
std::uint16_t TCpuModelCore::GetPinCount() const {
    return m_data->DeviceCount(1);
}

bool TCpuModelCore::IsDevice(std::string_view name) const {
    return LocateDevice(name).has_value();
}

// With no model loaded there is no current variant, and the CPU name passed in is returned
// instead.
std::string TCpuModelCore::GetVariantName(std::string_view cpuName) const {
    return IsLoaded() ? m_data->CurrentVariant : std::string(cpuName);
}

namespace {

// Returns a pointer into the descriptor, valid as long as that descriptor lives. It is null when
// the descriptor is null, is of another type or carries no variant list, so a caller may
// dereference a non-null result twice.
const std::optional<std::vector<std::string>>* SavedVariants(const TSavedCompDescr* descr) {
    const auto* cpu = dynamic_cast<const TSavedCpuDescr*>(descr);
    return cpu != nullptr && cpu->CpuVariants ? &cpu->CpuVariants : nullptr;
}

} // namespace

// Tries three sources in turn: the variants of the loaded data, the installed CPUs of the
// catalogue and the built-in descriptors. An installed entry without a variant list does not end
// the search, and nullopt means that no source has one.
std::optional<std::vector<std::string>>
TCpuModelCore::GetVariantList(std::string_view cpuType) const {
    if (!m_data->Variants.empty()) {
        return m_data->Variants;
    }
    const TCatalogue& catalogue = Catalogue();
    if (catalogue.InstalledCpus) {
        const int at = FindCatalogueEntry(*catalogue.InstalledCpus, cpuType);
        if (at >= 0) {
            const auto& entry = (*catalogue.InstalledCpus)[static_cast<std::size_t>(at)];
            if (const auto* variants = SavedVariants(entry.Descr.get())) {
                return *variants;
            }
        }
    }
    const auto builtin = catalogue.BuiltinCpuDescrs.find(std::string(cpuType));
    if (builtin != catalogue.BuiltinCpuDescrs.end()) {
        if (const auto* variants = SavedVariants(builtin->second.get())) {
            return *variants;
        }
    }
    return std::nullopt;
}

// Works out the usage state of a device. Free gives 0, a single use gives the state of its owner,
// and several uses are decided by the users registered at the host under this name.
std::uint16_t TCpuModelCore::FullState(const TDevHierarchy& device, std::string_view name) const {
    if (device.IsFree()) {
        return 0;
    }
    // SourceOf needs a non-const device because FindSource is called on one, hence the cast in
    // this const method.
    IDeviceOwner* source = SourceOf(const_cast<TDevHierarchy&>(device));
    if (device.GetUsageCount() == 1) {
        return source != nullptr ? m_host.OwnerState(*source) : 0;
    }
    const std::vector<IDeviceOwner*> users = m_host.FindResourceUsers(name);
    // Several uses by one registered user are not sharing, so that user's state is reported. The
    // entry itself may be null; then the owner found on the device stands in, and with neither the
    // device counts as shared.
    if (users.size() == 1) {
        IDeviceOwner* user = users.front() != nullptr ? users.front() : source;
        return user != nullptr ? m_host.OwnerState(*user) : SharedState;
    }
    return SharedDeviceState(device, users);
}

// Decides the state of a device used more than once that has no single registered user. Any
// registered users make it shared. With none, the uses may come from its members, so it takes the
// state of the one owner all owned members have in common, if there is one.
std::uint16_t TCpuModelCore::SharedDeviceState(const TDevHierarchy& device,
                                               const std::vector<IDeviceOwner*>& users) const {
    if (!users.empty()) {
        return SharedState;
    }
    // One level of members only: a member used more than once counts by its own users.
    IDeviceOwner* single = nullptr;
    // This start value is also the answer when no member has an owner.
    std::uint16_t state = SharedState;
    const TDeviceLines pairs = device.GetMembers({});
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        const auto group = static_cast<std::uint16_t>(TryStrToInt64(pairs[k]).value_or(0));
        const auto index = static_cast<std::uint16_t>(TryStrToInt64(pairs[k + 1]).value_or(0));
        TDevHierarchy* member = m_data->Device(group, index);
        if (member == nullptr || member->IsFree()) {
            continue;
        }
        IDeviceOwner* owner = SourceOf(*member);
        if (member->GetUsageCount() != 1) {
            const std::vector<IDeviceOwner*> memberUsers =
                m_host.FindResourceUsers(CurrentName({group, index}));
            // Several uses of a member are acceptable if exactly one user is registered for it.
            // Otherwise no single owner can be named, and the whole device is shared.
            owner = memberUsers.size() == 1 ? memberUsers.front() : nullptr;
            if (owner == nullptr) {
                return SharedState;
            }
        }
        if (owner == nullptr) {
            continue;
        }
        // A second, different owner settles the matter. If members 1 and 3 belong to one bean and
        // member 2 is free, the loop ends with that bean's state; if member 3 belongs to another
        // bean, it stops here.
        if (single != nullptr && owner != single) {
            return SharedState;
        }
        single = owner;
        state = m_host.OwnerState(*owner);
    }
    return state;
}

// A simpler form of FullState for member lists: more than one use is shared at once, without
// asking the host who the users are.
std::uint16_t TCpuModelCore::MemberState(const TDevHierarchy& device) const {
    if (device.IsFree()) {
        return 0;
    }
    if (device.GetUsageCount() > 1) {
        return SharedState;
    }
    IDeviceOwner* source = SourceOf(const_cast<TDevHierarchy&>(device));
    return source != nullptr ? m_host.OwnerState(*source) : 0;
}

// Appends the matching devices of one group to names and, if states is given, one state for each
// name, so both lists stay in step. Neither list is cleared first, which lets FindDevicesEx
// collect several groups.
void TCpuModelCore::AppendMatches(std::uint16_t group, const TDeviceFeatureSet& required,
                                  const TDeviceFeatureSet& forbidden,
                                  std::vector<std::uint16_t>* states, std::string_view filter,
                                  std::vector<std::string>& names) const {
    for (std::uint16_t i = 1; i <= m_data->DeviceCount(group); ++i) {
        const TDevHierarchy* device = m_data->Device(group, i);
        if (device == nullptr || !device->MatchFeatures(required, forbidden)) {
            continue;
        }
        // A non-empty filter keeps devices that have a special register of exactly this name.
        if (!filter.empty()) {
            const auto& regs = device->SpecialRegisters();
            if (std::none_of(regs.begin(), regs.end(),
                             [filter](const auto& r) { return r.Name == filter; })) {
                continue;
            }
        }
        names.push_back(CurrentName({group, i}));
        if (states != nullptr) {
            states->push_back(FullState(*device, names.back()));
        }
    }
}

// Finds devices by their features. The kind index narrows the search to groups that can hold the
// required features; each device is still tested afterwards, so the index affects speed and order
// and does not replace the match.
std::vector<std::string> TCpuModelCore::FindDevicesEx(const TDeviceFeatureSet& required,
                                                      const TDeviceFeatureSet& forbidden,
                                                      std::vector<std::uint16_t>* states,
                                                      std::string_view filter) const {
    std::vector<std::uint16_t> groups;
    if (!required.Empty()) {
        groups = m_kindIndex.KindGroups(required);
    }
    // Without required features, or when the index names no group for them, every group is
    // searched.
    if (groups.empty()) {
        for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
            groups.push_back(g);
        }
    }
    std::vector<std::string> names;
    for (const std::uint16_t g : groups) {
        AppendMatches(g, required, forbidden, states, filter, names);
    }
    return names;
}

// Lists the members of a device that have the required features and none of the forbidden ones. An
// unknown device gives an empty list, and states, when given, receives one entry for each returned
// name.
std::vector<std::string> TCpuModelCore::GetDeviceMembers(std::string_view name,
                                                         const TDeviceFeatureSet& required,
                                                         std::vector<std::uint16_t>* states,
                                                         const TDeviceFeatureSet& forbidden) const {
    std::vector<std::string> names;
    const TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr) {
        return names;
    }
    const TDeviceLines pairs = device->GetMembers(required);
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        const auto group = static_cast<std::uint16_t>(TryStrToInt64(pairs[k]).value_or(0));
        const auto index = static_cast<std::uint16_t>(TryStrToInt64(pairs[k + 1]).value_or(0));
        const TDevHierarchy* member = m_data->Device(group, index);
        // GetMembers is not given the forbidden set, so the full match has to be made here.
        if (member == nullptr || !member->MatchFeatures(required, forbidden)) {
            continue;
        }
        names.push_back(CurrentName({group, index}));
        if (states != nullptr) {
            states->push_back(MemberState(*member));
        }
    }
    return names;
}

TDeviceFeatureSet TCpuModelCore::GetDeviceFeatures(std::string_view name) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    return device != nullptr ? device->GetFeatures() : TDeviceFeatureSet{};
}

// Returns the current name of the father that matches the query. An empty string stands both for
// an unknown device and for one without such a father.
std::string TCpuModelCore::GetDeviceFather(std::string_view name,
                                           const TDeviceFeatureSet& query) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    const TDevHierarchy* father = device != nullptr ? device->FindFather(query) : nullptr;
    return father != nullptr ? CurrentName({father->Group(), father->Index()}) : std::string();
}

std::vector<std::string> TCpuModelCore::GetDeviceFathers(std::string_view name,
                                                         const TDeviceFeatureSet& query) const {
    std::vector<std::string> names;
    TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr) {
        return names;
    }
    // The fathers use the same flat list of group and index lines as the members.
    const TDeviceLines pairs = device->FindFathers(query);
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        names.push_back(
            CurrentName({static_cast<std::uint16_t>(TryStrToInt64(pairs[k]).value_or(0)),
                         static_cast<std::uint16_t>(TryStrToInt64(pairs[k + 1]).value_or(0))}));
    }
    return names;
}

IDeviceOwner* TCpuModelCore::OwnerOfDevice(std::string_view name) const {
    TDevHierarchy* device = LocateExistingDevice(name);
    return device == nullptr || device->IsFree() ? nullptr : SourceOf(*device);
}

// Returns the holder of a device and sets state along with it. The two have to be read together: a
// device in use may have no known owner and still report a state other than 0.
IDeviceOwner* TCpuModelCore::GetDeviceOwner(std::string_view name, std::uint16_t& state) const {
    // Set before any return, so an unknown or free device gives null with state 0.
    state = 0;
    TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr || device->IsFree()) {
        return nullptr;
    }
    IDeviceOwner* owner = SourceOf(*device);
    if (device->GetUsageCount() != 1) {
        // The one registered user stands for the holder found above, who may be another bean
        // (a user whose item is gone while its hold remains).
        const std::vector<IDeviceOwner*> users = m_host.FindResourceUsers(name);
        if (users.size() == 1) {
            state = owner != nullptr ? m_host.OwnerState(*owner) : SharedState;
        } else {
            // With no user or several users registered, the members decide the state. The owner
            // returned below is still the one found on the device, even when the state says
            // shared.
            state = SharedDeviceState(*device, users);
        }
        return owner;
    }
    state = owner != nullptr ? m_host.OwnerState(*owner) : 0;
    return owner;
}

std::string TCpuModelCore::GetPinName(int pin) const {
    if (!IsLoaded() || pin < 1 || pin > GetPinCount()) {
        return {};
    }
    return CurrentName({1, static_cast<std::uint16_t>(pin)});
}

// Returns 0 for an unknown name and for a device outside group 1. Since indexes start at 1, 0 is
// never a real pin.
std::uint16_t TCpuModelCore::GetPinNumber(std::string_view name) const {
    const auto place = LocateDevice(name);
    return place && place->Group == 1 ? place->Index : 0;
}

// The pair of -1 values marks a missing position: no model, a pin number out of range, or a device
// that is not a pin object.
std::pair<int, int> TCpuModelCore::GetPinPosition(int pin) const {
    if (!IsLoaded() || pin < 1 || pin > GetPinCount()) {
        return {-1, -1};
    }
    const auto* device =
        dynamic_cast<const TPinDevice*>(m_data->Device(1, static_cast<std::uint16_t>(pin)));
    if (device == nullptr) {
        return {-1, -1};
    }
    return {device->PackageX, device->PackageY};
}

// Changes the name table and leaves the sorted index alone. To make the new name searchable, call
// NameBuild after the last of a series of renames; sorting once for all of them is also cheaper.
void TCpuModelCore::NameSet(std::string_view name, std::string_view newName) {
    const auto place = LocateDevice(name);
    if (!place) {
        return;
    }
    NameAt(*place) = std::string(newName);
    Changed = true;
}

// The index is rebuilt before the host is told, so the host can already look up the new names
// during the call.
void TCpuModelCore::NameBuild() {
    BuildNameIndex();
    m_host.NamesRebuilt();
}

// Gives every device its default name again and then rebuilds the index. Hints and their change
// flags keep their values.
void TCpuModelCore::NameDefault() {
    if (!IsLoaded()) {
        return;
    }
    for (TDeviceGroup& group : m_data->Groups) {
        group.Names = group.DefaultNames;
    }
    NameBuild();
}

std::string TCpuModelCore::GetDeviceHint(std::string_view name) const {
    const auto place = LocateDevice(name);
    return place ? m_data->Group(place->Group).Hints.at(place->Index - 1U) : std::string();
}

void TCpuModelCore::HintSet(std::string_view name, std::string_view hint) {
    const auto place = LocateDevice(name);
    if (!place) {
        return;
    }
    std::string& stored = m_data->Group(place->Group).Hints.at(place->Index - 1U);
    // The flag is set when the text really differs, so storing the same hint again does not mark
    // it. Changed is set in both cases.
    if (stored != hint) {
        stored = std::string(hint);
        m_hintChanged.at(place->Group - 1U).at(place->Index - 1U) = 1;
    }
    Changed = true;
}

// Addresses the device by place instead of name, so it works while names are being replaced and
// the index is out of date. A place outside the name or hint table is ignored, and markHint false
// stores the hint without marking it as changed.
void TCpuModelCore::SetNameAndHintAt(TDevicePlace place, std::string_view name,
                                     std::string_view hint, bool markHint) {
    if (place.Group < 1 || place.Group > m_data->GroupCount() || place.Index < 1 ||
        place.Index > m_data->Group(place.Group).Names.size() ||
        place.Index > m_data->Group(place.Group).Hints.size()) {
        return;
    }
    NameAt(place) = std::string(name);
    std::string& stored = m_data->Group(place.Group).Hints[place.Index - 1U];
    if (stored != hint) {
        stored = std::string(hint);
        // The flag table has its own bounds check because its size dates from the last
        // ModelLoaded, while the check above covers the name and hint tables.
        if (markHint && place.Group <= m_hintChanged.size() &&
            place.Index <= m_hintChanged[place.Group - 1U].size()) {
            m_hintChanged[place.Group - 1U][place.Index - 1U] = 1;
        }
    }
    Changed = true;
}

// A place outside the flag table, including any place after FreeModel, counts as unchanged.
bool TCpuModelCore::IsHintChanged(TDevicePlace place) const {
    if (place.Group < 1 || place.Group > m_hintChanged.size()) {
        return false;
    }
    const auto& row = m_hintChanged[place.Group - 1U];
    return place.Index >= 1 && place.Index <= row.size() && row[place.Index - 1U] != 0;
}

std::string TCpuModelCore::GetDeviceDefaultName(std::string_view name) const {
    const auto place = LocateDevice(name);
    return place ? m_data->Group(place->Group).DefaultNames.at(place->Index - 1U) : std::string();
}

// Turns a current or default name into the current name. If a device with the default name PTA0
// was renamed LED, asking for PTA0 gives LED, unless another device is now called PTA0, because
// current names are tried first.
std::string TCpuModelCore::ResolveDeviceName(std::string_view name) const {
    if (LocateExistingDevice(name) != nullptr) {
        return std::string(name);
    }
    if (!IsLoaded()) {
        return {};
    }
    for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
        // Default names of interrupt and register groups do not take part, so a match there cannot
        // hide one in a later group. Such devices are still found by their current name above.
        if (m_kindIndex.IsGroupOfKind(g, {FeatINTERRUPT}) ||
            m_kindIndex.IsGroupOfKind(g, {FeatREGISTER})) {
            continue;
        }
        const auto& defaults = m_data->Group(g).DefaultNames;
        const auto it = std::find(defaults.begin(), defaults.end(), name);
        if (it != defaults.end()) {
            return CurrentName({g, static_cast<std::uint16_t>(it - defaults.begin() + 1)});
        }
    }
    return {};
}

// Adds one use to a device for the given owner. The first use sets the owner; a further use keeps
// an owner already recorded and has the settings of all involved owners checked again. The host is
// told last, when counts and owners are up to date.
void TCpuModelCore::ResourceUse(std::string_view name, IDeviceOwner* owner) {
    TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr) {
        return;
    }
    // The dependency records are matched by default name, which stays the same when the user
    // renames a device.
    const std::string defaultName = GetDeviceDefaultName(name);
    if (device->IsFree()) {
        device->Use(0);
        device->SetOwner(owner, m_host.CpuOwner());
        if (PropagateDependencies) {
            UseDependentDevices(defaultName);
        }
        Changed = true;
        m_host.ResourceUsed(name, owner);
        return;
    }
    // Read before the new use and owner are entered, so that it names the earlier holder, who has
    // to be rechecked as well.
    IDeviceOwner* source = SourceOf(*device);
    device->Use(0);
    if (PropagateDependencies) {
        UseDependentDevices(defaultName);
    }
    // A device can be in use without an owner of its own, for example when just its count was
    // raised through a dependency record. Then the new owner takes it.
    if (device->GetOwner() == nullptr) {
        device->SetOwner(owner, m_host.CpuOwner());
    }
    RecheckSharedDevice(name, owner, source);
    m_host.ResourceUsed(name, owner);
}

// Has the host recheck the new owner, then the earlier holder, then the owners of related devices.
// Null owners are skipped, and the new owner is not checked a second time for the related devices.
void TCpuModelCore::RecheckSharedDevice(std::string_view name, IDeviceOwner* owner,
                                        IDeviceOwner* source) {
    if (owner != nullptr) {
        m_host.RecheckSettings(*owner, name);
    }
    if (source != nullptr && source != owner) {
        m_host.RecheckSettings(*source, name);
    }
    // The closure is walked from its end, so fathers come before members and dependent devices
    // come last. An owner who holds several of these devices is rechecked once for each of them.
    const std::vector<std::string> closure = GetDeviceClosure(name);
    for (auto it = closure.rbegin(); it != closure.rend(); ++it) {
        if (*it == name) {
            continue;
        }
        IDeviceOwner* user = OwnerOfDevice(*it);
        if (user != nullptr && user != owner) {
            m_host.RecheckSettings(*user, *it);
        }
    }
}

// Takes one use off a device. The owner is cleared first; if uses remain, a user still registered
// at the host becomes the new owner. An unknown name changes nothing and is not reported.
void TCpuModelCore::ResourceRelease(std::string_view name) {
    TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr) {
        return;
    }
    device->SetOwner(nullptr, m_host.CpuOwner());
    device->Release(0);
    if (PropagateDependencies) {
        ReleaseDependentDevices(GetDeviceDefaultName(name));
    }
    if (!device->IsFree()) {
        if (IDeviceOwner* user = m_host.FindResourceUser(name)) {
            device->SetOwner(user, m_host.CpuOwner());
        }
    }
    Changed = true;
    m_host.ResourceReleased(name);
}

// Frees every device of the model directly. Dependencies are not followed, because the loops reach
// the dependent devices anyway and following them would lower their counts twice.
void TCpuModelCore::ResourceAllRelease() {
    if (!IsLoaded()) {
        return;
    }
    m_host.AllResourcesReleased();
    for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
        for (std::uint16_t i = 1; i <= m_data->DeviceCount(g); ++i) {
            TDevHierarchy* device = m_data->Device(g, i);
            if (device == nullptr) {
                continue;
            }
            device->SetOwner(nullptr, m_host.CpuOwner());
            // A device may have been used several times, and each call takes off one use, so a
            // count of 3 needs three rounds.
            while (!device->IsFree()) {
                device->Release(0);
            }
        }
    }
    // The CPU holds its own device at all times, so that use is entered again after everything has
    // been freed.
    if (LocateExistingDevice("CPU") != nullptr) {
        ResourceUse("CPU", m_host.CpuOwner());
    }
}

// A device counts as shared if it or any related device in its closure has an owner and more than
// one use. Uses without a recorded owner do not count.
bool TCpuModelCore::IsDeviceShared(std::string_view name) const {
    for (const std::string& n : GetDeviceClosure(name)) {
        const TDevHierarchy* device = LocateExistingDevice(n);
        if (device != nullptr && device->GetOwner() != nullptr && device->GetUsageCount() > 1) {
            return true;
        }
    }
    return false;
}

void TCpuModelCore::UseDependentDevices(std::string_view defaultName) {
    ChangeDependentDevices(defaultName, true);
}

void TCpuModelCore::ReleaseDependentDevices(std::string_view defaultName) {
    ChangeDependentDevices(defaultName, false);
}

namespace {

// The database's records address at most this many devices in each set.
constexpr std::size_t MaxDependencySet = 1000;

// Tells whether a dependency set contains the device with this default name. The bounds are tested
// before the name is read, so a pair outside the tables simply does not match. The pair 2, 3 is
// compared with the third default name of group 2.
bool SetHolds(const TCpuModelData& data,
              const std::vector<std::pair<std::uint16_t, std::uint16_t>>& set,
              std::string_view defaultName) {
    const std::size_t n = std::min(set.size(), MaxDependencySet);
    return std::any_of(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(n),
                       [&](const auto& p) {
                           return data.DeviceCount(p.first) >= p.second && p.second >= 1 &&
                                  data.Group(p.first).DefaultNames[p.second - 1U] == defaultName;
                       });
}

} // namespace

// Adds or removes one use on the devices tied to the named one. Each record ties two sets, and a
// device in one set moves the whole other set. A use and a later release walk the same records,
// which keeps the counts in balance.
void TCpuModelCore::ChangeDependentDevices(std::string_view defaultName, bool use) {
    // A call made while a pass is already running returns here, so dependencies go one step deep
    // and records that point at each other cannot loop.
    if (m_dependencyGuard ||
        (m_data->DependencyChain1.empty() && m_data->DependencyChain2.empty())) {
        return;
    }
    const TPassGuard guard(m_dependencyGuard);
    const auto change = [&](const std::vector<std::pair<std::uint16_t, std::uint16_t>>& set) {
        // The same limit as in SetHolds, so the devices changed here are the ones that can also be
        // matched there.
        const std::size_t n = std::min(set.size(), MaxDependencySet);
        for (std::size_t k = 0; k < n; ++k) {
            if (TDevHierarchy* d = m_data->Device(set[k].first, set[k].second)) {
                use ? d->Use(0) : d->Release(0);
            }
        }
    };
    for (const auto* chain : {&m_data->DependencyChain1, &m_data->DependencyChain2}) {
        for (const TDepStructure& record : *chain) {
            // One record moves one side at most: a device listed in both sets changes First and
            // not Second. Several matching records each change the count, so a device tied through
            // two records gains two uses.
            if (SetHolds(*m_data, record.Second, defaultName)) {
                change(record.First);
            } else if (SetHolds(*m_data, record.First, defaultName)) {
                change(record.Second);
            }
        }
    }
}

// Lists the devices tied to the named one by the dependency records without changing any count. It
// compares places instead of default names. A device tied through several records appears once for
// each.
std::vector<std::string> TCpuModelCore::GetDependentDevices(std::string_view name) const {
    std::vector<std::string> names;
    const auto place = LocateDevice(name);
    if (!place) {
        return names;
    }
    const auto holds = [&place](const std::vector<std::pair<std::uint16_t, std::uint16_t>>& set) {
        return std::find(set.begin(), set.end(), std::pair{place->Group, place->Index}) !=
               set.end();
    };
    const auto append = [&](const std::vector<std::pair<std::uint16_t, std::uint16_t>>& set) {
        for (const auto& [g, i] : set) {
            names.push_back(CurrentName({g, i}));
        }
    };
    for (const auto* chain : {&m_data->DependencyChain1, &m_data->DependencyChain2}) {
        for (const TDepStructure& record : *chain) {
            if (holds(record.First)) {
                append(record.Second);
            } else if (holds(record.Second)) {
                append(record.First);
            }
        }
    }
    return names;
}

// Collects everything a change to this device may touch, in this order: dependent devices,
// members, the device itself, then the fathers of the device and its members. The order matters to
// RecheckSharedDevice, which reads the list backwards.
std::vector<std::string> TCpuModelCore::GetDeviceClosure(std::string_view name) const {
    std::vector<std::string> closure = GetDependentDevices(name);
    std::vector<std::string> own = GetDeviceMembers(name, {}, nullptr, {});
    own.emplace_back(name);
    closure.insert(closure.end(), own.begin(), own.end());
    // The device was added to the list last, so its own fathers come first, followed by those of
    // its members.
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
        for (std::string& father : GetDeviceFathers(*it, {})) {
            // Fathers already listed are skipped, as members often share the same ones. The
            // earlier part of the list is not checked for duplicates.
            if (std::find(closure.begin(), closure.end(), father) == closure.end()) {
                closure.push_back(std::move(father));
            }
        }
    }
    return closure;
}

// Exactly one device must have the priority feature. None, or more than one, throws.
std::string TCpuModelCore::GetGlobalPriorityDevice() const {
    const std::vector<std::string> devices = FindDevicesEx({FeatPRIORITY}, {}, nullptr, "");
    if (devices.size() != 1) {
        throw std::runtime_error("\"Global Priority\" device not found in the CPU");
    }
    return devices.front();
}

// An empty result means either no match or several, so a caller cannot tell the two apart.
std::string TCpuModelCore::GetSingleDeviceMember(std::string_view name,
                                                 const TDeviceFeatureSet& required,
                                                 const TDeviceFeatureSet& forbidden) const {
    const std::vector<std::string> members = GetDeviceMembers(name, required, nullptr, forbidden);
    return members.size() == 1 ? members.front() : std::string();
}

// Members have precedence; cooperating devices are asked for when no member matches, and the two
// lists are never mixed.
std::vector<std::string>
TCpuModelCore::GetRelatedDevices(std::string_view name, const TDeviceFeatureSet& required,
                                 const TDeviceFeatureSet& forbidden) const {
    std::vector<std::string> related = GetDeviceMembers(name, required, nullptr, forbidden);
    return related.empty() ? GetDeviceCooperatives(name, required, forbidden) : related;
}

bool TCpuModelCore::IsNonVectorDevice(std::string_view name) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr) {
        return false;
    }
    const TDeviceFeatureSet features = device->GetFeatures();
    // A device with the interrupt feature still counts as non-vector if it is also a pin. An
    // unknown name was answered with false above, so false does not prove that a vector exists.
    return !features.Contains(FeatINTERRUPT) || features.Contains(FeatISPIN);
}

// Looks at the members and not at the device itself. Members without an owner are ignored, and
// with a null bean every owned member counts as used by another.
bool TCpuModelCore::IsDeviceUsedByOther(std::string_view name, const IDeviceOwner* bean) const {
    const std::vector<std::string> members = GetDeviceMembers(name, {}, nullptr, {});
    return std::any_of(members.begin(), members.end(), [&](const std::string& member) {
        const IDeviceOwner* owner = OwnerOfDevice(member);
        return owner != nullptr && owner != bean;
    });
}

// The result has four fixed slots in the order of the kinds array: VCC, GND, NIC and the others.
// Changing that order changes the meaning for every caller.
std::array<std::vector<std::uint16_t>, 4> TCpuModelCore::GetSupplyPinNumbers() const {
    std::array<std::vector<std::uint16_t>, 4> pins;
    const int kinds[] = {FeatVCC, FeatGND, FeatNIC, FeatOTHER};
    for (std::size_t k = 0; k < pins.size(); ++k) {
        const std::vector<std::string> names =
            FindDevicesEx({FeatISPIN, kinds[k]}, {}, nullptr, "");
        // Each list is filled from the last match to the first, so the numbers come in the reverse
        // of the search order.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            pins[k].push_back(GetPinNumber(*it));
        }
    }
    return pins;
}

bool TCpuModelCore::HasFreeDeviceInEachGroup(std::string_view specification) const {
    const auto isFree = [this](std::string_view name) {
        std::uint16_t state = 0;
        // Both tests are needed: a device can have several uses and no known owner, which shows in
        // the state alone.
        return GetDeviceOwner(ResolveDeviceName(name), state) == nullptr && state == 0;
    };
    return EachAllocationGroupHasFree(specification, isFree);
}

// Refines the state from GetDeviceOwner in two cases. A shared device whose owned members all
// belong to one owner takes a member's state, and a free port pin reports how unused pins will be
// initialised.
std::uint16_t TCpuModelCore::GetDeviceUsageState(std::string_view name,
                                                 TUnusedPinInit unusedPins) const {
    std::uint16_t state = 0;
    (void)GetDeviceOwner(name, state);
    if (state == SharedState) {
        const std::vector<std::string> members = GetDeviceMembers(name, {}, nullptr, {});
        IDeviceOwner* first = nullptr;
        // Members are visited from the last to the first, so the last owned member supplies the
        // state. The states of further members with the same owner are not compared. If no member
        // has an owner, the shared state stays.
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            std::uint16_t memberState = 0;
            IDeviceOwner* owner = GetDeviceOwner(*it, memberState);
            if (owner == nullptr) {
                continue;
            }
            if (first == nullptr) {
                first = owner;
                state = memberState;
                continue;
            }
            if (owner != first) {
                return SharedState;
            }
        }
        return state;
    }
    const TDevHierarchy* device = LocateExistingDevice(name);
    // From here on, only free and existing devices matter, and only when unused pins are to be
    // initialised at all.
    if (state != 0 || unusedPins == TUnusedPinInit::None || device == nullptr ||
        !device->IsFree()) {
        return state;
    }
    const TDeviceFeatureSet features = device->GetFeatures();
    if (!features.Contains(FeatPORT) || !features.Contains(FeatISPIN)) {
        return 0;
    }
    const bool in = features.Contains(FeatPIN);
    const bool out = features.Contains(FeatPOUT);
    // The setting decides for pins that can work in both directions: such a pin gives 40 for
    // Inputs and 41 otherwise. A pin with one direction gives its own value under either setting,
    // and one with neither gives 0.
    if (unusedPins == TUnusedPinInit::Inputs) {
        return in ? 40 : (out ? 41 : 0);
    }
    return out ? 41 : (in ? 40 : 0);
}

std::vector<std::string> TCpuModelCore::GetVisibleDevices() const {
    return FindDevicesEx({FeatVIS}, {FeatINTERN}, nullptr, "");
}

// Returns the value for the queried features and stores in partSet what the device reports for
// that query. An unknown device gives -1 and an empty set.
std::int64_t TCpuModelCore::GetDeviceFeatureValue(std::string_view name,
                                                  const TDeviceFeatureSet& query,
                                                  TDeviceFeatureSet& partSet) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr) {
        partSet = {};
        return -1;
    }
    partSet = device->GetFeaturesOf(query);
    const std::int64_t value = device->GetFeatureValue(query);
    // -1 means no value and must not be moved by the register base. With a base of 4096, a value
    // of 16 becomes 4112 while -1 stays -1.
    return value == -1 ? -1 : value + RegBase;
}

namespace {

// Throws instead of cutting off high bits: 2147483647 passes and 2147483648 does not.
std::int32_t NarrowedToInt32(std::int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) {
        throw std::out_of_range("Range check error");
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

// The range check applies to the value with the register base already added, so a large base can
// make it throw. For an unknown device the mask is 0 and the result is -1.
std::int32_t TCpuModelCore::GetDeviceFeatureAddress(std::string_view name,
                                                    const TDeviceFeatureSet& query,
                                                    std::int32_t& mask,
                                                    TDeviceFeatureSet& partSet) const {
    mask = 0;
    const std::int64_t value = GetDeviceFeatureValue(name, query, partSet);
    if (const TDevHierarchy* device = LocateExistingDevice(name)) {
        mask = NarrowedToInt32(device->GetFeatureMask(query));
    }
    return NarrowedToInt32(value);
}

// Pins, the devices of group 1, give an empty text, just as unknown devices do.
std::string TCpuModelCore::GetDeviceFeatureText(std::string_view name,
                                                const TDeviceFeatureSet& query) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    return device == nullptr || device->Group() == 1 ? std::string()
                                                     : device->GetFeatureText(query);
}

std::optional<std::vector<std::string>>
TCpuModelCore::GetDeviceSettings(std::string_view name) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    return device == nullptr ? std::nullopt : device->GetSettings();
}

std::string TCpuModelCore::GetDeviceCooperative(std::string_view name,
                                                const TDeviceFeatureSet& required,
                                                const TDeviceFeatureSet& forbidden) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    const TDevHierarchy* other =
        device != nullptr ? device->FindCooperative(required, forbidden) : nullptr;
    return other != nullptr ? CurrentName({other->Group(), other->Index()}) : std::string();
}

std::vector<std::string>
TCpuModelCore::GetDeviceCooperatives(std::string_view name, const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const {
    TDevHierarchy* device = LocateExistingDevice(name);
    return device == nullptr ? std::vector<std::string>()
                             : device->FindCooperatives(*m_data, required, forbidden);
}

// The meaning of the number depends on the device: the pin number for a pin, and the address of
// the first register, with the register base added, for a port. Everything else gives -1.
std::int64_t TCpuModelCore::GetDeviceNumber(std::string_view name) const {
    const auto place = LocateDevice(name);
    const TDevHierarchy* device = place ? m_data->Device(place->Group, place->Index) : nullptr;
    if (device == nullptr) {
        return -1;
    }
    if (place->Group == 1) {
        const auto* pin = dynamic_cast<const TPinDevice*>(device);
        return pin != nullptr ? pin->PinNumber : -1;
    }
    // Group 2 devices count as ports without a feature test. Ports in other groups are recognised
    // by their 16 or 32 bit features.
    const bool port = place->Group == 2 || device->MatchFeatures({FeatPORT, FeatBITS16}, {}) ||
                      device->MatchFeatures({FeatPORT, FeatWidePort}, {FeatNotWidePort});
    // A wide port made of parts has no register of its own.
    const auto* registers = dynamic_cast<const TPortLikeDevice*>(device);
    if (!port || registers == nullptr || registers->RegisterCount() == 0) {
        return -1;
    }
    return RegBase + registers->Register(1).Address;
}

// -1 stands for an unknown name or a device that is not a pin.
int TCpuModelCore::GetPinPortBit(std::string_view name) const {
    const auto place = LocateDevice(name);
    if (!place || place->Group != 1) {
        return -1;
    }
    const auto* pin = dynamic_cast<const TPinDevice*>(m_data->Device(place->Group, place->Index));
    return pin != nullptr ? static_cast<int>(pin->PortBit) : -1;
}

// Returns a copy of the register list, for devices marked as peripheral modules. nullopt means
// that it is no such module, while an empty list is a module without registers.
std::optional<std::vector<TDeviceRegister>>
TCpuModelCore::GetPeripheralModuleInfo(std::string_view name) const {
    const auto* device = dynamic_cast<const TBunchRegDevice*>(LocateExistingDevice(name));
    if (device == nullptr || !device->HasFeatures({FeatModuleDevice})) {
        return std::nullopt;
    }
    return device->Registers();
}

std::optional<std::vector<std::string>>
TCpuModelCore::GetDeviceRegisterTable(std::string_view name) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    const auto* table = dynamic_cast<const TBunchRegDevice*>(device);
    // Compare devices are refused explicitly, because the cast to a register group alone does not
    // rule them out.
    if (table == nullptr || dynamic_cast<const TACompareDevice*>(device) != nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const TDeviceRegister& reg : table->Registers()) {
        // Unnamed registers are left out, so a position in the result need not be the register's
        // position in the device.
        if (!reg.Name.empty()) {
            names.push_back(reg.Name);
        }
    }
    return names;
}

// Gives one line for each special register in the form Name(Role)=Address. GetDeviceSpecialsEx
// pairs these lines with the registers by position, so no register may be skipped here.
std::vector<std::string> TCpuModelCore::GetDeviceSpecials(std::string_view name) const {
    std::vector<std::string> lines;
    const TDevHierarchy* device = LocateExistingDevice(name);
    if (device == nullptr) {
        return lines;
    }
    for (const TSpecialRegister& reg : device->SpecialRegisters()) {
        // An address of -1 is printed as it is, and so is a vector's own address. Any other gets
        // the register base: with a base of 4096, address 16 is printed as 4112.
        const bool fixed = reg.Address == -1 || reg.Role == VectorAddressRole;
        lines.push_back(reg.Name + "(" + reg.Role +
                        ")=" + std::to_string(fixed ? reg.Address : reg.Address + RegBase));
    }
    return lines;
}

std::vector<std::string> TCpuModelCore::GetDeviceSpecialsEx(std::string_view name) const {
    std::vector<std::string> lines = GetDeviceSpecials(name);
    const TDevHierarchy* device = LocateExistingDevice(name);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The device is null when the name is unknown, but then there are no lines and this is not
        // reached. The mask goes after a colon at the end of the line.
        lines[k] += ":" + std::to_string(device->SpecialRegisters()[k].ValidityMask);
    }
    return lines;
}

// An unknown device gives a list with the single entry 0, not an empty list.
std::vector<std::uint16_t> TCpuModelCore::GetDevicePinNumbers(std::string_view name) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    return device == nullptr ? std::vector<std::uint16_t>{0} : PinNumbersOf(*device);
}

// The counterpart of OwnerOfDevice for a pin number. It is null for a number out of range and for
// a free pin.
IDeviceOwner* TCpuModelCore::GetPinSource(int pin) const {
    if (!IsLoaded() || pin < 1 || pin > GetPinCount()) {
        return nullptr;
    }
    TDevHierarchy* device = m_data->Device(1, static_cast<std::uint16_t>(pin));
    return device == nullptr || device->IsFree() ? nullptr : SourceOf(*device);
}

// Returns the position of the pin among the converter's channel pins, counted from 0. With channel
// pins 12, 13 and 14, pin 13 gives 1. The list holds pin indexes, so a device outside group 1 is
// refused first.
int TCpuModelCore::GetADChannelIndex(std::string_view adRegister, std::string_view pin) const {
    const auto pinPlace = LocateDevice(pin);
    const auto* ad = dynamic_cast<const TADResultDevice*>(LocateExistingDevice(adRegister));
    if (!pinPlace || pinPlace->Group != 1 || ad == nullptr) {
        return -1;
    }
    const auto& channels = ad->ChannelPins;
    const auto it = std::find(channels.begin(), channels.end(), pinPlace->Index);
    return it == channels.end() ? -1 : static_cast<int>(it - channels.begin());
}

int TCpuModelCore::GetTimerChannelIndex(std::string_view counter, std::string_view pin) const {
    const auto pinPlace = LocateDevice(pin);
    const auto* timer = dynamic_cast<const TTimerDevice*>(LocateExistingDevice(counter));
    if (!pinPlace || pinPlace->Group != 1 || timer == nullptr) {
        return -1;
    }
    const TDevHierarchy* pinDevice = m_data->Device(1, pinPlace->Index);
    for (const TExternalClockSource& clock : timer->ExternalClocks()) {
        // The clock source is matched by device object, so names play no part. The result is the
        // input number stored with that source, not its position in the list.
        if (clock.Device == pinDevice) {
            return clock.InputNumber;
        }
    }
    return -1;
}

// Carries names over from another model. The default name is the common key: the other model
// resolves it to the name in use there, and that name is given to the device with the same default
// name here.
void TCpuModelCore::CPURename(const TCpuModelCore& other) {
    if (!IsLoaded()) {
        return;
    }
    for (std::uint16_t g = 1; g <= m_data->GroupCount(); ++g) {
        for (std::uint16_t i = 1; i <= m_data->DeviceCount(g); ++i) {
            const std::string carried =
                other.ResolveDeviceName(m_data->Group(g).DefaultNames[i - 1U]);
            // An empty answer means that the other model could not resolve the name, so the device
            // keeps the one it has.
            if (carried.empty()) {
                continue;
            }
            NameAt({g, i}) = carried;
            HintSet(carried, other.GetDeviceHint(carried));
        }
    }
}

// Null covers three cases: an unknown name, no father with the counter feature, and a father that
// is not a timer object.
const TTimerDevice* TCpuModelCore::CounterAbove(std::string_view name) const {
    const TDevHierarchy* device = LocateExistingDevice(name);
    return device == nullptr
               ? nullptr
               : dynamic_cast<const TTimerDevice*>(device->FindFather({FeatTCOUNTER}));
}

// Reserves the free-running channels of the counter above the named device for the owner. Without
// such a counter nothing happens.
void TCpuModelCore::UseCounterChannels(std::string_view name, IDeviceOwner* owner) {
    const TTimerDevice* counter = CounterAbove(name);
    if (counter == nullptr) {
        return;
    }
    for (TDevHierarchy* channel : counter->FreeRunChannels()) {
        const std::string channelName = CurrentName({channel->Group(), channel->Index()});
        const std::vector<std::string> tied = GetDependentDevices(channelName);
        // A channel tied to the named device by a dependency record is left out, since its use is
        // counted through that record.
        if (std::find(tied.begin(), tied.end(), name) != tied.end()) {
            continue;
        }
        // A channel that already has an owner goes through ResourceUse, which rechecks the
        // settings of everyone involved. The others are counted directly below, without telling
        // the host.
        if (!channel->IsFree() && channel->GetOwner() != nullptr) {
            ResourceUse(channelName, owner);
            continue;
        }
        // Read before the use is added, because afterwards the channel is no longer free and the
        // owner would not be set.
        const bool wasFree = channel->IsFree();
        channel->Use(0);
        if (wasFree) {
            channel->SetOwner(owner, m_host.CpuOwner());
        }
        if (PropagateDependencies) {
            UseDependentDevices(GetDeviceDefaultName(channelName));
        }
    }
}

// Takes one use off each free-running channel of the counter above the named device.
void TCpuModelCore::ReleaseCounterChannels(std::string_view name) {
    const TTimerDevice* counter = CounterAbove(name);
    if (counter == nullptr) {
        return;
    }
    for (TDevHierarchy* channel : counter->FreeRunChannels()) {
        channel->Release(0);
        if (channel->IsFree()) {
            continue;
        }
        // A channel still in use passes to a user registered at the host. If there is none, the
        // recorded owner is left as it is.
        if (IDeviceOwner* user =
                m_host.FindResourceUser(CurrentName({channel->Group(), channel->Index()}))) {
            channel->SetOwner(user, m_host.CpuOwner());
        }
    }
}

} // namespace ds
