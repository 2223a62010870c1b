// The register control's widget, offscreen: a click opens the edit line over the cell's value
// row, typed hexadecimal digits and Enter change the register, Escape leaves it, and the arrow
// keys move the selection.

#include "cpuviews/ui/registers_control_widget.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ds {
namespace {

std::unique_ptr<TRegisterInfo> Field(const char* name, int width) {
    auto cell = std::make_unique<TRegisterInfo>();
    cell->Name = name;
    cell->Width = static_cast<std::uint8_t>(width);
    return cell;
}

class RegistersControlWidget : public ::testing::Test {
protected:
    RegistersControlWidget() {
        auto reg = Field("CTRL", 8);
        reg->SubRegisters.push_back(Field("HI", 4));
        reg->SubRegisters.push_back(Field("LO", 4));
        reg->Value = 0x35;
        widget.Control().addRegister(std::move(reg));
        widget.Control().addRegister(Field("DATA", 8));
        widget.Control().OnChange = [this] { ++changes; };
        widget.resize(400, widget.Control().getNeededHeight());
        widget.show();
        QApplication::processEvents();
        widget.repaint(); // painting places the cells
    }

    // Clicks the middle of a cell's value row.
    void Click(const char* name) {
        const TRect r = widget.Control().findCellByName(name)->ValueRect;
        QTest::mouseClick(&widget, Qt::LeftButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    TRegistersControlWidget widget;
    int changes = 0;
};

TEST_F(RegistersControlWidget, TypedDigitsAndEnterChangeTheCell) {
    Click("LO");
    ASSERT_TRUE(widget.EditLine().isVisible());
    EXPECT_EQ(widget.EditLine().text(), "0101");
    QTest::keyClicks(&widget.EditLine(), "xa"); // "x" is no hexadecimal digit
    EXPECT_EQ(widget.EditLine().text(), "A");
    QTest::keyClick(&widget.EditLine(), Qt::Key_Return);
    EXPECT_FALSE(widget.EditLine().isVisible());
    EXPECT_EQ(widget.Control().Registers()[0]->Value, 0x3AU);
    EXPECT_EQ(changes, 1);

    Click("HI");
    QTest::keyClicks(&widget.EditLine(), "7");
    QTest::keyClick(&widget.EditLine(), Qt::Key_Escape);
    EXPECT_EQ(widget.Control().Registers()[0]->Value, 0x3AU);
    EXPECT_EQ(changes, 1);
}

TEST_F(RegistersControlWidget, ArrowKeysMoveTheSelection) {
    Click("HI");
    QTest::keyClick(&widget.EditLine(), Qt::Key_Escape);
    widget.setFocus();
    QTest::keyClick(&widget, Qt::Key_Right);
    EXPECT_EQ(widget.Control().FocusedCell()->Name, "LO");
    QTest::keyClick(&widget, Qt::Key_Down);
    EXPECT_EQ(widget.Control().FocusedCell()->Name, "DATA");
    QTest::keyClick(&widget, Qt::Key_5);
    ASSERT_TRUE(widget.EditLine().isVisible());
    EXPECT_EQ(widget.EditLine().text(), "5");
    QTest::keyClick(&widget.EditLine(), Qt::Key_Tab);
    EXPECT_EQ(widget.Control().Registers()[1]->Value, 5U);
}

} // namespace
} // namespace ds
