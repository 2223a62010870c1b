#pragma once
// The main window's logic without widgets: the busy state, the idle step, the commands posted to
// the main window, the hand-over gate, the start-up (creation and first activation) and the close
// question. TKS_MainPanel (shell/ui/) shows it; later windows and services are reached through
// IMainPanelServices, whose stand-ins do nothing.

#include "items/i_shell.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

// The edit-command flags (TEditCommandState), bit 0 first: a tool window's own undo and redo,
// undo and redo through the project's undo queue, copy, paste, cut, clear.
using TEditCommandState = std::uint8_t;
constexpr TEditCommandState EditToolUndo = 0x01;
constexpr TEditCommandState EditToolRedo = 0x02;
constexpr TEditCommandState EditProjectUndo = 0x04;
constexpr TEditCommandState EditProjectRedo = 0x08;
constexpr TEditCommandState EditCopy = 0x10;
constexpr TEditCommandState EditPaste = 0x20;
constexpr TEditCommandState EditCut = 0x40;
constexpr TEditCommandState EditClear = 0x80;

// The clipboard commands the Edit menu sends to the tool window that owns it.
enum class TEditCommand { Copy, Paste, Cut, Clear };

// A tool window that owns the Edit menu while it is active.
class IEditCommandTarget {
public:
    virtual ~IEditCommandTarget();
    // Its current state when the Edit menu opens; nothing when it keeps the stored one.
    [[nodiscard]] virtual std::optional<TEditCommandState> EditCommandState() = 0;
    virtual void RunEditCommand(TEditCommand command) = 0;
};

// What the Edit menu shows.
struct TEditMenu {
    std::string undoCaption = "Undo";
    bool undoEnabled = false;
    std::string redoCaption = "Redo";
    bool redoEnabled = false;
    bool copy = false;
    bool paste = false;
    bool cut = false;
    bool clear = false;

    friend bool operator==(const TEditMenu&, const TEditMenu&) = default;
};

// What the presenter asks of the screen.
class IMainPanelView {
public:
    virtual ~IMainPanelView();
    virtual void SetWaitCaption(std::string_view caption) = 0;
    // Shows the wait window and paints it at once when it is hidden.
    virtual void ShowWaitWindow() = 0;
    virtual void HideWaitWindow() = 0;
    virtual void SetWaitCursor(bool on) = 0;
    virtual void SetHintsEnabled(bool on) = 0;
    // The main window and the tool windows the busy state disables.
    virtual void SetWindowsEnabled(bool enabled) = 0;
    // Focuses the active tool window when it is enabled and visible, else the main window.
    virtual void FocusAfterBusy() = 0;
    // Focuses the main window when no control of the program has the focus.
    virtual void FocusMainWindowIfNoFocus() = 0;
    // Ends the start panel's splash; keepHint leaves its tip of the day up a while longer.
    virtual void CloseSplash(bool keepHint) = 0;
    // Ends the event loop; the main block then reports the stop code.
    virtual void Terminate() = 0;
    // Runs the events waiting now (paints, posted calls); the user's input waits.
    virtual void LetPendingMessagesThrough() = 0;
    [[nodiscard]] virtual bool ModalWindowActive() const = 0;
    [[nodiscard]] virtual bool ApplicationActive() const = 0;
    [[nodiscard]] virtual bool OwnWindowFocused() const = 0;
    [[nodiscard]] virtual bool GenerationWindowVisible() const = 0;
    // The screen holds a dialog of 792 x 573 pixels inside its frame (true when unknown).
    [[nodiscard]] virtual bool ScreenLargeEnough() const = 0;
    virtual void ShowEditMenu(const TEditMenu& menu) = 0;
    // The Compile, Make, Build and Clean items and the Make button, by whether each can run now.
    virtual void UpdateBuildCommands() = 0;
    // Runs the call after the current event (a posted message).
    virtual void Post(std::function<void()> call) = 0;
};

// The model and the windows of other parts that the main window drives.
class IMainPanelServices {
public:
    virtual ~IMainPanelServices();
    // Start-up: reads the environment configuration (throws when it cannot).
    virtual void ReadEnvironmentConfiguration() = 0;
    // Loads a project file and makes it current; false when it failed (the Errors window shows
    // why).
    virtual bool LoadProject(const std::string& file) = 0;
    virtual void ShowErrorWindow() = 0;
    // The end of the first activation: the markers that ask for a rebuild of the bean databases.
    virtual void ApplyDatabaseMarkers() = 0;
    // Every activation: the current project applies a target CPU change it deferred.
    virtual void ApplyPendingTargetCpu() = 0;
    // Idle work.
    virtual void RunPendingMainThreadCalls() = 0;
    [[nodiscard]] virtual bool HasCurrentProject() const = 0;
    virtual void ProcessPendingRequests() = 0;
    virtual void CheckFilesOnDisk() = 0;
    // After the idle step's checks of the files: the bean selector's idle step.
    virtual void SelectorIdleStep() = 0;
    // The source editor's disassembly background step: whether work remains; nothing when no
    // editor window exists.
    [[nodiscard]] virtual std::optional<bool> DisassemblyIdleStep() = 0;
    // A file the current project's last generation wrote or used has another age on disk than
    // recorded (false without a project); its code is then marked out of date.
    [[nodiscard]] virtual bool GeneratedFilesChanged() = 0;
    virtual void SetCodeOutOfDate() = 0;
    // The current project's undo and redo captions (empty: nothing to undo or redo) and whether
    // its generated code is frozen.
    [[nodiscard]] virtual std::string UndoCaption() const = 0;
    [[nodiscard]] virtual std::string RedoCaption() const = 0;
    [[nodiscard]] virtual bool CodeFrozen() const = 0;
    // Takes the current project's last step back (redo: forward again).
    virtual void UndoRedo(bool redo) = 0;
    // Posted commands on the current project.
    virtual void CloseCurrentProject() = 0;
    [[nodiscard]] virtual bool SaveCurrentProject() = 0;
    // Closing: each step of the close question.
    [[nodiscard]] virtual bool AutomationAllowsClosing() = 0;
    virtual void WriteOpenHistory() = 0;
    [[nodiscard]] virtual bool AskSaveUntitledProjects() = 0;
    virtual void WriteEnvironmentFile() = 0;
    [[nodiscard]] virtual std::string CurrentProjectName() const = 0;
    virtual void WriteMultiProjects() = 0;
    virtual void WriteGlobalValues() = 0;
    virtual void SetErrorWindowIgnoresEntries(bool ignore) = 0;
    // Closes every project, asking the save questions; false when the user refused.
    [[nodiscard]] virtual bool CloseAllProjects() = 0;
    // The project tabs: the first tab of that project name is selected, its project made
    // current, unless the selected tab has the name already; nothing when no tab has it.
    virtual void SelectProjectTab(std::string_view projectName) = 0;
    // Closing: the desktop is written when it is saved automatically.
    virtual void WriteDesktopIfAuto() {}
    // From the creation to the end of the first activation.
    virtual void SetStarting(bool starting) { (void)starting; }
    // While set, writing the environment file does nothing: the last project recorded by the
    // close question stays while the projects are closed.
    virtual void SetKeepEnvironmentFile(bool keep) { (void)keep; }
    // The first activation after the command line's projects were opened: the last project
    // (or the start panel's choice) and the projects listed as open at the last end.
    // chooserStarts runs just before the start panel waits for the user's choice.
    virtual void OpenStartProjects(bool projectsOnCommandLine,
                                   const std::function<void()>& chooserStarts) {
        (void)projectsOnCommandLine;
        (void)chooserStarts;
    }
    // The first activation: installs the command line's update packages (one name a line) and,
    // at its end, offers those waiting in the data roots' "UPDATE\" folders.
    virtual void InstallUpdatePackages(std::string_view text) = 0;
    virtual void OfferUpdatePackages() = 0;
    // Then the search for the tools' programs when the user's marker asks for it.
    virtual void FindMissingToolsAtStart() = 0;
};

// Services that do nothing: the main window of window tests and of the screenshot gallery.
class TNullMainPanelServices final : public IMainPanelServices {
public:
    void ReadEnvironmentConfiguration() override {}
    bool LoadProject(const std::string&) override { return false; }
    void ShowErrorWindow() override {}
    void ApplyDatabaseMarkers() override {}
    void ApplyPendingTargetCpu() override {}
    void RunPendingMainThreadCalls() override {}
    [[nodiscard]] bool HasCurrentProject() const override { return false; }
    void ProcessPendingRequests() override {}
    void CheckFilesOnDisk() override {}
    void SelectorIdleStep() override {}
    [[nodiscard]] std::optional<bool> DisassemblyIdleStep() override { return std::nullopt; }
    [[nodiscard]] bool GeneratedFilesChanged() override { return false; }
    void SetCodeOutOfDate() override {}
    [[nodiscard]] std::string UndoCaption() const override { return {}; }
    [[nodiscard]] std::string RedoCaption() const override { return {}; }
    [[nodiscard]] bool CodeFrozen() const override { return false; }
    void UndoRedo(bool) override {}
    void CloseCurrentProject() override {}
    [[nodiscard]] bool SaveCurrentProject() override { return false; }
    [[nodiscard]] bool AutomationAllowsClosing() override { return true; }
    void WriteOpenHistory() override {}
    [[nodiscard]] bool AskSaveUntitledProjects() override { return true; }
    void WriteEnvironmentFile() override {}
    [[nodiscard]] std::string CurrentProjectName() const override { return {}; }
    void WriteMultiProjects() override {}
    void WriteGlobalValues() override {}
    void SetErrorWindowIgnoresEntries(bool) override {}
    [[nodiscard]] bool CloseAllProjects() override { return true; }
    void SelectProjectTab(std::string_view) override {}
    void InstallUpdatePackages(std::string_view) override {}
    void OfferUpdatePackages() override {}
    void FindMissingToolsAtStart() override {}
};

// The main window's fixed height at start, the most it grows to for a tool bar of two rows, and
// the least width the user may give it.
constexpr int MainWindowHeight = 118;
constexpr int MainWindowMaxHeight = 134;
constexpr int MainWindowMinWidth = 450;

// The main window's height at the first activation: one pixel more while the tool bar, laid out
// at that height, reports exactly two rows of buttons, up to MainWindowMaxHeight.
[[nodiscard]] int FitMainWindowHeight(const std::function<int(int height)>& toolBarRows);

// How long after its creation the start panel closes by itself.
constexpr std::int64_t SplashTimeMs = 7000;
// The files changed by other programs are checked at most this often.
constexpr std::int64_t FileCheckIntervalMs = 500;
// The disassembly's background steps come after more than this many milliseconds: at once again
// while it has work, after DisasmRestMs more when it has none, after DisasmNoEditorMs more when
// no editor window exists.
constexpr std::int64_t DisasmStepMs = 10;
constexpr std::int64_t DisasmRestMs = 300;
constexpr std::int64_t DisasmNoEditorMs = 1000;

class TMainPanelPresenter final {
public:
    TMainPanelPresenter(IMainPanelView& view, IMainPanelServices& services);
    TMainPanelPresenter(const TMainPanelPresenter&) = delete;
    TMainPanelPresenter& operator=(const TMainPanelPresenter&) = delete;
    [[nodiscard]] IMainPanelServices& Services() { return m_services; }

    // --- start-up -------------------------------------------------------------------------------
    // The main window's creation at time nowMs: arms the start panel's deadline and reads the
    // configuration; a failure sets stop code 1 and ends the creation. There is no check for a
    // new program file prepared in a data folder: a program found there is not to be trusted,
    // so the program never updates itself and stop code 255 is never set.
    // The command line's update packages (last first) are installed at the first activation.
    void Create(std::int64_t nowMs, std::vector<std::string> startProjects,
                std::vector<std::string> startUpdatePackages = {});
    // The first activation: opens the command line's projects in command-line order (the list
    // is kept in reverse) and ends the start.
    void FirstActivation(std::int64_t nowMs);
    [[nodiscard]] bool Starting() const { return m_starting; }
    // The main window became active (after the first activation).
    void Activate();
    // The application became active: the files changed by other programs are checked, unless the
    // busy caller's focus brought its window to the front, a check runs already or the focus is
    // in no window of ours.
    void AppActivate();

    // --- busy state -----------------------------------------------------------------------------
    void LetPendingMessagesThrough() { m_view.LetPendingMessagesThrough(); }
    void BeginBusy(std::string_view caption);
    void EndBusy(bool all);
    // While busy, an activation asks focus to bring the busy caller's window to the front.
    void SetBusyFocus(std::function<bool()> focus) { m_busyFocus = std::move(focus); }
    [[nodiscard]] int BusyLevel() const { return m_busyLevel; }
    void SetTerminating(bool terminating) { m_terminating = terminating; }
    [[nodiscard]] bool Terminating() const { return m_terminating; }
    // Hand-overs and posted commands are refused now.
    [[nodiscard]] bool RefusesRequests() const { return m_busyLevel > 0 || m_terminating; }

    // --- idle step and commands -----------------------------------------------------------------
    // One idle step at time nowMs; false asks to be called again soon. True means that only
    // an event (or the time NextDueMs gives) brings work for the next one.
    [[nodiscard]] bool IdleStep(std::int64_t nowMs);
    // The last idle step moved the debugged target on (it runs or a step goes on): the next
    // comes at once, for the target runs in time slices of its own.
    [[nodiscard]] bool TargetMoves() const noexcept { return m_targetMoves; }
    // When an idle step is due without any event (the start panel's end), none when never.
    [[nodiscard]] std::optional<std::int64_t> NextDueMs() const { return m_splashDeadline; }
    // A posted command; ignored while busy or ending. SaveProject answers whether it saved.
    bool RunCommand(TShellCommand command, std::int64_t nowMs);

    // --- edit commands --------------------------------------------------------------------------
    // A tool window became active, or left (only the remembered one is forgotten).
    void SetActiveToolForm(IEditCommandTarget* tool);
    void ResetActiveToolForm(IEditCommandTarget* tool);
    // Stores the state; undo and redo always act on the project's undo queue.
    void UpdateEditCommands(TEditCommandState state);
    void RefreshEditCommands() { UpdateEditCommands(m_editState); }
    [[nodiscard]] TEditCommandState EditState() const { return m_editState; }
    // The Edit menu opens: the active tool window reports its state.
    void EditMenuOpening();
    // Copy, paste, cut or clear: posted to the active tool window; nothing without one.
    void EditCommand(TEditCommand command);
    // The Edit menu's Undo and Redo: the project's step, when the menu offers one.
    void ProjectUndoRedo(bool redo);

    // --- closing --------------------------------------------------------------------------------
    // Whether the main window may close. Runs once at a time; a refusal re-arms it.
    [[nodiscard]] bool CloseQuery();
    [[nodiscard]] bool KeepEnvironmentFile() const { return m_keepEnvironmentFile; }

private:
    void FileCheck(std::int64_t nowMs);
    void DisassemblyStep(std::int64_t nowMs);
    void CheckFiles();
    [[nodiscard]] bool CloseProjects();
    [[nodiscard]] bool CloseQuerySteps();

    IMainPanelView& m_view;
    IMainPanelServices& m_services;
    int m_busyLevel = 0;
    std::function<bool()> m_busyFocus;
    bool m_terminating = false;
    bool m_starting = false;
    std::optional<std::int64_t> m_splashDeadline;
    bool m_targetMoves = false;
    std::vector<std::string> m_startProjects;
    std::vector<std::string> m_startUpdatePackages;
    std::int64_t m_nextDisasmStep = 0;
    std::optional<std::int64_t> m_lastFileCheck;
    bool m_checkingFiles = false;
    bool m_closeQueryRunning = false;
    bool m_keepEnvironmentFile = false;
    IEditCommandTarget* m_activeTool = nullptr;
    TEditCommandState m_editState = EditProjectUndo | EditProjectRedo;
};

} // namespace ds
