/*
 * Turns the progress of a generation into texts and states for the window's view. The driver's
 * calls land here, are thinned out or counted, and go on to m_view, while the user's Cancel click
 * travels the other way into the status record that SetStatus supplied. A run begins with Reset,
 * which clears the cancel flag, the counters and the line marks, so it has to come before the
 * first line or message of that run. The failed display borrows the same button as OK and hands it
 * back afterwards.
 */
#include "codegen/generation_win_presenter.h"

#include "foundation/ks_sts.h"

#include <string>

namespace ds {

namespace {

constexpr std::string_view PreparingText = "Preparing for code gener.";
constexpr std::string_view CurrentLineText = " Current line: ";
constexpr std::string_view TotalLinesText = " Total lines: ";
constexpr std::string_view ModuleText = " Module: ";
constexpr std::string_view ProjectText = " Project: ";
constexpr std::array<std::string_view, 4> CounterNames = {"Errors", "XXX", "Warnings", "Hints"};

// The current line is shown every 16 lines, the window repainted every 384, and a growing total
// only beyond 32 more: a template run counts many lines quickly.
constexpr std::int64_t LineStep = 16;
constexpr std::int64_t RepaintStep = 384;
constexpr std::int64_t TotalStep = 32;

bool ValidKind(int kind) {
    return kind >= 0 && kind < static_cast<int>(CounterNames.size());
}

} // namespace

IGenerationWinView::~IGenerationWinView() = default;

TGenerationWinPresenter::TGenerationWinPresenter(IGenerationWinView& view) : m_view(view) {
    ResetMessageCounts();
}

TGenerationWinPresenter::~TGenerationWinPresenter() = default;

void TGenerationWinPresenter::Reset(std::string_view projectName) {
    Reset();
    SetProject(projectName);
}

void TGenerationWinPresenter::Reset() {
    m_view.SetErrorHighlight(false);
    m_cancelButton = true;
    m_cancelEnabled = true;
    m_view.SetButton(true, true);
    SetCancelRequested(false);
    ResetMessageCounts();
    // Each generation counts its lines afresh: its first run shows "Preparing for code gener."
    // and its total grows from 0.
    m_lastLine = -1;
    m_lastTotal = 0;
    m_view.ShowModule(ModuleText);
    m_position = 0;
    // The maximum is kept from the previous run until SetProgressMax gives a new one.
    m_view.SetProgress(m_position, m_maximum);
}

void TGenerationWinPresenter::Show() {
    m_visible = true;
    m_view.SetVisible(true);
}

void TGenerationWinPresenter::Hide() {
    m_visible = false;
    m_view.SetVisible(false);
}

void TGenerationWinPresenter::ShowFailedModal() {
    m_view.SetErrorHighlight(true);
    // Cleared before the modal call, because CancelClick can arrive while ShowModal blocks and
    // must not set the cancel flag then.
    m_cancelButton = false;
    m_view.SetButton(false, true);
    m_visible = true;
    m_view.ShowModal();
    m_visible = false;
    m_view.SetErrorHighlight(false);
    m_cancelButton = true;
    // The button returns as Cancel in the state it had, so a run already cancelled keeps it
    // disabled.
    m_view.SetButton(true, m_cancelEnabled);
}

void TGenerationWinPresenter::SetProject(std::string_view name) {
    m_view.ShowProject(std::string(ProjectText) + std::string(name));
}

void TGenerationWinPresenter::SetModule(std::string_view name) {
    m_view.ShowModule(std::string(ModuleText) + std::string(name));
    m_view.Repaint();
    m_view.LetEventsThrough();
}

void TGenerationWinPresenter::SetProgressMax(int maximum) {
    m_maximum = maximum;
    m_view.SetProgress(m_position, m_maximum);
}

void TGenerationWinPresenter::StepProgress() {
    ++m_position;
    m_view.SetProgress(m_position, m_maximum);
}

void TGenerationWinPresenter::SetCurrentLine(std::int64_t line) {
    // Comes before the early returns, so a Cancel click is let in even for lines that are not
    // shown.
    m_view.LetEventsThrough();
    if (line == m_lastLine) {
        return;
    }
    if (line <= 0) {
        m_view.ShowCurrentLine(PreparingText);
        m_repaintLine = RepaintStep;
        m_lastLine = line;
        return;
    }
    if (line < m_lastLine + LineStep) {
        return;
    }
    m_view.ShowCurrentLine(std::string(CurrentLineText) + std::to_string(line));
    // With lines arriving one by one, 400 is the first shown line above 384; it repaints and moves
    // the mark to 768.
    if (line > m_repaintLine) {
        m_view.Repaint();
        m_repaintLine += RepaintStep;
    }
    m_lastLine = line;
}

void TGenerationWinPresenter::SetTotalLines(std::int64_t total) {
    // From a last total of 100, totals 100 to 132 are skipped and 133 is shown. A smaller total is
    // shown at once.
    if (total >= m_lastTotal && total <= m_lastTotal + TotalStep) {
        return;
    }
    m_view.ShowTotalLines(std::string(TotalLinesText) + std::to_string(total));
    m_lastTotal = total;
}

void TGenerationWinPresenter::IncMessageCount(int kind) {
    if (!ValidKind(kind)) {
        return;
    }
    ++m_counts[static_cast<std::size_t>(kind)];
    ShowMessageCount(kind);
}

void TGenerationWinPresenter::DecMessageCount(int kind) {
    if (!ValidKind(kind)) {
        return;
    }
    --m_counts[static_cast<std::size_t>(kind)];
    ShowMessageCount(kind);
}

void TGenerationWinPresenter::ShowMessageCount(int kind) {
    // Kind 1 has no label in the window.
    if (!ValidKind(kind) || kind == 1) {
        return;
    }
    const auto index = static_cast<std::size_t>(kind);
    m_view.ShowCounter(kind,
                       std::string(CounterNames[index]) + ": " + std::to_string(m_counts[index]));
}

void TGenerationWinPresenter::ResetMessageCounts() {
    m_counts.fill(0);
    for (int kind = 0; kind < static_cast<int>(m_counts.size()); ++kind) {
        ShowMessageCount(kind);
    }
}

void TGenerationWinPresenter::CancelClick() {
    if (!m_cancelButton) {
        return; // the OK button of the error display closes the modal window by itself
    }
    SetCancelRequested(true);
    // The button stays disabled until Reset, as one request is enough for the run.
    m_cancelEnabled = false;
    m_view.SetButton(true, false);
}

int TGenerationWinPresenter::MessageCount(int kind) const {
    return ValidKind(kind) ? m_counts[static_cast<std::size_t>(kind)] : 0;
}

void TGenerationWinPresenter::SetCancelRequested(bool on) {
    if (m_status != nullptr) {
        m_status->TemplateRun.CancelRequested = on;
    }
}

} // namespace ds
