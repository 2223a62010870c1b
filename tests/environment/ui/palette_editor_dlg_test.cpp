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

} // namespace
} // namespace ds
