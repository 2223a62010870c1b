// Texts a user needs to read are whole at a window's first size, in the running program
// offscreen on the sample: the inspector's property names, the Open dialog's columns, and the
// pin names of the Target CPU window, of which no two different ones read alike.

#include "cpuviews/io_view.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/io_view_widget.h"
#include "items/insp_item.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"
#include "support/ui/screen_shot.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

class WholeTexts : public ::testing::Test {
protected:
    WholeTexts() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::StartProgramWindows(host);
    }
    ~WholeTexts() override { test::EndProgram(host); }

    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(WholeTexts, InspectorNamesAtItsFirstWidth) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->show();
    auto* control = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(control, nullptr);
    const TInspectorBoxModel& model = control->Model();
    std::vector<TComp*> beans{project->TargetCpuBean()};
    for (int i = 0; i < project->GetBeanCount(); ++i) {
        beans.push_back(project->GetBean(i));
    }
    for (TComp* bean : beans) {
        SCOPED_TRACE(bean->GetDeviceName());
        inspector->Presenter().Inspect(bean);
        QApplication::processEvents();
        ASSERT_GT(model.RowCount(), 0);
        for (int row = 0; row < model.RowCount(); ++row) {
            const TInspItem* item = model.ItemAtRow(row);
            QFont font = control->font();
            font.setBold(item->isBold());
            const std::string name = model.RowName(row);
            // The name starts after the indent, the row's margin and the name's own.
            const int right = 10 * model.LevelOfRow(row) + 1 + 3 +
                              QFontMetrics(font).horizontalAdvance(QString::fromStdString(name));
            EXPECT_LE(right, model.Column1End() - 1) << name;
        }
    }
}

TEST_F(WholeTexts, OpenDialogColumnsTakeTheirNames) {
    // A file of a long name beside the sample: the dialog opens in the project's folder.
    setUp.folder.Write("Projects/TimerUart/An older copy of the timer and serial project.ks", "");
    ASSERT_NE(test::LoadSampleCopy(host, setUp), nullptr);
    bool seen = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        seen = true;
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(model, nullptr);
        // The folder is read on a thread of the model's own.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return model->rowCount(model->index(dialog->directory().absolutePath())) > 1; }));
        QApplication::processEvents();
        test::ShootScreenIfAsked("open_dialog.png");
        // Every column whole, and all of them within the view.
        EXPECT_LE(view->header()->length(), view->viewport()->width());
        const QModelIndex folder = view->rootIndex();
        ASSERT_GT(view->model()->rowCount(folder), 1);
        for (int column = 0; column < view->header()->count(); ++column) {
            if (view->header()->isSectionHidden(column)) {
                continue;
            }
            for (int row = 0; row < view->model()->rowCount(folder); ++row) {
                const QModelIndex index = view->model()->index(row, column, folder);
                EXPECT_GE(view->header()->sectionSize(column),
                          view->sizeHintForIndex(index).width())
                    << index.data().toString().toStdString();
            }
        }
    };
    host.MainPanel()->Action(TMenuItem::OpenProject)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(seen);
}

TEST_F(WholeTexts, NoTwoPinsReadAlike) {
    ASSERT_NE(test::LoadSampleCopy(host, setUp), nullptr);
    host.MainPanel()->Action(TMenuItem::TargetCpuPackage)->trigger();
    QApplication::processEvents();
    TCpuPanelWin* window = CpuPanelWindow(host.CpuViews());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    // The size it had on a laptop's screen before it was fitted beside the inspector: the names
    // show, cut to their room.
    window->resize(800, 638);
    QApplication::processEvents();
    (void)window->grab();
    const TIOView& drawing = window->DrawingWidget().Drawing();
    std::map<std::string, std::string> nameOfText;
    std::map<std::string, std::string> textOfName;
    for (int n = 1; n <= drawing.NumOfAllPins(); ++n) {
        const TPin& pin = drawing.Pin(n);
        const std::string text = pin.ShownName.value_or(std::string());
        if (text.empty()) {
            continue;
        }
        textOfName[pin.PinName] = text;
        const auto [at, added] = nameOfText.emplace(text, pin.PinName);
        EXPECT_TRUE(added || at->second == pin.PinName)
            << "\"" << pin.PinName << "\" and \"" << at->second << "\" both read \"" << text
            << "\"";
    }
    ASSERT_TRUE(textOfName.count("ADC6") == 1 && textOfName.count("ADC7") == 1)
        << "the sample's ADC6 and ADC7 pins show no name";
    EXPECT_NE(textOfName["ADC6"], textOfName["ADC7"]);
}

} // namespace
} // namespace ds
