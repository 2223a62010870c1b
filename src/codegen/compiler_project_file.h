#pragma once
// The target compiler's own project file beside the project: generation writes the source files
// it produced into it, merging them into the user's file when the compiler description asks for
// that, so an IDE project of the compiler stays usable after every generation.

#include "foundation/sectioned_text.h"

#include <string>
#include <string_view>

namespace ds {

struct TCompilerDesc;
struct TKS_Sts;

// The existing file's lines with the generated ones merged in by the description's patterns:
// without a section pattern the lines naming source files are replaced where the first of them
// stood; with one, the block of the sections generation owns (ProjectUpdateSectionName, empty:
// all) is replaced by the generated owned sections. renamedFrom, when not empty, is the last
// generation's project name: lines naming the project by it get the current name.
[[nodiscard]] TLines MergeCompilerProjectLines(const TCompilerDesc& compiler, TLines existing,
                                               const TLines& generated,
                                               std::string_view renamedFrom,
                                               std::string_view projectName);

// Writes project folder + project name + "." + the compiler's Project extension from the
// generated lines and remembers it as the record's compiler project file (ExternalProjectFile,
// ExternalProjectAge; none and -1 when the file was deleted). Nothing without a compiler or its
// Project extension. An existing file to merge into that cannot be read throws (its message
// names the file) and nothing is written.
void WriteCompilerProjectFile(TKS_Sts& sts, const TLines& generated);

} // namespace ds
