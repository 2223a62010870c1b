#pragma once
// The message patterns of tool descriptions: how a tool writes hints, warnings, errors and
// fatal errors, matched against each output line to find the file, the position and the text
// of an Errors window entry.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// A position kept from one output line to the next within a tool's runs ("$MSGENDROW" and
// "$MSGENDCOL" save it, the pop tokens read it).
struct TSavedToolPosition {
    std::uint16_t firstLine = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastLine = 0;
    std::uint16_t lastColumn = 0;
};

// What a matching line says.
struct TToolMessageMatch {
    std::string file;
    std::string message;
    std::uint16_t firstLine = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastLine = 0;
    std::uint16_t lastColumn = 0;
};

// The results keep their stored numbers.
enum class TPatternResult { Matched = 0, NoMatch = 3, FormatError = 9 };

// Matches the line (tabs taken as blanks) against the pattern's alternatives; the first that
// matches fills match. FormatError for two captures with no text between them.
[[nodiscard]] TPatternResult MatchMessagePattern(std::string_view line, std::string_view pattern,
                                                 TSavedToolPosition& saved,
                                                 TToolMessageMatch& match);

// Radix kinds of ParseRadixNumber's suffix.
enum class TRadixKind { None = 0, Binary = 1, Octal = 2, Decimal = 3, Hex = 4 };

// Optional leading blanks, an optional sign, digits "0".."9" and "A".."Z" below the radix and an
// optional suffix "B", "C", "D" or "H" (decimal without); the value must fit 32 signed bits.
// A text of blanks only is accepted and leaves value unchanged.
[[nodiscard]] bool ParseRadixNumber(std::string_view text, std::int64_t& value, TRadixKind& kind);

} // namespace ds
