/*
 * Reads the installation's configuration into one process-wide TEnvironment that the other
 * functions here consult. ReadConfiguration finds the files and hands each to ReadOneConfigFile,
 * which loads it through OpenConfigFile and passes the lines to ReadConfigLines; WalkSections then
 * gives each known section to its reader. A single cursor runs forward through a file's lines, so
 * the readers depend on where the previous one left it. The main file is read first, so add-on
 * files append to its lists or overwrite its single values. A bad header ends the whole run, while
 * a runtime error inside the sections ends only that file.
 */
#include "environment/env_config.h"

#include "environment/saved_descr.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/input_error.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/program_options.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ds {

// Both pages become the first "*" entry of their lists in the constructor, so the lists are not
// empty even when no file names a page.
static constexpr std::string_view MakerHomePage = "https://dadarev-studio.example/";
static constexpr std::string_view MakerSupportPage = "https://dadarev-studio.example/support/";
static constexpr std::string_view MainConfigName = "KS.cfg";
static constexpr std::string_view UnusableAddOnName =
    "Not read: an add-on configuration file is named \"KS_\", a suffix without \".\", and "
    "\".cfg\"";

// NUL, CON and AUX are reserved as well: a module named so cannot be created on Windows, and a
// project may move there. "NULL" stays because stored projects were checked against it.
static constexpr std::array<std::string_view, 23> ReservedNames = {
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "PRN",  "NULL", "NUL",  "CON",  "AUX"};

// Builds the state that holds before any file is read; ResetEnvironment returns to it.
TEnvironment::TEnvironment()
    : HomePages{"*=" + std::string(MakerHomePage)}, SupportPages{"*=" +
                                                                 std::string(MakerSupportPage)},
      ReservedFileNames(ReservedNames.begin(), ReservedNames.end()) {
    // ReservedNames is not in sorted order, and IsReservedFileName searches by halves. The sort
    // must use the same TextLess as that search, and a name added later must keep the order.
    std::sort(ReservedFileNames.begin(), ReservedFileNames.end(), TextLess{});
    // The command interpreter of generated scripts; there is no COMSPEC here.
    ComSpecPath = GetEnv("SHELL").value_or("/bin/sh");
    // value_or replaces only a missing value; an empty one is caught here.
    if (ComSpecPath.empty()) {
        ComSpecPath = "/bin/sh";
    }
}

// The object is created on first use. The slot itself is returned, not the object, so that
// ResetEnvironment can put a new object in it.
static std::unique_ptr<TEnvironment>& EnvironmentSlot() {
    static std::unique_ptr<TEnvironment> slot = std::make_unique<TEnvironment>();
    return slot;
}

TEnvironment& Environment() {
    return *EnvironmentSlot();
}

// References and pointers taken from the old environment, such as a result of FindLanguageDesc,
// dangle after this call. The program options are reset too, because the main file's presets are
// written there and not into TEnvironment.
void ResetEnvironment() {
    EnvironmentSlot() = std::make_unique<TEnvironment>();
    ResetProgramOptions();
}

// The suffix "F2" gives "Config\KS_F2.cfg". The backslash form is the name handed to DataFiles and
// also the name shown in problem texts.
static std::string ConfigFileName(std::string_view suffix) {
    return suffix.empty() ? "Config\\KS.cfg" : "Config\\KS_" + std::string(suffix) + ".cfg";
}

// "_SUFFIX" for an add-on file, nothing for the main file, as the header messages name them.
static std::string HeaderTail(std::string_view suffix) {
    return (suffix.empty() ? std::string() : "_" + std::string(suffix)) + ".cfg)";
}

// Shows the message before throwing, so the user sees it whatever the caller does with the
// exception. For the suffix "F2" and the word "Header" the text ends in "Header (KS_F2.cfg)"; the
// closing bracket comes from HeaderTail.
[[noreturn]] static void HeaderError(std::string_view what, std::string_view suffix) {
    const std::string text = "Unknown Dadarev Studio Configuration File " + std::string(what) +
                             " (KS" + HeaderTail(suffix);
    ShowMessageBox(ERROR, text);
    throw std::runtime_error("Critical error: " + text);
}

// "beta" becomes " beta", while an empty text stays empty, so joining a missing text to another
// adds no stray blank.
static std::string WithLeadingBlank(std::string text) {
    if (!text.empty() && text.front() != ' ') {
        text.insert(0, " ");
    }
    return text;
}

// Runs twice for each file read at start-up, once in OpenConfigFile and once in ReadConfigLines.
// That is harmless, since the second pass stores the same values again.
static void CheckHeader(std::string_view suffix, const TLines& lines) {
    int cursor = 0;
    const std::string header = NextSectionName(lines, cursor);
    const std::string prefix = std::string(ProductName) + " ";
    if (header.compare(0, prefix.size(), prefix) != 0) {
        HeaderError("Header", suffix);
    }
    // The four characters are compared as text, which orders equally long digit groups like
    // numbers: "0357" and "0299" pass, "0358" is refused. A shorter version text is accepted when
    // it is a prefix of the limit.
    if (header.substr(prefix.size(), 4) > ConfigVersionText) {
        HeaderError("Version", suffix);
    }
    if (!suffix.empty()) {
        return;
    }
    TEnvironment& env = Environment();
    env.ProductVersion = ReadStrField(lines, cursor, "ProductVersion", env.ProductVersion);
    env.ProductInfo = WithLeadingBlank(ReadStrField(lines, cursor, "ProductInfo", ""));
    env.VersionInfo = WithLeadingBlank(ReadStrField(lines, cursor, "KS_VersionInfo", ""));
}

// Moves the cursor after the header of the section (letter case ignored); false, cursor 0, when
// "_end_" or the end of the text comes first.
static bool FindSectionIgnoringCase(const TLines& lines, int& cursor, std::string_view section) {
    int at = 0;
    for (;;) {
        const std::string name = NextSectionName(lines, at);
        if (name.empty() || name == EndSectionName) {
            cursor = 0;
            return false;
        }
        if (SameText(name, section)) {
            cursor = at;
            return true;
        }
    }
}

// The header is checked before the section is looked for, so a bad header throws even when the
// section is absent. When only the section is missing, lines is already filled although the result
// is false.
bool OpenConfigFile(std::string_view suffix, std::string_view section, TLines& lines, int& cursor) {
    const std::string name = ConfigFileName(suffix);
    std::optional<TLines> loaded = DataFiles().LoadDataFile(name);
    if (!loaded) {
        if (suffix.empty()) {
            throw std::runtime_error("Error during reading configuration file: \"" + name + "\"");
        }
        return false;
    }
    lines = std::move(*loaded);
    CheckHeader(suffix, lines);
    cursor = 0;
    if (section == "*") {
        (void)NextSectionName(lines, cursor);
        return true;
    }
    // The search starts again from the first line, so the file's first header is compared as well.
    return FindSectionIgnoringCase(lines, cursor, section);
}

// Adds one entry per family, last family first: families F1 and F2 with the value "u" append
// "F2=u" and then "F1=u".
static void AddForFamilies(std::vector<std::string>& list, const std::vector<std::string>& families,
                           std::string_view value) {
    for (auto it = families.rbegin(); it != families.rend(); ++it) {
        list.push_back(*it + "=" + std::string(value));
    }
}

// Most options fall back to their current value, so a missing key changes nothing.
// EventFromSharedBeansEnabled and PeripheralInitialization instead fall back to fixed values,
// false and true. Some keys differ from the member they set, for example AutoConnectBean sets
// AutoConnectDevice.
static void ReadOptionPresets(const TLines& lines, int& cursor, TProgramOptions& o) {
    const auto read = [&](std::string_view name, bool& option, bool def) {
        option = ReadBoolField(lines, cursor, name, def);
    };
    read("PreferTemplatesToBeans", o.PreferTemplatesToBeans, o.PreferTemplatesToBeans);
    read("EventFromSharedBeansEnabled", o.EventFromSharedBeansEnabled, false);
    read("PeripheralInitialization", o.PeripheralInitialization, true);
    read("AssignBeanNameToPrph", o.AssignBeanNameToPrph, o.AssignBeanNameToPrph);
    read("TileCpuPanelAndInspector", o.TileCpuPanelAndInspector, o.TileCpuPanelAndInspector);
    read("DisableTicksUnit", o.DisableTicksUnit, o.DisableTicksUnit);
    read("DisplayAllSourcesAfterGeneration", o.AutoShowGeneratedSrc, o.AutoShowGeneratedSrc);
    read("DisplayAllUserModulesAfterGeneration", o.AutoShowEventModules, o.AutoShowEventModules);
    read("AutoOpenBeanInspector", o.AutoOpenPropEdit, o.AutoOpenPropEdit);
    read("AutoConnectBean", o.AutoConnectDevice, o.AutoConnectDevice);
    read("AskToCreateSubDir", o.AskToCreateSubDir, o.AskToCreateSubDir);
    read("PreferHexNumberFormat", o.PreferHexNumberFormat, o.PreferHexNumberFormat);
    read("SynchrSelBeanInInspAndProjectTree", o.SynchrSelBeanInInspAndProjectTree,
         o.SynchrSelBeanInInspAndProjectTree);
}

void ReadEnvironmentOptions(const std::vector<std::string>& families, const TLines& lines,
                            int& cursor) {
    // front() below needs at least one family.
    if (families.empty()) {
        return;
    }
    TEnvironment& env = Environment();
    const bool mainFile = families.front() == "*";
    // Each field is searched after the one found before it, so a file lists them in this order.
    if (FindField(lines, cursor, "HomePage")) {
        AddForFamilies(env.HomePages, families, ReadStrField(lines, cursor, "HomePage", ""));
    }
    if (FindField(lines, cursor, "SupportPage")) {
        AddForFamilies(env.SupportPages, families, ReadStrField(lines, cursor, "SupportPage", ""));
    }
    if (mainFile) {
        ReadOptionPresets(lines, cursor, ProgramOptions());
    }
    // The project counts only when its file is found in a data root; otherwise its help page is
    // not read either. Project and help are added together, even when the help is empty, so equal
    // positions in the two lists belong to each other.
    const std::string project = ReadStrField(lines, cursor, "TutorialProject", "");
    if (!project.empty() && DataFiles().FindDataRootPlain(project)) {
        const std::string help = ReadStrField(lines, cursor, "TutorialHtmlHelp", "");
        AddForFamilies(env.TutorialProjects, families, project);
        AddForFamilies(env.TutorialHelpPages, families, help);
    }
    if (mainFile) {
        env.BenefitsHelpPage =
            ReadStrField(lines, cursor, "BenefitsHtmlHelp", env.BenefitsHelpPage);
    }
}

// Each LANGUAGE section yields at most one language; one without a description or a define is
// dropped silently.
static void ReadLanguage(const TLines& lines, int& cursor) {
    std::string description = ReadStrField(lines, cursor, "Description", "");
    std::string define = ReadStrField(lines, cursor, "Define", "");
    if (!description.empty() && !define.empty()) {
        Environment().LanguageDescs.push_back({std::move(define), std::move(description)});
    }
}

// Missing addresses keep their earlier values, so an add-on file may replace just one of them.
static void ReadUpdates(const TLines& lines, int& cursor) {
    TEnvironment& env = Environment();
    env.UpdatePageUrl = ReadStrField(lines, cursor, "URL", env.UpdatePageUrl);
    env.UpdateLaunchUrl = ReadStrField(lines, cursor, "LaunchURL", env.UpdateLaunchUrl);
    const std::string date = ReadStrField(lines, cursor, "LastDateOfWebUpdate", "");
    // A negative result marks a date that could not be read; the earlier date then stays.
    if (const TDateTime parsed = StrToDateDMY(date); parsed >= 0) {
        env.LastWebUpdateDate = parsed;
    }
}

static void ReadEnabledTools(const TLines& lines, int& cursor) {
    auto& tools = Environment().EnabledTools;
    // Creates the list even when no tool follows: an empty list differs from an absent one, which
    // means nothing is restricted. A second section of this kind starts the list afresh.
    tools.emplace();
    while (FindField(lines, cursor, "Tool")) {
        tools->push_back(ReadStrField(lines, cursor, "Tool", ""));
    }
}

// Reads a run of CPU and Show lines and stops at the first line that is neither, leaving the
// cursor there. When a model is named more than once, the last line decides, also across files.
static void ReadCpus(const TLines& lines, int& cursor) {
    auto& states = Environment().CpuModelStates;
    for (;;) {
        const bool isCpu = IsFieldAt(lines, cursor, "CPU");
        if (!isCpu && !IsFieldAt(lines, cursor, "Show")) {
            return;
        }
        std::string name = ReadStrFieldIfAt(lines, cursor, isCpu ? "CPU" : "Show", "");
        if (isCpu) {
            // Cuts off what follows a semicolon, so "X1;note" looks up "X1"; without one, find
            // gives npos and the whole name is kept. Show lines are not cut.
            name = name.substr(0, name.find(';'));
        }
        const int row = FindCpuModelIndex(name);
        // The array has a place only for the built-in models, so rows from 12 upwards are skipped.
        if (row < BuiltinCpuModelCount) {
            states[static_cast<std::size_t>(row)] = isCpu ? CpuModelInstalled : CpuModelShown;
        }
    }
}

// Reads "old=new" lines, skipping empty ones and those starting with a semicolon, and stops at the
// first other line, normally the next section header. The cursor stays on that line so that
// WalkSections can still find the header.
static void ReadBeanRenames(const TLines& lines, int& cursor, std::string_view file) {
    auto& table = Environment().BeanRenameTable;
    const int count = static_cast<int>(lines.size());
    for (;;) {
        while (cursor < count && (lines[cursor].empty() || lines[cursor].front() == ';')) {
            ++cursor;
        }
        if (cursor >= count) {
            return;
        }
        const std::string_view line = lines[cursor];
        const std::string_view name = GetFieldName(line);
        const std::string_view value = GetFieldValue(line);
        // A name as long as the line means that there is no value part.
        if (name.empty() || value.empty() || name.size() == line.size()) {
            return;
        }
        // The table comes into being with the first rename, so ResolveRenamedName can tell that no
        // file renamed anything.
        if (!table) {
            table.emplace();
        }
        // All files share the table and its keys ignore letter case, so an old name may be given
        // once in the whole configuration, even with the same new name. The cursor counts from 0,
        // hence the + 1 for the reported line.
        if (!table->emplace(std::string(name), std::string(value)).second) {
            ThrowInputError(file, cursor + 1, "Duplicate bean rename: " + std::string(name));
        }
        ++cursor;
    }
}

// The first header is the file's own and is stepped over. A section of unknown name, or a LANGUAGE
// or ENABLED-TOOLS section in an add-on file, is passed over because the next search goes on to
// the following header.
static void WalkSections(std::string_view file, const std::vector<std::string>& families,
                         bool mainFile, const TLines& lines) {
    int cursor = 0;
    (void)NextSectionName(lines, cursor);
    for (;;) {
        const std::string name = NextSectionName(lines, cursor);
        if (name.empty() || name == EndSectionName) {
            return;
        }
        if (SameText(name, "OPTIONS")) {
            ReadEnvironmentOptions(families, lines, cursor);
        } else if (SameText(name, "LANGUAGE") && mainFile) {
            ReadLanguage(lines, cursor);
        } else if (SameText(name, "UPDATES")) {
            ReadUpdates(lines, cursor);
        } else if (SameText(name, "ENABLED-TOOLS") && mainFile) {
            ReadEnabledTools(lines, cursor);
        } else if (SameText(name, "CPUs")) {
            ReadCpus(lines, cursor);
        } else if (SameText(name, "BEAN-RENAME")) {
            ReadBeanRenames(lines, cursor, file);
        }
    }
}

// An add-on name needs at least three characters, or substr throws. For "KS_F2.cfg" the dot is at
// 5, so 5 - 3 = 2 characters are taken: "F2".
void ReadConfigLines(std::string_view fileName, const TLines& lines) {
    const bool mainFile = SameText(fileName, MainConfigName);
    // The suffix runs from after "KS_" up to the first ".".
    const std::string suffix =
        mainFile ? std::string()
                 : std::string(fileName.substr(3, fileName.find('.') -
                                                      std::min<std::size_t>(3, fileName.size())));
    // Stands outside the try block on purpose of effect: a header fault reaches the caller and is
    // not stored in ConfigProblems.
    CheckHeader(suffix, lines);
    int cursor = 0;
    (void)NextSectionName(lines, cursor);
    std::vector<std::string> families{"*"};
    if (!mainFile) {
        const std::string list = ReadStrField(lines, cursor, "CpuFamilies", "");
        // Without a CpuFamilies field the suffix itself is the family, so "KS_F2.cfg" serves F2.
        families = list.empty() ? std::vector<std::string>{suffix} : SplitCommaText(list);
        // "F1, F2" is written for readability; the blank is no part of the family's name.
        for (std::string& family : families) {
            family = std::string(TrimText(family));
        }
    }
    const std::string file = ConfigFileName(suffix);
    try {
        WalkSections(file, families, mainFile, lines);
    } catch (const std::runtime_error& e) {
        // One broken section must not stop the program: what was read before it stays.
        const std::string_view what = e.what();
        // Errors raised with a position already begin with the file name and are kept as they are.
        // Other messages get the name put in front, without a line number, so that each entry
        // names its file.
        Environment().ConfigProblems.push_back(what.substr(0, file.size()) == file
                                                   ? std::string(what)
                                                   : InputErrorText(file, 0, what));
    }
}

// Loads the file by a name rebuilt from the suffix, not by the name found. The cursor is not used
// further, since ReadConfigLines walks the lines from the top again.
static void ReadOneConfigFile(std::string_view fileName) {
    const bool mainFile = SameText(fileName, MainConfigName);
    const std::string suffix =
        mainFile ? std::string() : std::string(fileName.substr(3, fileName.find('.') - 3));
    TLines lines;
    int cursor = 0;
    if (!OpenConfigFile(suffix, "*", lines, cursor)) {
        throw std::runtime_error("Error during reading KS configuration file");
    }
    ReadConfigLines(fileName, lines);
}

// An add-on file is opened again by its suffix, "KS_" + suffix + ".cfg": a name with a second
// dot (a kept old copy such as "KS_F2.old.cfg") or with no suffix names another file.
static bool IsUsableAddOnName(std::string_view name) {
    // The caller's filter guarantees "KS_" in front and ".cfg" at the end, so the 3 + 4 characters
    // can be taken off without running below zero; "KS_.cfg" leaves an empty suffix.
    const std::string_view suffix = name.substr(3, name.size() - 3 - 4);
    return !suffix.empty() && suffix.find('.') == std::string_view::npos;
}

// Clears only the languages and the CPU states. Pages and renames are added to what is there, so a
// repeated run should start from ResetEnvironment.
void ReadConfiguration() {
    TEnvironment& env = Environment();
    env.LanguageDescs.clear();
    env.CpuModelStates.fill(CpuModelNotInstalled);
    std::vector<std::string> names;
    for (const std::string& found : DataFiles().FindDataFiles("Config\\KS*.cfg", 0, true)) {
        std::string name = SplitFileName(found).name;
        // The search pattern also matches names such as "KSX.cfg", which are neither the main file
        // nor an add-on and are left out here.
        if (SameText(FileExtNoDot(name), "cfg") &&
            (SameText(name, MainConfigName) || StartsText("KS_", name))) {
            names.push_back(std::move(name));
        }
    }
    const auto main = std::find_if(names.begin(), names.end(), [](const std::string& n) {
        return SameText(n, MainConfigName);
    });
    if (main == names.end()) {
        throw std::runtime_error("KS.cfg not found");
    }
    // Moves the main file to the end, because the loop below runs backwards and must read it
    // first. KS.cfg, KS_F1.cfg, KS_F2.cfg are thus read as KS.cfg, KS_F2.cfg, KS_F1.cfg.
    std::rotate(main, main + 1, names.end());
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!SameText(*it, MainConfigName) && !IsUsableAddOnName(*it)) {
            env.ConfigProblems.push_back(InputErrorText("Config\\" + *it, 0, UnusableAddOnName));
            continue;
        }
        ReadOneConfigFile(*it);
    }
    if (const auto date = DataFiles().LoadDataFile("Config\\Update.date")) {
        // The date may stand under a section header.
        int cursor = IsSectionAt(*date, 0) ? 1 : 0;
        // Comes after all configuration files and so overrides a date from their UPDATES sections;
        // when the file exists without a LastDate, the date becomes 0.
        env.LastWebUpdateDate = ReadFloatField(*date, cursor, "LastDate", 0);
    }
}

// Letter case counts here, and the first match wins. The result is null when there is none, and it
// points into LanguageDescs, so it is valid only until that list changes.
const TLanguageDesc* FindLanguageDesc(std::string_view description) {
    for (const TLanguageDesc& desc : Environment().LanguageDescs) {
        if (desc.Description == description) {
            return &desc;
        }
    }
    return nullptr;
}

// Compilers are asked by the language's define, but the result lists its description, the key that
// FindLanguageDesc takes.
std::vector<std::string> GetLanguagesForCpuFamily(std::string_view family,
                                                  const TCompilerDescriptions& compilers) {
    std::vector<std::string> result;
    for (const TLanguageDesc& desc : Environment().LanguageDescs) {
        if (!compilers.GetCompilersForTarget(desc.Define, family).empty()) {
            result.push_back(desc.Description);
        }
    }
    return result;
}

void WriteRelativePath(TLines& lines, std::string_view key, std::string_view path) {
    const std::string& root = InstallRoot();
    // The root must match character for character, letter case included. With the root "/opt/ks/",
    // "/opt/ks/Lib/a" is stored as "Lib/a".
    if (ProgramOptions().EncodeDesktopFile != TDesktopMode::OneGlobal && !root.empty() &&
        path.compare(0, root.size(), root) == 0) {
        path.remove_prefix(root.size());
    }
    WriteStrField(lines, key, path);
}

std::string ReadRelativePath(const TLines& lines, int& cursor, std::string_view key,
                             std::string_view def) {
    std::string value = ReadStrField(lines, cursor, key, def);
    // The mode must be the one the path was written in, since WriteRelativePath leaves paths whole
    // in this mode. The empty test also protects the back() calls below.
    if (ProgramOptions().EncodeDesktopFile == TDesktopMode::OneGlobal || value.empty()) {
        return value;
    }
    const bool endsWithDot = value.back() == '.';
    const std::optional<std::string> resolved = StoredFolderPath(InstallRoot(), value);
    if (!resolved) {
        return value; // a drive letter, or no installation root to expand against
    }
    // A trailing separator marks a folder, and this form is kept in the expanded path.
    std::string expanded = IsPathSeparator(value.back()) ? AsNativeFolder(*resolved) : *resolved;
    // Expanding can drop a final ".", which is then put back; a path that still ends in one gets
    // no second.
    if (endsWithDot && (expanded.empty() || expanded.back() != '.')) {
        expanded += '.';
    }
    return expanded;
}

// Compares the whole name without regard to letter case: "com1" is reserved, "COM1.c" is not, so
// pass the name without its extension.
bool IsReservedFileName(std::string_view name) {
    const auto& names = Environment().ReservedFileNames;
    return std::binary_search(names.begin(), names.end(), name, TextLess{});
}

} // namespace ds
