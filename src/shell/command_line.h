#pragma once
// The program's command line: "WD=" switches that choose the user data root, project and update
// package files to open, and the messages about what was not understood. One reader serves the
// windowed program and the headless test run, which adds switches of its own.

#include "foundation/message_box.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TCommandLineMessage {
    TMsgFlags style = WARN; // WARN or ERROR
    std::string text;
};

struct TCommandLine {
    // Both lists hold their files in reverse command-line order, because the parameters are read
    // from the last; the start-up takes them from the end, so they open in command-line order.
    std::vector<std::string> startProjects; // absolute names
    std::vector<std::string> startUpdatePackages;
    bool projectsOnCommandLine = false;
    // In the order they arose (the last parameter's first).
    std::vector<TCommandLineMessage> messages;
};

// A switch of the caller's own ("-X" or "/X", the whole parameter); true when it took it.
using TOwnSwitchReader = std::function<bool(std::string_view parameter)>;

// What a "WD=" switch whose folder cannot be the user data root means: the windowed program goes
// on with the root it has (the warning says which), the test run does not start at all.
enum class TWorkDirFailure { KeepsRoot, EndsRun };

// Reads the parameters (without the program name) from the last to the first. A "WD=" switch
// becomes the user data root at once (SetUserDataRoot; its warning joins the messages), so the
// first such switch of the command line wins. Other switches go to ownSwitch; one it does not
// take is a file when it starts with "/" and holds a further "/" (an absolute name), else it
// gives "Unknown command-line parameter: "; files without extension get ".ks"; files
// that are neither ".ks" nor ".KSupd" give "Unknown argument: ". Never throws for bad input.
[[nodiscard]] TCommandLine
ReadCommandLine(const std::vector<std::string>& parameters, const TOwnSwitchReader& ownSwitch = {},
                TWorkDirFailure workDirFailure = TWorkDirFailure::KeepsRoot);

// The headless test run's command line: the common one plus "-TestAll=" (or "/TestAll=", the
// start folder) and "-StopOnErrors"; it takes no project or package file. A "WD=" folder that
// cannot be the user data root ends the run (TWorkDirFailure::EndsRun).
struct TBatchCommandLine {
    std::optional<std::string> startFolder; // absolute, with a trailing separator
    bool stopOnErrors = false;
    // Every message means the command line is wrong: the run refuses to start.
    std::vector<TCommandLineMessage> messages;
};

[[nodiscard]] TBatchCommandLine ReadBatchCommandLine(const std::vector<std::string>& parameters);

} // namespace ds
