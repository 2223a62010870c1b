#pragma once
// The tool runner: runs one tool description whose macros are expanded, or one command line of
// the internal make as a tool, as a child process by argument vector (never through a shell),
// and turns its output into Errors window entries through the tool's message patterns.

#include "shell/build_commands.h"
#include "shell/exec_thread.h"
#include "shell/internal_make.h"
#include "shell/tool_macros.h"
#include "shell/tool_message_pattern.h"

#include "platform/process_runner.h"

#include <functional>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IErrorReport;
struct TToolRunState;

// What the runner takes from the program: the configured tools (their ExePth as written), the
// allow-list of command masks (none: every command may run), the installation root, and the
// macro values of the run that a tool's ExePth written with macros is expanded with when a make
// action looks for its tool (none: the installation root's alone).
struct TToolRunContext {
    std::vector<TToolEntry> tools;
    std::optional<std::vector<std::string>> enabledToolMasks;
    std::string installRoot;
    std::function<TToolMacroValues()> macroValues;
    // The last generation's folder of compiled files, where a make action that no configured
    // tool describes runs (empty: the make's folder).
    std::string compiledDir;
};

// The configured tools, the environment configuration's allow-list and the program's roots.
[[nodiscard]] TToolRunContext ConfiguredToolContext();

// The Errors window group of a run: "External tool: " + name + " [" + ExePth + "]", the name cut
// at 241 and the whole at 256 characters.
[[nodiscard]] std::string ToolRunGroup(const TToolEntry& tool);

// The process macros of a tool's parameters: "$REDDIR", "$REDINP", "$REDOUT", "$REDERR", and
// the folder, name, extension and path ("DIR", "NAM", "EXT", "PTH") of input file 0..9
// ("$IN0DIR"), of the output file ("$OUTNAM") and of the working folder ("$PRJPTH"). Any other
// "$" stays.
[[nodiscard]] std::string ReplaceProcessMacros(std::string_view text, const TToolEntry& tool,
                                               const TProcessStart& start);

// A bare program name (no folder) that a folder of PATH holds, as the start finds it.
[[nodiscard]] bool FoundOnSearchPath(std::string_view program);

// The text of a run's failure status ("Error in creating process"); empty for 0 and 21.
[[nodiscard]] std::string ToolStatusText(int status);

// Runs tools for one status record's report; state is that record's tool-run state. Each tool
// runs on a process thread of its own while the main thread waits (with a window, in an event
// loop) and hands the thread's messages to the report in order.
class TToolRunner final : public IMakeActionRunner {
public:
    TToolRunner(TToolRunContext context, IErrorReport& report, TToolRunState& state)
        : m_context(std::move(context)), m_report(report), m_state(state) {}

    // Runs the tool (macros expanded) in workDir, which the process macros take with one
    // trailing separator. quiet: no "Tool operation was successful"; viaInterpreter: a script
    // that cannot be started itself is run by the interpreter of its "#!" line, its arguments
    // kept as a list. True when no error was reported.
    bool RunTool(const TToolEntry& tool, std::string_view workDir, bool quiet, bool viaInterpreter);
    // One make action: refused outside the allow-list, else run with the patterns of the first
    // tool whose program has its file name, or as a tool whose every output line is an error.
    bool RunMakeAction(std::string_view action, std::string_view defaultFile,
                       std::string_view workDir) override;
    [[nodiscard]] bool StopRequested() const override { return m_stop; }
    // The user's Stop: the running tool gets SIGTERM, then SIGKILL after a grace; no further
    // messages are collected and no later tool of this runner starts.
    void RequestStop();

    // The "Running tool" window for a series of runs (the internal make's actions), labelled
    // "Running tool: " + caption; each run then relabels it. Closed by CloseWindow.
    void OpenWindow(std::string_view caption);
    void CloseWindow();

    // How the main thread waits while a tool runs; null: the "Running tool" window's way.
    IToolWait* wait = nullptr;

private:
    [[nodiscard]] bool Allowed(std::string_view commandLine) const;
    // The first configured tool whose expanded ExePth names the program (the same file name and,
    // when both name one, the same folder); tools whose ExePth cannot be expanded are skipped.
    [[nodiscard]] const TToolEntry* ToolOfProgram(std::string_view program) const;
    // The tool's ExePth with its macros expanded, without a question; nullopt when it cannot be.
    [[nodiscard]] std::optional<std::string> ExpandedProgram(const TToolEntry& tool) const;
    // The macro values of this run: the context's, with the run's "$TOOLDIR".
    [[nodiscard]] TToolMacroValues RunMacroValues() const;
    // The fields a make action takes from its tool (redirections, environment, patterns) with
    // their macros expanded, asking where a macro asks; false when one cannot be (its message
    // was shown) or the user chose not to go on.
    [[nodiscard]] bool ExpandActionFields(TToolEntry& copy) const;
    // Hands one message over to the report; severity 1 hint .. 4 fatal error.
    void HandOver(int severity, std::string_view file, std::string_view text,
                  const TToolMessageMatch* position);
    // As written, under the installation root, or (a bare name) in a folder of PATH.
    [[nodiscard]] bool ProgramExists(std::string_view program) const;
    bool RunArguments(const TToolEntry& tool, const std::vector<std::string>& arguments,
                      std::string_view workDir, bool quiet, bool viaInterpreter);
    // The program could not be started: a script is run by its "#!" interpreter (when
    // viaInterpreter), anything else is reported, naming a program that is not found.
    bool NotStarted(const TToolEntry& tool, const std::vector<std::string>& arguments,
                    std::string_view workDir, bool quiet, bool viaInterpreter);

    TToolRunContext m_context;
    IErrorReport& m_report;
    TToolRunState& m_state;
    bool m_stop = false;
    // A make action under an allow-list: no interpreter may stand in for the allowed program.
    bool m_allowedActionOnly = false;
    TExecThread* m_thread = nullptr;
};

} // namespace ds
