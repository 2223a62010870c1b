#pragma once
// The shared modules of a generation run: each template that the run's templates named in the
// packed list "SharedModules" expanded into a module of its own in the code folder.

#include <string>

namespace ds {

struct TGenerationRunState;

// Fills the run's module lists and pending files; one per run.
class TSharedModuleRuns final {
public:
    explicit TSharedModuleRuns(TGenerationRunState& state) : m_state(state) {}
    TSharedModuleRuns(const TSharedModuleRuns&) = delete;
    TSharedModuleRuns& operator=(const TSharedModuleRuns&) = delete;

    // One module per item of the project-wide symbol "SharedModules".
    void GenerateSharedModules();

private:
    void GenerateSharedModule(const std::string& item);

    TGenerationRunState& m_state;
};

} // namespace ds
