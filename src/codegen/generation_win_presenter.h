#pragma once
// The logic of the Code Generation window: the project and module shown, the current and total
// lines of the template run (shown in steps, so the window is not repainted for every line), the
// progress bar, the message counters and the Cancel button, which sets the record's cancel flag.

#include "project/i_project_windows.h"

#include "template/status_macro_owner.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

struct TKS_Sts;

// What the presenter asks of the window.
class IGenerationWinView {
public:
    virtual ~IGenerationWinView();
    virtual void ShowProject(std::string_view text) = 0;
    virtual void ShowModule(std::string_view text) = 0;
    virtual void ShowCurrentLine(std::string_view text) = 0;
    virtual void ShowTotalLines(std::string_view text) = 0;
    // Counter 0 errors, 2 warnings, 3 hints.
    virtual void ShowCounter(int kind, std::string_view text) = 0;
    virtual void SetProgress(int position, int maximum) = 0;
    virtual void Repaint() = 0;
    // cancel: the button is the Cancel button, else the OK button of the error display.
    virtual void SetButton(bool cancel, bool enabled) = 0;
    // The error counter in white on red, or in the window's colours.
    virtual void SetErrorHighlight(bool on) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Shows the window modally until the user closes it.
    virtual void ShowModal() = 0;
    // Told at every generated line and module: a window lets the user's clicks (Cancel) through
    // often enough to answer at once, without slowing the run down.
    virtual void LetEventsThrough() {}
};

class TNullGenerationWinView final : public IGenerationWinView {
public:
    void ShowProject(std::string_view) override {}
    void ShowModule(std::string_view) override {}
    void ShowCurrentLine(std::string_view) override {}
    void ShowTotalLines(std::string_view) override {}
    void ShowCounter(int, std::string_view) override {}
    void SetProgress(int, int) override {}
    void Repaint() override {}
    void SetButton(bool, bool) override {}
    void SetErrorHighlight(bool) override {}
    void SetVisible(bool) override {}
    void ShowModal() override {}
};

// One for the program; the view and the record it cancels are the caller's and outlive it.
class TGenerationWinPresenter final : public IGenProgressWindow, public IGeneratedLineSink {
public:
    explicit TGenerationWinPresenter(IGenerationWinView& view);
    ~TGenerationWinPresenter() override;
    TGenerationWinPresenter(const TGenerationWinPresenter&) = delete;
    TGenerationWinPresenter& operator=(const TGenerationWinPresenter&) = delete;

    // The record whose generation Cancel stops (its TemplateRun.CancelRequested); nullptr: none.
    void SetStatus(TKS_Sts* status) { m_status = status; }

    // IGenProgressWindow.
    [[nodiscard]] bool IsVisible() const override { return m_visible; }
    void Reset(std::string_view projectName) override;
    void Show() override;
    void Hide() override;
    void ShowFailedModal() override;

    // The driver's progress calls.
    void Reset();
    void SetProject(std::string_view name);
    void SetModule(std::string_view name);
    void SetProgressMax(int maximum);
    void StepProgress();
    // 0 or less: a template run starts.
    void SetCurrentLine(std::int64_t line) override;
    void SetTotalLines(std::int64_t total) override;
    void IncMessageCount(int kind);
    void DecMessageCount(int kind);
    void ShowMessageCount(int kind);
    void ResetMessageCounts();
    // The Cancel button; during the error display the button only closes the window.
    void CancelClick();

    [[nodiscard]] int MessageCount(int kind) const;
    [[nodiscard]] int ProgressPosition() const { return m_position; }
    [[nodiscard]] bool CancelEnabled() const { return m_cancelEnabled; }

private:
    void SetCancelRequested(bool on);

    IGenerationWinView& m_view;
    TKS_Sts* m_status = nullptr;
    bool m_visible = false;
    bool m_cancelButton = true;
    bool m_cancelEnabled = true;
    // Below any line, so that the first run's start at 0 shows and sets the repaint line.
    std::int64_t m_lastLine = -1;
    std::int64_t m_lastTotal = 0;
    std::int64_t m_repaintLine = 384;
    int m_position = 0;
    int m_maximum = 100;
    std::array<int, 4> m_counts{};
};

} // namespace ds
