#pragma once
// File services of code generation: putting a generated file in place so that the user can
// edit it, and the name of the makefile the last generation left for the build commands.

#include <string>
#include <string_view>

namespace ds {

struct TKS_Sts;

// Moves the file (MoveFileWithRetry, stored names) and gives the destination back its owner's
// write permission, which a write-protected file it replaced would have kept. Returns the
// move's result.
bool MoveFileWritable(std::string_view source, std::string_view destination);

// The makefile of the last generation: the compiled-files directory + project name + the
// compiler's makefile extension, else ".mak", else "makefile", whichever exists first. Empty
// without a target CPU, before the first generation, when the compiler's extension is "---"
// (it makes no makefile) or when none of the files exists.
[[nodiscard]] std::string GetMakefileName(const TKS_Sts& sts);

} // namespace ds
