#pragma once
// The start panel's widget: a borderless picture window, the splash while the main window is
// made and the chooser afterwards, with the tip of the day in a hint window floating above it.
// Its logic is TStartPanelPresenter's.

#include "shell/start_panel.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;

namespace ds {

class THTMLHintWindow;

class TStartPanel final : public QDialog, public IStartPanelView {
    Q_OBJECT

public:
    explicit TStartPanel(TTipsOfDay* tips, QWidget* parent = nullptr);
    ~TStartPanel() override;
    TStartPanel(const TStartPanel&) = delete;
    TStartPanel& operator=(const TStartPanel&) = delete;

    [[nodiscard]] TStartPanelPresenter& Presenter() { return m_presenter; }
    // The splash: picture, status text and progress (0 to 22), in the middle of the screen.
    void ShowSplash();
    // The bar is painted at once, since the start keeps the event loop waiting, but at most once
    // a frame of the screen: a step within the frame is shown by the next painted step, or when
    // the event loop runs.
    void SetSplashProgress(int position);
    // The end of the splash with its tip kept up: the panel hides, the tip stays until the next
    // press of a mouse button or key anywhere in the program. False without a tip.
    bool KeepTip();
    // The chooser's buttons are made when first asked for: the splash never shows them.
    [[nodiscard]] QPushButton* Button(TStartChoice choice);
    [[nodiscard]] QPushButton* NextTipButton() { return Buttons().nextTip; }
    [[nodiscard]] THTMLHintWindow* TipWindow() const { return m_tip.get(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // IStartPanelView
    bool LoadPicture(const std::string& file, int& width, int& height) override;
    void ApplyLayout(const TStartPanelLayout& layout) override;
    void SetTutorialEnabled(bool enabled) override;
    void ShowChooser(bool lastProjectExists) override;
    void ShowTip(std::string_view html, int maxWidth) override;
    void HideTip() override;
    [[nodiscard]] bool TipShown() const override;
    [[nodiscard]] int PanelWidth() const override { return width(); }
    void SetNextTipVisible(bool visible) override;
    bool RunModal() override;
    void CloseModal(bool chosen) override;

private:
    // Sets the bar's step and paints what of it changed.
    void PaintProgress(int position);
    void PlaceTip();
    void CentreOnScreen();
    // The kept tip was pressed away.
    void HintWindowClosed();

    struct TChoiceButtons {
        QPushButton* openLast;
        QPushButton* load;
        QPushButton* newProject;
        QPushButton* tutorial;
        QPushButton* benefits;
        QPushButton* nextTip;
    };
    // The buttons, made and placed by the last layout on the first call.
    TChoiceButtons& Buttons();
    void PlaceButtons();

    QLabel* m_image;
    std::optional<TChoiceButtons> m_buttons;
    TStartPanelLayout m_layout;
    bool m_tutorialEnabled = true;
    QLabel* m_status;
    QProgressBar* m_progress;
    std::unique_ptr<THTMLHintWindow> m_tip;
    bool m_chooser = false;
    QAction* m_help = nullptr;
    bool m_keepingTip = false;
    QElapsedTimer m_progressPainted;
    int m_progressPending = -1; // a step not painted yet
    TStartPanelPresenter m_presenter;
};

} // namespace ds
