#include "codegen/generation_backup.h"

#include "codegen/generation_run.h"

#include "foundation/data_files.h"
#include "foundation/file_pak.h"
#include "foundation/input_error.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "foundation/sectioned_text.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ds {

namespace {

constexpr std::uint8_t SmartBeanGeneration = 2;

[[nodiscard]] std::string InFolder(std::string_view folder, std::string_view name) {
    return WithTrailingBackslash(folder) + std::string(name);
}

[[nodiscard]] std::string LastGenFolderOf(std::string_view driversDir) {
    return InFolder(driversDir, LastGenFolder);
}

// Deletes the package and its index of the folder, whatever the letter case on disk.
void DeletePackage(std::string_view folder) {
    for (const std::string_view name : {GenBackupIndexName, GenBackupName}) {
        const std::string native = ResolveStoredPath(InFolder(folder, name));
        if (RemoveFile(native)) {
            NotePathRemoved(native);
        }
    }
}

} // namespace

// The run's time-stamp lines become the package's entry, replacing what it held.
static void StoreStampLines(TGenerationRun& run) {
    if (const int at = run.Backup->IndexOf(StampLinesEntry); at >= 0) {
        run.Backup->Delete(at);
    }
    TLines lines;
    lines.reserve(run.StampLines.size());
    for (const auto& [file, index] : run.StampLines) {
        lines.push_back(file + "=" + std::to_string(index));
    }
    run.Backup->AddStrings(StampLinesEntry, &lines);
}

void StartGenerationBackup(const TKS_Sts& sts, TGenerationRun& run) {
    if (sts.OverwriteBeanDrv != SmartBeanGeneration) {
        return;
    }
    run.Backup.reset();
    DeletePackage(sts.DriversDirAbs);
    run.Backup = std::make_unique<TFilePak>(
        ResolveStoredPath(InFolder(sts.DriversDirAbs, GenBackupName)), false);
    StoreStampLines(run);
}

void BackupBeanModule(TGenerationRun& run, std::string_view temp, std::string_view destination) {
    if (run.Backup == nullptr) {
        return;
    }
    const std::string entry = SplitFileName(destination).name;
    // The duplicate check before the commit keeps module names apart; a name met twice all
    // the same keeps the newer text rather than ending the commit halfway.
    if (const int at = run.Backup->IndexOf(entry); at >= 0) {
        run.Backup->Delete(at);
    }
    run.Backup->AddFile(temp, entry);
}

void KeepLastBeanModule(const TKS_Sts& sts, TGenerationRun& run, std::string_view destination) {
    if (run.Backup == nullptr) {
        return;
    }
    const std::string entry = SplitFileName(destination).name;
    if (const int at = run.Backup->IndexOf(entry); at >= 0) {
        run.Backup->Delete(at);
    }
    // The run's time-stamp lines of the module are those of the text that was not written: they
    // go with it, and the last generation's come back with its text.
    const auto ofModule = [destination](const std::pair<std::string, std::size_t>& line) {
        return SamePath(line.first, destination);
    };
    std::erase_if(run.StampLines, ofModule);
    SortStampLines(run.StampLines);
    StoreStampLines(run);
    TFilePak* last = nullptr;
    try {
        last = OpenLastGenerationBackup(sts, run);
    } catch (const std::runtime_error&) {
        // A broken last package knows no text: the module then has no entry, and the next run
        // replaces it (with its ".undo" copy) instead of calling its text the user's.
        return;
    }
    if (last == nullptr) {
        return;
    }
    const int at = last->IndexOf(entry);
    if (at < 0) {
        return;
    }
    run.Backup->AddStream(entry, last->ExtractStream(at), last->GetDate(at));
    try {
        const TStampLineList lastStamps = LoadBackupStampLines(*last);
        std::copy_if(lastStamps.begin(), lastStamps.end(), std::back_inserter(run.StampLines),
                     ofModule);
    } catch (const std::runtime_error&) {
        return; // the text without its stamp lines: a stamp line then reads as a change
    }
    SortStampLines(run.StampLines);
    StoreStampLines(run);
}

// The last generation's package becomes its ".undo" copy (with GenerateUndo), so that undoing
// this generation gives the next run the package that matches the restored modules. Each move
// replaces an older copy in one step; copies of an older generation that nothing replaces go,
// as every ".undo" copy belongs to the last generation.
void KeepPackageUndoCopy(const TKS_Sts& sts, const std::string& lastGen) {
    const bool keep =
        sts.UndoCodeGeneration && FileExists(ResolveStoredPath(InFolder(lastGen, GenBackupName)));
    for (const std::string_view name : {GenBackupIndexName, GenBackupName}) {
        const std::string file = InFolder(lastGen, name);
        if (keep && FileExists(ResolveStoredPath(file))) {
            (void)MoveFileWithRetry(file, file + ".undo", TDurability::Unflushed);
            continue;
        }
        const std::string undo = ResolveStoredPath(file + ".undo");
        if (RemoveFile(undo)) {
            NotePathRemoved(undo);
        }
    }
}

void RotateGenerationBackup(const TKS_Sts& sts, TGenerationRun& run) {
    run.LastBackup.reset();
    const std::string lastGen = LastGenFolderOf(sts.DriversDirAbs);
    KeepPackageUndoCopy(sts, lastGen);
    DeletePackage(lastGen);
    run.Backup.reset();
    if (sts.OverwriteBeanDrv != SmartBeanGeneration) {
        DeletePackage(sts.DriversDirAbs);
        return;
    }
    if (!FileExists(ResolveStoredPath(InFolder(sts.DriversDirAbs, GenBackupName)))) {
        return;
    }
    MakeDirectories(ResolveStoredPath(lastGen));
    InvalidatePathCache();
    // The index first: an index without its data file reads as an empty package, a data file
    // without its index cannot be opened at all.
    for (const std::string_view name : {GenBackupIndexName, GenBackupName}) {
        (void)MoveFileWithRetry(InFolder(sts.DriversDirAbs, name), InFolder(lastGen, name));
    }
}

void RestoreLastGenerationBackup(std::string_view driversDir) {
    if (driversDir.empty()) {
        return;
    }
    const std::string lastGen = LastGenFolderOf(driversDir);
    if (!FileExists(ResolveStoredPath(InFolder(lastGen, GenBackupName) + ".undo"))) {
        // The generation found no package: the one it left would pass its texts off as the
        // ones the restored modules were generated from.
        DeletePackage(lastGen);
        return;
    }
    for (const std::string_view name : {GenBackupIndexName, GenBackupName}) {
        const std::string file = InFolder(lastGen, name);
        if (FileExists(ResolveStoredPath(file + ".undo"))) {
            (void)MoveFileWithRetry(file + ".undo", file);
        }
    }
    InvalidatePathCache();
}

TFilePak* OpenLastGenerationBackup(const TKS_Sts& sts, TGenerationRun& run) {
    if (run.LastBackupOpened) {
        return run.LastBackup.get();
    }
    run.LastBackupOpened = true;
    const std::string& driversDir = sts.GenerationInfo.LastGenDriversDir;
    if (driversDir.empty()) {
        return nullptr;
    }
    const std::string data =
        ResolveStoredPath(InFolder(LastGenFolderOf(driversDir), GenBackupName));
    if (!FileExists(data)) {
        return nullptr;
    }
    run.LastBackup = std::make_unique<TFilePak>(data, true);
    return run.LastBackup.get();
}

TStampLineList LoadBackupStampLines(TFilePak& package) {
    TStampLineList result;
    const int at = package.IndexOf(StampLinesEntry);
    if (at < 0) {
        return result;
    }
    const TLines lines = SplitLines(package.ExtractStream(at));
    const std::string where =
        package.Directory() + package.FileName() + ":" + std::string(StampLinesEntry);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const std::size_t eq = line.rfind('=');
        const std::optional<std::int64_t> index =
            eq == std::string::npos ? std::nullopt : TryStrToInt64(line.substr(eq + 1));
        if (eq == 0 || !index || *index < 0) {
            ThrowInputError(where, static_cast<int>(k) + 1, "Bad time-stamp line");
        }
        result.emplace_back(line.substr(0, eq), static_cast<std::size_t>(*index));
    }
    return result;
}

} // namespace ds
