#pragma once
// A single control register that the CPU database describes on its own, with information about
// its bits: address and name (with an optional prefix), width, bit mask, the value after reset,
// per-bit masks and bit hints. It has no pins, no members and no timing.

#include "devices/dev_hierarchy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ds {

class TControlRegDevice final : public TDevHierarchy {
public:
    TControlRegDevice();
    ~TControlRegDevice() override;

    // Sets the three per-bit masks and the hints; false (nothing set) when a mask does not have
    // exactly Width characters, so the reader can report the record.
    [[nodiscard]] bool SetBitInformation(std::string afterResetMask, std::string registerMask,
                                         std::string usageMask, std::vector<std::string> hints);

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // Always empty.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // The fathers only, first hit wins; the direction is not used.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    // A register has no pins.
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    // Always -1.
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    // The special-register lines, then the name followed by "=" and nothing else.
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    std::int64_t Address = UnreadRegisterAddress;
    std::int64_t BitMask = 0;
    // Meaningful when AfterResetKind is 0.
    std::int64_t AfterResetValue = 0;
    // 0 when the database gives a number; 1, 2 and 3 for its special entries "-1", "-3", "-2".
    std::uint8_t AfterResetKind = 1;
    std::string Prefix;
    std::string Name;
    std::uint16_t Width = 0;
    // One character per bit, or empty without bit information.
    std::string AfterResetMask;
    std::string RegisterMask;
    std::string UsageMask;
    // nullopt when the database lists none.
    std::optional<std::vector<std::string>> BitHints;
    TDeviceFeatureSet Features{FeatREGISTER};
};

} // namespace ds
