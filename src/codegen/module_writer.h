#pragma once
// The commit of a clean generation run: the comment, linker and make files, then every pending
// file through the smart review or the user-module policy, each ".undo" copy made before the
// first module is replaced, the reviewed files as the user checked them, and the run's backups.

#include "codegen/generation_run.h"

#include "foundation/sectioned_text.h"
#include "template/compiler_desc.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
struct TGenerationRunState;

// Replaces the destinations the run's pending files name; one per run.
class TModuleWriter final {
public:
    explicit TModuleWriter(TGenerationRunState& state) : m_state(state) {}
    TModuleWriter(const TModuleWriter&) = delete;
    TModuleWriter& operator=(const TModuleWriter&) = delete;

    // The stamp lines sorted, the backup started, the comment file written and the linker file
    // and makefile entered, each with its ".undo" copy.
    void PrepareCommit();
    // Every pending file decided; the ones not left for review are replaced.
    void Commit();
    // The files left for review, replaced as the user checks them in "Modified Files".
    void WriteReviewedFiles();
    // Temporaries released, untouched modules committed, the backup rotated and the folders
    // recorded as the last generation's.
    void AfterCommit();

private:
    void WriteSideFile(const TLines& lines, TModuleKind kind, std::string_view prefix,
                       bool& generated);
    // The first of the enabled beans in walk order with the device name.
    [[nodiscard]] static TComp* FindBean(const std::vector<TComp*>& active,
                                         std::string_view deviceName);
    bool MoveIntoPlace(const TPendingEntry& entry);
    void ConfirmUnchangedEntries();

    TGenerationRunState& m_state;
};

} // namespace ds
