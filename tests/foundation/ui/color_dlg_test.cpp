/*
 * Drives the colour dialog through its buttons and boxes, and checks saving and restoring a
 * window's placement. The registry keeps the addresses of the colour variables, the dialog edits
 * values of its own in its boxes, and Apply or OK copies them to the variables and notifies the
 * listeners. The picker tests depend on an answer being queued before the key press that opens the
 * modal picker.
 */
#include "foundation/ui/color_dlg.h"

#include "foundation/ui/placed_widget.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace ds {
namespace {

// Counts notifications, so the tests can tell one call for a whole set of colours from one per
// colour.
struct TCounter final : IUserColorListener {
    int calls = 0;
    void UserColorsChanged() override { ++calls; }
};

TEST(ColorDlg, ApplyDefaultAndCancel) {
    TUserColorRegistry registry;
    TColorValue back = 0xFFFFFF;
    TColorValue text = -2147483640;
    // The value held at registration becomes the default, which is why the Default button later
    // brings back 0xFFFFFF and not 0x123456. The variable must outlive the registry's use of its
    // address.
    registry.RegisterUserColor("Tree - Background", &back);
    registry.RegisterUserColor("Tree - Text", &text);
    TCounter listener;
    registry.AddListener(&listener);
    back = 0x123456; // changed before the dialog: not a named colour
    TColorDlg dlg(registry);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Customize Colors");
    EXPECT_EQ(dlg.BoxValue(0), 0x123456);
    EXPECT_EQ(dlg.BoxValue(1), -2147483640);
    dlg.Button("&Default")->click();
    EXPECT_EQ(dlg.BoxValue(0), 0xFFFFFF);
    EXPECT_EQ(back, 0x123456); // only Apply or OK set the colours
    dlg.Button("&Apply")->click();
    EXPECT_EQ(back, 0xFFFFFF);
    EXPECT_EQ(listener.calls, 1);
    // Cancel leaves the variable alone but does not reset the box, so the OK click below still
    // applies 0x0000FF.
    dlg.SetBoxValue(1, 0x0000FF);
    dlg.Button("&Cancel")->click();
    EXPECT_EQ(text, -2147483640);
    dlg.Button("&OK")->click();
    EXPECT_EQ(text, 0x0000FF);
    EXPECT_EQ(listener.calls, 2);
    // A value turned into a Qt colour and back must stay the same.
    EXPECT_EQ(ValueOfColor(ColorOfValue(0x0000FF, dlg.palette())), 0x0000FF);
}

// Answers the colour picker that the box's "Custom..." entry opens: with a colour, or closes it
// without a choice (an invalid colour).
void AnswerColourPicker(const QColor& answer, bool& asked) {
    // The picker blocks the caller in its own event loop, so the answer has to be queued
    // beforehand and runs once that loop starts. The flag is held by reference and must still
    // exist then.
    QTimer::singleShot(0, [answer, &asked] {
        auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // Without an open picker the flag stays false, and the caller's assertion reports it.
        if (picker == nullptr) {
            return;
        }
        asked = true;
        if (!answer.isValid()) {
            picker->reject();
            return;
        }
        picker->setCurrentColor(answer);
        picker->accept();
    });
}

TEST(ColorDlg, CustomColourIsPickedOrKeptWhenThePickerIsClosed) {
    TUserColorRegistry registry;
    TColorValue back = 0x00FF00;
    registry.RegisterUserColor("Tree - Background", &back);
    TCounter listener;
    registry.AddListener(&listener);
    TColorDlg dlg(registry);
    dlg.show();
    // End selects the last entry, "Custom...", as the user does from the keyboard.
    bool asked = false;
    AnswerColourPicker(QColor(0x12, 0x34, 0x56), asked);
    QTest::keyClick(dlg.Box(0), Qt::Key_End);
    ASSERT_TRUE(asked);
    // Colour values keep red in the lowest byte, so red 12, green 34 and blue 56 read as 0x563412.
    EXPECT_EQ(dlg.BoxValue(0), 0x563412);

    asked = false;
    AnswerColourPicker(QColor(), asked);
    QTest::keyClick(dlg.Box(0), Qt::Key_End);
    ASSERT_TRUE(asked);
    // Closing the picker restores the earlier colour, and the box must not be left showing its
    // "Custom..." entry.
    EXPECT_EQ(dlg.BoxValue(0), 0x563412);
    EXPECT_NE(dlg.Box(0)->currentText().toStdString(), "Custom...");
    EXPECT_EQ(back, 0x00FF00); // only Apply or OK set the colours
    dlg.Button("&OK")->click();
    EXPECT_EQ(back, 0x563412);
    EXPECT_EQ(listener.calls, 1);
}

TEST(PlacedWidget, SavesAndRestoresAHiddenWindow) {
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    TPlacedWidget placed(window, false);
    TLines lines;
    SaveFormPlacement(lines, &placed, std::nullopt, std::nullopt);
    EXPECT_EQ(lines[0], "Status=hiden");
    // Size and visibility are changed before loading, so the final checks can pass only if both
    // come from the saved lines.
    window.setGeometry(10, 10, 50, 50);
    window.show();
    int cursor = 0;
    LoadFormPlacement(lines, cursor, &placed, false, {0, 0, 4000, 4000}, {4000, 4000});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.geometry().width(), 300);
}

} // namespace
} // namespace ds
