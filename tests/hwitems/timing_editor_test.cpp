// The bean timing dialog's presenter on a recording view: opening, the value rows, OK with its
// questions, Cancel, the basic and expert views, and the CPU's speed mode after solving.
#include "hwitems/timing_editor.h"

#include "hwitems/prph_bean_fixture.h"
#include "hwitems/tmng_fixture.h"
#include "items/grup_items.h"
#include "template/compiler_desc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
    void ShowPossibleSettings(const std::string& c, bool w, const std::string& b) override {
        closest = c;
        warning = w;
        body = b;
    }
    int ChooseValue(bool fromRequested, int, int, const std::vector<std::string>& entries,
                    int selected) override {
        offered = entries;
        preselected = selected;
        offeredForRequested = fromRequested;
        const auto at = std::find(entries.begin(), entries.end(), pick);
        return at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
    }

    std::string caption;
    std::map<TTimingControl, std::string> texts, hints;
    std::map<TTimingControl, bool> visible, enabled, checked;
    std::vector<std::string> units, runtimeItems, rows, questions, errors;
    int unit = -1, runtime = -1, row = -1;
    bool answer = true;
    std::string closest, body;
    bool warning = false;
    std::vector<std::string> offered;
    int preselected = -2;
    bool offeredForRequested = false;
    // The entry the drop-down answers; none when it is not offered.
    std::string pick;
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

TEST(TimingEditorTest, TheViewLevelHidesOtherModesAndTheRuntimeChoice) {
    struct TCase {
        TItemLevel level;
        bool otherModes;
        bool runtimeChoice;
    };
    // The advanced level keeps the runtime setting: its notice sends the user there.
    for (const TCase& c :
         {TCase{TItemLevel::itlBASIC, false, false}, TCase{TItemLevel::itlADVANCED, false, true},
          TCase{TItemLevel::itlEXPERT, true, true}}) {
        SCOPED_TRACE(ItemLevelText(c.level));
        TBoolGrupItem onlyHighSpeed(nullptr);
        onlyHighSpeed.setValue(false);
        TEditorSetup s(TTimingType::tmgPERIOD_LIST);
        s.item.SetOnlyHighSpeedBoolItem(&onlyHighSpeed);
        TTimingEditorPresenter p(s.view, s.args, nullptr, c.level);
        p.Open();
        // The item's switch for the other speed modes is off: the expert is told, also while
        // the dialog has no CPU to list the values with.
        EXPECT_EQ(s.view.body, c.otherModes ? "Low and Slow speed modes are ignored." : "");
        EXPECT_EQ(s.view.visible[TTimingControl::SetValueL], c.otherModes);
        EXPECT_EQ(s.view.visible[TTimingControl::Intersect], c.otherModes);
        EXPECT_EQ(s.view.hints.count(TTimingControl::SetValueH) != 0, !c.otherModes);
        EXPECT_EQ(s.view.visible[TTimingControl::RunTimeSetting], c.runtimeChoice);
        EXPECT_EQ(s.view.texts[TTimingControl::RunTimeSettingLabel],
                  c.runtimeChoice ? "Runtime setting type:"
                                  : "Runtime setting is not supported in BASIC mode.");
        EXPECT_EQ(s.view.texts[TTimingControl::BasicRunTimeSettingInfo].empty(), c.runtimeChoice);
    }
    TEditorSetup b(TTimingType::tmgPERIOD_LIST);
    TTimingEditorPresenter p(b.view, b.args, nullptr, false);
    p.Open();
    EXPECT_EQ(b.view.hints[TTimingControl::SetValueH], "Adjusted value");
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

class TimingEditorCpuTest : public TTmngFixture<tCPUUniversal_GDN> {
protected:
    // The dialog as the period item's drop-down opens it.
    TTimingEditorArgs ArgsOf(TTmngItem& item) {
        TTimingEditorArgs args;
        args.item = &item;
        args.periphery = item.Periphery();
        args.caption = item.itemName();
        args.mainTiming = item.MainTiming();
        if (args.mainTiming != nullptr) {
            args.periphery = args.mainTiming->Periphery();
        }
        args.timing = &item.Timing();
        args.active = {true, false, false};
        return args;
    }
    TRecordingTimingView view;
};

TEST_F(TimingEditorCpuTest, SolvingGivesTheCpuItsSpeedModeBack) {
    ASSERT_NE(period, nullptr);
    auto* const lowSpeed = dynamic_cast<TBoolGrupItem*>(davez->FindCpuItem("LowSpeed"));
    ASSERT_NE(lowSpeed, nullptr);
    lowSpeed->setValue(true);
    davez->SetSpeedClockText(TSpeedMode::Low, "Main clock frequency / 8");
    period->setText("1 ms");

    TTimingEditorArgs args = ArgsOf(*period);
    args.active = {true, true, false};
    TTimingEditorPresenter p(view, args, davez, true);
    std::vector<TSpeedMode> seen;
    p.SetSolver([&](int mode, const TTotalTiming& timing) {
        seen.push_back(davez->CurrentSpeedMode());
        EXPECT_EQ(timing.InitValue, "1 ms");
        return TTimingModeResult{"", 16000, mode + 1, TTimingModeResult::TInternal::None,
                                 10 * (mode + 1)};
    });
    p.Open();
    EXPECT_EQ(seen, (std::vector<TSpeedMode>{TSpeedMode::High, TSpeedMode::Low}));
    EXPECT_EQ(view.texts[TTimingControl::SetPrescL], "2");
    // Each solved mode shows its overflow count; a mode not solved shows none.
    EXPECT_EQ(view.texts[TTimingControl::SetOverH], "10");
    EXPECT_EQ(view.texts[TTimingControl::SetOverL], "20");
    EXPECT_EQ(view.texts[TTimingControl::SetOverS], "");
    EXPECT_EQ(view.texts[TTimingControl::SetValueS], "disabled");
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

    // With no mode enabled nothing is solved, but the request of the high speed mode is still
    // built, so an input it cannot take is reported.
    args.active = {false, false, false};
    TTimingEditorPresenter q(view, args, davez, true);
    int solved = 0;
    q.SetSolver([&](int, const TTotalTiming&) {
        ++solved;
        return TTimingModeResult{};
    });
    q.Open();
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "disabled");
    EXPECT_EQ(solved, 0);
    EXPECT_EQ(view.closest, "~Unavailable, bean is disabled~");
}

// A failing check of the runtime values names the list, or the model call that failed.
TEST_F(TimingEditorCpuTest, RuntimeValuesThatFailNameTheListOrTheModelCall) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    period->Timing().TimingType = static_cast<std::uint8_t>(TTimingType::tmgPERIOD_LIST);
    period->Timing().RuntimeSetting = TTotalTiming::FromList;
    period->Timing().List = {"2 ms", "3 ms"};
    using enum TTimingModeResult::TInternal;
    struct TCase {
        TTimingModeResult failure;
        std::string shown;
    };
    for (const TCase& c :
         {TCase{{"SET TIMING 2 INTERNAL ERROR in high speed mode", 0, 0, SetTiming},
                "CPU MODEL - SET TIMING 2 INTERNAL ERROR in high speed mode"},
          TCase{{"Timing setting failed because of another timing settings", 0, 0, GetActualTiming},
                "CPU MODEL - GET ACTUAL TIMING 2 INTERNAL ERROR in high speed mode"},
          TCase{{"The value is out of range"}, "Error in the list: The value is out of range"}}) {
        SCOPED_TRACE(c.shown);
        TTimingEditorPresenter p(view, ArgsOf(*period), davez, true);
        p.SetSolver([&](int, const TTotalTiming& timing) {
            // The edit fields solve; the list of runtime values fails.
            return timing.RuntimeSetting == TTotalTiming::FixedValue
                       ? TTimingModeResult{"", 16000, 8}
                       : c.failure;
        });
        p.Open();
        EXPECT_EQ(view.texts[TTimingControl::ErrorMessage], c.shown);
    }
}

// The model solves the requirement as the user types: the achieved value, its prescaler and the
// error per mode, or the input's error prefixed by its field.
TEST_F(TimingEditorCpuTest, TheModelSolvesEachEditInTheEnabledModes) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    TTimingEditorPresenter p(view, ArgsOf(*period), davez, true);
    p.Open();
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "1 ms");
    EXPECT_EQ(view.texts[TTimingControl::SetPrescH], "64");
    EXPECT_EQ(view.texts[TTimingControl::AdjErrH], "0%");
    EXPECT_EQ(view.texts[TTimingControl::SetValueL], "disabled");
    EXPECT_EQ(view.texts[TTimingControl::ErrorMessage], "");
    EXPECT_EQ(view.hints[TTimingControl::ErrorMessage], "Timing setting O.K.");

    p.ReqValueChanged("1.01");
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "1.008 ms");
    EXPECT_EQ(view.texts[TTimingControl::AdjErrH], "0.198%");
    p.PercentClicked(false);
    EXPECT_EQ(view.texts[TTimingControl::PrecValue], "0.0505");
    EXPECT_EQ(view.texts[TTimingControl::AdjErrH], "0.002 ms");

    p.ReqValueChanged("x");
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "none");
    EXPECT_TRUE(view.texts[TTimingControl::ErrorMessage].starts_with("Requested value: "))
        << view.texts[TTimingControl::ErrorMessage];
    EXPECT_TRUE(view.hints[TTimingControl::ErrorMessage].starts_with("Timing setting error: "));
    // The item keeps its own requirement until OK.
    EXPECT_EQ(period->Timing().InitValue, "1 ms");
    EXPECT_EQ(davez->CurrentSpeedMode(), TSpeedMode::High);

    // Without its peripheral the dialog says so and solves nothing.
    TTimingEditorArgs unassigned = ArgsOf(*period);
    unassigned.periphery = nullptr;
    TTimingEditorPresenter q(view, unassigned, davez, true);
    q.Open();
    EXPECT_EQ(view.texts[TTimingControl::ErrorMessage],
              "Timing setting is not available, unassigned peripheral");
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "none");
    EXPECT_EQ(view.closest, "~Unavailable, unassigned timer~");
    EXPECT_TRUE(view.warning);
}

TEST_F(TimingEditorCpuTest, PossibleSettingsPerSpeedModeOrInAll) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    TTimingEditorPresenter expert(view, ArgsOf(*period), davez, true);
    expert.Open();
    EXPECT_EQ(view.closest, "~Closest values:~ 1000\xC2\xB5s; ");
    EXPECT_FALSE(view.warning);
    EXPECT_TRUE(
        view.body.starts_with("~Possible in all speed modes:~ 0.062\xC2\xB5s-16\xC2\xB5s by "
                              "0.062\xC2\xB5s, "))
        << view.body;
    EXPECT_TRUE(view.body.ends_with("4160\xC2\xB5s-16.384ms by 64\xC2\xB5s;\r\n")) << view.body;
    expert.IntersectClicked(false);
    EXPECT_EQ(view.closest, "~Closest values:~ &high&: 1000\xC2\xB5s; ");
    EXPECT_TRUE(view.body.starts_with("~Possible in high speed mode:~ ")) << view.body;
    // A value between two achievable ones names both; 0 is none for a period.
    expert.ReqValueChanged("1.01");
    EXPECT_EQ(view.closest, "~Closest values:~ &high&: 1008\xC2\xB5s, 1012\xC2\xB5s; ");
    expert.ReqValueChanged("0");
    EXPECT_EQ(view.closest, "~Closest values:~ none; ");

    TTimingEditorPresenter basic(view, ArgsOf(*period), davez, false);
    basic.Open();
    EXPECT_TRUE(view.body.starts_with("~Possible values:~ ")) << view.body;

    TTimingEditorPresenter noCpu(view, ArgsOf(*period), nullptr, true);
    noCpu.Open();
    EXPECT_EQ(view.closest, "~Unavailable, Target CPU is not selected~");
    EXPECT_TRUE(view.warning);
    EXPECT_EQ(view.body, "");
}

// A unit change with "With value" converts the value and the precision; without it only the
// unit changes.
TEST_F(TimingEditorCpuTest, UnitChangeConvertsWithValue) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    period->Timing().PrecInProc = false;
    period->Timing().Precision = "0.5";
    struct Row {
        std::string name;
        bool withValue;
        std::string unit;
        std::string value;
        std::string precision;
    };
    const std::string us{MicroSeconds};
    for (const Row& row : std::vector<Row>{
             {"ms_to_us", true, us, "1000", "500"},
             {"ms_to_sec", true, "sec", "0.001", "0.0005"},
             // The precision goes through the reciprocal as the value does.
             {"ms_to_hz", true, "Hz", "1000", "2000"},
             {"unit_only", false, us, "1", "0.5"},
         }) {
        SCOPED_TRACE(row.name);
        TTimingEditorPresenter p(view, ArgsOf(*period), davez, true);
        p.Open();
        p.WithValueClicked(row.withValue);
        const auto at = std::find(view.units.begin(), view.units.end(), row.unit);
        ASSERT_NE(at, view.units.end());
        p.UnitClicked(static_cast<int>(at - view.units.begin()));
        EXPECT_EQ(view.texts[TTimingControl::SelUnit], row.unit);
        EXPECT_EQ(view.texts[TTimingControl::ReqValue], row.value);
        EXPECT_EQ(view.texts[TTimingControl::PrecValue], row.precision);
        EXPECT_EQ(view.texts[TTimingControl::PrecUnit], row.unit);
    }
}

TEST_F(TimingEditorCpuTest, PercentToggleConvertsThePrecision) {
    ASSERT_NE(period, nullptr);
    period->setText("2 ms");
    period->Timing().PrecInProc = false;
    period->Timing().Precision = "0.5";
    TTimingEditorPresenter p(view, ArgsOf(*period), davez, true);
    p.Open();
    p.PercentClicked(true);
    EXPECT_EQ(view.texts[TTimingControl::PrecValue], "25");
    EXPECT_EQ(view.texts[TTimingControl::PrecUnit], "%");
    p.PercentClicked(false);
    EXPECT_EQ(view.texts[TTimingControl::PrecValue], "0.5");
    // A precision above the value is capped at 100 %.
    p.PrecValueChanged("3");
    p.PercentClicked(true);
    EXPECT_EQ(view.texts[TTimingControl::PrecValue], "100");
}

// The drop-down offers achievable values near the request with the nearest preselected; a pick
// sets the value and its unit. A click in the possible settings offers values near the token.
TEST_F(TimingEditorCpuTest, DropDownOffersValuesNearTheRequest) {
    ASSERT_NE(period, nullptr);
    period->setText("1.001 ms");
    TTimingEditorPresenter p(view, ArgsOf(*period), davez, true);
    p.Open();
    view.pick = "1000\xC2\xB5s";
    p.PickFromRequested(0, 0);
    EXPECT_TRUE(view.offeredForRequested);
    ASSERT_GE(view.preselected, 0);
    EXPECT_EQ(view.offered[static_cast<std::size_t>(view.preselected)], view.pick);
    EXPECT_TRUE(std::is_sorted(
        view.offered.begin(), view.offered.end(),
        [](const std::string& a, const std::string& b) { return std::stod(a) < std::stod(b); }));
    EXPECT_EQ(view.texts[TTimingControl::ReqValue], "1000");
    EXPECT_EQ(view.texts[TTimingControl::SelUnit], std::string(MicroSeconds));
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "1000 \xC2\xB5s");

    // "132µs-1024µs by 4µs": a click on the step picks the bound before it.
    const std::string text = "~Possible:~ 132\xC2\xB5s-1024\xC2\xB5s by 4\xC2\xB5s, x";
    view.pick = "1024\xC2\xB5s";
    view.offered.clear();
    p.PickFromSettings(text, text.find("by") + 3, 0, 0);
    EXPECT_FALSE(view.offeredForRequested);
    EXPECT_FALSE(view.offered.empty());
    EXPECT_EQ(view.texts[TTimingControl::ReqValue], "1024");
    // Nothing picked changes nothing.
    view.pick.clear();
    p.PickFromRequested(0, 0);
    EXPECT_EQ(view.texts[TTimingControl::ReqValue], "1024");
}

// Cancel gives the conversion time request of the dialog back: the converter forgets it.
TEST_F(TimingEditorCpuTest, CancelWithdrawsTheConversionTimeRequest) {
    roots.WriteInstalled("Beans/AdTm/AdTm.bean", AdTmDescription);
    catalogue.beans.insert("AdTm");
    TBean* const adBean = AddEnabled("AdTm", "Ad");
    ASSERT_NE(adBean, nullptr);
    Item(adBean, "Presc").setText("ADC_MODE");
    TTmngItem* const conv = Timing(adBean, "Conv");
    ASSERT_NE(conv, nullptr);
    conv->setText("13 us");
    const auto requester = [&] {
        for (const auto& [device, ad] : davez->TimingState().ADRequests) {
            if (device == "ADC_MODE") {
                return ad->RequesterIndex(conv);
            }
        }
        return 0;
    };
    TTimingEditorPresenter p(view, ArgsOf(*conv), davez, true);
    p.Open();
    EXPECT_EQ(view.texts[TTimingControl::ErrorMessage], "");
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "13 \xC2\xB5s");
    EXPECT_EQ(requester(), 1);
    p.ReqValueChanged("20");
    p.Cancel();
    EXPECT_EQ(requester(), 0);
    EXPECT_EQ(conv->Timing().InitValue, "13 \xC2\xB5s");
}

// Beans marked for a check wait while the dialog solves the project's timings anew: the A/D
// requests it hands in tell the CPU of resources in use, and the marked timer bean is not
// checked in the middle of the solve. The guard is given back afterwards.
TEST_F(TimingEditorCpuTest, MarkedBeansWaitWhileTheDialogSolves) {
    roots.WriteInstalled("Beans/AdTm/AdTm.bean", AdTmDescription);
    catalogue.beans.insert("AdTm");
    TBean* const adBean = AddEnabled("AdTm", "Ad");
    ASSERT_NE(adBean, nullptr);
    Item(adBean, "Presc").setText("ADC_MODE");
    TTmngItem* const conv = Timing(adBean, "Conv");
    ASSERT_NE(conv, nullptr);
    conv->setText("13 us");
    bean->SetNeedsCheck(true);
    TTimingEditorPresenter p(view, ArgsOf(*conv), davez, true);
    p.Open();
    EXPECT_EQ(view.texts[TTimingControl::ErrorMessage], "");
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "13 \xC2\xB5s");
    EXPECT_TRUE(bean->NeedsCheck());
    EXPECT_FALSE(env.Status().ReallocGuard);
    p.Cancel();
}

// The dialog as the item's drop-down runs it, on the recording view: the script acts in it and
// the dialog is cancelled.
class TScriptedTimingEditor final : public ITimingEditor {
public:
    TScriptedTimingEditor(ITimingEditorView& view, TCpu* cpu,
                          std::function<void(TTimingEditorPresenter&)> script)
        : m_view(view), m_cpu(cpu), m_script(std::move(script)) {
        SetTimingEditor(this);
    }
    ~TScriptedTimingEditor() override { SetTimingEditor(nullptr); }
    TScriptedTimingEditor(const TScriptedTimingEditor&) = delete;
    TScriptedTimingEditor& operator=(const TScriptedTimingEditor&) = delete;

    bool ExecuteTimingEditor(const TTimingEditorArgs& args) override {
        TTimingEditorPresenter p(m_view, args, m_cpu, true);
        p.Open();
        m_script(p);
        p.Cancel();
        return false;
    }

private:
    ITimingEditorView& m_view;
    TCpu* m_cpu;
    std::function<void(TTimingEditorPresenter&)> m_script;
};

// A duty in percent of its 1 ms period: the values closest to that share of the period, and the
// achieved value with its error against the share, follow each typed percentage; a value typed
// in "ms" is solved as a time although the item holds a percentage.
TEST_F(TimingEditorCpuTest, APercentageOfTheMainTimingIsSolvedAsTyped) {
    ASSERT_NE(duty, nullptr);
    period->setText("1 ms");
    duty->setText("50 %");
    (void)project.ChooseTimingSpeedMode();
    const std::string us{MicroSeconds};
    bool ran = false;
    const TScriptedTimingEditor editor(view, davez, [&](TTimingEditorPresenter& p) {
        ran = true;
        EXPECT_EQ(view.texts[TTimingControl::SelUnit], "%");
        EXPECT_EQ(view.closest, "~Closest values:~ 500" + us + "; ");
        EXPECT_EQ(view.texts[TTimingControl::SetValueH], "0.500 ms");
        EXPECT_EQ(view.texts[TTimingControl::AdjErrH], "0%");
        // 250 us lies between two counts of 4 us.
        p.ReqValueChanged("25");
        EXPECT_EQ(view.closest, "~Closest values:~ 248" + us + ", 252" + us + "; ");
        EXPECT_EQ(view.texts[TTimingControl::SetValueH], "0.252 ms");
        EXPECT_EQ(view.texts[TTimingControl::AdjErrH], "0.794%");
        EXPECT_EQ(view.texts[TTimingControl::ErrorMessage], "");
        const auto ms = std::find(view.units.begin(), view.units.end(), "ms");
        ASSERT_NE(ms, view.units.end());
        p.UnitClicked(static_cast<int>(ms - view.units.begin()));
        p.ReqValueChanged("0.25");
        EXPECT_EQ(view.closest, "~Closest values:~ 248" + us + ", 252" + us + "; ");
        EXPECT_EQ(view.texts[TTimingControl::SetValueH], "0.252 ms");
        EXPECT_EQ(view.texts[TTimingControl::ErrorMessage], "");
        p.ReqValueChanged("0.1");
        EXPECT_EQ(view.texts[TTimingControl::SetValueH], "0.100 ms");
    });
    EXPECT_EQ(duty->action(nullptr, 4, 0, 0), 8);
    EXPECT_TRUE(ran);
    EXPECT_EQ(duty->Timing().InitValue, "50 %");
}

// The interval setting needs a compiler that supports it; without a compiler it is offered.
TEST_F(TimingEditorCpuTest, IntervalOnlyWhereTheCompilerSupportsIt) {
    ASSERT_NE(timesOnly, nullptr);
    TCompilerDesc compiler;
    for (const bool supports : {true, false}) {
        SCOPED_TRACE(supports);
        compiler.SupportsInterval = supports;
        env.Status().Compiler = &compiler;
        TTimingEditorPresenter p(view, ArgsOf(*timesOnly), davez, true);
        p.Open();
        EXPECT_EQ(view.runtimeItems.size(), supports ? 3U : 2U);
    }
    env.Status().Compiler = nullptr;
}

// A baud rate: the rate reached with its error in percent, the rates around the request, and a
// pick from the bare rates of the drop-down keeps the unit.
TEST_F(TimingEditorCpuTest, BaudRateShowsTheRateReachedAndTheRatesAround) {
    TTmngItem* const baud = AddBaudItem();
    ASSERT_NE(baud, nullptr);
    TTimingEditorPresenter p(view, ArgsOf(*baud), davez, true);
    p.Open();
    EXPECT_EQ(view.texts[TTimingControl::SetValueH], "9615.385 baud");
    EXPECT_EQ(view.texts[TTimingControl::SetPrescH], "104");
    EXPECT_EQ(view.texts[TTimingControl::AdjErrH], "0.16%");
    EXPECT_EQ(view.closest, "~Closest values:~ 9524baud, 9615baud; ");
    EXPECT_EQ(view.body, "~Possible in all speed modes:~ 244-1000000 baud;\r\n");
    view.pick = "9615.384615";
    p.PickFromRequested(0, 0);
    EXPECT_EQ(view.texts[TTimingControl::ReqValue], "9615.384615");
    EXPECT_EQ(view.texts[TTimingControl::SelUnit], "baud");
    EXPECT_EQ(view.texts[TTimingControl::AdjErrH], "0%");
}

} // namespace
} // namespace ds::test
