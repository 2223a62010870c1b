#pragma once
// The build's make: the command line the Make command builds for the generated makefile, and
// the internal make that runs it. The make reads the makefile, builds one tree per entry,
// compares file times (optionally also of the files a source includes) and runs the actions of
// out-of-date targets one by one as tool command lines.

#include "shell/makefile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IErrorReport;
struct TToolRunState;

// The Errors window's group of the internal make's messages.
inline constexpr std::string_view InternalMakeGroup = "Internal make";
// The program of a tool that is the internal make.
inline constexpr std::string_view InternalMakeTool = "#MAKE#";

// The Make command's line: the makefile in double quotes, " -A", "+" with autodependency or "-"
// without, then " " + target. Never cut: a long folder name must not turn into another command.
[[nodiscard]] std::string MakeCommandLine(std::string_view makefile, bool autodependency,
                                          std::string_view target);

// A make command line taken apart.
struct TMakeCommand {
    std::string makefile;
    bool autoDepend = false;
    std::string target; // empty: the makefile's first target
};

// The makefile (up to the first blank, or between double quotes: to the end of the line without
// the closing one; may be empty), blanks and tabs, an optional "-A" with "+", "-", a blank or a
// tab after it, blanks and tabs, and the target (trailing blanks removed). Throws
// std::runtime_error: "Error in option, invalid syntax" or "Uknown option".
[[nodiscard]] TMakeCommand ParseMakeCommand(std::string_view commandLine);

// Runs the make's actions. The tool runner implements it; tests script it.
class IMakeActionRunner {
public:
    virtual ~IMakeActionRunner();
    // Runs one action line in workDir; the action's messages name defaultFile when they name
    // none. False when it failed; the runner has reported why.
    virtual bool RunMakeAction(std::string_view action, std::string_view defaultFile,
                               std::string_view workDir) = 0;
    // The user pressed Stop.
    [[nodiscard]] virtual bool StopRequested() const = 0;
};

// The include lines the check of "-A+" follows: a line pattern of the target compiler
// description and the extension a name without one gets.
struct TMakeIncludeRule {
    std::string pattern;
    std::string defaultExtension;
};

// What the include check knows of one file; kept by the caller for the life of the project so
// that a file is scanned again only when its time changed.
struct TIncludesInfo {
    std::int64_t time = 0;
    std::vector<std::string> includes;
    bool visiting = false;
    bool current = false;
    bool compareOwnTime = false;
    bool newer = false;
};
using TIncludeCache = std::map<std::string, TIncludesInfo>;

// What one run of the make needs beside its command line.
struct TInternalMakeSetup {
    IMakeActionRunner* runner = nullptr;
    std::optional<TMakeIncludeRule> includes; // none: no include is found
    TIncludeCache* includeCache = nullptr;    // none: a cache for this run alone
    // The tool-run state whose MakefileDir names the makefile's folder while the make runs.
    TToolRunState* state = nullptr;
};

// Runs the command line's make in workDir (a relative makefile is taken from there). Every entry
// goes to the group toolName + " - Internal make" ("Internal make" without a name), as an error
// with the tool flag for a wrong command line or makefile, a failed target or a cycle, else the
// closing information "Internal make successfuly complete the ..." with the number of actions
// run. Earlier tool entries are removed first. What a failed, killed or stopped action wrote to
// its target is deleted, so that the next make makes it again. True when the make succeeded.
bool RunInternalMake(std::string_view toolName, std::string_view commandLine,
                     std::string_view workDir, IErrorReport& report,
                     const TInternalMakeSetup& setup);
// The same with the actions run by the tool runner on the configured tools.
bool RunInternalMake(std::string_view toolName, std::string_view commandLine,
                     std::string_view workDir, IErrorReport& report);

} // namespace ds
