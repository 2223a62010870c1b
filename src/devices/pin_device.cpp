/*
 * Turns ball names into coordinates and implements the pin as the end point of the device graph's
 * walks. A pin answers whether it has features from its own set, but passes requests for a
 * register address or mask up to a father. It adds its own number when a port gathers pin numbers,
 * and it has no members to walk further.
 */
#include "devices/pin_device.h"

#include "foundation/ascii.h"

#include <limits>

namespace ds {

std::optional<TBallPoint> BGACoordToPoint(std::string_view text) {
    // The result for a short text equals that of "A1", so a caller cannot tell the two apart by
    // the point.
    if (text.size() < 2) {
        return TBallPoint{};
    }
    constexpr std::int64_t Limit = std::numeric_limits<std::int16_t>::max();
    std::size_t pos = 0;
    std::int64_t column = 0;
    for (; pos < text.size() && AsciiUpper(text[pos]) >= 'A' && AsciiUpper(text[pos]) <= 'Z';
         ++pos) {
        // Letters count from A = 1 to Z = 26 without a zero digit: "BC5" gives 2 * 26 + 3 = 55,
        // hence column 54. Checking the limit after each letter also keeps a very long text from
        // overflowing the sum.
        column = column * 26 + (AsciiUpper(text[pos]) - 'A' + 1);
        if (column - 1 > Limit) {
            return std::nullopt;
        }
    }
    // Refuses a text without leading letters, such as "12", and one without a number, such as
    // "AB".
    if (pos == 0 || pos == text.size()) {
        return std::nullopt;
    }
    std::int64_t row = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') {
            return std::nullopt;
        }
        row = row * 10 + (text[pos] - '0');
        if (row - 1 > Limit) {
            return std::nullopt;
        }
    }
    // Rows are numbered from 1 in the text, so "A0" would become row -1; "A01" is accepted as row
    // 0.
    if (row < 1) {
        return std::nullopt;
    }
    return TBallPoint{static_cast<std::int16_t>(column - 1), static_cast<std::int16_t>(row - 1)};
}

TPinDevice::TPinDevice() = default;

TPinDevice::~TPinDevice() = default;

bool TPinDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

bool TPinDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TPinDevice::MatchFeatures(const TDeviceFeatureSet& required,
                               const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TPinDevice::GetMembers(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

void TPinDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    numbers.push_back(PinNumber);
}

TDeviceFeatureSet TPinDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

// The pin's own features are tested first, so a father having the features is not asked when the
// pin itself lacks them.
const TDevHierarchy* TPinDevice::FatherAnswering(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? FindFather(query) : nullptr;
}

std::int64_t TPinDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    const TDevHierarchy* father = FatherAnswering(query);
    return father != nullptr ? father->GetFeatureValue(query) : -1;
}

std::int64_t TPinDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    const TDevHierarchy* father = FatherAnswering(query);
    return father != nullptr ? father->GetFeatureMask(query) : -1;
}

std::string TPinDevice::GetFeatureText(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

bool TPinDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                             TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TPinDevice::ResetSolver() {}

std::vector<std::string> TPinDevice::CompareWith(const TDevHierarchy& other,
                                                 const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* pin = dynamic_cast<const TPinDevice*>(&other);
    if (pin == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendIfDiffers(lines, "Number of port differs ", PortNumber, pin->PortNumber);
    AppendIfDiffers(lines, "Number of port-bit differs ", PortBit, pin->PortBit);
    AppendIfDiffers(lines, "Number of pin differs ", PinNumber, pin->PinNumber);
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, pin->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
