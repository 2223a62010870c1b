#include "cpu/priorities.h"

#include <stdexcept>
#include <string>

namespace ds {

std::int64_t ResolvePriorityText(std::string_view text, const std::vector<TPriorityRange>& ranges,
                                 bool inverted, const TPriorityConverter& convert) {
    if (text == "same as interrupt") {
        return -1;
    }
    if (text == "interrupts disabled") {
        if (ranges.empty()) {
            return 1;
        }
        return inverted ? ranges.front().Low : ranges.back().High;
    }
    if (text == "interrupts enabled") {
        if (ranges.empty()) {
            return 0;
        }
        return inverted ? ranges.back().High : ranges.front().Low;
    }
    if (ranges.empty()) {
        return -1;
    }
    // The level that disables interrupts is no choice of its own; it is taken out unless the
    // text names it exactly.
    std::vector<TPriorityRange> reduced = ranges;
    if (inverted) {
        TPriorityRange& first = reduced.front();
        if (first.High > first.Low && text == std::to_string(first.Low)) {
            return first.Low;
        }
        if (first.High > first.Low) {
            ++first.Low;
        } else {
            reduced.erase(reduced.begin());
        }
    } else {
        TPriorityRange& last = reduced.back();
        if (last.High > last.Low && text == std::to_string(last.High)) {
            return last.High;
        }
        if (last.High > last.Low) {
            --last.High;
        } else {
            reduced.pop_back();
        }
    }
    try {
        return convert(text, reduced, inverted);
    } catch (const std::runtime_error&) {
        // The items offer the text as a choice; one they cannot read has no level.
        return -1;
    }
}

} // namespace ds
