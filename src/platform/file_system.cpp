#include "platform/file_system.h"

#include "platform/cached_lookups.h"
#include "platform/disk_faults.h"
#include "platform/os_error_internal.h"
#include "platform/unique_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ds {

namespace fs = std::filesystem;

namespace {

thread_local int t_lastSystemError = 0;

} // namespace

int NoteSystemError(int err) noexcept {
    if (err != 0) {
        t_lastSystemError = err;
    }
    return err;
}

int LastSystemError() noexcept {
    return t_lastSystemError;
}

void ClearLastSystemError() noexcept {
    t_lastSystemError = 0;
}

bool IsBusyError(int err) noexcept {
    return err == EBUSY;
}

bool FileExists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0;
}

namespace {

TFileIdentity IdentityFromStat(const struct stat& st) {
    TFileIdentity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::uint64_t(st.st_size);
    id.modTimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changeTimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

} // namespace

// The bytes of the file; with an identity asked for, the file's as it stands once read. known:
// the file's identity as the caller just found it (its size is the hint), or null.
static std::string ReadWhole(std::string_view path, std::optional<TFileIdentity>* readIdentity,
                             const TFileIdentity* known) {
    const std::string p(path);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(OsErrorText("Cannot open file", path, errno));
    }
    std::string out;
    // The bytes go straight into the text, with room for the whole file at once: growing the
    // text as it comes copies a large file several times over. The size is only a hint, one
    // byte more so that the end is seen without growing; a file that changes is read to its end.
    struct stat st {};
    bool regular = known != nullptr;
    std::size_t expected = regular ? static_cast<std::size_t>(known->size) : 0;
    if (!regular && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        regular = true;
        expected = static_cast<std::size_t>(st.st_size);
    }
    const std::size_t room = regular && expected > 0 ? expected + 1 : 4096;
    out.resize(room);
    std::size_t size = 0;
    for (;;) {
        if (size == out.size()) {
            out.resize(out.size() * 2);
        }
        const std::size_t asked = out.size() - size;
        const ssize_t n = ::read(fd, out.data() + size, asked);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw std::runtime_error(OsErrorText("Cannot read file", path, err));
        }
        size += static_cast<std::size_t>(n);
        // All the bytes the file had and less than asked: that read met the end, and asking
        // again would only hear so (a system call per file, and the start reads hundreds).
        // Files of a size the system does not tell (/proc) are read until nothing comes.
        // A file replaced meanwhile by one of another size is read until nothing comes.
        if (n == 0 ||
            (regular && expected > 0 && size == expected && static_cast<std::size_t>(n) < asked)) {
            break;
        }
    }
    out.resize(size);
    // The file as it stands once read: a change made while it was read shows in its times.
    if (readIdentity != nullptr && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        *readIdentity = IdentityFromStat(st);
    }
    ::close(fd);
    return out;
}

std::string ReadFileBytes(std::string_view path) {
    return ReadWhole(path, nullptr, nullptr);
}

std::string ReadFileBytes(std::string_view path, std::optional<TFileIdentity>& readIdentity,
                          const TFileIdentity* known) {
    readIdentity.reset();
    return ReadWhole(path, &readIdentity, known);
}

// 0, or the errno value of the failed flush.
static int Flush(int fd, std::string_view path) {
    if (const int err = DiskFault(TDiskCall::Flush, path); err != 0) {
        return NoteSystemError(err);
    }
    return ::fsync(fd) == 0 ? 0 : NoteSystemError(errno);
}

// 0, or the errno value of the failed rename.
static int Rename(const std::string& from, const std::string& to) {
    if (const int err = DiskFault(TDiskCall::Rename, to); err != 0) {
        return NoteSystemError(err);
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : NoteSystemError(errno);
}

static bool Unlink(const std::string& path) {
    if (const int err = DiskFault(TDiskCall::Remove, path); err != 0) {
        NoteSystemError(err);
        return false;
    }
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    NoteSystemError(errno);
    return false;
}

// The folder of a native path, "." for a bare name.
static std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Gives a new file the permissions and, where we may, the owner and group of the file at like; a
// new file gets the usual 0666 & ~umask.
static void GiveModeOf(int fd, const std::string& like) {
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    // Only the super-user may give a file away; anyone may keep a group he belongs to. Both
    // before the mode, since a change of owner clears the set-id bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    ::fchmod(fd, st.st_mode & 07777);
}

std::string WriteDestination(std::string_view path) {
    fs::path p{std::string(path)};
    // As many links as the system itself follows before it gives up on a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        // A link in a folder we may not write is none we put there: the write does not go
        // where it points, and fails as any write into that folder does.
        const std::string folder = FolderOf(p.string());
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
            break;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            break;
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.string();
}

std::string WriteTemporaryBeside(std::string_view target, std::string_view bytes,
                                 TDurability durability, std::string_view like) {
    // Beside the file a link names, so that the rename onto that file stays on one file system.
    const std::string targetPath = WriteDestination(target);
    std::string temp;
    const int fd = OpenNewTemporary(FolderOf(targetPath), "", temp);
    if (fd < 0) {
        throw std::runtime_error(OsErrorText("Cannot create file", target, errno));
    }
    GiveModeOf(fd, like.empty() ? targetPath : std::string(like));
    // The order matters: only a flushed, complete temporary file may replace a file.
    int err = WriteAllBytes(fd, bytes, temp);
    if (err == 0 && durability == TDurability::Flushed) {
        err = Flush(fd, temp);
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err != 0) {
        (void)Unlink(temp);
        throw std::runtime_error(OsErrorText("Cannot write file", target, err));
    }
    return temp;
}

void WriteFileAtomic(std::string_view path, std::string_view bytes, TDurability durability) {
    // A symbolic link stays: the file it names gets the new text.
    const std::string target = WriteDestination(path);
    const std::string temp = WriteTemporaryBeside(target, bytes, durability, target);
    if (const int err = Rename(temp, target); err != 0) {
        (void)Unlink(temp);
        throw std::runtime_error(OsErrorText("Cannot write file", path, err));
    }
}

void KeepCopyOf(std::string_view source, std::string_view target, TDurability durability) {
    const std::string from(source);
    const std::string to = WriteDestination(target);
    struct stat src {};
    if (::stat(from.c_str(), &src) != 0) {
        throw std::runtime_error(OsErrorText("Cannot open file", source, errno));
    }
    // Two names of one file already: a rename between them would change nothing.
    if (struct stat dst{};
        ::stat(to.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        return;
    }
    // A copy, never a hard link: a link would change the source's status time, which tells a
    // rewritten file, and would tie the kept copy to any later write in place of the source.
    // The copy keeps bytes, date and permissions and stands whole before it replaces the target.
    const std::string temp = WriteTemporaryBeside(to, ReadFileBytes(from), durability, from);
    const timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
    (void)::utimensat(AT_FDCWD, temp.c_str(), times, 0);
    if (const int err = Rename(temp, to); err != 0) {
        (void)Unlink(temp);
        throw std::runtime_error(OsErrorText("Cannot write file", target, err));
    }
}

void FlushFileToDisk(std::string_view path) {
    const std::string file(path);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(OsErrorText("Cannot write file", path, errno));
    }
    const int err = Flush(fd, file);
    ::close(fd);
    if (err != 0) {
        throw std::runtime_error(OsErrorText("Cannot write file", path, err));
    }
}

void MakeDirectories(std::string_view path) {
    std::error_code ec;
    fs::create_directories(fs::path(std::string(path)), ec);
    if (ec) {
        throw std::runtime_error(OsErrorText("Cannot create directory", path, ec.value()));
    }
    if (!DirectoryExists(path)) {
        throw std::runtime_error(OsErrorText("Cannot create directory", path, ENOTDIR));
    }
}

bool RemoveFile(std::string_view path) {
    const std::string file(path);
    // Nothing to change for a name that is not there.
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && Unlink(file);
}

// Removes the entry and, for a folder, everything in it, going on past what it cannot remove: a
// file that stays keeps its folder, not the rest of the tree. False when anything stays.
static bool RemoveEntryAndBelow(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        return DiskFault(TDiskCall::Remove, path) == 0 &&
               (::unlink(path.c_str()) == 0 || errno == ENOENT);
    }
    bool whole = true;
    for (const TDirEntry& entry : ListDirectory(path)) {
        whole = RemoveEntryAndBelow(JoinPath(path, entry.name)) && whole;
    }
    if (DiskFault(TDiskCall::Remove, path) != 0 || ::rmdir(path.c_str()) != 0) {
        return false;
    }
    return whole;
}

bool RemoveTree(std::string_view path) {
    return RemoveEntryAndBelow(std::string(path));
}

void RenameFile(std::string_view from, std::string_view to) {
    if (const int err = Rename(std::string(from), std::string(to)); err != 0) {
        throw std::runtime_error(
            OsErrorText("Cannot rename file \"" + std::string(from) + "\" to", to, err));
    }
}

bool RenameKeepingTargetMode(std::string_view from, std::string_view to) {
    const std::string source(from);
    // A symbolic link stays; the rename fails, with nothing changed, when the file it names lies
    // on another file system.
    const std::string target = WriteDestination(to);
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (Rename(source, target) != 0) {
        return false;
    }
    ::chmod(target.c_str(), mode);
    return true;
}

std::vector<TDirEntry> ListDirectory(std::string_view path) {
    // The entries' types come from the listing itself where the file system gives them: a stat
    // per entry (or std::filesystem's paths) cost most of a large folder's listing, and the
    // resolver lists every data folder it walks.
    std::vector<TDirEntry> out;
    const std::string folder(path);
    DIR* const dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return out;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        TDirEntry e{std::string(name), entry->d_type == DT_DIR, entry->d_type == DT_LNK};
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            e.isLink = ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISLNK(st.st_mode);
            e.isDirectory = !e.isLink && S_ISDIR(st.st_mode);
        }
        if (e.isLink) {
            struct stat st {};
            e.isDirectory = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const TDirEntry& a, const TDirEntry& b) { return a.name < b.name; });
    return out;
}

std::optional<std::int64_t> FileModTimeNs(std::string_view path) {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0) {
        return std::nullopt;
    }
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::optional<TFileIdentity> FileIdentityOf(std::string_view path) {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return IdentityFromStat(st);
}

void SetFileModTimeNs(std::string_view path, std::int64_t ns) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ns / 1000000000;
    times[1].tv_nsec = ns % 1000000000;
    if (::utimensat(AT_FDCWD, std::string(path).c_str(), times, 0) != 0) {
        throw std::runtime_error(OsErrorText("Cannot set the date of file", path, errno));
    }
}

void SetFileModTimeNow(std::string_view path) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_NOW;
    if (::utimensat(AT_FDCWD, std::string(path).c_str(), times, 0) != 0) {
        throw std::runtime_error(OsErrorText("Cannot set the date of file", path, errno));
    }
}

std::optional<std::uint64_t> FileSize(std::string_view path) {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

bool IsFileReadOnly(std::string_view path) {
    return FileExists(path) && ::access(std::string(path).c_str(), W_OK) != 0;
}

bool HasUserWriteBit(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

bool HasAnyExecuteBit(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 &&
           (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

void SetUserWriteBit(std::string_view path, bool writable) {
    const std::string native(path);
    struct stat st {};
    int err = 0;
    if (::stat(native.c_str(), &st) != 0) {
        err = errno;
    } else {
        const mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~mode_t(S_IWUSR));
        if (::chmod(native.c_str(), mode & 07777) != 0) {
            err = errno;
        }
    }
    if (err != 0) {
        throw std::runtime_error(OsErrorText("Cannot change the permissions of file", path, err));
    }
}

bool IsRegularFileWritableByOwnerOnly(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void SetOthersWriteBits(std::string_view path, bool writable) {
    const std::string native(path);
    struct stat st {};
    int err = 0;
    constexpr mode_t others = S_IWGRP | S_IWOTH;
    if (::stat(native.c_str(), &st) != 0) {
        err = errno;
    } else {
        const mode_t mode = writable ? (st.st_mode | others) : (st.st_mode & ~others);
        if (::chmod(native.c_str(), mode & 07777) != 0) {
            err = errno;
        }
    }
    if (err != 0) {
        throw std::runtime_error(OsErrorText("Cannot change the permissions of file", path, err));
    }
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    if (dir.empty()) {
        return std::string(name);
    }
    std::string r(dir);
    if (r.back() != '/') {
        r += '/';
    }
    while (!name.empty() && name.front() == '/') {
        name.remove_prefix(1);
    }
    r += name;
    return r;
}

std::string AbsolutePath(std::string_view path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(std::string(path)), ec);
    return p.lexically_normal().string();
}

std::string LinkTarget(std::string_view path) {
    fs::path p{std::string(path)};
    // As many links as the system itself follows before it gives up on a loop.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) {
            break;
        }
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            break;
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.string();
}

std::optional<std::string> CanonicalPath(std::string_view path) {
    std::error_code ec;
    fs::path p = fs::canonical(fs::path(std::string(path)), ec);
    if (ec) {
        return std::nullopt;
    }
    return p.string();
}

std::optional<std::string> GetEnv(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    return std::string(v);
}

// Removes the folders made with the prefix by processes that no longer run: their owner would
// have removed them had it not died.
static void RemoveDeadTempFolders(const std::string& base, std::string_view prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(base), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<long> owner = TemporaryOwner(name, prefix);
        if (!owner || *owner == ::getpid() || ProcessRuns(*owner)) {
            continue;
        }
        const std::string path = JoinPath(base, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            (void)RemoveTree(path);
        }
    }
}

// $TMPDIR when it names a folder, else /tmp.
static std::string TempFolderBase() {
    std::string base = GetEnv("TMPDIR").value_or("");
    if (base.empty() || !DirectoryExists(base)) {
        base = "/tmp";
    }
    return base;
}

void SweepDeadTempFolders(std::string_view prefix) {
    if (!prefix.empty()) {
        RemoveDeadTempFolders(TempFolderBase(), prefix);
    }
}

TTempFolder::TTempFolder(std::string_view prefix) {
    const std::string base = TempFolderBase();
    if (!prefix.empty()) {
        RemoveDeadTempFolders(base, prefix);
    }
    std::string tmpl = JoinPath(base, std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX");
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error(OsErrorText("Cannot create temporary directory in", base, errno));
    }
    m_path = tmpl;
}

TTempFolder::~TTempFolder() {
    // Once more after a failure, which may have been passing: what stays is the next run's to
    // sweep (SweepDeadTempFolders).
    if (!RemoveTree(m_path)) {
        (void)RemoveTree(m_path);
    }
}

} // namespace ds
