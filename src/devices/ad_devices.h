#pragma once
// The devices of an on-chip A/D converter: the result registers (a port-like device whose
// channel table maps channels to pins), the converter modes (the timed part, fed by a prescaler,
// with the division values of the A/D clock) and the conversion-complete device that ties
// results and modes together for allocation and naming. The CPU model owns them.

#include "devices/port_devices.h"
#include "devices/timing_request.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {

class TADResultDevice final : public TPortLikeDevice {
public:
    TADResultDevice();
    ~TADResultDevice() override;

    // Pin number per channel slot (0 when the slot is empty).
    std::vector<std::uint16_t> ChannelPins;
};

class TADModeDevice final : public TPortLikeDevice {
public:
    TADModeDevice();
    ~TADModeDevice() override;

    // Clears the reached marks of every value place (in use, with a request), so a value that
    // fails in this solve never counts as met by an earlier one.
    void ResetTiming() override;
    [[nodiscard]] bool IsTimingComplete() const override;
    // Chooses, per requested value, the first division value whose period ratio x d lies within
    // the value's bounds (or the requested prescaler); fails with ClockTooLow set when the input
    // clock lies below MinClock.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ClearSolution() override;
    void CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) override;
    // The periods of the division values the value filter accepts, each run of consecutive
    // values one stepped interval (a range walked only when a filter must be asked); the
    // requested prescaler and MinClock are not consulted.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                   double frequency, TExtended ratio, std::int64_t minCount,
                   std::int64_t maxCount) override;
    // Takes back the reached marks of all value places.
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    std::array<bool, TimingRequirementPlaces> ValueSolvedInPass{};
    bool ClockTooLow = false;
    // At most 500 ranges.
    std::vector<TPrescalerRange> DividerRanges;
    std::int64_t InitialDivider = 0;
    // The lowest input clock of the converter, in Hz.
    std::int64_t MinClock = 0;
    TTimingRequest Request;

private:
    // The first division value whose period fits the place's bounds and the value filter.
    [[nodiscard]] std::optional<std::int64_t>
    FirstFittingDivider(const TTimingRequirementPlace& place, TExtended ratio) const;
    void Record(int i, std::int64_t d, TExtended ratio);
};

class TADCompleteDevice final : public TDevHierarchy {
public:
    TADCompleteDevice();
    ~TADCompleteDevice() override;

    // The result or mode device gets this device as its father.
    void AddResultRegister(TDevHierarchy* device);
    void AddModeDevice(TDevHierarchy* device);
    [[nodiscard]] const std::vector<TDevHierarchy*>& ResultRegisters() const noexcept {
        return m_resultRegisters;
    }
    [[nodiscard]] const std::vector<TDevHierarchy*>& ModeDevices() const noexcept {
        return m_modeDevices;
    }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // Each result register having the features, with its own members in every case; then each
    // mode device having them.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // Result registers, then modes (when direction is 0 or more), then fathers.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    void Release(std::int16_t direction) override;
    // The pins of the result registers.
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    // Always empty, -1 and empty: the parts answer for themselves.
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    TDeviceFeatureSet Features;

private:
    [[nodiscard]] std::vector<TDevHierarchy*> AllParts() const;
    std::vector<TDevHierarchy*> m_resultRegisters;
    std::vector<TDevHierarchy*> m_modeDevices;
};

} // namespace ds
