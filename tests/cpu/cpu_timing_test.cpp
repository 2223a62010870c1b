// The CPU bean's timing services: conversions between values and ticks, periods on a shared
// real-time interrupt, the A/D request store, foreign clock users and the speed-mode switch on
// the sample chip.
#include "cpu/cpu_timing.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_bean.h"
#include "cpu/cpu_universal.h"
#include "devices/ccf_device.h"
#include "items/insp_list.h"
#include "items/strg_items.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// The conversions run both ways over one table. With a 16 MHz clock 1000 us are 1000 * 16 = 16000
// ticks, 2 MHz is 16 / 2 = 8 ticks, and 1000 Hz is 16000000 / 1000 = 16000 ticks. Crystal periods
// are scaled by clock / crystal, so 10 periods at 8 of 16 MHz are 5 ticks.
TEST(CpuTiming, ConvertsValuesAndTicks) {
    struct Row {
        const char* name;
        std::uint8_t kind;
        TExtended value;
        double clock;
        double xtal;
        TExtended ticks;
    };
    // The last two rows show that a value close to zero gives 0 ticks before anything else is
    // decided: there is no division by it, and an unknown kind such as 9 raises no error for it.
    const Row rows[] = {
        {"microseconds", TimingSource::Microseconds, 1000, 16, 16, 16000},
        {"megahertz", TimingSource::Megahertz, 2, 16, 16, 8},
        {"crystal_periods_at_crystal_clock", TimingSource::CrystalPeriods, 5, 16, 16, 5},
        {"crystal_periods_at_half_clock", TimingSource::CrystalPeriods, 10, 8, 16, 5},
        {"hertz", TimingSource::Hertz, 1000, 16, 16, 16000},
        {"hertz_alias", TimingSource::HertzAlias, 1000, 16, 16, 16000},
        {"tiny_value", TimingSource::Hertz, 5e-10L, 16, 16, 0},
        {"tiny_value_unknown_kind", 9, 5e-10L, 16, 16, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TimingValueToTicks(row.kind, row.value, row.clock, row.xtal), row.ticks);
        // A tiny value has collapsed to 0 ticks and cannot be recovered, so the way back is tested
        // for the other rows.
        if (row.ticks != 0) {
            EXPECT_DOUBLE_EQ(TimingTicksToValue(row.kind, row.ticks, row.clock, row.xtal),
                             static_cast<double>(row.value));
        }
    }
    // These kinds are the reciprocal of a period, so zero ticks would mean a division by zero; 0
    // is returned instead.
    for (const std::uint8_t kind : {TimingSource::Megahertz, TimingSource::Hertz}) {
        EXPECT_EQ(TimingTicksToValue(kind, 0, 16, 16), 0);
    }
    // A clock of zero is answered with 0 too, and the ratio below falls back to 1. Otherwise the
    // ratio is crystal / clock, with the clock as first argument: 16 / 8 = 2.
    EXPECT_EQ(TimingTicksToValue(TimingSource::Microseconds, 100, 0, 16), 0);
    EXPECT_EQ(XtalToClockRatio(0, 16), 1);
    EXPECT_EQ(XtalToClockRatio(8, 16), 2);
    // The exception is caught by hand because its text is compared as well. The line after the
    // call is reached just when nothing was thrown.
    try {
        (void)TimingValueToTicks(5, 1, 16, 16);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unknown timing source");
    }
    EXPECT_THROW((void)TimingTicksToValue(5, 1, 16, 16), std::runtime_error);
}

// Wanted is divided by the period of 100, rounded to a whole multiple and held against the bounds
// and the largest multiple, 256.
TEST(CpuTiming, FitsPeriodsToMultiplesOfTheRtiPeriod) {
    struct Row {
        const char* name;
        TExtended wanted;
        TExtended low;
        TExtended high;
        TRtiFit fit;
        std::int64_t multiple;
    };
    // Traced with a period of 100: 30000 needs 300 multiples and is too big. 260 rounds to 3, but
    // 300 lies above 270. 240 rounds to 2, and 200 lies within 190 to 260. 40 rounds to 0 and is
    // raised to 1. 250 is exactly 2.5 and goes to the even 2. 210 rounds to 2, but 200 lies below
    // 205, so 3 is taken.
    const Row rows[] = {
        {"too_big", 30000, 0, 1e9L, TRtiFit::TooBig, 0},
        {"rounds_up_out_of_bounds", 260, 250, 270, TRtiFit::NotMultiple, 0},
        {"rounds_down_within_bounds", 240, 190, 260, TRtiFit::Fits, 2},
        {"zero_multiples_become_one", 40, 0, 150, TRtiFit::Fits, 1},
        {"half_to_even", 250, 0, 1000, TRtiFit::Fits, 2},
        {"below_low_takes_the_next", 210, 205, 400, TRtiFit::Fits, 3},
        {"largest_multiple", 25600, 0, 1e9L, TRtiFit::Fits, 256},
        // Far beyond any integer multiple: still too big, not "not a multiple".
        {"huge", 1e30L, 0, 1e31L, TRtiFit::TooBig, 0},
        {"infinite", std::numeric_limits<TExtended>::infinity(), 0, 1e31L, TRtiFit::TooBig, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRequirementPlace place;
        place.Wanted = row.wanted;
        place.Low = row.low;
        place.High = row.high;
        // A stale value that has to be reset to 0 whatever the outcome, as the check after the
        // call demands.
        place.Prescaler = 7;
        EXPECT_EQ(FitRtiMultiple(100, place), row.fit);
        EXPECT_EQ(place.Satisfied, row.fit == TRtiFit::Fits);
        EXPECT_EQ(place.Prescaler, 0);
        // Divider and Achieved are compared for a fit alone; for the other results this test makes
        // no promise about them.
        if (row.fit == TRtiFit::Fits) {
            EXPECT_EQ(place.Divider, row.multiple);
            EXPECT_EQ(place.Achieved, row.multiple * 100);
        }
    }
}

// Places count from 1, so items[3] holds place 4, and an index of 0 means "no requester".
TEST(CpuTiming, AConverterTakesSixteenRequestersAndMovesTheRestDown) {
    std::vector<std::unique_ptr<TStrgItem>> items;
    TTimingAD ad;
    for (int k = 1; k <= 17; ++k) {
        items.push_back(std::make_unique<TStrgItem>(nullptr));
        // Each item asks with its own number as wanted value, which lets a place be traced back to
        // its item. The seventeenth is turned down.
        EXPECT_EQ(ad.SetRequest(items.back().get(), k, k, k), k <= 16) << k;
    }
    EXPECT_EQ(ad.Request.RequirementCount, 16);
    // The test sets neither MinCount nor TimingMode; the store fills them in itself.
    EXPECT_EQ(ad.Request.MinCount, -1);
    EXPECT_EQ(ad.Request.TimingMode, 10);
    // An item already registered overwrites its place, so this succeeds although all sixteen
    // places are taken.
    EXPECT_TRUE(ad.SetRequest(items[3].get(), 40, 30, 50)); // its own place again
    EXPECT_EQ(ad.Request.At(4).Wanted, 40);

    // items[1] leaves place 2, and places 3 to 16 move down by one. The returned list has 15
    // entries, as many as there are requesters left.
    const std::vector<TInspItem*> moved = ad.Withdraw(items[1].get());
    EXPECT_EQ(moved.size(), 15U);
    EXPECT_EQ(ad.Request.RequirementCount, 15);
    EXPECT_EQ(ad.Requester(2), items[2].get());
    // The values move together with the requester: items[3] went from place 4 to place 3 and took
    // its 40 along.
    EXPECT_EQ(ad.Request.At(3).Wanted, 40);
    EXPECT_EQ(ad.RequesterIndex(items[1].get()), 0);
    // Withdrawing an item that is not registered is harmless and returns an empty list.
    EXPECT_TRUE(ad.Withdraw(items[1].get()).empty());
}

// --- on the sample chip ----------------------------------------------------------------------

class CpuTimingTest : public ::testing::Test {
protected:
    // Stops early when no CPU could be made, which leaves the items null as well. Each test
    // therefore asserts the CPU before it touches an item.
    CpuTimingTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeSampleCpu(env.Status());
        if (cpu == nullptr) {
            return;
        }
        // At 16 MHz one microsecond is 16 ticks; the tick numbers in the tests below rest on this.
        cpu->ClockMainSet(16);
        for (auto& item : items) {
            item = std::make_unique<TStrgItem>(nullptr);
        }
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
    // One more than the sixteen requesters a converter takes, so that the refusal can be tested.
    std::array<std::unique_ptr<TStrgItem>, 17> items;
};

// A compare channel's values lie on its main timing's grid of ticks per count, within the counts
// the request allows.
TEST_F(CpuTimingTest, DependentValuesLieOnTheMainTimingsGrid) {
    ASSERT_NE(cpu, nullptr);
    struct Row {
        const char* name;
        const char* device;
        const char* features;
        std::int64_t maxCount;
        std::int64_t minCount;
        TExtended perCount;
        // -1: no set.
        TExtended low;
        TExtended high;
    };
    // The range runs from minCount * perCount to maxCount * perCount: 1 * 64 = 64 up to 250 * 64 =
    // 16000. A maximum of 0 and a minimum of -1 stand for no limit, and the counts then run from 1
    // to 65535. An unknown device, zero ticks per count, a lacking feature or a minimum above the
    // maximum give no set.
    const Row rows[] = {
        {"bounded", "TC0_OCA", "TIMER", 250, 1, 64, 64, 16000},
        {"zero_allowed", "TC0_OCA", "TIMER", 250, 0, 64, 0, 16000},
        {"no_limits", "TC0_OCA", "TIMER", 0, -1, 2, 2, 2 * 65535},
        {"unknown_device", "NOPE", "TIMER", 250, 1, 64, -1, 0},
        {"no_ticks", "TC0_OCA", "TIMER", 250, 1, 0, -1, 0},
        {"lacking_feature", "TC0_OCA", "SERIAL", 250, 1, 64, -1, 0},
        {"minimum_above_maximum", "TC0_OCA", "TIMER", 5, 6, 64, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TDeviceFeatureSet features{FeatureBit(row.features)};
        const auto set = cpu->GetDependentTimingValues(row.device, features, row.maxCount,
                                                       row.minCount, row.perCount);
        // No real range in the table starts below zero, so a negative Low can mark the rows that
        // expect a null set.
        if (row.low < 0) {
            EXPECT_EQ(set, nullptr);
            continue;
        }
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->Count(), 1U);
        EXPECT_TRUE(set->Sorted());
        EXPECT_EQ((*set)[0].Low, row.low);
        EXPECT_EQ((*set)[0].High, row.high);
        // Neighbouring values are one count apart, so the step equals the ticks per count.
        EXPECT_EQ((*set)[0].Step, row.perCount);
    }
}

TEST_F(CpuTimingTest, TheSeventeenthADRequesterIsRefused) {
    ASSERT_NE(cpu, nullptr);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_TRUE(cpu->SetADTiming("ADC", items[k].get(), 10, 5, 20, 0));
    }
    // The refusal is written to the item that asked, and the sixteen stored requests stay as they
    // are.
    EXPECT_FALSE(cpu->SetADTiming("ADC", items[16].get(), 10, 5, 20, 0));
    EXPECT_EQ(items[16]->errorText(), "Internal error: Too many A/D timing requests");
    ASSERT_NE(cpu->TimingState().ADRequests.size(), 0U);
    EXPECT_EQ(cpu->TimingState().ADRequests.front().second->Request.RequirementCount, 16);

    // Bad values withdraw the item's request.
    EXPECT_FALSE(cpu->SetADTiming("ADC", items[0].get(), 0, 0, 0, 0));
    EXPECT_EQ(items[0]->errorText(), "Requested conversion time is zero");
    // The wanted 10 lies below the lower bound 15; the interval has to contain the wanted value.
    EXPECT_FALSE(cpu->SetADTiming("ADC", items[1].get(), 10, 15, 20, 0));
    EXPECT_EQ(items[1]->errorText(), "Internal error in requested conversion precision interval");
    EXPECT_EQ(cpu->TimingState().ADRequests.front().second->Request.RequirementCount, 14);

    // "*" withdraws the item from every converter.
    EXPECT_TRUE(cpu->SetADTiming("ADC2", items[5].get(), 10, 5, 20, 0));
    cpu->WithdrawADTimingRequest("*", items[5].get(), false);
    for (const auto& [name, ad] : cpu->TimingState().ADRequests) {
        EXPECT_EQ(ad->RequesterIndex(items[5].get()), 0) << name;
    }
    // ADC still has other requesters, while ADC2 had items[5] alone. A converter without an entry
    // answers false.
    EXPECT_TRUE(cpu->HasOtherADRequesters("ADC", items[5].get()));
    EXPECT_FALSE(cpu->HasOtherADRequesters("ADC2", items[5].get()));
    EXPECT_FALSE(cpu->HasOtherADRequesters("None", items[5].get()));

    // A result is read back into place 1; an item that is no requester is an error.
    TTimingRequest result;
    // The caller provides a request with one place, and the item's own result is copied there
    // whatever its place in the store.
    result.RequirementCount = 1;
    // No timing has been built in this test, so the prescaler read back is 0.
    EXPECT_EQ(cpu->GetADTimingResult("ADC", items[3].get(), result), 0);
    EXPECT_THROW((void)cpu->GetADTimingResult("ADC", items[5].get(), result), std::runtime_error);
    cpu->ClearADTimingRequests();
    EXPECT_TRUE(cpu->TimingState().ADRequests.empty());
}

// A counter takes its timing from the prescaler that clocks it, shared when its channels are
// several devices; a channel and an unknown name have none.
TEST_F(CpuTimingTest, TimingSourcesAreTheModelsClockSources) {
    ASSERT_NE(cpu, nullptr);
    struct Row {
        const char* name;
        const char* device;
        const char* source;
        bool shared;
    };
    // An empty source means that the device has no clock source of its own. TC0 is shared because
    // its two compare channels are separate devices.
    const Row rows[] = {
        {"counter_with_two_compares", "TC0", "SysClkDiv", true},
        {"watchdog_counter", "WDTC", "WDT_OSC", false},
        {"serial_channel", "USART0", "SysClkDiv", false},
        {"compare_channel", "TC0_OCA", "", false},
        {"unknown", "NoSuchDevice", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both outputs start with wrong values, so the call has to write them even for a channel
        // or an unknown name.
        std::string source = "stale";
        bool shared = !row.shared;
        cpu->GetTimingSource(row.device, source, shared);
        EXPECT_EQ(source, row.source);
        EXPECT_EQ(shared, row.shared);
    }
    // The use with a kind code is a plain use on this CPU.
    cpu->ResourceUseEx(cpu.get(), "TC1_IC", 0, 5, 0);
    std::uint16_t state = 0;
    EXPECT_EQ(cpu->GetDeviceOwner("TC1_IC", state), cpu.get());
    cpu->ResourceReleaseEx("TC1_IC", 0);
    EXPECT_EQ(cpu->GetDeviceOwner("TC1_IC", state), nullptr);
}

// A timing item whose peripheral item selects an A/D prescaler.
class TADTimingItem final : public TStrgItem, public IADConversionTimingItem {
public:
    // The item belongs to no list, hence the null pointer. The text is returned as given, so a
    // test can offer a number, a device name or nothing.
    explicit TADTimingItem(std::string text) : TStrgItem(nullptr), selection(std::move(text)) {}
    [[nodiscard]] std::string ADPrescalerSelection() const override { return selection; }
    std::string selection;
};

// Records each A/D conversion request it is told of, as "converter:prescaler".
class TNotifiedCpu final : public tCPUUniversal_GDN {
public:
    // Passes the arguments straight on, which lets TCPUUniversal::Create build this class like the
    // real one.
    TNotifiedCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    // Answers false on purpose: SetDeviceTiming is still expected to succeed below, so this answer
    // must not fail the request.
    bool NotifyADRequest(std::string_view device, TComp*, int prescaler) override {
        notices.push_back(std::string(device) + ":" + std::to_string(prescaler));
        return false;
    }
    // Grows with each call; the test empties it before each step it wants to look at alone.
    std::vector<std::string> notices;
};

TEST_F(CpuTimingTest, AConversionRequestIsToldWithItsPrescalerNumber) {
    // The fixture's CPU does not record notices, so a second one is created by hand. It needs
    // InitModel before use, and the && keeps that call from being made on a null pointer.
    auto notified = TCPUUniversal::Create<TNotifiedCpu>(FindCpuModelIndex("Davez"), &env.Status());
    std::string reason;
    ASSERT_TRUE(notified != nullptr && notified->InitModel(reason)) << reason;
    // The fixture set the clock of its own CPU, so this one needs the same 16 MHz.
    notified->ClockMainSet(16);
    // One requirement of 1664 ticks, which is 104 us at 16 MHz, with room from 1600 to 1700.
    // TimingMode 10 is the mode the A/D request store uses too.
    TTimingRequest request;
    request.TimingMode = 10;
    request.RequirementCount = 1;
    request.At(1).Wanted = 1664;
    request.At(1).Low = 1600;
    request.At(1).High = 1700;
    struct Row {
        const char* name;
        const char* selection;
        const char* notice;
    };
    // A selection that is a number is passed on as it is, up to 255. A device name or an empty
    // selection is told as 0.
    const Row rows[] = {
        {"number", "3", "ADC_MODE:3"},
        {"largest_byte", "255", "ADC_MODE:255"},
        {"device_name", "ADC_MODE", "ADC_MODE:0"},
        {"no_selection", "", "ADC_MODE:0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        notified->notices.clear();
        TADTimingItem item(row.selection);
        EXPECT_TRUE(notified->SetDeviceTiming("ADC_MODE", &item, request));
        EXPECT_EQ(notified->notices, std::vector<std::string>{row.notice});
        // The item ends with this pass of the loop, so its request is taken back first; otherwise
        // the CPU would keep a pointer to a destroyed item.
        notified->AddADTimingRequest("ADC_MODE", &item, false);
    }
    // An item that selects no prescaler, and a number that is no byte.
    notified->notices.clear();
    // A plain string item does not offer the A/D interface. It is accepted all the same and told
    // with prescaler 0.
    EXPECT_TRUE(notified->SetDeviceTiming("ADC_MODE", items[0].get(), request));
    EXPECT_EQ(notified->notices, std::vector<std::string>{"ADC_MODE:0"});
    // 256 is one above the largest byte. It raises an error instead of being cut down to 0, which
    // would look like no selection.
    TADTimingItem wide("256");
    try {
        (void)notified->SetDeviceTiming("ADC_MODE", &wide, request);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Range check error");
    }
}

// A registered item counts as a sharer of the converter; "*" takes an item's requests back from
// every converter.
TEST_F(CpuTimingTest, AddingATimingRequestRegistersOrGathersAgain) {
    ASSERT_NE(cpu, nullptr);
    // With true the item is registered although it has given no timing values yet.
    cpu->AddADTimingRequest("ADC_MODE", items[0].get(), true);
    EXPECT_TRUE(cpu->HasOtherADRequesters("ADC_MODE", items[1].get()));
    // An item's own registration does not count, so the only requester sees no others.
    EXPECT_FALSE(cpu->HasOtherADRequesters("ADC_MODE", items[0].get()));
    EXPECT_TRUE(cpu->SetADTiming("ADC_MODE", items[1].get(), 10, 5, 20, 0));
    EXPECT_TRUE(cpu->SetADTiming("ADC2", items[1].get(), 10, 5, 20, 0));
    // With false the request is withdrawn, here from ADC_MODE and ADC2 in one call.
    cpu->AddADTimingRequest("*", items[1].get(), false);
    for (const auto& [name, ad] : cpu->TimingState().ADRequests) {
        EXPECT_EQ(ad->RequesterIndex(items[1].get()), 0) << name;
    }
    // items[1] was the one requester of ADC2, so after the withdrawal nobody is left there.
    EXPECT_FALSE(cpu->HasOtherADRequesters("ADC2", items[0].get()));
}

// The model solves the converter's request in its own copy; each requester reads its own place
// from that solution.
TEST_F(CpuTimingTest, ADRequestersReadTheirConversionTimeFromTheSolution) {
    // The steps depend on each other: SetADTiming stores the requests, RequestADTimings hands them
    // to the model, TimingBuild solves them, and GetActualTiming then reads one item's result.
    ASSERT_NE(cpu, nullptr);
    TTimingRequest result;
    result.TimingMode = 10;
    result.RequirementCount = 1;

    // 104 us at 16 MHz: 13 conversion clocks of the largest A/D division, 128; and 52 us.
    EXPECT_TRUE(cpu->SetADTiming("ADC_MODE", items[0].get(), 1664, 1600, 1700, 0));
    EXPECT_TRUE(cpu->SetADTiming("ADC_MODE", items[1].get(), 832, 800, 850, 0));
    cpu->RequestADTimings();
    EXPECT_TRUE(cpu->TimingBuild());
    EXPECT_TRUE(cpu->GetActualTiming(items[0].get(), "ADC_MODE", result, 0));
    EXPECT_DOUBLE_EQ(static_cast<double>(result.At(1).Achieved), 1664);
    // The return value is the prescaler that was also written into place 1 of the result.
    EXPECT_EQ(cpu->GetADTimingResult("ADC_MODE", items[0].get(), result), result.At(1).Prescaler);
    EXPECT_TRUE(cpu->GetActualTiming(items[1].get(), "ADC_MODE", result, 0));
    EXPECT_DOUBLE_EQ(static_cast<double>(result.At(1).Achieved), 832);
    EXPECT_TRUE(cpu->CheckADTimings());

    // A request changed since the model was handed it has no result yet.
    EXPECT_TRUE(cpu->SetADTiming("ADC_MODE", items[0].get(), 832, 800, 850, 0));
    EXPECT_FALSE(cpu->GetActualTiming(items[0].get(), "ADC_MODE", result, 0));

    // No A/D division gives 10 us: nothing is met and the requesters learn it.
    EXPECT_TRUE(cpu->SetADTiming("ADC_MODE", items[1].get(), 160, 159, 161, 0));
    cpu->RequestADTimings();
    EXPECT_FALSE(cpu->TimingBuild());
    EXPECT_FALSE(cpu->GetActualTiming(items[1].get(), "ADC_MODE", result, 0));
    // The check fails after an unsuccessful build, and the item concerned carries an error
    // afterwards.
    EXPECT_FALSE(cpu->CheckADTimings());
    EXPECT_TRUE(items[1]->hasError());
}

TEST_F(CpuTimingTest, ForeignClockUsersAreAppliedWhileTheyAgree) {
    ASSERT_NE(cpu, nullptr);
    // The test looks at the core's device directly, since the prescaler and the list of fed
    // devices are kept there.
    const auto* const clock =
        dynamic_cast<TCCFDevice*>(cpu->Core().LocateExistingDevice("TC0_OCA"));
    ASSERT_NE(clock, nullptr);
    // TC0_OCB is to be clocked by TC0_OCA with prescaler 3. The first user makes the CPU the owner
    // of the clock device and has its prescaler applied.
    EXPECT_TRUE(cpu->SetForeignClockUser("TC0_OCB", "TC0_OCA", items[0].get(), 0, 3));
    std::uint16_t state = 0;
    EXPECT_EQ(cpu->GetDeviceOwner("TC0_OCA", state), cpu.get());
    EXPECT_EQ(clock->FedPrescaler, 3);
    // A prescaler of -1 names no wish, so this user agrees with the 3 already applied.
    EXPECT_TRUE(cpu->SetForeignClockUser("USART0", "TC0_OCA", items[1].get(), 0, -1));
    EXPECT_TRUE(cpu->IsForeignClockCompatible("TC0_OCA", items[1].get()));
    EXPECT_EQ(clock->FedDevices.size(), 2U);

    // The call succeeds because the user is recorded, yet 4 contradicts 3. Both items[2] and the
    // earlier items[0] are then reported as incompatible, so the result of this call says nothing
    // about a conflict.
    EXPECT_TRUE(cpu->SetForeignClockUser("TC0_OCB", "TC0_OCA", items[2].get(), 0, 4));
    EXPECT_FALSE(cpu->IsForeignClockCompatible("TC0_OCA", items[2].get()));
    EXPECT_FALSE(cpu->IsForeignClockCompatible("TC0_OCA", items[0].get()));
    EXPECT_EQ(clock->FedPrescaler, 3); // not applied for the third user
    EXPECT_TRUE(cpu->IsForeignClockCompatible("TC0_OCA", items[3].get())); // no record
    EXPECT_TRUE(cpu->IsForeignClockCompatible("TC1", items[0].get()));     // no entry

    // The conflicting user goes first and the one without a wish last. The clock device is
    // released when no user is left.
    for (std::size_t k : {2U, 0U, 1U}) {
        // The removal has to name the same clocked device as the registration; for items[1] that
        // was USART0.
        const char* const clocked = k == 1 ? "USART0" : "TC0_OCB";
        EXPECT_TRUE(cpu->RemoveForeignClockUser(clocked, "TC0_OCA", items[k].get()));
    }
    EXPECT_TRUE(clock->FedDevices.empty());
    EXPECT_EQ(cpu->GetDeviceOwner("TC0_OCA", state), nullptr);
}

TEST_F(CpuTimingTest, ASpeedModeTheBeanDoesNotUseChangesNothing) {
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->CurrentSpeedMode(), TSpeedMode::High);
    // Kept from before the refused switch, so that the clock can be compared exactly afterwards.
    const double tick = cpu->GetTickClock();
    EXPECT_FALSE(cpu->IsSpeedModeEnabled(TSpeedMode::Slow));
    EXPECT_FALSE(cpu->SetSpeedMode(TSpeedMode::Slow));
    EXPECT_EQ(cpu->CurrentSpeedMode(), TSpeedMode::High);
    EXPECT_EQ(cpu->GetTickClock(), tick);
    EXPECT_EQ(cpu->GetSpeedModeSuffix(), "");
    // Clock and crystal run at the same speed here, so the ratio is 1 and one microsecond is 16
    // ticks.
    EXPECT_EQ(cpu->GetXtalToClockRatio(), 1);
    EXPECT_EQ(cpu->ValueToTicks(TimingSource::Microseconds, 1), 16);
    // The adjusted prescaler table holds the model's prescalers but the system one.
    ASSERT_TRUE(cpu->TimingState().AdjustedPrescalers.has_value());
    for (const auto& [name, entry] : *cpu->TimingState().AdjustedPrescalers) {
        EXPECT_EQ(entry.Texts[0], "undef") << name;
    }
}

// The project resets the record's speed mode to 255 before it asks for a mode, so that the
// switch is redone: the clock source named by the item then takes effect.
TEST_F(CpuTimingTest, TheSwitchIsRedoneWhenTheRecordNamesNoMode) {
    ASSERT_NE(cpu, nullptr);
    TKS_Sts& sts = env.Status();
    // Index 0 is the high speed mode, the mode the CPU starts in; the redone switch below writes
    // it back.
    ASSERT_EQ(sts.SpeedModeIndex, 0);
    EXPECT_DOUBLE_EQ(cpu->GetTickClock(), 16e6);

    // Naming another source changes nothing yet: the clock is worked out during a switch, and 16
    // MHz / 8 gives 2 MHz then.
    cpu->SetSpeedClockText(TSpeedMode::High, "Main clock frequency / 8");
    // While the record names the mode the switch is not redone.
    EXPECT_TRUE(cpu->SetSpeedMode(TSpeedMode::High));
    EXPECT_DOUBLE_EQ(cpu->GetTickClock(), 16e6);

    // 255 matches no mode, so the next request cannot be taken for one that is already fulfilled.
    sts.SpeedModeIndex = 255;
    EXPECT_TRUE(cpu->SetSpeedMode(TSpeedMode::High));
    EXPECT_EQ(sts.SpeedModeIndex, 0);
    EXPECT_DOUBLE_EQ(cpu->GetTickClock(), 2e6);
    const auto* const item =
        dynamic_cast<TCpuSpeedModeItem*>(cpu->SpeedClockItem(TSpeedMode::High));
    ASSERT_NE(item, nullptr);
    // The item gives its frequency in MHz, whereas GetTickClock() answers in Hz: 2 here against
    // 2e6 above.
    EXPECT_DOUBLE_EQ(item->Frequency(), 2);

    // A mode the bean does not use leaves the record as the caller set it.
    sts.SpeedModeIndex = 255;
    // The refusal comes before the record is written, so the 255 remains and a later request still
    // redoes the switch.
    EXPECT_FALSE(cpu->SetSpeedMode(TSpeedMode::Low));
    EXPECT_EQ(sts.SpeedModeIndex, 255);
}

} // namespace
} // namespace ds
