#pragma once
// Name templates with the placeholders "#M#" (module name), "#C#" (second name) and "#D#"
// (prefix and module name), and the line-pattern matcher that recognises directives, method
// headers, revision lines and tool commands while tolerating extra blanks.

#include <string>
#include <string_view>

namespace ds {

// Replaces every "#M#" by moduleName, then every "#C#" by secondName, then every "#D#" by
// prefix + moduleName; a replacement that holds a placeholder is expanded by the later passes.
void ExpandNameTemplate(std::string& nameTemplate, std::string_view prefix,
                        std::string_view moduleName, std::string_view secondName);

// The first run of letters, digits and "_" that is not part of a "#C#", "#D#" or "#M#"
// placeholder; empty when there is none.
[[nodiscard]] std::string FirstIdentifier(std::string_view text);

// Prepares a text for comparison: tabs become blanks, the text starts and ends with a blank,
// and each of # ( ) * , ; ^ { } stands between blanks; the three placeholders stay whole.
void NormalizeLinePattern(std::string& text);

// What MatchLinePattern captured. On entry `first` may hold the known module name, which lets
// "#M#_" split an identifier right after that name.
struct TLineCaptures {
    std::string skip;
    std::string second;
    std::string first;
};

// Matches the whole text against the pattern. Tokens: "#M#"/"#C#" an identifier into
// first/second, "#E#"/"#e#" a run of name characters into first/second, "#D#"/"#P#" a path
// (directory part into skip, last name, with one extension for "#P#", into first), "#S#" any
// text as short as possible into skip, "# #" one blank, "#n#" digits, "#l#" one of a-z and "_",
// "###" a "#". A blank in the pattern passes any number of blanks and tabs. Literal
// characters compare ignoring case unless caseSensitive; with parentheses a "(" passes over a
// balanced group without comparing it. After a failure the captures may be partly filled.
[[nodiscard]] bool MatchLinePattern(std::string_view text, std::string_view pattern,
                                    TLineCaptures& captures, bool caseSensitive = false,
                                    bool parentheses = false);

} // namespace ds
