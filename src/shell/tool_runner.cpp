#include "shell/tool_runner.h"

#include "shell/external_tools.h"
#include "shell/internal_make.h"
#include "shell/running_tool.h"
#include "shell/tool_macros.h"

#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/sectioned_text.h"
#include "platform/clock.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {

namespace {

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

std::string FolderPartOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? std::string_view()
                                                       : path.substr(0, slash));
}

// Two folders are one when they differ only in the case of letters or in repeated or trailing
// separators: a tool written as "$DIR_KS/cc" expands to the installation root's "/" and its own.
bool SameFolder(std::string_view a, std::string_view b) {
    const auto key = [](std::string_view folder) {
        std::string out;
        for (const char c : folder) {
            const char slash = c == '\\' ? '/' : c;
            if (slash != '/' || out.empty() || out.back() != '/') {
                out += slash;
            }
        }
        while (out.size() > 1 && out.back() == '/') {
            out.pop_back();
        }
        return out;
    };
    return SameText(key(a), key(b));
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

// A folder as the process macros take it: ending in exactly one separator however it was typed,
// so that "$PRJDIR" names the folder itself and "$PRJNAM" is empty.
std::string WithOneSeparator(std::string_view folder) {
    if (folder.empty()) {
        return {};
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    return folder == "/" ? std::string(folder) : std::string(folder) + "/";
}

// The interpreter a script names on its "#!" line, with the one argument the line may give,
// followed by the script and its arguments; nothing when the file is no such script. The
// arguments stay a list: no shell reads them.
std::optional<std::vector<std::string>> ScriptArguments(const std::vector<std::string>& arguments,
                                                        std::string_view workDir) {
    const std::string& program = arguments.front();
    if (program.find('/') == std::string::npos) {
        return std::nullopt;
    }
    const std::string script = program.starts_with('/') ? program : JoinPath(workDir, program);
    if (!FileExists(script)) {
        return std::nullopt;
    }
    // The kernel reads no more of the line either.
    constexpr std::uint64_t MaxLine = 256;
    std::string head;
    try {
        head = ReadFilePrefix(script, MaxLine);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    if (!head.starts_with("#!")) {
        return std::nullopt;
    }
    std::string_view line = std::string_view(head).substr(2);
    line = line.substr(0, line.find('\n'));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && blank(line.back())) {
        line.remove_suffix(1);
    }
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view interpreter = line.substr(0, end);
    if (!interpreter.starts_with('/')) {
        return std::nullopt;
    }
    std::vector<std::string> retry{std::string(interpreter)};
    std::string_view option = line.substr(end);
    while (!option.empty() && blank(option.front())) {
        option.remove_prefix(1);
    }
    if (!option.empty()) {
        retry.emplace_back(option);
    }
    retry.push_back(script);
    retry.insert(retry.end(), arguments.begin() + 1, arguments.end());
    return retry;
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
            value = PartsOf(start.workDir).dir;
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

TToolRunContext ConfiguredToolContext() {
    TToolRunContext context;
    context.tools = LoadToolDescriptions().tools;
    context.enabledToolMasks = Environment().EnabledTools;
    context.installRoot = InstallRoot();
    return context;
}

std::string ToolRunGroup(const TToolEntry& tool) {
    // The group is a fixed-size text of 256 characters with the name kept to 241, so a long
    // program path cannot push the name out.
    constexpr std::size_t MaxName = 241;
    constexpr std::size_t MaxGroup = 256;
    const auto cut = [](std::string text, std::size_t size) {
        if (text.size() > size) {
            // Never in the middle of a character.
            while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0U) == 0x80U) {
                --size;
            }
            text.resize(size);
        }
        return text;
    };
    return cut("External tool: " + cut(tool.name, MaxName) + " [" + tool.executable + "]",
               MaxGroup);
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

TToolMacroValues TToolRunner::RunMacroValues() const {
    TToolMacroValues values;
    if (m_context.macroValues) {
        values = m_context.macroValues();
    } else {
        values.installRoot = m_context.installRoot + "/";
    }
    values.toolDir = m_state.ToolDir;
    values.internalMakeRunning = m_state.InternalMakeRunning;
    return values;
}

std::optional<std::string> TToolRunner::ExpandedProgram(const TToolEntry& tool) const {
    if (tool.executable.find('$') == std::string::npos) {
        return tool.executable;
    }
    // Looking for a make action's tool asks the user nothing.
    TNullToolQuestions unasked;
    try {
        return ExpandToolMacros(tool.executable, RunMacroValues(), unasked);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

bool TToolRunner::ExpandActionFields(TToolEntry& copy) const {
    // The program and its parameters are the action's, which the make has expanded; the folder
    // is the makefile's.
    const TToolMacroValues values = RunMacroValues();
    for (std::string* field :
         {&copy.inp, &copy.out, &copy.environment, &copy.inpPth, &copy.outPth, &copy.errPth,
          &copy.msgHin, &copy.msgWar, &copy.msgErr, &copy.msgFat}) {
        try {
            const std::optional<std::string> expanded =
                ExpandToolMacros(*field, values, ToolQuestions());
            if (!expanded) {
                return false;
            }
            *field = *expanded;
        } catch (const std::runtime_error& error) {
            ShowCaughtError(error);
            return false;
        }
    }
    return true;
}

const TToolEntry* TToolRunner::ToolOfProgram(std::string_view program) const {
    const std::string name = SplitFileName(program).name;
    const std::string folder = FolderPartOf(program);
    for (const TToolEntry& tool : m_context.tools) {
        // A path whose macros cannot be expanded names no program to compare.
        const std::optional<std::string> path = ExpandedProgram(tool);
        if (!path || !SameText(SplitFileName(*path).name, name)) {
            continue;
        }
        const std::string toolFolder = FolderPartOf(*path);
        if (!folder.empty() && !toolFolder.empty() && !SameFolder(folder, toolFolder)) {
            continue;
        }
        return &tool;
    }
    return nullptr;
}

std::string ToolStatusText(int status) {
    static const char* const texts[] = {
        "Error in calling DOS API",
        "Error in calling WIN API",
        "Identifier not found",
        "Application terminated by user",
        "Error in input redirection",
        "Error in output redirection",
        "Error in error output redirection",
        "Error in creating process",
        "Error in output format, unknown macro",
        "Error in output format, bad number",
        "Error from ZIRI",
        "ZIRI-Error in reading temporary file \"ZIRI.PAR\"",
        "ZIRI-Error in working directory",
        "ZIRI-Error in input redirection file",
        "ZIRI-Error in output redirection file",
        "ZIRI-Error in error output redirection file",
        "ZIRI-Error in running application, file or path not found",
        "ZIRI-Error in running application, not enough memory",
        "ZIRI-Error in running application",
        "Application not found or autodetection or application type not supported"};
    return status >= 1 && status <= 20 ? texts[status - 1] : std::string();
}

void TToolRunner::RequestStop() {
    m_stop = true;
    m_state.ToolCancel = true;
    m_state.CollectToolMessages = false;
    if (m_thread != nullptr) {
        m_thread->Cancel();
    }
}

void TToolRunner::OpenWindow(std::string_view caption) {
    RunningToolWindow().Open("Running tool: " + std::string(caption), true,
                             [this] { RequestStop(); });
}

void TToolRunner::CloseWindow() {
    RunningToolWindow().Close();
}

void TToolRunner::HandOver(int severity, std::string_view file, std::string_view text,
                           const TToolMessageMatch* position) {
    if (!m_state.CollectToolMessages) {
        return;
    }
    m_state.MsgSeverity = static_cast<std::uint8_t>(severity);
    m_state.MsgFile = std::string(file);
    m_state.MsgText = std::string(text);
    m_state.MsgLine = position != nullptr ? position->firstLine : 0;
    m_state.MsgColumn = position != nullptr ? position->firstColumn : 0;
    m_state.MsgEndLine =
        position != nullptr && position->lastLine != 0 ? position->lastLine : m_state.MsgLine;
    m_state.MsgEndColumn =
        position != nullptr && position->lastColumn != 0 ? position->lastColumn : m_state.MsgColumn;
    m_report.ReportToolMessage(m_state);
}

bool FoundOnSearchPath(std::string_view program) {
    if (program.empty() || program.find('/') != std::string_view::npos) {
        return false;
    }
    // A bare name is looked for where the start looks for it.
    const std::string path = GetEnv("PATH").value_or("");
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        if (end > at &&
            FileExists(JoinPath(std::string_view(path).substr(at, end - at), program))) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

bool TToolRunner::ProgramExists(std::string_view program) const {
    if (FileExists(program) ||
        (!m_context.installRoot.empty() && FileExists(JoinPath(m_context.installRoot, program)))) {
        return true;
    }
    return FoundOnSearchPath(program);
}

namespace {

// Closes the "Running tool" window its run opened, however the run ends.
class TWindowScope final {
public:
    explicit TWindowScope(bool owner) : m_owner(owner) {}
    ~TWindowScope() {
        if (m_owner) {
            RunningToolWindow().Close();
        }
    }
    TWindowScope(const TWindowScope&) = delete;
    TWindowScope& operator=(const TWindowScope&) = delete;

private:
    bool m_owner;
};

} // namespace

bool TToolRunner::RunTool(const TToolEntry& tool, std::string_view workDir, bool quiet,
                          bool viaInterpreter) {
    IRunningToolWindow& window = RunningToolWindow();
    const bool owner = tool.appWai && !window.IsOpen();
    if (owner) {
        window.Open("Running tool: ", tool.appRed, [this] { RequestStop(); });
    } else if (tool.appWai && !m_stop) {
        window.SetLabel("Running tool: " + tool.name);
    }
    const TWindowScope closing(owner);
    // Only a waiting tool's messages are collected.
    m_state.CollectToolMessages = tool.appWai && !m_stop;
    std::vector<std::string> arguments{tool.executable};
    // A relative program is the installation's when it is there, else looked up in PATH. A bare
    // name is never taken from the working folder: a project's folder, which may come from
    // anywhere, must not put a program of its own in place of the compiler or of make; a program
    // of the folder is named with its folder ("./mycc").
    if (!tool.executable.starts_with('/') && !m_context.installRoot.empty() &&
        FileExists(JoinPath(m_context.installRoot, tool.executable))) {
        arguments[0] = JoinPath(m_context.installRoot, tool.executable);
    }
    for (std::string& argument : SplitToolParameters(tool.parameters)) {
        arguments.push_back(std::move(argument));
    }
    if (tool.appWai && window.IsOpen()) {
        window.SetLabel(window.Label() + "\n" + tool.executable + " " + tool.parameters);
    }
    // No folder of its own: a make action's is the makefile's, any other the installation's.
    const std::string folder =
        WithOneSeparator(!workDir.empty()               ? workDir
                         : !m_state.MakefileDir.empty() ? m_state.MakefileDir
                                                        : m_context.installRoot);
    const bool done = RunArguments(tool, arguments, folder, quiet, viaInterpreter);
    m_state.CollectToolMessages = false;
    return done;
}

bool TToolRunner::RunArguments(const TToolEntry& tool, const std::vector<std::string>& arguments,
                               std::string_view workDir, bool quiet, bool viaInterpreter) {
    const std::string group = ToolRunGroup(tool);
    m_state.ToolGroup = group;
    m_state.ToolName = tool.name;
    const std::string previousWorkDir = m_state.ToolWorkDir;
    m_state.ToolWorkDir = std::string(workDir);
    m_state.ToolFailed = false;
    m_state.ToolReported = false;
    if (m_stop) {
        // Stop was pressed before this tool could start: it never does.
        m_state.ToolFailed = true;
        m_state.ToolWorkDir = previousWorkDir;
        return false;
    }
    // The redirection files lie in a folder of our own, under names no one can guess, readable
    // by the user only: tool output may hold anything of the project.
    const TTempFolder temp(ToolTempPrefix);
    TExecJob job;
    TProcessStart& start = job.start;
    start.workDir = std::string(workDir);
    start.inputFile = RedirectionFile(tool.inpPth, workDir, temp.Path(), "in");
    start.outputFile = RedirectionFile(tool.outPth, workDir, temp.Path(), "out");
    const bool ownErrorFile = tool.errPth.starts_with('-');
    start.errorFile = tool.errPth == tool.outPth && !tool.errPth.empty()
                          ? start.outputFile
                          : RedirectionFile(ownErrorFile ? std::string() : tool.errPth, workDir,
                                            temp.Path(), "err");
    if (ownErrorFile) {
        const std::string_view name = std::string_view(tool.errPth).substr(1);
        job.ownErrorFile = name.starts_with('/') ? std::string(name) : JoinPath(workDir, name);
    }
    if (!tool.environment.empty()) {
        start.environment.push_back(tool.environment);
    }
    start.arguments = arguments;
    for (std::size_t i = 1; i < start.arguments.size(); ++i) {
        start.arguments[i] = ReplaceProcessMacros(start.arguments[i], tool, start);
    }
    job.tool = tool;
    job.group = group;
    job.saved = {m_state.SavedFirstLine, m_state.SavedFirstColumn, m_state.SavedLastLine,
                 m_state.SavedLastColumn};
    job.stopGraceMs = StopGraceMs;
    m_state.ToolInput = tool.inp;
    m_state.ToolOutput = tool.out;
    m_state.ToolEnvironment = tool.environment;
    m_state.ToolRecord = &tool;
    m_state.OnToolMessage = &m_report;
    m_state.ToolCancel = false;
    m_state.ToolStatus = ToolStatusRunning;
    IToolWait& waiting = wait != nullptr ? *wait : RunningToolWindow().Wait();
    int status = ToolStatusRunning;
    std::string startError;
    {
        TExecThread thread(std::move(job), waiting);
        m_thread = &thread;
        m_state.ToolThread = &thread;
        const auto deliver = [this](const TToolMessageRecord& message) {
            HandOver(message.severity, message.file, message.text, &message.position);
            return m_state.CollectToolMessages;
        };
        waiting.Wait([&] { return thread.HandOverPending(deliver); });
        m_thread = nullptr;
        m_state.ToolThread = nullptr;
        const TSavedToolPosition& saved = thread.Saved();
        m_state.SavedFirstLine = saved.firstLine;
        m_state.SavedFirstColumn = saved.firstColumn;
        m_state.SavedLastLine = saved.lastLine;
        m_state.SavedLastColumn = saved.lastColumn;
        status = thread.Status();
        startError = thread.StartError();
    }
    m_state.ToolStatus = static_cast<std::uint8_t>(status);
    m_state.ToolRecord = nullptr;
    m_state.ToolWorkDir = previousWorkDir;
    if (m_stop) {
        // The user stopped it: no status text.
        m_state.ToolFailed = true;
        return false;
    }
    if (status == ToolStatusNotStarted) {
        return NotStarted(tool, arguments, workDir, quiet, viaInterpreter);
    }
    if (status != ToolStatusDone) {
        m_report.AddGroupMessage(mfError | mfTool, group, ToolStatusText(status));
        m_state.ToolFailed = true;
        return false;
    }
    if (!m_state.ToolFailed && m_state.CollectToolMessages && !quiet) {
        m_report.AddGroupMessage(mfMessage | mfTool, group, "Tool operation was successful");
    }
    return !m_state.ToolFailed;
}

bool TToolRunner::NotStarted(const TToolEntry& tool, const std::vector<std::string>& arguments,
                             std::string_view workDir, bool quiet, bool viaInterpreter) {
    // A script that may not be run itself is run by the interpreter its first line names. No
    // command line is ever handed to a shell: a file name or an answer holding ";" or "$(...)"
    // would run as a command.
    if (viaInterpreter && !m_allowedActionOnly) {
        if (const std::optional<std::vector<std::string>> script =
                ScriptArguments(arguments, workDir)) {
            return RunArguments(tool, *script, workDir, quiet, false);
        }
    }
    const std::string group = ToolRunGroup(tool);
    m_state.ToolFailed = true;
    std::string text = ToolStatusText(ToolStatusNotStarted);
    if (!ProgramExists(tool.executable)) {
        // A name with a folder or an extension was meant as that file; a bare name might have
        // been a command of the interpreter, which the retry above stood in for.
        const std::string& name = tool.executable;
        const std::size_t dot = name.find('.');
        const bool meantAsFile = name.find_first_of("/\\:") != std::string::npos ||
                                 (dot != std::string::npos && dot + 1 < name.size());
        text = (viaInterpreter && !meantAsFile
                    ? "Application not found or caused previous error(s): \""
                    : "Application not found: \"") +
               name + "\"";
    }
    m_report.AddGroupMessage(mfError | mfTool, group, text);
    return false;
}

bool TToolRunner::RunMakeAction(std::string_view action, std::string_view defaultFile,
                                std::string_view workDir) {
    if (!Allowed(action)) {
        m_state.ToolFailed = true;
        m_report.AddGroupMessage(mfError | mfTool, InternalMakeGroup,
                                 "Cannot process command because of the security "
                                 "restrictions! >" +
                                     std::string(action));
        return false;
    }
    std::string program;
    std::string parameters;
    SplitCommandLine(action, program, parameters);
    // "$TOOLDIR" in a tool's path names the action's program folder while the tool is looked for.
    m_state.ToolDir = m_state.InternalMakeRunning ? FolderPartOf(program) : std::string();
    TToolEntry copy;
    std::string folder(workDir);
    if (const TToolEntry* tool = ToolOfProgram(program)) {
        copy = *tool;
        // A configured tool runs where the makefile lies, as its names are the makefile's.
        if (m_state.InternalMakeRunning) {
            folder = m_state.MakefileDir;
        }
        if (!ExpandActionFields(copy)) {
            m_state.ToolFailed = true;
            return false;
        }
    } else {
        copy.name = "Action: " + program;
        copy.appRed = true;
        copy.msgErr = "$ERRMSG";
        // A bare action runs where the last generation put the compiled files.
        if (m_state.InternalMakeRunning && !m_context.compiledDir.empty()) {
            folder = m_context.compiledDir;
        }
    }
    copy.appWai = true;
    copy.executable = program;
    copy.parameters = parameters;
    m_state.ToolDefaultFile = std::string(defaultFile);
    if (m_state.InternalMakeRunning) {
        ++m_state.MakeActionCount;
    }
    m_state.ToolRunByMake = m_state.InternalMakeRunning;
    // With an allow-list, only the command as allowed may run: not even a script's interpreter.
    // A bare name that is not found is still named as one the interpreter might have known.
    struct TAllowedOnlyScope {
        bool& flag;
        ~TAllowedOnlyScope() { flag = false; }
    } const allowedOnly{m_allowedActionOnly};
    m_allowedActionOnly = m_context.enabledToolMasks && !m_context.enabledToolMasks->empty();
    const bool done = RunTool(copy, folder, true, true);
    m_state.ToolDefaultFile.clear();
    m_state.ToolRunByMake = false;
    return done;
}

} // namespace ds
