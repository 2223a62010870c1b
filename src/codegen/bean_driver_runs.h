#pragma once
// The driver template runs of a generation: every bean in dependency order and then the CPU
// bean, each run (or replayed from its last run) through the bean's own driver generation into
// the run's pending files, sections and event-module and ISR lists.

#include <string>
#include <string_view>

namespace ds {

struct TGenerationRunState;

// Fills the run's lists from the beans' driver runs; one per run.
class TBeanDriverRuns final {
public:
    explicit TBeanDriverRuns(TGenerationRunState& state) : m_state(state) {}
    TBeanDriverRuns(const TBeanDriverRuns&) = delete;
    TBeanDriverRuns& operator=(const TBeanDriverRuns&) = delete;

    // Every bean in dependency order; stops after the current bean when cancelled.
    void GenerateBeans();
    // The CPU bean, with the lists of the shared event handlers; a CPU with errors reports
    // and is skipped.
    void GenerateCpuModule();

private:
    void DefineSharedHandlerLists();
    [[nodiscard]] std::string DeviceOfHandler(std::string_view handler) const;

    TGenerationRunState& m_state;
};

} // namespace ds
