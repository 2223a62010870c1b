#pragma once
// The data-file layer. The data tree exists under the installation root and, searched first,
// under the user data root; either may carry packages with newer copies of its files. Every
// reader of data asks here which root holds a file, whether the plain file or a packaged copy
// is read, and gets its lines; writers save with silent retries and one question to the user.

#include "foundation/sectioned_text.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

// The packaged copies the layer may serve. Full names are a package folder followed by the
// entry name; they compare ignoring case, with "\" and "/" equal (DataNameKey).
class IPackageSet {
public:
    virtual ~IPackageSet();
    // The date stamp of the copy registered under the name (the newest of all packages), or
    // nullopt when no package holds it.
    [[nodiscard]] virtual std::optional<std::int32_t> PackagedDate(std::string_view fullName) = 0;
    // The bytes of that copy; throws std::runtime_error when it cannot be read.
    [[nodiscard]] virtual std::string ReadPackaged(std::string_view fullName) = 0;
    // Every registered full name, in the spelling of its package.
    [[nodiscard]] virtual std::vector<std::string> PackagedNames() = 0;
};

// The form under which full names are compared: ASCII upper case and "/" for "\"; it has the
// length of the name, so a prefix of the key is a prefix of the name.
[[nodiscard]] std::string DataNameKey(std::string_view fullName);

// Attribute bits of FindFilesEx filters. There are no volume labels or system files here; a
// hidden entry is one whose name starts with a dot, a read-only file one we may not write.
inline constexpr std::uint32_t FaReadOnly = 0x01;
inline constexpr std::uint32_t FaHidden = 0x02;
inline constexpr std::uint32_t FaSysFile = 0x04;
inline constexpr std::uint32_t FaVolumeId = 0x08;
inline constexpr std::uint32_t FaDirectory = 0x10;
inline constexpr std::uint32_t FaArchive = 0x20;

// Kinds of GetDataFileKind.
inline constexpr std::uint16_t DataFilePlain = 0x0000;
inline constexpr std::uint16_t DataFilePackagedOnly = 0x0020;
inline constexpr std::uint16_t DataFileMissing = 0x0200;

// Wildcards "*" and "?" ignoring ASCII case; "*.*" matches every name, with or without a dot.
[[nodiscard]] bool MatchesMask(std::string_view name, std::string_view mask) noexcept;

class TDataFiles;

// One version of a data file: the plain file's identity and the packaged copy's date stamp,
// each nullopt when there is none.
struct TDataFileVersion {
    std::optional<TFileIdentity> plain;
    std::optional<std::int32_t> packaged;
    friend bool operator==(const TDataFileVersion&, const TDataFileVersion&) = default;
};

// The data files opened or dated (TDataFiles::OpenDataStream, DataFileDate) while it lives, by full
// name, each with the version seen first: what a result computed from them depends on. Nestable;
// any thread's reads count.
class TDataFileReads final {
public:
    TDataFileReads();
    ~TDataFileReads();
    TDataFileReads(const TDataFileReads&) = delete;
    TDataFileReads& operator=(const TDataFileReads&) = delete;

    [[nodiscard]] std::vector<std::pair<std::string, TDataFileVersion>> Taken() const;

private:
    friend class TDataFiles;
    void Note(std::string_view fullName, TDataFiles& files);

    std::map<std::string, TDataFileVersion, std::less<>> m_files;
};

class TSteadyDataRoots;

// Looks data files up in the two roots. Relative names ("Config\KS.cfg") are relative to a
// root and are often composed from project-file text: a name with a ".." segment, a drive
// letter or a leading separator is treated as absent, so no data file is read from outside the
// roots. Full names are a root followed by a relative name. Roots are native folders.
class TDataFiles final {
public:
    // packages may be null: no packaged copies.
    TDataFiles(std::string userRoot, std::string installRoot,
               std::unique_ptr<IPackageSet> packages);
    ~TDataFiles();
    TDataFiles(const TDataFiles&) = delete;
    TDataFiles& operator=(const TDataFiles&) = delete;

    [[nodiscard]] const std::string& UserRoot() const noexcept { return m_userRoot; }
    [[nodiscard]] const std::string& InstallRoot() const noexcept { return m_installRoot; }

    // The user root when it holds the file plainly or packaged, else the installation root
    // when that does; nullopt when neither does (or the name is refused).
    [[nodiscard]] std::optional<std::string> FindDataRoot(std::string_view relative);
    // The same for plain files only.
    [[nodiscard]] std::optional<std::string> FindDataRootPlain(std::string_view relative);
    [[nodiscard]] bool DataFileExistsInRoots(std::string_view relative);
    // A plain file or packaged copy exists under the full name.
    [[nodiscard]] bool DataFileExists(std::string_view fullName);
    // The later of the plain file's and the packaged copy's date stamps; -1 for neither.
    [[nodiscard]] std::int32_t DataFileDate(std::string_view fullName);
    // DataFileDate in the root FindDataRoot gives; -1 when in neither root.
    [[nodiscard]] std::int32_t DataFileAge(std::string_view relative);
    // The content of a data file: the packaged copy when it is newer than the plain file or
    // the plain file is missing, else the plain file (a busy file is tried five times, 10 ms
    // apart); nullopt when neither can be read. Never throws for a missing or unreadable file;
    // a packaged copy or a plain file that exists but cannot be read is reported
    // (ReportProblem), and a broken packaged copy never falls back to the older plain file.
    [[nodiscard]] std::optional<std::string> OpenDataStream(std::string_view fullName);
    // The same under the other name its callers use.
    [[nodiscard]] std::optional<std::string> OpenDataFile(std::string_view fullName) {
        return OpenDataStream(fullName);
    }
    // DataFilePlain, DataFilePackagedOnly or DataFileMissing. Enciphered data files have no
    // format here, so no cipher bits are ever added.
    [[nodiscard]] std::uint16_t GetDataFileKind(std::string_view fullName);
    // The version of the data file that OpenDataStream would read now.
    [[nodiscard]] TDataFileVersion VersionOf(std::string_view fullName);
    // True when every file read is still the version seen (TDataFileReads::Taken).
    [[nodiscard]] bool
    StillTheSame(const std::vector<std::pair<std::string, TDataFileVersion>>& files);
    // Lines of a data file found by FindDataRoot; nullopt when it is in neither root or cannot
    // be read.
    [[nodiscard]] std::optional<std::vector<std::string>> LoadDataFile(std::string_view relative);
    // The same for a full name.
    [[nodiscard]] std::optional<std::vector<std::string>>
    LoadDataFileFrom(std::string_view fullName);
    // Lines of the plain file in the root FindDataRoot gives. Throws std::runtime_error
    // "Cannot open file \"NAME\"" when no root holds it as a plain file, and "Invalid file
    // name: \"NAME\"" for a refused name.
    [[nodiscard]] std::vector<std::string> LoadStringsFromDataRoot(std::string_view relative);

    // Full names of the packaged files below the pattern's folder whose names match its mask
    // (see the .cpp for the "*\" and "." forms), sorted ignoring case.
    [[nodiscard]] std::vector<std::string> ListDataFiles(std::string_view pattern);
    // Plain files on disk and packaged files matching a full pattern; "*\" stands for one
    // folder level, "**\" for any depth. attributes filters plain entries (0: all).
    [[nodiscard]] std::vector<std::string> FindFilesEx(std::string_view pattern,
                                                       std::uint32_t attributes);
    // FindFilesEx over the user root, then the installation root. With removeRoot the names
    // are relative and each occurs once (the user root's first).
    [[nodiscard]] std::vector<std::string> FindDataFiles(std::string_view relativePattern,
                                                         std::uint32_t attributes, bool removeRoot);

    // Shows a problem of the data files to the user as an error, once for each text, and keeps
    // it in Problems(): a broken package or an unreadable file must not pass for a missing one.
    void ReportProblem(std::string_view text);
    [[nodiscard]] const std::vector<std::string>& Problems() const noexcept { return m_problems; }

private:
    friend class TSteadyDataRoots;
    // Tells the live TDataFileReads of a file read or dated.
    void NoteRead(std::string_view fullName);
    [[nodiscard]] std::optional<std::string> FindRoot(std::string_view relative, bool withPackages);
    // A plain file of that full name exists (PlainFileExists, remembered within steady roots).
    [[nodiscard]] bool PlainExists(std::string_view fullName);
    [[nodiscard]] bool ExistsUnder(std::string_view root, std::string_view relative,
                                   bool withPackages);
    [[nodiscard]] std::optional<std::int32_t> PackagedDate(std::string_view fullName);
    // The native path of a full name and the identity of its plain file, from the steady scope's
    // memory when one lives.
    [[nodiscard]] std::string NativeOf(std::string_view fullName);
    [[nodiscard]] std::optional<TFileIdentity> IdentityOf(const std::string& native);
    void ListPlain(std::string_view dir, std::string_view mask, std::uint32_t attributes,
                   bool filesOnly, std::vector<std::string>& out, std::vector<std::string>& keys);
    void ListAnyDepth(std::string_view dir, std::string_view mask, std::uint32_t attributes,
                      int depth, std::vector<std::string>& out, std::vector<std::string>& keys);

    std::string m_userRoot;
    std::string m_installRoot;
    std::unique_ptr<IPackageSet> m_packages;
    std::vector<std::string> m_problems;
    TSteadyDataRoots* m_steady = nullptr;
};

// While it lives, TDataFiles::FindDataRoot and FindDataRootPlain answer a name asked before from
// memory, and so do the native path and the identity (date, size) of a data file that is dated
// or read: a run that reads the same templates for every bean asks the disk once. Any change the
// program makes or announces under a root (IPathChangeWatch) forgets the answers; a scope must
// not span waiting on the user, who might add or remove data files meanwhile. Nestable (the
// outermost counts); off while the repeat caches are.
class TSteadyDataRoots final : private IPathChangeWatch {
public:
    explicit TSteadyDataRoots(TDataFiles& files);
    ~TSteadyDataRoots() override;
    TSteadyDataRoots(const TSteadyDataRoots&) = delete;
    TSteadyDataRoots& operator=(const TSteadyDataRoots&) = delete;

private:
    friend class TDataFiles;
    using TKey = std::pair<std::string, bool>; // relative name, with packages
    [[nodiscard]] std::optional<std::optional<std::string>> Find(const TKey& key);
    void Keep(TKey key, const std::optional<std::string>& root);
    void PathChanged(std::string_view nativePath) override;

    TDataFiles& m_files;
    bool m_owner = false;
    std::vector<std::string> m_roots; // native, resolved, without a trailing "/"
    std::mutex m_mutex;
    std::map<TKey, std::optional<std::string>> m_answers;
    std::map<std::string, std::string, std::less<>> m_natives;                     // by full name
    std::map<std::string, std::optional<TFileIdentity>, std::less<>> m_identities; // by native
};

// The layer of the program over the data roots (InitDataRoots) and their packages, made on first
// use; packages that cannot be read are left out and reported. The roots must be fixed before.
[[nodiscard]] TDataFiles& DataFiles();
// Installs a layer (tests, or after the roots changed); nullptr makes the next DataFiles() build
// one anew from the current roots.
void SetDataFiles(std::unique_ptr<TDataFiles> files) noexcept;
// Closes the packages of the layer at the end of the program.
inline void FreePackageSet() noexcept {
    SetDataFiles(nullptr);
}

// Lines of a plain file (SplitLines); throws std::runtime_error when it cannot be read.
[[nodiscard]] std::vector<std::string> LoadStringsFromFile(std::string_view fileName);

// Lines of a plain file within the bounds. A file past a bound is refused before its text is
// split: std::runtime_error names the file, the line that passes the bound (none for the size)
// and the bound. Throws as LoadStringsFromFile when the file cannot be read.
[[nodiscard]] std::vector<std::string> LoadBoundedStringsFromFile(std::string_view fileName,
                                                                  const TTextFileBounds& bounds);

// Writes the lines (JoinLines: each ended by LF) over the file, making its folder first. A
// failed write is retried silently after 100, 100, 200, 500 and 1000 ms (fewRetries: after 100 and
// 100 ms only), taking the delays from the current clock; then, with ask, the user is asked whether
// to repeat. A folder that cannot be made is asked about too, with ask; without it the result is
// false at once. The file is replaced only by a complete new copy. True when written.
[[nodiscard]] bool SaveStringsWithRetry(const std::vector<std::string>& lines,
                                        std::string_view fileName, bool fewRetries, bool ask);
// The same for text that is written as it is.
[[nodiscard]] bool SaveTextWithRetry(std::string_view text, std::string_view fileName,
                                     bool fewRetries, bool ask,
                                     TDurability durability = TDurability::Flushed);
// SaveTextWithRetry with the question, of a temporary file that stands for another file: the
// question and its reason name that file, which the user knows, not the hidden temporary one.
[[nodiscard]] bool SaveTemporaryWithRetry(std::string_view text, std::string_view temporary,
                                          std::string_view standsFor, TDurability durability);
// The two halves of SaveTextWithRetry, for a replacement that must do something in between
// while the old file still stands: the text written whole and flushed into a new temporary file
// beside the file, with the same retries and question (its native path, or nullopt when it was
// not written); then that file renamed over the file, retried silently (false, with the
// temporary file removed, when it still failed).
[[nodiscard]] std::optional<std::string> WriteBesideWithRetry(std::string_view text,
                                                              std::string_view fileName);
[[nodiscard]] bool ReplaceWithRetry(std::string_view temp, std::string_view fileName);
// WriteBesideWithRetry for a native path taken as it is (a file the user named): no segment is
// matched against the disk ignoring case, so a new name never lands on another file.
[[nodiscard]] std::optional<std::string> WriteBesideNativeWithRetry(std::string_view text,
                                                                    std::string_view nativePath);
// SaveStringsWithRetry with all retries and the question.
[[nodiscard]] bool SaveStringsAsking(const std::vector<std::string>& lines,
                                     std::string_view fileName);
// Whether the file holds exactly the text (false when it cannot be read).
[[nodiscard]] bool FileHoldsText(std::string_view fileName, std::string_view text);
// SaveStringsAsking, unless the file holds those bytes already: a document that a generation
// writes again with nothing changed keeps its time, and nothing is flushed for it.
[[nodiscard]] bool SaveStringsIfChanged(const std::vector<std::string>& lines,
                                        std::string_view fileName);
// Copies a file over the target, keeping its date; false on failure. An undo copy need not be
// flushed to the disk.
[[nodiscard]] bool CopyFileTo(std::string_view source, std::string_view target,
                              TDurability durability = TDurability::Flushed);
// Makes the copy hold the file's bytes, date and permissions while the file stays (KeepCopyOf: a
// hard link, else a whole copy, renamed over the copy), retried silently as a write is, without
// a question. False when it still failed: an older copy is then as it was. For the ".undo" and
// backup copies that must stand before their file is replaced. Stored names.
[[nodiscard]] bool KeepCopyWithRetry(std::string_view file, std::string_view copy);
// Removes the file (a native path), retried silently as a write is; true when it is gone (also
// when it never was there).
[[nodiscard]] bool RemoveFileWithRetry(std::string_view path);
// Removes from a folder (a stored name) the temporary files that processes which no longer run
// left there, once per run (RemoveDeadTemporariesOnce).
void SweepDeadTemporaries(std::string_view folder);
// Renames the source over the target within one file system (flushing it first, unless told
// otherwise, since the target is a file the user keeps), else copies, then deletes the source;
// the target keeps its permission bits either way. Asks whether to repeat a failed copy (No
// focused). True when the source is gone after a successful move.
[[nodiscard]] bool MoveFileWithRetry(std::string_view source, std::string_view target,
                                     TDurability durability = TDurability::Flushed);

// One generation or save of a project (main thread, nestable): once the user declined to repeat
// a failed write or move, the later failed writes and moves of the same run go to the current
// status record's Errors window list without a question, instead of one box per file (the
// declined write is entered there too). Each run sweeps the folders it writes once for the
// temporary files of processes that died (RemoveDeadTemporariesOnce).
class TFileMoveRun final {
public:
    TFileMoveRun();
    ~TFileMoveRun();
    TFileMoveRun(const TFileMoveRun&) = delete;
    TFileMoveRun& operator=(const TFileMoveRun&) = delete;
};

} // namespace ds
