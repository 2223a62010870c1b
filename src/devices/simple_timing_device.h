#pragma once
// A universal peripheral with timing: a counter or divider fed by a prescaler of the clock tree,
// whose allowed division values the CPU database lists. The CPU model owns it.

#include "devices/register_group_devices.h"
#include "devices/timing_request.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ds {

class TSimpleTimingDevice final : public TUniversalDevice {
public:
    TSimpleTimingDevice();
    ~TSimpleTimingDevice() override;

    // Clears the values' results of the current pass (in use, owned, 1 to 16 values).
    void ResetTiming() override;
    [[nodiscard]] bool IsTimingComplete() const override;
    // One element per value at ratio 1; kind 9 merges elements of equal ratio. Empty for a
    // device without request, nullptr for a request it cannot solve.
    [[nodiscard]] std::unique_ptr<TTimingRequirements>
    GetTimingRequirements(const std::vector<TPrescalerRange>* ranges) override;
    // Chooses a division value of DividerRanges per requested value (kind 8), or one shared by
    // three values (kind 9); a division value d gives ratio x d ticks.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    void ClearSolution() override;
    void CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) override;
    // The periods of the allowed division values at the ratio, or of the requested prescaler.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                   double frequency, TExtended ratio, std::int64_t minCount,
                   std::int64_t maxCount) override;
    // The universal device's lines, then the range lines and the feature differences.
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    std::array<bool, TimingRequirementPlaces> ValueSolvedInPass{};
    TTimingRequest Request;
    // Sorted ascending, not overlapping; at most 500.
    std::vector<TPrescalerRange> DividerRanges;

private:
    [[nodiscard]] bool IsOwnedInUse() const noexcept { return !IsFree() && GetOwner() != nullptr; }
    [[nodiscard]] bool HasSolvableRequest() const noexcept;
    // Records value i at division value d when its period lies within the value's bounds.
    bool Accept(int i, std::int64_t d, TExtended ratio);
    // Kind 9: moves the three chosen values to the allowed value nearest their middle.
    bool ShareCommonValue(const std::array<std::int64_t, 3>& chosen, TExtended ratio);
};

} // namespace ds
