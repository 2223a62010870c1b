// The program's options in the running program, offscreen on the shipped data with the user's
// folders in a test folder: one record holds each option, so what the environment file and the
// Options window set is what the model, the desktop writer and the build commands read.

#include "shell/ui/program_host.h"

#include "cpu/bean_manager.h"
#include "cpu/i_update_run_shell.h"
#include "foundation/ks_sts.h"
#include "foundation/user_colors.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/item_bool_list.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/options_win.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

class ProgramOptionsInUse : public ::testing::Test {
protected:
    // The user's environment file holds the options' lines after "ShowStartPanel=No".
    void Start(const std::string& optionLines) {
        m_setUp.folder.Write("Data/dadarev-studio/Config/KS/KS_last.ini",
                             "[Options]\nShowStartPanel=No\n" + optionLines + "[_end_]\n");
        test::CreateProgramWindows(host);
        EXPECT_EQ(StopCode(), 0);
        host.MainPanel()->FirstActivation();
        QApplication::processEvents();
        m_started = true;
    }
    ~ProgramOptionsInUse() override {
        if (m_started) {
            (void)host.MainPanel()->Presenter().CloseQuery();
        }
        test::ReleaseProgramWindows(host);
    }

    // A copy of the sample project in the user's projects folder.
    TProjectStd* OpenSample() {
        const std::string rel = "Data/dadarev-studio/Projects/Sample/TimerUart.ks";
        m_setUp.folder.Write(rel, ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                                "/../../data/Projects/TimerUart/TimerUart.ks"));
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(m_setUp.folder.File(rel)));
        QApplication::processEvents();
        return host.Services().CurrentProject();
    }
    [[nodiscard]] QAction* Action(TMenuItem item) const { return host.MainPanel()->Action(item); }
    // Runs Options | Environment Options; onWindow sets the controls before OK is clicked.
    void RunOptionsWindow(const std::function<void(TOptionsWin&)>& onWindow) {
        answerDialog = [&onWindow](QWidget& modal) {
            auto* window = qobject_cast<TOptionsWin*>(&modal);
            if (window == nullptr) {
                return;
            }
            onWindow(*window);
            window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        };
        emit host.MainPanel()->Menu(TMenu::Options)->aboutToShow();
        Action(TMenuItem::EnvironmentOptions)->trigger();
        answerDialog = nullptr;
    }
    [[nodiscard]] static QCheckBox* Check(const TOptionsWin& window, std::string_view name) {
        return qobject_cast<QCheckBox*>(window.ControlWidget(name));
    }

    std::vector<std::string> modals;
    std::function<void(QWidget&)> answerDialog;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        std::string text = modal.metaObject()->className();
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            text += " " + label->text().toStdString();
        }
        modals.push_back(text);
        if (answerDialog) {
            answerDialog(modal);
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};

private:
    bool m_started = false;
};

TEST_F(ProgramOptionsInUse, TheEnvironmentFilesOptionsReachTheModel) {
    Start("AssignBeanNameToPrph=Yes\nNewBeanInCnfgrtns=1\n");
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->AssignBeanNameToPrph()) << "the bean's name goes to its peripheral";

    // A new bean enters only the current configuration, without a question.
    ASSERT_NE(project->CreateConfiguration(), nullptr);
    TConfiguration* other = project->CreateConfiguration();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(project->ActiveConfiguration(), other);
    TComp* bean = nullptr;
    for (int i = 0; i < project->GetBeanCount() && bean == nullptr; ++i) {
        if (!project->GetBean(i)->IsCpuBean() && project->GetBean(i)->IsEnabled()) {
            bean = project->GetBean(i);
        }
    }
    ASSERT_NE(bean, nullptr);
    modals.clear();
    project->BeanPasted(*bean, true);
    EXPECT_TRUE(modals.empty()) << modals.front();
    const TItemBoolList* enabled = other->GetBoolList(4);
    ASSERT_NE(enabled, nullptr);
    ASSERT_GE(enabled->IndexOf(bean->GetId()), 0);
    EXPECT_FALSE(enabled->GetValue(bean->GetId())) << "left out of the other configuration";

    // The Options window shows the file's values, and the file keeps them.
    RunOptionsWindow(
        [](TOptionsWin& window) { EXPECT_TRUE(Check(window, "BeanNameToPrph")->isChecked()); });
    host.Services().WriteEnvironmentFile();
    const std::string written = m_setUp.folder.Read("Data/dadarev-studio/Config/KS/KS_last.ini");
    EXPECT_NE(written.find("\nAssignBeanNameToPrph=Yes\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nNewBeanInCnfgrtns=1\n"), std::string::npos) << written;
}

TEST_F(ProgramOptionsInUse, AutosaveDesktopDecidesWhetherClosingWritesTheDesktop) {
    Start("");
    for (const bool autosave : {true, false}) {
        SCOPED_TRACE(autosave ? "checked" : "unchecked");
        TProjectStd* project = OpenSample();
        ASSERT_NE(project, nullptr);
        const std::string desktop = project->GetProjectDir() + "TimerUart.dsk";
        (void)RemoveFile(desktop);
        RunOptionsWindow([autosave](TOptionsWin& window) {
            Check(window, "AutoSaveDesktop")->setChecked(autosave);
        });
        project->SetModifiedFlag(false);
        Action(TMenuItem::CloseProject)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(FileExists(desktop), autosave);
    }
}

TEST_F(ProgramOptionsInUse, AutosaveBeforeToolIsTheOptionsWindowsChoice) {
    Start("");
    for (const bool autosave : {true, false}) {
        SCOPED_TRACE(autosave ? "checked" : "unchecked");
        RunOptionsWindow([autosave](TOptionsWin& window) {
            Check(window, "AutosaveBeforeTool")->setChecked(autosave);
        });
        EXPECT_EQ(host.Services().Options().AutosaveBeforeTool, autosave);
        EXPECT_EQ(host.Automation()->BuildServices().Options().autosaveBeforeTool, autosave);
    }
}

TEST_F(ProgramOptionsInUse, TheUpdateRunSwitchesTheRenameQuestionOff) {
    Start("");
    // The update run tries beans on every CPU unattended: the peripheral items must not stop it
    // with their rename question, so the run switches off the option they read, and back.
    IUpdateRunShell& shell = *host.MainPanel();
    ASSERT_TRUE(host.Services().Options().RenamePeripheries);
    EXPECT_TRUE(shell.SetAskBeforeRenaming(false));
    EXPECT_FALSE(host.Services().Options().RenamePeripheries);
    EXPECT_FALSE(shell.SetAskBeforeRenaming(true));
    EXPECT_TRUE(host.Services().Options().RenamePeripheries);
}

TEST_F(ProgramOptionsInUse, TheStartListsTheTypicalSettingsColour) {
    Start("");
    // The overview's colour is customisable from the start, before any overview was opened.
    const auto& colors = UserColors().Colors();
    const auto entry = std::find_if(colors.begin(), colors.end(), [](const TRegisteredColor& c) {
        return c.name == "Installed Beans - Typical Settings (text)";
    });
    ASSERT_NE(entry, colors.end());
    EXPECT_EQ(entry->defaultValue, 0x00FF0000); // pure blue
    EXPECT_EQ(entry->variable, &BeanManagerTypicalSettingsColour());
}

} // namespace
} // namespace ds
