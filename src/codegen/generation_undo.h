#pragma once
// The ".undo" copies of generation: a replaced generated file keeps its previous content as
// its name + ".undo" while GenerateUndo is on, and undoing the last generation puts every copy
// back in place.

#include <string_view>

namespace ds {

class TComp;
class TProject;
struct TKS_Sts;

inline constexpr std::string_view UndoSuffix = ".undo";

// Before a destination is written: deletes destination + ".undo" (so that a copy always
// belongs to the last generation) and, with the record's GenerateUndo (UndoCodeGeneration),
// copies previous (when it exists) to it. previous may be the destination itself.
void KeepUndoCopy(const TKS_Sts& sts, std::string_view destination, std::string_view previous);

// When file + ".undo" exists, it replaces the file (MoveFileWithRetry, which writes the file
// whole before the copy goes, so a failed move loses neither). True when the file was restored.
bool RestoreFromUndo(std::string_view file);

// RestoreFromUndo for the component's header, code and assembler module of the last
// generation.
void RestoreBeanModules(const TComp& comp);

// Puts back every ".undo" copy of the last generation and reloads the generation information.
// Nothing without a CPU bean from a generation; after a failed generation only the reload;
// nothing without a target compiler or without the generation information's own ".undo" copy,
// which only a successful generation with GenerateUndo leaves. A second undo finds no copies.
void UndoGeneration(TProject& project);

} // namespace ds
