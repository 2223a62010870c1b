#pragma once
// A universal peripheral with timing: a counter or divider fed by a prescaler of the clock tree,
// whose allowed division values the CPU database lists. The CPU model owns it.

#include "devices/register_group_devices.h"
#include "devices/timing_request.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ds {

class TSimpleTimingDevice final : public TUniversalDevice {
public:
    TSimpleTimingDevice();
    ~TSimpleTimingDevice() override;

    // TODO: the division-value solver and its queries come with the clock tree solvers; until
    // then the device solves nothing.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    // The universal device's lines, then the range lines and the feature differences.
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    std::array<bool, TimingRequirementPlaces> ValueSolvedInPass{};
    TTimingRequest Request;
    // Sorted ascending, not overlapping; at most 500.
    std::vector<TPrescalerRange> DividerRanges;
};

} // namespace ds
