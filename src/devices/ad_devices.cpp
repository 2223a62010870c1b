#include "devices/ad_devices.h"

#include "foundation/number_conv.h"

namespace ds {

TADResultDevice::TADResultDevice() = default;

TADResultDevice::~TADResultDevice() = default;

TADModeDevice::TADModeDevice() = default;

TADModeDevice::~TADModeDevice() = default;

bool TADModeDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TADModeDevice::ResetSolver() {}

std::vector<std::string> TADModeDevice::CompareWith(const TDevHierarchy& other,
                                                    const TMapPair& mapPair) const {
    std::vector<std::string> lines = TPortLikeDevice::CompareWith(other, mapPair);
    const auto* mode = dynamic_cast<const TADModeDevice*>(&other);
    if (mode == nullptr) {
        return lines;
    }
    if (MinClock != mode->MinClock) {
        lines.push_back(DiffersText("Min. clock constant differs ",
                                    FloatToText12Trim(static_cast<TExtended>(MinClock)),
                                    FloatToText12Trim(static_cast<TExtended>(mode->MinClock))));
    }
    if (DividerRanges.size() != mode->DividerRanges.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ",
                                    std::to_string(DividerRanges.size()),
                                    std::to_string(mode->DividerRanges.size())));
    } else {
        AppendRangeLines(lines, DividerRanges, mode->DividerRanges);
    }
    return lines;
}

TADCompleteDevice::TADCompleteDevice() = default;

TADCompleteDevice::~TADCompleteDevice() = default;

void TADCompleteDevice::AddResultRegister(TDevHierarchy* device) {
    m_resultRegisters.push_back(device);
    if (device != nullptr) {
        device->AddFather(this);
    }
}

void TADCompleteDevice::AddModeDevice(TDevHierarchy* device) {
    m_modeDevices.push_back(device);
    if (device != nullptr) {
        device->AddFather(this);
    }
}

bool TADCompleteDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

bool TADCompleteDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TADCompleteDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                      const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TADCompleteDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* result : m_resultRegisters) {
        if (result == nullptr) {
            continue;
        }
        if (result->HasFeatures(query)) {
            AppendPair(lines, *result);
        }
        const TDeviceLines own = result->GetMembers(query);
        lines.insert(lines.end(), own.begin(), own.end());
    }
    for (const TDevHierarchy* mode : m_modeDevices) {
        if (mode != nullptr && mode->HasFeatures(query)) {
            AppendPair(lines, *mode);
        }
    }
    return lines;
}

std::vector<TDevHierarchy*> TADCompleteDevice::AllParts() const {
    std::vector<TDevHierarchy*> parts = m_resultRegisters;
    parts.insert(parts.end(), m_modeDevices.begin(), m_modeDevices.end());
    return parts;
}

IDeviceOwner* TADCompleteDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                            int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, AllParts(), group, pathLength, index);
}

void TADCompleteDevice::Use(std::int16_t direction) {
    UseWith(direction, AllParts());
}

void TADCompleteDevice::Release(std::int16_t direction) {
    (void)ReleaseWith(direction, AllParts());
}

void TADCompleteDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* result : m_resultRegisters) {
        if (result != nullptr) {
            result->GetPinNumbers(numbers);
        }
    }
}

TDeviceFeatureSet TADCompleteDevice::GetFeaturesOf(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

std::int64_t TADCompleteDevice::GetFeatureValue(const TDeviceFeatureSet& /*query*/) const {
    return -1;
}

std::int64_t TADCompleteDevice::GetFeatureMask(const TDeviceFeatureSet& /*query*/) const {
    return -1;
}

std::string TADCompleteDevice::GetFeatureText(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

bool TADCompleteDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                    TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TADCompleteDevice::ResetSolver() {}

std::vector<std::string> TADCompleteDevice::CompareWith(const TDevHierarchy& other,
                                                        const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* complete = dynamic_cast<const TADCompleteDevice*>(&other);
    if (complete == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    if (m_resultRegisters.size() != complete->m_resultRegisters.size()) {
        lines.push_back(DiffersText("Number of result registers differs ",
                                    std::to_string(m_resultRegisters.size()),
                                    std::to_string(complete->m_resultRegisters.size())));
    } else {
        AppendLinkLines(lines, "AD result register [", m_resultRegisters,
                        complete->m_resultRegisters, mapPair);
    }
    if (m_modeDevices.size() != complete->m_modeDevices.size()) {
        lines.push_back(DiffersText("Number of mode registers differs ",
                                    std::to_string(m_modeDevices.size()),
                                    std::to_string(complete->m_modeDevices.size())));
    } else {
        AppendLinkLines(lines, "AD mode register [", m_modeDevices, complete->m_modeDevices,
                        mapPair);
    }
    return lines;
}

} // namespace ds
