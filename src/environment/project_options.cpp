#include "environment/project_options.h"

#include "environment/env_config.h"
#include "foundation/abstract_storage.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/strings_storage.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/quoted.h"
#include "project/program_options.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ds {

static constexpr std::string_view OptionsSection = "Options";

// Both forms write through the storage interface; the text form works on the caller's lines.
static void WriteOptionFields(TAbstractStorage& s, const TKS_Sts& sts,
                              const TProjectCounters& counters) {
    const TProgramOptions& o = ProgramOptions();
    s.WriteString("EventsDirectory", sts.CodeDir);
    s.WriteString("DestinationSubDir", sts.DriversDir);
    s.WriteString("DocumentationDir", sts.DocDir);
    s.WriteString("CompiledFilesSubDir", sts.BinaryDir);
    s.WriteString("FPGAsubdirectory", sts.FpgaDir);
    s.WriteString("TemporaryDir", sts.TempDir);
    s.WriteInt64("OverwriteEvents", sts.OverwriteEvents);
    s.WriteBool("GenerateISRs", sts.GenerateISRs);
    s.WriteInt64("OverwriteBeanDrv", sts.OverwriteBeanDrv);
    s.WriteBool("ReviewCodeGenChanges", sts.ReviewCodeGenChanges);
    s.WriteBool("UseExistingModules", sts.UseExistingModules);
    s.WriteBool("RenamePeripheries", o.RenamePeripheries);
    s.WriteBool("Autodependency", o.Autodependency);
    s.WriteCardinal("ProjectCompNumb", counters.ProjectCompNumb);
    s.WriteBool("DelUnusedPreviouslyGenFiles", o.DelUnusedPreviouslyGenFiles);
    s.WriteBool("GeneratedCodeFrozen", sts.Frozen);
}

void WriteProjectOptions(TLines& lines, const TKS_Sts& sts, const TProjectCounters& counters) {
    TStringsStorage storage(1);
    WriteSection(lines, OptionsSection, true);
    storage.AttachLines(lines);
    storage.SetPosition(static_cast<std::int32_t>(lines.size()));
    WriteOptionFields(storage, sts, counters);
}

void WriteProjectOptionsToStorage(TAbstractStorage& storage, const TKS_Sts& sts,
                                  const TProjectCounters& counters) {
    storage.BeginSection(OptionsSection, true);
    WriteOptionFields(storage, sts, counters);
    storage.EndSection("", OptionsSection, false);
}

// TEMP and TMP are seldom set here; they fall back to the usual temporary folder.
static std::optional<std::string> EnvironmentFolder(const std::string& name) {
    if (auto value = GetEnv(name.c_str())) {
        return value;
    }
    if (SameText(name, "TEMP") || SameText(name, "TMP")) {
        return GetEnv("TMPDIR").value_or("/tmp");
    }
    return std::nullopt;
}

bool EnsureDirectory(std::string_view base, std::string& option, bool create, std::string& absolute,
                     bool ask) {
    const std::string baseFolder = AsNativeFolder(std::string(base));
    if (option.size() > 2 && option.front() == '%' && option.back() == '%') {
        const std::string name = option.substr(1, std::min<std::size_t>(option.size() - 2, 255));
        const auto value = EnvironmentFolder(name);
        absolute = value && DirectoryExists(*value) ? AsNativeFolder(*value) : baseFolder;
        return false;
    }
    if (option.empty()) {
        absolute = baseFolder;
        return false;
    }
    if (!IsPathSeparator(option.back())) {
        option += '\\';
    }
    // Without a base (a project that has no folder yet) a relative option names no folder: it
    // would otherwise land in the process's current directory.
    if (baseFolder.empty() && !IsPathSeparator(option.front())) {
        absolute.clear();
        return false;
    }
    const std::optional<std::string> resolved = StoredFolderPath(baseFolder, option);
    if (!resolved) {
        throw std::runtime_error("Invalid directory: \"" + option + "\"");
    }
    const std::string& folder = *resolved;
    if (DirectoryExists(folder) || !create) {
        absolute = AsNativeFolder(folder);
        return false;
    }
    // The options come from the project file: a folder outside the base is made only when the
    // user agrees, whatever the option to ask says.
    const bool outside = !AsNativeFolder(folder).starts_with(baseFolder);
    if ((ask || outside) &&
        ShowMessageBox(YN_CNFRM, "Destination directory not found. Do you want to create it? (" +
                                     folder + ")") != ModalYes) {
        option.clear();
        absolute = baseFolder;
        return true;
    }
    MakeDirectories(folder);
    absolute = AsNativeFolder(folder);
    return false;
}

namespace {

// One directory option: its key, the record's option and absolute folder, and its base.
struct TDirOption {
    std::string_view key;
    std::string TKS_Sts::*option;
    std::string TKS_Sts::*absolute;
    bool fromCode;    // based on the absolute code directory, else on the project directory
    bool defaultBase; // a missing field means the base itself
};

constexpr std::array<TDirOption, 6> DirOptions = {{
    {"EventsDirectory", &TKS_Sts::CodeDir, &TKS_Sts::EventsDirAbs, false, true},
    {"DestinationSubDir", &TKS_Sts::DriversDir, &TKS_Sts::DriversDirAbs, true, false},
    {"DocumentationDir", &TKS_Sts::DocDir, &TKS_Sts::DocDirAbs, false, true},
    {"CompiledFilesSubDir", &TKS_Sts::BinaryDir, &TKS_Sts::BinaryDirAbs, true, false},
    {"FPGAsubdirectory", &TKS_Sts::FpgaDir, &TKS_Sts::FpgaDirAbs, true, false},
    {"TemporaryDir", &TKS_Sts::TempDir, &TKS_Sts::TempDirAbs, false, true},
}};

} // namespace

// True when the directory could not be resolved or was declined.
static bool ResolveOption(TKS_Sts& sts, const TDirOption& d, bool create, bool ask) {
    const std::string base =
        AsNativeFolder(d.fromCode ? sts.EventsDirAbs : std::string(sts.ProjectDir));
    std::string& option = sts.*d.option;
    std::string& absolute = sts.*d.absolute;
    if (option.empty()) {
        absolute = base;
        return false;
    }
    try {
        return EnsureDirectory(base, option, create, absolute, ask);
    } catch (const std::exception&) {
        option.clear();
        absolute = base;
        return true;
    }
}

static void ClearGenerationDirs(TKS_Sts& sts) {
    TGenerationInfo& g = sts.GenerationInfo;
    g.LastGenEventsDir.clear();
    g.LastGenDriversDir.clear();
    g.LastGenDocDir.clear();
    g.LastGenCompiledDir.clear();
    g.LastGenProjectDir.clear();
}

// The highest value each numbered choice has a meaning for.
static constexpr std::int64_t MaxOverwriteEvents = 3;  // smart update
static constexpr std::int64_t MaxOverwriteBeanDrv = 2; // preserving user changes

// The project file as the Errors window names it.
static std::string ProjectFileName(const TKS_Sts& sts) {
    if (sts.ProjectName.empty()) {
        return "project text";
    }
    return sts.ProjectDir + sts.ProjectName + ".ks";
}

// A choice stored as a number. A value without a meaning would otherwise be cut to a byte and
// turn into another choice (258 into "always overwrite"): it is reported, and the option keeps
// its current value. linesKnown: the storage's position is a line index of the project file.
static void ReadChoiceOption(TAbstractStorage& s, bool linesKnown, TKS_Sts& sts,
                             std::string_view key, std::int64_t highest, std::uint8_t& option) {
    const std::int64_t value = s.ReadInt64(key, option);
    if (value >= 0 && value <= highest) {
        option = static_cast<std::uint8_t>(value);
        return;
    }
    // After a field that was read the position is the line after it: the field's line counted
    // from 1.
    const int line = linesKnown ? s.GetPosition() : 0;
    sts.ErrorReport().AddFileMessage(mfWarning, ProjectFileName(sts), line,
                                     std::string(key) + "=" + std::to_string(value) +
                                         " is out of range 0.." + std::to_string(highest) +
                                         "; the value " + std::to_string(option) + " is kept");
}

static bool ReadOptionFields(TAbstractStorage& s, bool linesKnown, bool create, TKS_Sts& sts,
                             bool ask, TProjectCounters& counters) {
    ClearGenerationDirs(sts);
    bool failed = false;
    for (const TDirOption& d : DirOptions) {
        const std::string base =
            AsNativeFolder(d.fromCode ? sts.EventsDirAbs : std::string(sts.ProjectDir));
        sts.*d.option = s.ReadString(d.key, d.defaultBase ? base : std::string());
        failed = ResolveOption(sts, d, create, ask) || failed;
    }
    TProgramOptions& o = ProgramOptions();
    ReadChoiceOption(s, linesKnown, sts, "OverwriteEvents", MaxOverwriteEvents,
                     sts.OverwriteEvents);
    sts.GenerateISRs = s.ReadBool("GenerateISRs", sts.GenerateISRs);
    ReadChoiceOption(s, linesKnown, sts, "OverwriteBeanDrv", MaxOverwriteBeanDrv,
                     sts.OverwriteBeanDrv);
    sts.ReviewCodeGenChanges = s.ReadBool("ReviewCodeGenChanges", sts.ReviewCodeGenChanges);
    sts.UseExistingModules = s.ReadBool("UseExistingModules", false);
    o.RenamePeripheries = s.ReadBool("RenamePeripheries", true);
    o.Autodependency = s.ReadBoolIfAt("Autodependency", o.Autodependency);
    (void)s.ReadStringIfAt("CommonExternModules", "");
    const std::int64_t numb = s.ReadInt64("ProjectCompNumb", 1);
    if (numb < 0 || numb > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error("Range check error");
    }
    counters.ProjectCompNumb = static_cast<std::uint32_t>(numb);
    o.DelUnusedPreviouslyGenFiles =
        s.ReadBool("DelUnusedPreviouslyGenFiles", o.DelUnusedPreviouslyGenFiles);
    sts.Frozen = s.ReadBool("GeneratedCodeFrozen", sts.Frozen);
    return failed;
}

bool ReadProjectOptions(const TLines& lines, int& cursor, bool createDirs, TKS_Sts& sts, bool ask,
                        TProjectCounters& counters) {
    TStringsStorage storage(0);
    // The storage only reads the lines it is attached to.
    storage.AttachLines(const_cast<TLines&>(lines));
    storage.SetPosition(cursor);
    const bool failed = ReadOptionFields(storage, true, createDirs, sts, ask, counters);
    cursor = storage.GetPosition();
    return failed;
}

bool ReadProjectOptionsFromStorage(TAbstractStorage& storage, bool createDirs, bool ask,
                                   TKS_Sts& sts, TProjectCounters& counters) {
    return ReadOptionFields(storage, false, createDirs, sts, ask, counters);
}

void UpdateDestinationDirs(TKS_Sts& sts) {
    const bool ask = ProgramOptions().AskToCreateSubDir;
    for (const TDirOption& d : DirOptions) {
        // The temporary directory is always asked about.
        (void)ResolveOption(sts, d, true, ask || d.key == "TemporaryDir");
    }
}

static bool CharInClass(unsigned char c, int cls) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    switch (cls) {
    case 0:
        return letter;
    case 1:
        return letter || digit;
    case 2:
        return letter || digit || c == '_';
    default:
        return true;
    }
}

// The whole character at byte i when i lies in a well-formed UTF-8 sequence, else the byte
// alone: a name in another alphabet is quoted as the user wrote it, never as half a letter.
static std::string_view CharacterAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const auto continuation = [&](std::size_t at) { return (byte(at) & 0xC0U) == 0x80U; };
    constexpr std::size_t MaxSequence = 4;
    std::size_t start = i;
    while (start > 0 && i - start < MaxSequence - 1 && continuation(start)) {
        --start;
    }
    const unsigned lead = byte(start);
    const std::size_t length = (lead & 0xE0U) == 0xC0U   ? 2
                               : (lead & 0xF0U) == 0xE0U ? 3
                               : (lead & 0xF8U) == 0xF0U ? 4
                                                         : 1;
    if (length == 1 || start + length <= i || start + length > text.size()) {
        return text.substr(i, 1);
    }
    for (std::size_t at = start + 1; at < start + length; ++at) {
        if (!continuation(at)) {
            return text.substr(i, 1);
        }
    }
    return text.substr(start, length);
}

static bool IsReservedKeyword(const TCompilerDesc& desc, std::string_view text) {
    return std::any_of(desc.KeyWord.begin(), desc.KeyWord.end(), [&](const std::string& k) {
        return desc.CaseSensitive ? k == text : SameText(k, text);
    });
}

int CheckIdentifier(int kind, std::string_view text, std::string& message, const TKS_Sts& sts) {
    message.clear();
    if (text.empty()) {
        if (kind == IdentOptional) {
            return 0;
        }
        message = "no identifier defined";
        return 2;
    }
    if (kind == IdentFileName && IsReservedFileName(text)) {
        message = Quoted(text) + " is OS reserved file name";
        return 2;
    }
    int result = 0;
    int cls = 3;
    if (const TCompilerDesc* desc = sts.Compiler) {
        if (kind == IdentFileName && text.size() > desc->FileNameMaxLen) {
            message = "file name too long: " + Quoted(text);
            return 2;
        }
        if ((kind == IdentFileName || kind == IdentIdentifier) &&
            text.size() > desc->IdentifierMaxLen) {
            message = "identifier too long: " + Quoted(text);
            return 2;
        }
        // Every reserved keyword counts, the first of the sorted list included.
        if (IsReservedKeyword(*desc, text)) {
            message = "identifier " + Quoted(text) + " is reserved keyword";
            result = 1;
        }
        cls = static_cast<int>(desc->IdentifierType);
    }
    if (kind == IdentNoLengthCheck && cls == 3) {
        cls = 2;
    }
    if (cls == 3) {
        return result;
    }
    for (std::size_t i = text.size(); i-- > 0;) {
        if (!CharInClass(static_cast<unsigned char>(text[i]), cls)) {
            message = "unknown char in identifier: " + Quoted(CharacterAt(text, i));
            return 2;
        }
    }
    if (kind != IdentAnyFirstChar && text.front() >= '0' && text.front() <= '9') {
        message = "incorrect first character: " + Quoted(text.substr(0, 1));
        return 2;
    }
    return result;
}

static constexpr std::array<std::string_view, 3> NumberFormatNames = {"DEC", "HEX", "BIN"};

static int NumberFormatIndex(std::string_view text) {
    const auto it = std::find(NumberFormatNames.begin(), NumberFormatNames.end(), text);
    return it == NumberFormatNames.end() ? 0 : static_cast<int>(it - NumberFormatNames.begin());
}

int ReadNumberFormat(const TLines& lines, int& cursor, std::string_view name) {
    return NumberFormatIndex(ReadStrField(lines, cursor, name, "DEC"));
}

int ReadNumberFormatFromStorage(TAbstractStorage& storage, std::string_view name) {
    return NumberFormatIndex(storage.ReadString(name, "DEC"));
}

bool IsAppTerminating() {
    return Environment().AppTerminating;
}

} // namespace ds
