#pragma once
// One channel of a timer unit in the device graph: a capture input, a compare output with its
// flip-flop, a free-running (PWM) output, or a combination of them. The channel has no counter of
// its own; its father with "TCOUNTER" feeds it. It keeps the timing request a bean stated for it
// and the solution the counter's solver found.

#include "devices/dev_hierarchy.h"
#include "devices/timing_request.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {

struct TSolverArgs;

// The parts of a channel (bits of Parts and RequestedParts).
inline constexpr std::uint8_t CcfCapturePart = 0x01;
inline constexpr std::uint8_t CcfComparePart = 0x02;
inline constexpr std::uint8_t CcfFreeRunPart = 0x04;

// The largest count of a channel by its width feature: "BITS8" 256, "BITS16" 65536, the 24-bit
// bit 2^24, the 32-bit bit 2^32, the 48-bit bit 2^40, the 64-bit bit 2^63 - 2, tried in that
// order; nullopt without a width feature. The solvers ask at every candidate.
[[nodiscard]] inline std::optional<std::int64_t> CountMaximumOf(const TDeviceFeatureSet& features) {
    constexpr std::array<std::pair<int, std::int64_t>, 6> maxima = {{
        {FeatBITS8, 256},
        {FeatBITS16, 65536},
        {FeatWidth24, 16777216},
        {FeatWidth32, 4294967296},
        {FeatWidth48, 1099511627776},
        {FeatWidth64, 9223372036854775806},
    }};
    for (const auto& [bit, maximum] : maxima) {
        if (features.Contains(bit)) {
            return maximum;
        }
    }
    return std::nullopt;
}
// The largest value of one stage of a cascade: 255 for "CH8", 65535 for "CH16"; nullopt for
// neither.
[[nodiscard]] inline std::optional<std::int64_t> StageMaximumOf(const TDeviceFeatureSet& features) {
    if (features.Contains(FeatCH8)) {
        return 255;
    }
    if (features.Contains(FeatCH16)) {
        return 65535;
    }
    return std::nullopt;
}

// Where a value lies in a sorted list of intervals.
struct TIntervalLocation {
    // 0: inside an interval (below and above are the value); 1: between intervals (below is
    // the upper end of the nearest interval below, 0 when none; above the lower end of the
    // nearest above, 0 when none); -1: the list is empty.
    int result = -1;
    std::int64_t below = 0;
    std::int64_t above = 0;
};

// Bisection over intervals sorted ascending and not overlapping.
[[nodiscard]] TIntervalLocation LocateInIntervalList(const std::vector<TPrescalerRange>& list,
                                                     std::int64_t value);

// Intersects the count ranges of the elements: [Low / k, High / k] for a fixed factor k, else the
// steps [High / MaxFactor, Low / MinFactor] at which the whole interval fits the factors. limit
// is the smallest input limit, -1 when none has one. False when a range is reversed or the
// ranges do not meet; with no element true, and lo and hi are left as they were.
[[nodiscard]] bool IntersectElementRanges(const TTimingRequirements& requirements, TExtended& lo,
                                          TExtended& hi, TExtended& limit);

class TCCFDevice final : public TDevHierarchy {
public:
    TCCFDevice();
    ~TCCFDevice() override;

    // Each pin and the channel become cooperatives of each other.
    void AddCapturePin(TDevHierarchy* pin);
    void AddComparePin(TDevHierarchy* pin);
    [[nodiscard]] const std::vector<TDevHierarchy*>& CapturePins() const noexcept {
        return m_capturePins;
    }
    [[nodiscard]] const std::vector<TDevHierarchy*>& ComparePins() const noexcept {
        return m_comparePins;
    }
    // Appends a count (low equal to high) or a range at which a free-running counter may overrun,
    // in the database's order; entries may overlap (a range and a count inside it). False when
    // low exceeds high.
    [[nodiscard]] bool AddOverrunLimit(TPrescalerRange limit);
    [[nodiscard]] const std::vector<TPrescalerRange>& OverrunLimits() const noexcept {
        return m_overrunLimits;
    }
    // The counts of the entries as ascending, disjoint ranges (overlapping entries merged), the
    // form the solver's search by halving needs.
    [[nodiscard]] const std::vector<TPrescalerRange>& OverrunRuns() const noexcept {
        return m_overrunRuns;
    }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // A channel has no members: always empty.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // The fathers only, first hit wins; the direction is not used.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    // The release that frees the channel also clears the timing request and the solver's marks.
    void Release(std::int16_t direction) override;
    // The capture pins, then the compare pins.
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // The register the query selects among the parts present: capture ("T_CAP"), capture edge
    // (the capture-edge bit), compare ("W_CON", then "TIMER"), flip-flop ("T_FF"), free-run
    // ("T_FREE"); the first match wins, so the empty query selects the first register of the
    // first part present. An unnamed register answers -1.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    // Assigns an interrupt device: flags bit 1 the compare part's, bit 0 the capture part's,
    // bit 2 the free-run part's; flags 0 the first part present (compare, capture, free-run).
    void SetTimingOption(std::uint8_t flags, TDevHierarchy* device) override;
    void ResetTiming() override;
    [[nodiscard]] bool IsTimingComplete() const override;
    // What the channel needs of its feeder's step (its counter's, or the channel that clocks
    // it), its own elements divided by the first value of ranges; merged with the requirements
    // of the devices it clocks. nullptr when the channel cannot take this feeder.
    [[nodiscard]] std::unique_ptr<TTimingRequirements>
    GetTimingRequirements(const std::vector<TPrescalerRange>* ranges) override;
    // Whether the request is met when the counter runs with this ratio (one count in source-clock
    // periods) at this prescaler; records the solution and steers the counter through the
    // feedback record. Clocks the devices it feeds; throws "Required devices cannot be fed by
    // counters" for a fed device that is no channel.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    // SolveTiming with its arguments gathered: a counter trying many candidates makes them once
    // per candidate and passes them on without copying the long doubles.
    bool SolveCandidate(const TSolverArgs& args);
    void ResetSolver() override;
    void ClearSolution() override;
    // Appends "name=reason" lines for a channel in use whose timing is not solved.
    void CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) override;
    // The values the channel at (group, index) reaches with this ratio: this channel's own, or
    // those of a device it clocks; nullptr when none.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                   double frequency, TExtended ratio, std::int64_t minCount,
                   std::int64_t maxCount) override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;
    // The prescaler ranges of the clock input by which fed device i (0-based) takes this
    // channel's output: the table of the fed channel's counter, or of the fed serial channel;
    // nullptr when there is none.
    [[nodiscard]] virtual const std::vector<TPrescalerRange>* GetChannelEntry(int i) const;

    // The counter's pass over its candidate ratios.
    void ClearCounterPass();
    [[nodiscard]] bool IsCounterPassComplete() const;

    // The counter's solver keeps one solution per prescaler value the channel shares with the
    // counter's period channels: copies of place 1 follow the request's own places, one fewer
    // than the values. Throws std::runtime_error naming the device when the places do not hold
    // them. Withdrawing the copies gives the request back its own count before the next solve
    // (or when the solution is cleared); a request stored since is left alone.
    void AddSharedCopies(const std::vector<TTimingRequirementPlace>& copies);
    void WithdrawSharedCopies();

    // Per requirement place (place i at position i - 1): a solution is held, and the requirement
    // was met during the counter's current pass.
    std::array<bool, TimingRequirementPlaces> ItemSolved{};
    std::array<bool, TimingRequirementPlaces> CounterPassSolved{};
    bool RequirementsReachable = false;
    // The devices this channel clocks and, in step, their requests.
    std::vector<TDevHierarchy*> FedDevices;
    std::vector<TTimingRequest> FedRequests;
    std::int64_t FedPrescaler = 0;
    std::int64_t FedCount = 0;
    // Clocked by another channel.
    bool IsFed = false;
    // As the database states it; the solver takes the width from the features.
    std::uint16_t BitWidth = 0;
    TDeviceFeatureSet Features;
    std::uint8_t Parts = 0;
    std::uint8_t RequestedParts = 0;
    TTimingRequest Request;
    TCCFRegister CaptureRegister;
    // The edges the capture input supports ("RISE", "FALL", "BOTH", "LEVELH", "LEVELL").
    TDeviceFeatureSet CaptureEdges;
    TCCFRegister CaptureEdgeRegister;
    TDevHierarchy* CaptureInterrupt = nullptr;
    TCCFRegister CompareRegister;
    TDevHierarchy* CompareInterrupt = nullptr;
    TCCFRegister FlipFlopRegister;
    TCCFRegister FreeRunRegister;
    TDevHierarchy* FreeRunInterrupt = nullptr;

private:
    [[nodiscard]] const TCCFRegister* SelectRegister(const TDeviceFeatureSet& query) const;
    [[nodiscard]] bool HasPart(std::uint8_t part) const noexcept { return (Parts & part) != 0; }
    [[nodiscard]] bool HasStatedRequest() const noexcept;
    void CollectOwnTiming(const std::string& name, std::vector<std::string>& lines);
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    OwnValueSet(TExtended ratio, std::int64_t minimum, std::int64_t maxCount) const;
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    FreeRunValueSet(TExtended ratio, std::int64_t minimum, std::int64_t maxCount) const;
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    FedValueSet(std::uint16_t group, std::uint16_t index, double frequency, TExtended ratio,
                std::int64_t minCountArg, std::int64_t maxCountArg, std::int64_t maxCount);

    std::vector<TDevHierarchy*> m_capturePins;
    std::vector<TDevHierarchy*> m_comparePins;
    std::vector<TPrescalerRange> m_overrunLimits;
    std::vector<TPrescalerRange> m_overrunRuns;
    // The request's own count and the count with the shared copies; 0 and 0 without copies.
    std::uint16_t m_ownRequirements = 0;
    std::uint16_t m_withSharedCopies = 0;
};

} // namespace ds
