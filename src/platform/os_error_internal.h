#pragma once
// The one form of the platform's file errors: what failed, the path, and the operating system's
// own reason, so a user can tell a missing file from a full disk or a locked folder.

#include "platform/quoted.h"

#include <string>
#include <string_view>
#include <system_error>

namespace ds {

// "WHAT \"PATH\": REASON".
inline std::string OsErrorText(std::string_view what, std::string_view path,
                               std::string_view reason) {
    std::string text(what);
    text += ' ';
    text += Quoted(path);
    text += ": ";
    text += reason;
    return text;
}

// Keeps err (an errno value, 0 ignored) as the thread's last system error (LastSystemError);
// returns it.
int NoteSystemError(int err) noexcept;

// The same with the operating system's text for the error number err (an errno value), which
// becomes the thread's last system error.
inline std::string OsErrorText(std::string_view what, std::string_view path, int err) {
    NoteSystemError(err);
    return OsErrorText(what, path, std::generic_category().message(err));
}

} // namespace ds
