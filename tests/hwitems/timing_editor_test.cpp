// The bean timing dialog's presenter on a recording view: opening, the value rows, OK with its
// questions, Cancel, the basic and expert views, and the CPU's speed mode after solving.
#include "hwitems/timing_editor.h"

#include "hwitems/prph_bean_fixture.h"
#include "items/grup_items.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {
namespace {

class TRecordingTimingView final : public ITimingEditorView {
public:
    void SetCaption(const std::string& c) override { caption = c; }
    void SetText(TTimingControl c, const std::string& t) override { texts[c] = t; }
    void SetHint(TTimingControl c, const std::string& h) override { hints[c] = h; }
    void SetVisible(TTimingControl c, bool v) override { visible[c] = v; }
    void SetEnabled(TTimingControl c, bool e) override { enabled[c] = e; }
    void SetChecked(TTimingControl c, bool on) override { checked[c] = on; }
    void SetUnits(const std::vector<std::string>& u, int s) override {
        units = u;
        unit = s;
    }
    void SetRuntimeItems(const std::vector<std::string>& i, int s) override {
        runtimeItems = i;
        runtime = s;
    }
    void SetRows(const std::vector<std::string>& r, int s) override {
        rows = r;
        row = s;
    }
    bool Ask(const std::string& q) override {
        questions.push_back(q);
        return answer;
    }
    void ShowError(const std::string& m) override { errors.push_back(m); }

    std::string caption;
    std::map<TTimingControl, std::string> texts, hints;
    std::map<TTimingControl, bool> visible, enabled, checked;
    std::vector<std::string> units, runtimeItems, rows, questions, errors;
    int unit = -1, runtime = -1, row = -1;
    bool answer = true;
};

struct TEditorSetup {
    TTmngItem item{nullptr};
    TTotalTiming timing;
    TTimingEditorArgs args;
    TRecordingTimingView view;

    explicit TEditorSetup(TTimingType type, std::uint8_t setting = TTotalTiming::FixedValue) {
        item.SetUnitTypes(TUnitTypes{TUnitType::unitTIME, TUnitType::unitFREQ});
        timing.TimingType = static_cast<std::uint8_t>(type);
        timing.RuntimeSetting = setting;
        timing.InitValue = "1 ms";
        timing.PrecInProc = false;
        timing.Precision = "0.5";
        args.item = &item;
        args.caption = "Period";
        args.timing = &timing;
        args.active = {true, false, false};
    }
};

TEST(TimingEditorTest, OpeningShowsTheRequirementAndItsUnits) {
    TEditorSetup s(TTimingType::tmgBAUD);
    TTimingEditorPresenter p(s.view, s.args, nullptr, true);
    p.Open();
    EXPECT_EQ(s.view.caption, "Timing - Period");
    EXPECT_EQ(s.view.texts[TTimingControl::ReqValueLbl], "&Requested baud rate:");
    EXPECT_EQ(s.view.texts[TTimingControl::ReqValue], "1");
    EXPECT_EQ(s.view.texts[TTimingControl::SelUnit], "ms");
    EXPECT_EQ(s.view.units, (std::vector<std::string>{std::string(MicroSeconds), "ms", "sec", "Hz",
                                                      "kHz", "MHz"}));
    EXPECT_EQ(s.view.unit, 1);
    // For baud rates the precision is a percentage that cannot be switched.
    EXPECT_TRUE(s.view.checked[TTimingControl::PrecInProcent]);
    EXPECT_FALSE(s.view.enabled[TTimingControl::PrecInProcent]);
    EXPECT_EQ(s.view.texts[TTimingControl::PrecUnit], "%");
    EXPECT_EQ(s.view.texts[TTimingControl::SetValueH], "none");
    EXPECT_EQ(s.view.texts[TTimingControl::SetValueL], "disabled");

    TEditorSetup capture(TTimingType::tmgCAPTURE);
    capture.timing.PrecInProc = true;
    TTimingEditorPresenter c(capture.view, capture.args, nullptr, true);
    c.Open();
    EXPECT_FALSE(capture.view.checked[TTimingControl::PrecInProcent]);
    EXPECT_EQ(capture.view.texts[TTimingControl::PrecValueLbl], "&Min.resolution:");
    EXPECT_EQ(capture.view.texts[TTimingControl::ValueGrp], "Maximal time");
}

TEST(TimingEditorTest, RuntimeSettingsOfferedByTimingType) {
    EXPECT_EQ(TimingRuntimeItems(TTimingType::tmgPERIOD, true),
              (std::vector<std::string>{"fixed value"}));
    EXPECT_EQ(TimingRuntimeItems(TTimingType::tmgPERIOD_LIST, true),
              (std::vector<std::string>{"fixed value", "from list of values"}));
    EXPECT_EQ(
        TimingRuntimeItems(TTimingType::tmgCOMPACT_PERIOD, true),
        (std::vector<std::string>{"fixed value", "from list of values", "from time interval"}));
    EXPECT_EQ(TimingRuntimeItems(TTimingType::tmgCOMPACT_PERIOD, false),
              (std::vector<std::string>{"fixed value", "from list of values"}));
}

TEST(TimingEditorTest, BasicViewHidesOtherModesAndTheRuntimeChoice) {
    TEditorSetup s(TTimingType::tmgPERIOD_LIST);
    TTimingEditorPresenter p(s.view, s.args, nullptr, false);
    p.Open();
    EXPECT_FALSE(s.view.visible[TTimingControl::SetValueL]);
    EXPECT_FALSE(s.view.visible[TTimingControl::Intersect]);
    EXPECT_EQ(s.view.hints[TTimingControl::SetValueH], "Adjusted value");
    EXPECT_FALSE(s.view.visible[TTimingControl::RunTimeSetting]);
    EXPECT_EQ(s.view.texts[TTimingControl::RunTimeSettingLabel],
              "Runtime setting is not supported in BASIC mode.");

    TEditorSetup e(TTimingType::tmgPERIOD_LIST);
    TTimingEditorPresenter x(e.view, e.args, nullptr, true);
    x.Open();
    EXPECT_TRUE(e.view.visible[TTimingControl::SetValueL]);
    EXPECT_TRUE(e.view.visible[TTimingControl::RunTimeSetting]);
    EXPECT_EQ(e.view.texts[TTimingControl::BasicRunTimeSettingInfo], "");
}

TEST(TimingEditorTest, ListEditsAreWrittenOnOkOnceEach) {
    TEditorSetup s(TTimingType::tmgPERIOD_LIST, TTotalTiming::FromList);
    s.timing.List = {"2 ms"};
    TTimingEditorPresenter p(s.view, s.args, nullptr, true);
    p.Open();
    EXPECT_EQ(s.view.rows, (std::vector<std::string>{"Init.value: 1 ms", "Mode 1: 2 ms"}));
    p.AddClicked();
    EXPECT_EQ(s.view.texts[TTimingControl::ValueGrp], "Mode 2");
    p.ReqValueChanged("1");
    p.AddClicked();
    p.ReqValueChanged("2");
    EXPECT_EQ(s.view.rows, (std::vector<std::string>{"Init.value: 1 ms", "Mode 1: 2 ms",
                                                     "Mode 2: 1 ms", "Mode 3: 2 ms"}));
    s.view.answer = false;
    EXPECT_FALSE(p.Ok());
    EXPECT_EQ(s.view.questions.size(), 1U);
    EXPECT_EQ(s.timing.List, (TLines{"2 ms"})) << "nothing written while the dialog stays";
    s.view.answer = true;
    s.view.questions.clear();
    EXPECT_TRUE(p.Ok());
    EXPECT_EQ(s.view.questions,
              (std::vector<std::string>{
                  "Mode 2 and initialization value are the same. Mode 2 will be removed. Continue?",
                  "Mode 1 and mode 3 are the same. Mode 3 will be removed. Continue?"}));
    EXPECT_EQ(s.timing.List, (TLines{"2 ms"}));
    EXPECT_EQ(s.timing.RuntimeSetting, TTotalTiming::FromList);
}

TEST(TimingEditorTest, OkWithAnEmptyListStoresAFixedSetting) {
    TEditorSetup s(TTimingType::tmgPERIOD_LIST, TTotalTiming::FromList);
    TTimingEditorPresenter p(s.view, s.args, nullptr, true);
    p.Open();
    p.ReqValueChanged("3");
    EXPECT_TRUE(p.Ok());
    ASSERT_EQ(s.view.errors.size(), 1U);
    EXPECT_TRUE(s.view.errors[0].starts_with("You have entered less that two values"));
    EXPECT_EQ(s.timing.RuntimeSetting, TTotalTiming::FixedValue);
    EXPECT_EQ(s.timing.InitValue, "3 ms");
}

TEST(TimingEditorTest, CancelGivesTheInitialValueBack) {
    TEditorSetup s(TTimingType::tmgPERIOD);
    TTimingEditorPresenter p(s.view, s.args, nullptr, true);
    p.Open();
    p.ReqValueChanged("7");
    s.timing.InitValue = "7 ms";
    p.Cancel();
    EXPECT_EQ(s.timing.InitValue, "1 ms");
}

class TimingEditorCpuTest : public TPrphBeanFixture<tCPUUniversal_GDN> {};

TEST_F(TimingEditorCpuTest, SolvingGivesTheCpuItsSpeedModeBack) {
    ASSERT_NE(davez, nullptr);
    auto* const lowSpeed = dynamic_cast<TBoolGrupItem*>(davez->FindCpuItem("LowSpeed"));
    ASSERT_NE(lowSpeed, nullptr);
    lowSpeed->setValue(true);
    davez->SetSpeedClockText(TSpeedMode::Low, "Main clock frequency / 8");

    TEditorSetup s(TTimingType::tmgPERIOD);
    s.args.active = {true, true, false};
    TTimingEditorPresenter p(s.view, s.args, davez, true);
    std::vector<TSpeedMode> seen;
    p.SetSolver([&](int mode, const TTotalTiming& timing) {
        seen.push_back(davez->CurrentSpeedMode());
        EXPECT_EQ(timing.InitValue, "1 ms");
        return TTimingModeResult{"1 ms", std::to_string(mode + 1), ""};
    });
    p.Open();
    EXPECT_EQ(seen, (std::vector<TSpeedMode>{TSpeedMode::High, TSpeedMode::Low}));
    EXPECT_EQ(s.view.texts[TTimingControl::SetPrescL], "2");
    EXPECT_EQ(s.view.texts[TTimingControl::SetValueS], "disabled");
    EXPECT_EQ(davez->CurrentSpeedMode(), TSpeedMode::High);

    // A failure in the low speed mode leaves the CPU in the mode it had too.
    p.SetSolver([&](int mode, const TTotalTiming&) -> TTimingModeResult {
        if (mode == 1) {
            throw std::runtime_error("model failed");
        }
        return {};
    });
    EXPECT_THROW(p.ReqValueChanged("2"), std::runtime_error);
    EXPECT_EQ(davez->CurrentSpeedMode(), TSpeedMode::High);

    // With no mode enabled the high speed mode is still solved for its messages.
    s.args.active = {false, false, false};
    TTimingEditorPresenter q(s.view, s.args, davez, true);
    q.SetSolver([](int, const TTotalTiming&) { return TTimingModeResult{"", "", "bad value"}; });
    q.Open();
    EXPECT_EQ(s.view.texts[TTimingControl::SetValueH], "disabled");
    EXPECT_EQ(s.view.texts[TTimingControl::ErrorMessage], "bad value");
}

} // namespace
} // namespace ds::test
