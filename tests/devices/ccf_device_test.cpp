/*
 * Checks what a capture/compare channel answers from its own data: registers chosen by feature
 * query, count limits, overrun limits, completeness and message texts. Most tests set the request
 * and the solver's marks by hand instead of solving, so each rule is seen alone. A channel must be
 * in use before its request matters: a free one is complete, reports nothing and ignores a
 * release. Other tests link channels to counters, pins and fed devices and check how use,
 * ownership and clock inputs travel along those links.
 */
#include "devices/ccf_device.h"

#include "devices/device_test_support.h"
#include "devices/timer_device.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TPlainDevice;

// A channel with capture and compare parts, as the reader fills it.
void FillChannel(TCCFDevice& c) {
    c.SetPosition(5, 3);
    c.Parts = CcfCapturePart | CcfComparePart;
    c.Features = {FeatTIMER, FeatT_FF, FeatT_CAP, FeatRISE, FeatBITS16};
    c.CaptureRegister = MakeDeviceRegister(0x86, "ICR1", 0xFFFF);
    // A register without a name: a query for it answers -1 although the address 0x81 is set, and
    // GetSettings leaves it out.
    c.CaptureEdgeRegister = MakeDeviceRegister(0x81, "");
    c.CompareRegister = MakeDeviceRegister(0x88, "OCR1A", 0xFFFF);
    c.FlipFlopRegister = MakeDeviceRegister(0x80, "TCCR1A", 0xC0);
    c.CaptureEdges = {FeatRISE};
}

TEST(CCFDevice, SelectsRegistersOfThePartsPresent) {
    TCCFDevice c;
    FillChannel(c);
    struct Row {
        const char* name;
        TDeviceFeatureSet query;
        std::int64_t value;
        std::int64_t mask;
        std::string text;
    };
    // A query is matched as a whole: T_FF alone or TIMER alone selects a register, both together
    // match none. -1 as value and mask, with an empty text, stands for no register.
    const std::vector<Row> rows = {
        {"empty_selects_first_part", {}, 0x86, 0xFFFF, "ICR1"},
        {"capture", {FeatT_CAP}, 0x86, 0xFFFF, "ICR1"},
        {"unnamed_capture_edge", {FeatCaptureEdgeRegister}, -1, -1, ""},
        {"compare_by_w_con", {FeatW_CON}, 0x88, 0xFFFF, "OCR1A"},
        {"compare_by_timer", {FeatTIMER}, 0x88, 0xFFFF, "OCR1A"},
        {"flip_flop", {FeatT_FF}, 0x80, 0xC0, "TCCR1A"},
        {"free_run_part_absent", {FeatT_FREE}, -1, -1, ""},
        {"no_key", {FeatTIMER, FeatT_FF}, -1, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(c.GetFeatureValue(row.query), row.value);
        EXPECT_EQ(c.GetFeatureMask(row.query), row.mask);
        EXPECT_EQ(c.GetFeatureText(row.query), row.text);
    }
    // Each named register gives its name and its mask in decimal, so 0xC0 becomes 192.
    EXPECT_EQ(c.GetSettings(),
              (std::vector<std::string>{"ICR1=65535", "OCR1A=65535", "TCCR1A=192"}));
    // Without its compare part the channel answers no compare register.
    c.Parts = CcfCapturePart;
    EXPECT_EQ(c.GetFeatureValue({FeatW_CON}), -1);
    // TCCR1A goes together with the compare part, although its register is still filled in.
    EXPECT_EQ(c.GetSettings(), (std::vector<std::string>{"ICR1=65535"}));
    TCCFDevice unnamed;
    unnamed.Parts = CcfComparePart;
    EXPECT_EQ(unnamed.GetSettings(), std::vector<std::string>());
}

TEST(CCFDevice, CountMaxima) {
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        std::optional<std::int64_t> count;
        std::optional<std::int64_t> stage;
    };
    // The count is the number of states, 256 for 8 bits, while the stage figure is the highest
    // stored value, 255. 2^64 does not fit a signed 64-bit integer, so that row expects one below
    // the type's maximum.
    const std::vector<Row> rows = {
        {"bits8", {FeatBITS8}, 256, std::nullopt},
        {"bits16_ch8", {FeatBITS16, FeatCH8}, 65536, 255},
        {"width24", {FeatWidth24}, 16777216, std::nullopt},
        {"width32_ch16", {FeatWidth32, FeatCH16}, 4294967296, 65535},
        {"width48", {FeatWidth48}, 1099511627776, std::nullopt},
        {"width64", {FeatWidth64}, 9223372036854775806, std::nullopt},
        {"first_width_wins", {FeatBITS8, FeatWidth64}, 256, std::nullopt},
        {"no_width", {FeatTIMER}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CountMaximumOf(row.features), row.count);
        EXPECT_EQ(StageMaximumOf(row.features), row.stage);
    }
}

TEST(CCFDevice, LocateInIntervalList) {
    const std::vector<TPrescalerRange> list = {{10, 10}, {20, 30}, {50, 50}};
    struct Row {
        const char* name;
        std::int64_t value;
        int result;
        // For a value inside an entry both fields repeat the value. Outside, below is the end of
        // the entry before and above the start of the entry after, so 40 gives 30 and 50; 0 means
        // there is no such neighbour.
        std::int64_t below;
        std::int64_t above;
    };
    const std::vector<Row> rows = {
        {"single_value", 10, 0, 10, 10}, {"inside_range", 25, 0, 25, 25},
        {"range_end", 30, 0, 30, 30},    {"below_first", 5, 1, 0, 10},
        {"between", 40, 1, 30, 50},      {"just_after_single", 11, 1, 10, 20},
        {"above_last", 51, 1, 50, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TIntervalLocation at = LocateInIntervalList(list, row.value);
        EXPECT_EQ(at.result, row.result);
        EXPECT_EQ(at.below, row.below);
        EXPECT_EQ(at.above, row.above);
    }
    EXPECT_EQ(LocateInIntervalList({}, 5).result, -1);
}

TEST(CCFDevice, OverrunLimitsKeepTheDatabaseOrderAndSearchTheirRuns) {
    TCCFDevice c;
    for (const TPrescalerRange limit :
         std::vector<TPrescalerRange>{{300, 511}, {255, 255}, {400, 1023}, {2000, 2000}, {7, 7}}) {
        EXPECT_TRUE(c.AddOverrunLimit(limit));
    }
    EXPECT_FALSE(c.AddOverrunLimit({1024, 1000})); // low above high
    // The refused entry is not stored, and the five accepted ones stay separate even where they
    // overlap.
    EXPECT_EQ(c.OverrunLimits().size(), 5u);
    // The runs are sorted and merged: 300 to 511 and 400 to 1023 overlap and become 300 to 1023.
    EXPECT_EQ(c.OverrunRuns(),
              (std::vector<TPrescalerRange>{{7, 7}, {255, 255}, {300, 1023}, {2000, 2000}}));
    // An entry that bridges runs joins them.
    EXPECT_TRUE(c.AddOverrunLimit({900, 2100}));
    EXPECT_EQ(c.OverrunRuns(), (std::vector<TPrescalerRange>{{7, 7}, {255, 255}, {300, 2100}}));
}

TEST(CCFDevice, TimingCompleteness) {
    TCCFDevice c;
    EXPECT_TRUE(c.IsTimingComplete()); // free
    c.Use(0);
    EXPECT_TRUE(c.IsTimingComplete()); // mode 0
    c.Request.TimingMode = 2;
    EXPECT_FALSE(c.IsTimingComplete()); // no requirements
    c.Request.RequirementCount = 2;
    c.Request.At(1).Satisfied = true;
    EXPECT_FALSE(c.IsTimingComplete());
    c.Request.At(2).Satisfied = true;
    EXPECT_TRUE(c.IsTimingComplete());
    c.ResetTiming();
    EXPECT_FALSE(c.IsTimingComplete());
    // ResetTiming took the marks but left the count at 2, so two entries are needed here. This
    // array counts from 0, while Request.At counts from 1.
    c.CounterPassSolved[0] = true;
    EXPECT_FALSE(c.IsCounterPassComplete());
    c.CounterPassSolved[1] = true;
    EXPECT_TRUE(c.IsCounterPassComplete());
    c.ClearCounterPass();
    EXPECT_FALSE(c.IsCounterPassComplete());
    // A channel clocking others is complete when every fed device is.
    TCCFDevice fed;
    c.Request.TimingMode = 15;
    EXPECT_FALSE(c.IsTimingComplete());
    // The fed channel is free and therefore complete at once. FedRequests gets one entry per fed
    // device, so both lists grow together.
    c.FedDevices.push_back(&fed);
    c.FedRequests.emplace_back();
    EXPECT_TRUE(c.IsTimingComplete());
}

TEST(CCFDevice, ReleaseClearsTheRequestOnlyWhenUsed) {
    TCCFDevice c;
    c.Request.TimingMode = 2;
    c.Request.RequirementCount = 1;
    c.Release(0); // free: nothing changes
    EXPECT_EQ(c.Request.TimingMode, 2);
    c.Use(0);
    c.Request.At(1).Satisfied = true;
    c.IsFed = true;
    c.Release(0);
    EXPECT_EQ(c.Request.TimingMode, 0);
    EXPECT_EQ(c.Request.RequirementCount, 0);
    EXPECT_FALSE(c.IsFed);
    EXPECT_FALSE(c.Request.At(1).Satisfied);
}

TEST(CCFDevice, OnlyTheLastReleaseClearsTheRequest) {
    // One bean uses the channel; another takes the whole counter and gives it back.
    TTimerDevice counter;
    TCCFDevice c;
    counter.AddCompareChannel(&c);
    c.Use(0);
    c.Request.TimingMode = 2;
    c.Request.RequirementCount = 1;
    c.Request.RequiredPrescaler = 8;
    c.Request.At(1).Satisfied = true;
    // Taking the counter also takes its channel, so the channel's count goes to 2. Giving the
    // counter back lowers it to 1, and the request must survive because the first bean still
    // relies on it; only the release that reaches 0 clears it.
    counter.Use(0);
    EXPECT_EQ(c.GetUsageCount(), 2);
    counter.Release(0);
    EXPECT_EQ(c.GetUsageCount(), 1);
    EXPECT_EQ(c.Request.TimingMode, 2);
    EXPECT_EQ(c.Request.RequirementCount, 1);
    EXPECT_EQ(c.Request.RequiredPrescaler, 8);
    EXPECT_TRUE(c.Request.At(1).Satisfied);
    c.Release(0);
    EXPECT_TRUE(c.IsFree());
    EXPECT_EQ(c.Request.TimingMode, 0);
    EXPECT_FALSE(c.Request.At(1).Satisfied);
}

TEST(CCFDevice, SharedCopiesGoBackOnlyWhileTheRequestHoldsThem) {
    TCCFDevice c;
    c.SetPosition(4, 2);
    c.Request.RequirementCount = 3;
    TTimingRequirementPlace copy;
    copy.Prescaler = 8;
    c.AddSharedCopies({copy, copy});
    EXPECT_EQ(c.Request.RequirementCount, 5);
    EXPECT_EQ(c.Request.At(5).Prescaler, 8);
    // Clearing the solution also withdraws the copies: the count returns to 3, and place 4, the
    // first one they filled, to its default.
    c.ClearSolution();
    EXPECT_EQ(c.Request.RequirementCount, 3);
    EXPECT_EQ(c.Request.At(4).Prescaler, 0);

    // A request the model stored after the copies is the bean's own.
    c.AddSharedCopies({copy});
    // With a count of 1 the request no longer reaches place 4, where the copy went, so the
    // withdrawal must neither lower the count nor touch that place.
    c.Request.RequirementCount = 1;
    c.WithdrawSharedCopies();
    EXPECT_EQ(c.Request.RequirementCount, 1);
    EXPECT_EQ(c.Request.At(4).Prescaler, 8);

    c.Request.RequirementCount = 3;
    try {
        // 3 own values and 17 copies need 20 places, one more than the record has. The count must
        // still be 3 afterwards, so a refused call adds nothing to it.
        c.AddSharedCopies(std::vector<TTimingRequirementPlace>(17, copy));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Timing of device [4,2] needs more than 19 requirement places "
                               "for its shared prescaler values");
    }
    EXPECT_EQ(c.Request.RequirementCount, 3);
}

TEST(CCFDevice, SetTimingOptionAssignsInterrupts) {
    TCCFDevice c;
    TPlainDevice irq;
    c.Parts = CcfCapturePart | CcfFreeRunPart;
    // Option 0 sets the capture interrupt alone, even though the channel has a free-run part too.
    c.SetTimingOption(0, &irq);
    EXPECT_EQ(c.CaptureInterrupt, &irq);
    EXPECT_EQ(c.FreeRunInterrupt, nullptr);
    // The option bits decide here, not Parts: the channel has no compare part, yet
    // CompareInterrupt is set.
    c.SetTimingOption(CcfComparePart | CcfFreeRunPart, &irq);
    EXPECT_EQ(c.CompareInterrupt, &irq);
    EXPECT_EQ(c.FreeRunInterrupt, &irq);
}

TEST(CCFDevice, CollectTimingTexts) {
    test::TTestModel model;
    struct Row {
        const char* name;
        std::uint8_t mode;
        std::vector<bool> solved;
        bool reachable;
        bool subClockOff;
        std::string expected;
    };
    // With unsolved items, a missing sub-clock is named in place of the item list, and reachable
    // requirements give the resolution text. With all items solved, mode 3 reports its interval
    // even while the sub-clock is off; mode 2 then names the sub-clock, and otherwise the
    // incompatibility.
    const std::vector<Row> rows = {
        {"items_unsolved",
         2,
         {false, true, false},
         false,
         false,
         "D5_3=it is impossible to set the following items: [1,3]"},
        {"items_unsolved_subclock",
         2,
         {false},
         false,
         true,
         "D5_3=sub-clock (power-low-clock) is off"},
        {"resolution", 2, {false}, true, false, "D5_3=minimal resolution failed"},
        {"interval_too_wide", 3, {true}, false, true, "D5_3=interval too wide"},
        {"incompatible",
         2,
         {true},
         false,
         false,
         "D5_3=settings for the device are mutually incompatible with another device"},
        {"solved_subclock", 2, {true}, false, true, "D5_3=sub-clock (power-low-clock) is off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one model, so the flag has to be written in every round, false as well as
        // true.
        model.TimingFeedback().LowClockMissing = row.subClockOff;
        TCCFDevice c;
        c.SetPosition(5, 3);
        c.SetModel(&model);
        c.Use(0);
        c.Request.TimingMode = row.mode;
        c.Request.RequirementCount = static_cast<std::uint16_t>(row.solved.size());
        for (std::size_t i = 0; i < row.solved.size(); ++i) {
            // ItemSolved counts from 0 and the message from 1, so entries 0 and 2 left false are
            // reported as [1,3].
            c.ItemSolved[i] = row.solved[i];
        }
        c.RequirementsReachable = row.reachable;
        std::vector<std::string> lines;
        c.CollectTiming(model, lines);
        c.CollectTiming(model, lines); // reported once
        EXPECT_EQ(lines, std::vector<std::string>{row.expected});
    }
}

TEST(CCFDevice, CollectTimingOfAClockWithoutFedRequests) {
    test::TTestModel model;
    TCCFDevice c;
    c.SetPosition(5, 3);
    std::vector<std::string> lines;
    c.Request.SharingMode = 13;
    c.CollectTiming(model, lines); // free: nothing
    EXPECT_TRUE(lines.empty());
    c.Use(0);
    c.CollectTiming(model, lines);
    // Without fed requests there is no item to name, but a channel in use still gives a line with
    // its position.
    EXPECT_EQ(lines, std::vector<std::string>{"D5_3="});
}

TEST(CCFDevice, ChannelEntryIsTheFedCountersClockInput) {
    TCCFDevice clock;
    TCCFDevice fed;
    TTimerDevice counter;
    counter.Features = {FeatTCOUNTER};
    counter.AddCompareChannel(&fed);
    // The entry is found through the fed channel: index 0 leads to fed, fed to its counter, and
    // the counter's external clock that names this channel holds the two ranges.
    counter.AddExternalClock({&clock, 2, {{1, 1}, {8, 8}}});
    clock.FedDevices.push_back(&fed);
    const std::vector<TPrescalerRange>* entry = clock.GetChannelEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size(), 2u);
    // Index 1 lies past the only fed device, and fed clocks nothing itself, so both calls answer
    // null.
    EXPECT_EQ(clock.GetChannelEntry(1), nullptr);
    EXPECT_EQ(fed.GetChannelEntry(0), nullptr);
}

TEST(CCFDevice, UseAndOwnerSearchGoUpToTheCounterOnly) {
    // OC0A of the sample chip: fed by TC0, driving pin 10 (a cooperative, not a father).
    TTimerDevice tc0;
    tc0.SetPosition(4, 1);
    tc0.Features = {FeatTCOUNTER, FeatBITS8};
    TCCFDevice oc0a;
    oc0a.SetPosition(5, 1);
    oc0a.Parts = CcfComparePart;
    oc0a.Features = {FeatTIMER, FeatT_FF, FeatBITS8};
    TPlainDevice pin10({FeatISPIN, FeatT_FF}, 1, 10);
    tc0.AddCompareChannel(&oc0a);
    oc0a.AddComparePin(&pin10);
    test::TRecordingOwner pinOwner("Pin");
    test::TRecordingOwner timerOwner("TI1");
    // The pin gets its owner first to show that the search does not go down to it; a source is
    // found only once the counter is owned, one step up.
    pin10.SetOwner(&pinOwner, nullptr);
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 0;
    EXPECT_EQ(oc0a.FindSource(0, g, length, i), nullptr);
    tc0.SetOwner(&timerOwner, nullptr);
    EXPECT_EQ(oc0a.FindSource(0, g, length, i), &timerOwner);
    EXPECT_EQ(length, 1);
    // Using the channel also uses the counter that feeds it but leaves the driven pin free.
    oc0a.Use(0);
    EXPECT_EQ(tc0.GetUsageCount(), 1);
    EXPECT_TRUE(pin10.IsFree());
    EXPECT_EQ(oc0a.FindCooperative({FeatISPIN}, {}), &pin10);
}

TEST(CCFDevice, CompareWith) {
    TCCFDevice mine;
    FillChannel(mine);
    TCCFDevice other;
    FillChannel(other);
    TPlainDevice pin({FeatISPIN}, 1, 13);
    TPlainDevice irq({FeatTIMER}, 9, 1);
    // The same pin on both sides gives no line, and neither does the common limit 255.
    mine.AddComparePin(&pin);
    other.AddComparePin(&pin);
    mine.CompareInterrupt = &irq;
    ASSERT_TRUE(mine.AddOverrunLimit({255, 255}));
    ASSERT_TRUE(mine.AddOverrunLimit({511, 1023}));
    ASSERT_TRUE(other.AddOverrunLimit({255, 255}));
    // Limits are compared as whole entries: 511 to 1023 is not found although 511 to 2047 covers
    // it.
    ASSERT_TRUE(other.AddOverrunLimit({511, 2047}));
    other.CompareRegister = MakeDeviceRegister(0x8A, "OCR1B", 0xFFFF);
    other.CaptureEdges = {FeatRISE, FeatFALL};
    other.Features.Include(FeatFALL);
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{
                  "Compare register address differs 136 (138)",
                  "PWM (Free-run overrrun) limit not found: 511, 1023",
                  "Compare name differs OCR1A (OCR1B)",
                  "Capture edges differ",
                  "Compare interrupt assignment differs: YES (NO)",
                  "Lacking feature: FALL",
              }));
}

} // namespace
} // namespace ds
