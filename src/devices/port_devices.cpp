/*
 * Implements ports at two levels: one that has registers and pin slots of its own, and a wider one
 * composed of other ports. The first answers a feature query from the first register that matches,
 * so features are judged register by register. The second matches queries against its own feature
 * set and lets its first part supply the address, mask, name and settings. Width must be set
 * before pins are linked, and parts are checked when added so that recursive walks down them come
 * to an end.
 */
#include "devices/port_devices.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

TPortLikeDevice::TPortLikeDevice() = default;

TPortLikeDevice::~TPortLikeDevice() = default;

// Call this before LinkPin: assign refills the slots with nullptr, so a later call drops the pins
// already linked, even for an unchanged width.
void TPortLikeDevice::SetWidth(std::uint16_t width) {
    m_width = width;
    m_members.assign(width, nullptr);
}

// Returns false when the register table is full, and the register is then not stored. The order of
// the calls matters, because RegisterWith takes the first match.
bool TPortLikeDevice::AddRegister(TPortRegister reg) {
    if (m_registerCount >= MaxPortRegisters) {
        return false;
    }
    // A register without a name gets address -1, the same value GetFeatureValue returns when no
    // register matches.
    if (reg.Name.empty()) {
        reg.Address = -1;
    }
    m_registers[m_registerCount++] = std::move(reg);
    return true;
}

// Registers are numbered from 1. Number 0 wraps to a huge index, which at() refuses with an
// exception instead of reading outside the table.
const TPortRegister& TPortLikeDevice::Register(int number) const {
    return m_registers.at(static_cast<std::size_t>(number - 1));
}

// Slots run from 1 to the width, so slot 1 is stored at index 0. Before SetWidth has given a width
// above 0, no slot is accepted. A slot that stays unlinked holds nullptr, which the walks over the
// pins skip.
bool TPortLikeDevice::LinkPin(int slot, TDevHierarchy* pin) {
    if (pin == nullptr || slot < 1 || slot > m_width) {
        return false;
    }
    m_members[static_cast<std::size_t>(slot - 1)] = pin;
    pin->AddFather(this);
    return true;
}

// The whole query must fit within one register; features spread over two registers do not add up.
// An empty query fits the first register, which THierarchyPortDevice relies on. The pointer refers
// into this port's own table and is nullptr when nothing matches.
const TPortRegister* TPortLikeDevice::RegisterWith(const TDeviceFeatureSet& query) const {
    for (std::size_t r = 0; r < m_registerCount; ++r) {
        if (query.IsSubsetOf(m_registers[r].Features)) {
            return &m_registers[r];
        }
    }
    return nullptr;
}

bool TPortLikeDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return RegisterWith(query) != nullptr;
}

// One register free of the queried features is enough. A port with registers {a} and {b} therefore
// both has and lacks a, and a port without registers answers false.
bool TPortLikeDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return std::any_of(m_registers.begin(), m_registers.begin() + m_registerCount,
                       [&](const TPortRegister& r) { return !query.Intersects(r.Features); });
}

bool TPortLikeDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                    const TDeviceFeatureSet& forbidden) const {
    // Forbidding FeatPORT rules the port out as a whole, even if one of its registers does not
    // carry that feature.
    if (forbidden.Contains(FeatPORT)) {
        return false;
    }
    // Both conditions must hold for the same register: one register meeting the required set and
    // another avoiding the forbidden set do not make a match.
    return std::any_of(
        m_registers.begin(), m_registers.begin() + m_registerCount, [&](const TPortRegister& r) {
            return required.IsSubsetOf(r.Features) && !forbidden.Intersects(r.Features);
        });
}

TDeviceLines TPortLikeDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* pin : m_members) {
        if (pin != nullptr && pin->HasFeatures(query)) {
            AppendPair(lines, *pin);
        }
    }
    return lines;
}

IDeviceOwner* TPortLikeDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                          int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, m_members, group, pathLength, index);
}

void TPortLikeDevice::Use(std::int16_t direction) {
    UseWith(direction, m_members);
}

void TPortLikeDevice::Release(std::int16_t direction) {
    (void)ReleaseWith(direction, m_members);
}

// Numbers are appended in slot order, and empty slots leave no gap or placeholder in the result.
void TPortLikeDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* pin : m_members) {
        if (pin != nullptr) {
            pin->GetPinNumbers(numbers);
        }
    }
}

TDeviceFeatureSet TPortLikeDevice::GetFeatures() const {
    TDeviceFeatureSet features = m_registers[0].Features;
    // The first register speaks for the port, with one exception: FeatODEENABLE found on any
    // register is added, provided the first one has FeatPORT and not FeatISPIN. The addition goes
    // into the local copy, so the stored register is unchanged.
    if (features.Contains(FeatPORT) && !features.Contains(FeatISPIN) &&
        std::any_of(m_registers.begin(), m_registers.begin() + m_registerCount,
                    [](const TPortRegister& r) { return r.Features.Contains(FeatODEENABLE); })) {
        features.Include(FeatODEENABLE);
    }
    return features;
}

TDeviceFeatureSet TPortLikeDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    const TPortRegister* reg = RegisterWith(query);
    return reg != nullptr ? reg->Features : TDeviceFeatureSet();
}

std::int64_t TPortLikeDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    const TPortRegister* reg = RegisterWith(query);
    return reg != nullptr ? reg->Address : -1;
}

std::int64_t TPortLikeDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    const TPortRegister* reg = RegisterWith(query);
    return reg != nullptr ? reg->ValidityMask : -1;
}

std::string TPortLikeDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    const TPortRegister* reg = RegisterWith(query);
    return reg != nullptr ? reg->Name : std::string();
}

// Special register lines come first, then one name=mask line per register in the order added, with
// the mask in decimal: mask 255 of a register P0 gives "P0=255".
std::optional<std::vector<std::string>> TPortLikeDevice::GetSettings() const {
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    for (std::size_t r = 0; r < m_registerCount; ++r) {
        lines.push_back(m_registers[r].Name + "=" + std::to_string(m_registers[r].ValidityMask));
    }
    return lines;
}

bool TPortLikeDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                  TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

// SolveTiming stores nothing, so there is no solver state to clear.
void TPortLikeDevice::ResetSolver() {}

std::vector<std::string> TPortLikeDevice::CompareWith(const TDevHierarchy& other,
                                                      const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* port = dynamic_cast<const TPortLikeDevice*>(&other);
    if (port == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    // Pin links are compared only when the widths agree; otherwise the width line stands for the
    // whole difference.
    if (m_width != port->m_width) {
        lines.push_back(DiffersText("Bit width of port differs ", std::to_string(m_width),
                                    std::to_string(port->m_width)));
    } else {
        AppendLinkLines(lines, "Port pin [", m_members, port->m_members, mapPair);
    }
    // Differing register counts end the comparison here, so neither port's registers are then
    // compared one by one.
    if (m_registerCount != port->m_registerCount) {
        lines.push_back(DiffersText("Number of port registers differs ",
                                    std::to_string(m_registerCount),
                                    std::to_string(port->m_registerCount)));
        return lines;
    }
    // The search stops at the other port's register count, since the table slots after it have not
    // been filled by AddRegister.
    const auto othersEnd = port->m_registers.begin() + port->m_registerCount;
    for (std::size_t r = 0; r < m_registerCount; ++r) {
        const TPortRegister& reg = m_registers[r];
        const auto it = std::find_if(port->m_registers.begin(), othersEnd,
                                     [&](const TPortRegister& o) { return o.Name == reg.Name; });
        const std::string head = "Port register " + reg.Name;
        if (it == othersEnd) {
            lines.push_back(head + " not found");
            continue;
        }
        AppendIfDiffers(lines, head + " order differs ", reg.Order, it->Order);
        AppendIfDiffers(lines, head + " address differs ", reg.Address, it->Address);
        AppendIfDiffers(lines, head + " validity mask differs ", reg.ValidityMask,
                        it->ValidityMask);
        const std::vector<std::string> features =
            FeatureDifferenceTexts(reg.Features, it->Features);
        // The heading line names the register, because the feature lines that follow it are added
        // as they come.
        if (!features.empty()) {
            lines.push_back(head + " properties differ:");
            lines.insert(lines.end(), features.begin(), features.end());
        }
    }
    return lines;
}

THierarchyPortDevice::THierarchyPortDevice() = default;

THierarchyPortDevice::~THierarchyPortDevice() = default;

// Searches the parts at any depth. The recursion ends because AddPart refuses a part that would
// close a circle.
bool THierarchyPortDevice::Holds(const TDevHierarchy* device) const {
    return std::any_of(m_parts.begin(), m_parts.end(), [device](const TDevHierarchy* part) {
        if (part == device) {
            return true;
        }
        const auto* wider = dynamic_cast<const THierarchyPortDevice*>(part);
        return wider != nullptr && wider->Holds(device);
    });
}

// A null part is ignored, so m_parts holds no null pointers and the walks below use its entries
// unchecked. Both throwing checks come before the part is stored, so a refused part leaves this
// port unchanged.
void THierarchyPortDevice::AddPart(TDevHierarchy* part) {
    if (part == nullptr) {
        return;
    }
    // Parts come from the database; a part that leads back to this port would make every walk
    // down the parts endless.
    const auto* wider = dynamic_cast<const THierarchyPortDevice*>(part);
    if (wider == nullptr && dynamic_cast<const TPortLikeDevice*>(part) == nullptr) {
        // Only ports answer the register queries a hierarchy port passes to its first part.
        throw std::runtime_error("A hierarchy port part must be a port");
    }
    // If A already holds B, then B.AddPart(A) finds B among A's parts and throws. Asking the new
    // part whether it holds this port also catches longer circles, such as A holding C and C
    // holding B.
    if (part == this || (wider != nullptr && wider->Holds(this))) {
        throw std::runtime_error("A hierarchy port cannot be a part of itself");
    }
    m_parts.push_back(part);
    part->AddFather(this);
}

bool THierarchyPortDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

bool THierarchyPortDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool THierarchyPortDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                         const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

// Lists a part that has the features and then that part's own members, before going on to the next
// part. The inner call is made even when the part itself does not match, so matching pins below it
// are still found.
TDeviceLines THierarchyPortDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* part : m_parts) {
        if (part->HasFeatures(query)) {
            AppendPair(lines, *part);
        }
        const TDeviceLines inner = part->GetMembers(query);
        lines.insert(lines.end(), inner.begin(), inner.end());
    }
    return lines;
}

IDeviceOwner* THierarchyPortDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                               int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, m_parts, group, pathLength, index);
}

void THierarchyPortDevice::Use(std::int16_t direction) {
    UseWith(direction, m_parts);
}

void THierarchyPortDevice::Release(std::int16_t direction) {
    (void)ReleaseWith(direction, m_parts);
}

void THierarchyPortDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* part : m_parts) {
        part->GetPinNumbers(numbers);
    }
}

TDeviceFeatureSet THierarchyPortDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

// The query is judged by this port's own Features, and the first part then answers for the whole
// port. Without parts there is nobody to answer, and the callers return -1 or an empty text.
const TDevHierarchy* THierarchyPortDevice::AnsweringPart(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) && !m_parts.empty() ? m_parts.front() : nullptr;
}

std::int64_t THierarchyPortDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    const TDevHierarchy* part = AnsweringPart(query);
    // The query has already been matched, and the part may not have the same features, so it is
    // asked with an empty set. An ordinary port then uses its first register, and a nested
    // hierarchy port passes the request to its own first part. With first registers at 128 and 144
    // in two parts, the answer is 128.
    return part != nullptr ? part->GetFeatureValue({}) : -1;
}

std::int64_t THierarchyPortDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    const TDevHierarchy* part = AnsweringPart(query);
    return part != nullptr ? part->GetFeatureMask({}) : -1;
}

std::string THierarchyPortDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    const TDevHierarchy* part = AnsweringPart(query);
    return part != nullptr ? part->GetFeatureText({}) : std::string();
}

// The settings are those of the first part alone. A port without parts gives nullopt, unlike an
// ordinary port, which returns a list even when it is empty.
std::optional<std::vector<std::string>> THierarchyPortDevice::GetSettings() const {
    if (m_parts.empty()) {
        return std::nullopt;
    }
    return m_parts.front()->GetSettings();
}

bool THierarchyPortDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                       TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void THierarchyPortDevice::ResetSolver() {}

std::vector<std::string> THierarchyPortDevice::CompareWith(const TDevHierarchy& other,
                                                           const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* port = dynamic_cast<const THierarchyPortDevice*>(&other);
    if (port == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendIfDiffers(lines, "Bit width of hierarchy port differs ", Width, port->Width);
    // Parts are compared link by link only when their numbers agree. The feature comparison after
    // it runs in either case.
    if (m_parts.size() != port->m_parts.size()) {
        lines.push_back(DiffersText("Number of port parts differs ", std::to_string(m_parts.size()),
                                    std::to_string(port->m_parts.size())));
    } else {
        AppendLinkLines(lines, "Port part [", m_parts, port->m_parts, mapPair);
    }
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, port->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
