#pragma once
// New files with names nobody else has: the system's temporary files beside the files they
// stand in for.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// Creates an empty file "PREFIXxxxxxx.tmp" with a fresh name in a native folder and returns its
// path, or nullopt when none can be made. Only the owner may read and write it.
[[nodiscard]] std::optional<std::string> CreateUniqueFile(std::string_view nativeDir,
                                                          std::string_view prefix);
// Writes the bytes into such a file of ours, in place and without flushing: it is compared and
// deleted, or flushed when it is moved into place. False when the write failed (the file may
// then hold a part of the bytes).
[[nodiscard]] bool WriteUniqueFile(const std::string& path, std::string_view bytes);

} // namespace ds
