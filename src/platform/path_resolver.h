#pragma once
// Maps the names that data files store ("Config\KS\KS.cfg", any letter case) onto the file
// system. Stored names use "\" and ignore case; the disk uses "/" and does not, so every
// existing path segment is matched ignoring ASCII case and missing ones keep the name as given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

// True for a name that stays below the folder it is joined to: not empty, no leading "\" or
// "/", no drive letter ("X:") and no ".." segment. Names composed from file text must pass it.
[[nodiscard]] bool IsSafeRelativeName(std::string_view name) noexcept;

// True for one plain file name that picks a file of a fixed folder (a library, a help page, a
// module) and cannot step out of it on any system that shares the data: not empty, not ".", no
// "/", "\" or ":" (a drive or a stream), no ".." anywhere, no control character (below 32).
[[nodiscard]] bool IsPlainFileName(std::string_view name) noexcept;

// "\" becomes "/"; nothing else changes.
[[nodiscard]] std::string NativeSeparators(std::string_view name);

// The native path of a stored name. An absolute name ("/home/u/Data\Config\ks.cfg") is walked
// from "/"; each segment that exists in any letter case takes the case found on disk (an
// exact match wins, else the first match in byte order), a missing one and everything after it
// stay as given, so a file about to be written takes its name as given. "." and ".." segments
// pass through unchanged. A relative name only gets native separators, since the process
// current directory is no base for anything.
[[nodiscard]] std::string ResolveStoredPath(std::string_view name);

// root (a native folder) joined with a relative stored name and resolved as above. Throws
// std::runtime_error "Invalid file name: \"NAME\"" when the name would leave the root
// (IsSafeRelativeName).
[[nodiscard]] std::string ResolveUnderRoot(std::string_view root, std::string_view name);

// The resolver caches folder listings. A name missing from a cached listing re-reads the folder
// when its modification time moved, so new files are found; after removing or renaming files
// call one of these so that stale names are not served. Writers of the data-file layer call them.
void InvalidatePathCache(std::string_view nativeFolder);
void InvalidatePathCache();
// The program itself wrote or removed the file at the native path: a cached listing of its
// folder takes or loses the name at once, without a new read.
void NotePathWritten(std::string_view nativePath);
void NotePathRemoved(std::string_view nativePath);

// While one lives (main thread; nestable), a name missing from a cached listing checks the
// folder's modification time once per folder for the scope, not on every look-up: within one
// generation step only the program changes its folders, and it announces those changes above.
// The time is checked again in the next scope, and not at all when the repeat caches are off.
class TSteadyFolderTimes final {
public:
    TSteadyFolderTimes();
    ~TSteadyFolderTimes();
    TSteadyFolderTimes(const TSteadyFolderTimes&) = delete;
    TSteadyFolderTimes& operator=(const TSteadyFolderTimes&) = delete;
};

// The steady scope in force and the changes announced so far: while the mark stays the same, no
// folder changed as far as the program is to know. nullopt outside a scope, and while the repeat
// caches are off.
struct TSteadyFolderMark {
    std::uint64_t scope = 0;
    std::uint64_t changes = 0;
    friend bool operator==(const TSteadyFolderMark&, const TSteadyFolderMark&) = default;
};
[[nodiscard]] std::optional<TSteadyFolderMark> SteadyFolderMark();

// Told of every change announced above while it is registered, so that a cache of answers drawn
// from the file system can drop them. Called on the announcing thread.
class IPathChangeWatch {
public:
    virtual ~IPathChangeWatch() = default;
    // A file or folder at the native path changed; an empty path: anything may have changed.
    virtual void PathChanged(std::string_view nativePath) = 0;
};
void WatchPathChanges(IPathChangeWatch& watch);
void UnwatchPathChanges(IPathChangeWatch& watch);

} // namespace ds
