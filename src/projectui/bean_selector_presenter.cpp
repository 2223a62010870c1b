/*
 * Builds the selector's tree for the chosen mode and handles its focus, expansion, keyboard search
 * and CPU filter. RebuildTree is the centre: it notes the focused row's path and the open rows,
 * destroys the nodes, builds new ones, shows them and finds the focus again by path. Paths are
 * used because node pointers do not survive a rebuild. While the lock count is above zero
 * RebuildTree does nothing, and the constructor leaves the count at one, so later rebuilds wait
 * for an UpdateLock release. Typed search text lives beside the tree and is dropped by a focus
 * move, a mode change or a pause.
 */
#include "projectui/bean_selector_presenter.h"

#include "projectui/bean_selector_presenter_internal.h"

#include "environment/catalogue.h"
#include "environment/project_options.h"
#include "environment/saved_descr.h"
#include "foundation/ascii.h"

#include <algorithm>
#include <functional>

namespace ds {

IBeanSelectorView::~IBeanSelectorView() = default;
IBeanSelectorHost::~IBeanSelectorHost() = default;

namespace {

constexpr std::string_view ListenerName = "BeanSelector";
// PathOf and IsRememberedExpanded both cut at this length, which keeps saved keys and lookups
// equal. Rows whose paths agree in the first 255 characters share one remembered state.
constexpr std::size_t MaxPathLength = 255;
// A pause longer than this after the last search key lets IdleStep drop the typed text.
constexpr std::int64_t SearchIdleMs = 2000;
// For this long after a search key SetMode refuses to change the tab.
constexpr std::int64_t TabBlockMs = 1000;

// Folders come before other rows whatever their names; the text decides only within each group.
// Rows that compare equal keep the order in which they were added, because SortLevel sorts stably.
bool NodeLess(const std::unique_ptr<TSelectorNode>& a, const std::unique_ptr<TSelectorNode>& b) {
    if (a->IsFolder() != b->IsFolder()) {
        return a->IsFolder();
    }
    return CompareText(a->text, b->text) < 0;
}

void SortTree(TSelectorNode& node) {
    SortLevel(node);
    for (auto& child : node.children) {
        SortTree(*child);
    }
}

} // namespace

std::unique_ptr<TSelectorNode> NewNode(TSelectorNodeKind kind, std::string_view text, int image) {
    auto node = std::make_unique<TSelectorNode>();
    node->kind = kind;
    node->text = text;
    node->image = image;
    return node;
}

// The parent takes ownership, and the back link set here is what Depth and PathOf climb. The
// returned reference stays valid when the list grows, since only the owning pointers move, not the
// nodes.
TSelectorNode& Append(TSelectorNode& parent, std::unique_ptr<TSelectorNode> node, bool first) {
    node->parent = &parent;
    auto& list = parent.children;
    auto it = list.insert(first ? list.begin() : list.end(), std::move(node));
    return **it;
}

void SortLevel(TSelectorNode& node) {
    std::stable_sort(node.children.begin(), node.children.end(), NodeLess);
}

const TCatalogueList& CatalogueOrEmpty(const std::optional<TCatalogueList>& list) {
    // Static so that the reference returned for a missing list outlives the call.
    static const TCatalogueList empty;
    return list ? *list : empty;
}

// Finds the first "name=value" line with the given name. "A=B=C" has the name "A" and the value
// "B=C"; a line without "=" is a name as a whole and gives an empty value. When nothing matches,
// value keeps its old content, so test the returned pointer, which points into the list.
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

// Null can mean no list, no such entry or an entry without a description. The catalogue keeps
// ownership of the result.
const TSavedCompDescr* FindDescr(const std::optional<TCatalogueList>& list, std::string_view name) {
    if (!list) {
        return nullptr;
    }
    const int index = FindCatalogueEntry(*list, name);
    return index < 0 ? nullptr : (*list)[static_cast<std::size_t>(index)].Descr.get();
}

// An installed CPU wins over a template of the same name. For a template, cpu becomes its base
// device while the family comes from the template's own description. An unknown name leaves both
// empty. They are cleared first, so name must not be a view into either of them.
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

// The root has depth 0 and a top row depth 1.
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

// The table's order decides, not the set's: a device with both "ISPIN" and "ADC_C" gets "Pin: ",
// although the sorted set holds "ADC_C" first.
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
    // Searching from index 1 keeps at least one character of the name. "Uart [Fast]" becomes
    // "Uart", and "A [B] [C]" becomes "A", because the first bracket found ends the name.
    const auto at = text.find(" [", 1);
    return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

TColorValue& SelectorTemplateColour() {
    static TColorValue colour = DefaultSelectorTemplateColour;
    // The initializer of a function static runs once, so repeated calls register the colour a
    // single time. The registry receives the address of colour, which is static as well and so
    // stays valid after the call.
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
    // Has to run before the lock is taken below; with the count at one it would return without
    // building anything.
    RebuildTree();
    // The callback captures this, so the destructor must remove it under the same condition, or a
    // catalogue change would call into a destroyed presenter.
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

// SetMode compares the mode's number with this count, so without bean keywords the modes numbered
// 2 and 3 are refused.
int TBeanSelectorPresenter::TabCount() const {
    const auto& keywords = Catalogue().BeanKeywords;
    return keywords && !keywords->empty() ? 4 : 2;
}

bool TBeanSelectorPresenter::SetMode(TSelectorMode mode) {
    // Zero means that no search key has been typed yet. A key at 5000 ms blocks the tabs until
    // 6000 ms, and ClearSearch does not shorten that. A refused change leaves mode, tree and
    // search text untouched.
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

// Locks nest, and only the release that brings the count to zero rebuilds. It does so whether or
// not a rebuild was asked for meanwhile, since RebuildTree keeps no note of skipped calls. A
// surplus release is ignored, which keeps the count from going below zero.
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
    // The path and the open rows must be read before m_builtMode changes and the nodes are
    // destroyed: both depend on the mode in which the present rows were built, which may differ
    // from m_mode.
    const std::string focusedPath = m_focused != nullptr ? PathOf(*m_focused) : std::string();
    SaveExpandedState();
    m_builtMode = m_mode;
    m_focused = nullptr;
    m_root.children.clear();
    // At the program's end the tree is only emptied: the catalogue may already be going.
    if (!IsAppTerminating()) {
        BuildNodes();
    }
    // The On-Chip tree keeps the order in which its rows were added.
    if (m_builtMode != TSelectorMode::OnChip) {
        SortTree(m_root);
    }
    m_rebuilt = true;
    m_view.ShowTree();
    // With an empty path, or one whose row no longer exists, this falls back to the first top row.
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
    // Climbs from the node to just below the root, then joins the texts from the top with "-", so
    // row "C" under "B" under "A" gives "A-B-C".
    std::vector<const TSelectorNode*> chain;
    for (const TSelectorNode* n = &node; n != nullptr && n != &m_root; n = n->parent) {
        chain.push_back(n);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        std::string text = (*it)->text;
        // The suffix is only a mark on the selected CPU's top row; cutting it leaves a path made
        // of the CPU's plain name.
        if ((*it)->parent == &m_root && m_builtMode == TSelectorMode::OnChip &&
            EndsText(SelectedCpuSuffix, text)) {
            text.resize(text.size() - SelectedCpuSuffix.size());
        }
        // The second test adds the dash even after an empty first text: "" followed by "A" gives
        // "-A".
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
        // Only rows with children are stored, under the mode they were built in, so each mode
        // remembers its own open rows.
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
    // Uses find so that asking does not add an entry; a path that was never saved counts as
    // collapsed.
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
            // Texts may contain "-" themselves, so a matching prefix is only a hint. For "A-B-C"
            // the walk may enter row "A", find nothing and go on to a sibling named "A-B".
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
        // Kept apart because the loop may destroy node when it is a placeholder, while the row
        // above it survives. For a top row the loop opens nothing, so the second search finds it
        // again and the root itself is not focused.
        TSelectorNode* const parent = node->parent;
        for (TSelectorNode* p = node->parent; p != nullptr && p != &m_root; p = p->parent) {
            if (!p->expanded) {
                SetExpanded(*p, true);
            }
        }
        // Opening a CPU fills it anew: its placeholder row, the path's own row perhaps, is gone
        // and its CPU takes the focus.
        node = FindByPath(path);
        FocusNode(node != nullptr ? node : parent, false);
        return;
    }
    if (m_focused == nullptr && !m_root.children.empty()) {
        FocusNode(m_root.children.front().get(), false);
    }
}

void TBeanSelectorPresenter::Focus(TSelectorNode* node) {
    FocusNode(node, true);
}

// Focus passes true, so moving to a row ends a search; the restoring calls in SelectByPath pass
// false and leave the text alone. Adding is enabled for bean and CPU rows and for childless rows
// of kind Other, but not for placeholders.
void TBeanSelectorPresenter::FocusNode(TSelectorNode* node, bool clearSearch) {
    m_focused = node;
    if (node != nullptr && clearSearch) {
        ClearSearch();
    }
    m_view.SetAddEnabled(node != nullptr && !node->IsPlaceholder() &&
                         (node->kind == TSelectorNodeKind::Bean ||
                          node->kind == TSelectorNodeKind::Cpu ||
                          (node->kind == TSelectorNodeKind::Other && node->children.empty())));
    m_view.ShowFocus(node);
}

void TBeanSelectorPresenter::SetExpanded(TSelectorNode& node, bool expanded) {
    // A single placeholder child marks a CPU row that has not been filled yet; its peripherals are
    // built on the first opening. The focus must leave the placeholder before clear destroys it,
    // or m_focused would dangle.
    if (expanded && node.children.size() == 1 && node.children.front()->IsPlaceholder()) {
        if (m_focused == node.children.front().get()) {
            m_focused = &node; // the placeholder goes
        }
        node.children.clear();
        std::string cpu;
        std::string family;
        ResolveCpuAndFamily(node.text, cpu, family);
        FillCpuPeripherals(false, node, cpu, family);
        node.expanded = true;
        // The rows themselves have changed, so the view must show the tree again. A plain change
        // of the flag below does not notify it.
        m_view.ShowTree();
        return;
    }
    node.expanded = expanded;
}

void TBeanSelectorPresenter::ExpandAll(TSelectorNode& node, bool expanded) {
    // Opening comes before the walk over the children because it may replace them; the loop then
    // visits the newly filled rows.
    if (!node.children.empty()) {
        SetExpanded(node, expanded);
    }
    for (const auto& child : node.children) {
        ExpandAll(*child, expanded);
    }
}

void TBeanSelectorPresenter::SaveDesktop(TLines& lines, const IPlacedForm* form, int quickHelpExtra,
                                         bool placementOnly) const {
    std::optional<TRect> bounds;
    if (form != nullptr && quickHelpExtra > 0) {
        TRect rect = form->Bounds();
        // The extra width of the quick help is left out of the saved bounds: a right edge of 900
        // with 200 extra is stored as 700.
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
    // Changes only the flag and the filter panels; the rows follow at the next RebuildTree. The
    // field is read after the placement, in the order SaveDesktop writes them.
    SetCpuFilter(ReadBoolField(lines, cursor, "BF_ForTgtCpuOnly", m_cpuFilter));
}

// --- keyboard search and status ----------------------------------------------------------------

bool TBeanSelectorPresenter::KeyChar(char key) {
    // Enter runs the default action in every mode and counts as handled. Other keys are search
    // input in the Alphabet mode alone, and false tells the caller that the key was not used.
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
    // Backspace drops the whole search text, not just its last character.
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
    // Needs the top rows in sorted order. With rows ADC, PWM and UART, "P" stops at PWM. "PX" runs
    // on to UART, which does not start with it, so the step back below lands on PWM again.
    while (at < top.size() && CompareText(top[at]->text, m_search) < 0) {
        ++at;
    }
    if ((at == top.size() || !StartsText(m_search, top[at]->text)) && at > 0) {
        --at;
    }
    if (at < top.size()) {
        // Set directly and not through Focus, which would clear the text just typed.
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
    // Strictly longer than the limit: a key at 1000 ms keeps its text at 3000 ms and loses it at
    // 3001 ms. The status is refreshed on every step, so a changed frozen state shows up here as
    // well.
    if (!m_search.empty() && m_host.NowMs() - m_lastKeyTick > SearchIdleMs) {
        m_search.clear();
    }
    UpdateStatus();
}

std::string TBeanSelectorPresenter::StatusText() const {
    // Search text takes precedence and hides the frozen notice until it is cleared.
    if (!m_search.empty()) {
        return " Find: " + m_search;
    }
    return m_host.Frozen() ? " GENERATED CODE FROZEN" : std::string();
}

void TBeanSelectorPresenter::UpdateStatus() {
    const std::string text = StatusText();
    // The view is called only when the text differs from the last one sent, which keeps the
    // repeated idle steps cheap.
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
    // SetCpuFilter does not rebuild, so the toggle has to do it for the rows to follow the new
    // filter.
    RebuildTree();
}

void TBeanSelectorPresenter::UpdateFreezeState() {
    m_view.SetTreeGrey(m_host.Frozen());
    UpdateStatus();
    RebuildTree();
}

} // namespace ds
