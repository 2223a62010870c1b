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
#include <optional>
#include <string>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view CycleGroup = "Dadarev Studio";
constexpr TMessageFlags CycleFlags = 0x420;

bool Contains(const std::vector<TComp*>& list, const TComp* comp) {
    return std::find(list.begin(), list.end(), comp) != list.end();
}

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

class TOrderWalk {
public:
    TOrderWalk(const TProject& project, std::vector<TComp*>& output,
               std::optional<std::string_view> message, bool allEnabled)
        : m_project(project), m_output(output), m_message(message), m_allEnabled(allEnabled) {
        if (allEnabled) {
            m_candidates = project.BeanWalk(true);
            return;
        }
        for (const auto& node : project.NodeList(4)) {
            auto* comp = dynamic_cast<TComp*>(node.get());
            if (comp != nullptr && comp->IsActive()) {
                m_candidates.push_back(comp);
            }
        }
    }

    void Run() {
        // The candidates are also the roots, in project order.
        const std::vector<TComp*> roots = m_candidates;
        for (TComp* root : roots) {
            Visit(*root);
        }
    }

private:
    // The depth is bounded by the number of candidates: a visited bean is never entered again.
    void Visit(TComp& a) {
        if (Contains(m_visited, &a)) {
            if (!Contains(m_output, &a) && !Contains(m_errors, &a)) {
                ReportCycle(a);
            }
            return;
        }
        m_visited.push_back(&a);
        for (TComp* b : m_candidates) {
            if (b != &a && m_project.MustFollow(a, *b, m_allEnabled)) {
                Visit(*b);
            }
        }
        Place(a);
    }

    void Place(TComp& a) {
        const std::uint8_t flags = a.GetErrorFlags();
        // In the re-check a bean whose only error is its second test script's stays, so that
        // the script runs again.
        if (flags == 0 || (m_allEnabled && (flags & ~TBeanError::SecondTestRun) == 0)) {
            m_output.push_back(&a);
            return;
        }
        m_errors.push_back(&a);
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
    std::vector<TComp*> m_visited;
    std::vector<TComp*> m_errors;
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
