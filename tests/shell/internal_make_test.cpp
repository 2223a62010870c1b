#include "shell/internal_make.h"

#include "support/disk_fault_scope.h"
#include "support/test_folder.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps the group entries as "group|flags|text".
class TRecordingReport final : public IErrorReport {
public:
    std::vector<std::string> entries;
    std::vector<TMessageFlags> deleted;

    void AddKindMessage(TMessageKind, std::string_view, IErrorOwner*) override {}
    void AddOwnerMessage(TMessageFlags, std::string_view, IErrorOwner*) override {}
    void AddGroupMessage(TMessageFlags flags, std::string_view group,
                         std::string_view text) override {
        entries.push_back(std::string(group) + "|" + std::to_string(flags) + "|" +
                          std::string(text));
    }
    int DeleteMessages(TMessageFlags mask, std::string_view) override {
        deleted.push_back(mask);
        return StatusNone;
    }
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
    void ReportToolMessage(TToolRunState&) override {}
};

const std::string ToolFlags = std::to_string(mfMessage | mfTool);
const std::string ErrorFlags = std::to_string(mfError | mfTool);

TEST(InternalMake, ParsesTheCommandLine) {
    struct TRow {
        std::string name;
        std::string line;
        std::string makefile;
        bool autoDepend;
        std::string target;
        std::string error;
    };
    const std::vector<TRow> rows = {
        {"quoted_with_blanks", "\"a dir/x.mak\" -A- all", "a dir/x.mak", false, "all", ""},
        {"plus", "x.mak\t-a+  build  ", "x.mak", true, "build", ""},
        {"blank_after_option", "x.mak -A all", "x.mak", true, "all", ""},
        {"no_option_no_target", "x.mak", "x.mak", false, "", ""},
        {"no_option_target", "x.mak clean", "x.mak", false, "clean", ""},
        {"bad_option_syntax", "x.mak -Ax all", "", false, "", "Error in option, invalid syntax"},
        {"unknown_option", "x.mak -q all", "", false, "", "Uknown option"},
        // A quoted name runs to the closing quote, or to the end of the line without one.
        {"unclosed_quote", "\"x.mak -A- all ", "x.mak -A- all ", false, "", ""},
        // No name is a makefile that is not found.
        {"empty", "  ", "", false, "", ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.error.empty()) {
            try {
                (void)ParseMakeCommand(row.line);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), row.error);
            }
            continue;
        }
        const TMakeCommand command = ParseMakeCommand(row.line);
        EXPECT_EQ(command.makefile, row.makefile);
        EXPECT_EQ(command.autoDepend, row.autoDepend);
        EXPECT_EQ(command.target, row.target);
    }
}

// Runs no process: records each action, "touches" its target (the word after "-o") one second
// after the latest file time, and fails the actions listed.
class TScriptedRunner final : public IMakeActionRunner {
public:
    explicit TScriptedRunner(const test::TTestFolder& folder) : m_folder(folder) {}
    bool RunMakeAction(std::string_view action, std::string_view defaultFile,
                       std::string_view) override {
        actions.emplace_back(action);
        files.emplace_back(defaultFile);
        makefileDirs.push_back(state != nullptr ? state->MakefileDir : "(none)");
        const bool fails =
            std::find(failing.begin(), failing.end(), std::string(action)) != failing.end();
        if (fails && !failingWrite) {
            return false;
        }
        const std::size_t out = action.find("-o ");
        if (out != std::string_view::npos) {
            const std::string target(action.substr(out + 3));
            m_folder.Write("Code Dir/" + target, fails ? "half" : "made");
            SetFileModTimeNs(m_folder.File("Code Dir/" + target), now += Second);
        }
        if (fails) {
            return false;
        }
        if (stopAfter != 0 && actions.size() >= stopAfter) {
            stop = true;
        }
        return true;
    }
    [[nodiscard]] bool StopRequested() const override { return stop; }

    static constexpr std::int64_t Second = 1'000'000'000;
    std::vector<std::string> actions;
    std::vector<std::string> files;
    std::vector<std::string> failing;
    // The failing actions write part of their target first, as a tool that dies midway.
    bool failingWrite = false;
    // The run state watched: its makefile folder when each action ran.
    const TToolRunState* state = nullptr;
    std::vector<std::string> makefileDirs;
    std::int64_t now = 100 * Second;
    std::size_t stopAfter = 0;
    bool stop = false;

private:
    const test::TTestFolder& m_folder;
};

class InternalMakeRun : public ::testing::Test {
protected:
    // A file below "Code Dir" with its time in seconds.
    void Write(const std::string& name, const std::string& text, std::int64_t seconds) {
        folder.Write("Code Dir/" + name, text);
        SetFileModTimeNs(folder.File("Code Dir/" + name), seconds * TScriptedRunner::Second);
    }
    bool Make(const std::string& line) {
        TInternalMakeSetup setup;
        setup.runner = &runner;
        setup.includes = TMakeIncludeRule{"#include \"#M#.h\"", "h"};
        setup.includeCache = &cache;
        setup.state = &state;
        return RunInternalMake("", line, folder.File("Code Dir"), report, setup);
    }
    [[nodiscard]] std::string Last() const {
        return report.entries.empty() ? std::string() : report.entries.back();
    }

    test::TTestFolder folder;
    TRecordingReport report;
    TScriptedRunner runner{folder};
    TIncludeCache cache;
    TToolRunState state;
};

constexpr const char* SampleMakefile = "CC=gcc\n"
                                       "OBJECTS=a.o b.o\n"
                                       "all: p.elf\n"
                                       "\n"
                                       "p.elf: $(OBJECTS)\n"
                                       "\t$(CC) -o p.elf\n"
                                       "# a comment between rules\n"
                                       "a.o: a.c\n"
                                       "\t$(CC) -c a.c -o a.o\n"
                                       "b.o: b.c\n"
                                       "\t~$(CC) -c b.c -o b.o\n"
                                       "\t$(CC) -c b.c -o b.o\n";

TEST_F(InternalMakeRun, BuildsOutOfDateTargetsInDependencyOrder) {
    Write("p.mak", SampleMakefile, 1);
    Write("a.c", "#include \"a.h\"\n", 10);
    Write("a.h", "", 10);
    Write("b.c", "", 10);
    ASSERT_TRUE(Make("\"p.mak\" -A- all"));
    EXPECT_EQ(runner.actions,
              (std::vector<std::string>{"gcc -c a.c -o a.o", "gcc -c b.c -o b.o", "gcc -o p.elf"}));
    EXPECT_EQ(runner.files[0], folder.File("Code Dir/a.c"));
    EXPECT_EQ(runner.files[2], "");
    // The action marked "~" is neither run nor counted.
    EXPECT_EQ(Last(), "Internal make|" + ToolFlags +
                          "|Internal make successfuly complete the \"all\" target. Total: 3 "
                          "operations processed.");

    // Nothing changed: nothing to do, and no target named means the first one ("CC" is made:
    // a file "CC" is missing, and a macro has no actions).
    runner.actions.clear();
    ASSERT_TRUE(Make("\"p.mak\" -A- all"));
    EXPECT_TRUE(runner.actions.empty());
    EXPECT_FALSE(Make("p.mak"));
    EXPECT_EQ(Last(),
              "Internal make|" + ErrorFlags + "|Error while making target No actions defined");

    // A header changed: rebuilt only with the include check on.
    SetFileModTimeNs(folder.File("Code Dir/a.h"), 500 * TScriptedRunner::Second);
    ASSERT_TRUE(Make("\"p.mak\" -A- all"));
    EXPECT_TRUE(runner.actions.empty());
    ASSERT_TRUE(Make("\"p.mak\" -A+ all"));
    EXPECT_EQ(runner.actions, (std::vector<std::string>{"gcc -c a.c -o a.o", "gcc -o p.elf"}));

    // Equal times rebuild.
    runner.actions.clear();
    SetFileModTimeNs(folder.File("Code Dir/b.c"), *FileModTimeNs(folder.File("Code Dir/b.o")));
    ASSERT_TRUE(Make("\"p.mak\" -A- all"));
    EXPECT_EQ(runner.actions, (std::vector<std::string>{"gcc -c b.c -o b.o", "gcc -o p.elf"}));
}

// A macro entry is no file to bring up to date: made as a target (the first entry, no target
// named) it has no actions, whether or not a file of its name lies in the make folder.
TEST_F(InternalMakeRun, AMacroIsNeverAnUpToDateTarget) {
    Write("p.mak", "CC=xcc\nall:\n\t$(CC) -o p.elf\n", 1);
    for (const char* name : {"no_file", "file_of_its_name", "file_newer_than_its_value"}) {
        SCOPED_TRACE(name);
        if (std::string_view(name) != "no_file") {
            Write("CC", "", std::string_view(name) == "file_of_its_name" ? 5 : 50);
            Write("xcc", "", 10);
        }
        EXPECT_FALSE(Make("p.mak"));
        EXPECT_EQ(Last(),
                  "Internal make|" + ErrorFlags + "|Error while making target No actions defined");
        EXPECT_TRUE(runner.actions.empty());
    }
}

TEST_F(InternalMakeRun, ImplicitRulesMakeDependenciesWithTheirActions) {
    Write("p.mak", ".c.o:\n\tcc -c $< -o $*.o\nall: x.o\n\techo done\n", 1);
    Write("x.c", "", 10);
    ASSERT_TRUE(Make("p.mak all"));
    EXPECT_EQ(runner.actions, (std::vector<std::string>{"cc -c x.c -o x.o", "echo done"}));
}

TEST_F(InternalMakeRun, ReportsEachErrorOnce) {
    struct TRow {
        const char* name;
        std::string makefile;
        const char* line;
        std::string entry;
    };
    const std::string longAction(std::size_t{1} << 20, 'a');
    const TRow rows[] = {
        {"action_line_past_its_bound", "all:\n\t" + longAction + "\n", "p.mak",
         "Error in makefile - line 2: the line is longer than 1048576 bytes"},
        {"joined_line_past_its_bound",
         "all:\n\techo " + longAction.substr(0, 600000) + "\\\n" + longAction.substr(0, 600000) +
             "\n",
         "p.mak", "Error in makefile - line 3: the line is longer than 1048576 bytes"},
        {"cycle", "all: a\na: b\n\tx -o a\nb: a\n\tx -o b\n", "p.mak all",
         "Error while making target a: circular dependency a -> b -> a"},
        {"undefined_in_macro", "A=$(B)x\nB=1\nall:\n\techo\n", "p.mak",
         "Error in makefile: Error during macro expansion in: $(B)x"},
        {"self_macro", "A=$$(A)\nall:\n\techo $(A)\n", "p.mak all",
         "Error in makefile: Wrong macro in command in target all"},
        {"redefined", "A=1\nA=2\nall:\n\techo\n", "p.mak", "Error in makefile: Macro redefined: A"},
        {"source_in_explicit_rule", "all: a.c\n\tcc $<\n", "p.mak",
         "Error in makefile: Wrong macro in command in target all"},
        {"parse_error", "all: a\n\techo\n\x01\n", "p.mak",
         "Error in makefile - line 3: Unexpected begin of line"},
        {"no_target", "\n# only a comment\n", "p.mak", "Error in makefile: No target"},
        {"unknown_target", "all:\n\techo\n", "p.mak clean",
         "Target \"clean\" not found in makefile"},
        {"unknown_option", "all:\n", "p.mak -x", "Uknown option"},
        {"missing_makefile", "", "none.mak all", "Makefile not found: \"none.mak\""},
        {"no_makefile_named", "", "  ", "Makefile not found: \"\""},
        {"unclosed_quote", "", "\"none.mak all", "Makefile not found: \"none.mak all\""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        report.entries.clear();
        Write("p.mak", row.makefile, 1);
        EXPECT_FALSE(Make(row.line));
        EXPECT_EQ(report.entries,
                  std::vector<std::string>{"Internal make|" + ErrorFlags + "|" + row.entry});
    }
    EXPECT_TRUE(runner.actions.empty());
}

// A makefile of 1 MB whose one definition names a macro of a million characters 2000 times: the
// expansion stops at its bound of 1 MiB with one entry, which quotes a few hundred characters of
// the definition, not all of it.
TEST_F(InternalMakeRun, AnExpansionPastItsBoundEndsTheMakeAtOnce) {
    std::string makefile = "S=" + std::string(1'000'000, 'a') + "\nY=";
    for (int i = 0; i < 2000; ++i) {
        makefile += "$(S)";
    }
    makefile += "\nall: $(Y)\n\techo\n";
    Write("p.mak", makefile, 1);
    EXPECT_FALSE(Make("p.mak all"));
    ASSERT_EQ(report.entries.size(), 1u);
    const std::string start =
        "Internal make|" + ErrorFlags + "|Error in makefile: Error during macro expansion in: ";
    EXPECT_EQ(report.entries[0].rfind(start + "$(S)$(S)", 0), 0u);
    EXPECT_EQ(report.entries[0].size(), start.size() + MessageExcerptLength + 3);
    EXPECT_TRUE(runner.actions.empty());
}

// Targets made inside each other and headers included inside each other are walked 256 levels
// deep at most: a deeper chain ends the make with one message, whatever the stack.
TEST_F(InternalMakeRun, ChainsDeeperThan256LevelsEndTheMake) {
    const auto chain = [](int rules) {
        std::string text;
        for (int i = 0; i < rules; ++i) {
            const std::string name = "t" + std::to_string(i);
            // Kept but never run: nothing is written.
            text += name + (i + 1 < rules ? ": t" + std::to_string(i + 1) : ":") + "\n\t~x -o " +
                    name + "\n";
        }
        return text;
    };
    const std::string tooDeep = "Internal make|" + ErrorFlags + "|Make: too deep dependency chain";
    Write("p.mak", chain(256), 1);
    EXPECT_TRUE(Make("p.mak"));
    report.entries.clear();
    Write("p.mak", chain(257), 1);
    EXPECT_FALSE(Make("p.mak"));
    EXPECT_EQ(report.entries, std::vector<std::string>{tooDeep});
    EXPECT_TRUE(runner.actions.empty());

    // Each header includes the next.
    Write("p.mak", "a.o: a.c\n\tx -o a.o\n", 1);
    Write("a.o", "", 100);
    Write("a.c", "#include \"h0.h\"\n", 10);
    for (int i = 0; i < 300; ++i) {
        const std::string header = folder.File("Code Dir/h" + std::to_string(i) + ".h");
        WriteFileAtomic(header, "#include \"h" + std::to_string(i + 1) + ".h\"\n",
                        TDurability::Unflushed);
        SetFileModTimeNs(header, 10 * TScriptedRunner::Second);
    }
    report.entries.clear();
    EXPECT_FALSE(Make("p.mak -A+ a.o"));
    EXPECT_EQ(report.entries, std::vector<std::string>{tooDeep});
    // Cut short, the chain is followed again by the next run of the same project.
    Write("h200.h", "", 10);
    EXPECT_TRUE(Make("p.mak -A+ a.o"));
    EXPECT_TRUE(runner.actions.empty());
    Write("h150.h", "", 500);
    EXPECT_TRUE(Make("p.mak -A+ a.o"));
    EXPECT_EQ(runner.actions, std::vector<std::string>{"x -o a.o"});
}

TEST_F(InternalMakeRun, AFailedOrStoppedActionEndsTheMake) {
    Write("p.mak", "all: a b\na:\n\tbad -o a\nb:\n\tgood -o b\n", 1);
    runner.failing = {"bad -o a"};
    report.entries.clear();
    EXPECT_FALSE(Make("p.mak all"));
    // The runner reported the failure itself.
    EXPECT_TRUE(report.entries.empty());
    EXPECT_EQ(runner.actions, std::vector<std::string>{"bad -o a"});

    runner.failing.clear();
    runner.actions.clear();
    runner.stopAfter = 1;
    EXPECT_FALSE(Make("p.mak all"));
    EXPECT_EQ(runner.actions, std::vector<std::string>{"bad -o a"});
    EXPECT_EQ(Last(), "Internal make|" + ErrorFlags + "|Internal make terminated by user");
}

// A target that its failing or stopped action wrote is cut short: it is deleted, else its new
// time would pass it for up to date in the next make. A target the action did not write stays,
// and one that cannot be deleted is dated back so that the next make rebuilds it.
TEST_F(InternalMakeRun, WhatAFailedActionWroteIsMadeAgainByTheNextMake) {
    Write("p.mak", "all: p.elf\np.elf: a.o\n\tld -o p.elf\na.o: a.c\n\tcc -o a.o\n", 1);
    Write("a.c", "", 10);
    runner.failing = {"ld -o p.elf"};
    runner.failingWrite = true;
    EXPECT_FALSE(Make("p.mak all"));
    EXPECT_FALSE(FileExists(folder.File("Code Dir/p.elf")));
    EXPECT_EQ(folder.Read("Code Dir/a.o"), "made");

    runner.failing.clear();
    runner.actions.clear();
    ASSERT_TRUE(Make("p.mak all"));
    EXPECT_EQ(runner.actions, std::vector<std::string>{"ld -o p.elf"});
    EXPECT_EQ(folder.Read("Code Dir/p.elf"), "made");

    // Out of date again, but the failing action leaves the old target as it was.
    Write("a.c", "", 500);
    runner.failing = {"cc -o a.o"};
    runner.failingWrite = false;
    EXPECT_FALSE(Make("p.mak all"));
    EXPECT_EQ(folder.Read("Code Dir/a.o"), "made");

    // Failed while it wrote, with the deletion refused: dated back, made again.
    runner.failing = {"cc -o a.o"};
    runner.failingWrite = true;
    {
        const test::TDiskFaultScope faults(test::FailingDisk(DiskCallBit(TDiskCall::Remove)));
        EXPECT_FALSE(Make("p.mak all"));
    }
    EXPECT_EQ(folder.Read("Code Dir/a.o"), "half");
    runner.failing.clear();
    runner.actions.clear();
    ASSERT_TRUE(Make("p.mak all"));
    EXPECT_EQ(runner.actions, (std::vector<std::string>{"cc -o a.o", "ld -o p.elf"}));
    EXPECT_EQ(folder.Read("Code Dir/a.o"), "made");
}

// The actions see the makefile's folder (here not the make's own) in the run state while the make
// runs; it is forgotten however the make ends.
TEST_F(InternalMakeRun, TheMakefilesFolderIsKnownWhileTheMakeRuns) {
    folder.Write("Make Files/p.mak", "all: a b\na:\n\tfirst -o a\nb:\n\tsecond -o b\n");
    const std::string line = "\"" + folder.File("Make Files/p.mak") + "\" all";
    const std::string dir = folder.File("Make Files") + "/";
    runner.state = &state;
    ASSERT_TRUE(Make(line));
    EXPECT_EQ(runner.makefileDirs, (std::vector<std::string>{dir, dir}));
    EXPECT_EQ(state.MakefileDir, "");

    runner.makefileDirs.clear();
    (void)RemoveFile(folder.File("Code Dir/a"));
    runner.failing = {"first -o a"};
    EXPECT_FALSE(Make(line));
    EXPECT_EQ(runner.makefileDirs, std::vector<std::string>{dir});
    EXPECT_EQ(state.MakefileDir, "");
}

} // namespace
} // namespace ds
