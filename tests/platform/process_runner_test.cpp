#include "platform/process_runner.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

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
    const std::vector<std::string> lines =
        RunLines({"printf", "%s|\\n", "two words", "\"quoted\"", "$HOME", "*"}, "", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"two words|", "\"quoted\"|", "$HOME|", "*|"}));
}

TEST(ProcessRunner, MergesErrorOutputKeepsTheLastLineAndGivesTheExitCode) {
    test::TTestFolder folder;
    int exitCode = -1;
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
    EXPECT_THROW((void)RunProcess({"sh", "-c", "yes | head -n 100000"}, "",
                                  [](std::string_view) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}

} // namespace
} // namespace ds
