#pragma once
// The KSSL description of a CPU family: its modules with their methods, hints and parameter
// counts, as the project tree's KSSL folder lists them.

#include "foundation/sectioned_text.h"

#include <string>
#include <vector>

namespace ds {

// A KSSL method and module as the target CPU's description lists them.
struct TKsslMethod {
    std::string name;
    std::string hint;
    int paramCount = 0;
};
struct TKsslModule {
    std::string text; // "CallAs" when given, else the module name
    std::string hint;
    bool ksslModule = true;
    std::vector<TKsslMethod> methods;
};
struct TKsslDescription {
    std::vector<TKsslModule> modules;
    // The "Module" fields of a trailing "Modules" section.
    std::vector<std::string> moduleList;
    bool hasModuleList = false;
};
// Reads a KSSL description. Each module and method list stops at 4096 entries.
[[nodiscard]] TKsslDescription ReadKsslDescription(const TLines& lines);

} // namespace ds
