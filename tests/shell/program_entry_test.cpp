/*
 * Checks which steps the program's main block takes, and in what order, for a normal run, a
 * hand-over and several stop codes. Each test sets up a recording host, calls RunMainBlock and
 * compares the recorded steps, the exit code and the messages shown. The stop code is global state
 * that connects them: the host or the test sets it, and the main block decides by it what to skip
 * and what to report.
 */
#include "shell/program_entry.h"

#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// Records every step of the main block as one line; windows named in `missing` are not built.
class TRecordingHost final : public IProgramHost {
public:
    bool HandOverToRunningInstance() override {
        steps.push_back("hand-over");
        return handOver;
    }
    void InitApplication() override { steps.push_back("init"); }
    bool CreateWindow(std::string_view className) override {
        steps.push_back("create " + std::string(className));
        // Called before the result is returned, so a test can raise a stop code in the middle of
        // building a window, even though the window itself counts as built.
        if (onCreate) {
            onCreate(className);
        }
        return missing.count(std::string(className)) == 0;
    }
    void BindErrorWindow() override { steps.push_back("bind errors"); }
    void CreateInitialProject() override { steps.push_back("initial project"); }
    void RunEventLoop() override {
        steps.push_back("loop");
        // The loop ends at once and leaves the stop code a real session would have ended with; 0
        // is a normal end.
        SetStopCode(loopStopCode);
    }
    void RepaintWaitWindow() override { steps.push_back("repaint wait"); }
    void ReleaseWindow(std::string_view className) override {
        steps.push_back("release " + std::string(className));
    }
    void LetPendingEventsThrough() override { steps.push_back("events"); }

    bool handOver = false;
    std::uint8_t loopStopCode = 0;
    std::set<std::string> missing;
    std::function<void(std::string_view)> onCreate;
    std::vector<std::string> steps;
};

// The stop code outlives a test, so it is cleared on both sides: a code left behind would make the
// next run skip its windows.
class ProgramEntry : public ::testing::Test {
protected:
    ProgramEntry() { SetStopCode(0); }
    ~ProgramEntry() override { SetStopCode(0); }

    // The steps expected after each run that was not handed over. Windows that were not created,
    // such as TSourceEditor, are in the list too, and the main panel goes last, after pending
    // events were let through once more.
    static std::vector<std::string> Release() {
        return {"events",
                "release TResMeterWin",
                "release TAppPanel",
                "release TCpuPanel",
                "release TPrphInspWin",
                "release TObjInspWin",
                "release TGenerationWin",
                "release TErrorWin",
                "release TBeanSelector",
                "release TBeanManager",
                "release TWaitWindow",
                "release TBeansTableWnd",
                "release TSourceEditor",
                "events",
                "release TKS_MainPanel",
                "events"};
    }
    static std::vector<std::string> Then(std::vector<std::string> first,
                                         const std::vector<std::string>& second) {
        // first is taken by value, so it can be extended here without changing the caller's list.
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    test::TRecordingResponder m_responder;
    TRecordingHost m_host;
};

TEST_F(ProgramEntry, CreatesRunsAndReleasesInOrder) {
    // A window that cannot be built does not end the start: the later ones are still created, and
    // its release is asked for all the same.
    m_host.missing = {"TCpuPanel"};
    EXPECT_EQ(RunMainBlock(m_host), 0);
    EXPECT_EQ(m_host.steps, Then({"hand-over", "init", "create TKS_MainPanel",
                                  "create TBeansTableWnd", "create TWaitWindow", "create TErrorWin",
                                  "bind errors", "create TCpuPanel", "create TGenerationWin",
                                  "create TObjInspWin", "create TPrphInspWin", "create TAppPanel",
                                  "initial project", "create TResMeterWin", "loop", "repaint wait"},
                                 Release()));
    EXPECT_TRUE(m_responder.texts.empty());
}

TEST_F(ProgramEntry, AnErrorsWindowMissingIsNotBound) {
    m_host.missing = {"TErrorWin"};
    EXPECT_EQ(RunMainBlock(m_host), 0);
    // Binding depends on the window having been built, unlike the remaining steps, which go on.
    EXPECT_EQ(std::count(m_host.steps.begin(), m_host.steps.end(), "bind errors"), 0);
}

TEST_F(ProgramEntry, AHandOverEndsTheProcessAtOnceWithoutAWindow) {
    m_host.handOver = true;
    EXPECT_EQ(RunMainBlock(m_host), 0);
    // Not even the release steps follow, since nothing was initialized.
    EXPECT_EQ(m_host.steps, std::vector<std::string>{"hand-over"});
}

TEST_F(ProgramEntry, ConfigurationFailureInTheMainWindowStopsWithCode1) {
    m_host.onCreate = [](std::string_view window) {
        // The window reports success here, so the stop code alone has to keep the other windows,
        // the initial project and the loop from following.
        if (window == MainWindowClass) {
            SetStopCode(StopConfigurationCorrupted);
        }
    };
    EXPECT_EQ(RunMainBlock(m_host), 1);
    EXPECT_EQ(m_host.steps,
              Then({"hand-over", "init", "create TKS_MainPanel", "repaint wait"}, Release()));
    EXPECT_EQ(m_responder.texts,
              std::vector<std::string>{
                  "Internal error: Dadarev Studio configuration file corrupted (KS.cfg)."});
}

TEST_F(ProgramEntry, AStopCodeBeforeStartSkipsHandOverWindowsAndLoop) {
    SetStopCode(StopVersionMismatch);
    EXPECT_EQ(RunMainBlock(m_host), 3);
    // Set before the start, the code skips the hand-over and the initialization as well; the
    // repaint and the releases still run.
    EXPECT_EQ(m_host.steps, Then({"repaint wait"}, Release()));
    ASSERT_EQ(m_responder.texts.size(), 1U);
    EXPECT_NE(m_responder.texts[0].find("Dadarev Studio IDE version mismatch."), std::string::npos);
}

TEST_F(ProgramEntry, AnyOtherStopCodeIsACriticalError) {
    // 7 has no message of its own here, so the general text with the number is shown, and 7 is
    // also the exit code.
    m_host.loopStopCode = 7;
    EXPECT_EQ(RunMainBlock(m_host), 7);
    EXPECT_EQ(m_responder.texts,
              std::vector<std::string>{"Dadarev Studio was stopped by critical error: #7"});
    EXPECT_EQ(m_responder.kinds, std::vector<TMsgKind>{MessageKind(ERROR)});
}

} // namespace
} // namespace ds
