#pragma once
// New files with names nobody else has: the system's temporary files beside the files they
// stand in for. Each name carries the id of the process that made it, so that a later run
// recognises and removes what a process that died (a crash, a kill) could not.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// Temporary files are hidden: ".ds-" + process id + "-" + a tag + random characters + ".tmp".
inline constexpr std::string_view TemporaryMark = ".ds-";
inline constexpr std::string_view TemporaryEnd = ".tmp";

// Creates a temporary file, the prefix as its tag, in a native folder, written with the bytes in
// place and without flushing (it is compared and deleted, or flushed when it is moved into
// place), and returns its path, or nullopt when none can be made; written tells whether the bytes
// are whole in it. Only the owner may read and write it.
[[nodiscard]] std::optional<std::string> CreateUniqueFile(std::string_view nativeDir,
                                                          std::string_view prefix,
                                                          std::string_view bytes, bool& written);
// An empty temporary file open for writing: the descriptor and the path, or -1 with errno set
// (path empty). The folder is first rid of the temporary files of dead processes (once per sweep
// round).
[[nodiscard]] int OpenNewTemporary(std::string_view nativeDir, std::string_view tag,
                                   std::string& path);
// Writes the bytes whole through the descriptor (a counted disk call per write, path naming the
// file): 0, or the errno value of the write that failed.
[[nodiscard]] int WriteAllBytes(int fd, std::string_view bytes, std::string_view path);
// A temporary name in the folder that no file has now; the caller creates it and takes another
// name when it was taken meanwhile (EEXIST).
[[nodiscard]] std::string NewTemporaryName(std::string_view nativeDir, std::string_view tag);

// The process id in the name of a temporary file, or of a folder made with the prefix (prefix,
// id, "-", anything); nullopt for any other name.
[[nodiscard]] std::optional<long> TemporaryOwner(std::string_view name, std::string_view prefix);
// Whether the process still runs (or runs under another user, whom we cannot ask).
[[nodiscard]] bool ProcessRuns(long pid);
// Removes the temporary files in a native folder that processes which no longer run left
// behind; only files of our own user, never those of a live process. Quietly: nothing depends
// on it but tidiness.
void RemoveDeadTemporaries(std::string_view nativeDir);
// RemoveDeadTemporaries once for each folder of a sweep round: a run sweeps every folder it
// writes when it first writes there. ForgetSweptFolders starts the next round.
void RemoveDeadTemporariesOnce(std::string_view nativeDir);
void ForgetSweptFolders();

} // namespace ds
