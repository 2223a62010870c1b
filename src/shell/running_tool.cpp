/*
 * Tracks the state of the window shown while a tool runs and picks the window that callers reach.
 * Opening starts afresh, a stop request reaches the run's callback at most once per opening, and
 * closing drops that callback; with no window registered, calls land on one shared headless
 * object.
 */
#include "shell/running_tool.h"

namespace ds {

IRunningToolWindow::~IRunningToolWindow() = default;
IRunningToolView::~IRunningToolView() = default;

void THeadlessRunningTool::Open(std::string_view label, bool, std::function<void()>) {
    m_open = true;
    m_label = std::string(label);
}

void TRunningToolPresenter::Open(std::string_view label, bool keepFocus,
                                 std::function<void()> onStop) {
    m_open = true;
    m_stopRequested = false;
    m_onStop = std::move(onStop);
    m_label = std::string(label);
    m_view.ShowLabel(m_label);
    m_view.EnableStop(true);
    m_view.ShowWindow(keepFocus);
}

void TRunningToolPresenter::SetLabel(std::string_view label) {
    m_label = std::string(label);
    m_view.ShowLabel(m_label);
}

void TRunningToolPresenter::Close() {
    if (!m_open) {
        return;
    }
    m_open = false;
    m_onStop = nullptr;
    m_view.HideWindow();
}

void TRunningToolPresenter::Stop() {
    if (m_stopRequested || !m_open) {
        return;
    }
    // Set before the callback runs, so a second press while the tool is being stopped returns
    // above.
    m_stopRequested = true;
    m_view.EnableStop(false);
    if (m_onStop) {
        m_onStop();
    }
}

namespace {

THeadlessRunningTool& Headless() {
    static THeadlessRunningTool headless;
    return headless;
}

IRunningToolWindow* g_window = nullptr;

} // namespace

IRunningToolWindow& RunningToolWindow() {
    return g_window != nullptr ? *g_window : Headless();
}

void SetRunningToolWindow(IRunningToolWindow* window) noexcept {
    // Not owned: register nullptr before the window is destroyed.
    g_window = window;
}

} // namespace ds
