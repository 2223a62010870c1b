/*
 * Tests the wait window, the percent window and its LED row through recording views and a fake
 * clock, so the time limits are checked without real waiting. A presenter holds the state and
 * passes it to its view, and the tests compare the presenter's answers with what the view logged.
 * The percent window can also be given a wait window presenter, which one test uses to watch both
 * repaint. The last tests check the LED row alone, as numbers and segment layouts without a
 * window.
 */
#include "shell/wait_window_presenter.h"

#include "shell/procent_win_presenter.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// Logs captions, showing and repaints in order. Height, button and bar calls are ignored because
// the tests read those values from the presenter.
class TRecordingWaitView final : public IWaitWindowView {
public:
    std::vector<std::string> calls;
    int processed = 0;
    std::function<void()> onProcess; // what the "user" does while messages are processed

    void SetCaption(std::string_view c) override { calls.push_back("caption " + std::string(c)); }
    void ShowWindow(bool v) override { calls.push_back(v ? "show" : "hide"); }
    void SetHeight(int) override {}
    void SetCancelButton(bool, bool) override {}
    void SetProgressBar(bool, int, int, int) override {}
    void RepaintNow() override { calls.push_back("repaint"); }
    // Counts first and then lets the callback act, so a click made there reaches the presenter
    // while its own CheckCancel is still running.
    void ProcessPendingMessages() override {
        ++processed;
        if (onProcess) {
            onProcess();
        }
    }
};

constexpr int BaseHeight = 52;

class WaitWindowPresenter : public ::testing::Test {
protected:
    test::TFakeClock clock;
    // The view and the clock are declared before the presenter that uses them, so they are built
    // earlier and destroyed later.
    TRecordingWaitView view;
    TWaitWindowPresenter wait{&view, BaseHeight, clock};
};

TEST_F(WaitWindowPresenter, CheckCancelProcessesMessagesOncePer180Ms) {
    wait.Show("");
    // An empty caption is replaced by "Working".
    EXPECT_EQ(view.calls.front(), "caption Working");
    wait.ShowCancel(true);
    // The first check processes messages at once. The next round is due 180 ms later: at 100 ms
    // nothing happens, at 100 + 81 = 181 ms messages are processed again.
    clock.Advance(1);
    EXPECT_FALSE(wait.CheckCancel());
    EXPECT_EQ(view.processed, 1);
    // A click queued now arrives only when messages are processed again.
    view.onProcess = [this] { wait.CancelClick(); };
    clock.Advance(100);
    EXPECT_FALSE(wait.CheckCancel());
    EXPECT_EQ(view.processed, 1);
    clock.Advance(81);
    // The queued click arrives during this very call, which already returns true.
    EXPECT_TRUE(wait.CheckCancel());
    EXPECT_EQ(view.processed, 2);
    EXPECT_FALSE(wait.CancelEnabled());
    // A disabled button processes nothing more.
    clock.Advance(1000);
    EXPECT_TRUE(wait.CheckCancel());
    EXPECT_EQ(view.processed, 2);
}

TEST_F(WaitWindowPresenter, HeightsOfCancelAndBar) {
    wait.ShowCancel(true);
    // The Cancel button adds 25 + 5 to the base height: 52 becomes 82. The bar shares that space,
    // so showing both adds nothing more, and the height falls back only when both are gone.
    EXPECT_EQ(wait.Height(), 25 + BaseHeight + 5);
    wait.ShowProgress(10);
    EXPECT_EQ(wait.ProgressWidth(), 73);
    wait.ShowProgress(-1); // Cancel still shows: the height stays
    EXPECT_EQ(wait.Height(), 25 + BaseHeight + 5);
    wait.ShowProgress(10);
    wait.ShowCancel(false); // the bar still shows: the height stays
    EXPECT_EQ(wait.Height(), 25 + BaseHeight + 5);
    wait.ShowProgress(-1);
    EXPECT_EQ(wait.Height(), BaseHeight);
    wait.ShowProgress(3);
    EXPECT_EQ(wait.ProgressWidth(), 190);
    // Five steps on a maximum of 3 stop at 3.
    for (int i = 0; i < 5; ++i) {
        wait.StepProgress();
    }
    EXPECT_EQ(wait.ProgressPosition(), 3);
}

// Hide clears the button, the bar, the cancelled state and the extra height, so an earlier click
// cannot cancel the next job.
TEST_F(WaitWindowPresenter, HidingStartsTheNextShowingPlain) {
    wait.Show("Generating");
    wait.ShowCancel(true);
    wait.ShowProgress(5);
    wait.CancelClick();
    wait.Hide();
    EXPECT_FALSE(wait.CancelVisible());
    EXPECT_FALSE(wait.ProgressVisible());
    EXPECT_FALSE(wait.IsCancelled());
    EXPECT_EQ(wait.Height(), BaseHeight);
    EXPECT_EQ(view.calls.front(), "caption Generating");
}

class TRecordingProcentView final : public IProcentWinView {
public:
    int repaints = 0;
    int processed = 0;
    bool enabled = true;
    void SetCaption(std::string_view) override {}
    void SetLabel(std::string_view) override {}
    void SetPercentBar(int, int, int) override {}
    void SetLedBar(bool, int, int) override {}
    void SetLayout(int, bool, int) override {}
    void SetCancelEnabled(bool e) override { enabled = e; }
    void ShowWindow(bool) override {}
    void RepaintNow() override { ++repaints; }
    void ProcessPendingMessages() override { ++processed; }
    // Keeps the handler so that a test can press Cancel by calling it.
    void SetCancelHandler(std::function<void()> onCancel) override { cancel = std::move(onCancel); }
    std::function<void()> cancel;
};

TEST(ProcentWinPresenter, LedRowAddsNineteenPixelsAndCancelItsButton) {
    test::TFakeClock clock;
    // With neither a view nor a wait window the presenter still works out its layout.
    TProcentWinPresenter win(nullptr, clock, nullptr);
    win.Show("c", "t", 0, 100, 0, false);
    const int plain = win.ClientHeight();
    EXPECT_EQ(win.CancelTop(), 65);
    win.Show("c", "t", 0, 100, 4, false);
    EXPECT_EQ(win.ClientHeight(), plain + 19);
    // The LED row pushes the button down by its own height: 65 + 19 = 84. Showing Cancel then adds
    // 25 to the window.
    EXPECT_EQ(win.CancelTop(), 84);
    win.Show("c", "t", 0, 100, 4, true);
    EXPECT_EQ(win.ClientHeight(), plain + 19 + 25);
}

TEST(ProcentWinPresenter, UpdatesRepaintAtMostEvery300MsOrProcessMessagesWithCancel) {
    test::TFakeClock clock;
    TRecordingProcentView view;
    TRecordingWaitView waitView;
    TWaitWindowPresenter wait(&waitView, BaseHeight, clock);
    wait.Show("");
    TProcentWinPresenter win(&view, clock, &wait);
    win.Show("c", "t", 0, 100, 3, false);
    // Showing may repaint by itself, so the later counts start from here.
    const int shown = view.repaints;
    clock.Advance(301);
    // 301 ms have passed, so Step repaints. StepLed follows at the same clock time and does not,
    // which gives one repaint for two updates.
    EXPECT_TRUE(win.Step(10));
    EXPECT_TRUE(win.StepLed());
    EXPECT_EQ(view.repaints, shown + 1);
    clock.Advance(301);
    win.SetLabel("x");
    EXPECT_EQ(view.repaints, shown + 2);
    // This log starts at wait.Show, so the total also takes in any repaint made by that showing.
    EXPECT_EQ(std::count(waitView.calls.begin(), waitView.calls.end(), "repaint"), 3);
    EXPECT_EQ(view.processed, 0);

    // With a Cancel button the window processes messages, which a click needs to arrive. Without
    // one, none were processed.
    win.Show("c", "t", 0, 100, 0, true);
    EXPECT_FALSE(win.StepLed()); // no LED row
    EXPECT_TRUE(win.Step(5));
    EXPECT_EQ(view.processed, 1);
    view.cancel(); // the Cancel button
    EXPECT_FALSE(view.enabled);
    // After the click Step returns false, which tells the caller to stop.
    EXPECT_FALSE(win.Step(6));
    win.Close();
    // Close moves the position to the maximum, although the steps only came to 5 or 6.
    EXPECT_EQ(win.Position(), 100);
}

// The free functions work on one shared window. Before it exists they return false or do nothing,
// and they do not create it.
TEST(ProcentWinPresenter, ProceduresBeforeTheFirstShowingAnswerStop) {
    test::TScopedFakeClock clock;
    SetProcentWinMaker(nullptr);
    EXPECT_FALSE(ProgressWindowStep(1));
    EXPECT_FALSE(StepProgressLED());
    EXPECT_FALSE(SetProgressLEDPosition(1));
    SetProgressLabel("x");
    CloseProgressWindow();
    EXPECT_EQ(ProcentWin(), nullptr);
    // No maker is set, yet showing still creates a presenter, so callers can count progress
    // without a real window.
    ShowProgressWindow("Update", "Reading", 0, 10, 2, false);
    ASSERT_NE(ProcentWin(), nullptr);
    EXPECT_TRUE(ProgressWindowStep(3));
    // Position 9 is cut to the two LEDs of the row, and the call still returns true.
    EXPECT_TRUE(SetProgressLEDPosition(9));
    EXPECT_EQ(ProcentWin()->Led().Position(), 2);
    SetProcentWinMaker(nullptr);
}

TEST(ProgressLED, ClampsAndLaysOutSegments) {
    TProgressLED led;
    EXPECT_EQ(led.Max(), 1);
    // A negative maximum leaves 1, while 0 is accepted and gives an unavailable layout without
    // segments, as the first row below shows.
    led.SetMax(-5);
    EXPECT_EQ(led.Max(), 1);
    led.SetMax(5);
    led.SetPosition(10);
    EXPECT_EQ(led.Position(), 5);
    // Lowering the maximum pulls the position down with it, here from 5 to 3.
    led.SetMax(3);
    EXPECT_EQ(led.Position(), 3);

    struct TRow {
        const char* name;
        int max;
        int width;
        int gap;
        bool unavailable;
    };
    const TRow rows[] = {
        {"max_0_unavailable", 0, 337, 2, true},
        {"max_3_wide_gap_2", 3, 337, 2, false},
        {"max_15", 15, 337, 2, false},
        {"max_16", 16, 337, 2, false},
        {"max_40_on_300_gap_1", 40, 300, 1, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TProgressLED l;
        l.SetMax(row.max);
        // Position 1 lights only the first segment, so the second one shows how unlit segments are
        // drawn.
        l.SetPosition(1);
        const TLedLayout layout = l.Layout(row.width, 17);
        EXPECT_EQ(layout.gap, row.gap);
        EXPECT_EQ(layout.unavailable, row.unavailable);
        EXPECT_EQ(layout.segments.size(), static_cast<std::size_t>(row.max));
        // The checks read segments 0 and 1, so they need at least two.
        if (row.max > 1) {
            // Unlit segments are dotted with a gap of 2 and not with a gap of 1.
            EXPECT_EQ(layout.segments[1].dotted, row.gap == 2); // unlit
            EXPECT_EQ(layout.segments[1].left - layout.segments[0].right, row.gap);
        }
    }
}

TEST(ProgressLED, ColourScaleFromGreenToRedAboveFifteen) {
    TProgressLED led;
    led.SetColorScale(true);
    // 16 is the smallest maximum that uses the colour scale. With 15, below, no segment has a
    // colour of its own although the scale is still switched on.
    led.SetMax(16);
    led.SetPosition(16);
    const TLedLayout layout = led.Layout(337, 17);
    EXPECT_EQ(layout.segments.front().color, TRgb{0x1FFF00}); // nearly pure green
    EXPECT_EQ(layout.segments.back().color, TRgb{0xFF0100});  // red
    led.SetMax(15);
    led.SetPosition(15);
    for (const TLedSegment& s : led.Layout(337, 17).segments) {
        EXPECT_FALSE(s.color.has_value());
    }
}

} // namespace
} // namespace ds
