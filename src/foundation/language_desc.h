#pragma once
// A destination language the environment configuration describes: the identifier templates and
// compiler descriptions name it by ("ANSIC") and the text the user chooses it by ("ANSI C").

#include <string>

namespace ds {

struct TLanguageDesc {
    std::string Define;
    std::string Description;
};

} // namespace ds
