/*
 * Builds and keeps the rows of a project tree and tells the attached view when they change.
 * FillItem is the centre: it copies a node's text and expansion into a row, picks an icon by kind,
 * and recurses through AddGroupNodes, AddChildBeans and AddBeanItems for the rows below. Rows
 * belong to their parent's child list or to m_roots; DeleteItem takes them out so that focus,
 * rename and selection let go of them first. The KSSL folder is filled from text lines supplied by
 * KsslSource instead of from project nodes. A list of registered trees lets a project move between
 * trees and be found by its status record.
 */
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

IProjectTreeView::~IProjectTreeView() = default;

namespace {

// The node list a group lists; -1 for the groups filled otherwise.
constexpr std::array<int, FolderKindCount> GroupList = {1,  2,  -1, 4,  4,  -1, 11,
                                                        12, 13, 14, 15, -1, -1};

// Without a boolean "KSSLsupport" item the support counts as on.
bool KsslSupportOn(const TComp& cpu) {
    const auto* bean = dynamic_cast<const TBean*>(&cpu);
    const auto* support =
        bean != nullptr ? dynamic_cast<const TBoolItem*>(bean->FindItemBySymbol("KSSLsupport"))
                        : nullptr;
    return support == nullptr || support->isTrue();
}

// The tree's own nodes: group folders, init-code, method and event rows and the KSSL rows.
class TTreeNode final : public TPrjNamedNodeNoId {
public:
    TTreeNode(TKS_Sts* owner, TNodeKind kind) : TPrjNamedNodeNoId(owner) { SetNodeKind(kind); }
};

// The function-local static is built on first use, so registering works even during static
// initialisation. The pointers are not owning; a tree's destructor takes it out of the list.
std::vector<TProjectTree*>& RegisteredTrees() {
    static std::vector<TProjectTree*> trees;
    return trees;
}

} // namespace

int KindOf(const TPrjNode& node) {
    return TreeNodeKind(node);
}

bool IsOperatingSystemBean(const TPrjNode& node) {
    const auto* comp = dynamic_cast<const TComp*>(&node);
    return comp != nullptr && !comp->m_operatingSystemId.empty();
}

// A missing inherit item makes the cast yield null, so such a node shows its own rows.
bool HidesOwnRows(const TPrjNode& node) {
    const auto* inhr = dynamic_cast<const TInhrItem*>(node.InheritItem());
    return inhr != nullptr && inhr->inhrBeanBaseName() == "Inhr";
}

// These kinds are the init-code, method and event rows that AddBeanItems creates under a
// component.
bool IsDetailKind(int kind) {
    return kind == 5 || kind == 6 || kind == 7;
}

std::string_view NodeKindName(int kind) noexcept {
    return kind >= 0 && kind < static_cast<int>(KindTexts.size()) ? KindTexts[kind].name
                                                                  : std::string_view();
}

std::string_view NodeKindPathPrefix(int kind) noexcept {
    return kind >= 0 && kind < static_cast<int>(KindTexts.size()) ? KindTexts[kind].prefix
                                                                  : std::string_view();
}

// A CPU bean reports the CpuBean kind whatever kind is stored in its node, so callers that switch
// on the kind should come through here.
int TreeNodeKind(const TPrjNode& node) {
    const auto* comp = dynamic_cast<const TComp*>(&node);
    return comp != nullptr && comp->IsCpuBean() ? static_cast<int>(TNodeKind::CpuBean)
                                                : static_cast<int>(node.NodeKind());
}

// Kind 4 is the one kind spread over two groups: operating system beans go to group 3, other beans
// to group 4. Unknown kinds fall back to group 0, the same result as kind 1.
int GroupOfKind(int kind, bool operatingSystemBean) noexcept {
    switch (kind) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return operatingSystemBean ? 3 : 4;
    case 8:
        return 11;
    case 10:
        return 5;
    case 11:
        return 6;
    case 12:
        return 7;
    case 13:
        return 8;
    case 14:
        return 9;
    case 15:
        return 10;
    default:
        return 0;
    }
}

// Not a full inverse of GroupOfKind: group 3 gives 0 here although kind 4 can map to it, and so
// does group 11 for kind 8. A group outside the table also gives 0.
int KindOfGroup(int group) noexcept {
    constexpr std::array<int, FolderKindCount> kinds = {1,  2,  3,  0,  4, 10, 11,
                                                        12, 13, 14, 15, 0, 0};
    return group >= 0 && group < static_cast<int>(kinds.size()) ? kinds[group] : 0;
}

// Searches the parent's list by address, so the cost grows with the number of siblings. A root row
// has no parent and yields -1, not its place among the roots.
int TTreeItem::Index() const {
    if (parent == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// --- construction and binding -------------------------------------------------------------------

// Held through their base: a member of the tree's own class must not name a type of this file's
// unnamed namespace.
struct TProjectTree::TGroupNodes {
    // Indexed by group number. These nodes live as long as the tree and are reused whenever the
    // rows are built again.
    std::array<std::unique_ptr<TPrjNamedNodeNoId>, FolderKindCount> groups;
    // Both method nodes are shared by many rows, so a call's name, parameter count and hint are
    // kept on the row.
    std::unique_ptr<TPrjNamedNodeNoId> ksslMethod;
    std::unique_ptr<TPrjNamedNodeNoId> ksslModuleMethod;
};

TProjectTree::TProjectTree() : m_groups(std::make_unique<TGroupNodes>()) {
    for (std::uint8_t group = 0; group < FolderKindCount; ++group) {
        auto node = std::make_unique<TTreeNode>(nullptr, TNodeKind::Folder);
        node->SetFolderType(group);
        const std::string_view caption = FolderTypeCaption(group);
        // The KSSL module group, and groups with no caption, are named by their type name instead.
        node->SetName(group == KsslModuleGroup || caption.empty() ? FolderTypeName(group)
                                                                  : caption);
        node->SetExpanded(GroupExpandedByDefault[group]);
        m_groups->groups[group] = std::move(node);
    }
    m_groups->ksslMethod = std::make_unique<TTreeNode>(nullptr, TNodeKind::SpecialTreeNode);
    m_groups->ksslModuleMethod = std::make_unique<TTreeNode>(nullptr, TNodeKind::SpecialTreeNode);
    m_groups->ksslModuleMethod->SetKindFlag(true);
    // The default source gives no value when the component is not a TCpu or no configuration text
    // is found for its family and type. FillKsslFolder takes that as "no KSSL folder".
    KsslSource = [](TComp& cpu) -> std::optional<TLines> {
        auto* model = dynamic_cast<TCpu*>(&cpu);
        if (model == nullptr) {
            return std::nullopt;
        }
        const std::optional<std::string>& text =
            KsslConfigCache().LoadKsslConfig(model->GetFamily(), model->GetTypeName());
        if (!text) {
            return std::nullopt;
        }
        return SplitLines(*text);
    };
}

TProjectTree::~TProjectTree() {
    UnregisterProjectTree(this);
    // Detach only while the project still points at this tree; another tree may have taken it
    // over. The OnProgramChange callback captures this, so it must not outlive the tree.
    if (m_project != nullptr && m_project->ProjectTree() == this) {
        m_project->SetProjectTree(nullptr);
        m_project->OnProgramChange = nullptr;
    }
    // The rows are dropped directly, not through DeleteItem, so the view gets no notifications
    // during destruction.
    m_focused = nullptr;
    m_selection.clear();
    m_roots.clear();
}

// A null view is replaced by the built-in null view, so m_view stays a valid pointer.
void TProjectTree::SetView(IProjectTreeView* view) {
    m_view = view != nullptr ? view : &m_nullView;
}

// Without a project the current status record is used instead, which may be null; FillKsslFolder
// checks for that.
TKS_Sts* TProjectTree::StatusRecord() const {
    return m_project != nullptr ? &m_project->Status() : CurrentStatus();
}

// The checked access throws std::out_of_range for a bad group. A negative number becomes a huge
// index in the cast and throws as well.
TPrjNode* TProjectTree::GroupNode(int group) const {
    return m_groups->groups.at(static_cast<std::size_t>(group)).get();
}

void TProjectTree::SetProject(TProjectStd* project) {
    // The rows go first, while the old project is still attached, because they point at its nodes.
    ClearItems();
    if (m_project != nullptr && m_project->ProjectTree() == this) {
        m_project->SetProjectTree(nullptr);
        m_project->OnProgramChange = nullptr;
    }
    m_savedFocus.clear();
    m_project = project;
    if (project != nullptr) {
        // A project shown by another tree moves here with its group expansion and focus.
        for (TProjectTree* other : RegisteredTrees()) {
            if (other == this || other->m_project != project) {
                continue;
            }
            // The other tree's group flags and focus are copied before its SetProject(nullptr)
            // call, which clears its saved focus.
            other->StoreExpandedState();
            for (std::size_t g = 0; g < FolderKindCount; ++g) {
                m_groups->groups[g]->SetExpanded(other->m_groups->groups[g]->Expanded());
            }
            m_savedFocus = other->m_savedFocus;
            other->SetProject(nullptr);
        }
        // This must follow the loop: when the other tree lets go, it resets the project's tree
        // pointer and callback, and would wipe out values set earlier.
        project->SetProjectTree(this);
        project->OnProgramChange = [this](TPrjNode* node) { NodeTextChanged(node); };
    }
    Rebuild();
    CpuViews().RefreshPrphInspector();
}

void TProjectTree::ClearItems() {
    SetFocusedItem(nullptr);
    m_selection.clear();
    m_editing = nullptr;
    // Deleting from the back avoids shifting the remaining roots. DeleteItem removes the row from
    // m_roots, which is what ends the loop.
    while (!m_roots.empty()) {
        DeleteItem(*m_roots.back());
    }
    View().ItemsReset();
}

void TProjectTree::LockRebuild(bool lock) {
    // Locks nest: after two locks the first unlock only lowers the count to 1, and the second
    // brings it to 0 and rebuilds. An unlock without a matching lock does nothing.
    if (lock) {
        ++m_rebuildLock;
        return;
    }
    if (m_rebuildLock > 0 && --m_rebuildLock == 0) {
        Rebuild();
    }
}

void TProjectTree::SetViewEnabledItemsOnly(bool on) {
    m_enabledOnly = on;
    Rebuild();
}

// --- items --------------------------------------------------------------------------------------

std::vector<std::unique_ptr<TTreeItem>>& TProjectTree::ChildrenOf(TTreeItem* parent) {
    return parent != nullptr ? parent->children : m_roots;
}

// Inserts at the given position, or at the end if that lies beyond the list. The returned
// reference survives later insertions because the list holds pointers and the rows themselves do
// not move.
TTreeItem& TProjectTree::AddChild(TTreeItem* parent, TPrjNode* node, std::size_t at) {
    auto item = std::make_unique<TTreeItem>();
    item->node = node;
    item->parent = parent;
    auto& list = ChildrenOf(parent);
    at = std::min(at, list.size());
    TTreeItem& added = *item;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return added;
}

// Must run before the row is destroyed, since focus, rename and selection hold plain pointers to
// it.
void TProjectTree::ForgetItem(const TTreeItem& item) {
    if (m_focused == &item) {
        m_focused = nullptr;
        View().FocusChanged(nullptr);
    }
    if (m_editing == &item) {
        m_editing = nullptr;
        View().CancelRename();
    }
    std::erase(m_selection, &item);
    // The group node is the tree's own; an item's node may already be freed by the project.
    if (item.node != nullptr && item.node == GroupNode(KsslModuleGroup)) {
        // KSSL module rows share one group node, so their expansion is remembered by row text.
        // ReadKsslInto looks it up when the folder is filled again.
        m_ksslExpansion[item.text] = item.expanded;
    }
}

void TProjectTree::DeleteChildren(TTreeItem& item) {
    while (!item.children.empty()) {
        DeleteItem(*item.children.back());
    }
}

// Children go first, so each of them passes through ForgetItem too. The erase destroys the row,
// and the reference must not be used afterwards.
void TProjectTree::DeleteItem(TTreeItem& item) {
    DeleteChildren(item);
    ForgetItem(item);
    auto& list = ChildrenOf(item.parent);
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const auto& entry) { return entry.get() == &item; });
    if (at != list.end()) {
        list.erase(at);
    }
}

// Sets up a freshly added row and, for folders and beans, the rows beneath it. Calling it again on
// a filled folder would append the group's nodes a second time, because AddGroupNodes does not
// clear.
void TProjectTree::FillItem(TTreeItem& item) {
    TPrjNode* const node = item.node;
    if (node == nullptr) {
        return;
    }
    item.text = node->GetTreeText();
    item.expanded = node->Expanded();
    const int kind = KindOf(*node);
    switch (kind) {
    case 0:
        item.icon = TTreeIcon::Folder;
        item.stateIcon = TTreeIcon::None;
        if (m_project != nullptr) {
            const int group = node->FolderType();
            if (group == KsslGroup) {
                // This call may delete the row when there is no KSSL text, so nothing after it in
                // this case may touch the item.
                FillKsslFolder(&item);
            } else {
                AddGroupNodes(group, item);
            }
        }
        break;
    case 1:
        item.icon = TTreeIcon::Configuration;
        break;
    case 10:
        item.icon = TTreeIcon::Task;
        break;
    case 5:
        item.icon = TTreeIcon::InitCode;
        break;
    case 6:
        item.icon = TTreeIcon::Method;
        break;
    case 7:
        item.icon = TTreeIcon::Event;
        break;
    case 2:
    case 4: {
        const auto* comp = dynamic_cast<const TComp*>(node);
        item.icon = comp != nullptr ? comp->GetIconIndex() : TTreeIcon::None;
        // Child beans come before the bean's own rows; AddChildBeans relies on that order when it
        // refreshes them.
        AddChildBeans(item);
        if (!HidesOwnRows(*node)) {
            AddBeanItems(item);
        }
        break;
    }
    case 11:
    case 12:
    case 13:
    case 14: {
        const auto* program = dynamic_cast<const TProgram*>(node);
        item.icon = program != nullptr ? program->IconIndex() : TTreeIcon::None;
        break;
    }
    case 15: {
        const auto* document = dynamic_cast<const TDocumentation*>(node);
        item.icon = document != nullptr ? document->GetDocImageIndex() : TTreeIcon::None;
        break;
    }
    default:
        break;
    }
}

void TProjectTree::AddGroupNodes(int group, TTreeItem& parent) {
    if (group < 0 || group >= FolderKindCount) {
        return;
    }
    // A node belongs here if its user folder name equals this row's text. A folder without the
    // kind flag also takes nodes that name no user folder, so a node naming a user folder appears
    // under that folder instead.
    const bool fixed = !parent.node->KindFlag();
    const auto listed = [&](const TPrjNode& node) {
        return node.UserFolderName() == parent.text || (fixed && node.UserFolderName().empty());
    };
    // Subfolders come before the plain nodes and are filled recursively. The enabled-only filter
    // does not apply to them.
    for (const auto& folder : m_project->NodeList(0)) {
        if (folder->FolderType() == group && listed(*folder)) {
            FillItem(AddChild(&parent, folder.get(), parent.children.size()));
        }
    }
    const int list = GroupList[static_cast<std::size_t>(group)];
    if (list < 0) {
        return;
    }
    for (const auto& node : m_project->NodeList(list)) {
        if (!listed(*node) || (m_enabledOnly && !node->IsEnabled())) {
            continue;
        }
        // Groups 3 and 4 read the same node list. Group 3 keeps the operating system beans and
        // skips the rest; group 4 does the reverse.
        if (list == 4 && IsOperatingSystemBean(*node) != (group == 3)) {
            continue;
        }
        FillItem(AddChild(&parent, node.get(), parent.children.size()));
    }
}

void TProjectTree::AddChildBeans(TTreeItem& item) {
    // Rows before the bean's own rows are its child beans.
    while (!item.children.empty()) {
        const TTreeItem& first = *item.children.front();
        if (first.node != nullptr &&
            (IsDetailKind(KindOf(*first.node)) || KindOf(*first.node) == 8)) {
            break;
        }
        DeleteItem(*item.children.front());
    }
    const auto* bean = dynamic_cast<const TBean*>(item.node);
    if (bean == nullptr) {
        return;
    }
    // Counting up from 0 puts the children in order ahead of any own rows that were left in place.
    std::size_t at = 0;
    for (TBean* child : bean->InheritedBeans()) {
        FillItem(AddChild(&item, child, at++));
    }
}

// Appends init-code, event and method rows, in that order, for an enabled component. Existing rows
// are not removed here.
void TProjectTree::AddBeanItems(TTreeItem& item) {
    auto* comp = dynamic_cast<TComp*>(item.node);
    if (comp == nullptr || !comp->GetEnabled()) {
        return;
    }
    auto* bean = dynamic_cast<TBean*>(comp);
    const auto addDetail = [&](TNodeKind kind, std::string name, int index) {
        auto node = std::make_unique<TTreeNode>(comp->Owner(), kind);
        node->SetName(name);
        // The index is the position in the component's own list, not the row number. If entries 0
        // and 1 are filtered out, the first row carries index 2 and still finds its entry in
        // UpdateItemStateImages.
        node->SetDetailIndex(index);
        node->SetDetailBean(comp);
        TTreeItem& row = AddChild(&item, node.get(), item.children.size());
        // The row takes ownership of the detail node, so the pointer in its node field is valid as
        // long as the row exists.
        row.ownedNode = std::move(node);
        FillItem(row);
    };
    if (bean != nullptr) {
        const auto& initCodes = bean->InitCodeItems();
        for (std::size_t i = 0; i < initCodes.size(); ++i) {
            const auto* code = dynamic_cast<const TInitCodeItem*>(initCodes[i]);
            if (code == nullptr || !code->isEnabled() || (m_enabledOnly && !code->isTrue())) {
                continue;
            }
            addDetail(TNodeKind::InitCodeDetail, code->itemName(), static_cast<int>(i));
        }
    }
    for (int i = 0; i < comp->GetEventCount(); ++i) {
        // A component that is not a TBean has no visibility check, so its events all pass this
        // half of the test; methods below work alike.
        if ((bean == nullptr || bean->IsEventVisible(i)) &&
            (!m_enabledOnly || comp->GetEventSelected(i) >= TSelection::Always)) {
            addDetail(TNodeKind::EventDetail, comp->GetEventName(i), i);
        }
    }
    for (int i = 0; i < comp->GetMethodCount(); ++i) {
        if ((bean == nullptr || bean->IsMethodVisible(i)) &&
            (!m_enabledOnly || comp->GetMethodSelected(i) >= TSelection::Always)) {
            addDetail(TNodeKind::MethodDetail, comp->GetUserMethodName(i), i);
        }
    }
    UpdateItemStateImages(&item);
}

// Refreshes the selection icons of a component's detail rows; a null argument means the focused
// row.
void TProjectTree::UpdateItemStateImages(TTreeItem* item) {
    if (item == nullptr) {
        item = m_focused;
    }
    auto* comp = item != nullptr ? dynamic_cast<TComp*>(item->node) : nullptr;
    if (comp == nullptr) {
        return;
    }
    const bool active = comp->IsActive();
    const auto* bean = dynamic_cast<const TBean*>(comp);
    for (const auto& child : item->children) {
        if (child->node == nullptr) {
            continue;
        }
        const int index = child->node->DetailIndex();
        TSelection state = TSelection::Never;
        switch (KindOf(*child->node)) {
        case 5: {
            // An index outside the init-code list, or an entry of another type, leaves the state
            // at Never.
            const auto* code = bean != nullptr && index >= 0 &&
                                       index < static_cast<int>(bean->InitCodeItems().size())
                                   ? dynamic_cast<const TInitCodeItem*>(
                                         bean->InitCodeItems()[static_cast<std::size_t>(index)])
                                   : nullptr;
            state = code != nullptr ? code->getSelected() : TSelection::Never;
            break;
        }
        case 6:
            state = comp->GetMethodSelected(index);
            break;
        case 7:
            state = comp->GetEventSelected(index);
            break;
        default:
            continue;
        }
        // Icons for the selection states follow SelectionBase in state order. An inactive
        // component shows the base icon for its detail rows whatever their state.
        const int icon =
            active ? TTreeIcon::SelectionBase + static_cast<int>(state) : TTreeIcon::SelectionBase;
        // The view is notified only for a real change, which spares needless redraws.
        if (child->stateIcon != icon) {
            child->stateIcon = icon;
            View().ItemChanged(*child);
        }
    }
}

int TProjectTree::DrawnStateIcon(const TTreeItem& item) const {
    if (m_project == nullptr || item.node == nullptr) {
        return item.stateIcon;
    }
    const int kind = KindOf(*item.node);
    // While the project is loading, beans show their plain enabled state instead of the node's
    // image.
    if (m_project->Loading() && (kind == 2 || kind == 4)) {
        return item.node->IsEnabled() ? TTreeIcon::Enabled : TTreeIcon::Disabled;
    }
    const std::uint8_t image = item.node->GetShownImageIndex();
    // The node's own image wins; the icon stored on the row is the fallback.
    return image != TNodeImage::None ? image : item.stateIcon;
}

// --- KSSL folder -----------------------------------------------------------------------------

void TProjectTree::FillKsslFolder(TTreeItem* item) {
    TKS_Sts* const sts = StatusRecord();
    if (sts != nullptr && sts->KsslFolderQuiet) {
        return;
    }
    TComp* const cpu = m_project != nullptr ? m_project->TargetCpuBean() : nullptr;
    // A null item means "make the folder appear if it should". An existing folder is refilled;
    // otherwise a root row is added only if the CPU yields text, and FillItem then calls back here
    // with that row.
    if (item == nullptr) {
        if (FindGroupItem(KsslGroup) != nullptr || cpu == nullptr || !KsslSource ||
            !KsslSource(*cpu)) {
            if (TTreeItem* existing = FindGroupItem(KsslGroup)) {
                FillKsslFolder(existing);
            }
            return;
        }
        FillItem(AddChild(nullptr, GroupNode(KsslGroup), m_roots.size()));
        View().ItemsReset();
        return;
    }
    if (m_project == nullptr) {
        return;
    }
    // The rows are deleted before the hints because their tags index m_ksslHints. Deleting them
    // also saves their expansion for the refill.
    DeleteChildren(*item);
    m_ksslHints.clear();
    const std::string remembered = sts->KsslSignature;
    sts->KsslSignature.clear();
    sts->KsslModules.Clear();
    std::optional<TLines> lines = cpu != nullptr && KsslSource ? KsslSource(*cpu) : std::nullopt;
    if (!lines) {
        // No text means no folder. The row is destroyed here, so callers must not use it after
        // this call.
        DeleteItem(*item);
        View().ItemsReset();
        return;
    }
    const bool on = KsslSupportOn(*cpu);
    item->stateIcon = on ? TTreeIcon::Enabled : TTreeIcon::Disabled;
    if (on) {
        ReadKsslInto(*item, *lines);
    }
    // ReadKsslInto sets the signature to the CPU type name when a module list is present.
    // Switching support off leaves it empty, so a remembered name then differs and the
    // notification goes out.
    if (sts->KsslSignature != remembered) {
        NodeRenamed(nullptr, {}, {});
    }
    View().ItemsReset();
}

void TProjectTree::ReadKsslInto(TTreeItem& item, const TLines& lines) {
    const TKsslDescription description = ReadKsslDescription(lines);
    for (const TKsslModule& module : description.modules) {
        TTreeItem& row = AddChild(&item, GroupNode(KsslModuleGroup), item.children.size());
        // Text, icon and expansion are set by hand because the node is shared by all module rows;
        // FillItem would give them the same text.
        row.text = module.text;
        row.icon = TTreeIcon::Folder;
        const auto known = m_ksslExpansion.find(module.text);
        row.expanded = known != m_ksslExpansion.end() && known->second;
        // Tags number the hints in reading order. A first module with two methods uses 0 for
        // itself and 1 and 2 for the methods, and the next module starts at 3.
        row.tag = static_cast<int>(m_ksslHints.size());
        m_ksslHints.push_back(module.hint);
        TPrjNode* const methodNode =
            module.ksslModule ? m_groups->ksslModuleMethod.get() : m_groups->ksslMethod.get();
        for (const TKsslMethod& method : module.methods) {
            TTreeItem& call = AddChild(&row, methodNode, row.children.size());
            call.text = method.name;
            call.icon = TTreeIcon::Method;
            call.paramCount = method.paramCount;
            call.tag = static_cast<int>(m_ksslHints.size());
            m_ksslHints.push_back(method.hint);
        }
    }
    if (description.hasModuleList && m_project != nullptr) {
        TKS_Sts& sts = m_project->Status();
        for (const std::string& name : description.moduleList) {
            sts.KsslModules.Add(name);
        }
        if (TComp* cpu = m_project->TargetCpuBean()) {
            sts.KsslSignature = cpu->GetTypeName();
        }
    }
}

// --- persisted state -------------------------------------------------------------------------

void TProjectTree::SaveState(TLines& lines) {
    // Must come before the writes below, which read the group nodes' flags and the saved focus.
    StoreExpandedState();
    WriteStrField(lines, "AllFocusedNode", m_savedFocus);
    for (std::uint8_t group = 0; group < FolderKindCount; ++group) {
        WriteBoolField(lines, std::string(FolderTypeName(group)) + "InAllExpanded",
                       m_groups->groups[group]->Expanded());
    }
    WriteBoolField(lines, "ViewEnabledItemsOnly", m_enabledOnly);
}

// Reads the fields in the order SaveState writes them, with the cursor carried from one read to
// the next. A missing group flag falls back to that group's default.
void TProjectTree::LoadState(TLinesView lines, int& cursor) {
    m_savedFocus = ReadStrField(lines, cursor, "AllFocusedNode", "");
    for (std::uint8_t group = 0; group < FolderKindCount; ++group) {
        m_groups->groups[group]->SetExpanded(
            ReadBoolField(lines, cursor, std::string(FolderTypeName(group)) + "InAllExpanded",
                          GroupExpandedByDefault[group]));
    }
    // If this field is not at the cursor, the current filter setting is kept.
    m_enabledOnly = ReadBoolFieldIfAt(lines, cursor, "ViewEnabledItemsOnly", m_enabledOnly);
    ClearItems();
    Rebuild();
}

// --- registration ----------------------------------------------------------------------------

void RegisterProjectTree(TProjectTree* tree) {
    // Null and already registered trees are ignored, so registering twice leaves a single entry.
    auto& trees = RegisteredTrees();
    if (tree != nullptr && std::find(trees.begin(), trees.end(), tree) == trees.end()) {
        trees.push_back(tree);
    }
}

void UnregisterProjectTree(TProjectTree* tree) {
    std::erase(RegisteredTrees(), tree);
}

const std::vector<TProjectTree*>& RegisteredProjectTrees() {
    return RegisteredTrees();
}

// Matches by the address of the status record, not by its contents. Trees without a project are
// skipped, and null is returned when no tree matches.
IProjectTree* LocateProjectTree(const TKS_Sts* status) {
    for (TProjectTree* tree : RegisteredTrees()) {
        if (tree->Project() != nullptr && &tree->Project()->Status() == status) {
            return tree;
        }
    }
    return nullptr;
}

} // namespace ds
