// The disassembly view as the editor hosts it, offscreen over scripted code whose middle line
// neither the object file nor the target can give: keys, clicks, the scroll bar, the paint, a
// run's start and a restored position go on past it and show the error in the line's row.

#include "debugger/ui/editor_disasm_view.h"

#include "debugger/scripted_code.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

std::vector<std::string> ShownTexts(TDisasmShow& show) {
    std::vector<std::string> texts;
    for (const TDisasmRow& row : show.Rows(20)) {
        texts.push_back(row.Text + (row.Cursor ? " <" : ""));
    }
    return texts;
}

TEST(EditorDisasmView, UnreadableCodeKeepsTheViewGoingWithTheErrorInItsRow) {
    struct TRow {
        const char* name;
        bool readFails;
        std::vector<std::string> rows; // from the top, the cursor marked " <"
    };
    const TRow rows[] = {
        {"memory_unreadable",
         true,
         {"void f(void) {", "000100: 01", "000101: 01", "000102: 01", "000103: 01", "  x = 1;",
          "Error in reading memory", "}", "000300: 01", "000301: 01", "000302: 01",
          "000303: 01 <"}},
        {"no_next_address",
         false,
         {"void f(void) {", "Error in getNextAddr", "  x = 1;", "Error in getNextAddr", "}",
          "Error in getNextAddr <"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TScriptedCode code;
        for (std::uint32_t line = 1; line <= 3; ++line) {
            code.AddLine(line, 0x100 * line, {0x01, 0x01, 0x01, 0x01});
        }
        if (row.readFails) {
            code.unreadableFrom = 0x200;
            code.unreadableTo = 0x300;
            code.failTarget = true;
        } else {
            code.failNextAddr = true;
        }
        const std::vector<std::string> lines = {"void f(void) {", "  x = 1;", "}"};
        TEditorDisasmView view(code, nullptr);
        view.SetModule("Events.c", lines, false);
        view.resize(480, 20 * view.View()->LineHeight() + 8);
        view.show();
        view.activateWindow();
        view.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        TDisasmShow& show = view.Show();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, view.View());

        // Down one row at a time to the last row, past the line that cannot be read.
        const int last = static_cast<int>(row.rows.size()) - 1;
        for (int i = 0; i < last + 2; ++i) {
            QTest::keyClick(focused, Qt::Key_Down);
        }
        EXPECT_EQ(show.CursorRow(), last);
        (void)view.grab();
        EXPECT_EQ(ShownTexts(show), row.rows);

        // Ctrl+Page Down counts every line.
        view.SetModule("Other.c", lines, false);
        view.SetModule("Events.c", lines, false);
        QTest::keyClick(focused, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(show.CursorRow(), last);
        EXPECT_EQ(show.TotalRows(), last + 1);
        QTest::keyClick(focused, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(show.CursorRow(), 0);

        // A click on the last line's row; the scroll bar and the paint below the failed line.
        view.SetModule("Other.c", lines, false);
        view.SetModule("Events.c", lines, false);
        const int h = view.View()->LineHeight();
        QTest::mouseClick(view.View()->viewport(), Qt::LeftButton, {},
                          QPoint(100, last * h + h / 2));
        EXPECT_EQ(show.CursorRow(), last);
        view.SetModule("Other.c", lines, false);
        view.SetModule("Events.c", lines, false);
        view.View()->verticalScrollBar()->setValue(2);
        (void)view.grab();
        EXPECT_EQ(show.TopRow(), 2);

        // A run's start with the top below the line, and a restored position.
        code.initialized = false;
        view.DebugStatusChanged();
        view.View()->verticalScrollBar()->setValue(2);
        code.initialized = true;
        view.DebugStatusChanged();
        (void)view.grab();
        EXPECT_EQ(show.Rows(1).front().Text, "}");
        view.RestorePosition(2, last);
        (void)view.grab();
        EXPECT_EQ(show.CursorRow(), last);
        EXPECT_EQ(show.Rows(1).front().Text, "}");
    }
}

} // namespace
} // namespace ds
