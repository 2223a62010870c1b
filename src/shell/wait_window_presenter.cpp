/*
 * Keeps the state of one small window shown during long work: caption, height, Cancel button and
 * progress bar. Button and bar share the same extra height, so ShowCancel and ShowProgress each
 * look at the other's state before shrinking the window or choosing the bar's width. The state is
 * kept even without a view. A click reaches CancelClick through the messages that CheckCancel lets
 * the view process, and the working loop learns of it from CheckCancel's return value.
 */
#include "shell/wait_window_presenter.h"

#include "platform/clock.h"

namespace ds {

IWaitWindowView::~IWaitWindowView() = default;

TWaitWindowPresenter::TWaitWindowPresenter(IWaitWindowView* view, int baseHeight, IClock& clock)
    : m_view(view), m_clock(clock), m_baseHeight(baseHeight), m_height(baseHeight) {}

void TWaitWindowPresenter::Show(std::string_view caption) {
    m_visible = true;
    if (m_view != nullptr) {
        m_view->SetCaption(caption.empty() ? WaitWindowCaption : caption);
        m_view->ShowWindow(true);
        m_view->RepaintNow();
    }
}

void TWaitWindowPresenter::Hide() {
    m_visible = false;
    if (m_view != nullptr) {
        m_view->ShowWindow(false);
    }
    // The button goes first, so that ShowProgress(-1) finds it gone and can bring back the base
    // height and the wide bar.
    ShowCancel(false);
    ShowProgress(-1);
}

void TWaitWindowPresenter::ShowCancel(bool on) {
    m_cancelVisible = on;
    m_cancelEnabled = on;
    if (on) {
        m_height = CancelButtonHeight + m_baseHeight + 5;
        if (ProgressVisible()) {
            m_barWidth = NarrowBarWidth;
        }
    } else if (!ProgressVisible()) {
        m_height = m_baseHeight;
    }
    m_cancelled = false;
    ShowCancelButton();
    ShowBar();
    if (m_view != nullptr) {
        m_view->SetHeight(m_height);
        m_view->RepaintNow();
    }
}

bool TWaitWindowPresenter::CheckCancel() {
    const std::int64_t now = m_clock.NowMs();
    // A poll that ends at 1000 ms lets the next one start only after 1180 ms.
    if (m_cancelEnabled && now > m_nextPollTick) {
        if (m_view != nullptr) {
            m_view->ProcessPendingMessages();
        }
        // Re-read the clock: processing the messages took time of its own.
        m_nextPollTick = m_clock.NowMs() + PollIntervalMs;
    }
    return m_cancelled;
}

void TWaitWindowPresenter::ShowProgress(int maximum) {
    if (maximum == -1) {
        m_progressMax = -1;
        if (!m_cancelVisible) {
            m_height = m_baseHeight;
        }
    } else {
        m_progressMax = maximum;
        m_position = 0;
        m_height = CancelButtonHeight + m_baseHeight + 5;
    }
    m_barWidth = m_cancelVisible ? NarrowBarWidth : WideBarWidth;
    ShowBar();
    if (m_view != nullptr) {
        m_view->SetHeight(m_height);
    }
}

void TWaitWindowPresenter::StepProgress() {
    if (!ProgressVisible() || m_position >= m_progressMax) {
        return;
    }
    ++m_position;
    ShowBar();
}

void TWaitWindowPresenter::CancelClick() {
    m_cancelled = true;
    // Disabling the button also stops the message processing in CheckCancel, while m_cancelled
    // stays set until the next ShowCancel.
    m_cancelEnabled = false;
    ShowCancelButton();
}

void TWaitWindowPresenter::RepaintIfVisible() {
    if (m_visible && m_view != nullptr) {
        m_view->RepaintNow();
    }
}

void TWaitWindowPresenter::ShowCancelButton() {
    if (m_view != nullptr) {
        m_view->SetCancelButton(m_cancelVisible, m_cancelEnabled);
    }
}

void TWaitWindowPresenter::ShowBar() {
    if (m_view != nullptr) {
        m_view->SetProgressBar(ProgressVisible(), m_progressMax < 0 ? 0 : m_progressMax, m_position,
                               m_barWidth);
    }
}

} // namespace ds
