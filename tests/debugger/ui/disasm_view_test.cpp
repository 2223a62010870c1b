// The disassembly view's widget offscreen over the scripted code: its keys, clicks and scroll
// bar reach the presenter, and a photograph of it when the run asks for one.

#include "debugger/ui/disasm_view.h"

#include "debugger/scripted_code.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(DisasmView, KeysClicksAndTheScrollBarMoveTheView) {
    test::TScriptedCode code;
    std::vector<std::string> lines;
    for (std::uint32_t i = 1; i <= 40; ++i) {
        code.AddLine(i, 0x100 + 4 * i, {0x02, 0x10, 0x02, 0x20});
        lines.push_back("    x" + std::to_string(i) + " = " + std::to_string(i) + ";");
    }
    code.breakAddresses = {0x10A};
    TDisasmShow show(code);
    show.SetModule("Events.c", &lines, false);
    show.SetExecAddr(0x112);
    TDisasmView view(show, nullptr);
    view.resize(480, 10 * view.LineHeight() + 4);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(show.VisibleRows(), 10);
    EXPECT_EQ(view.verticalScrollBar()->pageStep(), 10);

    QTest::keyClick(view.viewport(), Qt::Key_PageDown);
    EXPECT_EQ(show.CursorRow(), 10);
    QTest::keyClick(view.viewport(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(show.CursorRow(), 119);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 119);
    EXPECT_EQ(view.verticalScrollBar()->value(), show.TopRow());
    // Page Down with Shift is not the view's.
    QTest::keyClick(view.viewport(), Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(show.CursorRow(), 119);
    QTest::keyClick(view.viewport(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(show.CursorRow(), 0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 3 * view.LineHeight() + 2));
    EXPECT_EQ(show.CursorRow(), 3);
    view.verticalScrollBar()->setValue(20);
    EXPECT_EQ(show.TopRow(), 20);
    EXPECT_EQ(show.CursorRow(), 20);

    if (const char* dir = std::getenv("DS_SHOT_DIR")) {
        // The execution line halted at a line breakpoint: red text on aqua.
        code.breakLines = {{3, true}};
        show.SetExecLine(3);
        show.ScrollTo(0);
        show.SetCursorRow(4);
        view.Sync();
        view.grab().save(QString::fromUtf8(dir) + "/disasm_view.png");
    }
}

} // namespace
} // namespace ds
