/*
 * Refreshes the CPU panel of a small project and checks the calls that arrive at a scripted view.
 * The view records each call as a line of text, so the tests change the CPU model or the previewed
 * CPU, run RefreshCpuPanel and compare those lines. The record grows from call to call and has to
 * be cleared before each refresh that is looked at.
 */
#include "project/cpu_panel_refresh.h"

#include "project/bean.h"
#include "project/cpu_other_connections.h"

#include "project/project_test_support.h"
#include "support/scripted_cpu_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {
namespace {

class CpuPanelRefreshTest : public ::testing::Test {
protected:
    CpuPanelRefreshTest() {
        views.panelShown = true;
        cpu = dynamic_cast<test::TTestCpuBean*>(
            project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    }
    // The marks of the refresh, in order.
    std::vector<std::string> Marks() {
        // Drops the calls of earlier refreshes, so each result belongs to one refresh only.
        views.calls.clear();
        RefreshCpuPanel(project);
        std::vector<std::string> marks;
        std::copy_if(views.calls.begin(), views.calls.end(), std::back_inserter(marks),
                     [](const std::string& call) { return call.rfind("Mark ", 0) == 0; });
        return marks;
    }

    test::TProjectEnv env;
    test::TTestProject project;
    test::TScriptedCpuViews views;
    // Borrowed: the bean is handed to the project. Null if the project does not return a bean of
    // the test class.
    test::TTestCpuBean* cpu = nullptr;
};

TEST_F(CpuPanelRefreshTest, SpecialPinsAndInitialisedFreePins) {
    ASSERT_NE(cpu, nullptr);
    ASSERT_EQ(project.TargetCpu(), &cpu->Model());
    test::TFakeCpuModel& model = cpu->Model();
    auto lamp = TBean::Create("NoticeLamp", &project.Status());
    // PTA0 now has an owner, which later sets it apart from the free pins. Being used alone gives
    // it no mark.
    model.ResourceUse("PTA0", *lamp);
    EXPECT_EQ(Marks(), std::vector<std::string>{});

    // Special pins carry the "OTHER" connection's icon; free pins are left alone.
    model.specialPins = {"VDD"};
    const int otherIcon =
        project.Status().OtherConnection(TCpuOtherConnections::OtherKind).GetIconIndex();
    EXPECT_EQ(Marks(), std::vector<std::string>{"Mark VDD " + std::to_string(otherIcon) + " 0"});

    // Free pins that the CPU initialises: inputs (kind 1, state 40) or outputs (kind 2, 41);
    // the used pin keeps its owner.
    model.specialPins.clear();
    for (const int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        model.unusedPinDirection = direction;
        // The tail is the state followed by the kind, so a mark reads "Mark PTA1 40 1" for an
        // input.
        const std::string tail = direction == 0 ? " 40 1" : " 41 2";
        const std::vector<std::string> marks = Marks();
        EXPECT_EQ(std::count(marks.begin(), marks.end(), "Mark PTA1" + tail), 1);
        EXPECT_EQ(std::count(marks.begin(), marks.end(), "Mark AN0" + tail), 1);
        // Searches by prefix, so a mark of PTA0 with any state or kind would be found.
        EXPECT_EQ(std::count_if(marks.begin(), marks.end(),
                                [](const std::string& m) { return m.rfind("Mark PTA0", 0) == 0; }),
                  0);
    }
    // lamp ends with this test, so its reservation is taken back while both it and the model
    // exist.
    model.ResourceAllRelease();
}

TEST_F(CpuPanelRefreshTest, APreviewedCpuIsNamedByItsType) {
    ASSERT_NE(cpu, nullptr);
    const auto browsing = CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    project.PreviewCpu(browsing.get());
    views.calls.clear();
    RefreshCpuPanel(project);
    EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(),
                         "ShowPackage CPU preview [" + browsing->GetTypeName() + "]"),
              1);
    // A preview of no CPU is still a preview: the refresh clears the preview view instead of
    // returning to the project's CPU. It also lets go of browsing before that bean is destroyed.
    project.PreviewCpu(nullptr);
    views.calls.clear();
    RefreshCpuPanel(project);
    EXPECT_EQ(views.calls.front(), "ClearView CPU preview");
    project.EndCpuPreview();
}

} // namespace
} // namespace ds
