/*
 * Keeps the installation root, the user data root and the temporary folder in one process-wide
 * state that the functions here read or change. InitDataRoots fills both roots from given inputs
 * or from the environment, and ChangeUserDataRoot may then replace the user root, testing the new
 * folder against the installation root set before. The temporary folder is made only when
 * something asks for it, which includes choosing a user root when no home is known. DoneDataRoots
 * empties the state again.
 */
#include "foundation/data_roots.h"

#include "foundation/ascii.h"
#include "platform/file_system.h"
#include "platform/program_file.h"

#include <memory>
#include <stdexcept>

namespace ds {

namespace {

// tempDir repeats the path of tempFolder with a closing "/", so that ProgramTempDir can return a
// reference; it means something only while tempFolder is set.
struct TDataRootState {
    std::string installRoot;
    std::string userDataRoot;
    std::string tempDir;
    std::unique_ptr<TTempFolder> tempFolder;
};

TDataRootState& State() noexcept {
    static TDataRootState state;
    return state;
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// True when path lies in root or is root itself (both absolute, normalized, ending with "/").
bool IsInside(std::string_view path, std::string_view root) {
    // The closing "/" of root keeps siblings apart: "/opt/data2/" does not start with
    // "/opt/data/". An empty root is tested first, since it would otherwise be a prefix of every
    // path.
    return !root.empty() && path.substr(0, root.size()) == root;
}

std::string DefaultUserDataRoot(const TDataRootInputs& inputs) {
    const std::string program(ProgramFolderName);
    if (!inputs.xdgDataHome.empty() && inputs.xdgDataHome.front() == '/') {
        return WithSlash(JoinPath(inputs.xdgDataHome, program));
    }
    if (!inputs.home.empty()) {
        return WithSlash(JoinPath(inputs.home, ".local/share/" + program));
    }
    // This makes the temporary folder on disk, and a user root placed in it goes away with it in
    // DoneDataRoots.
    try {
        return WithSlash(JoinPath(ProgramTempDir(), program));
    } catch (const std::runtime_error&) {
        return {}; // no place to write at all: every write names its failure later
    }
}

} // namespace

std::string ChooseInstallRoot(std::string_view programDir, std::string_view compiledRoot) {
    if (!programDir.empty()) {
        const std::string installed = JoinPath(programDir, InstalledDataFromProgram);
        if (DirectoryExists(installed)) {
            return AbsolutePath(installed);
        }
    }
    return std::string(compiledRoot);
}

TDataRootInputs DataRootInputsFromEnvironment() {
    TDataRootInputs inputs;
#ifdef DS_INSTALL_DATA_ROOT
    constexpr std::string_view compiledRoot = DS_INSTALL_DATA_ROOT;
#else
    constexpr std::string_view compiledRoot;
#endif
    inputs.installRoot = ChooseInstallRoot(ProgramDirectory().value_or(""), compiledRoot);
    inputs.xdgDataHome = GetEnv("XDG_DATA_HOME").value_or("");
    inputs.home = GetEnv("HOME").value_or("");
    return inputs;
}

void InitDataRoots() {
    InitDataRoots(DataRootInputsFromEnvironment());
}

void InitDataRoots(const TDataRootInputs& inputs) {
    TDataRootState& state = State();
    state.installRoot =
        inputs.installRoot.empty() ? std::string() : WithSlash(AbsolutePath(inputs.installRoot));
    state.userDataRoot = DefaultUserDataRoot(inputs);
}

std::optional<std::string> WorkDirSwitch(std::string_view argument) {
    constexpr std::string_view key = "WD=";
    // The shortest switch has four characters: "-WD=" passes and gives an empty folder, not
    // nullopt, which ChangeUserDataRoot then refuses with a reason.
    if (argument.size() < 1 + key.size() || (argument[0] != '-' && argument[0] != '/')) {
        return std::nullopt;
    }
    if (!SameText(argument.substr(1, key.size()), key)) {
        return std::nullopt;
    }
    return std::string(argument.substr(1 + key.size()));
}

std::optional<std::string> ChangeUserDataRoot(std::string_view folder) {
    TDataRootState& state = State();
    if (folder.empty()) {
        return "The working data folder is empty";
    }
    const std::string root = WithSlash(AbsolutePath(folder));
    // Tested before the folder is made, so a refused one leaves nothing behind in the installation
    // tree.
    if (IsInside(root, state.installRoot)) {
        return "The working data folder \"" + root + "\" lies in the installation folder";
    }
    try {
        MakeDirectories(root);
    } catch (const std::runtime_error&) {
        return "Cannot create the working data folder \"" + root + "\"";
    }
    // Set only after every check has passed; an early return leaves the previous root in force.
    state.userDataRoot = root;
    return std::nullopt;
}

std::optional<std::string> SetUserDataRoot(std::string_view folder) {
    std::optional<std::string> reason = ChangeUserDataRoot(folder);
    // The failed change left the state alone, so the root named here is the previous one.
    if (reason) {
        *reason += "; the data folder \"" + State().userDataRoot + "\" is used";
    }
    return reason;
}

const std::string& InstallRoot() noexcept {
    return State().installRoot;
}
const std::string& UserDataRoot() noexcept {
    return State().userDataRoot;
}

const std::string& ProgramTempDir() {
    TDataRootState& state = State();
    if (!state.tempFolder) {
        // If this throws, tempFolder stays null and the next call tries again.
        state.tempFolder = std::make_unique<TTempFolder>(ProgramTempPrefix);
        state.tempDir = WithSlash(state.tempFolder->Path());
    }
    return state.tempDir;
}

void SweepProgramTempFolders() {
    for (const std::string_view prefix : {ProgramTempPrefix, ToolTempPrefix}) {
        SweepDeadTempFolders(prefix);
    }
}

std::string_view ProgramVersion() noexcept {
#ifdef DS_VERSION_TEXT
    return DS_VERSION_TEXT;
#else
    return {};
#endif
}

void DoneDataRoots() noexcept {
    TDataRootState& state = State();
    // With the pointer null, a later ProgramTempDir makes a fresh folder.
    state.tempFolder.reset();
    state.tempDir.clear();
    state.installRoot.clear();
    state.userDataRoot.clear();
}

} // namespace ds
