#pragma once
// One section of a desktop file's lines, for tests that compare what a window's section writes.

#include "foundation/sectioned_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace ds::test {

// The lines of the section name, up to the next section, without its trailing blank lines;
// none when there is no such section.
inline TLines SectionOf(const TLines& lines, std::string_view name) {
    const auto begin = std::find(lines.begin(), lines.end(), "[" + std::string(name) + "]");
    if (begin == lines.end()) {
        return {};
    }
    const auto end = std::find_if(begin + 1, lines.end(),
                                  [](const std::string& line) { return line.starts_with("["); });
    TLines section(begin + 1, end);
    while (!section.empty() && section.back().empty()) {
        section.pop_back();
    }
    return section;
}

} // namespace ds::test
