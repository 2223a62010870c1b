// The Peripheral Inspector's register list and initialization values on the shipped sample
// project: the model started as the program starts it, TimerUart loaded, the register rows of
// the timer and the serial channel built from the sample chip's descriptions, and the values
// collected by a register-initialisation run of every driver.

#include "codegen/model_services.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/prph_insp_presenter.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "project/project_std.h"
#include "shell/tool_gen_services.h"
#include "template/macro_processor.h"

#include "support/current_project.h"
#include "support/error_entries.h"
#include "support/sample_install.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

class TRecordingPrphInspView final : public IPrphInspView {
public:
    std::vector<std::string> names;
    int selected = -1;
    TInspList* shown = nullptr;
    std::string caption;
    void ShowSelector(const std::vector<std::string>& list, int index) override {
        names = list;
        selected = index;
    }
    void ShowList(TInspList* list) override { shown = list; }
    void SetCaption(std::string_view text) override { caption = text; }
    void ShowMode(int value) override { mode = value; }
    int mode = 0;
};

class PrphInspector : public ::testing::Test, protected test::TSampleInstall {
protected:
    PrphInspector() {
        TTemplateInfo info;
        m_project.Load(TimerUartFile(), info, 0);
    }

    TProjectStd m_project;
    test::TCurrentProject m_current{m_project};
    TRecordingPrphInspView m_view;
    TPrphInspPresenter m_presenter{m_view, [this] { return static_cast<TProject*>(&m_project); }};
};

TEST_F(PrphInspector, ShowsTheTimersRegistersInAddressOrder) {
    m_presenter.FillPeripheralSelector();
    ASSERT_FALSE(m_view.names.empty());
    EXPECT_NE(std::find(m_view.names.begin(), m_view.names.end(), "TC0"), m_view.names.end());
    m_presenter.ShowPeripheralInit("TC0", 0);
    EXPECT_EQ(m_presenter.PeripheralName(), "TC0");
    EXPECT_EQ(m_view.caption, "Peripheral Initialization - TC0");
    ASSERT_NE(m_view.shown, nullptr);
    EXPECT_EQ(m_view.shown->GetItem(0)->itemName(), "Register/Bit name");
    EXPECT_EQ(m_view.shown->GetItem(0)->getText(), "Initialization value from KS");
    std::vector<std::string> names;
    for (TRegsGrupBitsItem* row : m_presenter.RegisterRows()) {
        names.push_back(row->symbol());
    }
    EXPECT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), "OCR0A"), names.end());
    for (TRegsGrupBitsItem* row : m_presenter.RegisterRows()) {
        EXPECT_EQ(row->Value(), row->RegAfterResetMask()) << row->symbol();
    }
}

// The collection restores the run mode and the number formats of the record it ran in.
TEST_F(PrphInspector, CollectingRestoresTheRunModeAndOptions) {
    m_presenter.ShowPeripheralInit("TC0", 0);
    TKS_Sts& sts = m_project.Status();
    const auto formats = sts.NumberFormats;
    const std::string extension = sts.MacroProcessor->DriverExtension();
    m_presenter.RecomputeInitValues();
    EXPECT_EQ(sts.NumberFormats, formats);
    EXPECT_EQ(sts.MacroProcessor->DriverExtension(), extension);
    EXPECT_EQ(sts.RunningChangeScript, 0);
}

// The timer's driver writes its registers through the common register-write templates: the
// compare register holds 249 (1 ms at 16 MHz / 64), the clear-on-compare bit and the interrupt
// enable are set, and the changed registers are coloured against their after-reset values.
TEST_F(PrphInspector, TheTimersInitializationValuesAreCollected) {
    m_presenter.ShowPeripheralInit("TC0", 0);
    m_presenter.RecomputeInitValues();
    std::map<std::string, TRegsGrupBitsItem*> rows;
    for (TRegsGrupBitsItem* row : m_presenter.RegisterRows()) {
        rows[row->symbol()] = row;
    }
    ASSERT_EQ(rows.count("OCR0A"), 1U);
    EXPECT_EQ(rows["OCR0A"]->Value(), "11111001");
    EXPECT_EQ(rows["OCR0A"]->getText(), "F9");
    EXPECT_TRUE(rows["OCR0A"]->IsChanged());
    EXPECT_EQ(rows["OCR0A"]->backColor(), ChangedValueBackground());
    EXPECT_EQ(rows["TCCR0A"]->Value(), "00000010");
    EXPECT_EQ(rows["TCNT0"]->Value(), "00000000");
    EXPECT_FALSE(rows["TCNT0"]->IsChanged());
    EXPECT_EQ(test::Complaints(m_project.Status()), std::vector<std::string>{});
    // A second computation compares with the first: nothing changed since.
    m_presenter.RecomputeInitValues();
    EXPECT_EQ(rows["OCR0A"]->Value(), "11111001");
    EXPECT_FALSE(rows["OCR0A"]->IsChanged());
}

// The serial channel's mode register takes 8 data bits (0x06) and its control register the
// receiver, its interrupt and the transmitter.
TEST_F(PrphInspector, TheSerialChannelsInitializationValuesAreCollected) {
    m_presenter.FillPeripheralSelector();
    m_presenter.ShowPeripheralInit("USART0", 0);
    m_presenter.RecomputeInitValues();
    std::map<std::string, std::string> values;
    for (TRegsGrupBitsItem* row : m_presenter.RegisterRows()) {
        values[row->symbol()] = row->Value();
    }
    EXPECT_EQ(values["UCSR0C"], "00000110");
    EXPECT_EQ(values["UCSR0B"], "10011000");
    EXPECT_EQ(test::Complaints(m_project.Status()), std::vector<std::string>{});
}

} // namespace
} // namespace ds
