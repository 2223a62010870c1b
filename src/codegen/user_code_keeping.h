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

    // An error entry for each enabled user module whose settings are in error.
    void ReportUserModuleErrors();
    // The template's user modules registered and the pre-generated ones merged.
    void HandleUserModules();
    // In smart update, the main module's new text merged with the user's existing one.
    void MergeMainModule();
    // The main module's header and code entered as pending files.
    void WriteMainModuleFiles();
    // In smart update, the renamed identifiers followed into the modules this run does not
    // regenerate; their new texts are pending until a clean run commits them.
    void UpdateUntouchedModules();

private:
    void UpdateUntouchedEventModule(const TModuleSyncInput& input, const std::string& name);

    TGenerationRunState& m_state;
};

} // namespace ds
