/*
 * Checks how a priority text is turned into a level for given ranges and for normal or inverted
 * numbering. A recorder takes the place of the converter that reads the remaining texts and notes
 * the ranges it was handed. The first test looks at the resulting level, the second at those
 * ranges, from which the level that disables interrupts has been removed.
 */
#include "cpu/priorities.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ds {
namespace {

struct TRecorder {
    std::vector<TPriorityRange> Seen;
    TPriorityConverter Converter() {
        // The converter holds a pointer to the recorder, so the recorder must outlive it. Each
        // call overwrites Seen, and a number is not checked against the ranges.
        return [this](std::string_view text, const std::vector<TPriorityRange>& ranges, bool) {
            Seen = ranges;
            if (text == "maximal priority") {
                return ranges.back().High;
            }
            if (text == "bad") {
                throw std::runtime_error("Unknown priority");
            }
            return static_cast<std::int64_t>(std::stoll(std::string(text)));
        };
    }
};

TEST(Priorities, ResolvesTheTextsOfTheItems) {
    struct TRow {
        const char* name;
        const char* text;
        bool inverted;
        std::vector<TPriorityRange> ranges;
        std::int64_t level;
    };
    const std::vector<TPriorityRange> r07 = {{0, 7}};
    // Disabling is the top level, 7, in normal numbering and the bottom level, 0, when inverted.
    // The maximal priority is therefore 6 in normal numbering. Without ranges the two fixed texts
    // give 1 and 0, and other texts give -1, as a failed conversion does.
    const TRow rows[] = {
        {"disabled_normal", "interrupts disabled", false, r07, 7},
        {"enabled_normal", "interrupts enabled", false, r07, 0},
        {"disabled_inverted", "interrupts disabled", true, r07, 0},
        {"enabled_inverted", "interrupts enabled", true, r07, 7},
        {"same_as_interrupt", "same as interrupt", false, r07, -1},
        {"highest_level_named", "7", false, r07, 7},
        {"maximal_without_disabling_level", "maximal priority", false, r07, 6},
        {"lowest_level_named_inverted", "0", true, r07, 0},
        {"failed_conversion", "bad", false, r07, -1},
        {"no_ranges_disabled", "interrupts disabled", false, {}, 1},
        {"no_ranges_enabled", "interrupts enabled", false, {}, 0},
        {"no_ranges_other", "3", false, {}, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TRecorder recorder;
        EXPECT_EQ(ResolvePriorityText(row.text, row.ranges, row.inverted, recorder.Converter()),
                  row.level);
    }
}

TEST(Priorities, DropsAOneLevelRangeOfTheDisablingLevel) {
    TRecorder recorder;
    // Normal numbering removes level 4, which leaves nothing of the second range, so it is dropped
    // whole. Inverted numbering removes level 0 and shortens the first range to 1 to 3.
    const std::vector<TPriorityRange> ranges = {{0, 3}, {4, 4}};
    EXPECT_EQ(ResolvePriorityText("2", ranges, false, recorder.Converter()), 2);
    EXPECT_EQ(recorder.Seen, (std::vector<TPriorityRange>{{0, 3}}));
    EXPECT_EQ(ResolvePriorityText("2", ranges, true, recorder.Converter()), 2);
    EXPECT_EQ(recorder.Seen, (std::vector<TPriorityRange>{{1, 3}, {4, 4}}));
}

} // namespace
} // namespace ds
