/*
 * Checks a serial channel device: picking a register by feature query, the life of its timing
 * request, the error lines for unsolved rates, its link to a feeding clock, and comparison with
 * another channel. FillSerial gives several tests the same registers, so that a comparison shows
 * only what a test changes afterwards. The request is filled in after the device is taken into
 * use, and the last release clears it again.
 */
#include "devices/serial_device.h"

#include "devices/ccf_device.h"
#include "devices/device_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

using test::TPlainDevice;

// Buffer-in and buffer-out share one address and name, so a change to the buffer name has to be
// made in both registers.
void FillSerial(TSerialDevice& s) {
    s.SetPosition(7, 1);
    s.Features = {FeatSERIAL, FeatVIS};
    s.BufferInRegister = MakeDeviceRegister(0xC6, "UDR0", 0xFF);
    s.BufferOutRegister = MakeDeviceRegister(0xC6, "UDR0", 0xFF);
    s.ControlRegister = MakeDeviceRegister(0xC1, "UCSR0B");
    s.ModeRegister = MakeDeviceRegister(0xC2, "UCSR0C");
    s.BaudRegister = MakeDeviceRegister(0xC4, "UBRR0", 0xFFF);
    s.BaudFractionRegister = MakeDeviceRegister(0xC0, "UCSR0A", 0x02);
    s.OdeRegister = MakeDeviceRegister(0, "");
}

TEST(SerialDevice, SelectsRegistersByQuery) {
    TSerialDevice s;
    FillSerial(s);
    struct Row {
        const char* name;
        TDeviceFeatureSet query;
        std::int64_t value;
        std::string text;
    };
    // The baud fraction needs two keys together; FeatBaudRegister alone gives the baud register
    // itself. A query without keys falls back to buffer-in.
    const std::vector<Row> rows = {
        {"empty_is_buffer_in", {}, 0xC6, "UDR0"},
        {"control", {FeatControlRegister}, 0xC1, "UCSR0B"},
        {"mode", {FeatModeRegister}, 0xC2, "UCSR0C"},
        {"baud", {FeatBaudRegister}, 0xC4, "UBRR0"},
        {"baud_fraction", {FeatBaudRegister, FeatBaudFraction}, 0xC0, "UCSR0A"},
        {"unnamed_ode", {FeatODE}, -1, ""},
        {"ode_with_buffer_in", {FeatODE, FeatBufferInRegister}, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(s.GetFeatureValue(row.query), row.value);
        EXPECT_EQ(s.GetFeatureText(row.query), row.text);
    }
    EXPECT_EQ(s.GetFeatureMask({FeatBaudRegister}), 0xFFF);
    // Each entry is a register name with its mask in decimal, so 0xFFF reads 4095, and a register
    // made without a mask reads 0. UDR0 comes twice, once for each direction.
    EXPECT_EQ(s.GetSettings(), (std::vector<std::string>{"UDR0=255", "UDR0=255", "UCSR0B=0",
                                                         "UCSR0C=0", "UBRR0=4095", "UCSR0A=2"}));
    TSerialDevice unnamed;
    unnamed.AddSpecialRegister({"U2X0", 1, "Double", 2});
    EXPECT_EQ(unnamed.GetSettings(), std::vector<std::string>{"U2X0=2"});
}

TEST(SerialDevice, ReleaseClearsTheRequest) {
    TSerialDevice s;
    test::TRecordingOwner bean("AS1");
    TPlainDevice rxd({FeatISPIN}, 1, 30);
    s.AddPin(&rxd);
    s.SetOwner(&bean, nullptr);
    s.Use(0);
    EXPECT_EQ(rxd.GetUsageCount(), 1);
    s.Request.TimingMode = 7;
    // One requirement now counts, and it is not yet satisfied, so the timing becomes incomplete.
    // Requirements are numbered from 1.
    s.Request.RequirementCount = 1;
    EXPECT_FALSE(s.IsTimingComplete());
    s.Request.At(1).Satisfied = true;
    EXPECT_TRUE(s.IsTimingComplete());
    // A release that leaves the channel in use keeps the request.
    s.Use(0);
    s.Release(0);
    EXPECT_EQ(s.Request.TimingMode, 7);
    EXPECT_EQ(s.Request.RequirementCount, 1);
    EXPECT_TRUE(s.IsTimingComplete());
    // The flag is taken back before the last release, so the timing can only be complete
    // afterwards because the request was cleared.
    s.Request.At(1).Satisfied = false;
    s.Release(0);
    EXPECT_TRUE(rxd.IsFree());
    EXPECT_EQ(s.Request.TimingMode, 0);
    EXPECT_TRUE(s.IsTimingComplete());
}

TEST(SerialDevice, CollectTimingListsUnsolvedRates) {
    test::TTestModel model;
    TSerialDevice s;
    s.SetPosition(7, 1);
    test::TRecordingOwner bean("AS1");
    s.SetOwner(&bean, nullptr);
    s.Use(0);
    s.Request.TimingMode = 7;
    s.Request.RequirementCount = 3;
    // ItemSolved counts from 0 but the message counts from 1: index 1 is item 2, which leaves 1
    // and 3 in the list.
    s.ItemSolved[1] = true;
    std::vector<std::string> lines;
    s.CollectTiming(model, lines);
    // With each item solved there is nothing to list, yet the request is still unmet, so the line
    // blames a clash with another device instead.
    s.ItemSolved = {true, true, true};
    s.CollectTiming(model, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "D7_1=it is impossible to set the following items: [1,3]",
                         "D7_1=settings for the device are mutually incompatible with another "
                         "device"}));
}

TEST(SerialDevice, ChannelEntryOfAFedSerialChannel) {
    TCCFDevice clock;
    TSerialDevice fed;
    fed.AddExternalClock({&clock, 0, {{16, 16}}});
    // The test sets the clock's link to the channel by hand, next to the channel's own link to the
    // clock. The entry found through the clock is then the range stored with the channel's
    // external clock.
    clock.FedDevices.push_back(&fed);
    const std::vector<TPrescalerRange>* entry = clock.GetChannelEntry(0);
    // The pointer is dereferenced next, so a null has to end the test here.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->front().Low, 16);
    EXPECT_EQ(clock.Cooperatives().front(), &fed);
}

TEST(SerialDevice, CompareWith) {
    TSerialDevice mine;
    FillSerial(mine);
    TSerialDevice other;
    FillSerial(other);
    TPlainDevice pin({FeatISPIN}, 1, 30);
    mine.AddPin(&pin);
    other.BufferInRegister.Name = "UDR1";
    other.BufferOutRegister.Name = "UDR1";
    other.AsynchroConstant = 16;
    mine.AddPrescalerRange({1, 4096});
    other.AddPrescalerRange({1, 2048});
    // The value of the calling side comes first and the other side's follows in parentheses. The
    // prescaler line names the range of the calling side that has no equal on the other; 1 - 2048
    // gets no line of its own.
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{
                  "Subparts of serial device differ 1 (0)",
                  "Asynchro constant differs 0 (16)",
                  "Bufffer-Out register name differs UDR0 (UDR1)",
                  "Bufffer-In register name differs UDR0 (UDR1)",
                  "Prescaler added/changed: 1 - 4096",
              }));
}

} // namespace
} // namespace ds
