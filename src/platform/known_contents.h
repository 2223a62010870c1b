#pragma once
// The bytes of files this program read whole or wrote itself, kept with the version of the file
// they belong to, so that a file compared again and again (a generated module against its new
// text) is read once while it stays the same. A file counts as the same only when its device,
// inode, size and modification and change times all match the kept version. A file read moments
// after it was changed could be changed again within the file system's timestamp granularity
// without its times moving; such a version is not trusted until it is older than that
// granularity at the time it was read. Off while the repeat caches are.

#include "platform/file_system.h"

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// The whole file at the native path, from memory when the file is still the version read or
// written before, else from the disk (throws as ReadFileBytes).
[[nodiscard]] std::string ReadKnownFileBytes(const std::string& native);
// The same for a file whose identity the caller has just taken (FileIdentityOf), so that it is
// not looked at twice.
[[nodiscard]] std::string ReadKnownFileBytes(const std::string& native,
                                             const std::optional<TFileIdentity>& before);

// The program has just written bytes into a new private temporary file at the native path, which
// it alone changes until it is moved or removed: later reads of this version need no disk.
void NoteTemporaryWritten(const std::string& native, std::string_view bytes);

// Forgets what is kept for the native path (empty: for every path).
void ForgetKnownContent(std::string_view native);

} // namespace ds
