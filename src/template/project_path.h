#pragma once
// Names of files that a template writes, resolved inside the project folder. A template is
// outside input: the name it gives must not make the run write anywhere else.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

// The native path of a stored name ("\" or "/" separators, any letter case) below the project
// folder, existing folders matched ignoring case. An absolute name is taken when it lies below
// the folder, also once the links on its existing part are followed. nullopt for an empty
// project folder, an empty name, an absolute name elsewhere, a drive letter, a network name or
// ".." steps that leave the folder.
[[nodiscard]] std::optional<std::string> ResolveInsideProject(std::string_view projectDir,
                                                              std::string_view storedName);

} // namespace ds
