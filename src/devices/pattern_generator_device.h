#pragma once
// A programmable pulse (pattern) generator in the device graph: its width, its own control
// register, the registers that generate its output patterns and the pins it drives. It takes
// part in the graph like other devices but has no timing solution of its own.

#include "devices/dev_hierarchy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ds {

class TPatternGeneratorDevice final : public TDevHierarchy {
public:
    TPatternGeneratorDevice();
    ~TPatternGeneratorDevice() override;

    void AddGeneratingRegister(TDeviceRegister reg);
    // The pin gets the generator as its father.
    void AddPin(TDevHierarchy* pin);
    [[nodiscard]] const std::vector<TDeviceRegister>& GeneratingRegisters() const noexcept {
        return m_generatingRegisters;
    }
    [[nodiscard]] const std::vector<TDevHierarchy*>& Pins() const noexcept { return m_pins; }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // Each pin having the features, once per occurrence, without the pins' own members.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // Pins first, then fathers; the first bean found wins.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // The generator's own register when it has the features; the generating registers are not
    // reachable this way.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    std::uint16_t BitWidth = 0;
    TDeviceRegister Register;
    TDeviceFeatureSet Features;

private:
    std::vector<TDeviceRegister> m_generatingRegisters;
    std::vector<TDevHierarchy*> m_pins;
};

} // namespace ds
