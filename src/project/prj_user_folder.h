#pragma once
// TPrjUserFolder: a folder the user made in the project tree to group nodes of one folder kind,
// and the table of folder kinds with their stored names and tree captions.

#include "project/prj_node.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ds {

constexpr std::uint8_t FolderKindCount = 13;
constexpr std::uint8_t BeansFolderKind = 4;

// The name written in files ("Configurations", "CPUs" ... "KSSL_module"); empty beyond the table.
[[nodiscard]] std::string_view FolderTypeName(std::uint8_t kind) noexcept;
// The project tree's caption of the kind's category folder.
[[nodiscard]] std::string_view FolderTypeCaption(std::uint8_t kind) noexcept;
// The kind of a stored name (any letter case); nullopt for a name outside the table.
[[nodiscard]] std::optional<std::uint8_t> FolderTypeFromName(std::string_view name) noexcept;

class TPrjUserFolder final : public TPrjNamedNodeWithId {
public:
    // Named "User Folder", expanded, made by the user.
    TPrjUserFolder(TKS_Sts* owner, std::uint8_t folderType);

    // An unknown "FolderType" makes a "Beans" folder.
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToText(TLines& lines) const override;
    bool SaveToStorage(TAbstractStorage& storage) const override;
};

} // namespace ds
