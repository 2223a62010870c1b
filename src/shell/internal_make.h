#pragma once
// The build's make: the command line the Make command builds for the generated makefile, and
// the make that runs it. Until the system has a make of its own, GNU make runs the makefile;
// its output becomes tool entries of the Errors window.

#include <string>
#include <string_view>

namespace ds {

class IErrorReport;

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

// The makefile (up to the first blank, or between double quotes), blanks and tabs, an optional
// "-A" with "+", "-", a blank or a tab after it, blanks and tabs, and the target (trailing blanks
// removed). Throws std::runtime_error: "Error in option, invalid syntax", "Uknown option", or
// for a makefile name without its closing quote or an empty one.
[[nodiscard]] TMakeCommand ParseMakeCommand(std::string_view commandLine);

// Runs the command line's make in workDir (a relative makefile is taken from there). Every entry
// goes to the group toolName + " - Internal make" ("Internal make" without a name): each output
// line of make a tool message, and an error entry for a command that cannot run, a missing
// makefile or a make that failed. Earlier tool entries are removed first. True when make
// succeeded.
bool RunInternalMake(std::string_view toolName, std::string_view commandLine,
                     std::string_view workDir, IErrorReport& report);

} // namespace ds
