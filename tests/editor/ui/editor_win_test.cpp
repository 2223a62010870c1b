// The source editor window offscreen: through the program host (registered as the model's
// source editor, reached from the View menu), and its wiring of documents, key releases, saving
// and dropped files.

#include "editor/ui/editor_win.h"

#include "editor/editor_disk.h"
#include "editor/editor_settings.h"
#include "editor/file_compare.h"
#include "editor/i_editor_context.h"
#include "editor/i_external_text_editor.h"
#include "editor/source_editor.h"
#include "editor/syntax_rules.h"
#include "editor/ui/editor_options_dlg.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/user_colors.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/documentation.h"
#include "project/project_std.h"
#include "projectui/app_panel.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/project_form.h"
#include "projectui/project_tree.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/desktop_file.h"
#include "shell/main_menu_presenter.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/program_automation.h"
#include "shell/ui/program_host.h"
#include "shell/ui/tool_questions_dlg.h"
#include "shell/window_list.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include "support/section_of.h"
#include "support/ui/file_dialog_answer.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// The editor is registered at start, its window made when the menu first shows it.
TEST(EditorWin, RegisteredAtStartAndReachedFromTheMenu) {
    // The set-up is declared before the host, so it is destroyed after it. The folder and the
    // roots that the host is built from therefore outlive the host.
    test::TProgramTestSetUp setUp;
    setUp.folder.Write("Src/Note Book.txt", "first line\nsecond\n");
    auto host = std::make_unique<TProgramHost>(std::vector<std::string>{}, setUp.roots,
                                               MakeProgramErrorWindow, MakeProgramProjectPanel);
    // The maker is set before the program's windows are created. The fixture below and the
    // external tool test keep the same order.
    host->SetSourceEditorMaker(MakeProgramSourceEditor);
    test::CreateProgramWindows(*host);
    // SourceEditorWindowIfMade just looks and gives null while there is no window.
    // SourceEditorWindow, which later tests call, makes the window on demand, so using it here
    // would defeat the check.
    EXPECT_EQ(SourceEditorWindowIfMade(host->SourceEditor()), nullptr);
    EXPECT_EQ(host->MainPanel()->findChild<TEditorWin*>(), nullptr);
    // Without a window nothing is open or modified; the default folder waits for the window.
    EXPECT_TRUE(SourceEditor().ListHooksInstalled());
    // With nothing to save the answer is 1, and the caller may go on. A cancelled save gives 2, as
    // the test of the unsaved untitled file below expects.
    EXPECT_EQ(SourceEditor().SaveModifiedEditorFiles("generation", true), 1);
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), "");
    EXPECT_FALSE(SourceEditor().HasEditorWindow());
    // The service holds this folder itself while there is no window. The presenter's
    // DefaultDirectory is compared with it once the menu has made the window.
    SourceEditor().SetDefaultDirectory(setUp.folder.File("Src/"));
    EXPECT_EQ(SourceEditor().GetDefaultDirectory(), setUp.folder.File("Src/"));
    EXPECT_EQ(SourceEditorWindowIfMade(host->SourceEditor()), nullptr);
    ASSERT_NE(host->Automation(), nullptr);
    // This is the step that makes the window. The calls above worked on the service alone, which
    // the null check just before confirms.
    host->Automation()->onShowWindow(TMenuItem::FileEditor, false);
    TEditorWin* window = SourceEditorWindowIfMade(host->SourceEditor());
    ASSERT_NE(window, nullptr);
    // findChild searches the Qt object tree, so this also shows that the window was made as a
    // descendant of the main panel and not as a free window.
    EXPECT_EQ(host->MainPanel()->findChild<TEditorWin*>(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Presenter().DefaultDirectory(), setUp.folder.File("Src/"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Editor"));

    EXPECT_TRUE(SourceEditor().OpenFileInEditor(setUp.folder.File("Src/Note Book.txt")));
    EXPECT_EQ(window->Control()->text(), QStringLiteral("first line\nsecond\n"));
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Src/Note Book.txt"));
    // A missing file gives false and leaves the earlier file in its tab, so the status checked
    // next still belongs to the note book.
    EXPECT_FALSE(SourceEditor().OpenFileInEditor(setUp.folder.File("Src/missing.txt")));
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Saved"));
    // The shell's idle check reaches the editor: a read-only file rewritten outside reloads.
    setUp.folder.Write("Src/listing.lst", "old listing\n");
    ASSERT_GE(window->Presenter().OpenFile(setUp.folder.File("Src/listing.lst"), true, false, true),
              0);
    // The same name is written again behind the editor's back. The two texts differ, so the later
    // comparison can tell a reload from the old content.
    setUp.folder.Write("Src/listing.lst", "new listing\n");
    // The check is called directly instead of waiting for the program to fall idle, so the reload
    // has happened by the time the text is compared.
    host->Services().CheckFilesOnDisk();
    EXPECT_EQ(window->Control()->text(), QStringLiteral("new listing\n"));
    // The note book is saved and the listing is read-only and reloaded, so no unsaved text is left
    // that could hold up the closing of the program.
    EXPECT_TRUE(host->MainPanel()->Presenter().CloseQuery());
    // The windows are released while the host still exists. Afterwards the global SourceEditor()
    // answers without the program's editor, which the next check reads from its hooks.
    test::ReleaseProgramWindows(*host);
    EXPECT_FALSE(SourceEditor().ListHooksInstalled()); // the null editor again
}

// The sample project opened in the program with the editor, its CPU marked generated and the
// makefile of that generation in "Out Dir".
class EditorProgram : public ::testing::Test {
protected:
    // The members are complete before this body runs: first onModal, then setUp, then host, in the
    // order of their declarations. The maker is set first so that the windows are created with the
    // editor known.
    EditorProgram() {
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        test::CreateProgramWindows(host);
    }
    // The destructor body runs before any member is destroyed, so the windows go while the host
    // and the set-up still exist.
    ~EditorProgram() override { test::ReleaseProgramWindows(host); }

    // Loads a copy of the sample and then fills in its status as if it had been generated. No
    // generator runs, so the makefile written here is the one output file there is. The result is
    // null after a failure, and callers must check it before use.
    TProjectStd* OpenGeneratedSample() {
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a pointer. Hence the EXPECT here, and the ADD_FAILURE with an explicit null
        // below.
        EXPECT_TRUE(
            host.Services().LoadProject(setUp.SampleCopy("Projects/TimerUart/TimerUart.ks")));
        QApplication::processEvents();
        TProjectStd* project = host.Services().CurrentProject();
        if (project == nullptr || project->TargetCpuBean() == nullptr) {
            ADD_FAILURE() << "The sample has no target CPU";
            return nullptr;
        }
        // From here on the status describes the last generation: the folder of the compiled files,
        // the project name and the fact that a makefile was made. The viewing commands find their
        // files through these fields.
        project->TargetCpuBean()->SetGenerated(true);
        setUp.folder.Write("Out Dir/makefile", "all:\n");
        // The folder is stored with a closing slash, as the document and project folders of the
        // generation info are in later tests.
        project->Status().GenerationInfo.LastGenCompiledDir = setUp.folder.File("Out Dir") + "/";
        project->Status().GenerationInfo.LastGenProjectName = "TimerUart";
        project->Status().GenerationInfo.MakefileGenerated = true;
        return project;
    }
    // Looks the panel up in the main window's object tree at each call. The result may be null, so
    // the callers assert it.
    [[nodiscard]] TProjectPanel* Panel() const {
        return host.MainPanel()->findChild<TProjectPanel*>();
    }
    // Runs the item of the CPU's menu in the panel, as the user picks it.
    void RunCpuMenuItem(TProjectStd& project, const QString& caption) {
        // A fatal assertion in this helper leaves the helper alone: the calling test is marked as
        // failed but goes on with its next line.
        TProjectPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        TProjectTree& tree = panel->App().Form().Tree();
        // PopupMenu is given a kind of menu and a position but no node, so the CPU's item gets the
        // focus first to say what the menu is for.
        tree.SetFocusedItem(tree.FindNodeItem(project.TargetCpuBean()));
        panel->PopupMenu(TPanelMenu::Cpu, QPoint(10, 10));
        for (QAction* action : panel->LastMenu()->actions()) {
            if (action->text() == caption) {
                // An item that is found but disabled is a failure too. QAction::trigger does
                // nothing on a disabled action, and the test would otherwise fail later with a
                // less clear message.
                ASSERT_TRUE(action->isEnabled());
                action->trigger();
                panel->LastMenu()->close();
                return;
            }
        }
        ADD_FAILURE() << "No menu item " << caption.toStdString();
    }
    // "Copy Project To ..." of the panel's project menu into file: the copy's code folder is made,
    // No to every other question (the documents stay where they are, no file is overwritten).
    void CopyProjectTo(const std::string& file) {
        // The handler set below must be in place before the command is triggered, because the
        // dialogs run modally inside the trigger call and it returns when they are done.
        TProjectPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        MakeDirectories(ParentDirectory(file));
        // The file name is captured by value because the handler is stored in a member of the
        // fixture and called later. It tells the windows apart by type: a file dialog gets the
        // name, and anything else is taken as a question.
        onModal = [file](QWidget& modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
                test::ChooseInFileDialog(*dialog, file);
                return;
            }
            // The question is recognised by the start of one label's text. A window may have
            // several labels, so one match among them is enough for Yes.
            bool makeFolder = false;
            for (const QLabel* label : modal.findChildren<QLabel*>()) {
                makeFolder = makeFolder || label->text().startsWith(
                                               QStringLiteral("Destination directory not found"));
            }
            // The captions include the ampersand of their keyboard shortcut, and the comparison is
            // exact, so "Yes" alone would find no button.
            const QString answer = makeFolder ? QStringLiteral("&Yes") : QStringLiteral("&No");
            for (QPushButton* button : modal.findChildren<QPushButton*>()) {
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            }
        };
        panel->PopupMenu(TPanelMenu::Prj, QPoint(10, 10));
        QAction* copy = nullptr;
        for (QAction* action : panel->LastMenu()->actions()) {
            // Keeps the matching action and passes over the others, so copy stays null when the
            // menu has no such item and the assertion below reports it.
            copy = action->text() == QStringLiteral("Copy Project To ...") ? action : copy;
        }
        // The menu is closed before the action is triggered, unlike in RunCpuMenuItem, so the
        // copy's dialogs come up without an open pop-up menu. The action is used after the closing
        // and must still exist then.
        panel->LastMenu()->close();
        ASSERT_NE(copy, nullptr);
        copy->trigger();
        QApplication::processEvents();
        // The handler is dropped before the assertion that may leave the helper. Otherwise it
        // would go on answering the windows of the calling test.
        onModal = {};
        // The project file itself is the proof that the dialogs were answered as intended. A
        // cancelled copy would leave none.
        ASSERT_TRUE(FileExists(file));
    }
    void GenerateCode() {
        // Emitting aboutToShow does what opening the menu does: it brings the items' enabled state
        // up to date. Without it the check below would read an old state.
        emit host.MainPanel()->Menu(TMenu::Code)->aboutToShow();
        QAction* generate = host.MainPanel()->Action(TMenuItem::GenerateCode);
        ASSERT_TRUE(generate->isEnabled());
        generate->trigger();
        QApplication::processEvents();
    }

    // Sees each modal window (a file dialog) before the set-up closes it.
    std::function<void(QWidget&)> onModal;
    // The declaration order matters. onModal comes before setUp because this callback reads it,
    // and setUp before host because the host takes the roots. Calling an empty std::function
    // throws, hence the test before the call.
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    // Declared last and so destroyed first, while the set-up whose roots it was given still
    // exists.
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// The next file dialog answers name.
void AnswerFileDialog(std::function<void(QWidget&)>& onModal, const std::string& name) {
    // The name is captured by value and the handler's own slot by reference, so that the handler
    // can clear itself. The caller's std::function must therefore live until the dialog has been
    // shown.
    onModal = [&onModal, name](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            test::ChooseInFileDialog(*dialog, name);
            // The assignment destroys the running lambda together with its captured name, so it
            // has to be the last statement. A window that is not a file dialog leaves the answer
            // waiting for the next one.
            onModal = {};
        }
    };
}

// A desktop whose editor section names a billion open files reopens the one listed at once and
// lists one warning under the desktop file in the Errors window.
TEST_F(EditorProgram, ADamagedDesktopSectionIsNamedInTheErrorsWindow) {
    setUp.folder.Write("Src/main.c", "int main;\n");
    setUp.folder.Write("Desk/Damaged.dsk", "[Editor]\nOpenFilesCount=1000000000\nOpenFile1=" +
                                               setUp.folder.File("Src/main.c") + "\n[_end_]\n");
    const std::string desktop = setUp.folder.File("Desk/Damaged.dsk");
    (void)host.Services().Desktop().Read(desktop, host.Services().DesktopContext());
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Src/main.c"));
    // The Errors window groups its entries, and a group about a file has the file's path as its
    // text. Just the entries under this desktop are collected, so messages from elsewhere do not
    // disturb the comparison.
    std::vector<std::string> texts;
    for (const auto& group : GlobalStatus()->ErrorAdapter->List().Groups()) {
        if (group->text == desktop) {
            for (const TErrorEntry& entry : group->entries) {
                texts.push_back(entry.text);
            }
        }
    }
    // The whole list is compared, not searched, so a second warning or a repeated one would fail
    // the test as well.
    EXPECT_EQ(texts, std::vector<std::string>{"Warning: at line 2: \"OpenFilesCount\" is "
                                              "1000000000, but only 1 entries follow"});
}

// A desktop that opens no file leaves the window unmade; the desktop written then keeps the
// section as read, and the window made later takes its place and settings.
TEST_F(EditorProgram, TheSectionOfAWindowNotMadeYetRoundTrips) {
    const std::string history = setUp.folder.File("Src/old.c");
    // Sections are compared line by line, so these lines have to be in the order in which the
    // editor writes them. The counts must agree with their lists too: no open files, and one
    // history item.
    const TLines editor = {"Rect=[40|30|500|400]",
                           "FontName=Arial",
                           "FontSize=14",
                           "FontBold=Yes",
                           "FontItalic=No",
                           "FontScript=1",
                           "ToolBar=Yes",
                           "ToolBarPosition=bottom",
                           "SyntaxHighlighting=No",
                           "NoHorizScrollBar=Yes",
                           "ShowLineNumbers=Yes",
                           "PreserveCurPosDuringPaste=Yes",
                           "UseTabChar=Yes",
                           "ModulesInOneWindow=No",
                           "TabSize=4",
                           "HintDelay=5",
                           "FrameLine=Yes",
                           "OpenFilesCount=0",
                           "SelFile=",
                           "SelLine=-1",
                           "FileHistory=1",
                           "HistoryItem1=" + history};
    // The section is wrapped in its heading and end mark to make a complete desktop. SectionOf
    // later returns the lines between them, which is why editor is kept without them.
    TLines desktop = {"[Editor]"};
    desktop.insert(desktop.end(), editor.begin(), editor.end());
    desktop.emplace_back("[_end_]");
    TDesktopFile& file = host.Services().Desktop();
    const TDesktopContext context;
    (void)file.Apply(desktop, context);
    // Reading the section must not make the window, since OpenFilesCount=0 gives no file to show.
    EXPECT_EQ(SourceEditorWindowIfMade(host.SourceEditor()), nullptr);
    // No window exists that could supply these lines, so they can come from nowhere but the
    // section that was read. Every setting must survive unchanged, including those the later
    // checks do not look at.
    EXPECT_EQ(test::SectionOf(file.Build(context, false), "Editor"), editor);
    // With true as its second argument Build writes a shorter section, of which the rectangle is
    // left.
    EXPECT_EQ(test::SectionOf(file.Build(context, true), "Editor"), TLines{"Rect=[40|30|500|400]"});

    // This call makes the window, and the section kept so far now has to take effect on it.
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    // The four numbers of Rect are left, top, width and height, so [40|30|500|400] becomes
    // QRect(40, 30, 500, 400).
    EXPECT_EQ(window->geometry(), QRect(40, 30, 500, 400));
    EXPECT_EQ(window->ToolBarFrame()->toolBarArea(window->ToolBar()), Qt::BottomToolBarArea);
    // The section switches syntax highlighting off, yet a lexer is still expected: the font size
    // is read from it.
    ASSERT_NE(window->Control()->lexer(), nullptr);
    EXPECT_EQ(window->Control()->lexer()->defaultFont().pointSize(), 14);
    EXPECT_EQ(window->Presenter().Settings().FileHistory, std::vector<std::string>{history});
    // The same lines must come out once a window exists, so the kept section and the window's own
    // settings have to be written in the same form and order.
    EXPECT_EQ(test::SectionOf(file.Build(context, false), "Editor"), editor);
}

// The makefile's path is built from the generation info: the folder "Out Dir/" and the name
// "makefile". The editor window is not made or shown beforehand, so the command has to do both,
// and the title shows that the file cannot be edited.
TEST_F(EditorProgram, PanelViewsTheMakefile) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    RunCpuMenuItem(*project, QStringLiteral("View Makefile"));
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Out Dir/makefile"));
    EXPECT_TRUE(SourceEditorWindow(host.SourceEditor())->isVisible());
    EXPECT_TRUE(SourceEditorWindow(host.SourceEditor())->windowTitle().endsWith(" - READ-ONLY"));
}

// Shown, the window is listed under "Editor"; the main window's busy state disables it; while
// active it serves the Edit menu's clipboard commands.
TEST_F(EditorProgram, ListedBusyAndServesTheEditMenu) {
    setUp.folder.Write("Src/note.txt", "alpha beta");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    // Making the window does not list it. It is listed once it is shown, which the opening below
    // does, and it leaves the list again when hidden at the end.
    EXPECT_EQ(WindowList().FindListedWindow("Editor"), nullptr);
    ASSERT_TRUE(SourceEditor().OpenInEditor(setUp.folder.File("Src/note.txt"), -1, true));
    EXPECT_NE(WindowList().FindListedWindow("Editor"), nullptr);

    TMainPanelPresenter& main = host.MainPanel()->Presenter();
    // BeginBusy and EndBusy form a pair. The editor is disabled between them and must be usable
    // again after the second.
    main.BeginBusy("Make");
    EXPECT_FALSE(window->isEnabled());
    main.EndBusy(false);
    EXPECT_TRUE(window->isEnabled());

    // Activation takes effect through events, so they are processed before the window is asked
    // whether it is active. The Edit menu serves the active window, so the rest of the test
    // depends on this.
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    window->Control()->setSelection(0, 0, 0, 5);
    // The state of the Edit menu is worked out when the menu opens. It has to be opened again
    // after the text is made read-only below, or EditState would still give the old answer.
    main.EditMenuOpening();
    // The mask keeps the three commands under test and leaves out the other bits of the state,
    // such as those that depend on undo or the clipboard.
    EXPECT_EQ(main.EditState() & (EditCopy | EditCut | EditClear), EditCopy | EditCut | EditClear);
    main.EditCommand(TEditCommand::Cut);
    QApplication::processEvents();
    EXPECT_EQ(window->Control()->text(), QStringLiteral(" beta"));
    window->Control()->setReadOnly(true);
    window->Control()->setSelection(0, 0, 0, 2);
    main.EditMenuOpening();
    // A read-only text can still be copied from, but cutting and clearing would change it, so just
    // the copy bit is left.
    EXPECT_EQ(main.EditState() & (EditCopy | EditCut | EditClear), EditCopy);

    window->hide();
    EXPECT_EQ(WindowList().FindListedWindow("Editor"), nullptr);
}

// Open, Save As, Reopen, Delete and Compare With through the shell's file dialogs.
TEST_F(EditorProgram, FileCommandsUseTheShellsDialogs) {
    setUp.folder.Write("Src/One File.c", "one\ntwo\n");
    setUp.folder.Write("Src/other.c", "one\ninserted\ntwo\n");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    // A child widget counts as visible when its window is shown, so the check of the compare
    // control below needs this call.
    window->show();
    ASSERT_NE(window->FindAction(QStringLiteral("&Open ...")), nullptr);

    // The answer is set before the trigger because the dialog runs modally inside it. It clears
    // itself after one file dialog, which is why each command below sets its own.
    AnswerFileDialog(onModal, setUp.folder.File("Src/One File.c"));
    window->FindAction(QStringLiteral("&Open ..."))->trigger();
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Src/One File.c"));

    AnswerFileDialog(onModal, setUp.folder.File("Src/other.c"));
    window->FindAction(QStringLiteral("Compare With ..."))->trigger();
    // Compare() is null while no comparison is shown, so this tells a started comparison from an
    // ignored choice.
    ASSERT_NE(window->Presenter().Compare(), nullptr);
    EXPECT_TRUE(window->CompareControl()->isVisible());

    AnswerFileDialog(onModal, setUp.folder.File("Src/Copy.c"));
    window->FindAction(QStringLiteral("Save &As ..."))->trigger();
    // Save As writes the text of the opened file, not that of the file it is compared with, and
    // the tab takes the new name.
    EXPECT_EQ(setUp.folder.Read("Src/Copy.c"), "one\ntwo\n");
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Src/Copy.c"));

    // Reopen lists the history newest first and opens the chosen entry.
    window->ReopenMenu()->popup(QPoint(0, 0));
    const QList<QAction*> reopen = window->ReopenMenu()->actions();
    // The history holds the opened file and its copy. The file that was chosen for the comparison
    // is not an entry, otherwise there would be three.
    ASSERT_EQ(reopen.size(), 2);
    EXPECT_EQ(reopen[0]->text(), QString::fromStdString("&1. " + setUp.folder.File("Src/Copy.c")));
    // The copy's tab is closed before the older entry is chosen. The file shown afterwards must
    // then come from the Reopen action.
    ASSERT_TRUE(window->Presenter().CloseTab(window->Presenter().CurrentTab(), false, false));
    reopen[1]->trigger();
    window->ReopenMenu()->close();
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Src/One File.c"));

    // Delete asks first; the set-up's answer to the question is No (the window closes it).
    window->FindAction(QStringLiteral("&Delete"))->trigger();
    EXPECT_TRUE(FileExists(setUp.folder.File("Src/One File.c")));
    EXPECT_EQ(window->ToolBar()->windowTitle(), QStringLiteral("Editor - Tool Bar"));
    EXPECT_TRUE(window->ToolBar()->isVisible());
    // Editor Toolbar Visible hides it, and the settings record keeps the choice.
    window->FindAction(QStringLiteral("Editor Toolbar Visible"))->trigger();
    EXPECT_FALSE(window->ToolBar()->isVisible());
    // 0 is the stored position of a hidden tool bar. A floating one is stored as 6, as the desktop
    // test below shows.
    EXPECT_EQ(window->Presenter().Settings().ToolBarPosition, 0);
}

// In a compare either side takes the other along, keys pressed in it: the partner line gets the
// caret at the same height and on the corresponding character, and scrolls sideways with it.
TEST_F(EditorProgram, CompareSidesTakeEachOtherAlong) {
    std::string left;
    std::string right;
    for (int i = 0; i < 200; ++i) {
        const std::string line = i == 50    ? "    x = first + second;"
                                 : i == 120 ? std::string(300, 'w')
                                            : "common line " + std::to_string(i);
        left += line + "\n";
        // The loop runs in the one round where i is 10. Multiplying k makes the inserted lines
        // differ from each other, so they cannot be matched with one another or with the common
        // lines.
        for (int k = 0; i == 10 && k < 20; ++k) {
            right += "@@ inserted " + std::to_string(k * 977) + " ###\n";
        }
        right += (i == 50 ? "    x = first + other + second;" : line) + "\n";
    }
    setUp.folder.Write("Src/left.c", left);
    setUp.folder.Write("Src/right.c", right);
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    window->resize(600, 400);
    window->show();
    AnswerFileDialog(onModal, setUp.folder.File("Src/left.c"));
    window->FindAction(QStringLiteral("&Open ..."))->trigger();
    AnswerFileDialog(onModal, setUp.folder.File("Src/right.c"));
    window->FindAction(QStringLiteral("Compare With ..."))->trigger();
    ASSERT_NE(window->Presenter().Compare(), nullptr);
    QsciScintilla& l = *window->Control();
    QsciScintilla& r = *window->CompareControl();
    // Gives line and column counted from 0, so they can be compared directly with the indices used
    // to build the texts.
    const auto caret = [](QsciScintilla& control) {
        int line = 0;
        int col = 0;
        control.getCursorPosition(&line, &col);
        return std::pair{line, col};
    };
    const auto xOffset = [](QsciScintilla& control) {
        return control.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET);
    };
    // Sends real key events to the control, since it is these that take the other side along, and
    // then processes events so that both sides have settled before they are compared.
    const auto press = [](QsciScintilla& control, Qt::Key key, int times = 1,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(&control, key, modifiers);
        }
        QApplication::processEvents();
    };

    l.setFocus();
    press(l, Qt::Key_Down, 50);
    press(l, Qt::Key_End);
    EXPECT_EQ(caret(r), (std::pair{70, 31}));
    // The distance from the first visible line is the caret's height in the window. Comparing the
    // two differences works although the line numbers are 20 apart.
    EXPECT_EQ(70 - r.firstVisibleLine(), 50 - l.firstVisibleLine());
    // A long equal line: the end of it in view on both sides, and back at the start.
    press(l, Qt::Key_Down, 70);
    press(l, Qt::Key_End);
    EXPECT_EQ(caret(r), (std::pair{140, 300}));
    EXPECT_GT(xOffset(l), 0);
    EXPECT_GT(xOffset(r), 0);
    press(l, Qt::Key_Home);
    EXPECT_EQ(caret(r), (std::pair{140, 0}));
    // Going back to the start must scroll the other side back too, not just move its caret.
    EXPECT_EQ(xOffset(r), 0);

    // The right side takes the left along.
    r.setFocus();
    press(r, Qt::Key_End, 1, Qt::ControlModifier);
    EXPECT_EQ(caret(l).first, 200);
    EXPECT_EQ(220 - r.firstVisibleLine(), 200 - l.firstVisibleLine());
    press(r, Qt::Key_Up, 150);
    EXPECT_EQ(caret(r).first, 70);
    EXPECT_EQ(caret(l).first, 50);
    EXPECT_EQ(70 - r.firstVisibleLine(), 50 - l.firstVisibleLine());
}

// Change Font takes the font dialog's choice into the settings and the text control.
TEST_F(EditorProgram, ChangeFontTakesTheChosenFont) {
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    onModal = [this](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFontDialog*>(&modal)) {
            QFont font(QStringLiteral("DejaVu Sans Mono"), 14);
            font.setBold(true);
            dialog->setCurrentFont(font);
            // The dialog is accepted by the name of the slot and as a direct call, so it has its
            // result before the handler goes on and clears itself.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            onModal = {};
        }
    };
    window->FindAction(QStringLiteral("Change &Font ..."))->trigger();
    // The size and weight are checked in the settings and the size again in the lexer, because the
    // text control draws with the lexer's font and not with the settings record.
    EXPECT_EQ(window->Presenter().Settings().Font.size, 14);
    EXPECT_TRUE(window->Presenter().Settings().Font.bold);
    ASSERT_NE(window->Control()->lexer(), nullptr);
    EXPECT_EQ(window->Control()->lexer()->defaultFont().pointSize(), 14);
}

// The lines of the desktop with the editor's tool bar at position (by its stored name).
TLines WithToolBarPosition(TLines lines, const std::string& position) {
    // The list is taken by value, so the caller's saved desktop stays as it was and can be used
    // for the next position. A desktop without this line comes back unchanged.
    for (std::string& line : lines) {
        if (line.starts_with("ToolBarPosition=")) {
            line = "ToolBarPosition=" + position;
        }
    }
    return lines;
}

// Reads the position back from a desktop just written and gives the first such line's value.
std::string StoredToolBarPosition(const TLines& lines) {
    for (const std::string& line : lines) {
        if (line.starts_with("ToolBarPosition=")) {
            // "ToolBarPosition=" has 16 characters, so the rest of the line from there is the bare
            // value, for example "top".
            return line.substr(16);
        }
    }
    // This text is no position name, so a missing line shows up plainly in the failure message
    // instead of as an empty string.
    return "(none written)";
}

// The tool bar docks at the edge the desktop names, floats for "custom", and the desktop takes
// the place the user moved it to.
TEST_F(EditorProgram, ToolBarPlaceGoesThroughTheDesktop) {
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    window->show();
    TDesktopFile& desktop = host.Services().Desktop();
    const TDesktopContext context;
    // This desktop is the base for the changes below. They replace the position line alone, so the
    // other settings are applied again with the same values.
    const TLines saved = desktop.Build(context, false);
    EXPECT_EQ(StoredToolBarPosition(saved), "top");
    struct Row {
        const char* name;
        Qt::ToolBarArea area;
    };
    // The tool bar starts at the top, so putting "top" last makes each row a real move. A desktop
    // that was ignored would fail in every row.
    for (const Row& row : {Row{"bottom", Qt::BottomToolBarArea}, Row{"left", Qt::LeftToolBarArea},
                           Row{"right", Qt::RightToolBarArea}, Row{"top", Qt::TopToolBarArea}}) {
        SCOPED_TRACE(row.name);
        (void)desktop.Apply(WithToolBarPosition(saved, row.name), context);
        EXPECT_EQ(window->ToolBarFrame()->toolBarArea(window->ToolBar()), row.area);
        EXPECT_TRUE(window->ToolBar()->isVisible());
        // A docked tool bar is a part of its frame, and a floating one is a window of its own.
        // isWindow tells the two apart here and below.
        EXPECT_FALSE(window->ToolBar()->isWindow());
    }
    // Dragged to the right edge by the user: the desktop writes where it lies now.
    window->ToolBarFrame()->addToolBar(Qt::RightToolBarArea, window->ToolBar());
    // The tool bar was moved without going through the settings, so "right" can be written only if
    // the position is read from the frame when the desktop is built.
    EXPECT_EQ(StoredToolBarPosition(desktop.Build(context, false)), "right");

    // Docked at the right edge the companion button is plain; floated it is a drop-down 20
    // pixels wider than the other buttons.
    EXPECT_EQ(window->SwitchButton()->menu(), nullptr);
    (void)desktop.Apply(WithToolBarPosition(saved, "custom"), context);
    EXPECT_TRUE(window->ToolBar()->isWindow());
    EXPECT_TRUE(window->ToolBar()->isVisible());
    EXPECT_NE(window->SwitchButton()->menu(), nullptr);
    // The sixth action's button is the measure of an ordinary button. widgetForAction gives null
    // for an action without a widget, hence the check before its size is used.
    const QWidget* other = window->ToolBar()->widgetForAction(window->ToolBar()->actions().at(5));
    ASSERT_NE(other, nullptr);
    EXPECT_GE(window->SwitchButton()->width(), other->sizeHint().width() + 20);
    EXPECT_EQ(StoredToolBarPosition(desktop.Build(context, false)), "custom");
    // The floating tool bar hides and shows with its window.
    window->hide();
    EXPECT_FALSE(window->ToolBar()->isVisible());
    // Hidden along with its window, the tool bar is still a floating one. Writing "none" here
    // would lose it the next time the desktop is read.
    EXPECT_EQ(StoredToolBarPosition(desktop.Build(context, false)), "custom");
    window->show();
    EXPECT_TRUE(window->ToolBar()->isVisible());

    (void)desktop.Apply(WithToolBarPosition(saved, "none"), context);
    EXPECT_FALSE(window->ToolBar()->isVisible());
    EXPECT_EQ(StoredToolBarPosition(desktop.Build(context, false)), "none");
    // Editor Toolbar Visible floats a hidden tool bar.
    window->FindAction(QStringLiteral("Editor Toolbar Visible"))->trigger();
    EXPECT_TRUE(window->ToolBar()->isWindow());
    EXPECT_TRUE(window->ToolBar()->isVisible());
    // 6 is the stored position of a floating tool bar, the one written to the desktop as "custom".
    EXPECT_EQ(window->Presenter().Settings().ToolBarPosition, 6);

    // The font read from the desktop reaches the text control at once.
    TLines bigger = saved;
    // This changes a copy, so the saved desktop keeps its own size. If the line were missing
    // nothing would be replaced, and the size check at the end would fail.
    for (std::string& line : bigger) {
        if (line.starts_with("FontSize=")) {
            line = "FontSize=15";
        }
    }
    (void)desktop.Apply(bigger, context);
    ASSERT_NE(window->Control()->lexer(), nullptr);
    EXPECT_EQ(window->Control()->lexer()->defaultFont().pointSize(), 15);
}

// A change of the user colours recolours the open editor at once.
TEST_F(EditorProgram, UserColourChangesRecolourTheEditor) {
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Control()->lexer(), nullptr);
    // The lexer numbers its styles by syntax class, so the class serves directly as the style
    // whose colour is asked for.
    const int keyword = static_cast<int>(TSyntaxClass::Keyword);
    TUserColorRegistry& registry = UserColors();
    std::vector<TColorValue> values;
    int index = -1;
    // ApplyColors takes one value for each registered colour, in the order of the registry. The
    // current values are therefore copied in full and just the one under test is replaced.
    for (const TRegisteredColor& colour : registry.Colors()) {
        if (colour.name == "Editor - Keyword (text)") {
            // The index is taken before the value is added, so it is the position this colour is
            // about to get in the list.
            index = static_cast<int>(values.size());
        }
        values.push_back(*colour.variable);
    }
    ASSERT_GE(index, 0);
    // The copy is taken before the change so that it can be applied again below.
    const std::vector<TColorValue> before = values;
    // Red lies in the lowest byte of a colour value, so 0x0000FF is QColor(255, 0, 0) and not
    // blue.
    values[static_cast<std::size_t>(index)] = 0x0000FF; // red
    registry.ApplyColors(values);
    // The colour is read first and the registry put back before the checks. The registry is shared
    // by the whole program, and a red keyword would reach the tests that follow.
    const QColor shown = window->Control()->lexer()->color(keyword);
    registry.ApplyColors(before);
    EXPECT_EQ(shown, QColor(255, 0, 0));
    EXPECT_NE(window->Control()->lexer()->color(keyword), QColor(255, 0, 0));
}

// The pop-up menu offers Reopen only once there is a file history.
TEST_F(EditorProgram, ReopenNeedsAFileHistory) {
    setUp.folder.Write("Src/a.c", "a");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    // Fills a fresh menu at each call, because the state of Reopen is decided when the menu is
    // filled. The item lies in a submenu, so the submenus are searched and not the menu itself.
    const auto reopenEnabled = [window] {
        QMenu menu;
        window->FillPopupMenu(menu);
        for (const QMenu* sub : menu.findChildren<QMenu*>()) {
            for (const QAction* action : sub->actions()) {
                if (action->text() == QStringLiteral("&Reopen")) {
                    return action->isEnabled();
                }
            }
        }
        // The helper has to return something even when the item is missing. The added failure
        // keeps a missing item from passing as a disabled one.
        ADD_FAILURE() << "No Reopen item";
        return false;
    };
    EXPECT_FALSE(reopenEnabled());
    // Opening the file gives the history its first entry, which is the one difference between the
    // two checks.
    ASSERT_GE(window->Presenter().OpenFile(setUp.folder.File("Src/a.c"), false, true, true), 0);
    EXPECT_TRUE(reopenEnabled());
}

// The editor's file dialogs start in the project's folder when no other folder is known.
TEST_F(EditorProgram, FileDialogsFallBackToTheProjectFolder) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    // A folder that is set explicitly comes first. It is tried before the fallback, so that the
    // second check shows a change and not the state from the start.
    SourceEditor().SetDefaultDirectory(setUp.folder.File("Src") + "/");
    EXPECT_EQ(window->Presenter().DialogStartDirectory(), setUp.folder.File("Src") + "/");
    // With the default folder cleared, the dialogs fall back to the folder of the project that is
    // open.
    SourceEditor().SetDefaultDirectory("");
    EXPECT_EQ(window->Presenter().DialogStartDirectory(), project->Status().ProjectDir);
}

// After a generation, the project's documents of the last generation reload without a question,
// as its code modules do.
TEST_F(EditorProgram, GeneratedDocumentsReloadAfterGeneration) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    // The extension of text documents comes from the project's compiler, so it is asked for and
    // not written out. An empty one would give a file name ending in a dot, hence the check.
    const std::string ext =
        GetCompilerFileExt(project->Status(), static_cast<int>(TModuleKind::TextDoc));
    ASSERT_FALSE(ext.empty());
    // The document has the name of the last generated project, which OpenGeneratedSample set to
    // "TimerUart". This and the folder recorded below mark it as a document of the last
    // generation.
    const std::string doc = "Doc Dir/TimerUart." + ext;
    setUp.folder.Write(doc, "old text\n");
    project->Status().GenerationInfo.LastGenDocDir = setUp.folder.File("Doc Dir") + "/";
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(setUp.folder.File(doc)));
    // The file changes on disk while its tab is open and unmodified, as it would when a generation
    // writes it again.
    setUp.folder.Write(doc, "new text\n");
    SourceEditor().CheckEditorFilesOnDisk(1);
    // The set-up answers any question with No, which would keep the old text.
    EXPECT_EQ(window->Control()->text(), QStringLiteral("new text\n"));
}

// Generate Code rewrites a module open in the editor: without the user's changes the editor
// shows the new text without a question, with them it asks before it drops them.
TEST_F(EditorProgram, GenerationReloadsAnUnmodifiedModuleAndAsksAboutAModifiedOne) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    // Collects the text of each modal window in order, so the test can tell that no question was
    // asked and also which ones were.
    std::vector<std::string> asked;
    onModal = [&asked](QWidget& modal) {
        std::string text;
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            text += label->text().toStdString();
        }
        asked.push_back(text);
        // Other windows are left alone, and the set-up closes them. Only the question about saving
        // gets an explicit No, so that the generation goes on without saving the user's text.
        if (text.find("save it before code generation") == std::string::npos) {
            return;
        }
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&No")) {
                button->click();
            }
        }
    };
    const auto generate = [this] {
        emit host.MainPanel()->Menu(TMenu::Code)->aboutToShow();
        QAction* action = host.MainPanel()->Action(TMenuItem::GenerateCode);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QApplication::processEvents();
    };
    // Changes a property that the generated timer module depends on, so that the next generation
    // writes a different file. The bean is looked up by its name and not by its place in the
    // project.
    const auto setPeriod = [project](const char* period) {
        for (int i = 0; i < project->GetBeanCount(); ++i) {
            if (project->GetBean(i)->GetDeviceName() == "PTmr1") {
                auto* bean = dynamic_cast<TBean*>(project->GetBean(i));
                ASSERT_NE(bean, nullptr);
                bean->PropertyList()->FindBySymbol("Period")->setText(period);
            }
        }
        QApplication::processEvents();
    };
    // The first generation makes the module that is then opened. Without it there would be no
    // file.
    generate();
    const std::string module = setUp.folder.File("Projects/TimerUart/CODE/PTmr1.c");
    ASSERT_TRUE(SourceEditor().OpenInEditor(module, -1, true));
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    // The bytes of the first version are kept to show below that the second generation really
    // changed the file.
    const std::string first = ReadFileBytes(module);

    setPeriod("5 ms");
    // Cleared just before the run, so the list holds the questions of this generation and none
    // from the steps before.
    asked.clear();
    generate();
    EXPECT_EQ(asked, std::vector<std::string>{});
    // Without this check the next one would also hold if the generation had left the module
    // untouched and the editor had not reloaded anything.
    ASSERT_NE(ReadFileBytes(module), first);
    EXPECT_EQ(window->Control()->text().toStdString(), ReadFileBytes(module));

    // The caret is at the start of the text, so the insertion comes first and the last check can
    // look for it there.
    window->Control()->insert(QStringLiteral("/* mine */"));
    // The period must differ from the 5 ms of the run before, or the file would not change and
    // there would be nothing to ask about.
    setPeriod("3 ms");
    asked.clear();
    generate();
    // One question comes before the generation and one after it. The first is answered No by the
    // handler, the second is closed by the set-up, so the reload does not happen and the user's
    // text stays.
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_NE(asked[0].find("save it before code generation"), std::string::npos) << asked[0];
    EXPECT_EQ(asked[1], "File was changed \"" + module + "\", reload?");
    EXPECT_TRUE(window->Control()->text().startsWith(QStringLiteral("/* mine */")));
}

// File > Save Project saves the file edited in the editor too, without a question.
TEST_F(EditorProgram, SaveProjectSavesTheEditedFiles) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    setUp.folder.Write("Src/notes.c", "int a;\n");
    const std::string file = setUp.folder.File("Src/notes.c");
    ASSERT_TRUE(SourceEditor().OpenInEditor(file, -1, true));
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    // The text goes in at the caret, which is at the start of the file just opened. That is why
    // the saved file begins with it.
    window->Control()->insert(QStringLiteral("/* mine */"));
    ASSERT_EQ(window->StatusText(1), QStringLiteral(" Modified"));
    std::vector<QString> asked;
    // The handler just notes the windows and answers none of them. An empty list at the end shows
    // that the save went through without a question.
    onModal = [&asked](QWidget& modal) { asked.push_back(modal.windowTitle()); };
    emit host.MainPanel()->Menu(TMenu::File)->aboutToShow();
    QAction* save = host.MainPanel()->Action(TMenuItem::SaveProject);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    QApplication::processEvents();
    onModal = {};
    EXPECT_EQ(asked, std::vector<QString>{});
    // The file on disk is read as well as the status, since the status alone would not prove that
    // anything was written.
    EXPECT_EQ(setUp.folder.Read("Src/notes.c"), "/* mine */int a;\n");
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Saved"));
    EXPECT_FALSE(project->Modified());
}

// View List Of Methods and View Signal List open the last generation's documents.
TEST_F(EditorProgram, ViewMenuOpensTheGenerationDocuments) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    const std::string ext =
        GetCompilerFileExt(project->Status(), static_cast<int>(TModuleKind::TextDoc));
    // View Signal List is enabled by the list's file.
    TKS_MainPanel& panel = *host.MainPanel();
    // Opens the menu by its signal and then reads the item, because the enabled state is brought
    // up to date at the opening. The two calls below differ in nothing but the files that exist.
    const auto enabledOnOpening = [&panel](TMenu menu, TMenuItem item) {
        emit panel.Menu(menu)->aboutToShow();
        return panel.Action(item)->isEnabled();
    };
    // The folder is recorded before any document is in it, so the item is disabled for want of the
    // file and not for want of a folder.
    project->Status().GenerationInfo.LastGenDocDir = setUp.folder.File("Doc Dir") + "/";
    EXPECT_FALSE(enabledOnOpening(TMenu::View, TMenuItem::ViewSignalList));
    // Both documents are named after the last generated project. The signal list has "_SIGNALS"
    // before the extension, and the list of methods has the plain name.
    setUp.folder.Write("Doc Dir/TimerUart." + ext, "methods\n");
    setUp.folder.Write("Doc Dir/TimerUart_SIGNALS." + ext, "signals\n");
    EXPECT_TRUE(enabledOnOpening(TMenu::View, TMenuItem::ViewSignalList));
    ASSERT_NE(host.Automation(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::ViewListOfMethods, false);
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Doc Dir/TimerUart." + ext));
    host.Automation()->onShowWindow(TMenuItem::ViewSignalList, false);
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(),
              setUp.folder.File("Doc Dir/TimerUart_SIGNALS." + ext));
    EXPECT_TRUE(SourceEditorWindow(host.SourceEditor())->isVisible());
}

// View All Generated Sources reaches the project, which first offers a generation when the
// sources were generated in another folder.
TEST_F(EditorProgram, ViewAllSourcesOffersGenerationFirst) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    // The sample's sources are said to be generated for another folder than the one the project is
    // in. This difference is what brings up the offer.
    project->Status().GenerationInfo.LastGenProjectDir = setUp.folder.File("Elsewhere") + "/";
    QStringList texts;
    // The handler reads the labels and presses nothing. The set-up then closes the window, so no
    // generation is started.
    onModal = [&texts](QWidget& modal) {
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            texts.push_back(label->text());
        }
    };
    ASSERT_NE(host.Automation(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::ViewAllSources, false);
    onModal = {};
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Project sources are not updated. Do you want to generate code now?")))
        << texts.join(QStringLiteral(" | ")).toStdString();
}

// View MAP File opens the map file of the last generation read-only, from the main menu and from
// the CPU's menu in the panel; the menu item is disabled while there is none.
TEST_F(EditorProgram, ViewMapFileOpensTheLastGenerationsMapFile) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    // The map file's extension depends on the compiler of the project, like that of the documents.
    // It is asked for under the module kind Map.
    const std::string ext =
        GetCompilerFileExt(project->Status(), static_cast<int>(TModuleKind::Map));
    ASSERT_FALSE(ext.empty());
    QAction* item = host.MainPanel()->Action(TMenuItem::ViewMapFile);
    ASSERT_NE(item, nullptr);
    // Tells the presenter directly that the menu opens, which updates the item. At this point "Out
    // Dir" holds just the makefile.
    host.MainPanel()->MenuPresenter().MenuOpening(TMenu::View);
    EXPECT_FALSE(item->isEnabled());

    // The path follows from the generation info set in OpenGeneratedSample: the compiled folder,
    // the project name and the extension of map files.
    const std::string map = setUp.folder.File("Out Dir/TimerUart." + ext);
    setUp.folder.Write("Out Dir/TimerUart." + ext, "memory map\n");
    // The item still has the state of the last opening, so the menu is opened again now that the
    // file exists.
    host.MainPanel()->MenuPresenter().MenuOpening(TMenu::View);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), map);
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    EXPECT_EQ(window->Control()->text(), QStringLiteral("memory map\n"));
    EXPECT_EQ(window->windowTitle(), QString::fromStdString("Editor - " + map + " - READ-ONLY"));
    EXPECT_TRUE(window->isVisible());

    // The file has to be closed before the second way is tried. Otherwise the last check would
    // pass on the tab left open by the first.
    SourceEditor().CloseEditorWindow(true);
    ASSERT_EQ(SourceEditor().GetActiveEditorFile(), "");
    RunCpuMenuItem(*project, QStringLiteral("View MAP File"));
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), map);
}

// F3 on a method or an event of the generated sample in the project tree opens the generated
// module at the line that declares it, the method's return type before its name included.
TEST_F(EditorProgram, ViewCodeOfAMethodOpensTheModuleAtItsDeclaration) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    // Unlike the tests above, this one needs a real generation, since the lines looked for are
    // those of the generated modules.
    GenerateCode();
    ASSERT_FALSE(project->LastGenerationFailed());
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TProjectTree& tree = panel->App().Form().Tree();
    // One row names a bean, one of its methods or events, and the module and line where the caret
    // must arrive. The event's code is in Events.c, not in the module of its bean.
    struct TRow {
        std::string bean;
        int kind; // 6 a method, 7 an event
        std::string symbol;
        std::string module;
        std::string line;
    };
    const std::vector<TRow> rows = {
        {"Ser1", 6, "SendChar", "Ser1.c", "uint8_t Ser1_SendChar(uint8_t Chr)"},
        {"PTmr1", 6, "Enable", "PTmr1.c", "void PTmr1_Enable(void)"},
        {"Ser1", 7, "OnRxChar", "Events.c", "void Ser1_OnRxChar(void)"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.symbol);
        TBean* bean = nullptr;
        for (int i = 0; i < project->GetBeanCount(); ++i) {
            if (project->GetBean(i)->GetDeviceName() == row.bean) {
                bean = dynamic_cast<TBean*>(project->GetBean(i));
            }
        }
        ASSERT_NE(bean, nullptr);
        TTreeItem* item = nullptr;
        // Methods and events are child nodes of their bean, told apart by kind. Each has its own
        // index, so the kind is compared first and the name is then looked up in the matching
        // list.
        for (const auto& child : tree.FindNodeItem(bean)->children) {
            const int kind = TreeNodeKind(*child->node);
            const int index = child->node->DetailIndex();
            if (kind == row.kind && (kind == 6 ? bean->GetMethodName(index)
                                               : bean->GetEventName(index)) == row.symbol) {
                item = child.get();
            }
        }
        ASSERT_NE(item, nullptr);
        // The tree model gets the item and the widget gets the keyboard focus. F3 needs both: the
        // key goes to the widget and acts on the focused item.
        tree.SetFocusedItem(item);
        panel->show();
        panel->TreeWidget()->setFocus();
        QApplication::processEvents();
        QTest::keyClick(panel->TreeWidget(), Qt::Key_F3);
        QApplication::processEvents();
        const std::string module = setUp.folder.File("Projects/TimerUart/CODE/" + row.module);
        ASSERT_EQ(SourceEditor().GetActiveEditorFile(), module);
        int line = -1;
        int index = -1;
        // The caret's line is counted from 0 like the index into the lines read from the file, so
        // no correction is needed between them.
        SourceEditorWindow(host.SourceEditor())->Control()->getCursorPosition(&line, &index);
        const std::vector<std::string> lines = LoadStringsFromFile(module);
        // The bounds are asserted because the line is used as an index just below. The start value
        // -1 would otherwise become a huge unsigned number.
        ASSERT_GE(line, 0);
        ASSERT_LT(line, static_cast<int>(lines.size()));
        EXPECT_EQ(lines[static_cast<std::size_t>(line)], row.line);
    }
}

// F4 on a missing document of the project creates it from the document template and opens it in
// the editor; a template whose run reports an error leaves no file behind and opens nothing (no
// file is open before).
TEST_F(EditorProgram, EditOfAMissingDocumentWritesNothingWhenItsTemplateFails) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    // The template goes into the user's data folder, and its directory has to exist before the
    // file can be written.
    const std::string templates = JoinPath(UserDataRoot(), "Config/KS");
    MakeDirectories(templates);
    auto doc = std::make_unique<TDocumentation>(&project->Status());
    doc->SetName("guide.html");
    // The project takes over the document. The plain pointer that comes back is used to select the
    // node in the tree.
    TPrjNode* guide = project->AddNode(std::move(doc));
    ASSERT_NE(guide, nullptr);
    TProjectTree& tree = panel->App().Form().Tree();
    // The node was added to the project alone. The tree is rebuilt so that SelectNode can find it.
    tree.Rebuild();
    const std::string file = DocumentationFile(project->Status(), "guide.html");
    // Answers Yes to a question, such as whether to create the missing document, and returns after
    // the click because the window is then closing.
    onModal = [](QWidget& modal) {
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        }
    };
    struct TRow {
        std::string name;
        std::string templateText;
        bool written;
    };
    // The failing template comes first. No file is open at that point, so an empty active file
    // name shows that nothing was opened.
    const std::vector<TRow> rows = {
        {"failed", "first line\n%error broken template\nlast line\n", false},
        {"expanded", "<p>made for %ModuleName</p>\n", true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        (void)RemoveFile(file);
        // Each row overwrites the same template. Its name ends in the extension of the document,
        // so "guide.html" is made from "doc.html.tmplt".
        WriteFileAtomic(JoinPath(templates, "doc.html.tmplt"), row.templateText);
        // The count goes on over the rows, so each row is measured against its own start: one more
        // after the failing template, unchanged after the good one.
        const int errors = project->Status().ErrorReport().ErrorCount();
        ASSERT_TRUE(tree.SelectNode(*guide));
        panel->show();
        panel->TreeWidget()->setFocus();
        QApplication::processEvents();
        QTest::keyClick(panel->TreeWidget(), Qt::Key_F4);
        QApplication::processEvents();
        EXPECT_EQ(FileExists(file), row.written);
        EXPECT_EQ(SourceEditor().GetActiveEditorFile(), row.written ? file : std::string());
        EXPECT_EQ(project->Status().ErrorReport().ErrorCount(), errors + (row.written ? 0 : 1));
        if (row.written) {
            // %ModuleName expands to the full path of the document here, not to its bare name.
            EXPECT_EQ(ReadFileBytes(file), "<p>made for " + file + "</p>\n");
        }
    }
    onModal = {};
}

// The tool bar's first button switches a module to its next companion; its drop-down lists the
// companions (the shown one checked), vertical tool bars have none; Alt+F3 does the same. A file
// of no module leaves the button disabled.
TEST_F(EditorProgram, SwitchModuleExtensionFromTheToolBar) {
    ASSERT_NE(OpenGeneratedSample(), nullptr);
    setUp.folder.Write("Src/main.c", "int main(void);\n");
    setUp.folder.Write("Src/main.h", "void f(void);\n");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    // The two files of one base name are companions. Opening one of them is enough for the button
    // to be enabled.
    ASSERT_TRUE(SourceEditor().OpenFileAtLine(setUp.folder.File("Src/main.c"), 1));
    QApplication::processEvents();
    QToolButton* button = window->SwitchButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(window->ToolBar()->widgetForAction(window->ToolBar()->actions().at(0)), button);
    ASSERT_TRUE(button->isEnabled());
    EXPECT_EQ(button->menu(), window->CompanionMenu());
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);

    QMenu* menu = window->CompanionMenu();
    // The list of companions is filled when the menu is about to open. The test does not open it
    // on the screen, so it sends the signal itself.
    Q_EMIT menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("main.c"));
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("main.h"));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(window->Control()->text(), QStringLiteral("void f(void);\n"));
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), setUp.folder.File("Src/main.h"));

    // The button steps from main.h back to main.c: with two companions the next one after the last
    // is the first again.
    button->click();
    EXPECT_EQ(window->Control()->text(), QStringLiteral("int main(void);\n"));
    window->activateWindow();
    QApplication::processEvents();
    // The shortcut is sent to the text control of the active window, so the window is activated
    // first.
    QTest::keyClick(window->Control(), Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(window->Control()->text(), QStringLiteral("void f(void);\n"));

    // Moving the tool bar to a vertical edge takes the menu off the button, and moving it back to
    // the top puts the same menu object on again.
    window->ToolBarFrame()->addToolBar(Qt::LeftToolBarArea, window->ToolBar());
    EXPECT_EQ(button->menu(), nullptr);
    window->ToolBarFrame()->addToolBar(Qt::TopToolBarArea, window->ToolBar());
    EXPECT_EQ(button->menu(), menu);

    setUp.folder.Write("Src/notes.txt", "notes\n");
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(setUp.folder.File("Src/notes.txt")));
    EXPECT_FALSE(button->isEnabled());

    // A right click on the active tab: a module's companions with modules in one tab, else the
    // window's pop-up menu; on another tab no menu.
    QTabBar* tabs = window->TabBar();
    QApplication::processEvents();
    // Three files have been opened but there are two tabs, because main.c and main.h share one.
    // The notes have the second, which is the current one.
    ASSERT_EQ(tabs->count(), 2);
    ASSERT_EQ(tabs->currentIndex(), 1);
    QMenu onOther;
    // A false result means that no menu is to be shown. The position is taken from the tab's own
    // rectangle, so the test does not depend on the width of the tabs.
    EXPECT_FALSE(window->FillTabMenu(onOther, tabs->tabRect(0).center()));
    QMenu onNotes;
    ASSERT_TRUE(window->FillTabMenu(onNotes, tabs->tabRect(1).center()));
    // The window's pop-up menu begins with a submenu, while a list of companions has plain
    // entries. The first item therefore tells which of the two menus was filled in.
    ASSERT_NE(onNotes.actions().front()->menu(), nullptr); // the pop-up menu's File menu
    EXPECT_TRUE(onNotes.actions().front()->menu()->actions().contains(
        window->FindAction(QStringLiteral("&New"))));
    tabs->setCurrentIndex(0);
    QMenu onModule;
    ASSERT_TRUE(window->FillTabMenu(onModule, tabs->tabRect(0).center()));
    ASSERT_EQ(onModule.actions().size(), 2);
    EXPECT_EQ(onModule.actions().at(1)->text(), QStringLiteral("main.h"));
    // The setting is changed directly in the record and read when the menu is filled. The same
    // module tab now gives the window's own menu.
    window->Presenter().Settings().ModulesInOneWindow = false;
    QMenu inTabs;
    ASSERT_TRUE(window->FillTabMenu(inTabs, tabs->tabRect(0).center()));
    ASSERT_NE(inTabs.actions().front()->menu(), nullptr); // the pop-up menu's File menu
    EXPECT_TRUE(inTabs.actions().front()->menu()->actions().contains(
        window->FindAction(QStringLiteral("&New"))));
    window->Presenter().Settings().ModulesInOneWindow = true;
}

// OK in Editor Options updates the tool buttons: with modules in separate tabs Switch Module
// Extension is off at once, and Alt+F3 leaves the shown companion.
TEST_F(EditorProgram, OptionsOkUpdatesTheToolButtons) {
    ASSERT_NE(OpenGeneratedSample(), nullptr);
    setUp.folder.Write("Src/main.c", "int main(void);\n");
    setUp.folder.Write("Src/main.h", "void f(void);\n");
    ASSERT_TRUE(SourceEditor().OpenFileAtLine(setUp.folder.File("Src/main.c"), 1));
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    QApplication::processEvents();
    ASSERT_TRUE(window->SwitchButton()->isEnabled());
    // The handler runs inside the modal dialog. It changes one box and accepts, so the other
    // options go back as they were filled in.
    onModal = [this](QWidget& modal) {
        if (auto* dialog = qobject_cast<TEditorOptionsDlg*>(&modal)) {
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                if (box->text() == QStringLiteral("Show modules in separate &tabs")) {
                    box->setChecked(true);
                }
            }
            dialog->accept();
            onModal = {};
        }
    };
    window->FindAction(QStringLiteral("Editor &Options ..."))->trigger();
    // The box says the opposite of the setting: checked means separate tabs, which makes
    // ModulesInOneWindow false.
    ASSERT_FALSE(window->Presenter().Settings().ModulesInOneWindow);
    EXPECT_FALSE(window->SwitchButton()->isEnabled());
    window->activateWindow();
    QApplication::processEvents();
    // The shortcut must obey the same rule as the button. The text is still that of main.c, so the
    // key switched nothing.
    QTest::keyClick(window->Control(), Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(window->Control()->text().toStdString(), "int main(void);\n");
}

// The texts of a modal window's labels, joined.
std::string ModalLabelText(const QWidget& modal) {
    // The texts are joined without anything between them, so a window with one text label gives
    // exactly its text and can be compared as a whole.
    std::string text;
    for (const QLabel* label : modal.findChildren<QLabel*>()) {
        text += label->text().toStdString();
    }
    return text;
}

// Clicks the modal window's button of that caption.
void ClickModalButton(QWidget& modal, const QString& caption) {
    // The caption is compared exactly, ampersand included. The search ends after the click, since
    // clicking may close the window whose buttons are being gone through.
    for (QPushButton* button : modal.findChildren<QPushButton*>()) {
        if (button->text() == caption) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "No button " << caption.toStdString();
}

// Save on an untitled tab runs Save As: the file chosen is written and the tab takes its name.
TEST_F(EditorProgram, SaveOfAnUntitledTabRunsSaveAs) {
    // No file is written into this folder beforehand, so it has to be made for the dialog to save
    // into.
    MakeDirectories(setUp.folder.File("Src"));
    const std::string file = setUp.folder.File("Src/typed.c");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    window->show();
    window->FindAction(QStringLiteral("&New"))->trigger();
    window->Control()->insert(QStringLiteral("typed"));
    ASSERT_EQ(window->StatusText(1), QStringLiteral(" Modified"));
    std::vector<QString> titles;
    QString whileAsked;
    // The handler refers to local variables of the test, so it is removed again as soon as the
    // command is done.
    onModal = [&](QWidget& modal) {
        titles.push_back(modal.windowTitle());
        // The status is read while the dialog is open. It shows whether the tab was called saved
        // too early, which could no longer be seen afterwards.
        whileAsked = window->StatusText(1);
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            test::TypeIntoFileDialog(*dialog, setUp.folder.File("Src"), "typed.c");
        }
    };
    window->FindAction(QStringLiteral("&Save"))->trigger();
    onModal = {};
    // One window and no more: the save asks for a name and then writes without a further question.
    EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Save file as")});
    EXPECT_EQ(whileAsked, QStringLiteral(" Modified")) << "nothing is on disk yet";
    EXPECT_EQ(setUp.folder.Read("Src/typed.c"), "typed");
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Saved"));
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), file);
    EXPECT_EQ(window->Presenter().Settings().FileHistory, std::vector<std::string>{file});
}

// A copy of the generated project saves a text typed into the editor only when the option says
// the editor's files go with the project; otherwise the file panel keeps saying so and Save All
// writes it.
TEST_F(EditorProgram, ACopyOfTheProjectSavesTypedTextOnlyWithTheOption) {
    ASSERT_NE(test::LoadSampleCopy(host, setUp), nullptr);
    GenerateCode();
    // The option belongs to the whole program and not to this fixture. Its value is kept here and
    // put back at the end so that other tests find it unchanged.
    const bool autosave = ProgramOptions().AutosaveWithProject;
    for (const bool withProject : {true, false}) {
        SCOPED_TRACE(withProject);
        ProgramOptions().AutosaveWithProject = withProject;
        // Each round uses its own file and its own target folder, so the second starts with an
        // unmodified text and a copy that does not exist yet.
        const std::string name = withProject ? "Src/a.c" : "Src/b.c";
        setUp.folder.Write(name, "one\n");
        TEditorWin* window = SourceEditorWindow(host.SourceEditor());
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(SourceEditor().OpenFileInEditor(setUp.folder.File(name)));
        window->Control()->setFocus();
        // The text is typed with a key event, as the user would do it. The caret is at the start
        // of the file, so "one" becomes "xone".
        QTest::keyClick(window->Control(), Qt::Key_X);
        ASSERT_EQ(window->StatusText(1), QStringLiteral(" Modified"));
        QAction* saveAll = window->FindAction(QStringLiteral("Save &All"));
        ASSERT_NE(saveAll, nullptr);
        EXPECT_TRUE(saveAll->isEnabled());

        CopyProjectTo(setUp.folder.File(withProject ? "Spare/Spare.ks" : "Other/Other.ks"));
        EXPECT_EQ(setUp.folder.Read(name), withProject ? "xone\n" : "one\n");
        EXPECT_EQ(window->StatusText(1),
                  withProject ? QStringLiteral(" Saved") : QStringLiteral(" Modified"));
        EXPECT_EQ(saveAll->isEnabled(), !withProject);
        // In the first round the action is disabled by now and the trigger does nothing, as the
        // copy has written the file. In the second round this is what writes it. Both rounds
        // therefore end with the same file.
        saveAll->trigger();
        EXPECT_EQ(setUp.folder.Read(name), "xone\n");
        EXPECT_EQ(window->StatusText(1), QStringLiteral(" Saved"));
    }
    ProgramOptions().AutosaveWithProject = autosave;
}

// After "Copy Project To" the project that stays open views its own generated sources, also
// when the copy's code folder holds files of the same names; its module open in the editor stays
// its own, and the editor's dialogs stay in its folder.
TEST_F(EditorProgram, ACopyLeavesTheGeneratedSourcesOfTheOpenProject) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    GenerateCode();
    ASSERT_FALSE(project->LastGenerationFailed());
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    const std::string code = setUp.folder.File("Projects/TimerUart/CODE") + "/";
    // The dialogs' folder is noted before any copy is made. After each copy it has to be the same.
    const std::string dialogs = window->Presenter().DefaultDirectory();
    ASSERT_NE(host.Automation(), nullptr);
    // Closes the open tabs first, so that the tabs found afterwards are those the command opened.
    // The names are sorted because the test is about which files are opened, not about their
    // order.
    const auto viewAllSources = [&] {
        (void)window->Presenter().CloseAllTabs(false, false);
        host.Automation()->onShowWindow(TMenuItem::ViewAllSources, false);
        std::vector<std::string> opened;
        for (int tab = 0; tab < window->Presenter().TabCount(); ++tab) {
            opened.push_back(
                window->Presenter().FileNameOfTab(tab, window->Presenter().Tab(tab).Kind));
        }
        std::sort(opened.begin(), opened.end());
        return opened;
    };
    const std::vector<std::string> original = viewAllSources();
    // The project's main module TimerUart.c is not among these files. The loop below opens it by
    // hand to follow one tab through the copying.
    ASSERT_EQ(original,
              (std::vector<std::string>{code + "Cpu.c", code + "PTmr1.c", code + "Ser1.c"}));
    for (const char* copy : {"Spare", "Other"}) {
        SCOPED_TRACE(copy);
        const std::string folder = std::string(copy) + "/";
        // The first copy goes into an empty folder. For the second, files with the names of the
        // open project's modules are already there, and a command that looked in the copy's folder
        // would find and open them.
        if (folder == "Other/") {
            for (const char* module : {"Cpu.c", "PTmr1.c", "Ser1.c"}) {
                setUp.folder.Write(folder + "CODE/" + module, "/* the copy's */\n");
            }
        }
        ASSERT_TRUE(SourceEditor().OpenFileInEditor(code + "TimerUart.c"));
        CopyProjectTo(setUp.folder.File(folder + copy + ".ks"));
        // The copy has its own generated module under its own name. This makes sure that there
        // really is a second set of sources to be confused with.
        ASSERT_TRUE(FileExists(setUp.folder.File(folder + "CODE/" + copy + ".c")));
        EXPECT_EQ(SourceEditor().GetActiveEditorFile(), code + "TimerUart.c");
        // Full paths are compared, so a file of the same name from the copy's folder would be
        // noticed.
        EXPECT_EQ(viewAllSources(), original);
        EXPECT_EQ(window->Presenter().DefaultDirectory(), dialogs);
    }
}

// Yes to the question before code generation with the untitled file's Save As cancelled is a
// Cancel: nothing is written, the text stays in its tab and no code is generated.
TEST_F(EditorProgram, GenerationWaitsForAnUntitledFileThatWasNotSaved) {
    ASSERT_NE(test::LoadSampleCopy(host, setUp), nullptr);
    const std::string module = setUp.folder.File("Projects/TimerUart/CODE/PTmr1.c");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    window->FindAction(QStringLiteral("&New"))->trigger();
    window->Control()->insert(QStringLiteral("typed"));
    std::vector<std::string> asked;
    // The handler notes the windows in the order they appear. The question gets Yes, which leads
    // to the file dialog, and that one is left for the set-up to close.
    onModal = [&](QWidget& modal) {
        if (qobject_cast<QFileDialog*>(&modal) != nullptr) {
            asked.push_back(modal.windowTitle().toStdString()); // closed unanswered: Cancel
            return;
        }
        asked.push_back(ModalLabelText(modal));
        ClickModalButton(modal, QStringLiteral("&Yes"));
    };
    // The text holds a carriage return as well as a line feed, and the untitled tab is called "New
    // file" in it. The comparison below is exact.
    const std::string question =
        "File was changed (New file).\r\nDo you want to save it before code generation?";
    // The service is tried on its own first, where the answer 2 can be read directly. The menu
    // command after it has to act on the same answer.
    EXPECT_EQ(SourceEditor().SaveModifiedEditorFiles("code generation", true), 2);
    EXPECT_EQ(asked, (std::vector<std::string>{question, "Save file as"}));
    asked.clear();
    emit host.MainPanel()->Menu(TMenu::Code)->aboutToShow();
    QAction* generate = host.MainPanel()->Action(TMenuItem::GenerateCode);
    ASSERT_TRUE(generate->isEnabled());
    generate->trigger();
    QApplication::processEvents();
    onModal = {};
    EXPECT_EQ(asked, (std::vector<std::string>{question, "Save file as"}));
    // The sample has not been generated in this test, so the module can exist only if the command
    // went on in spite of the cancelled dialog.
    EXPECT_FALSE(FileExists(module)) << "no code was generated";
    EXPECT_EQ(window->Control()->text(), QStringLiteral("typed"));
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Modified"));
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), "");
}

// A save whose folder has been replaced by a file asks whether to repeat: No keeps the tab
// modified with its text; Yes once the folder is back writes the file.
TEST_F(EditorProgram, AFailedSaveAsksToRepeat) {
    setUp.folder.Write("Src/a.c", "one\ntwo\n");
    const std::string file = setUp.folder.File("Src/a.c");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(file));
    window->Control()->insert(QStringLiteral("X"));
    // Renaming moves the file out of reach, and the plain file written next takes the folder's
    // name. The save can then neither find the folder nor create it.
    RenameFile(setUp.folder.File("Src"), setUp.folder.File("Src Away"));
    setUp.folder.Write("Src", "a file in the folder's place");
    std::vector<std::string> asked;
    // Chooses between the two parts of the test: while it is false the handler answers No,
    // afterwards it repairs the folder and answers Yes.
    bool putBack = false;
    onModal = [&](QWidget& modal) {
        asked.push_back(ModalLabelText(modal));
        if (!putBack) {
            ClickModalButton(modal, QStringLiteral("&No"));
            return;
        }
        // The plain file has to go before the folder can get its name back, and both must happen
        // before Yes is pressed, because the save is repeated at once.
        ASSERT_TRUE(RemoveFile(setUp.folder.File("Src")));
        RenameFile(setUp.folder.File("Src Away"), setUp.folder.File("Src"));
        ClickModalButton(modal, QStringLiteral("&Yes"));
    };
    window->FindAction(QStringLiteral("&Save"))->trigger();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_TRUE(asked[0].ends_with(". Repeat?")) << asked[0];
    EXPECT_NE(asked[0].find(setUp.folder.File("Src")), std::string::npos) << asked[0];
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Modified"));
    EXPECT_EQ(window->Control()->text(), QStringLiteral("Xone\ntwo\n"));
    // The file in the moved folder still has its old bytes, so the failed save changed nothing.
    EXPECT_EQ(setUp.folder.Read("Src Away/a.c"), "one\ntwo\n");

    asked.clear();
    putBack = true;
    window->FindAction(QStringLiteral("&Save"))->trigger();
    onModal = {};
    // One question in this part too: the repeated save succeeds and does not ask again.
    EXPECT_EQ(asked.size(), 1U);
    EXPECT_EQ(setUp.folder.Read("Src/a.c"), "Xone\ntwo\n");
    // The version from before the save is kept beside the file as "a.~c0". It holds the text
    // without the inserted X.
    EXPECT_EQ(setUp.folder.Read("Src/a.~c0"), "one\ntwo\n");
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Saved"));
}

// A double click on the status line's first panel goes to a line (when a tab allows it), on its
// second saves the file when it is modified.
TEST_F(EditorProgram, StatusPanelsAnswerDoubleClicks) {
    setUp.folder.Write("Src/a.c", "one\ntwo\nthree\n");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    window->show();
    std::vector<QString> titles;
    // Notes each window by its title and fills in the line number where there is an edit field for
    // it. A window of another kind would be noted but not answered, and would show in the list of
    // titles.
    onModal = [&](QWidget& modal) {
        titles.push_back(modal.windowTitle());
        if (auto* edit = modal.findChild<QLineEdit*>(QStringLiteral("EditLine"))) {
            edit->setText(QStringLiteral("3"));
            modal.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        }
    };
    QTest::mouseDClick(window->StatusPanel(0), Qt::LeftButton);
    EXPECT_TRUE(titles.empty()) << "no tab, no Go to Line";

    ASSERT_TRUE(SourceEditor().OpenFileInEditor(setUp.folder.File("Src/a.c")));
    window->Control()->insert(QStringLiteral("X"));
    ASSERT_EQ(window->StatusText(1), QStringLiteral(" Modified"));
    QTest::mouseDClick(window->StatusPanel(1), Qt::LeftButton);
    EXPECT_EQ(setUp.folder.Read("Src/a.c"), "Xone\ntwo\nthree\n");
    EXPECT_EQ(window->StatusText(1), QStringLiteral(" Saved"));
    // Saved, the file is not written again.
    ASSERT_TRUE(RemoveFile(setUp.folder.File("Src/a.c")));
    // The file was removed so that a second save would be noticed: writing it again would bring it
    // back.
    QTest::mouseDClick(window->StatusPanel(1), Qt::LeftButton);
    EXPECT_FALSE(FileExists(setUp.folder.File("Src/a.c")));

    QTest::mouseDClick(window->StatusPanel(0), Qt::LeftButton);
    onModal = {};
    // One title from the whole test means that saving by double click asked nothing and that the
    // attempt without a tab opened no window.
    EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Question: Enter line number")});
    // CaretLine counts from 1 like the number the user enters, unlike the control's own cursor
    // position, which counts from 0.
    EXPECT_EQ(window->Presenter().CaretLine(), 3);
}

// Go to Line asks in the tool layer's question box, half as wide, the numbers gone to before
// listed in its combo box.
TEST_F(EditorProgram, GoToLineAsksInTheQuestionBoxWithItsHistory) {
    setUp.folder.Write("Src/a.c", "1\n2\n3\n4\n5\n");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(setUp.folder.File("Src/a.c")));
    // What the box looked like when it was open. It has to be copied then, since the window is
    // gone by the time of the checks.
    struct TSeen {
        QString title;
        int width = 0;
        QStringList history;
    };
    std::vector<TSeen> seen;
    // Sets up the answer for one box. The line is captured by value because the handler outlives
    // this call, and the list of boxes by reference because both answers add to it.
    const auto answer = [&](const QString& line) {
        onModal = [&, line](QWidget& modal) {
            TSeen box{modal.windowTitle(), modal.width(), {}};
            // The box may have a combo box or a plain edit field, so both are provided for. The
            // history is read before the new number is put in.
            if (auto* combo = modal.findChild<QComboBox*>(QStringLiteral("HistoryBox"))) {
                for (int i = 0; i < combo->count(); ++i) {
                    box.history << combo->itemText(i);
                }
                combo->setEditText(line);
            } else if (auto* edit = modal.findChild<QLineEdit*>(QStringLiteral("EditLine"))) {
                edit->setText(line);
            }
            seen.push_back(box);
            modal.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        };
    };
    QAction* gotoLine = window->FindAction(QStringLiteral("Go to &Line ..."));
    ASSERT_NE(gotoLine, nullptr);
    answer(QStringLiteral("4"));
    gotoLine->trigger();
    EXPECT_EQ(window->Presenter().CaretLine(), 4);
    answer(QStringLiteral("2"));
    gotoLine->trigger();
    EXPECT_EQ(window->Presenter().CaretLine(), 2);
    onModal = {};
    ASSERT_EQ(seen.size(), 2U);
    for (const TSeen& box : seen) {
        EXPECT_EQ(box.title, QStringLiteral("Question: Enter line number"));
        EXPECT_EQ(box.width, ToolQuestionWidth / 2);
    }
    // The number given in a box shows up in the next one: the first box has no history, and the
    // second lists the 4 but not yet its own 2.
    EXPECT_TRUE(seen[0].history.isEmpty());
    EXPECT_EQ(seen[1].history, QStringList{QStringLiteral("4")});
}

// The modal compare window opens 900 by 600 in the middle of the screen the first time, then
// where the user left it the last time, and puts its file into the shared window's history.
TEST_F(EditorProgram, ModalCompareRemembersItsRectangle) {
    setUp.folder.Write("Src/m.c", "one\ntwo\nthree\nfour\nfive\n");
    const std::string file = setUp.folder.File("Src/m.c");
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    std::vector<QRect> opened;
    QRect leaveAt;
    onModal = [&](QWidget& modal) {
        if (modal.objectName() == QStringLiteral("EditorCompareDlg")) {
            // The rectangle is noted before the window is moved, so it is the place the window
            // chose for itself. The move then plays the user, and the next opening should show it.
            opened.push_back(modal.geometry());
            modal.setGeometry(leaveAt);
        }
    };
    const std::vector<std::string> other{"one", "two", "inserted", "three", "four", "five"};
    // There are three openings. The first two places are what the second and third opening must
    // return to. The last one is empty because no opening follows that could use it.
    const std::vector<QRect> left{QRect(60, 50, 500, 300), QRect(80, 70, 520, 320), QRect()};
    for (const QRect& rect : left) {
        leaveAt = rect;
        SourceEditor().ShowTextModal(file, other);
    }
    onModal = {};
    ASSERT_EQ(opened.size(), 3U);
    EXPECT_EQ(opened[0].size(), QSize(900, 600));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((opened[0].center() - screen.center()).manhattanLength(), 4)
        << "in the middle, give or take the frame";
    // Each opening is compared with the place left by the one before, not with the first. A
    // rectangle that was stored just once would fail at the third.
    EXPECT_EQ(opened[1], left[0]);
    EXPECT_EQ(opened[2], left[1]);
    // The same file is shown three times and still listed once.
    EXPECT_EQ(window->Presenter().Settings().FileHistory, std::vector<std::string>{file});
    EXPECT_EQ(window->Presenter().TabCount(), 0);
}

// An editor window without the program around it, for the tests that need neither host nor
// project. The members it is built from come first and the window last, so it is made after them
// and destroyed before them.
struct Editor {
    Editor() {
        window.resize(600, 400);
        window.show();
    }
    test::TTestFolder folder;
    TEditorSettings settings;
    TNoEditorContext context;
    TEditorDisk disk;
    TNoExternalTextEditor external;
    TEditorWin window{settings, context, disk, external, nullptr};
};

TEST(EditorWin, UndoStepsStayWithTheirTab) {
    Editor e;
    e.folder.Write("a.txt", "alpha");
    e.folder.Write("b.txt", "beta");
    e.window.Presenter().OpenFile(e.folder.File("a.txt"), false, false, true);
    QsciScintilla* control = e.window.Control();
    // The text is added behind "alpha", so the caret has to go to the end first. Inserted at the
    // start it would give another result than the one compared below.
    control->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    control->insert(QStringLiteral(" one"));
    e.window.Presenter().OpenFile(e.folder.File("b.txt"), false, false, true);
    EXPECT_EQ(control->text(), QStringLiteral("beta"));
    // The newly shown file must not offer the step made in the other one: an undo here would apply
    // to the wrong text.
    EXPECT_FALSE(control->isUndoAvailable());
    e.window.TabBar()->setCurrentIndex(0);
    EXPECT_EQ(control->text(), QStringLiteral("alpha one"));
    ASSERT_TRUE(control->isUndoAvailable());
    // The step survived the change to the other tab and back, and taking it back restores the file
    // as it was read.
    control->undo();
    EXPECT_EQ(control->text(), QStringLiteral("alpha"));
}

// Ctrl+K followed by Ctrl+B puts "%-" in front of the selected lines. The two letter events below
// are releases without a press, so the result shows that the command runs when the key goes up.
TEST(EditorWin, KeyChordsRunOnRelease) {
    Editor e;
    e.folder.Write("t.tpl", "a\nb\nc");
    e.window.Presenter().OpenFile(e.folder.File("t.tpl"), false, false, true);
    QsciScintilla* control = e.window.Control();
    control->selectAll();
    // Ctrl stays held between the two releases.
    QTest::keyPress(control, Qt::Key_Control);
    QTest::simulateEvent(control, false, Qt::Key_K, Qt::ControlModifier, QString(), false);
    QTest::simulateEvent(control, false, Qt::Key_B, Qt::ControlModifier, QString(), false);
    QTest::keyRelease(control, Qt::Key_Control);
    EXPECT_EQ(control->text(), QStringLiteral("%-a\n%-b\n%-c"));
    // Three lines were changed, but a single undo has to take all of that back.
    control->undo(); // one step
    EXPECT_EQ(control->text(), QStringLiteral("a\nb\nc"));
}

TEST(EditorWin, SaveKeepsBytesAndLineEnds) {
    Editor e;
    // These bytes are not valid UTF-8, and the lines end in carriage return and line feed. A save
    // that converted the text or its line ends would change them.
    std::string bytes = "caf\xe9\r\n\x80\xff end\r\n";
    e.folder.Write("l1.c", bytes);
    e.window.Presenter().OpenFile(e.folder.File("l1.c"), false, false, true);
    QsciScintilla* control = e.window.Control();
    control->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    // The byte is passed directly to Scintilla with its length, so no conversion from a QString
    // takes part in the change.
    control->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, static_cast<const char*>("x"));
    e.window.Presenter().Save();
    // The file must be the old bytes with one byte in front. The backup beside it has the old
    // bytes alone.
    EXPECT_EQ(e.folder.Read("l1.c"), "x" + bytes);
    EXPECT_EQ(e.folder.Read("l1.~c0"), bytes);
}

TEST(EditorWin, DroppedFileOpens) {
    Editor e;
    e.folder.Write("drop.txt", "dropped");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(e.folder.File("drop.txt")))});
    // Drag and drop events go to the viewport of a scrolling widget, not to the widget itself, so
    // they are sent there.
    QWidget* target = e.window.Control()->viewport();
    // The entering comes first, as in a real drag, where the target accepts the data before it can
    // be dropped. sendEvent delivers directly, so the file is open when it returns.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(e.window.Control()->text(), QStringLiteral("dropped"));
    EXPECT_EQ(e.window.TabBar()->tabText(0), QStringLiteral("drop.txt"));
}

TEST(EditorWin, OptionsDialogFillsAndTakesTheRecord) {
    TEditorSettings settings;
    // The values are chosen so that filling can be seen: separate tabs check their box, and 15
    // must appear as 1.5 seconds.
    settings.ModulesInOneWindow = false;
    settings.TabSize = 4;
    settings.HintDelay = 15;
    TEditorOptionsDlg dialog(nullptr);
    dialog.Fill(settings);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Editor Options"));
    // The delay is kept in tenths of a second. 15 is shown as "1.5 sec", while the 3 set below is
    // shown in milliseconds, as 300.
    EXPECT_EQ(dialog.HintDelayText(), QStringLiteral("Hint delay: 1.5 sec"));
    const auto boxes = dialog.findChildren<QCheckBox*>();
    for (QCheckBox* box : boxes) {
        if (box->text() == QStringLiteral("Show &line numbers")) {
            box->setChecked(true);
        }
        if (box->text() == QStringLiteral("Show modules in separate &tabs")) {
            // The box is checked because the setting is false. Unchecking it must therefore give
            // true when the record is taken back.
            EXPECT_TRUE(box->isChecked());
            box->setChecked(false);
        }
    }
    dialog.findChild<QSlider*>()->setValue(3);
    EXPECT_EQ(dialog.HintDelayText(), QStringLiteral("Hint delay: 300 ms"));
    EXPECT_EQ(dialog.findChild<QSpinBox*>()->maximum(), 64);
    // The record changes here and not while the controls are being moved. The tab size was not
    // touched and has to come back as the 4 it was filled with.
    dialog.Take(settings);
    EXPECT_TRUE(settings.ShowLineNumbers);
    EXPECT_TRUE(settings.ModulesInOneWindow);
    EXPECT_EQ(settings.TabSize, 4);
    EXPECT_EQ(settings.HintDelay, 3);
}

TEST(EditorWin, ModalCompareShowsTheOtherText) {
    Editor e;
    e.folder.Write("m.c", "one\ntwo\nthree\nfour\nfive\n");
    // The service is built on the shared window of this test. The comparison must open in a window
    // of its own, and the check of the tab count at the end depends on that.
    TSourceEditor service(e.window.Presenter(), e.window, e.disk);
    QString title;
    QString other;
    bool compareShown = false;
    int partner = -2;
    bool stepsEnabled = false;
    // ShowTextModal does not return until the dialog is closed, so the look inside is scheduled
    // beforehand and runs in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The values are copied out, as the dialog is closed at the end of this function and the
        // checks come after it.
        title = dialog->windowTitle();
        auto* inner = dialog->findChild<TEditorWin*>();
        ASSERT_NE(inner, nullptr);
        other = inner->CompareControl()->text();
        compareShown = inner->CompareControl()->isVisibleTo(dialog);
        ASSERT_NE(inner->Presenter().Compare(), nullptr);
        partner = inner->Presenter().Compare()->Partner(TCompareSide::Left, 3);
        stepsEnabled = inner->FindAction(QStringLiteral("Next Difference"))->isEnabled() &&
                       inner->FindAction(QStringLiteral("Prev Difference"))->isEnabled();
        // Closing the dialog ends its event loop and lets the ShowTextModal call below return.
        dialog->close();
    });
    service.ShowTextModal(e.folder.File("m.c"),
                          {"one", "two", "inserted", "three", "four", "five"});
    EXPECT_EQ(title, QString::fromStdString("Editor - " + e.folder.File("m.c") + " - READ-ONLY"));
    // The other text is given as lines and joined with line feeds between them, so it has none at
    // its end, unlike the file on the left.
    EXPECT_EQ(other, QStringLiteral("one\ntwo\ninserted\nthree\nfour\nfive"));
    EXPECT_TRUE(compareShown);
    EXPECT_EQ(partner, 4);
    EXPECT_TRUE(stepsEnabled);
    EXPECT_EQ(e.window.Presenter().TabCount(), 0); // the shared window is left alone
    // Without a compare there are no differences to step through.
    EXPECT_FALSE(e.window.FindAction(QStringLiteral("Next Difference"))->isEnabled());
    EXPECT_FALSE(e.window.FindAction(QStringLiteral("Prev Difference"))->isEnabled());
}

// With the user's "External Text Editor" among the tools, the files the program opens go to
// that tool (its own arguments, no shell, the line for "$GOTOLINE") and not to a tab; a failed
// run is a failed opening.
TEST(EditorWin, ExternalTextEditorToolTakesTheFiles) {
    test::TProgramTestSetUp setUp;
    // The blank in the name is deliberate for the test: the tool has to receive the path as one
    // argument, and the quotes in its parameter line see to that.
    setUp.folder.Write("Src/main file.c", "int main;\n");
    MakeDirectories(setUp.folder.File("Out"));
    // The tool is a plain copy command whose target name contains the line number, so the file it
    // leaves behind shows which arguments it was given. It is written before the host is built, so
    // it is in place at the start.
    setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/External Text Editor.tol",
                       "[ToolInfo]\nAppRed=Yes\nAppWai=Yes\nPrjPth=\n"
                       "ExeDsc=External Text Editor\n"
                       "ExePth=/bin/cp\nExePar=\"$FILEDIR$FILENAME\" \"" +
                           setUp.folder.File("Out") +
                           "/line $GOTOLINE.c\"\nVisible=No\nErrorIfNonZeroExitCode=Yes\n\n"
                           "[_end_]\n");
    auto host = std::make_unique<TProgramHost>(std::vector<std::string>{}, setUp.roots,
                                               MakeProgramErrorWindow, MakeProgramProjectPanel);
    host->SetSourceEditorMaker(MakeProgramSourceEditor);
    test::CreateProgramWindows(*host);
    TEditorWin* window = SourceEditorWindow(host->SourceEditor());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SourceEditor().OpenFileAtLine(setUp.folder.File("Src/main file.c"), 12));
    EXPECT_EQ(setUp.folder.Read("Out/line 12.c"), "int main;\n");
    // The window exists, since the test made it, but the opening added no tab and did not show it.
    EXPECT_EQ(window->Presenter().TabCount(), 0);
    EXPECT_FALSE(window->isVisible());
    // The copy command fails for a missing source and ends with a code other than zero. The tool
    // is set to treat that as an error, so the opening gives false.
    EXPECT_FALSE(SourceEditor().OpenFileAtLine(setUp.folder.File("Src/missing.c"), 3));
    EXPECT_FALSE(FileExists(setUp.folder.File("Out/line 3.c")));
    test::ReleaseProgramWindows(*host);
}

} // namespace
} // namespace ds
