#pragma once
// The hardware items' pin and priority rules as the CPU bean asks for them: the setting
// vocabularies behind the CPU's pin checks and priority services. The start-up registers the
// one instance with SetPinRules.

#include "cpu/i_pin_rules.h"

namespace ds {

// Forwards every question to the setting-text functions; keeps no state.
class THwPinRules final : public IPinRules {
public:
    [[nodiscard]] int ResolvePullMode(int mode, const TDeviceFeatureSet& features) const override;
    [[nodiscard]] int ResolveEdgeType(int kind, const TDeviceFeatureSet& features) const override;
    [[nodiscard]] int ResolveOpenDrainMode(int mode,
                                           const TDeviceFeatureSet& features) const override;
    [[nodiscard]] std::string PullModeToSymbol(int mode) const override;
    [[nodiscard]] std::string OpenDrainModeToSymbol(int mode) const override;
    [[nodiscard]] std::vector<std::string>
    GetPriorityList(const std::vector<TPriorityRange>& ranges, bool withSameAsInterrupt,
                    bool withDisabled) const override;
    [[nodiscard]] std::vector<std::string>
    GetEventPriorityList(const std::vector<TPriorityRange>& ranges,
                         bool withSameAsInterrupt) const override;
    [[nodiscard]] std::int32_t PriorityTextToValue(std::string_view text,
                                                   const std::vector<TPriorityRange>& ranges,
                                                   bool inverted) const override;
};

// The one instance, living as long as the program, for the start-up to register.
[[nodiscard]] const IPinRules& HwPinRules();

} // namespace ds
