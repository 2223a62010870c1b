#pragma once
// The checks of a generation run's pending files before anything is committed: a module named
// like the main module, and two destinations that differ only in letter case, are errors.

namespace ds {

struct TGenerationRunState;

// Reads the run's pending files and enters its errors; one per run.
class TPendingFileChecks final {
public:
    explicit TPendingFileChecks(TGenerationRunState& state) : m_state(state) {}
    TPendingFileChecks(const TPendingFileChecks&) = delete;
    TPendingFileChecks& operator=(const TPendingFileChecks&) = delete;

    // An error entry for each pending file named like the main module, and for each one whose
    // destination differs from an earlier one's only in letter case.
    void CheckDuplicates();

private:
    TGenerationRunState& m_state;
};

} // namespace ds
