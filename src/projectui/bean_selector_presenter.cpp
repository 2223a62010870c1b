#include "projectui/bean_selector_presenter.h"

#include "environment/catalogue.h"
#include "environment/saved_descr.h"
#include "foundation/ascii.h"
#include "foundation/html_text.h"
#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace ds {

IBeanSelectorView::~IBeanSelectorView() = default;
IBeanSelectorHost::~IBeanSelectorHost() = default;

namespace {

constexpr std::string_view ListenerName = "BeanSelector";
constexpr std::size_t MaxPathLength = 255;
constexpr std::int64_t SearchIdleMs = 2000;
constexpr std::int64_t TabBlockMs = 1000;
// Deeper nesting than this is no catalogue or allocation list the selector can show; the walks
// stop there instead of running into the stack.
constexpr int MaxCategoryDepth = 64;

std::unique_ptr<TSelectorNode> NewNode(TSelectorNodeKind kind, std::string_view text, int image) {
    auto node = std::make_unique<TSelectorNode>();
    node->kind = kind;
    node->text = text;
    node->image = image;
    return node;
}

TSelectorNode& Append(TSelectorNode& parent, std::unique_ptr<TSelectorNode> node, bool first) {
    node->parent = &parent;
    auto& list = parent.children;
    auto it = list.insert(first ? list.begin() : list.end(), std::move(node));
    return **it;
}

bool NodeLess(const std::unique_ptr<TSelectorNode>& a, const std::unique_ptr<TSelectorNode>& b) {
    if (a->IsFolder() != b->IsFolder()) {
        return a->IsFolder();
    }
    return CompareText(a->text, b->text) < 0;
}

void SortLevel(TSelectorNode& node) {
    std::stable_sort(node.children.begin(), node.children.end(), NodeLess);
}

void SortTree(TSelectorNode& node) {
    SortLevel(node);
    for (auto& child : node.children) {
        SortTree(*child);
    }
}

const TCatalogueList& CatalogueOrEmpty(const std::optional<TCatalogueList>& list) {
    static const TCatalogueList empty;
    return list ? *list : empty;
}

// The lists the selector shows, in its order: CPUs before beans, each kind's installed types
// before its templates; with templates preferred, only the templates.
void AddShownLists(const TCatalogue& catalogue, bool preferTemplates,
                   const std::function<void(const TCatalogueList&, bool isCpu)>& addList) {
    if (!preferTemplates) {
        addList(CatalogueOrEmpty(catalogue.InstalledCpus), true);
    }
    addList(CatalogueOrEmpty(catalogue.CpuTemplates), true);
    if (!preferTemplates) {
        addList(CatalogueOrEmpty(catalogue.InstalledBeans), false);
    }
    addList(CatalogueOrEmpty(catalogue.BeanTemplates), false);
}

// A "NAME=VALUE" entry of the categories or keywords list, by name (letter case ignored).
const std::string* FindNamedEntry(const std::optional<std::vector<std::string>>& list,
                                  std::string_view name, std::string& value) {
    if (!list) {
        return nullptr;
    }
    for (const auto& line : *list) {
        const auto eq = line.find('=');
        const std::string_view entryName = std::string_view(line).substr(0, eq);
        if (SameText(entryName, name)) {
            value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
            return &line;
        }
    }
    return nullptr;
}

bool IsTemplateDescr(const TSavedCompDescr& descr) {
    return !descr.BaseDevice.empty();
}

bool HasKeyword(const std::vector<std::string>& keywords, std::string_view keyword) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const std::string& k) { return SameText(k, keyword); });
}

const TSavedCompDescr* FindDescr(const std::optional<TCatalogueList>& list, std::string_view name) {
    if (!list) {
        return nullptr;
    }
    const int index = FindCatalogueEntry(*list, name);
    return index < 0 ? nullptr : (*list)[static_cast<std::size_t>(index)].Descr.get();
}

// Installed CPU gives itself, a CPU template its base; the family from the description.
void ResolveCpuAndFamily(std::string_view name, std::string& cpu, std::string& family) {
    cpu.clear();
    family.clear();
    const auto& catalogue = Catalogue();
    const TSavedCompDescr* descr = FindDescr(catalogue.InstalledCpus, name);
    if (descr != nullptr) {
        cpu = name;
    } else if ((descr = FindDescr(catalogue.CpuTemplates, name)) != nullptr) {
        cpu = descr->BaseDevice;
    }
    if (const auto* cpuDescr = dynamic_cast<const TSavedCpuDescr*>(descr)) {
        family = cpuDescr->Family;
    }
}

} // namespace

int TSelectorNode::Depth() const {
    int depth = 0;
    for (const TSelectorNode* n = parent; n != nullptr; n = n->parent) {
        ++depth;
    }
    return depth;
}

int TSelectorNode::IndexInParent() const {
    if (parent == nullptr) {
        return -1;
    }
    const auto& list = parent->children;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string PeripheralKindPrefix(const std::set<std::string>& features) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> table = {{
        {"ISPIN", "Pin: "},
        {"PORT", "I/O port: "},
        {"ADC_C", "A/D: "},
        {"SERIAL", "Serial channel: "},
        {"WATCHDOG", "Watchdog: "},
        {"W_CON", "Watchdog: "},
        {"TCOUNTER", "Timer: "},
        {"CAN", "CAN channel: "},
        {"ACOMP", "Analog module: "},
    }};
    for (const auto& [feature, prefix] : table) {
        if (features.count(std::string(feature)) != 0) {
            return std::string(prefix);
        }
    }
    return {};
}

std::string CutTemplateSuffix(std::string_view text) {
    if (text.empty() || text.back() != ']') {
        return std::string(text);
    }
    const auto at = text.find(" [", 1);
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

TColorValue& SelectorTemplateColour() {
    static TColorValue colour = DefaultSelectorTemplateColour;
    static const bool registered = [] {
        UserColors().RegisterUserColor(SelectorTemplateColourName, &colour);
        return true;
    }();
    (void)registered;
    return colour;
}

TBeanSelectorPresenter::TBeanSelectorPresenter(IBeanSelectorView& view, IBeanSelectorHost& host,
                                               bool modal)
    : m_view(view), m_host(host), m_modal(modal) {
    (void)SelectorTemplateColour(); // registers the colour with the program's registry
    RebuildTree();
    if (!m_modal) {
        SetCatalogueListener(ListenerName, [this] { RebuildTree(); });
    }
    m_view.SetFilterPanels(true, m_cpuFilter);
    // Hidden until shown: the window's show releases this level.
    m_lockCount = 1;
}

TBeanSelectorPresenter::~TBeanSelectorPresenter() {
    if (!m_modal) {
        SetCatalogueListener(ListenerName, nullptr);
    }
}

int TBeanSelectorPresenter::TabCount() const {
    const auto& keywords = Catalogue().BeanKeywords;
    return keywords && !keywords->empty() ? 4 : 2;
}

bool TBeanSelectorPresenter::SetMode(TSelectorMode mode) {
    if (m_tabBlockUntil != 0 && m_host.NowMs() < m_tabBlockUntil) {
        return false;
    }
    if (static_cast<int>(mode) >= TabCount()) {
        return false;
    }
    m_mode = mode;
    m_view.SetFilterPanels(mode != TSelectorMode::OnChip, m_cpuFilter);
    RebuildTree();
    ClearSearch();
    return true;
}

void TBeanSelectorPresenter::UpdateLock(bool release) {
    if (!release) {
        ++m_lockCount;
        return;
    }
    if (m_lockCount == 0) {
        return;
    }
    if (--m_lockCount == 0) {
        RebuildTree();
    }
}

void TBeanSelectorPresenter::RebuildTree() {
    if (m_lockCount > 0) {
        return;
    }
    const std::string focusedPath = m_focused != nullptr ? PathOf(*m_focused) : std::string();
    SaveExpandedState();
    m_builtMode = m_mode;
    m_focused = nullptr;
    m_root.children.clear();
    BuildNodes();
    if (m_builtMode != TSelectorMode::OnChip) {
        SortTree(m_root);
    }
    m_rebuilt = true;
    m_view.ShowTree();
    SelectByPath(focusedPath);
}

void TBeanSelectorPresenter::BuildNodes() {
    switch (m_builtMode) {
    case TSelectorMode::Categories:
        BuildCategories();
        return;
    case TSelectorMode::OnChip:
        BuildOnChip();
        return;
    case TSelectorMode::Alphabet:
        BuildFlat(nullptr);
        return;
    case TSelectorMode::Keywords:
        BuildKeywords();
        return;
    }
}

// --- expansion memory --------------------------------------------------------------------------

std::string TBeanSelectorPresenter::PathOf(const TSelectorNode& node) const {
    std::vector<const TSelectorNode*> chain;
    for (const TSelectorNode* n = &node; n != nullptr && n != &m_root; n = n->parent) {
        chain.push_back(n);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        std::string text = (*it)->text;
        if ((*it)->parent == &m_root && m_builtMode == TSelectorMode::OnChip &&
            EndsText(SelectedCpuSuffix, text)) {
            text.resize(text.size() - SelectedCpuSuffix.size());
        }
        if (!path.empty() || it != chain.rbegin()) {
            path += '-';
        }
        path += text;
    }
    if (path.size() > MaxPathLength) {
        path.resize(MaxPathLength);
    }
    return path;
}

void TBeanSelectorPresenter::SaveExpandedState() {
    if (m_root.children.empty()) {
        return;
    }
    auto& memory = m_expansion[static_cast<std::size_t>(m_builtMode)];
    std::function<void(const TSelectorNode&)> walk = [&](const TSelectorNode& node) {
        if (!node.children.empty()) {
            memory[PathOf(node)] = node.expanded;
        }
        for (const auto& child : node.children) {
            walk(*child);
        }
    };
    for (const auto& top : m_root.children) {
        // Only the selected CPU's subtree is remembered in the On-Chip mode: "All Chips" always
        // comes back collapsed and unfilled.
        if (m_builtMode == TSelectorMode::OnChip && top->IsFolder()) {
            break;
        }
        walk(*top);
    }
}

bool TBeanSelectorPresenter::IsRememberedExpanded(std::string_view path) const {
    const auto& memory = m_expansion[static_cast<std::size_t>(m_builtMode)];
    std::string key(path.substr(0, MaxPathLength));
    const auto found = memory.find(key);
    return found != memory.end() && found->second;
}

TSelectorNode* TBeanSelectorPresenter::FindByPath(std::string_view path) const {
    std::function<TSelectorNode*(const TSelectorNode&)> walk =
        [&](const TSelectorNode& node) -> TSelectorNode* {
        for (const auto& child : node.children) {
            const std::string childPath = PathOf(*child);
            if (childPath == path) {
                return child.get();
            }
            if (path.size() > childPath.size() && path.substr(0, childPath.size()) == childPath &&
                path[childPath.size()] == '-') {
                if (TSelectorNode* found = walk(*child)) {
                    return found;
                }
            }
        }
        return nullptr;
    };
    return path.empty() ? nullptr : walk(m_root);
}

void TBeanSelectorPresenter::SelectByPath(std::string_view path) {
    TSelectorNode* node = FindByPath(path);
    if (node != nullptr) {
        for (TSelectorNode* p = node->parent; p != nullptr && p != &m_root; p = p->parent) {
            if (!p->expanded) {
                SetExpanded(*p, true);
            }
        }
        FocusNode(node, false);
        return;
    }
    if (m_focused == nullptr && !m_root.children.empty()) {
        FocusNode(m_root.children.front().get(), false);
    }
}

void TBeanSelectorPresenter::Focus(TSelectorNode* node) {
    FocusNode(node, true);
}

void TBeanSelectorPresenter::FocusNode(TSelectorNode* node, bool clearSearch) {
    m_focused = node;
    if (node != nullptr && clearSearch) {
        ClearSearch();
    }
    m_view.SetAddEnabled(node != nullptr &&
                         (node->kind == TSelectorNodeKind::Bean ||
                          node->kind == TSelectorNodeKind::Cpu ||
                          (node->kind == TSelectorNodeKind::Other && node->children.empty())));
    m_view.ShowFocus(node);
}

void TBeanSelectorPresenter::SetExpanded(TSelectorNode& node, bool expanded) {
    if (expanded && node.children.size() == 1 && node.children.front()->children.empty() &&
        node.children.front()->text == SelectorPlaceholderText) {
        node.children.clear();
        std::string cpu;
        std::string family;
        ResolveCpuAndFamily(node.text, cpu, family);
        FillCpuPeripherals(false, node, cpu, family);
        node.expanded = true;
        m_view.ShowTree();
        return;
    }
    node.expanded = expanded;
}

void TBeanSelectorPresenter::ExpandAll(TSelectorNode& node, bool expanded) {
    if (!node.children.empty()) {
        SetExpanded(node, expanded);
    }
    for (const auto& child : node.children) {
        ExpandAll(*child, expanded);
    }
}

// --- building the display modes ------------------------------------------------------------

bool TBeanSelectorPresenter::PassesCpuFilter(const TSavedCompDescr& descr) const {
    if (!m_cpuFilter) {
        return true;
    }
    const std::string target = m_host.TargetCpuName();
    if (!descr.PrphSettingsForCpu.empty() &&
        (target.empty() || target != descr.PrphSettingsForCpu)) {
        return false;
    }
    if (descr.PeripheralFamilies && !target.empty()) {
        const std::string family = m_host.TargetCpuFamily();
        return HasKeyword(*descr.PeripheralFamilies, family);
    }
    return true;
}

std::optional<std::set<std::string>> TBeanSelectorPresenter::AllowedList() const {
    if (!m_cpuFilter) {
        return std::nullopt;
    }
    const std::string target = m_host.TargetCpuName();
    if (target.empty()) {
        return std::nullopt;
    }
    std::set<std::string> names;
    for (const auto& entry : m_host.DeviceBeans(target, "*")) {
        names.insert(UpperCase(entry.Bean));
    }
    return names;
}

bool TBeanSelectorPresenter::AllowedByCpuDatabase(
    const TSavedCompDescr& descr, const std::optional<std::set<std::string>>& allowed,
    std::string_view name) const {
    if (!allowed || descr.FullBean) {
        // Without the list, or for a bean complete in itself, the test passes.
        return true;
    }
    auto has = [&](std::string_view n) { return allowed->count(UpperCase(n)) != 0; };
    if (IsTemplateDescr(descr)) {
        return has(descr.BaseDevice);
    }
    if (has(name) || has(descr.DeviceName)) {
        return true;
    }
    if (descr.PeripheralFamilies) {
        for (const auto& family : *descr.PeripheralFamilies) {
            if (has(std::string(name) + "_" + family)) {
                return true;
            }
        }
    }
    return false;
}

TSelectorNode* TBeanSelectorPresenter::AddDescriptionNode(std::string_view name,
                                                          const TSavedCompDescr& descr, bool isCpu,
                                                          TSelectorNode& parent) {
    if (descr.OnlyForInheritanceSharing || (!isCpu && IsBeanFamilyVariant(name))) {
        return nullptr;
    }
    std::string text(name);
    if (IsTemplateDescr(descr) && !SameText(descr.BaseDevice, name) &&
        m_builtMode != TSelectorMode::OnChip) {
        std::string base = descr.BaseDevice;
        if (IsBeanFamilyVariant(base)) {
            base = base.substr(0, base.find('_'));
        }
        text += " [" + base + "]";
    }
    const std::string& device = descr.BaseDevice.empty() ? descr.DeviceName : descr.BaseDevice;
    const std::string folder = std::string(isCpu ? "CPUs\\" : "Beans\\") +
                               (device.empty() ? std::string(name) : device) + "\\";
    auto node = NewNode(isCpu ? TSelectorNodeKind::Cpu : TSelectorNodeKind::Bean, text,
                        m_host.BeanImageIndex(folder, descr.IconName));
    node->isTemplate = IsTemplateDescr(descr);
    TSelectorNode& added = Append(parent, std::move(node), false);
    SortLevel(parent);
    return &added;
}

TSelectorNode& TBeanSelectorPresenter::EnsureCategoryFolder(TSelectorNode& current,
                                                            std::string_view segment,
                                                            std::string_view prefix) {
    for (const auto& child : current.children) {
        if (child->image == SelectorFolderImage && SameText(child->text, segment)) {
            return *child;
        }
    }
    auto folder = NewNode(TSelectorNodeKind::CategoryFolder, segment, SelectorFolderImage);
    folder->expanded = IsRememberedExpanded(prefix);
    std::string value;
    if (const std::string* entry = FindNamedEntry(Catalogue().BeanCategories, prefix, value)) {
        const auto at = FindText(prefix, segment, 0);
        if (at != std::string_view::npos && at + segment.size() <= entry->size()) {
            folder->text = entry->substr(at, segment.size());
        }
        if (!value.empty()) {
            folder->hint = HtmlToPlainText(UnescapeText(value));
        }
    }
    TSelectorNode& added = Append(current, std::move(folder), true);
    SortLevel(current);
    return added;
}

TSelectorNode& TBeanSelectorPresenter::EnsureCategoryPath(TSelectorNode& parent,
                                                          std::string_view category) {
    TSelectorNode* current = &parent;
    if (category.empty()) {
        return *current;
    }
    std::size_t start = 0;
    for (int depth = 0; depth < MaxCategoryDepth; ++depth) {
        const auto end = category.find('-', start);
        const auto segment =
            category.substr(start, end == std::string_view::npos ? end : end - start);
        const auto prefix = category.substr(0, end);
        current = &EnsureCategoryFolder(*current, segment, prefix);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return *current;
}

void TBeanSelectorPresenter::BuildCategories() {
    const auto& catalogue = Catalogue();
    const bool prefer = m_host.PreferTemplatesToBeans();
    const auto allowed = AllowedList();
    std::vector<std::string> cpuCopy;
    std::vector<std::string> beanCopy;
    for (const auto& e : CatalogueOrEmpty(catalogue.InstalledCpus)) {
        cpuCopy.push_back(e.Name);
    }
    for (const auto& e : CatalogueOrEmpty(catalogue.InstalledBeans)) {
        beanCopy.push_back(e.Name);
    }
    auto addList = [&](const TCatalogueList& list, bool isCpu) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (!it->Descr) {
                continue;
            }
            const TSavedCompDescr& descr = *it->Descr;
            if (!isCpu && !AllowedByCpuDatabase(descr, allowed, it->Name)) {
                continue;
            }
            auto& copy = isCpu ? cpuCopy : beanCopy;
            if (!descr.BaseDevice.empty()) {
                copy.erase(std::remove_if(
                               copy.begin(), copy.end(),
                               [&](const std::string& n) { return SameText(n, descr.BaseDevice); }),
                           copy.end());
            }
            if (descr.OnlyForInheritanceSharing || (!isCpu && IsBeanFamilyVariant(it->Name)) ||
                !PassesCpuFilter(descr)) {
                continue;
            }
            for (const auto& category : descr.Categories) {
                AddDescriptionNode(it->Name, descr, isCpu, EnsureCategoryPath(m_root, category));
            }
        }
    };
    AddShownLists(catalogue, prefer, addList);
    if (!prefer) {
        return;
    }
    // With the option on a type is listed itself only when no template of it was shown.
    auto subset = [](const TCatalogueList& list, const std::vector<std::string>& names) {
        TCatalogueList kept;
        for (const auto& e : list) {
            if (std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return SameText(n, e.Name); }) &&
                e.Descr) {
                kept.push_back({e.Name, std::make_unique<TSavedCompDescr>(*e.Descr)});
            }
        }
        return kept;
    };
    addList(subset(CatalogueOrEmpty(catalogue.InstalledCpus), cpuCopy), true);
    addList(subset(CatalogueOrEmpty(catalogue.InstalledBeans), beanCopy), false);
}

void TBeanSelectorPresenter::BuildFlat(TSelectorNode* keywordParent) {
    const auto& catalogue = Catalogue();
    const bool prefer = m_host.PreferTemplatesToBeans();
    const auto allowed = AllowedList();
    auto keywordsOf = [&](const TSavedCompDescr& descr, bool isCpu) {
        if (!descr.Keywords.empty() || descr.BaseDevice.empty()) {
            return descr.Keywords;
        }
        const TSavedCompDescr* base =
            FindDescr(isCpu ? catalogue.InstalledCpus : catalogue.InstalledBeans, descr.BaseDevice);
        return base != nullptr ? base->Keywords : std::vector<std::string>();
    };
    auto addList = [&](const TCatalogueList& list, bool isCpu) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (!it->Descr) {
                continue;
            }
            const TSavedCompDescr& descr = *it->Descr;
            if ((!isCpu && !AllowedByCpuDatabase(descr, allowed, it->Name)) ||
                !PassesCpuFilter(descr)) {
                continue;
            }
            if (keywordParent == nullptr) {
                AddDescriptionNode(it->Name, descr, isCpu, m_root);
                continue;
            }
            const auto keywords = keywordsOf(descr, isCpu);
            for (auto& folder : m_root.children) {
                if (folder->kind == TSelectorNodeKind::KeywordFolder &&
                    HasKeyword(keywords, folder->text)) {
                    AddDescriptionNode(it->Name, descr, isCpu, *folder);
                }
            }
        }
    };
    AddShownLists(catalogue, prefer, addList);
}

void TBeanSelectorPresenter::BuildKeywords() {
    const auto& keywords = Catalogue().BeanKeywords;
    if (!keywords) {
        return;
    }
    for (const auto& line : *keywords) {
        const auto eq = line.find('=');
        auto folder =
            NewNode(TSelectorNodeKind::KeywordFolder, line.substr(0, eq), SelectorFolderImage);
        folder->hint = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        Append(m_root, std::move(folder), false);
    }
    BuildFlat(&m_root);
    auto& top = m_root.children;
    top.erase(std::remove_if(top.begin(), top.end(),
                             [](const std::unique_ptr<TSelectorNode>& n) {
                                 return n->kind == TSelectorNodeKind::KeywordFolder &&
                                        n->children.empty();
                             }),
              top.end());
}

void TBeanSelectorPresenter::BuildOnChip() {
    AddSelectedCpuNode();
    auto allChips = NewNode(TSelectorNodeKind::Other, AllChipsText, SelectorFolderImage);
    TSelectorNode& chips = Append(m_root, std::move(allChips), false);
    const auto& catalogue = Catalogue();
    auto addList = [&](const TCatalogueList& list) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->Descr && !it->Descr->OnlyForInheritanceSharing) {
                AddCpuNode(&chips, it->Name, *it->Descr);
            }
        }
    };
    if (!m_host.PreferTemplatesToBeans()) {
        addList(CatalogueOrEmpty(catalogue.InstalledCpus));
    }
    addList(CatalogueOrEmpty(catalogue.CpuTemplates));
}

TSelectorNode* TBeanSelectorPresenter::AddCpuNode(TSelectorNode* parent, std::string_view name,
                                                  const TSavedCompDescr& descr) {
    TSelectorNode* owner = parent;
    std::unique_ptr<TSelectorNode> node;
    bool first = false;
    if (parent != nullptr) {
        if (!descr.Categories.empty()) {
            std::string_view category = descr.Categories.front();
            if (StartsText("CPU-", category)) {
                category.remove_prefix(4);
            }
            owner = &EnsureCategoryPath(*parent, category);
        }
        node = NewNode(TSelectorNodeKind::Cpu, name, -1);
    } else {
        owner = &m_root;
        node =
            NewNode(TSelectorNodeKind::Cpu, std::string(name) + std::string(SelectedCpuSuffix), -1);
        node->expanded = IsRememberedExpanded(name);
        first = true;
    }
    node->image = m_host.BeanImageIndex("CPUs\\" + std::string(name) + "\\", descr.IconName);
    node->isTemplate = IsTemplateDescr(descr);
    TSelectorNode& added = Append(*owner, std::move(node), first);
    if (parent != nullptr) {
        SortLevel(*owner);
        Append(added, NewNode(TSelectorNodeKind::Other, SelectorPlaceholderText, -1), false);
    } else {
        RequestRefresh();
    }
    return &added;
}

void TBeanSelectorPresenter::AddSelectedCpuNode() {
    const std::string target = m_host.TargetCpuName();
    if (target.empty()) {
        return;
    }
    const TSavedCompDescr* descr = FindDescr(Catalogue().InstalledCpus, target);
    if (descr != nullptr) {
        AddCpuNode(nullptr, target, *descr);
    }
}

// --- refresh of the target CPU -------------------------------------------------------------

void TBeanSelectorPresenter::RequestRefresh() {
    // Any number of requests before the refresh runs cost one refresh.
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    m_view.ScheduleRefresh();
}

void TBeanSelectorPresenter::RunPendingRefresh() {
    if (!m_refreshPending) {
        return;
    }
    m_refreshPending = false;
    RefreshSelectedCpu();
}

void TBeanSelectorPresenter::RefreshSelectedCpu() {
    if (m_mode != TSelectorMode::OnChip || m_builtMode != TSelectorMode::OnChip ||
        m_lockCount > 0 || m_host.TargetCpuChangePending()) {
        return;
    }
    const std::string target = m_host.TargetCpuName();
    if (!m_root.children.empty() && !m_root.children.front()->IsFolder()) {
        SaveExpandedState();
        TSelectorNode& top = *m_root.children.front();
        if (target.empty()) {
            if (m_focused != nullptr) {
                m_focused = nullptr;
            }
            m_root.children.erase(m_root.children.begin());
            m_view.ShowTree();
            SelectByPath({});
            return;
        }
        const std::string focusedPath = m_focused != nullptr ? PathOf(*m_focused) : std::string();
        m_focused = nullptr;
        top.children.clear();
        top.text = target + std::string(SelectedCpuSuffix);
        std::string cpu;
        std::string family;
        ResolveCpuAndFamily(target, cpu, family);
        FillCpuPeripherals(true, top, cpu, family);
        m_view.ShowTree();
        SelectByPath(focusedPath);
        return;
    }
    if (!target.empty()) {
        AddSelectedCpuNode();
        m_view.ShowTree();
    }
}

std::string TBeanSelectorPresenter::GetPeripheralName(const TSelectorNode& node) const {
    if (node.kind == TSelectorNodeKind::Peripheral) {
        const auto at = node.text.find(": ");
        return at == std::string::npos ? node.text : node.text.substr(at + 2);
    }
    if (node.kind == TSelectorNodeKind::PeripheralMode && m_host.IsDevice(node.text)) {
        return node.text;
    }
    return {};
}

void TBeanSelectorPresenter::FillCpuPeripherals(bool target, TSelectorNode& cpuNode,
                                                std::string_view cpu, std::string_view family) {
    const auto devices = m_host.DeviceTable(cpu);
    if (!devices) {
        return;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    if (target) {
        for (auto& group : m_host.TimerGroups()) {
            if (!group.second.empty()) {
                groups.push_back(std::move(group));
            }
        }
    }
    const auto kssl = m_host.KsslConfig(family, cpu);
    for (const auto& device : *devices) {
        if (device == "*" || device == "#~none~#" || (!device.empty() && device.front() == '`')) {
            continue;
        }
        AddDevice(target, cpuNode, cpu, device, groups, kssl);
    }
    if (target) {
        SortLevel(cpuNode);
    }
}

void TBeanSelectorPresenter::AddDevice(
    bool target, TSelectorNode& cpuNode, std::string_view cpu, std::string_view device,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& groups,
    const std::optional<TLines>& kssl) {
    const auto beans = m_host.DeviceBeans(cpu, device);
    if (beans.empty()) {
        return;
    }
    std::string nodeName(device);
    std::string hint;
    TSelectorNode* prphNode = nullptr;
    if (target) {
        const std::string resolved = m_host.ResolveDeviceName(device);
        if (!resolved.empty()) {
            hint = "Peripheral " + resolved + ": " + m_host.DeviceHint(resolved);
        }
        for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
            if (!HasKeyword(g->second, device)) {
                continue;
            }
            nodeName = g->first;
            hint = "Timer " + g->first + " in the following modes: " + JoinCommaText(g->second);
            for (auto& child : cpuNode.children) {
                if (SameText(GetPeripheralName(*child), g->first)) {
                    prphNode = child.get();
                }
            }
            break;
        }
    }
    const std::string cpuName(cpu);
    if (prphNode == nullptr) {
        const std::string text =
            target ? PeripheralKindPrefix(m_host.DeviceFeatures(nodeName)) + nodeName : nodeName;
        auto node = NewNode(TSelectorNodeKind::Peripheral, text, SelectorFolderImage);
        node->expanded = IsRememberedExpanded(cpuName + "-" + text);
        node->hint = hint;
        prphNode = &Append(cpuNode, std::move(node), false);
    }
    const std::string prphName = GetPeripheralName(*prphNode);
    bool somePossible = false;
    bool someBlocked = false;
    const bool prefer = m_host.PreferTemplatesToBeans();
    for (const auto& entry : beans) {
        const std::string& bean = entry.Bean;
        const std::string& allocation = entry.Allocation;
        const TSavedCompDescr* beanDescr = FindInstalledBean(bean);
        if (beanDescr == nullptr || beanDescr->OnlyForInheritanceSharing) {
            continue;
        }
        std::vector<std::string> modes = SplitCommaText(entry.Mode);
        if (nodeName != device) {
            modes.emplace_back(device);
        }
        if (modes.empty()) {
            modes.emplace_back();
        }
        for (auto m = modes.rbegin(); m != modes.rend(); ++m) {
            TSelectorNode* modeNode = prphNode;
            // The rows' own path, so that the expansion saved from the tree is found again
            // under peripherals shown with a kind prefix or as a timer group.
            std::string basePath = cpuName + "-" + prphNode->text;
            if (!m->empty()) {
                modeNode = nullptr;
                for (auto& child : prphNode->children) {
                    if (child->kind == TSelectorNodeKind::PeripheralMode &&
                        SameText(child->text, *m)) {
                        modeNode = child.get();
                    }
                }
                basePath += "-" + *m;
                if (modeNode == nullptr) {
                    auto node = NewNode(TSelectorNodeKind::PeripheralMode, *m, SelectorFolderImage);
                    node->expanded = IsRememberedExpanded(basePath);
                    node->hint = "Peripheral mode: " + *m;
                    modeNode = &Append(*prphNode, std::move(node), true);
                }
            }
            bool available = true;
            if (target) {
                available = m_host.HasFreeDeviceInEachGroup(allocation);
                (available ? somePossible : someBlocked) = true;
            }
            std::vector<std::pair<std::string, const TSavedTemplDescr*>> templates;
            for (const auto& e : CatalogueOrEmpty(Catalogue().BeanTemplates)) {
                const auto* t = dynamic_cast<const TSavedTemplDescr*>(e.Descr.get());
                if (t != nullptr && SameText(t->BaseDevice, bean) &&
                    (t->PrphSettingsForCpu.empty() || t->PrphSettingsForCpu == cpu)) {
                    templates.emplace_back(e.Name, t);
                }
            }
            TSelectorNode* templParent = modeNode;
            if (templates.empty() || !prefer) {
                std::string text = bean;
                if (IsBeanFamilyVariant(bean)) {
                    text = bean.substr(0, bean.find('_'));
                }
                auto node =
                    NewNode(TSelectorNodeKind::Bean, text,
                            m_host.BeanImageIndex("Beans\\" + bean + "\\", beanDescr->IconName));
                node->imageEnabled = available;
                node->expanded = IsRememberedExpanded(basePath + "-" + text);
                templParent = &Append(*modeNode, std::move(node), false);
            }
            for (auto t = templates.rbegin(); t != templates.rend(); ++t) {
                const TSavedTemplDescr& descr = *t->second;
                if (descr.OnlyForInheritanceSharing) {
                    continue;
                }
                if (!descr.PrphMode.empty()) {
                    const auto dash = descr.PrphMode.find('-');
                    if (descr.PrphMode.substr(0, dash) != prphName) {
                        continue;
                    }
                    if (dash != std::string::npos &&
                        (modeNode == prphNode ||
                         modeNode->text != descr.PrphMode.substr(dash + 1))) {
                        continue;
                    }
                }
                auto node = NewNode(TSelectorNodeKind::Bean, t->first,
                                    m_host.BeanImageIndex("Beans\\", descr.IconName));
                node->imageEnabled = available;
                node->isTemplate = true;
                Append(*templParent, std::move(node), false);
            }
        }
    }
    if (prphNode->children.empty()) {
        cpuNode.children.erase(cpuNode.children.begin() + prphNode->IndexInParent());
        return;
    }
    if (target && (someBlocked || !m_host.IsDeviceFree(device))) {
        prphNode->image = somePossible ? SelectorPrphUsedImage : SelectorPrphFullImage;
    }
    if (kssl) {
        FillKssl(*prphNode, device, *kssl);
    }
}

void TBeanSelectorPresenter::FillKssl(TSelectorNode& prphNode, std::string_view device,
                                      const TLines& kssl) {
    int cursor = 0;
    const TLinesView lines(kssl);
    // One section per module; the description ends at its end or at "_end_".
    for (std::size_t guard = 0; guard < kssl.size() + 1; ++guard) {
        std::string section = NextSectionName(lines, cursor);
        if (section.empty() || section == "_end_") {
            return;
        }
        std::string module = section;
        if (section == "Module") {
            module = ReadStrFieldIfAt(lines, cursor, "Module", section);
        }
        if (!SameText(module, device)) {
            (void)ReadStrFieldIfAt(lines, cursor, "ModuleHint", "");
            if (ReadBoolFieldIfAt(lines, cursor, "KSSLModule", false)) {
                module = ReadStrFieldIfAt(lines, cursor, "CallAs", module);
            }
        }
        if (!SameText(module, device)) {
            continue;
        }
        TSelectorNode& folder = Append(
            prphNode, NewNode(TSelectorNodeKind::KsslFolder, "KSSL", SelectorFolderImage), false);
        while (FindField(lines, cursor, "Method")) {
            const std::string method = ReadStrField(lines, cursor, "Method", "");
            std::string hint;
            while (IsFieldAt(lines, cursor, "Hint")) {
                hint += ReadStrFieldIfAt(lines, cursor, "Hint", "");
            }
            auto node = NewNode(TSelectorNodeKind::KsslMethod, method, SelectorMethodImage);
            node->hint = hint;
            Append(folder, std::move(node), false);
        }
        return;
    }
}

// --- commands ------------------------------------------------------------------------------

TSelectorMenu TBeanSelectorPresenter::MenuFor(const TSelectorNode* node) const {
    if (node == nullptr) {
        return TSelectorMenu::None;
    }
    if (!node->children.empty() && node->kind != TSelectorNodeKind::Bean) {
        if (node->kind == TSelectorNodeKind::Cpu) {
            const std::string target = m_host.TargetCpuName();
            if (node->parent == &m_root && node->IndexInParent() == 0 && !target.empty() &&
                node->text == target + std::string(SelectedCpuSuffix)) {
                return TSelectorMenu::ProjectTree;
            }
            return TSelectorMenu::CpuFolder;
        }
        if (node->kind == TSelectorNodeKind::Peripheral ||
            node->kind == TSelectorNodeKind::PeripheralMode) {
            return TSelectorMenu::PrphFolder;
        }
        return TSelectorMenu::Folder;
    }
    if (node->kind == TSelectorNodeKind::Bean || node->kind == TSelectorNodeKind::Cpu) {
        return TSelectorMenu::Bean;
    }
    if (node->kind == TSelectorNodeKind::KsslMethod || node->parent == &m_root) {
        return TSelectorMenu::None;
    }
    return TSelectorMenu::Bean;
}

void TBeanSelectorPresenter::ShowProjectTreeMenu(int x, int y) {
    (void)m_host.ShowTargetCpuMenu(x, y);
}

bool TBeanSelectorPresenter::RunProjectTreeShortcut(std::string_view shortcut) {
    return m_host.RunTargetCpuShortcut(shortcut);
}

void TBeanSelectorPresenter::DefaultAction(TSelectorNode* node) {
    switch (MenuFor(node)) {
    case TSelectorMenu::None:
        m_host.WarningBeep();
        return;
    case TSelectorMenu::ProjectTree:
        if (!m_host.RunTargetCpuDefault()) {
            m_host.WarningBeep();
        }
        return;
    case TSelectorMenu::Folder:
    case TSelectorMenu::CpuFolder:
    case TSelectorMenu::PrphFolder:
        SetExpanded(*node, !node->expanded);
        m_view.ShowTree();
        return;
    case TSelectorMenu::Bean:
        if (m_host.Frozen()) {
            m_host.WarningBeep();
            return;
        }
        if (node != m_focused) {
            Focus(node);
        }
        AddFocused();
        return;
    }
}

bool TBeanSelectorPresenter::CanAdd() const {
    const TSelectorNode* node = m_focused;
    return node != nullptr && !m_host.Frozen() &&
           (node->children.empty() || node->kind == TSelectorNodeKind::Bean ||
            node->kind == TSelectorNodeKind::Cpu) &&
           node->kind != TSelectorNodeKind::KsslMethod;
}

void TBeanSelectorPresenter::AddFocused() {
    TSelectorNode* node = m_focused;
    if (node == nullptr ||
        !(node->children.empty() || node->kind == TSelectorNodeKind::Bean ||
          node->kind == TSelectorNodeKind::Cpu) ||
        node->kind == TSelectorNodeKind::KsslMethod) {
        return;
    }
    bool autoConnect = m_host.AutoConnectBean();
    std::string peripheral;
    std::string typeName = CutTemplateSuffix(node->text);
    if (m_builtMode == TSelectorMode::OnChip) {
        const TSelectorNode* top = node;
        while (top->parent != nullptr && top->parent != &m_root) {
            top = top->parent;
        }
        for (const TSelectorNode* p = node->parent; p != nullptr && p != &m_root; p = p->parent) {
            const int depth = p->Depth();
            if ((depth == 2 || depth == 3) && peripheral.empty()) {
                peripheral = GetPeripheralName(*p);
            }
        }
        const bool underTarget =
            !m_root.children.empty() && top == m_root.children.front().get() && !top->IsFolder();
        if (underTarget) {
            autoConnect = true;
            if (node == top) {
                typeName = m_host.TargetCpuName();
            }
        } else {
            peripheral.clear();
        }
    }
    try {
        m_host.AddBean(typeName, peripheral, autoConnect);
    } catch (const std::exception& e) {
        ShowMessageBox(0x60, e.what());
    }
}

bool TBeanSelectorPresenter::IsTemplateNode(const TSelectorNode* node) const {
    return node != nullptr && node->isTemplate;
}

void TBeanSelectorPresenter::DeleteFocusedTemplate() {
    TSelectorNode* node = m_focused;
    if (!IsTemplateNode(node)) {
        return;
    }
    const std::string question =
        "Are you sure? Do you really want to delete template " + node->text + ".";
    if (ShowMessageBox(0x304, question) != ModalYes) {
        return;
    }
    std::string name = node->text;
    const auto at = name.find(" [");
    if (at != std::string::npos) {
        name.resize(at);
    }
    // Only the user's own copy is deleted: the installation tree is never written, so a
    // template that exists only there cannot be deleted from here.
    if (!m_host.RemoveUserTemplateFile("Templts\\" + name + ".cpu") &&
        !m_host.RemoveUserTemplateFile("Templts\\" + name + ".dev")) {
        m_host.WarningBeep();
        return;
    }
    m_rebuilt = false;
    const std::string parentPath =
        node->parent != nullptr && node->parent != &m_root ? PathOf(*node->parent) : std::string();
    m_host.RescanTemplates();
    if (!m_rebuilt) {
        RebuildTree();
    }
    SelectByPath(parentPath);
}

void TBeanSelectorPresenter::Update() {
    m_host.BeginBusy("Updating List of Beans");
    try {
        const std::string path = m_focused != nullptr ? PathOf(*m_focused) : std::string();
        m_rebuilt = false;
        m_host.ScanInstalledBeans();
        m_host.RescanTemplates();
        if (!m_rebuilt) {
            RebuildTree();
        }
        SelectByPath(path);
    } catch (...) {
        m_host.EndBusy();
        throw;
    }
    m_host.EndBusy();
}

void TBeanSelectorPresenter::AddAllBeans() {
    TSelectorNode* start = m_focused;
    if (start == nullptr) {
        return;
    }
    const bool templates = ShowMessageBox(0x304, "Add also templates?") == ModalYes;
    const bool templatesOnly = templates && ShowMessageBox(0x304, "Add also beans?") != ModalYes;
    std::vector<TSelectorNode*> walk;
    std::function<void(TSelectorNode&)> collect = [&](TSelectorNode& node) {
        walk.push_back(&node);
        for (auto& child : node.children) {
            collect(*child);
        }
    };
    collect(*start);
    // Project changes would rebuild the tree under the walk; the lock holds the rows.
    UpdateLock(false);
    try {
        for (TSelectorNode* node : walk) {
            if (node->kind != TSelectorNodeKind::Bean && node->kind != TSelectorNodeKind::Cpu &&
                node->kind != TSelectorNodeKind::Other) {
                continue;
            }
            if (node->isTemplate ? !templates : templatesOnly) {
                continue;
            }
            FocusNode(node, true);
            AddFocused();
        }
    } catch (...) {
        UpdateLock(true);
        throw;
    }
    UpdateLock(true);
}

void TBeanSelectorPresenter::ShowSupportedCpus() {
    TSelectorNode* node = m_focused;
    if (node == nullptr || !node->children.empty()) {
        return;
    }
    const std::string name = CutTemplateSuffix(node->text);
    const TSavedCompDescr* descr = FindInstalledBean(name);
    if (descr == nullptr) {
        return;
    }
    m_host.BeginBusy("?Supported CPUs");
    try {
        std::vector<std::string> candidates;
        if (descr->PeripheralFamilies) {
            for (const auto& family : *descr->PeripheralFamilies) {
                candidates.push_back(name + "_" + family);
            }
        } else {
            candidates.push_back(node->text);
        }
        const auto& cpus = CatalogueOrEmpty(Catalogue().InstalledCpus);
        for (auto cpu = cpus.rbegin(); cpu != cpus.rend(); ++cpu) {
            const auto devices = m_host.DeviceTable(cpu->Name);
            if (!devices || !cpu->Descr) {
                continue;
            }
            bool found = false;
            for (auto device = devices->rbegin(); device != devices->rend() && !found; ++device) {
                if (*device == "*") {
                    continue;
                }
                for (const auto& entry : m_host.DeviceBeans(cpu->Name, *device)) {
                    found = found || HasKeyword(candidates, entry.Bean);
                }
            }
            if (found) {
                Append(*node,
                       NewNode(TSelectorNodeKind::Cpu, cpu->Name,
                               m_host.BeanImageIndex("CPUs\\", cpu->Descr->IconName)),
                       false);
            }
        }
        node->expanded = !node->children.empty();
        m_view.ShowTree();
    } catch (...) {
        m_host.EndBusy();
        throw;
    }
    m_host.EndBusy();
}

TPrphMenuState TBeanSelectorPresenter::PeripheralMenu() const {
    TPrphMenuState state;
    const std::string target = m_host.TargetCpuName();
    if (target.empty()) {
        return state;
    }
    const TSelectorNode* top = m_focused;
    while (top != nullptr && top->parent != nullptr && top->parent != &m_root) {
        top = top->parent;
    }
    if (top != nullptr && top->parent == &m_root && StartsText(target + " (", top->text)) {
        state.shown = true;
        state.peripheral = GetPeripheralName(*m_focused);
        state.device = m_host.ResolveDeviceName(state.peripheral);
        if (state.device.empty()) {
            state.device = state.peripheral;
        }
        if (m_host.IsDevice(state.device)) {
            for (const auto command :
                 {TPrphCommand::ShowStructure, TPrphCommand::Rename, TPrphCommand::ShowUsage,
                  TPrphCommand::ShowInitialization, TPrphCommand::BlockDiagram}) {
                state.enabled[static_cast<std::size_t>(command)] =
                    m_host.PeripheralCommandEnabled(command, state.device, state.peripheral);
            }
        } else {
            state.device.clear();
        }
    }
    state.enabled[static_cast<std::size_t>(TPrphCommand::SearchPdf)] =
        m_host.PeripheralCommandEnabled(TPrphCommand::SearchPdf, state.device, state.peripheral);
    return state;
}

void TBeanSelectorPresenter::RunPeripheralCommand(TPrphCommand command) {
    const TPrphMenuState state = PeripheralMenu();
    if (!state.enabled[static_cast<std::size_t>(command)]) {
        return;
    }
    m_host.RunPeripheralCommand(command, state.device, state.peripheral);
}

void TBeanSelectorPresenter::HelpOnBean() {
    if (m_focused == nullptr) {
        m_host.WarningBeep();
        return;
    }
    // The node's text loses its template and target-CPU suffixes as the quick help does.
    std::string name = CutTemplateSuffix(m_focused->text);
    if (name.size() > 22 && EndsText(SelectedCpuSuffix, name)) {
        name.resize(name.size() - SelectedCpuSuffix.size());
    }
    const auto& catalogue = Catalogue();
    bool shown = false;
    if (FindDescr(catalogue.InstalledCpus, name) != nullptr) {
        shown = m_host.ShowBeanHelp("CPUs\\", name, {});
    } else if (FindDescr(catalogue.InstalledBeans, name) != nullptr) {
        shown = m_host.ShowBeanHelp("Beans\\", name, {});
    } else if (const auto* t = FindDescr(catalogue.CpuTemplates, name)) {
        shown = m_host.ShowBeanHelp("CPUs\\", t->BaseDevice, name);
    } else if (const auto* b = FindDescr(catalogue.BeanTemplates, name)) {
        shown = m_host.ShowBeanHelp("Beans\\", b->BaseDevice, name);
    }
    if (!shown) {
        m_host.WarningBeep();
    }
}

void TBeanSelectorPresenter::HelpOnSelector() {
    m_host.ShowHelpTopic("BeanSelector");
}

std::string TBeanSelectorPresenter::FolderHelpPage(const TSelectorNode& node) {
    const auto& catalogue = Catalogue();
    std::string value;
    switch (node.kind) {
    case TSelectorNodeKind::KsslFolder:
    case TSelectorNodeKind::KsslMethod: {
        const TSelectorNode* prph = node.parent;
        while (prph != nullptr && prph->kind != TSelectorNodeKind::Peripheral) {
            prph = prph->parent;
        }
        const TSelectorNode* cpuNode = node.parent;
        while (cpuNode != nullptr && cpuNode->kind != TSelectorNodeKind::Cpu) {
            cpuNode = cpuNode->parent;
        }
        if (prph == nullptr || cpuNode == nullptr) {
            return {};
        }
        std::string cpuName = cpuNode->text;
        if (cpuNode->parent == &m_root && cpuNode->IndexInParent() == 0 &&
            !m_host.TargetCpuName().empty()) {
            cpuName = m_host.TargetCpuName();
        }
        std::string cpu;
        std::string family;
        ResolveCpuAndFamily(cpuName, cpu, family);
        const std::string name = GetPeripheralName(*prph);
        std::string page = m_host.BuildQuickHelpPage("KSSL - " + family + " - " + name, {},
                                                     "KSSL\\" + family + "\\DOCs\\" + name, {});
        if (!page.empty() && node.kind == TSelectorNodeKind::KsslMethod) {
            page += "#" + node.text;
        }
        return page;
    }
    case TSelectorNodeKind::Peripheral:
    case TSelectorNodeKind::PeripheralMode:
        if (node.hint.empty()) {
            return {};
        }
        return m_host.BuildQuickHelpPage(
            (node.kind == TSelectorNodeKind::Peripheral ? "Peripheral " : "Peripheral mode ") +
                node.text,
            node.hint, {}, {});
    case TSelectorNodeKind::CategoryFolder: {
        std::string path = PathOf(node);
        if (StartsText("All Chips-", path)) {
            path = "CPU-" + path.substr(10);
        }
        if (FindNamedEntry(catalogue.BeanCategories, path, value) == nullptr) {
            return {};
        }
        return m_host.BuildQuickHelpPage("Category " + node.text, value, {}, {});
    }
    case TSelectorNodeKind::KeywordFolder:
        if (FindNamedEntry(catalogue.BeanKeywords, node.text, value) == nullptr) {
            return {};
        }
        return m_host.BuildQuickHelpPage("Keyword " + node.text, value, {},
                                         catalogue.GeneralInfoText.empty()
                                             ? std::string()
                                             : "<I>" + catalogue.GeneralInfoText + "</I>");
    case TSelectorNodeKind::Other:
    case TSelectorNodeKind::Bean:
    case TSelectorNodeKind::Cpu:
        return {};
    }
    return {};
}

std::string TBeanSelectorPresenter::QuickHelpPageFor(const TSelectorNode* node) {
    if (node == nullptr) {
        return {};
    }
    if (node->kind != TSelectorNodeKind::Bean && node->kind != TSelectorNodeKind::Cpu &&
        node->kind != TSelectorNodeKind::Other) {
        return FolderHelpPage(*node);
    }
    std::string name = node->text;
    const std::string target = m_host.TargetCpuName();
    if (node->kind == TSelectorNodeKind::Cpu && node->parent == &m_root &&
        node->IndexInParent() == 0 && !target.empty() && m_builtMode == TSelectorMode::OnChip) {
        name = target;
    }
    name = CutTemplateSuffix(name);
    const auto& catalogue = Catalogue();
    if (FindDescr(catalogue.InstalledBeans, name) != nullptr) {
        return m_host.BeanHelpPage("Beans\\", name, {});
    }
    if (const auto* t = FindDescr(catalogue.CpuTemplates, name)) {
        return m_host.BeanHelpPage("CPUs\\", t->BaseDevice, name);
    }
    if (const auto* b = FindDescr(catalogue.BeanTemplates, name)) {
        return m_host.BeanHelpPage("Beans\\", b->BaseDevice, name);
    }
    if (FindDescr(catalogue.InstalledCpus, name) != nullptr) {
        return m_host.BeanHelpPage("CPUs\\", name, {});
    }
    return {};
}

void TBeanSelectorPresenter::SaveDesktop(TLines& lines, const IPlacedForm* form, int quickHelpExtra,
                                         bool placementOnly) const {
    std::optional<TRect> bounds;
    if (form != nullptr && quickHelpExtra > 0) {
        TRect rect = form->Bounds();
        rect.right -= quickHelpExtra;
        bounds = rect;
    }
    SaveFormPlacement(lines, form, std::nullopt, bounds);
    if (!placementOnly) {
        WriteBoolField(lines, "BF_ForTgtCpuOnly", m_cpuFilter);
    }
}

void TBeanSelectorPresenter::LoadDesktop(TLinesView lines, int& cursor, IPlacedForm* form,
                                         const TRect& workArea, TScreenSize screen) {
    LoadFormPlacement(lines, cursor, form, false, workArea, screen);
    SetCpuFilter(ReadBoolField(lines, cursor, "BF_ForTgtCpuOnly", m_cpuFilter));
}

// --- hints -------------------------------------------------------------------------------------

std::string TBeanSelectorPresenter::HintFor(const TSelectorNode* node) const {
    if (node == nullptr) {
        return {};
    }
    std::string hint = node->hint;
    switch (node->kind) {
    case TSelectorNodeKind::Peripheral:
    case TSelectorNodeKind::PeripheralMode:
    case TSelectorNodeKind::KsslFolder:
    case TSelectorNodeKind::KsslMethod:
    case TSelectorNodeKind::CategoryFolder:
    case TSelectorNodeKind::KeywordFolder:
        return hint;
    case TSelectorNodeKind::Other:
    case TSelectorNodeKind::Bean:
    case TSelectorNodeKind::Cpu:
        break;
    }
    std::string name = node->text;
    std::string templateLine;
    if (!name.empty() && name.back() == ']') {
        const auto at = name.find(" [", 1);
        if (at != std::string::npos) {
            templateLine =
                "Template of bean \"" + name.substr(at + 2, name.size() - at - 3) + "\"\r";
            name.resize(at);
        }
    }
    if (name.size() > 22 && EndsText(SelectedCpuSuffix, name)) {
        name.resize(name.size() - SelectedCpuSuffix.size());
    }
    const auto& catalogue = Catalogue();
    const TSavedCompDescr* descr = FindDescr(catalogue.InstalledCpus, name);
    for (const auto* list :
         {&catalogue.InstalledBeans, &catalogue.CpuTemplates, &catalogue.BeanTemplates}) {
        if (descr == nullptr) {
            descr = FindDescr(*list, name);
        }
    }
    if (descr == nullptr) {
        return hint;
    }
    hint += descr->Description;
    if (!hint.empty()) {
        hint += '\r';
    }
    if (!descr->BeanLevel.empty()) {
        hint += "Bean Level: " + descr->BeanLevel + "\r";
    }
    return hint + templateLine + "Double click to insert the bean into current project";
}

std::string TBeanSelectorPresenter::TabHint(int tab) {
    switch (tab) {
    case 0:
        return "List of bean categories according to bean usage and for each category list of "
               "supported beans.";
    case 1:
        return "List of all on-chip peripherals and for each peripheral supported beans.\rNote: "
               "Beans that does not support any on-chip peripheral are not displayed.";
    case 2:
        return "All supported beans in alphabetical order.";
    case 3:
        return Catalogue().GeneralInfoText;
    default:
        return {};
    }
}

std::string TBeanSelectorPresenter::FilterHint() const {
    std::string hint = "If pressed, only beans for the target CPU are shown and all others are "
                       "hidden.";
    if (m_host.TargetCpuName().empty()) {
        hint += "\rWARNING: The filter has no efect until the target CPU is selected.";
    }
    return hint;
}

// --- keyboard search and status ----------------------------------------------------------------

bool TBeanSelectorPresenter::KeyChar(char key) {
    if (key == '\r') {
        if (m_mode == TSelectorMode::Alphabet) {
            ClearSearch();
        }
        DefaultAction(m_focused);
        return true;
    }
    if (m_mode != TSelectorMode::Alphabet) {
        return false;
    }
    if (key == '\b' || key == '\x1b' || key == ' ') {
        ClearSearch();
        return true;
    }
    const bool word = (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') ||
                      (key >= '0' && key <= '9') || key == '_';
    if (!word) {
        return false;
    }
    m_search += AsciiUpper(key);
    const auto& top = m_root.children;
    std::size_t at = 0;
    while (at < top.size() && CompareText(top[at]->text, m_search) < 0) {
        ++at;
    }
    if ((at == top.size() || !StartsText(m_search, top[at]->text)) && at > 0) {
        --at;
    }
    if (at < top.size()) {
        m_focused = top[at].get();
        m_view.SetAddEnabled(true);
        m_view.ShowFocus(m_focused);
    }
    const std::int64_t now = m_host.NowMs();
    m_lastKeyTick = now;
    m_tabBlockUntil = now + TabBlockMs;
    UpdateStatus();
    return true;
}

void TBeanSelectorPresenter::ClearSearch() {
    m_search.clear();
    UpdateStatus();
}

void TBeanSelectorPresenter::IdleStep() {
    if (!m_search.empty() && m_host.NowMs() - m_lastKeyTick > SearchIdleMs) {
        m_search.clear();
    }
    UpdateStatus();
}

std::string TBeanSelectorPresenter::StatusText() const {
    if (!m_search.empty()) {
        return " Find: " + m_search;
    }
    return m_host.Frozen() ? " GENERATED CODE FROZEN" : std::string();
}

void TBeanSelectorPresenter::UpdateStatus() {
    const std::string text = StatusText();
    if (text != m_lastStatus) {
        m_lastStatus = text;
        m_view.SetStatusText(text);
    }
}

void TBeanSelectorPresenter::SetCpuFilter(bool on) {
    m_cpuFilter = on;
    m_view.SetFilterPanels(m_mode != TSelectorMode::OnChip, m_cpuFilter);
}

void TBeanSelectorPresenter::ToggleCpuFilter() {
    SetCpuFilter(!m_cpuFilter);
    RebuildTree();
}

void TBeanSelectorPresenter::UpdateFreezeState() {
    UpdateStatus();
    RebuildTree();
}

} // namespace ds
