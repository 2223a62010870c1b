#pragma once
// The process-wide places of data files: the installation root (read only: the program never
// writes into it), the user data root (searched first, where the program writes), and the
// program's private temporary folder. The shell fixes them at start-up, before any data file
// is read. Paths are native and end with "/".

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// The name of the program's folder below the per-user data folder.
inline constexpr std::string_view ProgramFolderName = "dadarev-studio";

// Where an installation keeps the data tree, relative to the folder of the installed program
// (PREFIX/bin -> PREFIX/share/dadarev-studio); `cmake --install` puts it there.
inline constexpr std::string_view InstalledDataFromProgram = "../share/dadarev-studio";

// The installation data root: the installed tree beside the running program (programDir joined
// with InstalledDataFromProgram) when that folder exists, else compiledRoot, the source tree's
// data folder of the build. So an installed program finds its own data, and a build still runs
// beside its source. An empty programDir (the system did not tell) gives compiledRoot.
[[nodiscard]] std::string ChooseInstallRoot(std::string_view programDir,
                                            std::string_view compiledRoot);

// What the roots are computed from; the environment gives them in the program, tests give their
// own folders.
struct TDataRootInputs {
    std::string installRoot; // the data tree, as ChooseInstallRoot picks it
    std::string xdgDataHome; // $XDG_DATA_HOME; used only when absolute
    std::string home;        // $HOME
};

[[nodiscard]] TDataRootInputs DataRootInputsFromEnvironment();

// Sets InstallRoot and the default UserDataRoot ($XDG_DATA_HOME/<program>/, else
// ~/.local/share/<program>/). Never throws; without a home folder the user data root lies in the
// program's temporary folder, so nothing is written into the installation root.
void InitDataRoots();
void InitDataRoots(const TDataRootInputs& inputs);

// The folder of a "WD=" switch ("-WD=" or "/WD=", letters in any case), or nullopt when the
// argument is no such switch.
[[nodiscard]] std::optional<std::string> WorkDirSwitch(std::string_view argument);

// Makes a folder (relative names are taken from the folder the program was started in) the user
// data root, creating it with its missing parents. Returns nullopt on success, else a warning for
// the user; the previous root is kept then. A folder inside the installation root is refused.
[[nodiscard]] std::optional<std::string> SetUserDataRoot(std::string_view folder);
// The same without the words about the folder kept: for a caller that does not go on with it.
[[nodiscard]] std::optional<std::string> ChangeUserDataRoot(std::string_view folder);

[[nodiscard]] const std::string& InstallRoot() noexcept;
[[nodiscard]] const std::string& UserDataRoot() noexcept;
// The program's private temporary folder, made with mkdtemp under $TMPDIR (else /tmp) on first
// use and removed by DoneDataRoots. Throws std::runtime_error when it cannot be made.
[[nodiscard]] const std::string& ProgramTempDir();
// The starts of the names of the program's private folders under $TMPDIR (else /tmp): its own
// (ProgramTempDir) and each tool run's, which holds the tool's redirected input and output.
inline constexpr std::string_view ProgramTempPrefix = "dadarev-studio-";
inline constexpr std::string_view ToolTempPrefix = "ds-tool-";
// Removes those folders that processes which no longer run left behind (killed, or a removal
// of theirs failed). The model's start calls it, so that none outlives the next run: a run that
// starts no tool would otherwise never look.
void SweepProgramTempFolders();
[[nodiscard]] std::string_view ProgramVersion() noexcept;

// Removes the temporary folder and forgets the roots (program end; tests between cases).
void DoneDataRoots() noexcept;

} // namespace ds
