#pragma once
// What the project model asks of the project and inspector windows: the project tree, the bean
// inspector window, the bean settings table, the bean selector and the bean template dialog.
// The windows implement these interfaces later; each has a null implementation here that shows
// nothing, so generation and tests run without a display.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;
class TInspList;
class TPrjNode;
class TProject;
struct TKS_Sts;

class IProjectTree {
public:
    virtual ~IProjectTree();

    // Whether an item shows the node; AddNodeItem adds one in the node's folder.
    [[nodiscard]] virtual bool HasNodeItem(const TPrjNode& node) const = 0;
    virtual void AddNodeItem(TPrjNode& node) = 0;
    // Nothing while the tree is being updated or when no item shows the node.
    virtual void RedrawNode(const TPrjNode& node) = 0;
    // Refreshes the rows of a bean, or of one method, event or init-code item of it.
    virtual void RefreshNode(bool itemOnly, std::string_view symbol, TPrjNode& bean) = 0;
    // Focuses the node's item; true when it became the selected item.
    virtual bool SelectNode(const TPrjNode& node) = 0;
    virtual void StoreExpandedState() = 0;
    virtual void Rebuild() = 0;
    virtual void ClearAndRebuild() = 0;
    virtual void RestoreFocusedItem() = 0;
    virtual void UpdateAllItems() = 0;
    virtual void RefreshChangedNodes() = 0;
    virtual void FillKSSLFolder() = 0;
    virtual void RequestRefresh(bool full) = 0;
    virtual void EditFocusedItem() = 0;
    virtual void RebuildComponentItem(TPrjNode& node) = 0;
    virtual void RefreshBeanItem(TPrjNode& bean) = 0;
    virtual void UpdateRenamedNode(TPrjNode& node, std::string_view oldName,
                                   std::string_view newName) = 0;
    // A reference text of a node (its kind and its name or id) and the node of such a text.
    [[nodiscard]] virtual std::string NodeRef(const TPrjNode& node) const = 0;
    [[nodiscard]] virtual TPrjNode* FindNodeByRef(std::string_view reference) const = 0;
    // The busy flag the project sets around its changes.
    virtual void SetBusy(bool busy) = 0;
    // Removes the item that shows the node (nothing when none does).
    virtual void RemoveNodeItem(const TPrjNode& node) { (void)node; }
    // Paints the tree again without rebuilding it.
    virtual void Repaint() {}
    // The registered name of the project window that holds the tree; the node of the focused
    // item (nullptr when none).
    [[nodiscard]] virtual std::string WindowName() const { return {}; }
    [[nodiscard]] virtual TPrjNode* FocusedNode() const { return nullptr; }
};

// What the bean inspector window shows.
enum class TInspectMode : int {
    Nothing = 0,
    ConfigurationProperties = 1,
    Cpu = 2, // "CPU Inspector": a CPU bean shown after its application options changed
    Bean = 4,
    ProgramModule = 6,
};

class IInspectorWindow {
public:
    virtual ~IInspectorWindow();

    // Clears the inspected node and its list; nothing when the window is in that mode already.
    virtual void SetInspectMode(TInspectMode mode) = 0;
    [[nodiscard]] virtual TInspectMode InspectMode() const = 0;
    // The inspected node and the shown item list, nullptr when none.
    [[nodiscard]] virtual TPrjNode* InspectedNode() const = 0;
    [[nodiscard]] virtual TInspList* ShownList() const = 0;
    virtual void InspectComponent(TPrjNode& component) = 0;
    virtual void SelectTab(std::string_view caption) = 0;
    // The inspector level 0 to 4.
    virtual void SetViewLevel(int level) = 0;
    virtual void UpdateTabs() = 0;
    virtual void Refresh() = 0;
    // Commits the pending edit (before saving).
    virtual void LeaveTab() = 0;
    // Switches to the first tab whose page holds an error, leaving the current tab first.
    virtual void SelectFirstErrorPage() = 0;
    [[nodiscard]] virtual bool TemplateEditorMode() const = 0;
    // Shows the window and brings it to the front when it is hidden; a shown window stays as
    // it is.
    virtual void ShowWhenHidden() = 0;
    // Shows the window when it is hidden or minimised and brings it to the front, focused.
    virtual void BringToFront() = 0;
    // Raises a shown window over the others and leaves the focus where it is; a hidden window
    // stays hidden.
    virtual void RaiseShown() = 0;
    // Selects the item's row in the inspector box (its groups are expanded already). Windows
    // without an inspector box ignore it.
    virtual void SelectItem(TInspItem& item) { (void)item; }
    // The window's registered name, the caption of the shown tab and the selected item of the
    // inspector box (nullptr when none).
    [[nodiscard]] virtual std::string WindowName() const { return {}; }
    [[nodiscard]] virtual std::string TabCaption() const { return {}; }
    [[nodiscard]] virtual TInspItem* SelectedItem() const { return nullptr; }
    // The inspector box's busy flag: it does not rebuild while set; UpdateBox rebuilds it.
    virtual void SetBoxBusy(bool busy) { (void)busy; }
    virtual void UpdateBox() {}
};

class IBeansTableWindow {
public:
    virtual ~IBeansTableWindow();

    // Shows the table of the description lines for the owning bean (its node id) in the
    // project.
    virtual void ShowTable(const TLines& description, std::int32_t beanId, TProject* project) = 0;
    virtual void BuildTable() = 0;
    virtual void InvalidateTable() = 0;
    // The project the table shows is closing: the window closes and lets the project go.
    virtual void CloseTable() = 0;
};

class IBeanSelector {
public:
    virtual ~IBeanSelector();
    virtual void RebuildTree() = 0;
    virtual void RequestRefresh() = 0;
    // The View menu's "Bean Selector": the tool window shown and brought to the front.
    virtual void ShowWindow() {}
    // The main window's idle step, at its checks of the files: a search typed more than 2000 ms
    // ago ends.
    virtual void IdleStep() = 0;
    // Holds (true) or lets go (false) of the tree: no rebuild while a hold is kept, one when the
    // last hold ends.
    virtual void LockUpdates(bool lock) = 0;
    // The project's frozen flag changed: the tree greyed or not, the status and the tree anew.
    virtual void UpdateFreezeState() {}
};

// What the bean template dialog asks and answers.
struct TBeanTemplateRequest {
    TPrjNode* bean = nullptr;
    // The template's name, author and peripheral mode as the dialog proposes and the user
    // chooses them.
    std::string name;
    std::string author;
    std::string prphMode;
    std::string description;
    std::vector<std::string> peripherals;
    int mode = 0;
    std::vector<std::string> templates;
    // The icon's name and the folder it is loaded from ("Beans\TYPE\"); the CPU the settings
    // depend on (empty: none); whether the author may be changed.
    std::string icon;
    std::string iconFolder;
    std::string prphSettingsForCpu;
    bool authorEditable = true;
};

class ITemplateDialog {
public:
    virtual ~ITemplateDialog();
    // Names and describes a new bean template; false when cancelled.
    [[nodiscard]] virtual bool RunBeanTemplateDialog(TBeanTemplateRequest& request) = 0;
};

// The "Code Generation" progress window.
class IGenProgressWindow {
public:
    virtual ~IGenProgressWindow();
    [[nodiscard]] virtual bool IsVisible() const = 0;
    // Clears the counters and shows the project's name.
    virtual void Reset(std::string_view projectName) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Shows the window modally in its error state (the error counter in white on red, the Cancel
    // button as OK) and restores its normal look when the user closes it.
    virtual void ShowFailedModal() = 0;
    // An error (0), warning (2) or hint (3) of the run reached the Errors window's list (delta
    // 1), or was taken back there as a duplicate (delta -1).
    virtual void CountMessage(int counter, int delta) {
        (void)counter;
        (void)delta;
    }
};

class TNullGenProgressWindow final : public IGenProgressWindow {
public:
    [[nodiscard]] bool IsVisible() const override { return false; }
    void Reset(std::string_view) override {}
    void Show() override {}
    void Hide() override {}
    void ShowFailedModal() override {}
};

class TNullProjectTree final : public IProjectTree {
public:
    [[nodiscard]] bool HasNodeItem(const TPrjNode&) const override { return false; }
    void AddNodeItem(TPrjNode&) override {}
    void RedrawNode(const TPrjNode&) override {}
    void RefreshNode(bool, std::string_view, TPrjNode&) override {}
    bool SelectNode(const TPrjNode&) override { return false; }
    void StoreExpandedState() override {}
    void Rebuild() override {}
    void ClearAndRebuild() override {}
    void RestoreFocusedItem() override {}
    void UpdateAllItems() override {}
    void RefreshChangedNodes() override {}
    void FillKSSLFolder() override {}
    void RequestRefresh(bool) override {}
    void EditFocusedItem() override {}
    void RebuildComponentItem(TPrjNode&) override {}
    void RefreshBeanItem(TPrjNode&) override {}
    void UpdateRenamedNode(TPrjNode&, std::string_view, std::string_view) override {}
    [[nodiscard]] std::string NodeRef(const TPrjNode&) const override { return {}; }
    [[nodiscard]] TPrjNode* FindNodeByRef(std::string_view) const override { return nullptr; }
    void SetBusy(bool) override {}
};

class TNullInspectorWindow final : public IInspectorWindow {
public:
    void SetInspectMode(TInspectMode) override {}
    [[nodiscard]] TInspectMode InspectMode() const override { return TInspectMode::Nothing; }
    [[nodiscard]] TPrjNode* InspectedNode() const override { return nullptr; }
    [[nodiscard]] TInspList* ShownList() const override { return nullptr; }
    void InspectComponent(TPrjNode&) override {}
    void SelectTab(std::string_view) override {}
    void SetViewLevel(int) override {}
    void UpdateTabs() override {}
    void Refresh() override {}
    void LeaveTab() override {}
    void SelectFirstErrorPage() override {}
    [[nodiscard]] bool TemplateEditorMode() const override { return false; }
    void ShowWhenHidden() override {}
    void BringToFront() override {}
    void RaiseShown() override {}
};

class TNullBeansTableWindow final : public IBeansTableWindow {
public:
    void ShowTable(const TLines&, std::int32_t, TProject*) override {}
    void BuildTable() override {}
    void InvalidateTable() override {}
    void CloseTable() override {}
};

class TNullBeanSelector final : public IBeanSelector {
public:
    void RebuildTree() override {}
    void RequestRefresh() override {}
    void IdleStep() override {}
    void LockUpdates(bool) override {}
};

class TNullTemplateDialog final : public ITemplateDialog {
public:
    [[nodiscard]] bool RunBeanTemplateDialog(TBeanTemplateRequest&) override { return false; }
};

// The windows registered at start-up; the null ones until then (and after nullptr). The project
// tree is the one of the record's project window, nullptr when that project has none.
[[nodiscard]] IProjectTree* ProjectTreeOf(const TKS_Sts* status);
// Serves ProjectTreeOf; nullptr: no project has a tree.
using TProjectTreeLocator = IProjectTree* (*)(const TKS_Sts* status);
void SetProjectTreeLocator(TProjectTreeLocator locator);
[[nodiscard]] IInspectorWindow& InspectorWindow();
void SetInspectorWindow(IInspectorWindow* window);
// The inspector shows the component as a bean and comes to the front, shown again when the user
// had closed it.
void ShowInInspector(TPrjNode& component);
[[nodiscard]] IBeansTableWindow& BeansTableWindow();
void SetBeansTableWindow(IBeansTableWindow* window);
[[nodiscard]] IBeanSelector& BeanSelector();
void SetBeanSelector(IBeanSelector* selector);
[[nodiscard]] ITemplateDialog& TemplateDialog();
void SetTemplateDialog(ITemplateDialog* dialog);
[[nodiscard]] IGenProgressWindow& GenProgressWindow();
void SetGenProgressWindow(IGenProgressWindow* window);

} // namespace ds
