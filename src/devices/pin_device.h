#pragma once
// One package pin in the device graph: the leaf of the port structure. A port holds its pins as
// members and each pin has its port as a father, so that allocating a port allocates its pins and
// a pin's owner is found through its port.

#include "devices/dev_hierarchy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// A ball of a ball-grid package: column and row, both from 0.
struct TBallPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    friend bool operator==(const TBallPoint&, const TBallPoint&) = default;
};

// A ball name, letters then a number ("A12" is column 0, row 11; "AA1" column 26), letters in
// any case. A text shorter than 2 characters gives (0, 0); nullopt when the text is not of that
// form or leaves the 16-bit range.
[[nodiscard]] std::optional<TBallPoint> BGACoordToPoint(std::string_view text);

class TPinDevice final : public TDevHierarchy {
public:
    TPinDevice();
    ~TPinDevice() override;

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // A pin has no members: always empty.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // When the pin has the features, the answer of its first father having them (the port's
    // register); otherwise -1.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    // Always empty.
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    // As the database gives them: the port's number and the pin's bit in it.
    std::int32_t PortNumber = 0;
    std::int32_t PortBit = 0;
    TDeviceFeatureSet Features;
    std::uint16_t PinNumber = 0;
    // The ball of a ball-grid package; 0 and 0 when the database gives none.
    std::int16_t PackageX = 0;
    std::int16_t PackageY = 0;

private:
    [[nodiscard]] const TDevHierarchy* FatherAnswering(const TDeviceFeatureSet& query) const;
};

} // namespace ds
