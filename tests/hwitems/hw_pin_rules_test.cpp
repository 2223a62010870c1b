// The hardware items' rules as the CPU bean sees them once registered: the sample chip's pin
// checks and priority services answer by the setting vocabularies.
#include "hwitems/hw_pin_rules.h"

#include "cpu/cpu_universal.h"
#include "cpu/sample_cpu_fixture.h"
#include "hwitems/hw_setting_texts.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Registers the rules for the test's life.
class TRegisteredRules {
public:
    // Ties the process-wide rules to the life of this object, so they are cleared even when an
    // ASSERT leaves a test early.
    TRegisteredRules() { SetPinRules(&HwPinRules()); }
    ~TRegisteredRules() { SetPinRules(nullptr); }
    // A copy would clear the rules in its own destructor while the first object still counts on
    // them.
    TRegisteredRules(const TRegisteredRules&) = delete;
    TRegisteredRules& operator=(const TRegisteredRules&) = delete;
};

class HwPinRulesTest : public ::testing::Test {
protected:
    HwPinRulesTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
    }

    test::TItemsEnv env;
    test::TRecordingResponder responder;
    const test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    // Declared last, so it is destroyed first: the rules are gone before the environment and the
    // data roots are torn down.
    TRegisteredRules registered;
};

TEST_F(HwPinRulesTest, TheSampleCpuChecksPinsByTheRules) {
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    std::string message;
    // Pull mode 5 is auto and can be met by "off" alone. Mode 2 is down, which a pin with only up
    // and off cannot give, so the next call fails and fills the message.
    EXPECT_TRUE(cpu->CheckPullResistor("P0", 5, message, {FeatPOFF}));
    EXPECT_FALSE(cpu->CheckPullResistor("P0", 2, message, {FeatPUP, FeatPOFF}));
    EXPECT_EQ(message, "Port/pin does not support selected pull resistor");
    // Edge 0 is auto and settles on falling here; edge 1 asks for rising, which a falling-only pin
    // lacks.
    EXPECT_TRUE(cpu->CheckPinEdge("P0", 0, message, {FeatFALL}));
    EXPECT_FALSE(cpu->CheckPinEdge("P0", 1, message, {FeatFALL}));
    EXPECT_EQ(message, "Pin does not support selected edge");
}

TEST_F(HwPinRulesTest, TheSampleCpuOffersAndReadsPrioritiesByTheRules) {
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    const std::vector<TPriorityRange> levels = cpu->GetPriorityLevels();
    // Without levels every text would give -1 on both sides, and the comparisons below would prove
    // little.
    ASSERT_FALSE(levels.empty());
    const bool inverted = cpu->PrioritySwapped();

    // The expected lists come from the free functions, so this tests that the bean passes its
    // levels and options on, not what the lists contain.
    EXPECT_EQ(cpu->GetPriorityList(levels, PriorityListSameAsInterrupt),
              GetPriorityList(levels, true, false));
    EXPECT_EQ(cpu->GetEventPriorityList(levels, PriorityListSameAsInterrupt),
              GetEventPriorityList(levels, true));
    for (const char* text : {"maximal priority", "minimal priority", "high priority",
                             "low priority", "medium priority", "0", "1", "no level"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cpu->PriorityTextToValue(text, levels),
                  PriorityTextToValue(text, levels, inverted));
    }
}

// The bean's own texts keep their levels; the others are read by the rules on the levels left
// once the disabling one is taken out.
TEST_F(HwPinRulesTest, ResolvedPriorityTextsLeaveTheDisablingLevelOut) {
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    const std::vector<TPriorityRange> ranges = {{0, 7}};
    const bool inverted = cpu->PrioritySwapped();
    // The disabling level is the lowest when priorities are inverted and the highest otherwise, so
    // 0 to 7 shrinks to 1 to 7 or to 0 to 6.
    const std::vector<TPriorityRange> reduced = {inverted ? TPriorityRange{1, 7}
                                                          : TPriorityRange{0, 6}};
    EXPECT_EQ(cpu->ResolvePriorityText("interrupts disabled", ranges), inverted ? 0 : 7);
    EXPECT_EQ(cpu->ResolvePriorityText("maximal priority", ranges), inverted ? 1 : 6);
    // Two thirds of 0 to 6 gives 4, where the full range 0 to 7 would give 5, so this shows that
    // the reduced range is used.
    EXPECT_EQ(cpu->ResolvePriorityText("high priority", ranges),
              PriorityTextToValue("high priority", reduced, inverted));
    EXPECT_EQ(cpu->ResolvePriorityText("8", ranges), -1);
    EXPECT_EQ(cpu->ResolvePriorityText("no level", ranges), -1);
}

} // namespace
} // namespace ds
