#pragma once
// The event modules of a generation run: "Drivers\Event.src" expanded for each module the
// beans' used events name, with the handlers' symbols and stubs, merged with the user's code.

#include "codegen/module_sync.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ds {

class TComp;
struct TGenerationRunState;

// Fills the run's module list and pending files; one per run.
class TEventModuleRuns final {
public:
    explicit TEventModuleRuns(TGenerationRunState& state) : m_state(state) {}
    TEventModuleRuns(const TEventModuleRuns&) = delete;
    TEventModuleRuns& operator=(const TEventModuleRuns&) = delete;

    // Each event module, from last to first, into the pending files.
    void GenerateEventModules();

private:
    void GenerateEventModule(std::size_t index);
    void DefineHandlerSymbols(TComp& comp, const std::string& module,
                              std::vector<std::string>& handlers);
    void CollectStubs(TComp& comp, const std::string& module, std::vector<THandlerStub>& stubs);

    TGenerationRunState& m_state;
};

} // namespace ds
