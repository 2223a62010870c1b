#pragma once
// A serial communication channel in the device graph: its divisor constants, its seven
// registers, its pins, the admissible values of its baud-rate divider and the clock inputs that
// can drive it. It keeps the baud rates a bean asked for as a timing request.

#include "devices/dev_hierarchy.h"
#include "devices/timing_request.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ds {

class TSerialDevice final : public TDevHierarchy {
public:
    TSerialDevice();
    ~TSerialDevice() override;

    // A pin of the channel gets the channel as its father; a cooperating pin or a clock input
    // and the channel become cooperatives of each other.
    void AddPin(TDevHierarchy* pin);
    void AddCooperatingPin(TDevHierarchy* pin);
    void AddPrescalerRange(TPrescalerRange range);
    void AddExternalClock(TExternalClockSource source);
    [[nodiscard]] const std::vector<TDevHierarchy*>& Pins() const noexcept { return m_pins; }
    [[nodiscard]] const std::vector<TPrescalerRange>& PrescalerRanges() const noexcept {
        return m_prescalerRanges;
    }
    [[nodiscard]] const std::vector<TExternalClockSource>& ExternalClocks() const noexcept {
        return m_externalClocks;
    }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // Pins first, then fathers; the first bean found wins.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    // The release that frees the channel also clears the timing request.
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // The register the query selects: buffer in (so the empty query), buffer out, control,
    // mode, baud, baud fraction (the baud bit with the fraction bit), open drain ("ODE").
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    void ResetTiming() override;
    [[nodiscard]] bool IsTimingComplete() const override;
    // The baud rates as steps for a channel that clocks this one, divided by the first value of
    // ranges (1 without), which is kept as QueryFactor for the feed that follows. nullptr for a
    // request that is no baud-rate request.
    [[nodiscard]] std::unique_ptr<TTimingRequirements>
    GetTimingRequirements(const std::vector<TPrescalerRange>* ranges) override;
    // Chooses a divider per requested baud rate, each on its own. A channel clocked by another
    // channel answers true untouched outside that channel's feed pass.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    void ClearSolution() override;
    void CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) override;
    // One interval per divider range times the ratio; the ratio itself for a fed channel inside
    // the feed pass; nullptr for another device or a fed channel outside the pass.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                   double frequency, TExtended ratio, std::int64_t minCount,
                   std::int64_t maxCount) override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    // Per requirement place (place i at position i - 1): a solution is held.
    std::array<bool, TimingRequirementPlaces> ItemSolved{};
    // The divider used when another channel clocks this one.
    std::int64_t QueryFactor = 1;
    std::uint16_t AsynchroConstant = 0;
    std::uint16_t SynchroConstant = 0;
    TDeviceRegister BufferInRegister;
    TDeviceRegister BufferOutRegister;
    TDeviceRegister ControlRegister;
    TDeviceRegister ModeRegister;
    TDeviceRegister BaudRegister;
    TDeviceRegister BaudFractionRegister;
    TDeviceRegister OdeRegister;
    // The baud rates asked for (TimingMode 7).
    TTimingRequest Request;
    TDeviceFeatureSet Features;

private:
    [[nodiscard]] const TDeviceRegister* SelectRegister(const TDeviceFeatureSet& query) const;
    [[nodiscard]] bool IsOwnedInUse() const noexcept { return !IsFree() && GetOwner() != nullptr; }
    void MarkSolved(int i);
    [[nodiscard]] bool SolveFed(TExtended ratio, TExtended prescaler);
    [[nodiscard]] bool SolveDividers(TExtended ratio);

    std::vector<TDevHierarchy*> m_pins;
    std::vector<TPrescalerRange> m_prescalerRanges;
    std::vector<TExternalClockSource> m_externalClocks;
};

} // namespace ds
