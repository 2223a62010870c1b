/*
 * Keeps one reusable progress window whose state lives in the presenter, with an optional view
 * that is only told about it. Callers go through the free functions at the end, which forward to a
 * single shared slot. ShowProgressWindow fills that slot on first use and resets the state for
 * each run. Updating calls store the new value, push it to the view and then pass through
 * AfterUpdate, where a Cancel click can come in. The step calls therefore read the cancel flag
 * last, and false tells the caller to stop.
 */
#include "shell/procent_win_presenter.h"

#include "platform/clock.h"
#include "shell/wait_window_presenter.h"

namespace ds {

IProcentWinView::~IProcentWinView() = default;

TProcentWinPresenter::TProcentWinPresenter(IProcentWinView* view, IClock& clock,
                                           TWaitWindowPresenter* waitWindow)
    : m_view(view), m_clock(clock), m_waitWindow(waitWindow) {
    // The handler captures this, so the view must not call it once the presenter is gone.
    if (m_view != nullptr) {
        m_view->SetCancelHandler([this] { CancelClick(); });
    }
}

void TProcentWinPresenter::Show(std::string_view caption, std::string_view text, int minimum,
                                int maximum, int ledSteps, bool canCancel) {
    // The window is reused between runs, so a cancel from the previous run has to be cleared here.
    m_cancelled = false;
    m_minimum = minimum;
    m_maximum = maximum;
    m_position = minimum;
    m_ledVisible = ledSteps > 0;
    if (m_ledVisible) {
        (void)m_led.SetMax(ledSteps);
        (void)m_led.SetPosition(0);
        // The client area grows by the distance between the two bar bottoms: 68 - 49 = 19, giving
        // 81 + 19 = 100, with Cancel at 68 + 16 = 84. Without LEDs the values are 81 and 65.
        m_clientHeight = DesignClientHeight + (LedBarBottom - PercentBarBottom);
        m_cancelTop = LedBarBottom + CancelGap;
    } else {
        m_clientHeight = DesignClientHeight;
        m_cancelTop = PercentBarBottom + CancelGap;
    }
    m_cancelVisible = canCancel;
    if (canCancel) {
        // Cancel adds its own height: 106 without the LED bar, 125 with it.
        m_clientHeight += CancelHeight;
    }
    m_visible = true;
    if (m_view == nullptr) {
        return;
    }
    m_view->SetCaption(caption);
    m_view->SetLabel(text);
    m_view->SetPercentBar(m_minimum, m_maximum, m_position);
    m_view->SetLedBar(m_ledVisible, m_led.Max(), m_led.Position());
    m_view->SetLayout(m_clientHeight, m_cancelVisible, m_cancelTop);
    // Enables the button again after CancelClick disabled it in an earlier run.
    m_view->SetCancelEnabled(canCancel);
    m_view->ShowWindow(true);
    m_view->RepaintNow();
}

bool TProcentWinPresenter::Step(int position) {
    m_position = position;
    if (m_view != nullptr) {
        m_view->SetPercentBar(m_minimum, m_maximum, m_position);
    }
    // Must come before the return: pending messages handled here can run CancelClick, and the
    // answer then already reflects it.
    AfterUpdate();
    return !m_cancelled;
}

void TProcentWinPresenter::SetMax(int maximum) {
    m_maximum = maximum;
    if (m_view != nullptr) {
        m_view->SetPercentBar(m_minimum, m_maximum, m_position);
    }
    AfterUpdate();
}

bool TProcentWinPresenter::SetLedPosition(int position) {
    // Without an LED bar the answer is false, the same as after a cancel.
    if (!m_ledVisible) {
        return false;
    }
    (void)m_led.SetPosition(position);
    if (m_view != nullptr) {
        m_view->SetLedBar(true, m_led.Max(), m_led.Position());
    }
    AfterUpdate();
    return !m_cancelled;
}

void TProcentWinPresenter::SetLabel(std::string_view text) {
    if (m_view != nullptr) {
        m_view->SetLabel(text);
    }
    AfterUpdate();
}

bool TProcentWinPresenter::StepLed() {
    if (!m_ledVisible) {
        return false;
    }
    return SetLedPosition(m_led.Position() + 1);
}

void TProcentWinPresenter::Close() {
    // The bar ends full even when the work stopped early; the cancel flag keeps its value until
    // the next Show.
    m_position = m_maximum;
    m_visible = false;
    if (m_view != nullptr) {
        m_view->SetPercentBar(m_minimum, m_maximum, m_position);
        m_view->ShowWindow(false);
    }
}

void TProcentWinPresenter::CancelClick() {
    m_cancelled = true;
    if (m_view != nullptr) {
        m_view->SetCancelEnabled(false);
    }
}

void TProcentWinPresenter::AfterUpdate() {
    // Handling messages replaces the timed repaint below, so this path leaves the wait window and
    // the repaint time untouched.
    if (m_cancelVisible) {
        if (m_view != nullptr) {
            m_view->ProcessPendingMessages();
        }
        return;
    }
    const std::int64_t now = m_clock.NowMs();
    // The interval must be exceeded: after a repaint at 1000, a call at 1300 is skipped and one at
    // 1301 repaints.
    if (now - m_lastRepaintTick <= RepaintIntervalMs) {
        return;
    }
    if (m_visible && m_view != nullptr) {
        m_view->RepaintNow();
    }
    // Runs even when this window is hidden or has no view.
    if (m_waitWindow != nullptr) {
        m_waitWindow->RepaintIfVisible();
    }
    m_lastRepaintTick = now;
}

// --- the procedures --------------------------------------------------------------------------

namespace {
struct TProcentWinSlot {
    TProcentWinMaker maker;
    TWaitWindowPresenter* waitWindow = nullptr;
    // The presenter goes first: it refers to its view.
    std::unique_ptr<IProcentWinView> view;
    std::unique_ptr<TProcentWinPresenter> window;
};
TProcentWinSlot& Slot() {
    static TProcentWinSlot slot;
    return slot;
}
} // namespace

void SetProcentWinMaker(TProcentWinMaker maker, TWaitWindowPresenter* waitWindow) {
    TProcentWinSlot& slot = Slot();
    // The presenter is dropped before its view, as it holds a plain pointer to it. Pointers
    // obtained earlier from ProcentWin() become invalid.
    slot.window.reset();
    slot.view.reset();
    slot.maker = std::move(maker);
    slot.waitWindow = waitWindow;
}

TProcentWinPresenter* ProcentWin() noexcept {
    return Slot().window.get();
}

void ShowProgressWindow(std::string_view caption, std::string_view text, int minimum, int maximum,
                        int ledSteps, bool canCancel) {
    TProcentWinSlot& slot = Slot();
    if (!slot.window) {
        // Without a maker the view is null and the presenter only tracks state. Later calls reuse
        // both objects, so the maker runs again only after SetProcentWinMaker has emptied the
        // slot.
        slot.view = slot.maker ? slot.maker() : nullptr;
        slot.window = std::make_unique<TProcentWinPresenter>(slot.view.get(), CurrentClock(),
                                                             slot.waitWindow);
    }
    slot.window->Show(caption, text, minimum, maximum, ledSteps, canCancel);
}

bool ProgressWindowStep(int position) {
    return ProcentWin() != nullptr && ProcentWin()->Step(position);
}

void SetProgressMax(int maximum) {
    if (ProcentWin() != nullptr) {
        ProcentWin()->SetMax(maximum);
    }
}

bool SetProgressLEDPosition(int position) {
    return ProcentWin() != nullptr && ProcentWin()->SetLedPosition(position);
}

void SetProgressLabel(std::string_view text) {
    if (ProcentWin() != nullptr) {
        ProcentWin()->SetLabel(text);
    }
}

bool StepProgressLED() {
    return ProcentWin() != nullptr && ProcentWin()->StepLed();
}

void CloseProgressWindow() {
    // Closing only hides the window; the presenter stays in the slot for the next
    // ShowProgressWindow.
    if (ProcentWin() != nullptr) {
        ProcentWin()->Close();
    }
}

} // namespace ds
