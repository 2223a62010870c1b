#include "devices/simple_timing_device.h"

namespace ds {

TSimpleTimingDevice::TSimpleTimingDevice() = default;

TSimpleTimingDevice::~TSimpleTimingDevice() = default;

bool TSimpleTimingDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                      TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

std::vector<std::string> TSimpleTimingDevice::CompareWith(const TDevHierarchy& other,
                                                          const TMapPair& mapPair) const {
    std::vector<std::string> lines = TUniversalDevice::CompareWith(other, mapPair);
    const auto* device = dynamic_cast<const TSimpleTimingDevice*>(&other);
    if (device == nullptr) {
        return lines;
    }
    if (DividerRanges.size() != device->DividerRanges.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ",
                                    std::to_string(DividerRanges.size()),
                                    std::to_string(device->DividerRanges.size())));
    } else {
        AppendRangeLines(lines, DividerRanges, device->DividerRanges);
    }
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, device->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
