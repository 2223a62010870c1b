#pragma once
// One stage of the CPU's clock tree: a divider, a clock selector, a multiplier, a join or a
// clock source, feeding the devices connected to it. The system prescaler is the root. The CPU
// model owns the stages; no bean owns or uses one directly.

#include "devices/dev_hierarchy.h"
#include "devices/device_register.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {

class TPrescalerDevice final : public TDevHierarchy {
public:
    // Told before a pass-through stage solves its devices or collects their values.
    using TPassThrough = std::function<void(TExtended reference, TExtended ratio)>;

    TPrescalerDevice();
    ~TPrescalerDevice() override;

    // The device records this prescaler as its clock source.
    void AddConnected(TDevHierarchy* device);
    [[nodiscard]] const std::vector<TDevHierarchy*>& Connected() const noexcept {
        return m_connected;
    }
    // Swaps connected devices i and j (0-based), for the database's ordering rule of "BOTH".
    void SwapConnected(std::size_t i, std::size_t j);
    // "JOIN", or a single fixed value whose connected prescalers are fixed chains too.
    [[nodiscard]] bool IsFixedPrescalerChain() const;

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // Each connected device having the features.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // A prescaler has no owner: nullptr, its own place, path length 0.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    // Throw "Usage of hidden devices not possible" / "Release of hidden devices not possible".
    void Use(std::int16_t direction) override;
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // The register when the prescaler has the features and the register is named; else -1.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    // Searches a value of the stage at which the devices it feeds meet their requests, by the
    // stage's kind (see KindOf); frequency is the reference in Hz, ratio divides it to give this
    // stage's input and prescaler is the calling stage's factor.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    // Withdraws the solutions of the devices not accepted; Divider 0 when none was.
    void ResetSolver() override;
    void ClearSolution() override;
    // Explains a failed build once, device by device below this stage.
    void CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) override;
    // The union of what the devices below reach at each value of the stage; nullptr for none.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                   double frequency, TExtended ratio, std::int64_t minCount,
                   std::int64_t maxCount) override;
    // mode 1: every stage from the root to here has a constant factor. The stage passes on 1
    // only when its own factor is constant too.
    void SetTimingMode(std::uint8_t mode) override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    TPassThrough OnPassThrough;
    TPassThrough OnPassThroughValues;
    // One flag per connected device, kept by the solver.
    std::vector<bool> Accepted;
    std::vector<bool> Failed;
    std::vector<bool> SolvedInPass;
    TDevHierarchy* SolvedBy = nullptr;
    bool OnFixedChain = false;
    TDeviceRegister Register;
    // At most 500 ranges.
    std::vector<TPrescalerRange> Values;
    std::int64_t Divider = 1;
    bool Fixed = false;
    std::int64_t FixedValue = 0;
    bool LowPowerSelected = false;
    // In Hz; for an own clock source ("D_X") the source's frequency.
    std::int64_t MinOutputClock = 0;
    double InstructionClock = 0;
    TDeviceFeatureSet Features;
    TDevHierarchy* JoinSource = nullptr;
    bool Joined = false;

private:
    std::vector<TDevHierarchy*> m_connected;
};

} // namespace ds
