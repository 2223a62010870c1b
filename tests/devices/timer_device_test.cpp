/*
 * Checks a timer device together with its channels, clock sources and prescaler father.
 * TimerWithChannels wires these to one timer, and the tests follow use, ownership searches and pin
 * numbers along the links. Use spreads from the timer to its channels and fathers, while use that
 * starts at a channel goes up but not across to the others. The rest covers register queries and
 * the text lines of a comparison, which looks devices up through a map of places.
 */
#include "devices/timer_device.h"

#include "devices/device_test_support.h"
#include "devices/pin_device.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TPlainDevice;

void FillTimer(TTimerDevice& t) {
    t.SetPosition(4, 1);
    t.BitWidth = 16;
    t.Features = {FeatTCOUNTER, FeatBITS16};
    t.CounterRegister = MakeDeviceRegister(0x84, "TCNT1", 0xFFFF);
    t.RunRegister = MakeDeviceRegister(0x81, "TCCR1B");
    t.ModeRegister = MakeDeviceRegister(0x80, "TCCR1A");
    // The prescaler shares address 0x81 with the run register; the query key, not the address,
    // tells them apart.
    t.PrescalerRegister = MakeDeviceRegister(0x81, "", 7);
}

TEST(TimerDevice, SelectsRegistersByQuery) {
    TTimerDevice t;
    FillTimer(t);
    struct Row {
        const char* name;
        TDeviceFeatureSet query;
        std::int64_t value;
        std::string text;
    };
    // One key selects one register and no key means the counter. Two register keys together select
    // nothing and give -1.
    const std::vector<Row> rows = {
        {"empty_query_counter", {}, 0x84, "TCNT1"},
        {"counter", {FeatTCOUNTER}, 0x84, "TCNT1"},
        {"mode", {FeatT_MODE}, 0x80, "TCCR1A"},
        {"run_bit", {FeatRunRegister}, 0x81, "TCCR1B"},
        {"unnamed_prescaler", {FeatPRESC}, -1, ""},
        {"two_keys", {FeatTCOUNTER, FeatT_MODE}, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(t.GetFeatureValue(row.query), row.value);
        EXPECT_EQ(t.GetFeatureText(row.query), row.text);
    }
    EXPECT_EQ(t.GetFeatureMask({}), 0xFFFF);
    // The query finds no prescaler register, so the mask is -1 as well, although 7 was stored.
    EXPECT_EQ(t.GetFeatureMask({FeatPRESC}), -1);
    EXPECT_EQ(t.GetSettings(), (std::vector<std::string>{"TCNT1=65535", "TCCR1A=0", "TCCR1B=0"}));
    EXPECT_EQ(PinNumbersOf(t), (std::vector<std::uint16_t>{0}));
}

// The capture channel is added twice on purpose, and compare1 serves as both a compare and a
// free-run channel. The tests rely on these doubles to show where repeats count.
struct TimerWithChannels {
    TTimerDevice timer;
    TPlainDevice capture{{FeatT_CAP, FeatTIMER}, 5, 1};
    TPlainDevice compare1{{FeatTIMER}, 5, 2};
    TPlainDevice compare2{{FeatTIMER}, 5, 3};
    TPlainDevice clockPin{{FeatISPIN}, 1, 9};
    TPlainDevice presc{{FeatPRESC}, 6, 1};
    TimerWithChannels() {
        FillTimer(timer);
        timer.AddCaptureChannel(&capture);
        timer.AddCaptureChannel(&capture);
        timer.AddCompareChannel(&compare1);
        timer.AddCompareChannel(&compare2);
        timer.AddFreeRunChannel(&compare1);
        timer.AddExternalClock({&clockPin, 1, {{1, 1}}});
        timer.AddFather(&presc);
    }
};

TEST(TimerDevice, MembersListCaptureChannelsAsOftenAsTheyCome) {
    TimerWithChannels t;
    // Members come as pairs of texts, in the order capture then compare. The repeated capture
    // channel stays repeated, but compare1 appears once despite its second role. The clock pin and
    // the prescaler are not listed.
    EXPECT_EQ(t.timer.GetMembers({FeatTIMER}),
              (TDeviceLines{"5", "1", "5", "1", "5", "2", "5", "3"}));
    EXPECT_EQ(t.timer.Cooperatives().size(), 1u);
    // Adding an external clock links both sides, so the pin knows the timer too.
    EXPECT_EQ(t.clockPin.Cooperatives().front(), &t.timer);
}

TEST(TimerDevice, UseTravelsDownToChannelsAndReleaseForgetsThePrescaler) {
    TimerWithChannels t;
    t.timer.Use(0);
    EXPECT_EQ(t.capture.GetUsageCount(), 2); // listed twice, used twice
    // One use arrives through the compare list and one through the free-run list; the release
    // below has to undo both.
    EXPECT_EQ(t.compare1.GetUsageCount(), 2);
    EXPECT_EQ(t.presc.GetUsageCount(), 1);
    t.timer.ChosenPrescaler = 64;
    t.timer.Release(0);
    // The chosen prescaler is dropped when the timer becomes free.
    EXPECT_EQ(t.timer.ChosenPrescaler, 0);
    EXPECT_TRUE(t.compare1.IsFree());
    EXPECT_TRUE(t.presc.IsFree());
    t.timer.ChosenPrescaler = 8;
    t.timer.Release(0); // free: keeps the prescaler
    EXPECT_EQ(t.timer.ChosenPrescaler, 8);
    // A channel's use travels up to the counter and its fathers, not to the other channels.
    t.compare2.Use(0);
    EXPECT_EQ(t.timer.GetUsageCount(), 1);
    EXPECT_EQ(t.presc.GetUsageCount(), 1);
    EXPECT_TRUE(t.compare1.IsFree());
}

TEST(TimerDevice, FindSourceTakesTheFirstChannelHit) {
    TimerWithChannels t;
    test::TRecordingOwner channelOwner("Channel");
    test::TRecordingOwner fatherOwner("Father");
    t.compare2.SetOwner(&channelOwner, nullptr);
    t.presc.SetOwner(&fatherOwner, nullptr);
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 0;
    // Both owners are one step away from the timer, so the result shows that channels are searched
    // before fathers. The length of 1 is that single step.
    EXPECT_EQ(t.timer.FindSource(0, g, length, i), &channelOwner);
    EXPECT_EQ(length, 1);
}

TEST(TimerDevice, PinNumbersStopAtClockSourcesThatLeadBack) {
    TTimerDevice a;
    TTimerDevice b;
    TPinDevice pin;
    pin.PinNumber = 9;
    a.AddExternalClock({&pin, 1, {}});
    // The clock pin's number is followed by a closing 0, which is also what a device without pins
    // returns.
    EXPECT_EQ(PinNumbersOf(a), (std::vector<std::uint16_t>{9, 0}));
    a.AddExternalClock({&b, 2, {}});
    b.AddExternalClock({&a, 1, {}});
    // The clock sources now lead from a to b and back to a; the search throws instead of running
    // round for ever.
    EXPECT_THROW((void)PinNumbersOf(a), std::runtime_error);
    EXPECT_EQ(PinNumbersOf(pin), (std::vector<std::uint16_t>{9, 0}));
}

TEST(TimerDevice, CompareWith) {
    TimerWithChannels mine;
    TimerWithChannels other;
    other.timer.BitWidth = 8;
    other.timer.RunRegister = MakeDeviceRegister(0x91, "TCCR3B", 3);
    mine.timer.AddPrescalerRange({1, 1});
    mine.timer.AddPrescalerRange({8, 8});
    other.timer.AddPrescalerRange({1, 1});
    // The range 1 to 8 contains 8 but does not count as a match for 8 - 8, since both ends are
    // compared.
    other.timer.AddPrescalerRange({1, 8});
    other.timer.Features.Include(FeatPRESC);
    // The map sends place 5, 2 of this side to 5, 3 of the other. That device is a compare channel
    // there but not a free-run channel, which explains the free-run line. Addresses print in
    // decimal, so 0x81 and 0x91 read 129 and 145, and a feature held only by the other side is
    // reported as lacking.
    const auto lines = mine.timer.CompareWith(other.timer, test::MapOnly({{{5, 1}, {5, 1}},
                                                                          {{5, 2}, {5, 3}},
                                                                          {{5, 3}, {5, 3}},
                                                                          {{1, 9}, {1, 9}},
                                                                          {{6, 1}, {6, 1}}}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Bit width of timer differs 16 (8)",
                         "Run register address differs 129 (145)",
                         "Run register validity mask differs 0 (3)",
                         "Run name differs TCCR1B (TCCR3B)",
                         "Prescaler added/changed: 8 - 8",
                         "Free-run device [5,2] is not connected on other side",
                         "Lacking feature: PRESC",
                     }));
}

} // namespace
} // namespace ds
