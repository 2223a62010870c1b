#pragma once
// The property items a compiler description gives the CPU bean: read from the description's
// "Properties" and "Links" sections once the compiler is chosen.

#include "foundation/sectioned_text.h"
#include "template/compiler_desc.h"

#include <memory>
#include <string_view>

namespace ds {

class TInspList;
struct TKS_Sts;

// Loads the items of the compiler named compilerName from the lines of its file (fileName names
// it in messages). Gives nullptr when the list holds no description of that name; throws "Error
// in compiler description Format" (naming file and line) when the file's first section is
// neither the name nor "Compiler=" and the name. The caller (the bean, or the status record
// without one) owns the list.
[[nodiscard]] std::unique_ptr<TInspList>
LoadCompilerDescription(const TCompilerDescriptions& descriptions, std::string_view compilerName,
                        std::string_view fileName, const TLines& lines, TKS_Sts* status);

// Makes the boolean item "C_KSCompilerSupport" visible and true, and drops its enable link when
// that link is the item "_KS_False".
void ShowCompilerSupportItem(TInspList& items);

} // namespace ds
