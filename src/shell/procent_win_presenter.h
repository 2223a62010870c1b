#pragma once
// The progress window: a label, a percentage bar, an optional LED-segment bar counting the
// phases of the caller's work and an optional Cancel button. One window serves every caller
// through the procedures below; it is made by the first ShowProgressWindow and kept.

#include "shell/progress_led.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

class IClock;
class TWaitWindowPresenter;

class IProcentWinView {
public:
    virtual ~IProcentWinView();
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void SetLabel(std::string_view text) = 0;
    virtual void SetPercentBar(int minimum, int maximum, int position) = 0;
    virtual void SetLedBar(bool visible, int max, int position) = 0;
    // The client height and the Cancel button's top; with Cancel the window has its close box.
    virtual void SetLayout(int clientHeight, bool cancelVisible, int cancelTop) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void ShowWindow(bool visible) = 0;
    virtual void RepaintNow() = 0;
    virtual void ProcessPendingMessages() = 0;
    // The Cancel button and the close box call this (the presenter sets it).
    virtual void SetCancelHandler(std::function<void()> onCancel) = 0;
};

class TProcentWinPresenter final {
public:
    // The designed geometry of the controls (client pixels).
    static constexpr int DesignClientHeight = 81;
    static constexpr int PercentBarBottom = 32 + 17;
    static constexpr int LedBarBottom = 51 + 17;
    static constexpr int CancelHeight = 25;
    static constexpr int CancelGap = 16;
    static constexpr std::int64_t RepaintIntervalMs = 300;

    // The view may be null (headless); waitWindow, when given, is repainted with it.
    TProcentWinPresenter(IProcentWinView* view, IClock& clock, TWaitWindowPresenter* waitWindow);
    TProcentWinPresenter(const TProcentWinPresenter&) = delete;
    TProcentWinPresenter& operator=(const TProcentWinPresenter&) = delete;

    void Show(std::string_view caption, std::string_view text, int minimum, int maximum,
              int ledSteps, bool canCancel);
    [[nodiscard]] bool Step(int position);
    void SetMax(int maximum);
    [[nodiscard]] bool SetLedPosition(int position);
    void SetLabel(std::string_view text);
    [[nodiscard]] bool StepLed();
    void Close();
    // The Cancel button, or the close box (which also cancels and only hides the window).
    void CancelClick();

    [[nodiscard]] bool Cancelled() const noexcept { return m_cancelled; }
    [[nodiscard]] bool Visible() const noexcept { return m_visible; }
    [[nodiscard]] int ClientHeight() const noexcept { return m_clientHeight; }
    [[nodiscard]] int CancelTop() const noexcept { return m_cancelTop; }
    [[nodiscard]] bool CancelVisible() const noexcept { return m_cancelVisible; }
    [[nodiscard]] int Position() const noexcept { return m_position; }
    [[nodiscard]] int Maximum() const noexcept { return m_maximum; }
    [[nodiscard]] bool LedVisible() const noexcept { return m_ledVisible; }
    [[nodiscard]] const TProgressLED& Led() const noexcept { return m_led; }

private:
    // After each updating call: let a Cancel click arrive, or repaint at most every 300 ms.
    void AfterUpdate();

    IProcentWinView* m_view;
    IClock& m_clock;
    TWaitWindowPresenter* m_waitWindow;
    bool m_cancelled = false;
    bool m_visible = false;
    bool m_cancelVisible = false;
    bool m_ledVisible = false;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    int m_clientHeight = DesignClientHeight;
    int m_cancelTop = 80;
    std::int64_t m_lastRepaintTick = 0;
    TProgressLED m_led;
};

// The procedures every caller uses. Before the first ShowProgressWindow they do nothing and the
// Boolean ones answer false, which callers take as "stop".
void ShowProgressWindow(std::string_view caption, std::string_view text, int minimum, int maximum,
                        int ledSteps, bool canCancel);
[[nodiscard]] bool ProgressWindowStep(int position);
void SetProgressMax(int maximum);
[[nodiscard]] bool SetProgressLEDPosition(int position);
void SetProgressLabel(std::string_view text);
[[nodiscard]] bool StepProgressLED();
void CloseProgressWindow();

// The progress window shown for a scope (without LED bar or Cancel), closed however it ends.
class TProgressWindowShown final {
public:
    TProgressWindowShown(std::string_view caption, std::string_view text, int maximum) {
        ShowProgressWindow(caption, text, 0, maximum, 0, false);
    }
    ~TProgressWindowShown() { CloseProgressWindow(); }
    TProgressWindowShown(const TProgressWindowShown&) = delete;
    TProgressWindowShown& operator=(const TProgressWindowShown&) = delete;
};

// How the window's view is made on first use; the GUI installs a maker of its widget, which the
// procedures then own. Without one the window works without a view. waitWindow, when given, is
// repainted with the window. Resets the window made so far.
using TProcentWinMaker = std::function<std::unique_ptr<IProcentWinView>()>;
void SetProcentWinMaker(TProcentWinMaker maker, TWaitWindowPresenter* waitWindow = nullptr);
// The window once made, else null.
[[nodiscard]] TProcentWinPresenter* ProcentWin() noexcept;

} // namespace ds
