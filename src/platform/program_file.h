#pragma once
// Where the running program's own file lies, for the few questions that are asked about the
// program file itself (its version lines).

#include <optional>
#include <string>

namespace ds {

// The native path of the running executable, links resolved; nullopt when the system does not
// tell.
[[nodiscard]] std::optional<std::string> ProgramFilePath();

} // namespace ds
