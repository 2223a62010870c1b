#include "foundation/ks_sts.h"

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
}

TEST(KS_Sts, GlobalRecordIsCurrentUntilSwitched) {
    EXPECT_EQ(GlobalStatus(), nullptr);
    InitGlobalStatus();
    ASSERT_NE(GlobalStatus(), nullptr);
    EXPECT_EQ(CurrentStatus(), GlobalStatus());
    const auto project = NewStatusRecord();
    SetCurrentStatus(project.get());
    EXPECT_EQ(CurrentStatus(), project.get());
    SetCurrentStatus(GlobalStatus());
    DoneGlobalStatus();
    EXPECT_EQ(GlobalStatus(), nullptr);
    EXPECT_EQ(CurrentStatus(), nullptr);
}

} // namespace
} // namespace ds
