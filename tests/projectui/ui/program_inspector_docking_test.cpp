// The bean inspector's "Peripheral Initialization >" button in the running program, pressed as
// the user presses it, with the peripheral inspector beside it.

#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "project/bean.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <QApplication>
#include <QRect>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ds {
namespace {

class InspectorDockingProgram : public ::testing::Test {
protected:
    InspectorDockingProgram() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~InspectorDockingProgram() override { test::ReleaseProgramWindows(host); }

    [[nodiscard]] TObjInspWin* Inspector() const {
        return dynamic_cast<TObjInspWin*>(host.InspectorWin());
    }
    TPrphInspWin* Prph() { return PrphInspectorWindow(host.CpuViews()); }
    TBean* InspectTimer() {
        TProjectStd* project = test::LoadSampleCopy(host, setUp);
        if (project == nullptr) {
            return nullptr;
        }
        for (int i = 0; i < project->GetBeanCount(); ++i) {
            if (project->GetBean(i)->GetDeviceName() == "PTmr1") {
                auto* timer = dynamic_cast<TBean*>(project->GetBean(i));
                Inspector()->Presenter().SetInspectMode(TInspectMode::Bean);
                Inspector()->Presenter().Inspect(timer);
                return timer;
            }
        }
        return nullptr;
    }

    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// Pressed with the peripheral inspector closed, the button opens it at the inspector's right
// edge with the same top and height; released, it closes it again. Opened before, it stays.
TEST_F(InspectorDockingProgram, TheButtonOpensDocksAndClosesThePeripheralInspector) {
    TObjInspWin* inspector = Inspector();
    ASSERT_NE(inspector, nullptr);
    ASSERT_NE(InspectTimer(), nullptr);
    inspector->show();
    inspector->setGeometry(100, 100, 320, 500);
    QApplication::processEvents();
    QToolButton* button = inspector->PrphButton();
    ASSERT_TRUE(button->isEnabled());
    TPrphInspWin* prph = Prph();
    if (prph != nullptr) {
        prph->hide();
    }
    button->click();
    QApplication::processEvents();
    prph = Prph();
    ASSERT_NE(prph, nullptr);
    EXPECT_TRUE(prph->isVisible());
    EXPECT_EQ(button->text().toStdString(), "< Peripheral Initialization");
    // The windows' outer edges meet: frame against frame, title bar beside title bar.
    const auto besideTheInspector = [&] {
        const QRect own = inspector->frameGeometry();
        const QRect other = prph->frameGeometry();
        EXPECT_EQ(other.left(), own.right() + 1);
        EXPECT_EQ(other.top(), own.top());
        EXPECT_EQ(other.height(), own.height());
    };
    besideTheInspector();
    // Moving the inspector drags the peripheral inspector along, and the other way round.
    inspector->move(150, 120);
    QApplication::processEvents();
    besideTheInspector();
    prph->move(prph->frameGeometry().left() + 30, prph->frameGeometry().top() + 10);
    QApplication::processEvents();
    besideTheInspector();
    button->click();
    QApplication::processEvents();
    EXPECT_FALSE(prph->isVisible());
    EXPECT_EQ(button->text().toStdString(), "Peripheral Initialization >");
    // Already open: released, the button leaves it open.
    prph->show();
    QApplication::processEvents();
    button->click();
    QApplication::processEvents();
    button->click();
    QApplication::processEvents();
    EXPECT_TRUE(prph->isVisible());
    // The inspector closed with the button down closes the peripheral inspector too.
    button->click();
    QApplication::processEvents();
    inspector->close();
    QApplication::processEvents();
    EXPECT_FALSE(prph->isVisible());
    EXPECT_EQ(inspector->Presenter().InspectedBean(), nullptr);
}

} // namespace
} // namespace ds
