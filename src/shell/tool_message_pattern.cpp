/*
 * Matches one output line of a tool against a pattern made of capture tokens, literal text and end
 * tokens. The pattern is first split into items, each a token with the literal after it. The
 * matcher then walks neighbouring items from left to right, without backtracking, and collects
 * captures in a scratch alternative that is thrown away when it fails. An end token closes an
 * alternative: popped positions are put in first, then the result is written out and, for row and
 * column ends, the saved position is updated for later lines.
 */
#include "shell/tool_message_pattern.h"

#include <array>
#include <optional>
#include <vector>

namespace ds {

namespace {

// The order matters: IsCapture, IsEnd and IsPosition test ranges of these values, so a new token
// has to go inside the group it belongs to.
enum class TToken {
    None, // the start of the pattern
    ErrPth,
    FirRow,
    FirCol,
    LasRow,
    LasCol,
    ErrMsg,
    MsgSkp,
    MsgStr,
    End,
    EndRow,
    EndCol,
    EndPopRow,
    EndPopCol,
    EndPopPos,
    PatternEnd
};

struct TTokenName {
    std::string_view name;
    TToken token;
};

// Longer names first, so that "$MSGEND" does not take the start of "$MSGENDROW".
constexpr std::array<TTokenName, 14> TokenNames = {{
    {"$MSGENDPOPROW", TToken::EndPopRow},
    {"$MSGENDPOPCOL", TToken::EndPopCol},
    {"$MSGENDPOPPOS", TToken::EndPopPos},
    {"$MSGENDROW", TToken::EndRow},
    {"$MSGENDCOL", TToken::EndCol},
    {"$MSGEND", TToken::End},
    {"$ERRPTH", TToken::ErrPth},
    {"$FIRROW", TToken::FirRow},
    {"$FIRCOL", TToken::FirCol},
    {"$LASROW", TToken::LasRow},
    {"$LASCOL", TToken::LasCol},
    {"$ERRMSG", TToken::ErrMsg},
    {"$MSGSKP", TToken::MsgSkp},
    {"$MSGSTR", TToken::MsgStr},
}};

// Both limits count bytes. Longer text is cut, and the match still succeeds.
constexpr std::size_t MaxFile = 259;
constexpr std::size_t MaxMessage = 511;

bool IsCapture(TToken t) {
    return t >= TToken::ErrPth && t <= TToken::MsgStr;
}
bool IsEnd(TToken t) {
    return t >= TToken::End;
}
bool IsPosition(TToken t) {
    return t >= TToken::FirRow && t <= TToken::LasCol;
}

// One token of the pattern and the literal text after it.
struct TItem {
    TToken token = TToken::None;
    std::string quoted; // the text of "$MSGSTR"
    std::string literal;
};

std::vector<TItem> SplitPattern(std::string_view pattern) {
    std::vector<TItem> items(1);
    std::size_t at = 0;
    while (at < pattern.size()) {
        const TTokenName* found = nullptr;
        if (pattern[at] == '$') {
            for (const TTokenName& t : TokenNames) {
                if (pattern.substr(at).starts_with(t.name)) {
                    found = &t;
                    break;
                }
            }
        }
        // A "$" that starts no known name is ordinary text and joins the literal of the item
        // before it.
        if (found == nullptr) {
            items.back().literal += pattern[at++];
            continue;
        }
        at += found->name.size();
        TItem item;
        item.token = found->token;
        // Without a closing quote nothing is consumed here, and the quote becomes part of the
        // literal after the token.
        if (found->token == TToken::MsgStr && at < pattern.size() && pattern[at] == '"') {
            const std::size_t close = pattern.find('"', at + 1);
            if (close != std::string_view::npos) {
                item.quoted = std::string(pattern.substr(at + 1, close - at - 1));
                at = close + 1;
            }
        }
        items.push_back(std::move(item));
    }
    // This closing item ends the last alternative even when the pattern has no end token of its
    // own.
    TItem end;
    end.token = TToken::PatternEnd;
    items.push_back(std::move(end));
    return items;
}

// Repeated captures of one kind are joined up to the limit. The size test also keeps the unsigned
// subtraction from wrapping.
void AppendCut(std::string& to, std::string_view text, std::size_t limit) {
    if (to.size() < limit) {
        to += text.substr(0, limit - to.size());
    }
}

// One alternative being matched.
struct TAlternative {
    std::size_t pos = 0;
    bool matching = true;
    // An unset value differs from a captured 0: Finish replaces only an unset end by its start.
    std::optional<std::uint16_t> firstLine, firstColumn, lastLine, lastColumn;
    std::string file;
    std::string message;
};

// Keeps a captured value; false when a number is not one. A number of blanks only takes
// lastNumber, the last number read on this line, whichever alternative read it.
bool KeepCapture(TToken token, std::string_view value, std::int64_t& lastNumber,
                 TAlternative& alt) {
    if (token == TToken::ErrPth) {
        AppendCut(alt.file, value, MaxFile);
        return true;
    }
    if (token == TToken::ErrMsg) {
        AppendCut(alt.message, value, MaxMessage);
        return true;
    }
    if (!IsPosition(token)) {
        return true;
    }
    TRadixKind kind = TRadixKind::None;
    // The range test makes the cast to 16 bits lossless; 65536 fails the alternative.
    if (!ParseRadixNumber(value, lastNumber, kind) || lastNumber < 0 || lastNumber > 0xFFFF) {
        return false;
    }
    const auto number = static_cast<std::uint16_t>(lastNumber);
    (token == TToken::FirRow   ? alt.firstLine
     : token == TToken::FirCol ? alt.firstColumn
     : token == TToken::LasRow ? alt.lastLine
                               : alt.lastColumn) = number;
    return true;
}

// Runs before Finish, so saved values replace captured ones. First and last are taken together,
// which keeps Finish from deriving the end from the start.
void Pop(TToken end, const TSavedToolPosition& saved, TAlternative& alt) {
    if (end == TToken::EndPopRow || end == TToken::EndPopPos) {
        alt.firstLine = saved.firstLine;
        alt.lastLine = saved.lastLine;
    }
    if (end == TToken::EndPopCol || end == TToken::EndPopPos) {
        alt.firstColumn = saved.firstColumn;
        alt.lastColumn = saved.lastColumn;
    }
}

TPatternResult Finish(TToken end, TAlternative& alt, TSavedToolPosition& saved,
                      TToolMessageMatch& match) {
    match.file = alt.file;
    match.message = alt.message;
    match.firstLine = alt.firstLine.value_or(0);
    match.firstColumn = alt.firstColumn.value_or(0);
    // With only a first line of 12 captured, the last line becomes 12 too.
    match.lastLine = alt.lastLine.value_or(match.firstLine);
    match.lastColumn = alt.lastColumn.value_or(match.firstColumn);
    if (end == TToken::EndRow) {
        saved.firstLine = match.firstLine;
        saved.lastLine = match.lastLine;
    } else if (end == TToken::EndCol) {
        saved.firstColumn = match.firstColumn;
        saved.lastColumn = match.lastColumn;
    }
    // A position line only sets the saved position.
    if ((end == TToken::EndRow || end == TToken::EndCol) && match.message.empty()) {
        // The match has already been filled and later alternatives are not tried, so callers must
        // go by the result, not by the fields.
        return TPatternResult::NoMatch;
    }
    return TPatternResult::Matched;
}

} // namespace

TPatternResult MatchMessagePattern(std::string_view lineText, std::string_view pattern,
                                   TSavedToolPosition& saved, TToolMessageMatch& match) {
    // A copy, because tabs are replaced in place and the captured views point into it.
    std::string line(lineText);
    for (char& c : line) {
        if (c == '\t') {
            c = ' ';
        }
    }
    const std::vector<TItem> items = SplitPattern(pattern);
    TAlternative alt;
    std::int64_t lastNumber = 0;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        const TItem& item = items[i];
        const TToken next = items[i + 1].token;
        // The quoted text is added one step early, before the current item's capture is stored:
        // "$ERRMSG:$MSGSTR"x"" on "bad:" gives "xbad".
        if (next == TToken::MsgStr) {
            AppendCut(alt.message, items[i + 1].quoted, MaxMessage);
        }
        // Such an item opens an alternative, so its literal must stand at the very start of the
        // line.
        if (!IsCapture(item.token)) {
            if (!item.literal.empty()) {
                if (!alt.matching ||
                    line.compare(alt.pos, item.literal.size(), item.literal) != 0) {
                    alt.matching = false;
                } else {
                    alt.pos += item.literal.size();
                    // Blanks before a path or number are dropped; a message keeps its own. If only
                    // blanks remain, the search returns npos, which becomes the line's end.
                    if (next == TToken::ErrPth || IsPosition(next)) {
                        alt.pos = std::min(line.find_first_not_of(' ', alt.pos), line.size());
                    }
                }
            }
        } else if (item.literal.empty() && !IsEnd(next)) {
            // Two adjacent captures have no boundary between them. The error is raised only while
            // the alternative still matches; one that has already failed is passed over.
            if (alt.matching) {
                return TPatternResult::FormatError;
            }
        } else if (alt.matching) {
            // A last capture without a literal takes the rest of the line. Otherwise the first
            // occurrence counts: "$ERRPTH($FIRROW)" on "a(b(3)" takes "a", then fails on "b(3".
            const std::size_t found =
                item.literal.empty() ? line.size() : line.find(item.literal, alt.pos);
            if (found == std::string::npos) {
                alt.matching = false;
            } else {
                const std::string_view value =
                    std::string_view(line).substr(alt.pos, found - alt.pos);
                alt.pos = found + item.literal.size();
                alt.matching = KeepCapture(item.token, value, lastNumber, alt);
            }
        }
        if (!IsEnd(next)) {
            continue;
        }
        if (alt.matching) {
            Pop(next, saved, alt);
        }
        // An alternative without captures does not match, which also covers the empty one after a
        // trailing "$MSGEND". Text left on the line after the last literal is ignored.
        if (alt.matching && IsCapture(item.token)) {
            return Finish(next, alt, saved, match);
        }
        alt = TAlternative();
    }
    return TPatternResult::NoMatch;
}

// On failure value is untouched, though kind may already hold the suffix found. "1FH" gives 1 * 16
// + 15 = 31.
bool ParseRadixNumber(std::string_view text, std::int64_t& value, TRadixKind& kind) {
    kind = TRadixKind::None;
    if (text.find_first_not_of(' ') == std::string_view::npos) {
        return true;
    }
    int radix = 10;
    // The last character is read as a suffix before any digit, so "1B" is binary 1. The blank test
    // above guarantees that the text is not empty.
    switch (text.back()) {
    case 'B':
        kind = TRadixKind::Binary;
        radix = 2;
        break;
    case 'C':
        kind = TRadixKind::Octal;
        radix = 8;
        break;
    case 'D':
        kind = TRadixKind::Decimal;
        break;
    case 'H':
        kind = TRadixKind::Hex;
        radix = 16;
        break;
    default:
        break;
    }
    if (kind != TRadixKind::None) {
        text.remove_suffix(1);
    }
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) {
        return false;
    }
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    std::int64_t result = 0;
    // The negative side reaches one further. Testing after each digit keeps result small enough
    // that the next multiplication cannot overflow 64 bits.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'Z') {
            digit = c - 'A' + 10;
        } else {
            // Lowercase letters and trailing blanks end up here, so "12 " is rejected.
            return false;
        }
        if (digit >= radix) {
            return false;
        }
        result = result * radix + digit;
        if (result > limit) {
            return false;
        }
    }
    value = negative ? -result : result;
    return true;
}

} // namespace ds
