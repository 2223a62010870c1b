// The exerciser: the program on the shipped sample (the fake debugger library chosen), offscreen,
// each of its windows and dialogs driven by a seeded stream of user actions (see
// support/ui/window_exerciser.h) in three rounds: without a debug session, with a session
// stopped and with the target running. Each round takes every entry of the main menu once
// (each window it opens visited at once), then random steps: a main menu entry, or a visit to a
// window shown. The fake target refuses reads of one line's code, so the disassembly view meets
// read errors. No step may end the program, leave an Internal Error box, leave a modal window
// waiting or, where a dialog is left by Cancel or a close without a choice, change the project
// (every bean's errors, the generated files, the saved file). Every window of the list below must
// be reached. CTest runs the fixed seeds; scripts/exercise.sh runs random seeds
// (DS_EXERCISE_SEED replays one, DS_EXERCISE_ACTIONS sets the random steps of a round,
// DS_EXERCISE_LOG names the file of the steps, DS_EXERCISE_CALLS the fake library's call log).
// The timers of the program and of the set-up (the modal watch) take part, so a replay takes
// the same steps as long as no step depends on how long another took.

#include "shell/ui/program_host.h"

#include "cpuviews/ui/cpu_view_windows.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "debugger/ui/debugger_windows.h"
#include "debugger/ui/program_debugger_window.h"
#include "editor/ui/editor_windows.h"
#include "editor/ui/source_editor_window.h"
#include "project/bean.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_tree_widget.h"
#include "projectui/ui/projectui_windows.h"
#include "shell/ui/ks_main_panel.h"

#include "support/recording_responder.h"
#include "support/ui/inspector_steps.h"
#include "support/ui/panel_rows.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/window_exerciser.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Takes the pages and addresses the desktop would open, so that no browser starts.
class TExercisedPages final : public QObject {
    Q_OBJECT

public:
    TExercisedPages() {
        for (const char* scheme : {"file", "http", "https", "mailto"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
        }
    }
    ~TExercisedPages() override {
        for (const char* scheme : {"file", "http", "https", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    TExercisedPages(const TExercisedPages&) = delete;
    TExercisedPages& operator=(const TExercisedPages&) = delete;
    int opened = 0;

public slots:
    void Open(const QUrl&) { ++opened; }
};

// The windows and dialogs every seed must reach: the main window, the windows and dialogs of
// its menus and of the windows they open, the inspector (its frame named by its box).
const char* const ExercisedWindows[] = {
    "ds::TKS_MainPanel",   "QWidget(ds::TInspectorBox)", "ds::TAboutDlg",
    "ds::TBeanManagerWin", "ds::TCpuOptionsWin",         "ds::TCpuPanelWin",
    "ds::TCpuParamsWin",   "ds::TCpuQueryDlg",           "ds::TCpuStructureWin",
    "ds::TCpuVariantsWin", "ds::TEditorOptionsDlg",      "ds::TEditorWin",
    "ds::TErrorWin",       "ds::TMemoryMapWin",          "ds::TMenuEditor",
    "ds::TNewPrjTemplDlg", "ds::TNewProjectDlg",         "ds::TOptionsWin",
    "ds::TPagesEditorDlg", "ds::TPrphInspWin",           "ds::TResMeterWin",
    "ds::TSearchDlg",      "ds::TToolsSetupDlg",         "ds::TWindowListDlg",
};
// And, where a debug session started, the debug windows, each with the entry that opens it.
const std::pair<TMenuItem, const char*> ExercisedDebugWindows[] = {
    {TMenuItem::ViewBreakpoints, "ds::TBreaksWin"},
    {TMenuItem::ViewWatches, "ds::TWatchWin"},
    {TMenuItem::AddWatch, "ds::TWatchDialog"},
    {TMenuItem::ViewIntVectors, "ds::TIntVectWin"},
};

std::vector<std::uint64_t> ExerciseSeeds() {
    if (const char* seed = std::getenv("DS_EXERCISE_SEED"); seed != nullptr && *seed != 0) {
        return {std::strtoull(seed, nullptr, 10)};
    }
    return {1, 2, 3};
}

long ExerciseActions() {
    const char* actions = std::getenv("DS_EXERCISE_ACTIONS");
    return actions != nullptr && *actions != 0 ? std::strtol(actions, nullptr, 10) : 150;
}

// The fake target: lines 10, 12 and 14 of each of the sample's modules hold code at 0x8000,
// 0x8004 and 0x8008; line 12's code can be read neither from the target nor from the object
// file.
std::string FakeTarget(bool running) {
    return std::string(running ? "status=4\nrunStatus=4\n" : "status=5\n") +
           "modules=Events.c,TimerUart.c,Cpu.c,PTmr1.c,Ser1.c\npc=32768\nline.10=32768\nline.12="
           "32772\nline.14=32776\n"
           "addrLine.32768=10\naddrLine.32770=10\naddrLine.32772=12\naddrLine.32774=12\n"
           "addrLine.32776=14\naddrLine.32778=14\nnextAddr.32768=32772\nnextAddr.32770=32772\n"
           "nextAddr.32772=32776\nnextAddr.32774=32776\nnextAddr.32776=32780\n"
           "nextAddr.32778=32780\nnextLine.10=12\nnextLine.12=14\nlastAddr=32780\nopLength=2\n"
           "failRead=32772-32776\naddrModule=asked\nusedMemory=32768:12:0:Code\n"
           "registers=PC:16=32768;CCR:8(V:1,R:2,H:1,I:1,N:1,Z:1,C:1!)=200;\n";
}

class ProgramExerciser : public ::testing::TestWithParam<std::uint64_t> {
protected:
    ProgramExerciser()
        : m_setUp([this](QWidget& window) {
              if (m_exerciser) {
                  m_exerciser->DriveModal(window, 12);
              }
          }) {
        m_setUp.WriteFakeDebugger(m_setUp.folder.File("fake.script"));
        m_setUp.folder.Write("fake.script", FakeTarget(false));
        // Every window as the program's start registers it.
        RegisterProjectWindows(host);
        RegisterEditorWindows(host);
        RegisterDebuggerWindows(host);
        RegisterCpuViewWindows(host);
        test::CreateProgramWindows(host);
        host.MainPanel()->FirstActivation();
        host.MainPanel()->show();
        QApplication::processEvents();
        m_previousResponder = SetMessageResponder(&m_responder);
        // An empty working folder of the test's own: what lands in it is a fault.
        m_previousWorkingFolder = std::filesystem::current_path();
        m_workingFolder = m_setUp.folder.File("working");
        std::filesystem::create_directories(m_workingFolder);
        std::filesystem::current_path(m_workingFolder);
    }
    ~ProgramExerciser() override {
        std::error_code error;
        std::filesystem::current_path(m_previousWorkingFolder, error);
        m_exerciser.reset();
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
        (void)SetMessageResponder(m_previousResponder);
    }

    [[nodiscard]] QAction* Action(TMenuItem item) const { return host.MainPanel()->Action(item); }

    // Actions that end the program or start an outside program (the compiler's tools, a
    // developer's run over all projects, the search of the PDF documentation).
    [[nodiscard]] bool Skipped(const QObject& object) const {
        for (const TMenuItem item :
             {TMenuItem::Exit, TMenuItem::Compile, TMenuItem::Make, TMenuItem::Build,
              TMenuItem::Clean, TMenuItem::MakeButton, TMenuItem::TestAllProjects}) {
            if (&object == Action(item)) {
                return true;
            }
        }
        if (const auto* action = qobject_cast<const QAction*>(&object)) {
            for (const QObject* owner : action->associatedObjects()) {
                if (owner == host.MainPanel()->Menu(TMenu::Tools)) {
                    return true; // the tools the user set up
                }
            }
        }
        QString text = object.property("text").toString();
        text.remove(QLatin1Char('&'));
        static const std::set<QString> ending{QStringLiteral("Exit"),
                                              QStringLiteral("Compile"),
                                              QStringLiteral("Make"),
                                              QStringLiteral("Build"),
                                              QStringLiteral("Clean"),
                                              QStringLiteral("Quit"),
                                              QStringLiteral("Test All Projects")};
        if (ending.contains(text.trimmed())) {
            return true;
        }
        const auto* widget = qobject_cast<const QWidget*>(&object);
        return widget != nullptr &&
               std::string(widget->window()->metaObject()->className()) == "ds::TPdfSearchForm" &&
               text.contains(QStringLiteral("Search"));
    }

    // Every entry of the main menu and its submenus, its states taken as when it opens.
    [[nodiscard]] std::vector<QAction*> MainMenuEntries() const {
        std::vector<QAction*> entries;
        std::vector<QMenu*> menus;
        for (const TMenu menu :
             {TMenu::File, TMenu::Edit, TMenu::View, TMenu::Code, TMenu::Tools, TMenu::Debug,
              TMenu::Options, TMenu::Window, TMenu::Help, TMenu::Developer}) {
            if (QMenu* m = host.MainPanel()->Menu(menu)) {
                menus.push_back(m);
            }
        }
        for (std::size_t i = 0; i < menus.size(); ++i) {
            emit menus[i]->aboutToShow();
            for (QAction* action : menus[i]->actions()) {
                if (action->menu() != nullptr) {
                    menus.push_back(action->menu());
                } else if (!action->isSeparator() && action->isVisible() && !Skipped(*action)) {
                    entries.push_back(action);
                }
            }
        }
        return entries;
    }
    static std::string EntryName(const QAction& action) {
        QString text = action.text();
        text.remove(QLatin1Char('&'));
        return text.toStdString();
    }

    // Every bean's and CPU bean's error flags and image, the errors listed, and the project's
    // files (the saved file and the generated ones).
    [[nodiscard]] std::vector<std::string> ProjectState() {
        std::vector<std::string> state;
        const TProjectStd* project = host.Services().CurrentProject();
        if (project == nullptr) {
            return {"no project"};
        }
        const auto add = [&state](const TComp& bean) {
            state.push_back(bean.GetDeviceName() + " errors " +
                            std::to_string(bean.GetErrorFlags()) + " image " +
                            std::to_string(bean.GetImageIndex()));
        };
        for (int i = 0; i < project->GetBeanCount(); ++i) {
            add(*project->GetBean(i));
        }
        for (int i = 0; i < project->GetCpuCount(); ++i) {
            add(*project->GetCpu(i));
        }
        state.push_back("listed errors " +
                        std::to_string(project->Status().ErrorReport().ErrorCount()));
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path folder = fs::path(project->GetFileName()).parent_path();
        std::vector<std::string> files;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_regular_file(error)) {
                std::ifstream in(it->path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                files.push_back(fs::relative(it->path(), folder, error).string() + " " +
                                std::to_string(std::hash<std::string>{}(text.str())));
            }
        }
        std::sort(files.begin(), files.end());
        state.insert(state.end(), files.begin(), files.end());
        return state;
    }
    static std::string Difference(const std::vector<std::string>& before,
                                  const std::vector<std::string>& after) {
        std::string text;
        for (const std::string& line : before) {
            if (std::find(after.begin(), after.end(), line) == after.end()) {
                text += "    was: " + line + "\n";
            }
        }
        for (const std::string& line : after) {
            if (std::find(before.begin(), before.end(), line) == before.end()) {
                text += "    now: " + line + "\n";
            }
        }
        return text;
    }

    // The checks after each step; a fault's text, or empty.
    // The names in the working folder, which the program never writes into: a file there is a
    // file saved under a name that named no folder.
    [[nodiscard]] std::set<std::string> WorkingFolderEntries() const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_workingFolder, error)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::string AfterStep(bool outermost) {
        if (m_responder.faults.size() > m_faultsSeen) {
            m_faultsSeen = m_responder.faults.size();
            return m_responder.faults.back();
        }
        if (!outermost) {
            return {};
        }
        if (StopCode() != 0 || !host.MainPanel()->isVisible()) {
            return "the program ended";
        }
        if (QApplication::activeModalWidget() != nullptr) {
            QTest::qWait(30);
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            return std::string("a modal window left waiting: ") + modal->metaObject()->className();
        }
        if (const std::set<std::string> written = WorkingFolderEntries(); !written.empty()) {
            return "written into the program's working folder: " + *written.begin();
        }
        if (m_leftWithoutChoice) {
            m_leftWithoutChoice = false;
            const std::string changed = Difference(m_before, ProjectState());
            if (!changed.empty()) {
                return m_leftWindow + " left without a choice changed the project:\n" + changed;
            }
        }
        return {};
    }

    // The sample (with the fake debugger chosen) loaded again when a step closed it or opened
    // another project.
    void KeepTheSample() {
        const TProjectStd* project = host.Services().CurrentProject();
        if (project != nullptr && project->GetFileName() == m_sample) {
            return;
        }
        m_exerciser->Step("ds::TKS_MainPanel", "the sample opened again", [this] {
            if (Debugger().GetDebugState() != DebugStateNone) {
                Action(TMenuItem::StartEndDebug)->trigger();
            }
            (void)host.Services().Files().OpenProjectFile(m_sample);
        });
    }

    void VisitShownWindows(bool sweep) {
        for (const QPointer<QWidget>& window : test::ShownWindows()) {
            if (window && window->isVisible() && m_exerciser->budget > 0 &&
                (!sweep || !m_exerciser->swept.contains(test::ExercisedWindowName(*window)))) {
                m_exerciser->Drive(*window, sweep ? 6 : 4, sweep);
            }
        }
    }

    // The sample with the fake debugger chosen, opened and generated.
    void OpenGeneratedSample() {
        m_sample = m_setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks", "Fake debugger");
        ASSERT_TRUE(host.Services().Files().OpenProjectFile(m_sample));
        QApplication::processEvents();
        Shell().GenerateCode();
        QApplication::processEvents();
    }

    // A main menu entry chosen, as one step; an entry a step before removed or disabled is
    // passed over.
    void EntryStep(const QPointer<QAction>& held) {
        m_exerciser->Step("ds::TKS_MainPanel", "main menu \"" + EntryName(*held) + "\"", [held] {
            if (held && held->isEnabled()) {
                held->trigger();
            }
        });
    }

    // Each bean of the project clicked in the project panel, as a user picks the bean to set,
    // and the inspector then swept anew: its items' dialogs are reached only from their bean.
    void InspectEachBean() {
        TProjectStd* project = host.Services().CurrentProject();
        auto* panel =
            host.MainPanel()->findChild<TProjectPanel*>(QString(), Qt::FindDirectChildrenOnly);
        if (project == nullptr || panel == nullptr || panel->TreeWidget() == nullptr) {
            return;
        }
        std::vector<std::string> names;
        for (int i = 0; i < project->GetBeanCount(); ++i) {
            names.push_back(project->GetBean(i)->GetDeviceName());
        }
        for (const std::string& name : names) {
            if (!m_exerciser->faults.empty()) {
                return;
            }
            // The panel and the inspector brought up from the View menu where a step hid them.
            for (const TMenuItem view : {TMenuItem::ProjectPanel, TMenuItem::Inspector}) {
                QWidget* shown = view == TMenuItem::Inspector ? host.InspectorWin() : panel;
                if (shown != nullptr && !shown->isVisible() && Action(view)->isEnabled()) {
                    EntryStep(Action(view));
                }
            }
            m_exerciser->Step("ds::TKS_MainPanel", "bean " + name + " clicked in the project panel",
                              [this, name] { ClickBeanInPanel(name); });
            KeepTheSample();
            // Each page of the bean (properties, methods, events...) walked line by line.
            QTabBar* pages = host.InspectorWin() != nullptr
                                 ? host.InspectorWin()->findChild<QTabBar*>()
                                 : nullptr;
            const int count = pages != nullptr && pages->isVisible() ? pages->count() : 1;
            for (int page = 0; page < count && m_exerciser->faults.empty(); ++page) {
                const QPointer<QTabBar> tabs(pages);
                if (tabs != nullptr && page < tabs->count()) {
                    m_exerciser->Step(
                        "QWidget(ds::TInspectorBox)",
                        "page \"" + tabs->tabText(page).toStdString() + "\" of " + name,
                        [tabs, page] {
                            if (tabs && page < tabs->count() && tabs->isVisible()) {
                                test::ExerciseClick(tabs, tabs->tabRect(page).center());
                            }
                        });
                }
                KeepTheSample();
                std::erase_if(m_exerciser->swept, [](const std::string& window) {
                    return window.find("TInspectorBox") != std::string::npos;
                });
                VisitShownWindows(true);
            }
        }
    }
    void ClickBeanInPanel(const std::string& name) {
        TProjectStd* project = host.Services().CurrentProject();
        auto* panel =
            host.MainPanel()->findChild<TProjectPanel*>(QString(), Qt::FindDirectChildrenOnly);
        TBean* bean = project != nullptr ? test::BeanOfName(*project, name) : nullptr;
        if (bean == nullptr || panel == nullptr || panel->TreeWidget() == nullptr) {
            return;
        }
        TProjectTreeWidget& view = *panel->TreeWidget();
        const TTreeItem* row = view.Tree().FindNodeItem(bean);
        if (row == nullptr) {
            return;
        }
        const QPoint at = test::PanelRowTextPoint(view, *row)
                              .value_or(view.visualRect(view.Model().IndexOf(row)).center());
        test::ExerciseClick(view.viewport(), at);
    }

    // One round: every main menu entry (with a session, the Debug menu's first), each window it
    // shows visited, then random steps. With a session, one a step ended starts again.
    void Round(const std::string& name, long actions, std::optional<bool> running) {
        int restarts = 0;
        const auto keep = [this, running, &restarts] {
            KeepTheSample();
            if (running && Debugger().GetDebugState() == DebugStateNone && restarts < 25) {
                ++restarts;
                Session(*running);
            }
        };
        m_log.Line("== round: " + name);
        m_exerciser->swept.clear();
        m_exerciser->budget = 1000000;
        // A step may rebuild a menu (the Window menu's list): the entries are held weakly.
        std::vector<QPointer<QAction>> entries;
        for (QAction* entry : MainMenuEntries()) {
            entries.emplace_back(entry);
        }
        if (running) {
            const QMenu* debug = host.MainPanel()->Menu(TMenu::Debug);
            std::stable_partition(
                entries.begin(), entries.end(), [debug](const QPointer<QAction>& a) {
                    return a->associatedObjects().contains(const_cast<QMenu*>(debug));
                });
        }
        for (const QPointer<QAction>& held : entries) {
            if (!m_exerciser->faults.empty()) {
                return;
            }
            if (!held || !held->isEnabled()) {
                continue;
            }
            EntryStep(held);
            keep();
            VisitShownWindows(true);
        }
        if (!running) {
            InspectEachBean();
        } else {
            // A step of the sweep may have ended the session before the Debug menu's entry of a
            // debug window came: that window is opened again in a session.
            for (const auto& [entry, window] : ExercisedDebugWindows) {
                if (!m_exerciser->faults.empty()) {
                    return;
                }
                keep();
                if (m_exerciser->stepsPerWindow.contains(window) ||
                    Debugger().GetDebugState() == DebugStateNone) {
                    continue;
                }
                emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
                const QPointer<QAction> held(Action(entry));
                EntryStep(held);
                keep();
                VisitShownWindows(true);
            }
        }
        m_exerciser->budget = actions;
        while (m_exerciser->budget > 0 && m_exerciser->faults.empty()) {
            keep();
            if (m_exerciser->Random(5) == 0) {
                const std::vector<QAction*> now = MainMenuEntries();
                EntryStep(now[m_exerciser->Random(static_cast<std::uint32_t>(now.size()))]);
                continue;
            }
            const std::vector<QPointer<QWidget>> shown = test::ShownWindows();
            const QPointer<QWidget> window =
                shown[m_exerciser->Random(static_cast<std::uint32_t>(shown.size()))];
            m_exerciser->Drive(*window, 1 + static_cast<int>(m_exerciser->Random(8)), true);
        }
    }

    // The session's start, when none runs, on a fresh copy of the sample; then the target run
    // when asked.
    void StartSession(bool running) {
        if (Debugger().GetDebugState() == DebugStateNone) {
            if (TProjectStd* project = host.Services().CurrentProject()) {
                project->SetModifiedFlag(false);
                (void)host.Services().Files().CloseProject(true);
            }
            // The steps before may have saved the project's modules in a shape that no longer
            // generates: the session starts on the sample as shipped, in a folder of its own
            // (removing the old one would tell the editor of its files at a moment no step
            // chose).
            ++m_sampleCopies;
            m_sample =
                m_setUp.SampleCopyWithDebugger("Data/dadarev-studio/Projects/TimerUart" +
                                                   std::to_string(m_sampleCopies) + "/TimerUart.ks",
                                               "Fake debugger");
            (void)host.Services().Files().OpenProjectFile(m_sample);
            QApplication::processEvents();
            if (TProjectStd* project = host.Services().CurrentProject()) {
                m_sample = project->GetFileName();
                // A step before may have frozen the generated code.
                emit host.MainPanel()->Menu(TMenu::Code)->aboutToShow();
                if (Action(TMenuItem::FreezeCode)->isChecked()) {
                    Action(TMenuItem::FreezeCode)->trigger();
                }
                // The session's own generation is not the exerciser's to cancel: it shows no
                // progress window a modal visit could close.
                bool& progress = host.Services().Options().ShowGenProgress;
                const bool shown = progress;
                progress = false;
                Shell().GenerateCode();
                progress = shown;
                QApplication::processEvents();
                project->SetBuildState(true);
                // The menu takes its states as it opens.
                emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
                Action(TMenuItem::StartEndDebug)->trigger();
            }
        }
        emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
        if (running && Action(TMenuItem::Run)->isEnabled()) {
            Action(TMenuItem::Run)->trigger();
        }
    }

    // A fresh copy of the sample (the rounds before may have left it in error), generated and
    // built, and the debug session started with the target stopped or running.
    void Session(bool running) {
        m_setUp.folder.Write("fake.script",
                             (std::getenv("DS_EXERCISE_CALLS")
                                  ? "log=" + std::string(std::getenv("DS_EXERCISE_CALLS")) + "\n"
                                  : std::string()) +
                                 FakeTarget(running));
        m_exerciser->Step("ds::TKS_MainPanel", running ? "run the target" : "start a session",
                          [this, running] { StartSession(running); });
        m_log.Line("    debug state " + std::to_string(Debugger().GetDebugState()));
        m_sessions += Debugger().GetDebugState() != DebugStateNone ? 1 : 0;
    }

    void Exercise(std::uint64_t seed) {
        std::printf("exercise seed %llu\n", static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        m_log.Line("== seed " + std::to_string(seed));
        m_exerciser = std::make_unique<test::TWindowExerciser>(seed, m_log, m_responder);
        m_exerciser->skip = [this](const QObject& object) { return Skipped(object); };
        m_exerciser->afterStep = [this](bool outermost) { return AfterStep(outermost); };
        m_exerciser->onModalWithoutChoice = [this](const std::string&) {
            // What an earlier step left for the idle step (a recheck of the beans) is done first:
            // the idle step runs inside a dialog's loop too, and what it changes is not the
            // dialog's.
            host.Services().ProcessPendingRequests();
            // A dialog that gives a bean its settings back checks every bean again, as loading
            // does; the state compared is the one such a check gives, so that errors the steps
            // before left as they were met are not taken for the dialog's.
            if (TProjectStd* project = host.Services().CurrentProject()) {
                (void)project->RecheckAll();
            }
            m_before = ProjectState();
        };
        m_exerciser->leftWithoutChoice = [this](const std::string& window) {
            m_leftWithoutChoice = true;
            m_leftWindow = window;
        };
        for (QAction* entry : MainMenuEntries()) {
            if (!entry->shortcut().isEmpty()) {
                m_exerciser->extraKeys.push_back(entry->shortcut());
            }
        }
        m_sample = m_setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks", "Fake debugger");
        ASSERT_TRUE(host.Services().Files().OpenProjectFile(m_sample));
        QApplication::processEvents();
        m_sample = host.Services().CurrentProject()->GetFileName();

        const long actions = ExerciseActions();
        Round("no session", actions, std::nullopt);
        if (m_exerciser->faults.empty()) {
            Session(false);
            Round("session stopped", actions, false);
        }
        if (m_exerciser->faults.empty()) {
            Session(true);
            Round("target running", actions, true);
        }
        std::string counts;
        for (const auto& [window, steps] : m_exerciser->stepsPerWindow) {
            counts += "  " + window + ": " + std::to_string(steps) + " steps, " +
                      std::to_string(m_exerciser->visits[window]) + " visits\n";
        }
        std::printf("seed %llu: %ld steps, %ld questions, %d pages, %d sessions\n%s",
                    static_cast<unsigned long long>(seed), m_exerciser->stepsRun,
                    m_responder.questions, m_pages.opened, m_sessions, counts.c_str());
        std::fflush(stdout);
        for (const std::string& fault : m_exerciser->faults) {
            ADD_FAILURE() << "seed " << seed << ": " << fault;
        }
        if (m_exerciser->faults.empty()) {
            for (const char* window : ExercisedWindows) {
                EXPECT_TRUE(m_exerciser->stepsPerWindow.contains(window))
                    << "seed " << seed << " did not reach " << window;
            }
            for (const auto& [entry, window] : ExercisedDebugWindows) {
                EXPECT_TRUE(m_sessions == 0 || m_exerciser->stepsPerWindow.contains(window))
                    << "seed " << seed << " did not reach " << window;
            }
        }
        if (Debugger().GetDebugState() != DebugStateNone) {
            Action(TMenuItem::StartEndDebug)->trigger();
            QApplication::processEvents();
        }
    }

    test::TExerciseLog m_log;
    test::TExerciseResponder m_responder{m_log};
    test::TProgramTestSetUp m_setUp;
    TProgramHost host{{}, m_setUp.roots};
    TExercisedPages m_pages;
    std::unique_ptr<test::TWindowExerciser> m_exerciser;
    IMessageResponder* m_previousResponder = nullptr;
    std::size_t m_faultsSeen = 0;
    std::string m_sample;
    int m_sampleCopies = 0; // the sessions' own copies of the sample
    std::vector<std::string> m_before;
    bool m_leftWithoutChoice = false;
    int m_sessions = 0; // sessions started
    std::string m_leftWindow;
    std::filesystem::path m_workingFolder;
    std::filesystem::path m_previousWorkingFolder;
};

TEST_P(ProgramExerciser, NoUserActionEndsTheProgramOrLeavesAFault) {
    Exercise(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProgramExerciser, ::testing::ValuesIn(ExerciseSeeds()));

// The debug window of the given class that is shown; null when none is.
QWidget* ShownWindowOfClass(const char* className) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && std::string(window->metaObject()->className()) == className) {
            return window;
        }
    }
    return nullptr;
}

// Found by the exerciser: a main menu key pressed in a debug window runs a command that ends the
// session (Generate Code answered Yes, End Debug), which closes that window while its key is
// delivered.
TEST_F(ProgramExerciser, AMainKeyThatEndsTheSessionInADebugWindowLeavesTheProgramRunning) {
    test::TRecordingResponder yes(ModalYes);
    OpenGeneratedSample();
    const std::pair<TMenuItem, const char*> windows[] = {
        {TMenuItem::ViewRegisters, "ds::TRegistersWin"},
        {TMenuItem::ViewWatches, "ds::TWatchWin"},
        {TMenuItem::ViewBrowser, "ds::TBrowseWin"},
        {TMenuItem::ViewMemoryDump, "ds::TDumpWin"},
        {TMenuItem::ViewIntVectors, "ds::TIntVectWin"}};
    const std::pair<QKeyCombination, const char*> keys[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_G), "Ctrl+G"},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), "Shift+F10"}};
    for (const auto& [view, className] : windows) {
        for (const auto& [key, keyName] : keys) {
            SCOPED_TRACE(std::string(className) + ", " + keyName);
            host.Services().CurrentProject()->SetBuildState(true);
            emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
            Action(TMenuItem::StartEndDebug)->trigger();
            ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
            emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
            Action(view)->trigger();
            QApplication::processEvents();
            const QPointer<QWidget> window = ShownWindowOfClass(className);
            ASSERT_FALSE(window.isNull());
            window->activateWindow();
            // Pressed and released as the display delivers them: the release goes to whatever
            // has the keyboard then.
            QWidget* focus =
                window->focusWidget() != nullptr ? window->focusWidget() : window.data();
            test::ExerciseKey(focus, key.key(), key.keyboardModifiers());
            QApplication::processEvents();
            EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
            EXPECT_TRUE(window.isNull()) << "the session's end frees its windows";
            EXPECT_TRUE(host.MainPanel()->isVisible());
            EXPECT_EQ(host.Services().CurrentProject()->GetFileName(), m_sample);
        }
    }
}

// A session that ends while a watch's dialog is open (the target went away, say) frees the Watch
// List the dialog belongs to only once the dialog is done with.
TEST_F(ProgramExerciser, ASessionEndingUnderTheWatchDialogLeavesTheProgramRunning) {
    OpenGeneratedSample();
    host.Services().CurrentProject()->SetBuildState(true);
    emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
    Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
    emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
    Action(TMenuItem::ViewWatches)->trigger();
    QApplication::processEvents();
    const QPointer<QWidget> list = ShownWindowOfClass("ds::TWatchWin");
    ASSERT_FALSE(list.isNull());
    list->activateWindow();
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        dialogSeen = dialog != nullptr &&
                     std::string(dialog->metaObject()->className()) == "ds::TWatchDialog";
        Action(TMenuItem::StartEndDebug)->trigger();
        // The session's end is seen by the dialog's own loop before the user leaves it.
        QApplication::processEvents();
        QApplication::processEvents();
        if (QWidget* still = QApplication::activeModalWidget()) {
            test::ExerciseKey(still, Qt::Key_Escape);
        }
    });
    QWidget* focus = list->focusWidget() != nullptr ? list->focusWidget() : list.data();
    test::ExerciseKey(focus, Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(list.isNull());
    EXPECT_TRUE(host.MainPanel()->isVisible());
}

// Found by the exerciser: the CPU Types Overview previews a CPU on the project current when its
// row is clicked; that project, left for another tab while the overview is open, keeps its own
// CPU once the overview closes, and coming back to it shows that CPU.
TEST_F(ProgramExerciser, APreviewedCpuStaysWithTheProjectThatLeftForAnotherTab) {
    const std::string first = m_setUp.SampleCopy("Data/dadarev-studio/Projects/First/First.ks");
    const std::string second = m_setUp.SampleCopy("Data/dadarev-studio/Projects/Second/Second.ks");
    ASSERT_TRUE(host.Services().Files().OpenProjectFile(first));
    ASSERT_TRUE(host.Services().Files().OpenProjectFile(second));
    QApplication::processEvents();
    auto* panel =
        host.MainPanel()->findChild<TProjectPanel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Tabs()->count(), 2);
    const auto choose = [panel](int tab) {
        test::ExerciseClick(panel->Tabs(), panel->Tabs()->tabRect(tab).center());
        QApplication::processEvents();
    };
    choose(0);
    TProjectStd* project = host.Services().CurrentProject();
    ASSERT_EQ(project->GetFileName(), first);
    const TComp* own = project->TargetCpuBean();
    ASSERT_NE(own, nullptr);

    Action(TMenuItem::CpuTypesOverview)->trigger();
    QApplication::processEvents();
    const QPointer<QWidget> overview = ShownWindowOfClass("ds::TCpuVariantsWin");
    ASSERT_FALSE(overview.isNull());
    auto* tree = overview->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    for (QTreeWidgetItemIterator row(tree); *row != nullptr; ++row) {
        tree->scrollToItem(*row);
        test::ExerciseClick(tree->viewport(), tree->visualItemRect(*row).center());
    }
    QApplication::processEvents();
    ASSERT_TRUE(project->IsCpuPreview()) << "a row of the tree shows its CPU as the target";

    choose(1);
    ASSERT_EQ(host.Services().CurrentProject()->GetFileName(), second);
    overview->activateWindow();
    QApplication::processEvents();
    test::ExerciseKey(overview->focusWidget() != nullptr ? overview->focusWidget()
                                                         : overview.data(),
                      Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(overview.isNull() || !overview->isVisible());

    choose(0);
    ASSERT_EQ(host.Services().CurrentProject(), project);
    EXPECT_FALSE(project->IsCpuPreview());
    EXPECT_EQ(project->TargetCpuBean(), own);
    Action(TMenuItem::ResourceMeter)->trigger();
    QApplication::processEvents();
}

} // namespace
} // namespace ds

#include "program_exerciser_test.moc"
