/*
 * Implements the fake CPU on two tables: m_devices, filled by the constructor, and m_users, which
 * maps a resource name to the nodes that claimed it. ResourceUse and ResourceRelease change the
 * claims, and the queries for owners, sharing, usage state and pin sources are worked out from
 * them on each call. Devices refer to fathers and members by name, so most queries go through Find
 * and give an empty result for an unknown name. Clock and timing settings are kept apart from the
 * devices.
 */
#include "support/fake_cpu_model.h"

#include "foundation/ks_sts.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <stdexcept>

namespace ds::test {

namespace {

// Limits of the search in ClockPLLSet, the clock in MHz like the crystal: 8 * 6 / 1 gives exactly
// 48.
constexpr double MaxSystemClock = 48;
constexpr int MaxMultiplier = 12;
constexpr int MaxDivider = 4;

TDeviceFeatures Features(std::initializer_list<std::size_t> bits) {
    TDeviceFeatures features;
    for (const std::size_t bit : bits) {
        features.set(bit);
    }
    return features;
}

// A device must have all required bits and none of the forbidden ones. An empty required set
// accepts BUSCLK, for example, but forbidding SharedFeature rejects it.
bool Matches(const TDeviceFeatures& features, const TDeviceFeatures& required,
             const TDeviceFeatures& forbidden) {
    return (features & required) == required && (features & forbidden).none();
}

} // namespace

TFakeCpuModel::TFakeCpuModel(TKS_Sts* status) : m_status(status) {
    using F = TFakeCpuModel;
    // Fields follow TDevice: name, default name, features, father, members, pins, hint. ADC has no
    // pins of its own; 3 and 4 belong to its channels. The channels name no father, so ADC leads
    // to them but they do not lead back to ADC.
    m_devices = {
        {"PTA", "PTA", Features({F::PortFeature}), "", {}, {1, 2}, "Port A"},
        {"BUSCLK", "BUSCLK", Features({F::ClockFeature, F::SharedFeature}), "", {}, {}, "Bus"},
        {"TMR0", "TMR0", Features({F::TimerFeature}), "BUSCLK", {}, {}, "Timer 0"},
        {"TMR1", "TMR1", Features({F::TimerFeature}), "BUSCLK", {}, {}, "Timer 1"},
        {"ADC", "ADC", Features({F::AnalogFeature}), "BUSCLK", {"ADC_CH0", "ADC_CH1"}, {}, "ADC"},
        {"ADC_CH0", "ADC_CH0", Features({F::AnalogFeature}), "", {}, {3}, "Channel 0"},
        {"ADC_CH1", "ADC_CH1", Features({F::AnalogFeature}), "", {}, {4}, "Channel 1"},
    };
    // Pins 5 and 6 belong to no device, so GetPinSource finds no node for them.
    m_pins = {{1, "PTA0"}, {2, "PTA1"}, {3, "AN0"}, {4, "AN1"}, {5, "VDD"}, {6, "VSS"}};
}

// The pointer goes into m_devices and stays valid because the table is not resized after
// construction.
const TFakeCpuModel::TDevice* TFakeCpuModel::Find(std::string_view name) const {
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [name](const TDevice& device) { return device.name == name; });
    return it != m_devices.end() ? &*it : nullptr;
}

TFakeCpuModel::TDevice* TFakeCpuModel::Find(std::string_view name) {
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [name](const TDevice& device) { return device.name == name; });
    return it != m_devices.end() ? &*it : nullptr;
}

bool TFakeCpuModel::IsSpeedModeEnabled(TSpeedMode mode) const {
    return mode == TSpeedMode::High || mode == TSpeedMode::Low;
}

// A set initFailure fails the call even when its text is empty, and leaves m_loaded as it was.
bool TFakeCpuModel::InitModel(std::string& reason) {
    if (initFailure) {
        reason = *initFailure;
        return false;
    }
    m_loaded = true;
    return true;
}

std::vector<std::string> TFakeCpuModel::GetVariantList() const {
    return {"64-pin", "48-pin"};
}

bool TFakeCpuModel::SelectVariant(std::string_view name) {
    const std::vector<std::string> variants = GetVariantList();
    if (std::find(variants.begin(), variants.end(), name) == variants.end()) {
        return false;
    }
    m_variant = name;
    return true;
}

// A refused mode leaves the status record unchanged. Without a record an enabled mode still
// succeeds but is stored nowhere.
bool TFakeCpuModel::SetSpeedMode(TSpeedMode mode) {
    if (!IsSpeedModeEnabled(mode)) {
        return false;
    }
    if (m_status != nullptr) {
        m_status->SpeedModeIndex = static_cast<std::uint8_t>(mode);
    }
    return true;
}

std::vector<std::string> TFakeCpuModel::GetClockSources() const {
    return {"Main clock frequency / ", "Power low clock frequency", "Internal clock frequency "};
}

// Tries each multiplier and divider and keeps the highest clock above lowest and not above the
// limit. With an 8 MHz crystal, lowest 0 and requested 20, it finds 8 * 5 / 2 = 20; the later 10 /
// 4 gives the same clock and does not replace it, because the comparison is strict.
bool TFakeCpuModel::ClockPLLSet(double lowest, double requested) {
    // Recorded before the checks below, so a setting that fails leaves its speed mode in the list
    // too.
    if (m_status != nullptr) {
        pllSpeedModes.push_back(m_status->SpeedModeIndex);
    }
    if (m_xtal <= 0) {
        return false;
    }
    // A request above the maximum is lowered, not refused: 60 ends at 48.
    const double limit = std::min(requested, MaxSystemClock);
    TPllSettings best;
    double bestClock = 0;
    for (int multiplier = 1; multiplier <= MaxMultiplier; ++multiplier) {
        for (int divider = 1; divider <= MaxDivider; ++divider) {
            const double clock = m_xtal * multiplier / divider;
            if (clock > lowest && clock <= limit && clock > bestClock) {
                bestClock = clock;
                best = {1, multiplier, divider};
            }
        }
    }
    // Nothing fitted, as with lowest at 48; the previous PLL setting stays in force.
    if (bestClock == 0) {
        return false;
    }
    m_pll = best;
    return true;
}

double TFakeCpuModel::GetSystemClock() const {
    // A divider of 0 stands for no PLL setting, so the crystal clock is the answer and the
    // division below is avoided. Since factors are stored and not the clock, a new crystal changes
    // the result: 5 / 2 gives 20 at 8 MHz and 10 at 4 MHz.
    if (m_pll.divider == 0) {
        return m_xtal;
    }
    return m_xtal * m_pll.multiplier / m_pll.divider;
}

// With two configurations -1, 0 and 1 are accepted and 2 is refused; a refused index is not
// recorded and the earlier choice stays.
bool TFakeCpuModel::SelectTimingConfiguration(int index) {
    if (index < -1 || index >= timingConfigurations) {
        return false;
    }
    selectedTimingConfigurations.push_back(index);
    m_timingConfiguration = index;
    return true;
}

bool TFakeCpuModel::HasSharedDeviceEntry(std::string_view name) const {
    return IsDeviceShared(name) ||
           std::find(sharedEntries.begin(), sharedEntries.end(), name) != sharedEntries.end();
}

bool TFakeCpuModel::IsDevice(std::string_view name) const {
    return Find(name) != nullptr;
}

std::vector<std::string> TFakeCpuModel::FindDevices(const TDeviceFeatures& required,
                                                    const TDeviceFeatures& forbidden,
                                                    unsigned) const {
    std::vector<std::string> out;
    for (const TDevice& device : m_devices) {
        if (Matches(device.features, required, forbidden)) {
            out.push_back(device.name);
        }
    }
    return out;
}

// Looks only at direct members and keeps their order. The flags argument has no effect here.
std::vector<std::string> TFakeCpuModel::GetDeviceMembers(std::string_view name,
                                                         const TDeviceFeatures& required, unsigned,
                                                         const TDeviceFeatures& forbidden) const {
    std::vector<std::string> out;
    const TDevice* const device = Find(name);
    if (device == nullptr) {
        return out;
    }
    for (const std::string& member : device->members) {
        if (const TDevice* m = Find(member);
            m != nullptr && Matches(m->features, required, forbidden)) {
            out.push_back(member);
        }
    }
    return out;
}

TDeviceFeatures TFakeCpuModel::GetDeviceFeatures(std::string_view name) const {
    if (!featuresFailure.empty()) {
        throw std::runtime_error(featuresFailure);
    }
    const TDevice* const device = Find(name);
    return device != nullptr ? device->features : TDeviceFeatures{};
}

std::string TFakeCpuModel::GetDeviceFather(std::string_view name) const {
    const TDevice* const device = Find(name);
    return device != nullptr ? device->father : std::string();
}

// Climbs from father to father, leaving out the device itself, until one has no father; TMR0 gives
// BUSCLK. The father links must not form a circle, or the loop would not end.
std::vector<std::string> TFakeCpuModel::GetDeviceFathers(std::string_view name) const {
    // GetDeviceClosure calls this too, so IsDeviceShared and HasSharedDeviceEntry also add
    // entries, which matters to a test that compares the whole record.
    fatherQueries.emplace_back(name);
    std::vector<std::string> out;
    for (std::string father = GetDeviceFather(name); !father.empty();
         father = GetDeviceFather(father)) {
        out.push_back(father);
    }
    return out;
}

// The device, its direct members and then its fathers: ADC gives ADC, ADC_CH0, ADC_CH1, BUSCLK.
std::vector<std::string> TFakeCpuModel::GetDeviceClosure(std::string_view name) const {
    std::vector<std::string> out;
    const TDevice* const device = Find(name);
    if (device == nullptr) {
        return out;
    }
    out.push_back(device->name);
    out.insert(out.end(), device->members.begin(), device->members.end());
    const std::vector<std::string> fathers = GetDeviceFathers(name);
    out.insert(out.end(), fathers.begin(), fathers.end());
    return out;
}

// Own pins come first, then those of the members by recursion, so ADC gives 3 and 4.
std::vector<int> TFakeCpuModel::GetDevicePinList(std::string_view name) const {
    std::vector<int> out;
    const TDevice* const device = Find(name);
    if (device == nullptr) {
        return out;
    }
    out = device->pins;
    for (const std::string& member : device->members) {
        const std::vector<int> pins = GetDevicePinList(member);
        out.insert(out.end(), pins.begin(), pins.end());
    }
    return out;
}

// Returns a copy in the order of claiming, and uses find so that a query adds no entry to m_users.
std::vector<TPrjNode*> TFakeCpuModel::UsersOf(std::string_view name) const {
    const auto it = m_users.find(std::string(name));
    return it != m_users.end() ? it->second : std::vector<TPrjNode*>{};
}

// The earliest claimant counts as the owner, and kind is set on every path: DeviceSharedKind from
// two users on, otherwise 0.
TPrjNode* TFakeCpuModel::GetDeviceOwner(std::string_view name, int& kind) const {
    const std::vector<TPrjNode*> users = UsersOf(name);
    kind = 0;
    if (users.empty()) {
        return nullptr;
    }
    if (users.size() > 1) {
        kind = DeviceSharedKind;
    }
    return users.front();
}

int TFakeCpuModel::GetDeviceUsageState(std::string_view name) const {
    int kind = 0;
    const TPrjNode* const user = GetDeviceOwner(name, kind);
    // A free pin that the CPU initialises shows the chosen direction.
    if (user == nullptr && unusedPinDirection >= 0 && GetPinNumber(name) > 0) {
        return unusedPinDirection == 0 ? 40 : 41;
    }
    const TDevice* const device = Find(name);
    if (device == nullptr || kind == DeviceSharedKind) {
        return kind;
    }
    // A device is also shared when its members belong to different nodes: ADC_CH0 claimed by one
    // and ADC_CH1 by another make ADC shared, although nobody claimed ADC itself. Free members are
    // passed over.
    TPrjNode* first = nullptr;
    for (const std::string& member : device->members) {
        int memberKind = 0;
        TPrjNode* const owner = GetDeviceOwner(member, memberKind);
        if (owner == nullptr) {
            continue;
        }
        if (first != nullptr && owner != first) {
            return DeviceSharedKind;
        }
        first = owner;
    }
    return kind;
}

// Sharing anywhere in the closure counts, so TMR0 is shared once two nodes have claimed BUSCLK.
bool TFakeCpuModel::IsDeviceShared(std::string_view name) const {
    for (const std::string& device : GetDeviceClosure(name)) {
        if (UsersOf(device).size() > 1) {
            return true;
        }
    }
    return false;
}

std::string TFakeCpuModel::GetDeviceHint(std::string_view name) const {
    const TDevice* const device = Find(name);
    return device != nullptr ? device->hint : std::string();
}

std::string TFakeCpuModel::GetDeviceDefaultName(std::string_view name) const {
    const TDevice* const device = Find(name);
    return device != nullptr ? device->defaultName : std::string();
}

std::string TFakeCpuModel::GetPinName(int pin) const {
    const auto it = m_pins.find(pin);
    return it != m_pins.end() ? it->second : std::string();
}

int TFakeCpuModel::GetPinNumber(std::string_view name) const {
    for (const auto& [number, pinName] : m_pins) {
        if (pinName == name) {
            return number;
        }
    }
    return 0;
}

// Takes the first device that has the pin and also has a user. Claiming ADC is enough for pin 3,
// since ResourceUse passes the claim on to ADC_CH0.
TPrjNode* TFakeCpuModel::GetPinSource(int pin) const {
    for (const TDevice& device : m_devices) {
        if (std::find(device.pins.begin(), device.pins.end(), pin) == device.pins.end()) {
            continue;
        }
        const std::vector<TPrjNode*> users = UsersOf(device.name);
        if (!users.empty()) {
            return users.front();
        }
    }
    return nullptr;
}

void TFakeCpuModel::NameSet(std::string_view oldName, std::string_view newName) {
    if (TDevice* const device = Find(oldName); device != nullptr) {
        device->name = newName;
    }
}

void TFakeCpuModel::HintSet(std::string_view name, std::string_view hint) {
    if (TDevice* const device = Find(name); device != nullptr) {
        device->hint = hint;
    }
}

// Claims the resource and, by recursion, its members. A repeated claim by the same node is
// ignored, which keeps one node from looking like two users. A name outside the device table, such
// as a pin's, is recorded as well.
void TFakeCpuModel::ResourceUse(std::string_view device, TPrjNode& owner) {
    std::vector<TPrjNode*>& users = m_users[std::string(device)];
    if (std::find(users.begin(), users.end(), &owner) == users.end()) {
        users.push_back(&owner);
    }
    if (const TDevice* const d = Find(device); d != nullptr) {
        for (const std::string& member : d->members) {
            ResourceUse(member, owner);
        }
    }
}

// Drops all users of this one name; claims on its members are separate entries and stay.
void TFakeCpuModel::ResourceRelease(std::string_view device) {
    m_users.erase(std::string(device));
}

std::vector<TPrjNode*> TFakeCpuModel::GetResourceUserBeans(std::string_view resource,
                                                           const TPrjNode* except) const {
    std::vector<TPrjNode*> out;
    for (TPrjNode* const user : UsersOf(resource)) {
        if (user != except) {
            out.push_back(user);
        }
    }
    return out;
}

// The remaining users keep their order, so when an owner goes the next claimant becomes the owner.
// A list left empty reads the same as no entry.
void TFakeCpuModel::RemoveSharedDeviceUser(TPrjNode& bean) {
    for (auto& [name, users] : m_users) {
        users.erase(std::remove(users.begin(), users.end(), &bean), users.end());
    }
}

std::optional<std::vector<TAllocEntry>>
TFakeCpuModel::GetCdbDeviceBeans(std::string_view device) const {
    if (!hasAllocationList || (device != "TMR0" && device != "TMR1")) {
        return std::nullopt;
    }
    return std::vector<TAllocEntry>{{"FreeCntr", "1", "1"}, {"TimerInt", "0", "1"}};
}

// A fixed table apart from m_devices: names such as PTA_D and TMR0_CNT occur only here, so
// IsDevice does not know them.
std::map<std::string, std::vector<std::string>> TFakeCpuModel::GetRegisterDeviceGroups() const {
    return {{"ADC", {"ADC_CH0", "ADC_CH1"}},
            {"PTA", {"PTA_D", "PTA_DD"}},
            {"TMR0", {"TMR0_C", "TMR0_CNT"}}};
}

// Does nothing without a status record or while that record has no macro processor. cpuName is
// read at the call, so a test that changes it must do so first.
void TFakeCpuModel::DefineCpuSymbols() {
    if (m_status != nullptr && m_status->MacroProcessor != nullptr) {
        m_status->MacroProcessor->DefineGlobal("CPU", cpuName);
    }
}

} // namespace ds::test
