#include "shell/internal_make.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"

#include <stdexcept>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view InternalMakeGroup = "Internal make";
// The program that stands in for the system's own make.
constexpr std::string_view MakeProgram = "make";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void SkipBlanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
}

std::string ReadMakefileName(std::string_view text, std::size_t& at) {
    if (at < text.size() && text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        if (close == std::string_view::npos) {
            throw std::runtime_error("The makefile name has no closing double quote");
        }
        std::string name(text.substr(at + 1, close - at - 1));
        at = close + 1;
        return name;
    }
    const std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) {
        ++at;
    }
    return std::string(text.substr(start, at - start));
}

// The option after the makefile; at stays when there is none.
void ReadOption(std::string_view text, std::size_t& at, TMakeCommand& command) {
    if (at >= text.size() || text[at] != '-') {
        return;
    }
    if (at + 1 >= text.size() || AsciiUpper(text[at + 1]) != 'A') {
        throw std::runtime_error("Uknown option");
    }
    const char after = at + 2 < text.size() ? text[at + 2] : ' ';
    if (after == '-') {
        command.autoDepend = false;
    } else if (after == '+' || IsBlank(after)) {
        command.autoDepend = true;
    } else {
        throw std::runtime_error("Error in option, invalid syntax");
    }
    at += (after == '-' || after == '+') ? 3 : 2;
}

std::string InFolder(std::string_view workDir, const std::string& makefile) {
    if (makefile.empty() || makefile.front() == '/' || workDir.empty()) {
        return makefile;
    }
    return JoinPath(workDir, makefile);
}

} // namespace

std::string MakeCommandLine(std::string_view makefile, bool autodependency,
                            std::string_view target) {
    return "\"" + std::string(makefile) + "\" -A" + (autodependency ? "+" : "-") + " " +
           std::string(target);
}

TMakeCommand ParseMakeCommand(std::string_view commandLine) {
    TMakeCommand command;
    std::size_t at = 0;
    SkipBlanks(commandLine, at);
    command.makefile = ReadMakefileName(commandLine, at);
    if (command.makefile.empty()) {
        throw std::runtime_error("No makefile named");
    }
    SkipBlanks(commandLine, at);
    ReadOption(commandLine, at, command);
    SkipBlanks(commandLine, at);
    std::string_view target = commandLine.substr(at);
    while (!target.empty() && IsBlank(target.back())) {
        target.remove_suffix(1);
    }
    command.target = std::string(target);
    return command;
}

bool RunInternalMake(std::string_view toolName, std::string_view commandLine,
                     std::string_view workDir, IErrorReport& report) {
    const std::string group = toolName.empty()
                                  ? std::string(InternalMakeGroup)
                                  : std::string(toolName) + " - " + std::string(InternalMakeGroup);
    report.DeleteMessages(mfTool, "");
    const auto error = [&](const std::string& text) {
        report.AddGroupMessage(mfError | mfTool, group, text);
        return false;
    };
    TMakeCommand command;
    try {
        command = ParseMakeCommand(commandLine);
    } catch (const std::runtime_error& e) {
        return error(e.what());
    }
    const std::string makefile = InFolder(workDir, command.makefile);
    if (!FileExists(makefile)) {
        return error("Makefile not found: \"" + command.makefile + "\"");
    }
    // GNU make checks the dependencies its makefile names itself; the autodependency option of
    // the command line has nothing to switch there.
    std::vector<std::string> arguments = {std::string(MakeProgram), "-f", makefile};
    if (!command.target.empty()) {
        arguments.push_back(command.target);
    }
    int exitCode = 0;
    try {
        exitCode = RunProcess(arguments, workDir, [&](std::string_view line) {
                       report.AddGroupMessage(mfMessage | mfTool, group, line);
                   }).exitCode;
    } catch (const std::runtime_error& e) {
        return error(e.what());
    }
    if (exitCode != 0) {
        const std::string target = command.target.empty() ? "implicit" : command.target;
        return error("Error while making target " + target + ": " + std::string(MakeProgram) +
                     " ended with exit code " + std::to_string(exitCode));
    }
    return true;
}

} // namespace ds
