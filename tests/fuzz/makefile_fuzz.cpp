// A makefile from arbitrary bytes, and macro references expanded over the macros it defines:
// the reader must take it or name a line, never run on (a self-referencing macro, includes
// without end) or read outside its lines.

#include "shell/makefile.h"

#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TMakefileError error;
    // No folder: an include line names no file that could be read.
    const auto entries =
        ParseMakefile(SplitLines(bytes), "/nonexistent folder of the fuzzer", error);
    if (!entries) {
        if (error.line < 0) {
            std::abort();
        }
        return 0;
    }
    TMacroTable table;
    for (const TTarget& entry : *entries) {
        if (entry.IsMacro()) {
            (void)table.Define(entry.name, entry.dependencies[1]);
        }
    }
    for (const TTarget& entry : *entries) {
        for (const std::string& action : entry.actions.value_or(std::vector<std::string>{})) {
            (void)ExpandMakeMacros(table, action, "a.c", "a");
        }
    }
    return 0;
}
