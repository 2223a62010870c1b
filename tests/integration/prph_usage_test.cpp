// The Peripheral Usage rows on the shipped sample project: the model started as the program
// starts it, TimerUart loaded, and the four tabs built from the sample chip and the project's
// timer and serial beans.

#include "codegen/model_services.h"

#include "cpuviews/prph_usage_presenter.h"
#include "cpuviews/prph_usage_source.h"
#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "project/bean.h"
#include "project/project_std.h"
#include "shell/tool_gen_services.h"

#include "support/current_project.h"
#include "support/recording_usage_view.h"
#include "support/sample_install.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// A row and its children as "name=value|message", children indented.
std::vector<std::string> Describe(const TInspItem& row) {
    std::vector<std::string> out{row.itemName() + "=" + row.getText() + "|" + row.errorText()};
    if (const TInspList* children = row.childList()) {
        for (int i = 0; i < children->GetCount(); ++i) {
            const TInspItem& child = *children->GetItem(i);
            out.push_back("  " + child.itemName() + "=" + child.getText() + "|" +
                          child.errorText());
        }
    }
    return out;
}

class PrphUsage : public ::testing::Test, protected test::TSampleInstall {
protected:
    PrphUsage() {
        TTemplateInfo info;
        m_project.Load(TimerUartFile(), info, 0);
    }

    // The row of the Symbol in the shown list, described; empty when there is none.
    std::vector<std::string> RowOf(std::string_view symbol) const {
        TInspItem* row = m_view.shown != nullptr ? m_view.shown->FindBySymbol(symbol) : nullptr;
        return row != nullptr ? Describe(*row) : std::vector<std::string>{};
    }

    TProjectStd m_project;
    test::TCurrentProject m_current{m_project};
    TProjectUsageSource m_source{[this] { return static_cast<TProject*>(&m_project); }};
    test::TRecordingUsageView m_view;
    TPrphUsagePresenter m_presenter{m_view, m_source};
};

TEST_F(PrphUsage, TheTabsListTheSampleChipWithTheBeansThatUseIt) {
    m_presenter.SelectTab(TPrphUsagePresenter::IoTab);
    ASSERT_NE(m_view.shown, nullptr);
    ASSERT_GT(m_view.shown->GetCount(), 2);
    EXPECT_EQ(Describe(*m_view.shown->GetItem(0))[0], "Port=PORTB|");
    const std::vector<std::string> portD = RowOf("PORTD");
    ASSERT_GT(portD.size(), 2U);
    // Both used pins of the port belong to the serial bean: the port is that bean's.
    EXPECT_EQ(portD[0], "Port=PORTD|Used by bean: \"Ser1:SerialPort\"");
    EXPECT_EQ(portD[1], "  Pin 0=PD0|Used by bean: \"Ser1:SerialPort\"");
    EXPECT_EQ(portD[2], "  Pin 1=PD1|Used by bean: \"Ser1:SerialPort\"");
    // Every pin belongs to a port of the sample chip.
    EXPECT_EQ(m_view.shown->FindByName("Other I/O pins"), nullptr);

    m_presenter.SelectTab(TPrphUsagePresenter::InterruptsTab);
    EXPECT_EQ(RowOf("USART_RX_vect"), (std::vector<std::string>{"Interrupt vector=USART_RX_vect|",
                                                                "  Used by bean=Ser1|"}));
    // The timer bean's interrupt brings its priority setting, read-only.
    TInspItem* compare = m_view.shown->FindBySymbol("TIMER0_COMPA_vect");
    ASSERT_NE(compare, nullptr);
    ASSERT_EQ(compare->childList()->GetCount(), 2);
    EXPECT_EQ(compare->childList()->GetItem(0)->getText(), "PTmr1");
    const TInspItem& priority = *compare->childList()->GetItem(1);
    EXPECT_EQ(priority.className(), "TPrioItem");
    EXPECT_EQ(priority.getText(), "medium priority");
    EXPECT_TRUE(priority.getReadOnly());

    m_presenter.SelectTab(TPrphUsagePresenter::TimersTab);
    EXPECT_EQ(RowOf("TC0"), (std::vector<std::string>{
                                "Timer counter=TC0|Used by bean: \"PTmr1:PeriodicTimer\"",
                                "  Compare/reload=TC0_OCA|Used by bean: \"PTmr1:PeriodicTimer\"",
                                "  Compare/reload=TC0_OCB|Used by bean: \"PTmr1:PeriodicTimer\""}));
    EXPECT_EQ(RowOf("WDTC")[0], "Watchdog=WDTC|");
    EXPECT_EQ(RowOf("TC1")[1], "  Capture=TC1_IC|");

    m_presenter.SelectTab(TPrphUsagePresenter::ChannelsTab);
    EXPECT_EQ(RowOf("USART0")[0], "Serial channel=USART0|Used by bean: \"Ser1:SerialPort\"");
    const std::vector<std::string> adc = RowOf("ADC");
    ASSERT_EQ(adc.size(), 9U);
    EXPECT_EQ(adc[1], "  A/D channel=ADC6|");
    EXPECT_EQ(adc[3], "  A/D channel=PC0|");
}

// The third column of the timer's row names the timer bean of the project; the timer's
// compare channel opens the "Timers" tab with its group expanded and the channel selected.
TEST_F(PrphUsage, ShowingAChannelAndTheBeanOfItsRow) {
    m_presenter.ShowPeripheralUsage("TC0_OCA");
    EXPECT_EQ(m_view.tab, TPrphUsagePresenter::TimersTab);
    ASSERT_NE(m_view.selected, nullptr);
    EXPECT_EQ(m_view.selected->symbol(), "TC0_OCA");
    auto* counter = dynamic_cast<TGrupPrev*>(m_view.shown->FindBySymbol("TC0"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->expanded(), TExpanded::expYES);
    TPrjNode* timer = m_project.FindNodeByName("PTmr1", NodeListMask(4), 0);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(m_presenter.ThirdColumnTarget(*m_view.selected), timer);
    EXPECT_EQ(m_presenter.ThirdColumnTarget(*m_view.shown->FindBySymbol("TC2")), nullptr);
    // A refresh rebuilds the rows and keeps the selected one.
    m_presenter.Refresh();
    ASSERT_NE(m_view.selected, nullptr);
    EXPECT_EQ(m_view.selected->symbol(), "TC0_OCA");
}

// A port whose used pins belong to two beans is used by more beans.
TEST_F(PrphUsage, APortOfTwoBeansIsUsedByMoreBeans) {
    auto* pinBean = dynamic_cast<TBean*>(m_project.AddBean("DigitalPin", "", true, false, false));
    ASSERT_NE(pinBean, nullptr);
    pinBean->PropertyList()->FindItemBySymbol("Bit")->setText("PD4");
    m_project.RefreshAfterChange(false);
    m_presenter.SelectTab(TPrphUsagePresenter::IoTab);
    EXPECT_EQ(RowOf("PORTD")[0], "Port=PORTD|Used by more beans");
}

// A pin bean's pin row carries read-only copies of the bean's direction and pull settings.
TEST_F(PrphUsage, APinRowShowsItsBeansDirectionAndPull) {
    auto* pinBean = dynamic_cast<TBean*>(m_project.AddBean("DigitalPin", "", true, false, false));
    ASSERT_NE(pinBean, nullptr);
    const std::string pin = pinBean->PropertyList()->FindItemBySymbol("Bit")->getText();
    ASSERT_FALSE(pin.empty());
    m_presenter.ShowPeripheralUsage(pin);
    ASSERT_NE(m_view.selected, nullptr);
    const TInspItem& row = *m_view.selected;
    EXPECT_EQ(row.errorText(), "Used by bean: \"" + pinBean->GetDeviceName() + ":DigitalPin\"");
    ASSERT_NE(row.childList(), nullptr);
    ASSERT_EQ(row.childList()->GetCount(), 2);
    const TInspItem& direction = *row.childList()->GetItem(0);
    const TInspItem& pull = *row.childList()->GetItem(1);
    EXPECT_EQ(direction.className(), "TDrctItem");
    EXPECT_EQ(direction.getText(),
              pinBean->PropertyList()->FindItemBySymbol("Direction")->getText());
    EXPECT_TRUE(direction.getReadOnly());
    EXPECT_EQ(pull.className(), "TPullItem");
    EXPECT_EQ(pull.getText(), pinBean->PropertyList()->FindItemBySymbol("Pull")->getText());
    EXPECT_TRUE(pull.getReadOnly());
}

} // namespace
} // namespace ds
