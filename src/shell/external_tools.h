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
    std::vector<std::string> problems;
};

// One description from its section's fields onward: each key searched forward from the one
// before, a missing key keeping the default, except "Order" (missing: after the numbered ones),
// "Visible" (missing: true) and "Environment" (read only as the very next key). The name is
// cleaned with CleanToolName. Throws std::runtime_error naming the file and line for a
// "HotKey" outside 0..65535, an "Order" outside the 32-bit range or an "AppTyp" outside 0..4.
[[nodiscard]] TToolEntry ReadToolDescription(TLinesView lines, int& cursor, std::string_view file);
// Appends the keys of one description in their stored order (the section is the caller's).
void WriteToolDescription(const TToolEntry& tool, TLines& lines);
// The whole ".tol" text: "[ToolInfo]", the keys, an empty line and "[_end_]".
[[nodiscard]] TLines ToolFileLines(const TToolEntry& tool);

// A tool name is also a file name: every character below a blank, from 127 up, or one of
// " % * / : < > ? \ | becomes "_", so no name reaches outside the tools' folder.
[[nodiscard]] std::string CleanToolName(std::string_view name);
// The tool of that name; "&" accelerator marks are removed from both names, which then compare
// exactly (case matters). Null when there is none.
[[nodiscard]] const TToolEntry* FindToolByName(const std::vector<TToolEntry>& tools,
                                               std::string_view name);

// The common file's descriptions first (a broken one is skipped; a file already taken over by
// a save is not read again), then the ".tol" files of the user data root and of the
// installation root (the user's copy of a name wins); a file without a [ToolInfo] section is
// passed over, one whose "AppTyp" is outside 0..4 is passed over and named in problems, any
// other ".tol" file that cannot be read ends the reading and is named in problems. A
// description whose name is already listed replaces the listed one's fields. Sorted by "Order",
// equal orders kept in their place, then numbered 1..n.
[[nodiscard]] TToolList LoadToolDescriptions();
// Writes every description to Config\KS\Tools\NAME.tol under the user data root, each whole
// through a temporary file renamed over the old one; only when every write succeeded are the
// user's ".tol" files of tools no longer listed removed and the common file marked as taken
// over. False (nothing removed) when a write was given up.
[[nodiscard]] bool SaveToolDescriptions(const std::vector<TToolEntry>& tools);

// The menu text of a stored shortcut through the one key table (environment/hot_keys.h):
// "Ctrl+Shift+F9"; empty for 0 or a key without a name there.
[[nodiscard]] std::string ToolHotKeyText(int hotKey);

// The tool's parameters as arguments: split at blanks, double quotes keep blanks inside one
// argument and are removed.
[[nodiscard]] std::vector<std::string> SplitToolParameters(std::string_view parameters);

// The group of a tool's Errors window entries.
[[nodiscard]] std::string ToolMessageGroup(std::string_view toolName);

} // namespace ds
