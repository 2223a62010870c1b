#pragma once
// The main window: a bar of fixed height at the top of the screen with the menu, the tool bar
// and the beans palette; every other window is a tool window of its own. It is the model's shell
// (busy state, posted commands) and the update run's, and runs the idle step on a timer. Its
// logic is TMainPanelPresenter's; created first by the program's entry and owned by it.

#include "shell/bean_images.h"
#include "shell/main_menu_presenter.h"
#include "shell/main_menu_stand_ins.h"
#include "shell/main_panel_presenter.h"
#include "shell/project_file_commands.h"
#include "shell/ui/desktop_opener.h"
#include "shell/ui/image_list.h"
#include "shell/ui/listed_widget.h"

#include "cpu/bean_manager.h"
#include "cpu/i_update_run_shell.h"
#include "items/i_shell.h"
#include "items/window_names.h"

#include <QKeyCombination>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCloseEvent;
class QMenu;
class QEvent;
class QHideEvent;
class QShowEvent;
class QTabWidget;
class QTimer;

namespace ds {

class THelpPages;
class TProgramHelpViewer;
struct TArrangedWindow;

// The wait window the busy state shows; the wait window's widget implements it.
class IWaitWindow {
public:
    virtual ~IWaitWindow();
    // Shows the window with the caption and paints it at once; every busy level calls it.
    virtual void Show(std::string_view caption) = 0;
    virtual void Hide() = 0;
};

class TKS_MainPanel final : public QMainWindow,
                            public IShell,
                            public IUpdateRunShell,
                            private IMainPanelView,
                            private IProjectFileView,
                            private IMainMenuView {
    Q_OBJECT

public:
    explicit TKS_MainPanel(IMainPanelServices& services, QWidget* parent = nullptr);
    ~TKS_MainPanel() override;
    TKS_MainPanel(const TKS_MainPanel&) = delete;
    TKS_MainPanel& operator=(const TKS_MainPanel&) = delete;

    [[nodiscard]] TMainPanelPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] TMainMenuPresenter& MenuPresenter() { return *m_menuPresenter; }
    // The model behind the menu commands (not owned; they outlive the window); until then the
    // commands do nothing.
    void ConnectMenu(IMainMenuServices& services, IBuildServices& build,
                     IFileWindowCommands& files);
    // Gives the menu back the main window's own stand-ins: the services connected before go
    // before the main window does, and a tool window leaving later still updates the menu.
    void DisconnectMenu();
    // The QAction of a menu or tool-bar item; the top-level menu of a menu.
    [[nodiscard]] QAction* Action(TMenuItem item) const;
    [[nodiscard]] QMenu* Menu(TMenu menu) const;
    // A key is about to be matched against the shortcuts: the menus holding an item on it take
    // their items' states as their opening gives them, so the key meets the state of this moment
    // (the debugger's, the project's, the active window's), as the menu would show it.
    void BringKeyUpToDate(QKeyCombination key);
    // The About box, modal, answering its code field; a stand-in until the About box exists.
    std::function<std::string()> runAboutDialog;
    // Not owned; nullptr: no wait window.
    void SetWaitWindow(IWaitWindow* waitWindow) { m_waitWindow = waitWindow; }
    // The windows the busy state disables besides the main window; a window leaves the list
    // before it goes.
    void AddToolWindow(QWidget* window);
    void RemoveToolWindow(QWidget* window);
    // The tool windows the default arrangement places besides the permanent ones (not owned);
    // an owner removes its entry before it goes.
    void AddArrangedWindow(const TArrangedWindow* window);
    void RemoveArrangedWindow(const TArrangedWindow* window);
    [[nodiscard]] const std::vector<const TArrangedWindow*>& ArrangedWindows() const {
        return m_arrangedWindows;
    }
    // The palette's tab pages; the palette fills them.
    [[nodiscard]] QTabWidget* Palette() const { return m_palette; }
    [[nodiscard]] TBeanImages& BeanImages() { return m_images; }
    [[nodiscard]] const TImageList& BeanImageList() const { return m_beanImageList; }
    // Loads the bean icons and fills the palette's pages from the palette file and the installed
    // beans; a bean button asks the handler to add its type (nothing until one is set).
    void FillPalette();
    std::function<void(const std::string& typeName)> onPaletteBean;
    // A bean button or group menu item of that caption was pressed: without a handler above,
    // the menu's command adds the bean to the current project or offers its templates.
    void PaletteBeanClicked(const std::string& caption);
    // The templates menu a bean button opens.
    [[nodiscard]] QMenu* TemplatesMenu() const { return m_templatesPopup; }
    // The project file commands behind the File menu, the caption and the file dialogs (not
    // owned; nullptr: those menu items do nothing).
    void SetProjectFiles(TProjectFileCommands* files);
    [[nodiscard]] QMenu* FileMenu() const { return m_fileMenu; }
    // Fills the File menu's lists of open and recent projects as its opening does.
    void FileMenuOpening();
    // What the file commands ask of other windows; nothing until set.
    std::function<void()> onShowProjectWindows;
    std::function<void()> onErrorWindowToFront;
    std::function<void()> onClearToolMessages;
    std::function<void()> onArrangeWindows;
    // Whether the Code Generation window is shown (the idle step waits for it); none until set.
    std::function<bool()> generationWindowShown;
    // Ends the splash of the start (keepHint: its tip stays up); nothing until set.
    std::function<void(bool keepHint)> onCloseSplash;
    // The Options window on a project (sheet 1: the project tab); nothing until one is set.
    std::function<void(TProject* project, int sheet)> showOptions;
    // The application options of the project's target CPU; nothing until one is set.
    std::function<void(TProject* project, TComp* cpu)> showCpuOptions;

    // IShell
    void ActivateProject(TProject* project) override;
    // The model's "generate now?" questions answered Yes: the menu's Generate Code.
    void GenerateCode() override { m_menuPresenter->GenerateCode(); }
    [[nodiscard]] bool SaveProjectAs(TProject*) override;
    void ShowProjectOptions(TProject* project) override {
        if (showOptions) {
            showOptions(project, 1);
        }
    }
    void ShowCpuOptions(TProject* project, TComp* cpu) override {
        if (showCpuOptions) {
            showCpuOptions(project, cpu);
        }
    }
    void UpdateCaption() override;
    void DefineLanguageSymbols() override;
    void RefreshEditCommands() override { m_presenter.RefreshEditCommands(); }
    void UpdateFreezeState() override;
    void PostCommand(TShellCommand command) override;
    // By the window list: the listed window that is active, and a listed window brought back.
    [[nodiscard]] std::string ActiveWindowName() const override;
    void BringWindowToFront(std::string_view name) override;
    [[nodiscard]] TScreenRect WorkArea() const override;
    [[nodiscard]] TScreenRect MainWindowRect() const override;
    [[nodiscard]] std::string ExecuteOpenDialog(const TFileDialogRequest& request) override;
    // "Update From Package": the packages chosen, one a line; empty when cancelled.
    [[nodiscard]] std::string ChooseUpdatePackages();
    [[nodiscard]] std::string ExecuteSaveDialog(const TFileDialogRequest& request) override;
    [[nodiscard]] bool BrowseForFolder(std::string_view purpose, bool newFolderButton,
                                       std::string& path, std::string_view title) override;
    [[nodiscard]] int GetBeanImageIndex(std::string_view folder,
                                        std::string_view iconName) override {
        return m_images.GetBeanImageIndex(folder, iconName);
    }
    [[nodiscard]] std::string GetBeanImageName(int index) const override {
        return m_images.GetBeanImageName(index);
    }
    void EndBusy() override { m_presenter.EndBusy(false); }
    void SetBusyFocus(std::function<bool()> focus) override {
        m_presenter.SetBusyFocus(std::move(focus));
    }
    [[nodiscard]] void* MainWindowHandle() const override;
    void ProjectOpened(TProject* project) override {
        if (onProjectOpened) {
            onProjectOpened(project);
        }
    }
    void RemoveProject(TProject* project) override {
        if (onRemoveProject) {
            onRemoveProject(project);
        }
    }
    // The application object's announcements of loaded and released projects.
    std::function<void(TProject*)> onProjectOpened;
    std::function<void(TProject*)> onRemoveProject;
    void ShowHelpTopic(std::string_view name) override;
    void BuildHelpPage(std::string_view file, std::string_view suffix) override;
    void ShowHelpPageAt(std::string_view page, std::string_view anchor) override;
    void BuildQuickHelpPage(std::string_view file, std::string_view kindWord,
                            std::string_view fallback) override;
    // The help pages, made on first use (the data roots are fixed by then).
    [[nodiscard]] THelpPages& HelpPages();

    // IUpdateRunShell
    [[nodiscard]] bool OverviewOpen() const override { return BeanManagerOpen(); }
    void Beep() override;
    // The system beep: the program's answer to a refused or corrected edit.
    static void SystemBeep();
    // The shell's and the update run's busy state are one.
    void BeginBusy(std::string_view caption) override { m_presenter.BeginBusy(caption); }
    void EndBusy(bool all) { m_presenter.EndBusy(all); }
    void HideWindows() override {}
    void ShowWindows() override {}
    // The progress window of the update run and the overview's gathering.
    void ShowProgress(std::string_view caption, std::string_view label, int maximum,
                      int stages) override;
    void SetProgressMax(int maximum) override;
    void ProgressStep(int position) override;
    void SetProgressStage(int stage) override;
    void CloseProgress() override;
    bool SetAskBeforeRenaming(bool ask) override;
    void RebuildProjectTree() override {}

    // The main window's creation and first activation (the event loop runs in between).
    void Create(std::vector<std::string> startProjects,
                std::vector<std::string> startUpdatePackages = {});
    void FirstActivation();
    // One idle step, as the idle timer runs it, and the timer's interval after it.
    void RunIdleStep();
    [[nodiscard]] int IdleIntervalMs() const;
    // Whether an idle step is to come; none while nothing happens.
    [[nodiscard]] bool IdleStepPending() const;
    // An event came: an idle step follows at the active pace, unless one is pending.
    void ArmIdleStep();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Swallows the application's tool tips while the hints are off.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IMainPanelView
    void SetWaitCaption(std::string_view caption) override;
    void ShowWaitWindow() override;
    void HideWaitWindow() override;
    void SetWaitCursor(bool on) override;
    void SetHintsEnabled(bool on) override;
    void SetWindowsEnabled(bool enabled) override;
    void FocusAfterBusy() override;
    void FocusMainWindowIfNoFocus() override;
    void LetPendingMessagesThrough() override;
    void CloseSplash(bool keepHint) override {
        if (onCloseSplash) {
            onCloseSplash(keepHint);
        }
    }
    void Terminate() override;
    [[nodiscard]] bool ModalWindowActive() const override;
    [[nodiscard]] bool ApplicationActive() const override;
    [[nodiscard]] bool OwnWindowFocused() const override;
    [[nodiscard]] bool GenerationWindowVisible() const override {
        return generationWindowShown && generationWindowShown();
    }
    [[nodiscard]] bool ScreenLargeEnough() const override;
    void ShowEditMenu(const TEditMenu& menu) override;
    void UpdateBuildCommands() override;
    void Post(std::function<void()> call) override;

    // IProjectFileView
    [[nodiscard]] std::string RunOpenDialog(const TFileDialogRun& run) override;
    [[nodiscard]] std::string RunSaveDialog(const TFileDialogRun& run) override;
    [[nodiscard]] std::string RunFolderDialog(std::string_view title, std::string_view directory,
                                              bool allowNewFolder) override;
    void ArrangeWindows() override;
    void SetCaption(std::string_view caption) override;
    void ShowProjectWindows() override;
    void ErrorWindowToFront() override;
    void ClearToolMessages() override;
    [[nodiscard]] std::string RunNewProjectDialog() override;
    [[nodiscard]] int RunNewItemDialog(const TNewItemContext& context, std::string& text) override;
    [[nodiscard]] bool RunProjectTemplateDialog(std::string& fileName, std::string& name,
                                                std::string& description) override;

    // IMainMenuView
    void SetEnabled(TMenuItem item, bool enabled) override;
    void SetChecked(TMenuItem item, bool checked) override;
    void SetCaption(TMenuItem item, std::string_view caption) override;
    void SetHint(TMenuItem item, std::string_view hint) override;
    void ShowWindowItems(const std::vector<std::string>& captions) override;
    void ShowToolItems(const std::vector<TToolMenuItem>& items) override;
    void ShowTemplatesPopup(std::string_view defaultHint,
                            const std::vector<TTemplateMenuItem>& items) override;
    std::string RunAboutDialog() override;
    std::optional<int> ChooseFromList(std::string_view title,
                                      const std::vector<std::string>& items) override;
    [[nodiscard]] std::vector<std::string> MenuCaptions() const override;
    void RevealMenu(int index) override;

    void BuildMenus();
    void BuildEditMenu(QMenu* edit);
    void BuildToolBar();
    // The least height that shows the palette's pages whole below the menu and the tool bar.
    [[nodiscard]] int PaletteFitHeight();
    QAction* AddItem(QMenu* menu, TMenuItem item, const char* caption, const char* shortcut);

    TImageList m_toolImageList{16};
    TImageList m_beanImageList{24};
    TBeanImages m_images;
    TListedWidget m_listed;
    TMainPanelPresenter m_presenter;
    IWaitWindow* m_waitWindow = nullptr;
    QTimer* m_idleTimer;
    QTabWidget* m_palette;
    TProjectFileCommands* m_files = nullptr;
    QMenu* m_fileMenu = nullptr;
    struct TFileActions {
        QAction* saveAs = nullptr;
        QAction* close = nullptr;
        QMenu* opened = nullptr;
        QMenu* recent = nullptr;
    } m_fileActions;
    std::vector<QWidget*> m_toolWindows;
    std::vector<const TArrangedWindow*> m_arrangedWindows;
    TDesktopOpener m_opener;
    // Before the help pages, which show through it, so that it goes after them.
    std::unique_ptr<TProgramHelpViewer> m_helpViewer;
    std::unique_ptr<THelpPages> m_helpPages;
    TNullMainMenuServices m_nullMenuServices;
    TNullBuildServices m_nullBuild;
    TNullFileWindowCommands m_nullFiles;
    std::unique_ptr<TMainMenuPresenter> m_menuPresenter;
    std::map<TMenuItem, QAction*> m_actions;
    std::map<TMenu, QMenu*> m_menus;
    // The items the Tools and Window menus add after their separators.
    std::vector<QAction*> m_toolItems;
    std::vector<QAction*> m_windowItems;
    QMenu* m_templatesPopup = nullptr;
    struct TEditActions {
        QAction* undo = nullptr;
        QAction* redo = nullptr;
        QAction* copy = nullptr;
        QAction* paste = nullptr;
        QAction* cut = nullptr;
        QAction* clear = nullptr;
    } m_edit;
    bool m_hintsOff = false;
    std::string m_waitCaption;
};

} // namespace ds
