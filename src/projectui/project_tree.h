#pragma once
// TProjectTree: the presenter of the project panel's tree. It arranges the nodes of one project
// under fixed group folders and user folders, with kind and state icons, hints, focus and
// expansion memory, keeps the inspector in step with the focus, and is the tree the project model
// calls back (IProjectTree). Editing (rename, delete, folders, drag and drop, clipboard, toggles,
// call texts) lives in project_tree_edit.cpp. The panel owns the tree; the widget adapts it.

#include "project/i_project_windows.h"
#include "projectui/i_project_tree_view.h"
#include "projectui/kssl_description.h"

#include "foundation/sectioned_text.h"
#include "items/window_names.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TPrjNamedNodeNoId;
class TPrjNode;
class TProjectStd;
struct TKS_Sts;

// Icons of the tree (indexes into the program's one image list).
struct TTreeIcon {
    static constexpr int None = -1;
    static constexpr int Method = 3;
    static constexpr int Event = 4;
    static constexpr int Enabled = 5;
    static constexpr int Disabled = 16;
    static constexpr int Configuration = 19;
    static constexpr int Task = 20;
    static constexpr int Folder = 24;
    // 25 + selection state (never, no, always, yes); 25 alone for an inactive bean.
    static constexpr int SelectionBase = 25;
    static constexpr int InitCode = 42;
};

// The display name ("bean") and path prefix ("bean") of a node kind 0 .. 16; empty beyond.
[[nodiscard]] std::string_view NodeKindName(int kind) noexcept;
[[nodiscard]] std::string_view NodeKindPathPrefix(int kind) noexcept;
// The kind of a node as the tree sorts it: 2 for a CPU bean, else the node's own kind.
[[nodiscard]] int TreeNodeKind(const TPrjNode& node);
// The group (folder type) a node of the kind is placed in; group 3 for a bean with an
// operating-system id.
[[nodiscard]] int GroupOfKind(int kind, bool operatingSystemBean) noexcept;
// The node kind a folder type holds (0 for the groups that accept no drop).
[[nodiscard]] int KindOfGroup(int group) noexcept;

// One row of the tree. Items own their children and, for init-code, method and event rows, the
// node they show.
struct TTreeItem {
    TPrjNode* node = nullptr;
    std::string text;
    int icon = TTreeIcon::None;
    int stateIcon = TTreeIcon::None;
    bool expanded = false;
    // KSSL rows: the index of their hint; -1 for other rows.
    int tag = -1;
    // KSSL method rows: the number of parameters.
    int paramCount = 0;
    TTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<TTreeItem>> children;
    std::unique_ptr<TPrjNode> ownedNode;

    [[nodiscard]] int Index() const;
};

// Where a mouse press landed on a row.
enum class TItemPart : std::uint8_t {
    Button = 0,
    Text = 1,
    Gap = 3,
    Icon = 4,
    StateIcon = 5,
    Indent = 6,
    RightOfText = 7,
    NoItem = 8,
};

// The text a method row drops with its parameters: a declared method's whole prototype (its
// ";###" lines read with it) without the final ";", else the call followed by the prototype's
// parameter list, "(void)" as "()".
[[nodiscard]] std::string MethodDropText(std::string_view prototype, bool declared,
                                         std::string_view call);

class TProjectTree final : public IProjectTree {
public:
    // The panel's callbacks. Popup chooser: the menu kind for a node (nullptr with the no-item
    // flag: the project menu); -1 for none.
    using TPopupChooser = std::function<int(TPrjNode* node, bool noItem)>;
    using TSelectionNotify = std::function<void(TPrjNode& node, int x, int request, int y)>;
    using TNodeTextNotify = std::function<void(TPrjNode* node)>;
    // The KSSL description of the target CPU; nullopt when it has none.
    using TKsslSource = std::function<std::optional<TLines>(TComp& cpu)>;

    TProjectTree();
    ~TProjectTree() override;
    TProjectTree(const TProjectTree&) = delete;
    TProjectTree& operator=(const TProjectTree&) = delete;

    // The view is not owned; nullptr restores the null view.
    void SetView(IProjectTreeView* view);
    TPopupChooser PopupChooser;
    TSelectionNotify SelectionNotify;
    TNodeTextNotify NodeTextNotify;
    TKsslSource KsslSource;

    // --- binding and building ---------------------------------------------------------------
    void SetProject(TProjectStd* project);
    [[nodiscard]] TProjectStd* Project() const { return m_project; }
    [[nodiscard]] TKS_Sts* StatusRecord() const;
    void ClearItems();
    void LockRebuild(bool lock);
    [[nodiscard]] bool IsRebuildLocked() const { return m_rebuildLock > 0; }
    [[nodiscard]] const std::vector<std::unique_ptr<TTreeItem>>& Roots() const { return m_roots; }
    [[nodiscard]] bool ViewEnabledItemsOnly() const { return m_enabledOnly; }
    // Sets the mode and rebuilds.
    void SetViewEnabledItemsOnly(bool on);

    // --- IProjectTree: the calls of the model ----------------------------------------------
    [[nodiscard]] bool HasNodeItem(const TPrjNode& node) const override;
    void AddNodeItem(TPrjNode& node) override;
    void RedrawNode(const TPrjNode& node) override;
    void RefreshNode(bool itemOnly, std::string_view symbol, TPrjNode& bean) override;
    bool SelectNode(const TPrjNode& node) override;
    void StoreExpandedState() override;
    void Rebuild() override;
    void ClearAndRebuild() override;
    void RestoreFocusedItem() override { RestoreFocus(); }
    void UpdateAllItems() override;
    void RefreshChangedNodes() override;
    void FillKSSLFolder() override { FillKsslFolder(nullptr); }
    void RequestRefresh(bool full) override;
    void EditFocusedItem() override { EditFocusedName(); }
    void RebuildComponentItem(TPrjNode& node) override;
    void RefreshBeanItem(TPrjNode& bean) override;
    void UpdateRenamedNode(TPrjNode& node, std::string_view oldName,
                           std::string_view newName) override;
    [[nodiscard]] std::string NodeRef(const TPrjNode& node) const override {
        return NodePath(&node);
    }
    [[nodiscard]] TPrjNode* FindNodeByRef(std::string_view reference) const override {
        return FindNodeByPath(reference);
    }
    void SetBusy(bool busy) override;
    void RemoveNodeItem(const TPrjNode& node) override;
    void Repaint() override;
    [[nodiscard]] std::string WindowName() const override {
        return std::string(ProjectPanelWindowName);
    }
    [[nodiscard]] TPrjNode* FocusedNode() const override;

    // --- item model --------------------------------------------------------------------------
    void NodeTextChanged(TPrjNode* node);
    // The node's item texts after a rename; with no node every bean and module is re-checked.
    void NodeRenamed(TPrjNode* node, std::string_view oldName, std::string_view newName);
    void RefreshBeanChildren(TTreeItem& item);
    void UpdateItemStateImages(TTreeItem* item);
    void FillKsslFolder(TTreeItem* item);
    // Runs the deferred refresh posted at tick.
    void HandleRefreshMessage(std::int64_t tick);
    // The state icon drawn for the item.
    [[nodiscard]] int DrawnStateIcon(const TTreeItem& item) const;

    // --- lookup and selection ----------------------------------------------------------------
    [[nodiscard]] TTreeItem* FindNodeItem(const TPrjNode* node) const;
    [[nodiscard]] TTreeItem* FindGroupItem(int group) const;
    [[nodiscard]] TTreeItem* FindFolderItem(std::string_view name) const;
    // Every item in tree order (depth first).
    [[nodiscard]] std::vector<TTreeItem*> AllItems() const;
    [[nodiscard]] TTreeItem* FocusedItem() const { return m_focused; }
    // Focuses the item and makes it the only selected one; runs the focus change.
    void SetFocusedItem(TTreeItem* item);
    // The selection in selection order (the focused item among them).
    [[nodiscard]] const std::vector<TTreeItem*>& Selection() const { return m_selection; }
    // Adds to or sets the selection without moving the focus (Ctrl and Shift clicks).
    void SetSelection(std::vector<TTreeItem*> items);
    bool SelectNodeOrOwner(const TPrjNode& node);
    void NotifySelectedNode(TPrjNode& node, int x, int request, int y);
    [[nodiscard]] TComp* SelectedCpu() const;
    [[nodiscard]] TComp* SelectedBean() const;
    [[nodiscard]] TPrjNode* SelectedProgram() const;
    [[nodiscard]] TPrjNode* SelectedConfiguration() const;
    [[nodiscard]] TPrjNode* SelectedDocumentation() const;
    [[nodiscard]] static bool ConfigurationHasItems(const TPrjNode& configuration);
    // The chooser's menu for the node; -1 without chooser or while renaming (unless forced).
    [[nodiscard]] int GetPopupFor(TPrjNode* node, bool noItem, bool force) const;
    [[nodiscard]] int FocusedPopup() const;
    [[nodiscard]] int CurrentPopup() const { return m_currentPopup; }
    [[nodiscard]] std::string NodePath(const TPrjNode* node) const;
    // Throws the number reader's error for an id that is no number.
    [[nodiscard]] TPrjNode* FindNodeByPath(std::string_view path) const;
    void RestoreFocus();
    [[nodiscard]] const std::string& SavedFocusText() const { return m_savedFocus; }
    void SetItemExpanded(TTreeItem& item, bool expanded);

    // --- persisted state (the panel's section of the desktop file) ----------------------------
    void SaveState(TLines& lines);
    void LoadState(TLinesView lines, int& cursor);

    // --- mouse and hints ---------------------------------------------------------------------
    // A press on the item's part (nullptr: no item in that row); doubleClick with the left
    // button. Runs the state toggle or the popup's default item as the tree does.
    void MouseDown(TTreeItem* item, TItemPart part, bool doubleClick, bool ctrlOrShift);
    // The hint of the item's part; empty for other parts or while dragging.
    [[nodiscard]] std::string HintFor(const TTreeItem* item, TItemPart part) const;
    void MouseMove(const TTreeItem* item, TItemPart part);
    [[nodiscard]] TItemPart LastMousePart() const { return m_lastPart; }
    // Set by the panel: runs the default command of a menu kind for the focused node; false
    // when the menu has no enabled default item.
    std::function<bool(int menu)> RunDefaultCommand;
    // Set by the panel: runs the focused node's menu item bound to the shortcut ("Del"), with
    // its enable rule and error guard, when run is set; false when the menu has no item bound
    // to the shortcut.
    std::function<bool(std::string_view shortcut, bool run)> RunShortcutCommand;
    // The panel's "Save Bean Settings as Template" for a bean of the tree's project.
    std::function<void(TComp& bean)> SaveAsTemplateCommand;
    // Set while a mouse button or navigation key is handled.
    void SetUserNavigation(bool on) { m_userNavigation = on; }
    [[nodiscard]] const std::vector<std::string>& KsslHints() const { return m_ksslHints; }

    // --- editing (project_tree_edit.cpp) -----------------------------------------------------
    [[nodiscard]] bool CanEdit(const TTreeItem* item) const;
    void EditFocusedName();
    // The in-place editor's end: accepted with the text, or cancelled. True when accepted.
    bool ValidateEdit(std::string_view text);
    void EditCancelled();
    [[nodiscard]] bool RenameInProgress() const { return m_editing != nullptr; }
    void DeleteFocusedNode();
    void DeleteSelection(bool confirm);
    void AddSubfolder();
    void DeleteFolder(TTreeItem& item);
    void DeleteFolderContents(TTreeItem& item, bool confirm, bool wholeSubtree);
    [[nodiscard]] bool CanCopy(bool forCopy) const;
    [[nodiscard]] bool CanPaste() const;
    void CopySelection();
    void CutSelection();
    void PasteFromClipboard();
    void DeleteCommand();
    // The Delete key: the editor's clear while renaming, else the focused node's "Del" item.
    void DeleteKey();
    void WriteSelection(TLines& lines);
    void ToggleBeanEnabled(bool allSelected);
    void ToggleProgramEnabled(bool allSelected);
    void ToggleItemSelection(bool allSelected);
    void ToggleKsslSupport();
    void ToggleStateOf(TTreeItem& item);
    // The text the editor inserts for a dropped method, event or KSSL method row.
    [[nodiscard]] std::string GetCallText(bool& asLine) const;
    [[nodiscard]] bool UseAssemblerStep(bool shiftHeld) const;
    // Drag and drop inside the tree.
    [[nodiscard]] bool PrepareDrag();
    void EndDrag() { m_dragKind = NoDrag; }
    [[nodiscard]] int DragKind() const { return m_dragKind; }
    [[nodiscard]] bool CanDropOn(const TTreeItem& item) const;
    // Drops the selection on the target; false (with the warning beep) when refused.
    bool Drop(TTreeItem& target);

    static constexpr int NoDrag = 255;
    static constexpr int BadDrag = 254;

private:
    // A single click on a bean's row raises the shown inspector.
    void RaiseInspectorOfClickedBean(const TTreeItem& item, TItemPart part);
    struct TGroupNodes;

    [[nodiscard]] IProjectTreeView& View() const { return *m_view; }
    TTreeItem& AddChild(TTreeItem* parent, TPrjNode* node, std::size_t at);
    [[nodiscard]] std::vector<std::unique_ptr<TTreeItem>>& ChildrenOf(TTreeItem* parent);
    void FillItem(TTreeItem& item);
    void AddGroupNodes(int group, TTreeItem& parent);
    void AddChildBeans(TTreeItem& item);
    void AddBeanItems(TTreeItem& item);
    void DeleteItem(TTreeItem& item);
    void DeleteChildren(TTreeItem& item);
    void ForgetItem(const TTreeItem& item);
    void FocusChange();
    void ReadKsslInto(TTreeItem& item, const TLines& lines);
    [[nodiscard]] bool ItemRemovable(const TTreeItem& item) const;
    [[nodiscard]] bool IsFrozen() const;
    [[nodiscard]] TPrjNode* GroupNode(int group) const;
    void ReportChange(std::string_view undoText);
    void MoveSelectionTo(TTreeItem* parent, std::size_t insertAt, int listKind, int listPos,
                         const std::string& folderName);

    TNullProjectTreeView m_nullView;
    IProjectTreeView* m_view = &m_nullView;
    TProjectStd* m_project = nullptr;
    std::vector<std::unique_ptr<TTreeItem>> m_roots;
    std::unique_ptr<TGroupNodes> m_groups;
    std::map<std::string, bool> m_ksslExpansion;
    std::vector<std::string> m_ksslHints;
    std::string m_savedFocus;
    bool m_enabledOnly = false;
    int m_dragKind = NoDrag;
    TItemPart m_lastPart = TItemPart::NoItem;
    bool m_userNavigation = false;
    bool m_busy = false;
    bool m_renaming = false;
    int m_rebuildLock = 0;
    int m_currentPopup = -1;
    TTreeItem* m_focused = nullptr;
    std::vector<TTreeItem*> m_selection;
    TTreeItem* m_editing = nullptr;
    std::string m_hint;
};

// The tree that shows a project of the record, registered by the panel; serves the locator.
void RegisterProjectTree(TProjectTree* tree);
void UnregisterProjectTree(TProjectTree* tree);
// IProjectTree of the tree showing the record's project; nullptr when none does.
[[nodiscard]] IProjectTree* LocateProjectTree(const TKS_Sts* status);
// The registered trees, in the order of their registration.
[[nodiscard]] const std::vector<TProjectTree*>& RegisteredProjectTrees();

} // namespace ds
