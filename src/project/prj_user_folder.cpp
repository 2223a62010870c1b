/*
 * Turns a folder kind number into its stored name or tree caption and back, and saves and loads a
 * project folder in both text and storage form. The kind is an index into one table, while files
 * hold the name. Both loads end in the same fallback, so an unfamiliar name still gives a usable
 * folder, and fields are read in the order in which they are written.
 */
#include "project/prj_user_folder.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"

#include <array>

namespace ds {

namespace {

struct TFolderKind {
    std::string_view name;
    std::string_view caption;
};

// The row's position is the kind number: BeansFolderKind, 4, has to stay the index of "Beans", so
// a row put in front of it moves that constant too.
constexpr std::array<TFolderKind, FolderKindCount> FolderKinds = {{
    {"Configurations", "Configurations"},
    {"CPUs", "CPUs"},
    {"FPGAs", "FPGAs"},
    {"OperatingSystem", "Operating System"},
    {"Beans", "Beans"},
    {"Tasks", "Tasks"},
    {"Programs", "User Modules"},
    {"Gen_Programs", "Generated Modules"},
    {"Gen_BeanModules", "Bean Modules"},
    {"ExternModules", "External Modules"},
    {"Documentation", "Documentation"},
    {"KSSL", "KSSL"},
    {"KSSL_module", "KSSL_module"},
}};

std::uint8_t FolderKindOf(std::string_view name) {
    return FolderTypeFromName(name).value_or(BeansFolderKind);
}

} // namespace

std::string_view FolderTypeName(std::uint8_t kind) noexcept {
    return kind < FolderKinds.size() ? FolderKinds[kind].name : std::string_view();
}

// The caption can differ from the stored name: kind 6 is stored as "Programs" and shown as "User
// Modules".
std::string_view FolderTypeCaption(std::uint8_t kind) noexcept {
    return kind < FolderKinds.size() ? FolderKinds[kind].caption : std::string_view();
}

std::optional<std::uint8_t> FolderTypeFromName(std::string_view name) noexcept {
    for (std::size_t i = 0; i < FolderKinds.size(); ++i) {
        if (SameText(FolderKinds[i].name, name)) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

TPrjUserFolder::TPrjUserFolder(TKS_Sts* owner, std::uint8_t folderType)
    : TPrjNamedNodeWithId(owner) {
    SetNodeKind(TNodeKind::Folder);
    SetFolderType(folderType);
    SetKindFlag(true);
    SetName("User Folder");
    SetExpanded(true);
}

bool TPrjUserFolder::SaveToText(TLines& lines) const {
    (void)TPrjNamedNodeWithId::SaveToText(lines);
    WriteStrField(lines, "FolderType", FolderTypeName(FolderType()));
    WriteBoolField(lines, "ExpandedAll", Expanded());
    return true;
}

bool TPrjUserFolder::SaveToStorage(TAbstractStorage& storage) const {
    (void)TPrjNamedNodeWithId::SaveToStorage(storage);
    storage.WriteString("FolderType", FolderTypeName(FolderType()));
    storage.WriteBool("ExpandedAll", Expanded());
    return true;
}

bool TPrjUserFolder::LoadFromText(const TLines& lines, int& cursor) {
    (void)TPrjNamedNodeWithId::LoadFromText(lines, cursor);
    SetFolderType(FolderKindOf(ReadStrField(lines, cursor, "FolderType", "Beans")));
    // The present state is the default, so a folder stored without this field keeps it.
    SetExpanded(ReadBoolField(lines, cursor, "ExpandedAll", Expanded()));
    return true;
}

bool TPrjUserFolder::LoadFromStorage(TAbstractStorage& storage) {
    (void)TPrjNamedNodeWithId::LoadFromStorage(storage);
    SetFolderType(FolderKindOf(storage.ReadString("FolderType", "Beans")));
    SetExpanded(storage.ReadBool("ExpandedAll", Expanded()));
    return true;
}

} // namespace ds
