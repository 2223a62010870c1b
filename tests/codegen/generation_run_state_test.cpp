/*
 * Checks that names and paths are matched without regard to case, and what entering a module file
 * does to the disk and to the pending list. Each row of the second test puts an old destination in
 * place, enters the module, then looks at the destination, the list and the temporary file. The
 * rows share one run state, so what a row leaves behind has to be reset.
 */
#include "codegen/generation_run_state.h"

#include "codegen/generation_run.h"

#include "platform/file_system.h"

#include "codegen/generation_stage_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class GenerationRunStateTest : public test::GenerationStageTest {};

TEST_F(GenerationRunStateTest, ModuleNamesAreSortedAndFolderPartsCutIgnoringCase) {
    std::vector<std::string> modules;
    for (const char* name : {"Tally", "lamp", "Cpu", "TALLY", "Lamp"}) {
        // The first spelling stays: "TALLY" meets "Tally" and "Lamp" meets "lamp", so five names
        // leave three. Ordering by character code would put "lamp" last.
        AddSorted(modules, name);
    }
    EXPECT_EQ(modules, (std::vector<std::string>{"Cpu", "lamp", "Tally"}));
    EXPECT_TRUE(ContainsText(modules, "LAMP"));
    EXPECT_EQ(NameWithoutExt("Code\\Sub\\Tally.c"), "Tally");
    // The base matches despite its different case, and the rest keeps its own spelling. A path
    // outside the base comes back whole.
    EXPECT_EQ(RelativeTo("/a/Prj/", "/A/prj/Code/Tally.c"), "Code/Tally.c");
    EXPECT_EQ(RelativeTo("/a/Prj/", "/a/Other/Tally.c"), "/a/Other/Tally.c");
}

TEST_F(GenerationRunStateTest, AModuleFileIsPendingBesideItsDestinationOrAnEmptyOneDecides) {
    struct TRow {
        const char* name;
        TModuleKind kind;
        int pendingKind;
        TLines lines;
        bool pending;  // entered in the pending-file list
        bool oldStays; // an existing destination is still there
    };
    const std::vector<TRow> rows = {
        {"shared_header", TModuleKind::Header, TPendingKind::SharedModule, {"int a;"}, true, true},
        {"empty_shared_header_deletes_the_old",
         TModuleKind::Header,
         TPendingKind::SharedModule,
         {},
         false,
         false},
        {"empty_main_header_leaves_the_old",
         TModuleKind::Header,
         TPendingKind::UserModule,
         {},
         false,
         true},
        {"empty_main_code_is_still_written",
         TModuleKind::Code,
         TPendingKind::UserModule,
         {},
         true,
         true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the size check below would also count entries of earlier rows.
        state.run.PendingFiles.clear();
        const std::string file =
            std::string("Shared.") + (row.kind == TModuleKind::Header ? "h" : "c");
        const std::string destination = Code(file);
        // Written anew for each row, because the empty shared header deletes Shared.h and the next
        // row needs it again.
        folder.Write("Code Dir/" + file, "old\n");
        state.EnterModuleFile(row.lines, row.kind, "Shared", row.pendingKind, "");
        EXPECT_EQ(FileExists(destination), row.oldStays);
        ASSERT_EQ(state.run.PendingFiles.size(), row.pending ? 1U : 0U);
        if (!row.pending) {
            continue;
        }
        const auto& [entry, kind] = state.run.PendingFiles.front();
        EXPECT_EQ(kind, row.pendingKind);
        const TPendingEntry split = SplitPendingEntry(entry);
        EXPECT_EQ(split.destination, destination);
        // Beside its destination, so that the commit replaces it by a rename on one disk.
        EXPECT_EQ(split.temp.substr(0, Code("").size()), Code(""));
        EXPECT_EQ(ReadFileBytes(split.temp).find("int a;") != std::string::npos,
                  !row.lines.empty());
        // Entering only prepares the temporary file; the destination keeps its old contents until
        // the commit.
        EXPECT_EQ(ReadFileBytes(destination), "old\n");
    }
}

} // namespace
} // namespace ds
