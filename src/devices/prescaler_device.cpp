/*
 * Answers feature and register queries for one clock stage from its own data, keeps the links to
 * the devices it feeds, and lists how it differs from another stage. Feature queries test the
 * stage's own Features through set operations, and the register answers are given only when
 * HasFeatures accepts the query. GetMembers and IsFixedPrescalerChain go one step further and ask
 * the connected devices, the latter recursively through connected stages. The order of m_connected
 * matters beyond this code, because the solver's flag vectors use the same positions.
 */
#include "devices/prescaler_device.h"

#include "foundation/number_conv.h"

#include <stdexcept>
#include <utility>

namespace ds {

TPrescalerDevice::TPrescalerDevice() = default;

TPrescalerDevice::~TPrescalerDevice() = default;

// A null device still takes a position in the list, so the loops over m_connected have to cope
// with null entries.
void TPrescalerDevice::AddConnected(TDevHierarchy* device) {
    m_connected.push_back(device);
    if (device != nullptr) {
        device->SetSystemPredecessor(this);
    }
}

// at() throws std::out_of_range for a bad index before anything is exchanged.
void TPrescalerDevice::SwapConnected(std::size_t i, std::size_t j) {
    std::swap(m_connected.at(i), m_connected.at(j));
}

bool TPrescalerDevice::IsFixedPrescalerChain() const {
    // A join counts as fixed whatever hangs below it, so the recursion ends here.
    if (Features.Contains(FeatJOIN)) {
        return true;
    }
    // One range 8..8 is a constant factor; 1..8, two ranges or an empty list leave a choice and
    // break the chain.
    if (Values.size() != 1 || Values.front().Low != Values.front().High) {
        return false;
    }
    // The database may link prescalers in a circle; the walk's own limits end it.
    const TQueryScope scope(*this);
    // Null entries and devices of other classes give a null cast and do not affect the answer.
    for (const TDevHierarchy* device : m_connected) {
        const auto* next = dynamic_cast<const TPrescalerDevice*>(device);
        if (next != nullptr && !next->IsFixedPrescalerChain()) {
            return false;
        }
    }
    return true;
}

bool TPrescalerDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

// Not the negation of HasFeatures: for a query of A and B against a stage with A and C, both
// answer false.
bool TPrescalerDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TPrescalerDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TPrescalerDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* device : m_connected) {
        if (device != nullptr && device->HasFeatures(query)) {
            AppendPair(lines, *device);
        }
    }
    return lines;
}

IDeviceOwner* TPrescalerDevice::FindSource(std::int16_t /*direction*/, std::uint16_t& group,
                                           int& pathLength, std::uint16_t& index) {
    group = Group();
    index = Index();
    pathLength = 0;
    return nullptr;
}

void TPrescalerDevice::Use(std::int16_t /*direction*/) {
    throw std::runtime_error("Usage of hidden devices not possible");
}

void TPrescalerDevice::Release(std::int16_t /*direction*/) {
    throw std::runtime_error("Release of hidden devices not possible");
}

// The stage has no pins, so the caller's list stays as it came.
void TPrescalerDevice::GetPinNumbers(std::vector<std::uint16_t>& /*numbers*/) const {}

TDeviceFeatureSet TPrescalerDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

// An answer of -1 can mean either that the features do not match or that the register has no name.
std::int64_t TPrescalerDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) && !Register.Name.empty() ? Register.Address : -1;
}

std::int64_t TPrescalerDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) && !Register.Name.empty() ? Register.ValidityMask : -1;
}

std::string TPrescalerDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Register.Name : std::string();
}

// The result always holds a list, possibly empty, and the stage's own register is handled after
// the special ones.
std::optional<std::vector<std::string>> TPrescalerDevice::GetSettings() const {
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    AppendRegisterSetting(lines, Register);
    return lines;
}

std::vector<std::string> TPrescalerDevice::CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* presc = dynamic_cast<const TPrescalerDevice*>(&other);
    // The fields below exist only in this class, so the comparison ends with the base class lines
    // and this one.
    if (presc == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendIfDiffers(lines, "Prescaler register address differs ", Register.Address,
                    presc->Register.Address);
    AppendIfDiffers(lines, "Prescaler register validity mask differs ", Register.ValidityMask,
                    presc->Register.ValidityMask);
    AppendIfDiffers(lines, "Prescaler name differs ", Register.Name, presc->Register.Name);
    AppendIfDiffers(lines, "Presc val. differs ", Divider, presc->Divider);
    if (MinOutputClock != presc->MinOutputClock) {
        lines.push_back(
            DiffersText("Min. output clock constant differs ",
                        FloatToText12Trim(static_cast<TExtended>(MinOutputClock)),
                        FloatToText12Trim(static_cast<TExtended>(presc->MinOutputClock))));
    }
    // Ranges are compared pair by pair only when the counts agree; otherwise the count line stands
    // for them all. The connected devices below follow the same rule.
    if (Values.size() != presc->Values.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ", std::to_string(Values.size()),
                                    std::to_string(presc->Values.size())));
    } else {
        AppendRangeLines(lines, Values, presc->Values);
    }
    if (m_connected.size() != presc->m_connected.size()) {
        lines.push_back(DiffersText("Number of connected devices differs ",
                                    std::to_string(m_connected.size()),
                                    std::to_string(presc->m_connected.size())));
    } else {
        AppendLinkLines(lines, "Next presc. device [", m_connected, presc->m_connected, mapPair);
    }
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, presc->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
