/*
 * Drives the bean selector window, the beans table and the new template dialog as real widgets,
 * with synthetic mouse and key events, and reads the result from the widgets, their presenters or
 * what a recording host or shell was asked to do. A context menu runs its own event loop until it
 * closes, so those tests queue a zero timer before opening it; the timer fires inside that loop,
 * acts on the menu and closes it. The message responder and the inspector colours are shared by
 * the whole program, so a test that changes them has to put them back.
 */
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/beans_table_wnd.h"
#include "projectui/ui/template_dlgs.h"

#include "projectui/bean_selector_fixture.h"
#include "projectui/bean_selector_model_host.h"
#include "projectui/project_tree_fixture.h"
#include "support/recording_shell.h"

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"
#include "items/inspector_colors.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace ds {
namespace {

// Answers each message box with No and records its text, so no test waits for a user. The replaced
// responder is put back at the end, so nested instances must end in the reverse order of their
// making.
class TNoAnswers final : public IMessageResponder {
public:
    TNoAnswers() : m_previous(SetMessageResponder(this)) {}
    ~TNoAnswers() override { SetMessageResponder(m_previous); }
    TNoAnswers(const TNoAnswers&) = delete;
    TNoAnswers& operator=(const TNoAnswers&) = delete;
    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        return {ModalNo, false};
    }
    std::vector<std::string> texts;

private:
    IMessageResponder* m_previous;
};

// Each test makes its window in its own body, so the window is gone before the host it refers to
// and the catalogue are.
class BeanSelectorWin : public ::testing::Test {
protected:
    test::TSelectorCatalogue catalogue;
    test::TRecordingSelectorHost host;
};

TEST_F(BeanSelectorWin, DoubleClickAddsTheBeanToTheProject) {
    TBeanSelectorWin win(host, false);
    win.show();
    auto& presenter = win.Presenter();
    presenter.SelectByPath("Timers-OneCat");
    const TSelectorNode* node = presenter.Focused();
    ASSERT_EQ(node, presenter.FindByPath("Timers-OneCat"));
    const QModelIndex index = win.Tree()->currentIndex();
    ASSERT_TRUE(index.isValid());
    // The row must be inside the viewport before its rectangle is used: the clicks below go to
    // viewport coordinates, and a row scrolled out of sight would not be hit.
    win.Tree()->scrollTo(index);
    QApplication::processEvents();
    const QRect rect = win.Tree()->visualRect(index);
    ASSERT_EQ(win.Tree()->indexAt(rect.center()), index);
    // An item view takes a double click as one only on the row it saw pressed before, otherwise it
    // handles it as a plain press. QTest::mouseDClick on a widget sends the double click alone, so
    // the press comes first.
    QTest::mousePress(win.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(win.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(host.added, std::vector<std::string>{"OneCat||0"});
    // Enter does the same; a folder only opens or closes.
    QTest::keyClick(win.Tree(), Qt::Key_Return);
    EXPECT_EQ(host.added.size(), 2U);
    win.SelectNode(presenter.FindByPath("Misc"));
    QTest::keyClick(win.Tree(), Qt::Key_Return);
    EXPECT_EQ(host.added.size(), 2U);
    EXPECT_TRUE(win.Tree()->isExpanded(win.Tree()->currentIndex()));
}

// A hold keeps the shown tree as it is; when the last hold ends the tree is built once.
TEST_F(BeanSelectorWin, AHeldTreeIsRebuiltWhenTheLastHoldEnds) {
    TBeanSelectorWin win(host, false);
    win.show();
    IBeanSelector& selector = win;
    // Holds are counted: two are taken, so the first release leaves one and the new Zeta folder
    // must still be missing. The rebuild asked for in between is kept until the count reaches
    // zero, not dropped.
    selector.LockUpdates(true);
    selector.LockUpdates(true);
    catalogue.Bean("Added", {"Zeta"});
    selector.RebuildTree();
    selector.LockUpdates(false);
    EXPECT_EQ(win.Presenter().FindByPath("Zeta"), nullptr);
    selector.LockUpdates(false);
    EXPECT_NE(win.Presenter().FindByPath("Zeta"), nullptr);
}

TEST_F(BeanSelectorWin, QuickHelpWidensAndNarrowsTheWindow) {
    TBeanSelectorWin win(host, false);
    win.show();
    const int closed = win.width();
    QTest::mouseClick(win.QuickHelpButton(), Qt::LeftButton);
    EXPECT_EQ(win.QuickHelpButton()->text().toStdString(), "< Quick help");
    EXPECT_EQ(win.width(), closed + 400);
    EXPECT_TRUE(win.QuickHelp()->isVisible());
    QTest::mouseClick(win.QuickHelpButton(), Qt::LeftButton);
    EXPECT_EQ(win.QuickHelpButton()->text().toStdString(), "Quick help >");
    EXPECT_GE(win.QuickHelpWidth(), 128);
    // Closing takes off the width the pane has now, not the 400 added on opening, and stops at
    // 350. From 500 closed, a pane of 380 gives 500 + 400 - 380 = 520.
    EXPECT_EQ(win.width(), std::max(350, closed + 400 - win.QuickHelpWidth()));
}

TEST_F(BeanSelectorWin, FilterPanelTogglesAndHidesInTheOnChipTab) {
    TBeanSelectorWin win(host, false);
    win.show();
    EXPECT_TRUE(win.Presenter().CpuFilter());
    QTest::mouseClick(win.FilterPanel(), Qt::LeftButton);
    EXPECT_FALSE(win.Presenter().CpuFilter());
    win.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(win.Presenter().Mode(), TSelectorMode::OnChip);
    // The panel is folded to width 0 here rather than tested for visibility, and gets its 50 back
    // on the first tab.
    EXPECT_EQ(win.FilterPanel()->width(), 0);
    win.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(win.FilterPanel()->width(), 50);
}

// The tool window's contents are made when it first shows; what the presenter set before (the
// filter panels, the bean a typed search focused, the search in the status bar) shows as in
// contents made at once.
TEST_F(BeanSelectorWin, ContentsMadeWhenFirstShownDrawAsContentsMadeAtOnce) {
    const auto drawn = [this](bool madeAtOnce) {
        TBeanSelectorWin win(host, false);
        // Asking for the tree is what builds the contents early, as the ContentsBuilt check below
        // confirms.
        if (madeAtOnce) {
            (void)win.Tree();
        }
        EXPECT_EQ(win.ContentsBuilt(), madeAtOnce);
        win.Presenter().ToggleCpuFilter();
        // The checks in this lambda are EXPECT, since a gtest ASSERT returns without a value and
        // cannot be used where an image is returned.
        EXPECT_TRUE(win.Presenter().SetMode(TSelectorMode::Alphabet));
        EXPECT_TRUE(win.Presenter().KeyChar('t'));
        EXPECT_NE(win.Presenter().Focused(), nullptr);
        EXPECT_EQ(win.ContentsBuilt(), madeAtOnce);
        win.show();
        QApplication::processEvents();
        EXPECT_TRUE(win.ContentsBuilt());
        const QImage image = win.grab().toImage();
        win.hide();
        return image;
    };
    const QImage shownFirst = drawn(false);
    // Two null images compare equal, so without this check a failed grab on both sides would pass.
    ASSERT_FALSE(shownFirst.isNull());
    EXPECT_EQ(shownFirst, drawn(true));
}

TEST_F(BeanSelectorWin, FolderMenuActionsFindTheirFolderAfterARefresh) {
    struct TRow {
        std::string name;
        // What happens while the menu is open: the tree is built anew either way.
        std::function<void(TBeanSelectorWin&)> meanwhile;
        bool expandedAfter;
    };
    // In the first row the Timers folder exists again after the rebuild, so the action must find
    // the new node and expand it. In the second the On-Chip tab is shown when the action runs, so
    // nothing in the first tab's tree may end up expanded.
    const std::vector<TRow> rows = {
        {"rebuilt", [](TBeanSelectorWin& win) { win.Presenter().RebuildTree(); }, true},
        {"gone", [](TBeanSelectorWin& win) { win.Tabs()->setCurrentIndex(1); }, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TBeanSelectorWin win(host, false);
        win.show();
        auto& presenter = win.Presenter();
        presenter.SelectByPath("Timers");
        ASSERT_NE(presenter.Focused(), nullptr);
        const QModelIndex index = win.Tree()->currentIndex();
        win.Tree()->scrollTo(index);
        QApplication::processEvents();
        const QPoint at = win.Tree()->visualRect(index).center();
        bool chosen = false;
        // Queued before the menu opens, because the emit below does not return until the menu is
        // closed. The tree is changed first and the action triggered afterwards, so the action
        // meets nodes other than those it was opened on.
        QTimer::singleShot(0, &win, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            row.meanwhile(win);
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("E&xpand All")) {
                    action->trigger();
                    chosen = true;
                }
            }
            menu->close();
        });
        emit win.Tree()->customContextMenuRequested(at);
        EXPECT_TRUE(chosen);
        // The "gone" row left the other tab showing. The node is looked up only now, since
        // pointers taken before a rebuild no longer hold.
        win.Tabs()->setCurrentIndex(0);
        const TSelectorNode* basic = presenter.FindByPath("Timers-Basic");
        ASSERT_NE(basic, nullptr);
        EXPECT_EQ(basic->expanded, row.expandedAfter);
    }
}

// A left click with Ctrl opens the menu of the node it hits, as a right click does, and focuses
// that node.
TEST_F(BeanSelectorWin, CtrlClickOpensTheMenuOfTheNodeHit) {
    TBeanSelectorWin win(host, false);
    win.show();
    auto& presenter = win.Presenter();
    // The focus starts on another node, so the click has to move it to Timers for the check at the
    // end to pass.
    presenter.SelectByPath("Timers-OneCat");
    const TSelectorNode* timers = presenter.FindByPath("Timers");
    ASSERT_NE(timers, nullptr);
    win.Tree()->scrollToTop();
    QApplication::processEvents();
    // Timers is a top-level folder, so its position in its parent is also its row under the
    // model's root.
    const QModelIndex index = win.Tree()->model()->index(timers->IndexInParent(), 0);
    ASSERT_EQ(TSelectorTreeModel::NodeOf(index), timers);
    const QPoint at = win.Tree()->visualRect(index).center();
    std::vector<std::string> captions;
    QTimer::singleShot(0, &win, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (const QAction* action : menu->actions()) {
            captions.push_back(action->text().toStdString());
        }
        menu->close();
    });
    QTest::mouseClick(win.Tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(presenter.Focused(), timers);
    ASSERT_FALSE(captions.empty());
    EXPECT_TRUE(std::find(captions.begin(), captions.end(), "E&xpand All") != captions.end());
}

// A right click opens the table's menu, whose one item asks for the table's help topic.
TEST(BeansTableWnd, ARightClickOpensTheHelpMenu) {
    test::TRecordingShell shell;
    TBeansTableWnd win;
    win.ShowTable({"[TABLE]", "COL=N", "[LINE]", "INDEX=0..2", "FORBEAN=x", "COL=.%INDEX"}, 1,
                  nullptr);
    std::vector<std::string> captions;
    QTimer::singleShot(0, &win, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            captions.push_back(action->text().toStdString());
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F1));
            action->trigger();
        }
        menu->close();
    });
    emit win.List()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(captions, std::vector<std::string>{"Help on Table of Beans Settings"});
    EXPECT_EQ(shell.calls, std::vector<std::string>{"ShowHelpTopic Tablesettings"});
}

TEST(BeansTableWnd, ColumnClickedTwiceReversesAndF1AsksForItsTopic) {
    test::TRecordingShell shell;
    TBeansTableWnd win;
    win.ShowTable({"[TABLE]", "COL=N", "[LINE]", "INDEX=0..2", "FORBEAN=x", "COL=.%INDEX"}, 1,
                  nullptr);
    // INDEX=0..2 includes both ends, so the single [LINE] section yields three rows, for 0, 1 and
    // 2.
    ASSERT_EQ(win.List()->topLevelItemCount(), 3);
    auto first = [&] { return win.List()->topLevelItem(0)->text(0).toStdString(); };
    EXPECT_EQ(first(), "");
    win.Presenter().ShowTable(
        {"[TABLE]", "COL=N", "[LINE]", "INDEX=0..10", "FORBEAN=SELF", "COL=%INDEX"}, 1, nullptr);
    // The table starts out ascending by its first column, so the first click on that column
    // already turns it to descending and the second turns it back.
    win.List()->header()->sectionClicked(0);
    EXPECT_TRUE(win.Presenter().SortDescending());
    win.List()->header()->sectionClicked(0);
    EXPECT_FALSE(win.Presenter().SortDescending());
    // F1 on the shown table's focused list.
    win.show();
    // F1 is a shortcut, and Qt matches a window's shortcuts only while that window is active, so
    // activation and focus must have been processed before the key is sent.
    win.activateWindow();
    win.List()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(win.List(), Qt::Key_F1);
    EXPECT_EQ(shell.calls, std::vector<std::string>{"ShowHelpTopic Tablesettings"});
}

// The list is built when the window first shows, whoever shows it, and shows with it.
TEST(BeansTableWnd, ShowingBuildsTheListShown) {
    TBeansTableWnd win;
    EXPECT_FALSE(win.ListBuilt());
    win.show();
    ASSERT_TRUE(win.ListBuilt());
    EXPECT_TRUE(win.List()->isVisible());
    // A list built during the show could be visible and yet have no size; the height shows it was
    // laid out too.
    EXPECT_GT(win.List()->height(), 0);
}

TEST(NewDevDlg, BadNameKeepsTheDialogOpen) {
    // Made before the dialog so that the message about the bad name is answered and recorded
    // instead of waiting for a click.
    TNoAnswers answers;
    TNullBeanTemplateEditor editor;
    TNewDevDlg dialog(editor);
    TBeanTemplateRequest request;
    request.name = "Timer";
    dialog.Prepare(request);
    dialog.show();
    dialog.NameEdit()->setText(QStringLiteral("Bad-Name"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(answers.texts.size(), 1U);
    EXPECT_EQ(answers.texts[0], "Template name must be an identifier. Bad character \"-\".");
    // The refusal must leave the dialog usable: the same instance accepts the corrected name, and
    // only then is it closed with a result.
    dialog.NameEdit()->setText(QStringLiteral("GoodName"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A template whose settings depend on the CPU says so in the inspector's error colour, as the
// user has set it; otherwise the info is in the window's text colour.
TEST(NewDevDlg, TheCpuDependenceIsToldInTheInspectorsErrorColour) {
    TNullBeanTemplateEditor editor;
    TNewDevDlg dialog(editor);
    // A reference to the colour the whole program uses, changed in place and restored on the last
    // line. The checks in between are EXPECT, which go on after a failure; a failing ASSERT would
    // skip the restoring.
    TColorValue& errorText = InspectorColors().errorText;
    const TColorValue kept = errorText;
    errorText = 0x00FF00; // green in the platform's layout
    TBeanTemplateRequest request;
    request.name = "Timer";
    request.prphSettingsForCpu = "KXS08TB32";
    dialog.Prepare(request);
    const QLabel& info = *dialog.InfoLabel();
    EXPECT_EQ(info.text().toStdString(),
              "Warning: Setting of the bean template is dependent on the target CPU: KXS08TB32");
    EXPECT_EQ(info.palette().color(QPalette::WindowText), QColor(0, 255, 0));
    // The same dialog is prepared again, so the error colour of the first request has to be taken
    // back and not merely left unset.
    request.prphSettingsForCpu.clear();
    dialog.Prepare(request);
    EXPECT_EQ(info.palette().color(QPalette::WindowText),
              dialog.palette().color(QPalette::WindowText));
    errorText = kept;
}

// NextBean moves comp on to the next bean and returns false at the end; starting from null begins
// with the first one.
int CountOfType(const TProject& project, std::string_view type) {
    int count = 0;
    TComp* comp = nullptr;
    while (project.NextBean(comp)) {
        count += comp->GetTypeName() == type ? 1 : 0;
    }
    return count;
}

TEST(BeanSelectorWinProject, DoubleClickAddsTheBeanToTheCurrentProject) {
    test::TTreeFixture fixture;
    fixture.Build();
    test::TSelectorCatalogue catalogue;
    catalogue.Bean("NoticeLamp", {"Notices"});
    TBeanSelectorModelHost host{nullptr};
    TBeanSelectorWin win(host, true);
    win.show();
    win.Presenter().SelectByPath("Notices-NoticeLamp");
    ASSERT_EQ(win.Presenter().Focused(), win.Presenter().FindByPath("Notices-NoticeLamp"));
    QApplication::processEvents();
    const QModelIndex index = win.Tree()->currentIndex();
    const QRect rect = win.Tree()->visualRect(index);
    // Counted beforehand so that the checks measure only what the clicks add, whatever the built
    // project already holds.
    const int before = CountOfType(fixture.project, "NoticeLamp");
    QTest::mousePress(win.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(win.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(CountOfType(fixture.project, "NoticeLamp"), before + 1);
    // The Add button of the modal instance does the same.
    QTest::mouseClick(win.AddButton(), Qt::LeftButton);
    EXPECT_EQ(CountOfType(fixture.project, "NoticeLamp"), before + 2);
}

} // namespace
} // namespace ds
