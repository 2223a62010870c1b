/*
 * Checks what the resource meter presenter reports to its view, with and without a CPU. The view
 * here stores each meter state and the label, and the presenter obtains its CPU from a callback.
 * UpdateMeters has to run before the stored values are read.
 */
#include "cpuviews/res_meter_presenter.h"

#include "cpu/sample_cpu_fixture.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ds {
namespace {

class TRecordingMeterView final : public IResMeterView {
public:
    void ShowMeter(TMeter meter, const TMeterState& state) override { shown[meter] = state; }
    void SetCompareLabel(std::string_view caption) override { label = caption; }
    // Keeps the last state per meter. Reading with operator[] inserts a default state for a
    // missing key, so lookups before a size() check count towards it.
    std::map<TMeter, TMeterState> shown;
    std::string label;
};

TEST(ResMeterPresenter, WithoutCpuTheMetersAreEmpty) {
    TRecordingMeterView view;
    TResMeterPresenter presenter(view, [] { return nullptr; });
    presenter.UpdateMeters();
    EXPECT_EQ(view.label, "Compare/reload");
    EXPECT_EQ(view.shown[TMeter::Pins].max, 1);
    EXPECT_EQ(view.shown[TMeter::Pins].position, 0);
    EXPECT_EQ(view.shown[TMeter::AD].max, 0);
    EXPECT_EQ(view.shown.size(), 6U);
}

TEST(ResMeterPresenter, CountsTheSampleChipsResources) {
    // Both item class registrations come before the sample CPU is built.
    RegisterBeanItemClasses();
    RegisterCpuItemClasses();
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    TRecordingMeterView view;
    TResMeterPresenter presenter(view, [&cpu]() -> TCpu* { return cpu.get(); });
    presenter.UpdateMeters();
    EXPECT_EQ(view.shown[TMeter::Pins].max, 32);
    EXPECT_EQ(view.shown[TMeter::Ports].max, 3);
    EXPECT_EQ(view.shown[TMeter::Ports].position, 0);
    // Walked from the last device to the first.
    EXPECT_EQ(view.shown[TMeter::Ports].hint,
              "Used ports: none;\r\nUnused ports: PORTD, PORTC, PORTB");
    // rfind with position 0 yields 0 exactly when the hint starts with this text, so whatever
    // follows the prefix is left open.
    EXPECT_EQ(view.shown[TMeter::Communication].hint.rfind(
                  "Communication: serial (1) and CAN (0) channels.\r\n-Used serial channels: "
                  "none;\r\n-Unused serial channels: USART0;",
                  0),
              0U)
        << view.shown[TMeter::Communication].hint;
    EXPECT_EQ(view.shown[TMeter::AD].max, 8);
    EXPECT_EQ(view.shown[TMeter::Capture].hint.rfind("Capture registers.\r\n", 0), 0U);
    EXPECT_FALSE(view.label.empty());
    // The expected heading follows the label the presenter chose; a label other than the two named
    // here calls for the combined wording.
    EXPECT_EQ(view.shown[TMeter::Compare].hint.rfind(
                  view.label == "Reload regs:"    ? "Reload registers."
                  : view.label == "Compare regs:" ? "Compare registers."
                                                  : "Compare and reload registers.",
                  0),
              0U);
}

} // namespace
} // namespace ds
