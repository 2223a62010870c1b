#include "project/generation_order.h"

#include "project/bean.h"
#include "project/bean_internal.h"
#include "project/comp.h"
#include "project/i_cpu_bean.h"
#include "project/i_item_bean.h"
#include "project/inhr_item.h"
#include "project/project.h"

#include "items/i_hw_resource_item.h"
#include "items/insp_item.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view CycleGroup = "Dadarev Studio";
constexpr TMessageFlags CycleFlags = 0x420;

// As a string list's IndexOf compares: letter case ignored.
bool HasLine(const std::vector<std::string>& lines, std::string_view text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return SameText(line, text); });
}

// Sorted, letter case ignored, a duplicate ignored.
void AddSortedOnce(std::vector<std::string>& names, const std::string& name) {
    const auto at = std::lower_bound(names.begin(), names.end(), name, TextLess{});
    if (at == names.end() || !SameText(*at, name)) {
        names.insert(at, name);
    }
}

// What the order asks of one candidate, gathered once per ordering so that a pair of beans is
// compared without walking their items again (their dependencies: TDependencyMemo).
struct TOrderFacts {
    const IItemBean* itemBean = nullptr;
    std::string typeName;
    const std::vector<std::string>* dependencyTypes = nullptr;
    // The devices of the bean and of the beans linked to it that the CPU shares, sorted.
    std::vector<std::string> sharedDevices;
    // The devices the compare channels of the bean and its inherited beans name, sorted.
    std::vector<std::string> channelDevices;
};

void SortDistinct(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

bool Meet(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) {
            return true;
        }
        if (*i < *j) {
            ++i;
        } else {
            ++j;
        }
    }
    return false;
}

// Inherited beans are owned by their items, so the walk follows a tree and ends.
void CollectChannelDevices(const TComp& bean, std::vector<std::string>& devices) {
    const IItemBean* itemBean = ItemBeanOf(&bean);
    if (itemBean == nullptr) {
        return;
    }
    for (TInspItem* item : bean_detail::AllItemsOf(itemBean->PropertyList(), true)) {
        // A compare channel, of whatever kind, names the device it shares.
        if (dynamic_cast<const ICountItem*>(item) != nullptr) {
            devices.push_back(item->getText());
        }
        const auto* inhr = dynamic_cast<const TInhrItem*>(item);
        if (inhr != nullptr && inhr->inheritedBean() != nullptr) {
            CollectChannelDevices(*inhr->inheritedBean(), devices);
        }
    }
}

class TOrderWalk {
public:
    TOrderWalk(const TProject& project, std::vector<TComp*>& output,
               std::optional<std::string_view> message, bool allEnabled)
        : m_project(project), m_output(output), m_message(message), m_allEnabled(allEnabled) {
        if (allEnabled) {
            m_candidates = project.BeanWalk(true);
        } else {
            for (const auto& node : project.NodeList(4)) {
                auto* comp = dynamic_cast<TComp*>(node.get());
                if (comp != nullptr && comp->IsActive()) {
                    m_candidates.push_back(comp);
                }
            }
        }
        bool shared = false;
        for (TComp* comp : m_candidates) {
            if (m_index.emplace(comp, m_beans.size()).second) {
                m_beans.push_back(comp);
                m_facts.push_back(FactsOf(*comp));
                shared = shared || !m_facts.back().sharedDevices.empty();
            }
        }
        // The channels matter only when some bean is a shared device.
        for (std::size_t i = 0; shared && i < m_beans.size(); ++i) {
            CollectChannelDevices(*m_beans[i], m_facts[i].channelDevices);
            SortDistinct(m_facts[i].channelDevices);
        }
        m_states.resize(m_beans.size(), TState::New);
        IndexCandidates();
    }

    void Run() {
        // The candidates are also the roots, in project order.
        for (TComp* root : m_candidates) {
            Visit(*root);
        }
    }

private:
    enum class TState : std::uint8_t { New, Open, Done };

    [[nodiscard]] TOrderFacts FactsOf(const TComp& comp) const {
        TOrderFacts facts;
        facts.itemBean = ItemBeanOf(&comp);
        facts.typeName = comp.GetTypeName();
        facts.dependencyTypes = &comp.DependencyTypes();
        const ICpuBean* cpu = m_project.TargetCpu();
        if (cpu == nullptr) {
            return facts;
        }
        std::vector<const TComp*> served{&comp};
        if (const auto* bean = dynamic_cast<const TBean*>(&comp)) {
            // Already the whole closure: the linked beans of the linked beans are among them.
            const std::vector<TBean*> linked = bean->LinkedBeans();
            served.insert(served.end(), linked.begin(), linked.end());
        }
        for (const TComp* each : served) {
            if (std::string device = each->GetDeviceName(); cpu->HasSharedDeviceEntry(device)) {
                facts.sharedDevices.push_back(std::move(device));
            }
        }
        SortDistinct(facts.sharedDevices);
        return facts;
    }

    // As TGenerationOrder::MustFollow, from the gathered facts.
    [[nodiscard]] bool MustFollow(std::size_t a, std::size_t b) const {
        const TOrderFacts& fa = m_facts[a];
        const TOrderFacts& fb = m_facts[b];
        if (Meet(fa.sharedDevices, fb.channelDevices)) {
            return true;
        }
        if (Meet(fb.sharedDevices, fa.channelDevices)) {
            return false;
        }
        if (m_allEnabled) {
            if (HasLine(*fa.dependencyTypes, fb.typeName)) {
                return true;
            }
            if (HasLine(*fb.dependencyTypes, fa.typeName)) {
                return false;
            }
        }
        return fa.itemBean != nullptr && fa.itemBean->DependsOn(*m_beans[b]);
    }

    // The depth is bounded by the number of candidates: a visited bean is never entered again.
    void Visit(TComp& a) {
        const std::size_t at = m_index.at(&a);
        if (m_states[at] != TState::New) {
            if (m_states[at] == TState::Open) {
                ReportCycle(a);
            }
            return;
        }
        m_states[at] = TState::Open;
        for (const std::size_t position : MayFollow(at)) {
            TComp* const b = m_candidates[position];
            if (b != &a && MustFollow(at, m_index.at(b))) {
                Visit(*b);
            }
        }
        m_states[at] = TState::Done;
        Place(a);
    }

    // Where each candidate stands in the walk, by bean, by type name and by the devices its
    // channels name: what a bean's facts can name.
    void IndexCandidates() {
        for (std::size_t position = 0; position < m_candidates.size(); ++position) {
            const TComp* const comp = m_candidates[position];
            const TOrderFacts& facts = m_facts[m_index.at(comp)];
            m_positionsOf[comp].push_back(position);
            if (m_allEnabled) {
                m_positionsOfType[facts.typeName].push_back(position);
            }
            for (const std::string& device : facts.channelDevices) {
                m_positionsOfChannel[device].push_back(position);
            }
        }
    }

    // The places, in walk order, of every candidate that MustFollow(a, it) may answer true for:
    // one whose channels name a device of a, one of a type a depends on, or one that a or its
    // inherited beans link to. Asking every candidate instead made the walk grow with the
    // square of the beans.
    [[nodiscard]] std::vector<std::size_t> MayFollow(std::size_t a) const {
        const TOrderFacts& facts = m_facts[a];
        std::vector<std::size_t> positions;
        const auto add = [&positions](const auto& index, const auto& key) {
            if (const auto found = index.find(key); found != index.end()) {
                positions.insert(positions.end(), found->second.begin(), found->second.end());
            }
        };
        for (const std::string& device : facts.sharedDevices) {
            add(m_positionsOfChannel, device);
        }
        if (m_allEnabled && facts.dependencyTypes != nullptr) {
            for (const std::string& type : *facts.dependencyTypes) {
                add(m_positionsOfType, type);
            }
        }
        if (facts.itemBean != nullptr) {
            for (const TComp* target : facts.itemBean->DependencyTargets()) {
                add(m_positionsOf, target);
            }
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        return positions;
    }

    void Place(TComp& a) {
        const std::uint8_t flags = a.GetErrorFlags();
        // In the re-check a bean whose only error is its second test script's stays, so that
        // the script runs again.
        if (flags == 0 || (m_allEnabled && (flags & ~TBeanError::SecondTestRun) == 0)) {
            m_output.push_back(&a);
            return;
        }
        if (m_message) {
            a.ReportGenerationError(0, *m_message);
        }
    }

    void ReportCycle(const TComp& a) const {
        m_project.Status().ErrorReport().AddGroupMessage(
            CycleFlags, CycleGroup,
            "Invalid/cyclic bean dependency in bean \"" + a.GetDeviceName() + "/" +
                a.GetTypeName() + "\".");
    }

    const TProject& m_project;
    std::vector<TComp*>& m_output;
    std::optional<std::string_view> m_message;
    bool m_allEnabled;
    std::vector<TComp*> m_candidates;
    std::vector<const TComp*> m_beans; // each candidate once; their index is their place here
    std::unordered_map<const TComp*, std::size_t> m_index;
    std::vector<TOrderFacts> m_facts;
    std::vector<TState> m_states;
    std::unordered_map<const TComp*, std::vector<std::size_t>> m_positionsOf;
    std::map<std::string, std::vector<std::size_t>, TextLess> m_positionsOfType;
    std::map<std::string, std::vector<std::size_t>> m_positionsOfChannel;
};

// The event modules of a bean: those of its enabled inherited beans first.
class TEventModuleCollector {
public:
    explicit TEventModuleCollector(bool generateIsrs) : m_generateIsrs(generateIsrs) {}

    // Inherited beans are owned by their items, so the walk follows a tree and ends.
    void Collect(const TComp& comp) {
        const auto* bean = dynamic_cast<const TBean*>(&comp);
        if (bean == nullptr) {
            return;
        }
        if (bean->PropertyList() != nullptr) {
            const std::vector<TInspItem*>& items = bean->InheritItems();
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                const auto* inhr = dynamic_cast<const TInhrItem*>(*it);
                if (inhr != nullptr && inhr->isEnabled() && inhr->inheritedBean() != nullptr) {
                    Collect(*inhr->inheritedBean());
                }
            }
        }
        if (bean->HasUsedEvents(false) && !bean->GetEventModuleName().empty()) {
            AddSortedOnce(m_names, bean->GetEventModuleName());
        }
        if (m_generateIsrs && !m_eventNamesUsed) {
            m_eventNamesUsed = !bean->GetEventNameItems().empty();
        }
    }

    [[nodiscard]] bool EventNamesUsed() const { return m_eventNamesUsed; }
    [[nodiscard]] std::vector<std::string>& Names() { return m_names; }

private:
    bool m_generateIsrs;
    bool m_eventNamesUsed = false;
    std::vector<std::string> m_names;
};

} // namespace

TGenerationOrder::TGenerationOrder(const TProject& project) : m_project(project) {}

// --- order -------------------------------------------------------------------------------------

void TGenerationOrder::OrderBeansByDependency(std::vector<TComp*>& list,
                                              std::optional<std::string_view> message,
                                              bool allEnabled) const {
    list.clear();
    // Each bean's items are walked once for all the pairs it is asked about.
    const bean_detail::TDependencyMemo dependencies;
    TOrderWalk(m_project, list, message, allEnabled).Run();
}

bool TGenerationOrder::MustFollow(const TComp& a, const TComp& b, bool allEnabled) const {
    if (IsSharedDeviceOf(a, b)) {
        return true;
    }
    if (IsSharedDeviceOf(b, a)) {
        return false;
    }
    if (allEnabled) {
        if (HasLine(a.DependencyTypes(), b.GetTypeName())) {
            return true;
        }
        if (HasLine(b.DependencyTypes(), a.GetTypeName())) {
            return false;
        }
    }
    const IItemBean* bean = ItemBeanOf(&a);
    return bean != nullptr && bean->DependsOn(b);
}

// Inherited beans are owned by their items, so both walks follow trees and end.
bool TGenerationOrder::IsSharedDeviceOf(const TComp& a, const TComp& b) const {
    const ICpuBean* cpu = m_project.TargetCpu();
    const IItemBean* itemBean = ItemBeanOf(&b);
    if (cpu != nullptr && itemBean != nullptr && cpu->HasSharedDeviceEntry(a.GetDeviceName())) {
        const std::vector<TInspItem*> items =
            bean_detail::AllItemsOf(itemBean->PropertyList(), true);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            // A compare channel, of whatever kind, names the device it shares.
            if (dynamic_cast<const ICountItem*>(*it) != nullptr &&
                (*it)->getText() == a.GetDeviceName()) {
                return true;
            }
            const auto* inhr = dynamic_cast<const TInhrItem*>(*it);
            if (inhr != nullptr && inhr->inheritedBean() != nullptr &&
                IsSharedDeviceOf(a, *inhr->inheritedBean())) {
                return true;
            }
        }
    }
    const auto* bean = dynamic_cast<const TBean*>(&a);
    if (bean == nullptr) {
        return false;
    }
    const std::vector<TBean*> linked = bean->LinkedBeans();
    return std::any_of(linked.begin(), linked.end(),
                       [&](const TBean* x) { return IsSharedDeviceOf(*x, b); });
}

// --- event modules -----------------------------------------------------------------------------

std::vector<std::string> TGenerationOrder::getModuleNames() const {
    TEventModuleCollector collector(m_project.Status().GenerateISRs);
    const TComp* const targetCpu = m_project.TargetCpuBean();
    const auto& beans = m_project.NodeList(4);
    for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
        const auto* comp = dynamic_cast<const TComp*>(it->get());
        if (comp != nullptr && comp->GetEnabled()) {
            collector.Collect(*comp);
        }
    }
    if (targetCpu != nullptr && targetCpu->GetEnabled()) {
        collector.Collect(*targetCpu);
    }
    // The interrupt service routine stubs go into the CPU's event module.
    if (collector.EventNamesUsed() && targetCpu != nullptr &&
        !targetCpu->GetEventModuleName().empty()) {
        AddSortedOnce(collector.Names(), targetCpu->GetEventModuleName());
    }
    return std::move(collector.Names());
}

} // namespace ds
