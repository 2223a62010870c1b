// The editor's text commands in the running program, offscreen: Find and Replace through
// their dialogs, Go to Line, Delete Line in LF and CRLF files, the bookmark keys, printing
// into a PDF file read back with pdftotext, Open File at Cursor, and bean methods dragged from
// the project tree of the sample project into the text.

#include "editor/ui/editor_win.h"

#include "editor/editor_settings.h"
#include "editor/ui/search_dlg.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/ui/printer_choice.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/ui/program_host.h"

#include "support/ui/file_dialog_answer.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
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
    // A file dialog chooses this file when it is set.
    std::string chooseFile;
    // Sees each modal window before it closes, when set.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        questions.push_back(modal.windowTitle().toStdString());
        if (onModal) {
            onModal(modal);
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal);
            dialog != nullptr && !chooseFile.empty()) {
            test::ChooseInFileDialog(*dialog, chooseFile);
        }
    }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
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

// Enter writes the line end the file already has, and Save changes no other byte: no mixed
// line ends in the user's sources, the final line end kept or left out as it was.
TEST_F(EditorCommandsProgram, EnterAndSaveKeepTheFilesForm) {
    struct TRow {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::vector<TRow> rows = {
        {"lf", "one\ntwo\n", "one\nx\ntwo\n"},
        {"crlf", "one\r\ntwo\r\n", "one\r\nx\r\ntwo\r\n"},
        {"cr", "one\rtwo\r", "one\rx\rtwo\r"},
        {"no_final_end", "one\r\ntwo", "one\r\nx\r\ntwo"},
        {"no_line_end", "one", "one\nx"},
        {"latin1", "caf\xe9\ntwo\xff\n", "caf\xe9\nx\ntwo\xff\n"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = std::string(row.name) + ".c";
        TEditorWin& window = Open(file, row.before);
        QsciScintilla* control = window.Control();
        control->setCursorPosition(0, 0);
        QTest::keyClick(control, Qt::Key_End);
        QTest::keyClick(control, Qt::Key_Return);
        QTest::keyClick(control, Qt::Key_X);
        QTest::keyClick(control, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(setUp.folder.Read("Src/" + file), row.after);
    }
}

// The window's keys reach its commands, not the text control's own commands of those keys.
TEST_F(EditorCommandsProgram, KeysRunTheWindowsCommands) {
    setUp.folder.Write("Src/keys.h", "/* keys */\n");
    struct Row {
        const char* name;
        Qt::Key key;
        TTextPos caret;
        std::string text;     // after the key
        std::string question; // the modal window the key opened
        std::string current;  // the current file afterwards, in Src
    };
    const std::vector<Row> rows = {
        {"ctrl_y_deletes_the_line", Qt::Key_Y, {1, 0}, "one two\nkeys.h\n", "", "keys.c"},
        {"ctrl_t_deletes_the_word", Qt::Key_T, {0, 0}, "two\nmid\nkeys.h\n", "", "keys.c"},
        {"ctrl_l_asks_for_a_line",
         Qt::Key_L,
         {0, 0},
         "one two\nmid\nkeys.h\n",
         "Question: Enter line number",
         "keys.c"},
        {"ctrl_return_opens_the_file",
         Qt::Key_Return,
         {2, 1},
         "one two\nmid\nkeys.h\n",
         "",
         "keys.h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TEditorWin& window = Open("keys.c", "one two\nmid\nkeys.h\n");
        window.Control()->setFocus();
        window.Select(row.caret, row.caret);
        questions.clear();
        QTest::keyClick(window.Control(), row.key, Qt::ControlModifier);
        QApplication::processEvents();
        if (window.Presenter().CurrentFileName() == setUp.folder.File("Src/keys.c")) {
            EXPECT_EQ(window.Control()->text().toStdString(), row.text);
        }
        EXPECT_EQ(questions, row.question.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{row.question});
        EXPECT_EQ(window.Presenter().CurrentFileName(), setUp.folder.File("Src/" + row.current));
        ASSERT_TRUE(window.Presenter().CloseAllTabs(false, false));
    }
}

// Types keys as a keyboard sends them: the modifiers' own keys are pressed, each key is pressed
// and released while they are held, and they are released at the end; with releaseBetween they
// are released and pressed again between the keys.
void TypeWithModifiersHeld(QWidget* control, const std::vector<Qt::Key>& keys,
                           Qt::KeyboardModifiers modifiers, bool releaseBetween) {
    std::vector<Qt::Key> held;
    if ((modifiers & Qt::ControlModifier) != 0) {
        held.push_back(Qt::Key_Control);
    }
    if ((modifiers & Qt::AltModifier) != 0) {
        held.push_back(Qt::Key_Alt);
    }
    const auto press = [&] {
        for (const Qt::Key key : held) {
            QTest::keyPress(control, key);
        }
    };
    const auto release = [&] {
        for (auto key = held.rbegin(); key != held.rend(); ++key) {
            QTest::keyRelease(control, *key);
        }
    };
    press();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && releaseBetween) {
            release();
            press();
        }
        const QString text(QChar::fromLatin1(QTest::keyToAscii(keys[i])));
        QTest::simulateEvent(control, true, keys[i], modifiers, text, false);
        QTest::simulateEvent(control, false, keys[i], modifiers, text, false);
    }
    release();
}

// The key commands pressed as keys: the press types nothing and runs no shortcut (Ctrl+N is
// also New), the release runs the command, and the next character is typed again. A two-key
// command runs only while its modifier stays held.
TEST_F(EditorCommandsProgram, KeyCommandsPressedAsKeys) {
    struct Row {
        const char* name;
        std::string before;
        TTextPos from, to; // the selection
        std::vector<Qt::Key> keys;
        Qt::KeyboardModifiers modifiers;
        std::string after;
        bool releaseBetween = false;
    };
    const std::vector<Row> rows = {
        {"alt_p_completes_backwards",
         "Timer1 Tim2x\nTim",
         {1, 3},
         {1, 3},
         {Qt::Key_P},
         Qt::AltModifier,
         "Timer1 Tim2x\nTim2x"},
        {"alt_n_completes_forwards",
         "Tim\nTimer1",
         {0, 3},
         {0, 3},
         {Qt::Key_N},
         Qt::AltModifier,
         "Timer1\nTimer1"},
        {"ctrl_k_ctrl_b_comments",
         "a\nb",
         {0, 0},
         {1, 1},
         {Qt::Key_K, Qt::Key_B},
         Qt::ControlModifier,
         "%-a\n%-b"},
        {"ctrl_k_ctrl_n_uncomments",
         "%-a\n%-b",
         {0, 0},
         {1, 3},
         {Qt::Key_K, Qt::Key_N},
         Qt::ControlModifier,
         "a\nb"},
        {"ctrl_released_between_does_not_comment",
         "a\nb",
         {0, 0},
         {1, 1},
         {Qt::Key_K, Qt::Key_B},
         Qt::ControlModifier,
         "a\nb",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TEditorWin& window = Open("keys.c", row.before);
        QsciScintilla* control = window.Control();
        control->setFocus();
        window.Select(row.from, row.to);
        TypeWithModifiersHeld(control, row.keys, row.modifiers, row.releaseBetween);
        QApplication::processEvents();
        EXPECT_EQ(window.Presenter().TabCount(), 1);
        EXPECT_EQ(control->text().toStdString(), row.after);
        QTest::keyClick(control, Qt::Key_End);
        QTest::keyClick(control, Qt::Key_Z);
        EXPECT_EQ(control->text().count(QLatin1Char('z')), 1);
        ASSERT_TRUE(window.Presenter().CloseAllTabs(false, false));
    }
}

// The tool bar's edit buttons: Print and Find with a tab, Replace unless read-only, Undo and Redo
// when the control has a step to undo or redo; clicking Undo undoes the typed text.
TEST_F(EditorCommandsProgram, ToolBarEditButtons) {
    TEditorWin& window = Open("tool.c", "alpha\n");
    QToolBar* bar = window.ToolBar();
    const auto button = [bar](const char* caption) -> QToolButton* {
        for (QAction* action : bar->actions()) {
            if (action->text() == QString::fromLatin1(caption)) {
                return qobject_cast<QToolButton*>(bar->widgetForAction(action));
            }
        }
        ADD_FAILURE() << "No button " << caption;
        return nullptr;
    };
    const auto enabled = [&button](const char* caption) {
        const QToolButton* b = button(caption);
        return b != nullptr && b->isEnabled();
    };
    EXPECT_TRUE(enabled("Print"));
    EXPECT_TRUE(enabled("Find"));
    EXPECT_TRUE(enabled("Replace"));
    EXPECT_FALSE(enabled("Undo"));
    EXPECT_FALSE(enabled("Redo"));

    window.Control()->setFocus();
    window.Select({0, 0}, {0, 0});
    QTest::keyClick(window.Control(), Qt::Key_X);
    EXPECT_TRUE(enabled("Undo"));
    ASSERT_NE(button("Undo"), nullptr);
    button("Undo")->click();
    EXPECT_EQ(window.Control()->text().toStdString(), "alpha\n");
    EXPECT_FALSE(enabled("Undo"));
    EXPECT_TRUE(enabled("Redo"));

    setUp.folder.Write("Src/tool.lst", "listing\n");
    ASSERT_GE(window.Presenter().OpenFile(setUp.folder.File("Src/tool.lst"), true, false, true), 0);
    EXPECT_FALSE(enabled("Replace"));
    EXPECT_FALSE(enabled("Redo")) << "the listing has no step of its own";
    ASSERT_TRUE(window.Presenter().CloseAllTabs(false, false));
    EXPECT_FALSE(enabled("Print"));
    EXPECT_FALSE(enabled("Find"));
}

// The file and edit commands follow the shown tab; Undo, Select All and Paste act on its text.
TEST_F(EditorCommandsProgram, EditCommandsFollowTheTab) {
    TEditorWin& window = Open("edit.c", "alpha\nbeta\n");
    const auto enabled = [&window](const char* caption) {
        window.UpdateEditActions();
        const QAction* action = window.FindAction(QString::fromLatin1(caption));
        EXPECT_NE(action, nullptr) << caption;
        return action != nullptr && action->isEnabled();
    };
    const std::vector<const char*> tabCommands = {
        "&Save",       "Save &As ...",        "&Close", "&Delete",
        "Select &All", "Open File at Cursor", "&Print", "Go to &Line ..."};
    for (const char* caption : tabCommands) {
        EXPECT_TRUE(enabled(caption)) << caption;
    }
    EXPECT_FALSE(enabled("Save &All"));

    window.Control()->setFocus();
    window.Select({1, 0}, {1, 0});
    QTest::keyClicks(window.Control(), QStringLiteral("x"));
    EXPECT_EQ(window.Control()->text().toStdString(), "alpha\nxbeta\n");
    EXPECT_TRUE(enabled("Save &All"));
    QTest::keyClick(window.Control(), Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(window.Control()->text().toStdString(), "alpha\nbeta\n");
    QTest::keyClick(window.Control(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.Control()->selectedText().toStdString(), "alpha\nbeta\n");

    // With PreserveCurPosDuringPaste the caret stays before the pasted text.
    QApplication::clipboard()->setText(QStringLiteral("12"));
    for (const bool preserve : {false, true}) {
        SCOPED_TRACE(preserve ? "preserve" : "after the text");
        window.Presenter().Settings().PreserveCurPosDuringPaste = preserve;
        window.Select({0, 1}, {0, 1});
        Trigger(window, "&Paste");
        EXPECT_EQ(window.Caret(), (TTextPos{0, preserve ? 1 : 3}));
        EXPECT_FALSE(window.Control()->hasSelectedText());
        window.Control()->undo();
    }
    window.Presenter().Settings().PreserveCurPosDuringPaste = false;

    window.SetTextModified(false);
    Trigger(window, "Close All");
    EXPECT_EQ(window.Presenter().TabCount(), 0);
    for (const char* caption : tabCommands) {
        EXPECT_FALSE(enabled(caption)) << caption;
    }

    // The pop-up menu groups the commands; Edit and Search need a tab.
    QMenu popup;
    window.FillPopupMenu(popup);
    std::vector<std::string> titles;
    for (const QAction* action : popup.actions()) {
        titles.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit (off)", "Search (off)", "Debug",
                                                "Options", "&Help"}));
    EXPECT_TRUE(popup.actions().front()->menu()->actions().contains(
        window.FindAction(QStringLiteral("Open at Cursor"))));
}

// A found word far right on its line scrolls into view; one at the line's start scrolls back.
TEST_F(EditorCommandsProgram, EnsureCaretVisibleScrollsSideways) {
    TEditorWin& window = Open("wide.c", std::string(300, ' ') + "target;\n");
    const auto xOffset = [&window] {
        return window.Control()->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET);
    };
    window.Select({0, 300}, {0, 306});
    window.EnsureCaretVisible();
    const long scrolled = xOffset();
    EXPECT_GT(scrolled, 0);
    window.Select({0, 0}, {0, 0});
    window.EnsureCaretVisible();
    EXPECT_EQ(xOffset(), 0);
}

// A line opened from the Errors window or by the debugger, in a new tab or the one open, comes
// into view, as does the next difference (Alt+F8) of a compare.
TEST_F(EditorCommandsProgram, JumpsBringTheLineIntoView) {
    std::string text;
    std::string other;
    for (int i = 1; i <= 300; ++i) {
        text += "line " + std::to_string(i) + "\n";
        other += (i == 250 ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    TEditorWin& window = Open("long.c", text);
    QsciScintilla* control = window.Control();
    const auto caretInView = [control] {
        int line = 0;
        int col = 0;
        control->getCursorPosition(&line, &col);
        const auto top = static_cast<int>(control->firstVisibleLine());
        const auto onScreen =
            static_cast<int>(control->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        return line >= top && line < top + onScreen;
    };
    struct Row {
        const char* name;
        bool newTab;
        int line;
    };
    const std::vector<Row> rows = {
        {"new_tab", true, 200}, {"open_tab_up", false, 20}, {"open_tab_down", false, 280}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.newTab) {
            ASSERT_TRUE(window.Presenter().CloseAllTabs(false, false));
        }
        ASSERT_TRUE(SourceEditor().OpenFileAtLine(setUp.folder.File("Src/long.c"), row.line));
        QApplication::processEvents();
        EXPECT_EQ(window.Presenter().CaretLine(), row.line);
        EXPECT_TRUE(caretInView());
    }
    window.Presenter().CompareWithLines(other);
    window.Select({0, 0}, {0, 0});
    control->setFirstVisibleLine(0);
    QTest::keyClick(control, Qt::Key_F8, Qt::AltModifier);
    EXPECT_EQ(window.Presenter().CaretLine(), 250);
    EXPECT_TRUE(caretInView());
}

// Lines the compared file has after the active file's last line are reached by Alt+F8, which
// stops on that last line and beeps from there.
TEST_F(EditorCommandsProgram, NextDifferenceReachesLinesAppendedToTheComparedFile) {
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        text += "int value" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    }
    text.pop_back(); // no line end after the last line, so no empty line meets the appended ones
    std::string other = text;
    other.replace(other.find("value10 = 10"), 12, "value10 = 99");
    other += "\nint appended1;\nint appended2;";
    TEditorWin& window = Open("appended.c", text);
    window.Presenter().CompareWithLines(other);
    QsciScintilla* control = window.Control();
    window.Select({0, 0}, {0, 0});
    std::vector<int> lines;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(control, Qt::Key_F8, Qt::AltModifier);
        lines.push_back(window.Presenter().CaretLine());
    }
    EXPECT_EQ(lines, (std::vector<int>{10, 40, 40}));
}

// Go to Line offers the numbers gone to before, newest first, in its combo box.
TEST_F(EditorCommandsProgram, GotoLineOffersItsHistory) {
    TEditorWin& window = Open("history.c", "1\n2\n3\n4\n");
    window.GotoLineText("3");
    window.GotoLineText("x");
    window.GotoLineText("2");
    QStringList offered;
    onModal = [&offered](QWidget& box) {
        if (const auto* combo = box.findChild<QComboBox*>(QStringLiteral("HistoryBox"))) {
            for (int row = 0; row < combo->count(); ++row) {
                offered << combo->itemText(row);
            }
        }
    };
    Trigger(window, "Go to &Line ...");
    onModal = nullptr;
    EXPECT_EQ(questions, std::vector<std::string>{"Question: Enter line number"});
    EXPECT_EQ(offered, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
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

// Printer Setup of the main menu picks the paper's orientation the editor prints with; a
// cancelled setup keeps the choice.
TEST_F(EditorCommandsProgram, PrinterSetupChoosesHowTheEditorPrints) {
    TEditorWin& window = Open("setup.c", "int x;\n");
    const auto orientation = [&] {
        return window.MakePrintPreview()->printer()->pageLayout().orientation();
    };
    ASSERT_EQ(orientation(), QPageLayout::Portrait);
    const auto setUpPrinter = [&](const char* choice, bool accept) {
        onModal = [&](QWidget& modal) {
            auto* dialog = qobject_cast<QPageSetupDialog*>(&modal);
            ASSERT_NE(dialog, nullptr);
            auto* button = dialog->findChild<QRadioButton*>(QString::fromLatin1(choice));
            ASSERT_NE(button, nullptr);
            button->click();
            if (accept) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        };
        host.MainPanel()->Action(TMenuItem::PrinterSetup)->trigger();
        onModal = nullptr;
    };
    setUpPrinter("landscape", true);
    EXPECT_EQ(orientation(), QPageLayout::Landscape);
    setUpPrinter("portrait", false);
    EXPECT_EQ(orientation(), QPageLayout::Landscape);
    ProgramPrinterChoice() = TPrinterChoice{};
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

TEST_F(EditorCommandsProgram, OpenFileAtCursorTakesTheNameUnderTheCaret) {
    setUp.folder.Write("Src/Events.h", "/* events */\n");
    setUp.folder.Write("Src/Util.c", "/* util */\n");
    setUp.folder.Write("Src/Sub/Io.h", "/* io */\n");
    setUp.folder.Write("Other/Chosen.h", "/* chosen */\n");
    TEditorWin& window = Open("main.c", "#include \"Events.h\"\nUtil\n#include \"Sub\\Io.h\"\n"
                                        "#include \"Missing.h\"\na  b\n"
                                        "#include \"../Src/Events.h\"\n");
    struct Row {
        const char* name;
        int line, col;
        std::string opened; // in the test folder; empty: main.c stays current
        std::string choose;
    };
    const std::vector<Row> rows = {
        {"include_name", 0, 12, "Src/Events.h", ""},
        {"extension_of_the_current_file", 1, 2, "Src/Util.c", ""},
        {"backslash_folder", 2, 14, "Src/Sub/Io.h", ""},
        {"missing_file_cancelled", 3, 12, "", ""},
        {"missing_file_chosen_in_the_dialog", 3, 12, "Other/Chosen.h", "Other/Chosen.h"},
        {"nothing_at_the_caret", 4, 2, "", ""},
        {"parent_folder", 5, 14, "Src/Events.h", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with main.c alone.
        ASSERT_TRUE(window.Presenter().CloseAllTabs(false, false));
        ASSERT_TRUE(SourceEditor().OpenInEditor(setUp.folder.File("Src/main.c"), -1, true));
        window.Control()->setCursorPosition(row.line, row.col);
        questions.clear();
        chooseFile = row.choose.empty() ? std::string() : setUp.folder.File(row.choose);
        Trigger(window, "Open File at Cursor");
        QApplication::processEvents();
        const std::string expected =
            row.opened.empty() ? setUp.folder.File("Src/main.c") : setUp.folder.File(row.opened);
        EXPECT_EQ(window.Presenter().CurrentFileName(), expected);
        EXPECT_EQ(questions, row.line == 3 ? std::vector<std::string>{"Open file"}
                                           : std::vector<std::string>{});
    }
    chooseFile.clear();
}

// Save from the program's editor keeps what the file was on the disk: a private file stays
// private and a script runnable, and a file opened through a symbolic link is written where the
// link points, the link staying a link. Without a desktop file the first save keeps the former
// text as one backup copy beside the name opened.
TEST_F(EditorCommandsProgram, SaveKeepsPermissionsAndWritesThroughALink) {
    struct Row {
        const char* name;
        unsigned mode;
        const char* target; // the file a link names, relative to Src/; "" for no link
    };
    const Row rows[] = {
        {"secret.c", 0600, ""},
        {"run.sh", 0755, ""},
        {"link.c", 0640, "real/target.c"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string opened = setUp.folder.File(std::string("Src/") + row.name);
        const std::string file =
            *row.target == 0 ? opened : setUp.folder.File(std::string("Src/") + row.target);
        setUp.folder.Write(file.substr(setUp.folder.Path().size() + 1), "old\n");
        ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
        if (*row.target != 0) {
            ASSERT_EQ(::symlink(row.target, opened.c_str()), 0);
        }
        ASSERT_TRUE(SourceEditor().OpenInEditor(opened, -1, true));
        TEditorWin& window = *SourceEditorWindow(host.SourceEditor());
        window.Control()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
        window.Control()->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 4UL,
                                        static_cast<const char*>("new "));
        Trigger(window, "&Save");
        EXPECT_EQ(ReadFileBytes(file), "new old\n");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777U, row.mode);
        ASSERT_EQ(::lstat(opened.c_str(), &info), 0);
        EXPECT_EQ(S_ISLNK(info.st_mode), *row.target != 0);
        const std::string name = row.name;
        const std::string backup = setUp.folder.File("Src/" + name.substr(0, name.find('.')) +
                                                     ".~" + name.substr(name.find('.') + 1) + "0");
        EXPECT_EQ(ReadFileBytes(backup), "old\n");
        ASSERT_EQ(::lstat(backup.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
    EXPECT_TRUE(questions.empty()) << ::testing::PrintToString(questions);
}

// Bean methods dragged from the sample project's tree: the drag carries the call, the editor
// marks the line between the lines and inserts the call indented like them, or in-line at the
// point with Shift; a read-only text or two items refuse.
class EditorTreeDropProgram : public EditorCommandsProgram {
protected:
    void SetUp() override {
        project = test::LoadSampleCopy(host, setUp);
        ASSERT_NE(project, nullptr);
        auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
        ASSERT_NE(panel, nullptr);
        tree = panel->TreeWidget();
        ASSERT_GE(Methods().size(), 2U) << "the sample shows bean methods";
    }
    void TearDown() override { tree->Tree().EndDrag(); }

    // The method rows as the tree shows them now (a refresh rebuilds the rows).
    std::vector<TTreeItem*> Methods() const {
        QApplication::processEvents();
        std::vector<TTreeItem*> methods;
        for (TTreeItem* item : tree->Tree().AllItems()) {
            if (item->icon == TTreeIcon::Method && item->node != nullptr) {
                methods.push_back(item);
            }
        }
        return methods;
    }
    // The drag data of the first count method rows selected in the tree, the first current.
    std::unique_ptr<QMimeData> DragOf(std::size_t count) {
        tree->clearSelection();
        const std::vector<TTreeItem*> all = Methods();
        const std::vector<TTreeItem*> items(all.begin(),
                                            all.begin() + static_cast<std::ptrdiff_t>(count));
        tree->setCurrentIndex(tree->Model().IndexOf(items.front()));
        for (const TTreeItem* item : items) {
            tree->selectionModel()->select(tree->Model().IndexOf(item),
                                           QItemSelectionModel::Select);
        }
        QApplication::processEvents();
        return std::unique_ptr<QMimeData>(tree->MakeDragData());
    }
    // Delivers the drag's enter and move at the point, and its drop when drop is set; true
    // when the move was accepted.
    static bool DragTo(TEditorWin& window, const QMimeData& data, QPoint at, bool drop,
                       Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QWidget* target = window.Control()->viewport();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &move);
        if (drop) {
            QDropEvent dropped(QPointF(at), actions, &data, Qt::LeftButton, keys);
            QApplication::sendEvent(target, &dropped);
        }
        return move.isAccepted();
    }
    // A point of the text area on the line (0-based, from the top), at its lower or upper
    // quarter.
    static QPoint PointOnLine(TEditorWin& window, int line, bool lower, int x = 120) {
        const int height = window.Control()->textHeight(0);
        return {x, line * height + (lower ? height * 3 / 4 : height / 4)};
    }

    TProjectStd* project = nullptr;
    TProjectTreeWidget* tree = nullptr;
};

TEST_F(EditorTreeDropProgram, AMethodDroppedBetweenLinesTakesTheirIndentation) {
    TEditorWin& window = Open("drop.c", "void f(void) {\n    a();\n    b();\n}\n");
    const std::unique_ptr<QMimeData> data = DragOf(1);
    ASSERT_NE(data, nullptr);
    // The call of the method: the bean's name, the module separator, the method and "()".
    const std::string callText = data->text().toStdString();
    const std::string method = Methods().front()->text + "()";
    ASSERT_GT(callText.size(), method.size());
    EXPECT_EQ(callText.substr(callText.size() - method.size()), method);

    // The lower half of line 1: the mark shows line 2, where the new line goes.
    EXPECT_TRUE(DragTo(window, *data, PointOnLine(window, 1, true), false));
    EXPECT_EQ(window.DropMarkLine(), 2);
    Shoot(window, "editor_drop_mark.png");
    EXPECT_TRUE(window.DropMarkTimer()->isActive());
    EXPECT_EQ(window.DropMarkTimer()->interval(), 2500);
    window.DropMarkTick();
    EXPECT_EQ(window.DropMarkLine(), -1);

    EXPECT_TRUE(DragTo(window, *data, PointOnLine(window, 1, true), true));
    EXPECT_EQ(window.Control()->text().toStdString(),
              "void f(void) {\n    a();\n    " + callText + ";\n    b();\n}\n");
    EXPECT_EQ(window.DropMarkLine(), -1);

    // With Shift the call goes in-line where the point is.
    window.Control()->undo();
    const int x = window.Control()->marginWidth(0) + window.Control()->marginWidth(1) +
                  static_cast<int>(window.Control()->SendScintilla(
                      QsciScintillaBase::SCI_TEXTWIDTH,
                      static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT), "XXXXXXXX")) +
                  1;
    EXPECT_TRUE(DragTo(window, *data, PointOnLine(window, 1, false, x), true, Qt::ShiftModifier));
    EXPECT_EQ(window.Control()->text().toStdString(),
              "void f(void) {\n    a();" + callText + "\n    b();\n}\n");
}

// With the option "DragNDropMethodWithParams" a method drops as its declaration, with its
// return type and parameters, on a line of its own.
TEST_F(EditorTreeDropProgram, TheOptionDropsTheMethodsDeclaration) {
    TEditorWin& window = Open("declare.c", "int a;\nint b;\n");
    struct TOptionOn {
        TOptionOn() { ProgramOptions().DragNDropMethodWithParams = true; }
        ~TOptionOn() { ProgramOptions().DragNDropMethodWithParams = false; }
        TOptionOn(const TOptionOn&) = delete;
        TOptionOn& operator=(const TOptionOn&) = delete;
    } optionOn;
    const std::unique_ptr<QMimeData> data = DragOf(1);
    ASSERT_NE(data, nullptr);
    const std::string declaration = "void PTmr1_" + Methods().front()->text + "(void)";
    EXPECT_EQ(data->text().toStdString(), declaration);
    EXPECT_TRUE(DragTo(window, *data, PointOnLine(window, 0, true), true));
    EXPECT_EQ(window.Control()->text().toStdString(), "int a;\n" + declaration + ";\nint b;\n");
}

TEST_F(EditorTreeDropProgram, ReadOnlyTextsAndTwoItemsRefuseTheDrop) {
    TEditorWin& window = Open("refuse.c", "int a;\nint b;\n");
    const std::unique_ptr<QMimeData> two = DragOf(2);
    ASSERT_NE(two, nullptr);
    EXPECT_FALSE(DragTo(window, *two, PointOnLine(window, 0, true), true));
    EXPECT_EQ(window.DropMarkLine(), -1);
    EXPECT_EQ(window.Control()->text().toStdString(), "int a;\nint b;\n");
    tree->Tree().EndDrag();

    const std::unique_ptr<QMimeData> one = DragOf(1);
    window.Control()->setReadOnly(true);
    EXPECT_FALSE(DragTo(window, *one, PointOnLine(window, 0, true), true));
    EXPECT_EQ(window.Control()->text().toStdString(), "int a;\nint b;\n");
    window.Control()->setReadOnly(false);
    // Once the tree's drag ended, its data is no drag of the project any more.
    tree->Tree().EndDrag();
    EXPECT_FALSE(DragTo(window, *one, PointOnLine(window, 0, true), true));
    EXPECT_EQ(window.Control()->text().toStdString(), "int a;\nint b;\n");
}

} // namespace
} // namespace ds
