#pragma once
// The files the editor reads and writes, through one seam so that the check against the disk
// is tested on a fake disk with scripted times. TEditorDisk is the real one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class IEditorDisk {
public:
    virtual ~IEditorDisk();
    [[nodiscard]] virtual bool Exists(std::string_view path) const = 0;
    // Modification time in nanoseconds; nullopt when the file is missing.
    [[nodiscard]] virtual std::optional<std::int64_t> Age(std::string_view path) const = 0;
    // Throws std::runtime_error when the file cannot be read.
    [[nodiscard]] virtual std::string Read(std::string_view path) const = 0;
    // Writes the bytes whole into a new file beside the file path names (through a symbolic
    // link, beside its target), with that file's permissions and, where allowed, its owner, and
    // returns its name. A failed write is retried silently, then the user is asked whether to
    // repeat it; nullopt when it was not written (nothing is left behind then).
    [[nodiscard]] virtual std::optional<std::string> WriteBeside(std::string_view path,
                                                                 std::string_view bytes) = 0;
    // Makes copy hold the bytes of the file path names while that file stays in place; the copy
    // replaces an older one in one step. Throws on failure (an older copy stays as it was).
    virtual void KeepCopy(std::string_view path, std::string_view copy) = 0;
    // Moves a file written by WriteBeside over the file path names: through a symbolic link onto
    // its target, which the link keeps naming. Throws on failure.
    virtual void Replace(std::string_view temp, std::string_view path) = 0;
    // Renames, replacing an existing target; throws on failure.
    virtual void Rename(std::string_view from, std::string_view to) = 0;
    // False when the file was missing or could not be removed.
    virtual bool Remove(std::string_view path) = 0;
};

} // namespace ds
