#include "editor/editor_disk.h"

#include "platform/file_system.h"

#include <stdexcept>

namespace ds {

IEditorDisk::~IEditorDisk() = default;

bool TEditorDisk::Exists(std::string_view path) const {
    return FileExists(path);
}

std::optional<std::int64_t> TEditorDisk::Age(std::string_view path) const {
    return FileModTimeNs(path);
}

std::string TEditorDisk::Read(std::string_view path) const {
    return ReadFileBytes(path);
}

std::string TEditorDisk::WriteBeside(std::string_view path, std::string_view bytes) {
    const std::string temp = std::string(path) + ".~new";
    try {
        WriteFileAtomic(temp, bytes);
    } catch (const std::runtime_error&) {
        RemoveFile(temp);
        throw;
    }
    return temp;
}

void TEditorDisk::Rename(std::string_view from, std::string_view to) {
    RenameFile(from, to);
}

bool TEditorDisk::Remove(std::string_view path) {
    return RemoveFile(path);
}

} // namespace ds
