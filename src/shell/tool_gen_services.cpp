/*
 * Finds the folder of a configured tool's program: the description is looked up by name, its
 * executable text goes through ExpandToolMacros, and the part up to the last slash is returned. An
 * unknown tool, a failed or unanswered macro, or a program without a folder gives an empty text.
 */
#include "shell/tool_gen_services.h"

#include "shell/external_tools.h"
#include "shell/tool_macros.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace ds {

std::string TToolCpuGenServices::ToolProgramDir(std::string_view toolName, TKS_Sts&) const {
    const TToolList list = LoadToolDescriptions();
    const TToolEntry* const tool = FindToolByName(list.tools, toolName);
    if (tool == nullptr) {
        return {};
    }
    // Values not set here stay empty, so "$DIRPRJ" expands to nothing instead of failing. The
    // added "/" keeps the rule that folders carry their trailing separator.
    TToolMacroValues values;
    values.userRoot = DataFiles().UserRoot() + "/";
    values.installRoot = InstallRoot() + "/";
    values.comSpec = GetEnv("ComSpec").value_or("");
    TNullToolQuestions unasked;
    std::optional<std::string> program;
    try {
        program = ExpandToolMacros(tool->executable, values, unasked);
    } catch (const std::runtime_error&) {
        return {};
    }
    if (!program) {
        return {};
    }
    const std::size_t slash = program->find_last_of("/\\");
    if (slash == std::string::npos) {
        return {};
    }
    std::string dir = program->substr(0, slash + 1);
    // A program named relative to the installation, as the runner starts it.
    if (dir.front() != '/' && dir.front() != '\\') {
        dir = values.installRoot + dir;
    }
    return dir;
}

ICpuGenServices& ProgramCpuGenServices() {
    static TToolCpuGenServices services;
    return services;
}

} // namespace ds
