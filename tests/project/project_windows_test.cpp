/*
 * Checks that the project windows can be called whether or not a window stands behind them. The
 * accessors are used first with nothing registered, then with recording doubles inside an inner
 * block, and again once that block has ended. The calls are the same each time, so callers need no
 * null check on the beans windows, while the project tree is a plain pointer that can be null.
 */
#include "project/i_project_windows.h"

#include "project/prj_node.h"

#include "foundation/ks_sts.h"

#include "support/recording_project_windows.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(ProjectWindows, NullWindowsShowNothing) {
    const auto status = NewStatusRecord();
    EXPECT_EQ(ProjectTreeOf(status.get()), nullptr);
    EXPECT_EQ(InspectorWindow().InspectMode(), TInspectMode::Nothing);
    EXPECT_EQ(InspectorWindow().InspectedNode(), nullptr);
    TBeanTemplateRequest request;
    EXPECT_FALSE(TemplateDialog().RunBeanTemplateDialog(request));
    BeansTableWindow().ShowTable({"Col"}, 1, nullptr);
    BeanSelector().RebuildTree();
}

TEST(ProjectWindows, RegisteredWindowsAreReachedUntilTheyGo) {
    const auto status = NewStatusRecord();
    {
        // Constructing the doubles is enough to register them, and the closing brace that destroys
        // them also unregisters them.
        test::TRecordingProjectTree tree;
        test::TRecordingBeanWindows windows;
        windows.templateAnswer = true;
        EXPECT_EQ(ProjectTreeOf(status.get()), &tree);
        BeansTableWindow().ShowTable({"Col"}, 1, nullptr);
        BeanSelector().RequestRefresh();
        TBeanTemplateRequest request;
        request.description = "My timer";
        EXPECT_TRUE(TemplateDialog().RunBeanTemplateDialog(request));
        EXPECT_EQ(windows.calls, (std::vector<std::string>{"ShowTable 1", "RequestRefresh",
                                                           "RunBeanTemplateDialog My timer"}));
        EXPECT_EQ(windows.lastTable, TLines{"Col"});
    }
    EXPECT_EQ(ProjectTreeOf(status.get()), nullptr);
    TBeanTemplateRequest request;
    // The answer true was given by the destroyed double, so false shows that the default dialog is
    // back.
    EXPECT_FALSE(TemplateDialog().RunBeanTemplateDialog(request));
}

} // namespace
} // namespace ds
