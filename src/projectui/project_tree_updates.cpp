// The project tree following the model: the calls the project makes when its nodes change,
// and the deferred refresh.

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

// The name must be followed by a mark, so "AS1" fits "AS1:Serial" but not "AS10:Serial", where the
// next character is a digit. The length test also guarantees that there is a character to read
// after the name.
bool BeginsWithNameAndMark(std::string_view text, std::string_view name) {
    if (text.size() <= name.size() || !SameText(text.substr(0, name.size()), name)) {
        return false;
    }
    const char mark = text[name.size()];
    return mark == ':' || mark == '.';
}

// An empty name matches nothing. Without that test it would fit any text beginning with a mark.
bool MatchesName(std::string_view text, std::string_view name) {
    return !name.empty() && (SameText(text, name) || BeginsWithNameAndMark(text, name));
}

} // namespace

// --- the model's calls -----------------------------------------------------------------------

bool TProjectTree::HasNodeItem(const TPrjNode& node) const {
    return FindNodeItem(&node) != nullptr;
}

// Tries the node's user folder first and the group of its kind second. If neither has a row,
// nothing is added.
void TProjectTree::AddNodeItem(TPrjNode& node) {
    TTreeItem* parent = nullptr;
    if (!node.UserFolderName().empty()) {
        parent = FindFolderItem(node.UserFolderName());
        if (parent == nullptr) {
            // The folder named by the node has no row, so the name is dropped and the node goes to
            // its group.
            node.SetUserFolderName("");
        }
    }
    if (parent == nullptr) {
        const int kind = KindOf(node);
        // A folder node says itself which group it belongs to; other nodes are sorted by kind,
        // with operating system beans told apart.
        const int group =
            kind == 0 ? node.FolderType() : GroupOfKind(kind, IsOperatingSystemBean(node));
        parent = FindGroupItem(group);
    }
    if (parent == nullptr) {
        return;
    }
    TTreeItem& item = AddChild(parent, &node, parent->children.size());
    FillItem(item);
    View().ItemsReset();
    const auto* program = dynamic_cast<const TProgram*>(&node);
    // Generated modules, main event modules and generated documentation do not take the focus when
    // they appear. The documentation test applies only to nodes that are not programs.
    const bool quiet =
        dynamic_cast<const TMainEventProgram*>(&node) != nullptr ||
        dynamic_cast<const TGeneratedProgram*>(&node) != nullptr ||
        (program == nullptr && dynamic_cast<const TDocumentation*>(&node) != nullptr &&
         dynamic_cast<const TDocumentation&>(node).IsGenerated());
    // Nodes arriving while a project loads leave the focus alone, but pasted beans take it even
    // then.
    if (!quiet && m_project != nullptr &&
        (!m_project->Loading() || m_project->Status().PastingBeans)) {
        SetFocusedItem(&item);
    }
}

// Redraws the row with the text it already holds; NodeTextChanged is the call that reads the text
// again. Under an update lock the request is dropped and not kept for later.
void TProjectTree::RedrawNode(const TPrjNode& node) {
    if (m_project != nullptr && m_project->UpdateLock() > 0) {
        return;
    }
    if (TTreeItem* item = FindNodeItem(&node)) {
        View().ItemChanged(*item);
    }
}

void TProjectTree::RefreshNode(bool itemOnly, std::string_view, TPrjNode& bean) {
    TTreeItem* item = FindNodeItem(&bean);
    if (item != nullptr) {
        // A request for the item alone updates just the state images, unless m_enabledOnly is set,
        // when the child rows are built anew.
        if (!itemOnly || m_enabledOnly) {
            RefreshBeanChildren(*item);
        } else {
            UpdateItemStateImages(item);
        }
    }
    if (m_project != nullptr) {
        // Runs even if the bean has no row, since the event modules belong to the project and not
        // to the tree.
        m_project->SyncEventModules();
    }
}

// Replaces the detail rows of a bean and keeps the rows of beans inside it, which are refreshed
// first by the same method. Pointers to the old detail rows are dead afterwards, so callers must
// look rows up again.
void TProjectTree::RefreshBeanChildren(TTreeItem& item) {
    const int kind = item.node != nullptr ? KindOf(*item.node) : -1;
    if (kind != 2 && kind != 4) {
        return;
    }
    for (const auto& child : item.children) {
        if (child->node != nullptr && KindOf(*child->node) == 4) {
            RefreshBeanChildren(*child);
        }
    }
    // Going backwards keeps the indexes still to be visited valid while rows are deleted.
    for (std::size_t i = item.children.size(); i-- > 0;) {
        TTreeItem& child = *item.children[i];
        if (child.node != nullptr && IsDetailKind(KindOf(*child.node))) {
            DeleteItem(child);
        }
    }
    // For a bean that hides its rows the old details are gone by now and none replace them.
    if (!HidesOwnRows(*item.node)) {
        AddBeanItems(item);
    }
    View().ItemsReset();
}

void TProjectTree::RefreshChangedNodes() {
    if (m_project == nullptr) {
        return;
    }
    for (const int list : {4, 2}) {
        const auto& nodes = m_project->NodeList(list);
        for (auto i = nodes.size(); i-- > 0;) {
            // Looked up afresh for each node, because refreshing one bean may have deleted rows
            // found earlier.
            if (TTreeItem* item = FindNodeItem(nodes[i].get())) {
                RefreshBeanChildren(*item);
            }
        }
    }
    m_project->SyncEventModules();
    // While busy the repaint is left out; SetBusy(false) makes up for it with a single one.
    if (!m_busy) {
        View().RepaintAll();
    }
}

void TProjectTree::RebuildComponentItem(TPrjNode& node) {
    if (TTreeItem* item = FindNodeItem(&node)) {
        // Text and icon are set first, so that the view reset at the end of RefreshBeanChildren
        // already finds them.
        item->text = node.GetTreeText();
        if (const auto* comp = dynamic_cast<const TComp*>(&node)) {
            item->icon = comp->GetIconIndex();
        }
        RefreshBeanChildren(*item);
    }
}

void TProjectTree::RefreshBeanItem(TPrjNode& bean) {
    RebuildComponentItem(bean);
}

void TProjectTree::UpdateRenamedNode(TPrjNode& node, std::string_view oldName,
                                     std::string_view newName) {
    NodeRenamed(&node, oldName, newName);
}

void TProjectTree::SetBusy(bool busy) {
    m_busy = busy;
    if (!busy) {
        View().RepaintAll();
    }
}

void TProjectTree::RemoveNodeItem(const TPrjNode& node) {
    if (TTreeItem* item = FindNodeItem(&node)) {
        DeleteItem(*item);
        View().ItemsReset();
    }
}

void TProjectTree::Repaint() {
    View().RepaintAll();
}

void TProjectTree::UpdateAllItems() {
    View().RepaintAll();
}

// Null stands both for no focus and for a focused row without a node, and callers treat the two
// alike.
TPrjNode* TProjectTree::FocusedNode() const {
    return m_focused != nullptr ? m_focused->node : nullptr;
}

void TProjectTree::NodeTextChanged(TPrjNode* node) {
    if (node != nullptr) {
        if (TTreeItem* item = FindNodeItem(node)) {
            item->text = node->GetTreeText();
            View().ItemChanged(*item);
        }
    }
    // Listeners are told even if the node is null or has no row.
    if (NodeTextNotify) {
        NodeTextNotify(node);
    }
}

void TProjectTree::NodeRenamed(TPrjNode* node, std::string_view oldName, std::string_view newName) {
    if (m_renaming) {
        return;
    }
    // With both names empty the name filter below is off, so rows are picked for checking whatever
    // their text.
    const bool named = !oldName.empty() || !newName.empty();
    std::vector<TPrjNode*> checks;
    for (TTreeItem* item : AllItems()) {
        if (item->node == nullptr) {
            continue;
        }
        // The node's own row gets the new name and keeps its tail: renaming "AS1" to "Uart" turns
        // "AS1:Serial" into "Uart:Serial". The match guarantees that the text is at least as long
        // as the old name, which the substr call needs.
        if (node != nullptr && item->node == node && MatchesName(item->text, oldName)) {
            item->text = std::string(newName) + item->text.substr(oldName.size());
            View().ItemChanged(*item);
            continue;
        }
        // Renaming a disabled node changes its own text but causes no checks of others.
        if (node != nullptr && !node->IsEnabled()) {
            continue;
        }
        if (named && !MatchesName(item->text, oldName) && !MatchesName(item->text, newName)) {
            continue;
        }
        // Several rows may share a node, which is then checked once.
        if (std::find(checks.begin(), checks.end(), item->node) == checks.end()) {
            checks.push_back(item->node);
        }
    }
    // A check may refresh rows of the tree: it runs once the walk over the items is done.
    for (TPrjNode* checked : checks) {
        if (auto* bean = dynamic_cast<TBean*>(checked)) {
            bean->Check();
        } else if (auto* program = dynamic_cast<TProgram*>(checked)) {
            program->UpdateErrorState();
        }
    }
}

// --- deferred refresh ------------------------------------------------------------------------

void TProjectTree::RequestRefresh(bool full) {
    if (m_project == nullptr || m_project->Status().TreeRefreshQuiet) {
        return;
    }
    // One posted message serves all requests made until it is handled.
    if (m_project->TreeRefreshPending()) {
        // A full request joins a pending light one, which then runs full.
        if (full) {
            m_project->MarkTreeRefresh(true);
        }
        return;
    }
    m_project->MarkTreeRefresh(full);
    View().PostRefresh(CurrentClock().NowMs());
}

void TProjectTree::HandleRefreshMessage(std::int64_t tick) {
    if (m_project == nullptr) {
        return;
    }
    // A refresh that ran after the request answered it already.
    if (m_project->LastChangeTick() < tick) {
        m_project->RefreshAfterChange(m_project->TreeFullRefresh());
    }
}

} // namespace ds
