#pragma once
// The wait window: one permanent small window the busy state shows while long work runs, with
// an optional Cancel button and progress bar. The presenter decides sizes, visibility and when
// pending window messages may be processed; the widget only shows them.

#include <cstdint>
#include <string_view>

namespace ds {

class IClock;

class IWaitWindowView {
public:
    virtual ~IWaitWindowView();
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void ShowWindow(bool visible) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetCancelButton(bool visible, bool enabled) = 0;
    virtual void SetProgressBar(bool visible, int maximum, int position, int width) = 0;
    virtual void RepaintNow() = 0;
    // Lets queued user input arrive (a click on Cancel) while the caller's loop runs.
    virtual void ProcessPendingMessages() = 0;
};

inline constexpr std::string_view WaitWindowText = "Dadarev Studio is working. Please wait.";
inline constexpr std::string_view WaitWindowCaption = "Working";

class TWaitWindowPresenter final {
public:
    static constexpr int CancelButtonHeight = 25;
    static constexpr int NarrowBarWidth = 73;
    static constexpr int WideBarWidth = 190;
    static constexpr std::int64_t PollIntervalMs = 180;

    // baseHeight: the window's height at creation. The view may be null (headless).
    TWaitWindowPresenter(IWaitWindowView* view, int baseHeight, IClock& clock);
    TWaitWindowPresenter(const TWaitWindowPresenter&) = delete;
    TWaitWindowPresenter& operator=(const TWaitWindowPresenter&) = delete;

    // The busy state: shows the window with the caption ("Working" when empty) and repaints it;
    // hiding resets the Cancel button and the bar, so every showing starts plain.
    void Show(std::string_view caption);
    void Hide();

    void ShowCancel(bool on);
    // Processes pending messages at most once per 180 ms while Cancel is enabled; returns
    // whether Cancel was pressed.
    [[nodiscard]] bool CheckCancel();
    [[nodiscard]] bool IsCancelled() const noexcept { return m_cancelled; }
    // -1 hides the bar; any other value shows it with range 0 .. maximum at position 0.
    void ShowProgress(int maximum);
    void StepProgress();
    // The Cancel button was clicked.
    void CancelClick();
    // Repaints when shown (the throttled repaint of the progress window).
    void RepaintIfVisible();

    [[nodiscard]] bool Visible() const noexcept { return m_visible; }
    [[nodiscard]] int Height() const noexcept { return m_height; }
    [[nodiscard]] bool CancelVisible() const noexcept { return m_cancelVisible; }
    [[nodiscard]] bool CancelEnabled() const noexcept { return m_cancelEnabled; }
    [[nodiscard]] bool ProgressVisible() const noexcept { return m_progressMax >= 0; }
    [[nodiscard]] int ProgressPosition() const noexcept { return m_position; }
    [[nodiscard]] int ProgressWidth() const noexcept { return m_barWidth; }

private:
    void ShowCancelButton();
    void ShowBar();

    IWaitWindowView* m_view;
    IClock& m_clock;
    bool m_cancelled = false;
    int m_baseHeight;
    int m_height;
    std::int64_t m_nextPollTick = 0;
    int m_progressMax = -1;
    int m_position = 0;
    int m_barWidth = WideBarWidth;
    bool m_cancelVisible = false;
    bool m_cancelEnabled = false;
    bool m_visible = false;
};

} // namespace ds
