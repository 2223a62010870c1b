#pragma once
// Where the running program's own file lies, for the few questions that are asked about the
// program file itself (its version lines, the installed data tree beside it).

#include <optional>
#include <string>

namespace ds {

// The native path of the running executable, links resolved; nullopt when the system does not
// tell.
[[nodiscard]] std::optional<std::string> ProgramFilePath();
// The native folder holding the running executable, without a trailing "/"; nullopt when the
// system does not tell.
[[nodiscard]] std::optional<std::string> ProgramDirectory();

} // namespace ds
