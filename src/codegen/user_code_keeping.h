#pragma once
// The user's code through a generation run: the user modules' errors and pre-generated
// modules, the main module merged with the user's edits, and the modules this run does not
// regenerate following the identifiers renamed in the project.

#include "codegen/module_sync.h"

#include <string>

namespace ds {

struct TGenerationRunState;

// Fills the run's pending files and untouched-module updates; one per run.
class TUserCodeKeeping final {
public:
    explicit TUserCodeKeeping(TGenerationRunState& state) : m_state(state) {}
    TUserCodeKeeping(const TUserCodeKeeping&) = delete;
    TUserCodeKeeping& operator=(const TUserCodeKeeping&) = delete;

    void ReportUserModuleErrors();
    void HandleUserModules();
    void MergeMainModule();
    void WriteMainModuleFiles();
    void UpdateUntouchedModules();

private:
    void UpdateUntouchedEventModule(const TModuleSyncInput& input, const std::string& name);

    TGenerationRunState& m_state;
};

} // namespace ds
