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

// A bean module that the commit left unwritten (unchecked in "Modified Files", the dialog
// cancelled, or its move failed): the new package drops the text it stored for it and keeps the
// last generation's entry instead (none when there was none), so that the next run compares the
// file on disk with the text that really was written there and does not take the unwritten
// text's difference for the user's change.
void KeepLastBeanModule(const TKS_Sts& sts, TGenerationRun& run, std::string_view destination);

// After the commit: closes both packages, turns the "~LASTGEN\" package of the drivers
// directory into its ".undo" copy with GenerateUndo (else deletes it; older copies go first), and
// moves the new package there in smart mode or deletes it otherwise. The index is moved first, so
// that a failure leaves no data file without its index.
void RotateGenerationBackup(const TKS_Sts& sts, TGenerationRun& run);

// Undo of the last generation: the "~LASTGEN\" package of the drivers directory becomes the
// one the generation found, from its ".undo" copy; without a copy the generation found none,
// and the package it left is deleted.
void RestoreLastGenerationBackup(std::string_view driversDir);

// The last generation's package ("~LASTGEN\" of the last generation's drivers directory), read
// only, opened once per run; nullptr when there was none. Throws "Package is corrupted" and the
// like naming the file.
[[nodiscard]] TFilePak* OpenLastGenerationBackup(const TKS_Sts& sts, TGenerationRun& run);

// The time-stamp lines a package stores; empty without the entry. Throws
// "FILE(LINE): Bad time-stamp line" for a line that is not "NAME=INDEX".
[[nodiscard]] TStampLineList LoadBackupStampLines(TFilePak& package);

} // namespace ds
