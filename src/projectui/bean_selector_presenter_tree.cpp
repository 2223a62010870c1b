// The bean selector's tree: the catalogue's rows in each display mode, the CPU filter, and the
// on-chip peripherals of a CPU with their modes and methods, refreshed for the target CPU.

#include "projectui/bean_selector_presenter.h"

#include "projectui/bean_selector_presenter_internal.h"

#include "environment/catalogue.h"
#include "environment/project_options.h"
#include "environment/saved_descr.h"
#include "foundation/ascii.h"
#include "foundation/html_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <functional>

namespace ds {

namespace {

// Deeper nesting than this is no catalogue or allocation list the selector can show; the walks
// stop there instead of running into the stack.
constexpr int MaxCategoryDepth = 64;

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

} // namespace

// --- building the display modes ------------------------------------------------------------

bool TBeanSelectorPresenter::PassesCpuFilter(const TSavedCompDescr& descr) const {
    // With the filter off this method lets everything through. With it on, a description bound to
    // one CPU and one limited to certain families are tested separately, and failing either test
    // hides it.
    if (!m_cpuFilter) {
        return true;
    }
    const std::string target = m_host.TargetCpuName();
    // The CPU name is compared exactly, letter case included. A description tied to a CPU is also
    // refused while no target CPU is set, because there is nothing it could match.
    if (!descr.PrphSettingsForCpu.empty() &&
        (target.empty() || target != descr.PrphSettingsForCpu)) {
        return false;
    }
    // The family list counts only when there is a target; without one, a description that merely
    // names families still passes.
    if (descr.PeripheralFamilies && !target.empty()) {
        const std::string family = m_host.TargetCpuFamily();
        return HasKeyword(*descr.PeripheralFamilies, family);
    }
    return true;
}

// An absent result means "no restriction", which is not the same as an empty set: with an empty
// set AllowedByCpuDatabase passes just the beans marked FullBean. Names are stored in upper case
// because that method looks them up in upper case.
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

// A template is judged by its base device alone, so its own name plays no part. Another bean
// passes by its row name, its DeviceName, or its name joined to one of its families: "Timer" with
// family "F1" is looked up as "TIMER_F1".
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

// Returns the new row, or null when the type is not to be shown by itself. Callers apply the CPU
// filter and the database test beforehand; this method does neither.
TSelectorNode* TBeanSelectorPresenter::AddDescriptionNode(std::string_view name,
                                                          const TSavedCompDescr& descr, bool isCpu,
                                                          TSelectorNode& parent) {
    if (descr.OnlyForInheritanceSharing || (!isCpu && IsBeanFamilyVariant(name))) {
        return nullptr;
    }
    std::string text(name);
    // A template's row names its base in brackets unless the two names are equal. A base
    // "Timer_F1" that counts as a family variant is cut at the underscore, so template "MyTimer"
    // reads "MyTimer [Timer]".
    if (IsTemplateDescr(descr) && !SameText(descr.BaseDevice, name) &&
        m_builtMode != TSelectorMode::OnChip) {
        std::string base = descr.BaseDevice;
        if (IsBeanFamilyVariant(base)) {
            base = base.substr(0, base.find('_'));
        }
        text += " [" + base + "]";
    }
    // The icon folder is named after the base device, then the DeviceName, then the row's name,
    // whichever is first not empty.
    const std::string& device = descr.BaseDevice.empty() ? descr.DeviceName : descr.BaseDevice;
    const std::string folder = std::string(isCpu ? "CPUs\\" : "Beans\\") +
                               (device.empty() ? std::string(name) : device) + "\\";
    auto node = NewNode(isCpu ? TSelectorNodeKind::Cpu : TSelectorNodeKind::Bean, text,
                        m_host.BeanImageIndex(folder, descr.IconName));
    // Set before the append, since the move leaves the local pointer empty.
    node->isTemplate = IsTemplateDescr(descr);
    TSelectorNode& added = Append(parent, std::move(node), false);
    SortLevel(parent);
    return &added;
}

// Finds or makes one folder level. The segment is the level's own name and the prefix is the whole
// path down to it, which is the key for both the remembered expansion and the catalogue entry.
TSelectorNode& TBeanSelectorPresenter::EnsureCategoryFolder(TSelectorNode& current,
                                                            std::string_view segment,
                                                            std::string_view prefix) {
    // Reusing a folder whose name differs only in letter case keeps types with differently written
    // categories together.
    for (const auto& child : current.children) {
        if (child->image == SelectorFolderImage && SameText(child->text, segment)) {
            return *child;
        }
    }
    auto folder = NewNode(TSelectorNodeKind::CategoryFolder, segment, SelectorFolderImage);
    folder->expanded = IsRememberedExpanded(prefix);
    std::string value;
    if (const std::string* entry = FindNamedEntry(Catalogue().BeanCategories, prefix, value)) {
        // The entry was found by the prefix without regard to case, so an offset in the prefix
        // also fits the entry, and the catalogue's spelling can replace the caller's. For prefix
        // "beans-timer" and segment "timer" the offset is 6, and the entry "Beans-Timer=..." gives
        // "Timer".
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

// Turns a dash-separated category into nested folders and returns the innermost. "A-B-C" asks for
// folder A with prefix "A", B with "A-B" and C with "A-B-C". An empty category returns the parent
// itself, so the row lands directly there.
TSelectorNode& TBeanSelectorPresenter::EnsureCategoryPath(TSelectorNode& parent,
                                                          std::string_view category) {
    TSelectorNode* current = &parent;
    if (category.empty()) {
        return *current;
    }
    std::size_t start = 0;
    // A path with more levels than the limit is cut, and its row goes into the last folder
    // reached.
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

// Works in up to two passes. The first adds the shown lists and notes which installed types serve
// as a base; the second, run when templates are preferred, adds the installed types still left in
// the name lists.
void TBeanSelectorPresenter::BuildCategories() {
    const auto& catalogue = Catalogue();
    const bool prefer = m_host.PreferTemplatesToBeans();
    const auto allowed = AllowedList();
    // Both lists start with the installed names. Whenever addList meets a description with a base
    // device that has passed the database test, it strikes that base out, so the lists are ready
    // for use after the first pass.
    std::vector<std::string> cpuCopy;
    std::vector<std::string> beanCopy;
    for (const auto& e : CatalogueOrEmpty(catalogue.InstalledCpus)) {
        cpuCopy.push_back(e.Name);
    }
    for (const auto& e : CatalogueOrEmpty(catalogue.InstalledBeans)) {
        beanCopy.push_back(e.Name);
    }
    auto addList = [&](const TCatalogueList& list, bool isCpu) {
        // SortLevel keeps the order of equal rows, so the direction of this walk decides how rows
        // with the same text follow one another.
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
            // A type gets one row per category, so it can appear several times in the tree; a type
            // with no categories gets none in this mode.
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
        // The catalogue list owns its descriptions through unique pointers and cannot simply be
        // copied, so the chosen ones are cloned. The temporary list lives until the addList call
        // that takes it has returned.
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

// The argument merely selects the mode. Null puts the rows straight under the root; any other
// value spreads them over the keyword folders already present under the root, so BuildKeywords has
// to create those first.
void TBeanSelectorPresenter::BuildFlat(TSelectorNode* keywordParent) {
    const auto& catalogue = Catalogue();
    const bool prefer = m_host.PreferTemplatesToBeans();
    const auto allowed = AllowedList();
    // An entry without keywords of its own borrows those of its installed base device, so a
    // template shows up beside the type it came from. If that base is not installed, the result is
    // empty and the entry matches no folder.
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
            // Rows are added inside a folder, not to the root's own list, so walking that list
            // here stays valid. A type with several matching keywords is added to several folders.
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

// Makes a folder for each keyword line, has BuildFlat fill them, then removes the ones left empty.
// The folders stay in the order of the catalogue's list, as the root is not sorted here.
void TBeanSelectorPresenter::BuildKeywords() {
    const auto& keywords = Catalogue().BeanKeywords;
    if (!keywords) {
        return;
    }
    for (const auto& line : *keywords) {
        // "Timer=Time functions" gives the folder "Timer" with the hint "Time functions". A line
        // without an equals sign becomes the folder name as a whole and has no hint. The name must
        // stand alone, because BuildFlat compares the folder's text with the keywords.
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

// The target CPU's row is added ahead of the folder of all chips. RefreshSelectedCpu relies on
// this order: it looks at the front row and takes it for the target CPU if it is not a folder.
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

// Serves two kinds of row. With a parent it adds a catalogue CPU below its category folder; with
// null it puts the target CPU in front at the root, marked with the suffix, and leaves its
// peripherals to a later refresh.
TSelectorNode* TBeanSelectorPresenter::AddCpuNode(TSelectorNode* parent, std::string_view name,
                                                  const TSavedCompDescr& descr) {
    TSelectorNode* owner = parent;
    std::unique_ptr<TSelectorNode> node;
    bool first = false;
    if (parent != nullptr) {
        // The first category alone places the CPU here, unlike in BuildCategories. A leading
        // "CPU-" is dropped, so "CPU-X-Y" leads to folder X and then Y; without categories the row
        // goes directly under the parent.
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
        // The peripherals of a catalogue CPU are not gathered at this point; the placeholder child
        // stands in for them and keeps building the long chip list cheap.
        Append(added, NewNode(TSelectorNodeKind::Other, SelectorPlaceholderText, -1), false);
    } else {
        RequestRefresh();
    }
    return &added;
}

// Adds nothing when there is no target or when the target has no description among the installed
// CPUs; the tree then begins with the folder of all chips.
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
    // Cleared before the work, not after it: the refresh may add the target CPU's row, which
    // requests another refresh to fill it. With the flag still set that request would be swallowed
    // and the row would stay empty.
    m_refreshPending = false;
    RefreshSelectedCpu();
}

// Brings the target CPU's row in line with the host. An existing row is refilled, or removed when
// no target is left; a missing row is added, and the refresh requested by AddCpuNode fills it on
// the next run.
void TBeanSelectorPresenter::RefreshSelectedCpu() {
    // Both the chosen mode and the mode the tree was built for must be on-chip, since otherwise
    // the front row may be something else. A refresh stopped here is dropped, because
    // RunPendingRefresh has already cleared the flag.
    if (m_mode != TSelectorMode::OnChip || m_builtMode != TSelectorMode::OnChip ||
        m_lockCount > 0 || IsAppTerminating() || m_host.TargetCpuChangePending()) {
        return;
    }
    const std::string target = m_host.TargetCpuName();
    if (!m_root.children.empty() && !m_root.children.front()->IsFolder()) {
        // Must come before the rows are discarded: the refill asks IsRememberedExpanded for each
        // new row, and the state of the old rows would otherwise be lost.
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
        // The focus is carried over as a path, because the rows are about to be destroyed and
        // rebuilt. The pointer is reset before the clearing, so that it does not refer to a freed
        // row.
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

// Undoes the kind prefix AddDevice puts before a peripheral's name: "Kind: TIM1" gives "TIM1", and
// text without ": " is returned whole. A mode row yields a name only if the host knows it as a
// device, as with the members of a timer group; other rows give an empty string.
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

// Fills a CPU's row from the host's device table; without a table the row is left as it is. For
// the target CPU the timer groups are used as well and the finished rows are sorted, while another
// CPU keeps the order of the table.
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
        // The test for an empty name has to precede front(), which is undefined on an empty
        // string.
        if (device == "*" || device == "#~none~#" || (!device.empty() && device.front() == '`')) {
            continue;
        }
        AddDevice(target, cpuNode, cpu, device, groups, kssl);
    }
    if (target) {
        SortLevel(cpuNode);
    }
}

// Adds one device as a peripheral row, with its modes, their beans and the templates of those
// beans below. Availability, kind prefixes and timer groups apply to the target CPU only.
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
        // A device that belongs to a timer group is shown under the group's name, and the last
        // group holding it wins. The row may exist already, made for an earlier member, and is
        // then shared; the search goes through GetPeripheralName because the row's text may carry
        // a prefix.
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
        // In a timer group the device itself counts as one more mode: mode text "A,B" for TIM1
        // gives A, B and TIM1. If the list is still empty, one blank mode is added so that the
        // loop runs once and hangs the bean directly under the peripheral.
        std::vector<std::string> modes = SplitCommaText(entry.Mode);
        if (nodeName != device) {
            modes.emplace_back(device);
        }
        if (modes.empty()) {
            modes.emplace_back();
        }
        // New mode rows are put in front while the list is walked from its end, so they come out
        // in the listed order: B is added first, then A before it.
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
            // The two flags collect the outcome over the device's beans and modes and choose the
            // peripheral's icon at the end. For a CPU that is not the target nothing is checked
            // and the rows look available.
            if (target) {
                available = m_host.HasFreeDeviceInEachGroup(allocation);
                (available ? somePossible : someBlocked) = true;
            }
            std::vector<std::pair<std::string, const TSavedTemplDescr*>> templates;
            for (const auto& e : CatalogueOrEmpty(Catalogue().BeanTemplates)) {
                // The cast gives null both for an entry without a description and for one that is
                // no template, so the next test covers both.
                const auto* t = dynamic_cast<const TSavedTemplDescr*>(e.Descr.get());
                if (t != nullptr && SameText(t->BaseDevice, bean) &&
                    (t->PrphSettingsForCpu.empty() || t->PrphSettingsForCpu == cpu)) {
                    templates.emplace_back(e.Name, t);
                }
            }
            TSelectorNode* templParent = modeNode;
            // The bean's own row is left out only when templates are preferred and it has some.
            // Templates hang below the bean's row if there is one, otherwise directly below the
            // mode or peripheral.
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
                // A template may be bound to a peripheral, or to a peripheral and mode. "TIM1-PWM"
                // appears only below TIM1 in mode PWM, while "TIM1" alone fits whatever mode of
                // TIM1 is being filled. The comparison respects letter case and uses the name
                // without the kind prefix.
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
    // Happens when none of the device's beans led to a row. Erasing destroys the node prphNode
    // points to, hence the immediate return.
    if (prphNode->children.empty()) {
        cpuNode.children.erase(cpuNode.children.begin() + prphNode->IndexInParent());
        return;
    }
    // The folder icon stays while the device is free and no bean was blocked. Otherwise the used
    // icon means some bean could still be placed, and the full icon that none could.
    if (target && (someBlocked || !m_host.IsDeviceFree(device))) {
        prphNode->image = somePossible ? SelectorPrphUsedImage : SelectorPrphFullImage;
    }
    // Done after the check for an empty row, so KSSL methods alone do not keep a peripheral in the
    // tree.
    if (kssl) {
        FillKssl(*prphNode, device, *kssl);
    }
}

// Searches the description for the module that matches the device and lists its methods in a KSSL
// folder. The first match ends the search, and without one the peripheral is left unchanged.
void TBeanSelectorPresenter::FillKssl(TSelectorNode& prphNode, std::string_view device,
                                      const TLines& kssl) {
    // The reading calls share this position, so the order in which fields are read below has to
    // follow their order in the text.
    int cursor = 0;
    const TLinesView lines(kssl);
    // One section per module; the description ends at its end or at "_end_".
    for (std::size_t guard = 0; guard < kssl.size() + 1; ++guard) {
        std::string section = NextSectionName(lines, cursor);
        if (section.empty() || section == "_end_") {
            return;
        }
        std::string module = section;
        // A section headed "Module" gives its name in a field; any other section is itself named
        // after the module.
        if (section == "Module") {
            module = ReadStrFieldIfAt(lines, cursor, "Module", section);
        }
        // When the name does not match, the module may still be known by its CallAs name, which
        // counts if KSSLModule is true. The hint is read and thrown away just to move past it to
        // the fields behind.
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
            // A hint may be spread over several fields; the pieces are joined with nothing between
            // them.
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

} // namespace ds
