#pragma once
// An on-chip counter (timer) in the device graph: its width and features, the four registers
// that program it, its prescaler as ranges of values, the external clocks that can drive it, and
// the capture, compare and free-running channels that count with it. A use of the counter
// travels down to all its channels; its timing solution chooses one prescaler for them all.

#include "devices/dev_hierarchy.h"
#include "devices/value_interval_set.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ds {

class TCCFDevice;

// A capture/compare channel of a counter and the kinds of channel it is listed as (a channel may
// be listed under more than one kind).
struct TCounterChannel {
    TCCFDevice* Device = nullptr;
    bool InCompare = false;
    bool InCapture = false;
    bool InFreeRun = false;
};

// The counter's capture/compare channels by kind, in the order of their lists, and all of them
// (compare, capture, then free-running), as the timing solver walks them.
struct TCounterChannels {
    std::vector<TCounterChannel> Compare;
    std::vector<TCounterChannel> Capture;
    std::vector<TCounterChannel> FreeRun;
    std::vector<TCounterChannel> All;
};

class TTimerDevice final : public TDevHierarchy {
public:
    TTimerDevice();
    ~TTimerDevice() override;

    // A channel gets the counter as its father; a clock source and the counter become
    // cooperatives of each other.
    void AddPrescalerRange(TPrescalerRange range);
    void AddExternalClock(TExternalClockSource source);
    void AddCaptureChannel(TDevHierarchy* channel);
    void AddCompareChannel(TDevHierarchy* channel);
    void AddFreeRunChannel(TDevHierarchy* channel);
    [[nodiscard]] const std::vector<TPrescalerRange>& PrescalerRanges() const noexcept {
        return m_prescalerRanges;
    }
    [[nodiscard]] const std::vector<TExternalClockSource>& ExternalClocks() const noexcept {
        return m_externalClocks;
    }
    // The channels are capture/compare channels.
    [[nodiscard]] const std::vector<TDevHierarchy*>& CaptureChannels() const noexcept {
        return m_captureChannels;
    }
    [[nodiscard]] const std::vector<TDevHierarchy*>& CompareChannels() const noexcept {
        return m_compareChannels;
    }
    [[nodiscard]] const std::vector<TDevHierarchy*>& FreeRunChannels() const noexcept {
        return m_freeRunChannels;
    }
    // The channels above that are capture/compare channels; kept in step with the lists, so a
    // solve does not sort them out again at each request.
    [[nodiscard]] const TCounterChannels& SolverChannels() const noexcept {
        return m_solverChannels;
    }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // Each channel having the features and its own members; a compare or free-running channel
    // already listed is not listed again.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // Channels first (capture, compare, free-running), then fathers; the first bean found wins.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    // A release that lowers the count also forgets the chosen prescaler.
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // The register the query selects: "TCOUNTER" (so the empty query) the counter register,
    // "T_MODE" the mode register, the run-register bit the run register, "PRESC" the prescaler
    // register.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    // Chooses the prescaler value at which every channel that takes part meets its request:
    // true with ChosenPrescaler set, false when no value suits them all. Throws
    // std::runtime_error when the ranges hold more values than one search may visit.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    void ClearSolution() override;
    // The lines of the channels that keep the counter from a solution; a counter reports once.
    void CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) override;
    // The values the channel at (group, index) reaches through this counter, over every
    // prescaler value; nullptr when none.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                   double frequency, TExtended ratio, std::int64_t minCount,
                   std::int64_t maxCount) override;
    // Stores the flag as RelaxedAcceptance.
    void SetTimingMode(std::uint8_t mode) override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    // Set by the timing mode of the solution.
    std::uint8_t RelaxedAcceptance = 0;
    std::uint16_t BitWidth = 0;
    TDeviceFeatureSet Features;
    TDeviceRegister CounterRegister;
    TDeviceRegister RunRegister;
    TDeviceRegister ModeRegister;
    TDeviceRegister PrescalerRegister;
    // The prescaler of the last timing solution; 0 when none.
    std::int64_t ChosenPrescaler = 0;

private:
    [[nodiscard]] const TDeviceRegister* SelectRegister(const TDeviceFeatureSet& query) const;
    [[nodiscard]] std::vector<TDevHierarchy*> AllChannels() const;
    void UpdateSolverChannels();
    // A range of prescaler values as one stepped interval, from the first capture (else
    // free-running) channel that gives a set at both ends.
    [[nodiscard]] TIntervalSetPtr EvaluateRange(const TPrescalerRange& range, std::uint16_t group,
                                                std::uint16_t index, double frequency,
                                                TExtended ratio, std::int64_t minCount,
                                                std::int64_t maxCount);

    std::vector<TPrescalerRange> m_prescalerRanges;
    std::vector<TExternalClockSource> m_externalClocks;
    std::vector<TDevHierarchy*> m_captureChannels;
    std::vector<TDevHierarchy*> m_compareChannels;
    std::vector<TDevHierarchy*> m_freeRunChannels;
    TCounterChannels m_solverChannels;
};

} // namespace ds
