#include "editor/editor_disk.h"

#include "foundation/data_files.h"
#include "platform/file_system.h"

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

std::optional<std::string> TEditorDisk::WriteBeside(std::string_view path, std::string_view bytes) {
    // Beside the file itself, so that the rename onto it stays on one disk; the name is the
    // user's own, never matched against the disk ignoring case.
    return WriteBesideNativeWithRetry(bytes, LinkTarget(path));
}

void TEditorDisk::KeepCopy(std::string_view path, std::string_view copy) {
    KeepCopyOf(path, copy);
}

void TEditorDisk::Replace(std::string_view temp, std::string_view path) {
    RenameFile(temp, LinkTarget(path));
}

void TEditorDisk::Rename(std::string_view from, std::string_view to) {
    RenameFile(from, to);
}

bool TEditorDisk::Remove(std::string_view path) {
    return RemoveFile(path);
}

} // namespace ds
