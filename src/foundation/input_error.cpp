/*
 * Builds the position text of an input error, such as "a.txt(12): bad key", and throws it as the
 * what() text of a std::runtime_error.
 */
#include "foundation/input_error.h"

namespace ds {

std::string InputErrorText(std::string_view file, int line, std::string_view message) {
    std::string r(file);
    if (line > 0) {
        r += '(';
        r += std::to_string(line);
        r += ')';
    }
    r += ": ";
    r += message;
    return r;
}

void ThrowInputError(std::string_view file, int line, std::string_view message) {
    throw std::runtime_error(InputErrorText(file, line, message));
}

} // namespace ds
