#pragma once
// Look-ups for the data-file layer, whose caches keep what the disk said: they spare it asking
// the disk twice for what one answer already tells.

#include "platform/file_system.h"

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// ResolveStoredPath's path, or nullopt when a cached folder listing of an existing folder with
// entries lacks a segment: no file of that name is there, so the caller need not stat it. A name
// the listings cannot rule out (a relative name, an empty or unreadable folder on the way) gets
// its path.
[[nodiscard]] std::optional<std::string> ResolveListedPath(std::string_view name);

// ReadFileBytes, also giving the identity of the file read as it stands once read (nullopt for
// one that is no regular file): what the bytes are of, even when the path is replaced meanwhile.
// known: the identity the caller found the file with just before, which spares asking its size.
[[nodiscard]] std::string ReadFileBytes(std::string_view path,
                                        std::optional<TFileIdentity>& readIdentity,
                                        const TFileIdentity* known = nullptr);

} // namespace ds
