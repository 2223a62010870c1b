/*
 * Pins the status record: its starting values, the duplicate rules of its name lists, the deletion
 * of temporary files when it is destroyed, and the global and current pointers. Three of the tests
 * work on records of their own from NewStatusRecord, which end with the scope that holds them. The
 * last test works on process-wide state, so it needs a start with no global record and must leave
 * none behind.
 */
#include "foundation/ks_sts.h"

#include "items/insp_list.h"
#include "platform/file_system.h"
#include "support/test_folder.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(KS_Sts, NewRecordHasItsDefaults) {
    const auto sts = NewStatusRecord();
    EXPECT_EQ(sts->OverwriteEvents, 3);
    EXPECT_FALSE(sts->GenerateISRs);
    EXPECT_EQ(sts->NodeIdCounter, 1);
    EXPECT_EQ(sts->ProgramCounter, 1);
    EXPECT_EQ(sts->NextDescrId, 4096);
    EXPECT_EQ(sts->TempDir, "%TEMP%");
    EXPECT_EQ(sts->CodeDir, "CODE\\");
    EXPECT_EQ(sts->DocDir, "DOC\\");
    EXPECT_EQ(sts->NumberFormats, (std::array<std::uint8_t, 4>{1, 0, 2, 0}));
    EXPECT_TRUE(sts->LoadReadOnlyState);
    EXPECT_FALSE(sts->LoadUserReadOnlyState);
    EXPECT_EQ(sts->RunningChangeScript, 0);
    EXPECT_EQ(sts->Project, nullptr);
    EXPECT_EQ(sts->ExternalProjectAge, -1);
    ASSERT_NE(sts->UndoQueue, nullptr);
    EXPECT_EQ(sts->UndoQueue->GetDepth(), 0);
    ASSERT_NE(sts->ErrorAdapter, nullptr);
    EXPECT_EQ(sts->ErrorReport().ErrorCount(), 0);
    ASSERT_NE(sts->GlobalItems, nullptr);
    EXPECT_EQ(sts->GlobalItems->Prefix(), "GlobalItem");
    EXPECT_NE(sts->MacroProcessor, nullptr);
}

TEST(KS_Sts, RegistriesSortAndKeepDuplicatesAsTheirKindSays) {
    const auto sts = NewStatusRecord();
    struct Row {
        const char* name;
        // A reference, so the adds below change the record itself and not a copy of the list.
        TEnglishStringList& list;
        int countAfterTwoAdds;
    };
    const Row rows[] = {
        {"symbols_keep_duplicates", sts->SymbolNames, 2},
        {"symbols_cs_differ_by_case", sts->SymbolNamesCS, 2},
        {"kssl_ignores_duplicates", sts->KsslModules, 1},
        {"temp_files_ignore_duplicates", sts->TempFiles, 1},
        {"signals_keep_duplicates", sts->SignalNames, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.list.Sorted());
        // The two spellings differ only in case. A count of 1 shows that the list ignores case and
        // drops the second one; a count of 2 shows that both were kept.
        row.list.Add("Name");
        row.list.Add("NAME");
        EXPECT_EQ(row.list.Count(), row.countAfterTwoAdds);
    }
    // The third duplicate rule: the add throws, and a name that differs only in case already
    // counts as a duplicate.
    sts->TypeFiles.Add("a.tps");
    EXPECT_THROW(sts->TypeFiles.Add("A.TPS"), std::runtime_error);
    EXPECT_FALSE(sts->ChangeScriptMessages.Sorted());
}

TEST(KS_Sts, FreeingDeletesTemporaryFiles) {
    test::TTestFolder folder;
    folder.Write("one.tmp", "1");
    folder.Write("two.tmp", "2");
    folder.Write("keep.txt", "k");
    {
        auto sts = NewStatusRecord();
        sts->TempFiles.Add(folder.File("one.tmp"));
        sts->TempFiles.Add(folder.File("two.tmp"));
        // No such file was ever written, so the clean-up has to get past a name it cannot delete.
        // The record ends at the closing brace, before the checks on the folder.
        sts->TempFiles.Add(folder.File("already gone.tmp"));
    }
    EXPECT_FALSE(FileExists(folder.File("one.tmp")));
    EXPECT_FALSE(FileExists(folder.File("two.tmp")));
    EXPECT_TRUE(FileExists(folder.File("keep.txt")));
}

TEST(KS_Sts, GlobalRecordIsCurrentUntilSwitched) {
    EXPECT_EQ(GlobalStatus(), nullptr);
    InitGlobalStatus();
    ASSERT_NE(GlobalStatus(), nullptr);
    EXPECT_EQ(CurrentStatus(), GlobalStatus());
    const auto project = NewStatusRecord();
    SetCurrentStatus(project.get());
    EXPECT_EQ(CurrentStatus(), project.get());
    // The project record dies at the end of the test, so the current pointer is moved off it
    // first. With the global record current again, DoneGlobalStatus has to clear both pointers.
    SetCurrentStatus(GlobalStatus());
    DoneGlobalStatus();
    EXPECT_EQ(GlobalStatus(), nullptr);
    EXPECT_EQ(CurrentStatus(), nullptr);
}

} // namespace
} // namespace ds
