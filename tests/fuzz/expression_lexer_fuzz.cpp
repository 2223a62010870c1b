// Splits arbitrary text into expression tokens: no input may crash the lexer, read outside the
// text or keep it from reaching the end; only numbers that do not fit may raise.

#include "debugger/expression_lexer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ds::TLex lex;
    lex.SetText(text);
    // Every token takes at least one character, so the end comes within size + 1 tokens; a
    // token that met the end of the text has already taken the zero character past it.
    for (std::size_t tokens = 0; tokens <= size + 1; ++tokens) {
        try {
            lex.NextToken();
        } catch (const std::runtime_error&) {
            continue;
        }
        if (lex.Token().End < lex.Token().Start || lex.Token().End > static_cast<int>(size) + 3) {
            std::abort();
        }
        if (lex.Token().Kind == ds::TTokenKind::tokEnd &&
            lex.Token().End > static_cast<int>(size) + 1) {
            return 0;
        }
    }
    // A NUL in the text ends a token list early; past the text the end must have come.
    std::abort();
}
