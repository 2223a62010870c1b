#pragma once
// The one way every loader reports bad input: the message names the file and the line, so a
// user can open the broken file at the right place.

#include <stdexcept>
#include <string>
#include <string_view>

namespace ds {

// "FILE(LINE): MESSAGE"; a line of 0 or below names the file only ("FILE: MESSAGE").
std::string InputErrorText(std::string_view file, int line, std::string_view message);

// Throws std::runtime_error with InputErrorText.
[[noreturn]] void ThrowInputError(std::string_view file, int line, std::string_view message);

} // namespace ds
