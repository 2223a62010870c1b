/*
 * Hands each call to a platform file function and keeps no state. WriteBeside and Replace both
 * resolve the path with LinkTarget, so the temporary file lies beside the file it will replace,
 * even through a link; Rename takes its names as given.
 */
#pragma once
// The editor's files on the real disk (the platform's file functions).

#include "editor/i_editor_disk.h"

namespace ds {

class TEditorDisk final : public IEditorDisk {
public:
    [[nodiscard]] bool Exists(std::string_view path) const override;
    [[nodiscard]] std::optional<std::int64_t> Age(std::string_view path) const override;
    [[nodiscard]] std::string Read(std::string_view path) const override;
    [[nodiscard]] std::optional<std::string> WriteBeside(std::string_view path,
                                                         std::string_view bytes) override;
    void KeepCopy(std::string_view path, std::string_view copy) override;
    void Replace(std::string_view temp, std::string_view path) override;
    void Rename(std::string_view from, std::string_view to) override;
    bool Remove(std::string_view path) override;
};

} // namespace ds
