#pragma once
// The backup package of smart bean generation: "GenBackup.pak" in the drivers directory holds
// the texts generated for bean modules and the run's time-stamp lines; after the commit it is
// rotated into "~LASTGEN\", where the next run finds what was generated last time and so tells
// the user's edits from the generator's changes.

#include "codegen/cmp_txt_files.h"

#include <string_view>

namespace ds {

class TFilePak;
struct TGenerationRun;
struct TKS_Sts;

inline constexpr std::string_view GenBackupName = "GenBackup.pak";
inline constexpr std::string_view GenBackupIndexName = "GenBackup.pak.index";
inline constexpr std::string_view LastGenFolder = "~LASTGEN";
// The package entry that holds the time-stamp lines, one "FILE=INDEX" line each.
inline constexpr std::string_view StampLinesEntry = "AllTimeStampLines.#$%(;";

// After the error check, in smart mode (OverwriteBeanDrv 2) only: deletes the package of the
// drivers directory, creates it anew as run.Backup and stores run.StampLines in it in their
// order. Nothing in other modes. Throws the package's errors.
void StartGenerationBackup(const TKS_Sts& sts, TGenerationRun& run);

// Stores a pending bean module's new text (the temporary file) under the destination's file
// name; nothing without run.Backup. An entry of that name is replaced.
void BackupBeanModule(TGenerationRun& run, std::string_view temp, std::string_view destination);

// After the commit: closes both packages, deletes the "~LASTGEN\" package of the drivers
// directory, and moves the new package there in smart mode or deletes it otherwise. The index
// is moved first, so that a failure leaves no data file without its index.
void RotateGenerationBackup(const TKS_Sts& sts, TGenerationRun& run);

// The last generation's package ("~LASTGEN\" of the last generation's drivers directory), read
// only, opened once per run; nullptr when there was none. Throws "Package is corrupted" and the
// like naming the file.
[[nodiscard]] TFilePak* OpenLastGenerationBackup(const TKS_Sts& sts, TGenerationRun& run);

// The time-stamp lines a package stores; empty without the entry. Throws
// "FILE(LINE): Bad time-stamp line" for a line that is not "NAME=INDEX".
[[nodiscard]] TStampLineList LoadBackupStampLines(TFilePak& package);

} // namespace ds
