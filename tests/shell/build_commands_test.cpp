/*
 * Runs the build commands against a fake set of services whose answers are plain fields and whose
 * acting calls are appended to one text log. A test sets the fields, issues one or more commands
 * and then compares the log, the busy level or the questions asked. The log entries are matched as
 * exact text or by their prefix, so their spelling is part of the checks. A responder is not
 * passed to the commands: it only has to be alive in the scope while they run. Since state stays
 * in the fake between commands, a second command sees what the first one left.
 */
#include "shell/build_commands.h"

#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// The model, debugger, editor and tools as plain fields; every call is logged in order.
class TFakeBuildServices final : public IBuildServices {
public:
    // The queries return their field and write nothing to the log, so an expected log lists just
    // the calls that do something.
    bool Terminating() const override { return terminating; }
    int BusyLevel() const override { return busy; }
    void BeginBusy(std::string_view caption) override {
        ++busy;
        log.push_back("BeginBusy " + std::string(caption));
    }
    // Both kinds of leaving differ in what they do to outer levels. From level 3, leaving one
    // gives 2, while leaving all gives 0. The level is held at zero or above, so one leave too
    // many does not make it negative.
    void EndBusy(bool all) override {
        busy = all ? 0 : std::max(0, busy - 1);
        log.emplace_back(all ? "EndBusy all" : "EndBusy one");
    }
    void LetPendingMessagesThrough() override { log.emplace_back("LetThrough"); }
    std::string ActiveToolWindow() const override { return activeWindow; }
    void BringWindowToFront(std::string_view name) override {
        log.push_back("Front " + std::string(name));
    }
    void UpdateMemoryMap() override { log.emplace_back("MemoryMap"); }
    TBuildOptions Options() const override { return options; }
    bool HasProject() const override { return project; }
    bool HasCpuBean() const override { return cpu; }
    std::string MakefileName() const override { return makefile; }
    std::string CompilerToolName() const override { return compilerTool; }
    bool Autodependency() const override { return autodependency; }
    bool Frozen() const override { return frozen; }
    bool GenerationFailed() const override { return generationFailed; }
    bool CodeOutOfDate() const override { return outOfDate; }
    // Changes the state without a log entry, so a complete comparison of the log says nothing
    // about this call.
    void SetCodeOutOfDate() override { outOfDate = true; }
    bool GeneratedFilesChanged() override { return filesChanged; }
    bool BuildPending() const override { return buildPending; }
    // Logs the request but leaves the field buildPending as the test set it. A row of the
    // debugging question table runs three commands in a row and needs the same answer for each of
    // them.
    void SetBuildPending(bool pending) override {
        log.push_back(pending ? "Pending on" : "Pending off");
    }
    void SetBuildState(bool built) override { log.push_back(built ? "Built" : "NotBuilt"); }
    // The attempt is logged before the result is given, so "Prepare" appears in the log for a
    // refused preparation as well.
    bool PrepareGeneration() override {
        log.emplace_back("Prepare");
        return prepareResult;
    }
    // Generation clears outOfDate, as later checks in the same command would expect. A makefile
    // appears only with makefileAfterGeneration set; otherwise a test that cleared the name still
    // has no makefile after a successful generation.
    bool GenerateCode() override {
        log.emplace_back("Generate");
        outOfDate = false;
        if (makefileAfterGeneration) {
            makefile = "Project.mak";
        }
        return true;
    }
    bool TargetRunning() const override { return running; }
    bool TargetHalted() const override { return halted; }
    // The fields running and halted stay as they were, so the next command on the same fake finds
    // the debugger in the same state.
    bool DoneDebug() override {
        log.emplace_back("DoneDebug");
        return doneResult;
    }
    bool StartDebug() override {
        log.emplace_back("StartDebug");
        return true;
    }
    // The log entry carries the reason and, for a save without asking, the suffix " quiet". A
    // cancelled save is logged too and answers false.
    bool SaveModifiedEditorFiles(std::string_view reason, bool withoutAsking) override {
        log.push_back("Save " + std::string(reason) + (withoutAsking ? " quiet" : ""));
        return !saveCancelled;
    }
    void ReloadEditorFiles() override { log.emplace_back("Reload"); }
    std::string ActiveEditorFile() const override { return activeFile; }
    void SetActiveFileText(std::string_view file) override {
        log.push_back("ActiveFile " + std::string(file));
    }
    // An absent list is a different answer from an empty one, and absent is the default here.
    std::optional<std::vector<TToolEntry>> Tools() const override { return tools; }
    // The spelling of the text picks one of three outcomes: "$(bad)" gives no text and a clear
    // flag, a text starting with "$?" gives no text but sets the flag, and other text comes back
    // unchanged. A table row can therefore choose the outcome through its executable alone.
    TToolTextTest TestToolMacros(std::string_view text) override {
        if (text == "$(bad)") {
            return {};
        }
        if (text.starts_with("$?")) {
            return {std::nullopt, true};
        }
        return {std::string(text), false};
    }
    // Compares whole strings without normalising them. For the executable "bin/gcc" the set must
    // hold the joined path "/opt/ds/bin/gcc", built from the install root below.
    bool FileExists(std::string_view path) const override {
        return existing.count(std::string(path)) != 0;
    }
    std::string InstallRoot() const override { return "/opt/ds"; }
    // The entry is written before the exception is thrown, so a test can still see which tool was
    // tried and with what argument, the part in square brackets.
    bool ExecuteTool(const TToolEntry& tool, std::string_view fileArgument) override {
        log.push_back("Tool " + tool.name + " [" + std::string(fileArgument) + "]");
        if (toolThrows) {
            throw std::runtime_error("tool failed");
        }
        return true;
    }
    // Here the flag toolThrows becomes a false result instead of an exception, unlike in
    // ExecuteTool.
    bool RunToolOnFile(const TToolEntry& tool, std::string_view file,
                       std::string_view gotoLine) override {
        log.push_back("ToolOnFile " + tool.name + " [" + std::string(file) + "] " +
                      std::string(gotoLine));
        return !toolThrows;
    }
    // Logs the complete command line first, then throws or returns makeResult, so quoting,
    // switches and target can be checked for a failing make too.
    bool RunInternalMake(std::string_view commandLine) override {
        log.push_back("Make " + std::string(commandLine));
        if (makeThrows) {
            throw std::runtime_error("make failed");
        }
        return makeResult;
    }

    // The defaults describe a project with a CPU bean, a makefile and current code, no debugging
    // and no tool list. A test states just its differences from that, so changing a default here
    // changes the meaning of many tests.
    bool terminating = false;
    int busy = 0;
    std::string activeWindow;
    TBuildOptions options;
    bool project = true;
    bool cpu = true;
    std::string makefile = "Project.mak";
    std::string compilerTool = "GCC";
    bool makefileAfterGeneration = false;
    bool autodependency = false;
    bool frozen = false;
    bool generationFailed = false;
    bool outOfDate = false;
    bool filesChanged = false;
    bool buildPending = false;
    bool prepareResult = true;
    bool running = false;
    bool halted = false;
    bool doneResult = true;
    bool saveCancelled = false;
    std::string activeFile;
    std::optional<std::vector<TToolEntry>> tools;
    std::set<std::string> existing;
    bool toolThrows = false;
    bool makeResult = true;
    bool makeThrows = false;
    std::vector<std::string> log;
};

// Rows are filled by position, and neighbouring flags have the same type, so a swapped pair still
// compiles. The name appears in the failure trace.
struct TCanMakeRow {
    std::string name;
    bool terminating, cpu;
    std::string makefile;
    bool frozen, failed, outOfDate, codesign;
    bool expectMake, expectClean;
};

TEST(BuildCommands, CanMakeTable) {
    // With a makefile both make and clean are possible, even when frozen. Without one, make
    // depends on whether generation could supply it: the code must be out of date or the last
    // generation failed, the option must be on and the project not frozen. Clean stays impossible
    // there, because it does not generate.
    const std::vector<TCanMakeRow> rows = {
        {"makefile", false, true, "P.mak", false, false, false, true, true, true},
        {"makefile_frozen", false, true, "P.mak", true, false, false, true, true, true},
        {"terminating", true, true, "P.mak", false, false, false, true, false, false},
        {"no_cpu_bean", false, false, "P.mak", false, false, false, true, false, false},
        {"no_makefile_up_to_date", false, true, "", false, false, false, true, false, false},
        {"no_makefile_out_of_date", false, true, "", false, false, true, true, true, false},
        {"no_makefile_failed", false, true, "", false, true, false, true, true, false},
        {"no_makefile_frozen", false, true, "", true, false, true, true, false, false},
        {"no_makefile_codesign_off", false, true, "", false, false, true, false, false, false},
    };
    for (const TCanMakeRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFakeBuildServices services;
        services.terminating = row.terminating;
        services.cpu = row.cpu;
        services.makefile = row.makefile;
        services.frozen = row.frozen;
        services.generationFailed = row.failed;
        services.outOfDate = row.outOfDate;
        services.options.codesignBeforeMakeBuildIfNeeded = row.codesign;
        const TBuildCommands commands(services);
        // The argument asks about clean rather than make. The rows without a makefile are where
        // the two answers can differ.
        EXPECT_EQ(commands.CanMake(false), row.expectMake);
        EXPECT_EQ(commands.CanMake(true), row.expectClean);
    }
}

// The field toolName is the name in the tool list, to be matched with the compiler tool name "GCC"
// that the fake reports by default.
struct TCanCompileRow {
    std::string name;
    std::string executable;
    bool usesActiveFile;
    std::string activeFile;
    std::string toolName;
    bool expect;
};

TEST(BuildCommands, CanCompileTable) {
    // A relative executable is looked up below the install root, so "bin/gcc" is found as
    // "/opt/ds/bin/gcc" and "bin/cc" is not found. The first row also shows that "gcc" matches
    // "GCC" regardless of case. A name that is settled only at the run passes without a file
    // check, as no path is known yet.
    const std::vector<TCanCompileRow> rows = {
        {"relative_in_install_root", "bin/gcc", false, "", "gcc", true},
        {"absolute", "/usr/bin/gcc", false, "", "GCC", true},
        {"missing_file", "bin/cc", false, "", "GCC", false},
        {"macro_error", "$(bad)", false, "", "GCC", false},
        {"named_at_the_run", "$?FILE(Compiler)", false, "", "GCC", true},
        {"needs_active_file_none_open", "bin/gcc", true, "", "GCC", false},
        {"needs_active_file_open", "bin/gcc", true, "main.c", "GCC", true},
        {"no_such_tool", "bin/gcc", false, "", "Other", false},
    };
    for (const TCanCompileRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFakeBuildServices services;
        services.existing = {"/opt/ds/bin/gcc", "/usr/bin/gcc"};
        services.tools = std::vector<TToolEntry>{
            {row.toolName, "&Compiler", "", true, row.usesActiveFile, row.executable}};
        services.activeFile = row.activeFile;
        EXPECT_EQ(TBuildCommands(services).CanCompile(), row.expect);
    }
    // Without a tool list the answer is a plain no, not a failure on the empty optional.
    TFakeBuildServices noList;
    EXPECT_FALSE(TBuildCommands(noList).CanCompile());
}

TEST(BuildCommands, MakeRunsTheWholeCommandLineAndLeavesEveryBusyLevel) {
    TFakeBuildServices services;
    // The folder name alone has 300 characters, so a command line cut to a fixed length would not
    // match the expected text below.
    services.makefile = "/home/user/" + std::string(300, 'd') + "/Project.mak";
    services.autodependency = true;
    TBuildCommands(services).Make(TMakeSender::MenuItem);
    // The debugger is left before the files are saved and made, and started again after the editor
    // has reloaded its files. The code is current by default, so neither "Prepare" nor "Generate"
    // appears. Leaving the busy state comes last, after the debugger start and the memory map.
    const std::vector<std::string> expected = {
        "BeginBusy Working",
        "DoneDebug",
        "Save make",
        "Make \"" + services.makefile + "\" -A+ all",
        "Built",
        "Pending off",
        "Reload",
        "LetThrough",
        "StartDebug",
        "MemoryMap",
        "EndBusy all",
    };
    EXPECT_EQ(services.log, expected);
    EXPECT_EQ(services.busy, 0);
}

TEST(BuildCommands, MakeAsksBeforeGeneratingWhenCodesignIsOff) {
    // Both answers lead to a make; the answer decides only whether generation comes before it.
    for (const int answer : {ModalYes, ModalNo}) {
        SCOPED_TRACE(answer);
        TFakeBuildServices services;
        services.options.codesignBeforeMakeBuildIfNeeded = false;
        services.outOfDate = true;
        test::TRecordingResponder responder(answer);
        TBuildCommands(services).Make(TMakeSender::MenuItem);
        // Must stop the test on a mismatch, because the next line reads the first element.
        ASSERT_EQ(responder.texts.size(), 1U);
        EXPECT_EQ(responder.texts[0], "Do you want to generate code before running make?");
        const bool generated =
            std::find(services.log.begin(), services.log.end(), "Generate") != services.log.end();
        EXPECT_EQ(generated, answer == ModalYes);
        // Autodependency is off by default in the fake, hence "-A-" here and "-A+" in the test
        // above.
        EXPECT_NE(
            std::find(services.log.begin(), services.log.end(), "Make \"Project.mak\" -A- all"),
            services.log.end());
    }
}

struct TDebugQuestionRow {
    std::string name;
    bool running, halted, pending;
    bool asks;
};

TEST(BuildCommands, EndDebuggingQuestionTable) {
    // The question comes up when the target runs, or when it is halted and no build is pending. A
    // pending build on a halted target ends debugging without asking.
    const std::vector<TDebugQuestionRow> rows = {
        {"running", true, false, false, true},
        {"halted_no_build_pending", false, true, false, true},
        {"halted_build_pending", false, true, true, false},
        {"idle", false, false, false, false},
    };
    for (const TDebugQuestionRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFakeBuildServices services;
        services.running = row.running;
        services.halted = row.halted;
        services.buildPending = row.pending;
        // The answer is No, so a command that asks must stop there. In the rows that do not ask,
        // the answer plays no part.
        test::TRecordingResponder responder(ModalNo);
        TBuildCommands commands(services);
        commands.Make(TMakeSender::MenuItem);
        commands.Build();
        commands.Clean();
        if (row.asks) {
            const std::vector<std::string> expected = {
                "Do you really want to end debugging and re-make the project?",
                "Do you really want to end debugging and re-build the project?",
                "Do you really want to end debugging and clear the project?"};
            // The texts follow the order of the three calls above and differ only in the action
            // they name.
            EXPECT_EQ(responder.texts, expected);
            EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "DoneDebug"), 0);
        } else {
            EXPECT_TRUE(responder.texts.empty());
            // One for each of the three commands. Ending the debugger is also requested when it is
            // idle.
            EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "DoneDebug"), 3);
        }
        EXPECT_EQ(services.busy, 0);
    }
}

TEST(BuildCommands, MakeRefusedWhileBusyExceptForTheAutomaticTest) {
    TFakeBuildServices services;
    // Level 2 stands for work already in progress. The menu make and the build must return without
    // a single logged call. The automatic test enters level 3 and leaves one level, back to 2;
    // leaving all would give 0 and drop the levels it did not enter.
    services.busy = 2;
    TBuildCommands commands(services);
    commands.Make(TMakeSender::MenuItem);
    commands.Build();
    EXPECT_TRUE(services.log.empty());
    commands.Make(TMakeSender::AutoTest);
    EXPECT_EQ(services.busy, 2) << "the test's own level stays";
    EXPECT_EQ(services.log.back(), "EndBusy one");
}

TEST(BuildCommands, BusyLevelsAreLeftAfterAnException) {
    TFakeBuildServices services;
    // No makefile plus outdated code makes the command generate first. The fake then still reports
    // no makefile, which leads on to a tool that throws.
    services.makefile.clear();
    services.outOfDate = true;
    services.existing = {"/opt/ds/bin/gcc"};
    services.tools = std::vector<TToolEntry>{{"GCC", "GCC", "", true, false, "bin/gcc"},
                                             {"Make", "&Make", "", true, false, "bin/gcc"}};
    services.toolThrows = true;
    services.prepareResult = true;
    // Generation leaves no makefile: Make falls back to the tool named like its caption.
    TBuildCommands commands(services);
    // The exception has to reach the caller, and the cleanup must have run on its way out.
    EXPECT_THROW(commands.Make(TMakeSender::MenuItem), std::runtime_error);
    EXPECT_EQ(services.busy, 0);
    EXPECT_EQ(services.log.back(), "EndBusy all");
    // The trailing space matters: the entry is "ActiveFile " followed by an empty name, which
    // means the active file text was reset although the tool threw.
    const auto activeFileCleared =
        std::find(services.log.rbegin(), services.log.rend(), "ActiveFile ");
    EXPECT_NE(activeFileCleared, services.log.rend());
    services.log.clear();
    services.makefile = "Project.mak";
    // With a makefile the internal make runs instead of a tool, so this covers the second way to
    // throw. The level goes from 1 to 2 and back to 1.
    services.makeThrows = true;
    services.busy = 1;
    EXPECT_THROW(commands.Make(TMakeSender::AutoTest), std::runtime_error);
    EXPECT_EQ(services.busy, 1) << "the test keeps its own level";
}

// The setup is nearly that of the test above; with the tool button as sender, the fallback to the
// tool named "Make" must not happen.
TEST(BuildCommands, ToolButtonRunsNoToolWithoutMakefile) {
    TFakeBuildServices services;
    services.makefile.clear();
    services.outOfDate = true;
    services.existing = {"/opt/ds/bin/gcc"};
    services.tools = std::vector<TToolEntry>{{"GCC", "GCC", "", true, false, "bin/gcc"},
                                             {"Make", "Make", "", true, false, "bin/gcc"}};
    TBuildCommands(services).Make(TMakeSender::ToolButton);
    for (const std::string& entry : services.log) {
        // Searching backwards from position 0 tests for a prefix. It matches both "Tool " and
        // "ToolOnFile " entries.
        EXPECT_NE(entry.rfind("Tool", 0), 0U) << entry;
    }
}

TEST(BuildCommands, FailedGenerationEndsMakeAndBuildBeforeTheMake) {
    TFakeBuildServices services;
    services.outOfDate = true;
    // The refusal comes from the preparation, before any code is generated.
    services.prepareResult = false;
    TBuildCommands commands(services);
    commands.Make(TMakeSender::MenuItem);
    commands.Build();
    for (const std::string& entry : services.log) {
        // The space after "Make" keeps the prefix from matching other entries that merely start
        // with similar letters.
        EXPECT_NE(entry.rfind("Make ", 0), 0U) << entry;
    }
    EXPECT_EQ(services.busy, 0);
}

TEST(BuildCommands, BuildAlwaysGeneratesWithTheOptionUnlessFrozen) {
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        TFakeBuildServices services;
        // The code is current here, so this option alone is the reason to generate, and a frozen
        // project still prevents it. The make runs in both cases, with the target "build" instead
        // of "all".
        services.options.buildAlwaysCausesCodesign = true;
        services.frozen = frozen;
        services.activeWindow = std::string(InspectorWindowName);
        TBuildCommands(services).Build();
        const bool generated =
            std::find(services.log.begin(), services.log.end(), "Generate") != services.log.end();
        EXPECT_EQ(generated, !frozen);
        EXPECT_NE(
            std::find(services.log.begin(), services.log.end(), "Make \"Project.mak\" -A- build"),
            services.log.end());
        EXPECT_EQ(std::find(services.log.begin(), services.log.end(), "LetThrough"),
                  services.log.end());
        // It must be the final entry, so that no later step of the build changes which window is
        // in front.
        EXPECT_EQ(services.log.back(), "Front Inspector") << "the inspector's own name";
    }
}

TEST(BuildCommands, CleanNeitherBusyNorGenerates) {
    TFakeBuildServices services;
    services.outOfDate = true;
    TBuildCommands(services).Clean();
    // The full comparison proves what is absent: no busy state, no save and no generation,
    // although the code is out of date.
    const std::vector<std::string> expected = {"DoneDebug", "Make \"Project.mak\" clean"};
    EXPECT_EQ(services.log, expected);
    services.log.clear();
    services.makefile.clear();
    TBuildCommands(services).Clean();
    // Without a makefile, clean returns before it touches the debugger.
    EXPECT_TRUE(services.log.empty());
}

TEST(BuildCommands, RunToolPassesTheEditorFileOnlyToTheTextEditor) {
    TFakeBuildServices services;
    services.activeFile = "main.c";
    services.tools = std::vector<TToolEntry>{
        {"External Text Editor", "&External Text Editor", "Ctrl+Alt+E", true, false, "ed"},
        {"Lint", "&Lint", "", false, false, "lint"}};
    TBuildCommands commands(services);
    // The tool is found although the case of its name differs from the entry in the list.
    EXPECT_TRUE(commands.RunTool("external text editor", "Editor"));
    // The text editor gets "*" as argument, while the open file is published as the active file
    // text before the run and cleared after it. Saving comes before the busy state is entered.
    const std::vector<std::string> expected = {
        "Save running the tool",         "BeginBusy Editor", "ActiveFile main.c",
        "Tool External Text Editor [*]", "ActiveFile ",      "EndBusy all"};
    EXPECT_EQ(services.log, expected);
    services.log.clear();
    // This call takes the menu caption with its ampersand, not the tool name, and it also finds a
    // tool that is hidden from the menu.
    commands.RunToolItem("&Lint");
    // The empty brackets mean no file argument, although main.c is still open in the editor.
    EXPECT_NE(std::find(services.log.begin(), services.log.end(), "Tool Lint []"),
              services.log.end());
    EXPECT_FALSE(commands.RunTool("Nothing", "x"));
    const std::vector<TToolMenuItem> items = {{"&External Text Editor", "Ctrl+Alt+E"}};
    EXPECT_EQ(commands.ToolMenuItems(), items) << "the hidden tool has no item";
}

// The editor's files go to the "External Text Editor" tool with their line, without the save
// question or busy state of a Tools-menu run; the run's failure is the answer.
TEST(BuildCommands, ExternalTextEditorTakesTheFileAndLine) {
    TFakeBuildServices services;
    TBuildCommands commands(services);
    // There is no tool list yet, so both calls must answer false and leave the log empty.
    EXPECT_FALSE(commands.HasTool("External Text Editor"));
    EXPECT_FALSE(commands.RunExternalTextEditor("/w/a.c", 12));
    EXPECT_TRUE(services.log.empty());
    services.tools = std::vector<TToolEntry>{{"external text editor", "", "", true, false, "ed"}};
    EXPECT_TRUE(commands.HasTool("External Text Editor"));
    EXPECT_TRUE(commands.RunExternalTextEditor("/w/a.c", 12));
    EXPECT_TRUE(commands.RunExternalTextEditor("/w/b.c", 0));
    services.toolThrows = true;
    EXPECT_FALSE(commands.RunExternalTextEditor("/w/c.c", -1));
    const std::vector<std::string> expected = {"ToolOnFile external text editor [/w/a.c] 12",
                                               "ToolOnFile external text editor [/w/b.c] ",
                                               "ToolOnFile external text editor [/w/c.c] "};
    EXPECT_EQ(services.log, expected);
}

} // namespace
} // namespace ds
