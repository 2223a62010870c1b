/*
 * Checks how reports from scripts, owners, files and external tools become groups and entries of
 * an error list. The fixtures join a status record and a list through one adapter: a test sets
 * state in the record, reports through the adapter and reads the list. Tool messages take their
 * own path, since Report stores them in status.ToolRun and ReportToolMessage, which has no
 * arguments, picks them up there and resets the severity. A new error group goes to the front,
 * which is why Group(0) is often the latest one.
 */
#include "projectui/error_adapter.h"

#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "projectui/error_list.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Name and component flag are fixed at construction. The status image is ignored because these
// tests look at the list alone.
class TFakeOwner final : public IErrorOwner {
public:
    TFakeOwner(std::string name, bool component)
        : m_name(std::move(name)), m_component(component) {}
    std::string ErrorOwnerName() const override { return m_name; }
    bool ErrorOwnerIsComponent() const override { return m_component; }
    bool ErrorOwnerEnabled() const override { return true; }
    void SetErrorStatusImage(int) override {}

private:
    std::string m_name;
    bool m_component;
};

// The adapter is built from the status and the list, so both are declared before it and outlive
// it.
struct TAdapterFixture : ::testing::Test {
    TKS_Sts status;
    TErrorList list;
    TErrorAdapter adapter{status, list};

    // Uses at(), so a wrong index throws and fails the test instead of reading past the end.
    const TErrorGroup& Group(std::size_t i) const { return *list.Groups().at(i); }
};

TEST(ErrorAdapterFlags, KindFlagIsOneShiftedByKind) {
    EXPECT_EQ(KindFlag(TMessageKind::mkError), 0x01u);
    EXPECT_EQ(KindFlag(TMessageKind::mkInternal), 0x20u);
    EXPECT_EQ(KindFlag(TMessageKind::mkTool), 0x400u);
    EXPECT_EQ(KindFlag(TMessageKind::mkTestScript2), 0x8000u);
    EXPECT_EQ(KindFlag(TMessageKind::mkAppendGroup), 0x20000u);
    // 0x400 is the tool bit, joined here by 8 for a hint, 4 for a warning or 1 for an error.
    // Severities 3 and 4 share their flags and differ only in the entry's text. Severity 0 gives
    // the internal kind, 0x20, without the tool bit.
    EXPECT_EQ(ToolSeverityFlags(1), 0x408u);
    EXPECT_EQ(ToolSeverityFlags(2), 0x404u);
    EXPECT_EQ(ToolSeverityFlags(3), 0x401u);
    EXPECT_EQ(ToolSeverityFlags(4), 0x401u);
    EXPECT_EQ(ToolSeverityFlags(0), 0x20u);
}

TEST_F(TAdapterFixture, KindMessageTakesScriptClassOfComponents) {
    struct Row {
        const char* name;
        std::uint8_t phase;
        bool component;
        int scriptClass;
    };
    // Phases 1 to 3 select a script class, while 0 and 4 select none. An owner that is no
    // component gets none even in phase 1.
    const Row rows[] = {
        {"change_script", 1, true, ScriptClassChange}, {"test_script", 2, true, ScriptClassTest},
        {"second_test", 3, true, ScriptClassTest2},    {"cached_run", 4, true, ScriptClassNone},
        {"no_script", 0, true, ScriptClassNone},       {"module_owner", 1, false, ScriptClassNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        status.RunningChangeScript = row.phase;
        TFakeOwner owner(row.name, row.component);
        adapter.AddKindMessage(TMessageKind::mkError, "e", &owner);
        // Each row brings a new owner name and so a new error group, which lands in front of the
        // earlier ones.
        const TErrorGroup& g = Group(0);
        EXPECT_EQ(g.text, row.name);
        EXPECT_EQ(g.entries.at(0).scriptClass, row.scriptClass);
    }
    // The phase is set again on purpose: without an owner there is no component, so the class
    // stays none and the entry goes to a group of fixed name.
    status.RunningChangeScript = 1;
    adapter.AddKindMessage(TMessageKind::mkError, "no owner", nullptr);
    EXPECT_EQ(Group(0).text, "Dadarev Studio");
    EXPECT_EQ(Group(0).entries.at(0).scriptClass, ScriptClassNone);
}

TEST_F(TAdapterFixture, KindAboveSeventeenIsRefused) {
    // 17, mkAppendGroup, is the highest kind. The refusal comes before anything is listed, so the
    // list stays empty.
    EXPECT_THROW(adapter.AddKindMessage(static_cast<TMessageKind>(18), "x", nullptr),
                 std::out_of_range);
    EXPECT_TRUE(list.Groups().empty());
}

TEST_F(TAdapterFixture, OwnerAndGroupMessages) {
    TFakeOwner owner("Bit1", true);
    status.RunningChangeScript = 1;
    adapter.AddOwnerMessage(mfWarning, "w", &owner);
    adapter.AddOwnerMessage(mfHint, "h", nullptr);
    adapter.AddGroupMessage(0x401, "Config.CNF", "bad");
    adapter.AddFileMessage(mfError, "Beans\\X.bean", 12, "broken");
    EXPECT_EQ(adapter.ErrorCount(), 2);
    EXPECT_EQ(adapter.WarningCount(), 1);
    EXPECT_EQ(adapter.HintCount(), 1);
    std::vector<std::string> lines;
    list.CopyLines(lines);
    // Error groups stand in front with the newest first; the warning and hint groups follow in
    // order of arrival.
    EXPECT_EQ(lines, (std::vector<std::string>{"+Beans\\X.bean", "  +ERROR: at line 12: broken",
                                               "+Config.CNF", "  +ERROR: bad", "+Bit1",
                                               "  +Warning: w", "+Dadarev Studio", "  +Hint: h"}));
    // Group 2 is that of "Bit1". Although a change script is running and the owner is a component,
    // AddOwnerMessage records no script class, unlike AddKindMessage.
    EXPECT_EQ(Group(2).entries.at(0).scriptClass, ScriptClassNone);
}

TEST(ErrorAdapterRecord, ProjectRecordsShareTheGlobalList) {
    // The global record must exist first: a record created while it exists shares its list.
    InitGlobalStatus();
    auto project = NewStatusRecord();
    project->ErrorReport().AddGroupMessage(mfError, "P", "e");
    EXPECT_EQ(GlobalStatus()->ErrorReport().ErrorCount(), 1);
    EXPECT_EQ(&project->ErrorAdapter->List(), &GlobalStatus()->ErrorAdapter->List());
    DoneGlobalStatus();
    EXPECT_EQ(project->ErrorReport().ErrorCount(), 1) << "the list outlives the global record";
    project.reset();
    // With the global record and the project gone, a new record starts with an empty list of its
    // own.
    const auto alone = NewStatusRecord();
    EXPECT_EQ(alone->ErrorReport().ErrorCount(), 0);
}

struct TToolFixture : TAdapterFixture {
    // Line and column are narrowed to 16 bits, so values up to 65535 arrive unchanged and larger
    // ones would wrap.
    void Report(std::uint8_t severity, std::string file, unsigned line, unsigned column,
                std::string message) {
        TToolRunState& t = status.ToolRun;
        t.MsgSeverity = severity;
        t.MsgFile = std::move(file);
        t.MsgLine = static_cast<std::uint16_t>(line);
        t.MsgColumn = static_cast<std::uint16_t>(column);
        t.MsgText = std::move(message);
        adapter.ReportToolMessage();
    }
    std::string LastText() const { return list.Groups().back()->entries.back().text; }

    void SetUp() override {
        status.ToolRun.CollectToolMessages = true;
        status.ToolRun.ToolName = "gcc";
        status.ToolRun.ToolGroup = "External tool: gcc";
        status.ToolRun.ToolWorkDir = folder.Path();
        // The file has to exist: a relative name becomes a full path only when the file is found
        // under ToolWorkDir, and "gone.c" below keeps its name.
        folder.Write("src/main.c", "int main;\n");
    }
    test::TTestFolder folder;
};

TEST_F(TToolFixture, FormatsToolMessages) {
    struct Row {
        const char* name;
        std::uint8_t severity;
        std::string file;
        unsigned line, column;
        std::string message;
        std::string group;
        std::string text;
    };
    const std::string full = folder.File("src/main.c");
    const std::vector<Row> rows = {
        {"line_and_column", 2, "src/main.c", 12, 5, "Unused x", full,
         "Warning: at line 12 column 5:unused x [from tool: gcc]"},
        {"no_column_blank_kept", 3, "src/main.c", 3, 0, " oops", full,
         "ERROR: at line 3: oops [from tool: gcc]"},
        {"fatal", 4, "src/main.c", 1, 0, "Stop", full,
         "ERROR: at line 1:stop [from tool: gcc] - FATAL ERROR"},
        {"no_line_plain_text", 4, "src/main.c", 0, 0, "Done", full, "ERROR: Done"},
        {"missing_file_unchanged", 1, "gone.c", 7, 0, "x", "gone.c",
         "Hint: at line 7:x [from tool: gcc]"},
        {"no_file_default_group", 2, "", 9, 0, "Text", "External tool: gcc", "Warning: Text"},
        {"absolute_file", 2, full, 8, 0, "abs", full, "Warning: at line 8:abs [from tool: gcc]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Report(row.severity, row.file, row.line, row.column, row.message);
        const auto& groups = list.Groups();
        // Several rows share one file and error groups move to the front, so the entry is searched
        // for in the whole list rather than at a fixed place.
        bool found = false;
        for (const auto& g : groups) {
            for (const auto& e : g->entries) {
                found = found || (g->text == row.group && e.text == row.text);
            }
        }
        EXPECT_TRUE(found);
        // Severity 0 marks the message as consumed.
        EXPECT_EQ(status.ToolRun.MsgSeverity, 0);
    }
    EXPECT_TRUE(status.ToolRun.ToolReported);
    EXPECT_TRUE(status.ToolRun.ToolFailed);
    EXPECT_EQ(Group(0).key, ToolGroupKey);
}

TEST_F(TToolFixture, RelativeFileWithoutWorkDirKeepsItsName) {
    // A file that exists in the folder the tests run in must not be found there.
    std::string present;
    for (const TDirEntry& e : ListDirectory(AbsolutePath("."))) {
        if (!e.isDirectory) {
            present = e.name;
            break;
        }
    }
    if (present.empty()) {
        // Without such a file a wrong lookup in the current folder could not show itself.
        GTEST_SKIP() << "the current folder holds no file";
    }
    // SetUp has set a work folder; emptied, it leaves the relative name with no base.
    status.ToolRun.ToolWorkDir.clear();
    Report(2, present, 1, 0, "x");
    EXPECT_EQ(Group(0).text, present);
}

TEST_F(TToolFixture, DefaultFileAndSkippedMessages) {
    status.ToolRun.ToolDefaultFile = "makefile";
    // A message without a file goes to ToolDefaultFile when one is set, ahead of ToolGroup. A
    // warning does not mark the tool as failed.
    Report(2, "", 4, 0, "W");
    EXPECT_EQ(Group(0).text, "makefile");
    EXPECT_FALSE(status.ToolRun.ToolFailed);
    // This and the next two reports add nothing, for an empty text, severity 0 and collection
    // switched off in turn.
    Report(2, "a.c", 4, 0, "");
    Report(0, "a.c", 4, 0, "never");
    status.ToolRun.CollectToolMessages = false;
    Report(3, "a.c", 4, 0, "not collected");
    EXPECT_EQ(list.Groups().size(), 1u);
    // The last report was not collected, yet its severity was reset.
    EXPECT_EQ(status.ToolRun.MsgSeverity, 0);
}

TEST_F(TToolFixture, StopsAfterMoreThan512CountedEntries) {
    for (int i = 0; i < 512; ++i) {
        adapter.AddGroupMessage(mfWarning, "G", std::to_string(i));
    }
    adapter.AddGroupMessage(mfMessage, "G", "plain messages do not count");
    // The count stands at 512, which is not yet above the limit, so this report is accepted;
    // reaching 513 then switches collection off.
    Report(2, "a.c", 1, 0, "number 513");
    EXPECT_EQ(adapter.WarningCount(), 513) << "the report reaching 513 is still listed";
    EXPECT_FALSE(status.ToolRun.CollectToolMessages);
    Report(2, "a.c", 2, 0, "number 514");
    EXPECT_EQ(adapter.WarningCount(), 513);
}

} // namespace
} // namespace ds
