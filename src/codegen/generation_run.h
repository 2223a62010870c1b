#pragma once
// The state of one code generation run that the building blocks of the driver share: the
// pending-file list, the time-stamp lines, the user modules the main template declared, the
// answers the user gave about them and the two backup packages. The driver owns one for the
// whole run; destroying it closes the packages.

#include "codegen/cmp_txt_files.h"

#include "foundation/file_pak.h"
#include "project/comp.h"
#include "template/macro_records.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TProgram;

// Kinds of the pending-file list (the number attached to each "T=D" entry).
struct TPendingKind {
    static constexpr int ExtraFile = 0;     // extra files, linker file, makefile, user modules
    static constexpr int BeanModule = 1;    // smart review, stored into the backup package
    static constexpr int BeanDontWrite = 2; // only stored into the backup package
    static constexpr int ExtraFile3 = 3;
    static constexpr int UserModule = 4; // main, event and user modules: the user-module policy
    static constexpr int SharedModule = 5;
    static constexpr int ExtraFile2 = 6;
};

// One run of the generation driver. A plain record: the driver and the building blocks read
// and set its fields directly. The temporary files named in PendingFiles and UserModules are
// registered with the status record, which deletes them at the latest when it goes.
struct TGenerationRun {
    TGenerationRun() = default;
    ~TGenerationRun();
    TGenerationRun(const TGenerationRun&) = delete;
    TGenerationRun& operator=(const TGenerationRun&) = delete;

    // Every result of the run as "T=D" (T the temporary file holding the new text, D the
    // absolute destination) with its TPendingKind.
    TWrittenFiles PendingFiles;
    // The time-stamp lines of the run. Each entry names the output file by the full name the
    // template run wrote it under, the destination; sorted with SortStampLines before the
    // commit.
    TStampLineList StampLines;
    // The user modules the main template declared (%USER_MODULE), each under its absolute
    // destination, after its extra files left the list.
    std::vector<TExtraFileEntry> UserModules;
    // The user-module nodes declared by this run's main template.
    std::vector<TProgram*> DeclaredModules;
    // Destinations of user modules the user agreed to have overwritten by the new text. They
    // are pending with kind UserModule, and the user-module policy replaces them (keeping an
    // ".undo" copy) whatever OverwriteEvents says.
    std::vector<std::string> ConfirmedOverwrites;
    // "GenBackup.pak" in the drivers directory, written in smart mode from the commit on.
    std::unique_ptr<TFilePak> Backup;
    // The last generation's package, read only, opened on first use (OpenLastGenerationBackup).
    std::unique_ptr<TFilePak> LastBackup;
    bool LastBackupOpened = false;

    [[nodiscard]] bool IsOverwriteConfirmed(std::string_view destination) const;
};

// Sorts by file name ignoring case; entries of one file keep their order.
void SortStampLines(TStampLineList& lines);
// A template run without a component records the time-stamp lines of its module of a kind under
// the drivers folder, its run title and the kind's extension; the driver writes that module
// elsewhere and under another name (the main module under the project's name in the code
// folder). The lines from `from` on recorded under drivers + title + "." + ext move to the
// destination given for that extension, so that the comparison before the commit finds them.
struct TRunModuleDestination {
    std::string extension;
    std::string destination;
};
void MoveRunStampLines(TStampLineList& lines, std::size_t from, std::string_view driversDir,
                       std::string_view title, const std::vector<TRunModuleDestination>& modules);

// The two parts of a pending entry "T=D".
struct TPendingEntry {
    std::string temp;
    std::string destination;
};
[[nodiscard]] TPendingEntry SplitPendingEntry(std::string_view entry);

// Two stored or native paths name the same file: "\" and "/" are equal, letter case ignored.
[[nodiscard]] bool SamePath(std::string_view a, std::string_view b);

} // namespace ds
