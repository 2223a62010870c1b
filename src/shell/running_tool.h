#pragma once
// The "Running tool" window as the tool runner sees it: opened by the run that waits for a tool
// (or by the internal make for all its actions), labelled with the tool and its command line,
// with a Stop button; and the way the main thread waits while the tool's worker runs. Headless
// there is no window and the main thread simply blocks until the worker wakes it.

#include "shell/exec_thread.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

class IRunningToolWindow {
public:
    virtual ~IRunningToolWindow();
    // Shows the window with the label; keepFocus: it takes the focus back when it loses it.
    // onStop runs once when the user presses Stop or closes the window.
    virtual void Open(std::string_view label, bool keepFocus, std::function<void()> onStop) = 0;
    [[nodiscard]] virtual bool IsOpen() const = 0;
    virtual void SetLabel(std::string_view label) = 0;
    [[nodiscard]] virtual std::string Label() const = 0;
    // Hides the window; a later Open starts afresh.
    virtual void Close() = 0;
    // How the main thread waits while a worker runs: with a window, an event loop that keeps the
    // program responsive so that Stop can be pressed.
    [[nodiscard]] virtual IToolWait& Wait() = 0;
};

// No window: the label is kept, Stop never comes, the main thread blocks while a tool runs.
class THeadlessRunningTool final : public IRunningToolWindow {
public:
    void Open(std::string_view label, bool keepFocus, std::function<void()> onStop) override;
    [[nodiscard]] bool IsOpen() const override { return m_open; }
    void SetLabel(std::string_view label) override { m_label = std::string(label); }
    [[nodiscard]] std::string Label() const override { return m_label; }
    void Close() override { m_open = false; }
    [[nodiscard]] IToolWait& Wait() override { return m_wait; }

private:
    bool m_open = false;
    std::string m_label;
    TBlockingToolWait m_wait;
};

// What the "Running tool" window shows.
class IRunningToolView {
public:
    virtual ~IRunningToolView();
    virtual void ShowWindow(bool keepFocus) = 0;
    virtual void ShowLabel(std::string_view label) = 0;
    virtual void EnableStop(bool enabled) = 0;
    virtual void HideWindow() = 0;
};

// The window's state: its label and whether Stop was pressed (StopRequested).
class TRunningToolPresenter final : public IRunningToolWindow {
public:
    TRunningToolPresenter(IRunningToolView& view, IToolWait& wait) : m_view(view), m_wait(wait) {}

    void Open(std::string_view label, bool keepFocus, std::function<void()> onStop) override;
    [[nodiscard]] bool IsOpen() const override { return m_open; }
    void SetLabel(std::string_view label) override;
    [[nodiscard]] std::string Label() const override { return m_label; }
    void Close() override;
    [[nodiscard]] IToolWait& Wait() override { return m_wait; }

    // The Stop button, and closing the window: the tool is stopped once, Stop disabled.
    void Stop();
    [[nodiscard]] bool StopRequested() const noexcept { return m_stopRequested; }

private:
    IRunningToolView& m_view;
    IToolWait& m_wait;
    bool m_open = false;
    bool m_stopRequested = false;
    std::string m_label;
    std::function<void()> m_onStop;
};

// The window the program registered; the headless one before and after.
[[nodiscard]] IRunningToolWindow& RunningToolWindow();
void SetRunningToolWindow(IRunningToolWindow* window) noexcept;

} // namespace ds
