#pragma once
// The generation driver: "Generate Code" expands every template of a checked project into
// temporary files, refuses clashing names, and only after a run without a single error entry
// replaces the destination files that really changed, keeps the backups of smart generation,
// and records what it generated. The model's start-up registers one for the program.

#include "project/i_generation_driver.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IClock;
class TGenerationWinPresenter;

class TGenerationDriver final : public IGenerationDriver {
public:
    // The clock dates the signal list; it must outlive the driver.
    explicit TGenerationDriver(const IClock& clock) : m_clock(clock) {}
    ~TGenerationDriver() override;
    TGenerationDriver(const TGenerationDriver&) = delete;
    TGenerationDriver& operator=(const TGenerationDriver&) = delete;

    [[nodiscard]] bool prepareGeneration(TProject& project) override;
    // One run; the project's sinks hear "generated" on every way out. An internal error
    // ("invalid ACHR", "Internal error in CTF", ...) passes to the caller after the clean-up.
    void generateCode(TProject& project) override;
    void undoGeneration(TProject& project) override;
    void recheckGeneratedState(TProject& project) override;
    [[nodiscard]] std::vector<std::string> getGeneratedFiles(const TProject& project,
                                                             unsigned flags) override;
    [[nodiscard]] bool GeneratedFilesChanged(std::string_view entry) override;
    [[nodiscard]] bool RunTemplate(TProject& project, std::string_view templateName,
                                   std::vector<std::string>& output,
                                   std::vector<std::string>* headerOutput) override;

    // The "DIFF" command of the "Modified Files" question: the destination of the entry of the
    // last run's pending-file list beside its new text, in a modal compare.
    void GenerationFilesDiff(const TProject& project, int index) const;
    // The Code Generation window that shows the run's progress; nullptr: none. Not owned.
    void SetProgress(TGenerationWinPresenter* progress) { m_progress = progress; }
    // Called after each destination the commit replaced, with its name. Tests break a commit
    // off here to show that every destination is then either old or new, never partial.
    void SetCommitHook(std::function<void(std::string_view)> hook) {
        m_commitHook = std::move(hook);
    }
    // The last run's pending-file list ("T=D" with its kind).
    [[nodiscard]] const std::vector<std::pair<std::string, int>>& GenerationFiles() const {
        return m_generationFiles;
    }

private:
    friend class TGenerationRunner;
    friend struct TGenerationRunState;

    const IClock& m_clock;
    TGenerationWinPresenter* m_progress = nullptr;
    std::function<void(std::string_view)> m_commitHook;
    std::vector<std::pair<std::string, int>> m_generationFiles;
};

} // namespace ds
