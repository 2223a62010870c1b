// The timing build on the sample chip: requests as the timing items build them are accepted,
// solved together from the system prescaler and read back; refusals, a failing request, a PWM
// period conflict of a shared counter and the foreign clocks of a channel.
#include "cpu/sample_cpu_fixture.h"
#include "cpu/timing_build.h"

#include "cpu/cpu_model_core.h"
#include "cpu/cpu_universal.h"
#include "cpu/model_clocks.h"
#include "devices/ccf_device.h"
#include "devices/device_feature_set.h"
#include "devices/i_device_owner.h"
#include "devices/prescaler_device.h"
#include "devices/serial_device.h"
#include "devices/timer_device.h"
#include "devices/value_interval_set.h"
#include "items/insp_list.h"
#include "project/comp.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Describes the bean that both fixture beans load. Hold and ItemOf look the second property up by
// its symbol "Counter", so that symbol must stay in step with them, and PropertyCount must match
// the number of [Property] blocks.
constexpr std::string_view TimingUserBean =
    "[USR]\nDescription=A user bean\n[Options]\n[Properties]\nPropertyCount=2\n"
    "[Property]\nType=TCompNameItem\nName=Bean Name\nSymbol=DeviceName\nDefaultValue=Usr\n"
    "[Property]\nType=TCntrItem\nName=Counter\nSymbol=Counter\n"
    "[EndOfProperty]\n[_end_]\n";

// A bean that records the timing reports it gets.
class TReportedBean final : public TBean {
public:
    using TBean::TBean;
    // Joins the four arguments with colons, so an empty text leaves two colons side by side, as in
    // "6:TC0_OCA::Timing...". The entry is stored before the base call because text is a writable
    // reference that the call could alter.
    bool ReportResourceMessage(int kind, std::string_view device, std::string& text,
                               std::string_view message) override {
        reports.push_back(std::to_string(kind) + ":" + std::string(device) + ":" + text + ":" +
                          std::string(message));
        return TBean::ReportResourceMessage(kind, device, text, message);
    }
    std::vector<std::string> reports;
};

// Keywords that do not parse give an empty set instead of a failure, so a misspelt keyword shows
// up only through the answer of the CPU call that uses it.
TDeviceFeatureSet Kinds(std::string_view keywords) {
    return ParseFeatureKeywords(keywords).value_or(TDeviceFeatureSet{});
}

// A request of one value in ticks with a relative tolerance.
TTimingRequest Request(std::uint8_t mode, TExtended ticks, TExtended tolerance = 0.005L) {
    // Only requirement 1 is filled; a test that needs a second one raises RequirementCount itself.
    // Example: 16000 ticks at the default tolerance give Low 15920 and High 16080.
    TTimingRequest request;
    request.TimingMode = mode;
    request.RequirementCount = 1;
    request.At(1).Wanted = ticks;
    request.At(1).Low = ticks * (1 - tolerance);
    request.At(1).High = ticks * (1 + tolerance);
    return request;
}

class TimingBuildTest : public ::testing::Test {
protected:
    TimingBuildTest() {
        // The item classes are registered and the bean file is written before LoadDescription runs
        // below, since the description names its items by class and is read from that file.
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        catalogue.beans = {"Usr"};
        test::InstallSampleCpu(roots);
        roots.WriteInstalled("Beans/Usr/Usr.bean", TimingUserBean);
        cpu = TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &env.Status());
        std::string reason;
        if (cpu == nullptr || !cpu->InitModel(reason)) {
            ADD_FAILURE() << "no sample CPU: " << reason;
            return;
        }
        // 16 stands for 16 MHz, which the first test confirms as a tick clock of 16e6. All tick
        // numbers of this fixture rest on it: one microsecond is 16 ticks.
        cpu->ClockMainSet(16);
        EXPECT_TRUE(timer.LoadDescription());
        EXPECT_TRUE(serial.LoadDescription());
        (void)timer.SetDeviceName("Timer");
        (void)serial.SetDeviceName("Serial");
    }

    // The bean holds the device through its counter item, registered with the CPU.
    void Hold(TBean& bean, std::string_view device) {
        // A failed ASSERT in a helper leaves only the helper, not the test that called it; the
        // test then goes on with a device that is not held.
        TInspItem* const item = bean.PropertyList()->FindItemBySymbol("Counter");
        ASSERT_NE(item, nullptr);
        item->setText(device);
        cpu->RegisterResourceItem(item, true);
        cpu->ResourceUse(device, &bean);
    }
    [[nodiscard]] TInspItem* ItemOf(TBean& bean) const {
        return bean.PropertyList()->FindItemBySymbol("Counter");
    }

    // The entries of the Errors window that hold the text ("Internal error" by default).
    [[nodiscard]] std::size_t CpuErrors(std::string_view text = "Internal error") const {
        // Counts over everything reported so far in the test. A caller interested in one call
        // therefore takes the count before it and compares afterwards.
        const std::vector<std::string> reported = env.Reported();
        return static_cast<std::size_t>(
            std::count_if(reported.begin(), reported.end(), [text](const std::string& entry) {
                return entry.find(text) != std::string::npos;
            }));
    }

    // Declaration order matters: the beans take the address of env's status in their initialisers,
    // so env must be built first. Destruction runs the other way, so the beans and the CPU go
    // before env.
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
    TReportedBean timer{"Usr", &env.Status()};
    TReportedBean serial{"Usr", &env.Status()};
};

TEST_F(TimingBuildTest, TheSampleChipReachesOneMillisecondAndNineThousandSixHundredBaud) {
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->GetSpeedClockText(TSpeedMode::High), "Main clock frequency / 1");
    EXPECT_EQ(cpu->CurrentSpeedMode(), TSpeedMode::High);
    EXPECT_DOUBLE_EQ(cpu->GetTickClock(), 16e6);
    Hold(timer, "TC0_OCA");
    Hold(serial, "USART0");

    // 1 ms at 16 MHz, and one bit of 9600 baud, both in ticks.
    const TExtended period = cpu->ValueToTicks(TimingSource::Microseconds, 1000);
    // 1000 microseconds at 16 ticks each.
    EXPECT_EQ(period, 16000);
    // The serial timing item asks in steps of the channel's asynchronous divisor.
    const auto* const usart =
        dynamic_cast<TSerialDevice*>(cpu->Core().LocateExistingDevice("USART0"));
    ASSERT_NE(usart, nullptr);
    const TExtended divisor = usart->AsynchroConstant;
    EXPECT_EQ(divisor, 16);
    // 16e6 / 9600 is about 1666.67 ticks for a bit; divided by 16 this asks for about 104.17. No
    // whole divider hits that exactly, so the request needs a tolerance, and 104 is only about
    // 0.16 % off.
    const TExtended bit = cpu->ValueToTicks(TimingSource::Hertz, 9600) / divisor;
    TTimingRequest periodic = Request(2, period);
    TTimingRequest baud = Request(7, bit, 0.02L);
    // Setting the timing only hands the requests over. Prescalers and counts are read after
    // TimingBuild, which solves both devices in one go.
    ASSERT_TRUE(cpu->SetDeviceTiming("TC0_OCA", ItemOf(timer), periodic));
    ASSERT_TRUE(cpu->SetDeviceTiming("USART0", ItemOf(serial), baud));
    ASSERT_TRUE(cpu->TimingBuild()) << ::testing::PrintToString(timer.reports);

    TTimingRequest result;
    ASSERT_TRUE(cpu->GetTimingResult("TC0", result));
    // The prescaler is read from the counter TC0, the count from its channel. 64 x 250 gives
    // exactly 16000 ticks, while a prescaler of 8 would need a count of 2000, far beyond 8 bits.
    EXPECT_EQ(result.At(1).Prescaler, 64);
    ASSERT_TRUE(cpu->GetTimingResult("TC0_OCA", result));
    EXPECT_TRUE(result.At(1).Satisfied);
    EXPECT_EQ(result.At(1).Count, 250);
    EXPECT_EQ(result.At(1).Achieved, 16000);
    ASSERT_TRUE(cpu->GetTimingResult("USART0", result));
    EXPECT_TRUE(result.At(1).Satisfied);
    EXPECT_EQ(result.At(1).Prescaler, 104); // UBRR0 = 103
    // Undoes the division made for the request: 104 x 16 = 1664 ticks for a bit, and 16e6 / 1664 =
    // 9615.38, which rounds to 9615 baud.
    EXPECT_EQ(std::llround(cpu->TicksToValue(TimingSource::Hertz, result.At(1).Achieved * divisor)),
              9615);
    std::int64_t value = 0;
    std::int64_t count = 0;
    double ratio = 0;
    double achieved = 0;
    // The same prescaler must also come out of this second way of reading the solution. Only the
    // value is checked; the other outputs are just received.
    ASSERT_TRUE(cpu->GetTimingSolution("TC0", value, count, ratio, achieved));
    EXPECT_EQ(value, 64);

    // A second is out of reach of the 8-bit counter: its user is told, the build fails.
    TTimingRequest second = Request(2, cpu->ValueToTicks(TimingSource::Microseconds, 1e6));
    // One second is 16,000,000 ticks, but the largest prescaler and count give 1024 x 256 =
    // 262,144 ticks, about 16.4 ms. This request takes the place of the 1 ms one on the same
    // channel.
    ASSERT_TRUE(cpu->SetDeviceTiming("TC0_OCA", ItemOf(timer), second));
    EXPECT_FALSE(cpu->TimingBuild());
    ASSERT_FALSE(timer.reports.empty());
    EXPECT_EQ(timer.reports.back(), "6:TC0_OCA::Timing settings failed - it is impossible to set "
                                    "the following items: [1]");
    // The serial channel's request could still be met, so its bean must not be bothered by the
    // other bean's failure.
    EXPECT_TRUE(serial.reports.empty());

    EXPECT_EQ(cpu->GetXtalToClockRatio(), 1);
}

// Whether one of the set's stepped intervals holds the value.
bool Reaches(const TValueIntervalSet* set, TExtended value) {
    // The null test stands in the loop condition, so a missing set simply reaches nothing. A
    // caller that expects false should check for null separately, as the bounded case below does.
    for (std::uint32_t i = 0; set != nullptr && i < set->Count(); ++i) {
        const TInterval& interval = (*set)[i];
        if (value < interval.Low || value > interval.High) {
            continue;
        }
        // Step 0 accepts whatever lies within the bounds. Otherwise the value must be a whole
        // number of steps above Low: with Low and Step both 64, 16000 passes because 15936 is 249
        // x 64, while 16010 leaves a remainder of 10.
        if (interval.Step == 0 ? (value == interval.Low || interval.High > interval.Low)
                               : std::fmod(value - interval.Low, interval.Step) == 0) {
            return true;
        }
    }
    return false;
}

// The sample chip's compare channel reaches 1 ms (64 x 250 ticks) through its counter's
// prescalers, unless the count is bounded below 250; the question stores nothing.
TEST_F(TimingBuildTest, AskedForItsValuesAChannelAnswersThroughTheWholeClockChain) {
    ASSERT_NE(cpu, nullptr);
    const TDeviceFeatureSet timerKind = Kinds("TIMER");
    auto* const channel = dynamic_cast<TCCFDevice*>(cpu->Core().LocateExistingDevice("TC0_OCA"));
    ASSERT_NE(channel, nullptr);
    // Kept so that the test can show, after several questions, that asking left the channel's
    // request state untouched.
    const std::uint8_t parts = channel->RequestedParts;

    const auto all = cpu->EvaluateDeviceTiming("TC0_OCA", timerKind, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Reaches(all.get(), 16000));
    EXPECT_TRUE(Reaches(all.get(), 1024 * 256));
    // 1024 x 256 is the longest period, the top prescaler with a full 8-bit count; one more count
    // is out of range.
    EXPECT_FALSE(Reaches(all.get(), 1024 * 257));
    // Here the count may not exceed 100. 64 x 100 sits exactly on that limit and is still reached,
    // while 16000 would need a count of 250 at the same prescaler.
    const auto bounded = cpu->EvaluateDeviceTiming("TC0_OCA", timerKind, 100, 1, 0, 0, 0);
    ASSERT_NE(bounded, nullptr);
    EXPECT_FALSE(Reaches(bounded.get(), 16000));
    EXPECT_TRUE(Reaches(bounded.get(), 64 * 100));
    EXPECT_EQ(channel->RequestedParts, parts);

    // The channel's own solver at the prescaler 64 alone.
    const auto own = cpu->EvaluateDeviceTimingEx("TC0_OCA", timerKind, {0, 0, 0, 0, 0, 64, 0});
    EXPECT_TRUE(Reaches(own.get(), 16000));
    // 24 ticks would be 3 counts at prescaler 8. With 64 as the sole prescaler it must vanish, as
    // it is less than a single step of 64.
    EXPECT_FALSE(Reaches(own.get(), 8 * 3));

    // The serial channel's dividers; an unknown device, a device without the kind and two
    // kinds at once give no answer.
    EXPECT_TRUE(
        Reaches(cpu->EvaluateDeviceTiming("USART0", Kinds("SERIAL"), 0, 0, 0, 0, 0).get(), 104));
    EXPECT_EQ(cpu->EvaluateDeviceTiming("NoSuchDevice", timerKind, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(cpu->EvaluateDeviceTiming("USART0", timerKind, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(cpu->EvaluateDeviceTiming("TC0_OCA", Kinds("TIMER PWM"), 0, 0, 0, 0, 0), nullptr);
}

TEST_F(TimingBuildTest, RefusesRequestsWithOneMessageEach) {
    ASSERT_NE(cpu, nullptr);
    TInspItem* const item = ItemOf(timer);
    // One refused request and its expected message. Each row fills exactly one of the two error
    // texts, since a refusal is reported either on the item or through the CPU, not on both.
    struct Row {
        const char* name;
        std::string device;
        TTimingRequest request;
        std::string itemError; // empty: the message goes to the CPU bean
        std::string cpuError;
    };
    TTimingRequest zeroCount = Request(2, 100);
    zeroCount.RequirementCount = 0;
    TTimingRequest zeroTicks = Request(2, 100);
    // The first requirement stays valid and the second asks for 0 ticks, so the refusal proves
    // that requirements after the first are checked too.
    zeroTicks.RequirementCount = 2;
    zeroTicks.MinCount = 1;
    zeroTicks.At(2).Wanted = 0;
    TTimingRequest belowLow = Request(2, 100);
    // Low 101 lies just above the wanted 100, and High 99 in the next request lies just below it.
    // Together with the equal bounds tested at the end, this pins the limits to the tick.
    belowLow.At(1).Low = 101;
    TTimingRequest aboveHigh = Request(2, 100);
    aboveHigh.At(1).High = 99;
    const std::vector<Row> rows = {
        {"unknown_device", "NoSuch", Request(2, 100), "",
         "Internal error: Device \"NoSuch\" not found."},
        {"no_requirement", "TC0_OCA", zeroCount, "Device \"TC0_OCA\" does not specifies period",
         ""},
        {"zero_ticks", "TC0_OCA", zeroTicks, "Device \"TC0_OCA\" attempts to use 0 ticks period",
         ""},
        {"foreign_clock_mode", "TC0_OCA", Request(13, 100), "",
         "Internal error: Device \"TC0_OCA\" of improper device class"},
        {"lacks_features", "USART0", Request(2, 100), "",
         "Internal error: Device \"USART0\" does not contain required resources"},
        {"below_low", "TC0_OCA", belowLow,
         "Device \"TC0_OCA\" has low time bound higher than time-slicing", ""},
        {"above_high", "TC0_OCA", aboveHigh,
         "Device \"TC0_OCA\" has high time bound lower than time-slicing", ""},
        {"counter_itself", "TC0", Request(0, 0), "Device \"TC0\" is not proper device.", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The item is shared by all rows; without clearing it, a message left by one row would be
        // compared against the next.
        item->clearError();
        const std::size_t before = CpuErrors();
        TTimingRequest request = row.request;
        EXPECT_FALSE(cpu->TimingAdvancedSet(row.device, item, request));
        EXPECT_EQ(item->hasError() ? item->errorText() : "", row.itemError);
        // A CPU row must add exactly one "Internal error" entry and an item row none, which also
        // catches a message sent to both places.
        EXPECT_EQ(CpuErrors(), before + (row.cpuError.empty() ? 0 : 1));
        // Skipped for an empty text because find("") succeeds in any string, so the count would be
        // that of all entries. The messages of the rows differ, so each may occur just once in the
        // whole test.
        if (!row.cpuError.empty()) {
            EXPECT_EQ(CpuErrors(row.cpuError), 1U);
        }
    }
    // Values exactly on their bounds pass, and a request of mode 0 clears the stored one.
    TTimingRequest onBounds = Request(2, 100);
    onBounds.At(1).Low = 100;
    onBounds.At(1).High = 100;
    EXPECT_TRUE(cpu->TimingAdvancedSet("TC0_OCA", item, onBounds));
    TTimingRequest none;
    EXPECT_TRUE(cpu->TimingAdvancedSet("TC0_OCA", item, none));
    const auto* const channel =
        dynamic_cast<TCCFDevice*>(cpu->Core().LocateExistingDevice("TC0_OCA"));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->Request.TimingMode, 0);
    // Clearing must also reset the parts asked for, not only the mode, or the channel would still
    // look claimed.
    EXPECT_EQ(channel->RequestedParts, 0);
}

TEST_F(TimingBuildTest, AForeignClockTakesUsersThatAgree) {
    ASSERT_NE(cpu, nullptr);
    auto* const clock = dynamic_cast<TCCFDevice*>(cpu->Core().LocateExistingDevice("TC0_OCA"));
    ASSERT_NE(clock, nullptr);
    // The first user states a prescaler, the second another one: refused; without values: taken.
    EXPECT_TRUE(cpu->ForeignClockSet("TC0_OCA", "TC0_OCB", 0, 8));
    // The clock itself carries mode 14 while a prescaler is agreed, and the device it feeds
    // carries 12, checked further down. Both sides of the link change together.
    EXPECT_EQ(clock->Request.SharingMode, 14);
    EXPECT_EQ(clock->Request.TimingMode, 15);
    EXPECT_EQ(clock->FedPrescaler, 8);
    EXPECT_FALSE(cpu->ForeignClockSet("TC0_OCA", "USART0", 0, 64));
    EXPECT_TRUE(cpu->ForeignClockSet("TC0_OCA", "USART0", 0, 0));
    // TC0_OCB and USART0. The refused attempt with 64 must leave no entry behind, and the later
    // one without values joins the agreed 8.
    EXPECT_EQ(clock->FedDevices.size(), 2U);
    const auto* const fed = dynamic_cast<TCCFDevice*>(cpu->Core().LocateExistingDevice("TC0_OCB"));
    EXPECT_EQ(fed->Request.SharingMode, 12);

    cpu->ForeignClockRelease("TC0_OCA", "TC0_OCB");
    // The user that stated 8 is gone and USART0 stated nothing, so the agreed prescaler falls back
    // to 0 and the mode from 14 to 13, while the clock still feeds one device.
    EXPECT_EQ(clock->Request.SharingMode, 13);
    EXPECT_EQ(clock->FedPrescaler, 0);
    EXPECT_EQ(fed->Request.SharingMode, 0);
    cpu->ForeignClockRelease("TC0_OCA", "USART0");
    // When the last user leaves, the clock returns to its unused state, with both modes 0, and is
    // free for other requests.
    EXPECT_TRUE(clock->FedDevices.empty());
    EXPECT_EQ(clock->Request.TimingMode, 0);
    EXPECT_EQ(clock->Request.SharingMode, 0);
}

} // namespace
} // namespace ds

namespace ds {
namespace {

constexpr int SysprescFeature = 73;
constexpr int FeatPWMSHRD = 85;

// Group 1 a pin, group 2 the system prescaler, group 3 a counter whose PWM channels (group 4)
// share its period.
const std::vector<std::string> PwmNames = {
    "4", "1", "P1", "", "1", "SysDiv", "", "1", "TMR", "", "2", "CH1", "", "CH2", "",
};

// Supplies just the name that the build puts into its reports; errors sent to it are dropped,
// since the tests read the host's lines instead.
class TNamedOwner final : public IDeviceOwner {
public:
    explicit TNamedOwner(std::string name) : m_name(std::move(name)) {}
    [[nodiscard]] std::string GetName() const override { return m_name; }
    void AddError(std::uint8_t, std::string_view) override {}

private:
    std::string m_name;
};

// Collects the three kinds of message in one list, each with its own prefix, so that a test can
// compare the order across the callbacks as well as the wording.
class TRecordingBuildHost final : public ITimingBuildHost {
public:
    void CpuError(std::string_view message) override { lines.push_back("cpu:" + S(message)); }
    void TimingMessage(std::string_view text) override { lines.push_back("group:" + S(text)); }
    void DeviceReport(IDeviceOwner* bean, std::string_view device, std::string_view names,
                      std::string_view message) override {
        // A report without a bean is written under the name "CPU". The fields are owner, device,
        // names and message, as in "B1:CH1:B1:Period must...".
        lines.push_back((bean != nullptr ? bean->GetName() : "CPU") + ":" + S(device) + ":" +
                        S(names) + ":" + S(message));
    }
    [[nodiscard]] std::string SpeedModeSuffix() const override { return {}; }
    [[nodiscard]] IDeviceOwner* FindResourceUser(std::string_view) const override {
        return nullptr;
    }
    static std::string S(std::string_view text) { return std::string(text); }
    std::vector<std::string> lines;
};

// A hand-made model with a fixed system prescaler and one counter with two PWM channels. The
// members are built in the order they are declared, and core, clocks and build take references to
// the ones above them, so that order must be kept.
struct TPwmModel {
    TNullCpuModelCoreHost coreHost;
    TCpuModelCore core{coreHost};
    TModelClocks clocks{core};
    TRecordingBuildHost host;
    TTimingBuild build{core, clocks, host};
    TNamedOwner first{"B1"};
    TNamedOwner second{"B2"};
    // Plain pointers for the tests' use; the devices are handed to the core's data, so these are
    // valid only as long as the core is.
    std::array<TCCFDevice*, 2> channels{};

    TPwmModel() {
        int cursor = 0;
        // The group and index given to PlaceDevice below must fit this table: [3,1] is TMR, and
        // [4,1] and [4,2] are CH1 and CH2, the names that appear in the messages.
        EXPECT_TRUE(core.LoadNameTables(PwmNames, cursor));
        auto sys = std::make_unique<TPrescalerDevice>();
        sys->Features = {FeatPRESC, SysprescFeature};
        sys->Values = {{1, 1}};
        sys->Fixed = true;
        sys->Divider = 1;
        // The raw pointer is stored before the device is moved into PlaceDevice; afterwards sys is
        // empty and get() would give null.
        core.Data().SystemPrescaler = sys.get();
        sys->FixedValue = 1;
        // The root feeds nothing: the channels' solutions are made by hand.
        core.Data().PlaceDevice(2, 1, std::move(sys), false);
        auto counter = std::make_unique<TTimerDevice>();
        counter->Features = {FeatTCOUNTER, FeatPWMSHRD};
        for (std::uint16_t i = 0; i < 2; ++i) {
            auto channel = std::make_unique<TCCFDevice>();
            channel->Features = {FeatTIMER, FeatPWM};
            channels[i] = channel.get();
            // The counter learns of the channel while the local pointer still holds it. This link
            // is what makes the two channels share one period.
            counter->AddCompareChannel(channel.get());
            core.Data().PlaceDevice(4, static_cast<std::uint16_t>(i + 1), std::move(channel),
                                    false);
        }
        core.Data().PlaceDevice(3, 1, std::move(counter), false);
        core.Data().AddKindGroup({FeatPRESC}, 2);
        core.Data().AddKindGroup({FeatTCOUNTER}, 3);
        core.Data().AddKindGroup({FeatTIMER}, 4);
        // Called once all devices and kind groups are in place, so that the core finishes the
        // complete model.
        core.ModelLoaded();
        // Any valid clock will do as the solutions are made by hand, but not 0, which stops the
        // build with "Invalid source clock".
        core.Data().Xtal = 1;
        channels[0]->SetOwner(&first, nullptr);
        channels[1]->SetOwner(&second, nullptr);
        channels[0]->Use(0);
        channels[1]->Use(0);
    }
    // A solved PWM request of the period on the channel.
    void Solved(int i, std::int64_t period) {
        // Writes straight into the channel's own request and replaces the one before it, so
        // calling it again changes the period of that channel alone. Prescaler and Satisfied are
        // filled as if the solver had already succeeded.
        TTimingRequest& r = channels[static_cast<std::size_t>(i)]->Request;
        r = Request(11, static_cast<TExtended>(period));
        r.At(1).Prescaler = period;
        r.At(1).Satisfied = true;
    }
};

TEST(TimingBuild, PwmChannelsOfASharedCounterMustAgreeOnThePeriod) {
    TPwmModel t;
    t.Solved(0, 1000);
    t.Solved(1, 1000);
    EXPECT_TRUE(t.build.TimingBuild());
    EXPECT_TRUE(t.host.lines.empty());

    // Only CH2 changes; CH1 keeps its solved 1000 from the first build, which makes the two
    // disagree.
    t.Solved(1, 2000);
    EXPECT_FALSE(t.build.TimingBuild());
    const std::string message = "Period must be same for all PWM channels of the counter TMR";
    // The list of owners grows along the way: the first report names B1 only, the second B1 and
    // B2. The summary for the whole group follows after the reports to the single devices.
    EXPECT_EQ(t.host.lines,
              (std::vector<std::string>{
                  "B1:CH1:B1:" + message,
                  "B2:CH2:B1, B2:" + message,
                  "group:Following devices mutually block their timing settings: CH1,CH2 [in "
                  "bean(s): B1, B2]",
              }));
    // Both solutions are withdrawn.
    EXPECT_FALSE(t.channels[0]->Request.At(1).Satisfied);
    EXPECT_FALSE(t.channels[1]->Request.At(1).Satisfied);
}

TEST(TimingBuild, AnInvalidClockStopsTheBuild) {
    TPwmModel t;
    // Overrides the clock set by the model's constructor; the single line expected below shows
    // that nothing else is reported once the clock is refused.
    t.core.Data().Xtal = 0;
    EXPECT_FALSE(t.build.TimingBuild());
    EXPECT_EQ(t.host.lines, std::vector<std::string>{"group:Invalid source clock"});
}

// A device below the system prescaler whose solver gives up with an error.
class TFailingDevice final : public TDevHierarchy {
public:
    // The feature queries answer as a device that has no features: only the empty question is met,
    // lists are empty and values are -1. That leaves SolveTiming as the one thing this device
    // contributes.
    bool HasFeatures(const TDeviceFeatureSet& q) const override { return q.Empty(); }
    bool LacksFeatures(const TDeviceFeatureSet&) const override { return true; }
    bool MatchFeatures(const TDeviceFeatureSet& r, const TDeviceFeatureSet&) const override {
        return r.Empty();
    }
    TDeviceLines GetMembers(const TDeviceFeatureSet&) const override { return {}; }
    void GetPinNumbers(std::vector<std::uint16_t>&) const override {}
    TDeviceFeatureSet GetFeatures() const override { return {}; }
    TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet&) const override { return {}; }
    std::int64_t GetFeatureValue(const TDeviceFeatureSet&) const override { return -1; }
    std::int64_t GetFeatureMask(const TDeviceFeatureSet&) const override { return -1; }
    std::string GetFeatureText(const TDeviceFeatureSet&) const override { return {}; }
    bool SolveTiming(TDevHierarchy*, TExtended, TExtended, TExtended) override {
        throw std::runtime_error("The device graph is too deep or too entangled at device [3,1]");
    }
    // Counts the resets so the test can see that the build withdraws the solution after the
    // exception.
    void ResetSolver() override { ++withdrawn; }
    int withdrawn = 0;
};

TEST(TimingBuild, AnErrorOfADeviceSolverIsATimingFailure) {
    TPwmModel t;
    TFailingDevice failing;
    TPrescalerDevice& root = *t.core.Data().SystemPrescaler;
    root.AddConnected(&failing);
    // Starts as true so that the check below passes only if the build really returned false, not
    // because it threw before the assignment.
    bool built = true;
    EXPECT_NO_THROW(built = t.build.TimingBuild());
    EXPECT_FALSE(built);
    // The text of the exception is appended to the general failure message, so the user sees the
    // cause given by the solver.
    EXPECT_EQ(t.host.lines, std::vector<std::string>{
                                "group:Timing settings failed - The device graph is too deep or "
                                "too entangled at device [3,1]"});
    // The partial solution is withdrawn; the chosen clock path stays.
    EXPECT_GE(failing.withdrawn, 1);
    EXPECT_EQ(root.Divider, 1);
}

} // namespace
} // namespace ds
