#pragma once
// Line patterns: a whole line is matched against a pattern in which a blank stands for any run
// of blanks and tabs (also none), "#S#" for any text and "#D#" for one file-name-like word; the
// texts they stand for are captured. Used for compiler include lines and register-write includes.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// True when the whole line (after its leading blanks and tabs) matches; captured receives the
// texts of "#S#" and "#D#" in order. Letters compare ignoring case unless caseSensitive.
[[nodiscard]] bool MatchLinePattern(std::string_view line, std::string_view pattern,
                                    bool caseSensitive, std::vector<std::string>* captured);

} // namespace ds
