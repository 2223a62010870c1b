#include "shell/internal_make.h"

#include "shell/tool_runner.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/path_utils.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {

namespace {

// Targets made inside each other, and files included inside each other: each level is a call,
// so deeper chains are refused before the stack is. Far beyond any real makefile or header.
constexpr std::size_t MaxMakeDepth = 256;
constexpr std::string_view TooDeep = "Make: too deep dependency chain";
// What a failed action returns when the runner has reported the failure itself.
constexpr std::string_view ActionReported = "\x01";

// A quoted name runs to its closing quote, or to the end of the line without one; the make
// then names what it looked for as not found.
std::string ReadMakefileName(std::string_view text, std::size_t& at) {
    if (at < text.size() && text[at] == '"') {
        const std::size_t close = std::min(text.find('"', at + 1), text.size());
        std::string name(text.substr(at + 1, close - at - 1));
        at = std::min(close + 1, text.size());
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

// The extension of a name with its dot; empty without one.
std::string_view Extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return name.substr(dot);
}

std::string_view WithoutExtension(std::string_view name) {
    return name.substr(0, name.size() - Extension(name).size());
}

// One node of a make tree: an entry of the makefile, the root trees it depends on and the trees
// of its implicitly made dependencies.
struct TMakeNode {
    TTarget target;
    std::vector<std::size_t> links;
    std::vector<std::unique_ptr<TMakeNode>> subtrees;
};

// One run of the make on the entries of a makefile.
class TMakeRun final {
public:
    TMakeRun(std::vector<TTarget> entries, std::string workDir, bool autoDepend,
             const TInternalMakeSetup& setup, IMakeActionRunner& runner)
        : m_entries(std::move(entries)), m_workDir(std::move(workDir)), m_autoDepend(autoDepend),
          m_setup(setup), m_runner(runner),
          m_cache(setup.includeCache != nullptr ? *setup.includeCache : m_ownCache) {
        for (auto& [name, info] : m_cache) {
            info.current = false;
            info.compareOwnTime = false;
            // A run ended by a too deep chain left its files marked.
            info.visiting = false;
        }
    }

    // The error text; empty when every tree was built.
    std::string Build() {
        for (const TTarget& entry : m_entries) {
            if (!entry.IsImplicitRule()) {
                auto node = std::make_unique<TMakeNode>();
                node->target = entry;
                m_roots.push_back(std::move(node));
            }
        }
        if (m_roots.empty()) {
            return "No target";
        }
        m_made.assign(m_roots.size(), false);
        m_making.assign(m_roots.size(), false);
        for (auto& root : m_roots) {
            if (std::string error = BuildNode(*root); !error.empty()) {
                return error;
            }
        }
        return {};
    }

    // The first root of that name (without case); the first root for an empty name.
    [[nodiscard]] std::optional<std::size_t> FindRoot(std::string_view name) const {
        if (name.empty()) {
            return 0;
        }
        for (std::size_t i = 0; i < m_roots.size(); ++i) {
            if (SameText(m_roots[i]->target.name, name)) {
                return i;
            }
        }
        return std::nullopt;
    }

    // The error text; empty when made. ActionReported when an action failed and said why.
    std::string MakeRoot(std::size_t index) {
        if (m_made[index]) {
            return {};
        }
        const std::string& name = m_roots[index]->target.name;
        if (m_making[index]) {
            std::string cycle;
            const auto first = std::find(m_path.begin(), m_path.end(), name);
            for (auto it = first; it != m_path.end(); ++it) {
                cycle += *it + " -> ";
            }
            return name + ": circular dependency " + cycle + name;
        }
        if (m_path.size() >= MaxMakeDepth) {
            throw std::runtime_error(std::string(TooDeep));
        }
        m_making[index] = true;
        m_path.push_back(name);
        std::string error = MakeNode(*m_roots[index]);
        m_path.pop_back();
        m_making[index] = false;
        // A root reached again later is not made twice in one run.
        m_made[index] = error.empty();
        return error;
    }

    [[nodiscard]] int ActionCount() const { return m_actionCount; }
    // Targets of failed actions that could neither be deleted nor dated back.
    [[nodiscard]] const std::vector<std::string>& Undeletable() const { return m_undeletable; }

private:
    [[nodiscard]] const TTarget* FindImplicitRule(std::string_view extension) const {
        for (const TTarget& entry : m_entries) {
            if (entry.IsImplicitRule() && !extension.empty() && SameText(entry.name, extension)) {
                return &entry;
            }
        }
        return nullptr;
    }

    std::string BuildNode(TMakeNode& node) {
        TTarget& target = node.target;
        if (target.IsMacro()) {
            const std::string& value = target.dependencies[1];
            const std::optional<std::string> expanded =
                ExpandMakeMacros(m_macros, value, "$<", "$*");
            if (!expanded) {
                return "Error during macro expansion in: " + TextExcerpt(value);
            }
            if (!m_macros.Define(target.name, *expanded)) {
                return "Macro redefined: " + target.name;
            }
            return {};
        }
        if (std::string error = BuildActions(target); !error.empty()) {
            return error;
        }
        return BuildDependencies(node);
    }

    std::string BuildActions(TTarget& target) {
        if (target.actions) {
            for (std::string& action : *target.actions) {
                std::optional<std::string> expanded =
                    ExpandMakeMacros(m_macros, action, std::nullopt, std::nullopt);
                if (!expanded) {
                    return "Wrong macro in command in target " + target.name;
                }
                action = std::move(*expanded);
            }
            return {};
        }
        const TTarget* rule = FindImplicitRule(Extension(target.name));
        target.actions.emplace();
        if (rule == nullptr) {
            return {};
        }
        const std::string source =
            std::string(WithoutExtension(target.name)) + rule->sourceExtension;
        const std::string base(WithoutExtension(source));
        for (const std::string& action : *rule->actions) {
            std::optional<std::string> expanded = ExpandMakeMacros(m_macros, action, source, base);
            if (!expanded) {
                return "Error during macro expansion in: " + TextExcerpt(action);
            }
            target.actions->push_back(std::move(*expanded));
        }
        return {};
    }

    // Dependencies may name macros ("$(OBJECTS)"): they are expanded and split at blanks.
    std::string BuildDependencies(TMakeNode& node) {
        std::vector<std::string> names;
        for (const std::string& dependency : node.target.dependencies) {
            if (dependency.find('$') == std::string::npos) {
                names.push_back(dependency);
                continue;
            }
            const std::optional<std::string> expanded =
                ExpandMakeMacros(m_macros, dependency, std::nullopt, std::nullopt);
            if (!expanded) {
                return "Wrong macro in dependency of target " + node.target.name;
            }
            for (std::string& name : SplitAtBlanks(*expanded)) {
                names.push_back(std::move(name));
            }
        }
        node.target.dependencies = names;
        for (const std::string& name : names) {
            if (const std::optional<std::size_t> root = FindNamedRoot(name)) {
                node.links.push_back(*root);
                continue;
            }
            const TTarget* rule = FindImplicitRule(Extension(name));
            if (rule == nullptr) {
                continue; // a plain file
            }
            auto sub = std::make_unique<TMakeNode>();
            sub->target.name = name;
            sub->target.dependencies = {std::string(WithoutExtension(name)) +
                                        rule->sourceExtension};
            if (std::string error = BuildActions(sub->target); !error.empty()) {
                return error;
            }
            node.subtrees.push_back(std::move(sub));
        }
        return {};
    }

    [[nodiscard]] std::optional<std::size_t> FindNamedRoot(std::string_view name) const {
        for (std::size_t i = 0; i < m_roots.size(); ++i) {
            if (SameText(m_roots[i]->target.name, name)) {
                return i;
            }
        }
        return std::nullopt;
    }

    static std::vector<std::string> SplitAtBlanks(std::string_view text) {
        std::vector<std::string> parts;
        std::size_t at = 0;
        while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            parts.emplace_back(text.substr(at, end - at));
            at = end;
        }
        return parts;
    }

    std::string MakeNode(TMakeNode& node) {
        for (const std::size_t link : node.links) {
            if (std::string error = MakeRoot(link); !error.empty()) {
                return error;
            }
        }
        for (auto& sub : node.subtrees) {
            if (std::string error = MakeNode(*sub); !error.empty()) {
                return error;
            }
        }
        return MakeTarget(node.target);
    }

    [[nodiscard]] std::string Resolve(std::string_view name) const {
        if (name.starts_with('/')) {
            return ResolveStoredPath(name);
        }
        return ResolveStoredPath(JoinPath(m_workDir, name));
    }

    [[nodiscard]] bool OutOfDate(const TTarget& target) {
        // A macro's "dependencies" are its mark and its value, no files: a file that happens to
        // bear its name does not make it an up-to-date target.
        if (target.IsMacro()) {
            return true;
        }
        const std::optional<std::int64_t> targetTime = FileModTimeNs(Resolve(target.name));
        if (!targetTime) {
            return true;
        }
        for (const std::string& dependency : target.dependencies) {
            const std::optional<std::int64_t> time = FileModTimeNs(Resolve(dependency));
            // Equal times rebuild: the file system may not tell which was written first.
            if (!time || *time >= *targetTime) {
                return true;
            }
        }
        if (!m_autoDepend) {
            return false;
        }
        for (const std::string& dependency : target.dependencies) {
            bool cycle = false;
            if (IsNewerWithIncludes(Resolve(dependency), *targetTime, cycle, 0)) {
                return true;
            }
        }
        return false;
    }

    std::string MakeTarget(const TTarget& target) {
        if (!OutOfDate(target)) {
            return {};
        }
        if (!target.actions) {
            return "No actions defined";
        }
        const std::string dependency =
            target.dependencies.size() == 1 ? Resolve(target.dependencies[0]) : std::string();
        const std::string file = Resolve(target.name);
        const std::optional<TFileIdentity> before = FileIdentityOf(file);
        for (const std::string& action : *target.actions) {
            if (std::string error = ExecuteAction(action, dependency); !error.empty()) {
                DiscardUnfinishedTarget(file, before);
                return error;
            }
        }
        return {};
    }

    // An action that failed, was killed or was stopped may have left its target cut short, and
    // the target's new time would pass it for up to date in every later make: what it wrote
    // goes, as make deletes the target of a command that died. A target the action did not
    // touch stays. One that cannot be deleted is dated back so that the next make rebuilds it,
    // and named when even that fails, as the user must then delete it.
    void DiscardUnfinishedTarget(const std::string& file,
                                 const std::optional<TFileIdentity>& before) {
        const std::optional<TFileIdentity> after = FileIdentityOf(file);
        if (!after || after == before || RemoveFile(file)) {
            return;
        }
        try {
            SetFileModTimeNs(file, 0);
        } catch (const std::runtime_error&) {
            m_undeletable.push_back(file);
        }
    }

    std::string ExecuteAction(std::string_view action, const std::string& dependency) {
        if (action.starts_with('@')) {
            action.remove_prefix(1);
        }
        if (action.empty()) {
            return "Action is empty...";
        }
        // An action marked "~" is kept in the makefile but not run.
        if (action.starts_with('~')) {
            return {};
        }
        if (m_runner.StopRequested()) {
            return std::string(ActionReported);
        }
        ++m_actionCount;
        if (!m_runner.RunMakeAction(action, dependency, m_workDir)) {
            return std::string(ActionReported);
        }
        return {};
    }

    // Whether the file or a file it includes (searched with the include rule) is later than
    // targetTime. Results are cached per file; a file met again while it is being tested is a
    // cycle and counts as not newer.
    bool IsNewerWithIncludes(const std::string& file, std::int64_t targetTime, bool& cycle,
                             int depth) {
        if (static_cast<std::size_t>(depth) >= MaxMakeDepth) {
            throw std::runtime_error(std::string(TooDeep));
        }
        const std::optional<std::int64_t> time = FileModTimeNs(file);
        if (!time) {
            return false;
        }
        auto found = m_cache.find(file);
        if (found == m_cache.end()) {
            TIncludesInfo& info = m_cache[file];
            info.time = *time;
            info.compareOwnTime = true;
            const bool newer = *time > targetTime;
            return ScanIncludes(file, targetTime, newer, depth);
        }
        TIncludesInfo& info = found->second;
        if (info.visiting) {
            cycle = true;
            return false;
        }
        if (info.current) {
            return info.newer || (info.compareOwnTime && info.time > targetTime);
        }
        if (info.time != *time) {
            info.time = *time;
            return ScanIncludes(file, targetTime, true, depth);
        }
        info.visiting = true;
        bool newer = false;
        bool innerCycle = false;
        const std::vector<std::string> includes = info.includes;
        for (const std::string& include : includes) {
            newer = IsNewerWithIncludes(include, targetTime, innerCycle, depth + 1) || newer;
        }
        TIncludesInfo& again = m_cache[file];
        again.visiting = false;
        again.current = !(depth >= 2 && innerCycle);
        again.newer = newer;
        cycle = cycle || innerCycle;
        return newer;
    }

    bool ScanIncludes(const std::string& file, std::int64_t targetTime, bool newer, int depth) {
        m_cache[file].visiting = true;
        std::vector<std::string> includes;
        if (m_setup.includes) {
            std::vector<std::string> lines;
            try {
                // Only a plain file is read: a device or a pipe would never end.
                if (FileExists(file)) {
                    lines = SplitLines(ReadFileBytes(file));
                }
            } catch (const std::runtime_error&) {
                lines.clear(); // an unreadable file includes nothing
            }
            const std::string fileDir = ParentDirectory(file);
            for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
                std::optional<std::string> include = IncludedFile(*line, fileDir);
                if (include &&
                    std::find(includes.begin(), includes.end(), *include) == includes.end()) {
                    includes.push_back(std::move(*include));
                }
            }
        }
        bool cycle = false;
        try {
            for (const std::string& include : includes) {
                newer = IsNewerWithIncludes(include, targetTime, cycle, depth + 1) || newer;
            }
        } catch (const std::runtime_error&) {
            // Its includes were never recorded: the next run scans the file again.
            m_cache.erase(file);
            throw;
        }
        TIncludesInfo& info = m_cache[file];
        info.includes = std::move(includes);
        info.visiting = false;
        info.current = true;
        info.newer = newer;
        return newer;
    }

    std::optional<std::string> IncludedFile(const std::string& line, const std::string& fileDir) {
        TLineCaptures captures;
        if (!MatchLinePattern(line, m_setup.includes->pattern, captures) ||
            captures.first.empty()) {
            return std::nullopt;
        }
        std::string name = captures.skip + captures.first;
        if (Extension(name).empty()) {
            name += "." + m_setup.includes->defaultExtension;
        }
        for (const std::string& folder : {fileDir, m_workDir}) {
            const std::string path = ResolveStoredPath(JoinPath(folder, name));
            if (FileExists(path)) {
                return path;
            }
        }
        return std::nullopt;
    }

    std::vector<TTarget> m_entries;
    std::string m_workDir;
    bool m_autoDepend;
    const TInternalMakeSetup& m_setup;
    IMakeActionRunner& m_runner;
    TIncludeCache m_ownCache;
    TIncludeCache& m_cache;
    TMacroTable m_macros;
    std::vector<std::unique_ptr<TMakeNode>> m_roots;
    std::vector<bool> m_made;
    std::vector<bool> m_making;
    std::vector<std::string> m_path;
    std::vector<std::string> m_undeletable;
    int m_actionCount = 0;
};

std::string InFolder(std::string_view workDir, const std::string& makefile) {
    if (makefile.empty() || makefile.front() == '/' || workDir.empty()) {
        return makefile;
    }
    return JoinPath(workDir, makefile);
}

// Reads, builds and makes; the error entry's text, empty when made, ActionReported when an
// action said why it failed.
std::string MakeFromFile(const TMakeCommand& command, std::string_view workDir,
                         const TInternalMakeSetup& setup, IMakeActionRunner& runner,
                         int& actionCount, std::vector<std::string>& undeletable) {
    const std::string makefile = InFolder(workDir, command.makefile);
    if (command.makefile.empty() || !FileExists(makefile)) {
        return "Makefile not found: \"" + command.makefile + "\"";
    }
    TMakefileError parseError;
    std::optional<std::vector<std::string>> lines = ReadMakefileLines(makefile, parseError);
    std::optional<std::vector<TTarget>> entries =
        lines ? ParseMakefile(std::move(*lines), ParentDirectory(makefile), parseError)
              : std::nullopt;
    if (!entries) {
        return "Error in makefile - line " + std::to_string(parseError.line) +
               (parseError.text.empty() ? "" : ": " + parseError.text);
    }
    TMakeRun run(std::move(*entries), std::string(workDir), command.autoDepend, setup, runner);
    if (std::string error = run.Build(); !error.empty()) {
        return "Error in makefile: " + error;
    }
    const std::optional<std::size_t> root = run.FindRoot(command.target);
    if (!root) {
        return "Target \"" + command.target + "\" not found in makefile";
    }
    std::string error = run.MakeRoot(*root);
    actionCount = run.ActionCount();
    undeletable = run.Undeletable();
    if (runner.StopRequested()) {
        return "Internal make terminated by user";
    }
    if (error.empty() || error == ActionReported) {
        return error;
    }
    return "Error while making target " + error;
}

} // namespace

IMakeActionRunner::~IMakeActionRunner() = default;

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
                     std::string_view workDir, IErrorReport& report,
                     const TInternalMakeSetup& setup) {
    const std::string group = toolName.empty()
                                  ? std::string(InternalMakeGroup)
                                  : std::string(toolName) + " - " + std::string(InternalMakeGroup);
    report.DeleteMessages(mfTool, "");
    std::string error;
    TMakeCommand command;
    int actionCount = 0;
    std::vector<std::string> undeletable;
    // The makefile's folder is known from the command line on and forgotten however the make
    // ends: tools of the make's actions without a folder of their own run there.
    struct TMakefileDirScope {
        TToolRunState* state;
        ~TMakefileDirScope() {
            if (state != nullptr) {
                state->MakefileDir.clear();
            }
        }
    } const makefileDir{setup.state};
    try {
        command = ParseMakeCommand(commandLine);
        if (setup.state != nullptr) {
            setup.state->MakefileDir = ParentDirectory(InFolder(workDir, command.makefile));
        }
        error = MakeFromFile(command, workDir, setup, *setup.runner, actionCount, undeletable);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    for (const std::string& file : undeletable) {
        report.AddGroupMessage(mfError | mfTool, group, "Cannot delete file: \"" + file + "\"");
    }
    if (error == ActionReported) {
        return false;
    }
    if (!error.empty()) {
        report.AddGroupMessage(mfError | mfTool, group, error);
        return false;
    }
    const std::string target = command.target.empty() ? "implicit" : "\"" + command.target + "\"";
    report.AddGroupMessage(mfMessage | mfTool, group,
                           "Internal make successfuly complete the " + target + " target. Total: " +
                               std::to_string(actionCount) + " operations processed.");
    return true;
}

bool RunInternalMake(std::string_view toolName, std::string_view commandLine,
                     std::string_view workDir, IErrorReport& report) {
    TToolRunState state;
    state.InternalMakeRunning = true;
    state.MakeWorkDir = std::string(workDir);
    TToolRunner runner(ConfiguredToolContext(), report, state);
    TInternalMakeSetup setup;
    setup.runner = &runner;
    setup.state = &state;
    return RunInternalMake(toolName, commandLine, workDir, report, setup);
}

} // namespace ds
