/*
 * Gathers the module names of one generation run and prepares the state that depends on them.
 * CollectModuleNames empties the two global lists, adds the CPU's modules, then walks the
 * project's beans and descends into their inherited beans. Names go both to the run's sorted list
 * and to the macro processor's lists. Along the way old handler lines are cleared, shared handlers
 * are gathered and beans are counted, and the counts give the progress maximum at the end.
 */
#include "codegen/module_name_collector.h"

#include "codegen/generation_run_state.h"

#include "cpu/cpu_bean.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "project/bean.h"
#include "project/evnt_item.h"
#include "project/project.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include <string>
#include <vector>

namespace ds {

// Empties the stored implementation lines of each event, for kinds 0 and 1, so that text from an
// earlier run isn't carried over. A component that is not a TBean is left alone.
void TModuleNameCollector::ClearHandlerLines(TComp& comp) {
    auto* bean = dynamic_cast<TBean*>(&comp);
    if (bean == nullptr) {
        return;
    }
    for (int i = 0; i < bean->GetEventCount(); ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            if (TLines* lines = bean->GetEventImplementation(bean->GetEventName(i), kind)) {
                lines->clear();
            }
        }
    }
}

// TProject.CollectBeanModules.
void TModuleNameCollector::CollectBeanModules(TComp& comp) {
    auto* bean = dynamic_cast<TBean*>(&comp);
    if (bean == nullptr) {
        return;
    }
    // A bean without a module of its own writes none: the main module must not include it.
    if (!bean->m_notGenerateBeanModule) {
        AddSorted(m_state.modules, bean->GetDeviceName());
        m_state.mp.AddToGlobalList("ModuleList", bean->GetDeviceName());
    }
    if (bean->HasUsedEvents(false)) {
        const std::string module = bean->GetEventModuleName();
        // Several beans can share one event module, so the name is looked up first and added to
        // the global list once. The list may not exist before the first addition.
        if (!m_state.mp.FindList("EventModuleList") ||
            m_state.mp.FindList("EventModuleList")->IndexOf(module) < 0) {
            m_state.mp.AddToGlobalList("EventModuleList", module);
        }
        AddSorted(m_state.modules, module);
    }
    // Inherited beans contribute their modules by recursion when enabled. They are not added to
    // countedBeans, which counts the project's own beans only.
    for (TBean* linked : bean->InheritedBeans()) {
        if (linked->GetEnabled()) {
            CollectBeanModules(*linked);
        }
    }
    std::vector<TInspItem*> items;
    if (bean->EventList() != nullptr) {
        bean->EventList()->CollectItems(items, false);
    }
    for (TInspItem* item : items) {
        if (auto* event = dynamic_cast<TEvntItem*>(item)) {
            event->defineSharedEventHandlers(m_state.sharedHandlers);
        }
    }
}

// Steps 6 to 8.
void TModuleNameCollector::CollectModuleNames() {
    // Both lists are dropped first, so names of an earlier run can't remain in them.
    m_state.mp.UndefGlobalList("ModuleList");
    m_state.mp.UndefGlobalList("EventModuleList");
    // With interrupt service routines, a handler named by the CPU or a generated bean needs the
    // CPU's event module, where its stub goes, even when the CPU uses no event of its own.
    const bool isrs = m_state.sts.GenerateISRs;
    bool isrFlag = false;
    if (m_state.Cpu() != nullptr) {
        AddSorted(m_state.modules, m_state.Cpu()->GetDeviceName());
        if (m_state.CpuUsesEvents()) {
            m_state.mp.AddToGlobalList("EventModuleList", m_state.Cpu()->GetEventModuleName());
            AddSorted(m_state.modules, m_state.Cpu()->GetEventModuleName());
        } else if (isrs) {
            isrFlag = !m_state.Cpu()->GetEventNameItems().empty();
        }
        ClearHandlerLines(*m_state.Cpu());
    }
    for (int i = 0; i < m_state.project.GetBeanCount(); ++i) {
        TComp* comp = m_state.project.GetBean(i);
        ClearHandlerLines(*comp);
        // Beans with errors and inactive beans give no modules, but their handler lines have been
        // cleared by now.
        if (comp->GetErrorFlags() != 0 || !comp->IsActive()) {
            continue;
        }
        CollectBeanModules(*comp);
        ++m_state.countedBeans;
        // One bean with a named handler is enough, so the test is skipped once the flag is set.
        if (const auto* bean = dynamic_cast<const TBean*>(comp);
            isrs && !isrFlag && bean != nullptr) {
            isrFlag = !bean->GetEventNameItems().empty();
        }
    }
    m_state.isrFlag = isrFlag;
    if (isrFlag && m_state.Cpu() != nullptr && !m_state.CpuUsesEvents()) {
        const std::string module = m_state.Cpu()->GetEventModuleName();
        const TListInfo* listed = m_state.mp.FindList("EventModuleList");
        // A bean may already have listed the same event module, so it is checked again before the
        // CPU's is added.
        if (!module.empty() && (listed == nullptr || listed->IndexOf(module) < 0)) {
            m_state.mp.AddToGlobalList("EventModuleList", module);
        }
        if (!module.empty()) {
            AddSorted(m_state.modules, module);
        }
    }
    const TListInfo* events = m_state.mp.FindList("EventModuleList");
    // One step per counted bean and per event module, plus two: 5 beans and 2 event modules give 1
    // + 5 + 2 + 1 = 9.
    m_state.SetProgressMax(1 + m_state.countedBeans + (events != nullptr ? events->Count() : 0) +
                           1);
}

} // namespace ds
