/*
 * The fakes here stand in for the tree, the inspector, the generation progress window and the bean
 * windows. Each installs itself in its constructor and removes itself in its destructor, and logs
 * its calls as text while returning answers from public fields. The tree is reached through a
 * locator function, the others through a plain pointer. The inspector and the progress window also
 * keep a little state, so that a query after a change gives a matching answer. Nodes, lists and
 * items are held as bare pointers and stay owned by the test or the model.
 */
#pragma once
// Stand-ins for the project tree and the bean inspector window that record what the model asked
// of them. Each installs itself for its own life.

#include "project/i_project_windows.h"

#include "items/insp_item.h"

#include <map>
#include <string>
#include <vector>

namespace ds::test {

class TRecordingProjectTree final : public IProjectTree {
public:
    // Serves every status record.
    TRecordingProjectTree() {
        // The object is published before the locator is installed, so the locator cannot find null
        // in between. The lambda captures nothing and has to reach the object through Current().
        Current() = this;
        SetProjectTreeLocator([](const TKS_Sts*) -> IProjectTree* { return Current(); });
    }
    ~TRecordingProjectTree() override {
        // The reverse of the constructor: the locator goes first, so no lookup can run through it
        // once Current() is null.
        SetProjectTreeLocator(nullptr);
        Current() = nullptr;
    }
    TRecordingProjectTree(const TRecordingProjectTree&) = delete;
    TRecordingProjectTree& operator=(const TRecordingProjectTree&) = delete;

    // Redraws are kept as node addresses and leave no line in calls. A node must outlive the
    // test's use of an entry if the entry is dereferenced.
    std::vector<const TPrjNode*> redrawn;
    std::vector<std::string> calls;

    // Every node has an item unless the test says otherwise.
    [[nodiscard]] bool HasNodeItem(const TPrjNode&) const override { return nodesHaveItems; }
    bool nodesHaveItems = false;
    void AddNodeItem(TPrjNode&) override { calls.emplace_back("AddNodeItem"); }
    void RedrawNode(const TPrjNode& node) override { redrawn.push_back(&node); }
    void RefreshNode(bool, std::string_view, TPrjNode&) override {
        calls.emplace_back("RefreshNode");
    }
    bool SelectNode(const TPrjNode& node) override {
        // The request is stored but focused stays as it was, and the answer is false for every
        // node. A test that needs a focused node sets the field itself.
        selected.push_back(&node);
        return false;
    }
    void StoreExpandedState() override { calls.emplace_back("StoreExpandedState"); }
    void Rebuild() override { calls.emplace_back("Rebuild"); }
    void ClearAndRebuild() override { calls.emplace_back("ClearAndRebuild"); }
    void RestoreFocusedItem() override { calls.emplace_back("RestoreFocusedItem"); }
    void UpdateAllItems() override { calls.emplace_back("UpdateAllItems"); }
    void RefreshChangedNodes() override { calls.emplace_back("RefreshChangedNodes"); }
    void FillKSSLFolder() override { calls.emplace_back("FillKSSLFolder"); }
    void RequestRefresh(bool) override { calls.emplace_back("RequestRefresh"); }
    void EditFocusedItem() override { calls.emplace_back("EditFocusedItem"); }
    void RebuildComponentItem(TPrjNode&) override { calls.emplace_back("RebuildComponentItem"); }
    void RefreshBeanItem(TPrjNode&) override { calls.emplace_back("RefreshBeanItem"); }
    void UpdateRenamedNode(TPrjNode&, std::string_view, std::string_view) override {
        calls.emplace_back("UpdateRenamedNode");
    }
    [[nodiscard]] std::string NodeRef(const TPrjNode& node) const override {
        // A node the test did not name gives an empty string, and the lookup adds no entry to
        // refs.
        const auto found = refs.find(&node);
        return found != refs.end() ? found->second : std::string();
    }
    [[nodiscard]] TPrjNode* FindNodeByRef(std::string_view reference) const override {
        // A linear search back from text to node. The map is ordered by node address, so if two
        // nodes share a reference text, which one is found depends on where they lie in memory;
        // tests should keep the texts unique.
        for (const auto& [node, ref] : refs) {
            if (ref == reference) {
                // The keys are const so that NodeRef can look up a const node. The cast is sound
                // for writing only if the node itself was not created const.
                return const_cast<TPrjNode*>(node);
            }
        }
        return nullptr;
    }
    [[nodiscard]] std::string WindowName() const override { return windowName; }
    [[nodiscard]] TPrjNode* FocusedNode() const override { return focused; }
    // The reference text of each node the test names; the nodes SelectNode was asked for.
    std::map<const TPrjNode*, std::string> refs;
    std::vector<const TPrjNode*> selected;
    std::string windowName;
    TPrjNode* focused = nullptr;
    void SetBusy(bool busy) override { calls.push_back(busy ? "Busy" : "NotBusy"); }
    void RemoveNodeItem(const TPrjNode&) override { calls.emplace_back("RemoveNodeItem"); }
    void Repaint() override { calls.emplace_back("Repaint"); }

private:
    // One pointer shared by the whole program, kept in a function so that the header needs no
    // separate definition. It holds one tree at a time: a second one replaces the first, and the
    // death of either clears it.
    static TRecordingProjectTree*& Current() {
        static TRecordingProjectTree* tree = nullptr;
        return tree;
    }
};

class TRecordingInspectorWindow final : public IInspectorWindow {
public:
    TRecordingInspectorWindow() { SetInspectorWindow(this); }
    ~TRecordingInspectorWindow() override { SetInspectorWindow(nullptr); }
    TRecordingInspectorWindow(const TRecordingInspectorWindow&) = delete;
    TRecordingInspectorWindow& operator=(const TRecordingInspectorWindow&) = delete;

    TInspectMode mode = TInspectMode::Nothing;
    TPrjNode* node = nullptr;
    TInspList* list = nullptr;
    std::vector<std::string> calls;

    void SetInspectMode(TInspectMode newMode) override {
        // Recorded before the comparison, so a call that repeats the current mode still shows up
        // in calls.
        calls.push_back("SetInspectMode " + std::to_string(static_cast<int>(newMode)));
        if (newMode == mode) {
            return;
        }
        mode = newMode;
        // A real change of mode drops the inspected node and list, while repeating the mode keeps
        // them. Whoever sets a node or a list must therefore do so after switching the mode, or it
        // is lost.
        node = nullptr;
        list = nullptr;
    }
    [[nodiscard]] TInspectMode InspectMode() const override { return mode; }
    [[nodiscard]] TPrjNode* InspectedNode() const override { return node; }
    [[nodiscard]] TInspList* ShownList() const override { return list; }
    // Only the address is stored: no line is recorded and the mode does not change.
    void InspectComponent(TPrjNode& component) override { node = &component; }
    void SelectTab(std::string_view caption) override {
        calls.push_back("SelectTab " + std::string(caption));
    }
    void SetViewLevel(int level) override {
        calls.push_back("SetViewLevel " + std::to_string(level));
    }
    void UpdateTabs() override { calls.emplace_back("UpdateTabs"); }
    void Refresh() override { calls.emplace_back("Refresh"); }
    void LeaveTab() override { calls.emplace_back("LeaveTab"); }
    void SelectFirstErrorPage() override { calls.emplace_back("SelectFirstErrorPage"); }
    [[nodiscard]] bool TemplateEditorMode() const override { return templateEditorMode; }
    void ShowWhenHidden() override { calls.emplace_back("ShowWhenHidden"); }
    void BringToFront() override { calls.emplace_back("BringToFront"); }
    void RaiseShown() override { calls.emplace_back("RaiseShown"); }
    void SelectItem(TInspItem& item) override;
    [[nodiscard]] std::string WindowName() const override { return windowName; }
    [[nodiscard]] std::string TabCaption() const override { return tabCaption; }
    [[nodiscard]] TInspItem* SelectedItem() const override { return selectedItem; }
    void SetBoxBusy(bool busy) override { calls.push_back(busy ? "BoxBusy" : "BoxNotBusy"); }
    void UpdateBox() override { calls.emplace_back("UpdateBox"); }

    bool templateEditorMode = false;
    std::string windowName;
    std::string tabCaption;
    TInspItem* selectedItem = nullptr;
};

// Marked inline because the body stands outside the class in a header, which may be included by
// several source files. It records the symbol but leaves selectedItem alone, so SelectedItem()
// keeps answering what the test set.
inline void TRecordingInspectorWindow::SelectItem(TInspItem& item) {
    calls.push_back("SelectItem " + item.symbol());
}

// Show and Hide keep visible in step, so code that asks IsVisible() after them gets a consistent
// answer. Reset and ShowFailedModal are only recorded and do not touch the flag.
class TRecordingGenProgressWindow final : public IGenProgressWindow {
public:
    TRecordingGenProgressWindow() { SetGenProgressWindow(this); }
    ~TRecordingGenProgressWindow() override { SetGenProgressWindow(nullptr); }
    TRecordingGenProgressWindow(const TRecordingGenProgressWindow&) = delete;
    TRecordingGenProgressWindow& operator=(const TRecordingGenProgressWindow&) = delete;

    std::vector<std::string> calls;
    bool visible = false;

    [[nodiscard]] bool IsVisible() const override { return visible; }
    void Reset(std::string_view projectName) override {
        calls.push_back("Reset " + std::string(projectName));
    }
    void Show() override {
        calls.emplace_back("Show");
        visible = true;
    }
    void Hide() override {
        calls.emplace_back("Hide");
        visible = false;
    }
    void ShowFailedModal() override { calls.emplace_back("ShowFailedModal"); }
};

// One object serves three interfaces and writes to one calls vector, so a test can check the order
// of calls across the table, the selector and the template dialog.
class TRecordingBeanWindows final : public IBeansTableWindow,
                                    public IBeanSelector,
                                    public ITemplateDialog {
public:
    TRecordingBeanWindows() {
        SetBeansTableWindow(this);
        SetBeanSelector(this);
        SetTemplateDialog(this);
    }
    ~TRecordingBeanWindows() override {
        SetBeansTableWindow(nullptr);
        SetBeanSelector(nullptr);
        SetTemplateDialog(nullptr);
    }
    TRecordingBeanWindows(const TRecordingBeanWindows&) = delete;
    TRecordingBeanWindows& operator=(const TRecordingBeanWindows&) = delete;

    std::vector<std::string> calls;
    TLines lastTable;
    bool templateAnswer = false;

    void ShowTable(const TLines& description, std::int32_t beanId, TProject*) override {
        // Only the last table is kept, while calls has a line with the bean id for each one shown.
        // CloseTable does not clear it.
        lastTable = description;
        calls.push_back("ShowTable " + std::to_string(beanId));
    }
    void BuildTable() override { calls.emplace_back("BuildTable"); }
    void InvalidateTable() override { calls.emplace_back("InvalidateTable"); }
    void CloseTable() override { calls.emplace_back("CloseTable"); }
    void RebuildTree() override { calls.emplace_back("RebuildTree"); }
    void RequestRefresh() override { calls.emplace_back("RequestRefresh"); }
    void IdleStep() override { calls.emplace_back("IdleStep"); }
    void LockUpdates(bool lock) override {
        // The explicit std::string is needed because two C strings cannot be joined with +.
        calls.push_back(std::string("LockUpdates ") + (lock ? "1" : "0"));
    }
    // The request is passed by reference but left unchanged, so even when templateAnswer is true
    // the caller reads back the values it put in.
    [[nodiscard]] bool RunBeanTemplateDialog(TBeanTemplateRequest& request) override {
        calls.push_back("RunBeanTemplateDialog " + request.description);
        return templateAnswer;
    }
};

} // namespace ds::test
