#pragma once
// The main template of a generation run: "Drivers\Main.src" expanded into the main module's
// header and code and the run's shared sections, and its %FILE results entered as pending files.

namespace ds {

struct TGenerationRunState;

// Fills the run's main-module lists and pending files; one per run.
class TMainTemplateRun final {
public:
    explicit TMainTemplateRun(TGenerationRunState& state) : m_state(state) {}
    TMainTemplateRun(const TMainTemplateRun&) = delete;
    TMainTemplateRun& operator=(const TMainTemplateRun&) = delete;

    // Expands "Drivers\Main.src" into the main module and the run's sections.
    void ExpandMainTemplate();
    // The %FILE results of the main template become pending files; its user modules stay.
    void TakeMainExtraFiles();

private:
    TGenerationRunState& m_state;
};

} // namespace ds
