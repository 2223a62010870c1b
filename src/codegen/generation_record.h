#pragma once
// What a finished generation run records: its outcome, the renamed modules in the editor, the
// generation lists and the beans' generated marks, and the generation information file.

namespace ds {

struct TGenerationRunState;

// Reads the run's lists into the project and its status record; one per run.
class TGenerationRecord final {
public:
    explicit TGenerationRecord(TGenerationRunState& state) : m_state(state) {}
    TGenerationRecord(const TGenerationRecord&) = delete;
    TGenerationRecord& operator=(const TGenerationRecord&) = delete;

    // The outcome, the generation lists, the beans' generated marks and the generation
    // information file.
    void RecordFinalState();

private:
    TGenerationRunState& m_state;
};

} // namespace ds
