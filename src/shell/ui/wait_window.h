#pragma once
// The wait window: the small permanent window the busy state shows while long work runs, with
// the Cancel button and progress bar its presenter asks for. Created once at start-up.

#include "shell/ui/ks_main_panel.h"
#include "shell/wait_window_presenter.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ds {

class TWaitWindow final : public QWidget, public IWaitWindow, private IWaitWindowView {
    Q_OBJECT

public:
    explicit TWaitWindow(IClock& clock, QWidget* parent = nullptr);
    ~TWaitWindow() override;
    TWaitWindow(const TWaitWindow&) = delete;
    TWaitWindow& operator=(const TWaitWindow&) = delete;

    [[nodiscard]] TWaitWindowPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QPushButton* CancelButton() const { return m_cancel; }
    [[nodiscard]] QProgressBar* ProgressBar() const { return m_bar; }

    // IWaitWindow: the main window's busy state shows and hides it through its presenter.
    void Show(std::string_view caption) override { m_presenter.Show(caption); }
    void Hide() override { m_presenter.Hide(); }

protected:
    // Escape presses Cancel while it is offered.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // IWaitWindowView
    void SetCaption(std::string_view caption) override;
    void ShowWindow(bool visible) override;
    void SetHeight(int height) override;
    void SetCancelButton(bool visible, bool enabled) override;
    void SetProgressBar(bool visible, int maximum, int position, int width) override;
    void RepaintNow() override;
    void ProcessPendingMessages() override;

    QLabel* m_icon;
    QLabel* m_text;
    QPushButton* m_cancel;
    QProgressBar* m_bar;
    TWaitWindowPresenter m_presenter;
};

} // namespace ds
