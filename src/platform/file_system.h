#pragma once
// Files and folders of the operating system. The rest of the system reaches the disk only through
// these functions; every write replaces its target only once the new content is whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Paths here are native ("/"-separated) absolute or relative paths.
[[nodiscard]] bool FileExists(std::string_view path);
[[nodiscard]] bool DirectoryExists(std::string_view path);
// Anything at the path: a file, a folder, a device or a pipe.
[[nodiscard]] bool PathExists(std::string_view path);

// Every error thrown here is std::runtime_error "WHAT \"PATH\": REASON", REASON being the
// system's own text ("No such file or directory").

// Whole file as bytes; throws "Cannot open file" or "Cannot read file" when unreadable.
[[nodiscard]] std::string ReadFileBytes(std::string_view path);

// Whether a written file must survive a crash of the machine: a file the user keeps is flushed
// to the disk before it replaces its target; a temporary file that is compared and deleted, or
// an undo copy, is not worth the wait.
enum class TDurability { Flushed, Unflushed };

// The file that a write to the path replaces: a symbolic link is followed to the file it finally
// names (also a missing one, which the write then makes), so that the link stays and that file
// gets the new text. A link that lies in a folder we may not write is not followed: the path
// itself is answered, and a write fails as a write into that folder does.
[[nodiscard]] std::string WriteDestination(std::string_view path);

// Writes through a temporary file in the same folder, flushed (unless told otherwise) and renamed
// over the target, so a crash or a full disk leaves the previous file untouched. The new file
// keeps the permissions and, where allowed, the owner of the file it replaces. A symbolic link
// stays a link: the file it names is written (WriteDestination). Throws on failure, leaving
// nothing behind.
void WriteFileAtomic(std::string_view path, std::string_view bytes,
                     TDurability durability = TDurability::Flushed);
// The first half of WriteFileAtomic: the bytes written whole into a new temporary file in the
// folder of the target (of the file it names, for a link), with the permissions and, where
// allowed, the owner of the file at like (the target when empty; 0666 & ~umask when it is
// missing); returns its path. Throws "Cannot create file" or "Cannot write file" naming the
// target, leaving nothing behind.
[[nodiscard]] std::string WriteTemporaryBeside(std::string_view target, std::string_view bytes,
                                               TDurability durability, std::string_view like = {});
// Makes the target hold the source's bytes, date and permissions in one step while the source
// stays as it is: a second name of the source (a hard link) beside the target, or where the file
// system has none a whole copy, is renamed over the target (the file it names, for a link), so
// a failure at any point leaves the target as it was. Nothing is done when both already name one
// file. Throws on failure.
void KeepCopyOf(std::string_view source, std::string_view target,
                TDurability durability = TDurability::Unflushed);
// Flushes a written file to the disk; throws "Cannot write file" on failure.
void FlushFileToDisk(std::string_view path);

// Creates the folder and its missing parents; throws on failure.
void MakeDirectories(std::string_view path);
// False when the file did not exist or could not be removed.
bool RemoveFile(std::string_view path);
// Removes a folder (or a file) with everything in it, going on past an entry it cannot remove;
// false when anything stays. A missing path is no failure.
bool RemoveTree(std::string_view path);
// Renames, replacing an existing target; throws on failure.
void RenameFile(std::string_view from, std::string_view to);
// Renames within one file system, replacing an existing target (the file it names, for a link:
// WriteDestination), which keeps its permission bits (a new target gets the usual
// 0666 & ~umask, as a written file does). False, with nothing changed, when the rename fails
// (another file system, a missing source).
[[nodiscard]] bool RenameKeepingTargetMode(std::string_view from, std::string_view to);

struct TDirEntry {
    std::string name;
    bool isDirectory = false; // the entry or, for a link, its target is a folder
    bool isLink = false;      // a symbolic link, whatever it points to
};
// Entries of a folder without "." and "..", sorted by name bytes; empty when the folder is
// missing.
[[nodiscard]] std::vector<TDirEntry> ListDirectory(std::string_view path);

// Modification time in nanoseconds since the Unix epoch, or nullopt when missing.
[[nodiscard]] std::optional<std::int64_t> FileModTimeNs(std::string_view path);
void SetFileModTimeNs(std::string_view path, std::int64_t ns);
// Dates the file now, as writing it would; throws std::runtime_error when it cannot.
void SetFileModTimeNow(std::string_view path);
[[nodiscard]] std::optional<std::uint64_t> FileSize(std::string_view path);
// What tells one version of a file from another without reading it: its device and inode (a
// replacing write makes a new one), size and modification and change times.
struct TFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modTimeNs = 0;
    std::int64_t changeTimeNs = 0;
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};
// The identity of a regular file (a link followed), or nullopt when there is none.
[[nodiscard]] std::optional<TFileIdentity> FileIdentityOf(std::string_view path);
// A file the user may not write (no write bit for us).
[[nodiscard]] bool IsFileReadOnly(std::string_view path);
// The owner's write permission of a file, which is what a "read-only" file lacks here (the
// super-user writes any file, so access rights would not tell); false when the file is missing.
[[nodiscard]] bool HasUserWriteBit(std::string_view path);
// Sets or clears the owner's write permission, the other permission bits unchanged. Throws
// "Cannot change the permissions of file" on failure.
void SetUserWriteBit(std::string_view path, bool writable);
// Any of the execute permission bits of an existing path; false when it is missing.
[[nodiscard]] bool HasAnyExecuteBit(std::string_view path);
// A regular file (a link followed) that only its owner may write: no write bit for the group or
// the others. False for a missing file or any other kind.
[[nodiscard]] bool IsRegularFileWritableByOwnerOnly(std::string_view path);
// Sets or clears the group's and the others' write permission. Throws "Cannot change the
// permissions of file" on failure.
void SetOthersWriteBits(std::string_view path, bool writable);

// Joins a folder and a relative native name with one "/".
[[nodiscard]] std::string JoinPath(std::string_view dir, std::string_view name);
// Absolute, normalized form without resolving links ("a/./b/../c" → "/cwd/a/c").
[[nodiscard]] std::string AbsolutePath(std::string_view path);
// The file a path names once symbolic links are followed: the path itself when it is no link,
// else its target, also when that does not exist (where a write through the link would create
// it). Relative link targets are joined to the link's folder, not normalised.
[[nodiscard]] std::string LinkTarget(std::string_view path);
// Canonical path with links resolved, or nullopt when it does not exist.
[[nodiscard]] std::optional<std::string> CanonicalPath(std::string_view path);

// The error number (an errno value) of the last call of the platform on this thread that failed
// with one, 0 when none did since ClearLastSystemError: for a message that names the system's
// code of a failure its caller only saw as false. Read it right after that call.
[[nodiscard]] int LastSystemError() noexcept;
void ClearLastSystemError() noexcept;
// Whether the error number says the file is held busy, by the system or another process.
[[nodiscard]] bool IsBusyError(int err) noexcept;

// Value of an environment variable, or nullopt when unset.
[[nodiscard]] std::optional<std::string> GetEnv(const char* name);

// Removes the folders of the prefix (see TTempFolder) under $TMPDIR (else /tmp) that processes
// which no longer run left there: killed, or a removal of theirs failed. Only our own user's.
void SweepDeadTempFolders(std::string_view prefix);

// A private folder made with mkdtemp under $TMPDIR (else /tmp), named prefix + process id + "-" +
// six characters; removed with its content when the owner goes away (what cannot be removed
// stays for a later sweep). The folders of the prefix that a process which no longer runs left
// there go when a new one is made (SweepDeadTempFolders).
class TTempFolder final {
public:
    // prefix becomes the start of the folder name; throws when the folder cannot be made.
    explicit TTempFolder(std::string_view prefix);
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    [[nodiscard]] const std::string& Path() const noexcept { return m_path; }

private:
    std::string m_path;
};

} // namespace ds
