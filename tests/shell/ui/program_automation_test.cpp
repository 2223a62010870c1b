// The application object as an automation client meets it in the program, offscreen: a bus call
// answers its own questions and never discards work, the project list holds each open project
// once, and activating a project selects its tab.

#include "shell/ui/program_host.h"

#include "shell/ui/ks_dbus_server.h"

#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"

#include "foundation/path_utils.h"
#include "foundation/ui/qt_text.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_ks_project_object.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"

#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

class ProgramAutomation : public ::testing::Test {
protected:
    std::unique_ptr<TProgramHost> Start() {
        auto host = std::make_unique<TProgramHost>(std::vector<std::string>{}, m_setUp.roots,
                                                   MakeProgramErrorWindow, MakeProgramProjectPanel);
        test::StartProgramWindows(*host);
        return host;
    }

    static void End(TProgramHost& host) {
        for (int tab = 0; tab < host.Services().Panel().ProjectCount(); ++tab) {
            host.Services().Panel().SelectProject(tab);
            if (TProjectStd* project = host.Services().CurrentProject()) {
                project->SetModifiedFlag(false);
            }
        }
        test::EndProgram(host);
    }

    // A copy of the sample project as folder/name/name.ks below the user's data root.
    std::string Sample(const std::string& folder, const std::string& name) {
        return m_setUp.SampleCopy("Data/dadarev-studio/" + folder + "/" + name + "/" + name +
                                  ".ks");
    }

    [[nodiscard]] static int ListedProjects(TProgramHost& host) {
        std::shared_ptr<IKSProjectList> list;
        std::int32_t count = 0;
        if (host.Automation()->Application().projects(list) != S_OK || !list ||
            list->count(count) != S_OK) {
            return 0;
        }
        return count;
    }

    int modals = 0;
    test::TProgramTestSetUp m_setUp{[this](QWidget&) { ++modals; }};
};

TEST_F(ProgramAutomation, BusCallsDeclineTheirQuestionsAndNeverDiscardWork) {
    const std::string motor = Sample("Projects", "Motor");
    std::unique_ptr<TProgramHost> host = Start();
    TShellServices& services = host->Services();
    TProjectStd* untitled = services.CurrentProject();
    ASSERT_NE(untitled, nullptr);
    ASSERT_NE(untitled->AddBean("NoticeLamp", "", true, false, false), nullptr);
    untitled->SetModifiedFlag(true);
    const int beans = untitled->GetBeanCount();
    TKSDBusServer server(host->Automation()->Application());
    modals = 0;

    // "Save current project before closing?" is answered Cancel: nothing is opened over it.
    server.openProject(ToQString(motor));
    QApplication::processEvents();
    ASSERT_EQ(services.CurrentProject(), untitled);
    EXPECT_EQ(untitled->GetBeanCount(), beans);
    EXPECT_TRUE(untitled->Modified());
    EXPECT_NE(untitled->GetFileName().find("Untitled"), std::string::npos);

    // The close question runs inside the call and refuses: the program stays.
    bool closed = true;
    server.closeNow = [&] {
        closed = host->MainPanel()->close();
        return closed;
    };
    server.close();
    QApplication::processEvents();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(host->MainPanel()->Presenter().Terminating());
    EXPECT_TRUE(untitled->Modified());
    EXPECT_EQ(modals, 0) << "no box waits on the screen";
    End(*host);
}

// A generation a program asks for runs at the next idle step, after its call has returned: the
// questions it raises there are declined too, so a module the user changed stays as it is and
// no box waits on the screen.
TEST_F(ProgramAutomation, ARequestedGenerationLeavesNoQuestionOnTheScreen) {
    const std::string motor = Sample("Projects", "Motor");
    auto host = std::make_unique<TProgramHost>(std::vector<std::string>{}, m_setUp.roots,
                                               MakeProgramErrorWindow, MakeProgramProjectPanel);
    host->SetSourceEditorMaker(MakeProgramSourceEditor);
    test::StartProgramWindows(*host);
    ASSERT_TRUE(host->Services().Files().OpenProjectFile(motor));
    TProjectStd* project = host->Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    const auto generate = [&] {
        ASSERT_EQ(project->Automation()->generate(1), S_OK);
        for (int i = 0; i < 5 && !project->GenerationRequested(); ++i) {
            QApplication::processEvents();
        }
        for (int i = 0; i < 50 && project->GenerationRequested(); ++i) {
            QApplication::processEvents();
        }
        EXPECT_FALSE(project->GenerationRequested());
    };
    generate();
    const std::string module = JoinPath(ParentDirectory(motor), "CODE/PTmr1.c");
    ASSERT_TRUE(FileExists(module));
    ASSERT_TRUE(SourceEditor().OpenInEditor(module, -1, true));
    TEditorWin* window = SourceEditorWindow(host->SourceEditor());
    ASSERT_NE(window, nullptr);
    window->Control()->insert(QStringLiteral("/* mine */"));
    for (int i = 0; i < project->GetBeanCount(); ++i) {
        if (project->GetBean(i)->GetDeviceName() == "PTmr1") {
            auto* bean = dynamic_cast<TBean*>(project->GetBean(i));
            ASSERT_NE(bean, nullptr);
            bean->PropertyList()->FindBySymbol("Period")->setText("5 ms");
        }
    }
    const std::string before = ReadFileBytes(module);
    modals = 0;
    generate();
    EXPECT_EQ(modals, 0) << "no box waits on the screen";
    EXPECT_NE(ReadFileBytes(module), before) << "the generation ran";
    EXPECT_TRUE(window->Control()->text().startsWith(QStringLiteral("/* mine */")));
    window->Presenter().Save();
    End(*host);
}

TEST_F(ProgramAutomation, TheProjectListHoldsEachProjectOnceAndActivateSelectsItsTab) {
    const std::string motor = Sample("Projects", "Motor");
    const std::string pump = Sample("Projects", "Pump");
    const std::string otherMotor = Sample("Second", "Motor");
    std::unique_ptr<TProgramHost> host = Start();
    TShellServices& services = host->Services();
    ASSERT_TRUE(services.Files().OpenProjectFile(motor));
    TProjectStd* motorProject = services.CurrentProject();
    motorProject->SetModifiedFlag(false);
    ASSERT_TRUE(services.Files().OpenProjectFile(pump));
    services.CurrentProject()->SetModifiedFlag(false);
    const int listed = ListedProjects(*host);
    ASSERT_GE(listed, 2);

    // Closed, the project leaves the list; opened again, it is listed once.
    ASSERT_TRUE(services.Files().CloseProject(true));
    EXPECT_EQ(ListedProjects(*host), listed - 1);
    ASSERT_TRUE(services.Files().OpenProjectFile(pump));
    TProjectStd* pumpProject = services.CurrentProject();
    pumpProject->SetModifiedFlag(false);
    EXPECT_EQ(ListedProjects(*host), listed);

    // Activate selects the project's tab and makes it current.
    EXPECT_EQ(motorProject->Automation()->activate(), S_OK);
    EXPECT_EQ(services.CurrentProject(), motorProject);

    // Tabs are found by name. Of two projects named Motor, while one is shown the other cannot
    // become current, and close and save say so.
    ASSERT_TRUE(services.Files().OpenProjectFile(otherMotor));
    TProjectStd* second = services.CurrentProject();
    second->SetModifiedFlag(false);
    ASSERT_NE(second, motorProject);
    EXPECT_EQ(motorProject->Automation()->activate(), E_FAIL);
    EXPECT_EQ(services.CurrentProject(), second);
    EXPECT_EQ(motorProject->Automation()->save(), E_FAIL);
    // From another tab the name finds the first Motor.
    EXPECT_EQ(pumpProject->Automation()->activate(), S_OK);
    EXPECT_EQ(second->Automation()->activate(), E_FAIL);
    EXPECT_EQ(services.CurrentProject(), motorProject);
    End(*host);
}

} // namespace
} // namespace ds
