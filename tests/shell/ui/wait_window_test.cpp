/*
 * Checks two windows for long work: the wait window, driven through the presenter it hands out,
 * and the progress window, driven through free procedures that return no pointer to it. The
 * progress tests therefore look for the visible TProcentWin among the application's top-level
 * widgets. Each of them installs the window before the first show, and at the end closes it and
 * sets the maker back to null, so the installation does not outlast the test. A click on Cancel
 * comes back to the working loop as an answer: CheckCancel turns true for the one window,
 * ProgressWindowStep turns false for the other.
 */
#include "shell/ui/wait_window.h"

#include "shell/ui/procent_win.h"
#include "shell/ui/progress_led_widget.h"
#include "support/fake_clock.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace ds {
namespace {

// The click is not handed to the loop directly: it disables the button, and the loop learns of it
// when it next asks CheckCancel. Hide then takes the button away together with the window.
TEST(WaitWindow, CancelButtonReachesTheLoop) {
    test::TFakeClock clock;
    TWaitWindow wait(clock);
    TWaitWindowPresenter& p = wait.Presenter();
    p.Show("Generating");
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.windowTitle().toStdString(), "Generating");
    p.ShowCancel(true);
    p.ShowProgress(10);
    p.StepProgress();
    EXPECT_TRUE(wait.CancelButton()->isVisible());
    EXPECT_EQ(wait.ProgressBar()->value(), 1);
    EXPECT_EQ(wait.ProgressBar()->width(), 73);
    QTest::mouseClick(wait.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(wait.CancelButton()->isEnabled());
    EXPECT_TRUE(p.CheckCancel());
    p.Hide();
    EXPECT_FALSE(wait.CancelButton()->isVisible());
    EXPECT_FALSE(wait.isVisible());
}

// The window's picture is the style's reload icon at 32 pixels.
TEST(WaitWindow, ShowsTheStylesReloadPicture) {
    test::TFakeClock clock;
    TWaitWindow wait(clock);
    const QLabel* picture = nullptr;
    // Labels that carry only text have a null pixmap, so the search passes over them.
    for (const QLabel* label : wait.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            picture = label;
        }
    }
    ASSERT_NE(picture, nullptr);
    // Taken from the window's own style, so the comparison holds whichever style the test runs
    // under.
    const QImage expected =
        wait.style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32).toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(picture->pixmap().toImage(), expected);
}

TEST(ProcentWin, ProceduresDriveTheWindowAndCancelStopsThem) {
    test::TScopedFakeClock clock;
    InstallProcentWin(nullptr);
    ShowProgressWindow("Update", "Reading beans", 0, 50, 3, true);
    TProcentWin* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<TProcentWin*>(w); p != nullptr && p->isVisible()) {
            shown = p;
        }
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle().toStdString(), "Update");
    EXPECT_TRUE(ProgressWindowStep(20));
    EXPECT_TRUE(StepProgressLED());
    // The bar holds the number given to the step, 20, and not its percentage of 50, which would be
    // 40.
    EXPECT_EQ(shown->PercentBar()->value(), 20);
    EXPECT_EQ(shown->Led()->Model().Position(), 1);
    QTest::mouseClick(shown->CancelButton(), Qt::LeftButton);
    // The false answer is how the caller learns to stop; the step to 20 before the click answered
    // true.
    EXPECT_FALSE(ProgressWindowStep(21));
    CloseProgressWindow();
    EXPECT_FALSE(shown->isVisible());
    SetProcentWinMaker(nullptr);
}

// Counts the paints a widget receives.
struct TProcentPaintCount final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget, which still paints itself.
        return false;
    }
};

// Without a Cancel button no events are let through: a new label or LED step still shows before
// the caller goes on, also within the throttled repaint's interval (the clock stands still).
TEST(ProcentWin, WithoutCancelAChangedControlPaintsAtOnce) {
    test::TScopedFakeClock clock;
    InstallProcentWin(nullptr);
    ShowProgressWindow("Update", "phase 1", 0, 100, 4, false);
    TProcentWin* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<TProcentWin*>(w); p != nullptr && p->isVisible()) {
            shown = p;
        }
    }
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    // The paints of the first showing are done before the counters are attached, so they are not
    // counted as answers to a change.
    QApplication::processEvents();
    TProcentPaintCount label;
    TProcentPaintCount led;
    shown->findChild<QLabel*>()->installEventFilter(&label);
    shown->Led()->installEventFilter(&led);
    // No events are processed between the counts, so the paints must happen inside the two calls.
    // The second round follows with the clock unmoved, where a repaint put off by the interval
    // would leave the counts as they were.
    for (const char* phase : {"phase 2", "phase 3"}) {
        const int labelBefore = label.paints;
        const int ledBefore = led.paints;
        SetProgressLabel(phase);
        EXPECT_TRUE(StepProgressLED());
        EXPECT_GT(label.paints, labelBefore) << phase;
        EXPECT_GT(led.paints, ledBefore) << phase;
    }
    CloseProgressWindow();
    SetProcentWinMaker(nullptr);
}

// The window manager's close box comes only with Cancel: closing the window cancels, so a window
// that offers no Cancel has no border icons (the customize hint keeps the manager to the hints).
TEST(ProcentWin, CloseBoxOnlyWithCancel) {
    test::TScopedFakeClock clock;
    InstallProcentWin(nullptr);
    // Cancel goes on and off again with no close between the rounds, so flags left over from the
    // round before would be noticed.
    for (const bool canCancel : {false, true, false}) {
        ShowProgressWindow("Update", "Reading beans", 0, 50, 0, canCancel);
        TProcentWin* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<TProcentWin*>(w); p != nullptr && p->isVisible()) {
                shown = p;
            }
        }
        ASSERT_NE(shown, nullptr) << canCancel;
        const Qt::WindowFlags flags = shown->windowFlags();
        EXPECT_EQ(flags.testFlag(Qt::CustomizeWindowHint), !canCancel) << canCancel;
        EXPECT_FALSE(!canCancel && (flags.testFlag(Qt::WindowCloseButtonHint) ||
                                    flags.testFlag(Qt::WindowSystemMenuHint)));
        EXPECT_EQ(shown->CancelButton()->isVisible(), canCancel);
        EXPECT_TRUE(ProgressWindowStep(5)) << canCancel;
    }
    CloseProgressWindow();
    SetProcentWinMaker(nullptr);
}

} // namespace
} // namespace ds
