#pragma once
// The plain-text "readme.txt" of the installation turned into HTML in place of the include line
// of the README page: underlined titles become headings, sections made mostly of "- item" lines
// become lists, empty lines paragraphs, and the first "http://" link of a line an anchor.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The line is made of at least four `mark` characters, otherwise only blanks and tabs.
[[nodiscard]] bool IsUnderlineLine(std::string_view line, char mark) noexcept;

// The readme lines converted to HTML, in their order.
[[nodiscard]] std::vector<std::string> ReadmeToHtml(const std::vector<std::string>& readme);

// Replaces every line of the output that reads "#include readme.txt" (blanks around the words
// do not matter) by the converted readme; each include line gets a conversion of its own.
void InsertReadmeText(std::vector<std::string>& output, const std::vector<std::string>& readme);

} // namespace ds
