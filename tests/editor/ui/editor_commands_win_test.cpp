// The editor's text commands in the running program, offscreen: Find and Replace through
// their dialogs, Go to Line, Delete Line in LF and CRLF files, the bookmark keys, and printing
// into a PDF file read back with pdftotext.

#include "editor/ui/editor_win.h"

#include "editor/ui/search_dlg.h"
#include "editor/ui/source_editor_window.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ds {
namespace {

class EditorCommandsProgram : public ::testing::Test {
protected:
    EditorCommandsProgram() {
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        test::CreateProgramWindows(host);
    }
    ~EditorCommandsProgram() override { test::ReleaseProgramWindows(host); }

    TEditorWin& Open(const std::string& name, const std::string& text) {
        setUp.folder.Write("Src/" + name, text);
        EXPECT_TRUE(SourceEditor().OpenInEditor(setUp.folder.File("Src/" + name), -1, true));
        TEditorWin* window = SourceEditorWindow(host.SourceEditor());
        window->resize(640, 360);
        window->activateWindow();
        QApplication::processEvents();
        return *window;
    }
    static void Trigger(TEditorWin& window, const char* caption) {
        QAction* action = window.FindAction(QString::fromLatin1(caption));
        ASSERT_NE(action, nullptr) << caption;
        action->trigger();
    }
    static void Shoot(QWidget& widget, const char* name) {
        if (const char* dir = std::getenv("DS_SHOT_DIR")) {
            QApplication::processEvents();
            (void)widget.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
        }
    }

    std::vector<std::string> questions;
    test::TProgramTestSetUp setUp{
        [this](QWidget& modal) { questions.push_back(modal.windowTitle().toStdString()); }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow};
};

TEST_F(EditorCommandsProgram, FindAndReplaceThroughTheirDialogs) {
    TEditorWin& window = Open("find.c", "alpha beta alpha\ngamma alpha\n");
    Trigger(window, "&Find ...");
    TSearchDlg* find = window.SearchDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
    // One search dialog at a time.
    Trigger(window, "&Replace ...");
    EXPECT_EQ(window.SearchDialog(), find);
    find->SetText("alpha");
    QPushButton* button = find->findChild<QPushButton*>(QStringLiteral("SearchButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    button->click();
    EXPECT_EQ(window.Control()->selectedText(), QStringLiteral("alpha"));
    int line = 0;
    int index = 0;
    window.Control()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 16);
    Shoot(window, "editor_find.png");
    Shoot(*find, "editor_find_dialog.png");
    find->close();
    QApplication::processEvents();
    EXPECT_EQ(window.SearchDialog(), nullptr);
    // Find Next goes on with the closed dialog's text.
    Trigger(window, "Find &Next");
    window.Control()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);

    window.Control()->setCursorPosition(0, 0);
    Trigger(window, "&Replace ...");
    TSearchDlg* replace = window.SearchDialog();
    ASSERT_NE(replace, nullptr);
    ASSERT_TRUE(replace->IsReplace());
    replace->SetText("alpha", "omega");
    TSearchOptions all;
    all.replaceAll = true;
    replace->SetOptions(all);
    Shoot(*replace, "editor_replace_dialog.png");
    replace->findChild<QPushButton*>(QStringLiteral("SearchButton"))->click();
    QApplication::processEvents();
    EXPECT_EQ(window.Control()->text(), QStringLiteral("omega beta omega\ngamma omega\n"));
    EXPECT_EQ(window.SearchDialog(), nullptr); // a replace-all that replaced closes it
}

TEST_F(EditorCommandsProgram, GotoLineDeleteLineAndBookmarks) {
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end == std::string("\n") ? "LF" : "CRLF");
        const std::string e = end;
        TEditorWin& window =
            Open(e.size() == 1 ? "lf.c" : "crlf.c", "one" + e + "two" + e + "three" + e);
        window.GotoLineText("2");
        EXPECT_EQ(window.Presenter().CaretLine(), 2);
        window.GotoLineText("0");
        window.GotoLineText("x");
        EXPECT_EQ(window.Presenter().CaretLine(), 2);
        window.GotoLineText("9");
        EXPECT_EQ(window.Presenter().CaretLine(), 4);
        window.GotoLineText("1");
        Trigger(window, "Delete Line");
        EXPECT_EQ(window.Control()->text().toStdString(), "two" + e + "three" + e);
    }
    TEditorWin& window = *SourceEditorWindow(host.SourceEditor());
    window.Control()->setCursorPosition(1, 0);
    QTest::keyClick(window.Control(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(window.Control(), Qt::Key_2);
    EXPECT_EQ(window.Bookmarks()[2], 1);
    QTest::keyClick(window.Control(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(window.Control(), Qt::Key_A);
    EXPECT_EQ(window.Control()->text().toStdString(), "two\r\nthree\r\n");
    window.Control()->setCursorPosition(0, 0);
    QTest::keyClick(window.Control(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(window.Control(), Qt::Key_2);
    EXPECT_EQ(window.Presenter().CaretLine(), 2);
}

TEST_F(EditorCommandsProgram, PrintsWithTheFileInTheHeader) {
    TEditorWin& window = Open("print.c", "int printed_line = 1;\nint second = 2;\n");
    const std::string pdf = setUp.folder.File("Out/print.pdf");
    MakeDirectories(setUp.folder.File("Out"));
    window.PrintTo(QString::fromStdString(pdf));
    ASSERT_TRUE(FileExists(pdf));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QString::fromStdString(pdf), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const std::string text = pdftotext.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("Dadarev Studio - " + setUp.folder.File("Src/print.c")), std::string::npos)
        << text;
    EXPECT_NE(text.find("int printed_line = 1;"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1\n"), std::string::npos) << text;

    const std::unique_ptr<QPrintPreviewDialog> preview = window.MakePrintPreview();
    EXPECT_EQ(preview->windowTitle().toStdString(),
              "Print Preview - " + setUp.folder.File("Src/print.c"));
    preview->resize(700, 600);
    preview->show();
    Shoot(*preview, "editor_print_preview.png");
    preview->close();
}

// The hint names the method of a bean of the sample project called at the caret.
TEST_F(EditorCommandsProgram, TheParameterHintNamesTheBeanMethodAtTheCaret) {
    ASSERT_TRUE(host.Services().LoadProject(setUp.SampleCopy("Projects/TimerUart/TimerUart.ks")));
    QApplication::processEvents();
    TProjectStd* project = host.Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    std::string full;
    std::string declaration;
    for (const TComp* bean : project->ProjectBeans()) {
        for (int i = 0; i < bean->GetMethodCount() && full.empty(); ++i) {
            const TSelection selection = bean->GetMethodSelected(i);
            if (bean->GetEnabled() &&
                (selection == TSelection::Always || selection == TSelection::Yes)) {
                full = bean->GetDeviceName() + "_" + bean->GetUserMethodName(i);
                declaration = bean->GetMethodHintText(i);
            }
        }
    }
    ASSERT_FALSE(full.empty());
    TEditorWin& window = Open("hint.c", "void f(void) {\n    " + full + "(1, 2);\n}\n");
    window.Control()->setCursorPosition(1, 4 + static_cast<int>(full.size()) + 2);
    EXPECT_EQ(window.ParamHintAtCaret(), declaration);
    EXPECT_TRUE(window.ParamHintTimer()->isActive()); // the caret moved: the delay runs
    window.activateWindow();
    window.Control()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(window.isActiveWindow());
    ASSERT_TRUE(window.Control()->hasFocus());
    window.ParamHintTick();
    QString shown = QString::fromStdString(declaration);
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r'))) {
        shown.chop(1);
    }
    EXPECT_EQ(window.ShownParamHint(), shown);
    Shoot(window, "editor_param_hint.png");
    window.Control()->setCursorPosition(0, 3);
    EXPECT_EQ(window.ParamHintAtCaret(), "");
}

} // namespace
} // namespace ds
