/*
 * Feeds messages into an error list and checks what the Errors window makes of them: groups with
 * their entries, icons, hints, caption and clipboard listing. The window listens to the list, so
 * the tests add messages there and never fill the tree themselves. A double click on a tool's
 * entry leads through the jump directories to the source editor, which here only records the call.
 */
#include "projectui/ui/error_win.h"

#include "shell/window_list.h"
#include "support/recording_source_editor.h"
#include "support/test_data_roots.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ds {
namespace {

class TToolDirs final : public IErrorWinSurroundings {
public:
    TErrorJumpDirs dirs;
    TErrorJumpDirs JumpDirs() const override { return dirs; }
    bool AppTerminating() const override { return false; }
    bool ActiveFormBlocksRaise() const override { return false; }
    void HideResourceMeter() override {}
    void CloseBreakpoints() override {}
    void SelectNode(std::string_view) override {}
    void ShowBeanInInspector(std::string_view) override {}
};

// The window is declared last because it refers to the list and the surroundings: it is made after
// them and destroyed before them.
class ErrorWin : public ::testing::Test {
protected:
    test::TTestDataRoots roots;
    test::TRecordingSourceEditor editor;
    TErrorList list;
    TToolDirs around;
    TErrorWin win{list, around};
};

TEST_F(ErrorWin, DoubleClickOnToolEntryAsksTheEditorForItsLine) {
    roots.Folder().Write("Prj/main.c", "");
    around.dirs.projectDir = roots.Folder().File("Prj");
    list.AddMessage(mfError | mfTool, "main.c", "at line 17 column 2: syntax error", nullptr);
    QTreeWidgetItem* group = win.Tree()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0).toStdString(), "ERROR: at line 17 column 2: syntax error");
    emit win.Tree()->itemDoubleClicked(group->child(0), 0);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"Open " + roots.Folder().File("Prj/main.c") +
                                                      " 17 focus"}));
}

// A narrow Errors window cuts its lines: each line's hint holds its whole text.
TEST_F(ErrorWin, EachLinesHintHoldsItsWholeText) {
    const std::string text = "Internal make successfuly complete the \"all\" target of the project";
    list.AddMessage(mfHint | mfTool, "Internal make", text, nullptr);
    QTreeWidgetItem* group = win.Tree()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->toolTip(0), group->text(0));
    EXPECT_EQ(group->child(0)->toolTip(0), group->child(0)->text(0));
    // The entry's text carries a severity prefix, as "ERROR: " above, so the message is searched
    // for within it rather than compared.
    EXPECT_NE(group->child(0)->toolTip(0).toStdString().find(text), std::string::npos);
}

TEST_F(ErrorWin, AToolGroupShowsItsKeyBesideItsStatus) {
    list.AddMessage(mfError | mfTool, "main.c", "syntax error", nullptr);
    list.AddMessage(mfWarning, "Bean1", "b", nullptr);
    ASSERT_EQ(win.Tree()->topLevelItemCount(), 2);
    const auto widthOf = [&](const QTreeWidgetItem* item) {
        const QList<QSize> sizes = item->icon(0).availableSizes();
        return sizes.isEmpty() ? 0 : sizes.front().width();
    };
    // Looked up by name, so the test does not depend on the order of the groups; value(0) gives
    // null when there is none.
    const QTreeWidgetItem* tool =
        win.Tree()->findItems(QStringLiteral("main.c"), Qt::MatchExactly).value(0);
    const QTreeWidgetItem* bean =
        win.Tree()->findItems(QStringLiteral("Bean1"), Qt::MatchExactly).value(0);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(widthOf(tool), 34) << "the tool icon, then the error status";
    EXPECT_LT(widthOf(bean), 34) << "a group without a key shows its status only";
}

TEST_F(ErrorWin, OneCaptionUpdatePerBurstAndListedWhileShown) {
    QSignalSpy titles(&win, &QWidget::windowTitleChanged);
    list.AddMessage(mfError, "Bean1", "a", nullptr);
    list.AddMessage(mfWarning, "Bean1", "b", nullptr);
    list.AddMessage(mfHint, "Bean2", "c", nullptr);
    EXPECT_TRUE(win.isVisible()); // a new entry shows the window
    // The window is listed under a fixed name, not under its title, which changes with the counts.
    EXPECT_EQ(WindowList().GetListedWindowName(WindowList().FindListedWindow("Error Window")),
              "Error Window");
    // The caption waits for the event loop: three messages in a row have changed nothing yet, and
    // processing events brings one change with all three counted.
    EXPECT_EQ(titles.count(), 0);
    QApplication::processEvents();
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(win.windowTitle().toStdString(), "Errors: 1, warnings: 1, hints: 1");
    win.hide();
    EXPECT_EQ(WindowList().FindListedWindow("Error Window"), nullptr);
}

TEST_F(ErrorWin, CopyPutsTheListingOnTheClipboard) {
    list.AddMessage(mfError, "Bean1", "bad", nullptr);
    for (QAction* action : win.Menu()->actions()) {
        if (action->text() == "Copy to Clipboard") {
            action->trigger();
        }
    }
    // Each level is indented by two spaces, and the entry keeps the severity prefix it has in the
    // tree.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "+Bean1\n  +ERROR: bad");
}

} // namespace
} // namespace ds
