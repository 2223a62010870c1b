#pragma once
// Where a text stands in a source file, for tests that set breakpoints by line.

#include <fstream>
#include <string>
#include <string_view>

namespace ds::test {

// The 1-based line of the first line of the file that holds the text, 0 when none does.
inline int LineOf(const std::string& file, std::string_view text) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find(text) != std::string::npos) {
            return number;
        }
    }
    return 0;
}

} // namespace ds::test
