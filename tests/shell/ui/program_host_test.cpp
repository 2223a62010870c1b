// The program's windows as the main block creates and releases them, on the shipped data tree:
// each is connected to the model's interface it implements while it exists, and the headless
// stand-ins are back once it is gone.

#include "shell/ui/program_host.h"

#include "codegen/i_check_list_dialog.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "cpu/ui/bean_manager_win.h"
#include "editor/ui/source_editor_window.h"
#include "environment/catalogue.h"
#include "foundation/data_roots.h"
#include "foundation/file_pak.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/message_dlg.h"
#include "foundation/ui/qt_text.h"
#include "items/glbl_item.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/ui/default_value_question_dlg.h"
#include "items/window_names.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/project_std.h"
#include "project/shared_bean_chooser.h"
#include "project/ui/choose_shared_bean_dlg.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/ui/error_win.h"
#include "shell/i_help_commands.h"
#include "shell/main_panel_presenter.h"
#include "shell/procent_win_presenter.h"
#include "shell/ui/check_list_dlg.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/model_windows.h"
#include "shell/ui/palette_toolbar.h"
#include "shell/ui/procent_win.h"
#include "shell/ui/running_tool_win.h"
#include "shell/ui/tool_questions_dlg.h"
#include "shell/ui/tools_setup_dlg.h"
#include "shell/ui/wait_window.h"
#include "shell/window_list.h"

#include "support/scripted_responder.h"
#include "support/test_folder.h"
#include "support/ui/program_test_setup.h"

#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// The responder installed now, left installed.
IMessageResponder* CurrentResponder() {
    IMessageResponder* const current = SetMessageResponder(nullptr);
    (void)SetMessageResponder(current);
    return current;
}

[[nodiscard]] std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    for (int i = 0; i < WindowList().ListedWindowCount(); ++i) {
        names.push_back(WindowList().ListedWindowName(i));
    }
    return names;
}

class ProgramHost : public ::testing::Test {
protected:
    // The main block's creation of the permanent windows.
    void CreateWindows() {
        test::CreateProgramWindows(host);
        ASSERT_EQ(StopCode(), 0);
    }

    void ReleaseWindows() { test::ReleaseProgramWindows(host); }

    // A modal window closes at once, after its kind is noted: the test never waits on one.
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        modals.push_back(modal.metaObject()->className());
        if (answerModal) {
            answerModal(modal);
        }
    }};
    // Answers a modal window before the watch closes it.
    std::function<void(QWidget&)> answerModal;
    IMessageResponder* m_previousResponder = CurrentResponder();
    std::vector<std::string> modals;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow};
};

TEST_F(ProgramHost, EachWindowServesItsInterfaceUntilReleased) {
    CreateWindows();
    ASSERT_NE(host.MainPanel(), nullptr);
    EXPECT_NE(dynamic_cast<TDialogResponder*>(CurrentResponder()), nullptr)
        << "questions go to the message box dialog";
    EXPECT_EQ(&Shell(), static_cast<IShell*>(host.MainPanel()));
    // A refused edit (a timing of "1 ns", a text that is no number) sounds the system beep.
    EXPECT_EQ(CurrentWarningBeepHandler(), &TKS_MainPanel::SystemBeep);

    // The check list is asked through the dialog: its window appears (and is cancelled here,
    // which keeps the caller's list).
    TCheckListRequest request;
    request.caption = "Modified Files";
    request.items = {"Sources/TI1.c", "Sources/TI1.h"};
    std::vector<std::string> checked = {"Sources/TI1.c"};
    EXPECT_FALSE(CheckListDialog().RunCheckListDialog(request, checked));
    EXPECT_EQ(checked, std::vector<std::string>{"Sources/TI1.c"});
    EXPECT_EQ(modals, std::vector<std::string>{"ds::TCheckListDlg"});

    // The Errors window shows what the model adds to the program's error list and comes up
    // when the model asks for it.
    auto* errors = dynamic_cast<TErrorWin*>(host.ErrorWindow());
    ASSERT_NE(errors, nullptr);
    GlobalStatus()->ErrorAdapter->List().AddMessage(mfError | mfTool, "main.c",
                                                    "at line 17 column 2: syntax error", nullptr);
    host.Services().ShowErrorWindow();
    QApplication::processEvents();
    EXPECT_TRUE(errors->isVisible());
    EXPECT_FALSE(
        errors->Tree()
            ->findItems(QStringLiteral("syntax error"), Qt::MatchContains | Qt::MatchRecursive)
            .isEmpty());

    // The busy state shows and hides the wait window.
    ASSERT_NE(host.WaitWindow(), nullptr);
    host.MainPanel()->Presenter().BeginBusy("Generating code");
    EXPECT_TRUE(host.WaitWindow()->isVisible());
    host.MainPanel()->Presenter().EndBusy(true);
    EXPECT_FALSE(host.WaitWindow()->isVisible());

    // The palette shows the shipped pages, every bean of them installed (no message).
    QTabWidget* const palette = host.MainPanel()->Palette();
    ASSERT_EQ(palette->count(), 2);
    EXPECT_EQ(palette->tabText(0).toStdString(), "Internal");
    EXPECT_EQ(palette->tabText(1).toStdString(), "Timers");
    host.MainPanel()->show();
    QApplication::processEvents();
    // Three beans, a separator, the group, three beans; all fit the bar.
    const auto* page = dynamic_cast<TPaletteToolbar*>(palette->widget(0));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Items().size(), 8U);
    EXPECT_TRUE(page->Items().back()->isVisible());

    // The shell's bean images are the main window's lists.
    EXPECT_EQ(Shell().GetBeanImageIndex("Beans\\BitIO\\", ""), DefaultBeanImage);
    EXPECT_EQ(Shell().GetBeanImageName(FirstNamedBeanImage),
              host.MainPanel()->BeanImages().GetBeanImageName(FirstNamedBeanImage));
    EXPECT_FALSE(Shell().GetBeanImageName(FirstNamedBeanImage).empty());

    host.MainPanel()->show();
    QApplication::processEvents();
    const std::vector<std::string> listed = ListedNames();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Main Panel"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Error Window"), listed.end());

    ReleaseWindows();
    EXPECT_EQ(host.MainPanel(), nullptr);
    EXPECT_EQ(host.ErrorWindow(), nullptr);
    EXPECT_EQ(host.WaitWindow(), nullptr);
    EXPECT_EQ(CurrentResponder(), m_previousResponder);
    EXPECT_NE(CurrentWarningBeepHandler(), &TKS_MainPanel::SystemBeep);
    EXPECT_NE(dynamic_cast<TNullCheckListDialog*>(&CheckListDialog()), nullptr);
    EXPECT_FALSE(host.Services().onShowErrorWindow);
    EXPECT_EQ(WindowList().ListedWindowCount(), 0);
}

// The model's questions are made when first asked, not at start; asked,
// each shows its window and answers what the user chose there, and stays made for the next ask.
TEST_F(ProgramHost, TheQuestionsAreMadeWhenFirstAskedAndAnswerThen) {
    CreateWindows();
    TModelWindows* windows = host.ModelWindows();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->SmartQuestion(), nullptr);
    EXPECT_EQ(windows->Chooser(), nullptr);
    EXPECT_EQ(windows->DefaultQuestion(), nullptr);

    answerModal = [](QWidget& modal) {
        if (auto* smart = dynamic_cast<TSmartBeanGenDlg*>(&modal)) {
            EXPECT_EQ(smart->FileNameLabel()->text(), QStringLiteral("Lamp1.c"));
            smart->Choice(3)->click();
            smart->accept();
        } else if (auto* question = dynamic_cast<TDefaultValueQuestion*>(&modal)) {
            question->Choices()[4]->click();
            question->accept();
        }
    };
    EXPECT_EQ(SmartBeanAction().AskSmartBeanAction("Lamp1.c"), 3);
    TSmartBeanGenDlg* const smart = windows->SmartQuestion();
    EXPECT_NE(smart, nullptr);
    EXPECT_EQ(DefaultValueQuestion().Ask("There is ...", "gcc", "clang", 1), 4);
    EXPECT_NE(windows->DefaultQuestion(), nullptr);
    answerModal = nullptr;
    // Closed without a choice, each answers as its window does.
    EXPECT_EQ(SharedBeanChooserDialog().Choose("The bean ...",
                                               BuildSharedBeanChoices({{"Tally1", ""}}, {})),
              std::nullopt);
    EXPECT_NE(windows->Chooser(), nullptr);
    EXPECT_EQ(SmartBeanAction().AskSmartBeanAction("Lamp1.c"), 0);
    EXPECT_EQ(windows->SmartQuestion(), smart);
    EXPECT_EQ(modals,
              (std::vector<std::string>{"ds::TSmartBeanGenDlg", "ds::TDefaultValueQuestion",
                                        "ds::TChooseSharedBeanDlg", "ds::TSmartBeanGenDlg"}));

    ReleaseWindows();
    EXPECT_NE(dynamic_cast<TNullSmartBeanAction*>(&SmartBeanAction()), nullptr);
}

// A line the user clears with Ctrl and a click is no choice: OK keeps the chooser open, and the
// dialog closed then chooses nothing.
TEST_F(ProgramHost, SharedBeanChooserRefusesOkOnceTheLineIsCleared) {
    CreateWindows();
    bool openAfterOk = false;
    answerModal = [&](QWidget& modal) {
        auto* chooser = dynamic_cast<TChooseSharedBeanDlg*>(&modal);
        ASSERT_NE(chooser, nullptr);
        QListWidget* list = chooser->ChoiceList();
        const QRect line = list->visualItemRect(list->item(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, line.center());
        ASSERT_TRUE(list->selectedItems().isEmpty());
        QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("OKbtn")),
                          Qt::LeftButton);
        openAfterOk = chooser->isVisible();
        if (openAfterOk) {
            chooser->reject();
        }
    };
    EXPECT_EQ(SharedBeanChooserDialog().Choose(
                  "The bean ...", BuildSharedBeanChoices({{"Tally1", ""}}, {{"Tally", false}})),
              std::nullopt);
    EXPECT_TRUE(openAfterOk);
    answerModal = nullptr;
}

// A package installed through the program's Help commands: the description is accepted, the new
// bean reaches the catalogue and the bean index is written anew into the user data root.
TEST_F(ProgramHost, UpdatePackageRunsTheRescansOnTheProgramsServices) {
    CreateWindows();
    std::string bean = ReadFileBytes(JoinPath(InstallRoot(), "Beans/NoticeLamp/NoticeLamp.bean"));
    bean.replace(0, bean.find(']') + 1, "[GlowLamp]");
    const std::string package = m_setUp.folder.File("GlowLamp.KSupd");
    {
        constexpr std::int32_t date2020 = (40 << 25) | (1 << 21) | (1 << 16);
        TFilePak pak(m_setUp.folder.File("glow.pak"), false);
        pak.AddStream("Beans\\GlowLamp\\GlowLamp.bean", bean, date2020);
        pak.AddStream("Beans\\GlowLamp\\GlowLamp.html", "<html></html>", date2020);
        const TLines description = {"[Comment]", "The glowing lamp"};
        pak.SaveAsUpdate(package, 0, "", &description);
    }
    answerModal = [](QWidget& modal) {
        if (auto* yes = modal.findChild<QPushButton*>(QStringLiteral("YesBtn"))) {
            yes->click();
        }
    };
    // An open overview closes: the run replaces what it lists.
    host.MainPanel()->Action(TMenuItem::BeansOverview)->trigger();
    QPointer<QWidget> overview;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<TBeanManagerWin*>(window) != nullptr && window->isVisible()) {
            overview = window;
        }
    }
    ASSERT_FALSE(overview.isNull());
    HelpCommands().InstallUpdatePackages(package);
    answerModal = nullptr;
    EXPECT_TRUE(overview.isNull() || !overview->isVisible());
    EXPECT_EQ(modals.front(), "ds::TUpdateCommentWin");
    EXPECT_TRUE(IsBeanInstalled("GlowLamp"));
    const std::string index = JoinPath(UserDataRoot(), "DOCs/BEANindex.html");
    EXPECT_TRUE(FileExists(index)) << ::testing::PrintToString(modals);
    EXPECT_NE(ReadFileBytes(index).find("GlowLamp"), std::string::npos);
    ReleaseWindows();
}

// Options | Tools Setup edits the configured tools: Cancel writes nothing; OK after moving a
// tool saves the user's copies numbered in the new order, and the Tools menu follows.
TEST_F(ProgramHost, ToolsSetupSavesTheToolsOnlyWithOk) {
    CreateWindows();
    ASSERT_NE(host.MainPanel(), nullptr);
    std::vector<std::string> listed;
    answerModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TToolsSetupDlg*>(&modal);
        ASSERT_NE(dialog, nullptr);
        for (const TToolEntry& tool : dialog->Presenter().Tools()) {
            listed.push_back(tool.name);
        }
        dialog->Presenter().Select(3);
        dialog->findChild<QToolButton*>(QStringLiteral("MoveUpBtn"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    };
    host.MainPanel()->Action(TMenuItem::ToolsSetup)->trigger();
    EXPECT_EQ(modals, std::vector<std::string>{"ds::TToolsSetupDlg"});
    EXPECT_EQ(listed, (std::vector<std::string>{"AVR GCC", "AVR OBJCOPY", "AVR SIZE", "Make"}));
    const std::string userTools = JoinPath(UserDataRoot(), "Config/KS/Tools");
    EXPECT_FALSE(DirectoryExists(userTools));

    answerModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TToolsSetupDlg*>(&modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Presenter().Index(), 2) << "the last selection comes back";
        dialog->Presenter().Select(3);
        dialog->findChild<QToolButton*>(QStringLiteral("MoveUpBtn"))->click();
        dialog->findChild<QKeySequenceEdit*>(QStringLiteral("HotKey"))
            ->setKeySequence(QKeySequence(QStringLiteral("Ctrl+F9")));
        dialog->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    };
    host.MainPanel()->Action(TMenuItem::ToolsSetup)->trigger();
    answerModal = nullptr;
    ASSERT_TRUE(FileExists(JoinPath(userTools, "Make.tol")));
    EXPECT_NE(ReadFileBytes(JoinPath(userTools, "Make.tol")).find("\nOrder=2\n"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(JoinPath(userTools, "Make.tol")).find("\nHotKey=16504\n"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(JoinPath(userTools, "AVR SIZE.tol")).find("\nOrder=3\n"),
              std::string::npos);
    ReleaseWindows();
}

// A tool of the user's, run from the Tools menu through /bin/sh.
std::string ToolFile(const std::string& name, const std::string& script, const std::string& workDir,
                     const std::string& program = "/bin/sh") {
    return "[ToolInfo]\nInp=\nOut=\nAppRed=Yes\nAppWai=Yes\nAppTyp=0\nPrjPth=" + workDir +
           "\nExeDsc=" + name + "\nExePth=" + program + "\nExePar=\"" + script +
           "\"\nInpPth=\nOutPth=\nErrPth=\nMsgHin=\nMsgWar=\nMsgErr=$ERRPTH:$FIRROW:$FIRCOL: "
           "error: $ERRMSG\nMsgFat=\nEnvironment=\nOrder=9\nVisible=Yes\nNonZeroExitCode=errmsg\n"
           "HotKey=0\nComment=0\n\n[_end_]\n";
}

// The texts of the Errors window's entries.
std::vector<std::string> ErrorTexts() {
    std::vector<std::string> texts;
    for (const auto& group : GlobalStatus()->ErrorAdapter->List().Groups()) {
        for (const TErrorEntry& entry : group->entries) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

QAction* ToolsMenuItem(TKS_MainPanel& panel, const QString& caption) {
    for (QAction* action : panel.Menu(TMenu::Tools)->actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

// A tool of the Tools menu runs on a thread of its own while the main window is busy and the
// "Running tool" window names it: its parsed message reaches the Errors window; Stop in that
// window ends a tool that would run for ever, and no status text follows.
TEST_F(ProgramHost, ToolsMenuRunsToolsInTheRunningToolWindow) {
    const std::string work = m_setUp.folder.File("Tool Work");
    m_setUp.folder.Write("Tool Work/lint.sh", "echo 'main.c:3:1: error: planted'\n");
    m_setUp.folder.Write("Tool Work/hang.sh", "echo up > ready\nexec sleep 1000\n");
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Lint.tol",
                         ToolFile("Lint", JoinPath(work, "lint.sh"), work));
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Hang.tol",
                         ToolFile("Hang", JoinPath(work, "hang.sh"), work));
    CreateWindows();
    TKS_MainPanel& panel = *host.MainPanel();
    QAction* lint = ToolsMenuItem(panel, QStringLiteral("Lint"));
    QAction* hang = ToolsMenuItem(panel, QStringLiteral("Hang"));
    ASSERT_NE(lint, nullptr);
    ASSERT_NE(hang, nullptr);
    TRunningToolWin& window = host.ModelWindows()->RunningTool();

    lint->trigger();
    EXPECT_FALSE(window.isVisible());
    const std::vector<std::string> texts = ErrorTexts();
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& text) {
                               return text.find("planted") != std::string::npos;
                           }),
              texts.end())
        << ::testing::PrintToString(texts);

    // The window's event loop lets this watch through while the tool runs.
    QString label;
    bool busy = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window.isVisible() && FileExists(JoinPath(work, "ready"))) {
            label = window.findChild<QLabel*>(QStringLiteral("ToolNameLbl"))->text();
            busy = !panel.isEnabled() && window.isEnabled();
            window.findChild<QPushButton*>(QStringLiteral("StopBtn"))->click();
        }
    });
    watch.start();
    hang->trigger();
    watch.stop();
    EXPECT_TRUE(busy) << "the main window is busy, the running tool's window is not";
    EXPECT_EQ(label, QStringLiteral("Running tool: \n/bin/sh \"") + ToQString(work) +
                         QStringLiteral("/hang.sh\""));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(panel.isEnabled());
    for (const std::string& text : ErrorTexts()) {
        EXPECT_EQ(text.find("Application terminated by user"), std::string::npos);
    }
    ReleaseWindows();
}

// The user's compiler tool written relative to the installation ("$DIR_KS/mycc.sh") is the
// tool of the make's action that runs that program: its message names its file and line in the
// Errors window, and its own exit-code setting (ignore) holds.
TEST(ProgramHostMake, AMakeActionTakesAToolWrittenWithAMacro) {
    test::TProgramTestSetUp setUp;
    const std::string install = setUp.folder.File("Install");
    test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", install);
    setUp.roots.installRoot = install;
    setUp.folder.Write("Install/mycc.sh", "#!/bin/sh\necho 'a.c:3: boom'\nexit 1\n");
    std::filesystem::permissions(install + "/mycc.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::string tool = ToolFile("My CC", "x", "", "$DIR_KS/mycc.sh");
    tool.replace(tool.find("NonZeroExitCode=errmsg"), 22, "NonZeroExitCode=ignore");
    tool.replace(tool.find("MsgErr=$ERRPTH:$FIRROW:$FIRCOL: error: $ERRMSG"), 46,
                 "MsgErr=$ERRPTH:$FIRROW: $ERRMSG");
    tool.replace(tool.find("Visible=Yes"), 11, "Visible=No");
    setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/My CC.tol", tool);
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow};
    test::CreateProgramWindows(host);
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    project->TargetCpuBean()->SetGenerated(true);
    project->SetGeneratedCpu(project->TargetCpuBean());
    setUp.folder.Write("Out Dir/makefile", "all:\n\t\"" + install + "/mycc.sh\" x\n");
    TGenerationInfo& generation = project->Status().GenerationInfo;
    generation.LastGenCompiledDir = setUp.folder.File("Out Dir") + "/";
    generation.LastGenProjectName = "TimerUart";
    generation.MakefileGenerated = true;
    QAction* make = ToolsMenuItem(*host.MainPanel(), QStringLiteral("Make"));
    ASSERT_NE(make, nullptr);
    make->trigger();
    std::vector<std::string> found;
    bool exitCode = false;
    for (const auto& group : GlobalStatus()->ErrorAdapter->List().Groups()) {
        for (const TErrorEntry& entry : group->entries) {
            if (entry.text.find("boom") != std::string::npos) {
                found.push_back(group->text + "|" + entry.text);
            }
            exitCode = exitCode || entry.text.find("exit code") != std::string::npos;
        }
    }
    ASSERT_EQ(found.size(), 1U) << ::testing::PrintToString(ErrorTexts());
    EXPECT_TRUE(found[0].starts_with("a.c|")) << found[0];
    EXPECT_NE(found[0].find("at line 3:boom [from tool: My CC]"), std::string::npos) << found[0];
    EXPECT_FALSE(exitCode) << ::testing::PrintToString(ErrorTexts());
    test::ReleaseProgramWindows(host);
}

// Tools Setup's OK offers the search for the programs that cannot be found. Its questions go to
// the test's responder (a question box left open would wait for ever), and the search looks
// only where the test says; the program the user assigns is saved.
TEST_F(ProgramHost, ToolsSetupOkSearchesForMissingPrograms) {
    const std::string work = m_setUp.folder.File("Tool Work");
    m_setUp.folder.Write("Found Tools/lint-tool", "");
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Lint.tol",
                         ToolFile("Lint", "x", work, "/nowhere/lint-tool"));
    CreateWindows();
    host.Services().toolSearchPlaces = [this] {
        TToolSearchPlaces places;
        places.folders = {m_setUp.folder.File("Found Tools")};
        return places;
    };
    answerModal = [](QWidget& modal) {
        modal.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    };
    {
        test::TScriptedResponder answers(ModalYes);
        // Not to change it now; to search; to assign what was found.
        answers.answers = {ModalNo, ModalYes, ModalYes};
        host.MainPanel()->Action(TMenuItem::ToolsSetup)->trigger();
        ASSERT_EQ(answers.texts.size(), 3U) << ::testing::PrintToString(answers.texts);
        EXPECT_EQ(answers.texts[0], "Application \"/nowhere/lint-tool\" not found (tool \"Lint\"), "
                                    "do you want to change it now?");
        EXPECT_TRUE(answers.texts[1].starts_with("There are some external tools"));
        EXPECT_TRUE(answers.texts[1].ends_with("List of unknown tools: Lint(lint-tool); "));
        EXPECT_EQ(answers.texts[2], "Assign the application:\r " +
                                        m_setUp.folder.File("Found Tools/lint-tool") +
                                        "\rto the tool \"Lint\"?");
    }
    answerModal = nullptr;
    EXPECT_EQ(modals, std::vector<std::string>{"ds::TToolsSetupDlg"});
    const std::string saved =
        ReadFileBytes(m_setUp.folder.File("Data/dadarev-studio/Config/KS/Tools/Lint.tol"));
    EXPECT_NE(saved.find("\nExePth=" + m_setUp.folder.File("Found Tools/lint-tool") + "\n"),
              std::string::npos);
    ReleaseWindows();
}

// A program written with macros is checked as the project expands them: a missing one is asked
// about by its expanded name, one that is there is not.
TEST_F(ProgramHost, ToolsSetupOkChecksAProgramWrittenWithMacros) {
    const std::string work = m_setUp.folder.File("Tool Work");
    m_setUp.folder.Write("Data/dadarev-studio/here-tool", "");
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Lint.tol",
                         ToolFile("Lint", "x", work, "$DIR_KS_USER/nowhere/lint-tool"));
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Here.tol",
                         ToolFile("Here", "x", work, "$DIR_KS_USER/here-tool"));
    CreateWindows();
    host.Services().toolSearchPlaces = [] { return TToolSearchPlaces{}; };
    answerModal = [](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Return); };
    {
        test::TScriptedResponder answers(ModalNo);
        host.MainPanel()->Action(TMenuItem::ToolsSetup)->trigger();
        ASSERT_FALSE(answers.texts.empty());
        const std::string& first = answers.texts[0];
        EXPECT_TRUE(first.starts_with("Application \"" + m_setUp.folder.File("Data/"))) << first;
        EXPECT_TRUE(first.ends_with("/nowhere/lint-tool\" not found (tool \"Lint\"), do you "
                                    "want to change it now?"))
            << first;
        for (const std::string& text : answers.texts) {
            EXPECT_EQ(text.find("(tool \"Here\")"), std::string::npos) << text;
        }
    }
    answerModal = nullptr;
    ReleaseWindows();
}

// A question that the answer of a modal window opens (Tools Setup's OK asks about the missing
// program, then offers the search) is closed by the test's watch too: the test never waits.
TEST_F(ProgramHost, QuestionsOpenedByAnAnswerAreClosedToo) {
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Lint.tol",
                         ToolFile("Lint", "x", m_setUp.folder.Path(), "/nowhere/lint-tool"));
    CreateWindows();
    host.Services().toolSearchPlaces = [] { return TToolSearchPlaces{}; };
    answerModal = [](QWidget& modal) {
        if (auto* ok = modal.findChild<QPushButton*>(QStringLiteral("OkBtn"))) {
            ok->click();
        }
    };
    host.MainPanel()->Action(TMenuItem::ToolsSetup)->trigger();
    answerModal = nullptr;
    EXPECT_EQ(modals, (std::vector<std::string>{"ds::TToolsSetupDlg", "ds::TMessageDlg",
                                                "ds::TMessageDlg"}));
    ReleaseWindows();
}

// The idle step stands still while the Code Generation window is up: the main window asks the
// real window.
TEST_F(ProgramHost, TheIdleStepSeesTheCodeGenerationWindow) {
    CreateWindows();
    // What the main window answers its presenter.
    const std::function<bool()>& shown = host.MainPanel()->generationWindowShown;
    ASSERT_TRUE(shown);
    TGenerationWin& generation = host.ModelWindows()->GenerationWin();
    EXPECT_FALSE(shown());
    generation.show();
    EXPECT_TRUE(shown());
    generation.hide();
    EXPECT_FALSE(shown());
    ReleaseWindows();
}

// The user's marker asks for the search at the first activation, offering "Do not ask again";
// it stays while the user declines and goes once the search was done.
TEST_F(ProgramHost, TheAutoFindMarkerAsksAtTheFirstActivation) {
    const std::string marker = "Data/dadarev-studio/Config/KS/Tools/autofindtools.yes";
    m_setUp.folder.Write(marker, "");
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Lint.tol",
                         ToolFile("Lint", "x", m_setUp.folder.Path(), "/nowhere/lint-tool"));
    CreateWindows();
    host.Services().toolSearchPlaces = [] { return TToolSearchPlaces{}; };
    {
        test::TScriptedResponder answers(ModalNo);
        host.MainPanel()->FirstActivation();
        EXPECT_EQ(std::count_if(answers.texts.begin(), answers.texts.end(),
                                [](const std::string& text) {
                                    return text.starts_with("There are some external tools");
                                }),
                  1);
    }
    EXPECT_TRUE(FileExists(m_setUp.folder.File(marker)));
    {
        test::TScriptedResponder answers(ModalYes);
        host.Services().FindMissingToolsAtStart();
    }
    EXPECT_FALSE(FileExists(m_setUp.folder.File(marker)));
    ReleaseWindows();
}

// The "$?PARAM(" macro asks through the program's question box: OK gives the edited text.
TEST_F(ProgramHost, ToolParametersAreAskedInTheQuestionBox) {
    CreateWindows();
    answerModal = [](QWidget& modal) {
        EXPECT_EQ(modal.windowTitle(), QStringLiteral("Question: Mode"));
        auto* edit = modal.findChild<QLineEdit*>(QStringLiteral("EditLine"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("slow"));
        edit->setText(QStringLiteral("fast"));
        modal.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    };
    TToolMacroValues values;
    EXPECT_EQ(ExpandToolMacros("-O $?PARAM(Mode|slow)", values, ToolQuestions()), "-O fast");
    answerModal = nullptr;
    EXPECT_EQ(ExpandToolMacros("-O $?PARAM(Mode|slow)", values, ToolQuestions()), "-O slow");
    ReleaseWindows();
    EXPECT_EQ(dynamic_cast<TToolQuestionsDlg*>(&ToolQuestions()), nullptr);
}

// The "$?FILE(" macro asks through the open-file dialog; closed without a file, it asks whether
// the tool runs without one: Yes gives an empty file, No stops the run.
TEST_F(ProgramHost, ToolFilesAreAskedInTheFileDialog) {
    CreateWindows();
    TToolMacroValues values;
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        modals.clear();
        std::vector<std::string> texts;
        answerModal = [&](QWidget& modal) {
            if (auto* box = qobject_cast<TMessageDlg*>(&modal)) {
                for (const QLabel* label : box->findChildren<QLabel*>()) {
                    texts.push_back(label->text().toStdString());
                }
                box->Button(yes ? ModalYes : ModalNo)->click();
            }
        };
        EXPECT_EQ(ExpandToolMacros("<$?FILE(Pick)>", values, ToolQuestions()),
                  yes ? std::optional<std::string>("<>") : std::nullopt);
        EXPECT_EQ(modals, (std::vector<std::string>{"QFileDialog", "ds::TMessageDlg"}));
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            "Unassigned file, do you want to run selected tool anyway?"),
                  texts.end());
    }
    answerModal = nullptr;
    ReleaseWindows();
}

// The Options and View menus' commands reach their windows: the Options window and the help
// menu's editor (modal, closed at once here) and the overview, gathered with the main window's
// progress.
TEST_F(ProgramHost, MenuCommandsOpenTheOptionsWindowAndTheOverview) {
    CreateWindows();
    ASSERT_NE(host.MainPanel(), nullptr);
    host.MainPanel()->Action(TMenuItem::EnvironmentOptions)->trigger();
    EXPECT_NE(std::find(modals.begin(), modals.end(), "ds::TOptionsWin"), modals.end());
    host.MainPanel()->Action(TMenuItem::HelpMenuSetup)->trigger();
    EXPECT_NE(std::find(modals.begin(), modals.end(), "ds::TMenuEditor"), modals.end());

    host.MainPanel()->Action(TMenuItem::BeansOverview)->trigger();
    TBeanManagerWin* overview = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<TBeanManagerWin*>(window)) {
            overview = found;
        }
    }
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    EXPECT_GT(overview->Table()->rowCount(), 2);
    EXPECT_FALSE(ProcentWin() != nullptr && ProcentWin()->Visible());
    EXPECT_FALSE(host.MainPanel()->Presenter().BusyLevel() > 0);
    // The window list holds the overview while it is open, so the Windows menu reaches it.
    IListedWindow* listed = WindowList().FindListedWindow(BeansOverviewWindowName);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->Visible());
    host.MainPanel()->Action(TMenuItem::BeansOverview)->trigger();
    const std::vector<std::string> names = ListedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Beans Overview"), 1) << "listed once";
    overview->setGeometry(20, 30, 500, 300);
    overview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WindowList().FindListedWindow(BeansOverviewWindowName), nullptr);

    // The desktop keeps the closed overview's place and choices in its section "BeanManager";
    // reading the section brings them back.
    const TBeanManagerSettings closed = BeanManagerSettings();
    const TLines desktop = host.Services().Desktop().Build({}, false);
    const auto section = std::find(desktop.begin(), desktop.end(), "[BeanManager]");
    ASSERT_NE(section, desktop.end());
    EXPECT_EQ(*(section + 1), "Rect=[20|30|500|300]");
    EXPECT_EQ(*(section + 2), "BeanInfoFilter=" + closed.beanInfoFilter);
    BeanManagerSettings() = {};
    (void)host.Services().Desktop().Apply(desktop, {});
    EXPECT_EQ(BeanManagerSettings().rect.right, 520);
    EXPECT_EQ(BeanManagerSettings().driverInfoFilter, closed.driverInfoFilter);
    ReleaseWindows();
}

// While the overview gathers, letting events through for its Cancel, the program is busy: its
// windows are disabled, so an activation then finds none of them focused and checks no file
// against the disk, nor does the idle step. Once the overview is open, an activation checks again.
TEST_F(ProgramHost, TheOverviewChecksNoFileWhileItGathers) {
    host.SetSourceEditorMaker(MakeProgramSourceEditor);
    CreateWindows();
    ASSERT_NE(host.MainPanel(), nullptr);
    TMainPanelPresenter& panel = host.MainPanel()->Presenter();
    // A file the editor shows is removed behind its back: a check asks about it.
    test::TTestFolder folder;
    folder.Write("Notes.txt", "kept\n");
    ASSERT_TRUE(SourceEditor().OpenInEditor(folder.File("Notes.txt"), -1, true));
    QApplication::processEvents();
    std::filesystem::remove(std::filesystem::path(folder.File("Notes.txt")));
    const auto questions = [this] {
        return std::count(modals.begin(), modals.end(), "ds::TMessageDlg");
    };

    TBeanManagerOpening opening;
    opening.shell = host.MainPanel();
    TProjectStd* const project = host.Services().CurrentProject();
    opening.status = project != nullptr ? &project->Status() : nullptr;
    int asked = 0;
    std::vector<std::ptrdiff_t> askedWhileGathering;
    opening.cancelled = [&] {
        const std::ptrdiff_t before = questions();
        panel.AppActivate();
        (void)panel.IdleStep(++asked * 1000);
        askedWhileGathering.push_back(questions() - before);
        return false;
    };
    QPointer<TBeanManagerWin> overview = ShowBeanManager(host.MainPanel(), opening);
    ASSERT_FALSE(overview.isNull());
    ASSERT_FALSE(askedWhileGathering.empty());
    EXPECT_EQ(std::count(askedWhileGathering.begin(), askedWhileGathering.end(), 0),
              static_cast<std::ptrdiff_t>(askedWhileGathering.size()));
    EXPECT_EQ(panel.BusyLevel(), 0);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "an activation checks only with focus";
    const std::ptrdiff_t before = questions();
    panel.AppActivate();
    EXPECT_EQ(questions(), before + 1) << "the removed file is asked about now";
    overview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ReleaseWindows();
}

// Escape presses Cancel in the wait window and the progress window of busy work, as the button
// does; while the window offers no Cancel, Escape stops nothing.
TEST_F(ProgramHost, EscapeCancelsTheWaitAndProgressWindows) {
    CreateWindows();
    ASSERT_NE(host.WaitWindow(), nullptr);
    TMainPanelPresenter& panel = host.MainPanel()->Presenter();
    panel.BeginBusy("Generating code");
    TWaitWindow* wait = host.WaitWindow();
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(wait->isVisible());
    QTest::keyClick(wait, Qt::Key_Escape);
    wait->Presenter().ShowCancel(true);
    EXPECT_FALSE(wait->Presenter().CheckCancel()) << "no Cancel was offered at the press";
    QTest::keyClick(wait, Qt::Key_Escape);
    EXPECT_TRUE(wait->Presenter().CheckCancel());
    panel.EndBusy(true);

    for (const bool cancel : {false, true}) {
        ShowProgressWindow("Update", "Reading beans", 0, 50, 3, cancel);
        TProcentWin* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<TProcentWin*>(w); p != nullptr && p->isVisible()) {
                shown = p;
            }
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(ProgressWindowStep(10));
        QTest::keyClick(shown, Qt::Key_Escape);
        EXPECT_EQ(ProgressWindowStep(11), !cancel) << cancel;
        CloseProgressWindow();
    }
    ReleaseWindows();
}

} // namespace
} // namespace ds
