#pragma once
// The ".undo" copies of generation: a replaced generated file keeps its previous content as
// its name + ".undo" while GenerateUndo is on, and undoing the last generation puts every copy
// back in place.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TGenerationCommit;
class TProject;
struct TKS_Sts;

inline constexpr std::string_view UndoSuffix = ".undo";

// Before a destination is written, so that a copy always belongs to the last generation: with
// the record's GenerateUndo (UndoCodeGeneration), destination + ".undo" becomes a copy of
// previous (KeepCopyWithRetry, which replaces an older copy only once the new one is whole);
// without it, or when previous does not exist, the older copy is deleted. previous may be the
// destination itself. False when the copy could not be made: the destination must then not be
// replaced; the copy is reported (ReportUnwritten), which stops the live commit. Nothing is done
// once the live commit stopped, since nothing is replaced after that.
[[nodiscard]] bool KeepUndoCopy(TKS_Sts& sts, std::string_view destination,
                                std::string_view previous);

// KeepUndoCopy for a destination the generation leaves as it is (previous is the destination).
// Within the live commit the copy waits for KeepUnchangedUndoCopies: a generation that changes
// no file keeps the copies of the last one that did, so that undo still takes that change back.
[[nodiscard]] bool KeepUndoCopyOfUnchanged(TKS_Sts& sts, std::string_view destination);
// Before the live commit replaces its first file: when it changes some file, the copies
// KeepUndoCopyOfUnchanged deferred are made, since the copies must then all belong to this
// generation; otherwise they are dropped and the older copies stay.
void KeepUnchangedUndoCopies(TKS_Sts& sts, TGenerationCommit& commit);

// When file + ".undo" exists, it replaces the file (MoveFileWithRetry, which writes the file
// whole before the copy goes, so a failed move loses neither). True when the file was restored.
bool RestoreFromUndo(std::string_view file);

// The generation information file of the last generation (its stored name) when its ".undo"
// copy exists, which only a successful generation with GenerateUndo leaves; nothing without a
// target compiler or without that copy.
[[nodiscard]] std::optional<std::string> GenerationInfoUndoBase(const TKS_Sts& sts);

// Puts back every ".undo" copy of the last generation, and the last generation's backup package
// (generation_backup.h), and reloads the generation information. A file changed since the
// generation (dated after the generation information it wrote) is not put back; such files are
// named in one warning after the undo. Recorded extra files outside the project folder are left.
// Nothing without a CPU bean from a generation; after a failed generation only the reload;
// nothing without a target compiler or without the generation information's own ".undo" copy,
// which only a successful generation with GenerateUndo leaves. A second undo finds no copies.
void UndoGeneration(TProject& project);

} // namespace ds
