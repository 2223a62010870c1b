#include "shell/main_panel_presenter.h"

#include "shell/program_entry.h"

#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "platform/path_resolver.h"
#include "project/i_cpu_views.h"
#include "project/i_debugger.h"

#include <exception>
#include <utility>

namespace ds {

IEditCommandTarget::~IEditCommandTarget() = default;
IMainPanelView::~IMainPanelView() = default;
IMainPanelServices::~IMainPanelServices() = default;

namespace {
// Sets a re-entry flag for a scope; a throwing check clears it all the same.
class TRaisedFlag final {
public:
    explicit TRaisedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TRaisedFlag() { m_flag = false; }
    TRaisedFlag(const TRaisedFlag&) = delete;
    TRaisedFlag& operator=(const TRaisedFlag&) = delete;

private:
    bool& m_flag;
};
} // namespace

static constexpr std::string_view SmallScreenText =
    "Dadarev Studio requires minimal resolution: 800x600 with SMALL FONTS.\r"
    "If you have lower resolution or 800x600 with LARGE FONTS then some windows may not be "
    "visible.";

int FitMainWindowHeight(const std::function<int(int height)>& toolBarRows) {
    int height = MainWindowHeight;
    while (height < MainWindowMaxHeight && toolBarRows(height) == 2) {
        ++height;
    }
    return height;
}

TMainPanelPresenter::TMainPanelPresenter(IMainPanelView& view, IMainPanelServices& services)
    : m_view(view), m_services(services) {}

// A step of start-up or closing whose failure only loses its own feature. The failure is still
// shown, so a damaged file does not go unnoticed.
template <typename Step> static void Protected(Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ShowCaughtError(error, WARN);
    }
}

void TMainPanelPresenter::Create(std::int64_t nowMs, std::vector<std::string> startProjects,
                                 std::vector<std::string> startUpdatePackages) {
    m_startProjects = std::move(startProjects);
    m_startUpdatePackages = std::move(startUpdatePackages);
    m_splashDeadline = nowMs + SplashTimeMs;
    m_starting = true;
    m_services.SetStarting(true);
    try {
        m_services.ReadEnvironmentConfiguration();
    } catch (const std::exception&) {
        // The main block reports the stop code with its own text.
        SetStopCode(StopConfigurationCorrupted);
    }
}

void TMainPanelPresenter::FirstActivation(std::int64_t nowMs) {
    if (!m_starting) {
        return;
    }
    if (!m_view.ScreenLargeEnough()) {
        ShowMessageBox(ERROR, SmallScreenText);
    }
    // The search for missing tools comes before the packages and projects, which may use them.
    Protected([this] { m_services.FindMissingToolsAtStart(); });
    if (!m_startUpdatePackages.empty()) {
        // Installed before the projects open, so they load with what the packages brought.
        std::string text;
        for (auto it = m_startUpdatePackages.rbegin(); it != m_startUpdatePackages.rend(); ++it) {
            text += *it + "\n";
        }
        m_startUpdatePackages.clear();
        Protected([&] { m_services.InstallUpdatePackages(text); });
    }
    {
        // The start's loads ask the data roots for many names they lack: each folder's time is
        // checked once for them all, as within a generation step (the program announces its own
        // changes).
        const TSteadyFolderTimes steadyFolders;
        // The list holds the command line's projects last first.
        for (auto it = m_startProjects.rbegin(); it != m_startProjects.rend(); ++it) {
            if (!m_services.LoadProject(*it)) {
                m_services.ShowErrorWindow();
            }
        }
        // The chooser waits for the user as long as it takes: the splash's time no longer
        // runs, or the idle steps under the chooser would end the splash, which is the chooser.
        m_services.OpenStartProjects(!m_startProjects.empty(),
                                     [this] { m_splashDeadline.reset(); });
        m_startProjects.clear();
    }
    // The main window is ready: the splash ends, its tip staying up until its time is over.
    if (m_splashDeadline && nowMs < *m_splashDeadline) {
        m_view.CloseSplash(true);
    } else {
        m_splashDeadline.reset();
        m_view.CloseSplash(false);
    }
    m_starting = false;
    m_services.SetStarting(false);
    m_services.ApplyDatabaseMarkers();
    Protected([this] { m_services.OfferUpdatePackages(); });
    Activate();
}

void TMainPanelPresenter::Activate() {
    if (m_starting || m_terminating) {
        return;
    }
    if (m_busyLevel > 0 && m_busyFocus) {
        (void)m_busyFocus();
        return;
    }
    m_services.ApplyPendingTargetCpu();
}

void TMainPanelPresenter::AppActivate() {
    if (m_terminating) {
        return;
    }
    // A template's library that shows a window of its own brings it up instead: the checks
    // would run while the library holds the project.
    if (m_busyFocus && m_busyFocus()) {
        return;
    }
    if (m_checkingFiles || !m_view.OwnWindowFocused()) {
        return;
    }
    const TRaisedFlag checking(m_checkingFiles);
    m_services.CheckFilesOnDisk();
    // Generated files changed by another program while ours was in the background.
    if (m_services.GeneratedFilesChanged()) {
        m_services.SetCodeOutOfDate();
    }
    // A question of the checks may have left no control with the focus: the keys go to the
    // main window rather than nowhere.
    m_view.FocusMainWindowIfNoFocus();
}

void TMainPanelPresenter::BeginBusy(std::string_view caption) {
    m_view.SetWaitCaption(caption.empty() ? std::string_view("Working") : caption);
    m_view.ShowWaitWindow();
    if (m_busyLevel == 0) {
        m_view.SetWaitCursor(true);
    }
    ++m_busyLevel;
    m_view.SetHintsEnabled(false);
    // The target CPU window's status bar would speak of what the work is about to change.
    CpuViews().ClearStatusBar();
    m_view.SetWindowsEnabled(false);
}

void TMainPanelPresenter::EndBusy(bool all) {
    if (all) {
        m_busyLevel = 0;
    } else if (m_busyLevel > 0) {
        --m_busyLevel;
    }
    if (m_busyLevel > 0) {
        return;
    }
    m_view.SetHintsEnabled(true);
    m_view.SetWindowsEnabled(true);
    m_view.SetWaitCursor(false);
    m_view.FocusAfterBusy();
    m_view.HideWaitWindow();
}

bool TMainPanelPresenter::IdleStep(std::int64_t nowMs) {
    bool done = true;
    m_targetMoves = false;
    if (m_view.GenerationWindowVisible()) {
        return done;
    }
    if (m_splashDeadline && nowMs > *m_splashDeadline) {
        m_splashDeadline.reset();
        m_view.CloseSplash(false);
    }
    if (m_starting || m_terminating) {
        return done;
    }
    if (StopCode() != 0) {
        m_terminating = true;
        m_view.Terminate();
        return done;
    }
    // A running debugger step is polled also while the program is busy, so that it ends; the
    // target is polled otherwise from here, also while the application is inactive, but not
    // under a modal window. A stopped target asks for nothing.
    IDebugger& debugger = Debugger();
    const bool initialized = debugger.IsDebuggerInitialized();
    const bool stepping = initialized && debugger.IsTracing();
    const auto poll = [&] {
        debugger.DebuggerIdle();
        m_targetMoves = debugger.IsTracing() || debugger.IsTargetRunning();
    };
    if (stepping) {
        poll();
    }
    if (m_busyLevel > 0) {
        return done;
    }
    if (initialized && !stepping && !m_view.ModalWindowActive()) {
        poll();
    }
    done = done && !m_targetMoves;
    if (m_view.ApplicationActive() && m_view.OwnWindowFocused()) {
        DisassemblyStep(nowMs);
        if (m_lastFileCheck && nowMs - *m_lastFileCheck <= FileCheckIntervalMs) {
            done = false;
        } else if (m_checkingFiles) {
            return done;
        } else {
            FileCheck(nowMs);
        }
    }
    // The deferred work of the project and the calls of other threads run on every idle step
    // while not busy, also while the application is inactive, but never under a modal window,
    // whose caller expects the model to stand still.
    if (m_busyLevel == 0 && !m_view.ModalWindowActive()) {
        m_services.RunPendingMainThreadCalls();
        if (m_services.HasCurrentProject()) {
            m_services.ProcessPendingRequests();
        }
    }
    return done;
}

void TMainPanelPresenter::CheckFiles() {
    const TRaisedFlag checking(m_checkingFiles);
    m_services.CheckFilesOnDisk();
}

void TMainPanelPresenter::DisassemblyStep(std::int64_t nowMs) {
    if (nowMs - m_nextDisasmStep <= DisasmStepMs) {
        return;
    }
    const std::optional<bool> more = m_services.DisassemblyIdleStep();
    if (!more) {
        m_nextDisasmStep = nowMs + DisasmNoEditorMs;
        return;
    }
    m_nextDisasmStep = *more ? nowMs : nowMs + DisasmRestMs;
}

void TMainPanelPresenter::FileCheck(std::int64_t nowMs) {
    m_lastFileCheck = nowMs;
    CheckFiles();
    m_view.FocusMainWindowIfNoFocus();
    m_services.SelectorIdleStep();
}

bool TMainPanelPresenter::RunCommand(TShellCommand command, std::int64_t nowMs) {
    if (RefusesRequests()) {
        return false;
    }
    switch (command) {
    case TShellCommand::CloseProject:
        m_services.CloseCurrentProject();
        return true;
    case TShellCommand::SaveProject:
        return m_services.SaveCurrentProject();
    case TShellCommand::RunIdleStep:
        (void)IdleStep(nowMs);
        return true;
    }
    return false;
}

void TMainPanelPresenter::SetActiveToolForm(IEditCommandTarget* tool) {
    m_activeTool = tool;
}

void TMainPanelPresenter::ResetActiveToolForm(IEditCommandTarget* tool) {
    if (tool == nullptr || tool != m_activeTool) {
        return;
    }
    m_activeTool = nullptr;
    UpdateEditCommands(0);
}

void TMainPanelPresenter::UpdateEditCommands(TEditCommandState state) {
    m_editState = static_cast<TEditCommandState>((state & ~(EditToolUndo | EditToolRedo)) |
                                                 EditProjectUndo | EditProjectRedo);
    m_view.UpdateBuildCommands();
    TEditMenu menu;
    const bool frozen = m_services.CodeFrozen();
    if (const std::string undo = m_services.UndoCaption(); !undo.empty() && !frozen) {
        menu.undoEnabled = true;
        menu.undoCaption = "Undo - " + undo;
    }
    if (const std::string redo = m_services.RedoCaption(); !redo.empty() && !frozen) {
        menu.redoEnabled = true;
        menu.redoCaption = "Redo - " + redo;
    }
    menu.copy = (m_editState & EditCopy) != 0;
    menu.paste = (m_editState & EditPaste) != 0;
    menu.cut = (m_editState & EditCut) != 0;
    menu.clear = (m_editState & EditClear) != 0;
    m_view.ShowEditMenu(menu);
}

void TMainPanelPresenter::EditMenuOpening() {
    if (m_activeTool != nullptr) {
        if (const std::optional<TEditCommandState> state = m_activeTool->EditCommandState()) {
            UpdateEditCommands(*state);
            return;
        }
    }
    RefreshEditCommands();
}

void TMainPanelPresenter::EditCommand(TEditCommand command) {
    if (m_activeTool == nullptr) {
        return;
    }
    // The tool may be gone by the time the posted call runs: it must still be the active one.
    m_view.Post([this, tool = m_activeTool, command] {
        if (tool == m_activeTool) {
            tool->RunEditCommand(command);
        }
    });
}

void TMainPanelPresenter::ProjectUndoRedo(bool redo) {
    // The key reaches the command also while the menu shows it disabled.
    const std::string caption = redo ? m_services.RedoCaption() : m_services.UndoCaption();
    if (caption.empty() || m_services.CodeFrozen() || RefusesRequests()) {
        return;
    }
    m_services.UndoRedo(redo);
    RefreshEditCommands();
}

bool TMainPanelPresenter::CloseProjects() {
    m_services.SetErrorWindowIgnoresEntries(true);
    bool closed = false;
    try {
        closed = m_services.CloseAllProjects();
    } catch (const std::exception& error) {
        // The projects not yet asked would lose their changes if the program closed now.
        ShowCaughtError(error);
        closed = false;
    }
    if (!closed) {
        m_services.SetErrorWindowIgnoresEntries(false);
    }
    return closed;
}

bool TMainPanelPresenter::CloseQuery() {
    if (m_closeQueryRunning) {
        return false;
    }
    m_closeQueryRunning = true;
    bool answer = false;
    try {
        answer = CloseQuerySteps();
    } catch (...) {
        // A failed question refuses the close and lets the user ask again.
        answer = false;
        m_keepEnvironmentFile = false;
        m_services.SetKeepEnvironmentFile(false);
        m_closeQueryRunning = false;
        throw;
    }
    if (!answer) {
        m_keepEnvironmentFile = false;
        m_services.SetKeepEnvironmentFile(false);
        m_closeQueryRunning = false;
    }
    return answer;
}

bool TMainPanelPresenter::CloseQuerySteps() {
    if (!m_services.AutomationAllowsClosing()) {
        return false;
    }
    Protected([&] { m_services.WriteOpenHistory(); });
    if (!m_services.AskSaveUntitledProjects()) {
        return false;
    }
    Protected([&] { m_services.WriteEnvironmentFile(); });
    if (!SameText(m_services.CurrentProjectName(), "Untitled")) {
        m_keepEnvironmentFile = true;
        m_services.SetKeepEnvironmentFile(true);
    }
    Protected([&] { m_services.WriteDesktopIfAuto(); });
    Protected([&] { m_services.WriteMultiProjects(); });
    Protected([&] { m_services.WriteGlobalValues(); });
    return CloseProjects();
}

} // namespace ds
