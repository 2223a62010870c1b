/*
 * Groups the CPU's devices into the module table and the inspector's list. For the table, names
 * are gathered without the parts of modules, turned into entries, and counters that share a base
 * name are merged into one timer group. Each entry is then expanded to its devices, whose
 * registers are collected by address. The registers of IOMAP modules are gathered before the first
 * module is built, because other modules must leave them out. The timer groups serve both the
 * table and the inspector.
 */
#include "cpu/peripheral_modules.h"

#include "cpu/cpu_bean.h"
#include "cpu/device_symbols.h"
#include "devices/device_feature_set.h"
#include "foundation/ascii.h"
#include "foundation/english_string_list.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <deque>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

constexpr int FeatMEMCTRL = 66;
// Hidden modules with this special entry still get a place in the module table.
// AddSpecialRegisters skips entries with the same prefix, as they are marks and not registers.
constexpr std::string_view IomapEntry = "KS_PRPHREQ_IOMAP";
constexpr std::string_view InspectorEntry = "KS_PRPHREQ_PRPHINSP";

void Remove(std::vector<std::string>& list, std::string_view name) {
    std::erase_if(list, [&](const std::string& entry) { return entry == name; });
}

// The base of a counter's name: up to its first "_".
std::string_view CounterBaseName(std::string_view name) {
    // Without a "_" find gives npos and substr returns the whole name: "T1_A" and "T1" both have
    // the base "T1".
    return name.substr(0, name.find('_'));
}

// What an entry of the module table stands for.
enum class TPeripheralModuleKind { Device, Module, IomapModule, TimerGroup };

struct TModuleEntry {
    std::string Name;
    TPeripheralModuleKind Kind = TPeripheralModuleKind::Device;
    // Filled for a timer group only; the other kinds find their devices through the CPU.
    std::vector<std::string> Modes;
};

// A module's registers filed by address while they are gathered.
class TModuleRegisters {
public:
    TModuleRegisters(const std::vector<std::string>& iomapRegisters, bool iomapModule)
        : m_iomapRegisters(iomapRegisters), m_iomapModule(iomapModule) {
        // Sorting is switched on before the first register arrives, so each one is filed as it is
        // added. Duplicates are accepted because two registers may share an address and both must
        // be kept.
        m_addresses.SetSorted(true);
        m_addresses.SetDuplicates(TDuplicates::dupAccept);
    }

    // A register of an IOMAP module belongs to that module alone.
    void Add(std::string_view name, std::string_view role, std::int64_t value) {
        // The first call for a name wins and later ones are dropped together with their role, so
        // the order in which devices are added decides the role shown.
        if (name.empty() || ListHolds(m_added, name)) {
            return;
        }
        if (!m_iomapModule && ListHolds(m_iomapRegisters, name)) {
            return;
        }
        m_added.emplace_back(name);
        m_pairs.emplace_back(std::string(name), std::string(role));
        m_addresses.AddObject(std::to_string(value), &m_pairs.back());
    }

    // The three lists are filled in step, so one index gives the name, address and role of the
    // same register.
    [[nodiscard]] TPeripheralModuleInfo Info(std::string hint) const {
        TPeripheralModuleInfo info;
        info.Hint = std::move(hint);
        for (int i = 0; i < m_addresses.Count(); ++i) {
            const auto* pair = m_addresses.ObjectAs<const std::pair<std::string, std::string>>(i);
            info.RegisterNames.push_back(pair->first);
            info.RegisterAddresses.push_back(m_addresses[i]);
            info.RegisterRoles.push_back(pair->second);
        }
        return info;
    }

private:
    // Held by reference: the caller's list must outlive this object.
    const std::vector<std::string>& m_iomapRegisters;
    bool m_iomapModule;
    std::vector<std::string> m_added;
    // The address list points at its pairs, which a deque never moves.
    std::deque<std::pair<std::string, std::string>> m_pairs;
    TEnglishStringList m_addresses{T_ESL_Mode::eslNUMBERS};
};

// Turns a lookup without a result into an empty list, so that callers can loop without a test. The
// list is taken by value and its content moved out.
std::vector<std::string> ListOf(TNewList list) {
    return list ? std::move(*list) : std::vector<std::string>();
}

// The visible devices and modules that make the table, without the parts of modules and the
// timers that split; the IOMAP modules are returned on the side.
std::vector<std::string> ModuleTableNames(const TCpu& cpu, std::vector<std::string>& iomapModules) {
    TEnglishStringList sorted;
    sorted.SetSorted(true);
    sorted.AddStrings(ListOf(
        cpu.FindDevices({FeatVIS}, {FeatINTERRUPT, FeatMODULE, FeatISPIN, FeatINTERN}, nullptr)));
    std::vector<std::string> modules = sorted.Lines();
    // These modules lack FeatVIS, so the query for visible modules below does not return them and
    // they are added to its result by hand.
    iomapModules = ListOf(cpu.FindDevicesEx({FeatMODULE}, {FeatVIS}, nullptr, IomapEntry));
    std::vector<std::string> moduleDevices =
        ListOf(cpu.FindDevices({FeatMODULE, FeatVIS}, {}, nullptr));
    moduleDevices.insert(moduleDevices.end(), iomapModules.begin(), iomapModules.end());
    const TDeviceFeatureSet hidden{FeatINTERRUPT, FeatISPIN, FeatINTERN};
    // Cooperatives and members are struck only from the plain devices. The modules are appended
    // after this loop, so a module that is part of another one keeps its place.
    for (const std::string& module : moduleDevices) {
        for (const std::string& part :
             ListOf(cpu.GetDeviceCooperatives(module, {FeatVIS}, hidden))) {
            Remove(modules, part);
        }
        for (const std::string& part :
             ListOf(cpu.GetDeviceMembers(module, {FeatVIS}, nullptr, hidden))) {
            Remove(modules, part);
        }
    }
    modules.insert(modules.end(), moduleDevices.begin(), moduleDevices.end());
    // Comes last so that it also reaches names that were appended with the modules.
    for (const std::string& timer : cpu.GetSplittableTimers()) {
        Remove(modules, timer);
    }
    return modules;
}

// A timer whose modes are among the entries becomes one entry with its modes.
void AddTimerGroupEntries(const TCpu& cpu, std::vector<TModuleEntry>& entries) {
    // Looks at the entries as they are now, including the groups added and the modes erased in
    // earlier rounds.
    const auto isEntry = [&](std::string_view name) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const TModuleEntry& e) { return e.Name == name; });
    };
    for (const TTimerGroup& group : cpu.GetTimerModeGroups()) {
        // A group with no mode in the table is left alone. With some but not all of them there,
        // the loop below throws, because the group would claim registers of a counter that belongs
        // to another module.
        if (!group.Modes || std::none_of(group.Modes->begin(), group.Modes->end(), isEntry)) {
            continue;
        }
        for (const std::string& mode : *group.Modes) {
            if (!isEntry(mode)) {
                throw std::runtime_error(
                    "Timer " + mode +
                    " was not found in list of peripherals of timer mode: " + group.Name +
                    ". It may be part of another module while another mode "
                    "of the timer is not");
            }
        }
        // The modes go before the group is added, since the group's name may equal one of them:
        // for T1 with the modes T1_A and T1, erasing afterwards would remove the new entry as
        // well.
        for (const std::string& mode : *group.Modes) {
            std::erase_if(entries, [&](const TModuleEntry& e) { return e.Name == mode; });
        }
        entries.push_back({group.Name, TPeripheralModuleKind::TimerGroup, *group.Modes});
    }
}

// A port half that the CPU reaches only through its 16-bit port is no module of its own.
bool IsPortHalf(const TCpu& cpu, std::string_view name, int addressingUnit) {
    // Three conditions must hold before a father is looked for: the device is a port, the
    // addressing unit is wider than 8, and the device has FeatBITS8 or FeatD_X.
    const TDeviceFeatureSet features = DeviceFeaturesOf(cpu, name);
    if (!features.Contains(FeatPORT) || addressingUnit <= 8 ||
        !(features.Contains(FeatBITS8) || features.Contains(FeatD_X))) {
        return false;
    }
    std::string father;
    cpu.GetDeviceFather(name, {FeatPORT, FeatBITS16}, father);
    if (father.empty()) {
        cpu.GetDeviceFather(name, {FeatPORT, FeatD_X16}, father);
    }
    // Only a visible father makes the half superfluous; with a hidden one the half stays in the
    // table as the user's way to the port.
    return !father.empty() && DeviceFeaturesOf(cpu, father).Contains(FeatVIS);
}

// Adds the special entries that stand for registers: the value must be an integer, which is taken
// as the address, and the name must be in the resource list. The entry's argument becomes the
// role. Registers added before an error stay, and errors other than runtime_error go on to the
// caller.
void AddSpecialRegisters(const TCpu& cpu, std::string_view device, TModuleRegisters& registers) {
    try {
        for (const std::string& line : ListOf(cpu.GetDeviceSpecials(device))) {
            const TSpecialEntry entry = ParseSpecialEntry(line);
            const std::optional<std::int64_t> value = TryStrToInt64(entry.Value);
            if (!value || entry.Name.starts_with("KS_PRPHREQ_") ||
                entry.Name.starts_with("KS_PRPHFORBID_") || !cpu.IsListedRegister(entry.Name)) {
                continue;
            }
            registers.Add(entry.Name, entry.Argument, *value);
        }
    } catch (const std::runtime_error& e) {
        // The table is still built; the user sees which entries failed.
        (void)ShowMessageBox(INTERNAL_ERROR, e.what());
    }
}

// Takes the registers from the device's register bunch if it has one, else from its features bit
// by bit, and then adds the special entries. As the specials come last, a register found by both
// ways keeps its first role.
void AddDeviceRegisters(const TCpu& cpu, std::string_view device, TModuleRegisters& registers) {
    std::vector<TDeviceRegister> bunch;
    if (cpu.GetPeripheralModuleInfo(device, bunch)) {
        for (const TDeviceRegister& reg : bunch) {
            // An address of -1 marks a register without one; it could not be filed in address
            // order.
            if (reg.Address != -1) {
                registers.Add(reg.Name, "bunch", reg.Address);
            }
        }
    } else {
        // Asking for one bit at a time ties each register name to its own role and address. A bit
        // without text names no register, and a bit without a role still lists its register, with
        // an empty role.
        for (int bit = 0; bit < DeviceFeatureBitCount; ++bit) {
            std::string text;
            cpu.GetDeviceFeatureText(device, {bit}, text);
            if (text.empty()) {
                continue;
            }
            TDeviceFeatureSet part;
            registers.Add(text, RegisterRoleName(bit),
                          cpu.GetDeviceFeatureValue(device, {bit}, part));
        }
    }
    AddSpecialRegisters(cpu, device, registers);
}

// The devices whose registers make the entry's module.
std::vector<std::string> ModuleDevices(const TCpu& cpu, const TModuleEntry& entry) {
    std::vector<std::string> devices;
    switch (entry.Kind) {
    case TPeripheralModuleKind::TimerGroup:
        devices = entry.Modes;
        break;
    case TPeripheralModuleKind::Module:
    case TPeripheralModuleKind::IomapModule:
        // Ports and memory controllers that work with the module are left out, so their registers
        // do not appear under it.
        devices = ListOf(cpu.GetDeviceCooperatives(entry.Name, {}, {FeatPORT, FeatMEMCTRL}));
        break;
    case TPeripheralModuleKind::Device:
        devices = ListOf(cpu.GetDeviceMembers(entry.Name, {}, nullptr, {}));
        break;
    }
    // The entry's own name is added behind the devices found. This place matters because
    // ModuleTableEntry walks the list backwards.
    devices.push_back(entry.Name);
    if (entry.Kind == TPeripheralModuleKind::Device) {
        return devices;
    }
    // The loop appends to devices, which may move its storage, so it runs over a copy. A device
    // that gets in twice does no harm, as a register name is taken only once.
    const std::vector<std::string> listed = devices;
    for (const std::string& device : listed) {
        for (std::string& member : ListOf(cpu.GetDeviceMembers(device, {}, nullptr, {}))) {
            devices.push_back(std::move(member));
        }
    }
    return devices;
}

// A timer group's name may belong to no device, so its hint is composed from the modes: T1_A and
// T1 give "T1_A,T1" in the sentence.
std::string ModuleHint(const TCpu& cpu, const TModuleEntry& entry) {
    if (entry.Kind != TPeripheralModuleKind::TimerGroup) {
        return cpu.GetDeviceHint(entry.Name);
    }
    std::string modes;
    for (const std::string& mode : entry.Modes) {
        modes += (modes.empty() ? "" : ",") + mode;
    }
    return "Timer " + entry.Name + " operates in the following modes: " + modes + ".";
}

TPeripheralModule ModuleTableEntry(const TCpu& cpu, const TModuleEntry& entry,
                                   const std::vector<std::string>& iomapRegisters) {
    TModuleRegisters registers(iomapRegisters, entry.Kind == TPeripheralModuleKind::IomapModule);
    const std::vector<std::string> devices = ModuleDevices(cpu, entry);
    // Going backwards lets the entries at the end name the role of a shared register: for a plain
    // device that is the device itself before its members, for modules and timer groups the
    // members before the devices they belong to.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it) {
        AddDeviceRegisters(cpu, *it, registers);
    }
    TPeripheralModule module{{}, registers.Info(ModuleHint(cpu, entry))};
    // A timer group's base is the name of its counter, which the user may have renamed: the
    // database name keys it as it keys every other module. A base that names no device has
    // none, and the base itself is the key.
    const std::string dbName = cpu.GetDeviceDefaultName(entry.Name);
    // The addresses are already in order, so the front one is the lowest. A module at 64 and 66
    // gets a key starting "64=", one without registers "0=".
    const std::string first =
        module.Info.RegisterAddresses.empty() ? "0" : module.Info.RegisterAddresses.front();
    module.Key = first + "=" + (!dbName.empty() && dbName != entry.Name ? dbName : entry.Name);
    return module;
}

} // namespace

// Several bits share a role, such as "Control" for 2, 17 and 20. The array size is written out, so
// a new row does not compile until the size is raised with it.
std::string_view RegisterRoleName(int bit) {
    static constexpr std::array<std::pair<int, std::string_view>, 26> Roles = {{
        {0, "Compare"},      {1, "Counter"},       {2, "Control"},  {3, "FlipFlop"},
        {4, "Mode"},         {5, "Capture"},       {6, "Edge"},     {7, "FreeRun"},
        {8, "Run"},          {17, "Control"},      {18, "Mode"},    {19, "Data"},
        {20, "Control"},     {21, "Function"},     {24, "AD"},      {25, "Control"},
        {36, "Control"},     {37, "IntRequest"},   {38, "IntEdge"}, {39, "IntPriority"},
        {57, "InputBuffer"}, {58, "OutputBuffer"}, {59, "Control"}, {60, "Mode"},
        {61, "BaudRate"},    {72, "Prescaler"},
    }};
    static constexpr std::array<std::pair<int, std::string_view>, 3> PinRoles = {{
        {98, "Pull"},
        {99, "ODE"},
        {100, "ODE_Enable"},
    }};
    for (const auto& [b, role] : Roles) {
        if (b == bit) {
            return role;
        }
    }
    for (const auto& [b, role] : PinRoles) {
        if (b == bit) {
            return role;
        }
    }
    return {};
}

// --- TCpu ----------------------------------------------------------------------------------------

std::vector<TTimerGroup> TCpu::GetTimerModeGroups() const {
    // Groups counters by base name. Counters are collected by width feature in rising order, and
    // each is compared only with those after it, so the list starts with the first counter found
    // for the base.
    std::vector<std::string> counters;
    for (int width = FeatBITS8; width <= FeatWidth64; ++width) {
        const std::vector<std::string> found =
            ListOf(FindDevices({FeatTCOUNTER, width}, {FeatINTERRUPT}, nullptr));
        counters.insert(counters.end(), found.begin(), found.end());
    }
    std::vector<TTimerGroup> groups;
    for (std::size_t i = 0; i < counters.size(); ++i) {
        const std::string& counter = counters[i];
        const std::string base(CounterBaseName(counter));
        // Skips a counter whose base already has a group. Take T1_A found before T1, its
        // dependant: T1_A opens the group T1 with both, and when T1 itself comes up there is
        // nothing left to do.
        if (std::any_of(groups.begin(), groups.end(),
                        [&](const TTimerGroup& g) { return g.Name == base; })) {
            continue;
        }
        const std::vector<std::string> dependants = ListOf(GetDependentDevices(counter));
        std::optional<std::vector<std::string>> modes;
        for (std::size_t j = i + 1; j < counters.size(); ++j) {
            const std::string& mode = counters[j];
            // A mode must both depend on the counter and share its base. The "_" in the test keeps
            // T10 out of the group T1.
            if (!ListHolds(dependants, mode) || (mode != base && !mode.starts_with(base + "_"))) {
                continue;
            }
            if (!modes) {
                modes = std::vector<std::string>{counter};
            }
            modes->push_back(mode);
        }
        // A counter without modes is listed under its full name and not its base, so it does not
        // block a later group for that base.
        groups.push_back(modes ? TTimerGroup{base, modes} : TTimerGroup{counter, std::nullopt});
    }
    return groups;
}

// Finds visible timers that have a dependent counter narrower than themselves, such as a 16-bit
// timer with an 8-bit counter. The module table leaves these out; timers with FeatBITS8 are not
// considered.
std::vector<std::string> TCpu::GetSplittableTimers() const {
    std::vector<std::string> timers;
    for (const std::string& timer :
         ListOf(FindDevices({FeatTCOUNTER, FeatVIS}, {FeatBITS8}, nullptr))) {
        const int width = GetCounterWidth(DeviceFeaturesOf(*this, timer));
        const std::vector<std::string> dependants = ListOf(GetDependentDevices(timer));
        const bool splits = std::any_of(dependants.begin(), dependants.end(), [&](const auto& d) {
            const TDeviceFeatureSet features = DeviceFeaturesOf(*this, d);
            return features.Contains(FeatTCOUNTER) && GetCounterWidth(features) < width;
        });
        if (splits) {
            timers.push_back(timer);
        }
    }
    return timers;
}

// Starts from the visible devices and replaces parts by wholes: cooperatives disappear behind
// their module and modes behind their timer group. Both output lists are overwritten, and they
// hold the names that were taken out of the result.
std::vector<std::string>
TCpu::GetInspectorPeripherals(std::vector<TModuleCooperatives>& moduleCooperatives,
                              std::vector<TTimerGroup>& timerGroups) const {
    std::vector<std::string> result =
        ListOf(FindDevices({FeatVIS}, {FeatINTERRUPT, FeatISPIN}, nullptr));
    for (const std::string& module :
         ListOf(FindDevicesEx({FeatMODULE}, {FeatVIS}, nullptr, InspectorEntry))) {
        result.push_back(module);
    }
    moduleCooperatives.clear();
    for (const std::string& module : ListOf(FindDevices({FeatMODULE, FeatVIS}, {}, nullptr))) {
        std::vector<std::string> cooperatives =
            ListOf(GetDeviceCooperatives(module, {FeatVIS}, {}));
        for (const std::string& cooperative : cooperatives) {
            Remove(result, cooperative);
        }
        moduleCooperatives.push_back({module, std::move(cooperatives)});
    }
    timerGroups = GetTimerModeGroups();
    // From here on each group has a mode list, which the loop below relies on when it dereferences
    // it.
    std::erase_if(timerGroups, [](const TTimerGroup& g) { return !g.Modes; });
    for (const TTimerGroup& group : timerGroups) {
        for (const std::string& mode : *group.Modes) {
            Remove(result, mode);
        }
        // The group's name may be one of the modes just removed, so it is added after them;
        // AddOnce guards against a name that is already there.
        AddOnce(result, group.Name);
    }
    return result;
}

// A device counts if the inspector shows it or if it was folded into something shown. Unknown
// names and pins are refused first, before the costly lists are built.
bool TCpu::IsDeviceInShareGroup(std::string_view name) const {
    if (!IsDevice(name) || DeviceFeaturesOf(*this, name).Contains(FeatISPIN)) {
        return false;
    }
    std::vector<TModuleCooperatives> modules;
    std::vector<TTimerGroup> groups;
    // This call also fills modules and groups, so it has to run before the two searches below.
    if (ListHolds(GetInspectorPeripherals(modules, groups), name)) {
        return true;
    }
    const bool inModule = std::any_of(modules.begin(), modules.end(), [&](const auto& m) {
        return ListHolds(m.Cooperatives, name);
    });
    return inModule || std::any_of(groups.begin(), groups.end(), [&](const TTimerGroup& g) {
               return g.Modes && ListHolds(*g.Modes, name);
           });
}

std::vector<TPeripheralModule> TCpu::GetPeripheralModules() const {
    std::vector<std::string> iomapModules;
    const std::vector<std::string> names = ModuleTableNames(*this, iomapModules);
    // Must be complete before any table entry is built, because every other module checks its
    // registers against this list.
    std::vector<std::string> iomapRegisters;
    for (const std::string& module : iomapModules) {
        std::vector<TDeviceRegister> bunch;
        if (GetPeripheralModuleInfo(module, bunch)) {
            for (const TDeviceRegister& reg : bunch) {
                iomapRegisters.push_back(reg.Name);
            }
        }
    }
    std::vector<TModuleEntry> entries;
    for (const std::string& name : names) {
        // The IOMAP test comes first, since these modules carry FeatMODULE too and would otherwise
        // lose their own registers to the filter.
        const bool iomap = ListHolds(iomapModules, name);
        const bool module = iomap || DeviceFeaturesOf(*this, name).Contains(FeatMODULE);
        entries.push_back({name,
                           iomap    ? TPeripheralModuleKind::IomapModule
                           : module ? TPeripheralModuleKind::Module
                                    : TPeripheralModuleKind::Device,
                           {}});
    }
    // Needs the full list of entries, because a mode that is missing from it counts as an error.
    AddTimerGroupEntries(*this, entries);
    const std::optional<std::vector<TMemoryDef>> space = GetAddressSpace();
    // Without an address space the unit is 8, and then IsPortHalf drops no port.
    const int unit = space && !space->empty() ? space->front().AddressingUnit : 8;
    std::vector<TPeripheralModule> table;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // Timer groups skip the test, as their name need not be a device.
        if (it->Kind != TPeripheralModuleKind::TimerGroup && IsPortHalf(*this, it->Name, unit)) {
            continue;
        }
        table.push_back(ModuleTableEntry(*this, *it, iomapRegisters));
    }
    TEnglishStringList keys;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The list keeps pointers into the table, so the table must not grow from here on.
        keys.AddObject(table[i].Key, &table[i]);
    }
    keys.Sort();
    std::vector<TPeripheralModule> sorted;
    for (int i = 0; i < keys.Count(); ++i) {
        // Each table element is listed once, so it can be moved out and is not used again.
        sorted.push_back(std::move(*keys.ObjectAs<TPeripheralModule>(i)));
    }
    return sorted;
}

} // namespace ds
