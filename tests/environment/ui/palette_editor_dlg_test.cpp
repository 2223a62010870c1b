#include "environment/ui/palette_editor_dlg.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"

#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/test_data_roots.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ds {
namespace {

class TDlgCatalogue {
public:
    TDlgCatalogue() {
        ResetCatalogue();
        ResetEnvironment();
        Environment().CpuModelStates.fill(CpuModelNotInstalled);
        Catalogue().InstalledBeans.emplace();
        for (const char* name : {"BitIO", "TimerInt"}) {
            Catalogue().InstalledBeans->push_back(
                TCatalogueEntry{name, std::make_unique<TSavedCompDescr>(nullptr)});
        }
        PalettePages().pages = {
            {"Timers", {{"TimerInt", std::nullopt}, {"G", std::vector<std::string>{"BitIO"}}}},
            {"Ports", {}}};
    }
    ~TDlgCatalogue() {
        ResetCatalogue();
        ResetEnvironment();
        PalettePages() = {};
    }
    TDlgCatalogue(const TDlgCatalogue&) = delete;
    TDlgCatalogue& operator=(const TDlgCatalogue&) = delete;
};

TEST(PagesEditorDlg, ControlsReachThePresenter) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("ports", "TimerInt");
    EXPECT_EQ(dlg.PagesTree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.PagesTree()->currentItem()->text(0), "Ports");
    EXPECT_EQ(dlg.AllDevices()->currentItem()->text(), "TimerInt");
    dlg.Button("A&dd")->click();
    ASSERT_EQ(dlg.DevicesTree()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.DevicesTree()->topLevelItem(0)->text(0), "TimerInt");
    dlg.Button("&Separator")->click();
    EXPECT_EQ(dlg.DevicesTree()->topLevelItem(1)->text(0), "--------");

    dlg.PagesTree()->setCurrentItem(dlg.PagesTree()->topLevelItem(0));
    ASSERT_EQ(dlg.DevicesTree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.DevicesTree()->topLevelItem(1)->child(0)->text(0), "BitIO");
    dlg.DevicesTree()->setCurrentItem(dlg.DevicesTree()->topLevelItem(1)->child(0));
    EXPECT_TRUE(dlg.Button("Move do&wn")->isEnabled());
    dlg.Button("Move do&wn")->click(); // the last member leaves its group
    EXPECT_EQ(dlg.DevicesTree()->topLevelItemCount(), 3);

    // In-place rename of a page goes through the name rule.
    dlg.PagesTree()->topLevelItem(1)->setText(0, "x");
    EXPECT_EQ(dlg.PagesTree()->topLevelItem(1)->text(0), "x_");

    EXPECT_FALSE(dlg.Button("Create")->isEnabled());
    dlg.NewPageName()->setText("New (page)");
    dlg.Button("Create")->click();
    EXPECT_EQ(dlg.PagesTree()->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.PagesTree()->topLevelItem(2)->text(0), "New _page_");
    EXPECT_TRUE(dlg.NewPageName()->text().isEmpty());

    dlg.Button("OK")->click();
    ASSERT_EQ(PalettePages().pages.size(), 3u);
    EXPECT_EQ(PalettePages().pages[1].name, "x_");
    EXPECT_EQ(PalettePages().pages[1].entries.size(), 2u);
    EXPECT_TRUE(PalettePages().changed);
}

TEST(PagesEditorDlg, CancelLeavesThePages) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("", "");
    dlg.Button("A&dd")->click();
    dlg.Button("Cancel")->click();
    EXPECT_EQ(PalettePages().pages[0].entries.size(), 2u);
    EXPECT_FALSE(PalettePages().changed);
}

// A double-click as the mouse delivers it: press, release, double-click, release.
void DoubleClickPaletteRow(QWidget* viewport, QPoint at) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

TEST(PagesEditorDlg, HelpShowsTheEditorsTopic) {
    TDlgCatalogue catalogue;
    test::TRecordingShell shell;
    TPagesEditorDlg dlg("", "");
    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    EXPECT_EQ(shell.Count("ShowHelpTopic BeansPaletteEditor"), 1);
}

// A template whose file went away after the catalogue was read: each double-click shows the
// error inside the dialog's own loop, and the dialog stays open.
TEST(PagesEditorDlg, ATemplateWithoutItsFileIsReportedAndTheDialogStays) {
    TDlgCatalogue catalogue;
    const test::TTestDataRoots roots;
    test::TRecordingResponder responder;
    Catalogue().BeanTemplates.emplace();
    Catalogue().BeanTemplates->push_back(
        TCatalogueEntry{"MyTpl", std::make_unique<TSavedTemplDescr>(nullptr)});
    PalettePages().pages[1].entries.push_back({"MyTpl", std::nullopt});
    TPagesEditorDlg dlg("Ports", "MyTpl");
    bool openAfterClicks = false;
    QTimer::singleShot(0, &dlg, [&] {
        QListWidget* list = dlg.AllDevices();
        DoubleClickPaletteRow(list->viewport(), list->visualItemRect(list->currentItem()).center());
        QTreeWidget* tree = dlg.DevicesTree();
        tree->setCurrentItem(tree->topLevelItem(0)); // selecting shows the entries anew
        DoubleClickPaletteRow(tree->viewport(),
                              tree->visualItemRect(tree->topLevelItem(0)).center());
        openAfterClicks = dlg.isVisible();
        dlg.reject();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterClicks);
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Template not found", "Template not found"}));
}

// A close while a name is edited in place ends the edit first: OK keeps the typed name, Cancel
// drops it; the dialog stays open either way and closes at the next press.
TEST(PagesEditorDlg, AnInPlaceEditEndsBeforeTheDialogCloses) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("", "");
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget* pages = dlg.PagesTree();
    const auto typeName = [&](int page, const char* text) {
        pages->editItem(pages->topLevelItem(page));
        // A closed editor is deleted later: the open one is the visible one.
        QLineEdit* editor = nullptr;
        for (QLineEdit* child : pages->findChildren<QLineEdit*>()) {
            editor = child->isVisible() ? child : editor;
        }
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
    };

    typeName(1, "Serial");
    dlg.Button("Cancel")->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(pages->topLevelItem(1)->text(0), "Ports");
    typeName(1, "Serial");
    dlg.Button("OK")->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(pages->topLevelItem(1)->text(0), "Serial");
    dlg.Button("OK")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(PalettePages().pages[1].name, "Serial");
}

// The dialog shown and active with the widget focused, as a click on it leaves them.
void FocusPaletteWidget(TPagesEditorDlg& dlg, QWidget& widget) {
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    widget.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

// The in-place editor open in the tree (a closed one is deleted later: the visible one).
QLineEdit* OpenPaletteEditor(const QTreeWidget& tree) {
    for (QLineEdit* child : tree.findChildren<QLineEdit*>()) {
        if (child->isVisible()) {
            return child;
        }
    }
    return nullptr;
}

struct TGroupRenameRow {
    const char* name;
    bool groupButton; // the Group button's new group, else F2 on the group "G"
    const char* typed;
    const char* accepted;
};

class PagesEditorDlgGroupRename : public ::testing::TestWithParam<TGroupRenameRow> {};

// A group's name typed in place and Return pressed, as keys: the group shows the accepted name,
// the dialog stays open and the tree goes on (F2 opens the renamed group's name again).
TEST_P(PagesEditorDlgGroupRename, ReturnRenamesTheGroupAndTheDialogStays) {
    const TGroupRenameRow& row = GetParam();
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("Timers", "");
    QTreeWidget* tree = dlg.DevicesTree();
    FocusPaletteWidget(dlg, *tree);
    // Either way the group edited is the second top-level entry.
    if (row.groupButton) {
        tree->setCurrentItem(tree->topLevelItem(0));
        dlg.Button("&Group")->click();
    } else {
        tree->setCurrentItem(tree->topLevelItem(1));
        QTest::keyClick(tree, Qt::Key_F2);
    }
    QLineEdit* editor = OpenPaletteEditor(*tree);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, row.typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits its text from a queued call, and the name is taken after the edit.
    for (int turn = 0; turn < 3; ++turn) {
        QApplication::processEvents();
    }

    EXPECT_TRUE(dlg.isVisible());
    ASSERT_GT(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree->topLevelItem(1);
    EXPECT_EQ(group->text(0).toStdString(), row.accepted);
    const auto& entries = dlg.Presenter().Pages()[0].entries;
    ASSERT_GT(entries.size(), 1U);
    EXPECT_EQ(entries[1].name, row.accepted);
    EXPECT_TRUE(dlg.Presenter().Modified());
    EXPECT_EQ(tree->currentItem(), group);
    QTest::keyClick(tree, Qt::Key_F2);
    ASSERT_NE(OpenPaletteEditor(*tree), nullptr);
    EXPECT_EQ(OpenPaletteEditor(*tree)->text().toStdString(), row.accepted);
}

const TGroupRenameRow GroupRenameRows[] = {
    {"F2", false, "Clocks", "Clocks"},
    {"GroupButton", true, "(Mine)", "_Mine_"},
};

INSTANTIATE_TEST_SUITE_P(Keys, PagesEditorDlgGroupRename, ::testing::ValuesIn(GroupRenameRows),
                         [](const ::testing::TestParamInfo<TGroupRenameRow>& rename) {
                             return std::string(rename.param.name);
                         });

// A double-click on a group, selected or not, collapses it and opens no name editor; a second
// one expands it again.
TEST(PagesEditorDlg, ADoubleClickOnAGroupExpandsOrCollapsesIt) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("Timers", "");
    QTreeWidget* tree = dlg.DevicesTree();
    FocusPaletteWidget(dlg, *tree);
    tree->setCurrentItem(tree->topLevelItem(0));
    QTreeWidgetItem* group = tree->topLevelItem(1);
    ASSERT_TRUE(group->isExpanded());
    const QPoint at = tree->visualItemRect(group).center();
    DoubleClickPaletteRow(tree->viewport(), at);
    EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(OpenPaletteEditor(*tree), nullptr);
    DoubleClickPaletteRow(tree->viewport(), at);
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(OpenPaletteEditor(*tree), nullptr);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "G");
}

// Create makes and selects a third page: it may be deleted at once.
TEST(PagesEditorDlg, CreateEnablesTheDeletionOfTheThirdPage) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("", "");
    EXPECT_FALSE(dlg.Button("Delete selected page")->isEnabled());
    FocusPaletteWidget(dlg, *dlg.NewPageName());
    QTest::keyClicks(dlg.NewPageName(), "Extra");
    QTest::mouseClick(dlg.Button("Create"), Qt::LeftButton);
    ASSERT_EQ(dlg.PagesTree()->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.PagesTree()->currentItem()->text(0), "Extra");
    EXPECT_TRUE(dlg.Button("Delete selected page")->isEnabled());
}

// The mouse over an entry shows its hint and leaves its text; a click on an entry selects it and
// leaves the tree's other rows as they are.
TEST(PagesEditorDlg, TheMouseOverAnEntryLeavesItsText) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("Timers", "");
    QTreeWidget* tree = dlg.DevicesTree();
    FocusPaletteWidget(dlg, *tree);
    for (QTreeWidgetItem* item :
         {tree->topLevelItem(0), tree->topLevelItem(1)->child(0), tree->topLevelItem(1)}) {
        const QString text = item->text(0);
        QTest::mouseMove(tree->viewport(), tree->visualItemRect(item).center());
        QApplication::processEvents();
        EXPECT_EQ(item->text(0), text);
    }
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "TimerInt");
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "BitIO");
    EXPECT_FALSE(dlg.Presenter().Modified());
}

} // namespace
} // namespace ds
