// The setting vocabularies of pins, widths and priorities: each rule as a table of named cases,
// the error texts, and the priority conversion's rounding, ties and inverted order.
#include "hwitems/hw_setting_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using Strings = std::vector<std::string>;
using Ranges = std::vector<TPriorityRange>;

const TDeviceFeatureSet None{};

const Strings NamedPriorities = {"minimal priority", "low priority", "medium priority",
                                 "high priority", "maximal priority"};

// The first list is taken by value, so appending changes a copy and the shared NamedPriorities
// stays intact between rows.
Strings Concat(Strings first, const Strings& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(HwSettingTexts, ResolvesEdgeKindsByTheirFeatures) {
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        int kind;
        int expected;
    };
    // A result of 0 means that no edge fits. Auto (0) takes rising before falling and ignores
    // "both" and the levels, so a pin with only those gives 0. A kind past the table, such as 6,
    // also gives 0 here, whereas EdgeTypeToText throws for it.
    const Row rows[] = {
        {"fall_only_auto_gives_falling", {FeatFALL}, 0, 2},
        {"fall_only_rising_gives_none", {FeatFALL}, 1, 0},
        {"rise_wins_for_auto", {FeatRISE, FeatFALL}, 0, 1},
        {"auto_without_either_edge", {FeatBOTH, FeatLEVELH}, 0, 0},
        {"both_edges", {FeatBOTH}, 3, 3},
        {"high_level_missing", {FeatLEVELL}, 4, 0},
        {"low_level", {FeatLEVELL}, 5, 5},
        {"kind_beyond_table", {FeatRISE, FeatFALL, FeatBOTH, FeatLEVELH, FeatLEVELL}, 6, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ResolveEdgeType(row.kind, row.features), row.expected);
    }
}

TEST(HwSettingTexts, EdgeListMarksTheKindsThePinLacks) {
    const Strings texts = {"auto selected edge", "rising edge", "falling edge",
                           "both edges",         "high level",  "low level"};
    // Eight stale entries, two more than there are kinds: the call must overwrite the old values
    // and also cut the vector to six.
    std::vector<std::uint16_t> states = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(GetEdgeModeList({FeatFALL, FeatLEVELH}, &states), texts);
    // "auto selected edge" is offered even where no edge resolves it.
    EXPECT_EQ(states, (std::vector<std::uint16_t>{0, 1, 0, 1, 0, 1}));
    // The state list is optional; with a null pointer the texts still come back in full, even for
    // a pin without features.
    EXPECT_EQ(GetEdgeModeList(None, nullptr), texts);
    for (int kind = 0; kind < 6; ++kind) {
        EXPECT_EQ(EdgeTypeToText(kind), texts[static_cast<std::size_t>(kind)]);
    }
}

TEST(HwSettingTexts, WidthCodesName) {
    const std::string codes = "hijklmnopqrstuvwxyz";
    const Strings texts = {"1",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
                           "13", "14", "15", "16", "24", "32", "48", "64", "1-8"};
    // The codes run from 'h' to 'z' without a gap but the widths do not: 'h' is 1, 'i' is 4 and
    // 'v' is 24. The meaning therefore depends on the position in the table, not on arithmetic
    // with the letter.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(WidthCodeToText(codes[i]), texts[i]) << codes[i];
    }
}

TEST(HwSettingTexts, PullModesHaveTheirSymbolsAndTexts) {
    const Strings symbols = {"off", "up", "down", "up or none", "down or none", "auto"};
    const Strings texts = {
        "no pull resistor",     "pull up",          "pull down", "pull up or no pull",
        "pull down or no pull", "autoselected pull"};
    // The mode number indexes both tables, so the two lists must keep the same order although
    // their wording differs: mode 3 is "up or none" as a symbol and "pull up or no pull" as a
    // text.
    for (int mode = 0; mode < 6; ++mode) {
        EXPECT_EQ(PullModeToSymbol(mode), symbols[static_cast<std::size_t>(mode)]);
        EXPECT_EQ(PullModeToText(mode), texts[static_cast<std::size_t>(mode)]);
    }
}

TEST(HwSettingTexts, ResolvesAndDefaultsPullModes) {
    const TDeviceFeatureSet upOff{FeatPUP, FeatPOFF};
    const TDeviceFeatureSet all{FeatPUP, FeatPDOWN, FeatPOFF};
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        int mode;
        int resolved;
        int alternative;
    };
    // A resolved mode of 5 means that the features cannot meet the request, as for down (2) on an
    // up/off pin. The "or none" modes try their direction first and then fall back to off: on that
    // pin, 3 gives 1 and 4 gives 0. The alternative is the other choice of a two-way pin, so up
    // (1) offers off (0) and off offers up; with all three features, or just one, there is no
    // single other choice and it stays 5.
    const Row rows[] = {
        {"up_off_auto_prefers_off", upOff, 5, 0, 5},
        {"up_off_up_or_none", upOff, 3, 1, 5},
        {"up_off_down_or_none_falls_to_off", upOff, 4, 0, 5},
        {"up_off_down_unmet", upOff, 2, 5, 0},
        {"up_off_up_switches_off", upOff, 1, 1, 0},
        {"up_off_off_switches_up", upOff, 0, 0, 1},
        {"stored_auto_255_reads_as_5", upOff, 255, 0, 5},
        {"all_three_auto", all, 5, 0, 5},
        {"all_three_off", all, 0, 0, 5},
        {"all_three_up", all, 1, 1, 5},
        {"all_three_down", all, 2, 2, 5},
        {"all_three_down_or_none", all, 4, 2, 5},
        // "PDOWN" is tested after "PUP" and overwrites its alternative.
        {"up_down_off_request_later_wins", {FeatPUP, FeatPDOWN}, 0, 5, 2},
        {"up_down_down_request_keeps_up", {FeatPUP, FeatPDOWN}, 2, 2, 1},
        {"down_only_auto", {FeatPDOWN}, 255, 2, 5},
        {"up_only_up_has_no_other", {FeatPUP}, 1, 1, 5},
        {"no_pull_at_all", None, 5, 5, 5},
        {"no_pull_down_or_none", None, 4, 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ResolvePullMode(row.mode, row.features), row.resolved);
        EXPECT_EQ(DefaultPullMode(row.mode, row.features), row.alternative);
    }
}

TEST(HwSettingTexts, ResolvesOpenDrainModes) {
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        int mode;
        int expected;
    };
    // Here 3 stands for a request that cannot be met. FeatODE alone means that open drain is fixed
    // on, so off (0) gives 3; adding FeatODEENABLE makes it switchable and off is accepted.
    // Without open drain the reverse holds: off is fine and on (1) gives 3. The pull-up variant
    // needs its own feature, as FeatODE does not imply it.
    const Row rows[] = {
        {"fixed_open_drain_cannot_be_off", {FeatODE}, 0, 3},
        {"fixed_open_drain_on", {FeatODE}, 1, 1},
        {"switchable_off", {FeatODE, FeatODEENABLE}, 0, 0},
        {"without_open_drain_always_off", None, 0, 0},
        {"without_open_drain_not_on", None, 1, 3},
        {"pull_up", {FeatODE_PULLUP}, 2, 2},
        {"pull_up_missing", {FeatODE}, 2, 3},
        {"undefined_request", {FeatODE, FeatODEENABLE, FeatODE_PULLUP}, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ResolveOpenDrainMode(row.mode, row.features), row.expected);
    }
    const Strings symbols = {"ODE_OFF", "ODE_ON", "ODE_PullUp", "_undefined_"};
    // The unmet result 3 has a symbol of its own, so a failed request can still be turned into
    // text without an error.
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(OpenDrainModeToSymbol(mode), symbols[static_cast<std::size_t>(mode)]);
    }
}

TEST(HwSettingTexts, OutOfTableValuesRaiseTheirTexts) {
    struct Row {
        const char* name;
        // Wrapping each call delays it until the loop runs it inside the try block; otherwise
        // building the table would already throw.
        std::function<void()> call;
        const char* message;
    };
    // The values lie just outside each table: 'g' comes right before the first width code, and 6
    // is one past the last edge kind and pull mode. The stored auto value 255 is read as 5 when
    // resolving, but it has no text, so PullModeToText refuses it; 254 has no such exception and
    // is refused by ResolvePullMode too.
    const Row rows[] = {
        {"edge_kind_6", [] { (void)EdgeTypeToText(6); }, "unknown edge type"},
        {"edge_kind_negative", [] { (void)EdgeTypeToText(-1); }, "unknown edge type"},
        {"width_before_h", [] { (void)WidthCodeToText('g'); }, "Unknown width"},
        {"width_capital", [] { (void)WidthCodeToText('M'); }, "Unknown width"},
        {"pull_text_6", [] { (void)PullModeToText(6); }, "Unknown pull mode"},
        {"pull_text_255", [] { (void)PullModeToText(255); }, "Unknown pull mode"},
        {"pull_resolve_6", [] { (void)ResolvePullMode(6, None); }, "Unknown pull mode"},
        {"pull_resolve_254", [] { (void)ResolvePullMode(254, None); }, "Unknown pull mode"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // what() returns a char pointer, so the contents have to be compared, not the
            // addresses.
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(HwSettingTexts, PriorityListsOfferNamedChoicesThenEveryLevel) {
    struct Row {
        const char* name;
        Ranges ranges;
        bool sameAsInterrupt;
        bool disabled;
        Strings expected;
    };
    // The order is fixed: "same as interrupt", the five names, "interrupts disabled", then the
    // numbers. Levels follow the order of the ranges and are not sorted, so {5,6},{1,2} gives 5,
    // 6, 1, 2. A range of -1 to -1 adds nothing and raises no error.
    const Row rows[] = {
        {"single_0_1", {{0, 1}}, false, false, Concat(NamedPriorities, {"0", "1"})},
        {"both_options",
         {{0, 1}},
         true,
         true,
         Concat(Concat({"same as interrupt"}, NamedPriorities), {"interrupts disabled", "0", "1"})},
        {"ranges_in_array_order",
         {{5, 6}, {1, 2}},
         false,
         false,
         Concat(NamedPriorities, {"5", "6", "1", "2"})},
        {"negative_high_adds_none",
         {{-1, -1}, {3, 3}},
         false,
         false,
         Concat(NamedPriorities, {"3"})},
        {"no_ranges", {}, false, true, Concat(NamedPriorities, {"interrupts disabled"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetPriorityList(row.ranges, row.sameAsInterrupt, row.disabled), row.expected);
    }
}

TEST(HwSettingTexts, EventListOfTheSingleRange01OnlySwitchesInterrupts) {
    // A lone range 0 to 1 leaves no real choice of level, so the list shrinks to a switch. The
    // test is for exactly that one range: {0,1} followed by {2,2} already gives the full list.
    EXPECT_EQ(GetEventPriorityList({{0, 1}}, false),
              (Strings{"interrupts disabled", "interrupts enabled"}));
    EXPECT_EQ(GetEventPriorityList({{0, 1}}, true),
              (Strings{"same as interrupt", "interrupts disabled", "interrupts enabled"}));
    // Any other ranges give the full list with "interrupts disabled".
    EXPECT_EQ(GetEventPriorityList({{0, 2}}, false),
              Concat(NamedPriorities, {"interrupts disabled", "0", "1", "2"}));
    EXPECT_EQ(GetEventPriorityList({{0, 1}, {2, 2}}, true),
              Concat(Concat({"same as interrupt"}, NamedPriorities),
                     {"interrupts disabled", "0", "1", "2"}));
}

TEST(HwSettingTexts, PriorityListRefusesLevelsNoListCanHold) {
    // Ranges come from the CPU database; a broken one must not make a list of billions.
    EXPECT_THROW((void)GetPriorityList({{0, 70000}}, false, false), std::runtime_error);
    // Neither range alone exceeds 65536 levels, but together they hold 40001 + 30000 = 70001, so
    // checking the size of each range separately would not be enough.
    EXPECT_THROW((void)GetPriorityList({{0, 40000}, {40001, 70000}}, false, false),
                 std::runtime_error);
    EXPECT_THROW((void)GetPriorityList({{-2, 3}}, false, false), std::runtime_error);
    // The shift is done in 64 bits, because shifting a 32-bit one by 40 would be undefined.
    EXPECT_THROW((void)GetEventPriorityList({{0, std::int64_t{1} << 40}}, false),
                 std::runtime_error);
    // The largest accepted case: 65536 levels plus the five names, 65541 entries in all.
    EXPECT_EQ(GetPriorityList({{0, 65535}}, false, false).size(), NamedPriorities.size() + 65536);
}

TEST(HwSettingTexts, NearestLevelPrefersTheLowerOnATie) {
    struct Row {
        const char* name;
        Ranges ranges;
        std::int64_t wanted;
        std::int64_t expected;
    };
    // A wanted level inside a range is returned as it is; in a gap the closer end wins. For 4
    // between 3 and 5 both are one away, so the lower is taken; for 5 between 3 and 6 the
    // distances are 2 and 1, so 6 wins. Without ranges the answer is -1.
    const Row rows[] = {
        {"gap_tie_lower_wins", {{1, 3}, {5, 7}}, 4, 3},
        {"above_all", {{1, 3}, {5, 7}}, 9, 7},
        {"below_all", {{1, 3}, {5, 7}}, 0, 1},
        {"inside_second", {{1, 3}, {5, 7}}, 6, 6},
        {"gap_nearer_above", {{1, 3}, {6, 7}}, 5, 6},
        {"gap_nearer_below", {{1, 3}, {7, 8}}, 4, 3},
        {"no_ranges", {}, 4, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NearestPriorityLevel(row.ranges, row.wanted), row.expected);
    }
}

TEST(HwSettingTexts, PriorityTextsGiveLevelsOrMinusOne) {
    const Ranges zeroToSeven = {{0, 7}};
    const Ranges gapped = {{1, 3}, {5, 7}};
    const std::int64_t beyond32 = std::int64_t{1} << 33;
    struct Row {
        const char* name;
        const char* text;
        Ranges ranges;
        bool inverted;
        std::int32_t expected;
    };
    // Names are placed between the lowest and highest level: high on 0 to 7 is 4.67, rounded to 5,
    // and low is 2.33, rounded to 2. Halves go to the even number, so 3.5 gives 4 but 2.5 gives 2.
    // Inversion swaps high with low and maximal with minimal. A result in a gap moves to the
    // nearest level: medium on {1,3},{5,7} is 4 and becomes 3. Typed numbers must lie in a range.
    // Negative levels, or levels that do not fit 32 bits, give -1.
    const Row rows[] = {
        {"high_at_two_thirds", "high priority", zeroToSeven, false, 5},
        {"low_at_one_third", "low priority", zeroToSeven, false, 2},
        {"medium_half_to_even_up", "medium priority", zeroToSeven, false, 4},
        {"medium_half_to_even_down", "medium priority", {{0, 5}}, false, 2},
        {"maximal_top", "maximal priority", zeroToSeven, false, 7},
        {"minimal_bottom", "minimal priority", zeroToSeven, false, 0},
        {"inverted_high_exchanged", "high priority", zeroToSeven, true, 2},
        {"inverted_low_exchanged", "low priority", zeroToSeven, true, 5},
        {"inverted_maximal_bottom", "maximal priority", zeroToSeven, true, 0},
        {"inverted_minimal_top", "minimal priority", zeroToSeven, true, 7},
        {"inverted_medium_same", "medium priority", zeroToSeven, true, 4},
        {"gapped_medium_tie_lower", "medium priority", gapped, false, 3},
        {"gapped_low", "low priority", gapped, false, 3},
        {"gapped_high", "high priority", gapped, false, 5},
        {"number_inside", "7", zeroToSeven, false, 7},
        {"number_beyond", "8", zeroToSeven, false, -1},
        {"number_in_gap", "4", gapped, false, -1},
        {"number_negative", "-1", {{-5, 5}}, false, -1},
        {"not_a_number", "seven", zeroToSeven, false, -1},
        {"hexadecimal_dollar", "$3", zeroToSeven, false, -1},
        {"hexadecimal_0x", "0x3", zeroToSeven, false, -1},
        {"leading_blank", " 3", zeroToSeven, false, -1},
        {"plus_sign", "+3", zeroToSeven, false, 3},
        {"empty_text", "", zeroToSeven, false, -1},
        {"case_matters", "High priority", zeroToSeven, false, -1},
        {"no_ranges", "maximal priority", {}, false, -1},
        {"number_beyond_32_bits", "8589934592", {{0, beyond32}}, false, -1},
        {"top_beyond_32_bits", "maximal priority", {{0, beyond32}}, false, -1},
        {"bottom_still_a_level", "minimal priority", {{0, beyond32}}, false, 0},
        {"high_with_top_beyond_32_bits", "high priority", {{0, beyond32}}, false, -1},
        {"negative_bottom", "minimal priority", {{-3, 3}}, false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from 0 means that an expected -1 must come from the call itself and cannot be a
        // leftover.
        std::int32_t level = 0;
        // Bad input such as "seven", an empty text or a number past 32 bits must be reported as
        // -1, never by an exception.
        EXPECT_NO_THROW(level = PriorityTextToValue(row.text, row.ranges, row.inverted));
        EXPECT_EQ(level, row.expected);
    }
}

} // namespace
} // namespace ds
