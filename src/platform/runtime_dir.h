#pragma once
// The user's private runtime folder ($XDG_RUNTIME_DIR), where per-user sockets live: only a
// folder that the user owns and no one else may enter is accepted, so no other user can listen
// or write there.

#include <optional>
#include <string>

namespace ds {

// The folder without a trailing "/", or nothing when the variable is unset, not absolute, or
// names no folder owned by this user with no permissions for group or others.
[[nodiscard]] std::optional<std::string> PrivateRuntimeDir();

} // namespace ds
