#pragma once
// The program's side of the main block: hands a project over to a running program, creates the
// permanent windows in their order and connects each to the model's interface it implements
// (message questions, check lists, the Errors window, the wait and progress windows, the per-user
// files), and releases them in their order. main.cpp runs it; the GUI tests drive it directly.

#include "shell/check_list_presenter.h"
#include "shell/command_line.h"
#include "shell/hand_over.h"
#include "shell/main_menu_presenter.h"
#include "shell/program_entry.h"
#include "shell/shell_services.h"
#include "shell/ui/bean_manager_section.h"
#include "shell/ui/check_list_dlg.h"
#include "shell/ui/help_start_panel.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/model_windows.h"
#include "shell/ui/option_windows.h"
#include "shell/ui/program_automation.h"
#include "shell/ui/wait_window.h"

#include "foundation/data_roots.h"
#include "foundation/headless_responder.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "foundation/ui/message_dlg.h"
#include "items/ui/strng_list_editor.h"
#include "platform/ui/termination_signal.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace ds {

class TDesktopFile;
class TDialogHelpKey;
class THandOverServer;
class THelpCommands;
class TPlacedWidget;
class TPlacementSection;
class TToolWindowKeys;
class TToolWindowPlacer;
class TUnattendedDialogs;
struct TBeanManagerOpening;

inline constexpr std::string_view WaitWindowClass = "TWaitWindow";

// Makes the Errors window over the program's error list and points the services' hooks of the
// Errors window at it; null when there is no list. The window is of a higher level: the program
// entry hands its maker in.
using TErrorWindowMaker = std::function<std::unique_ptr<QWidget>(TShellServices& services)>;

// Makes the project panel beside the main window, showing the current project and following the
// services when it changes; a file dropped on it opens as a hand-over would. A window of a higher
// level as well: the maker keeps what it made alive in the handle it answers.
using TProjectPanelMaker =
    std::function<std::shared_ptr<void>(TShellServices& services, QWidget* mainWindow,
                                        std::function<void(const std::string& path)> openFile)>;

// Makes the bean inspector window and registers it as the model's inspector; a window of a
// higher level as well.
using TInspectorWindowMaker =
    std::function<std::unique_ptr<QWidget>(TShellServices& services, QWidget* mainWindow)>;
inline constexpr std::string_view InspectorWindowClass = "TObjInspWin";

// Makes the source editor (its window and the model's source editor service, registered while
// the result lives); made with the main window, released before it.
using TSourceEditorMaker =
    std::function<std::shared_ptr<void>(TShellServices& services, QWidget* mainWindow)>;

// Makes the debugger front end (registered as the program's debugger while the result lives);
// made after the source editor it shows the execution point in, released before it.
using TDebuggerMaker =
    std::function<std::shared_ptr<void>(TShellServices& services, QWidget* mainWindow)>;
// The CPU views: the Target CPU window, made at its place in the window order, and its own
// fields of the desktop section "CpuPanel"; the owner keeps it registered as the model's CPU
// views while it lives.
struct TCpuViewWindows {
    std::shared_ptr<void> owner;
    QWidget* cpuPanel = nullptr;
    // Made with the Target CPU window, placed at its own place in the window order.
    QWidget* resourceMeter = nullptr;
    std::function<void(TLines& lines)> saveState;
    std::function<void(TLinesView lines, int& cursor)> loadState;
    // The Peripheral Inspector brought up on its current peripheral.
    std::function<void()> showPeripheralInit;
    // The Peripheral Inspector's usage view brought up.
    std::function<void()> showPeripheralUsage;
};
using TCpuViewsMaker =
    std::function<TCpuViewWindows(TShellServices& services, TKS_MainPanel& mainWindow)>;
inline constexpr std::string_view CpuPanelClass = "TCpuPanel";
inline constexpr std::string_view ResMeterClass = "TResMeterWin";

class TProgramHost final : public IProgramHost {
public:
    // The windows made so far; null before their creation and after their release.
    [[nodiscard]] TKS_MainPanel* MainPanel() const { return m_mainPanel.get(); }
    [[nodiscard]] QWidget* ErrorWindow() const { return m_errorWin.get(); }
    [[nodiscard]] TWaitWindow* WaitWindow() const { return m_waitWindow.get(); }
    [[nodiscard]] TShellServices& Services() { return m_services; }
    [[nodiscard]] TModelWindows* ModelWindows() const { return m_modelWindows.get(); }
    // The option dialogs and the user's Help menu entries; null without a main window.
    [[nodiscard]] TOptionWindows* OptionWindows() const { return m_optionWindows.get(); }

    // The Errors window's and the project panel's makers, set before the windows are created.
    void SetErrorWindowMaker(TErrorWindowMaker maker) { m_makeErrorWindow = std::move(maker); }
    void SetProjectPanelMaker(TProjectPanelMaker maker) { m_makeProjectPanel = std::move(maker); }
    // The bean inspector: its maker, set before the windows are created, and the window made.
    void SetInspectorWindowMaker(TInspectorWindowMaker maker) {
        m_makeInspectorWindow = std::move(maker);
    }
    [[nodiscard]] QWidget* InspectorWin() const { return m_inspectorWin.get(); }
    // The source editor: its maker, set before the windows are created, and what it made.
    void SetSourceEditorMaker(TSourceEditorMaker maker) { m_makeSourceEditor = std::move(maker); }
    [[nodiscard]] const std::shared_ptr<void>& SourceEditor() const { return m_sourceEditor; }
    // The debugger: its maker, set before the windows are created, and what it made.
    void SetDebuggerMaker(TDebuggerMaker maker) { m_makeDebugger = std::move(maker); }
    [[nodiscard]] const std::shared_ptr<void>& DebuggerFrontEnd() const { return m_debugger; }
    // The CPU views: their maker, set before the windows are created, and what it made.
    void SetCpuViewsMaker(TCpuViewsMaker maker) { m_makeCpuViews = std::move(maker); }
    [[nodiscard]] const TCpuViewWindows& CpuViews() const { return m_cpuViews; }
    // The Errors window's entries as lines, for the automatic test's protocol.
    void SetErrorLinesSource(std::function<std::vector<std::string>()> lines) {
        m_errorLines = std::move(lines);
    }
    // Null before the main window's creation and after its release.
    [[nodiscard]] TProgramAutomation* Automation() const { return m_automation.get(); }

    TProgramHost(std::vector<std::string> parameters, const TDataRootInputs& roots,
                 TErrorWindowMaker makeErrorWindow = {}, TProjectPanelMaker makeProjectPanel = {});

    // A host that ends with windows still made (its owner stopped early, or a release step
    // failed) releases them first: the members die in the reverse order, so the main window would
    // be freed while the shell and the questions still point at it, and the services' shut-down
    // would deactivate the last project through the freed window.
    ~TProgramHost() override;
    TProgramHost(const TProgramHost&) = delete;
    TProgramHost& operator=(const TProgramHost&) = delete;

    // Prints "shown" on standard output once the first activation has opened the command line's
    // projects and the events it caused are handled: where a start ends, for timing it.
    void ReportWhenShown() noexcept { m_reportShown = true; }
    // A run no user can watch (the offscreen platform): the message box's questions are
    // declined and written to standard error, and every other modal dialog is declined, instead
    // of waiting on a dialog nobody sees.
    void SetUnattended();

    bool HandOverToRunningInstance() override;

    void InitApplication() override;

    bool CreateWindow(std::string_view className) override;

    // The busy state disables the Errors window with the main window.
    void BindErrorWindow() override;
    void CreateInitialProject() override;

    void RunEventLoop() override;

    void RepaintWaitWindow() override {}

    void ReleaseWindow(std::string_view className) override;

    void LetPendingEventsThrough() override;

private:
    // A release from the destructor: a failure is shown and the next window still goes.
    void ReleaseAtEnd(std::string_view className) noexcept;

    // One step of the start on the splash's progress bar.
    void SplashStep();

    // The View and Options menus' windows: shown and brought to the front.
    // extended: the overview computes the CPU lists (its "CPU DB version: " rows).
    void ShowMenuWindow(TMenuItem item, bool extended);

    // A text document of the last generation in the editor: the project's name recorded then
    // with suffix and the compiler's documentation extension, in the documentation folder.
    void OpenGenerationDocument(std::string_view suffix);

    // The linker's map file of the last generation in the editor, read-only, when
    // the target CPU was generated; a beep when there is none (the menu item is disabled then).
    void OpenMapFile();

    // The overview's Help items: the page of an installed CPU or bean, or of the window.
    void BeanManagerHelp(const std::string& bean);

    // The overview's busy state and progress are the main window's; its Cancel the wait
    // window's.
    TBeanManagerOpening BeanManagerOpening(bool computeMode);

    // The palette editor on the active page, over a fresh scan of the installed beans.
    void EditPalette();

    // The command line's project and package files (last first); its messages are shown as
    // they arose.
    TCommandLine ReadStartLine();

    // The per-user files: read when the window is made, written by the shut-down's steps.
    void ConnectSettings();

    // A window's place in the desktop file while the window exists.
    struct TWindowPlace {
        std::unique_ptr<TPlacedWidget> form;
        std::unique_ptr<TPlacementSection> section;

        void Place(TDesktopFile& desktop, QWidget& widget, std::string_view name, bool main);
        void Forget(TDesktopFile& desktop);
    };

    [[nodiscard]] static QRect WorkAreaOf(const QWidget& widget);

    // The default arrangement: the main window across the top, the project panel on the left
    // (panelLeft) or right, the Errors window along the bottom, the Target CPU window and the
    // bean inspector between them, and the other tool windows beside the window each follows
    // (TArrangedWindow).
    void ArrangeWindows(bool panelLeft);
    // "Arrange All" keeps the project panel on the side it is on: on the right when it stands
    // right of the Target CPU window, else on the left.
    [[nodiscard]] bool PanelStaysLeft() const;
    // The start's windows shown where hidden: the Target CPU window, kept off the bean inspector
    // and the project panel where it can be, then those two over it, so that both are seen whole.
    void ShowStartWindows();

    [[nodiscard]] QWidget* FindProjectWindow() const;

    // A window the main window owns, by its class.
    [[nodiscard]] QWidget* FindMainPanelWindow(const char* className) const;

    void Listen();

    // An accepted hand-over: runs after the sender had its answer.
    void Open(const std::string& path);

    std::vector<std::string> m_parameters;
    TShellServices m_services;
    TErrorWindowMaker m_makeErrorWindow;
    std::function<std::vector<std::string>()> m_errorLines;
    TProjectPanelMaker m_makeProjectPanel;
    THandOverReceiver m_receiver;
    TTerminationSignal m_termination;
    bool m_loopRunning = false;
    bool m_terminationPending = false;
    TDialogResponder m_dialogResponder;
    // Declines each question and writes it with its answer to standard error.
    THeadlessResponder m_unattendedResponder;
    // Who answers the program's questions: the dialog, or nobody in an unattended run.
    IMessageResponder* m_questions = &m_dialogResponder;
    std::unique_ptr<TUnattendedDialogs> m_unattendedDialogs;
    bool m_reportShown = false;
    IMessageResponder* m_previousResponder = nullptr;
    TCheckListDlgHost m_checkListHost;
    TCheckListQuestion m_checkList{m_checkListHost};
    TExternalEditors m_externalEditors;
    std::unique_ptr<TKS_MainPanel> m_mainPanel;
    std::unique_ptr<TToolWindowPlacer> m_toolWindowPlacer;
    std::unique_ptr<TToolWindowKeys> m_toolWindowKeys;
    std::unique_ptr<TDialogHelpKey> m_dialogHelpKey;
    std::unique_ptr<TOptionWindows> m_optionWindows;
    // The tool Tools Setup selected last, selected first at its next opening.
    int m_toolsSetupIndex = 0;
    std::unique_ptr<TModelWindows> m_modelWindows;
    std::unique_ptr<THelpCommands> m_helpCommands;
    THelpStartPanel m_startPanel;
    std::unique_ptr<TProgramAutomation> m_automation;
    std::unique_ptr<TWaitWindow> m_waitWindow;
    std::unique_ptr<QWidget> m_errorWin;
    std::shared_ptr<void> m_projectPanel;
    TInspectorWindowMaker m_makeInspectorWindow;
    TSourceEditorMaker m_makeSourceEditor;
    std::shared_ptr<void> m_sourceEditor;
    TDebuggerMaker m_makeDebugger;
    std::shared_ptr<void> m_debugger;
    TCpuViewsMaker m_makeCpuViews;
    TCpuViewWindows m_cpuViews;
    TWindowPlace m_cpuPanelPlace;
    TWindowPlace m_meterPlace;
    std::unique_ptr<QWidget> m_inspectorWin;
    // The project panel's window among the main window's children; null without one.
    QWidget* m_projectWindow = nullptr;
    TBeanManagerSection m_beanManagerSection{[this] {
        const QRect area = m_mainPanel ? WorkAreaOf(*m_mainPanel) : QRect(0, 0, 1024, 768);
        return TScreenSize{area.right() + 1, area.bottom() + 1};
    }};
    TWindowPlace m_mainPlace;
    TWindowPlace m_errorPlace;
    TWindowPlace m_panelPlace;
    std::unique_ptr<THandOverServer> m_server;
    std::unique_ptr<QTimer> m_expiry;
};

} // namespace ds
