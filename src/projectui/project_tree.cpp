#include "projectui/project_tree.h"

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

struct TKindTexts {
    std::string_view name;
    std::string_view prefix;
};

constexpr std::array<TKindTexts, 17> KindTexts = {{
    {"folder", "fldr"},
    {"configuration", "cnfg"},
    {"CPU bean", "cpu"},
    {"FPGA", "fpga"},
    {"bean", "bean"},
    {"init-code", "initcode"},
    {"method", "method"},
    {"event", "event"},
    {"macro", "macro"},
    {"property", "property"},
    {"task", "task"},
    {"user module", "prog"},
    {"generated module", "gen_prog"},
    {"bean module", "bean_prog"},
    {"external module", "ext_prog"},
    {"documentation", "doc"},
    {"compiler", "cmplr"},
}};

constexpr std::array<bool, FolderKindCount> GroupExpandedByDefault = {
    true, true, false, true, true, false, true, false, false, false, false, false, false};

// The node list a group lists; -1 for the groups filled otherwise.
constexpr std::array<int, FolderKindCount> GroupList = {1,  2,  -1, 4,  4,  -1, 11,
                                                        12, 13, 14, 15, -1, -1};

// Groups shown at the root, in this order; "Bean Modules" goes under "Generated Modules".
constexpr std::array<int, 8> RootGroups = {0, 3, 1, 4, 6, 7, 9, 10};
constexpr int BeanModulesGroup = 8;
constexpr int GeneratedModulesGroup = 7;
constexpr int KsslGroup = 11;
constexpr int KsslModuleGroup = 12;
// A broken description cannot make the tree list modules or methods without end.
constexpr std::size_t MaxKsslEntries = 4096;

// The tree's own nodes: group folders, init-code, method and event rows and the KSSL rows.
class TTreeNode final : public TPrjNamedNodeNoId {
public:
    TTreeNode(TKS_Sts* owner, TNodeKind kind) : TPrjNamedNodeNoId(owner) { SetNodeKind(kind); }
};

int KindOf(const TPrjNode& node) {
    return TreeNodeKind(node);
}

bool IsOperatingSystemBean(const TPrjNode& node) {
    const auto* comp = dynamic_cast<const TComp*>(&node);
    return comp != nullptr && !comp->m_operatingSystemId.empty();
}

// Inherited beans whose inheritance base is "Inhr" show no rows of their own.
bool HidesOwnRows(const TPrjNode& node) {
    const auto* inhr = dynamic_cast<const TInhrItem*>(node.InheritItem());
    return inhr != nullptr && inhr->inhrBeanBaseName() == "Inhr";
}

// Without a boolean "KSSLsupport" item the support counts as on.
bool KsslSupportOn(const TComp& cpu) {
    const auto* bean = dynamic_cast<const TBean*>(&cpu);
    const auto* support =
        bean != nullptr ? dynamic_cast<const TBoolItem*>(bean->FindItemBySymbol("KSSLsupport"))
                        : nullptr;
    return support == nullptr || support->isTrue();
}

bool IsDetailKind(int kind) {
    return kind == 5 || kind == 6 || kind == 7;
}

void Visit(const std::vector<std::unique_ptr<TTreeItem>>& items, std::vector<TTreeItem*>& out) {
    for (const auto& item : items) {
        out.push_back(item.get());
        Visit(item->children, out);
    }
}

bool BeginsWithNameAndMark(std::string_view text, std::string_view name) {
    if (text.size() <= name.size() || !SameText(text.substr(0, name.size()), name)) {
        return false;
    }
    const char mark = text[name.size()];
    return mark == ':' || mark == '.';
}

bool MatchesName(std::string_view text, std::string_view name) {
    return !name.empty() && (SameText(text, name) || BeginsWithNameAndMark(text, name));
}

std::vector<TProjectTree*>& RegisteredTrees() {
    static std::vector<TProjectTree*> trees;
    return trees;
}

} // namespace

std::string_view NodeKindName(int kind) noexcept {
    return kind >= 0 && kind < static_cast<int>(KindTexts.size()) ? KindTexts[kind].name
                                                                  : std::string_view();
}

std::string_view NodeKindPathPrefix(int kind) noexcept {
    return kind >= 0 && kind < static_cast<int>(KindTexts.size()) ? KindTexts[kind].prefix
                                                                  : std::string_view();
}

int TreeNodeKind(const TPrjNode& node) {
    const auto* comp = dynamic_cast<const TComp*>(&node);
    return comp != nullptr && comp->IsCpuBean() ? static_cast<int>(TNodeKind::CpuBean)
                                                : static_cast<int>(node.NodeKind());
}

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

int KindOfGroup(int group) noexcept {
    constexpr std::array<int, FolderKindCount> kinds = {1,  2,  3,  0,  4, 10, 11,
                                                        12, 13, 14, 15, 0, 0};
    return group >= 0 && group < static_cast<int>(kinds.size()) ? kinds[group] : 0;
}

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

// --- KSSL description ---------------------------------------------------------------------------

namespace {

TKsslMethod ReadKsslMethod(const TLines& lines, int& cursor, std::string name) {
    TKsslMethod method{std::move(name), {}, 0};
    std::string hint = ReadStrFieldIfAt(lines, cursor, "Hint", "");
    while (IsFieldAt(lines, cursor, "Hint")) {
        const std::string more = ReadStrFieldIfAt(lines, cursor, "Hint", "");
        if (!hint.empty() && hint.back() != ' ') {
            hint += ' ';
        }
        hint += more;
    }
    std::vector<std::string> parameters;
    while (IsFieldAt(lines, cursor, "Parameter") && parameters.size() < MaxKsslEntries) {
        parameters.push_back(ReadStrFieldIfAt(lines, cursor, "Parameter", ""));
    }
    if (parameters.size() == 1 && parameters.front() == "none") {
        parameters.clear();
    }
    if (parameters.empty()) {
        hint += "\rParameters: none";
    } else {
        hint += "\rParameters:";
        for (const std::string& parameter : parameters) {
            hint += "\r - " + parameter;
        }
    }
    hint += "\rResult: " + ReadStrFieldIfAt(lines, cursor, "Result", "");
    method.hint = std::move(hint);
    method.paramCount = static_cast<int>(parameters.size());
    return method;
}

} // namespace

TKsslDescription ReadKsslDescription(const TLines& lines) {
    TKsslDescription description;
    int cursor = 0;
    while (description.modules.size() < MaxKsslEntries && FindSection(lines, cursor, "Module")) {
        const std::string name = ReadStrField(lines, cursor, "Module", "");
        if (name.empty()) {
            continue;
        }
        TKsslModule module;
        module.text = name;
        module.hint = ReadStrFieldIfAt(lines, cursor, "ModuleHint", "");
        module.ksslModule = ReadBoolFieldIfAt(lines, cursor, "KSSLModule", true);
        if (std::string callAs = ReadStrFieldIfAt(lines, cursor, "CallAs", ""); !callAs.empty()) {
            module.text = std::move(callAs);
        }
        while (module.methods.size() < MaxKsslEntries) {
            std::string method = ReadStrFieldIfAt(lines, cursor, "Method", "");
            if (method.empty()) {
                break;
            }
            module.methods.push_back(ReadKsslMethod(lines, cursor, std::move(method)));
        }
        description.modules.push_back(std::move(module));
    }
    int at = cursor;
    if (FindSection(lines, at, "Modules")) {
        description.hasModuleList = true;
        while (description.moduleList.size() < MaxKsslEntries && FindField(lines, at, "Module")) {
            description.moduleList.push_back(ReadStrField(lines, at, "Module", ""));
        }
    }
    return description;
}

// --- construction and binding -------------------------------------------------------------------

struct TProjectTree::TGroupNodes {
    std::array<std::unique_ptr<TTreeNode>, FolderKindCount> groups;
    std::unique_ptr<TTreeNode> ksslMethod;
    std::unique_ptr<TTreeNode> ksslModuleMethod;
};

TProjectTree::TProjectTree() : m_groups(std::make_unique<TGroupNodes>()) {
    for (std::uint8_t group = 0; group < FolderKindCount; ++group) {
        auto node = std::make_unique<TTreeNode>(nullptr, TNodeKind::Folder);
        node->SetFolderType(group);
        const std::string_view caption = FolderTypeCaption(group);
        node->SetName(group == KsslModuleGroup || caption.empty() ? FolderTypeName(group)
                                                                  : caption);
        node->SetExpanded(GroupExpandedByDefault[group]);
        m_groups->groups[group] = std::move(node);
    }
    m_groups->ksslMethod = std::make_unique<TTreeNode>(nullptr, TNodeKind::SpecialTreeNode);
    m_groups->ksslModuleMethod = std::make_unique<TTreeNode>(nullptr, TNodeKind::SpecialTreeNode);
    m_groups->ksslModuleMethod->SetKindFlag(true);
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
    if (m_project != nullptr && m_project->ProjectTree() == this) {
        m_project->SetProjectTree(nullptr);
        m_project->OnProgramChange = nullptr;
    }
    m_focused = nullptr;
    m_selection.clear();
    m_roots.clear();
}

void TProjectTree::SetView(IProjectTreeView* view) {
    m_view = view != nullptr ? view : &m_nullView;
}

TKS_Sts* TProjectTree::StatusRecord() const {
    return m_project != nullptr ? &m_project->Status() : CurrentStatus();
}

TPrjNode* TProjectTree::GroupNode(int group) const {
    return m_groups->groups.at(static_cast<std::size_t>(group)).get();
}

void TProjectTree::SetProject(TProjectStd* project) {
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
            other->StoreExpandedState();
            for (std::size_t g = 0; g < FolderKindCount; ++g) {
                m_groups->groups[g]->SetExpanded(other->m_groups->groups[g]->Expanded());
            }
            m_savedFocus = other->m_savedFocus;
            other->SetProject(nullptr);
        }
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
    while (!m_roots.empty()) {
        DeleteItem(*m_roots.back());
    }
    View().ItemsReset();
}

void TProjectTree::LockRebuild(bool lock) {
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
        m_ksslExpansion[item.text] = item.expanded;
    }
}

void TProjectTree::DeleteChildren(TTreeItem& item) {
    while (!item.children.empty()) {
        DeleteItem(*item.children.back());
    }
}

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
    const bool fixed = !parent.node->KindFlag();
    const auto listed = [&](const TPrjNode& node) {
        return node.UserFolderName() == parent.text || (fixed && node.UserFolderName().empty());
    };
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
    std::size_t at = 0;
    for (TBean* child : bean->InheritedBeans()) {
        FillItem(AddChild(&item, child, at++));
    }
}

void TProjectTree::AddBeanItems(TTreeItem& item) {
    auto* comp = dynamic_cast<TComp*>(item.node);
    if (comp == nullptr || !comp->GetEnabled()) {
        return;
    }
    auto* bean = dynamic_cast<TBean*>(comp);
    const auto addDetail = [&](TNodeKind kind, std::string name, int index) {
        auto node = std::make_unique<TTreeNode>(comp->Owner(), kind);
        node->SetName(name);
        node->SetDetailIndex(index);
        node->SetDetailBean(comp);
        TTreeItem& row = AddChild(&item, node.get(), item.children.size());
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
        const int icon =
            active ? TTreeIcon::SelectionBase + static_cast<int>(state) : TTreeIcon::SelectionBase;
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
    if (m_project->Loading() && (kind == 2 || kind == 4)) {
        return item.node->IsEnabled() ? TTreeIcon::Enabled : TTreeIcon::Disabled;
    }
    const std::uint8_t image = item.node->GetShownImageIndex();
    return image != TNodeImage::None ? image : item.stateIcon;
}

// --- the model's calls -----------------------------------------------------------------------

bool TProjectTree::HasNodeItem(const TPrjNode& node) const {
    return FindNodeItem(&node) != nullptr;
}

void TProjectTree::AddNodeItem(TPrjNode& node) {
    TTreeItem* parent = nullptr;
    if (!node.UserFolderName().empty()) {
        parent = FindFolderItem(node.UserFolderName());
        if (parent == nullptr) {
            node.SetUserFolderName("");
        }
    }
    if (parent == nullptr) {
        const int kind = KindOf(node);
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
    const bool quiet =
        dynamic_cast<const TMainEventProgram*>(&node) != nullptr ||
        dynamic_cast<const TGeneratedProgram*>(&node) != nullptr ||
        (program == nullptr && dynamic_cast<const TDocumentation*>(&node) != nullptr &&
         dynamic_cast<const TDocumentation&>(node).DocState() == TDocumentation::GeneratedDocument);
    if (!quiet && m_project != nullptr &&
        (!m_project->Loading() || m_project->Status().PastingBeans)) {
        SetFocusedItem(&item);
    }
}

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
        if (!itemOnly || m_enabledOnly) {
            RefreshBeanChildren(*item);
        } else {
            UpdateItemStateImages(item);
        }
    }
    if (m_project != nullptr) {
        m_project->SyncEventModules();
    }
}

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
    for (std::size_t i = item.children.size(); i-- > 0;) {
        TTreeItem& child = *item.children[i];
        if (child.node != nullptr && IsDetailKind(KindOf(*child.node))) {
            DeleteItem(child);
        }
    }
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
            if (TTreeItem* item = FindNodeItem(nodes[i].get())) {
                RefreshBeanChildren(*item);
            }
        }
    }
    m_project->SyncEventModules();
    if (!m_busy) {
        View().RepaintAll();
    }
}

void TProjectTree::RebuildComponentItem(TPrjNode& node) {
    if (TTreeItem* item = FindNodeItem(&node)) {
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
    if (NodeTextNotify) {
        NodeTextNotify(node);
    }
}

void TProjectTree::NodeRenamed(TPrjNode* node, std::string_view oldName, std::string_view newName) {
    if (m_renaming) {
        return;
    }
    const bool named = !oldName.empty() || !newName.empty();
    std::vector<TPrjNode*> checks;
    for (TTreeItem* item : AllItems()) {
        if (item->node == nullptr) {
            continue;
        }
        if (node != nullptr && item->node == node && MatchesName(item->text, oldName)) {
            item->text = std::string(newName) + item->text.substr(oldName.size());
            View().ItemChanged(*item);
            continue;
        }
        if (node != nullptr && !node->IsEnabled()) {
            continue;
        }
        if (named && !MatchesName(item->text, oldName) && !MatchesName(item->text, newName)) {
            continue;
        }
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

// --- KSSL folder -----------------------------------------------------------------------------

void TProjectTree::FillKsslFolder(TTreeItem* item) {
    TKS_Sts* const sts = StatusRecord();
    if (sts != nullptr && sts->KsslFolderQuiet) {
        return;
    }
    TComp* const cpu = m_project != nullptr ? m_project->TargetCpuBean() : nullptr;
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
    DeleteChildren(*item);
    m_ksslHints.clear();
    const std::string remembered = sts->KsslSignature;
    sts->KsslSignature.clear();
    sts->KsslModules.Clear();
    std::optional<TLines> lines = cpu != nullptr && KsslSource ? KsslSource(*cpu) : std::nullopt;
    if (!lines) {
        DeleteItem(*item);
        View().ItemsReset();
        return;
    }
    const bool on = KsslSupportOn(*cpu);
    item->stateIcon = on ? TTreeIcon::Enabled : TTreeIcon::Disabled;
    if (on) {
        ReadKsslInto(*item, *lines);
    }
    if (sts->KsslSignature != remembered) {
        NodeRenamed(nullptr, {}, {});
    }
    View().ItemsReset();
}

void TProjectTree::ReadKsslInto(TTreeItem& item, const TLines& lines) {
    const TKsslDescription description = ReadKsslDescription(lines);
    for (const TKsslModule& module : description.modules) {
        TTreeItem& row = AddChild(&item, GroupNode(KsslModuleGroup), item.children.size());
        row.text = module.text;
        row.icon = TTreeIcon::Folder;
        const auto known = m_ksslExpansion.find(module.text);
        row.expanded = known != m_ksslExpansion.end() && known->second;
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

// --- deferred refresh ------------------------------------------------------------------------

void TProjectTree::RequestRefresh(bool full) {
    if (m_project == nullptr || m_project->Status().TreeRefreshQuiet) {
        return;
    }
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

// --- lookup and selection --------------------------------------------------------------------

std::vector<TTreeItem*> TProjectTree::AllItems() const {
    std::vector<TTreeItem*> out;
    Visit(m_roots, out);
    return out;
}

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

TTreeItem* TProjectTree::FindFolderItem(std::string_view name) const {
    for (TTreeItem* item : AllItems()) {
        if (item->node != nullptr && KindOf(*item->node) == 0 && item->text == name) {
            return item;
        }
    }
    return nullptr;
}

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

void TProjectTree::SetSelection(std::vector<TTreeItem*> items) {
    m_selection = std::move(items);
}

void TProjectTree::FocusChange() {
    TPrjNode* const node = FocusedNode();
    m_currentPopup = GetPopupFor(node, false, false);
    if (node == nullptr) {
        return;
    }
    IInspectorWindow& inspector = InspectorWindow();
    TComp* comp = nullptr;
    switch (KindOf(*node)) {
    case 1:
        if (ConfigurationHasItems(*node)) {
            inspector.SetInspectMode(TInspectMode::ConfigurationProperties);
            inspector.InspectComponent(*node);
        }
        return;
    case 2:
    case 4: {
        comp = dynamic_cast<TComp*>(node);
        const auto* bean = dynamic_cast<const TBean*>(comp);
        if (bean != nullptr && bean->IsPlaceholder()) {
            return;
        }
        break;
    }
    case 5:
    case 6:
    case 7:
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

bool TProjectTree::SelectNode(const TPrjNode& node) {
    TTreeItem* item = FindNodeItem(&node);
    if (item == nullptr) {
        return false;
    }
    SetFocusedItem(item);
    return m_focused == item;
}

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
    if (SelectNode(node) && SelectionNotify) {
        SelectionNotify(node, x, request, y);
    }
}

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

bool TProjectTree::ConfigurationHasItems(const TPrjNode& configuration) {
    const auto* config = dynamic_cast<const TConfiguration*>(&configuration);
    return config != nullptr && config->ConfigItems().GetCount() > 0;
}

int TProjectTree::GetPopupFor(TPrjNode* node, bool noItem, bool force) const {
    if (!PopupChooser || (m_editing != nullptr && !force)) {
        return -1;
    }
    return PopupChooser(node, noItem);
}

int TProjectTree::FocusedPopup() const {
    return GetPopupFor(FocusedNode(), false, false);
}

// --- node paths ------------------------------------------------------------------------------

std::string TProjectTree::NodePath(const TPrjNode* node) const {
    if (node == nullptr) {
        return {};
    }
    const int kind = KindOf(*node);
    std::string path = std::string(NodeKindPathPrefix(kind)) + ".";
    if (kind == 5 || kind == 6 || kind == 7 || kind == 9) {
        return path + NodePath(node->DetailBean());
    }
    if (kind == 1) {
        return path + node->GetName();
    }
    return path + std::to_string(node->GetId());
}

TPrjNode* TProjectTree::FindNodeByPath(std::string_view path) const {
    if (m_project == nullptr) {
        return nullptr;
    }
    const std::size_t dot = path.find('.');
    const std::string_view prefix = path.substr(0, dot);
    const std::string_view rest =
        dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    int kind = -1;
    for (std::size_t i = 0; i < KindTexts.size(); ++i) {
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
        return FindNodeByPath(rest);
    }
    const std::int32_t id = StrToInt32(rest);
    const auto& list = m_project->NodeList(kind);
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
    m_savedFocus = m_focused != nullptr ? m_focused->text : std::string();
    for (TTreeItem* item : AllItems()) {
        if (item->node != nullptr && item->node != GroupNode(KsslModuleGroup) &&
            KindOf(*item->node) != 8) {
            item->node->SetExpanded(item->expanded);
        }
    }
}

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
            FillItem(AddChild(&item, GroupNode(BeanModulesGroup), 0));
        }
    }
    FillKsslFolder(nullptr);
    View().ItemsReset();
    RestoreFocus();
}

void TProjectTree::ClearAndRebuild() {
    // The project has just freed its nodes (and stored the expansion before): the items are
    // dropped unread, so the rebuild stores nothing over the saved state from dead nodes.
    ClearItems();
    Rebuild();
}

// --- persisted state -------------------------------------------------------------------------

void TProjectTree::SaveState(TLines& lines) {
    StoreExpandedState();
    WriteStrField(lines, "AllFocusedNode", m_savedFocus);
    for (std::uint8_t group = 0; group < FolderKindCount; ++group) {
        WriteBoolField(lines, std::string(FolderTypeName(group)) + "InAllExpanded",
                       m_groups->groups[group]->Expanded());
    }
    WriteBoolField(lines, "ViewEnabledItemsOnly", m_enabledOnly);
}

void TProjectTree::LoadState(TLinesView lines, int& cursor) {
    m_savedFocus = ReadStrField(lines, cursor, "AllFocusedNode", "");
    for (std::uint8_t group = 0; group < FolderKindCount; ++group) {
        m_groups->groups[group]->SetExpanded(
            ReadBoolField(lines, cursor, std::string(FolderTypeName(group)) + "InAllExpanded",
                          GroupExpandedByDefault[group]));
    }
    m_enabledOnly = ReadBoolFieldIfAt(lines, cursor, "ViewEnabledItemsOnly", m_enabledOnly);
    ClearItems();
    Rebuild();
}

// --- registration ----------------------------------------------------------------------------

void RegisterProjectTree(TProjectTree* tree) {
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

IProjectTree* LocateProjectTree(const TKS_Sts* status) {
    for (TProjectTree* tree : RegisteredTrees()) {
        if (tree->Project() != nullptr && &tree->Project()->Status() == status) {
            return tree;
        }
    }
    return nullptr;
}

} // namespace ds
