#pragma once
// File services of code generation: putting a generated file in place so that the user can
// edit it, and the name of the makefile the last generation left for the build commands.

#include "foundation/i_error_report.h"

#include <string>
#include <string_view>

namespace ds {

struct TKS_Sts;

// The kind flags of code generation's own error entries (0x801).
inline constexpr TMessageFlags GenerationError = mfGeneration | mfError;

// A stored name (any separators and letter case) names an existing file; false for "".
[[nodiscard]] bool StoredFileExists(std::string_view name);

// The copy holds the file's bytes and date: what copying the file (CopyFileTo) would make of
// it. False when either is missing or cannot be read. Stored names.
[[nodiscard]] bool IsCopyOf(std::string_view copy, std::string_view file);

// Moves the file (MoveFileWithRetry, stored names) and gives the destination back its owner's
// write permission, which a write-protected file it replaced would have kept. Returns the
// move's result.
bool MoveFileWritable(std::string_view source, std::string_view destination);

// Puts a generated file in place: MoveFileWritable, which writes the destination whole before
// the old one goes. A destination left unwritten is the record's error entry "Error during
// writing into file: "D"" (group "Code Generator"), so that the run does not count as clean.
// Returns the move's result.
bool MoveIntoPlace(TKS_Sts& sts, std::string_view temp, std::string_view destination);

// The makefile of the last generation: the compiled-files directory + project name + the
// compiler's makefile extension, else ".mak", else "makefile", whichever exists first. Empty
// without a target CPU, before the first generation, when the compiler's extension is "---"
// (it makes no makefile) or when none of the files exists.
[[nodiscard]] std::string GetMakefileName(const TKS_Sts& sts);

} // namespace ds
