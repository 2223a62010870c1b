#pragma once
// The small command language with which templates edit an item's string list ("+line",
// "-line", "[a,b,c]"), the comma text it reads and writes, and the yes/no reading of settings
// that templates give as text.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TMacroProcessor;

// True when the text is "YES" or "TRUE", letter case ignored.
[[nodiscard]] bool IsTrueText(std::string_view text);

// The lines joined by ",", a line that is empty or holds a blank, a control character, "," or
// "\"" written between double quotes with its quotes doubled.
[[nodiscard]] std::string ListCommaText(const std::vector<std::string>& lines);
// The reverse: items separated by "," or blanks, double-quoted items taking "\"\"" as a quote.
[[nodiscard]] std::vector<std::string> SplitListCommaText(std::string_view text);

// "+line" adds the line unless an equal one (letter case ignored) is there, "-line" deletes the
// first equal one, "[comma text]" replaces the whole list when its comma text differs. An empty
// value, a "[" without "]" and any other first character report prefix + "no value specified",
// "incorrect list Format" or "incorrect value Format" through the processor and give false.
bool EditStringList(TMacroProcessor& mp, std::vector<std::string>& list, std::string_view prefix,
                    std::string_view value);

} // namespace ds
