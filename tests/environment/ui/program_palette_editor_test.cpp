// The beans palette editor in the running program, offscreen, opened from the main menu and used
// with keys and the mouse as a user does: groups named in place, a double-click on a group, a
// page made with Enter and deleted with either answer, OK and Cancel, and the editor opened again
// on the active palette page.

#include "shell/ui/program_host.h"

#include "environment/palette_pages.h"
#include "environment/ui/palette_editor_dlg.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "projectui/ui/error_win.h"
#include "shell/ui/image_list.h"
#include "shell/ui/ks_main_panel.h"

#include "support/scripted_responder.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/screen_shot.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

class ProgramPaletteEditor : public ::testing::Test {
protected:
    ProgramPaletteEditor() {
        test::StartProgramWindows(host);
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~ProgramPaletteEditor() override {
        {
            // Only for the close: the windows' release puts back the responder before them.
            test::TScriptedResponder discard(ModalNo);
            (void)host.MainPanel()->Presenter().CloseQuery();
        }
        test::ReleaseProgramWindows(host);
    }

    // The editor opened from the main menu; steps run while it is open, the dialog closed
    // without a choice afterwards unless a step closed it. False when it never opened.
    bool RunEditor(const std::function<void(TPagesEditorDlg&)>& steps) {
        bool opened = false;
        m_onModal = [&](QWidget& modal) {
            auto* dialog = qobject_cast<TPagesEditorDlg*>(&modal);
            if (dialog != nullptr && !opened) {
                opened = true;
                dialog->activateWindow();
                QApplication::processEvents();
                steps(*dialog);
            }
        };
        host.MainPanel()->Action(TMenuItem::PaletteEditor)->trigger();
        QApplication::processEvents();
        m_onModal = {};
        return opened;
    }

    static void Settle() {
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
        }
    }
    static QLineEdit* OpenNameEditor(const QTreeWidget& tree) {
        for (QLineEdit* child : tree.findChildren<QLineEdit*>()) {
            if (child->isVisible()) {
                return child;
            }
        }
        return nullptr;
    }
    // The open name editor's text replaced by typed keys, then Return.
    static void TypeName(const QTreeWidget& tree, const char* typed) {
        QLineEdit* editor = OpenNameEditor(tree);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
    static void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item) {
        const QPoint at = tree.visualItemRect(item).center();
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
        Settle();
    }
    static QTreeWidgetItem* TopNamed(const QTreeWidget& tree, const QString& text) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (tree.topLevelItem(i)->text(0) == text) {
                return tree.topLevelItem(i);
            }
        }
        return nullptr;
    }
    static std::vector<std::string> PageNames(const QTreeWidget& pages) {
        std::vector<std::string> names;
        for (int i = 0; i < pages.topLevelItemCount(); ++i) {
            names.push_back(pages.topLevelItem(i)->text(0).toStdString());
        }
        return names;
    }
    [[nodiscard]] std::string SavedPagesFile() const {
        return m_setUp.folder.File("Data/dadarev-studio/Config/KS/KS.pgs");
    }

    std::function<void(QWidget&)> m_onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (m_onModal) {
            m_onModal(modal);
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow};
};

// Groups renamed in place (F2, and the Group button's new group), a double-click folding a group,
// a page made with Enter and deleted after No then Yes, and OK: the program's pages are the
// dialog's, and the palette shows them.
TEST_F(ProgramPaletteEditor, EditsAsAUserMakesThemReachThePalette) {
    ASSERT_FALSE(PalettePages().pages.empty());
    const std::string firstPage = PalettePages().pages[0].name;
    test::TScriptedResponder answers(ModalNo);
    bool steps = false;
    ASSERT_TRUE(RunEditor([&](TPagesEditorDlg& dlg) {
        QTreeWidget& tree = *dlg.DevicesTree();
        QTreeWidget& pages = *dlg.PagesTree();
        ASSERT_EQ(pages.currentItem()->text(0).toStdString(), firstPage);
        QTreeWidgetItem* group = TopNamed(tree, "Timers");
        ASSERT_NE(group, nullptr);
        tree.setFocus();
        tree.setCurrentItem(group);
        QTest::keyClick(&tree, Qt::Key_F2);
        TypeName(tree, "Clocks");
        ASSERT_TRUE(dlg.isVisible());
        ASSERT_NE(TopNamed(tree, "Clocks"), nullptr);

        tree.setCurrentItem(tree.topLevelItem(0));
        QTest::mouseClick(dlg.Button("&Group"), Qt::LeftButton);
        TypeName(tree, "(Mine)");
        ASSERT_TRUE(dlg.isVisible());
        ASSERT_NE(TopNamed(tree, "_Mine_"), nullptr);
        EXPECT_EQ(tree.topLevelItem(1)->text(0), "_Mine_");

        QTreeWidgetItem* clocks = TopNamed(tree, "Clocks");
        ASSERT_GT(clocks->childCount(), 0);
        DoubleClick(tree, clocks);
        EXPECT_FALSE(TopNamed(tree, "Clocks")->isExpanded());
        EXPECT_EQ(OpenNameEditor(tree), nullptr);
        DoubleClick(tree, TopNamed(tree, "Clocks"));
        EXPECT_TRUE(TopNamed(tree, "Clocks")->isExpanded());

        // A page made with the name typed and Enter (Create is the default button).
        const std::size_t before = PageNames(pages).size();
        QLineEdit& name = *dlg.NewPageName();
        name.setFocus();
        EXPECT_FALSE(dlg.Button("Create")->isEnabled());
        QTest::keyClicks(&name, "Extra");
        EXPECT_TRUE(dlg.Button("Create")->isEnabled());
        QTest::keyClick(&name, Qt::Key_Return);
        ASSERT_EQ(PageNames(pages).size(), before + 1);
        EXPECT_EQ(pages.currentItem()->text(0), "Extra");
        EXPECT_TRUE(name.text().isEmpty());
        EXPECT_FALSE(dlg.Button("Create")->isEnabled());
        QPushButton* deletePage = dlg.Button("Delete selected page");
        ASSERT_TRUE(deletePage->isEnabled());
        // No keeps the page, Yes removes it and selects the first.
        QTest::mouseClick(deletePage, Qt::LeftButton);
        EXPECT_EQ(PageNames(pages).size(), before + 1);
        answers.answers = {ModalYes};
        QTest::mouseClick(deletePage, Qt::LeftButton);
        EXPECT_EQ(PageNames(pages).size(), before);
        EXPECT_EQ(pages.currentItem(), pages.topLevelItem(0));
        EXPECT_EQ(deletePage->isEnabled(), before > 1);
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        steps = !dlg.isVisible();
    }));
    EXPECT_TRUE(steps);
    EXPECT_EQ(answers.texts,
              (std::vector<std::string>{
                  "Do you really want to remove page \"Extra\" from the beans palette?",
                  "Do you really want to remove page \"Extra\" from the beans palette?"}));
    const auto& entries = PalettePages().pages[0].entries;
    const auto named = [&](const char* text) {
        return std::any_of(entries.begin(), entries.end(), [&](const TPaletteEntry& entry) {
            return entry.IsGroup() && entry.name == text;
        });
    };
    EXPECT_TRUE(named("Clocks"));
    EXPECT_TRUE(named("_Mine_"));
    EXPECT_FALSE(named("Timers"));
    EXPECT_TRUE(PalettePages().changed);
}

// A page renamed in place (a double-click on it, the name typed, Return): a name another page
// has, whatever its letter case, is refused and the old name shown; another name is taken.
TEST_F(ProgramPaletteEditor, APageIsRenamedInPlace) {
    ASSERT_GE(PalettePages().pages.size(), 2U);
    const std::string first = PalettePages().pages[0].name;
    const std::string second = PalettePages().pages[1].name;
    std::string refused;
    ASSERT_TRUE(RunEditor([&](TPagesEditorDlg& dlg) {
        QTreeWidget& pages = *dlg.PagesTree();
        pages.setFocus();
        DoubleClick(pages, pages.topLevelItem(1));
        TypeName(pages, QString::fromStdString(first).toLower().toLatin1().constData());
        refused = pages.topLevelItem(1)->text(0).toStdString();
        DoubleClick(pages, pages.topLevelItem(1));
        TypeName(pages, "Serial");
        EXPECT_TRUE(dlg.isVisible());
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }));
    EXPECT_EQ(refused, second);
    EXPECT_EQ(PalettePages().pages[1].name, "Serial");
    EXPECT_EQ(PalettePages().pages[0].name, first);
}

// Cancel after edits and a question answered: the program's pages, the palette and the saved
// file are as before.
TEST_F(ProgramPaletteEditor, CancelLeavesThePagesAndTheFile) {
    const std::vector<TPalettePage> before = PalettePages().pages;
    const int tabs = host.MainPanel()->Palette()->count();
    test::TScriptedResponder answers(ModalYes);
    bool closed = false;
    ASSERT_TRUE(RunEditor([&](TPagesEditorDlg& dlg) {
        QTreeWidget& tree = *dlg.DevicesTree();
        tree.setFocus();
        tree.setCurrentItem(tree.topLevelItem(0));
        QTest::keyClick(&tree, Qt::Key_Delete);
        QTest::mouseClick(dlg.Button("&Separator"), Qt::LeftButton);
        dlg.PagesTree()->setFocus();
        QTest::keyClick(dlg.PagesTree(), Qt::Key_Delete);
        EXPECT_EQ(dlg.PagesTree()->topLevelItemCount(), static_cast<int>(before.size()) - 1);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        closed = !dlg.isVisible();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(PalettePages().pages.size(), before.size());
    EXPECT_EQ(PalettePages().pages[0].entries.size(), before[0].entries.size());
    EXPECT_FALSE(PalettePages().changed);
    EXPECT_EQ(host.MainPanel()->Palette()->count(), tabs);
    EXPECT_FALSE(FileExists(SavedPagesFile()));
}

// A page whose name begins with "_" shows without it on its palette tab; opened with that tab
// active, the editor selects that page.
TEST_F(ProgramPaletteEditor, OpensOnTheActivePalettePage) {
    test::TScriptedResponder answers(ModalYes);
    ASSERT_TRUE(RunEditor([&](TPagesEditorDlg& dlg) {
        QLineEdit& name = *dlg.NewPageName();
        name.setFocus();
        QTest::keyClicks(&name, "_Extra");
        QTest::keyClick(&name, Qt::Key_Return);
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }));
    QTabWidget& palette = *host.MainPanel()->Palette();
    ASSERT_EQ(palette.tabText(palette.count() - 1), "Extra");
    palette.setCurrentIndex(palette.count() - 1);
    std::string selected;
    ASSERT_TRUE(RunEditor([&](TPagesEditorDlg& dlg) {
        selected = dlg.PagesTree()->currentItem()->text(0).toStdString();
    }));
    EXPECT_EQ(selected, "_Extra");
}

// Each bean row of the page shows the main window's picture of that bean, a group its folder and
// a separator none; the new page's name field has room for a whole name.
TEST_F(ProgramPaletteEditor, RowsShowTheMainWindowsBeanPictures) {
    int beans = 0;
    ASSERT_TRUE(RunEditor([&](TPagesEditorDlg& dlg) {
        const QTreeWidget& tree = *dlg.DevicesTree();
        QTreeWidgetItemIterator it(dlg.DevicesTree());
        for (; *it != nullptr; ++it) {
            const QTreeWidgetItem& row = **it;
            const std::string name = row.text(0).toStdString();
            int image = -1;
            std::string hint;
            if (row.childCount() > 0 || name == "--------" || (row.flags() & Qt::ItemIsEditable)) {
                continue;
            }
            (void)GetCompTypeText(name, image, hint, false);
            ASSERT_GE(image, 0) << name;
            const QImage shown = row.icon(0).pixmap(16).toImage();
            ASSERT_FALSE(shown.isNull()) << name;
            EXPECT_EQ(shown, host.MainPanel()->BeanImageList().Icon(image).pixmap(16).toImage())
                << name;
            ++beans;
        }
        EXPECT_GT(tree.topLevelItemCount(), 0);
        QLineEdit& pageName = *dlg.NewPageName();
        EXPECT_GE(pageName.width(),
                  pageName.fontMetrics().horizontalAdvance(QStringLiteral("Communication16")));
        test::ShootScreenIfAsked("polish_palette.png");
    }));
    EXPECT_GT(beans, 0);
}

} // namespace
} // namespace ds
