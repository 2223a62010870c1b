#pragma once
// The set-up of a test that runs the program in process: the data roots on the shipped data
// tree with the user's folders in a test folder, the hand-over socket in a private runtime
// folder (never the user's), the start panel's chooser switched off in the user's settings, and
// a watch that closes each modal window at once, so the test never waits on one. The runtime
// folder of the environment is restored at the end.

#include "foundation/data_roots.h"
#include "platform/file_system.h"
#include "project/project_std.h"
#include "shell/program_entry.h"
#include "shell/ui/program_application.h"
#include "shell/ui/program_host.h"

#include "support/test_folder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDevice>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds::test {

class TProgramTestSetUp final {
public:
    // onModal sees each modal window just before it is closed.
    explicit TProgramTestSetUp(std::function<void(QWidget&)> onModal = {})
        : roots{std::string(DS_FIXTURES_DIR) + "/../../data", folder.File("Data"),
                folder.File("Home")} {
        // An exception that escapes a window's handler is shown as the program shows it, a box
        // through the message box service, and the test sees that box instead of an abort.
        EXPECT_NE(dynamic_cast<TProgramApplication*>(QCoreApplication::instance()), nullptr)
            << "the GUI tests run on the program's application object";
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
            m_runtime = runtime;
        }
        // The program's cache (generated help pages, the manual search's texts) stays in the
        // test folder, never in the user's home.
        if (const char* cache = std::getenv("XDG_CACHE_HOME")) {
            m_cache = cache;
        }
        const std::string runtime = folder.File("Run");
        MakeDirectories(runtime);
        QFile::setPermissions(QString::fromStdString(runtime), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_CACHE_HOME", folder.File("Cache").c_str(), 1);
        InitDataRoots(roots);
        SetStartPanel(false);
        m_modalWatch.setInterval(10);
        // Qt never enters a timer's handler again while it runs, so a question that an answer
        // opens (OK that asks first) would wait for ever: restarted before the answer, the
        // watch is a new timer that closes such a question too. A window already being
        // answered is left to that answer.
        QObject::connect(&m_modalWatch, &QTimer::timeout, [this, seen = std::move(onModal)] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr ||
                std::find(m_answering.begin(), m_answering.end(), modal) != m_answering.end()) {
                return;
            }
            const QPointer<QWidget> window(modal);
            m_answering.push_back(window);
            m_modalWatch.start();
            if (seen) {
                seen(*window);
            }
            if (window) {
                window->close();
            }
            if (window && window->isVisible()) {
                LeaveByCancel(*window); // a window that refuses its close box, as a user leaves it
            }
            std::erase_if(m_answering, [&](const QPointer<QWidget>& answering) {
                return answering.isNull() || answering == window;
            });
        });
        m_modalWatch.start();
    }
    // Its Cancel: the button or the command of that name (Escape where it has none).
    static void LeaveByCancel(QWidget& window) {
        const auto isCancel = [](QString text) {
            text.remove(QLatin1Char('&'));
            return text.trimmed() == QStringLiteral("Cancel");
        };
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled() && isCancel(button->text())) {
                button->click();
                return;
            }
        }
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->isEnabled() && isCancel(action->text())) {
                action->trigger();
                return;
            }
        }
        QTest::keyClick(&window, Qt::Key_Escape);
    }

    ~TProgramTestSetUp() {
        if (m_runtime) {
            setenv("XDG_RUNTIME_DIR", m_runtime->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        if (m_cache) {
            setenv("XDG_CACHE_HOME", m_cache->c_str(), 1);
        } else {
            unsetenv("XDG_CACHE_HOME");
        }
    }
    TProgramTestSetUp(const TProgramTestSetUp&) = delete;
    TProgramTestSetUp& operator=(const TProgramTestSetUp&) = delete;

    // The program's main block sets the data roots before it makes its windows, and the end of
    // the model clears them: a test that starts the program again sets them as that block does.
    void BeforeNextStart() const { InitDataRoots(roots); }

    // The watch of modal windows is a timer of the test's own: held while a test counts what
    // wakes the program.
    void HoldModalWatch(bool held) {
        if (held) {
            m_modalWatch.stop();
        } else {
            m_modalWatch.start();
        }
    }

    // The user's settings file with the start panel on or off, naming the last project (a full
    // file name) when one is given.
    void SetStartPanel(bool show, const std::string& lastProject = {}) const {
        std::string text = "[Options]\n";
        if (!lastProject.empty()) {
            text += "LastProject=" + lastProject + "\n";
        }
        text += std::string("ShowStartPanel=") + (show ? "Yes" : "No") + "\n[_end_]\n";
        folder.Write("Data/dadarev-studio/Config/KS/KS_last.ini", text);
    }

    // A copy of the shipped sample project at rel in the test folder; answers its full name.
    std::string SampleCopy(const std::string& rel) const {
        folder.Write(rel, ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                        "/../../data/Projects/TimerUart/TimerUart.ks"));
        return folder.File(rel);
    }
    // The description "Fake debugger" of the tests' fake debugger library, whose script (the
    // answers of its calls) is read from scriptPath.
    void WriteFakeDebugger(const std::string& scriptPath) const {
        folder.Write("Data/dadarev-studio/Config/KS/Debugger/Fake.dbgr",
                     "[Debugger=Fake]\n[DebuggerDescription]\nDescription=Fake debugger\n"
                     "DbgDllName=ksdbg_fake\n[Properties]\nPropertyCount=1\n[Property]\n"
                     "Type=TStrgItem\nName=Script\nSymbol=Dbg_Script\nDefaultValue=" +
                         scriptPath + "\n[EndOfProperty]\n");
    }
    // The same copy with the debugger of that name chosen in its CPU bean.
    std::string SampleCopyWithDebugger(const std::string& rel, std::string_view debugger) const {
        std::string text = ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                         "/../../data/Projects/TimerUart/TimerUart.ks");
        const std::size_t chosen = text.find("DestDebugger=");
        text.replace(chosen, text.find('\n', chosen) - chosen,
                     "DestDebugger=" + std::string(debugger));
        folder.Write(rel, text);
        return folder.File(rel);
    }

    TTestFolder folder;
    TDataRootInputs roots;

private:
    std::optional<std::string> m_runtime;
    std::optional<std::string> m_cache;
    QTimer m_modalWatch;
    std::vector<QPointer<QWidget>> m_answering; // modal windows whose answer is under way
};

// The shipped sample copied to Projects/TimerUart of the test folder and loaded in the program;
// null, with a test failure, when it does not load with its target CPU.
inline TProjectStd* LoadSampleCopy(TProgramHost& host, const TProgramTestSetUp& setUp) {
    EXPECT_TRUE(host.Services().LoadProject(setUp.SampleCopy("Projects/TimerUart/TimerUart.ks")));
    QApplication::processEvents();
    TProjectStd* project = host.Services().CurrentProject();
    if (project == nullptr || project->TargetCpuBean() == nullptr) {
        ADD_FAILURE() << "The sample has no target CPU";
        return nullptr;
    }
    return project;
}

// The permanent windows made in the main block's order (the initial project before the
// resource meter, the Errors window bound once made); afterWindow, when given, runs after each.
inline void CreateProgramWindows(TProgramHost& host,
                                 const std::function<void(std::string_view)>& afterWindow = {}) {
    for (const std::string_view window : PermanentWindowsCreationOrder()) {
        if (window == "TResMeterWin") {
            host.CreateInitialProject();
        }
        if (host.CreateWindow(window) && window == ErrorWindowClass) {
            host.BindErrorWindow();
        }
        if (afterWindow) {
            afterWindow(window);
        }
    }
}

// The windows made as the main block makes them, no stop asked, and the first activation run.
inline void StartProgramWindows(TProgramHost& host) {
    CreateProgramWindows(host);
    EXPECT_EQ(StopCode(), 0);
    host.MainPanel()->FirstActivation();
    QApplication::processEvents();
}

// The windows released in the order the program's end releases them, the main window last.
inline void ReleaseProgramWindows(TProgramHost& host) {
    for (const std::string_view window : WindowsReleaseOrder()) {
        host.ReleaseWindow(window);
    }
    host.ReleaseWindow(MainWindowClass);
}

// The program closed as its main window's close closes it, then its windows released.
inline void EndProgram(TProgramHost& host) {
    EXPECT_TRUE(host.MainPanel()->Presenter().CloseQuery());
    ReleaseProgramWindows(host);
}

} // namespace ds::test
