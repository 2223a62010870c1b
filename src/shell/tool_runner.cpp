#include "shell/tool_runner.h"

#include "shell/external_tools.h"

#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/sectioned_text.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view InternalMakeGroup = "Internal make";
// How long a stopped tool has to end after SIGTERM before it is killed.
constexpr std::int64_t StopGraceMs = 2000;

// The program of a command line: up to the first blank, or between double quotes; rest is what
// follows after one separating character. Never cut: a cut line would run another command.
void SplitCommandLine(std::string_view line, std::string& program, std::string& rest) {
    std::size_t end = 0;
    if (line.starts_with('"')) {
        const std::size_t close = line.find('"', 1);
        program = std::string(
            line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        end = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        end = std::min(line.find(' '), line.size());
        program = std::string(line.substr(0, end));
    }
    rest = end + 1 <= line.size() ? std::string(line.substr(std::min(end + 1, line.size())))
                                  : std::string();
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? std::string_view()
                                                       : path.substr(0, slash));
}

// The file of a standard handle: the configured one (relative to the working folder), else a new
// empty one in the run's own folder.
std::string RedirectionFile(const std::string& configured, std::string_view workDir,
                            const std::string& folder, std::string_view prefix) {
    if (configured.empty()) {
        return MakeUniqueFile(folder, prefix);
    }
    return configured.starts_with('/') ? configured : JoinPath(workDir, configured);
}

// Directory, name without extension, extension and whole path of one name.
struct TNameParts {
    std::string dir, name, ext, path;
};

TNameParts PartsOf(std::string_view path) {
    TNameParts parts;
    parts.path = std::string(path);
    const std::size_t slash = path.find_last_of("/\\:");
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.dir = std::string(path.substr(0, nameStart));
    const std::string_view file = path.substr(nameStart);
    const std::size_t dot = file.rfind('.');
    parts.name = std::string(file.substr(0, dot));
    parts.ext = dot == std::string_view::npos ? std::string() : std::string(file.substr(dot + 1));
    return parts;
}

// The item of a ";" list; empty when missing.
std::string ListItem(std::string_view list, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = list.find(';', start);
        if (start == std::string_view::npos) {
            return {};
        }
        ++start;
    }
    return std::string(list.substr(start, list.find(';', start) - start));
}

std::string PartMacro(std::string_view kind, const TNameParts& parts) {
    if (kind == "DIR") {
        return parts.dir;
    }
    if (kind == "NAM") {
        return parts.name;
    }
    return kind == "EXT" ? parts.ext : parts.path;
}

} // namespace

std::string ReplaceProcessMacros(std::string_view text, const TToolEntry& tool,
                                 const TProcessStart& start) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t dollar = text.find('$', at);
        if (dollar == std::string_view::npos || dollar + 7 > text.size()) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, dollar - at);
        const std::string_view macro = text.substr(dollar + 1, 6);
        const std::string_view kind = macro.substr(3);
        const bool part = kind == "DIR" || kind == "NAM" || kind == "EXT" || kind == "PTH";
        std::optional<std::string> value;
        if (macro == "REDDIR") {
            value = start.workDir.empty() ? std::string() : start.workDir + "/";
        } else if (macro == "REDINP") {
            value = start.inputFile;
        } else if (macro == "REDOUT") {
            value = start.outputFile;
        } else if (macro == "REDERR") {
            value = start.errorFile;
        } else if (part && macro.starts_with("IN") && macro[2] >= '0' && macro[2] <= '9') {
            const std::string item = ListItem(tool.inp, static_cast<std::size_t>(macro[2] - '0'));
            value = PartMacro(kind, PartsOf(item));
        } else if (part && macro.starts_with("OUT")) {
            value = PartMacro(kind, PartsOf(tool.out));
        } else if (part && macro.starts_with("PRJ")) {
            value = PartMacro(kind, PartsOf(start.workDir));
        }
        if (!value) {
            out += '$';
            at = dollar + 1;
            continue;
        }
        out += *value;
        at = dollar + 7;
    }
    return out;
}

int TToolRunner::WaitFor(TChildProcess& child) {
    while (!child.Poll()) {
        if (onWait) {
            onWait();
        }
        if (m_stop) {
            return child.Stop(CurrentClock(), StopGraceMs);
        }
        CurrentClock().SleepMs(1);
    }
    return *child.Poll();
}

TToolRunContext ConfiguredToolContext() {
    TToolRunContext context;
    context.tools = LoadToolDescriptions().tools;
    context.enabledToolMasks = Environment().EnabledTools;
    context.installRoot = InstallRoot();
    context.comSpec = GetEnv("ComSpec").value_or("");
    return context;
}

std::string ToolRunGroup(const TToolEntry& tool) {
    return "External tool: " + tool.name + " [" + tool.executable + "]";
}

bool TToolRunner::Allowed(std::string_view commandLine) const {
    if (!m_context.enabledToolMasks || m_context.enabledToolMasks->empty()) {
        return true;
    }
    const std::vector<std::string>& masks = *m_context.enabledToolMasks;
    for (auto mask = masks.rbegin(); mask != masks.rend(); ++mask) {
        TLineCaptures captures;
        if (MatchLinePattern(commandLine, *mask, captures)) {
            return true;
        }
    }
    return false;
}

const TToolEntry* TToolRunner::ToolOfProgram(std::string_view program) const {
    const std::string name = FileNameOf(program);
    const std::string folder = FolderOf(program);
    for (const TToolEntry& tool : m_context.tools) {
        // A path made of macros cannot be compared before the run.
        if (tool.executable.find('$') != std::string::npos) {
            continue;
        }
        if (!SameText(FileNameOf(tool.executable), name)) {
            continue;
        }
        const std::string toolFolder = FolderOf(tool.executable);
        if (!folder.empty() && !toolFolder.empty() && !SameText(folder, toolFolder)) {
            continue;
        }
        return &tool;
    }
    return nullptr;
}

void TToolRunner::HandOver(int severity, std::string_view file, std::string_view text,
                           const TToolMessageMatch* position) {
    if (m_state.ToolCollect == 0) {
        return;
    }
    m_state.ToolSeverity = static_cast<std::uint8_t>(severity);
    m_state.ToolFile = std::string(file);
    m_state.ToolMessage = std::string(text);
    m_state.ToolLine = position != nullptr ? position->firstLine : 0;
    m_state.ToolColumn = position != nullptr ? position->firstColumn : 0;
    m_report.ReportToolMessage(m_state);
}

bool TToolRunner::ParseOutput(const std::vector<std::string>& lines, const TToolEntry& tool) {
    const std::string* patterns[] = {&tool.msgHin, &tool.msgWar, &tool.msgErr, &tool.msgFat};
    for (const std::string& line : lines) {
        if (m_state.ToolCollect == 0) {
            break;
        }
        if (line.empty()) {
            continue;
        }
        for (int severity = 1; severity <= 4; ++severity) {
            TToolMessageMatch match;
            const TPatternResult result =
                MatchMessagePattern(line, *patterns[severity - 1], m_saved, match);
            if (result == TPatternResult::FormatError) {
                return false;
            }
            if (result == TPatternResult::Matched) {
                HandOver(severity, match.file, match.message, &match);
            }
        }
    }
    return true;
}

bool TToolRunner::ProgramExists(std::string_view program) const {
    return FileExists(program) ||
           (!m_context.installRoot.empty() && FileExists(JoinPath(m_context.installRoot, program)));
}

bool TToolRunner::RunTool(const TToolEntry& tool, std::string_view workDir, bool quiet,
                          bool viaInterpreter) {
    std::vector<std::string> arguments{tool.executable};
    // A relative program is the installation's when it is there, else looked up in PATH.
    if (!tool.executable.starts_with('/') && !m_context.installRoot.empty() &&
        FileExists(JoinPath(m_context.installRoot, tool.executable))) {
        arguments[0] = JoinPath(m_context.installRoot, tool.executable);
    }
    for (std::string& argument : SplitToolParameters(tool.parameters)) {
        arguments.push_back(std::move(argument));
    }
    return RunArguments(tool, arguments, workDir, quiet, viaInterpreter);
}

bool TToolRunner::RunArguments(const TToolEntry& tool, const std::vector<std::string>& arguments,
                               std::string_view workDir, bool quiet, bool viaInterpreter) {
    const std::string group = ToolRunGroup(tool);
    m_state.ToolDefaultGroup = group;
    m_state.ToolName = tool.name;
    m_state.ToolWorkDir = std::string(workDir);
    m_state.ToolCollect = 1;
    m_state.ToolErrorsSeen = 0;
    m_state.ToolReported = 0;
    // The redirection files lie in a folder of our own, under names no one can guess, readable
    // by the user only: tool output may hold anything of the project.
    const TTempFolder temp("ds-tool-");
    TProcessStart start;
    start.workDir = std::string(workDir);
    start.inputFile = RedirectionFile(tool.inpPth, workDir, temp.Path(), "in");
    start.outputFile = RedirectionFile(tool.outPth, workDir, temp.Path(), "out");
    const bool ownErrorFile = tool.errPth.starts_with('-');
    start.errorFile = tool.errPth == tool.outPth && !tool.errPth.empty()
                          ? start.outputFile
                          : RedirectionFile(ownErrorFile ? std::string() : tool.errPth, workDir,
                                            temp.Path(), "err");
    if (!tool.environment.empty()) {
        start.environment.push_back(tool.environment);
    }
    start.arguments = arguments;
    for (std::size_t i = 1; i < start.arguments.size(); ++i) {
        start.arguments[i] = ReplaceProcessMacros(start.arguments[i], tool, start);
    }
    int exitCode = 0;
    try {
        TChildProcess child = TChildProcess::Start(start);
        if (!tool.appWai) {
            child.Detach();
            return true;
        }
        exitCode = WaitFor(child);
    } catch (const std::runtime_error&) {
        return NotStarted(tool, workDir, quiet, viaInterpreter);
    }
    if (m_stop) {
        return false;
    }
    TToolEntry parsed = tool;
    if (exitCode != 0 && tool.nonZeroExitCode != TNonZeroExit::Ignore) {
        HandOver(3, group, "Tool returned the exit code: " + std::to_string(exitCode), nullptr);
        if (tool.nonZeroExitCode == TNonZeroExit::AllOutput) {
            HandOver(3, "",
                     "Error messages of the tool could not be parsed, complete output of the "
                     "tool is displayed below (if any):",
                     nullptr);
            parsed.msgHin.clear();
            parsed.msgWar.clear();
            parsed.msgFat = "$ERRMSG";
        }
    }
    std::vector<std::string> output = SplitLines(ReadFileBytes(start.outputFile));
    if (start.errorFile != start.outputFile) {
        // A "-" error file is one the tool writes itself; when it did not, nothing is parsed.
        const std::string errors = ownErrorFile
                                       ? JoinPath(workDir, std::string_view(tool.errPth).substr(1))
                                       : start.errorFile;
        if (!ownErrorFile || FileExists(errors)) {
            for (std::string& line : SplitLines(ReadFileBytes(errors))) {
                output.push_back(std::move(line));
            }
        }
    }
    if (!ParseOutput(output, parsed)) {
        m_report.AddGroupMessage(mfError | mfTool, group, "Error in output format, unknown macro");
        return false;
    }
    const bool failed = m_state.ToolErrorsSeen != 0 ||
                        (exitCode != 0 && tool.nonZeroExitCode != TNonZeroExit::Ignore);
    if (!failed && m_state.ToolCollect != 0 && !quiet) {
        m_report.AddGroupMessage(mfMessage | mfTool, group, "Tool operation was successful");
    }
    return !failed;
}

bool TToolRunner::NotStarted(const TToolEntry& tool, std::string_view workDir, bool quiet,
                             bool viaInterpreter) {
    const std::string group = ToolRunGroup(tool);
    const std::string& program = tool.executable;
    const bool bare = program.find_first_of("/\\:") == std::string::npos &&
                      (program.find('.') == std::string::npos || program.back() == '.');
    if (ProgramExists(program) || !viaInterpreter || !bare) {
        m_report.AddGroupMessage(mfError | mfTool, group,
                                 "Application not found: \"" + program + "\"");
        return false;
    }
    // The command line unchanged, to the interpreter the user configured or the shell.
    const std::string line = program + (tool.parameters.empty() ? "" : " " + tool.parameters);
    const std::vector<std::string> retry =
        m_context.comSpec.empty() ? std::vector<std::string>{"/bin/sh", "-c", line}
                                  : std::vector<std::string>{m_context.comSpec, "/C", line};
    if (RunArguments(tool, retry, workDir, quiet, false)) {
        return true;
    }
    m_report.AddGroupMessage(mfError | mfTool, group,
                             "Application not found or caused previous error(s): \"" + program +
                                 "\"");
    return false;
}

bool TToolRunner::RunMakeAction(std::string_view action, std::string_view defaultFile,
                                std::string_view workDir) {
    if (!Allowed(action)) {
        m_report.AddGroupMessage(mfError | mfTool, InternalMakeGroup,
                                 "Cannot process command because of the security "
                                 "restrictions! >" +
                                     std::string(action));
        return false;
    }
    std::string program;
    std::string parameters;
    SplitCommandLine(action, program, parameters);
    TToolEntry copy;
    if (const TToolEntry* tool = ToolOfProgram(program)) {
        copy = *tool;
    } else {
        copy.name = "Action: " + program;
        copy.appRed = true;
        copy.msgErr = "$ERRMSG";
    }
    copy.appWai = true;
    copy.executable = program;
    copy.parameters = parameters;
    m_state.ToolDefaultFile = std::string(defaultFile);
    // With an allow-list, only the command as allowed may run: no interpreter retry, where ";"
    // or "$(" would run more.
    const bool viaInterpreter = !m_context.enabledToolMasks || m_context.enabledToolMasks->empty();
    const bool done = RunTool(copy, workDir, true, viaInterpreter);
    m_state.ToolDefaultFile.clear();
    return done;
}

} // namespace ds
