/*
 * Answers the device hierarchy's queries for a single register straight from its public fields,
 * which the reader fills in. Feature queries test the query against Features, and the address,
 * name and feature set are handed out only when that test succeeds. Queries about members, pins,
 * masks and timing get fixed neutral answers. Width has to be set before the bit masks, because
 * their length is checked against it. CompareWith turns the differences between two registers into
 * text lines.
 */
#include "devices/control_reg_device.h"

#include <utility>

namespace ds {

TControlRegDevice::TControlRegDevice() = default;

TControlRegDevice::~TControlRegDevice() = default;

bool TControlRegDevice::SetBitInformation(std::string afterResetMask, std::string registerMask,
                                          std::string usageMask, std::vector<std::string> hints) {
    // All three lengths are checked before anything is moved, so a refusal leaves the earlier
    // masks and hints in place. With a Width of 8, each string needs 8 characters.
    for (const std::string* mask : {&afterResetMask, &registerMask, &usageMask}) {
        if (mask->size() != Width) {
            return false;
        }
    }
    AfterResetMask = std::move(afterResetMask);
    RegisterMask = std::move(registerMask);
    UsageMask = std::move(usageMask);
    // An empty list is stored as nullopt, so "no hints" has one form whichever way the reader
    // passes it.
    if (hints.empty()) {
        BitHints.reset();
    } else {
        BitHints = std::move(hints);
    }
    return true;
}

bool TControlRegDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

// Not the opposite of HasFeatures: a query that names one present and one absent feature gets
// false from both.
bool TControlRegDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TControlRegDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                      const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TControlRegDevice::GetMembers(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

IDeviceOwner* TControlRegDevice::FindSource(std::int16_t /*direction*/, std::uint16_t& group,
                                            int& pathLength, std::uint16_t& index) {
    // The caller's direction is replaced by a fixed -1, so the result is the same whichever
    // direction was asked for.
    return FindSourceMembersFirst(-1, {}, group, pathLength, index);
}

void TControlRegDevice::GetPinNumbers(std::vector<std::uint16_t>& /*numbers*/) const {}

TDeviceFeatureSet TControlRegDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    // All or nothing: a matching query gets the whole feature set, not just the features it named.
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

std::int64_t TControlRegDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    // A matching query returns Address even if it still holds its initial UnreadRegisterAddress,
    // so callers have to tell that value from the -1 of a failed match.
    return HasFeatures(query) ? Address : -1;
}

std::int64_t TControlRegDevice::GetFeatureMask(const TDeviceFeatureSet& /*query*/) const {
    return -1;
}

std::string TControlRegDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Name : std::string();
}

std::optional<std::vector<std::string>> TControlRegDevice::GetSettings() const {
    // A missing special-register list counts as empty, so the result always holds a value, though
    // perhaps no lines.
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    if (!Name.empty()) {
        lines.push_back(Name + "=");
    }
    return lines;
}

bool TControlRegDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                    TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TControlRegDevice::ResetSolver() {}

std::vector<std::string> TControlRegDevice::CompareWith(const TDevHierarchy& other,
                                                        const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* reg = dynamic_cast<const TControlRegDevice*>(&other);
    // The lines of the base class are kept, but the comparison ends here because a device of
    // another class has none of the fields below.
    if (reg == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendIfDiffers(lines, "Control register address differs ", Address, reg->Address);
    AppendIfDiffers(lines, "Control register name differs ", Name, reg->Name);
    AppendIfDiffers(lines, "Width of control register differs ", Width, reg->Width);
    AppendIfDiffers(lines, "Control register prefix differs ", Prefix, reg->Prefix);
    AppendIfDiffers(lines, "Control register bit-mask differs ", BitMask, reg->BitMask);
    AppendIfDiffers(lines, "Control register after-reset value differs ", AfterResetValue,
                    reg->AfterResetValue);
    // Only the fact is reported, without the two values, unlike the fields around it.
    if (AfterResetKind != reg->AfterResetKind) {
        lines.emplace_back("Control register after-reset type differs");
    }
    AppendIfDiffers(lines, "Control register after-reset mask differs: ", AfterResetMask,
                    reg->AfterResetMask);
    AppendIfDiffers(lines, "Control register register mask differs: ", RegisterMask,
                    reg->RegisterMask);
    AppendIfDiffers(lines, "Control register usage mask differs: ", UsageMask, reg->UsageMask);
    // Stands in for absent hints on either side, so nullopt and an empty list compare as equal. It
    // must outlive the two references below.
    const std::vector<std::string> none;
    const std::vector<std::string>& mine = BitHints ? *BitHints : none;
    const std::vector<std::string>& others = reg->BitHints ? *reg->BitHints : none;
    // Hints are compared by position, which makes sense only for lists of equal length; otherwise
    // one line replaces the item-by-item report.
    if (mine.size() != others.size()) {
        lines.emplace_back("Control register bit-hints have different number of items");
    } else {
        for (std::size_t p = 0; p < mine.size(); ++p) {
            AppendIfDiffers(lines, "Control register bit-hint " + std::to_string(p) + " differs: ",
                            mine[p], others[p]);
        }
    }
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, reg->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
