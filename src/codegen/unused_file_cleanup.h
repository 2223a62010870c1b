#pragma once
// The files of the previous generation that a clean run no longer produces: offered in the
// "Unused files" question and deleted as the user checks them; then the project's generated
// modules are listed, the documents no longer generated leave it and its code is up to date.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TGenerationRunState;

// Deletes files of the run's old file set; one per run.
class TUnusedFileCleanup final {
public:
    explicit TUnusedFileCleanup(TGenerationRunState& state) : m_state(state) {}
    TUnusedFileCleanup(const TUnusedFileCleanup&) = delete;
    TUnusedFileCleanup& operator=(const TUnusedFileCleanup&) = delete;

    // After a clean run in the same project folder, the old files no longer generated are
    // deleted as the user checks them; then the code is up to date.
    void DeleteUnusedFiles();

private:
    [[nodiscard]] std::vector<std::string> UnusedCandidates();
    [[nodiscard]] bool IsBeanName(std::string_view name) const;
    void DeleteStaleDocuments();

    TGenerationRunState& m_state;
};

} // namespace ds
