#pragma once
// The shell's per-user files in "Config\KS\": the environment file "KS_last.ini" (the last
// project or folder and the program-wide options), the remembered dialog folders
// "LastDirs.cnf" and the project open history "KSfopen.hst". Read from the user data root, else
// the installation root; always written to the user data root.

#include "foundation/sectioned_text.h"
#include "project/program_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TUserColorRegistry;

// "for_project", "for_directory", "one_global", "#NONE#".
[[nodiscard]] std::string_view DesktopModeText(TDesktopMode mode) noexcept;
// The mode of a text (exact); any other text, the empty one included, is ForProject.
[[nodiscard]] TDesktopMode DesktopModeFromText(std::string_view text) noexcept;

// What the environment file is written from and read against.
struct TEnvironmentFileContext {
    std::string projectDir;    // the current project's folder, empty without one
    std::string projectName;   // the bare project name, "Untitled" for a new one
    std::string updateAddress; // the configured web update address
    // The folder that stands for "the current folder": the project folder, else the user data
    // root (the program never changes its working directory).
    std::string currentFolder;
    TUserColorRegistry* colors = nullptr; // none: no user colours are written or read
};

inline constexpr std::string_view EnvironmentFileName = "Config\\KS\\KS_last.ini";
inline constexpr std::string_view LastDirsFileName = "Config\\KS\\LastDirs.cnf";
inline constexpr std::string_view OpenHistoryFileName = "Config\\KS\\KSfopen.hst";
inline constexpr std::size_t OpenHistoryLimit = 10;

// The lines of "KS_last.ini".
[[nodiscard]] TLines BuildEnvironmentFile(const TProgramOptions& options,
                                          const TEnvironmentFileContext& context);
// Writes "KS_last.ini" to the user data root, asking the user to repeat a failing save; a
// failure otherwise only loses the file. False when nothing was written.
bool WriteEnvironmentFile(const TProgramOptions& options, const TEnvironmentFileContext& context);
// Reads "KS_last.ini" into the options and gives "last": the last project file, else the last
// folder ending in a separator (the current folder when that no longer exists), empty when the
// file or its section "Options" is missing. A broken file yields the current folder.
[[nodiscard]] std::string ReadEnvironmentFile(TProgramOptions& options,
                                              const TEnvironmentFileContext& context);

// The remembered folders of the open and save dialogs, by purpose (letter case ignored).
class TLastDirectories final {
public:
    using TEntry = std::pair<std::string, std::string>; // purpose, folder

    // The folder remembered for the purpose, empty when none.
    [[nodiscard]] std::string Get(std::string_view purpose) const;
    // Replaces the purpose's folder, or adds the pair in sorted place.
    void Set(std::string_view purpose, std::string_view folder);
    [[nodiscard]] const std::vector<TEntry>& Entries() const noexcept { return m_entries; }

    // Replaces the list by the file's pairs (pairs with an empty part are skipped), then sorts
    // it; duplicates read from the file stay. A missing or broken file leaves it empty.
    void Read();
    // The file's lines; empty when the list is.
    [[nodiscard]] TLines Build() const;
    // Writes the file with the silent retries only; nothing for an empty list.
    bool Write() const;

private:
    std::vector<TEntry> m_entries;
};

// The project open history: at most 10 project files, the most recent first, no duplicates.
class TOpenHistory final {
public:
    // Puts the name at the top, removing an older entry of it and the entries beyond 10.
    void Add(std::string_view name);
    [[nodiscard]] const std::vector<std::string>& Entries() const noexcept { return m_entries; }

    // Adds the file's entries (oldest first) so that the most recent ends on top.
    void Read();
    [[nodiscard]] TLines Build() const;
    bool Write() const;

private:
    std::vector<std::string> m_entries;
};

} // namespace ds
