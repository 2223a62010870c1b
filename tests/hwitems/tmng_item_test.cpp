// The timing item: its text language and persistence, its check and timing state, the request it
// builds per speed mode and the solution it reads back, on the sample chip.
#include "hwitems/tmng_item.h"

#include "hwitems/a_d_item.h"
#include "hwitems/cfpi_item.h"
#include "hwitems/cntr_item.h"
#include "hwitems/i_timing_editor.h"
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/prsc_item.h"
#include "hwitems/tmng_fixture.h"

#include "foundation/abstract_storage.h"
#include "foundation/number_conv.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds::test {
namespace {

class TmngItemTest : public TTmngFixture<tCPUUniversal_GDN> {};

TEST_F(TmngItemTest, TheDefinitionSetsKindUnitsAndLinks) {
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->GetTimingType(), TTimingType::tmgPERIOD);
    EXPECT_TRUE(period->UnitTypes().Contains(TUnitType::unitTIME));
    EXPECT_TRUE(period->UnitTypes().Contains(TUnitType::unitFREQ));
    EXPECT_FALSE(period->UnitTypes().Contains(TUnitType::unitTICKS));
    EXPECT_EQ(period->DefaultUnit(), "ms");
    EXPECT_NE(period->Periphery(), nullptr);
    TLines saved;
    period->saveItem(saved);
    const auto has = [&](std::string_view line) {
        return std::find(saved.begin(), saved.end(), line) != saved.end();
    };
    EXPECT_TRUE(has("TimingType=period"));
    EXPECT_TRUE(has("UnitTypes=time,freq,"));
    EXPECT_TRUE(has("Overclocked=No"));
}

// A default unit is kept exactly when the item's unit kinds hold it, percent included; a value
// typed without a unit then takes it.
TEST_F(TmngItemTest, TheDefaultUnitStaysWhenTheUnitKindsHoldIt) {
    struct Row {
        const char* name;
        const char* defaultUnit;
        const char* unitTypes;
        const char* kept;
        const char* typed;
        const char* init;
    };
    const std::vector<Row> rows = {
        {"percent_allowed", "%", "time,percent,", "%", "50", "50 %"},
        {"percent_not_allowed", "%", "time,", "", "50", ""},
        {"time_allowed", "ms", "time,percent,", "ms", "2", "2 ms"},
        {"time_not_allowed", "ms", "percent,", "", "2", ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string type = "Pct" + std::to_string(++n);
        roots.WriteInstalled(
            "Beans/" + type + "/" + type + ".bean",
            "[" + type + "]\nDescription=Percent\nVersion=01.00\nTypesFiles=KS_Common\n" +
                "[Options]\n[Properties]\nPropertyCount=2\n" +
                "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\n" +
                "DefaultValue=Pct\n[Property]\nType=TTmngItem\nName=Share\nSymbol=Share\n" +
                "TimingType=compval\nDefaultUnit=" + row.defaultUnit +
                "\nUnitTypes=" + row.unitTypes +
                "\n[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n" +
                "[_end_]\n");
        catalogue.beans.insert(type);
        TBean* const pct = AddEnabled(type, "Pct");
        ASSERT_NE(pct, nullptr);
        TTmngItem* const share = Timing(pct, "Share");
        ASSERT_NE(share, nullptr);
        EXPECT_EQ(share->DefaultUnit(), row.kept);
        share->setText(row.typed);
        EXPECT_EQ(share->Timing().InitValue, row.init);
    }
}

TEST(TmngItemNames, SixteenTimingTypesWithTheirFileAndMacroNames) {
    EXPECT_EQ(TimingTypeFileName(TTimingType::tmgCAPTURE), "capture");
    EXPECT_EQ(TimingTypeMacroName(TTimingType::tmgCAPTURE), "CATPURE");
    EXPECT_EQ(TimingTypeMacroName(TTimingType::tmgUNIVERSAL_incl0), "UNVERSAL_incl0");
    EXPECT_EQ(TimingTypeFileName(TTimingType::tmgCMPVAL_full), "compval_full");
    EXPECT_EQ(TimingTypeFileName(TTimingType::tmgCMPVAL_incl0), "compval_0");
    EXPECT_EQ(TimingTypeMacroName(TTimingType::tmgCMPVAL_NoHiLIMIT_COMPACT),
              "COMPARE_VALUE_NoHiLIMIT_COMPACT");
    EXPECT_EQ(TimingInfoFileName(TTimingInfo::tmgiPWM_PPG), "PWM");
}

struct TTextRow {
    std::string name;
    std::vector<std::string> edits;
    std::string init;
    std::vector<std::string> list;
    int runtime;
    bool beep;
};

TEST_F(TmngItemTest, TextLanguage) {
    ASSERT_NE(period, nullptr);
    const std::vector<TTextRow> rows = {
        {"plain_value", {"10 ms"}, "10 ms", {}, 0, false},
        {"value_without_blank", {"10ms"}, "10 ms", {}, 0, false},
        {"init_selector", {"init value: 3 ms"}, "3 ms", {}, 0, false},
        {"mode_zero_is_init", {"mode 0: 5 ms"}, "5 ms", {}, 0, false},
        {"mode_sixteen_refused", {"1 ms", "mode 16: 5 ms"}, "1 ms", {}, 0, true},
        {"mode_without_colon_clears_init", {"1 ms", "mode 2"}, "", {}, 0, false},
        {"list_values",
         {"1 ms", "mode 1: 2 ms", "mode 2: 3 ms"},
         "1 ms",
         {"2 ms", "3 ms"},
         0,
         false},
        {"mode_deletion",
         {"1 ms", "mode 1: 2 ms", "mode 2: 3 ms", "mode 1:"},
         "1 ms",
         {"3 ms"},
         0,
         false},
        {"mode_five_appends",
         {"1 ms", "mode 1: 2 ms", "mode 2: 3 ms", "mode 5: 7 ms"},
         "1 ms",
         {"2 ms", "3 ms", "7 ms"},
         0,
         false},
        {"duplicate_beeps", {"1 ms", "mode 1: 2 ms", "mode 2: 2 ms"}, "1 ms", {"2 ms"}, 0, true},
        {"init_in_list_beeps", {"1 ms", "mode 1: 1 ms"}, "1 ms", {}, 0, true},
        {"rts_list_clears_init_in_list",
         {"1 ms", "mode 1: 2 ms", "RTS: list", "mode 0: 4 ms", "RTS: none", "2 ms", "RTS: list"},
         "",
         {"2 ms"},
         2,
         false},
        {"rts_list0_empties", {"1 ms", "mode 1: 2 ms", "RTS: list0"}, "1 ms", {}, 2, false},
        {"rts_limits", {"RTS: limits"}, "", {}, 1, false},
        {"unknown_rts_word_beeps", {"RTS: often"}, "", {}, 0, true},
        {"parse_error_beeps", {"1 ms", "fast"}, "1 ms", {}, 0, true},
        {"several_parts",
         {"1 ms; mode 1: 2 ms; mode 2: 3 ms; mode 1:"},
         "1 ms",
         {"3 ms"},
         0,
         false},
        // Exactly the marked values go, whatever the first deletion moved into their place.
        {"two_deletions_in_one_edit",
         {"1 ms", "mode 1: 2 ms", "mode 2: 3 ms", "mode 3: 4 ms", "mode 1:; mode 2:"},
         "1 ms",
         {"4 ms"},
         0,
         false},
    };
    for (const TTextRow& row : rows) {
        SCOPED_TRACE(row.name);
        period->Timing() = TTotalTiming{};
        period->SetTimingType(TTimingType::tmgPERIOD);
        TakeBeep();
        for (const std::string& edit : row.edits) {
            period->setText(edit);
        }
        EXPECT_EQ(period->Timing().InitValue, row.init);
        EXPECT_EQ(period->getText(), row.init);
        EXPECT_EQ(
            std::vector<std::string>(period->Timing().List.begin(), period->Timing().List.end()),
            row.list);
        EXPECT_EQ(period->Timing().RuntimeSetting, row.runtime);
        EXPECT_EQ(TakeBeep(), row.beep);
    }
}

TEST_F(TmngItemTest, PrecisionInPercentOrInTheUnitOfTheValue) {
    ASSERT_NE(period, nullptr);
    period->setText("10 ms");
    period->setText("prec 2 %");
    EXPECT_EQ(period->Timing().Precision, "2");
    EXPECT_TRUE(period->Timing().PrecInProc);
    period->setText("prec 2 us");
    EXPECT_EQ(period->Timing().Precision, "2");
    EXPECT_FALSE(period->Timing().PrecInProc);
    period->setText("low limit=8 ms");
    period->setText("high 12 ms");
    EXPECT_EQ(period->Timing().LowLimit, "8 ms");
    EXPECT_EQ(period->Timing().HighLimit, "12 ms");
}

TEST_F(TmngItemTest, AnEditLeavesTheChangedState) {
    ASSERT_NE(period, nullptr);
    // An edit is a change of the item itself, which checks it at once.
    period->setText("1 ms");
    EXPECT_EQ(period->State(), TTmngState::ToSet) << period->errorText();
    period->StoreTimingRequest(0, TTimingRequest{});
    EXPECT_EQ(period->State(), TTmngState::Set);
    period->check();
    EXPECT_EQ(period->State(), TTmngState::Set);
    period->setText("2 ms");
    EXPECT_EQ(period->State(), TTmngState::ToSet);
    period->setError("Late failure");
    EXPECT_EQ(period->State(), TTmngState::ToSet);
}

// A frequency stored before the definition stopped accepting frequencies keeps its period.
TEST_F(TmngItemTest, LoadedFrequencyOfATimesOnlyItemBecomesItsPeriod) {
    ASSERT_NE(timesOnly, nullptr);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"2 kHz", "0.5 ms"}, {"1 Hz", "1000 ms"}, {"4 MHz", "0.00025 ms"}, {"3 ms", "3 ms"}};
    for (const auto& [stored, expected] : rows) {
        SCOPED_TRACE(stored);
        TLines lines = {"RuntimeSetting=0", "InitValue=" + stored, "Precision=5",
                        "PrecInProc=yes",   "LowLimit=",           "HighLimit="};
        int cursor = 0;
        timesOnly->loadState(lines, cursor);
        EXPECT_EQ(timesOnly->Timing().InitValue, expected);
        EXPECT_EQ(timesOnly->getText(), expected);
    }
}

// A stored value the item no longer takes as typed is kept as it was saved, and the next save
// writes it again: a unit the definition has since left out, or a value that is also in the list.
TEST_F(TmngItemTest, ALoadedValueTheItemNoLongerTakesIsKept) {
    ASSERT_NE(timesOnly, nullptr);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"100 ticks", "RuntimeSetting=0"}, {"5 ms", "RuntimeSetting=2"}};
    for (const auto& [stored, setting] : rows) {
        SCOPED_TRACE(stored);
        TLines lines = {setting,          "InitValue=" + stored, "Precision=5",
                        "PrecInProc=yes", "LowLimit=",           "HighLimit=",
                        "List=2",         "Line=5 ms",           "Line=7 ms"};
        int cursor = 0;
        timesOnly->loadState(lines, cursor);
        EXPECT_EQ(timesOnly->Timing().InitValue, stored);
        EXPECT_EQ(timesOnly->getText().substr(0, stored.size()), stored);
        TLines saved;
        timesOnly->saveState(saved);
        EXPECT_NE(std::find(saved.begin(), saved.end(), "InitValue=" + stored), saved.end());
    }
}

// A stored run-time setting the item cannot keep reads as a fixed value: the period stored with
// it stays, and the one message names the setting's line of the project file.
TEST_F(TmngItemTest, AStoredSettingItCannotKeepKeepsThePeriod) {
    ASSERT_NE(period, nullptr);
    const TLines lines = {"List=Property",  "[ItemState]", "ItemSymbol=Period", "RuntimeSetting=7",
                          "InitValue=2 ms", "Precision=5", "PrecInProc=Yes",    "LowLimit=",
                          "HighLimit=",     "List=0",      "UnitText=ms",       "[Next]"};
    int cursor = 0;
    bean->PropertyList()->LoadState(lines, cursor, "Motor.ks");
    EXPECT_EQ(period->Timing().RuntimeSetting, TTotalTiming::FixedValue);
    EXPECT_EQ(period->Timing().InitValue, "2 ms");
    EXPECT_EQ(period->getText(), "2 ms");
    // The beans' own errors stay listed beside it.
    std::vector<std::string> fileEntries = env.Reported();
    std::erase_if(fileEntries, [](const std::string& e) { return !e.starts_with("Motor.ks: "); });
    EXPECT_EQ(fileEntries, std::vector<std::string>{
                               "Motor.ks: ERROR: at line 4: Invalid RuntimeSetting value 7"});
    EXPECT_EQ(lines[static_cast<std::size_t>(cursor)], "[Next]");
}

TEST_F(TmngItemTest, TheCheckNamesTheFirstMissingPart) {
    ASSERT_NE(period, nullptr);
    period->check();
    EXPECT_EQ(period->errorText(), "Unassigned timing");
    period->setText("1 ms");
    period->setText("RTS: limits");
    period->check();
    EXPECT_EQ(period->errorText(), "Unassigned low limit");
    period->setText("RTS: list");
    period->check();
    EXPECT_EQ(period->errorText(), "List has only one initialization item");
}

// A list from a file may be longer than the text language allows: it is kept, and the item
// builds no request the record could not hold.
TEST_F(TmngItemTest, AListLongerThanFifteenIsKeptButRefused) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    for (int i = 1; i <= 15; ++i) {
        period->setText("mode " + std::to_string(i) + ": " + std::to_string(i + 1) + " ms");
    }
    EXPECT_EQ(period->Timing().List.size(), 15U);
    TakeBeep();
    period->Timing().List.push_back("99 ms");
    period->setText("RTS: list");
    period->check();
    EXPECT_EQ(period->errorText(), TTmngItem::TooManyListValues);
    TLines saved;
    period->saveState(saved);
    const std::string joined = [&] {
        std::string all;
        for (const std::string& line : saved) {
            all += line + "\n";
        }
        return all;
    }();
    EXPECT_NE(joined.find("99 ms"), std::string::npos);
    // The request never reads past its places.
    TTimingRequest request;
    std::string message;
    period->setTiming();
    EXPECT_LE(period->Request(0).RequirementCount, TimingRequirementPlaces);
    (void)request;
    (void)message;
}

struct TIndexRow {
    std::string name;
    std::uint8_t kind;
    std::string message;
    std::string expected;
};

TEST_F(TmngItemTest, ValueIndexesInMessagesBecomeWords) {
    ASSERT_NE(period, nullptr);
    const std::vector<TIndexRow> rows = {
        {"interval", 3, "Error in value [2,3]", "Error in value low limit, high limit"},
        {"list", 2, "Error in value [2,3]", "Error in value value in mode 1, value in mode 2"},
        {"init", 2, "Error [1] here", "Error initialization value here"},
        {"letter_stays", 2, "Error [a]", "Error [a]"},
        {"unclosed_stays", 2, "Error [1", "Error [1"},
    };
    for (const TIndexRow& row : rows) {
        SCOPED_TRACE(row.name);
        period->Request(0).TimingMode = row.kind;
        period->setError(row.message);
        EXPECT_EQ(period->errorText(), row.expected);
    }
}

TEST_F(TmngItemTest, RealClassReplacesTheStandInByName) {
    const auto made = CreateItemByClassName("TTmngItem", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<const TTmngItem*>(made.get()), nullptr);
    EXPECT_EQ(made->className(), "TTmngItem");
}

TEST_F(TmngItemTest, OneMillisecondOnATimerChannel) {
    ASSERT_NE(period, nullptr);
    ASSERT_EQ(period->PeripheralText(), "TC0_OCA");
    period->setText("1 ms");
    ASSERT_EQ(period->State(), TTmngState::ToSet) << period->errorText();
    period->setTiming();
    const TTimingRequest& request = period->Request(0);
    const TExtended clock = davez->GetClock();
    ASSERT_NEAR(static_cast<double>(clock), 16, 1e-9);
    EXPECT_EQ(request.TimingMode, 2);
    EXPECT_EQ(request.RequirementCount, 1);
    EXPECT_NEAR(static_cast<double>(request.At(1).Wanted), 1000 * clock, 1e-6);
    EXPECT_NEAR(static_cast<double>(request.At(1).Low), 950 * clock, 1e-6);
    EXPECT_NEAR(static_cast<double>(request.At(1).High), 1050 * clock, 1e-6);
    EXPECT_NEAR(static_cast<double>(period->PrecisionTicks(0)), 50 * clock, 1e-6);
    EXPECT_EQ(period->State(), TTmngState::Set);
    (void)davez->TimingBuild();
    EXPECT_TRUE(period->checkTiming(false)) << period->errorText();
    EXPECT_EQ(period->State(), TTmngState::Solved);
    EXPECT_NEAR(static_cast<double>(request.At(1).Achieved), 16000, 1e-6);
    EXPECT_EQ(request.At(1).Prescaler, 64);
    EXPECT_NEAR(static_cast<double>(period->TicksPerCount(0)), 64, 1e-9);
    EXPECT_NEAR(static_cast<double>(period->getTotalTicks(0)), 16000, 1e-6);
}

std::string Packed(const std::vector<std::string>& items) {
    std::string text = "\x01";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : "\x03") + items[i];
    }
    return text + "\x02";
}

// The whole cycle on the sample chip: the project sets, solves and reads back the request, and
// the item's symbols give the templates the period and the prescaler of each speed mode.
TEST_F(TmngItemTest, OneMillisecondGivesItsTicksAndPrescalerSymbols) {
    ASSERT_NE(period, nullptr);
    period->setSymbol("_Period");
    period->setText("1 ms");
    const bool chosen = project.ChooseTimingSpeedMode();
    EXPECT_TRUE(chosen);
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    bean->SelectSymbolLists();
    period->makeDefines();
    EXPECT_EQ(mp.SymbolValue("InitPeriod_ticks"), Packed({"16000", "undef", "undef"}));
    EXPECT_EQ(mp.SymbolValue("InitPrescaler"), Packed({"64", "undef", "undef"}));
    EXPECT_EQ(mp.SymbolValue("TotalPrescaler"), Packed({"64", "undef", "undef"}));
    EXPECT_EQ(mp.SymbolValue("CompareValue"), Packed({"250", "undef", "undef"}));
    EXPECT_EQ(mp.SymbolValue("InitPrescaler_Same"), "yes");
    EXPECT_EQ(mp.SymbolValue("PeriodH_10ms"), "0");
}

// A compact compare value records no prescaler of its own, so its prescaler never differs
// between the modes; its count does only where the modes' counts differ.
TEST_F(TmngItemTest, ACompactCompareValueKeepsOnePrescalerAcrossTheModes) {
    ASSERT_NE(duty, nullptr);
    period->setText("1 ms");
    duty->SetTimingType(TTimingType::tmgCMPVAL_full_COMPACT);
    duty->setText("0.25 ms");
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(duty->State(), TTmngState::Solved) << duty->errorText();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    bean->SelectSymbolLists();
    duty->makeDefines();
    EXPECT_EQ(mp.SymbolValue("DutyInitPrescaler_Same"), "yes");
    EXPECT_EQ(mp.SymbolValue("DutyCompareValue_Same"), "yes");
    EXPECT_EQ(mp.SymbolValue("DutyInitPeriod0_reqprc"), Packed({"0.25", "undef", "undef"}));
}

// Without a main period there is no fraction to give, in an active mode as in the others, so
// the list keeps one entry per mode.
TEST_F(TmngItemTest, ACompareValueWithoutMainPeriodHasNoRequestedFraction) {
    ASSERT_NE(duty, nullptr);
    period->setText("1 ms");
    duty->SetTimingType(TTimingType::tmgCOMPARE_VALUE);
    duty->setText("0.25 ms");
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(duty->State(), TTmngState::Solved) << duty->errorText();
    duty->SetMainTiming(nullptr);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    bean->SelectSymbolLists();
    duty->makeDefines();
    EXPECT_EQ(mp.SymbolValue("DutyInitPeriod0_reqprc"), Packed({"undef", "undef", "undef"}));
    duty->SetMainTiming(period);
}

struct TInternRow {
    std::string name;
    std::string prescaler;
    bool defined;
};

// A timer of the chip selected as the named prescaler gets the chosen prescaler as its compare
// value; a number, or a named device that is no timer, defines no such symbol.
TEST_F(TmngItemTest, InternCompareOnlyForATimerSelectedAsPrescaler) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    ASSERT_TRUE(project.ChooseTimingSpeedMode());
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    TInspList list(&env.Status());
    auto made = std::make_unique<TPrscItem>(&list);
    TPrscItem* const presc = made.get();
    list.Add(std::move(made));
    period->SetPrescalerValue(presc);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    const std::vector<TInternRow> rows = {
        {"timer_as_prescaler", "TC2_OCA", true},
        {"counter_without_timer_feature", "TC2", false},
        {"prescaler_value", "64", false},
        {"automatic_choice", std::string(TPrscItem::AutoSelectedText), false},
    };
    for (const TInternRow& row : rows) {
        SCOPED_TRACE(row.name);
        presc->setText(row.prescaler);
        ASSERT_EQ(period->State(), TTmngState::Solved);
        bean->ClearSymbols();
        period->makeDefines();
        EXPECT_EQ(mp.SymbolValue("PeriodInternCompare"),
                  row.defined ? std::optional<std::string>(Packed({"64", "undef", "undef"}))
                              : std::nullopt);
        EXPECT_EQ(mp.SymbolValue("PeriodInitPrescaler"), Packed({"64", "undef", "undef"}));
    }
    period->SetPrescalerValue(nullptr);
}

// The CPU's report of the failed device reaches the bean that took the channel, and the item
// shows it with the value index read as words.
TEST_F(TmngItemTest, OneSecondFailsOnTheTimerChannel) {
    ASSERT_NE(period, nullptr);
    period->setText("1 sec");
    EXPECT_FALSE(project.ChooseTimingSpeedMode());
    EXPECT_EQ(period->State(), TTmngState::Failed);
    EXPECT_TRUE(period->hasError());
    const std::string text = period->errorText();
    EXPECT_EQ(text.find("Timing settings failed"), 0U) << text;
    EXPECT_NE(text.find("initialization value"), std::string::npos) << text;
    EXPECT_EQ(text.find('['), std::string::npos) << text;
}

// Showing the error states of the beans shows the achieved values again.
TEST_F(TmngItemTest, ErrorStatesShowTheAdjustedValues) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    ASSERT_TRUE(project.ChooseTimingSpeedMode());
    const std::string shown = period->errorText();
    ASSERT_FALSE(shown.empty());
    period->showStatusText("");
    project.UpdateBeanErrorStates(nullptr, false, false);
    EXPECT_EQ(period->errorText(), shown);
}

// Sending the requests again, as before one request is tried against all others.
TEST_F(TmngItemTest, ResubmittedRequestsAreSetAgain) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    ASSERT_TRUE(project.ChooseTimingSpeedMode());
    period->clearTmgError();
    ASSERT_EQ(period->State(), TTmngState::ToSet);
    project.ResubmitBeanTimings();
    EXPECT_EQ(period->State(), TTmngState::Set);
    EXPECT_EQ(bean->ErrorFlags() & TBeanError::Timing, 0);
}

struct TDutyRow {
    std::string name;
    TTimingType type;
    std::string value;
    std::int64_t count;
    std::string error;
};

// The main period is 1 ms: 250 counts of 64 ticks.
TEST_F(TmngItemTest, CompareValuesFromTheMainPeriod) {
    ASSERT_NE(duty, nullptr);
    ASSERT_EQ(duty->MainTiming(), period);
    period->setText("1 ms");
    const std::vector<TDutyRow> rows = {
        {"half", TTimingType::tmgCMPVAL_full, "50 %", 125, ""},
        {"full_period", TTimingType::tmgCMPVAL_full, "100 %", 250, ""},
        {"plain_stops_below", TTimingType::tmgCOMPARE_VALUE, "100 %", 249, ""},
        {"time", TTimingType::tmgCOMPARE_VALUE, "0.5 ms", 125, ""},
        {"zero_refused", TTimingType::tmgCOMPARE_VALUE, "0 ms", 0,
         "Error in initialization value, non zero expected"},
        {"zero_taken", TTimingType::tmgCMPVAL_incl0, "0 ms", 0, ""},
        {"longer_than_period", TTimingType::tmgCOMPARE_VALUE, "2 ms", 0,
         "Initialization pulse width is longer than output period"},
    };
    for (const TDutyRow& row : rows) {
        SCOPED_TRACE(row.name);
        duty->SetTimingType(row.type);
        duty->setText(row.value);
        (void)project.ChooseTimingSpeedMode();
        ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
        if (!row.error.empty()) {
            EXPECT_EQ(duty->errorText(), row.error);
            EXPECT_EQ(duty->State(), TTmngState::Failed);
            continue;
        }
        EXPECT_EQ(duty->State(), TTmngState::Solved) << duty->errorText();
        EXPECT_EQ(duty->Request(0).At(1).Count, row.count);
        EXPECT_NEAR(static_cast<double>(duty->Request(0).At(1).Achieved), 64.0 * row.count, 1e-6);
    }
}

// A compare channel on an 8-bit counter, whatever device it names.
class TEightBitChannel final : public TCfpiItem {
public:
    TEightBitChannel() : TCfpiItem(nullptr) {}
    [[nodiscard]] std::uint64_t GetCounterMask() const override { return 255; }
};

// A full-period compare value on a 256-count period: the register of an 8-bit counter takes 0,
// a peripheral that is no compare channel keeps the count.
TEST_F(TmngItemTest, CompareValueSymbolIsMaskedWithTheChannelsCounter) {
    ASSERT_NE(duty, nullptr);
    period->setText("1.024 ms");
    duty->SetTimingType(TTimingType::tmgCMPVAL_full);
    duty->setText("100 %");
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(duty->State(), TTmngState::Solved) << duty->errorText();
    ASSERT_EQ(duty->Request(0).At(1).Count, 256);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    bean->SelectSymbolLists();
    duty->makeDefines();
    EXPECT_EQ(mp.SymbolValue("DutyCompareValue"), Packed({"256", "undef", "undef"}));
    TEightBitChannel channel;
    TPrphItem* const linked = duty->Periphery();
    duty->SetPeriphery(&channel);
    duty->setSymbol("Pwm");
    duty->makeDefines();
    duty->SetPeriphery(linked);
    EXPECT_EQ(mp.SymbolValue("PwmCompareValue"), Packed({"0", "undef", "undef"}));
}

struct TMainRow {
    std::string name;
    TTimingType type;
    std::int64_t period;
};

// The main period is 1 ms: 16000 ticks, prescaler 64; no prescaler item is linked.
TEST_F(TmngItemTest, MainTimingValuesOfACompareItem) {
    ASSERT_NE(duty, nullptr);
    const TMainTimingValues unsolved = duty->GetMainTimingValues();
    EXPECT_EQ(unsolved.MainPrescaler[0], -1);
    EXPECT_EQ(unsolved.MainPeriod[0], 0);
    EXPECT_EQ(unsolved.InternalPrescaler[0], -1);
    EXPECT_EQ(unsolved.InternalCompare[0], 0);
    period->setText("1 ms");
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    const std::vector<TMainRow> rows = {
        {"last_count", TTimingType::tmgCOMPARE_VALUE, 15999},
        {"full_period", TTimingType::tmgCMPVAL_full, 16000},
        {"full_period_compact", TTimingType::tmgCMPVAL_full_COMPACT, 16000},
        {"no_high_limit", TTimingType::tmgCMPVAL_NoHiLIMIT, 0},
        {"no_high_limit_compact", TTimingType::tmgCMPVAL_NoHiLIMIT_COMPACT, 0},
    };
    for (const TMainRow& row : rows) {
        SCOPED_TRACE(row.name);
        duty->SetTimingType(row.type);
        const TMainTimingValues values = duty->GetMainTimingValues();
        EXPECT_EQ(values.MainPrescaler[0], 64);
        EXPECT_EQ(values.MainPeriod[0], row.period);
        EXPECT_EQ(values.InternalPrescaler[0], -1);
        EXPECT_EQ(values.InternalCompare[0], 0);
    }
}

// The achieved baud rate of the high speed mode from the channel's divisor; the data-driven model
// divides no baud-rate prescaler, so no prescaler parts are defined.
TEST_F(TmngItemTest, BaudRateOfASerialChannelWithoutPrescalerParts) {
    TTmngItem* const baud = AddBaudItem();
    ASSERT_NE(baud, nullptr);
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(baud->State(), TTmngState::Solved) << baud->errorText();
    const TExtended ticks = baud->Request(0).At(1).Achieved;
    ASSERT_GT(ticks, 0);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    baudBean->SelectSymbolLists();
    baud->makeDefines();
    const int divisor = baud->getTimeDivisor();
    EXPECT_EQ(mp.SymbolValue("SciBaudRate"),
              std::to_string(std::lround(16e6 / (divisor * static_cast<double>(ticks)))));
    EXPECT_FALSE(mp.IsDefined("SciInitPrsPart1"));
    EXPECT_FALSE(mp.IsDefined("SciInitPrsPart2"));
}

struct TRequestRow {
    std::string name;
    std::vector<std::string> edits;
    std::uint8_t kind;
    int count;
    // Wanted ticks of values 1 to count (16 ticks a microsecond).
    std::vector<double> wanted;
    std::string error;
};

TEST_F(TmngItemTest, RequestsPerRuntimeSetting) {
    ASSERT_NE(period, nullptr);
    const std::vector<TRequestRow> rows = {
        {"fixed", {"1 ms"}, 2, 1, {16000}, ""},
        {"interval_in_khz_swapped",
         {"2 ms", "RTS: limits", "low 2 kHz", "high 1 kHz", "init 1.5 kHz"},
         3,
         3,
         {10666.667, 8000, 16000},
         ""},
        {"init_out_of_interval",
         {"RTS: limits", "low 1 ms", "high 2 ms", "init 3 ms"},
         3,
         3,
         {48000, 16000, 32000},
         "Error in initialization value, out of specified interval"},
        {"list_of_three",
         {"1 ms", "mode 1: 2 ms", "mode 2: 3 ms", "mode 3: 4 ms", "RTS: list"},
         2,
         4,
         {16000, 32000, 48000, 64000},
         ""},
        {"precision_in_time", {"1 ms", "prec 0.1 ms"}, 2, 1, {16000}, ""},
    };
    for (const TRequestRow& row : rows) {
        SCOPED_TRACE(row.name);
        period->Timing() = TTotalTiming{};
        period->SetTimingType(TTimingType::tmgCOMPACT_PERIOD);
        for (const std::string& edit : row.edits) {
            period->setText(edit);
        }
        period->clearTmgError();
        period->setTiming();
        const TTimingRequest& request = period->Request(0);
        EXPECT_EQ(request.TimingMode, row.kind);
        EXPECT_EQ(request.RequirementCount, row.count);
        if (row.error.empty()) {
            EXPECT_EQ(period->State(), TTmngState::Set) << period->errorText();
            for (std::size_t k = 0; k < row.wanted.size(); ++k) {
                EXPECT_NEAR(static_cast<double>(request.At(static_cast<int>(k) + 1).Wanted),
                            row.wanted[k], 1e-2)
                    << k + 1;
            }
            continue;
        }
        EXPECT_EQ(period->State(), TTmngState::Failed);
        EXPECT_EQ(period->errorText(), row.error);
        EXPECT_EQ(period->PendingError(), row.error);
    }
}

// A run-time interval on the timer channel: the record carries the precision in ticks, which the
// channel's solver takes as the coarsest counter step it may use, and the item shows the range.
TEST_F(TmngItemTest, AnIntervalSolvesAndShowsItsRange) {
    ASSERT_NE(period, nullptr);
    period->SetTimingType(TTimingType::tmgCOMPACT_PERIOD);
    period->setText("1 ms");
    period->setText("low: 0.5 ms; high: 2 ms; RTS: limits");
    ASSERT_EQ(period->Timing().RuntimeSetting, 1);
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    const TTimingRequest& request = period->Request(0);
    EXPECT_EQ(request.TimingMode, 3);
    // 5 % of the low limit, the last value the precision was taken of.
    EXPECT_NEAR(static_cast<double>(request.Resolution), 400, 1e-6);
    EXPECT_NEAR(static_cast<double>(period->PrecisionTicks(0)), 400, 1e-6);
    EXPECT_EQ(request.At(1).Prescaler, 256);
    EXPECT_NEAR(static_cast<double>(request.At(1).Achieved), 15872, 1e-6);
    EXPECT_NEAR(static_cast<double>(request.At(2).Achieved), 7936, 1e-6);
    EXPECT_NEAR(static_cast<double>(request.At(3).Achieved), 32000, 1e-6);
    EXPECT_EQ(period->errorText(), "0.992 ms; Interval: 0.496 ms to 2 ms");
    // A list keeps no precision ticks.
    period->setText("RTS: none");
    period->setText("mode 1: 2 ms; RTS: list");
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    EXPECT_EQ(period->Request(0).Resolution, 0);
}

// A bean that takes part in the low speed mode only: its list shows the values of that mode.
TEST_F(TmngItemTest, AListShownInLowSpeedCountsThatModesValues) {
    std::string description(TimedDescription);
    ReplaceOnce(description, "[Timed]", "[Slow]");
    ReplaceOnce(description, "PropertyCount=5\n",
                "PropertyCount=7\n[Property]\nType=TSpeedItem\nName=High speed mode\n"
                "Symbol=HighSpeed\nDefaultValue=No\n[Property]\nType=TSpeedItem\n"
                "Name=Low speed mode\nSymbol=LowSpeed\nDefaultValue=Yes\n");
    roots.WriteInstalled("Beans/Slow/Slow.bean", description);
    catalogue.beans.insert("Slow");
    auto* const lowSpeed = dynamic_cast<TBoolGrupItem*>(davez->FindCpuItem("LowSpeed"));
    ASSERT_NE(lowSpeed, nullptr);
    lowSpeed->setValue(true);
    davez->SetSpeedClockText(TSpeedMode::Low, "Main clock frequency / 8");
    bean->SetEnabled(false);
    TBean* const slow = AddEnabled("Slow", "Sl");
    ASSERT_NE(slow, nullptr);
    Item(slow, "Channel").RequiredFeatures() = Features("TIMER");
    Item(slow, "Channel").ForbiddenFeatures() = Features("ISPIN TCOUNTER");
    Item(slow, "Channel").setText("TC0_OCA");
    ASSERT_FALSE(slow->IsActiveInSpeedMode(0));
    ASSERT_TRUE(slow->IsActiveInSpeedMode(1));
    TTmngItem* const list = Timing(slow, "Period");
    ASSERT_NE(list, nullptr);
    list->SetTimingType(TTimingType::tmgCOMPACT_PERIOD);
    list->setText("8 ms; mode 1: 16 ms; mode 2: 24 ms; RTS: list");
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << list->errorText();
    ASSERT_EQ(list->State(), TTmngState::Solved) << list->errorText();
    ASSERT_EQ(list->Request(1).RequirementCount, 3);
    EXPECT_EQ(list->errorText(), "8 ms; 3 values in list");
}

// The inspector's view level decides whether the achieved values of every speed mode are
// listed with their names or only the high speed mode's value.
TEST_F(TmngItemTest, TheExpertViewListsEverySpeedModeByName) {
    ASSERT_NE(period, nullptr);
    auto* const lowSpeed = dynamic_cast<TBoolGrupItem*>(davez->FindCpuItem("LowSpeed"));
    ASSERT_NE(lowSpeed, nullptr);
    lowSpeed->setValue(true);
    ASSERT_TRUE(bean->IsActiveInSpeedMode(0));
    ASSERT_TRUE(bean->IsActiveInSpeedMode(1));
    period->setText("1 ms");
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    struct TLevelBack {
        int level = InspectorDisplayLevel();
        ~TLevelBack() { SetInspectorDisplayLevel(level); }
    } back;
    SetInspectorDisplayLevel(static_cast<int>(TItemLevel::itlEXPERT));
    period->showAdjustedTiming();
    const std::string expert = period->errorText();
    const std::size_t low = expert.find("; low: ");
    ASSERT_EQ(expert.rfind("high: ", 0), 0U) << expert;
    ASSERT_NE(low, std::string::npos) << expert;
    SetInspectorDisplayLevel(static_cast<int>(TItemLevel::itlADVANCED));
    period->showAdjustedTiming();
    EXPECT_EQ(period->errorText(), expert.substr(6, low - 6));
}

// A CPU clock the test sets once the timing is solved.
class TSetClockCpu final : public tCPUUniversal_GDN {
public:
    TSetClockCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    [[nodiscard]] double GetClock() const override {
        return clock.value_or(tCPUUniversal_GDN::GetClock());
    }
    std::optional<double> clock;
};

class SetClockTmngTest : public TTmngFixture<TSetClockCpu> {};

// The period in units of 10 ms counts CPU ticks of the clock as it is; only a clock too small
// to divide by stands in as 1 Hz.
TEST_F(SetClockTmngTest, APeriodInTenMillisecondUnitsUsesTheClockAsItIs) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    ASSERT_TRUE(project.ChooseTimingSpeedMode());
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    ASSERT_EQ(period->Request(0).At(1).Achieved, 16000);
    struct Row {
        const char* name;
        std::optional<double> clock; // MHz
        const char* high;
    };
    const std::vector<Row> rows = {
        {"chip_clock", std::nullopt, "0"},
        {"half_a_hertz", 5e-7, "3200000"},
        {"below_a_nanohertz", 1e-10, "1600000"},
    };
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        davez->clock = row.clock;
        bean->SelectSymbolLists();
        bean->ClearSymbols();
        period->makeDefines();
        EXPECT_EQ(mp.SymbolValue("PeriodPeriodH_10ms"), row.high);
    }
    davez->clock.reset();
}

// A crystal of twice the CPU clock: every CPU tick is two crystal ticks.
class TXtalTwiceCpu final : public tCPUUniversal_GDN {
public:
    TXtalTwiceCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    [[nodiscard]] double GetXtal() const override { return 2 * GetClock(); }
};

class XtalTwiceTmngTest : public TTmngFixture<TXtalTwiceCpu> {};

// The interval's tick symbols count crystal ticks; its counts are the mode's counter steps
// whatever the ratio of crystal to CPU clock.
TEST_F(XtalTwiceTmngTest, AnIntervalCountsItsCounterStepsAndItsTicksInCrystalTicks) {
    ASSERT_NE(period, nullptr);
    ASSERT_NEAR(static_cast<double>(davez->GetXtalToClockRatio()), 2, 1e-9);
    period->SetTimingType(TTimingType::tmgCOMPACT_PERIOD);
    period->setText("1 ms; low: 0.5 ms; high: 2 ms; RTS: limits");
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    const TTimingRequest& request = period->Request(0);
    const TExtended steps = period->TicksPerCount(0);
    ASSERT_GT(steps, 0);
    bean->SelectSymbolLists();
    period->makeDefines();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    const auto counts = [&](int k) {
        return std::to_string(std::lround(static_cast<double>(request.At(k).Achieved / steps)));
    };
    EXPECT_EQ(mp.SymbolValue("PeriodMinInterval_comp"), Packed({counts(2), "undef", "undef"}));
    EXPECT_EQ(mp.SymbolValue("PeriodMaxInterval_comp"), Packed({counts(3), "undef", "undef"}));
    const auto crystalTicks = [&](int k) {
        return FloatToIntText(std::round(2 * request.At(k).Achieved));
    };
    EXPECT_EQ(mp.SymbolValue("PeriodMinInterval_ticks"), crystalTicks(2));
    EXPECT_EQ(mp.SymbolValue("PeriodMaxInterval_ticks"), crystalTicks(3));
}

// A prescaler text that is no value fails the build of its own timing item, naming the
// prescaler; another bean's baud rate still solves, and the prescaler shows no adjusted value.
TEST_F(TmngItemTest, APrescalerThatIsNoValueFailsOnlyItsOwnTiming) {
    ASSERT_NE(period, nullptr);
    TTmngItem* const baud = AddBaudItem();
    ASSERT_NE(baud, nullptr);
    period->setText("1 ms");
    TInspList list(&env.Status());
    auto made = std::make_unique<TPrscItem>(&list);
    TPrscItem* const presc = made.get();
    list.Add(std::move(made));
    presc->setItemName("Prescaler");
    presc->setText("64");
    period->SetPrescalerValue(presc);
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    EXPECT_EQ(presc->AdjustedValues()[0], "64");
    presc->setText("1x");
    EXPECT_NO_THROW((void)project.ChooseTimingSpeedMode());
    EXPECT_EQ(period->State(), TTmngState::Failed);
    EXPECT_EQ(period->errorText(), "Prescaler is not set properly (property \"Prescaler\")");
    EXPECT_EQ(presc->AdjustedValues()[0], "-");
    EXPECT_EQ(baud->State(), TTmngState::Solved) << baud->errorText();
    EXPECT_FALSE(baud->errorText().empty());
    period->SetPrescalerValue(nullptr);
}

// Showing the solution hands the prescaler item its three adjusted texts at once and re-checks
// it, also when the texts are those it holds (as at the project's final evaluation).
TEST_F(TmngItemTest, ShowingTheSolutionReChecksThePrescalerItem) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    TInspList list(&env.Status());
    auto made = std::make_unique<TPrscItem>(&list);
    TPrscItem* const presc = made.get();
    list.Add(std::move(made));
    presc->setItemName("Prescaler");
    presc->setText("64");
    period->SetPrescalerValue(presc);
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    const std::array<std::string, 3> adjusted = presc->AdjustedValues();
    EXPECT_EQ(adjusted[0], "64");
    presc->setError("marked");
    period->showAdjustedTiming();
    EXPECT_EQ(presc->AdjustedValues(), adjusted);
    EXPECT_NE(presc->errorText(), "marked");
    period->SetPrescalerValue(nullptr);
}

// A PWM period on compare items: the item's own maximum is the limit of the count, also on the
// overflow test item, which is a compare item too.
constexpr std::string_view PwmDescription =
    "[Pwm]\nDescription=Pwm\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=6\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Pw\n"
    "[Property]\nType=TCfpiItem\nName=Compare\nSymbol=Compare\nAllocate=no\nCfpiType=compare\n"
    "CompWidth=all\nMaxCount=100\n"
    "[Property]\nType=TOverFlowTestItem\nName=Overflow\nSymbol=Ovf\nAllocate=no\n"
    "CfpiType=compare\nCompWidth=all\nMaxCount=100\nCompLink=Compare\n"
    "[Property]\nType=TCntrItem\nName=Counter\nSymbol=Counter\nAllocate=no\nCfpiLink=Ovf\n"
    "[Property]\nType=TTmngItem\nName=Pulse period\nSymbol=Pulse\nTimingType=period\n"
    "TimingInfo=PWM\nDefaultUnit=ms\nUnitTypes=time,\nPrphLink=Compare\n"
    "[Property]\nType=TTmngItem\nName=Overflow period\nSymbol=OvfPeriod\nTimingType=period\n"
    "DefaultUnit=ms\nUnitTypes=time,\nPrphLink=Ovf\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

TEST_F(TmngItemTest, CountLimitsOfCompareItemsWithTheirOwnMaximum) {
    roots.WriteInstalled("Beans/Pwm/Pwm.bean", PwmDescription);
    catalogue.beans.insert("Pwm");
    TBean* const pwm = AddEnabled("Pwm", "Pw");
    ASSERT_NE(pwm, nullptr);
    for (const std::string& line : env.Reported()) {
        EXPECT_EQ(line.find("must name"), std::string::npos) << line;
    }
    auto* const counter =
        dynamic_cast<TCntrItem*>(pwm->PropertyList()->FindItemBySymbol("Counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->CfpiItem(), pwm->PropertyList()->FindItemBySymbol("Ovf"));
    Item(pwm, "Compare").setText("TC0_OCA");
    Item(pwm, "Ovf").setText("TC0_OCA");
    TTmngItem* const pulse = Timing(pwm, "Pulse");
    TTmngItem* const overflow = Timing(pwm, "OvfPeriod");
    ASSERT_NE(pulse, nullptr);
    ASSERT_NE(overflow, nullptr);
    TTimingRequest request;
    pulse->FillRequestCounts(request);
    EXPECT_EQ(request.MinCount, 2);
    EXPECT_EQ(request.CountLimit, 100);
    overflow->FillRequestCounts(request);
    EXPECT_EQ(request.CountLimit, 100);
}

// TC0 clearing on its compare match counts 0..OCR0A, 1 to 256 counts: a period on its compare
// item reaches the counter mask + 1 whether the period is plain, compact or a list of periods.
TEST_F(TmngItemTest, APeriodOnAClearingCompareChannelReachesTheMaskPlusOne) {
    std::string description(PwmDescription);
    const std::string own = "MaxCount=100\n[Property]\nType=TOverFlowTestItem";
    description.replace(description.find(own), own.size(), "\n[Property]\nType=TOverFlowTestItem");
    roots.WriteInstalled("Beans/Pwm/Pwm.bean", description);
    catalogue.beans.insert("Pwm");
    TBean* const pwm = AddEnabled("Pwm", "Pw");
    ASSERT_NE(pwm, nullptr);
    Item(pwm, "Compare").setText("TC0_OCA");
    TTmngItem* const pulse = Timing(pwm, "Pulse");
    ASSERT_NE(pulse, nullptr);
    const std::vector<std::pair<TTimingType, std::string>> rows = {
        {TTimingType::tmgPERIOD, "16.384 ms"},
        {TTimingType::tmgCOMPACT_PERIOD, "16.384 ms"},
        {TTimingType::tmgPERIOD_LIST, "16.384 ms"},
    };
    for (const auto& [type, text] : rows) {
        SCOPED_TRACE(static_cast<int>(type));
        pulse->Timing() = TTotalTiming{};
        pulse->SetTimingType(type);
        pulse->setText(text);
        pulse->clearTmgError();
        TTimingRequest request;
        std::string message;
        EXPECT_EQ(pulse->BuildTimingRequest(request, message), 2) << message;
        EXPECT_EQ(request.CountLimit, 256);
    }
}

// A precision without "%" is read in the unit of the value, whatever unit was typed with it.
TEST_F(TmngItemTest, AbsolutePrecisionInTheUnitOfTheValue) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    period->setText("prec 0.1 us");
    EXPECT_EQ(period->Timing().Precision, "0.1");
    period->setTiming();
    EXPECT_NEAR(static_cast<double>(period->Request(0).At(1).Low), 14400, 1e-6);
    EXPECT_NEAR(static_cast<double>(period->Request(0).At(1).High), 17600, 1e-6);
    EXPECT_NEAR(static_cast<double>(period->PrecisionTicks(0)), 1600, 1e-6);
}

TEST_F(TmngItemTest, RuntimeSettingSymbolWithoutPrefix) {
    ASSERT_NE(timesOnly, nullptr);
    timesOnly->setText("1 ms");
    timesOnly->setText("RTS: limits");
    bean->SelectSymbolLists();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    for (const std::string symbolText : {"", "_Tmr", "Tmr"}) {
        SCOPED_TRACE(symbolText);
        timesOnly->setSymbol(symbolText);
        timesOnly->makeDefines();
        const std::string prefix = symbolText == "Tmr" ? "Tmr" : "";
        EXPECT_EQ(mp.SymbolValue(prefix + "RuntimeSetting"), "interval");
    }
}

TEST_F(TmngItemTest, PendingTextsAndMutuallyBlockedDevices) {
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->getTotalTicks(0), -1);
    period->setMutuallyBlockedError("Blocked.");
    EXPECT_EQ(period->errorText(), "Blocked.");
    EXPECT_FALSE(period->showTimingError());
    // A pending error of a set item: the blocking text follows it.
    period->setText("1 ms");
    period->StoreTimingRequest(0, TTimingRequest{});
    period->setError("First;");
    EXPECT_EQ(period->State(), TTmngState::Failed);
    period->setMutuallyBlockedError("Blocked.");
    EXPECT_EQ(period->errorText(), "First; Blocked.");
    EXPECT_TRUE(period->showTimingError());
    EXPECT_EQ(period->errorText(), "First;");
    period->clearTmgError();
    EXPECT_EQ(period->State(), TTmngState::ToSet);
    EXPECT_TRUE(period->PendingError().empty());
    EXPECT_FALSE(period->hasError());
}

TIntervalSetPtr IntervalSetPtrOf(const std::vector<TInterval>& intervals) {
    auto set = std::make_unique<TValueIntervalSet>();
    for (const TInterval& interval : intervals) {
        set->Append(interval);
    }
    return set;
}

void ExpectInterval(const TInterval& interval, double low, double high, double step) {
    EXPECT_NEAR(static_cast<double>(interval.Low), low, 1e-6);
    EXPECT_NEAR(static_cast<double>(interval.High), high, 1e-6);
    EXPECT_NEAR(static_cast<double>(interval.Step), step, 1e-6);
}

// Single values and one-step intervals give every multiple up to 255 of each of their values;
// wider intervals give 24 multiplied copies beside themselves.
TEST(TmngItemOverclocking, ReachableValuesByTheWidthOfTheIntervals) {
    EXPECT_EQ(TTmngItem::ExpandOverclocked(nullptr), nullptr);
    const TIntervalSetPtr single = TTmngItem::ExpandOverclocked(IntervalSetPtrOf({{100, 100, 0}}));
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->Count(), 1U);
    ExpectInterval((*single)[0], 100, 25500, 100);
    const TIntervalSetPtr step =
        TTmngItem::ExpandOverclocked(IntervalSetPtrOf({{200, 300, 100}, {50, 50, 0}}));
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->Count(), 3U);
    EXPECT_TRUE(step->Sorted());
    ExpectInterval((*step)[0], 50, 12750, 50);
    ExpectInterval((*step)[1], 200, 51000, 200);
    ExpectInterval((*step)[2], 300, 76500, 300);
    const TIntervalSetPtr wide = TTmngItem::ExpandOverclocked(IntervalSetPtrOf({{100, 1000, 10}}));
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->Count(), 25U);
    ExpectInterval((*wide)[0], 100, 1000, 10);
    ExpectInterval((*wide)[1], 200, 2000, 20);
    ExpectInterval((*wide)[8], 1600, 16000, 160);
    ExpectInterval((*wide)[9], 2000, 20000, 200);
    ExpectInterval((*wide)[24], 25600, 256000, 2560);
    // Fifty wide intervals would give 1200 copies: the copies stop at 1024.
    std::vector<TInterval> many;
    for (int i = 0; i < 50; ++i) {
        many.emplace_back(1000 * (i + 1), 1000 * (i + 1) + 900, 10);
    }
    const TIntervalSetPtr capped = TTmngItem::ExpandOverclocked(IntervalSetPtrOf(many));
    ASSERT_NE(capped, nullptr);
    EXPECT_LE(capped->Count(), 1024U + 50U);
    EXPECT_GE(capped->Count(), 1024U);
}

// --- the achievable values --------------------------------------------------------------------

struct TVariantRow {
    std::string name;
    TTimingType type;
    double low;
    double high;
};

// A compare value counts on the main period's 64 ticks per count and ends where the kind's
// period ends; the kinds without a high limit end at the counter's end instead.
TEST_F(TmngItemTest, AchievableValuesOfACompareItemFollowItsMainPeriod) {
    ASSERT_NE(duty, nullptr);
    period->setText("1 ms");
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    const std::vector<TVariantRow> rows = {
        {"full_period_from_zero", TTimingType::tmgCMPVAL_full, 0, 16000},
        {"below_the_period_from_one_count", TTimingType::tmgCOMPARE_VALUE, 64, 15936},
        {"no_high_limit", TTimingType::tmgCMPVAL_NoHiLIMIT, 64, 64.0 * 65535},
    };
    for (const TVariantRow& row : rows) {
        SCOPED_TRACE(row.name);
        duty->SetTimingType(row.type);
        std::array<TIntervalSetPtr, 3> sets;
        std::array<std::string, 3> messages;
        const TIntervalSetPtr all = duty->getTimingVariants(sets, messages);
        EXPECT_NE(all, nullptr);
        ASSERT_NE(sets[0], nullptr) << messages[0];
        ASSERT_EQ(sets[0]->Count(), 1U);
        ExpectInterval((*sets[0])[0], row.low, row.high, 64);
        // The bean takes part in the high speed mode only.
        EXPECT_EQ(sets[1], nullptr);
        EXPECT_EQ(sets[2], nullptr);
    }
    EXPECT_EQ(davez->CurrentSpeedMode(), TSpeedMode::High);
}

// The sample chip answering a period as a cascaded channel does: the real count stays in
// Ratio, the integer Count holds the packed values of the stages.
class TPackedCountCpu final : public tCPUUniversal_GDN {
public:
    TPackedCountCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    bool GetTimingResult(std::string_view name, TTimingRequest& request) override {
        if (!tCPUUniversal_GDN::GetTimingResult(name, request)) {
            return false;
        }
        if (request.TimingMode == 2 || request.TimingMode == 3) {
            request.At(1).Count = 0x00FA0004;
        }
        return true;
    }
};

class PackedCountTmngTest : public TTmngFixture<TPackedCountCpu> {};

// 1 ms is 16000 ticks in 250 counts of prescaler 64: the ticks per count, the compare values
// and the achievable values of a compare item all follow the real count.
TEST_F(PackedCountTmngTest, TicksPerCountFollowTheRealCountNotThePackedOne) {
    ASSERT_NE(duty, nullptr);
    period->setText("1 ms");
    duty->SetTimingType(TTimingType::tmgCMPVAL_full);
    duty->setText("50 %");
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    ASSERT_EQ(period->Request(0).At(1).Count, 0x00FA0004);
    ASSERT_NEAR(static_cast<double>(period->Request(0).At(1).Ratio), 250, 1e-9);
    EXPECT_NEAR(static_cast<double>(period->TicksPerCount(0)), 64, 1e-9);
    EXPECT_NEAR(static_cast<double>(period->TicksPerPrescalerInput(0)), 1, 1e-9);
    const struct {
        std::string name;
        std::string value;
        std::int64_t count;
    } rows[] = {{"half", "50 %", 125}, {"whole_period", "100 %", 250}, {"time", "0.5 ms", 125}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        duty->setText(row.value);
        (void)project.ChooseTimingSpeedMode();
        ASSERT_EQ(duty->State(), TTmngState::Solved) << duty->errorText();
        EXPECT_EQ(duty->Request(0).At(1).Count, row.count);
        EXPECT_NEAR(static_cast<double>(duty->Request(0).At(1).Ratio), row.count, 1e-9);
        EXPECT_NEAR(static_cast<double>(duty->Request(0).At(1).Achieved), 64.0 * row.count, 1e-6);
    }
    std::array<TIntervalSetPtr, 3> sets;
    std::array<std::string, 3> messages;
    (void)duty->getTimingVariants(sets, messages);
    ASSERT_NE(sets[0], nullptr) << messages[0];
    ASSERT_EQ(sets[0]->Count(), 1U);
    ExpectInterval((*sets[0])[0], 0, 16000, 64);
}

TEST_F(TmngItemTest, AchievableValuesOfAPeriodAndWithoutAPeripheral) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    std::array<TIntervalSetPtr, 3> sets;
    std::array<std::string, 3> messages;
    const TIntervalSetPtr all = period->getTimingVariants(sets, messages);
    ASSERT_NE(sets[0], nullptr) << messages[0];
    ASSERT_NE(all, nullptr);
    const auto reaches = [](const TValueIntervalSet& set, TExtended value) {
        for (std::uint32_t i = 0; i < set.Count(); ++i) {
            const TInterval& interval = set[i];
            const bool onGrid =
                interval.Step == 0 ||
                std::fabs(std::remainder(value - interval.Low, interval.Step)) < 1e-6;
            if (value >= interval.Low - 1e-6 && value <= interval.High + 1e-6 && onGrid) {
                return true;
            }
        }
        return false;
    };
    // 1 ms: 250 counts of prescaler 64.
    EXPECT_TRUE(reaches(*sets[0], 16000));
    period->SetOverclocked(true);
    const TIntervalSetPtr overclocked = period->getTimingVariants(sets, messages);
    ASSERT_NE(sets[0], nullptr);
    EXPECT_TRUE(reaches(*sets[0], 2 * 16000));
    period->SetOverclocked(false);
    TPrphItem* const linked = period->Periphery();
    period->SetPeriphery(nullptr);
    EXPECT_EQ(period->getTimingVariants(sets, messages), nullptr);
    EXPECT_EQ(sets[0], nullptr);
    period->SetPeriphery(linked);
}

// --- the timing dialog ------------------------------------------------------------------------

// A dialog that records what it was given and stores a new init value when it has one.
class TRecordingTimingEditor final : public ITimingEditor {
public:
    TRecordingTimingEditor() { SetTimingEditor(this); }
    ~TRecordingTimingEditor() override { SetTimingEditor(nullptr); }
    TRecordingTimingEditor(const TRecordingTimingEditor&) = delete;
    TRecordingTimingEditor& operator=(const TRecordingTimingEditor&) = delete;

    bool ExecuteTimingEditor(const TTimingEditorArgs& args) override {
        ++runs;
        item = args.item;
        periphery = args.periphery;
        caption = args.caption;
        active = args.active;
        if (!newInit.empty()) {
            args.timing->InitValue = newInit;
        }
        return true;
    }

    int runs = 0;
    TTmngItem* item = nullptr;
    TPrphItem* periphery = nullptr;
    std::string caption;
    std::array<bool, 3> active{};
    std::string newInit;
};

TEST_F(TmngItemTest, TheTimingDialogEditsTheRequirementInPlace) {
    ASSERT_NE(duty, nullptr);
    period->setText("1 ms");
    // Without a dialog (as after its Cancel) the requirement stays, the bean's check solves it
    // again with the item's own values, and the inspector is told of no change.
    EXPECT_EQ(period->action(nullptr, 4, 0, 0), 8);
    EXPECT_EQ(period->getText(), "1 ms");
    EXPECT_EQ(period->State(), TTmngState::Solved);
    TRecordingTimingEditor editor;
    editor.newInit = "2 ms";
    EXPECT_EQ(period->action(nullptr, 4, 0, 0), 10);
    EXPECT_EQ(editor.runs, 1);
    EXPECT_EQ(editor.item, period);
    EXPECT_EQ(editor.periphery, period->Periphery());
    EXPECT_EQ(editor.caption, period->itemName());
    EXPECT_EQ(editor.active, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(period->getText(), "2 ms");
    // A compare value is timed on its main timing's peripheral; without a main timing the
    // dialog does not open.
    editor.newInit = "50 %";
    EXPECT_EQ(duty->action(nullptr, 4, 0, 0), 10);
    EXPECT_EQ(editor.periphery, period->Periphery());
    EXPECT_EQ(duty->getText(), "50 %");
    duty->SetMainTiming(nullptr);
    EXPECT_EQ(duty->action(nullptr, 4, 0, 0), 8);
    EXPECT_EQ(editor.runs, 2);
    duty->SetMainTiming(period);
}

// --- the state machine, with the model's answers recorded ---------------------------------------

// The sample chip's CPU bean recording the requests the timing items hand to the model and the
// results they read back; it can refuse requests and speed modes, fail solutions, move the
// achieved values and answer A/D conversion results itself.
class TRecordingTimingCpu final : public tCPUUniversal_GDN {
public:
    TRecordingTimingCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    bool TimingAdvancedSet(std::string_view name, TInspItem* item,
                           TTimingRequest& request) override {
        calls.push_back("Set " + std::string(name) + " " + std::to_string(request.TimingMode));
        return !refuseSet && tCPUUniversal_GDN::TimingAdvancedSet(name, item, request);
    }
    bool GetTimingResult(std::string_view name, TTimingRequest& request) override {
        calls.push_back("Result " + std::string(name));
        if (failResult || !tCPUUniversal_GDN::GetTimingResult(name, request)) {
            return false;
        }
        for (int k = 1; k <= std::min<int>(request.RequirementCount, TimingRequirementPlaces);
             ++k) {
            if (achievedOfWanted.has_value()) {
                request.At(k).Achieved = request.At(k).Wanted * *achievedOfWanted;
            }
        }
        return true;
    }
    bool SetSpeedMode(TSpeedMode mode) override {
        return !(refuseHighSpeed && mode == TSpeedMode::High) &&
               tCPUUniversal_GDN::SetSpeedMode(mode);
    }
    std::int32_t GetADTimingResult(std::string_view, TInspItem*, TTimingRequest& request) override {
        request.At(1).Satisfied = true;
        request.At(1).Prescaler = 4;
        request.At(1).Count = 1;
        request.At(1).Achieved = request.At(1).Wanted;
        return 4;
    }
    bool SetADPrescaler(TComp*, std::string_view, std::uint32_t& low, std::uint32_t& high,
                        const TTimingRequest&) override {
        owners.push_back(ADTimingOwner());
        low = 4;
        high = 0;
        return true;
    }
    [[nodiscard]] bool Called(std::string_view call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::vector<std::string> calls;
    std::vector<TInspItem*> owners;
    bool refuseSet = false;
    bool failResult = false;
    bool refuseHighSpeed = false;
    // The achieved values as parts of the wanted ones; the model's own without.
    std::optional<TExtended> achievedOfWanted;
};

class TmngStateTest : public TTmngFixture<TRecordingTimingCpu> {};

// Each step is one transition of the timing state, on 1 ms of the timer channel.
TEST_F(TmngStateTest, EveryTransitionOfTheTimingState) {
    ASSERT_NE(period, nullptr);
    TInspList& list = *bean->PropertyList();
    const auto step = [&](std::string_view name, TTmngState expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(period->State(), expected) << period->errorText();
    };
    // An accepted edit, its change notice held back so that no check follows.
    list.BeginUpdate();
    period->setText("1 ms");
    list.EndUpdate();
    step("edit", TTmngState::Changed);
    period->check();
    step("check", TTmngState::ToSet);
    davez->calls.clear();
    period->setTiming();
    step("set", TTmngState::Set);
    EXPECT_TRUE(davez->Called("Set TC0_OCA 2"));
    period->check();
    step("check_keeps_set", TTmngState::Set);
    (void)davez->TimingBuild();
    EXPECT_TRUE(period->checkTiming(false));
    step("solved", TTmngState::Solved);
    EXPECT_TRUE(davez->Called("Result TC0_OCA"));
    period->check();
    step("check_keeps_solved", TTmngState::Solved);
    period->clearTmgError();
    step("cleared", TTmngState::ToSet);
    davez->refuseSet = true;
    period->setTiming();
    step("model_refuses", TTmngState::Failed);
    EXPECT_EQ(period->PendingError(), "Set timing failed");
    davez->refuseSet = false;
    EXPECT_TRUE(period->showTimingError());
    step("pending_error_shown", TTmngState::Failed);
    period->check();
    step("check_keeps_failed", TTmngState::Failed);
    period->clearTmgError();
    period->setTiming();
    (void)davez->TimingBuild();
    davez->failResult = true;
    EXPECT_FALSE(period->checkTiming(false));
    step("no_solution", TTmngState::Failed);
    EXPECT_EQ(period->errorText(), "Timing setting failed because of another timing settings");
    davez->failResult = false;
    period->StoreTimingRequest(0, period->Request(0));
    step("stored_by_dialog", TTmngState::Set);
    period->setError("Late");
    step("error_while_set", TTmngState::Failed);
    // A check finding an error other than the pending one starts over.
    period->Timing().Precision.clear();
    period->check();
    step("new_check_error", TTmngState::Changed);
    EXPECT_TRUE(period->PendingError().empty());
    period->Timing().Precision = "5";
    period->setTiming();
    step("set_after_its_check", TTmngState::Set);
    period->setText("0 ms");
    period->setTiming();
    step("build_fails", TTmngState::Failed);
    EXPECT_FALSE(period->PendingError().empty());
    period->setText("1 ms");
    period->setTiming();
    (void)davez->TimingBuild();
    EXPECT_FALSE(period->checkTiming(true));
    step("clock_failed", TTmngState::Failed);
    EXPECT_EQ(period->errorText(), "Timing setting failed because of CPU clock");
}

// A high speed mode the CPU does not take fails the items' timing with the clock as reason.
TEST_F(TmngStateTest, TheProjectTellsTheItemsThatTheClockFailed) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    davez->refuseHighSpeed = true;
    EXPECT_FALSE(project.ChooseTimingSpeedMode());
    davez->refuseHighSpeed = false;
    EXPECT_EQ(period->State(), TTmngState::Failed);
    EXPECT_EQ(period->errorText(), "Timing setting failed because of CPU clock");
}

// The converter's prescaler item computes its values from the solved conversion time while the
// CPU names the timing item as their source; a change of the prescaler gathers the converter's
// requests anew.
TEST_F(TmngStateTest, TheConvertersPrescalerTakesItsValuesFromTheConversionTime) {
    roots.WriteInstalled("Beans/AdTm/AdTm.bean", AdTmDescription);
    catalogue.beans.insert("AdTm");
    TBean* const adBean = AddEnabled("AdTm", "Ad");
    ASSERT_NE(adBean, nullptr);
    auto* const presc =
        dynamic_cast<TPrscPrphItem*>(adBean->PropertyList()->FindItemBySymbol("Presc"));
    TTmngItem* const conv = Timing(adBean, "Conv");
    ASSERT_NE(presc, nullptr);
    ASSERT_NE(conv, nullptr);
    presc->setText("ADC_MODE");
    conv->setText("10 us");
    conv->setTiming();
    ASSERT_EQ(conv->State(), TTmngState::Set) << conv->errorText();
    EXPECT_TRUE(conv->checkTiming(false)) << conv->errorText();
    EXPECT_EQ(davez->owners, std::vector<TInspItem*>{conv});
    EXPECT_EQ(davez->ADTimingOwner(), nullptr);
    EXPECT_TRUE(presc->IsValid());
    EXPECT_EQ(presc->PrescLo(0), 4U);
    const auto requester = [&] {
        for (const auto& [device, ad] : davez->TimingState().ADRequests) {
            if (device == "ADC_MODE") {
                return ad->RequesterIndex(conv);
            }
        }
        return 0;
    };
    EXPECT_EQ(requester(), 1);
    conv->itemChanged(presc);
    EXPECT_EQ(requester(), 0);
    // A prescaler the user fixed keeps its values.
    presc->setUserReadOnly(true);
    davez->owners.clear();
    conv->clearTmgError();
    conv->setTiming();
    EXPECT_TRUE(conv->checkTiming(false)) << conv->errorText();
    EXPECT_TRUE(davez->owners.empty());
}

constexpr std::string_view TimingSharingDescription =
    "[Sharing]\nDescription=Sharing\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Rti\n"
    "[Property]\nType=TTmngItem\nName=Period\nSymbol=Period\n"
    "[Property]\nType=TShrdItem\nName=Shared\nSymbol=Shared\nTimingLink=Period\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A destroyed bean withdraws the requests of its devices from the model; one timed through a
// shared interrupt has none there, and the bean offering the interrupt leaves the CPU's shared
// devices.
TEST_F(TmngStateTest, DestroyedBeansWithdrawTheirTimingExceptOnASharedDevice) {
    ASSERT_NE(period, nullptr);
    roots.WriteInstalled("Beans/Sharing/Sharing.bean", TimingSharingDescription);
    catalogue.beans.insert("Sharing");
    TBean* const sharing = AddEnabled("Sharing", "Rti");
    ASSERT_NE(sharing, nullptr);
    // The bean entered its offer under the name it had before it got a unique one.
    TInspItem* const offer = sharing->PropertyList()->FindItemBySymbol("Shared");
    sharing->SetEnabled(false);
    offer->itemChanged(nullptr);
    sharing->SetEnabled(true);
    offer->itemChanged(nullptr);
    const std::string rti = sharing->GetDeviceName();
    ASSERT_TRUE(davez->HasSharedDeviceEntry(rti));
    TBean* const user = AddEnabled("Timed", "Tm");
    ASSERT_NE(user, nullptr);
    Item(user, "Channel").setText(rti);
    TTmngItem* const userPeriod = Timing(user, "Period");
    ASSERT_EQ(userPeriod->PeripheralText(), rti);
    period->setText("1 ms");
    userPeriod->setText("1 ms");
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(period->State(), TTmngState::Solved) << period->errorText();
    davez->calls.clear();
    project.DeleteItem(user).reset();
    EXPECT_TRUE(davez->calls.empty());
    EXPECT_TRUE(davez->HasSharedDeviceEntry(rti));
    project.DeleteItem(bean).reset();
    bean = nullptr;
    period = nullptr;
    EXPECT_TRUE(davez->Called("Set TC0_OCA 0"));
    project.DeleteItem(sharing).reset();
    EXPECT_FALSE(davez->HasSharedDeviceEntry(rti));
    EXPECT_EQ(davez->SharedDeviceCount(), 0U);
}

struct TBaudRow {
    std::string name;
    // The achieved ticks of a bit as a part of the wanted ones.
    double achieved;
    std::string warning;
};

// The deviation counts relative to the achieved value.
TEST_F(TmngStateTest, ABaudRateFarFromTheWantedOneWarns) {
    TTmngItem* const baud = AddBaudItem();
    ASSERT_NE(baud, nullptr);
    const std::string warning = "Selected baudrate precision is above recommended 1.5% precision";
    const std::vector<TBaudRow> rows = {
        {"within", 1.014, ""},
        {"far", 1 / 1.037, warning},
        // 1.48 % of the wanted value, 1.502 % of the achieved one.
        {"relative_to_the_achieved_value", 0.9852, warning},
        // 1.52 % of the wanted value, 1.497 % of the achieved one.
        {"within_relative_to_the_achieved_value", 1.0152, ""},
    };
    for (const TBaudRow& row : rows) {
        SCOPED_TRACE(row.name);
        baud->clearTmgError();
        baud->setTiming();
        (void)davez->TimingBuild();
        davez->achievedOfWanted = row.achieved;
        const bool solved = baud->checkTiming(false);
        davez->achievedOfWanted.reset();
        EXPECT_TRUE(solved) << baud->errorText();
        EXPECT_EQ(baud->State(), TTmngState::Solved);
        EXPECT_EQ(baud->PendingWarning(), row.warning);
    }
}

// The sample chip with a divided baud-rate prescaler on its serial channel: for value k, part one
// is k and part two 100 + k.
class TBaudPartsCpu final : public tCPUUniversal_GDN {
public:
    TBaudPartsCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    bool GetBaudPrescalerParts(std::string_view device, TBaudPrescalerParts& parts) const override {
        if (device != "USART0") {
            return false;
        }
        for (std::size_t i = 0; i < parts.first.size(); ++i) {
            parts.first[i] = static_cast<std::int64_t>(i) + 1;
            parts.second[i] = static_cast<std::int64_t>(i) + 101;
        }
        return true;
    }
};

class TmngBaudPartsTest : public TTmngFixture<TBaudPartsCpu> {};

TEST_F(TmngBaudPartsTest, PrescalerPartsOfTheBaudValuePerSpeedMode) {
    TTmngItem* const baud = AddBaudItem();
    ASSERT_NE(baud, nullptr);
    (void)project.ChooseTimingSpeedMode();
    ASSERT_EQ(baud->State(), TTmngState::Solved) << baud->errorText();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    baudBean->SelectSymbolLists();
    baud->makeDefines();
    EXPECT_EQ(mp.SymbolValue("SciInitPrsPart1"), Packed({"1", "undef", "undef"}));
    EXPECT_EQ(mp.SymbolValue("SciInitPrsPart2"), Packed({"101", "undef", "undef"}));
}

} // namespace
} // namespace ds::test
