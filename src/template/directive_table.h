#pragma once
// The directive words of the template language and the handler of each. A template line whose
// first non-blank text is "%" and a word of this table is a directive: it never reaches the
// output. Each family of directives lives in its own unit and is listed in directive_table.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class TMacroProcessor;

enum class TDirectiveActs : std::uint8_t {
    Live = 0,   // only on a live line (no enclosing block skipped)
    Always = 1, // also inside skipped blocks; the handler tests liveness itself
};

// line: the whole template line (a handler may read continuation lines through the processor);
// pos: 0-based index just after the directive word (after the "+", "-" or ":" of a statement).
using TDirectiveHandler = void (*)(TMacroProcessor& mp, std::string& line, std::size_t pos);

struct TDirective {
    std::string_view word;
    TDirectiveActs acts;
    // nullptr: the word is recognised and its line consumed without effect.
    TDirectiveHandler handler;
    // False for a handler that ignores its line and position: the run hands it the template
    // line as it stands instead of a copy.
    bool readsLine = true;
};

// The entry of a directive word (compared case-sensitively), or nullptr. The statements "%+",
// "%-" and "%:" are listed under the words "+", "-" and ":".
[[nodiscard]] const TDirective* FindDirective(std::string_view word);

} // namespace ds
