// The Peripheral Inspector through the program: the main window's "Peripheral Initialization"
// shows it on the sample project, the selector offers the chip's peripherals, choosing the
// timer lists its registers under the header row, and the View menu's options rebuild the list.

#include "cpuviews/ui/prph_insp_win.h"

#include "cpuviews/regs_grup_bits_item.h"
#include "cpuviews/ui/control_registers_dlg.h"
#include "cpuviews/ui/cpu_browsers_program.h"
#include "cpuviews/ui/cpu_variants_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "platform/file_system.h"
#include "project/project_std.h"
#include "projectui/i_prph_insp_window.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ds {
namespace {

class PrphInspProgram : public ::testing::Test {
protected:
    PrphInspProgram() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~PrphInspProgram() override { test::ReleaseProgramWindows(host); }

    TProjectStd* OpenSample() { return test::LoadSampleCopy(host, setUp); }
    TPrphInspWin& Window() { return dynamic_cast<TPrphInspWin&>(PrphInspWindow()); }
    void Photograph(const char* name) {
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            Window().grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(PrphInspProgram, TheMenuShowsTheTimersRegisters) {
    ASSERT_TRUE(PrphInspWindow().Exists());
    EXPECT_FALSE(Window().isVisible());
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    QComboBox& selector = Window().Selector();
    ASSERT_GT(selector.count(), 0);
    const int timer = selector.findText("TC0");
    ASSERT_GE(timer, 0);
    selector.setCurrentIndex(timer);
    QApplication::processEvents();
    EXPECT_EQ(Window().windowTitle().toStdString(), "Peripheral Initialization - TC0");
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItem(0)->itemName(), "Register/Bit name");
    ASSERT_NE(list->FindBySymbol("OCR0A"), nullptr);
    EXPECT_EQ(list->FindBySymbol("OCR0A")->itemName(), "  OCR0A");
    // Without grouping the rows lose their indent; the list is rebuilt, not refilled.
    Window().GroupRegistersAction().trigger();
    QApplication::processEvents();
    TInspList* rebuilt = Window().Box().Model().ShownList();
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt->FindBySymbol("OCR0A"), nullptr);
    EXPECT_EQ(rebuilt->FindBySymbol("OCR0A")->itemName(), "OCR0A");
    Window().GroupRegistersAction().trigger();
    Window().Presenter().RecomputeInitValues();
    Window().resize(420, 300);
    Photograph("peripheral_initialization_tc0");
}

// A register of the list in the "Control Registers" window: its fields over its bits with the
// value the timer's driver writes.
TEST_F(PrphInspProgram, ControlRegistersDrawTheRegistersBits) {
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    Window().Selector().setCurrentIndex(Window().Selector().findText("TC0"));
    QApplication::processEvents();
    Window().Presenter().RecomputeInitValues();
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    auto* compare = dynamic_cast<TRegsGrupBitsItem*>(list->FindBySymbol("OCR0A"));
    ASSERT_NE(compare, nullptr);
    const auto dialog = Window().MakeControlRegisters({compare, compare});
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Control Register: OCR0A at address 0x0047");
    TRegistersControl& control = dynamic_cast<TControlRegistersDlg&>(*dialog).Control().Control();
    ASSERT_EQ(control.Registers().size(), 1U);
    EXPECT_EQ(control.Registers()[0]->Value, 249U);
    EXPECT_FALSE(control.ShowRegName);
    dialog->show();
    QApplication::processEvents();
    if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
        dialog->grab().save(QString::fromUtf8(folder) + "/control_registers.png");
    }
}

// The inspector shows the project's own CPU: coming to it ends a CPU preview.
TEST_F(PrphInspProgram, ActivationEndsACpuPreview) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TComp* const own = project->TargetCpuBean();
    host.Automation()->onShowWindow(TMenuItem::CpuTypesOverview, false);
    QApplication::processEvents();
    TCpuVariantsWin* types = CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    ASSERT_NE(types, nullptr);
    types->Tree().setCurrentItem(types->FindItem(QStringLiteral("ATmega168P")));
    ASSERT_TRUE(project->IsCpuPreview());
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    Window().activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    EXPECT_FALSE(project->IsCpuPreview());
    EXPECT_EQ(project->TargetCpuBean(), own);
}

} // namespace
} // namespace ds
