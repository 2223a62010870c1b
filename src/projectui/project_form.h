#pragma once
// TProjectForm: the presenter of the project panel. It owns the project tree, binds it and the
// status line to a project, chooses the node menus and prepares their items for the focused node
// (captions, shortcuts, enabled and checked states), runs their commands, answers the main
// window's edit-command protocol and opens dropped project files. The main window, the inspector
// and the dialogs are reached through IProjectPanelHost; the widget adapts the rest.

#include "cpu/pdf_documentation.h"
#include "projectui/project_tree.h"

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TDocumentation;
class TPrjNode;
class TProjectStd;
class ICpuResources;

// The panel's menus; -1 stands for none.
enum class TPanelMenu : int {
    Prj = 0,
    CnfgFldr,
    Cnfg,
    Cpu,
    BeanFldr,
    Bean,
    Unsupported,
    Mthd,
    Evnt,
    ProgFldr,
    Prog,
    GenProg,
    ExternalProg,
    DocsFldr,
    Doc,
    KsslFldr,
    Fpga,
    Task,
    ViewMenu,
    EditMenu,
    HelpMenu,
};

// Every command of the panel's menus.
enum class TPanelCommand : int {
    None = 0,
    // project menu and tool-bar menus
    NewProject,
    OpenProject,
    SaveProject,
    SaveProjectAs,
    CopyProjectTo,
    SaveAllModified,
    ReloadProject,
    CloseProject,
    CloseProjects,
    AddBeans,
    ImportBeans,
    ExportBeans,
    Cut,
    Copy,
    Paste,
    Help,
    HelpOnPanel,
    EnabledItemsOnly,
    SelectConfiguration,
    // shared by the folder menus
    Expand,
    ExpandAll,
    CollapseAll,
    // configurations
    AddConfiguration,
    EditConfigurations,
    DeleteAllConfigurations,
    ConfigurationInspector,
    SelectActiveConfiguration,
    DeleteConfiguration,
    RenameConfiguration,
    // CPU beans
    CpuInspector,
    SelectTargetCpu,
    RenameCpu,
    PeripheralNames,
    ApplicationOptions,
    ViewPackage,
    ViewBlockDiagram,
    ViewCpuStructure,
    ViewMemoryMap,
    SearchPdf,
    ViewSource,
    ViewEventsCode,
    ViewMainModule,
    ViewLinkerFile,
    ViewMakefile,
    ViewMapFile,
    ViewMethodList,
    RestoreTemplateSettings,
    SaveAsTemplate,
    RemoveCpu,
    // bean folders and beans
    ChangeFolderName,
    DeleteFolder,
    DeleteFolderNow,
    DeleteAllBeans,
    AddSubfolder,
    BeanInspector,
    BeanEnabled,
    CodeGeneration,
    RenameBean,
    DisconnectBean,
    RemoveBean,
    RemoveBeanNow,
    GenAlwaysWrite,
    GenPreserveChanges,
    GenDontWrite,
    CompareModule,
    CompareHeader,
    RemoveUnsupported,
    // methods and events
    ToggleItem,
    ViewItemSource,
    EditEventCode,
    ViewEventCode,
    // modules
    AddUserModule,
    NewUserModule,
    DeleteAllUserModules,
    EditSource,
    ModuleEnabled,
    ModuleInspector,
    ModuleInspector2,
    ViewUserModule,
    RemoveUserModule,
    ViewGeneratedModule,
    ViewExternalModule,
    // KSSL
    KsslEnabled,
    // documentation
    AddDocumentation,
    NewTextDocumentation,
    NewHtmlDocumentation,
    DeleteAllDocumentation,
    ViewDocumentation,
    EditDocumentation,
    OpenDocumentExternally,
    RemoveDocumentation,
};

struct TPanelMenuItem {
    TPanelCommand command = TPanelCommand::None;
    std::string caption;
    std::string shortcut;
    bool enabled = true;
    bool checked = false;
    bool isDefault = false;
    bool hidden = false;
    // A module file kind or configuration index of a submenu item.
    int tag = 0;
    std::vector<TPanelMenuItem> items;
};

// The panel's view: the status line and the tree's text colour.
class IProjectFormView {
public:
    virtual ~IProjectFormView();
    virtual void ShowStatus(std::string_view saved, std::string_view code,
                            std::string_view debugger) = 0;
    virtual void SetTreeGrey(bool grey) = 0;
    // Shows a node menu at the screen point (the target CPU window's request).
    virtual void ShowMenuAt(TPanelMenu menu, int x, int y) = 0;
};

// What the panel asks of the main window, the inspector, the debugger and the dialogs. Each call
// has a default that does nothing (false or 0 where an answer is due), so the panel works
// before those windows exist and in tests.
class IProjectPanelHost {
public:
    virtual ~IProjectPanelHost();
    // The main window's commands on projects.
    virtual void RunShellCommand(TPanelCommand command) { (void)command; }
    virtual void OpenProjectFile(std::string_view fileName) { (void)fileName; }
    virtual void ReloadProject(TProjectStd& project) { (void)project; }
    virtual void ImportProject() {}
    virtual void ShowBeanSelectorModal() {}
    virtual void ShowHelpTopic(std::string_view topic) { (void)topic; }
    // The debugger's state 0 ("No init") to 6 ("Tracing").
    [[nodiscard]] virtual int DebugState() const { return 0; }
    // The save dialog of the export; empty when cancelled. The program's window answers them.
    [[nodiscard]] virtual std::string AskExportFile() const = 0;
    virtual void SaveLines(const TLines& lines, std::string_view fileName) = 0;
    // The peripheral names dialog for the CPU; the modal result (1 OK).
    [[nodiscard]] virtual int RunPeripheralNamesDialog(TComp& cpu) {
        (void)cpu;
        return 2;
    }
    // Shows the lines of the package member beside the file on disk, modally.
    virtual void ShowComparison(const TLines& previous, std::string_view currentFile) {
        (void)previous;
        (void)currentFile;
    }
    // Opens a file in the editor as a document of its own.
    virtual void OpenDocument(std::string_view fileName) { (void)fileName; }
    virtual void EditConfigurations(TProjectStd& project) { (void)project; }
    // The beans palette editor on the active palette page with the new template preselected.
    virtual void EditBeansPalette(std::string_view templateFile) { (void)templateFile; }
    virtual void EditApplicationOptions(TComp& cpu) { (void)cpu; }
    // A help page of the data roots (without ".html") opened at the link.
    virtual void ShowHelpPage(std::string_view page, std::string_view link) {
        (void)page;
        (void)link;
    }
    // A document handed to the program the desktop associates with it (never run).
    virtual void OpenDocumentExternally(std::string_view fileName) { (void)fileName; }
    // A file opened in the source editor for editing.
    virtual void EditFile(std::string_view fileName) { (void)fileName; }
};

class TNullProjectPanelHost final : public IProjectPanelHost {
public:
    [[nodiscard]] std::string AskExportFile() const override { return {}; }
    void SaveLines(const TLines&, std::string_view) override {}
};

// The last generation's package of bean modules and the member and file of a bean module:
// all in the drivers folder of the last generation, where generation keeps them.
struct TPreviousModule {
    std::string package;
    std::string member;
    std::string currentFile;
};
[[nodiscard]] TPreviousModule PreviousModuleFiles(const TKS_Sts& status, std::string_view module,
                                                  std::string_view extension);

// Applies what the peripheral names dialog did to the CPU's devices: oldNames and hints as they
// were before it ran. OK renames the peripherals in the beans (asking per name for the target
// CPU); Cancel, and a changed number of devices, give the devices their names and hints back.
void ApplyPeripheralNames(TProjectStd& project, TComp& cpu, ICpuResources& model,
                          const std::vector<std::string>& oldNames,
                          const std::vector<std::string>& hints, int modalResult);

// Whether a document is meant for an external program: its extension "xml", and for viewing
// also "html" or "htm" (letter case ignored); false without a document.
[[nodiscard]] bool IsExternalDocument(std::string_view documentName, bool forViewing);
// The same for a documentation node, which is also external when its flag says so; false for
// nullptr.
[[nodiscard]] bool IsExternalDocument(const TDocumentation* document, bool forViewing);
// The file of a documentation node's name: its folder part resolved against the documentation
// directory of the record (the project directory when that is empty), then its file part.
[[nodiscard]] std::string DocumentationFile(const TKS_Sts& status, std::string_view name);

// What the panel's help command shows for the focused row.
struct TPanelHelpTarget {
    enum class TKind { Topic, Page, BeanHelp, Nothing };
    TKind kind = TKind::Topic;
    std::string name;    // topic or page
    std::string link;    // page link text
    std::string section; // bean help section ("Properties", "Methods", "Events" or empty)
};
// The row as the help command sees it.
struct TPanelHelpRow {
    bool exists = false;
    int kind = 0;        // TreeNodeKind of the row's node
    int folderGroup = 0; // for folders (kind 0)
    std::string text;    // the row's text
    std::string parentText;
    bool hasTargetCpu = false;
    std::string family;    // F: the target CPU's family
    std::string subFamily; // S
};
// pageExists: a page (relative, without ".html") exists among the data roots.
[[nodiscard]] TPanelHelpTarget
PanelHelpFor(const TPanelHelpRow& row, const std::function<bool(const std::string&)>& pageExists);

class TProjectForm {
public:
    TProjectForm();
    ~TProjectForm();
    TProjectForm(const TProjectForm&) = delete;
    TProjectForm& operator=(const TProjectForm&) = delete;

    void SetView(IProjectFormView* view);
    void SetHost(IProjectPanelHost* host);
    // The project menu's "Close Projects ..." is shown: the multi-project panel serves it.
    void ShowCloseProjectsItem() { m_closeProjectsShown = true; }
    [[nodiscard]] TProjectTree& Tree() { return m_tree; }
    [[nodiscard]] const TProjectTree& Tree() const { return m_tree; }

    void SetProject(TProjectStd* project);
    [[nodiscard]] TProjectStd* Project() const { return m_tree.Project(); }
    // The tree's state in the panel's desktop section.
    void LoadTreeState(TLinesView lines, int& cursor) { m_tree.LoadState(lines, cursor); }
    void SaveTreeState(TLines& lines) { m_tree.SaveState(lines); }
    void UpdateStatusLine();
    // The menu of the node (TPanelMenu), -1 for none; the project menu with the no-item flag.
    [[nodiscard]] int PopupForNode(TPrjNode* node, bool noItem) const;

    // The menu's items prepared for the focused node, as its open handler leaves them.
    [[nodiscard]] std::vector<TPanelMenuItem> BuildMenu(TPanelMenu menu) const;
    // Runs a command for the focused node; tag: the chosen submenu item's tag. A failing
    // command shows its message.
    void Run(TPanelCommand command, int tag = 0);
    // The menu's default item, run as a double click does when it is enabled; false when the
    // menu has none enabled.
    bool RunDefault(TPanelMenu menu);
    // The enabled item of the focused node's menu bound to the shortcut, run as a key does;
    // nothing when the node has no menu or the item is off.
    // False when the menu has no item bound to the shortcut.
    bool RunShortcut(std::string_view shortcut, bool run);

    // The edit-command state for the main window's Edit menu (WM_USER+410).
    [[nodiscard]] std::uint8_t EditCommandState() const;
    // The check after an accepted rename (WM_USER+401).
    void HandleProjectCheck(bool terminating);
    void SelectionRequest(TPrjNode& node, int x, int request, int y);
    // A dropped file: opened when it exists and is a ".ks" file (any case).
    void FileDropped(std::string_view fileName);
    // Activation applies a target CPU change the project deferred (while it was loading).
    void Activated();
    // Deactivation cancels a rename in place.
    void Deactivated();
    [[nodiscard]] bool SelectionHasComponents() const;

    // The tracking size limits for a screen height.
    struct TSizeLimits {
        int minWidth;
        int minHeight;
        int maxWidth;
        int maxHeight;
    };
    [[nodiscard]] static TSizeLimits SizeLimits(int screenHeight);

private:
    [[nodiscard]] IProjectPanelHost& Host() const { return *m_host; }
    [[nodiscard]] bool Frozen() const;
    void RunCommand(TPanelCommand command, int tag);
    void ExpandFocused(TPanelCommand command);
    void DeleteAllConfigurations();
    void PeripheralNames();
    void CompareWithPrevious(int fileKind);
    void DeleteAllUserModules();
    void ExportBeans();
    void SaveAsTemplate(TComp* component);
    void AddFolderItems(std::vector<TPanelMenuItem>& items) const;
    [[nodiscard]] std::vector<TPanelMenuItem> CpuMenu() const;
    [[nodiscard]] std::vector<TPanelMenuItem> BeanMenu() const;
    [[nodiscard]] std::vector<TPanelMenuItem> ConfigurationMenus(TPanelMenu menu) const;
    [[nodiscard]] std::vector<TPanelMenuItem> ModuleMenus(TPanelMenu menu) const;
    [[nodiscard]] std::vector<TPanelMenuItem> RowMenus(TPanelMenu menu) const;
    [[nodiscard]] std::vector<TPanelMenuItem> ToolMenus(TPanelMenu menu) const;
    [[nodiscard]] std::vector<TPanelMenuItem> DocumentationMenus(TPanelMenu menu) const;
    [[nodiscard]] TDocumentation* FocusedDocument() const;
    void RunDocumentationCommand(TPanelCommand command);
    void DeleteAllDocumentation();
    void ViewOrEditDocument(TDocumentation& document, bool edit);
    // Asks before a file outside the project and documentation folders is opened or created.
    [[nodiscard]] bool MayTouchDocument(const std::string& file) const;
    // False, with nothing written, when the template's run failed.
    [[nodiscard]] bool CreateDocFromTemplate(std::string_view extension, const std::string& file);
    void ShowPanelHelp();

    TProjectTree m_tree;
    class TNullView;
    std::unique_ptr<IProjectFormView> m_nullView;
    IProjectFormView* m_view;
    TNullProjectPanelHost m_nullHost;
    IProjectPanelHost* m_host = &m_nullHost;
    bool m_closeProjectsShown = false;
};

} // namespace ds
