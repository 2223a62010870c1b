/*
 * Adapts the free setting-text functions to the interface through which the CPU bean asks for pin
 * and priority rules. Each method passes its arguments on unchanged, so results, error values and
 * exceptions are those of the free functions.
 */
#include "hwitems/hw_pin_rules.h"

#include "hwitems/hw_setting_texts.h"

namespace ds {

int THwPinRules::ResolvePullMode(int mode, const TDeviceFeatureSet& features) const {
    // The ds:: qualifier is needed here and in the other methods: the member hides the free
    // function of the same name, and an unqualified call would find the member itself.
    return ds::ResolvePullMode(mode, features);
}

int THwPinRules::ResolveEdgeType(int kind, const TDeviceFeatureSet& features) const {
    return ds::ResolveEdgeType(kind, features);
}

int THwPinRules::ResolveOpenDrainMode(int mode, const TDeviceFeatureSet& features) const {
    return ds::ResolveOpenDrainMode(mode, features);
}

std::string THwPinRules::PullModeToSymbol(int mode) const {
    return ds::PullModeToSymbol(mode);
}

std::string THwPinRules::OpenDrainModeToSymbol(int mode) const {
    return ds::OpenDrainModeToSymbol(mode);
}

std::vector<std::string> THwPinRules::GetPriorityList(const std::vector<TPriorityRange>& ranges,
                                                      bool withSameAsInterrupt,
                                                      bool withDisabled) const {
    return ds::GetPriorityList(ranges, withSameAsInterrupt, withDisabled);
}

std::vector<std::string>
THwPinRules::GetEventPriorityList(const std::vector<TPriorityRange>& ranges,
                                  bool withSameAsInterrupt) const {
    return ds::GetEventPriorityList(ranges, withSameAsInterrupt);
}

std::int32_t THwPinRules::PriorityTextToValue(std::string_view text,
                                              const std::vector<TPriorityRange>& ranges,
                                              bool inverted) const {
    return ds::PriorityTextToValue(text, ranges, inverted);
}

const IPinRules& HwPinRules() {
    // Built on the first call and shared by later ones, so the returned reference stays valid for
    // callers that keep it.
    static const THwPinRules rules;
    return rules;
}

} // namespace ds
