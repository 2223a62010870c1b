#pragma once
// The bean selector without its widgets: the catalogue (installed beans, CPUs and templates) as a
// tree of plain rows in four display modes, the on-chip peripherals of the CPUs, the filters,
// the expansion memory, the keyboard search and the commands that add beans to the project,
// delete templates and rescan the catalogue. The window owns one presenter; the project panel's
// modal "Add Bean(s) ..." runs a second one.

#include "foundation/ascii.h"
#include "foundation/form_placement.h"
#include "foundation/rect.h"
#include "foundation/sectioned_text.h"
#include "foundation/user_colors.h"
#include "project/alloc_entry.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TSavedCompDescr;

// The node kinds, valued as the tags the window has always given them.
enum class TSelectorNodeKind : int {
    Other = 0, // "All Chips" and the placeholder
    Bean = 3050,
    Cpu = 3136,
    CategoryFolder = 51838,
    KeywordFolder = 52861,
    Peripheral = 20046,
    PeripheralMode = 20190,
    KsslFolder = 20049,
    KsslMethod = 2752,
};

enum class TSelectorMode : int { Categories = 0, OnChip = 1, Alphabet = 2, Keywords = 3 };

// Images of the device image list the selector uses.
constexpr int SelectorFolderImage = 24;
constexpr int SelectorPrphUsedImage = 32;
constexpr int SelectorPrphFullImage = 33;
constexpr int SelectorMethodImage = 3;
// Text colour of template rows (lowest byte red): navy by default, the user's own colour
// "Bean Selector - Template (text)" otherwise.
constexpr TColorValue DefaultSelectorTemplateColour = 0x800000;
constexpr std::string_view SelectorTemplateColourName = "Bean Selector - Template (text)";
// The program's template colour, registered with UserColors() the first time it is asked for
// (the program asks at start, before the settings are read).
[[nodiscard]] TColorValue& SelectorTemplateColour();

constexpr std::string_view SelectorPlaceholderText = "#> Loading, please wait ...";
constexpr std::string_view SelectedCpuSuffix = " (selected target CPU)";
constexpr std::string_view AllChipsText = "All Chips";

// One row of the tree; the presenter owns the rows, the view shows them.
struct TSelectorNode {
    TSelectorNodeKind kind = TSelectorNodeKind::Other;
    std::string text;
    int image = -1;
    bool imageEnabled = true;
    std::string hint;
    bool isTemplate = false; // drawn in SelectorTemplateColour()
    bool expanded = false;
    TSelectorNode* parent = nullptr;
    std::vector<std::unique_ptr<TSelectorNode>> children;

    [[nodiscard]] bool IsFolder() const {
        return image == SelectorFolderImage || image == SelectorPrphUsedImage ||
               image == SelectorPrphFullImage;
    }
    [[nodiscard]] int Depth() const;
    [[nodiscard]] int IndexInParent() const;
    // The row that stands in for a CPU's peripherals until the CPU is first opened: no bean.
    [[nodiscard]] bool IsPlaceholder() const {
        return children.empty() && text == SelectorPlaceholderText;
    }
};

// The context menu a node gets.
enum class TSelectorMenu { None, Folder, Bean, CpuFolder, PrphFolder, ProjectTree };

// What the presenter asks of the screen.
class IBeanSelectorView {
public:
    virtual ~IBeanSelectorView();
    // The whole tree changed (rows were added or deleted).
    virtual void ShowTree() = 0;
    virtual void ShowFocus(const TSelectorNode* node) = 0;
    virtual void SetAddEnabled(bool enabled) = 0;
    virtual void SetStatusText(std::string_view text) = 0;
    // The "Filter:" and "all/CPU" panels: hidden in the On-Chip mode, the toggle's state.
    virtual void SetFilterPanels(bool shown, bool filterOn) = 0;
    // Runs the presenter's RunPendingRefresh once the current event is done.
    virtual void ScheduleRefresh() = 0;
    // The quick-help pane shows the page file; the pane keeps its page when none results.
    virtual void ShowQuickHelp(std::string_view file) { (void)file; }
    // The tree's text in grey (the generated code is frozen) or in the window text colour.
    virtual void SetTreeGrey(bool grey) { (void)grey; }
};

// The peripheral commands of the peripheral folders' menu.
enum class TPrphCommand {
    ShowStructure,
    Rename,
    ShowUsage,
    ShowInitialization,
    SearchPdf,
    BlockDiagram,
};

// What the peripheral menu shows for the focused row: the six items are shown only under the
// target CPU's row; each is enabled as the CPU views answer for the device.
struct TPrphMenuState {
    bool shown = false;
    std::string device;
    std::string peripheral;
    std::array<bool, 6> enabled{};
};

// The entries of a CPU's allocation list for one device: bean, comma-separated modes and
// allocation.
using TSelectorDeviceBeans = std::vector<TAllocEntry>;

// What the presenter asks of the project, the target CPU and the shell.
class IBeanSelectorHost {
public:
    virtual ~IBeanSelectorHost();
    // The target CPU's type name and family; empty without a target CPU.
    [[nodiscard]] virtual std::string TargetCpuName() const = 0;
    [[nodiscard]] virtual std::string TargetCpuFamily() const = 0;
    [[nodiscard]] virtual bool Frozen() const = 0;
    // A target-CPU change deferred while the project loads.
    [[nodiscard]] virtual bool TargetCpuChangePending() const { return false; }
    [[nodiscard]] virtual bool AutoConnectBean() const = 0;
    [[nodiscard]] virtual bool PreferTemplatesToBeans() const = 0;
    // Adds a bean of the type (or template) to the current project, assigning the peripheral;
    // throws with the text the user reads.
    virtual void AddBean(std::string_view typeName, std::string_view peripheral,
                         bool autoConnect) = 0;
    [[nodiscard]] virtual int BeanImageIndex(std::string_view folder, std::string_view icon) = 0;
    // Removes "Templts\<name>" of the user data root; false when there is no such file.
    virtual bool RemoveUserTemplateFile(std::string_view fileName) = 0;
    virtual void RescanTemplates() = 0;
    virtual void ScanInstalledBeans() = 0;
    virtual void BeginBusy(std::string_view caption) = 0;
    virtual void EndBusy() = 0;
    virtual void WarningBeep() = 0;
    virtual void ShowHelpTopic(std::string_view topic) = 0;
    // The quick-help page of a bean or CPU ("Beans\" or "CPUs\"), of its template when one is
    // named: the file to show, empty when there is none.
    [[nodiscard]] virtual std::string BeanHelpPage(std::string_view folder, std::string_view type,
                                                   std::string_view templateName) = 0;
    // Shows the full help page of a bean or CPU (of its template when one is named); false when
    // there is none.
    virtual bool ShowBeanHelp(std::string_view folder, std::string_view type,
                              std::string_view templateName) = 0;
    // A help page of a title and a text (HTML), with an extra line when not empty, written
    // as the page file names it; the file to show, empty when there is none.
    [[nodiscard]] virtual std::string BuildQuickHelpPage(std::string_view title,
                                                         std::string_view text,
                                                         std::string_view pageFile,
                                                         std::string_view extraLine) = 0;
    [[nodiscard]] virtual std::int64_t NowMs() const = 0;
    // The target CPU's row stands for the CPU bean of the project: the project tree focuses
    // the CPU bean's row and shows its menu for that row at the screen point; false when there
    // is no project tree.
    virtual bool ShowTargetCpuMenu(int x, int y) = 0;
    // The default item of that menu, run as the project tree's double click runs it; false when
    // there is no project tree or the item is disabled.
    virtual bool RunTargetCpuDefault() = 0;
    // The item of that menu bound to the shortcut ("F12", "Ctrl+E"), run under its enable rule
    // when run is set; false when the menu has no such item or there is no project tree.
    virtual bool RunTargetCpuShortcut(std::string_view shortcut, bool run) = 0;

    // --- allocation data of a CPU (any installed CPU) ---------------------------------------
    [[nodiscard]] virtual std::optional<std::vector<std::string>>
    DeviceTable(std::string_view cpu) const = 0;
    [[nodiscard]] virtual TSelectorDeviceBeans DeviceBeans(std::string_view cpu,
                                                           std::string_view device) const = 0;
    [[nodiscard]] virtual std::optional<TLines> KsslConfig(std::string_view family,
                                                           std::string_view cpu) const = 0;
    // --- the target CPU only ------------------------------------------------------------------
    [[nodiscard]] virtual std::vector<std::pair<std::string, std::vector<std::string>>>
    TimerGroups() const = 0;
    [[nodiscard]] virtual std::string ResolveDeviceName(std::string_view device) const = 0;
    [[nodiscard]] virtual std::string DeviceHint(std::string_view device) const = 0;
    // The device's feature names ("ISPIN", "PORT", ...).
    [[nodiscard]] virtual std::set<std::string> DeviceFeatures(std::string_view device) const = 0;
    // No bean owns the device and it is not taken otherwise.
    [[nodiscard]] virtual bool IsDeviceFree(std::string_view device) const = 0;
    [[nodiscard]] virtual bool HasFreeDeviceInEachGroup(std::string_view allocation) const = 0;
    [[nodiscard]] virtual bool IsDevice(std::string_view name) const = 0;
    // --- the CPU views' peripheral commands; without them every command is disabled -----
    [[nodiscard]] virtual bool PeripheralCommandEnabled(TPrphCommand command,
                                                        std::string_view device,
                                                        std::string_view peripheral) const {
        (void)command;
        (void)device;
        (void)peripheral;
        return false;
    }
    virtual void RunPeripheralCommand(TPrphCommand command, std::string_view device,
                                      std::string_view peripheral) {
        (void)command;
        (void)device;
        (void)peripheral;
    }
};

// The kind prefix of a target-CPU peripheral by its features ("Timer: ", ...); empty for none.
[[nodiscard]] std::string PeripheralKindPrefix(const std::set<std::string>& features);
// The text less a trailing " [...]" part (one that starts after the first character).
[[nodiscard]] std::string CutTemplateSuffix(std::string_view text);

class TBeanSelectorPresenter final : private IUserColorListener {
public:
    // The tool window (modal false) registers for catalogue changes as "BeanSelector" and
    // clears that registration when destroyed; the modal instance registers nothing, so the
    // tool window's registration is never left calling a freed window.
    TBeanSelectorPresenter(IBeanSelectorView& view, IBeanSelectorHost& host, bool modal);
    ~TBeanSelectorPresenter() override;
    TBeanSelectorPresenter(const TBeanSelectorPresenter&) = delete;
    TBeanSelectorPresenter& operator=(const TBeanSelectorPresenter&) = delete;

    [[nodiscard]] bool IsModal() const { return m_modal; }
    // Top-level rows live under the root, which itself is not shown.
    [[nodiscard]] const TSelectorNode& Root() const { return m_root; }
    [[nodiscard]] TSelectorNode* Focused() const { return m_focused; }
    [[nodiscard]] TSelectorMode Mode() const { return m_mode; }
    // The tabs shown: four, or two (Categories, On-Chip) without keywords.
    [[nodiscard]] int TabCount() const;
    // False (nothing changes) while a keyboard search blocks tab changes.
    bool SetMode(TSelectorMode mode);

    void RebuildTree();
    // false takes one lock level, true releases one and rebuilds when none is left.
    void UpdateLock(bool release);
    [[nodiscard]] int LockCount() const { return m_lockCount; }
    void RequestRefresh();
    void RunPendingRefresh();
    [[nodiscard]] bool RebuiltFlag() const { return m_rebuilt; }

    // The node's path: texts from the top joined by "-", at most 255 characters.
    [[nodiscard]] std::string PathOf(const TSelectorNode& node) const;
    [[nodiscard]] TSelectorNode* FindByPath(std::string_view path) const;
    void SelectByPath(std::string_view path);
    void Focus(TSelectorNode* node);
    // The view expanded or collapsed a row; a CPU row of "All Chips" is filled then.
    void SetExpanded(TSelectorNode& node, bool expanded);
    void ExpandAll(TSelectorNode& node, bool expanded);

    [[nodiscard]] TSelectorMenu MenuFor(const TSelectorNode* node) const;
    // The project tree's menu of the target CPU for the target CPU's row, at the screen point.
    void ShowProjectTreeMenu(int x, int y);
    // A key on the target CPU's row: the shortcut of that menu, run when asked; false when the
    // menu has none.
    bool RunProjectTreeShortcut(std::string_view shortcut, bool run);
    // Double click or Enter: the default item of the node's menu; the warning beep when the
    // item is disabled or the node has no menu.
    void DefaultAction(TSelectorNode* node);
    [[nodiscard]] bool CanAdd() const;
    void AddFocused();
    [[nodiscard]] bool IsTemplateNode(const TSelectorNode* node) const;
    void DeleteFocusedTemplate();
    void Update();
    // "#Add All Beans to the Current Project": every bean, CPU and template row of the focused
    // row's subtree, after asking whether templates and beans are wanted.
    void AddAllBeans();
    // "#Show Supported Cpus": the installed CPUs whose allocation list names the focused bean,
    // as rows under it.
    void ShowSupportedCpus();
    void HelpOnBean();
    void HelpOnSelector();

    // The peripheral menu of the focused row, and one of its commands run.
    [[nodiscard]] TPrphMenuState PeripheralMenu() const;
    void RunPeripheralCommand(TPrphCommand command);

    [[nodiscard]] std::string HintFor(const TSelectorNode* node) const;
    [[nodiscard]] static std::string TabHint(int tab);
    [[nodiscard]] std::string FilterHint() const;

    // Keys of the tree: true when swallowed. Text keys are ASCII characters; Backspace, Enter,
    // Escape and Space are '\b', '\r', '\x1b' and ' '.
    bool KeyChar(char key);
    [[nodiscard]] const std::string& SearchText() const { return m_search; }
    void ClearSearch();
    void IdleStep();

    [[nodiscard]] bool CpuFilter() const { return m_cpuFilter; }
    void SetCpuFilter(bool on);
    void ToggleCpuFilter();
    void UpdateFreezeState();
    [[nodiscard]] std::string StatusText() const;

    // The desktop section "BeanSelector": the placement ("Status", "WindowState", "Rect", the
    // latter without the quick-help pane's width quickHelpExtra) and "BF_ForTgtCpuOnly".
    void SaveDesktop(TLines& lines, const IPlacedForm* form, int quickHelpExtra,
                     bool placementOnly) const;
    void LoadDesktop(TLinesView lines, int& cursor, IPlacedForm* form, const TRect& workArea,
                     TScreenSize screen);

    // The quick-help page of a node (empty: none).
    [[nodiscard]] std::string QuickHelpPageFor(const TSelectorNode* node);

    // The peripheral name a peripheral or peripheral-mode row stands for (empty: none).
    [[nodiscard]] std::string GetPeripheralName(const TSelectorNode& node) const;

private:
    using TList = std::vector<std::pair<std::string, const TSavedCompDescr*>>;

    void SaveExpandedState();
    [[nodiscard]] bool IsRememberedExpanded(std::string_view path) const;
    void BuildNodes();
    void BuildCategories();
    void BuildOnChip();
    void BuildFlat(TSelectorNode* keywordParent);
    void BuildKeywords();
    [[nodiscard]] bool PassesCpuFilter(const TSavedCompDescr& descr) const;
    [[nodiscard]] bool AllowedByCpuDatabase(const TSavedCompDescr& descr,
                                            const std::optional<std::set<std::string>>& allowed,
                                            std::string_view name) const;
    [[nodiscard]] std::optional<std::set<std::string>> AllowedList() const;
    TSelectorNode* AddDescriptionNode(std::string_view name, const TSavedCompDescr& descr,
                                      bool isCpu, TSelectorNode& parent);
    TSelectorNode& EnsureCategoryPath(TSelectorNode& parent, std::string_view category);
    TSelectorNode& EnsureCategoryFolder(TSelectorNode& current, std::string_view segment,
                                        std::string_view prefix);
    TSelectorNode* AddCpuNode(TSelectorNode* parent, std::string_view name,
                              const TSavedCompDescr& descr);
    void AddSelectedCpuNode();
    void RefreshSelectedCpu();
    void FillCpuPeripherals(bool target, TSelectorNode& cpuNode, std::string_view cpu,
                            std::string_view family);
    void FillKssl(TSelectorNode& prphNode, std::string_view device, const TLines& kssl);
    void AddDevice(bool target, TSelectorNode& cpuNode, std::string_view cpu,
                   std::string_view device,
                   const std::vector<std::pair<std::string, std::vector<std::string>>>& groups,
                   const std::optional<TLines>& kssl);
    void FocusNode(TSelectorNode* node, bool clearSearch);
    [[nodiscard]] std::string FolderHelpPage(const TSelectorNode& node);
    void UpdateStatus();

    IBeanSelectorView& m_view;
    IBeanSelectorHost& m_host;
    bool m_modal = false;
    TSelectorNode m_root;
    TSelectorNode* m_focused = nullptr;
    TSelectorMode m_mode = TSelectorMode::Categories;
    TSelectorMode m_builtMode = TSelectorMode::Categories;
    bool m_rebuilt = false;
    bool m_refreshPending = false;
    std::string m_search;
    std::int64_t m_lastKeyTick = 0;
    std::int64_t m_tabBlockUntil = 0;
    // Paths compare without letter case: a category folder takes the spelling of the
    // categories list, its descriptions may spell it otherwise.
    std::array<std::map<std::string, bool, TextLess>, 4> m_expansion;
    int m_lockCount = 0;
    bool m_cpuFilter = true;
    std::string m_lastStatus;
    // A changed template colour repaints the rows by rebuilding them; last, so it goes first.
    void UserColorsChanged() override { UpdateFreezeState(); }
    TUserColorListenerScope m_colorListener{*this};
};

} // namespace ds
