/*
 * Checks the run that loads, checks, generates and makes each project found below a folder, and
 * the window around it with its dialog, busy state and beeps. A test writes empty project files
 * into a temporary tree, describes each one's behaviour in the fake's table under the bare file
 * name, and calls TestAllProjects. The run then drives the fake, which records the calls and keeps
 * an error count as the real message list would. Results are read from the recorded calls, the
 * protocol in memory and the log file TestAll.log. Clock, message answers and disk faults are
 * replaced as well, so times and texts can be compared exactly.
 */
#include "shell/project_auto_test.h"

#include "shell/auto_test_window.h"

#include "support/disk_fault_scope.h"
#include "support/fake_clock.h"
#include "support/recording_responder.h"
#include "support/recording_source_editor.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include "environment/predefined_symbols.h"
#include "foundation/data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace ds {
namespace {

// What a project file of the fake does; the file's name (without folder) picks it.
struct TFakeProjectFile {
    // Left empty, the project is tested once as it stands, with no activate call.
    std::vector<std::string> configurations;
    bool loads = true;
    // Independent of loads: a project may load and still have shown errors on the way.
    std::vector<std::string> loadErrors; // what the loader showed
    bool checks = true;
    bool generationErrors = false;
    bool canMake = true;
    bool makeErrors = false;
    std::string throwAtCheck; // an exception's message
    std::vector<TAutoTestFinding> findings;
    // Read after the project was closed, through the fake's m_closed.
    std::vector<std::string> closeErrors; // what closing it showed
};

TFakeProjectFile WithConfigurations(std::vector<std::string> names) {
    TFakeProjectFile file;
    file.configurations = std::move(names);
    return file;
}

// Records every call as a line and answers from the file table.
class TFakeAutoTestProject final : public IAutoTestProject {
public:
    std::map<std::string, TFakeProjectFile> files;
    std::vector<std::string> calls;
    std::vector<int> modes;
    // Run by the fake's Make, to act like a user during the run.
    std::function<void()> onMake;

    void SetTestMode(int mode) override { modes.push_back(mode); }
    // Remembers the closed project so that CloseErrors can still answer for it. A second close in
    // a row finds no current project and clears m_closed, so the same errors are not handed out
    // twice.
    bool CloseProject() override {
        calls.emplace_back("close");
        m_closed = m_current;
        m_current = nullptr;
        return true;
    }
    std::vector<std::string> CloseErrors() override {
        return m_closed != nullptr ? m_closed->closeErrors : std::vector<std::string>{};
    }
    bool LoadProject(std::string_view file) override {
        // Takes what follows the last slash; without a slash rfind gives npos, and adding 1 wraps
        // to 0, which keeps the whole name.
        const std::string name(file.substr(file.rfind('/') + 1));
        calls.push_back("load " + name);
        // at() throws for a file the test did not describe, so an unexpected project cannot pass
        // unnoticed.
        m_current = &files.at(name);
        m_errors = 0;
        return m_current->loads;
    }
    std::vector<std::string> LoadErrors() override { return m_current->loadErrors; }
    void SetTestOptions() override { calls.emplace_back("options"); }
    int ConfigurationCount() override { return int(m_current->configurations.size()); }
    std::string ActivateConfiguration(int index) override {
        calls.push_back("activate " + std::to_string(index));
        return m_current->configurations.at(std::size_t(index));
    }
    void AutoConnectBeans() override { calls.emplace_back("connect"); }
    bool CheckProject() override {
        calls.emplace_back("check");
        // Thrown before the error count changes, so an exception leaves no error entries behind
        // for the protocol.
        if (!m_current->throwAtCheck.empty()) {
            throw std::runtime_error(m_current->throwAtCheck);
        }
        if (!m_current->checks) {
            m_errors = 1;
        }
        return m_current->checks;
    }
    std::vector<TAutoTestFinding> ConsistencyFindings() override { return m_current->findings; }
    void GenerateCode() override {
        calls.emplace_back("generate");
        // The count is replaced, not added to, so errors from the check do not carry over. Two
        // errors here and one elsewhere let a test see which step the lines came from.
        m_errors = m_current->generationErrors ? 2 : 0;
    }
    bool CanMake() override { return m_current->canMake; }
    void Make() override {
        calls.emplace_back("make");
        m_errors = m_current->makeErrors ? 1 : 0;
        // Runs after the call and its errors are recorded, so whatever the hook changes is first
        // seen by the step after Make.
        if (onMake) {
            onMake();
        }
    }
    void DeleteMessages() override { m_errors = 0; }
    int ErrorCount() override { return m_errors; }
    std::vector<std::string> ErrorLines() override {
        std::vector<std::string> lines;
        for (int i = 0; i < m_errors; ++i) {
            lines.push_back("+ERROR: entry " + std::to_string(i + 1));
        }
        return lines;
    }

private:
    // Both point into files. A std::map keeps its elements in place when others are added, so the
    // pointers hold as long as the entry itself is not erased.
    TFakeProjectFile* m_current = nullptr;
    TFakeProjectFile* m_closed = nullptr;
    int m_errors = 0;
};

class TCancelWindow final : public IAutoTestWaitWindow {
public:
    bool cancel = false;
    // -1 shows that the run has not set a maximum, which 0 would leave open.
    int max = -1;
    int steps = 0;
    [[nodiscard]] bool CancelPressed() const override { return cancel; }
    void ShowCancel(bool) override {}
    void SetProgressMax(int value) override { max = value; }
    void StepProgress() override { ++steps; }
};

// Each test gets a fresh tree, clock, fake and wait window. The responder answers a shown message
// with Cancel, which matters once showMessages is on.
class ProjectAutoTest : public ::testing::Test {
protected:
    // Sets the start folder alone. The tests lean on the remaining defaults: all configurations
    // are tested, and errors neither stop the run nor show messages.
    TAutoTestOptions Options() const {
        TAutoTestOptions options;
        options.startFolder = m_roots.Folder().File("Start Tree") + "/";
        return options;
    }
    // The files can be empty, because the fake looks at the name and does not open them.
    void WriteProject(std::string_view rel) const {
        m_roots.Folder().Write("Start Tree/" + std::string(rel), "");
    }
    [[nodiscard]] std::string Start() const { return m_roots.Folder().File("Start Tree") + "/"; }

    test::TTestDataRoots m_roots;
    test::TScopedFakeClock m_clock;
    test::TRecordingResponder m_responder{ModalCancel};
    TFakeAutoTestProject m_project;
    TCancelWindow m_wait;
};

TEST_F(ProjectAutoTest, SubfolderProjectsFirstAndConfigurationsFromTheLast) {
    WriteProject("b.ks");
    WriteProject("Sub/a.ks");
    WriteProject("Sub/notes.txt");
    m_project.files["a.ks"] = WithConfigurations({"First", "Second", "Third"});
    m_project.files["b.ks"] = {};
    TProjectAutoTest run(m_project, m_wait, Options());
    ASSERT_TRUE(run.TestAllProjects());
    // The subfolder's a.ks comes before b.ks of the start folder, and its three configurations are
    // taken from index 2 down to 0. b.ks has none and goes through the steps once.
    EXPECT_EQ(m_project.calls,
              (std::vector<std::string>{
                  "close", "load a.ks",  "options", "activate 2", "check",     "generate",
                  "make",  "activate 1", "check",   "generate",   "make",      "activate 0",
                  "check", "generate",   "make",    "close",      "load b.ks", "options",
                  "check", "generate",   "make",    "close",      "close"}));
    // Mode 2 is set for the run and 0 afterwards, so the test mode does not stay on.
    EXPECT_EQ(m_project.modes, (std::vector<int>{2, 0}));
    // notes.txt is left out of the count, so the maximum is 2 and the two steps fill the bar.
    EXPECT_EQ(m_wait.max, 2);
    EXPECT_EQ(m_wait.steps, 2);
    EXPECT_EQ(run.ErrorsFound(), 0);
    EXPECT_FALSE(run.Stopped());
}

TEST_F(ProjectAutoTest, WithoutAllConfigurationsOnlyTheCurrentOneIsTested) {
    WriteProject("a.ks");
    m_project.files["a.ks"] = WithConfigurations({"First", "Second"});
    TAutoTestOptions options = Options();
    options.allConfigurations = false;
    // Switched on too, yet the expected calls hold no "connect": by itself the option does not
    // lead to that call in a run without all configurations.
    options.autoConnectBeans = true;
    TProjectAutoTest run(m_project, m_wait, options);
    ASSERT_TRUE(run.TestAllProjects());
    EXPECT_EQ(m_project.calls, (std::vector<std::string>{"close", "load a.ks", "options", "check",
                                                         "generate", "make", "close", "close"}));
}

TEST_F(ProjectAutoTest, ProtocolIsWrittenByteForByte) {
    WriteProject("Sub/a.ks");
    WriteProject("b.ks");
    m_project.files["a.ks"] = WithConfigurations({"Debug"});
    m_project.files["a.ks"].makeErrors = true;
    // The false marks the finding as a warning: it is written to the protocol but not added to the
    // total.
    m_project.files["a.ks"].findings = {
        {"Directory for code from previous generation is different.", false}};
    m_project.files["b.ks"] = {};
    m_project.files["b.ks"].loads = false;
    // The half day in the fraction is noon, so the run that began at 09:05:00 ends at 12:00:00,
    // and the end time is shown to be read anew.
    m_project.onMake = [this] { m_clock.Clock().SetLocalDateTime(46095.5); };
    TProjectAutoTest run(m_project, m_wait, Options());
    ASSERT_TRUE(run.TestAllProjects());

    const std::string hashes(75, '#');
    const std::string dashes(75, '-');
    // Entries are joined by "\n", while the headings carry "\r\n" inside them, so both line ends
    // occur side by side. The total is 2: the failed make and the project that would not open. The
    // warning and the listed "+ERROR" line do not add to it.
    const std::string expected =
        "Test started at 09:05:00\n"
        "Used Dadarev Studio: " +
        InstallRoot() + " " + GetVersionText() +
        "\n"
        "Used Dadarev Studio IDE version: " +
        std::string(ProgramVersion()) +
        "\n"
        "Test mode: Generate, make, debug project\n"
        "Selected directory: " +
        Start() + "\n\r\n" + hashes + "\r\nTesting project: " + Start() + "Sub/a.ks\r\n" + hashes +
        "\r\n\n\r\n" + dashes + "\r\nConfiguration: Debug\r\n" + dashes +
        "\n"
        "Warning: Directory for code from previous generation is different.\n"
        "#ERROR>There are errors after compilation.\n"
        "+ERROR: entry 1\n\r\n" +
        hashes + "\r\nTesting project: " + Start() + "b.ks\r\n" + hashes +
        "\r\n\n"
        "#ERROR>Cannot open project: " +
        Start() + "b.ks\n\r\n" + hashes +
        "\n"
        "Test finished at 12:00:00\n"
        "Total errors found: 2\n";
    EXPECT_EQ(m_roots.Folder().Read("Start Tree/TestAll.log"), expected);
    EXPECT_TRUE(m_responder.texts.empty()); // without "Show messages" nothing is asked
}

// A project that loses a bean while it is read is no clean project: each error the loader
// showed counts, and what was read is tested all the same. A failed load is followed by the
// loader's reason.
TEST_F(ProjectAutoTest, ErrorsShownWhileLoadingAreCounted) {
    WriteProject("a.ks");
    WriteProject("b.ks");
    m_project.files["a.ks"] = {};
    m_project.files["a.ks"].loadErrors = {"Error during loading bean \"PTmr1\" from project file",
                                          "Cannot create bean \"Gone\""};
    m_project.files["b.ks"] = {};
    m_project.files["b.ks"].loads = false;
    m_project.files["b.ks"].loadErrors = {"Cannot load project from file: \"" + Start() +
                                          "b.ks\"\r\n (b.ks: not a project file)"};
    TProjectAutoTest run(m_project, m_wait, Options());
    ASSERT_TRUE(run.TestAllProjects());
    const std::vector<std::string>& protocol = run.Protocol();
    const auto at = std::find(protocol.begin(), protocol.end(),
                              "#ERROR>Error during loading bean \"PTmr1\" from project file");
    ASSERT_NE(at, protocol.end());
    // Makes sure that the entry behind the found one exists before it is read.
    ASSERT_LT(at + 2, protocol.end());
    EXPECT_EQ(at[1], "#ERROR>Cannot create bean \"Gone\"");
    const auto failed = std::find(protocol.begin(), protocol.end(),
                                  "#ERROR>Cannot open project: " + Start() + "b.ks");
    ASSERT_NE(failed, protocol.end());
    ASSERT_LT(failed + 1, protocol.end());
    EXPECT_EQ(failed[1], m_project.files["b.ks"].loadErrors[0]);
    // Two errors shown while a.ks was loading and one for b.ks that would not open; the loader's
    // reason below it is an explanation and is not counted.
    EXPECT_EQ(run.ErrorsFound(), 3);
    // a.ks goes through all its steps in spite of its load errors, whereas b.ks is closed right
    // after the failed load.
    EXPECT_EQ(m_project.calls,
              (std::vector<std::string>{"close", "load a.ks", "options", "check", "generate",
                                        "make", "close", "load b.ks", "close", "close"}));

    // With "Stop on errors" the first of them ends the run.
    m_project.calls.clear();
    TAutoTestOptions options = Options();
    options.stopOnErrors = true;
    TProjectAutoTest stopped(m_project, m_wait, options);
    ASSERT_TRUE(stopped.TestAllProjects());
    // a.ks has two load errors, but the run ends at the first, so the second is not counted and
    // not even the options are set.
    EXPECT_EQ(stopped.ErrorsFound(), 1);
    EXPECT_EQ(m_project.calls, (std::vector<std::string>{"close", "load a.ks", "close"}));
}

// The disk fails from the make on: the file keeps the protocol as saved before, without the
// run's end, and the run counts that as an error that names the file.
TEST_F(ProjectAutoTest, AProtocolThatCannotBeWrittenAtTheEndIsAnError) {
    WriteProject("a.ks");
    m_project.files["a.ks"] = {};
    // The plan is empty, so the disk works until onMake arms the failures; the protocol saved up
    // to then gets through.
    const test::TDiskFaultScope counting(TDiskFaultPlan{});
    m_project.onMake = [] {
        ArmDiskFaults(test::FailingDisk(DiskCallBit(TDiskCall::Write) |
                                        DiskCallBit(TDiskCall::Flush) |
                                        DiskCallBit(TDiskCall::Rename)));
    };
    TProjectAutoTest run(m_project, m_wait, Options());
    ASSERT_TRUE(run.TestAllProjects());
    // The faults go before the log is read back and before the second run below writes to it.
    ArmDiskFaults(std::nullopt);
    const std::string unwritten = "Error in writing into file \"" + Start() + "TestAll.log\"";
    EXPECT_TRUE(run.ProtocolUnwritten());
    EXPECT_EQ(run.UnwrittenProtocolText(), unwritten);
    const std::vector<std::string>& protocol = run.Protocol();
    ASSERT_GE(protocol.size(), 2U);
    // The failed write is entered ahead of the total, so the last line can already count it.
    EXPECT_EQ(protocol.end()[-2], "#ERROR>" + unwritten);
    EXPECT_EQ(protocol.back(), "Total errors found: 1");
    EXPECT_EQ(run.ErrorsFound(), 1);
    const std::string saved = m_roots.Folder().Read("Start Tree/TestAll.log");
    // The project's heading was saved before the make and the total came after it, which shows
    // that the file keeps its last good state.
    EXPECT_NE(saved.find("Testing project: " + Start() + "a.ks"), std::string::npos);
    EXPECT_EQ(saved.find("Total errors found"), std::string::npos);

    // Written whole, the same run is clean.
    TProjectAutoTest clean(m_project, m_wait, Options());
    // Has to be cleared before the run, since the hook would otherwise arm the disk faults again
    // during Make.
    m_project.onMake = nullptr;
    ASSERT_TRUE(clean.TestAllProjects());
    EXPECT_FALSE(clean.ProtocolUnwritten());
    EXPECT_EQ(clean.Protocol().back(), "Total errors found: 0");
}

// A project whose closing showed an error (its recovery copy stayed) is no clean project.
TEST_F(ProjectAutoTest, ErrorsShownWhileClosingAreCounted) {
    WriteProject("a.ks");
    WriteProject("b.ks");
    m_project.files["a.ks"] = {};
    m_project.files["a.ks"].closeErrors = {"Cannot delete file: \"a.~ks\""};
    m_project.files["b.ks"] = {};
    TProjectAutoTest run(m_project, m_wait, Options());
    ASSERT_TRUE(run.TestAllProjects());
    EXPECT_EQ(run.ErrorsFound(), 1);
    const std::vector<std::string>& protocol = run.Protocol();
    const auto at =
        std::find(protocol.begin(), protocol.end(), "#ERROR>Cannot delete file: \"a.~ks\"");
    ASSERT_NE(at, protocol.end());
    // The closing error stands before the next project's heading, so it is read as part of a.ks.
    EXPECT_NE(at[1].find("Testing project: " + Start() + "b.ks"), std::string::npos);

    TAutoTestOptions options = Options();
    options.stopOnErrors = true;
    m_project.calls.clear();
    TProjectAutoTest stopped(m_project, m_wait, options);
    ASSERT_TRUE(stopped.TestAllProjects());
    // The error appears only when a.ks is closed after all its steps. The run stops there: b.ks is
    // not loaded and the final close follows.
    EXPECT_EQ(m_project.calls, (std::vector<std::string>{"close", "load a.ks", "options", "check",
                                                         "generate", "make", "close", "close"}));
}

TEST_F(ProjectAutoTest, TheProtocolIsShownInTheEditorWhenItCanShowLists) {
    test::TRecordingSourceEditor editor;
    // The tree is empty, which is enough: the run still writes a protocol that could be shown. The
    // editor is not passed in, so the run has to find it by itself.
    TProjectAutoTest(m_project, m_wait, Options()).TestAllProjects();
    EXPECT_TRUE(editor.calls.empty());
    editor.hooks = true;
    TProjectAutoTest(m_project, m_wait, Options()).TestAllProjects();
    EXPECT_EQ(editor.calls, std::vector<std::string>{"OpenList TestAllPrjLog"});
}

// One way for the first project to fail, with the protocol entries and the calls expected when the
// run stops on errors.
struct TStopRow {
    std::string name;
    TFakeProjectFile first;
    std::string lastEntries; // the entries before the closing rule, joined by "|"
    std::vector<std::string> calls;
};

TEST_F(ProjectAutoTest, StopOnErrorsEndsTheRunAfterTheFirstReport) {
    WriteProject("a.ks");
    WriteProject("b.ks");
    TFakeProjectFile failsCheck;
    failsCheck.checks = false;
    TFakeProjectFile throws;
    throws.throwAtCheck = "broken bean";
    TFakeProjectFile cannotMake;
    cannotMake.canMake = false;
    TFakeProjectFile generationErrors;
    generationErrors.generationErrors = true;
    TFakeProjectFile tempDir;
    // The true makes the finding an error, not a warning. It is met after the check, so the run
    // ends before any code is generated.
    tempDir.findings = {{"Temporary directory is not %TEMP%", true}};
    // The stop mark comes directly after the reported error, and the lines of the error list
    // follow it: generation leaves two of them, the check one. An exception or a refused make has
    // no lines to list.
    const std::vector<TStopRow> rows = {
        {"check_fails",
         failsCheck,
         "#ERROR>There are errors before code generation|#STOP> On error.|+ERROR: entry 1",
         {"close", "load a.ks", "options", "check", "close"}},
        {"exception",
         throws,
         "#ERROR>Exception: broken bean in " + Start() + "a.ks|#STOP> On error.",
         {"close", "load a.ks", "options", "check", "close"}},
        {"cannot_make",
         cannotMake,
         "#ERROR>It's not possible to run make|#STOP> On error.",
         {"close", "load a.ks", "options", "check", "generate", "close"}},
        {"generation_errors",
         generationErrors,
         "#ERROR>There are errors after code generation|#STOP> On error.|+ERROR: entry 1|+ERROR: "
         "entry 2",
         {"close", "load a.ks", "options", "check", "generate", "close"}},
        {"temporary_folder",
         tempDir,
         "#ERROR>Temporary directory is not %TEMP%|#STOP> On error.",
         {"close", "load a.ks", "options", "check", "close"}},
    };
    for (const TStopRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The same fake serves all rows, so the calls of the row before must be dropped.
        m_project.calls.clear();
        m_project.files["a.ks"] = row.first;
        m_project.files["b.ks"] = {};
        TAutoTestOptions options = Options();
        options.stopOnErrors = true;
        TProjectAutoTest run(m_project, m_wait, options);
        ASSERT_TRUE(run.TestAllProjects());
        EXPECT_EQ(m_project.calls, row.calls);
        const std::vector<std::string>& protocol = run.Protocol();
        // Guards the size() - 4 below, which would wrap around to a huge index for a shorter
        // protocol.
        ASSERT_GE(protocol.size(), 4U);
        std::string tail;
        // Skips six entries at the front, five lines about the run and the project's heading, and
        // four at the end: the cancel mark, the closing rule, the finish time and the total.
        for (std::size_t i = 6; i + 4 < protocol.size(); ++i) {
            tail += (tail.empty() ? "" : "|") + protocol[i];
        }
        EXPECT_EQ(tail, row.lastEntries);
        // A stop on errors ends with the same mark as a cancel by the user.
        EXPECT_EQ(protocol[protocol.size() - 4], "#!CANCELED by the user");
        EXPECT_EQ(protocol.back(), "Total errors found: 1");
        EXPECT_TRUE(run.Stopped());
    }
}

TEST_F(ProjectAutoTest, ErrorsWithoutStopGoOnToTheNextConfigurationAndProject) {
    WriteProject("a.ks");
    WriteProject("b.ks");
    m_project.files["a.ks"] = WithConfigurations({"One", "Two"});
    m_project.files["a.ks"].checks = false;
    m_project.files["b.ks"] = {};
    m_project.files["b.ks"].throwAtCheck = "bad";
    TProjectAutoTest run(m_project, m_wait, Options());
    ASSERT_TRUE(run.TestAllProjects());
    // a.ks fails its check once in each of its two configurations, and b.ks adds one for the
    // exception.
    EXPECT_EQ(run.ErrorsFound(), 3);
    EXPECT_FALSE(run.Stopped());
    EXPECT_EQ(run.Protocol().back(), "Total errors found: 3");
}

TEST_F(ProjectAutoTest, ShownMessageCancelledEndsTheRun) {
    WriteProject("a.ks");
    WriteProject("b.ks");
    m_project.files["a.ks"] = {};
    m_project.files["a.ks"].loads = false;
    m_project.files["b.ks"] = {};
    TAutoTestOptions options = Options();
    // Each reported error is now shown as a message, and the fixture's responder answers it with
    // Cancel.
    options.showMessages = true;
    TProjectAutoTest run(m_project, m_wait, options);
    ASSERT_TRUE(run.TestAllProjects());
    ASSERT_EQ(m_responder.texts.size(), 1U);
    EXPECT_EQ(m_responder.kinds[0], TMsgKind::InternalError);
    const std::vector<std::string>& protocol = run.Protocol();
    // Entries 0 to 5 are the opening lines and the project's heading, so 6 is the first result.
    EXPECT_EQ(protocol[6], "#ERROR>Cannot open project: " + Start() + "a.ks");
    EXPECT_EQ(protocol[7], "Info: Canceled by user.");
    EXPECT_EQ(protocol[8], "#!CANCELED by the user");
    // b.ks is never loaded, because the answer to the first message already ended the run.
    EXPECT_EQ(m_project.calls, (std::vector<std::string>{"close", "load a.ks", "close"}));
}

TEST_F(ProjectAutoTest, CancelInTheWaitWindowEndsAtTheNextCheck) {
    WriteProject("a.ks");
    WriteProject("b.ks");
    m_project.files["a.ks"] = WithConfigurations({"One", "Two"});
    m_project.files["b.ks"] = {};
    // Pressed during the first Make. That step is completed, and the request is noticed before the
    // configuration at index 0 would be activated.
    m_project.onMake = [this] { m_wait.cancel = true; };
    TProjectAutoTest run(m_project, m_wait, Options());
    ASSERT_TRUE(run.TestAllProjects());
    EXPECT_EQ(m_project.calls,
              (std::vector<std::string>{"close", "load a.ks", "options", "activate 1", "check",
                                        "generate", "make", "close"}));
    EXPECT_EQ(run.Protocol()[run.Protocol().size() - 4], "#!CANCELED by the user");
    // A cancel is no error: the run counts as stopped with a total of 0.
    EXPECT_EQ(run.ErrorsFound(), 0);
    EXPECT_TRUE(run.Stopped());
}

TEST_F(ProjectAutoTest, FolderLinksAreNotFollowed) {
    WriteProject("a.ks");
    WriteProject("Sub/b.ks");
    m_project.files["a.ks"] = {};
    m_project.files["b.ks"] = {};
    // This link leads back to the start folder; following it would never come to an end.
    ASSERT_EQ(::symlink(Start().c_str(), (Start() + "Sub/Up").c_str()), 0);
    // This one leads to a sibling folder, so following it would find b.ks a second time.
    ASSERT_EQ(::symlink((Start() + "Sub").c_str(), (Start() + "Side").c_str()), 0);
    TProjectAutoTest run(m_project, m_wait, Options());
    EXPECT_EQ(run.CountTestProjects(Start()), 2);
    ASSERT_TRUE(run.TestAllProjects());
    EXPECT_EQ(std::count(m_project.calls.begin(), m_project.calls.end(), "load b.ks"), 1);
    EXPECT_EQ(std::count(m_project.calls.begin(), m_project.calls.end(), "load a.ks"), 1);
}

TEST_F(ProjectAutoTest, TooDeepATreeIsReportedOnce) {
    std::string rel;
    // The <= makes one folder more than the limit, which puts the project just below the deepest
    // level that is searched.
    for (int i = 0; i <= MaxAutoTestFolderDepth; ++i) {
        rel += "d/";
    }
    // The fake has no entry for deep.ks, so an attempt to load it would throw.
    WriteProject(rel + "deep.ks");
    TProjectAutoTest run(m_project, m_wait, Options());
    EXPECT_EQ(run.CountTestProjects(Start()), 0);
    ASSERT_TRUE(run.TestAllProjects());
    // CountTestProjects has met the same depth on this object before, but it adds no error; the
    // run reports it once.
    EXPECT_EQ(run.ErrorsFound(), 1);
    EXPECT_EQ(m_project.calls, (std::vector<std::string>{"close", "close"}));
}

// The dialog keeps what the user chose; the run records the busy state, the Errors window and
// the beeps around the protocol.
class TRecordingTestWindow final : public IAutoTestWindow {
public:
    bool ExecuteDialog(TAutoTestOptions& options) override {
        // Copied before change is applied, so offered shows what the dialog opened with and not
        // what the user made of it.
        offered.push_back(options);
        if (!accept) {
            return false;
        }
        if (change) {
            change(options);
        }
        return true;
    }
    std::string RememberedFolder(std::string_view purpose) const override {
        // Answers for the test folder's purpose alone, so a run that asks under another name gets
        // no folder.
        return purpose == AutoTestFolderPurpose ? remembered : std::string();
    }
    void ShowErrorWindow() override { log.emplace_back("errors"); }
    void BeginBusy(std::string_view caption) override {
        log.push_back("busy " + std::string(caption));
    }
    void EndBusy() override { log.emplace_back("idle"); }
    void Beep() override { log.emplace_back("beep"); }

    bool accept = true;
    std::function<void(TAutoTestOptions&)> change;
    std::string remembered;
    std::vector<TAutoTestOptions> offered;
    // Holds window, busy and beep calls in one list, so their order can be compared.
    std::vector<std::string> log;
};

TEST_F(ProjectAutoTest, WindowRunKeepsItsOptionsBeepsAndShowsTheLog) {
    WriteProject("a.ks");
    m_project.files["a.ks"] = {};
    m_project.files["a.ks"].checks = false;
    test::TRecordingSourceEditor editor;
    editor.hooks = true;
    TRecordingTestWindow window;
    window.remembered = Start();
    window.change = [](TAutoTestOptions& options) { options.allConfigurations = false; };
    // The folder given here is a fallback. A remembered one exists, so it must not show up in the
    // dialog.
    TAutoTestWindowRun run(window, "unused/");
    ASSERT_TRUE(run.TestAllProjects(m_project, m_wait));
    ASSERT_EQ(window.offered.size(), 1U);
    EXPECT_EQ(window.offered[0].startFolder, Start()) << "the remembered folder first";
    EXPECT_FALSE(window.offered[0].stopOnErrors);
    EXPECT_FALSE(window.offered[0].showMessages);
    EXPECT_TRUE(window.offered[0].allConfigurations);
    EXPECT_FALSE(window.offered[0].autoConnectBeans);
    // The run found an error, so five beeps follow, and they come after the busy state has ended.
    EXPECT_EQ(window.log, (std::vector<std::string>{"errors", "busy Test All Projects", "idle",
                                                    "beep", "beep", "beep", "beep", "beep"}));
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "OpenList TestAllPrjLog"), 1);
    // The mode is back at 0 once the run is over.
    EXPECT_EQ(run.Mode(), 0);

    // The next run offers what the user chose last; a clean tree does not beep.
    m_project.files["a.ks"].checks = true;
    window.log.clear();
    window.change = nullptr;
    ASSERT_TRUE(run.TestAllProjects(m_project, m_wait));
    // No change is made this time, so the false can only come from the options the run object kept
    // from the first dialog.
    EXPECT_FALSE(window.offered[1].allConfigurations);
    EXPECT_EQ(window.log, (std::vector<std::string>{"errors", "busy Test All Projects", "idle"}));

    window.accept = false;
    m_project.calls.clear();
    // Declining the dialog returns false before the project is touched: not even the open one is
    // closed.
    EXPECT_FALSE(run.TestAllProjects(m_project, m_wait));
    EXPECT_TRUE(m_project.calls.empty());
}

TEST_F(ProjectAutoTest, WindowRunCancelLeavesTheBusyStateAndSaysSo) {
    WriteProject("a.ks");
    WriteProject("b.ks");
    m_project.files["a.ks"] = {};
    m_project.files["b.ks"] = {};
    m_project.onMake = [this] { m_wait.cancel = true; };
    TRecordingTestWindow window;
    // Nothing is remembered in this window, so the folder given here is the one searched.
    TAutoTestWindowRun run(window, Start());
    ASSERT_TRUE(run.TestAllProjects(m_project, m_wait));
    // The busy state ends after a cancel as well, and without errors there is no beep.
    EXPECT_EQ(window.log, (std::vector<std::string>{"errors", "busy Test All Projects", "idle"}));
    const std::string log = m_roots.Folder().Read("Start Tree/TestAll.log");
    EXPECT_NE(log.find("#!CANCELED by the user"), std::string::npos);
}

} // namespace
} // namespace ds
