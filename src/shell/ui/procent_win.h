#pragma once
// The progress window: label, percentage bar, optional LED bar and Cancel button, as its
// presenter lays them out. Made by the first ShowProgressWindow (SetProcentWinMaker) and kept.

#include "shell/procent_win_presenter.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ds {

class TProgressLEDWidget;

class TProcentWin final : public QWidget, public IProcentWinView {
    Q_OBJECT

public:
    explicit TProcentWin(QWidget* parent = nullptr);
    ~TProcentWin() override;
    TProcentWin(const TProcentWin&) = delete;
    TProcentWin& operator=(const TProcentWin&) = delete;

    [[nodiscard]] QPushButton* CancelButton() const { return m_cancel; }
    [[nodiscard]] QProgressBar* PercentBar() const { return m_percent; }
    [[nodiscard]] TProgressLEDWidget* Led() const { return m_led; }
    [[nodiscard]] QLabel* Label() const { return m_label; }

    // IProcentWinView
    void SetCaption(std::string_view caption) override;
    void SetLabel(std::string_view text) override;
    void SetPercentBar(int minimum, int maximum, int position) override;
    void SetLedBar(bool visible, int max, int position) override;
    void SetLayout(int clientHeight, bool cancelVisible, int cancelTop) override;
    void SetCancelEnabled(bool enabled) override;
    void ShowWindow(bool visible) override;
    void RepaintNow() override;
    void ProcessPendingMessages() override;
    void SetCancelHandler(std::function<void()> onCancel) override;

protected:
    // The close box cancels too and only hides the window.
    void closeEvent(QCloseEvent* event) override;
    // Escape presses Cancel while it is offered.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_label;
    QProgressBar* m_percent;
    TProgressLEDWidget* m_led;
    QPushButton* m_cancel;
    std::function<void()> m_onCancel;
};

// Installs the maker that gives the procedures a window of this kind; waitWindow may be null.
void InstallProcentWin(TWaitWindowPresenter* waitWindow);

} // namespace ds
