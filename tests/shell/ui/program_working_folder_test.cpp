// Files the running program writes or looks up keep to the project: a project without a name
// of its own (cleared, or saved as ".ks") never writes into the program's working folder or
// beside its folder, a tab without extension never turns into a tab of the editor's folder
// ("CODE/."), and Open File at Cursor never looks in the working folder. The program runs
// offscreen on the shipped sample with its working folder an empty folder of the test.

#include "shell/ui/program_host.h"

#include "editor/editor_win_presenter.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/project_file_commands.h"
#include "shell/ui/ks_main_panel.h"

#include "support/ui/file_dialog_answer.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

class ProgramWorkingFolder : public ::testing::Test {
protected:
    ProgramWorkingFolder() {
        MakeDirectories(setUp.folder.File("Work"));
        char* was = getcwd(nullptr, 0);
        m_formerFolder = was != nullptr ? was : "";
        std::free(was);
        EXPECT_EQ(chdir(setUp.folder.File("Work").c_str()), 0);
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        test::StartProgramWindows(host);
    }
    ~ProgramWorkingFolder() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
        if (!m_formerFolder.empty()) {
            (void)chdir(m_formerFolder.c_str());
        }
    }

    [[nodiscard]] std::vector<std::string> WorkingFolder() const {
        std::vector<std::string> names;
        for (const TDirEntry& entry : ListDirectory(setUp.folder.File("Work"))) {
            names.push_back(entry.name);
        }
        return names;
    }
    TProjectStd* OpenSample() {
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(sample));
        QApplication::processEvents();
        return host.Services().CurrentProject();
    }
    void Choose(TMenuItem item) const {
        QAction* action = host.MainPanel()->Action(item);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QApplication::processEvents();
    }

    // The texts of the modal windows shown, their title first.
    std::vector<std::string> modals;
    // Yes to every question while set.
    bool answerYes = false;
    // A file dialog is answered with this file when it is set.
    std::string chooseFile;
    // Sees each modal window first, when set.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
        std::string text = modal.windowTitle().toStdString();
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            text += " " + label->text().toStdString();
        }
        modals.push_back(text);
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            if (!chooseFile.empty()) {
                test::ChooseInFileDialog(*dialog, chooseFile);
                chooseFile.clear(); // asked again, the dialog is closed
            }
            return;
        }
        if (!answerYes) {
            return;
        }
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        }
    }};
    const std::string sample =
        setUp.SampleCopy("Data/dadarev-studio/Projects/TimerUart/TimerUart.ks");
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};

private:
    std::string m_formerFolder;
};

// Clear Project deletes the components, not the project: Save Project afterwards writes the
// emptied project over its own file, and the working folder stays empty.
TEST_F(ProgramWorkingFolder, ClearProjectThenSaveWritesTheProjectsOwnFile) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    ASSERT_GT(project->GetBeanCount(), 0);
    answerYes = true;
    Choose(TMenuItem::ClearProject);
    ASSERT_EQ(project->GetBeanCount(), 0);
    EXPECT_EQ(project->GetFileName(), sample);
    EXPECT_EQ(project->GetName(), "TimerUart");
    Choose(TMenuItem::SaveProject);
    EXPECT_EQ(WorkingFolder(), std::vector<std::string>{});
    EXPECT_FALSE(project->Modified());
    const std::string saved = ReadFileBytes(sample);
    EXPECT_EQ(saved.find("PTmr1"), std::string::npos)
        << "the project file holds the cleared project";
}

// Save Project As with a file that has no name before ".ks" is refused with the reason and
// the dialog offered again; closed then, nothing is written and the project stays untitled.
TEST_F(ProgramWorkingFolder, SaveProjectAsRefusesAFileWithoutAName) {
    const std::string elsewhere = setUp.folder.File("Elsewhere");
    MakeDirectories(elsewhere);
    for (const char* name : {".ks", "..ks"}) {
        SCOPED_TRACE(name);
        TProjectStd* project = host.Services().CurrentProject();
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(IsUntitledName(project->GetFileName()));
        const std::string before = project->GetFileName();
        modals.clear();
        chooseFile = elsewhere + "/" + name;
        Choose(TMenuItem::SaveProjectAs);
        EXPECT_EQ(ListDirectory(elsewhere).size(), 0U);
        EXPECT_EQ(WorkingFolder(), std::vector<std::string>{});
        ASSERT_EQ(modals.size(), 3U);
        EXPECT_NE(modals[1].find("Invalid project name - \"" + elsewhere + "/" + name + "\""),
                  std::string::npos)
            << modals[1];
        EXPECT_EQ(project->GetFileName(), before);
    }
}

// A tab whose name has no extension (untitled, or a file such as "Makefile") matches no kind of
// the compiler, not even one it has no extension for: after Application Options' OK the tab
// keeps its name, never the editor's folder ("CODE/.") or the name with a dot, and Save All
// asks for the untitled tab's name and writes the other file where it is.
TEST_F(ProgramWorkingFolder, ATabWithoutExtensionKeepsItsNameAfterTheApplicationOptions) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    setUp.folder.Write("Src/Makefile", "all:\n");
    ASSERT_TRUE(SourceEditor().OpenInEditor(setUp.folder.File("Src/Makefile"), -1, true));
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    const auto type = [window] {
        window->Control()->setFocus();
        QTest::keyClick(window->Control(), Qt::Key_X);
    };
    type();
    QAction* newFile = window->FindAction(QStringLiteral("&New"));
    ASSERT_NE(newFile, nullptr);
    newFile->trigger();
    ASSERT_EQ(window->Presenter().TabCount(), 2);
    ASSERT_EQ(window->Presenter().CurrentFileName(), "");
    type();

    // OK of the options window sorts the tabs by the compiler's extensions.
    bool okPressed = false;
    onModal = [&okPressed](QWidget& modal) {
        if (!modal.inherits("ds::TCpuOptionsWin")) {
            return;
        }
        auto* buttons = modal.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
        okPressed = true;
    };
    emit host.MainPanel()->Menu(TMenu::Options)->aboutToShow();
    Choose(TMenuItem::ApplicationOptions);
    onModal = nullptr;
    ASSERT_TRUE(okPressed);
    ASSERT_EQ(window->Presenter().TabCount(), 2);
    const auto tabFile = [window](int tab) {
        const TEditorWinPresenter& editor = window->Presenter();
        return editor.FileNameOfTab(tab, editor.Tab(tab).CurKind());
    };
    EXPECT_EQ(tabFile(0), setUp.folder.File("Src/Makefile"));
    EXPECT_EQ(tabFile(1), "");

    modals.clear();
    QAction* saveAll = window->FindAction(QStringLiteral("Save &All"));
    ASSERT_NE(saveAll, nullptr);
    saveAll->trigger();
    QApplication::processEvents();
    ASSERT_EQ(modals.size(), 1U);
    EXPECT_EQ(modals.front().substr(0, 12), "Save file as") << modals.front();
    // The dialog closed ends Save All; Save writes the other tab.
    window->Presenter().TabSelected(0);
    QAction* save = window->FindAction(QStringLiteral("&Save"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    QApplication::processEvents();
    EXPECT_EQ(setUp.folder.Read("Src/Makefile"), "xall:\n");
    // Beside it only the editor's backup copy.
    EXPECT_FALSE(PathExists(setUp.folder.File("Src/Makefile.")));
    EXPECT_EQ(WorkingFolder(), std::vector<std::string>{});
}

// Open File at Cursor in an untitled tab takes the name in the tab's folder, the editor's, not in
// the program's working folder: a file there opens without a question, a file only in the
// working folder is not found and the open dialog is offered.
TEST_F(ProgramWorkingFolder, OpenFileAtCursorInAnUntitledTabLooksInTheEditorsFolder) {
    ASSERT_NE(OpenSample(), nullptr);
    setUp.folder.Write("Src/start.c", "start\n");
    ASSERT_TRUE(SourceEditor().OpenInEditor(setUp.folder.File("Src/start.c"), -1, true));
    TEditorWin* window = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QApplication::processEvents();
    window->FindAction(QStringLiteral("&New"))->trigger();
    ASSERT_EQ(window->Presenter().CurrentFileName(), "");
    const std::string folder = window->Presenter().Tab(window->Presenter().CurrentTab()).Dir;
    ASSERT_FALSE(folder.empty());
    MakeDirectories(folder);
    WriteFileAtomic(folder + "notes.txt", "notes\n");
    WriteFileAtomic(setUp.folder.File("Work/other.txt"), "other\n");
    struct TRow {
        const char* name;
        std::string opened; // the current file afterwards
        bool dialog;        // the open dialog was offered
    };
    const std::vector<TRow> rows = {
        {"notes.txt", folder + "notes.txt", false},
        {"other.txt", "", true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (!window->Presenter().CurrentFileName().empty()) {
            window->FindAction(QStringLiteral("&New"))->trigger();
        }
        window->Control()->setFocus();
        QTest::keyClicks(window->Control(), QString::fromLatin1(row.name));
        window->Select({0, 1}, {0, 1});
        modals.clear();
        QTest::keyClick(window->Control(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(window->Presenter().CurrentFileName(), row.opened);
        EXPECT_EQ(!modals.empty() && modals.front().starts_with("Open file"), row.dialog)
            << (modals.empty() ? std::string() : modals.front());
    }
}

} // namespace
} // namespace ds
