// The desktop in the running program, offscreen through the program host, on a copy of the
// sample project: Save Desktop, Save User Layout and Restore User Layout from the Window and
// Options menus, and the desktop read back by the next start of the program.

#include "shell/ui/program_host.h"

#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "debugger/ui/program_debugger_window.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/ui/message_dlg.h"
#include "items/i_shell.h"
#include "platform/file_system.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/desktop_file.h"
#include "shell/main_menu_presenter.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// Each test runs a real program host, drives it through its menu actions and compares window
// places as whole maps, so one lost or shifted window fails the comparison and is shown by its
// name.
class ProgramDesktop : public ::testing::Test {
protected:
    // The window makers are handed over before StartProgramWindows runs. The caller owns the host,
    // and a test that starts the program twice must let the first host go before it calls this
    // again.
    std::unique_ptr<TProgramHost> StartHost() {
        auto host = std::make_unique<TProgramHost>(std::vector<std::string>{}, setUp.roots,
                                                   MakeProgramErrorWindow, MakeProgramProjectPanel);
        host->SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host->SetSourceEditorMaker(MakeProgramSourceEditor);
        host->SetDebuggerMaker(MakeProgramDebugger);
        host->SetCpuViewsMaker(MakeProgramCpuViews);
        test::StartProgramWindows(*host);
        return host;
    }
    // A failed ASSERT here returns from this helper only, so the calling test goes on after it.
    // Pending events are processed before returning, so callers can look at the result at once.
    static void Trigger(TProgramHost& host, TMenuItem item) {
        QAction* action = host.MainPanel()->Action(item);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QApplication::processEvents();
    }
    // The search goes through all descendants but takes only one that is a window of its own. The
    // class is matched by its meta-object name, namespace included, so renaming the class or its
    // namespace makes this return null.
    static QWidget* ProjectPanel(TProgramHost& host) {
        for (QWidget* child : host.MainPanel()->findChildren<QWidget*>()) {
            if (child->isWindow() && child->inherits("ds::TProjectPanel")) {
                return child;
            }
        }
        return nullptr;
    }
    // The windows a desktop places, by their sections' names.
    static std::map<std::string, QWidget*> Windows(TProgramHost& host) {
        // The map iterates in name order, not in the order written here: AppPanel, CpuDadarev,
        // CpuPanel, ErrorPanel, ObjInspector, ResourceMeter. The loops that number the windows
        // depend on that order, and a value may be null.
        return {{"CpuDadarev", host.MainPanel()},
                {"AppPanel", ProjectPanel(host)},
                {"CpuPanel", CpuPanelWindow(host.CpuViews())},
                {"ErrorPanel", host.ErrorWindow()},
                {"ResourceMeter", host.CpuViews().resourceMeter},
                {"ObjInspector", host.InspectorWin()}};
    }
    static std::map<std::string, QRect> Places(TProgramHost& host) {
        std::map<std::string, QRect> places;
        for (const auto& [name, window] : Windows(host)) {
            // A missing window gives an empty rectangle, so it shows up as a difference in the
            // comparison instead of a crash.
            places[name] = window != nullptr ? window->geometry() : QRect();
        }
        return places;
    }
    std::string Sample() const {
        return setUp.SampleCopy("Data/dadarev-studio/Projects/TimerUart/TimerUart.ks");
    }

    // Declared before setUp, whose callback reads it, so that it is destroyed after setUp. While
    // it is empty, modal windows get no answer from the fixture.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
};

TEST_F(ProgramDesktop, SaveDesktopBringsTheWindowsBackAtTheNextStart) {
    const std::string sample = Sample();
    std::map<std::string, QRect> saved;
    {
        std::unique_ptr<TProgramHost> host = StartHost();
        ASSERT_TRUE(host->Services().Files().OpenProjectFile(sample));
        QApplication::processEvents();
        host->Services().Options().AutoSaveDesktop = false;
        int n = 0;
        for (const auto& [name, window] : Windows(*host)) {
            // The steps below use these pointers unchecked, so a missing window has to stop the
            // test here.
            ASSERT_NE(window, nullptr) << name;
            window->show();
            if (name == "CpuDadarev") {
                window->setGeometry(20, 10, 600, window->height());
            } else {
                // The main panel takes a number too, so AppPanel (n = 0) gets 40, 150, 220 x 180
                // and CpuPanel (n = 2) gets 100, 190, 240 x 190. No two windows share a place or
                // size, so places swapped between sections would be noticed.
                window->setGeometry(40 + 30 * n, 150 + 20 * n, 220 + 10 * n, 180 + 5 * n);
            }
            ++n;
        }
        QApplication::processEvents();
        // The places are read back rather than taken from the numbers above, since a window may
        // not accept exactly the size it was asked to have.
        saved = Places(*host);
        Trigger(*host, TMenuItem::SaveDesktop);
        ASSERT_TRUE(
            FileExists(setUp.folder.File("Data/dadarev-studio/Projects/TimerUart/TimerUart.dsk")));
        // Moved after the save: without automatic saving the close keeps the saved places.
        for (const auto& [name, window] : Windows(*host)) {
            window->move(window->pos() + QPoint(7, 9));
        }
        QApplication::processEvents();
        test::EndProgram(*host);
    }
    setUp.BeforeNextStart();
    std::unique_ptr<TProgramHost> host = StartHost();
    // This run opens no project itself, so the current one can only come from the start of the
    // program.
    ASSERT_NE(host->Services().CurrentProject(), nullptr);
    EXPECT_EQ(host->Services().CurrentProject()->GetFileName(), sample);
    QApplication::processEvents();
    EXPECT_EQ(Places(*host), saved);
    test::EndProgram(*host);
}

// Save User Layout keeps the places; Restore User Layout, offered once the layout exists, brings
// them back and leaves the workspace options as they are now.
TEST_F(ProgramDesktop, AUserLayoutBringsBackThePlacesOnly) {
    std::unique_ptr<TProgramHost> host = StartHost();
    ASSERT_TRUE(host->Services().Files().OpenProjectFile(Sample()));
    QApplication::processEvents();
    QMenu* window = host->MainPanel()->Menu(TMenu::Window);
    QAction* restore = host->MainPanel()->Action(TMenuItem::RestoreUserLayout);
    // The signal is emitted by hand because the menu is never opened here; it comes before each
    // check of the enabled state.
    emit window->aboutToShow();
    EXPECT_FALSE(restore->isEnabled());
    int n = 0;
    for (const auto& [name, widget] : Windows(*host)) {
        widget->show();
        // The main panel keeps its starting place here, but it is moved with the others after the
        // save, so its restoring is tested as well.
        if (name != "CpuDadarev") {
            widget->setGeometry(40 + 30 * n, 150 + 20 * n, 220 + 10 * n, 180 + 5 * n);
        }
        ++n;
    }
    QApplication::processEvents();
    const std::map<std::string, QRect> saved = Places(*host);
    TProgramOptions& options = host->Services().Options();
    // The option is false when the layout is saved and true when it is restored. Finding it true
    // at the end shows that the restore did not bring the saved value back.
    options.ShowGenProgress = false;
    Trigger(*host, TMenuItem::SaveUserLayout);
    emit window->aboutToShow();
    EXPECT_TRUE(restore->isEnabled());

    for (const auto& [name, widget] : Windows(*host)) {
        widget->move(widget->pos() + QPoint(7, 9));
    }
    options.ShowGenProgress = true;
    QApplication::processEvents();
    Trigger(*host, TMenuItem::RestoreUserLayout);
    EXPECT_EQ(Places(*host), saved);
    EXPECT_TRUE(options.ShowGenProgress);
    host->Services().CurrentProject()->SetModifiedFlag(false);
    test::EndProgram(*host);
}

// A click on another tab while a debug session runs asks first: No keeps the tab and the session
// and writes no desktop; Yes ends the session, writes the desktop of the project left and
// switches.
TEST_F(ProgramDesktop, SwitchingTabsWhileDebuggingAnsweredEachWay) {
    setUp.WriteFakeDebugger(setUp.folder.File("fake.script"));
    std::unique_ptr<TProgramHost> host = StartHost();
    TShellServices& services = host->Services();
    const std::string sample = Sample();
    ASSERT_TRUE(services.Files().OpenProjectFile(sample));
    services.CurrentProject()->SetModifiedFlag(false);
    const std::string fake = setUp.SampleCopyWithDebugger(
        "Data/dadarev-studio/Projects/Fake/TimerUart.ks", "Fake debugger");
    // Opened second, so this project has tab 1 and is the current one, while the sample has tab 0.
    ASSERT_TRUE(services.Files().OpenProjectFile(fake));
    QApplication::processEvents();
    Shell().GenerateCode();
    QApplication::processEvents();
    services.CurrentProject()->SetBuildState(true);
    setUp.folder.Write("fake.script", "status=2\nmodules=Events.c\n");
    const std::string fakeDesktop =
        setUp.folder.File("Data/dadarev-studio/Projects/Fake/TimerUart.dsk");
    // The Yes row expects a desktop file though nothing triggers Save Desktop, so automatic saving
    // must be on.
    ASSERT_TRUE(services.AutoSaveDesktop());
    auto* panel = dynamic_cast<TProjectPanel*>(ProjectPanel(*host));
    ASSERT_NE(panel, nullptr);
    panel->show();
    QTabBar& tabs = *panel->Tabs();
    struct TRow {
        int answer;
        int selected;
        bool debugging;
    };
    // No has to come first: it leaves tab 1 selected and the session running, which is where the
    // Yes row starts. After Yes, tab 0 is already selected and a click on it would switch nothing.
    for (const TRow row : {TRow{ModalNo, 1, true}, TRow{ModalYes, 0, false}}) {
        SCOPED_TRACE(row.answer == ModalYes ? "Yes" : "No");
        if (Debugger().GetDebugState() == DebugStateNone) {
            Trigger(*host, TMenuItem::StartEndDebug);
        }
        ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
        (void)RemoveFile(fakeDesktop);
        std::vector<std::string> asked;
        // The handler holds references to this row's locals, so it is cleared before they go out
        // of scope. Modal windows other than message boxes are left alone.
        onModal = [&](QWidget& modal) {
            auto* box = qobject_cast<TMessageDlg*>(&modal);
            if (box == nullptr) {
                return;
            }
            QString text;
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                text += label->text();
            }
            asked.push_back(text.toStdString());
            box->Button(row.answer)->click();
        };
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(0).center());
        QApplication::processEvents();
        onModal = nullptr;
        // Comparing the whole list also checks that the question came exactly once.
        EXPECT_EQ(asked, std::vector<std::string>{"Switching the project causes stopping of the "
                                                  "debugger, continue anyway?"});
        EXPECT_EQ(services.Panel().SelectedTab(), row.selected);
        EXPECT_EQ(tabs.currentIndex(), row.selected);
        EXPECT_EQ(Debugger().GetDebugState() != DebugStateNone, row.debugging);
        // The file was removed before the click, so one found now was written during this row.
        EXPECT_EQ(FileExists(fakeDesktop), !row.debugging);
        EXPECT_EQ(services.CurrentProject()->GetFileName(), row.debugging ? fake : sample);
    }
    // The flag is reached through the current project, so each tab is selected in turn to clear it
    // before the program ends.
    for (int i = 0; i < services.Panel().ProjectCount(); ++i) {
        services.Panel().SelectProject(i);
        services.CurrentProject()->SetModifiedFlag(false);
    }
    test::EndProgram(*host);
}

} // namespace
} // namespace ds
