#pragma once
// The main menu's logic without widgets: which items are enabled, checked and captioned when a
// menu opens, and what each command does or refuses. The main window shows it (a QAction per
// item); the model and the windows of other parts are reached through IMainMenuServices, the
// project file and window commands through IFileWindowCommands.

#include "shell/build_commands.h"
#include "shell/i_help_commands.h"

#include "cpu/pdf_documentation.h"
#include "project/i_debugger.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

enum class TMenu { File, Edit, View, Code, Tools, Debug, Options, Window, Help, Developer };

// Every item whose state or command this presenter decides.
enum class TMenuItem {
    // File (project file commands) and Window (desktop and window list)
    NewDocument,
    NewProject,
    OpenProject,
    OpenReferenceProject,
    SaveProject,
    SaveProjectAs,
    SaveAsTemplate,
    CloseProject,
    Exit,
    NextWindow,
    PreviousWindow,
    CloseAllWindows,
    ArrangeAll,
    SaveUserLayout,
    RestoreUserLayout,
    WindowList,
    SaveDesktop,
    // Edit
    EditEventCode,
    ClearProject,
    // View
    ProjectPanel,
    Inspector,
    BeanSelector,
    FileEditor,
    TargetCpuPackage,
    TargetCpuBlockDiagram,
    ErrorWindow,
    CpuStructure,
    PeripheralInit,
    PeripheralsUsage,
    ResourceMeter,
    MemoryMap,
    BeansOverview,
    CpuTypesOverview,
    CpuParametersOverview,
    ViewAllSources,
    ViewEventCode,
    ViewListOfMethods,
    ViewMapFile,
    ViewSignalList,
    // Code generation
    GenerateCode,
    UndoGeneration,
    FreezeCode,
    // Tools
    Compile,
    Make,
    Build,
    Clean,
    // Debug
    Run,
    GoToCursor,
    Stop,
    Reset,
    StepInto,
    StepOver,
    StepIntoAsm,
    StepOverAsm,
    ToggleBreak,
    AddWatch,
    EvaluateModify,
    ViewDisassembler,
    ViewBreakpoints,
    ViewWatches,
    ViewBrowser,
    ViewMemoryDump,
    DebugMemoryMap,
    ViewRegisters,
    ViewIntVectors,
    ReloadCode,
    VerifyCode,
    StartEndDebug,
    // Options
    EnvironmentOptions,
    ApplicationOptions,
    BuildOptions,
    PaletteEditor,
    ToolsSetup,
    HelpMenuSetup,
    UpdateFromPackage,
    PrinterSetup,
    // Help
    HelpIndex,
    HelpConcepts,
    HelpBenefits,
    HelpUserInterface,
    HelpTutorial,
    HelpQuickStart,
    HelpBeans,
    PdfSearch,
    HomePage,
    WebUpdate,
    OnlineSupport,
    About,
    // Developer
    TargetCpuSubmenu,
    TestAllProjects,
    // Tool bar
    GenerateButton,
    MakeButton,
    CheckButton,
};

// What the enabled states depend on, read once when a menu opens.
struct TMenuFacts {
    bool frozen = false;
    bool codeOutOfDate = false;
    bool hasCpuBean = false;
    bool hasCpuComponent = false;
    bool cpuHasBlockDiagram = false;
    bool cpuHasBuildOptions = false;
    bool projectLoadingOrExpanding = false;
    bool codeGenerated = false;
    bool generatedCpuFileExists = false;
    bool signalListExists = false;
    bool canUndoGeneration = false;
    bool memoryMapWindowExists = false;
    bool userLayoutExists = false;
    bool webUpdateKnown = false;
    bool hasPdfDocumentation = false;
    bool debuggerSelected = false;
    // The last make of the project succeeded (the debugger loads what it made).
    bool built = false;
    int debugState = DebugStateNone;
    // The editor is the active tool window and reports a debuggable position.
    bool editorActive = false;
};

// The desktop options the commands read.
struct TMenuOptions {
    bool autosaveBeforeTool = false;
    bool selectTemplate = false;
    bool autoConnectDevice = false;
};

struct TErrorCounts {
    int errors = 0;
    int warnings = 0;
    int hints = 0;
};

// A bean template as the templates popup lists it.
struct TBeanTemplate {
    std::string name;
    std::string description;
};

// An item of the templates popup: its caption and the hint naming the bean or template it adds;
// a caption "-" is a separator.
struct TTemplateMenuItem {
    std::string caption;
    std::string hint;

    friend bool operator==(const TTemplateMenuItem&, const TTemplateMenuItem&) = default;
};

// What the manual search window receives.

// Results of the environment and project options dialog.
constexpr int OptionsDialogOk = 1;
constexpr int OptionsDialogGenerate = 8;

// The project file and window commands (their own presenter implements it).
class IFileWindowCommands {
public:
    virtual ~IFileWindowCommands();
    virtual void Run(TMenuItem item) = 0;
    // The registered windows by index, and activating one.
    [[nodiscard]] virtual std::vector<std::string> WindowNames() const = 0;
    virtual void ActivateWindow(int index) = 0;
};

// The model and the windows of other parts behind the menu commands.
class IMainMenuServices {
public:
    virtual ~IMainMenuServices();
    [[nodiscard]] virtual TMenuFacts Facts() const = 0;
    [[nodiscard]] virtual TMenuOptions Options() const = 0;
    [[nodiscard]] virtual int BusyLevel() const = 0;
    // The commands that only show a window, page or dialog and decide nothing here.
    virtual void Show(TMenuItem item, bool extended) = 0;
    // --- generation ------------------------------------------------------------------------------
    [[nodiscard]] virtual bool SaveModifiedEditorFiles(std::string_view reason,
                                                       bool withoutAsking) = 0;
    [[nodiscard]] virtual bool PrepareGeneration() = 0;
    virtual void GenerateCode() = 0;
    virtual void ReloadEditorFiles() = 0;
    virtual void RefreshEditCommands() = 0;
    virtual void UndoGeneration() = 0;
    virtual void SetFrozen(bool frozen) = 0;
    // The check mark, the inspector tabs, the Generate button and the bean selector.
    virtual void UpdateFreezeState() = 0;
    // Marks the project modified without undo text and calls its change callback.
    virtual void MarkModified() = 0;
    // --- Check! and Clear Project ----------------------------------------------------------------
    virtual void DeleteNonToolMessages() = 0;
    [[nodiscard]] virtual TErrorCounts CountMessages() const = 0;
    virtual void RecheckAll() = 0;
    virtual void ProcessPendingRequests() = 0;
    [[nodiscard]] virtual int BeanCount() const = 0;
    virtual void EmptyProject() = 0;
    virtual void ShowWindowsAfterClear() = 0;
    virtual void ProjectChanged(std::string_view undoText) = 0;
    // --- debugger --------------------------------------------------------------------------------
    // 0 on success for each.
    virtual int StartDebug() = 0;
    virtual int DoneDebug() = 0;
    virtual int DownloadAndVerify() = 0;
    virtual int DebugReset() = 0;
    // Run, Stop, the steps, Verify Code and the editor's run to cursor and breakpoint toggle.
    virtual void DebugCommand(TMenuItem item) = 0;
    // --- options ---------------------------------------------------------------------------------
    // The environment and project options dialog on its first or its project page; its result.
    virtual int RunOptionsDialog(bool projectPage) = 0;
    virtual void SyncEventModules() = 0;
    virtual void RebuildToolsMenu() = 0;
    // --- beans palette ---------------------------------------------------------------------------
    virtual void ListTemplates(std::string_view bean, std::vector<TBeanTemplate>& first,
                               std::vector<TBeanTemplate>& second) = 0;
    // Adds the bean or template; true when a bean other than a CPU bean resulted.
    virtual bool AddBean(std::string_view name, bool autoConnect) = 0;
    virtual void ChooseMissingSharedBeans() = 0;
    // --- PDF manual search -----------------------------------------------------------------------
    // The CPU bean's PDF manuals (relative names) for a peripheral (empty: the CPU's own).
    [[nodiscard]] virtual std::vector<std::string> PdfManuals(std::string_view peripheral) = 0;
    [[nodiscard]] virtual std::string CpuName() const = 0;
    // The CPU model's peripherals the search offers, with their own first manuals.
    [[nodiscard]] virtual std::vector<TPdfPeripheral> PdfPeripheralCandidates() = 0;
    [[nodiscard]] virtual bool DataFileExists(std::string_view relative) = 0;
    // The lines of a file of the installation (nothing when it does not exist).
    [[nodiscard]] virtual std::optional<std::vector<std::string>>
    ReadInstallFile(std::string_view relative) = 0;
    virtual void OpenManualSearch(const TManualSearch& search) = 0;
    virtual void Beep() = 0;
};

// What the presenter asks of the menus on the screen.
class IMainMenuView {
public:
    virtual ~IMainMenuView();
    virtual void SetEnabled(TMenuItem item, bool enabled) = 0;
    virtual void SetChecked(TMenuItem item, bool checked) = 0;
    virtual void SetCaption(TMenuItem item, std::string_view caption) = 0;
    // The item's hint; empty for none.
    virtual void SetHint(TMenuItem item, std::string_view hint) = 0;
    // The window items of the Window menu, their index the window's.
    virtual void ShowWindowItems(const std::vector<std::string>& captions) = 0;
    // The tool items after the Tools menu's separator.
    virtual void ShowToolItems(const std::vector<TToolMenuItem>& items) = 0;
    // Rebuilds the templates popup after its first item ("Default", hint given) and opens it.
    virtual void ShowTemplatesPopup(std::string_view defaultHint,
                                    const std::vector<TTemplateMenuItem>& items) = 0;
    // The About box, modal; the text of its code field.
    virtual std::string RunAboutDialog() = 0;
    // A list dialog with the title; the chosen index, nothing when none was chosen.
    virtual std::optional<int> ChooseFromList(std::string_view title,
                                              const std::vector<std::string>& items) = 0;
    // The top-level menus' captions in order, and revealing one.
    [[nodiscard]] virtual std::vector<std::string> MenuCaptions() const = 0;
    virtual void RevealMenu(int index) = 0;
};

// The developer menu's caption, which the About box's code field must match.
inline constexpr std::string_view DeveloperMenuCaption = "Developer";

// Start Debug's hint while it is grey: what the user must do first.
[[nodiscard]] std::string_view StartDebugHint(const TMenuFacts& facts);

// The Window menu's captions for the registered windows.
[[nodiscard]] std::vector<std::string> WindowItemCaptions(const std::vector<std::string>& names);
// The message of Check! for the entries it added.
[[nodiscard]] std::string CheckResultText(const TErrorCounts& added);
// The chapter patterns of the manual search: the ".rge" file's lines when there is one and it is
// not empty ("&#" + two digits + ";" stands for that character), else the default for the CPU.
[[nodiscard]] std::string PdfChapterPattern(const std::optional<std::vector<std::string>>& rge,
                                            std::string_view cpuName);
// The peripherals offered with their manuals and chapters; requested loses its "_" part when it
// names a dropped group.
[[nodiscard]] std::vector<TManualPeripheral>
PdfPeripherals(const std::vector<TPdfPeripheral>& candidates, std::string& requested,
               const std::function<bool(std::string_view)>& manualExists,
               std::string_view defaultManual);

// The templates popup's items for the two template lists.
[[nodiscard]] std::vector<TTemplateMenuItem>
TemplateMenuItems(const std::vector<TBeanTemplate>& first,
                  const std::vector<TBeanTemplate>& second);

class TMainMenuPresenter final {
public:
    TMainMenuPresenter(IMainMenuView& view, IMainMenuServices& services, IBuildServices& build,
                       IFileWindowCommands& files);
    TMainMenuPresenter(const TMainMenuPresenter&) = delete;
    TMainMenuPresenter& operator=(const TMainMenuPresenter&) = delete;

    [[nodiscard]] TBuildCommands& Build() { return m_build; }
    // A top-level menu opens: its items' states, unless busy (they keep their last ones).
    void MenuOpening(TMenu menu);
    // An item was chosen; extended: the modifier that asks for an extended mode was held.
    void Choose(TMenuItem item, bool extended = false);
    // A tool item of the Tools menu, by its caption; a window item of the Window menu.
    void ChooseTool(std::string_view caption) { m_build.RunToolItem(caption); }
    void ChooseWindow(int index) { m_files.ActivateWindow(index); }
    // Tools menu items after start-up and Tools Setup.
    void RebuildToolsMenu();
    // The code's freeze display changed: the check mark and the Generate button.
    void UpdateFreezeDisplay(bool frozen);

    // Generate Code; fromAutoTest lets it run inside the test's busy state.
    void GenerateCode(bool fromAutoTest = false);
    void ToggleFreeze();
    void Check();
    void ClearProject();
    // A palette button or palette menu item (its caption); a templates popup item (its hint).
    void PaletteBean(std::string_view caption);
    void TemplateItem(std::string_view hint);
    void About();
    // The PDF search for the CPU bean, and a peripheral when one is named.
    void SearchPdfDocumentation(std::string peripheral = {});

private:
    void UpdateView(const TMenuFacts& facts);
    void UpdateCode(const TMenuFacts& facts);
    void UpdateTools();
    void UpdateDebug(const TMenuFacts& facts);
    void UpdateOptions(const TMenuFacts& facts);
    void UpdateWindow(const TMenuFacts& facts);
    void UpdateHelp(const TMenuFacts& facts);
    void RunDebugCommand(TMenuItem item);
    void ReloadCode();
    void StartEndDebug();
    void Options(bool projectPage);
    [[nodiscard]] bool Busy() const { return m_services.BusyLevel() > 0; }

    IMainMenuView& m_view;
    IMainMenuServices& m_services;
    IFileWindowCommands& m_files;
    TBuildCommands m_build;
};

} // namespace ds
