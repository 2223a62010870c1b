#pragma once
// The pin and priority rules of the hardware resource items that the CPU bean uses: which pull
// resistor and which edge a pin with given features can have, and the interrupt-priority choices
// with the level of a priority text. The hardware items register their rules at start-up; until
// then the null stand-in knows no pull resistor, no edge and no priority choice.

#include "cpu/priorities.h"
#include "devices/device_feature_set.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The priority choices of an interrupt and of an event on the ranges.
    [[nodiscard]] virtual std::vector<std::string>
    GetPriorityList(const std::vector<TPriorityRange>& ranges, bool withSameAsInterrupt,
                    bool withDisabled) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    GetEventPriorityList(const std::vector<TPriorityRange>& ranges,
                         bool withSameAsInterrupt) const = 0;
    // The level of a priority text on the ranges; -1 when it gives none. Never throws.
    [[nodiscard]] virtual std::int32_t
    PriorityTextToValue(std::string_view text, const std::vector<TPriorityRange>& ranges,
                        bool inverted) const = 0;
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
    [[nodiscard]] std::vector<std::string> GetPriorityList(const std::vector<TPriorityRange>&, bool,
                                                           bool) const override {
        return {};
    }
    [[nodiscard]] std::vector<std::string> GetEventPriorityList(const std::vector<TPriorityRange>&,
                                                                bool) const override {
        return {};
    }
    [[nodiscard]] std::int32_t
    PriorityTextToValue(std::string_view, const std::vector<TPriorityRange>&, bool) const override {
        return -1;
    }
};

// The registered rules, or the null stand-in.
[[nodiscard]] const IPinRules& PinRules();
// nullptr puts the null stand-in back. The caller keeps the rules alive while registered.
void SetPinRules(const IPinRules* rules);

} // namespace ds
