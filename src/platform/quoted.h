#pragma once
// Puts a name or value in double quotes for a message, so the user sees where it begins and ends
// (blanks included). Every layer's messages quote the same way through this one helper.

#include <string>
#include <string_view>

namespace ds {

[[nodiscard]] inline std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace ds
