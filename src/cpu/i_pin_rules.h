#pragma once
// The pin rules of the hardware resource items that the CPU bean's pin checks use: which pull
// resistor and which edge a pin with given features can have. The hardware items register their
// rules at start-up; until then the null stand-in knows no pull resistor and no edge.

#include "devices/device_feature_set.h"

#include <string>

namespace ds {

class IPinRules {
public:
    virtual ~IPinRules();
    // The pull mode the pin will have for the requested one; 5 when it cannot be met.
    [[nodiscard]] virtual int ResolvePullMode(int mode,
                                              const TDeviceFeatureSet& features) const = 0;
    // The edge kind the pin can use for the requested one; 0 when none.
    [[nodiscard]] virtual int ResolveEdgeType(int kind,
                                              const TDeviceFeatureSet& features) const = 0;
    // The open-drain mode the pin supports for the requested one; 3 (undefined) when none.
    [[nodiscard]] virtual int ResolveOpenDrainMode(int mode,
                                                   const TDeviceFeatureSet& features) const = 0;
    // The symbol texts of a pull mode and of an open-drain mode.
    [[nodiscard]] virtual std::string PullModeToSymbol(int mode) const = 0;
    [[nodiscard]] virtual std::string OpenDrainModeToSymbol(int mode) const = 0;
};

class TNullPinRules final : public IPinRules {
public:
    [[nodiscard]] int ResolvePullMode(int, const TDeviceFeatureSet&) const override { return 5; }
    [[nodiscard]] int ResolveEdgeType(int, const TDeviceFeatureSet&) const override { return 0; }
    [[nodiscard]] int ResolveOpenDrainMode(int, const TDeviceFeatureSet&) const override {
        return 3;
    }
    [[nodiscard]] std::string PullModeToSymbol(int) const override { return {}; }
    [[nodiscard]] std::string OpenDrainModeToSymbol(int) const override { return {}; }
};

// The registered rules, or the null stand-in.
[[nodiscard]] const IPinRules& PinRules();
// nullptr puts the null stand-in back. The caller keeps the rules alive while registered.
void SetPinRules(const IPinRules* rules);

} // namespace ds
