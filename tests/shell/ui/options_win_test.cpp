#include "shell/ui/options_win.h"

#include "shell/settings_files.h"

#include "environment/env_config.h"
#include "foundation/ks_sts.h"
#include "foundation/ui/color_dlg.h"
#include "project/project_std.h"

#include "project/program_options.h"
#include "project/project_test_support.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/test_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace ds {
namespace {

class OptionsWinWidget : public ::testing::Test {
protected:
    OptionsWinWidget() {
        project.Status().ProjectName = "Demo";
        project.Status().ProjectDir = folder.Path() + "/";
    }
    TOptionsHomes Homes() { return {&options, &project, true}; }
    // The cast yields null when the named control is of another type, so T has to be the control's
    // own class or a base of it.
    template <class T> T* Widget(TOptionsWin& win, std::string_view name) {
        return qobject_cast<T*>(win.ControlWidget(name));
    }

    // Members are built in this order and destroyed in reverse: the environment stands before the
    // project is made and outlives it.
    test::TProjectEnv env;
    test::TTestProject project;
    test::TTestFolder folder;
    TProgramOptions options;
};

TEST_F(OptionsWinWidget, OpensOnTheAskedSheetWithTheOptionsShown) {
    options.ShowStartPanel = false;
    project.Status().CodeDir = "Sources\\";
    TOptionsWin win(Homes(), 1);
    EXPECT_EQ(win.windowTitle(), "Options");
    EXPECT_EQ(win.Sheets()->currentIndex(), 1);
    EXPECT_EQ(win.Sheets()->tabText(0), "Environment options");
    EXPECT_FALSE(Widget<QCheckBox>(win, "StartupPanel")->isChecked());
    EXPECT_EQ(Widget<QLineEdit>(win, "DestEvents")->text(), "Sources\\");
    EXPECT_FALSE(Widget<QLineEdit>(win, "DestDrivers")->isEnabled());
    EXPECT_EQ(Widget<QCheckBox>(win, "AutoSaveDesktop")->toolTip(),
              "Autosave desktop file on saving or closing project.");
    // The two numbers' labels carry their hints too.
    for (const char* name : {"BackupCopies", "KSprjUndo"}) {
        SCOPED_TRACE(name);
        const auto* label = win.findChild<QLabel*>(QString::fromLatin1(name) + "Label");
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->toolTip().isEmpty());
        EXPECT_EQ(label->toolTip(), Widget<QSpinBox>(win, name)->toolTip());
    }
}

TEST_F(OptionsWinWidget, ClicksReachThePresenterAndItsRules) {
    TOptionsWin win(Homes(), 1);
    // Ticking this box forces GenCHfile on and locks it, which is why the next two checks look at
    // both its state and its enabling.
    Widget<QCheckBox>(win, "SmartBeanGen")->click();
    EXPECT_TRUE(Widget<QCheckBox>(win, "GenCHfile")->isChecked());
    EXPECT_FALSE(Widget<QCheckBox>(win, "GenCHfile")->isEnabled());
    auto* modes = Widget<QGroupBox>(win, "OverWriteEvent");
    // The radio button's position in the group is the number the presenter keeps: button 0 gives
    // number 0.
    modes->findChildren<QRadioButton*>().at(0)->click(); // "Do not change"
    EXPECT_FALSE(Widget<QCheckBox>(win, "GenerateISRs")->isEnabled());
    EXPECT_EQ(win.Presenter().Control("OverWriteEvent").number, 0);
    Widget<QSpinBox>(win, "KSprjUndo")->setValue(5);
    EXPECT_EQ(win.Presenter().Control("KSprjUndo").number, 5);
}

TEST_F(OptionsWinWidget, OkStaysOpenOnARefusedDirectoryAndClosesWhenStored) {
    TOptionsWin win(Homes(), 1);
    win.show();
    auto* binary = Widget<QLineEdit>(win, "DestBinary");
    binary->selectAll();
    QTest::keyClicks(binary, "A\\B");
    // Made before OK is pressed, so the refusal is recorded here instead of waiting for a user.
    test::TRecordingResponder responder(ModalNo);
    win.Button("OK")->click();
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "Directory for compiled files can be set only as "
                                  "subdirectory of the default destination directory");
    EXPECT_TRUE(win.isVisible());
    binary->selectAll();
    QTest::keyClicks(binary, "Bin\\");
    // The option is on by default, so one click turns it off; the value in the store may change
    // only with the OK below.
    Widget<QCheckBox>(win, "StartupPanel")->click();
    win.Button("OK")->click();
    EXPECT_EQ(win.result(), OptionsResultOk);
    EXPECT_EQ(project.Status().BinaryDir, "Bin\\");
    EXPECT_FALSE(options.ShowStartPanel);
}

TEST_F(OptionsWinWidget, ColorsAndBrowseButtonsOpenTheirDialogs) {
    TOptionsWin win(Homes(), 0);
    win.show();
    QString shown;
    // The click below returns only once the modal dialog has closed, so the timer is armed first.
    // It fires inside the dialog's own event loop, notes the title and rejects the dialog; with no
    // colour dialog active, the text stays empty and the check fails.
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<TColorDlg*>(QApplication::activeModalWidget())) {
            shown = dialog->windowTitle();
            dialog->reject();
        }
    });
    win.Button("Colors ...")->click();
    EXPECT_EQ(shown, "Customize Colors");
    test::TRecordingShell recordingShell;
    // The browse button asks the shell for a file; this prepared answer comes back as the user's
    // choice and lands in the line edit.
    recordingShell.dialogAnswer = "/pics/Board.bmp";
    Widget<QPushButton>(win, "BmpCPUBtn")->click();
    EXPECT_EQ(Widget<QLineEdit>(win, "BitmapCPU")->text(), "/pics/Board.bmp");
    EXPECT_TRUE(Widget<QPushButton>(win, "BrowseDestDriversBtn")->isHidden());
    EXPECT_FALSE(Widget<QPushButton>(win, "BrowseDestEventsBtn")->isHidden());
}

TEST_F(OptionsWinWidget, CancelStoresNothing) {
    TOptionsWin win(Homes(), 0);
    Widget<QCheckBox>(win, "StartupPanel")->click();
    win.Button("Cancel")->click();
    EXPECT_EQ(win.result(), OptionsResultCancel);
    EXPECT_TRUE(options.ShowStartPanel);
}

} // namespace
} // namespace ds
