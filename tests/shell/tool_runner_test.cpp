#include "shell/tool_runner.h"

#include "shell/running_tool.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"

#include "support/env_scope.h"
#include "support/fake_clock.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ds {
namespace {

// Keeps group entries as "group|text" and tool messages as "severity file:line:column text";
// stops collecting after limit tool messages, as the Errors window does.
class TToolReport final : public IErrorReport {
public:
    std::vector<std::string> entries;
    std::size_t limit = 100000;

    void AddKindMessage(TMessageKind, std::string_view, IErrorOwner*) override {}
    void AddOwnerMessage(TMessageFlags, std::string_view, IErrorOwner*) override {}
    void AddGroupMessage(TMessageFlags, std::string_view group, std::string_view text) override {
        entries.push_back(std::string(group) + "|" + std::string(text));
    }
    int DeleteMessages(TMessageFlags, std::string_view) override { return StatusNone; }
    int DeleteOwnerMessages(std::string_view, std::string_view, bool, bool, IErrorOwner*) override {
        return StatusNone;
    }
    void RenameGroup(IErrorOwner*, std::string_view, std::string_view) override {}
    void UpdateCounters(bool) override {}
    void EnableDisplay(bool) override {}
    [[nodiscard]] bool DisplayEnabled() const override { return true; }
    [[nodiscard]] int ErrorCount() const override { return 0; }
    [[nodiscard]] int WarningCount() const override { return 0; }
    [[nodiscard]] int HintCount() const override { return 0; }
    std::function<void()> onTool;
    void ReportToolMessage(TToolRunState& tool) override {
        if (onTool) {
            onTool();
        }
        const std::string file = tool.MsgFile.empty() ? tool.ToolDefaultFile : tool.MsgFile;
        entries.push_back(std::to_string(tool.MsgSeverity) + " " + file + ":" +
                          std::to_string(tool.MsgLine) + ":" + std::to_string(tool.MsgColumn) +
                          " " + tool.MsgText);
        if (tool.MsgSeverity >= 3) {
            tool.ToolFailed = true;
        }
        if (entries.size() > limit) {
            tool.CollectToolMessages = false;
        }
        tool.MsgSeverity = 0;
    }
};

class ToolRunner : public ::testing::Test {
protected:
    TToolEntry Script(const std::string& name, const std::string& script) {
        folder.Write("Work Dir/" + name + ".sh", script);
        TToolEntry tool;
        tool.name = name;
        tool.executable = "/bin/sh";
        tool.parameters = "\"" + folder.File("Work Dir/" + name + ".sh") + "\"";
        tool.appRed = true;
        tool.appWai = true;
        tool.msgErr = "$ERRPTH:$FIRROW:$FIRCOL: error: $ERRMSG";
        tool.msgWar = "$ERRPTH:$FIRROW:$FIRCOL: warning: $ERRMSG";
        return tool;
    }
    bool Run(const TToolEntry& tool, TToolRunContext context = {}) {
        TToolRunner runner(std::move(context), report, state);
        return runner.RunTool(tool, folder.File("Work Dir"), false, false);
    }

    test::TTestFolder folder;
    test::TScopedFakeClock clock;
    TToolReport report;
    TToolRunState state;
};

TEST_F(ToolRunner, ParsesBothOutputsAndTakesTheExitCodeAsConfigured) {
    TToolEntry tool = Script("cc", "echo 'a.c:1:2: error: bad'\n"
                                   "echo 'b.c:3:4: warning: odd' >&2\n"
                                   "echo 'plain words'\nexit 2\n");
    struct TRow {
        const char* name;
        TNonZeroExit mode;
        bool ok;
        std::vector<std::string> entries;
    };
    const std::string group = "External tool: cc [/bin/sh]";
    const TRow rows[] = {
        {"ignore", TNonZeroExit::Ignore, false, {"3 a.c:1:2 bad", "2 b.c:3:4 odd"}},
        {"errmsg",
         TNonZeroExit::ErrMsg,
         false,
         {"3 " + group + ":0:0 Tool returned the exit code: 2", "3 a.c:1:2 bad", "2 b.c:3:4 odd"}},
        {"all_output",
         TNonZeroExit::AllOutput,
         false,
         {"3 " + group + ":0:0 Tool returned the exit code: 2",
          "3 :0:0 Error messages of the tool could not be parsed, complete output of the tool is "
          "displayed below (if any):",
          "3 a.c:1:2 bad", "4 :0:0 a.c:1:2: error: bad", "4 :0:0 plain words",
          "4 :0:0 b.c:3:4: warning: odd"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        report.entries.clear();
        tool.nonZeroExitCode = row.mode;
        EXPECT_EQ(Run(tool), row.ok);
        EXPECT_EQ(report.entries, row.entries);
    }
    // A clean run says so, unless quiet.
    report.entries.clear();
    EXPECT_TRUE(Run(Script("ok", "echo 'just talk'\n")));
    EXPECT_EQ(report.entries, std::vector<std::string>{
                                  "External tool: ok [/bin/sh]|Tool operation was successful"});
}

// A tool that fails with words no pattern knows (the assembler cannot write its object file, the
// linker cannot read one) is explained by those words, which name the file; a failure that a
// pattern explained, and an exit code ignored, add no such lines.
TEST_F(ToolRunner, AFailedToolsUnknownLinesExplainTheFailure) {
    const std::string fatal = "/tmp/cc1.s: Fatal error: can't write 118 bytes to section .text of "
                              "Cpu.o because: 'Input/output error'";
    const std::string group = "External tool: as [/bin/sh]";
    struct TRow {
        const char* name;
        std::string script;
        TNonZeroExit mode;
        std::vector<std::string> entries;
    };
    const TRow rows[] = {
        {"unknown_words",
         "echo 'b.c:3:4: warning: odd'\necho \"" + fatal +
             "\" >&2\necho 'collect2: error: ld returned 1 exit status' >&2\nexit 1\n",
         TNonZeroExit::ErrMsg,
         {"3 " + group + ":0:0 Tool returned the exit code: 1", "2 b.c:3:4 odd", "3 :0:0 " + fatal,
          "3 :0:0 collect2: error: ld returned 1 exit status"}},
        {"explained",
         "echo 'a.c:1:2: error: bad'\necho \"" + fatal + "\"\nexit 1\n",
         TNonZeroExit::ErrMsg,
         {"3 " + group + ":0:0 Tool returned the exit code: 1", "3 a.c:1:2 bad"}},
        {"ignored",
         "echo \"" + fatal + "\"\nexit 1\n",
         TNonZeroExit::Ignore,
         {group + "|Tool operation was successful"}},
        {"succeeded",
         "echo \"" + fatal + "\"\n",
         TNonZeroExit::ErrMsg,
         {group + "|Tool operation was successful"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        report.entries.clear();
        TToolEntry tool = Script("as", row.script);
        tool.nonZeroExitCode = row.mode;
        (void)Run(tool);
        EXPECT_EQ(report.entries, row.entries);
    }
}

TEST_F(ToolRunner, AnOwnErrorFileIsParsedWhenTheToolWroteIt) {
    TToolEntry tool = Script("lst", "echo 'x.c:5:1: error: listed' > errors.lst\n");
    tool.errPth = "-errors.lst";
    EXPECT_FALSE(Run(tool));
    EXPECT_EQ(report.entries, std::vector<std::string>{"3 x.c:5:1 listed"});

    report.entries.clear();
    tool = Script("nolst", "echo 'stderr is not parsed: e.c:1:1: error: no' >&2\n");
    tool.errPth = "-none.lst";
    EXPECT_TRUE(Run(tool));
}

// An own error file the tool left where it cannot be opened is one it did not write: nothing is
// parsed. A folder of that name shows it to any user; a file of mode 000 only to a user without
// the right to read it (root reads any file).
TEST_F(ToolRunner, AnOwnErrorFileThatCannotBeOpenedIsNotParsed) {
    const std::string written = folder.File("Work Dir/errors.lst");
    const std::string success = "|Tool operation was successful";
    TToolEntry tool = Script("folder", "mkdir errors.lst\n");
    tool.errPth = "-errors.lst";
    EXPECT_TRUE(Run(tool));
    EXPECT_EQ(report.entries,
              std::vector<std::string>{"External tool: folder [/bin/sh]" + success});
    EXPECT_EQ(state.ToolStatus, 0);
    std::filesystem::remove(written);

    report.entries.clear();
    tool = Script("hidden", "echo 'x.c:5:1: error: listed' > errors.lst\nchmod 000 errors.lst\n");
    tool.errPth = "-errors.lst";
    const bool done = Run(tool);
    ASSERT_TRUE(FileExists(written));
    bool readable = true;
    try {
        (void)ReadFilePrefix(written, 1);
    } catch (const std::runtime_error&) {
        readable = false;
    }
    std::filesystem::permissions(written, std::filesystem::perms::owner_all);
    if (readable) {
        GTEST_SKIP() << "this user reads a file of mode 000";
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(report.entries,
              std::vector<std::string>{"External tool: hidden [/bin/sh]" + success});
    EXPECT_EQ(state.ToolStatus, 0);
}

// A variable the tool's Environment entry sets takes the tool's value, also where the program's
// own environment has it: the shell sees one copy, the tool's.
TEST_F(ToolRunner, TheToolsEnvironmentEntryWinsOverTheProgramsOwn) {
    const test::TEnvScope programs("DS_TOOL_RUNNER_VAR", "bar");
    TToolEntry tool = Script("env", "echo \"E x:1: count=$(env | grep -c '^DS_TOOL_RUNNER_VAR=') "
                                    "val=$DS_TOOL_RUNNER_VAR\"\n");
    tool.msgErr = "E $ERRPTH:$FIRROW: $ERRMSG";
    for (const char* entry : {"DS_TOOL_RUNNER_VAR=new", "DS_TOOL_RUNNER_VAR="}) {
        SCOPED_TRACE(entry);
        report.entries.clear();
        tool.environment = entry;
        EXPECT_FALSE(Run(tool));
        EXPECT_EQ(report.entries,
                  std::vector<std::string>{"3 x:1:0 count=1 val=" + std::string(entry).substr(19)});
    }
}

// A position line saves the position for a message of a later run of the same project, which
// runs in a runner of its own.
TEST_F(ToolRunner, TheSavedPositionCarriesOverToTheNextRun) {
    const std::string pattern = "At line $FIRROW$MSGENDROW  $ERRMSG$MSGENDPOPROW";
    TToolEntry tool = Script("pos", "echo 'At line 12'\n");
    tool.msgErr = pattern;
    EXPECT_TRUE(Run(tool));
    EXPECT_EQ(report.entries, std::vector<std::string>{
                                  "External tool: pos [/bin/sh]|Tool operation was successful"});
    report.entries.clear();
    tool = Script("pop", "echo '  message after'\n");
    tool.msgErr = pattern;
    EXPECT_FALSE(Run(tool));
    EXPECT_EQ(report.entries, std::vector<std::string>{"3 :12:0 message after"});
}

TEST_F(ToolRunner, LongLinesManyLinesAndProcessMacros) {
    // A 5,000-character line is one line (its message kept to 511 characters); 2,000 error
    // lines stop at the Errors window's limit.
    TToolEntry tool = Script("long", "printf 'a.c:1:1: error: %05000d\\n' 7\n"
                                     "i=0; while [ $i -lt 2000 ]; do echo \"m.c:$i:1: error: e\"; "
                                     "i=$((i+1)); done\n");
    report.limit = 512;
    EXPECT_FALSE(Run(tool));
    EXPECT_EQ(report.entries.size(), 513U);
    EXPECT_EQ(report.entries.front().size(), std::string("3 a.c:1:1 ").size() + 511);

    report.entries.clear();
    tool = Script("macros", "echo \"$1|$2|$3\"\n");
    tool.msgErr = "$ERRMSG";
    tool.inp = "src/main.c;lib/util.h";
    tool.parameters += " $IN1NAM.$IN0EXT \"$OUTPTH x\" $NOTHING";
    tool.out = "bin/app.elf";
    EXPECT_FALSE(Run(tool));
    EXPECT_EQ(report.entries, std::vector<std::string>{"3 :0:0 util.c|bin/app.elf x|$NOTHING"});
}

// Steps the run on the test's thread without sleeping; idle runs between the steps, as the
// window's event loop lets the user's Stop through.
class TPollingWait final : public IToolWait {
public:
    std::function<void()> idle;
    void Wake() override {}
    void Wait(const std::function<bool()>& step) override {
        while (!step()) {
            if (idle) {
                idle();
            }
            std::this_thread::yield();
        }
    }
};

TEST_F(ToolRunner, StopEndsTheToolAndWhatItStarted) {
    TToolEntry tool = Script("hang", "trap '' TERM; (exec sleep 1000) & echo up > ready; wait\n");
    TToolRunner runner({}, report, state);
    TPollingWait wait;
    runner.wait = &wait;
    std::string label;
    wait.idle = [&] {
        label = RunningToolWindow().Label();
        if (FileExists(folder.File("Work Dir/ready"))) {
            runner.RequestStop();
        }
    };
    EXPECT_FALSE(runner.RunTool(tool, folder.File("Work Dir"), false, false));
    EXPECT_TRUE(runner.StopRequested());
    EXPECT_TRUE(report.entries.empty()) << "a stopped tool reports no status";
    EXPECT_EQ(label, "Running tool: \n/bin/sh " + tool.parameters);
    EXPECT_FALSE(RunningToolWindow().IsOpen());
    // A later tool of a stopped run never starts.
    EXPECT_FALSE(
        runner.RunTool(Script("after", "touch started\n"), folder.File("Work Dir"), false, false));
    EXPECT_FALSE(FileExists(folder.File("Work Dir/started")));
}

TEST_F(ToolRunner, MessagesReachTheMainThreadInOrder) {
    // A line of any length without a line end is still one line; the messages come from the
    // worker but are handed over on this thread, in the order of the output.
    TToolEntry tool = Script("order", "i=0; while [ $i -lt 50 ]; do echo \"m.c:$i:1: warning: w\"; "
                                      "i=$((i+1)); done\nprintf 'z.c:9:1: warning: %01100d' 7\n");
    const std::thread::id main = std::this_thread::get_id();
    bool elsewhere = false;
    report.onTool = [&] { elsewhere = elsewhere || std::this_thread::get_id() != main; };
    EXPECT_TRUE(Run(tool));
    EXPECT_FALSE(elsewhere);
    ASSERT_EQ(report.entries.size(), 52U);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(report.entries[static_cast<std::size_t>(i)],
                  "2 m.c:" + std::to_string(i) + ":1 w");
    }
    EXPECT_EQ(report.entries[50].size(), std::string("2 z.c:9:1 ").size() + 511);
    EXPECT_EQ(report.entries[51], "External tool: order [/bin/sh]|Tool operation was successful");
}

TEST_F(ToolRunner, FailedRunsNameTheirStatus) {
    struct TRow {
        const char* name;
        TToolEntry tool;
        std::string entry;
    };
    TToolEntry unknownMacro = Script("fmt", "echo 'a b'\n");
    unknownMacro.msgHin = "$ERRMSG$ERRPTH";
    TToolEntry dos = Script("dos", "touch ran\n");
    dos.appTyp = 1;
    TToolEntry noFolder = Script("nofolder", "true\n");
    // A redirection file that cannot be opened has its own status; the tool never starts.
    TToolEntry noInput = Script("in", "touch ran\n");
    noInput.inpPth = "missing-input.txt";
    TToolEntry noOutput = Script("out", "touch ran\n");
    noOutput.outPth = "No Such Dir/out.txt";
    TToolEntry noErrorOutput = Script("err", "touch ran\n");
    noErrorOutput.errPth = "No Such Dir/err.txt";
    const TRow rows[] = {
        {"format_error", unknownMacro,
         "External tool: fmt [/bin/sh]|Error in output format, unknown macro"},
        {"dos_program", dos,
         "External tool: dos [/bin/sh]|Application not found or autodetection or application "
         "type not supported"},
        {"missing_input_file", noInput, "External tool: in [/bin/sh]|Error in input redirection"},
        {"output_in_a_missing_folder", noOutput,
         "External tool: out [/bin/sh]|Error in output redirection"},
        {"error_output_in_a_missing_folder", noErrorOutput,
         "External tool: err [/bin/sh]|Error in error output redirection"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        report.entries.clear();
        EXPECT_FALSE(Run(row.tool));
        ASSERT_FALSE(report.entries.empty());
        EXPECT_EQ(report.entries.back(), row.entry);
        EXPECT_TRUE(state.ToolFailed);
    }
    EXPECT_FALSE(FileExists(folder.File("Work Dir/ran")));
    // An existing program that cannot start in a missing folder: "Error in creating process",
    // also when the program is found in PATH.
    report.entries.clear();
    TToolRunner runner({}, report, state);
    EXPECT_FALSE(runner.RunTool(noFolder, folder.File("No Such Dir"), false, true));
    EXPECT_EQ(report.entries, std::vector<std::string>{
                                  "External tool: nofolder [/bin/sh]|Error in creating process"});
    EXPECT_EQ(state.ToolStatus, 8);
    report.entries.clear();
    noFolder.executable = "sh";
    EXPECT_FALSE(runner.RunTool(noFolder, folder.File("No Such Dir"), false, true));
    EXPECT_EQ(report.entries,
              std::vector<std::string>{"External tool: nofolder [sh]|Error in creating process"});
}

TEST_F(ToolRunner, AToolThatDoesNotWaitIsLeftRunning) {
    TToolEntry tool = Script("detached", "echo 'a.c:1:1: error: never parsed'\ntouch done\n");
    tool.appWai = false;
    TPollingWait wait;
    bool windowOpened = false;
    wait.idle = [&] { windowOpened = windowOpened || RunningToolWindow().IsOpen(); };
    TToolRunner runner({}, report, state);
    runner.wait = &wait;
    EXPECT_TRUE(runner.RunTool(tool, folder.File("Work Dir"), false, false));
    EXPECT_FALSE(windowOpened);
    EXPECT_TRUE(report.entries.empty()) << "no collection, no success entry";
}

// A make action longer than any old limit (255, 256, 511 characters) runs whole: a cut line
// would run another command. Its redirection files are the user's only.
TEST_F(ToolRunner, LongCommandLinesRunWholeWithPrivateRedirectionFiles) {
    folder.Write("Work Dir/arg.sh", "printf %s \"$1\" > arg\nstat -c %a \"$2\" > mode\n");
    const std::string argument = std::string(600, 'x') + "END";
    TToolRunner runner({}, report, state);
    EXPECT_TRUE(runner.RunMakeAction("/bin/sh \"" + folder.File("Work Dir/arg.sh") + "\" " +
                                         argument + " $REDOUT",
                                     "", folder.File("Work Dir")));
    EXPECT_EQ(ReadFileBytes(folder.File("Work Dir/arg")), argument);
    EXPECT_EQ(ReadFileBytes(folder.File("Work Dir/mode")), "600\n");
}

TEST_F(ToolRunner, MissingProgramsAndTheAllowList) {
    TToolRunContext context;
    TToolRunner runner(context, report, state);
    // A program that is not found is named; its line never reaches a shell, where ";", "`" or
    // "$(" would run more.
    struct TRow {
        const char* name;
        std::string action;
        std::string entry;
    };
    const TRow rows[] = {
        {"bare_name",
         "no-such-tool-of-ours x;touch made `touch made2` $$(touch made3) \"$(touch made4)\"",
         "External tool: Action: no-such-tool-of-ours [no-such-tool-of-ours]|Application not "
         "found or caused previous error(s): \"no-such-tool-of-ours\""},
        {"name_with_a_folder", "/no/such/cc -c a.c;touch made",
         "External tool: Action: /no/such/cc [/no/such/cc]|Application not found: "
         "\"/no/such/cc\""},
        {"name_with_an_extension", "no-such-cc.bin -c a.c",
         "External tool: Action: no-such-cc.bin [no-such-cc.bin]|Application not found: "
         "\"no-such-cc.bin\""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        report.entries.clear();
        EXPECT_FALSE(runner.RunMakeAction(row.action, "", folder.Path()));
        EXPECT_EQ(report.entries, std::vector<std::string>{row.entry});
    }
    for (const char* made : {"made", "made2", "made3", "made4"}) {
        EXPECT_FALSE(FileExists(folder.File(made))) << made;
    }

    // With an allow-list: a refused line runs nothing; an allowed one is never retried through
    // the shell, where ";" would run more.
    context.enabledToolMasks = std::vector<std::string>{"no-such-tool-of-ours #S#"};
    TToolRunner guarded(context, report, state);
    report.entries.clear();
    EXPECT_FALSE(guarded.RunMakeAction("touch made", "", folder.Path()));
    EXPECT_EQ(report.entries,
              std::vector<std::string>{"Internal make|Cannot process command because of the "
                                       "security restrictions! >touch made"});
    report.entries.clear();
    EXPECT_FALSE(guarded.RunMakeAction("no-such-tool-of-ours x;touch made", "", folder.Path()));
    EXPECT_FALSE(FileExists(folder.File("made")));
    EXPECT_EQ(report.entries, std::vector<std::string>{rows[0].entry});
    // An allowed script that may not be run itself is not run by its interpreter either.
    folder.Write("lint", "#!/bin/sh\ntouch \"" + folder.File("made") + "\"\n");
    const std::string script = "\"" + folder.File("lint") + "\"";
    context.enabledToolMasks = std::vector<std::string>{script};
    TToolRunner scriptGuarded(context, report, state);
    report.entries.clear();
    EXPECT_FALSE(scriptGuarded.RunMakeAction(script, "", folder.Path()));
    EXPECT_EQ(report.entries.size(), 1U);
    EXPECT_FALSE(FileExists(folder.File("made")));
}

// A script that may not be run itself runs through the interpreter of its "#!" line, with its
// arguments as a list; without the retry, or for any other file, the start fails.
TEST_F(ToolRunner, AScriptRunsThroughItsInterpreterWithItsArgumentsAsAList) {
    const std::string got = folder.File("got");
    struct TRow {
        const char* name;
        std::string firstLine;
        bool viaInterpreter;
        bool ran;
    };
    const TRow rows[] = {
        {"interpreter", "#!/bin/sh", true, true},
        {"interpreter_with_an_option", "#! /usr/bin/env sh ", true, true},
        {"no_retry_asked", "#!/bin/sh", false, false},
        {"relative_interpreter", "#!sh", true, false},
        {"no_first_line", "echo plain", true, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        RemoveFile(got);
        // Written without any execute bit.
        folder.Write("Work Dir/lint", row.firstLine + "\nprintf '%s|' \"$@\" > \"" + got + "\"\n");
        TToolEntry tool;
        tool.name = "lint";
        tool.executable = folder.File("Work Dir/lint");
        tool.parameters = "\"a;touch made\" $(touch made2)";
        tool.appWai = true;
        report.entries.clear();
        TToolRunner runner({}, report, state);
        EXPECT_EQ(runner.RunTool(tool, folder.File("Work Dir"), true, row.viaInterpreter), row.ran);
        if (row.ran) {
            EXPECT_EQ(ReadFileBytes(got), "a;touch made|$(touch|made2)|");
        } else {
            EXPECT_FALSE(FileExists(got));
            EXPECT_EQ(report.entries,
                      std::vector<std::string>{"External tool: lint [" + tool.executable +
                                               "]|Error in creating process"});
        }
    }
    EXPECT_FALSE(FileExists(folder.File("Work Dir/made")));
    EXPECT_FALSE(FileExists(folder.File("Work Dir/made2")));
}

// The working folder's process macros give one answer however the folder was typed: it ends in
// exactly one separator.
TEST_F(ToolRunner, TheWorkingFolderMacrosEndInOneSeparator) {
    folder.Write("Prj/placeholder", "");
    const std::string got = folder.File("got");
    TToolEntry tool = Script("parts", "printf '%s|' \"$@\" > \"" + got + "\"\n");
    tool.parameters += " \"$PRJDIR\" \"$PRJNAM\" \"$PRJEXT\" \"$PRJPTH\" \"$REDDIR\"";
    const std::string prj = folder.File("Prj");
    const std::string parts = prj + "/||" + "|" + prj + "/|" + prj + "/|";
    for (const std::string& typed : {prj, prj + "/", prj + "//"}) {
        SCOPED_TRACE(typed);
        TToolRunner runner({}, report, state);
        ASSERT_TRUE(runner.RunTool(tool, typed, true, false));
        EXPECT_EQ(ReadFileBytes(got), parts);
    }
    // The root keeps its one separator.
    TToolRunner runner({}, report, state);
    ASSERT_TRUE(runner.RunTool(tool, "//", true, false));
    EXPECT_EQ(ReadFileBytes(got), "/|||/|/|");
}

// A tool without a folder of its own runs in the makefile's folder while a make runs, else in the
// installation's; a configured tool of a make action runs in the makefile's folder, any other
// program in the make's.
TEST_F(ToolRunner, WhereToolsRunWithoutAFolderOfTheirOwn) {
    folder.Write("Work Dir/pwd.sh", "pwd -P > \"$1\"\n");
    folder.Write("Install/placeholder", "");
    folder.Write("Make Dir/placeholder", "");
    const std::string where = folder.File("where");
    const std::string script = "\"" + folder.File("Work Dir/pwd.sh") + "\" \"" + where + "\"";
    TToolEntry tool;
    tool.name = "pwd";
    tool.executable = "/bin/sh";
    tool.parameters = script;
    tool.appWai = true;
    TToolRunContext context;
    context.installRoot = folder.File("Install");
    context.tools = {tool};
    const auto ranIn = [&](const std::string& name) {
        return ReadFileBytes(where) ==
               std::filesystem::canonical(folder.File(name)).string() + "\n";
    };
    TToolRunner runner(context, report, state);
    ASSERT_TRUE(runner.RunTool(tool, "", true, false));
    EXPECT_TRUE(ranIn("Install"));

    state.InternalMakeRunning = true;
    state.MakefileDir = folder.File("Make Dir") + "/";
    ASSERT_TRUE(runner.RunTool(tool, "", true, false));
    EXPECT_TRUE(ranIn("Make Dir"));
    ASSERT_TRUE(runner.RunMakeAction("/bin/sh " + script, "", folder.File("Work Dir")));
    EXPECT_TRUE(ranIn("Make Dir"));
    ASSERT_TRUE(runner.RunMakeAction("/usr/bin/env sh " + script, "", folder.File("Work Dir")));
    EXPECT_TRUE(ranIn("Work Dir"));
}

// A make action runs with the patterns and exit-code setting of the configured tool whose
// program path, its macros expanded, names the action's program; a path whose macros cannot be
// expanded is passed over, and without a tool every output line is an error of its own.
TEST_F(ToolRunner, AMakeActionFindsAToolWrittenWithMacros) {
    folder.Write("Install/mycc.sh", "#!/bin/sh\necho 'a.c:3: boom'\nexit 1\n");
    std::filesystem::permissions(folder.File("Install/mycc.sh"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    MakeDirectories(folder.File("Make Dir"));
    MakeDirectories(folder.File("Work Dir"));
    const auto tool = [](const std::string& name, const std::string& program) {
        TToolEntry entry;
        entry.name = name;
        entry.executable = program;
        entry.appRed = true;
        entry.appWai = true;
        entry.msgErr = "$ERRPTH:$FIRROW: $ERRMSG";
        entry.nonZeroExitCode = TNonZeroExit::Ignore;
        return entry;
    };
    const std::string program = folder.File("Install/mycc.sh");
    struct TRow {
        const char* name;
        std::vector<TToolEntry> tools;
        std::vector<std::string> entries;
    };
    const std::vector<std::string> parsed = {"3 a.c:3:0 boom"};
    const TRow rows[] = {
        {"absolute", {tool("My CC", program)}, parsed},
        {"installation_macro", {tool("My CC", "$DIR_KS/mycc.sh")}, parsed},
        {"unexpandable_first",
         {tool("Broken", "$?PARAM(mycc.sh"), tool("My CC", "$DIR_KS/mycc.sh")},
         parsed},
        {"another_folder",
         {tool("My CC", "$DIR_KS/Bin/mycc.sh")},
         {"3 External tool: Action: " + program + " [" + program +
              "]:0:0 Tool returned the exit code: 1",
          "3 :0:0 a.c:3: boom"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TToolRunContext context;
        context.installRoot = folder.File("Install");
        context.tools = row.tools;
        TToolRunner runner(context, report, state);
        report.entries.clear();
        state.InternalMakeRunning = true;
        state.MakefileDir = folder.File("Make Dir") + "/";
        EXPECT_FALSE(runner.RunMakeAction("\"" + program + "\" x", "", folder.File("Work Dir")));
        state.InternalMakeRunning = false;
        EXPECT_EQ(report.entries, row.entries);
    }
}

// The group keeps at most 241 characters of the name and 256 in all, never cutting a character.
TEST(ToolRunGroupText, LongNamesAndPathsAreCut) {
    TToolEntry tool;
    tool.name = "cc";
    tool.executable = "/bin/sh";
    EXPECT_EQ(ToolRunGroup(tool), "External tool: cc [/bin/sh]");
    tool.name = std::string(300, 'n');
    tool.executable = "/p";
    EXPECT_EQ(ToolRunGroup(tool), "External tool: " + std::string(241, 'n'));
    tool.name = "cc";
    tool.executable = "/" + std::string(300, 'p');
    const std::string group = ToolRunGroup(tool);
    EXPECT_EQ(group.size(), 256U);
    EXPECT_EQ(group.substr(0, 20), "External tool: cc [/");
    tool.executable = "/" + std::string(235, 'p') + "\xC3\xA9";
    EXPECT_EQ(ToolRunGroup(tool).size(), 255U) << "the two-byte character is left out whole";
}

} // namespace
} // namespace ds
