#pragma once
// The environment configuration of the installation ("Config\KS.cfg" and its add-on files
// "Config\KS_SUFFIX.cfg"): version texts, pages per CPU family, option presets, languages, update
// settings, enabled tools, installed CPU models and bean renames, with the process-wide state
// other units read, the reserved file names and the paths stored relative to the installation.

#include "foundation/ascii.h"
#include "foundation/language_desc.h"
#include "foundation/sectioned_text.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCompilerDescriptions;

// The configuration's own format version, compared as text with the four characters after the
// product name of a file's first header.
constexpr std::string_view ConfigVersionText = "0357";

// Number of built-in CPU models, the first rows of the component kind table.
constexpr int BuiltinCpuModelCount = 12;

// States of CpuModelStates.
constexpr std::uint8_t CpuModelNotInstalled = 0;
constexpr std::uint8_t CpuModelInstalled = 1;
constexpr std::uint8_t CpuModelShown = 2;

// The process-wide environment state; one object for the program, replaced by tests.
struct TEnvironment {
    TEnvironment();

    std::string ProductVersion = "?.??";
    std::string ProductInfo;
    std::string VersionInfo;
    // Entries "FAMILY=VALUE", in the order added.
    std::vector<std::string> HomePages;
    std::vector<std::string> SupportPages;
    std::vector<std::string> TutorialProjects;
    std::vector<std::string> TutorialHelpPages;
    std::string BenefitsHelpPage;
    std::vector<TLanguageDesc> LanguageDescs; // file order
    std::string UpdatePageUrl;
    std::string UpdateLaunchUrl;
    double LastWebUpdateDate = 0;
    std::optional<std::vector<std::string>> EnabledTools; // none: nothing restricted
    std::array<std::uint8_t, BuiltinCpuModelCount> CpuModelStates{};
    // Old type name -> new type name, letter case ignored; absent until a file renames a type.
    std::optional<std::map<std::string, std::string, TextLess>> BeanRenameTable;
    std::vector<std::string> ReservedFileNames; // sorted, letter case ignored
    std::string ComSpecPath;
    bool AppTerminating = false;
    // Faults met inside a configuration file's sections ("FILE(LINE): MESSAGE"; the file's
    // reading ended there), and add-on files left unread for their names ("FILE: MESSAGE"); the
    // rest of the start-up goes on.
    std::vector<std::string> ConfigProblems;
};

[[nodiscard]] TEnvironment& Environment();
// A fresh state as at program start (tests; the program's end).
void ResetEnvironment();

// Reads every configuration file and "Config\Update.date". Throws "KS.cfg not found", "Error
// during reading KS configuration file", the main file's load error and the "Critical error: ..."
// of a bad header; the caller ends the program then. An add-on file whose name is not "KS_" + a
// suffix without "." + ".cfg" is left unread and kept in ConfigProblems.
void ReadConfiguration();

// Loads "Config\KS.cfg" (empty suffix) or "Config\KS_" + suffix + ".cfg" into lines, checks its
// header (and reads the version texts of the main file) and positions the cursor: "*" after the
// first header, any other name after that section's header (letter case ignored). False when the
// section is not found or an add-on file is missing; throws for a missing main file or a bad
// header.
[[nodiscard]] bool OpenConfigFile(std::string_view suffix, std::string_view section, TLines& lines,
                                  int& cursor);

// Applies the lines of one configuration file ("KS.cfg" or "KS_SUFFIX.cfg", no folder): checks
// the header (throwing as ReadConfiguration does) and reads its sections; a fault inside the
// sections ends the file and is kept in ConfigProblems.
void ReadConfigLines(std::string_view fileName, const TLines& lines);

// One OPTIONS section for the families of its file ("*" for the main file).
void ReadEnvironmentOptions(const std::vector<std::string>& families, const TLines& lines,
                            int& cursor);

[[nodiscard]] const TLanguageDesc* FindLanguageDesc(std::string_view description);
// Descriptions of the languages, in file order, that some compiler can compile for the family.
[[nodiscard]] std::vector<std::string>
GetLanguagesForCpuFamily(std::string_view family, const TCompilerDescriptions& compilers);

// The rename step of ResolveRenamedBean, with the catalogue's look-up as isInstalled.
template <class Installed>
[[nodiscard]] bool ResolveRenamedName(std::string& name, const Installed& isInstalled) {
    // An installed name is usable whether or not any type was renamed.
    if (isInstalled(name)) {
        return true;
    }
    const auto& table = Environment().BeanRenameTable;
    if (!table) {
        return false;
    }
    const auto it = table->find(name);
    if (it == table->end()) {
        return false;
    }
    if (isInstalled(it->second)) {
        name = it->second;
        return true;
    }
    // One step only: a rename to a type that is not installed keeps the old name as the
    // table spells it.
    name = it->first;
    return false;
}

// Stores a path below the installation root without the root (unchanged in "one_global" mode or
// for a path elsewhere).
void WriteRelativePath(TLines& lines, std::string_view key, std::string_view path);
// Reads such a path back as an absolute one; a value ending in "." keeps its ".".
[[nodiscard]] std::string ReadRelativePath(const TLines& lines, int& cursor, std::string_view key,
                                           std::string_view def);

// The name is one of the reserved device names of the operating systems a project may move to.
[[nodiscard]] bool IsReservedFileName(std::string_view name);

} // namespace ds
