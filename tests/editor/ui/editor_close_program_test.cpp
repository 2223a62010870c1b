// The editor's files when the program closes, offscreen: each changed file is asked about once,
// an untitled one as its tab's close asks, and a No leaves the file on disk as it was.

#include "shell/ui/program_host.h"

#include "editor/editor_win_presenter.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "shell/ui/ks_main_panel.h"

#include "support/scripted_responder.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QTabBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class EditorCloseProgram : public ::testing::Test {
protected:
    EditorCloseProgram() {
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        test::StartProgramWindows(host);
    }
    ~EditorCloseProgram() override {
        if (!m_ended) {
            test::TScriptedResponder discard(ModalNo);
            (void)host.MainPanel()->Presenter().CloseQuery();
            test::ReleaseProgramWindows(host);
        }
    }

    // The user closes the program's main window; true when it closed, its windows released.
    bool CloseProgram() {
        if (TProjectStd* project = host.Services().CurrentProject()) {
            project->SetModifiedFlag(false);
        }
        if (!host.MainPanel()->close()) {
            return false;
        }
        QApplication::processEvents();
        test::ReleaseProgramWindows(host);
        m_ended = true;
        return true;
    }

    // The editor's text control with text typed into it.
    static void Type(TEditorWin& editor, const char* text) {
        editor.Control()->insert(QString::fromLatin1(text));
        QApplication::processEvents();
    }

    test::TProgramTestSetUp m_setUp;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow};

private:
    bool m_ended = false;
};

struct TCloseAnswerRow {
    const char* name;
    int answer;
    bool closed;      // the program ended
    const char* disk; // the file's text on disk afterwards
};

class EditorCloseProgramAnswers : public EditorCloseProgram,
                                  public ::testing::WithParamInterface<TCloseAnswerRow> {};

// The question of the project's closing is the one question about a changed file: its answer
// is the user's word for the file, and the editor does not ask again as its window closes.
// Cancel keeps the program and the changed text.
TEST_P(EditorCloseProgramAnswers, AChangedFileIsAskedAboutOnce) {
    const TCloseAnswerRow& row = GetParam();
    const std::string file = m_setUp.folder.File("work/Notes.c");
    m_setUp.folder.Write("work/Notes.c", "int x;\n");
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(file));
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    editor->Control()->setCursorPosition(1, 0);
    Type(*editor, "int y;\n");
    ASSERT_TRUE(editor->Presenter().AnyFileModified());
    test::TScriptedResponder answers(row.answer);
    EXPECT_EQ(CloseProgram(), row.closed);
    EXPECT_EQ(answers.texts, std::vector<std::string>{"File was changed (" + file +
                                                      ").\r\nDo you want to save it before "
                                                      "closing project?"});
    EXPECT_EQ(ReadFileBytes(file), row.disk);
    if (!row.closed) {
        EXPECT_EQ(SourceEditor().GetActiveEditorFile(), file);
        EXPECT_TRUE(editor->Presenter().AnyFileModified());
    }
}

const TCloseAnswerRow CloseAnswerRows[] = {
    {"no", ModalNo, true, "int x;\n"},
    {"yes", ModalYes, true, "int x;\nint y;\n"},
    {"cancel", ModalCancel, false, "int x;\n"},
};

INSTANTIATE_TEST_SUITE_P(Answers, EditorCloseProgramAnswers, ::testing::ValuesIn(CloseAnswerRows),
                         [](const ::testing::TestParamInfo<TCloseAnswerRow>& answer) {
                             return std::string(answer.param.name);
                         });

// An untitled file has an empty tab caption; closing the program asks about it once, in the
// words its tab's own close uses; an untouched one is not asked about.
TEST_F(EditorCloseProgram, AnUntitledFileIsAskedAboutOnce) {
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    QAction* newFile = editor->FindAction(QStringLiteral("&New"));
    ASSERT_NE(newFile, nullptr);
    newFile->trigger();
    newFile->trigger();
    QApplication::processEvents();
    const QTabBar& tabs = *editor->TabBar();
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0).toStdString(), "");
    EXPECT_EQ(tabs.tabText(1).toStdString(), "");
    EXPECT_EQ(editor->windowTitle().toStdString(), "Editor - ");
    Type(*editor, "typed");
    test::TScriptedResponder answers(ModalNo);
    EXPECT_TRUE(CloseProgram());
    EXPECT_EQ(answers.texts,
              std::vector<std::string>{"New file was changed, do you want to save it?"});
}

// Cancel, or Yes whose Save As dialog is closed unanswered, keeps the program open with the
// untitled text; the next close asks again.
TEST_F(EditorCloseProgram, AnUntitledFileThatIsNotSavedKeepsTheProgramOpen) {
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    editor->FindAction(QStringLiteral("&New"))->trigger();
    QApplication::processEvents();
    Type(*editor, "precious");
    const std::string question = "New file was changed, do you want to save it?";
    for (const int answer : {ModalCancel, ModalYes}) {
        SCOPED_TRACE(answer == ModalCancel ? "cancel" : "yes_save_as_cancelled");
        test::TScriptedResponder answers(answer);
        EXPECT_FALSE(CloseProgram());
        EXPECT_EQ(answers.texts, std::vector<std::string>{question});
        EXPECT_EQ(editor->Control()->text(), QStringLiteral("precious"));
        EXPECT_TRUE(editor->Presenter().AnyFileModified());
    }
    test::TScriptedResponder answers(ModalNo);
    EXPECT_TRUE(CloseProgram());
    EXPECT_EQ(answers.texts, std::vector<std::string>{question});
}

} // namespace
} // namespace ds
