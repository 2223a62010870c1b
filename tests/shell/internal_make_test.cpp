#include "shell/internal_make.h"

#include "support/test_folder.h"

#include "foundation/i_error_report.h"

#include <gtest/gtest.h>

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
        {"unclosed_quote", "\"x.mak -A- all", "", false, "",
         "The makefile name has no closing double quote"},
        {"empty", "  ", "", false, "", "No makefile named"},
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

// A folder name that makes the command line longer than 255 characters: a line cut there lost
// its closing quote and ran no make, or the wrong one.
TEST(InternalMake, LongCommandLinesAreKeptWholeAndRun) {
    test::TTestFolder folder;
    const std::string dir = folder.File(std::string(120, 'L') + "/" + std::string(120, 'm'));
    folder.Write(dir.substr(folder.Path().size() + 1) + "/Long Name.mak",
                 "all:\n\t@echo made \"$(CURDIR)\"\n");
    const std::string line = MakeCommandLine(dir + "/Long Name.mak", false, "all");
    ASSERT_GT(line.size(), 255U);
    EXPECT_EQ(line, "\"" + dir + "/Long Name.mak\" -A- all");
    EXPECT_EQ(MakeCommandLine("x.mak", true, "build"), "\"x.mak\" -A+ build");

    TRecordingReport report;
    EXPECT_TRUE(RunInternalMake("", line, dir, report));
    EXPECT_EQ(report.entries,
              std::vector<std::string>{"Internal make|" + ToolFlags + "|made " + dir});
    EXPECT_EQ(report.deleted, std::vector<TMessageFlags>{mfTool});
}

TEST(InternalMake, FailuresBecomeErrorEntries) {
    test::TTestFolder folder;
    folder.Write("Code Dir/p.mak", "all:\n\t@echo compiling\n\t@exit 3\n");
    const std::string dir = folder.File("Code Dir");
    struct TRow {
        std::string name;
        std::string line;
        std::vector<std::string> entries;
    };
    const std::vector<TRow> rows = {
        // make's own closing complaint lies between; its wording is make's.
        {"make_fails",
         "\"p.mak\" -A- all",
         {"Tool - Internal make|" + ToolFlags + "|compiling",
          "Tool - Internal make|" + ErrorFlags +
              "|Error while making target all: make ended with exit code 2"}},
        {"missing_makefile",
         "\"none.mak\" -A- all",
         {"Tool - Internal make|" + ErrorFlags + "|Makefile not found: \"none.mak\""}},
        {"bad_command", "p.mak -Z all", {"Tool - Internal make|" + ErrorFlags + "|Uknown option"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TRecordingReport report;
        EXPECT_FALSE(RunInternalMake("Tool", row.line, dir, report));
        ASSERT_GE(report.entries.size(), row.entries.size());
        EXPECT_EQ(report.entries.front(), row.entries.front());
        EXPECT_EQ(report.entries.back(), row.entries.back());
    }
}

} // namespace
} // namespace ds
