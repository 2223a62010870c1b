#pragma once
// The external tools the Tools menu and the Compile command run: their descriptions read from
// the data roots (one "Config\KS\Tools\NAME.tol" file each, and the older common file
// "Config\KS\KS_Tools.cnf"), their menu shortcuts, and a run of one tool as a child process
// with an argument vector, its output becoming tool entries of the Errors window.

#include "shell/build_commands.h"

#include "foundation/sectioned_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IErrorReport;

// The tools in menu order, and what could not be read (empty when everything was).
struct TToolList {
    std::vector<TToolEntry> tools;
    std::string problem;
};

// One description from its section's fields onward. Throws std::runtime_error naming the file
// and line for a "HotKey" outside 0..65535 or an "Order" outside the 32-bit range.
[[nodiscard]] TToolEntry ReadToolDescription(TLinesView lines, int& cursor, std::string_view file);
// The common file's descriptions first (a broken one is skipped), then the ".tol" files of the
// user data root and of the installation root (the user's copy of a name wins); a ".tol" file
// that cannot be read ends the reading and is named in problem. A description whose name is
// already listed replaces the listed one's fields. Sorted by "Order", equal orders kept in
// their place.
[[nodiscard]] TToolList LoadToolDescriptions();

// The menu text of a shortcut in the encoding of the shortcut editor (the key code in the low
// byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000): "Ctrl+Shift+F9"; empty for 0 or a key without
// a name here.
[[nodiscard]] std::string ToolHotKeyText(int hotKey);

// The tool's parameters as arguments: split at blanks, double quotes keep blanks inside one
// argument and are removed.
[[nodiscard]] std::vector<std::string> SplitToolParameters(std::string_view parameters);

// The group of a tool's Errors window entries.
[[nodiscard]] std::string ToolMessageGroup(std::string_view toolName);

// Runs the program with its arguments in workDir, each output line a tool message of the
// tool's group, a program that cannot start or ends with a code other than 0 an error entry.
// Earlier tool entries are removed first. True when it ended with 0.
bool RunExternalTool(std::string_view toolName, const std::vector<std::string>& arguments,
                     std::string_view workDir, IErrorReport& report);

} // namespace ds
