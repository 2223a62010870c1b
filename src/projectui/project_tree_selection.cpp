// The project tree's lookup, selection and focus: finding rows by node, group, folder and
// path, the selected beans, the focus and expansion memory, the rebuild and the saved state.

#include "projectui/project_tree.h"

#include "projectui/project_tree_internal.h"

#include "cpu/cpu_bean.h"
#include "cpu/kssl_config_cache.h"
#include "items/bool_date_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/cpu_panel_refresh.h"
#include "project/documentation.h"
#include "project/evnt_item.h"
#include "project/i_cpu_views.h"
#include "project/inhr_item.h"
#include "project/prj_user_folder.h"
#include "project/program.h"
#include "project/project_std.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "platform/clock.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

// Groups shown at the root, in this order; "Bean Modules" goes under "Generated Modules".
constexpr std::array<int, 8> RootGroups = {0, 3, 1, 4, 6, 7, 9, 10};
constexpr int BeanModulesGroup = 8;
constexpr int GeneratedModulesGroup = 7;

// Depth-first, with a row placed ahead of its children. Searches that stop at the first match
// therefore prefer the upper row.
void Visit(const std::vector<std::unique_ptr<TTreeItem>>& items, std::vector<TTreeItem*>& out) {
    for (const auto& item : items) {
        out.push_back(item.get());
        Visit(item->children, out);
    }
}

} // namespace

// --- lookup and selection --------------------------------------------------------------------

std::vector<TTreeItem*> TProjectTree::AllItems() const {
    // The list is a snapshot of raw pointers into rows that m_roots owns. It goes stale as soon as
    // a row is deleted, so take a new one after any call that rebuilds rows.
    std::vector<TTreeItem*> out;
    Visit(m_roots, out);
    return out;
}

// Searches the whole tree and returns the first row carrying the node. Null is refused up front,
// because rows without a node would otherwise match it.
TTreeItem* TProjectTree::FindNodeItem(const TPrjNode* node) const {
    if (node == nullptr) {
        return nullptr;
    }
    for (TTreeItem* item : AllItems()) {
        if (item->node == node) {
            return item;
        }
    }
    return nullptr;
}

// Group rows are sought among the roots only, except the bean modules, which hang under the
// generated modules and are found through a second call for that group. A number out of range, or
// a group that has no row now, gives null.
TTreeItem* TProjectTree::FindGroupItem(int group) const {
    if (group < 0 || group >= FolderKindCount) {
        return nullptr;
    }
    const TPrjNode* const node = GroupNode(group);
    if (group == BeanModulesGroup) {
        const TTreeItem* generated = FindGroupItem(GeneratedModulesGroup);
        if (generated == nullptr) {
            return nullptr;
        }
        for (const auto& child : generated->children) {
            if (child->node == node) {
                return child.get();
            }
        }
        return nullptr;
    }
    for (const auto& root : m_roots) {
        if (root->node == node) {
            return root.get();
        }
    }
    return nullptr;
}

// Compares the text the row shows, exactly and with case. If two folders show the same text, the
// upper one is returned.
TTreeItem* TProjectTree::FindFolderItem(std::string_view name) const {
    for (TTreeItem* item : AllItems()) {
        if (item->node != nullptr && KindOf(*item->node) == 0 && item->text == name) {
            return item;
        }
    }
    return nullptr;
}

// Focus and selection are both set before the view is told, so a view that asks back sees the new
// state. The view hears only of a real change, while FocusChange also runs when the same row is
// focused again, which loads the inspector anew. Null clears focus and selection and leaves the
// inspector alone.
void TProjectTree::SetFocusedItem(TTreeItem* item) {
    const bool changed = item != m_focused;
    m_focused = item;
    m_selection.clear();
    if (item != nullptr) {
        m_selection.push_back(item);
    }
    if (changed) {
        View().FocusChanged(item);
    }
    if (item != nullptr) {
        FocusChange();
    }
}

// Replaces the selection without moving the focus. The next SetFocusedItem cuts it down to the
// focused row again.
void TProjectTree::SetSelection(std::vector<TTreeItem*> items) {
    m_selection = std::move(items);
}

void TProjectTree::FocusChange() {
    TPrjNode* const node = FocusedNode();
    // Chosen before the null test, so a focus without a node gets its popup value too.
    m_currentPopup = GetPopupFor(node, false, false);
    if (node == nullptr) {
        return;
    }
    IInspectorWindow& inspector = InspectorWindow();
    TComp* comp = nullptr;
    switch (KindOf(*node)) {
    case 1:
        // A configuration without items leaves the inspector showing what it showed before.
        if (ConfigurationHasItems(*node)) {
            inspector.SetInspectMode(TInspectMode::ConfigurationProperties);
            inspector.InspectComponent(*node);
        }
        return;
    case 2:
    case 4: {
        comp = dynamic_cast<TComp*>(node);
        const auto* bean = dynamic_cast<const TBean*>(comp);
        // A placeholder has nothing to inspect, so the inspector keeps its former content.
        if (bean != nullptr && bean->IsPlaceholder()) {
            return;
        }
        break;
    }
    case 5:
    case 6:
    case 7:
        // Init-code, method and event rows have no inspector page of their own: the bean they
        // belong to is shown instead.
        comp = dynamic_cast<TComp*>(node->DetailBean());
        break;
    case 11:
        inspector.SetInspectMode(TInspectMode::ProgramModule);
        inspector.InspectComponent(*node);
        return;
    default:
        return;
    }
    if (comp == nullptr) {
        return;
    }
    HighlightBeanResources(comp);
    // The CPU model is set up only while m_userNavigation is set. A failure is reported, but the
    // bean still goes to the inspector below.
    if (auto* cpu = dynamic_cast<TCpu*>(comp); cpu != nullptr && m_userNavigation) {
        std::string reason;
        if (!cpu->InitModel(reason)) {
            (void)ShowMessageBox(INTERNAL_ERROR,
                                 "CPU database initialization failed (" +
                                     (reason.empty() ? std::string("no detailed info") : reason) +
                                     ")");
        }
    }
    inspector.SetInspectMode(TInspectMode::Bean);
    inspector.InspectComponent(*comp);
}

// False means either that the node has no row or that the focus went elsewhere during the calls
// SetFocusedItem makes to the view and the inspector. That is why the focus is compared again at
// the end.
bool TProjectTree::SelectNode(const TPrjNode& node) {
    TTreeItem* item = FindNodeItem(&node);
    if (item == nullptr) {
        return false;
    }
    SetFocusedItem(item);
    return m_focused == item;
}

// Keeps the focus on a detail row of the wanted bean. With a method row of a bean focused, asking
// for that bean returns true and the focus does not jump up to the bean's row.
bool TProjectTree::SelectNodeOrOwner(const TPrjNode& node) {
    if (m_focused != nullptr && m_focused->node != nullptr) {
        if (m_focused->node == &node) {
            return true;
        }
        if (IsDetailKind(KindOf(*m_focused->node)) && m_focused->node->DetailBean() == &node) {
            return true;
        }
    }
    return SelectNode(node);
}

void TProjectTree::NotifySelectedNode(TPrjNode& node, int x, int request, int y) {
    // The callback is optional and runs only once the node really has the focus.
    if (SelectNode(node) && SelectionNotify) {
        SelectionNotify(node, x, request, y);
    }
}

// Null unless the focused row is of kind 2. A placeholder counts as no selection, so callers need
// no test of their own; SelectedBean does the same for kind 4.
TComp* TProjectTree::SelectedCpu() const {
    TPrjNode* node = FocusedNode();
    if (node == nullptr || KindOf(*node) != 2) {
        return nullptr;
    }
    const auto* bean = dynamic_cast<const TBean*>(node);
    return bean != nullptr && bean->IsPlaceholder() ? nullptr : dynamic_cast<TComp*>(node);
}

TComp* TProjectTree::SelectedBean() const {
    TPrjNode* node = FocusedNode();
    if (node == nullptr || KindOf(*node) != 4) {
        return nullptr;
    }
    const auto* bean = dynamic_cast<const TBean*>(node);
    return bean != nullptr && bean->IsPlaceholder() ? nullptr : dynamic_cast<TComp*>(node);
}

TPrjNode* TProjectTree::SelectedProgram() const {
    TPrjNode* node = FocusedNode();
    // Without a focused node the kind is -1, which fails the range test below. The range 11 to 14
    // takes in the user, generated, bean and external modules.
    const int kind = node != nullptr ? KindOf(*node) : -1;
    return kind >= 11 && kind <= 14 ? node : nullptr;
}

TPrjNode* TProjectTree::SelectedConfiguration() const {
    TPrjNode* node = FocusedNode();
    return node != nullptr && KindOf(*node) == 1 ? node : nullptr;
}

TPrjNode* TProjectTree::SelectedDocumentation() const {
    TPrjNode* node = FocusedNode();
    return node != nullptr && KindOf(*node) == 15 ? node : nullptr;
}

// A node of another type gives false, just like a configuration with an empty list.
bool TProjectTree::ConfigurationHasItems(const TPrjNode& configuration) {
    const auto* config = dynamic_cast<const TConfiguration*>(&configuration);
    return config != nullptr && config->ConfigItems().GetCount() > 0;
}

// The result -1 stands for no popup. While a row is being edited only a forced request reaches the
// chooser.
int TProjectTree::GetPopupFor(TPrjNode* node, bool noItem, bool force) const {
    if (!PopupChooser || (m_editing != nullptr && !force)) {
        return -1;
    }
    return PopupChooser(node, noItem);
}

int TProjectTree::FocusedPopup() const {
    // Asks the chooser now instead of returning m_currentPopup, which is as old as the last focus
    // change.
    return GetPopupFor(FocusedNode(), false, false);
}

// --- node paths ------------------------------------------------------------------------------

std::string TProjectTree::NodePath(const TPrjNode* node) const {
    if (node == nullptr) {
        return {};
    }
    const int kind = KindOf(*node);
    std::string path = std::string(NodeKindPathPrefix(kind)) + ".";
    // These kinds are written as their own prefix followed by the path of their bean. The path
    // does not say which detail it was, so reading it back yields the bean.
    if (kind == 5 || kind == 6 || kind == 7 || kind == 9) {
        return path + NodePath(node->DetailBean());
    }
    if (kind == 1) {
        // Configurations are identified by name and not by id, and FindNodeByPath looks them up
        // the same way.
        return path + node->GetName();
    }
    return path + std::to_string(node->GetId());
}

TPrjNode* TProjectTree::FindNodeByPath(std::string_view path) const {
    if (m_project == nullptr) {
        return nullptr;
    }
    // Only the first dot splits, so a configuration name may hold dots: "cnfg.Debug.v2" looks for
    // "Debug.v2". Without a dot the whole text is the prefix and the rest is empty.
    const std::size_t dot = path.find('.');
    const std::string_view prefix = path.substr(0, dot);
    const std::string_view rest =
        dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    int kind = -1;
    for (std::size_t i = 0; i < KindTexts.size(); ++i) {
        // The position in KindTexts is the kind number, so the order of that table must match the
        // numbers tested in this code.
        if (KindTexts[i].prefix == prefix) {
            kind = static_cast<int>(i);
        }
    }
    if (kind < 0) {
        return nullptr;
    }
    if (kind == 1) {
        return m_project->FindNodeByName(rest, NodeListMask(1), 0);
    }
    if (kind == 5 || kind == 6 || kind == 7 || kind == 9) {
        // "method.bean.12" gives kind 6 here, the second call sees "bean.12" with kind 4, and the
        // bean with id 12 is returned.
        return FindNodeByPath(rest);
    }
    const std::int32_t id = StrToInt32(rest);
    const auto& list = m_project->NodeList(kind);
    // Runs from the end, so of several nodes with the same id the last in the list wins.
    for (auto i = list.size(); i-- > 0;) {
        if (list[i]->GetId() == id) {
            return list[i].get();
        }
    }
    return nullptr;
}

// --- focus and expansion ---------------------------------------------------------------------

void TProjectTree::StoreExpandedState() {
    // An empty tree (just cleared, or never built) has no state to store over the saved one.
    if (m_roots.empty()) {
        return;
    }
    // The focus is kept as text because the row itself does not outlive a rebuild. An empty text
    // makes RestoreFocus look for a "Cpu:" row.
    m_savedFocus = m_focused != nullptr ? m_focused->text : std::string();
    for (TTreeItem* item : AllItems()) {
        // Rows on the node of KsslModuleGroup are left out: SetItemExpanded keeps their state by
        // row text in m_ksslExpansion, as a single flag on that node could not tell them apart.
        // Rows of kind 8 store nothing in their node either.
        if (item->node != nullptr && item->node != GroupNode(KsslModuleGroup) &&
            KindOf(*item->node) != 8) {
            item->node->SetExpanded(item->expanded);
        }
    }
}

// Writes the state through to the node at once, under the same exceptions as StoreExpandedState,
// so row and node agree between rebuilds.
void TProjectTree::SetItemExpanded(TTreeItem& item, bool expanded) {
    item.expanded = expanded;
    if (item.node != nullptr && item.node != GroupNode(KsslModuleGroup) &&
        KindOf(*item.node) != 8) {
        item.node->SetExpanded(expanded);
    }
    if (item.node == GroupNode(KsslModuleGroup)) {
        m_ksslExpansion[item.text] = expanded;
    }
    View().ItemChanged(item);
}

void TProjectTree::RestoreFocus() {
    if (m_roots.empty()) {
        return;
    }
    // A saved "Timer:TU1" is tried as it stands, then as "Timer:", which matches any row beginning
    // so, and last as "Cpu:". If that fails too, the focus stays as it is.
    std::string wanted = m_savedFocus.empty() ? std::string("Cpu:") : m_savedFocus;
    // Each round shortens the wanted text, so the search ends after at most three rounds.
    for (int round = 0; round < 4; ++round) {
        TTreeItem* fallback = nullptr;
        TTreeItem* chosen = nullptr;
        const bool prefix = !wanted.empty() && wanted.back() == ':';
        for (TTreeItem* item : AllItems()) {
            const bool match = item->text == wanted || (prefix && item->text.starts_with(wanted));
            if (!match) {
                continue;
            }
            // The first enabled match wins, and a row without a node counts as enabled. The first
            // disabled match is only remembered, for the case that no enabled one follows.
            if (item->node == nullptr || item->node->IsEnabled()) {
                chosen = item;
                break;
            }
            if (fallback == nullptr) {
                fallback = item;
            }
        }
        if (chosen == nullptr) {
            chosen = fallback;
        }
        if (chosen != nullptr) {
            // FocusChange is called directly here because SetFocusedItem would also reduce the
            // selection to this one row.
            if (chosen == m_focused) {
                FocusChange();
            } else {
                SetFocusedItem(chosen);
            }
            return;
        }
        const std::size_t colon = wanted.find(':');
        if (colon != std::string::npos && colon + 1 < wanted.size()) {
            wanted.resize(colon + 1);
        } else if (wanted == "Cpu:") {
            return;
        } else {
            wanted = "Cpu:";
        }
    }
}

// The order matters: the state must be read from the old rows before they are cleared. With the
// lock held the tree stays empty, and the saved state survives because StoreExpandedState ignores
// an empty tree.
void TProjectTree::Rebuild() {
    StoreExpandedState();
    ClearItems();
    if (m_rebuildLock > 0) {
        return;
    }
    for (const int group : RootGroups) {
        TTreeItem& item = AddChild(nullptr, GroupNode(group), m_roots.size());
        FillItem(item);
        if (group == GeneratedModulesGroup) {
            // Position 0 asks for the bean modules ahead of the rows that FillItem has just given
            // the generated modules.
            FillItem(AddChild(&item, GroupNode(BeanModulesGroup), 0));
        }
    }
    FillKsslFolder(nullptr);
    // The view must learn of the new rows before RestoreFocus hands it one of them.
    View().ItemsReset();
    RestoreFocus();
}

void TProjectTree::ClearAndRebuild() {
    // The project has just freed its nodes (and stored the expansion before): the items are
    // dropped unread, so the rebuild stores nothing over the saved state from dead nodes.
    ClearItems();
    Rebuild();
}

} // namespace ds
