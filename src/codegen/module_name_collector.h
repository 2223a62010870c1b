#pragma once
// The names of a generation run's modules: the CPU's and every active bean's device and event
// modules into the run's module list and the macro processor's global lists, with the shared
// event handlers of the beans' event items and the progress maximum.

namespace ds {

class TComp;
struct TGenerationRunState;

// Fills the run's module and shared-handler lists; one per run.
class TModuleNameCollector final {
public:
    explicit TModuleNameCollector(TGenerationRunState& state) : m_state(state) {}
    TModuleNameCollector(const TModuleNameCollector&) = delete;
    TModuleNameCollector& operator=(const TModuleNameCollector&) = delete;

    // The CPU's and every active bean's modules, in the run's list and the global lists
    // "ModuleList" and "EventModuleList"; sets the progress maximum.
    void CollectModuleNames();

private:
    void CollectBeanModules(TComp& comp);
    void ClearHandlerLines(TComp& comp);

    TGenerationRunState& m_state;
};

} // namespace ds
