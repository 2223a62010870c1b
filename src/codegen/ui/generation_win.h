#pragma once
// The "Code Generation" window: the progress bar, the project, module, current and total lines,
// the error, warning and hint counters and the Cancel button (OK in the error display). Shows a
// TGenerationWinPresenter; not modal while a generation runs.

#include "codegen/generation_win_presenter.h"

#include <QDialog>
#include <QElapsedTimer>

#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ds {

class TGenerationWin final : public QDialog, public IGenerationWinView {
    Q_OBJECT

public:
    explicit TGenerationWin(QWidget* parent = nullptr);
    ~TGenerationWin() override;
    TGenerationWin(const TGenerationWin&) = delete;
    TGenerationWin& operator=(const TGenerationWin&) = delete;

    [[nodiscard]] TGenerationWinPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QPushButton* CancelButton() const { return m_cancel; }
    [[nodiscard]] QProgressBar* Progress() const { return m_progress; }
    // ProjectInfo, ModuleInfo, CurLineInfo, TotalLinesInfo, NumErrors, NumWarnings, NumHints.
    [[nodiscard]] QLabel* Label(std::string_view name) const;

    // IGenerationWinView.
    void ShowProject(std::string_view text) override;
    void ShowModule(std::string_view text) override;
    void ShowCurrentLine(std::string_view text) override;
    void ShowTotalLines(std::string_view text) override;
    void ShowCounter(int kind, std::string_view text) override;
    void SetProgress(int position, int maximum) override;
    void Repaint() override;
    void SetButton(bool cancel, bool enabled) override;
    void SetErrorHighlight(bool on) override;
    void SetVisible(bool visible) override;
    void ShowModal() override;
    void LetEventsThrough() override;

    // Esc and the close button: during a run the Cancel button's action, the window staying
    // until the generate command hides it; in the error display they close it as OK does.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QProgressBar* m_progress;
    QLabel* m_project;
    QLabel* m_module;
    QLabel* m_curLine;
    QLabel* m_totalLines;
    std::array<QLabel*, 4> m_counters{};
    QPushButton* m_cancel;
    bool m_cancelMode = true;
    QElapsedTimer m_sinceEvents;
    TGenerationWinPresenter m_presenter;
};

} // namespace ds
