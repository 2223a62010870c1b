#pragma once
// Interrupt priorities as the CPU bean resolves them for the priority items: the three texts of
// their own and, for every other text, the conversion on the levels that remain once the level
// meaning "interrupts disabled" is taken out.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace ds {

// One range of priority levels, lowest and highest.
struct TPriorityRange {
    std::int64_t Low = 0;
    std::int64_t High = 0;
    friend bool operator==(const TPriorityRange&, const TPriorityRange&) = default;
};

// The options of the CPU bean's priority choice lists: "same as interrupt" first, and
// "interrupts disabled" after the named choices (an event's list always has it).
inline constexpr unsigned PriorityListSameAsInterrupt = 1u;
inline constexpr unsigned PriorityListDisabled = 2u;

// The priority items' conversion of a text to a level on the ranges; may throw
// std::runtime_error for a text it does not know.
using TPriorityConverter = std::function<std::int64_t(
    std::string_view text, const std::vector<TPriorityRange>& ranges, bool inverted)>;

// The level a priority text stands for; -1 for "same as interrupt", for no ranges and when the
// conversion fails. inverted: a lower number means a higher priority.
[[nodiscard]] std::int64_t ResolvePriorityText(std::string_view text,
                                               const std::vector<TPriorityRange>& ranges,
                                               bool inverted, const TPriorityConverter& convert);

} // namespace ds
