#pragma once
// The synchronisation of a user's module with a new generation, as the merge of pre-generated
// user modules needs it: include lines, renamed identifiers and embedded code blocks. The event
// module routines implement it for one run, bound to the run's module lists.

#include "foundation/sectioned_text.h"
#include "template/macro_records.h"

#include <string_view>

namespace ds {

class IModuleSynchronizer {
public:
    virtual ~IModuleSynchronizer();
    // Brings the include lines of existing in line with generated (modules of this run kept or
    // added, vanished ones of the last generation removed). codeFlag chooses the module-start
    // patterns of code modules.
    virtual void MergeIncludeLines(TLines& existing, const TLines& generated,
                                   std::string_view moduleName, bool codeFlag) = 0;
    // Renames the identifiers renamed in the project since the last generation; true when the
    // text changed.
    virtual bool RenameModuleIdentifiers(bool header, TLines& lines, std::string_view fileName) = 0;
    // Puts the blocks (emitted at their lines of generated) into existing. Bit 0: existing
    // changed; bit 1: an anchor was missing; 2 alone when there was nothing to do.
    virtual int UpdateEmbeddedCode(std::string_view moduleFile, TLines& existing,
                                   const TLines& generated, const TEmbedList& blocks) = 0;
};

} // namespace ds
