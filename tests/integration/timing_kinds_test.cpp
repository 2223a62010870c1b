// Every kind of timing the sample chip can express, each solved on a project for the chip after
// the one start-up on a copy of the shipped data tree: a fixed period, a list, a run-time
// interval on an 8-bit and on a 16-bit compare channel, a capture, a watchdog time-out, a baud
// rate and a conversion time. The periodic timer's description is made "compact" so that it
// takes run-time settings; a capture bean, which the tree does not ship, is written for the test.

#include "codegen/model_services.h"

#include "cpu/cpu_bean.h"
#include "foundation/ks_sts.h"
#include "hwitems/tmng_item.h"
#include "items/insp_list.h"
#include "project/bean.h"
#include "project/project_std.h"
#include "template/macro_processor.h"

#include "support/current_project.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

using test::TCurrentProject;

// A capture channel and the range of time it measures.
constexpr std::string_view CatchDescription =
    "[Catch]\nDescription=Capture\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "Shortcut=Cap\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Cap\n"
    "[Property]\nType=TCaptItem\nName=Capture\nSymbol=Capture\nAllocate=yes\nInvoke=no\n"
    "[Property]\nType=TTmngItem\nName=Range\nSymbol=Range\nDefaultValue=1 ms\n"
    "TimingType=capture\nDefaultUnit=ms\nUnitTypes=time,\nDefaultValue=1 ms\nPrphLink=Capture\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// Replaces the one occurrence of part in the file below the folder; a part not found fails the
// test.
void EditFile(const test::TTestFolder& folder, std::string_view rel, std::string_view part,
              std::string_view by) {
    std::string text = folder.Read(rel);
    const std::size_t at = text.find(part);
    ASSERT_NE(at, std::string::npos) << part << " in " << rel;
    text.replace(at, part.size(), by);
    folder.Write(rel, text);
}

class TimingKinds : public ::testing::Test {
protected:
    TimingKinds() {
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
        EditFile(m_folder, "Install/Beans/PeriodicTimer/PeriodicTimer.bean", "TimingType=period",
                 "TimingType=compact");
        EditFile(m_folder, "Install/Beans/SerialPort/SerialPort.bean", "Allocate=yes\nSlave=no",
                 "Allocate=yes\nAutoSet=full\nSlave=no");
        m_folder.Write("Install/Beans/Catch/Catch.bean", CatchDescription);
        m_model =
            StartModel({{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")}});
    }

    static TCpu* AddDavez(TProjectStd& project) {
        auto* cpu =
            dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
        if (cpu != nullptr) {
            cpu->SetDestLanguage("ANSI C");
            cpu->SetDestCompiler("AVR GCC");
        }
        return cpu;
    }

    static TInspItem* ItemOf(TBean* bean, std::string_view symbol) {
        TInspItem* const item = bean->PropertyList()->FindItemBySymbol(symbol);
        EXPECT_NE(item, nullptr) << symbol;
        return item;
    }

    // The items of a project's beans that show an error, as "bean.symbol: message".
    [[nodiscard]] static std::vector<std::string> ItemErrors(const TProjectStd& project) {
        std::vector<std::string> found;
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            const auto* const bean = dynamic_cast<const TBean*>(project.GetBean(i));
            if (bean == nullptr) {
                continue;
            }
            std::vector<TInspItem*> items;
            bean->PropertyList()->CollectItems(items, false);
            for (const TInspItem* item : items) {
                if (item->hasError()) {
                    found.push_back(bean->GetName() + "." + item->symbol() + ": " +
                                    item->errorText());
                }
            }
        }
        return found;
    }

    test::TTestFolder m_folder;
    std::unique_ptr<TModelServices> m_model;
};

struct TKindRow {
    std::string name;
    std::string beanType;
    // Item symbol and text, set in this order.
    std::vector<std::pair<std::string, std::string>> edits;
    std::string timing;
    int kind;
    // The achieved values 1, 2, ... in ticks of the 16 MHz clock.
    std::vector<double> achieved;
    // The prescaler of value 1; 0 when not asked.
    std::int64_t prescaler;
    std::string shown;
};

TEST_F(TimingKinds, EveryKindOfTheSampleChipSolves) {
    const std::vector<TKindRow> rows = {
        {"fixed_period", "PeriodicTimer", {}, "Period", 2, {16000}, 64, "1 ms"},
        {"list",
         "PeriodicTimer",
         {{"Period", "mode 1: 2 ms; RTS: list"}},
         "Period",
         2,
         {16000, 32000},
         0,
         "1 ms; 2 values in list"},
        {"interval_on_the_8_bit_channel",
         "PeriodicTimer",
         {{"Period", "low: 0.5 ms; high: 2 ms; RTS: limits"}},
         "Period",
         3,
         {15872, 7936, 32000},
         256,
         "0.992 ms; Interval: 0.496 ms to 2 ms"},
        {"interval_on_the_16_bit_channel",
         "PeriodicTimer",
         {{"Counter", "TC1"},
          {"Compare", "TC1_OCA"},
          {"Intr", "TIMER1_COMPA_vect"},
          {"Period", "low: 0.5 ms; high: 2 ms; RTS: limits"}},
         "Period",
         3,
         {16000, 8000, 32000},
         0,
         "1 ms; Interval: 0.500 ms to 2 ms"},
        {"capture", "Catch", {{"Capture", "TC1_IC"}}, "Range", 1, {65536}, 1, "4.096 ms"},
        {"watchdog", "WatchdogReset", {}, "Timeout", 6, {}, 0, "1024 ms"},
        // The channel's divider 104 of ticks divided by the asynchronous divisor 16.
        {"baud_rate", "SerialPort", {}, "Baud", 7, {104}, 0, "9615.385 baud"},
        {"conversion_time", "AnalogInput", {}, "ConvTime", 10, {1664}, 0, "104 \xC2\xB5s"},
    };
    for (const TKindRow& row : rows) {
        SCOPED_TRACE(row.name);
        TProjectStd project;
        const TCurrentProject current(project);
        project.SetFileName(m_folder.File(row.name + ".ks"));
        ASSERT_NE(AddDavez(project), nullptr);
        auto* const bean =
            dynamic_cast<TBean*>(project.AddBean(row.beanType, "", true, false, false));
        ASSERT_NE(bean, nullptr);
        for (const auto& [symbol, text] : row.edits) {
            if (TInspItem* const item = ItemOf(bean, symbol)) {
                item->setText(text);
            }
        }
        (void)project.RecheckAll();
        EXPECT_EQ(ItemErrors(project), std::vector<std::string>{});
        auto* const timing = dynamic_cast<TTmngItem*>(ItemOf(bean, row.timing));
        ASSERT_NE(timing, nullptr);
        EXPECT_EQ(timing->State(), TTmngState::Solved) << timing->errorText();
        const TTimingRequest& request = timing->Request(0);
        EXPECT_EQ(request.TimingMode, row.kind);
        for (std::size_t k = 0; k < row.achieved.size(); ++k) {
            EXPECT_NEAR(static_cast<double>(request.At(static_cast<int>(k) + 1).Achieved),
                        row.achieved[k], 1e-6)
                << "value " << k + 1;
        }
        if (row.prescaler != 0) {
            EXPECT_EQ(request.At(1).Prescaler, row.prescaler);
        }
        if (!row.shown.empty()) {
            EXPECT_EQ(timing->errorText(), row.shown);
        }
        project.SetModifiedFlag(false);
    }
}

// The conversion time's symbols are of the same families in the active and in the inactive
// speed modes.
TEST_F(TimingKinds, TheConversionTimeDefinesTheSameSymbolsInEveryMode) {
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Conv.ks"));
    ASSERT_NE(AddDavez(project), nullptr);
    auto* const bean = dynamic_cast<TBean*>(project.AddBean("AnalogInput", "", true, false, false));
    ASSERT_NE(bean, nullptr);
    (void)project.RecheckAll();
    TMacroProcessor& mp = *project.Status().MacroProcessor;
    mp.ClearCurrentLists();
    mp.ResetTables();
    bean->DefineSymbols(true);
    const auto symbol = [&mp](std::string name) {
        return mp.GetSymbolValue(name) ? name : std::string("(undefined)");
    };
    EXPECT_EQ(symbol("ConvTimeInitPeriod_us"), "\x01"
                                               "104\x03undef\x03undef\x02");
    EXPECT_EQ(symbol("ConvTimeInitPeriodR_us"), "(undefined)");
    project.SetModifiedFlag(false);
}

// The sample project with its timer's period an interval, and with its serial channel stored
// empty while the channel item sets itself: both check clean.
TEST_F(TimingKinds, TheSampleProjectWithAnIntervalAndAnEmptyChannelChecksClean) {
    const std::string rel = "Install/Projects/TimerUart/TimerUart.ks";
    EditFile(m_folder, rel,
             "RuntimeSetting=0\nInitValue=1 ms\nPrecision=5\nPrecInProc=Yes\nLowLimit=\n"
             "HighLimit=",
             "RuntimeSetting=1\nInitValue=1 ms\nPrecision=5\nPrecInProc=Yes\nLowLimit=0.5 ms\n"
             "HighLimit=2 ms");
    EditFile(m_folder, rel, "ItemSymbol=Channel\nReadOnly=No\nUserReadOnly=No\nValue=USART0",
             "ItemSymbol=Channel\nReadOnly=No\nUserReadOnly=No\nValue=");
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(m_folder.File(rel), info, 0);
    (void)project.RecheckAll();
    EXPECT_EQ(ItemErrors(project), std::vector<std::string>{});
    TBean* timer = nullptr;
    TBean* serial = nullptr;
    for (int i = 0; i < project.GetBeanCount(); ++i) {
        auto* const bean = dynamic_cast<TBean*>(project.GetBean(i));
        if (bean != nullptr && bean->GetName() == "PTmr1") {
            timer = bean;
        } else if (bean != nullptr && bean->GetName() == "Ser1") {
            serial = bean;
        }
    }
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(ItemOf(serial, "Channel")->getText(), "USART0");
    EXPECT_EQ(ItemOf(timer, "Period")->errorText(), "0.992 ms; Interval: 0.496 ms to 2 ms");
    project.SetModifiedFlag(false);
}

// A period on a compare channel of another counter is the item's own error, "Peripheral is not
// set properly": a full re-check, which clears every item's error before it checks them, builds
// no request on it either, so the CPU's timing choice does not fail on it, as the check of the
// bean alone does not.
TEST_F(TimingKinds, APeriodOnAChannelOfAnotherCounterIsNotSolvedByAFullCheck) {
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Crossed.ks"));
    TCpu* const cpu = AddDavez(project);
    ASSERT_NE(cpu, nullptr);
    auto* const bean =
        dynamic_cast<TBean*>(project.AddBean("PeriodicTimer", "", true, false, false));
    ASSERT_NE(bean, nullptr);
    ItemOf(bean, "Counter")->setText("TC2");
    ItemOf(bean, "Compare")->setText("TC0_OCA");
    auto* const period = dynamic_cast<TTmngItem*>(ItemOf(bean, "Period"));
    ASSERT_NE(period, nullptr);
    constexpr std::uint8_t CpuTimingError = 0x80;
    const auto checked = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_TRUE(ItemOf(bean, "Compare")->hasError());
        EXPECT_EQ(period->errorText(), "Peripheral is not set properly (property \"" +
                                           ItemOf(bean, "Compare")->itemName() + "\")");
        // The high speed mode's request: the chip's other modes are off and build none.
        EXPECT_EQ(period->Request(0).TimingMode, 0) << "no request on the channel";
        EXPECT_EQ(cpu->ErrorFlags() & CpuTimingError, 0);
    };
    bean->SetNeedsCheck(true);
    bean->Check(true, period);
    checked("the bean checked");
    (void)project.RecheckAll();
    checked("a full re-check");
    project.SetModifiedFlag(false);
}

} // namespace
} // namespace ds
