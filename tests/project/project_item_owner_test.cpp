#include "project/project_item_owner.h"

#include "project/project_test_support.h"

#include "project/bean.h"
#include "support/recording_project_windows.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class ProjectItemOwnerTest : public ::testing::Test {
protected:
    ProjectItemOwnerTest() { SetItemOwner(&owner); }
    ~ProjectItemOwnerTest() override { SetItemOwner(nullptr); }

    test::TProjectEnv env;
    test::TTestProject project;
    TProjectItemOwner owner;
};

// The bean's lists of linked items follow its item tree, and a group's table opens for the
// bean that owns the group.
TEST_F(ProjectItemOwnerTest, AnswersForTheBeanThatOwnsTheList) {
    auto* tally = dynamic_cast<TBean*>(project.AddBean("PulseTally", "", false, false, false));
    ASSERT_NE(tally, nullptr);
    TInspList* const properties = tally->PropertyList();
    TInspItem* const notifier = properties->FindItemBySymbol("Notifier");
    ASSERT_NE(notifier, nullptr);
    ASSERT_EQ(tally->InheritItems(), std::vector<TInspItem*>{notifier});

    // A list without a bean is left alone; a bean's list gathers its link items anew.
    TInspList loose(&project.Status());
    owner.CollectLinkItems(loose);
    owner.CollectLinkItems(*properties);
    EXPECT_EQ(tally->InheritItems(), std::vector<TInspItem*>{notifier});

    test::TRecordingBeanWindows windows;
    EXPECT_TRUE(owner.ShowBeansTable({"[Table]"}, *notifier));
    EXPECT_EQ(windows.calls,
              std::vector<std::string>{"ShowTable " + std::to_string(tally->GetId())});
}

TEST_F(ProjectItemOwnerTest, CreationAndLoadingComeFromTheRecord) {
    TKS_Sts& status = project.Status();
    EXPECT_FALSE(owner.IsBeanBeingCreated(&status));
    EXPECT_FALSE(owner.IsProjectLoading(&status));
    EXPECT_FALSE(owner.IsProjectLoading(nullptr));
    status.LoadingDescription = true;
    EXPECT_TRUE(owner.IsBeanBeingCreated(&status));
    status.LoadingDescription = false;
}

} // namespace
} // namespace ds
