/*
 * Checks the message boxes by playing the user on the real dialog. Each test queues an action with
 * WhenShown and then calls the message function, which blocks until the action closes the dialog
 * and returns the chosen answer. The order matters: an action queued after the call would come too
 * late to close the box.
 */
#include "foundation/ui/message_dlg.h"

#include "foundation/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace ds {
namespace {

// Runs the user's action on the dialog the service opens, once it is shown.
void WhenShown(std::function<void(TMessageDlg&)> action) {
    QTimer::singleShot(0, [action = std::move(action)] {
        auto* dlg = qobject_cast<TMessageDlg*>(QApplication::activeModalWidget());
        // A failed assertion here leaves only this callback, not the test that queued it.
        ASSERT_NE(dlg, nullptr);
        action(*dlg);
    });
}

class MessageDlg : public ::testing::Test {
protected:
    // Members are built in the order they are declared and destroyed in reverse, so the responder
    // exists for as long as the scope refers to it.
    TDialogResponder responder;
    TMessageResponderScope scope{responder};
};

TEST_F(MessageDlg, FocusOnNoBeforeCancel) {
    WhenShown([](TMessageDlg& dlg) {
        EXPECT_EQ(dlg.focusWidget(), dlg.Button(ModalNo));
        EXPECT_TRUE(dlg.Button(ModalNo)->isDefault());
        // Space presses the focused button, so the answer No also proves where the focus was.
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Space);
    });
    EXPECT_EQ(ShowMessageBox(YNC_CNFRM_N, "Save changes?"), ModalNo);
}

TEST_F(MessageDlg, EscapeAnswersNoWhereOnlyYesAndNoExist) {
    WhenShown([](TMessageDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(ShowMessageBox(YN_CNFRM, "Go on?"), ModalNo);
    WhenShown([](TMessageDlg& dlg) { dlg.close(); }); // the close box
    // This box has a Cancel button, so closing it answers Cancel and not No.
    EXPECT_EQ(ShowMessageBox(YNC_CNFRM, "Go on?"), ModalCancel);
}

TEST_F(MessageDlg, CheckStateReturnsWhateverTheAnswer) {
    bool state = true;
    WhenShown([](TMessageDlg& dlg) {
        ASSERT_NE(dlg.CheckBox(), nullptr);
        EXPECT_TRUE(dlg.CheckBox()->isChecked());
        dlg.CheckBox()->click();
        dlg.Button(ModalNo)->click();
    });
    // The state goes in as the first check mark and comes out as the user left it, even though the
    // answer is No.
    EXPECT_EQ(ShowMessageBoxEx(YN_CNFRM, "Ask?", "Always ask", &state), ModalNo);
    EXPECT_FALSE(state);
}

TEST_F(MessageDlg, ErrorWithOk) {
    WhenShown([](TMessageDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Error");
        dlg.Button(ModalOk)->click();
    });
    EXPECT_EQ(ShowMessageBox(ERROR, "Broken"), ModalOk);
}

} // namespace
} // namespace ds
