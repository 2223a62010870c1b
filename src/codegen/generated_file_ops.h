#pragma once
// File services of code generation: putting a generated file in place so that the user can
// edit it, and the name of the makefile the last generation left for the build commands.

#include "foundation/i_error_report.h"
#include "platform/file_system.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TKS_Sts;

// The kind flags of code generation's own error entries (0x801).
inline constexpr TMessageFlags GenerationError = mfGeneration | mfError;

// A stored name (any separators and letter case) names an existing file; false for "".
[[nodiscard]] bool StoredFileExists(std::string_view name);

// The copy holds the file's bytes and date: what copying the file (CopyFileTo) would make of
// it. False when either is missing or cannot be read. Stored names.
[[nodiscard]] bool IsCopyOf(std::string_view copy, std::string_view file);
// The same with the file's native name and the identity (FileIdentityOf) just taken of it.
[[nodiscard]] bool IsCopyOf(std::string_view copy, const std::string& fileNative,
                            const std::optional<TFileIdentity>& fileVersion);

// Moves the file (MoveFileWithRetry, stored names) and gives the destination back its owner's
// write permission, which a write-protected file it replaced would have kept. Returns the
// move's result.
bool MoveFileWritable(std::string_view source, std::string_view destination);

// The commit of one generation (main thread, one at a time). Once a copy or a text it needs
// could not be written, it stops: no later destination is replaced, so that a full or failing
// disk does not go on replacing files without the copies that take them back. A destination
// that cannot itself be replaced is only skipped: the others still are, each with its copy
// made before the first move. Outside a commit every write stands alone.
class TGenerationCommit final {
public:
    TGenerationCommit() noexcept;
    ~TGenerationCommit();
    TGenerationCommit(const TGenerationCommit&) = delete;
    TGenerationCommit& operator=(const TGenerationCommit&) = delete;

    // The live commit, or nullptr.
    [[nodiscard]] static TGenerationCommit* Current() noexcept;
    // Whether the live commit stopped (false outside a commit).
    [[nodiscard]] static bool HasStopped() noexcept;
    // A write the live commit needs failed: nothing more is replaced.
    static void Stop() noexcept;
    // Whether the live commit left any file unwritten, skipped or stopped (false outside one).
    [[nodiscard]] static bool LeftFileUnwritten() noexcept;
    // A destination of the live commit could not be replaced and was skipped.
    static void NoteSkipped() noexcept;
    // A file of the live commit is replaced or made, or its undo copy taken for that.
    static void NoteChange() noexcept;
    // Keeps the destination, which the live commit leaves as it is, for the undo copy that only a
    // commit changing some file makes (generation_undo.h); false outside a commit.
    static bool DeferUnchangedCopy(std::string_view destination);

    // Whether this commit changed any file so far.
    [[nodiscard]] bool Changed() const noexcept { return m_changed; }
    // The destinations deferred so far, handed over once.
    [[nodiscard]] std::vector<std::string> TakeUnchanged() noexcept;

private:
    TGenerationCommit* m_outer;
    bool m_stopped = false;
    bool m_skipped = false;
    bool m_changed = false;
    std::vector<std::string> m_unchanged;
};

// The record's error entry for a file that a generation left unwritten: "Error during writing
// into file: "F"" in the group "Code Generator" (0x801), so that the run does not count as
// clean; it stops the live commit.
void ReportUnwritten(TKS_Sts& sts, std::string_view file);

// The record's error for a destination a generation could not replace: "Error (CODE) during
// writing to file: F", CODE the system's error number, in the group "Code Generator" (0x801, so
// that the run does not count as clean), shown at once in an error box as well when the file is
// held busy. The live commit skips the file and goes on.
void ReportUnreplaced(TKS_Sts& sts, std::string_view file, int code);

// Puts a generated file in place: MoveFileWritable, which writes the destination whole before
// the old one goes. A destination that cannot be replaced is reported (ReportUnreplaced), one
// not tried because the commit stopped as well (ReportUnwritten). Returns whether it was moved.
bool MoveIntoPlace(TKS_Sts& sts, std::string_view temp, std::string_view destination);

// The makefile of the last generation: the compiled-files directory + project name + the
// compiler's makefile extension, else ".mak", else "makefile", whichever exists first. Empty
// without a target CPU, before the first generation, when the compiler's extension is "---"
// (it makes no makefile) or when none of the files exists.
[[nodiscard]] std::string GetMakefileName(const TKS_Sts& sts);

} // namespace ds
