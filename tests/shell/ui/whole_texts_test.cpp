// Texts a user needs to read are whole at a window's first size, in the running program
// offscreen on the sample: the inspector's property names, the Open dialog's columns, and the
// pin names of the Target CPU window, of which no two different ones read alike.

#include "cpuviews/io_view.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/io_view_widget.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "cpuviews/ui/prph_usage_widget.h"
#include "foundation/ks_sts.h"
#include "items/insp_item.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/html_hint_window.h"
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
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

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

// The hint shown over a box's point as the user meets it: the program's hint window for an
// HTML hint, else Qt's own tool tip; the text without its line breaks and blanks.
std::string HintShownAt(TInspectorBox& box, QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, box.mapToGlobal(at));
    QApplication::sendEvent(&box, &help);
    std::string shown;
    const auto* filter = qApp->findChild<THtmlHintFilter*>();
    if (filter != nullptr && filter->Window() != nullptr && filter->Window()->isVisible()) {
        for (const THintPiece& piece : filter->Window()->Layout().pieces) {
            shown += piece.text;
        }
        filter->Window()->hide();
    } else if (QToolTip::isVisible()) {
        shown = QToolTip::text().toStdString();
        QToolTip::hideText();
    }
    std::erase_if(shown, [](char c) { return c == ' ' || c == '\n' || c == '\r'; });
    return shown;
}

// Every message of the box's third column is whole in the hint over it; answers how many
// messages there were.
int ExpectWholeMessagesInHints(TInspectorBox& box) {
    const TInspectorBoxModel& model = box.Model();
    int messages = 0;
    for (int row = 0; row < model.RowCount(); ++row) {
        std::string message = model.ItemAtRow(row)->errorText();
        if (message.empty()) {
            continue;
        }
        ++messages;
        const QPoint at(model.Column2End() + 8, box.NamePoint(row).y());
        std::erase_if(message, [](char c) { return c == ' '; });
        EXPECT_NE(HintShownAt(box, at).find(message), std::string::npos) << message;
    }
    return messages;
}

// The third column of the inspector and of Peripheral Usage is narrower than many messages:
// the hint over a message gives it whole.
TEST_F(WholeTexts, TheMessageColumnsHintsGiveTheWholeMessage) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->show();
    auto* control = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(control, nullptr);
    inspector->Presenter().Inspect(project->GetBean(0));
    QApplication::processEvents();
    EXPECT_GT(ExpectWholeMessagesInHints(*control), 0);
    test::ShootScreenIfAsked("inspector_message_hint.png");

    host.MainPanel()->MenuPresenter().Choose(TMenuItem::PeripheralsUsage);
    QApplication::processEvents();
    TPrphInspWin* usage = PrphInspectorWindowIfMade(host.CpuViews());
    ASSERT_NE(usage, nullptr);
    ASSERT_TRUE(usage->isVisible());
    usage->ExpandAllAction().trigger();
    QApplication::processEvents();
    EXPECT_GT(ExpectWholeMessagesInHints(usage->Usage().Box()), 0);
    usage->close();

    // A line of the Errors window, cut where the watches cover the window's right part.
    auto* errors = dynamic_cast<TErrorWin*>(host.ErrorWindow());
    ASSERT_NE(errors, nullptr);
    const std::string line = "Internal make successfuly complete the \"all\" target of the project";
    GlobalStatus()->ErrorAdapter->List().AddMessage(mfHint | mfTool, "Internal make", line,
                                                    nullptr);
    host.Services().ShowErrorWindow();
    errors->resize(300, errors->height());
    QApplication::processEvents();
    const QList<QTreeWidgetItem*> shown = errors->Tree()->findItems(
        QString::fromStdString(line), Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(shown.size(), 1);
    errors->Tree()->scrollToItem(shown.front());
    QWidget* viewport = errors->Tree()->viewport();
    const QPoint at = errors->Tree()->visualItemRect(shown.front()).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(line)))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
}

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

// Each tab of the bar in view, and its caption whole or, where the bar is too short for all of
// them, cut with the whole caption first in the hint over it.
void ExpectTabCaptionsReachable(QTabBar& bar) {
    QApplication::processEvents();
    ASSERT_GT(bar.count(), 0);
    for (int i = 0; i < bar.count(); ++i) {
        const QString caption = bar.tabText(i).remove(QLatin1Char('&'));
        SCOPED_TRACE(caption.toStdString());
        const QRect tab = bar.tabRect(i);
        EXPECT_TRUE(bar.rect().contains(tab)) << "the tab is in view";
        // The room a whole caption takes, as the bar measures a tab.
        const int whole = bar.fontMetrics().size(Qt::TextShowMnemonic, bar.tabText(i)).width() +
                          bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
        if (tab.width() >= whole) {
            continue;
        }
        // The bean selector sets its bar's hint as the mouse moves over a tab.
        QMouseEvent move(QEvent::MouseMove, tab.center(), bar.mapToGlobal(tab.center()),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
        QHelpEvent help(QEvent::ToolTip, tab.center(), bar.mapToGlobal(tab.center()));
        QApplication::sendEvent(&bar, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().startsWith(caption)) << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
}

// The CPU bean's pages and the bean selector's display modes, at their windows' first widths.
TEST_F(WholeTexts, EveryTabCaptionCanBeReadWhole) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->show();
    inspector->Presenter().Inspect(project->TargetCpuBean());
    ASSERT_NE(inspector->TabBar(), nullptr);
    ExpectTabCaptionsReachable(*inspector->TabBar());

    host.MainPanel()->Action(TMenuItem::BeanSelector)->trigger();
    auto* selector = host.MainPanel()->findChild<TBeanSelectorWin*>();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->isVisible());
    ExpectTabCaptionsReachable(*selector->Tabs());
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
