/*
 * Runs the main panel's presenter against recording fakes of its view and services, with no real
 * window or project behind it. The fakes log what the presenter calls and answer its questions
 * from plain members that a test sets beforehand. Time is a millisecond argument of the
 * presenter's calls, so a test walks through deadlines by choosing numbers instead of waiting.
 * Many tests first bring the presenter past its start, then clear the step log, act, and compare
 * the whole log, so both the order and the absence of calls count. The last test checks the height
 * fitting function, which needs no presenter.
 */
#include "shell/main_panel_presenter.h"

#include "shell/program_entry.h"

#include "project/i_debugger.h"

#include "support/recording_responder.h"
#include "support/scripted_cpu_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Setters keep the last value, repeatable actions are counted or listed, and the query methods
// answer from members the test changes. The defaults describe an active program with no modal
// window and a large enough screen.
class TRecordingView final : public IMainPanelView {
public:
    void SetWaitCaption(std::string_view text) override { caption = text; }
    void ShowWaitWindow() override { waitShown = true; }
    void HideWaitWindow() override { waitShown = false; }
    void SetWaitCursor(bool on) override { waitCursor = on; }
    void SetHintsEnabled(bool on) override { hints = on; }
    void SetWindowsEnabled(bool on) override { enabled = on; }
    void FocusAfterBusy() override { ++focused; }
    void FocusMainWindowIfNoFocus() override { ++focusChecks; }
    void CloseSplash(bool keepHint) override { splashCloses.push_back(keepHint); }
    void LetPendingMessagesThrough() override {}
    void Terminate() override { ++terminated; }
    bool ModalWindowActive() const override { return modal; }
    bool ApplicationActive() const override { return active; }
    // Shares its flag with ApplicationActive, so clearing active makes the program inactive and
    // takes the focus from its windows at the same time.
    bool OwnWindowFocused() const override { return active; }
    bool GenerationWindowVisible() const override { return generationWindow; }
    bool ScreenLargeEnough() const override { return screenLargeEnough; }
    void ShowEditMenu(const TEditMenu& menu) override { editMenu = menu; }
    void UpdateBuildCommands() override { ++buildUpdates; }
    // Queues the call without running it, which lets a test change the presenter's state between
    // the posting and RunPosted.
    void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }
    void RunPosted() {
        // The queue is moved out before the loop because a call may post again: the new entry then
        // lands in the emptied member, waits for the next RunPosted, and does not disturb the
        // iteration.
        auto calls = std::move(posted);
        posted.clear();
        for (auto& call : calls) {
            call();
        }
    }

    std::string caption;
    bool waitShown = false;
    bool waitCursor = false;
    bool hints = true;
    bool enabled = true;
    int focused = 0;
    int focusChecks = 0;
    int buildUpdates = 0;
    // A true entry closed the splash but left its tip up, a false one closed it whole. The list
    // keeps the order, so a second or superfluous close shows up.
    std::vector<bool> splashCloses; // keepHint of each close
    int terminated = 0;
    bool modal = false;
    bool active = true;
    bool generationWindow = false;
    bool screenLargeEnough = true;
    TEditMenu editMenu;
    std::vector<std::function<void()>> posted;
};

// A tool window that reports a scripted state and records the commands it gets.
class TRecordingTool final : public IEditCommandTarget {
public:
    // An empty optional means that the tool reports no state of its own; the presenter then goes
    // on with the state it has stored.
    std::optional<TEditCommandState> EditCommandState() override { return state; }
    void RunEditCommand(TEditCommand command) override { commands.push_back(command); }
    std::optional<TEditCommandState> state;
    std::vector<TEditCommand> commands;
};

// Writes the calls into one list in the order they come. Some methods leave no entry, for example
// the undo captions, the automation question and the write of the global values, so a compared
// list says nothing about them.
class TRecordingServices final : public IMainPanelServices {
public:
    void ReadEnvironmentConfiguration() override {
        if (!configurationReadable) {
            throw std::runtime_error("KS.cfg not found");
        }
    }
    bool LoadProject(const std::string& file) override {
        // Logged before the result is known, so a project that fails to load still appears in the
        // order of loads.
        steps.push_back("load " + file);
        return file != "bad.ks";
    }
    void ShowErrorWindow() override { steps.push_back("errors window"); }
    void ApplyDatabaseMarkers() override { steps.push_back("markers"); }
    void ApplyPendingTargetCpu() override { steps.push_back("target cpu"); }
    void RunPendingMainThreadCalls() override { steps.push_back("pending calls"); }
    bool HasCurrentProject() const override { return true; }
    void ProcessPendingRequests() override { steps.push_back("project step"); }
    void CheckFilesOnDisk() override {
        // The entry precedes the throw, so a check that fails is counted as one that was started.
        steps.push_back("file check");
        if (checkThrows) {
            throw std::runtime_error("Cannot read Blinky.ks");
        }
    }
    void SelectorIdleStep() override { steps.push_back("selector idle step"); }
    std::optional<bool> DisassemblyIdleStep() override {
        // Without an editor window the call leaves no log entry, so "disassembly step" stands for
        // a step that really reached an editor. The empty optional is a third answer beside work
        // and no work, and it gives the longest pause.
        if (!editorWindow) {
            return std::nullopt;
        }
        steps.push_back("disassembly step");
        return disassemblyWork;
    }
    bool GeneratedFilesChanged() override {
        steps.push_back("generated files");
        return generatedChanged;
    }
    void SetCodeOutOfDate() override { steps.push_back("code out of date"); }
    void CloseCurrentProject() override { steps.push_back("close project"); }
    bool SaveCurrentProject() override {
        steps.push_back("save project");
        return true;
    }
    std::string UndoCaption() const override { return undo; }
    std::string RedoCaption() const override { return redo; }
    bool CodeFrozen() const override { return frozen; }
    void UndoRedo(bool) override {}
    void InstallUpdatePackages(std::string_view) override { steps.push_back("install"); }
    void OfferUpdatePackages() override {}
    void FindMissingToolsAtStart() override { steps.push_back("tools search"); }
    bool AutomationAllowsClosing() override { return automationAllows; }
    void WriteOpenHistory() override { steps.push_back("history"); }
    bool AskSaveUntitledProjects() override { return true; }
    void WriteEnvironmentFile() override { steps.push_back("environment"); }
    std::string CurrentProjectName() const override { return "Blinky"; }
    void WriteMultiProjects() override { steps.push_back("multi projects"); }
    // Throws in every test, so a close that gets this far also has to survive a failed write.
    void WriteGlobalValues() override { throw std::runtime_error("Cannot write KSglbl.val"); }
    void SetErrorWindowIgnoresEntries(bool ignore) override {
        steps.push_back(ignore ? "errors ignore" : "errors accept");
    }
    bool CloseAllProjects() override {
        // Logged first, so the log shows the attempt even when closeThrows makes it fail.
        steps.push_back("close all");
        if (closeThrows) {
            throw std::runtime_error("Cannot close project Blinky");
        }
        return true;
    }
    void SelectProjectTab(std::string_view) override {}

    bool configurationReadable = true;
    bool automationAllows = true;
    bool closeThrows = false;
    bool checkThrows = false;
    bool generatedChanged = false;
    bool editorWindow = false;
    bool disassemblyWork = false;
    std::string undo;
    std::string redo;
    bool frozen = false;
    std::vector<std::string> steps;
};

class MainPanelPresenter : public ::testing::Test {
protected:
    // The stop code is set through a free function and does not belong to the presenter. It is
    // reset on both sides of a test so that a code left behind cannot end the loop of the next
    // one.
    MainPanelPresenter() { SetStopCode(0); }
    ~MainPanelPresenter() override { SetStopCode(0); }

    // A presenter past its start at time 0.
    void Started() {
        // Create must come before FirstActivation, which ends the starting state. Both log steps
        // of their own, such as the tools search, hence the clearing afterwards: a test's list
        // then begins with its own actions.
        m_presenter.Create(0, {});
        m_presenter.FirstActivation(0);
        m_services.steps.clear();
    }

    test::TRecordingResponder m_responder;
    TRecordingView m_view;
    TRecordingServices m_services;
    // Declared last because it is built from the view and the services: members are constructed in
    // order of declaration and destroyed in reverse, so both fakes outlive the presenter.
    TMainPanelPresenter m_presenter{m_view, m_services};
};

TEST_F(MainPanelPresenter, NestedBusyKeepsTheInnerCaptionUntilTheLastLevelEnds) {
    test::TScriptedCpuViews views;
    m_presenter.BeginBusy("A");
    m_presenter.BeginBusy("B");
    EXPECT_EQ(views.calls, (std::vector<std::string>{"ClearStatusBar", "ClearStatusBar"}))
        << "each level clears the target CPU window's status bar";
    // With false, one level ends: two become one, the windows stay disabled and the wait window
    // stays up. The caption is not put back to "A".
    m_presenter.EndBusy(false);
    EXPECT_FALSE(m_view.enabled);
    EXPECT_TRUE(m_view.waitShown);
    EXPECT_EQ(m_view.caption, "B");
    m_presenter.EndBusy(false);
    EXPECT_TRUE(m_view.enabled);
    EXPECT_FALSE(m_view.waitShown);
    EXPECT_FALSE(m_view.waitCursor);
    EXPECT_TRUE(m_view.hints);
    EXPECT_EQ(m_view.focused, 1);

    // An empty caption is replaced by "Working", so the wait window is not left without text.
    m_presenter.BeginBusy("");
    EXPECT_EQ(m_view.caption, "Working");
    m_presenter.BeginBusy("x");
    m_presenter.BeginBusy("y");
    // With true, all levels end at once: three calls of BeginBusy are undone by this single
    // EndBusy.
    m_presenter.EndBusy(true);
    EXPECT_EQ(m_presenter.BusyLevel(), 0);
    EXPECT_TRUE(m_view.enabled);
}

TEST_F(MainPanelPresenter, IdleStepWaitsForTheStartAndStopsWhileBusyOrModal) {
    m_presenter.Create(0, {});
    // While starting, the step reports true, that is, it does not ask to be run again, and it
    // touches no service.
    EXPECT_TRUE(m_presenter.IdleStep(10));
    EXPECT_TRUE(m_services.steps.empty()) << "nothing runs while starting";
    m_presenter.FirstActivation(10);
    m_services.steps.clear();
    // The first check is not held back by the 500 ms interval: it runs at 20, only 10 ms after the
    // activation.
    EXPECT_TRUE(m_presenter.IdleStep(20));
    EXPECT_EQ(m_services.steps, (std::vector<std::string>{"file check", "selector idle step",
                                                          "pending calls", "project step"}));

    m_services.steps.clear();
    m_view.modal = true;
    // This step comes 10 ms after the check at 20 and returns false. A modal step that comes 1000
    // ms after the one before it returns true, as the test of the moving target shows.
    EXPECT_FALSE(m_presenter.IdleStep(30));
    EXPECT_TRUE(m_services.steps.empty());
    m_view.modal = false;
    m_presenter.BeginBusy("A");
    (void)m_presenter.IdleStep(40);
    EXPECT_TRUE(m_services.steps.empty());
}

TEST_F(MainPanelPresenter, FilesAreCheckedAtMostEvery500Ms) {
    Started();
    m_view.active = true;
    EXPECT_TRUE(m_presenter.IdleStep(1000));
    // The interval has to be exceeded, not just reached: 1500 - 1000 is 500 and brings no check,
    // while 1501 gives 501 and does.
    EXPECT_FALSE(m_presenter.IdleStep(1500)) << "within 500 ms the step asks to run again";
    EXPECT_TRUE(m_presenter.IdleStep(1501));
    EXPECT_EQ(std::count(m_services.steps.begin(), m_services.steps.end(), "file check"), 2);
    // The bean selector's idle step comes with each check, not between them.
    EXPECT_EQ(std::count(m_services.steps.begin(), m_services.steps.end(), "selector idle step"),
              2);
    EXPECT_EQ(m_view.focusChecks, 2) << "after each check the focus goes nowhere no more";
    m_view.active = false;
    m_services.steps.clear();
    // The last check was at 1501, so at 9000 one is long overdue and only the inactive program
    // holds it back.
    EXPECT_TRUE(m_presenter.IdleStep(9000));
    EXPECT_EQ(m_services.steps, (std::vector<std::string>{"pending calls", "project step"}))
        << "inactive: no file check, but the project step";
}

TEST_F(MainPanelPresenter, OnlyAMovingTargetOrADueTimeBringsTheNextIdleStep) {
    TRecordingDebugger debugger;
    // The debugger is registered by address and lives on this test's stack, so it has to be
    // unregistered before the test returns.
    SetDebugger(&debugger);
    m_presenter.Create(0, {});
    // Created at time 0, the presenter has one thing to wait for: the end of the splash,
    // SplashTimeMs later.
    EXPECT_EQ(m_presenter.NextDueMs(), std::optional<std::int64_t>(SplashTimeMs));
    m_presenter.FirstActivation(SplashTimeMs + 1);
    (void)m_presenter.IdleStep(SplashTimeMs + 2);
    EXPECT_EQ(m_presenter.NextDueMs(), std::nullopt) << "the start panel has gone";
    struct Row {
        const char* name;
        int state;
        bool moves;
    };
    const Row rows[] = {{"no_run", 0, false},
                        {"loaded", DebugStateLoaded, false},
                        {"stopped", DebugStateStopped, false},
                        {"running", DebugStateRunning, true},
                        {"tracing", DebugStateTracing, true}};
    // Each step comes after the files' check is due again.
    std::int64_t now = SplashTimeMs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        debugger.state = row.state;
        debugger.calls.clear();
        // The clock moves inside the macro's argument, which googletest evaluates once, so each
        // row advances by exactly 1000 ms. The step returns false for a moving target, because it
        // must be called again soon to follow it.
        EXPECT_EQ(m_presenter.IdleStep(now += 1000), !row.moves);
        EXPECT_EQ(m_presenter.TargetMoves(), row.moves);
        // The debugger is called from DebugStateReset upwards, whether or not the target moves; a
        // stopped target is still asked once per step.
        EXPECT_EQ(debugger.calls.size(), row.state >= DebugStateReset ? 1U : 0U);
    }
    // While the program is busy a running step is still polled so that it ends, a running
    // target is not.
    for (const Row& row : {rows[3], rows[4]}) {
        SCOPED_TRACE(std::string("busy ") + row.name);
        debugger.state = row.state;
        debugger.calls.clear();
        m_presenter.BeginBusy("Saving");
        (void)m_presenter.IdleStep(now += 1000);
        // Busy has to end before the next row, otherwise the levels would add up and the modal
        // case below would run busy as well.
        m_presenter.EndBusy(true);
        EXPECT_EQ(debugger.calls.size(), row.state == DebugStateTracing ? 1U : 0U);
    }
    // Under a modal window the target does not move: nothing to come back for.
    debugger.state = DebugStateRunning;
    m_view.modal = true;
    EXPECT_TRUE(m_presenter.IdleStep(now += 1000));
    EXPECT_FALSE(m_presenter.TargetMoves());
    SetDebugger(nullptr);
}

TEST_F(MainPanelPresenter, ActivationChecksFilesOnceAtATimeAndAFailureClearsTheGuard) {
    Started();
    m_presenter.Activate();
    // Activating the panel alone applies the pending target CPU and checks no files; the file
    // checks belong to AppActivate.
    EXPECT_EQ(m_services.steps, std::vector<std::string>{"target cpu"});
    m_services.steps.clear();
    m_services.checkThrows = true;
    // The exception reaches the caller, but the guard against nested checks has to be released on
    // the way out. If it stayed set, the next AppActivate would do nothing and the second "file
    // check" would be missing.
    EXPECT_THROW(m_presenter.AppActivate(), std::runtime_error);
    m_services.checkThrows = false;
    m_presenter.AppActivate();
    m_view.active = false; // no window of ours has the focus
    m_presenter.AppActivate();
    EXPECT_EQ(m_services.steps,
              (std::vector<std::string>{"file check", "file check", "generated files"}));
    // Of three activations the first threw before its focus check and the third ran no checks,
    // which leaves one.
    EXPECT_EQ(m_view.focusChecks, 1) << "after the checks that ran whole";
}

// While a template's library shows a window of its own, the activation hook brings that window
// up: an activation it handled runs no file checks; one it did not handle runs them.
TEST_F(MainPanelPresenter, AnActivationTheHookHandledRunsNoChecks) {
    Started();
    for (const bool handled : {true, false}) {
        SCOPED_TRACE(handled ? "handled" : "not handled");
        m_services.steps.clear();
        int asked = 0;
        // The hook refers to this pass's counter, which dies with the pass. The next pass replaces
        // the hook, and the empty one set after the loop removes the last.
        m_presenter.SetBusyFocus([&asked, handled] {
            ++asked;
            return handled;
        });
        m_presenter.AppActivate();
        EXPECT_EQ(asked, 1);
        // The hook's answer decides alone: true leaves the log empty, false lets the checks run.
        EXPECT_EQ(m_services.steps.empty(), handled);
    }
    m_presenter.SetBusyFocus({});
}

// Generated files another program changed while the program was in the background mark the
// code out of date when it comes back; unchanged ones leave it.
TEST_F(MainPanelPresenter, ActivationMarksTheCodeOutOfDateWhenGeneratedFilesChanged) {
    Started();
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        m_services.steps.clear();
        m_services.generatedChanged = changed;
        m_presenter.AppActivate();
        std::vector<std::string> expected = {"file check", "generated files"};
        // The mark comes after the comparison of the generated files, and the unchanged pass shows
        // that it is not set on every activation.
        if (changed) {
            expected.emplace_back("code out of date");
        }
        EXPECT_EQ(m_services.steps, expected);
    }
}

TEST_F(MainPanelPresenter, TheSplashEndsAtTheFirstActivationAndItsTipAfterTheDeadline) {
    Started();
    EXPECT_EQ(m_view.splashCloses, std::vector<bool>{true}) << "the tip stays up";
    (void)m_presenter.IdleStep(SplashTimeMs);
    // At exactly SplashTimeMs the tip is still up. It goes 1 ms later, and the step after that
    // must not close it a second time.
    EXPECT_EQ(m_view.splashCloses.size(), 1u);
    (void)m_presenter.IdleStep(SplashTimeMs + 1);
    (void)m_presenter.IdleStep(SplashTimeMs + 2);
    EXPECT_EQ(m_view.splashCloses, (std::vector<bool>{true, false}));
}

TEST_F(MainPanelPresenter, AFirstActivationAfterTheDeadlineClosesTheSplashWhole) {
    m_presenter.Create(0, {});
    // The activation falls exactly on the deadline. By the idle step 1 ms later there has been a
    // single close with keepHint false, so the tip never stands alone.
    m_presenter.FirstActivation(SplashTimeMs);
    (void)m_presenter.IdleStep(SplashTimeMs + 1);
    EXPECT_EQ(m_view.splashCloses, std::vector<bool>{false});
}

TEST_F(MainPanelPresenter, AStopCodeEndsTheLoopOnce) {
    Started();
    SetStopCode(7);
    (void)m_presenter.IdleStep(100);
    (void)m_presenter.IdleStep(200);
    // The stop code stays set, so the second step sees it again; the view must still be told to
    // terminate only once.
    EXPECT_EQ(m_view.terminated, 1);
}

TEST_F(MainPanelPresenter, PostedCommandsAndHandOversAreRefusedWhileBusyOrEnding) {
    Started();
    m_presenter.BeginBusy("A");
    EXPECT_TRUE(m_presenter.RefusesRequests());
    EXPECT_FALSE(m_presenter.RunCommand(TShellCommand::SaveProject, 0));
    EXPECT_FALSE(m_presenter.RunCommand(TShellCommand::CloseProject, 0));
    m_presenter.EndBusy(true);
    m_presenter.SetTerminating(true);
    EXPECT_FALSE(m_presenter.RunCommand(TShellCommand::SaveProject, 0));
    // Refused commands are dropped, not kept for later: once the presenter accepts requests again,
    // the log holds the one save that was asked for then.
    EXPECT_TRUE(m_services.steps.empty());
    m_presenter.SetTerminating(false);
    EXPECT_TRUE(m_presenter.RunCommand(TShellCommand::SaveProject, 0));
    EXPECT_EQ(m_services.steps, std::vector<std::string>{"save project"});
}

// The disassembly's background step comes after more than 10 ms while it has work, 300 ms more
// when it has none and 1000 ms more without an editor window; only while one of the program's
// windows has the focus.
TEST_F(MainPanelPresenter, TheDisassemblyGetsBackgroundStepsAtItsPace) {
    struct TRow {
        const char* name;
        std::int64_t now;
        bool editor;
        bool work;
        bool active;
        bool stepped;
    };
    // The rows share one presenter, so their order matters, and a row's answer sets the wait for
    // the rows after it. Work at 20 allows the next step after 30, thus at 31. No work at 31 adds
    // 300, so 341 is too early and 342 is not. At 700 only the focus is missing. The missing
    // editor at 701 adds 1000 to the 10, so 1711 is too early and 1712 runs.
    const std::vector<TRow> rows = {
        {"first", 20, true, true, true, true},
        {"within_10_ms", 30, true, true, true, false},
        {"after_10_ms", 31, true, false, true, true},
        {"resting", 341, true, false, true, false},
        {"rested", 342, true, false, true, true},
        {"inactive", 700, true, false, false, false},
        {"no_editor", 701, false, false, true, false},
        {"waits_for_the_editor", 1711, true, false, true, false},
        {"editor_again", 1712, true, false, true, true},
    };
    Started();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_services.steps.clear();
        m_services.editorWindow = row.editor;
        m_services.disassemblyWork = row.work;
        m_view.active = row.active;
        (void)m_presenter.IdleStep(row.now);
        // Counts one entry instead of comparing the list, because the same idle step may also log
        // file checks and project steps.
        EXPECT_EQ(std::count(m_services.steps.begin(), m_services.steps.end(), "disassembly step"),
                  row.stepped ? 1 : 0);
    }
}

TEST_F(MainPanelPresenter, AnUnreadableConfigurationStopsWithCode1) {
    m_services.configurationReadable = false;
    // The exception from the services does not leave Create; it is turned into the stop code that
    // ends the program.
    m_presenter.Create(0, {});
    EXPECT_EQ(StopCode(), StopConfigurationCorrupted);
}

TEST_F(MainPanelPresenter, CommandLineProjectsOpenInCommandLineOrder) {
    m_presenter.Create(0, {"c.ks", "bad.ks", "a.ks"}); // kept last first
    m_presenter.FirstActivation(0);
    // The argument list is walked from its end. A project that fails to load brings up the error
    // window at once and does not keep the following ones from loading; the markers and the target
    // CPU come once, after the last load.
    EXPECT_EQ(m_services.steps,
              (std::vector<std::string>{"tools search", "load a.ks", "load bad.ks", "errors window",
                                        "load c.ks", "markers", "target cpu"}));
    EXPECT_FALSE(m_presenter.Starting());
}

// The first activation warns once about a small screen, and looks for missing tools before the
// command line's packages and projects, which may need them.
TEST_F(MainPanelPresenter, FirstActivationWarnsOfASmallScreenAndSearchesToolsFirst) {
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large);
        m_responder.texts.clear();
        m_services.steps.clear();
        m_view.screenLargeEnough = large;
        // Each pass needs a presenter of its own, because a first activation happens once in a
        // presenter's life. It uses the fixture's view and services, whose logs are cleared above.
        TMainPanelPresenter presenter(m_view, m_services);
        presenter.Create(0, {"a.ks"}, {"b.KSupd"});
        presenter.FirstActivation(0);
        EXPECT_EQ(m_services.steps,
                  (std::vector<std::string>{"tools search", "install", "load a.ks", "markers",
                                            "target cpu"}));
        if (large) {
            EXPECT_TRUE(m_responder.texts.empty());
            continue;
        }
        // An assertion that ends the test here, since the next line indexes the first text and
        // must not run on an empty list.
        ASSERT_EQ(m_responder.texts.size(), 1U);
        EXPECT_EQ(m_responder.texts[0],
                  "Dadarev Studio requires minimal resolution: 800x600 with SMALL FONTS.\r"
                  "If you have lower resolution or 800x600 with LARGE FONTS then some windows "
                  "may not be visible.");
        EXPECT_EQ(m_responder.kinds, std::vector<TMsgKind>{TMsgKind::Error});
    }
}

TEST_F(MainPanelPresenter, ClosingWritesTheFilesAndClosesTheProjects) {
    Started();
    EXPECT_TRUE(m_presenter.CloseQuery());
    EXPECT_EQ(m_services.steps,
              (std::vector<std::string>{"history", "environment", "multi projects", "errors ignore",
                                        "close all"}));
    // The failed write of the global values is shown to the user but does not stop the close: the
    // projects are still closed and the answer is true.
    EXPECT_EQ(m_responder.texts, std::vector<std::string>{"Cannot write KSglbl.val"});
    EXPECT_TRUE(m_presenter.KeepEnvironmentFile());
    // After an accepted close the guard stays set, so a second question is answered with false and
    // does not write the files or close the projects again.
    EXPECT_FALSE(m_presenter.CloseQuery()) << "the close question runs once at a time";
}

TEST_F(MainPanelPresenter, AFailureWhileClosingProjectsIsShownAndRefusesTheClose) {
    Started();
    m_services.closeThrows = true;
    EXPECT_FALSE(m_presenter.CloseQuery());
    // The error window stopped taking entries for the closing; when the close fails it has to
    // accept them again, because the program goes on running.
    EXPECT_EQ(m_services.steps.back(), "errors accept");
    EXPECT_EQ(m_responder.texts.back(), "Cannot close project Blinky");
    EXPECT_FALSE(m_presenter.KeepEnvironmentFile());
    m_services.closeThrows = false;
    EXPECT_TRUE(m_presenter.CloseQuery()) << "a refusal re-arms the question";
}

TEST_F(MainPanelPresenter, AutomationClientsCanVetoTheClose) {
    Started();
    m_services.automationAllows = false;
    EXPECT_FALSE(m_presenter.CloseQuery());
    // The automation question comes before all logged work, so a veto leaves the files unwritten
    // and the projects open.
    EXPECT_TRUE(m_services.steps.empty());
}

TEST_F(MainPanelPresenter, EditMenuUndoesThroughTheProjectAndTakesClipboardCommandsFromTheTool) {
    struct TRow {
        const char* name;
        TEditCommandState state;
        std::string undo;
        std::string redo;
        bool frozen;
        TEditCommandState stored;
        TEditMenu menu;
    };
    // In each row the two lowest bits of the tool's state are dropped and 0x0C is set: 0x13
    // becomes 0x10, then 0x1C. Undo and redo follow the project's captions instead: "Add bean"
    // gives an enabled "Undo - Add bean", an empty caption a plain disabled "Undo". Frozen code
    // gives the default menu even though both captions are filled.
    const std::vector<TRow> rows = {
        {"all_bits", 0xFF, "Add bean", "", false, 0xFC,
         TEditMenu{"Undo - Add bean", true, "Redo", false, true, true, true, true}},
        {"tool_undo_dropped", 0x13, "", "Delete", false, 0x1C,
         TEditMenu{"Undo", false, "Redo - Delete", true, true, false, false, false}},
        {"frozen", 0x00, "Add bean", "Delete", true, 0x0C, TEditMenu{}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_services.undo = row.undo;
        m_services.redo = row.redo;
        m_services.frozen = row.frozen;
        // The view's counter runs on through the rows, so each row compares with the value it
        // found.
        const int updates = m_view.buildUpdates;
        m_presenter.UpdateEditCommands(row.state);
        EXPECT_EQ(m_view.buildUpdates, updates + 1) << "the build commands are updated too";
        EXPECT_EQ(m_presenter.EditState(), row.stored);
        EXPECT_EQ(m_view.editMenu, row.menu);
    }
}

TEST_F(MainPanelPresenter, TheActiveToolWindowOwnsTheEditMenuUntilItLeaves) {
    TRecordingTool tool;
    TRecordingTool other;
    m_presenter.EditCommand(TEditCommand::Copy);
    EXPECT_TRUE(m_view.posted.empty()) << "without an active tool window nothing happens";

    m_presenter.SetActiveToolForm(&tool);
    tool.state = EditCopy;
    // Opening the menu asks the active tool for its state anew, so the menu follows the tool
    // without a call of UpdateEditCommands.
    m_presenter.EditMenuOpening();
    EXPECT_TRUE(m_view.editMenu.copy);
    EXPECT_FALSE(m_view.editMenu.paste);
    tool.state.reset(); // the tool keeps the stored state
    m_presenter.UpdateEditCommands(EditPaste);
    m_presenter.EditMenuOpening();
    EXPECT_TRUE(m_view.editMenu.paste);

    m_presenter.EditCommand(TEditCommand::Paste);
    EXPECT_TRUE(tool.commands.empty()) << "posted, not run at once";
    m_view.RunPosted();
    EXPECT_EQ(tool.commands, std::vector<TEditCommand>{TEditCommand::Paste});

    m_presenter.ResetActiveToolForm(&other);
    EXPECT_TRUE(m_view.editMenu.paste) << "another window's leaving changes nothing";
    // Posted while the tool is still active, and left in the queue on purpose when the tool leaves
    // in the next line.
    m_presenter.EditCommand(TEditCommand::Cut);
    m_presenter.ResetActiveToolForm(&tool);
    EXPECT_FALSE(m_view.editMenu.paste);
    // The queued call still runs, but by now the tool is no longer the active one, so it must not
    // reach it. The single command counted below is the earlier Paste.
    m_view.RunPosted();
    EXPECT_EQ(tool.commands.size(), 1U) << "a command posted before the tool left is dropped";
}

TEST(MainWindowHeight, GrowsWhileTheToolBarHasTwoRowsUpTo134) {
    EXPECT_EQ(FitMainWindowHeight([](int) { return 1; }), 118);
    // The callback gives the number of tool bar rows at a height. Here two rows remain up to 124,
    // so the height grows from 118 and stops at 125, the first with one row.
    EXPECT_EQ(FitMainWindowHeight([](int height) { return height < 125 ? 2 : 1; }), 125);
    // The rows never become one, so the upper limit ends the growth.
    EXPECT_EQ(FitMainWindowHeight([](int) { return 2; }), 134);
    EXPECT_EQ(FitMainWindowHeight([](int) { return 3; }), 118) << "only exactly two rows";
}

} // namespace
} // namespace ds
