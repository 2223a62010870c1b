#pragma once
// Helpers shared by the standard project's source files: the stored names of its modules and
// the extensions of their kinds.

#include "project/bean_lists.h"
#include "project/program.h"

#include "items/insp_item.h"
#include "template/compiler_desc.h"

#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"

#include <string>
#include <string_view>

namespace ds {

inline constexpr std::string_view CrLf = "\r\n";

[[nodiscard]] inline bool IsAbsoluteName(std::string_view name) {
    return (!name.empty() && IsPathSeparator(name.front())) || (name.size() > 1 && name[1] == ':');
}

[[nodiscard]] inline std::string ModuleExt(const TKS_Sts& sts, TModuleKind kind) {
    return sts.Compiler != nullptr ? sts.Compiler->Ext(kind) : std::string();
}

inline void SetDirectoryText(TUserProgram& module, std::string_view text) {
    if (TInspItem* item = module.Items().FindBySymbol("ProgDir")) {
        item->setText(text);
    }
}

} // namespace ds
