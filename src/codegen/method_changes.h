#pragma once
// The merge of generator changes into a bean module the user has edited: the changes found
// between the last and the new generated text are placed in whole methods by the method
// positions the templates recorded, then applied to the user's file by searching for the
// method texts, so that the user's own edits elsewhere survive regeneration.

#include "codegen/cmp_txt_files.h"

#include "foundation/sectioned_text.h"
#include "template/macro_records.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

struct TCompilerDesc;

// Method name with its position, as a component keeps them for one generation.
using TMethodPositions = std::vector<std::pair<std::string, TMethodPos>>;

// The lines of the module's begin and end in the text, by the compiler description's patterns
// for the file kind (0 header, 1 code; other kinds and no description have none). first is 0
// and last the text's last line when no pattern matches.
void FindModuleBounds(std::string_view moduleName, int fileKind, const TLines& text,
                      const TCompilerDesc* compiler, int& first, int& last);

// Places each change inside the module as a whole method added or removed, or as the
// replacement of the text of the method that contains it. False when a change of the module
// cannot be placed; the changes not reached keep State 0. Stored LineEnd values beyond their
// text are lowered to its line count. Throws "Unknown change type" for a kind above 2.
[[nodiscard]] bool MapChangesToMethods(std::string_view moduleName, int fileKind,
                                       std::vector<TFileChange>& changes, const TLines& newText,
                                       const TLines& oldText, TMethodPositions& current,
                                       TMethodPositions& previous, const TCompilerDesc* compiler);

// Applies the placed changes to the user's text (first and last: FindModuleBounds on it),
// from the last change to the first. 0 nothing applied, 1 applied, 2 a change could not be
// applied (the changes before it stay applied to userText). Throws "Internal error in
// ChTypeEx" for a State above 3.
[[nodiscard]] int ApplyChanges(const TLines& newText, TLines& userText, int first,
                               const std::vector<TFileChange>& changes, int last);

// First index at which the whole block stands in the text; -1 when it does not, or the block
// is empty.
[[nodiscard]] int FindLineBlock(const TLines& block, const TLines& text);

} // namespace ds
