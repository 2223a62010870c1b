#pragma once
// The lines of a text file, where a text stands in one and where two differ, for tests that
// compare generated sources or set breakpoints by line.

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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

// The file's lines without their line ends ("\r\n" or "\n").
inline std::vector<std::string> ReadLines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The first line where two texts differ, as a failure message; empty when they are equal.
inline std::string FirstDifference(const std::vector<std::string>& made,
                                   const std::vector<std::string>& kept) {
    for (std::size_t i = 0; i < std::max(made.size(), kept.size()); ++i) {
        const std::string a = i < made.size() ? made[i] : "(end)";
        const std::string b = i < kept.size() ? kept[i] : "(end)";
        if (a != b) {
            return "line " + std::to_string(i + 1) + " is \"" + a + "\", kept \"" + b + "\"";
        }
    }
    return {};
}

} // namespace ds::test
