/*
 * Implements devices that hold a list of registers and answer feature queries from their own
 * feature set plus one fixed module bit. The base class has no members, never solves a timing and
 * searches for a source only in itself and its fathers. The class derived from it adds a member
 * list and passes source searches, use, release and pin collection on to it. Comparison builds up
 * in layers: each CompareWith first takes the lines of its base class and then appends its own.
 */
#include "devices/register_group_devices.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

// The set is built at the first call, so it does not depend on the order in which static objects
// of other source files are initialized.
const TDeviceFeatureSet& ModuleBit() {
    static const TDeviceFeatureSet bit{FeatModuleDevice};
    return bit;
}

} // namespace

TBunchRegDevice::TBunchRegDevice() = default;

TBunchRegDevice::~TBunchRegDevice() = default;

void TBunchRegDevice::AddRegister(TDeviceRegister reg) {
    // The check comes before the insertion, so register 1024 is accepted, and the next one throws
    // and leaves the list as it was.
    if (m_registers.size() >= MaxBunchRegisters) {
        throw std::runtime_error("Too many registers of a register group");
    }
    m_registers.push_back(std::move(reg));
}

// Every bit of the query must be present, so an empty query succeeds. A query for the module bit
// alone succeeds even when Features is empty.
bool TBunchRegDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(GetFeatures());
}

// One shared bit is enough to fail. The module bit is in the set that GetFeatures builds, so a
// query containing it fails here, and so does a MatchFeatures call that forbids it.
bool TBunchRegDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(GetFeatures());
}

bool TBunchRegDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                    const TDeviceFeatureSet& forbidden) const {
    return HasFeatures(required) && LacksFeatures(forbidden);
}

TDeviceLines TBunchRegDevice::GetMembers(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

IDeviceOwner* TBunchRegDevice::FindSource(std::int16_t /*direction*/, std::uint16_t& group,
                                          int& pathLength, std::uint16_t& index) {
    bool found = false;
    IDeviceOwner* owner = FindSourceStart(group, pathLength, index, found);
    // The found flag decides, not the pointer: once it is set, the owner is returned as it is and
    // no father is asked.
    if (found) {
        return owner;
    }
    // The scope object lives until the return, so this device stays marked busy during the whole
    // search through the fathers. They are searched with -1, whatever direction the caller gave.
    const TBusyScope busy(*this);
    return FindSourceFirstHit(Fathers(), -1, group, pathLength, index);
}

void TBunchRegDevice::GetPinNumbers(std::vector<std::uint16_t>& /*numbers*/) const {}

TDeviceFeatureSet TBunchRegDevice::GetFeatures() const {
    // The module bit is added to the returned set only; the Features field keeps what was stored
    // in it.
    return Features + ModuleBit();
}

TDeviceFeatureSet TBunchRegDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    // A match returns the whole set, not just the queried bits: with bit 5 in Features, a query
    // for 5 gives 5 and 168.
    return HasFeatures(query) ? GetFeatures() : TDeviceFeatureSet();
}

std::int64_t TBunchRegDevice::GetFeatureValue(const TDeviceFeatureSet& /*query*/) const {
    return -1;
}

std::int64_t TBunchRegDevice::GetFeatureMask(const TDeviceFeatureSet& /*query*/) const {
    return -1;
}

std::string TBunchRegDevice::GetFeatureText(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

bool TBunchRegDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                  TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TBunchRegDevice::ResetSolver() {}

std::vector<std::string> TBunchRegDevice::CompareWith(const TDevHierarchy& other,
                                                      const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* group = dynamic_cast<const TBunchRegDevice*>(&other);
    if (group == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    // Different counts end the comparison, so the search below always works on lists of equal
    // length.
    if (m_registers.size() != group->m_registers.size()) {
        lines.push_back(DiffersText("Number of registers differs ",
                                    std::to_string(m_registers.size()),
                                    std::to_string(group->m_registers.size())));
        return lines;
    }
    // Position does not matter, only whether an equal register exists on the other side. With A
    // and B here and A and C there, the line names B; C would be named when comparing the other
    // way round.
    for (const TDeviceRegister& reg : m_registers) {
        if (std::find(group->m_registers.begin(), group->m_registers.end(), reg) !=
            group->m_registers.end()) {
            continue;
        }
        lines.push_back("Register added/changed: " + reg.Name + " - " +
                        std::to_string(reg.Address) + " : " + std::to_string(reg.ValidityMask));
    }
    return lines;
}

// The texts are kept as views, not copies, so they must outlive the device; the string literals
// passed by the derived classes do.
TMemberBunchDevice::TMemberBunchDevice(std::string_view countText, std::string_view linkPrefix)
    : m_countText(countText), m_linkPrefix(linkPrefix) {}

TMemberBunchDevice::~TMemberBunchDevice() = default;

void TMemberBunchDevice::AddMember(TDevHierarchy* member) {
    // A null member keeps its place in the list and counts in comparisons, so loops over m_members
    // have to test for null.
    m_members.push_back(member);
    if (member != nullptr) {
        member->AddFather(this);
    }
}

TDeviceLines TMemberBunchDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* member : m_members) {
        if (member != nullptr && member->HasFeatures(query)) {
            AppendPair(lines, *member);
        }
    }
    return lines;
}

IDeviceOwner* TMemberBunchDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                             int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, m_members, group, pathLength, index);
}

void TMemberBunchDevice::Use(std::int16_t direction) {
    UseWith(direction, m_members);
}

// The result can be dropped because this class keeps no request that the last release would have
// to clear.
void TMemberBunchDevice::Release(std::int16_t direction) {
    (void)ReleaseWith(direction, m_members);
}

// Numbers are appended to what the caller's list already holds; nothing is cleared or sorted here.
void TMemberBunchDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* member : m_members) {
        if (member != nullptr) {
            member->GetPinNumbers(numbers);
        }
    }
}

std::vector<std::string> TMemberBunchDevice::CompareWith(const TDevHierarchy& other,
                                                         const TMapPair& mapPair) const {
    std::vector<std::string> lines = TBunchRegDevice::CompareWith(other, mapPair);
    const auto* device = dynamic_cast<const TMemberBunchDevice*>(&other);
    // The base call has already reported a device that is no register group, so no second line is
    // added here.
    if (device == nullptr) {
        return lines;
    }
    if (m_members.size() != device->m_members.size()) {
        lines.push_back(DiffersText(m_countText, std::to_string(m_members.size()),
                                    std::to_string(device->m_members.size())));
    } else {
        // Links are compared only for lists of equal length; otherwise the count line stands
        // alone.
        AppendLinkLines(lines, m_linkPrefix, m_members, device->m_members, mapPair);
    }
    return lines;
}

// The two texts only set the wording of CompareWith; everything else comes from the member class.
TACompareDevice::TACompareDevice() : TMemberBunchDevice("Number of pins differs ", "AC pin [") {}

TACompareDevice::~TACompareDevice() = default;

TUniversalDevice::TUniversalDevice()
    : TMemberBunchDevice("Number of childs differs ", "Uni-device child [") {}

TUniversalDevice::~TUniversalDevice() = default;

} // namespace ds
