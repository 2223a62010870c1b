#pragma once
// The "Running tool" window: a label naming the tool and its command line, and the Stop button.
// While a tool's worker runs, the main thread waits here in an event loop that the worker's
// queued calls step and end, so the program stays responsive and Stop can be pressed.

#include "shell/running_tool.h"

#include <QEventLoop>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ds {

class TRunningToolWin final : public QWidget, private IRunningToolView, private IToolWait {
    Q_OBJECT

public:
    explicit TRunningToolWin(QWidget* parent = nullptr);
    ~TRunningToolWin() override;
    TRunningToolWin(const TRunningToolWin&) = delete;
    TRunningToolWin& operator=(const TRunningToolWin&) = delete;

    [[nodiscard]] TRunningToolPresenter& Presenter() { return m_presenter; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowWindow(bool keepFocus) override;
    void ShowLabel(std::string_view label) override;
    void EnableStop(bool enabled) override;
    void HideWindow() override;
    void Wake() override;
    void Wait(const std::function<bool()>& step) override;
    void Step();

    TRunningToolPresenter m_presenter;
    QLabel* m_label = nullptr;
    QPushButton* m_stop = nullptr;
    bool m_keepFocus = false;
    // The wait in progress: its loop and step; null outside a wait.
    QEventLoop* m_loop = nullptr;
    const std::function<bool()>* m_step = nullptr;
    bool m_done = false;
};

} // namespace ds
