#pragma once
// What the last code generation produced and where: project name and directories at the time,
// the shared modules and extra files with their dates, the event modules with their methods and
// the module lists. The next generation compares against it. This unit writes and reads the
// sections "Options" and "GenFiles" inside the generation-information file.

#include "foundation/sectioned_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ds {

struct TKS_Sts;

struct TGenExtraFile {
    std::string Name;
    std::int32_t Type = 0;
};

struct TGenEventModule {
    std::string Name;
    std::optional<std::vector<std::string>> Methods;
};

// Order of the six generation directories.
enum class TGenDir : std::uint8_t { Events = 0, Drivers, Documentation, Binary, Fpga, Temporary };
constexpr std::size_t GenDirCount = 6;

// The record of the last generation; the project keeps one with its status record.
struct TGenerationContents {
    std::string GenProjectName;
    std::string GenProjectDir;                   // resolved, native, with a trailing separator
    std::string GenProjectDirText;               // as stored
    std::array<std::string, GenDirCount> Dest;   // relative texts as stored
    std::array<std::string, GenDirCount> GenAbs; // their absolute folders
    // Texts that reading emptied because they named their folder absolute. The writer stores
    // such a folder again: written empty it would read back as the base folder, and the next
    // generation would move the editor's files there.
    std::array<bool, GenDirCount> DestReadAbsolute{};
    bool LinkerFileGenerated = false;
    bool MakefileGenerated = false;
    std::vector<std::string> GenSharedModules;
    std::vector<TGenExtraFile> GenExtraFiles;
    std::optional<std::vector<TGenEventModule>> GenEventModules; // sorted by name after reading
    std::optional<std::vector<std::string>> GenAllModules;       // sorted after reading
    std::optional<std::vector<std::string>> GenExternModules;
    std::optional<std::vector<std::string>> GenBeanModules;
};

// Appends the two sections. File dates are those of the files in the generated drivers folder.
void WriteGenerationInfo(TLines& lines, const TKS_Sts& sts, const TGenerationContents& gen);
// Reads them; the cursor stands after the header "Options". The record's last-generation fields
// follow what was read.
void ReadGenerationInfo(const TLines& lines, int& cursor, TKS_Sts& sts, TGenerationContents& gen);
// The absolute folder of a relative one below a native base, resolved as the options resolve
// it (StoredFolderPath); the base when that folder does not exist. A stored absolute text
// equal to its resolution is emptied.
void ResolveRelativeDir(std::string_view base, std::string& relative, std::string& absolute);
void ClearGenerationInfo(TKS_Sts& sts, TGenerationContents& gen);
// Records the folder text a generation wrote to, in place of the one read from the file.
void RecordGeneratedDest(TGenerationContents& gen, TGenDir dir, std::string text);
// A date field that the file lacks; it matches no file's date.
inline constexpr std::int64_t MissingDateField = -2;
// Reads the lists that a CPU bean's section of the file may hold, each only when it is the next
// field: the shared modules, the extra files, the event modules (each with its methods when
// they follow; kept sorted), all modules (sorted) and the extern modules.
void ReadCpuGenerationLists(const TLines& lines, int& cursor, TGenerationContents& gen);
// Whether a stored date of a shared module or extra file ("Shrd" and "Xtra" keys after the
// cursor) differs from the date of that file in the generated drivers folder now. Files of
// extensions that are not the compiler's code, header or assembler ones are not compared; false
// without a compiler.
[[nodiscard]] bool GeneratedFileDatesDiffer(const TLines& lines, int cursor, const TKS_Sts& sts,
                                            const TGenerationContents& gen);
// Whether a bean module the last generation wrote (a bean's name that both the bean modules
// and all modules list) has none of its header, code and assembler files in the generated
// drivers folder now, as after the project was copied without them. A bean without a module of
// its own is not in all modules and is not looked for; false without a compiler or without
// either list.
[[nodiscard]] bool GeneratedBeanModuleMissing(const TKS_Sts& sts, const TGenerationContents& gen);

} // namespace ds
