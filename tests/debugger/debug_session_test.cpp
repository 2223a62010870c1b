/*
 * Runs TDebugSession against a debugger library that answers from a script and a host that records
 * what it is shown. script.Write sets the library's answers, the session's commands call into it,
 * and script.Calls and the host's lists hold what came out, so tests check order as well as
 * results. A start leads from no state through the object information to a loaded target; commands
 * and polls then move it among reset, stopped, running and tracing. A new Write replaces the
 * earlier script, so answers still needed must be written again.
 */
#include "debugger/debug_session.h"

#include "debugger/i_debug_session_host.h"
#include "project/i_debugger.h"

#include "debugger/fake_debugger_library.h"
#include "support/ticking_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Records the session's calls in the order they come, with messages, start steps and window events
// mixed in Shown, so one comparison checks both wording and sequence. Its answers, such as the
// target, the options or a cancel, are plain fields that a test sets beforehand.
class TRecordingHost final : public IDebugSessionHost {
public:
    std::optional<TDebugTarget> CurrentTarget() override { return Target; }
    void ShowDebugMessage(TDebugMessageKind kind, std::string_view text) override {
        const char* const prefix = kind == TDebugMessageKind::Error     ? "ERROR "
                                   : kind == TDebugMessageKind::Warning ? "WARNING "
                                                                        : "INFO ";
        Shown.push_back(prefix + std::string(text));
    }
    bool ShowStartStep(std::string_view text) override {
        // Recorded before the throw or the cancel, so the last entry names the step at which the
        // start broke off.
        Shown.push_back(std::string(text));
        // ThrowAt and CancelAt are compared as prefixes: "Step3" matches the whole text of step 3,
        // while "Step2: Updating" picks just one of the two texts step 2 can have.
        if (!ThrowAt.empty() && text.substr(0, ThrowAt.size()) == ThrowAt) {
            throw std::runtime_error("Out of memory");
        }
        // False asks the session to give up the start; an empty CancelAt lets the steps pass.
        return CancelAt.empty() || text.substr(0, CancelAt.size()) != CancelAt;
    }
    void CloseStartProgress() override {}
    void CloseCpuBrowsers() override { Shown.emplace_back("CPU browsers closed"); }
    void ShowTransferProgress(std::string_view caption, std::string_view text,
                              bool canCancel) override {
        Shown.push_back("progress " + std::string(caption) + ": " + std::string(text) +
                        (canCancel ? " [Cancel]" : ""));
    }
    bool StepProgress(int position) override {
        Positions.push_back(position);
        // A negative limit switches cancelling off. With 60, position 30 goes on and 60 itself
        // already returns false.
        return CancelAtPosition < 0 || position < CancelAtPosition;
    }
    void CloseTransferProgress() override { Shown.emplace_back("progress closed"); }
    void RefreshDebugViews() override {
        ++Refreshes;
        // The state is read inside the callback because it may have changed by the time the test
        // looks; this tells a refresh during a step from the one after it.
        RefreshedIn.push_back(Session != nullptr ? Session->GetDebugState() : DebugStateNone);
    }
    void RefreshCaption() override {
        CaptionIn.push_back(Session != nullptr ? Session->GetDebugState() : DebugStateNone);
    }
    // The views' refreshes counted when the Memory Map was refreshed.
    void RefreshMemoryMap() override { MemoryMapRefreshes.push_back(Refreshes); }
    void BreakpointsChanged() override { ++BreakpointChanges; }
    void ShowBreaksWindow() override { Shown.emplace_back("Breakpoints window"); }
    void ShowExecutionPoint(std::string_view module, int line, bool disassembly) override {
        ExecutionPoints.push_back((disassembly ? "disassembly " : "source ") + std::string(module) +
                                  ":" + std::to_string(line));
    }
    void ClearExecutionMark() override { ExecutionPoints.emplace_back("clear"); }
    TDebugOptions Options() override { return DebugOptions; }
    std::string InstallRoot() override { return "/install/"; }
    std::string LibraryFolder() override { return test::FakeDebuggerFolder(); }

    // This default gets through the checks ahead of step 1; tests spoil a field of it to reach a
    // refusal.
    std::optional<TDebugTarget> Target =
        TDebugTarget{"Sim debugger", "ksdbg_fake", "ATmega8", true, true, "/project", "Sample"};
    std::vector<std::string> Shown;
    std::string CancelAt;
    std::string ThrowAt;
    // The library's progress positions; from CancelAtPosition on the user has cancelled.
    std::vector<int> Positions;
    int CancelAtPosition = -1;
    int Refreshes = 0;
    // The run's state seen by each refresh of the views, and of the caption alone.
    std::vector<int> RefreshedIn;
    std::vector<int> CaptionIn;
    // Not owned. It is null until the fixture has built the session, hence the null checks in the
    // callbacks.
    const TDebugSession* Session = nullptr;
    std::vector<int> MemoryMapRefreshes;
    int BreakpointChanges = 0;
    std::vector<std::string> ExecutionPoints;
    TDebugOptions DebugOptions;
};

class DebugSessionTest : public ::testing::Test {
protected:
    DebugSessionTest() {
        // The host is built before the session that it observes, so the pointer can only be filled
        // in here.
        host.Session = &session;
        session.SetPropertySource(
            [this](std::string_view symbol) { return script.DebuggerProperty(symbol); });
    }

    // The session comes last because it is built from host and clock and holds a callback into
    // script. Members are destroyed in reverse order, so it also goes first, while the others
    // still exist.
    test::TFakeDebuggerScript script;
    TRecordingHost host;
    test::TTickingClock clock;
    TDebugSession session{host, clock};
};

TEST_F(DebugSessionTest, StartResultsBeforeTheLibraryRuns) {
    struct Row {
        const char* name;
        std::optional<TDebugTarget> target;
        const char* cancelAt;
        int result;
        const char* lastShown;
    };
    // The variants copy the working target and change one field each, so a refusal can be put down
    // to that field.
    TDebugTarget none = *host.Target;
    none.DebuggerName = "none";
    TDebugTarget notGenerated = *host.Target;
    notGenerated.Generated = false;
    TDebugTarget notCompiled = *host.Target;
    notCompiled.Compiled = false;
    TDebugTarget badName = *host.Target;
    // The library name carries a path, which makes loading fail; the error quotes the name as
    // given.
    badName.DbgDllName = "../ksdbg_fake";
    // The cancel rows show that breaking off at any of the five steps gives Failed and leaves that
    // step's text as the last thing shown.
    const Row rows[] = {
        {"no_cpu", std::nullopt, "", DebugResult::Failed, "ERROR Target CPU is not selected"},
        {"no_debugger", none, "", DebugResult::NoDebugger, ""},
        {"not_generated", notGenerated, "", DebugResult::Failed,
         "ERROR Project is not successfuly generated."},
        {"not_compiled", notCompiled, "", DebugResult::Failed,
         "ERROR Project is not successfuly compiled."},
        {"cancel_step1", host.Target, "Step1", DebugResult::Failed,
         "Step1: Loading code and debug information from disk"},
        {"cancel_step2", host.Target, "Step2", DebugResult::Failed,
         "Step2: Initialization of disassembler"},
        {"cancel_step3", host.Target, "Step3", DebugResult::Failed,
         "Step3: Initialization of debugger functions"},
        {"cancel_step4", host.Target, "Step4", DebugResult::Failed,
         "Step4: Downloading code into target system"},
        {"cancel_step5", host.Target, "Step5", DebugResult::Failed,
         "Step5: Verification of application code"},
        {"path_in_name", badName, "", DebugResult::Failed,
         "ERROR Error during loading debugger-DLL: \"../ksdbg_fake\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.Target = row.target;
        host.CancelAt = row.cancelAt;
        host.Shown.clear();
        EXPECT_EQ(session.StartDebug(), row.result);
        EXPECT_EQ(host.Shown.empty() ? "" : host.Shown.back(), row.lastShown);
        (void)session.DoneDebug();
        // Checked after each row, so the next start cannot inherit anything from a failed one.
        EXPECT_EQ(session.GetDebugState(), DebugStateNone);
    }
}

TEST_F(DebugSessionTest, StartsInFiveStepsAndRefusesASecondStart) {
    script.Write("status=2\npc=4096\nidentification=Fake 1.0\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::Done);
    EXPECT_EQ(session.GetDebugState(), DebugStateLoaded);
    EXPECT_EQ(session.GetDebuggerIdentification(), "Fake 1.0");
    // The comparison is exact: the note on missing debug information belongs between step 2 and
    // step 3, and the CPU browsers are closed before the debugger functions are initialized.
    EXPECT_EQ(host.Shown, (std::vector<std::string>{
                              "Step1: Loading code and debug information from disk",
                              "Step2: Initialization of disassembler",
                              "INFO Compiled object file does not contain debug information.",
                              "CPU browsers closed", "Step3: Initialization of debugger functions",
                              "Step4: Downloading code into target system",
                              "Step5: Verification of application code"}));
    // A second start is turned down without harming the loaded run, which the DoneDebug after it
    // still ends normally.
    EXPECT_EQ(session.StartDebug(), DebugResult::NotNow);
    EXPECT_EQ(session.DoneDebug(), DebugResult::Done);
    EXPECT_EQ(session.GetDebugState(), DebugStateNone);
    EXPECT_EQ(session.GetDebuggerIdentification(), "not initialized");
}

TEST_F(DebugSessionTest, ObjectFileErrorsAndFailedInitialization) {
    script.Write("initObjectInfo=512\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::ObjectInfoFailed);
    EXPECT_EQ(host.Shown.back(), "ERROR Error during object file parsing (Symbol not found).");
    EXPECT_EQ(session.GetDebugState(), DebugStateNone);

    // The session takes this code as a cancel by the user, so the result is Failed rather than
    // ObjectInfoFailed.
    script.Write("initObjectInfo=2097152\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::Failed);
    EXPECT_EQ(host.Shown.back(), "ERROR Initialization was canceled by user.");

    script.Write("initDebug=-9\nlastError=no probe\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::DebuggerFailed);
    EXPECT_EQ(host.Shown.back(), "ERROR Error during initialization of the debugger. no probe");
    // Only the debugger failed, so the object information read before it stays. That is why the
    // next start skips step 1 and opens with an update in step 2.
    EXPECT_EQ(session.GetDebugState(), DebugStateObjectInfo);
    host.Shown.clear();
    EXPECT_EQ(session.StartDebug(), DebugResult::DebuggerFailed); // the object information is kept
    EXPECT_EQ(host.Shown.front(), "Step2: Updating debug information");
}

TEST_F(DebugSessionTest, TheLibrarysProgressMovesTheBarAndCancelEndsTheStart) {
    // Uncancelled, every position reaches the window.
    script.Write("status=2\nprogress.initObjectInfo=40,100\nprogress.load=25,100\n"
                 "progress.verify=50\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::Done);
    // 40 and 100 come from the object file, 25 and 100 from the download and 50 from the
    // verification. The 0 is in no script line: the bar is set back before the verification.
    EXPECT_EQ(host.Positions, (std::vector<int>{40, 100, 25, 100, 0, 50}));
    (void)session.DoneDebug();

    struct Row {
        const char* call;
        int result;
        const char* shown;
    };
    const Row rows[] = {
        {"initObjectInfo", DebugResult::Failed, "ERROR Initialization was canceled by user."},
        {"load", DebugResult::Failed,
         "ERROR Error during downloading the application code to the target system. "
         "Process canceled"},
        {"verify", DebugResult::Failed,
         "ERROR Error during verification of the application code. Process canceled"},
    };
    // The scripts below report 30, 60 and 100; 30 goes through and 60 is refused by StepProgress.
    host.CancelAtPosition = 60;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        script.Write(std::string("status=2\nlastError=Process canceled\nprogress.") + row.call +
                     "=30,60,100\n");
        host.Shown.clear();
        EXPECT_EQ(session.StartDebug(), row.result);
        EXPECT_EQ(host.Shown.back(), row.shown);
        // A cancel in any of the three calls leaves no run, unlike a failed initDebug, which keeps
        // the object information.
        EXPECT_EQ(session.GetDebugState(), DebugStateNone);
        const std::vector<std::string> calls = script.Calls();
        // The cancel must have reached the library itself, which logs the call and the position at
        // which it was stopped.
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string(row.call) + " cancelled at 60"),
                  calls.end());
        // The object information and the debugger are given back.
        EXPECT_EQ(calls.back(),
                  std::string(row.call) == "initObjectInfo" ? "clearObjectInfo" : "doneDebug");
    }
}

TEST_F(DebugSessionTest, InitWarningsLetTheStartGoOn) {
    script.Write("initDebug=-256\nlastError=simulated target\nstatus=2\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::Done);
    // Five entries come first: step 1, step 2, the note on debug information, the closed CPU
    // browsers and step 3. The warning follows at index 5.
    EXPECT_EQ(host.Shown[5], "WARNING simulated target");
    (void)session.DoneDebug();
    // This code lets the start go on as well, but the session puts its own sentence about the
    // older kernel ahead of the library's text.
    script.Write("initDebug=-35\nlastError=v0.9\nstatus=2\n");
    host.Shown.clear();
    EXPECT_EQ(session.StartDebug(), DebugResult::Done);
    EXPECT_EQ(host.Shown[5], "WARNING You have older version of debugger kernel. KS Debug may "
                             "not work properly. v0.9");
}

TEST_F(DebugSessionTest, ASourceStepRunsInSlicesFromTheIdleStep) {
    script.Write("status=2\nstepFinishAfter=7\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    // The script is replaced as a whole, so stepFinishAfter has to be repeated when the status
    // changes from 2 to 5.
    script.Write("status=5\nstepFinishAfter=7\n");
    EXPECT_EQ(session.DebugStep(false, true), DebugResult::Done);
    // Seven instructions do not fit into the first slice. Done therefore means that the step was
    // accepted, not that it is finished; the state tells the difference.
    EXPECT_EQ(session.GetDebugState(), DebugStateTracing);
    session.DebuggerIdle();
    EXPECT_EQ(session.GetDebugState(), DebugStateTracing);
    session.DebuggerIdle();
    // The second idle call gets to the seventh instruction, and the state settles as stopped.
    EXPECT_EQ(session.GetDebugState(), DebugStateStopped);
    const std::vector<std::string> calls = script.Calls();
    // Seven in all over three slices: one in DebugStep and two in the idle calls, with no
    // instruction lost or repeated at the seams.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "singleStep"), 7)
        << testing::PrintToString(calls);
    session.DebuggerIdle();
    // With no step left to continue, an idle call is handed on to the library.
    EXPECT_EQ(script.Calls().back(), "idle");
}

// A failing single step reads the same whether it fails in the step's first time slice or in
// one the idle step continues it with: one error, and the step ends.
TEST_F(DebugSessionTest, AFailingStepSliceShowsOneErrorAndEndsTheStep) {
    struct Row {
        const char* name;
        bool inContinuation;
    };
    const Row rows[] = {{"first_slice", false}, {"continuing_slice", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        script.Write("status=2\n");
        ASSERT_EQ(session.StartDebug(), DebugResult::Done);
        // Drops the texts of the start, so the list compared below holds nothing but the error.
        host.Shown.clear();
        const std::string failing = "status=5\nsingleStep=-1\nlastError=boom\n";
        if (row.inContinuation) {
            // A limit of 1000 keeps the step going past its first slice, which leaves room to
            // script the failure before the next one.
            script.Write("status=5\nstepFinishAfter=1000\n");
            EXPECT_EQ(session.DebugStep(false, true), DebugResult::Done);
            ASSERT_EQ(session.GetDebugState(), DebugStateTracing);
            script.Write(failing);
            session.DebuggerIdle();
        } else {
            script.Write(failing);
            // In the first slice the failure is also the result of DebugStep. In a later slice
            // DebugStep has already returned Done, so the message is all the user gets.
            EXPECT_EQ(session.DebugStep(false, true), DebugResult::Failed);
        }
        EXPECT_EQ(host.Shown,
                  std::vector<std::string>{"ERROR DEBUGGER: Error during single step. boom"});
        EXPECT_NE(session.GetDebugState(), DebugStateTracing);
        // The step is over: the next idle step leaves the target to the library.
        session.DebuggerIdle();
        EXPECT_EQ(script.Calls().back(), "idle");
        (void)session.DoneDebug();
    }
}

TEST_F(DebugSessionTest, StopEndsAStepAtOnceAndStopsTheTargetItRuns) {
    struct Row {
        const char* name;
        int libraryStatus; // while the step goes on
        bool stopCalled;
    };
    // Between the slices of a step over a long call the library reports the target running.
    const Row rows[] = {{"between_instructions", 5, false}, {"in_a_stepped_over_call", 4, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        script.Write("status=2\n");
        ASSERT_EQ(session.StartDebug(), DebugResult::Done);
        // Without stepFinishAfter the step stays under way until DebugStop ends it.
        script.Write("status=" + std::to_string(row.libraryStatus) + "\n");
        EXPECT_EQ(session.DebugStep(false, true), DebugResult::Done);
        EXPECT_EQ(session.GetDebugState(), DebugStateTracing);
        // No other command starts in between the slices.
        EXPECT_EQ(session.DebugRun(), DebugResult::NotNow);
        EXPECT_EQ(session.DebugRunToLine("", 0, 0x100), DebugResult::NotNow);
        EXPECT_EQ(session.DebugStep(true, true), DebugResult::NotNow);
        EXPECT_EQ(session.DebugStop(), DebugResult::Done);
        EXPECT_EQ(session.GetDebugState(), DebugStateStopped);
        const std::vector<std::string> calls = script.Calls();
        // The library is told to stop only when it reports the target running (4). Between
        // instructions (5) the target already stands still, and dropping the step is enough.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), row.stopCalled ? 1 : 0)
            << testing::PrintToString(calls);
        // The run refused above must not have reached the library either.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "run"), 0);
        (void)session.DoneDebug();
    }
}

// However a step ends, the caption says so and the views are read once after it, with the
// step over; the refreshes between the instructions of a source step, still tracing, are not
// those. A step that reaches its line shows the execution point once.
TEST_F(DebugSessionTest, EveryEndOfAStepRefreshesTheViewsOnce) {
    enum class TStepEnd { InTheStep, Idle, Stop };
    struct Row {
        const char* name;
        const char* stepScript;
        // Written before the step is ended by the idle step or the stop; empty: none.
        const char* thenScript;
        TStepEnd end;
        bool reachesItsLine;
    };
    // stepScript decides how the first slice goes; thenScript, where given, changes the answers
    // afterwards, so the same kind of ending can be tried early and late.
    const Row rows[] = {
        {"ends_in_its_first_slice", "status=5\nstepFinishAfter=1\n", "", TStepEnd::InTheStep, true},
        {"ends_at_the_next_poll", "status=5\nstepFinishAfter=1000\n",
         "status=5\nstepFinishAfter=1\n", TStepEnd::Idle, true},
        {"ends_in_a_later_slice", "status=5\nstepFinishAfter=7\n", "", TStepEnd::Idle, true},
        {"fails_in_its_first_slice", "status=5\nsingleStep=-1\n", "", TStepEnd::InTheStep, false},
        {"fails_in_a_later_slice", "status=5\nstepFinishAfter=1000\n", "status=5\nsingleStep=-1\n",
         TStepEnd::Idle, false},
        {"status_unreadable", "status=5\nstepFinishAfter=1000\n", "status=5\ngetDebugStatus=-1\n",
         TStepEnd::Idle, false},
        {"stopped_between_instructions", "status=5\n", "", TStepEnd::Stop, false},
        {"stopped_in_a_stepped_over_call", "status=4\n", "", TStepEnd::Stop, false},
    };
    // Counts the refreshes made once the step was over; those recorded as tracing came from the
    // slices of a step still under way.
    const auto settled = [](const std::vector<int>& states) {
        return std::count_if(states.begin(), states.end(),
                             [](int state) { return state != DebugStateTracing; });
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        script.Write("status=2\nmodules=main.c\n");
        ASSERT_EQ(session.StartDebug(), DebugResult::Done);
        ASSERT_EQ(session.Modules().size(), 1U);
        script.Write("status=5\n");
        session.UpdateDebugStatus();
        ASSERT_EQ(session.GetDebugState(), DebugStateStopped);
        // The start and the poll have caused refreshes too, and only those of the step may be
        // counted.
        host.RefreshedIn.clear();
        host.CaptionIn.clear();
        host.ExecutionPoints.clear();
        script.Write(row.stepScript);
        (void)session.DebugStep(false, true);
        if (row.end != TStepEnd::InTheStep) {
            // A step that had already ended here would let the rows for later endings pass without
            // testing them.
            ASSERT_EQ(session.GetDebugState(), DebugStateTracing);
        }
        if (*row.thenScript != '\0') {
            script.Write(row.thenScript);
        }
        if (row.end == TStepEnd::Idle) {
            // The bound keeps a step that never ends from hanging the test; the state check after
            // the loop then fails instead.
            for (int slice = 0; slice < 100 && session.GetDebugState() == DebugStateTracing;
                 ++slice) {
                session.DebuggerIdle();
            }
        } else if (row.end == TStepEnd::Stop) {
            EXPECT_EQ(session.DebugStop(), DebugResult::Done);
        }
        EXPECT_NE(session.GetDebugState(), DebugStateTracing);
        EXPECT_EQ(settled(host.CaptionIn), 1) << testing::PrintToString(host.CaptionIn);
        EXPECT_EQ(settled(host.RefreshedIn), 1) << testing::PrintToString(host.RefreshedIn);
        if (row.reachesItsLine) {
            // The old mark is cleared once and the new point shown once. A point shown after each
            // instruction would add entries and fail the comparison.
            EXPECT_EQ(host.ExecutionPoints,
                      (std::vector<std::string>{"clear", "source " + session.Modules()[0] + ":0"}));
        }
        (void)session.DoneDebug();
    }
}

TEST_F(DebugSessionTest, ACancelledStartLeavesNoHalfStartedRun) {
    // "Step2: Updating" cancels at the update of the kept object information, "Step3" after that
    // update is done.
    for (const char* step : {"Step3", "Step2: Updating"}) {
        SCOPED_TRACE(step);
        // A failed initialization keeps the object information, so the next start updates it.
        script.Write("initDebug=-9\n");
        (void)session.StartDebug();
        ASSERT_EQ(session.GetDebugState(), DebugStateObjectInfo);
        script.Write("status=2\n");
        host.CancelAt = step;
        EXPECT_EQ(session.StartDebug(), DebugResult::Failed);
        EXPECT_EQ(session.GetDebugState(), DebugStateNone);
        // The library is let go along with the run, so a pointer taken from Library() must not be
        // kept across a failed start.
        EXPECT_EQ(session.Library(), nullptr);
        const std::vector<std::string> calls = script.Calls();
        // Protects the end() - 2 below, which is undefined for a list with fewer than two calls.
        ASSERT_GE(calls.size(), 2u);
        // The object information is cleared before the disassembler is shut down, and no library
        // call follows these two.
        EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
                  (std::vector<std::string>{"clearObjectInfo", "doneDisass"}));
        host.CancelAt.clear();
        host.Shown.clear();
        EXPECT_EQ(session.StartDebug(), DebugResult::Done);
        // Step 1 runs again instead of the update, because the cancel gave up the object
        // information.
        EXPECT_EQ(host.Shown.front(), "Step1: Loading code and debug information from disk");
        (void)session.DoneDebug();
    }
}

TEST_F(DebugSessionTest, StatusCodesDriveTheState) {
    script.Write("status=2\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    struct Row {
        const char* name;
        int code;
        int state;
        const char* info;
    };
    // Several codes share a state: 2 and 3 mean loaded, while 5, 6 and 7 mean stopped, with a
    // message on the cause for 6 and 7. Neighbouring rows differ in state, so a poll that changed
    // nothing would be noticed.
    const Row rows[] = {
        {"running", 4, DebugStateRunning, ""},
        {"stopped", 5, DebugStateStopped, ""},
        {"loaded", 2, DebugStateLoaded, ""},
        {"bus", 6, DebugStateStopped,
         "INFO Application was stopped due to read/write operation on the external bus or by "
         "external trigger."},
        {"reset", 1, DebugStateReset, ""},
        {"loaded3", 3, DebugStateLoaded, ""},
        {"exception", 7, DebugStateStopped, "INFO Application was stopped due to exception."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        script.Write("status=" + std::to_string(row.code) + "\n");
        // Otherwise the message of an earlier row, such as "bus", would be read as this row's.
        host.Shown.clear();
        session.UpdateDebugStatus();
        EXPECT_EQ(session.GetDebugState(), row.state);
        EXPECT_EQ(host.Shown.empty() ? "" : host.Shown.back(), row.info);
    }
    // Codes the front end does not know ask for a reset.
    for (const int code : {0, 8}) {
        SCOPED_TRACE(code);
        script.Write("status=" + std::to_string(code) + "\n");
        session.UpdateDebugStatus();
        EXPECT_EQ(script.Calls().back(), "reset");
    }
}

TEST_F(DebugSessionTest, AFailingResetEndsInReset) {
    script.Write("status=2\nreset=0\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    script.Write("reset=1\nlastError=probe lost\n");
    // A failed reset still returns Done and ends in the reset state; the library's text is shown
    // as INFO, not as ERROR.
    EXPECT_EQ(session.DebugReset(), DebugResult::Done);
    EXPECT_EQ(session.GetDebugState(), DebugStateReset);
    EXPECT_EQ(host.Shown.back(), "INFO Error during reset. probe lost");
}

TEST_F(DebugSessionTest, DoneDebugReportsTheLibrarysFailures) {
    script.Write("status=2\ndoneDebug=1\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    // The failure is reported, but the run is over all the same: the next StartDebug succeeds.
    EXPECT_EQ(session.DoneDebug(), DebugResult::DebuggerFailed);
    script.Write("status=2\nclearObjectInfo=1\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    EXPECT_EQ(session.DoneDebug(), DebugResult::ObjectInfoFailed);
    // With no run left there is nothing to give back, so the call succeeds although the script
    // still makes clearObjectInfo fail.
    EXPECT_EQ(session.DoneDebug(), DebugResult::Done);
}

TEST_F(DebugSessionTest, TheMemoryMapFollowsTheStartAndTheEndOfARun) {
    // A start that fails before the target is set up leaves the map alone.
    script.Write("initDebug=-9\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::DebuggerFailed);
    EXPECT_TRUE(host.MemoryMapRefreshes.empty());
    ASSERT_EQ(session.DoneDebug(), DebugResult::Done);
    // Giving up the kept object information counts as an end, so the map is refreshed though the
    // start had failed.
    ASSERT_EQ(host.MemoryMapRefreshes.size(), 1U);

    // A start refreshes the map after the views; a failed download ends the run and still does.
    host.MemoryMapRefreshes.clear();
    script.Write("status=2\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    ASSERT_EQ(host.MemoryMapRefreshes.size(), 1U);
    EXPECT_GT(host.MemoryMapRefreshes[0], 0);
    // The entry is the number of view refreshes at that moment. Being equal to the total, it shows
    // that no view refresh came after the map's.
    EXPECT_EQ(host.MemoryMapRefreshes[0], host.Refreshes);
    ASSERT_EQ(session.DoneDebug(), DebugResult::Done);
    EXPECT_EQ(host.MemoryMapRefreshes.size(), 2U);
    EXPECT_EQ(session.DoneDebug(), DebugResult::Done); // no run: nothing to refresh
    EXPECT_EQ(host.MemoryMapRefreshes.size(), 2U);

    script.Write("status=2\nload=1\n");
    EXPECT_EQ(session.StartDebug(), DebugResult::Failed);
    EXPECT_EQ(session.GetDebugState(), DebugStateNone);
    // From 2 to 3: a failed download refreshes the map once, not once for the start and again for
    // the end.
    EXPECT_EQ(host.MemoryMapRefreshes.size(), 3U);
}

TEST_F(DebugSessionTest, AnExceptionDuringTheStartIsShownAndEndsTheRun) {
    script.Write("status=2\n");
    // The host throws from within the callback of step 4, when step 3 has already initialized the
    // debugger, so there is a run to take down.
    host.ThrowAt = "Step4";
    // The exception does not leave StartDebug: its text becomes the error shown, and the caller
    // sees an ordinary Failed.
    EXPECT_EQ(session.StartDebug(), DebugResult::Failed);
    EXPECT_EQ(host.Shown.back(), "ERROR Out of memory");
    EXPECT_EQ(session.GetDebugState(), DebugStateNone);
    host.ThrowAt.clear();
    EXPECT_EQ(session.StartDebug(), DebugResult::Done); // the next start begins afresh
}

TEST_F(DebugSessionTest, UsedMemoryBecomesMemoryAreas) {
    EXPECT_TRUE(session.GetUsedMemoryMap().empty()); // no run
    // An entry begins with its start and ends with the library's kind and the section name:
    // 256:16:3:rodata starts at 256, and kind 3 becomes Const.
    script.Write("status=2\nusedMemory=0:256:0:text,256:16:3:rodata,512:8:5:direct\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    const std::vector<TMemoryDef> areas = session.GetUsedMemoryMap();
    ASSERT_EQ(areas.size(), 3U);
    EXPECT_EQ(areas[0].Kind, MemoryKind::Code);
    EXPECT_EQ(areas[0].Sections, "text");
    EXPECT_EQ(areas[1].Start, 256);
    EXPECT_EQ(areas[1].Kind, MemoryKind::Const);
    // Kind 5 comes out as 0 and its area is still listed, while the kind 9 tried below makes the
    // whole call throw.
    EXPECT_EQ(areas[2].Kind, 0);
    EXPECT_EQ(areas[2].AddressingUnit, 1);
    // The library is asked again at each call, so a changed script takes effect within the same
    // run.
    script.Write("status=2\nusedMemory=0:2:9:bad\n");
    EXPECT_THROW((void)session.GetUsedMemoryMap(), std::runtime_error);
}

TEST_F(DebugSessionTest, RegistersAreReadOnlyWhenStopped) {
    script.Write("status=2\nvalue.PC=4096\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    EXPECT_EQ(session.GetRegisterValue("PC"), std::nullopt); // loaded, not stopped
    script.Write("status=5\nvalue.PC=4096\n");
    // The poll brings the stopped state into the session, and the same register can then be read.
    session.UpdateDebugStatus();
    EXPECT_EQ(session.GetRegisterValue("PC"), 4096U);
}

TEST_F(DebugSessionTest, EachRunResolvesTheLineBreakpoints) {
    (void)session.Breakpoints().AddBreakpoint("main.c", 8);
    (void)session.Breakpoints().AddBreakpoint("main.c", 9);
    script.Write("status=2\nmodules=main.c,events.c\nline.8=4660\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    ASSERT_EQ(session.Modules().size(), 2U);
    EXPECT_TRUE(session.Modules()[0].ends_with("main.c"));
    EXPECT_NE(std::find(host.Shown.begin(), host.Shown.end(),
                        "WARNING There are some unknown BreakPoints in your project"),
              host.Shown.end());
    // Lines resolve against the run's modules, which name absolute paths.
    (void)session.Breakpoints().AddBreakpoint(session.Modules()[0], 8);
    // Modules are kept in name order, and the absolute path sorts ahead of main.c, so the
    // breakpoint just added is in the front module.
    const auto& block = session.Breakpoints().Modules().front().Blocks.front();
    EXPECT_EQ(block.Addresses[0], 4660U);
    (void)session.DoneDebug();
    // Ending the run keeps the breakpoint but sets its address back to 0; the next start has to
    // resolve it again.
    EXPECT_EQ(session.Breakpoints().Modules().front().Blocks.front().Addresses[0], 0U);
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST_F(DebugSessionTest, RunToLineFindsTheLinesAddressOrSaysWhyNot) {
    script.Write("status=2\nmodules=main.c\nline.12=4660\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    const std::string main = session.Modules().at(0);
    struct Row {
        const char* name;
        std::string module;
        std::uint32_t line;
        int result;
        const char* shown;
    };
    const Row rows[] = {
        {"unknown module", "other.c", 12, DebugResult::Failed,
         "ERROR There are no debug information for module \"other.c\""},
        {"line without code", main, 13, DebugResult::Failed,
         "ERROR No address found on the selected line"},
        {"line with code", main, 12, DebugResult::Done, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.Shown.clear();
        // The address is 0 because module and line are to be looked up; a caller without a source
        // line passes an empty module and the address instead.
        EXPECT_EQ(session.DebugRunToLine(row.module, row.line, 0), row.result);
        EXPECT_EQ(host.Shown.empty() ? "" : host.Shown.back(), row.shown);
    }
    // The last row got as far as running the target, and the mark of the old execution point was
    // taken away for it.
    EXPECT_EQ(script.Calls().back(), "run");
    EXPECT_EQ(host.ExecutionPoints.back(), "clear");
}

TEST_F(DebugSessionTest, CommandsInResetDownloadAndVerifyFirst) {
    script.Write("status=2\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    script.Write("status=1\n");
    // The poll puts the session into reset, the state from which DebugRun first downloads and
    // verifies the code.
    session.UpdateDebugStatus();
    ASSERT_EQ(session.GetDebugState(), DebugStateReset);
    // A verification that fails stops the run before it starts.
    script.Write("status=2\nverify=1\ndifference=4096\n");
    host.Shown.clear();
    EXPECT_EQ(session.DebugRun(), DebugResult::Failed);
    // Only the verification offers Cancel. Both progress windows are closed before the error is
    // shown, and the difference at 4096, which is 0x1000, is printed with 16 hex digits.
    EXPECT_EQ(host.Shown,
              (std::vector<std::string>{
                  "progress Download: Downloading application code to the target system",
                  "progress closed",
                  "progress Verify: Verification of application code in the target system [Cancel]",
                  "progress closed",
                  "ERROR Error during verification of the application code at address "
                  "0000000000001000h."}));
    std::vector<std::string> calls = script.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "run"), 0);
    script.Write("status=2\nrunStatus=4\n");
    // The failed attempt leaves the session able to try again, and without verify=1 in the script
    // the verification now passes.
    EXPECT_EQ(session.DebugRun(), DebugResult::Done);
    EXPECT_EQ(session.GetDebugState(), DebugStateRunning);
    EXPECT_EQ(session.DebugRun(), DebugResult::NotNow); // already running
    EXPECT_EQ(session.DownloadAndVerify(), DebugResult::NotNow);
}

TEST_F(DebugSessionTest, AStopShowsTheExecutionPointAsSourceOrDisassembly) {
    script.Write("status=2\nmodules=main.c\n");
    host.DebugOptions.AutoStartApplicationCode = true;
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    // The option ran the application; the start's refresh shows no point without the other.
    EXPECT_EQ(script.Calls().back(), "run");
    EXPECT_EQ(host.ExecutionPoints, std::vector<std::string>{});
    const std::string main = session.Modules().at(0);
    // The fake's program counter starts a source line once a step finished.
    script.Write("status=5\nstepFinishAfter=1\n");
    ASSERT_EQ(session.DebugStep(true, true), DebugResult::Done);
    EXPECT_EQ(session.GetDebugState(), DebugStateStopped);
    EXPECT_EQ(host.ExecutionPoints.back(), "source " + main + ":0");
    // The second argument picks the view: true shows the point in the source, false in the
    // disassembly.
    ASSERT_EQ(session.DebugStep(true, false), DebugResult::Done);
    EXPECT_EQ(host.ExecutionPoints.back(), "disassembly " + main + ":0");
    std::string module;
    std::uint32_t line = 1;
    std::uint32_t pc = 1;
    // Starts as false, so the true checked below must come from the call.
    bool found = false;
    EXPECT_TRUE(session.GetExecutionPoint(module, line, pc, found));
    EXPECT_EQ(module, main);
    EXPECT_TRUE(found);
}

TEST_F(DebugSessionTest, AddressAndBusBreakpointsOnlyWhileHalted) {
    // Without a run an address breakpoint is refused, while clearing the bus breaks succeeds.
    EXPECT_FALSE(session.AddAddressBreakpoint(0x100)); // no run
    EXPECT_TRUE(session.ClearAllBusBreaks());
    script.Write("status=2\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    EXPECT_TRUE(session.AddAddressBreakpoint(0x200));
    EXPECT_TRUE(session.AddAddressBreakpoint(0x100));
    // A repeated address is accepted but kept once, and the list stays in ascending order; line
    // breakpoints, by contrast, are stored twice.
    EXPECT_TRUE(session.AddAddressBreakpoint(0x200));
    EXPECT_EQ(session.Breakpoints().AddressBreakpoints(),
              (std::vector<std::uint32_t>{0x100, 0x200}));
    EXPECT_GT(host.BreakpointChanges, 0);

    script.Write("status=2\nclearBreak=1\nlastError=locked\n");
    // The library refuses to clear the break, so the address stays in the list and can be removed
    // later.
    EXPECT_FALSE(session.RemoveAddressBreakpoint(0x100));
    EXPECT_EQ(host.Shown.back(), "ERROR Error during removing breakpoint. locked");
    EXPECT_EQ(session.Breakpoints().AddressBreakpoints().size(), 2U);
    // Drops the scripted failure, and the same removal goes through.
    script.Write("status=2\n");
    EXPECT_TRUE(session.RemoveAddressBreakpoint(0x100));
    EXPECT_EQ(session.Breakpoints().AddressBreakpoints(), std::vector<std::uint32_t>{0x200});

    script.Write("status=2\nsetBusBreak=1\nclearAllBusBreaks=1\n");
    EXPECT_FALSE(session.SetBusBreak(0x60, true, false));
    EXPECT_EQ(host.Shown.back(), "ERROR Error in breakpoint.");
    EXPECT_FALSE(session.ClearAllBusBreaks());

    script.Write("status=2\nrunStatus=4\n");
    ASSERT_EQ(session.DebugRun(), DebugResult::Done);
    EXPECT_FALSE(session.AddAddressBreakpoint(0x300)); // running
    EXPECT_TRUE(session.ClearAllBusBreaks());
    (void)session.DoneDebug();
    // Address breakpoints end with the run, unlike line breakpoints, which stay stored with the
    // address 0.
    EXPECT_TRUE(session.Breakpoints().AddressBreakpoints().empty());
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// Tool threads share the process's current folder: the modules are resolved against the
// generation folder without changing it, and without asking whether that folder exists.
TEST_F(DebugSessionTest, ModulesLieBelowTheGenerationFolder) {
    // Taken before the start, to compare with the folder after the modules are resolved.
    const std::filesystem::path before = std::filesystem::current_path();
    host.Target->GenProjectDir = "/project/Code";
    script.Write("status=2\nmodules=main.c,sub\\..\\util.c,/abs/x.c\n");
    ASSERT_EQ(session.StartDebug(), DebugResult::Done);
    // Backslashes count as separators and sub\.. folds away, which gives /project/Code/util.c. A
    // name that is already absolute is left as it is.
    EXPECT_EQ(session.Modules(), (std::vector<std::string>{"/project/Code/main.c",
                                                           "/project/Code/util.c", "/abs/x.c"}));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

} // namespace
} // namespace ds
