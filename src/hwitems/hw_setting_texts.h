#pragma once
// The fixed vocabularies of pin, width and priority settings (edge kinds, pull-resistor and
// open-drain modes, register width codes, interrupt-priority choices) and their pure conversions
// against a device's features or a CPU's priority ranges. Nothing here keeps state.

#include "cpu/priorities.h"
#include "devices/device_feature_set.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Edge kinds 0..5: auto selected, rising, falling, both, high level, low level.
// The six edge display texts in kind order. states, when given, receives one entry per text:
// 0 when the pin supports the kind, 1 when not; "auto selected edge" is always 0.
[[nodiscard]] std::vector<std::string> GetEdgeModeList(const TDeviceFeatureSet& features,
                                                       std::vector<std::uint16_t>* states);
// Throws "unknown edge type" for a kind outside 0..5.
[[nodiscard]] std::string EdgeTypeToText(int kind);
// The kind the pin can use for the requested one; 0 when none (kind 0: rising, else falling).
[[nodiscard]] int ResolveEdgeType(int kind, const TDeviceFeatureSet& features);

// The width text of a code letter 'h'..'z'; throws "Unknown width" for another.
[[nodiscard]] std::string WidthCodeToText(char code);

// Pull modes 0..5: off, up, down, up or none, down or none, auto.
// Symbol of a pull mode 0..5; callers pass no other.
[[nodiscard]] std::string PullModeToSymbol(int mode);
// Display text of a pull mode; throws "Unknown pull mode" outside 0..5.
[[nodiscard]] std::string PullModeToText(int mode);
// The pull mode the pin will have; 5 when the request cannot be met. A request of 255 reads as
// 5; throws "Unknown pull mode" for any other value outside 0..5.
[[nodiscard]] int ResolvePullMode(int mode, const TDeviceFeatureSet& features);
// The other pull mode the pin can be switched to; 5 when there is none or it is not unique.
[[nodiscard]] int DefaultPullMode(int mode, const TDeviceFeatureSet& features);

// Open-drain modes 0..3: off, on, with pull-up, undefined.
// The open-drain mode the pin can use for the requested one; 3 when it cannot.
[[nodiscard]] int ResolveOpenDrainMode(int mode, const TDeviceFeatureSet& features);
// Symbol of an open-drain mode 0..3; callers pass no other.
[[nodiscard]] std::string OpenDrainModeToSymbol(int mode);

// The interrupt-priority choices: the named ones, then every level of the ranges in decimal (a
// range whose highest level is negative adds none). Throws when a range holds a level that is
// no non-negative 32-bit number, or when the ranges hold more levels than a list can offer.
[[nodiscard]] std::vector<std::string> GetPriorityList(const std::vector<TPriorityRange>& ranges,
                                                       bool withSameAsInterrupt, bool withDisabled);
// The choices of an event's priority: for the single range 0..1 only "interrupts disabled" and
// "interrupts enabled", else the priority list with "interrupts disabled". Throws as above.
[[nodiscard]] std::vector<std::string>
GetEventPriorityList(const std::vector<TPriorityRange>& ranges, bool withSameAsInterrupt);
// The level of the ascending ranges nearest to wanted; on a tie the lower one. -1 without
// ranges.
[[nodiscard]] std::int64_t NearestPriorityLevel(const std::vector<TPriorityRange>& ranges,
                                                std::int64_t wanted);
// The level a priority text stands for on the ranges; inverted: a smaller number means a higher
// priority. Never throws: -1 without ranges, for a text that gives no level of the ranges, and
// for a level that is no non-negative 32-bit number.
[[nodiscard]] std::int32_t PriorityTextToValue(std::string_view text,
                                               const std::vector<TPriorityRange>& ranges,
                                               bool inverted);

} // namespace ds
