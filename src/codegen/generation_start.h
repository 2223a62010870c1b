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

    // The previous generation's file set and folders, taken before anything changes.
    void TakeOldFileSet();
    // Enters the run: the project generating and re-checked, the macro processor set up, the
    // busy state, a dead run's temporaries swept and the renames of smart update collected.
    void Start();

private:
    void CollectRenames();
    void AddRenames(TBean& bean);

    TGenerationRunState& m_state;
};

} // namespace ds
