/*
 * Sorts command-line parameters into switches and files and collects a message for each one it
 * cannot use. ReadCommandLine passes a switch to ReadSwitch and the rest to ReadFile; ReadSwitch
 * itself falls back to ReadFile for an absolute name. ReadBatchCommandLine runs the same reader
 * with a switch reader of its own, then turns the files that were found into errors.
 */
#include "shell/command_line.h"

#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/quoted.h"

namespace ds {

namespace {

constexpr std::string_view UnknownParameterText = "Unknown command-line parameter: ";
constexpr std::string_view UnknownArgumentText = "Unknown argument: ";
constexpr std::string_view TestAllSwitch = "TestAll=";
constexpr std::string_view StopOnErrorsSwitch = "StopOnErrors";

// Needs a parameter that is not empty, since front() has no meaning on an empty view;
// ReadCommandLine skips empty ones first.
bool IsSwitch(std::string_view parameter) {
    return parameter.front() == '-' || parameter.front() == '/';
}

// Absolute file names start with "/" here as switches do; a parameter that no switch takes and
// that holds a further "/" is a file ("/home/u/a.ks"), so both keep working.
bool IsAbsoluteFileName(std::string_view parameter) {
    return parameter.front() == '/' && parameter.find('/', 1) != std::string_view::npos;
}

void ReadFile(std::string_view parameter, TCommandLine& result);

void ReadSwitch(std::string_view parameter, const TOwnSwitchReader& ownSwitch,
                TWorkDirFailure workDirFailure, TCommandLine& result) {
    // The order of the tests matters: "/TestAll=/home/u" also holds a further "/", so the switch
    // readers must see it before the test for an absolute file name does.
    if (const std::optional<std::string> folder = WorkDirSwitch(parameter)) {
        std::optional<std::string> warning = workDirFailure == TWorkDirFailure::KeepsRoot
                                                 ? SetUserDataRoot(*folder)
                                                 : ChangeUserDataRoot(*folder);
        if (warning) {
            result.messages.push_back({WARN, std::move(*warning)});
        }
        return;
    }
    if (ownSwitch && ownSwitch(parameter)) {
        return;
    }
    if (IsAbsoluteFileName(parameter)) {
        ReadFile(parameter, result);
        return;
    }
    result.messages.push_back({WARN, std::string(UnknownParameterText) + Quoted(parameter)});
}

void ReadFile(std::string_view parameter, TCommandLine& result) {
    std::string name(parameter);
    // "demo" is read as "demo.ks"; the error below still quotes the parameter as it was typed.
    if (SplitFileName(name).extension.empty()) {
        name += ".ks";
    }
    const std::string extension = SplitFileName(name).extension;
    if (SameText(extension, "KSupd")) {
        result.startUpdatePackages.push_back(name);
        return;
    }
    if (SameText(extension, "ks")) {
        result.startProjects.push_back(AbsolutePath(name));
        result.projectsOnCommandLine = true;
        return;
    }
    result.messages.push_back({ERROR, std::string(UnknownArgumentText) + Quoted(parameter)});
}

} // namespace

TCommandLine ReadCommandLine(const std::vector<std::string>& parameters,
                             const TOwnSwitchReader& ownSwitch, TWorkDirFailure workDirFailure) {
    TCommandLine result;
    for (auto it = parameters.rbegin(); it != parameters.rend(); ++it) {
        const std::string_view parameter = *it;
        if (parameter.empty()) {
            continue;
        }
        if (IsSwitch(parameter)) {
            ReadSwitch(parameter, ownSwitch, workDirFailure, result);
            continue;
        }
        ReadFile(parameter, result);
    }
    return result;
}

TBatchCommandLine ReadBatchCommandLine(const std::vector<std::string>& parameters) {
    TBatchCommandLine batch;
    // A false from here sends the parameter on through ReadSwitch, so "-TestAll=" without a folder
    // ends as an unknown parameter. Cutting off the first character needs no check, because empty
    // parameters do not get this far.
    const auto ownSwitch = [&batch](std::string_view parameter) {
        const std::string_view name = parameter.substr(1);
        if (StartsText(TestAllSwitch, name)) {
            const std::string_view folder = name.substr(TestAllSwitch.size());
            if (folder.empty()) {
                return false;
            }
            std::string absolute = AbsolutePath(folder);
            if (!absolute.empty() && absolute.back() != '/') {
                absolute += '/';
            }
            // Parameters arrive from the last to the first and each overwrites the folder, so the
            // first "-TestAll=" of the command line wins.
            batch.startFolder = std::move(absolute);
            return true;
        }
        if (SameText(name, StopOnErrorsSwitch)) {
            batch.stopOnErrors = true;
            return true;
        }
        return false;
    };
    // The reader's own messages come first; the refused files are appended after them.
    TCommandLine common = ReadCommandLine(parameters, ownSwitch, TWorkDirFailure::EndsRun);
    batch.messages = std::move(common.messages);
    // The test run opens the projects of its folder tree itself; a file named besides would be
    // silently left out, so it is refused.
    for (const std::string& name : common.startProjects) {
        batch.messages.push_back(
            {ERROR, "A project file cannot be given to the test run: " + Quoted(name)});
    }
    for (const std::string& name : common.startUpdatePackages) {
        batch.messages.push_back(
            {ERROR, "An update package cannot be given to the test run: " + Quoted(name)});
    }
    return batch;
}

} // namespace ds
