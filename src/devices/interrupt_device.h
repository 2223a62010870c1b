#pragma once
// One interrupt source of the CPU in the device graph: its priority, enable, request and edge
// registers, the priority levels it accepts, the external pins that raise it and the
// peripherals it serves. The CPU model owns it; allocating it marks its pins as used.

#include "devices/dev_hierarchy.h"
#include "devices/device_register.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ds {

class TInterruptDevice final : public TDevHierarchy {
public:
    TInterruptDevice();
    ~TInterruptDevice() override;

    // The interrupt becomes the pin's father.
    void AddExternalPin(TDevHierarchy* pin);
    [[nodiscard]] const std::vector<TDevHierarchy*>& ExternalPins() const noexcept {
        return m_externalPins;
    }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // Each pin having the features, followed by the pin's own members.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // Pins first (when direction is 0 or more), then fathers; the first bean found wins.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // The register the query selects: a query within the features the priority register (when
    // named), then the keyword-less bits 36 enable, 37 request, 38 edge and 39 priority, each
    // only when that register is named; -1 otherwise. The empty query selects the first named.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    // The same selection by the query alone; empty when no rule holds.
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    // The special-register lines, then one line per named register (priority, enable, request,
    // edge).
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    // An interrupt has no timing: always false.
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    TDeviceFeatureSet Features;
    TDeviceRegister PriorityRegister;
    // Empty for a source without programmable priority (non-maskable).
    std::vector<TPrescalerRange> PriorityRanges;
    TDeviceRegister EnableRegister;
    TDeviceRegister RequestRegister;
    TDeviceRegister EdgeRegister;

private:
    [[nodiscard]] const TDeviceRegister* SelectRegister(const TDeviceFeatureSet& query,
                                                        bool needName) const;
    std::vector<TDevHierarchy*> m_externalPins;
};

} // namespace ds
