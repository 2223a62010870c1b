// The main window's small dialogs in the running program, offscreen on the shipped data: each is
// opened by its command and answered by its keys as a user presses them.

#include "shell/ui/program_host.h"

#include "codegen/i_check_list_dialog.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "foundation/ks_sts.h"
#include "items/i_shell.h"
#include "platform/file_system.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/check_list_dlg.h"
#include "shell/ui/window_list_dlg.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// The web pages the desktop is asked to open.
class TOpenedPages final : public QObject {
    Q_OBJECT

public:
    TOpenedPages() {
        for (const char* scheme : {"http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
        }
    }
    ~TOpenedPages() override {
        for (const char* scheme : {"http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    TOpenedPages(const TOpenedPages&) = delete;
    TOpenedPages& operator=(const TOpenedPages&) = delete;

    std::vector<std::string> pages;

public Q_SLOTS:
    void Open(const QUrl& url) { pages.push_back(url.toString().toStdString()); }
};

class ProgramDialogKeys : public ::testing::Test {
protected:
    ProgramDialogKeys() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::StartProgramWindows(host);
    }
    ~ProgramDialogKeys() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    std::vector<std::string> modals;
    // Answers a modal window before the watch closes it.
    std::function<void(QWidget&)> answer;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        modals.emplace_back(modal.metaObject()->className());
        if (answer) {
            answer(modal);
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// Enter and Escape close the About box at once, whichever control the box focuses first.
TEST_F(ProgramDialogKeys, AboutClosesOnEnterAndEscape) {
    TOpenedPages opened;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        modals.clear();
        std::string focused;
        bool closedByKey = false;
        answer = [&](QWidget& modal) {
            if (dynamic_cast<TAboutDlg*>(&modal) == nullptr) {
                return;
            }
            QApplication::setActiveWindow(&modal);
            QApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            focused = std::string(focus->metaObject()->className()) + " " +
                      focus->objectName().toStdString() + " in " +
                      focus->window()->metaObject()->className();
            QTest::keyClick(focus, key);
            QApplication::processEvents();
            closedByKey = !modal.isVisible();
        };
        host.MainPanel()->Action(TMenuItem::About)->trigger();
        QApplication::processEvents();
        answer = nullptr;
        EXPECT_TRUE(closedByKey) << key << " focus " << focused;
        EXPECT_EQ(modals, std::vector<std::string>{"ds::TAboutDlg"}) << key;
    }
    EXPECT_TRUE(opened.pages.empty()) << opened.pages.front();
}

// The check list is as wide as its widest text needs (a project's full file name in "Close
// Projects ..."), so that no name is cut; Space checks the current item, Enter answers OK and
// Escape leaves the caller's list as it was passed.
TEST_F(ProgramDialogKeys, CheckListShowsItsWidestTextWholeAndAnswersItsKeys) {
    const std::string wide = m_setUp.folder.File("Data/dadarev-studio/Projects/A rather long "
                                                 "folder name/Second level/TimerUart.ks");
    TCheckListRequest request;
    request.caption = "Close Selected Projects ...";
    request.items = {wide, "b.ks"};
    struct TCase {
        Qt::Key key;
        bool accepted;
        std::vector<std::string> checked;
    };
    for (const TCase& c :
         {TCase{Qt::Key_Return, true, {"b.ks", wide}}, TCase{Qt::Key_Escape, false, {"b.ks"}}}) {
        int textWidth = 0;
        int shownWidth = 0;
        bool scrolls = true;
        answer = [&](QWidget& modal) {
            auto* dialog = dynamic_cast<TCheckListDlg*>(&modal);
            if (dialog == nullptr) {
                return;
            }
            QListWidget* list = dialog->List();
            textWidth = list->fontMetrics().horizontalAdvance(list->item(0)->text());
            shownWidth = list->viewport()->width();
            scrolls = list->horizontalScrollBar()->maximum() > 0;
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Space);
            QTest::keyClick(list, c.key);
        };
        std::vector<std::string> checked = {"b.ks"};
        EXPECT_EQ(CheckListDialog().RunCheckListDialog(request, checked), c.accepted);
        answer = nullptr;
        EXPECT_EQ(checked, c.checked);
        EXPECT_GT(shownWidth, textWidth) << "the name is cut";
        EXPECT_FALSE(scrolls) << "the name is cut";
    }
}

// The smart bean-module question answers the choice selected when it closes, by Enter, Escape or
// the close box alike; each asking starts at the first choice with the focus on it, so that the
// arrow keys choose from there (not from where the last asking left the focus).
TEST_F(ProgramDialogKeys, SmartQuestionAnswersTheChoiceOfItsKeys) {
    struct TCase {
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        int answer;
    };
    const std::vector<TCase> cases = {
        {{{Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Escape, Qt::NoModifier}},
         2},
        {{{Qt::Key_Return, Qt::NoModifier}}, 0},
        // The close box after a choice.
        {{{Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Down, Qt::NoModifier},
          {Qt::Key_Down, Qt::NoModifier}},
         4},
        {{}, 0},
    };
    for (const TCase& c : cases) {
        std::string file;
        answer = [&](QWidget& modal) {
            auto* smart = dynamic_cast<TSmartBeanGenDlg*>(&modal);
            if (smart == nullptr) {
                return;
            }
            file = smart->FileNameLabel()->text().toStdString();
            QApplication::setActiveWindow(smart);
            QApplication::processEvents();
            for (const auto& [key, modifiers] : c.keys) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(focus, key, modifiers);
            }
        };
        EXPECT_EQ(SmartBeanAction().AskSmartBeanAction("Sources/Lamp1.c"), c.answer);
        answer = nullptr;
        EXPECT_EQ(file, "Sources/Lamp1.c");
    }
}

// Alt+0, pressed in a tool window, lists the shown windows alphabetically with that window
// selected; Enter brings the one chosen by the arrow keys to the front, Escape leaves the focus.
TEST_F(ProgramDialogKeys, WindowListKeysBringTheChosenWindowToTheFront) {
    host.MainPanel()->show();
    QWidget* inspector = host.InspectorWin();
    QWidget* errors = host.ErrorWindow();
    ASSERT_NE(inspector, nullptr);
    ASSERT_NE(errors, nullptr);
    inspector->show();
    errors->show();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        errors->activateWindow();
        QApplication::processEvents();
        errors->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(Shell().ActiveWindowName(), "Error Window");
        std::vector<std::string> names;
        std::string selected;
        answer = [&](QWidget& modal) {
            auto* dialog = dynamic_cast<TWindowListDlg*>(&modal);
            if (dialog == nullptr) {
                return;
            }
            for (int row = 0; row < dialog->List()->count(); ++row) {
                names.push_back(dialog->List()->item(row)->text().toStdString());
            }
            if (QListWidgetItem* current = dialog->List()->currentItem()) {
                selected = current->text().toStdString();
            }
            QApplication::setActiveWindow(dialog);
            QApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), key);
        };
        QWidget* focus =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : errors;
        QTest::keyClick(focus, Qt::Key_0, Qt::AltModifier);
        QApplication::processEvents();
        answer = nullptr;
        EXPECT_EQ(modals.size(), 1U) << key;
        modals.clear();
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << key;
        EXPECT_EQ(selected, "Error Window") << key;
        const auto next = std::find(names.begin(), names.end(), "Error Window") + 1;
        ASSERT_NE(next, names.end());
        // Escape brings nothing forward (the offscreen platform gives the activation back to no
        // window at all, so only the chosen one is looked for).
        EXPECT_EQ(Shell().ActiveWindowName() == *next, key == Qt::Key_Return) << key;
    }
}

// Cancel in the save question of the close leaves the program as it was: the project open and
// modified, its file as before, the Errors window taking entries, and the settings written
// again when asked.
TEST_F(ProgramDialogKeys, CancelInTheCloseQuestionLeavesTheProgramAsItWas) {
    TProjectStd* project = test::LoadSampleCopy(host, m_setUp);
    ASSERT_NE(project, nullptr);
    const std::string file = project->GetFileName();
    const std::string before = ReadFileBytes(file);
    project->SetModifiedFlag(true);
    host.MainPanel()->show();
    QWidget* errors = host.ErrorWindow();
    ASSERT_NE(errors, nullptr);
    errors->show();
    QApplication::processEvents();
    std::string question;
    answer = [&](QWidget& modal) {
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Cancel")) {
                question = modal.metaObject()->className();
                button->click();
                return;
            }
        }
    };
    EXPECT_FALSE(host.MainPanel()->close());
    QApplication::processEvents();
    answer = nullptr;
    EXPECT_FALSE(question.empty()) << "no question with Cancel";
    EXPECT_TRUE(host.MainPanel()->isVisible());
    EXPECT_TRUE(errors->isVisible());
    EXPECT_EQ(host.Services().CurrentProject(), project);
    EXPECT_TRUE(project->Modified());
    EXPECT_EQ(ReadFileBytes(file), before);
    GlobalStatus()->ErrorAdapter->List().AddMessage(mfError | mfTool, "main.c",
                                                    "at line 3 column 1: after the close", nullptr);
    host.Services().ShowErrorWindow();
    QApplication::processEvents();
    auto* window = dynamic_cast<TErrorWin*>(errors);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(
        window->Tree()
            ->findItems(QStringLiteral("after the close"), Qt::MatchContains | Qt::MatchRecursive)
            .isEmpty());
    const std::string settings = m_setUp.folder.File("Data/dadarev-studio/Config/KS/KS_last.ini");
    ASSERT_TRUE(FileExists(settings));
    ASSERT_TRUE(RemoveFile(settings));
    host.Services().WriteEnvironmentFile();
    EXPECT_TRUE(FileExists(settings));
    project->SetModifiedFlag(false);
}

// "Next Tip >>" in the About box of the running program shows the next tip: the tips are read
// anew from the data files the program runs on, which the model's start made anew.
TEST_F(ProgramDialogKeys, AboutShowsTheNextTip) {
    bool shown = false;
    bool nextShown = false;
    answer = [&](QWidget& modal) {
        auto* about = dynamic_cast<TAboutDlg*>(&modal);
        if (about == nullptr) {
            return;
        }
        shown = about->TipWindow() != nullptr && about->NextTipButton()->isVisible();
        QTest::mouseClick(about->NextTipButton(), Qt::LeftButton);
        nextShown = about->TipWindow() != nullptr;
    };
    host.MainPanel()->Action(TMenuItem::About)->trigger();
    QApplication::processEvents();
    answer = nullptr;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(nextShown);
}

} // namespace
} // namespace ds

#include "program_dialog_keys_test.moc"
