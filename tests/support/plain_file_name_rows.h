#pragma once
// The names that no reader may take as one plain file name of a fixed folder (a debugger
// library, a plug-in, a help page, a module). Every such reader runs them, so each refuses the
// same names.

#include <string>
#include <vector>

namespace ds::test {

struct TPlainNameRow {
    const char* name;
    std::string text;
};

inline std::vector<TPlainNameRow> NotPlainFileNames() {
    return {
        {"leading_parent", "..\\X\\"},
        {"parent_inside", "CODE\\..\\OUT\\"},
        {"posix_parent", "../x"},
        {"slash", "sub/x"},
        {"backslash", "sub\\x"},
        {"drive", "C:x"},
        {"dots_inside", "a..b"},
        {"dot_alone", "."},
        {"dots_alone", ".."},
        {"control_character", "a\tb"},
        {"empty", ""},
    };
}

} // namespace ds::test
