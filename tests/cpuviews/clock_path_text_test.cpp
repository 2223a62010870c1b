/*
 * Checks, case by case, the description that ClockPathText returns and the value it appends to the
 * node text passed in by reference. Two helpers build facts that hold ranges alone; the tests then
 * add timing, frequency or clock source where a case needs them. The first test looks at the
 * returned description, the second mainly at the changed node text.
 */
#include "cpuviews/clock_path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TClockFacts Ranges(std::vector<TClockRange> ranges, bool mul = false) {
    TClockFacts facts;
    facts.ranges = std::move(ranges);
    facts.mul = mul;
    return facts;
}

// Each range has equal ends and so stands for one value: Singles(2, 2, 60) gives 2, 4, ... 120.
std::vector<TClockRange> Singles(std::int64_t first, std::int64_t step, int count) {
    std::vector<TClockRange> ranges;
    for (int i = 0; i < count; ++i) {
        ranges.push_back({first + step * i, first + step * i});
    }
    return ranges;
}

TEST(ClockPathText, DescribesTheValueRanges) {
    // 60 single values plus the four ranges inserted below make exactly 64, the upper edge of the
    // rule for shorter lists.
    std::vector<TClockRange> sixtyFour = Singles(2, 2, 60);
    sixtyFour.insert(sixtyFour.begin(), {{1, 1}, {5, 7}, {200, 300}, {1000, 1000}});
    std::vector<TClockRange> long257 = Singles(1, 3, 257);
    // The value 1 becomes 0, so the first gap is 4 instead of 3 and the progression can only start
    // at 4. It ends at 1 + 3 * 256 = 769.
    long257.front() = {0, 0};
    struct TCase {
        TClockFacts facts;
        std::string description;
    };
    const std::vector<TCase> cases{
        {Ranges({{4, 4}}), "Constant prescaler = 4\r"},
        {Ranges({{1, 1}, {2, 2}, {4, 4}, {8, 8}}), "Possible prescaler values: 1, 2, 4, 8\r"},
        {Ranges({{1, 64}}, true), "Possible multiplier values: 1-64\r"},
        {Ranges({{1, 17}}),
         "Possible prescaler values: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "
         "17\r"},
        // Among 64 ranges a run of more than 8 single values in one step is a progression.
        {Ranges(sixtyFour), "Possible prescaler values: 1, 5, 6, 7, 200-300, 1000, 2-120 by 2\r"},
        // Beyond 256 ranges more than 4 followers are enough.
        {Ranges(long257), "Possible prescaler values: 0, 4-769 by 3\r"},
        {Ranges({}), ""},
    };
    for (const TCase& c : cases) {
        // The call may change its first argument, so each case starts with a new text.
        std::string text = "P";
        EXPECT_EQ(ClockPathText(text, false, c.facts), c.description);
    }
}

TEST(ClockPathText, AppendsTheValueToTheNodeText) {
    TClockFacts timed = Ranges({{1, 1}, {2, 2}});
    // The middle number is the chosen prescaler, the 2 in "PS=2" and "presc=2".
    timed.timing = TClockTiming{0, 2, false};
    TClockFacts constant = Ranges({{4, 4}});
    TClockFacts oscillator;
    oscillator.dx = true;
    TClockFacts external;
    external.external = true;
    external.xtalMHz = 16;
    external.timing = TClockTiming{};
    TClockFacts join;
    join.select = true;
    join.join = true;
    join.clockSource = "undef";
    join.timing = TClockTiming{};
    struct TCase {
        TClockFacts facts;
        std::optional<double> hz;
        bool withValues;
        std::string text;
    };
    const std::vector<TCase> cases{
        {timed, 8000000, true, "PS=2: 8MHz"},
        {timed, 32768, true, "PS=2: 32.768kHz"},
        {timed, 500, true, "PS=2: 500Hz"},
        {timed, std::nullopt, true, "PS=2"},
        {timed, 8000000, false, "PS (presc=2)"},
        {constant, std::nullopt, true, "PS=4"},
        {constant, std::nullopt, false, "PS (presc not set)"},
        {Ranges({{1, 1}, {2, 2}}), std::nullopt, true, "PS (not set)"},
        {oscillator, std::nullopt, true, "PS (not set)"},
        {external, std::nullopt, true, "PS (clock=16MHz)"},
        {join, std::nullopt, true, "PS (clock=not set)"},
    };
    for (const TCase& c : cases) {
        // The table is const, so the frequency goes into a copy of the facts.
        TClockFacts facts = c.facts;
        facts.frequencyHz = c.hz;
        std::string text = "PS";
        (void)ClockPathText(text, c.withValues, facts);
        EXPECT_EQ(text, c.text);
    }
    std::string text = "OSC";
    // No frequencyHz is set here: the 8MHz in both texts comes from the timing's first number.
    oscillator.timing = TClockTiming{8000000, 0, true};
    EXPECT_EQ(ClockPathText(text, true, oscillator), "Internal oscilator=8MHz. \r");
    EXPECT_EQ(text, "OSC (clock=8MHz)");
}

} // namespace
} // namespace ds
