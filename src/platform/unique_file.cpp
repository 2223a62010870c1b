/*
 * Creates temporary files whose names carry the process id, writes them, and clears away those
 * left by processes that ended. CreateUniqueFile opens a file through OpenNewTemporary, which
 * first sweeps the folder once per round, and fills it with WriteAllBytes. The sweep reads the id
 * back out of each name with TemporaryOwner, so the layout built in NewTemporaryName and the
 * parsing there must change together. The random generator and the set of swept folders are shared
 * by the whole process, each under its own mutex.
 */
#include "platform/unique_file.h"

#include "platform/disk_faults.h"
#include "platform/path_resolver.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ds {

namespace {

namespace fs = std::filesystem;

// Six characters that tell two temporary files of one process apart.
std::string RandomPart() {
    // The generator is shared by all threads, and drawing from it changes its state, hence the
    // lock.
    static std::mutex lock;
    static std::minstd_rand random{std::random_device{}()};
    constexpr std::string_view Letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::lock_guard<std::mutex> guard(lock);
    std::string part(6, 'x');
    for (char& c : part) {
        c = Letters[random() % Letters.size()];
    }
    return part;
}

// An empty folder means the current one, "./". Both "/w" and "/w/" become "/w/", so they also
// count as one folder in the swept set.
std::string FolderWithSlash(std::string_view nativeDir) {
    std::string path(nativeDir.empty() ? std::string_view(".") : nativeDir);
    if (path.back() != '/') {
        path += '/';
    }
    return path;
}

struct TSweptFolders {
    std::mutex lock;
    std::set<std::string> folders;
};

TSweptFolders& Swept() {
    static TSweptFolders swept;
    return swept;
}

} // namespace

// For process 4711, folder "/w" and tag "cmp" the result looks like "/w/.ds-4711-cmpaB3xY9.tmp".
// The name is not checked against the folder here; O_EXCL in OpenNewTemporary does that.
std::string NewTemporaryName(std::string_view nativeDir, std::string_view tag) {
    std::string path = FolderWithSlash(nativeDir);
    path += TemporaryMark;
    path += std::to_string(::getpid());
    path += '-';
    path += tag;
    path += RandomPart();
    path += TemporaryEnd;
    return path;
}

int OpenNewTemporary(std::string_view nativeDir, std::string_view tag, std::string& path) {
    path.clear();
    // A tag with a separator would place the file elsewhere.
    if (tag.find('/') != std::string_view::npos) {
        errno = EINVAL;
        return -1;
    }
    RemoveDeadTemporariesOnce(nativeDir);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = NewTemporaryName(nativeDir, tag);
        if (const int err = DiskFault(TDiskCall::Open, name); err != 0) {
            errno = err;
            return -1;
        }
        // O_EXCL makes the check for an existing file and the creation one step. Only a taken name
        // leads to another attempt; other errors, such as a missing folder, would come back each
        // time.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            path = std::move(name);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int WriteAllBytes(int fd, std::string_view bytes, std::string_view path) {
    while (!bytes.empty()) {
        if (const int err = DiskFault(TDiskCall::Write, path); err != 0) {
            return err;
        }
        // A write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round
        // goes on with the other 6.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of nothing is reported as EIO, or the loop might go round for ever.
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::optional<std::string> CreateUniqueFile(std::string_view nativeDir, std::string_view prefix,
                                            std::string_view bytes, bool& written) {
    std::string path;
    const int fd = OpenNewTemporary(nativeDir, prefix, path);
    if (fd < 0) {
        written = false;
        return std::nullopt;
    }
    const int err = WriteAllBytes(fd, bytes, path);
    // The descriptor is closed even after a failed write, and a failing close also makes written
    // false. The path is returned in both cases, so the caller has a file to remove.
    written = ::close(fd) == 0 && err == 0;
    NotePathWritten(path);
    return path;
}

// With the prefix ".ds-", the name ".ds-4711-cmpaB3xY9.tmp" gives 4711; ".ds-4711" lacks the dash
// after the number and ".ds--5-x" holds a negative number, so both give nullopt.
std::optional<long> TemporaryOwner(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end == name.data() || pid <= 0 ||
        end == name.data() + name.size() || *end != '-') {
        return std::nullopt;
    }
    return pid;
}

bool ProcessRuns(long pid) {
    // Signal 0 delivers nothing and just asks whether the process can be signalled. Any failure
    // but ESRCH, such as a lack of permission, counts as running, so that doubt keeps the file.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void RemoveDeadTemporaries(std::string_view nativeDir) {
    const std::string folder = FolderWithSlash(nativeDir);
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<long> owner = TemporaryOwner(name, TemporaryMark);
        if (!owner || !name.ends_with(TemporaryEnd) || *owner == ::getpid() ||
            ProcessRuns(*owner)) {
            continue;
        }
        const std::string path = folder + name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link with a fitting name is left alone
        // instead of being judged by its target.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        if (DiskFault(TDiskCall::Remove, path) == 0 && ::unlink(path.c_str()) == 0) {
            NotePathRemoved(path);
        }
    }
}

void RemoveDeadTemporariesOnce(std::string_view nativeDir) {
    TSweptFolders& swept = Swept();
    {
        // The lock covers the set alone, not the sweep, so a slow folder does not hold up threads
        // that write elsewhere. The folder is marked before it is swept, so a second caller goes
        // on without waiting.
        const std::lock_guard<std::mutex> guard(swept.lock);
        if (!swept.folders.insert(FolderWithSlash(nativeDir)).second) {
            return;
        }
    }
    RemoveDeadTemporaries(nativeDir);
}

void ForgetSweptFolders() {
    TSweptFolders& swept = Swept();
    const std::lock_guard<std::mutex> guard(swept.lock);
    swept.folders.clear();
}

} // namespace ds
