/*
 * Stores the outcome of a code generation as sectioned text, reads it back, and compares it with
 * the files now on disk. Reading turns the stored folder texts into the absolute folders in
 * GenAbs, and the date comparison and the check for missing bean modules look below the drivers
 * folder found there, so those folders must be filled in first. Writing and comparing build their
 * date keys through the same helper, so they agree on spelling and numbering. The reading
 * functions hand one cursor along and ask for the fields in the order in which the writer emits
 * them. Reading and clearing both end by copying the result into the status record's
 * GenerationInfo.
 */
#include "environment/generation_info.h"

#include "environment/project_options.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <algorithm>
#include <optional>

namespace ds {

// Indexed by TGenDir: writer and reader pair DestKeys[i] with Dest[i], so a changed order would
// store folders under each other's keys. The keys at 1, 3 and 4 are the subdirectories that
// ReadGenerationInfo resolves below the events folder.
static constexpr std::array<std::string_view, GenDirCount> DestKeys = {
    "DestEventsDirectory",           "DestDriversSubDirectory", "DestDocumentationDirectory",
    "DestCompiledFilesSubDirectory", "DestFpgaSubDirectory",    "DestTemporaryDirectory"};
// A module without extension stands for its header, code and assembler files, kinds 0 to 2.
static constexpr std::size_t ListedFileKindCount = 3;

// "Header", "Code" or "Asembl", as the dates' keys spell the kind.
static std::string ListedFileKindName(std::size_t kind) {
    return std::string(ModuleKindName(static_cast<TModuleKind>(kind)));
}

// The date of a generated file named below the drivers folder; -1 for a missing file or a name
// that would leave the folder.
static std::int32_t GeneratedFileDate(std::string_view driversDir, std::string_view name) {
    // An empty folder, as after ClearGenerationInfo, also counts as "no date", so the name is not
    // resolved against an empty root.
    if (driversDir.empty() || !IsSafeRelativeName(name)) {
        return NoFileDate;
    }
    return FileDateOf(ResolveUnderRoot(driversDir, name));
}

// Calls use(key, file) for every date key a list of generated files has: an entry with one of
// the compiler's extensions has one key, an entry without extension one per file kind (header,
// code, assembler); entries with other extensions have none.
template <class TUse>
static void ForEachDateKey(const TKS_Sts& sts, std::string_view prefix,
                           const std::vector<std::string>& names, TUse&& use) {
    // The position in this array is the file kind, the same number that ListedFileKindName turns
    // into the key's text.
    const std::array<std::string, 3> ext = {GetCompilerFileExt(sts, 0), GetCompilerFileExt(sts, 1),
                                            GetCompilerFileExt(sts, 2)};
    // The number in a key is the entry's position in the whole list, so entries without a key
    // still use up a number. With the prefix "Shrd", the extensions h, c and asm and the list A,
    // B.txt, C.c, the keys are ShrdHeaderAge0, ShrdCodeAge0 and ShrdAsemblAge0 for A, none for
    // B.txt, and ShrdAge2 for C.c.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string index = std::to_string(i);
        const std::string own = FileExtNoDot(name);
        if (own.empty()) {
            for (std::size_t kind = 0; kind < ListedFileKindCount; ++kind) {
                use(std::string(prefix) + ListedFileKindName(kind) + "Age" + index,
                    name + "." + ext[kind]);
            }
            continue;
        }
        const bool generated = std::any_of(ext.begin(), ext.end(), [&](const std::string& e) {
            return !e.empty() && SameText(e, own);
        });
        if (generated) {
            use(std::string(prefix) + "Age" + index, name);
        }
    }
}

// A file missing at this moment is stored with NoFileDate rather than left out. A later comparison
// then finds no difference while the file stays missing, and finds one as soon as it appears.
static void WriteFileDates(TLines& lines, const TKS_Sts& sts, std::string_view driversDir,
                           std::string_view prefix, const std::vector<std::string>& names) {
    ForEachDateKey(sts, prefix, names, [&](const std::string& key, const std::string& file) {
        WriteInt64Field(lines, key, GeneratedFileDate(driversDir, file));
    });
}

// Keeps the order of GenExtraFiles, because the numbers in the "Xtra" date keys and in
// GenExtraFileType are positions in that list.
static std::vector<std::string> ExtraFileNames(const TGenerationContents& gen) {
    std::vector<std::string> names;
    for (const TGenExtraFile& file : gen.GenExtraFiles) {
        names.push_back(file.Name);
    }
    return names;
}

// The text stored for a folder: as read or generated, or the folder itself where reading
// emptied an absolute text, which reads back as the same folder.
static const std::string& StoredDestText(const TGenerationContents& gen, std::size_t i) {
    // With Dest empty, the flag set and GenAbs "D:\Out\", the text written is "D:\Out\". Without
    // the flag an empty text is written as it is and stands for the base folder.
    if (gen.Dest[i].empty() && gen.DestReadAbsolute[i] && !gen.GenAbs[i].empty()) {
        return gen.GenAbs[i];
    }
    return gen.Dest[i];
}

// The order of the fields here is the order in which ReadGenFiles asks for them; change both
// together.
void WriteGenerationInfo(TLines& lines, const TKS_Sts& sts, const TGenerationContents& gen) {
    WriteSection(lines, "Options", false);
    WriteStrField(lines, "ProjectName", gen.GenProjectName);
    WriteStrField(lines, "ProjectDirectory", gen.GenProjectDirText);
    for (std::size_t i = 0; i < GenDirCount; ++i) {
        WriteStrField(lines, DestKeys[i], StoredDestText(gen, i));
    }
    WriteSection(lines, "GenFiles", false);
    WriteBoolField(lines, "LinkerFileGenerated", gen.LinkerFileGenerated);
    WriteBoolField(lines, "MakefileGenerated", gen.MakefileGenerated);
    // The dates are taken from the files in this folder at the time of writing, so GenAbs must
    // already name the folder that was generated into.
    const std::string& drivers = gen.GenAbs[static_cast<std::size_t>(TGenDir::Drivers)];
    WriteLinesField(lines, "GenSharedModules", gen.GenSharedModules);
    WriteFileDates(lines, sts, drivers, "Shrd", gen.GenSharedModules);
    const std::vector<std::string> extra = ExtraFileNames(gen);
    WriteLinesField(lines, "GenExtraFiles", extra);
    WriteFileDates(lines, sts, drivers, "Xtra", extra);
    // Counts down, as the reader does: three files give the types 2, 1 and 0. The test comes
    // before the decrement, so an empty list runs no pass and the unsigned index does not wrap
    // into the body.
    for (std::size_t i = gen.GenExtraFiles.size(); i-- > 0;) {
        WriteInt64Field(lines, "GenExtraFileType" + std::to_string(i), gen.GenExtraFiles[i].Type);
    }
    // An absent module list and an empty one are written alike, so the difference does not survive
    // a round trip through the file.
    std::vector<std::string> modules;
    if (gen.GenEventModules) {
        for (const TGenEventModule& module : *gen.GenEventModules) {
            modules.push_back(module.Name);
        }
    }
    WriteLinesField(lines, "GenEventModules", modules);
    if (gen.GenEventModules) {
        for (const TGenEventModule& module : *gen.GenEventModules) {
            // Here absent and empty do differ: a module without a method list gets no field at
            // all, while an empty list is still handed to the writer.
            if (module.Methods) {
                WriteLinesField(lines, "GenMethodsIn" + module.Name, *module.Methods);
            }
        }
    }
    static const std::vector<std::string> none;
    WriteLinesField(lines, "GenAllModules", gen.GenAllModules.value_or(none));
    WriteLinesField(lines, "GenExternModules", gen.GenExternModules.value_or(none));
    WriteLinesField(lines, "GenBeanModules", gen.GenBeanModules.value_or(none));
}

void ResolveRelativeDir(std::string_view base, std::string& relative, std::string& absolute) {
    // The base is set first, so both early returns below leave it as the result.
    absolute = AsNativeFolder(std::string(base));
    if (relative.empty()) {
        return;
    }
    // The options this text was written from are resolved the same way, so the folder read
    // back is the one the generation wrote to.
    const std::optional<std::string> folder = StoredFolderPath(absolute, relative);
    // Only the resolved folder falls back to the base; the relative text is kept, so writing the
    // record again does not lose it.
    if (!folder || !DirectoryExists(*folder)) {
        return;
    }
    absolute = AsNativeFolder(*folder);
    // A folder that was stored absolute is kept by its resolution alone.
    if (SameText(AsNativeFolder(NativeSeparators(relative)), absolute)) {
        // For example "D:\Out" resolves to "D:\Out\" and is emptied. ReadGenerationInfo recognizes
        // this case by a text that was filled before the call and is empty after it.
        relative.clear();
    }
}

// Copies one way, from the contents to the status record, and leaves out the Fpga and Temporary
// folders. It must run after the folders are resolved, since later changes to the contents do not
// reach the record by themselves.
static void CopyToRecord(TKS_Sts& sts, const TGenerationContents& gen) {
    TGenerationInfo& g = sts.GenerationInfo;
    g.LastGenProjectName = gen.GenProjectName;
    g.LastGenProjectDir = gen.GenProjectDir;
    g.LastGenEventsDir = gen.GenAbs[static_cast<std::size_t>(TGenDir::Events)];
    g.LastGenDriversDir = gen.GenAbs[static_cast<std::size_t>(TGenDir::Drivers)];
    g.LastGenDocDir = gen.GenAbs[static_cast<std::size_t>(TGenDir::Documentation)];
    g.LastGenCompiledDir = gen.GenAbs[static_cast<std::size_t>(TGenDir::Binary)];
    g.LinkerFileGenerated = gen.LinkerFileGenerated;
    g.MakefileGenerated = gen.MakefileGenerated;
}

// Whether the generated binary folder holds the project's file of the compiler's kind.
static bool ProducedFileExists(const TKS_Sts& sts, const TGenerationContents& gen, int kind) {
    // Without a compiler the extension stays empty and the answer is false. The project name and
    // the binary folder in the contents must be set before the call.
    const std::string ext = sts.Compiler == nullptr ? std::string() : GetCompilerFileExt(sts, kind);
    const std::string name = gen.GenProjectName + "." + ext;
    const std::string& binary = gen.GenAbs[static_cast<std::size_t>(TGenDir::Binary)];
    return !ext.empty() && !binary.empty() && IsSafeRelativeName(name) &&
           FileExists(ResolveUnderRoot(binary, name));
}

static void ReadSortedList(const TLines& lines, int& cursor, std::string_view name,
                           std::optional<std::vector<std::string>>& list, bool sorted) {
    // The list exists from here on even when the field is missing, so after reading it is empty
    // rather than absent. With sorted false the order of the file is kept.
    list.emplace();
    ReadLinesField(lines, cursor, name, *list);
    if (sorted) {
        std::sort(list->begin(), list->end(), TextLess{});
    }
}

static void ReadGenFiles(const TLines& lines, int& cursor, TGenerationContents& gen) {
    ReadLinesField(lines, cursor, "GenSharedModules", gen.GenSharedModules);
    std::vector<std::string> extra;
    ReadLinesField(lines, cursor, "GenExtraFiles", extra);
    gen.GenExtraFiles.clear();
    for (std::string& name : extra) {
        // The type starts at 0, which is also the value used below when its field is missing.
        gen.GenExtraFiles.push_back({std::move(name), 0});
    }
    for (std::size_t i = gen.GenExtraFiles.size(); i-- > 0;) {
        gen.GenExtraFiles[i].Type =
            ReadIntField(lines, cursor, "GenExtraFileType" + std::to_string(i), 0);
    }
    std::vector<std::string> modules;
    ReadLinesField(lines, cursor, "GenEventModules", modules);
    auto& events = gen.GenEventModules.emplace();
    for (std::string& module : modules) {
        // The method list must exist before the call below writes into it, so a module without a
        // method field ends with an empty list. ReadCpuGenerationLists leaves the list absent in
        // that case.
        TGenEventModule entry{std::move(module), std::vector<std::string>{}};
        ReadLinesFieldIfAt(lines, cursor, "GenMethodsIn" + entry.Name, *entry.Methods, false);
        events.push_back(std::move(entry));
    }
    // Sorting has to wait until the methods are read: their fields follow in the order of the
    // module list, and each is taken only when it is the next field.
    std::sort(events.begin(), events.end(), [](const TGenEventModule& a, const TGenEventModule& b) {
        return CompareText(a.Name, b.Name) < 0;
    });
    ReadSortedList(lines, cursor, "GenAllModules", gen.GenAllModules, true);
    ReadSortedList(lines, cursor, "GenExternModules", gen.GenExternModules, false);
    ReadSortedList(lines, cursor, "GenBeanModules", gen.GenBeanModules, false);
}

void ReadGenerationInfo(const TLines& lines, int& cursor, TKS_Sts& sts, TGenerationContents& gen) {
    const std::string projectDir = AsNativeFolder(sts.ProjectDir);
    // A missing name or directory falls back to that of the project now open.
    gen.GenProjectName = ReadStrField(lines, cursor, "ProjectName", sts.ProjectName);
    gen.GenProjectDirText = ReadStrField(lines, cursor, "ProjectDirectory", projectDir);
    gen.GenProjectDir = AsNativeFolder(gen.GenProjectDirText);
    // The folder may be gone, for instance after the project was moved. GenProjectDirText still
    // keeps the stored text, and only the folder used for resolving changes.
    if (!DirectoryExists(NativeSeparators(gen.GenProjectDir))) {
        gen.GenProjectDir = projectDir;
    }
    for (std::size_t i = 0; i < GenDirCount; ++i) {
        gen.Dest[i] = ReadStrField(lines, cursor, DestKeys[i], "");
    }
    // Subdirectories hang below the events folder, the others below the project folder.
    const auto& events = gen.GenAbs[static_cast<std::size_t>(TGenDir::Events)];
    // Events, index 0, must be resolved first, because the reference above points at its result
    // and indexes 1, 3 and 4 use it as their base. With the project in "C:\P\", events "Ev" and
    // drivers "Drv", the drivers folder is "C:\P\Ev\Drv\" if these folders exist.
    for (std::size_t i = 0; i < GenDirCount; ++i) {
        const bool subDir = i == 1 || i == 3 || i == 4;
        // Noted before the call, which may empty the text; afterwards an emptied text could not be
        // told from one that was empty in the file.
        const bool stored = !gen.Dest[i].empty();
        ResolveRelativeDir(subDir ? std::string_view(events) : std::string_view(gen.GenProjectDir),
                           gen.Dest[i], gen.GenAbs[i]);
        gen.DestReadAbsolute[i] = stored && gen.Dest[i].empty();
    }
    const bool hasFiles = FindSection(lines, cursor, "GenFiles");
    // When the file lacks the flag, the presence of the produced file decides. That default is
    // worked out on each read and needs the project name and the binary folder set above.
    gen.LinkerFileGenerated =
        ReadBoolField(lines, cursor, "LinkerFileGenerated",
                      ProducedFileExists(sts, gen, static_cast<int>(TModuleKind::Linker)));
    gen.MakefileGenerated =
        ReadBoolField(lines, cursor, "MakefileGenerated",
                      ProducedFileExists(sts, gen, static_cast<int>(TModuleKind::Maker)));
    // Without the section the module and file lists keep the values they had before the call.
    if (hasFiles) {
        ReadGenFiles(lines, cursor, gen);
    }
    CopyToRecord(sts, gen);
}

// Reads the list when it is the next field; false, the list untouched, otherwise.
static bool ReadListIfAt(const TLines& lines, int& cursor, std::string_view name,
                         std::vector<std::string>& list) {
    // A moved cursor is the sign that the field was there, which tells a field with an empty list
    // from a missing one.
    const int before = cursor;
    ReadLinesFieldIfAt(lines, cursor, name, list, false);
    return cursor != before;
}

// A list that is not next in the section keeps its earlier value, so the section replaces only
// what it names. GenBeanModules is not touched.
void ReadCpuGenerationLists(const TLines& lines, int& cursor, TGenerationContents& gen) {
    (void)ReadListIfAt(lines, cursor, "GenSharedModules", gen.GenSharedModules);
    std::vector<std::string> extra;
    // The type fields are not read here, so the files of a replaced list all get type 0.
    if (ReadListIfAt(lines, cursor, "GenExtraFiles", extra)) {
        gen.GenExtraFiles.clear();
        for (std::string& name : extra) {
            gen.GenExtraFiles.push_back({std::move(name), 0});
        }
    }
    std::vector<std::string> modules;
    if (ReadListIfAt(lines, cursor, "GenEventModules", modules)) {
        auto& events = gen.GenEventModules.emplace();
        for (std::string& module : modules) {
            TGenEventModule entry{std::move(module), std::nullopt};
            std::vector<std::string> methods;
            if (ReadListIfAt(lines, cursor, "GenMethodsIn" + entry.Name, methods)) {
                entry.Methods = std::move(methods);
            }
            events.push_back(std::move(entry));
        }
        std::sort(events.begin(), events.end(),
                  [](const TGenEventModule& a, const TGenEventModule& b) {
                      return CompareText(a.Name, b.Name) < 0;
                  });
    }
    // Read into a local first, so that GenAllModules stays as it was, absent included, when the
    // field is not there.
    std::vector<std::string> all;
    if (ReadListIfAt(lines, cursor, "GenAllModules", all)) {
        std::sort(all.begin(), all.end(), TextLess{});
        gen.GenAllModules = std::move(all);
    }
    std::vector<std::string> extern_;
    if (ReadListIfAt(lines, cursor, "GenExternModules", extern_)) {
        gen.GenExternModules = std::move(extern_);
    }
}

// The cursor is a copy, so the caller's position does not move.
bool GeneratedFileDatesDiffer(const TLines& lines, int cursor, const TKS_Sts& sts,
                              const TGenerationContents& gen) {
    if (sts.Compiler == nullptr) {
        return false;
    }
    const std::string& drivers = gen.GenAbs[static_cast<std::size_t>(TGenDir::Drivers)];
    bool differ = false;
    const auto compare = [&](const std::string& key, const std::string& file) {
        // Each lookup starts again from the same place, so a key that is missing or out of order
        // does not disturb the next one.
        int probe = cursor;
        // A key the file lacks reads as -2, which differs even from the -1 of a missing file, so a
        // list entry without its stored date counts as changed. After the first difference no more
        // fields or file dates are read.
        differ = differ || ReadInt64Field(lines, probe, key, MissingDateField) !=
                               GeneratedFileDate(drivers, file);
    };
    ForEachDateKey(sts, "Shrd", gen.GenSharedModules, compare);
    ForEachDateKey(sts, "Xtra", ExtraFileNames(gen), compare);
    return differ;
}

// Whether any of a module's header, code and assembler files is in the drivers folder.
static bool ModuleOnDisk(const TKS_Sts& sts, std::string_view driversDir, const std::string& name) {
    for (std::size_t kind = 0; kind < ListedFileKindCount; ++kind) {
        const std::string ext = GetCompilerFileExt(sts, static_cast<int>(kind));
        // One existing file is enough. A kind without an extension is skipped, since a name ending
        // in a bare dot would be looked for instead.
        if (!ext.empty() && GeneratedFileDate(driversDir, name + "." + ext) != NoFileDate) {
            return true;
        }
    }
    return false;
}

bool GeneratedBeanModuleMissing(const TKS_Sts& sts, const TGenerationContents& gen) {
    if (sts.Compiler == nullptr || !gen.GenBeanModules || !gen.GenAllModules) {
        return false;
    }
    const std::string& drivers = gen.GenAbs[static_cast<std::size_t>(TGenDir::Drivers)];
    const std::vector<std::string>& all = *gen.GenAllModules;
    // With bean modules A and B and all modules only A, B is passed over, and the result is true
    // only if A has no file left.
    for (const std::string& name : *gen.GenBeanModules) {
        const bool written = std::any_of(all.begin(), all.end(), [&](const std::string& module) {
            return SameText(module, name);
        });
        if (written && !ModuleOnDisk(sts, drivers, name)) {
            return true;
        }
    }
    return false;
}

// Clears names and folders but leaves the two generated flags and the module and file lists; the
// copy at the end passes the flags on unchanged. SignalListFile is cleared separately because
// CopyToRecord does not cover it.
void ClearGenerationInfo(TKS_Sts& sts, TGenerationContents& gen) {
    gen.Dest = {};
    gen.DestReadAbsolute = {};
    gen.GenAbs = {};
    gen.GenProjectDir.clear();
    gen.GenProjectDirText.clear();
    gen.GenProjectName.clear();
    sts.GenerationInfo.SignalListFile.clear();
    CopyToRecord(sts, gen);
}

void RecordGeneratedDest(TGenerationContents& gen, TGenDir dir, std::string text) {
    const auto i = static_cast<std::size_t>(dir);
    gen.Dest[i] = std::move(text);
    // Left set, the flag would make StoredDestText replace an empty new text with the old absolute
    // folder. GenAbs and the status record are not updated here.
    gen.DestReadAbsolute[i] = false;
}

} // namespace ds
