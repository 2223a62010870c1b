#pragma once
// The start of a generation run: the previous generation's file set and folders taken before
// anything changes, the project re-checked, the run's state entered and what smart update
// renames in the user's modules collected.

namespace ds {

class TBean;
struct TGenerationRunState;

// Reads and fills the run's state; owned by the generation runner for one stage.
class TGenerationStart final {
public:
    explicit TGenerationStart(TGenerationRunState& state) : m_state(state) {}
    TGenerationStart(const TGenerationStart&) = delete;
    TGenerationStart& operator=(const TGenerationStart&) = delete;

    void TakeOldFileSet();
    void Start();

private:
    void CollectRenames();
    void AddRenames(TBean& bean);

    TGenerationRunState& m_state;
};

} // namespace ds
