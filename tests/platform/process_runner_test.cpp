/*
 * Runs real Unix tools such as sh, printf and sleep through RunProcess, which hands the output to
 * a callback line by line, and through TChildProcess, which is started from a TProcessStart and
 * then waited for, polled or stopped. The checks compare exit codes, lines and file contents, with
 * temporary folders as working directories. The stop test also reads /proc, so it needs Linux.
 */
#include "platform/process_runner.h"

#include "support/fake_clock.h"
#include "support/test_folder.h"

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Each line is copied into its own string, so the result does not depend on the buffer behind the
// view. If RunProcess throws, exitCode keeps its old value.
std::vector<std::string> RunLines(const std::vector<std::string>& arguments, std::string_view dir,
                                  int& exitCode) {
    std::vector<std::string> lines;
    exitCode = RunProcess(arguments, dir, [&](std::string_view line) {
                   lines.emplace_back(line);
               }).exitCode;
    return lines;
}

TEST(ProcessRunner, PassesArgumentsAsTheyAreWithoutAShell) {
    int exitCode = -1;
    // printf reuses its format for each operand, so four operands give four lines. A shell would
    // have removed the quotes and expanded $HOME and the star.
    const std::vector<std::string> lines =
        RunLines({"printf", "%s|\\n", "two words", "\"quoted\"", "$HOME", "*"}, "", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"two words|", "\"quoted\"|", "$HOME|", "*|"}));
}

TEST(ProcessRunner, MergesErrorOutputKeepsTheLastLineAndGivesTheExitCode) {
    test::TTestFolder folder;
    int exitCode = -1;
    // The carriage return before the newline must not show up in the line, and "last" must arrive
    // although no newline ends it.
    const std::vector<std::string> lines = RunLines(
        {"sh", "-c", "echo out; echo err >&2; printf 'dir %s\\r\\nlast' \"$(pwd)\"; exit 3"},
        folder.Path(), exitCode);
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"out", "err", "dir " + folder.Path(), "last"}));
}

TEST(ProcessRunner, RefusesWhatItCannotStart) {
    test::TTestFolder folder;
    struct TRow {
        std::string name;
        std::vector<std::string> arguments;
        std::string dir;
    };
    // The length 3 keeps the zero byte inside the string; built from the literal alone it would
    // end after "a".
    const std::vector<TRow> rows = {
        {"no_arguments", {}, ""},
        {"missing_program", {"no-such-program-of-this-test"}, ""},
        {"missing_folder", {"true"}, folder.File("missing")},
        {"zero_byte", {"echo", std::string("a\0b", 3)}, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW((void)RunProcess(row.arguments, row.dir, {}), std::runtime_error);
    }
}

TEST(ProcessRunner, ASinkThatThrowsStillReapsTheChild) {
    // The 100000 lines of two bytes exceed the usual 64 KiB of a Linux pipe, so the child can
    // still be writing when the sink throws on its first line.
    EXPECT_THROW((void)RunProcess({"sh", "-c", "yes | head -n 100000"}, "",
                                  [](std::string_view) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}

TEST(ChildProcess, RedirectsEachHandleToItsFileAndAddsEnvironment) {
    test::TTestFolder folder;
    folder.Write("in.txt", "from input\n");
    TProcessStart start;
    start.arguments = {"sh", "-c", "read line; echo \"$line $EXTRA\"; echo oops >&2; exit 4"};
    start.workDir = folder.Path();
    start.inputFile = folder.File("in.txt");
    start.outputFile = MakeUniqueFile(folder.Path(), "out");
    start.errorFile = MakeUniqueFile(folder.Path(), "err");
    start.environment = {"EXTRA=added"};
    EXPECT_TRUE(IsRegularFileWritableByOwnerOnly(start.outputFile));
    TChildProcess child = TChildProcess::Start(start);
    EXPECT_EQ(child.Wait(), 4);
    EXPECT_EQ(ReadFileBytes(start.outputFile), "from input added\n");
    EXPECT_EQ(ReadFileBytes(start.errorFile), "oops\n");

    // The same name for both: one file, in the order written.
    start.errorFile = start.outputFile;
    // The text of the first run must be gone: appending would give "from input added" twice.
    TChildProcess both = TChildProcess::Start(start);
    EXPECT_EQ(both.Wait(), 4);
    EXPECT_EQ(ReadFileBytes(start.outputFile), "from input added\noops\n");
}

TEST(ChildProcess, StopEndsTheToolAndWhatItStartedAfterTheGrace) {
    test::TTestFolder folder;
    test::TFakeClock clock;
    TProcessStart start;
    // Both ignore SIGTERM: only the SIGKILL after the grace ends them.
    start.arguments = {"sh", "-c",
                       "trap '' TERM; (trap '' TERM; exec sleep 1000) & echo $! > child; "
                       "echo started > ready; wait"};
    start.workDir = folder.Path();
    TChildProcess child = TChildProcess::Start(start);
    // The script writes "ready" last, so once it exists the signal is ignored and "child" holds
    // the pid. A shell that ends early fails the test instead of looping forever.
    while (!FileExists(folder.File("ready"))) {
        ASSERT_FALSE(child.Poll());
    }
    EXPECT_FALSE(child.Poll());
    // 128 + 9 = 137 is the shell's way to report an end by SIGKILL, which is signal 9.
    EXPECT_EQ(child.Stop(clock, 2000), 128 + 9);
    EXPECT_GE(clock.NowMs(), 2000);
    // echo ends the pid with a newline, which must not get into the path: "4711\n" gives
    // "/proc/4711/stat".
    const std::string pid = folder.Read("child");
    const std::string stat = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
    // SIGKILL was sent to the whole group; the kernel ends the grandchild a moment later.
    const auto alive = [&stat] {
        std::string state;
        try {
            state = ReadFileBytes(stat);
        } catch (const std::runtime_error&) {
            return false; // gone between the listing and the read
        }
        // The state letter follows the command name in parentheses, as in "4711 (sleep) Z". A
        // zombie (Z) or dead (X) process counts as ended, since its entry can stay until it is
        // reaped.
        return !state.empty() && state.find(") Z ") == std::string::npos &&
               state.find(") X ") == std::string::npos;
    };
    // The number of tries is bounded, so a grandchild that survives fails the check below instead
    // of hanging the test.
    for (int tries = 0; tries < 100000 && alive(); ++tries) {
    }
    EXPECT_FALSE(alive());
}

TEST(ChildProcess, RefusesAMissingProgramOrFolder) {
    TProcessStart start;
    start.arguments = {"no-such-program-of-ours"};
    EXPECT_THROW((void)TChildProcess::Start(start), std::runtime_error);
    start.arguments = {"true"};
    start.outputFile = "/no such folder/out";
    EXPECT_THROW((void)TChildProcess::Start(start), std::runtime_error);
}

} // namespace
} // namespace ds
