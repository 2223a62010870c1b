// The scanner that every directive, in-line macro, function, condition and expression of the
// template language reads its words and arguments with.

#include "template/macro_processor.h"

#include "template/macro_text.h"

#include <vector>

namespace ds {

namespace {

// What a token being read keeps of its open parts.
struct TScanParts {
    std::size_t start;
    int depth = 0;
    char closeQuote = 0; // the character that closes the open quote or bracket part
    bool atPart = false;
};

struct TScanState {
    std::string_view text;
    std::size_t pos;
    unsigned mode;
    bool plain;
    TScanParts parts;
    // Tokens interrupted by a quoted form inside their open quote; kept here rather than on the
    // call stack, since a line may nest such forms as deeply as it is long.
    std::vector<TScanParts> outer;
};

// Called with pos on the character after a "%" (or after the "@" that closed an "@" part).
void ReadPercentForm(TScanState& s) {
    if (s.pos >= s.text.size()) {
        return;
    }
    const char c = s.text[s.pos];
    if (MpIsQuote(c) || c == '[') {
        if (s.parts.closeQuote != 0) {
            // A quoted form inside an open quote is read as a token of its own, from its "%".
            s.outer.push_back(s.parts);
            s.parts = TScanParts{s.pos - 1};
            s.pos -= 1;
            return;
        }
        s.parts.closeQuote = c == '[' ? ']' : c;
        ++s.pos;
    } else if (c == '#') {
        ++s.pos;
    } else if (c == '@') {
        ++s.pos;
        s.parts.atPart = true;
    }
}

bool TakeDigitOrLetter(const TScanState& s, char c, bool& endsAfter) {
    endsAfter = false;
    if (MpIsDigit(c)) {
        return (s.mode & (smDigits | smReal | smHex)) != 0 ||
               ((s.mode & smBinary) != 0 && (c == '0' || c == '1')) || !s.plain;
    }
    if ((s.mode & smLetters) != 0) {
        return true;
    }
    if ((s.mode & smHex) != 0 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
        return true;
    }
    if ((s.mode & smBinary) != 0 && (c == 'b' || c == 'B')) {
        endsAfter = true;
        return true;
    }
    return !s.plain;
}

// One step of the scan; false when the token ends (pos on the first character not taken).
bool ScanStep(TScanState& s) {
    const char c = s.text[s.pos];
    if (s.parts.closeQuote == ']' && c != ']') {
        ++s.pos; // a bracket part runs over everything up to its "]"
        return true;
    }
    if (MpIsQuote(c) || c == ']') {
        if (c == s.parts.closeQuote) {
            s.parts.closeQuote = 0;
            ++s.pos;
            return true;
        }
        if (s.plain) {
            return false;
        }
        ++s.pos;
        return true;
    }
    switch (c) {
    case '(':
        if (s.plain) {
            return false;
        }
        ++s.parts.depth;
        ++s.pos;
        return true;
    case ')':
        if (s.plain) {
            return false;
        }
        if (s.parts.depth > 0) {
            --s.parts.depth;
            ++s.pos;
            return true;
        }
        if ((s.mode & smParen) != 0) {
            ++s.pos;
        }
        return false;
    case ',':
        if ((s.mode & smParen) != 0) {
            ++s.pos;
            return true;
        }
        return false;
    case '-':
        if ((s.mode & (smArgument | smParen)) != 0 ||
            (s.mode == smDigits && s.pos == s.parts.start)) {
            ++s.pos;
            return true;
        }
        return false;
    case '.':
        if ((s.mode & (smArgument | smParen | smReal)) != 0) {
            ++s.pos;
            return true;
        }
        return false;
    case '%':
        if (!s.plain && !((s.mode & smArgument) != 0 && (s.mode & smPercent) != 0)) {
            ++s.pos;
            return true;
        }
        if ((s.mode & smPercent) == 0) {
            return false;
        }
        ++s.pos;
        ReadPercentForm(s);
        return true;
    case '@':
        if (s.parts.atPart) {
            s.parts.atPart = false;
            ++s.pos;
            if ((s.mode & smPercent) == 0) {
                return false;
            }
            ReadPercentForm(s);
            return true;
        }
        if ((s.mode & smAtPart) != 0) {
            s.parts.atPart = true;
            ++s.pos;
            if (s.pos < s.text.size() && s.text[s.pos] == '>') {
                ++s.pos;
            }
            return true;
        }
        if (s.plain) {
            return false;
        }
        ++s.pos;
        return true;
    default:
        break;
    }
    if (MpIsDigit(c) || MpIsLetter(c)) {
        bool endsAfter = false;
        if (!TakeDigitOrLetter(s, c, endsAfter)) {
            return false;
        }
        ++s.pos;
        return !endsAfter;
    }
    if (s.plain) {
        return false;
    }
    ++s.pos;
    return true;
}

// The end of the token that starts at pos (no blanks skipped).
std::size_t ScanFrom(std::string_view text, std::size_t pos, unsigned mode) {
    TScanState s{text, pos, mode, (mode & (smArgument | smParen)) == 0, TScanParts{pos}, {}};
    // Where every letter and digit is taken alike, a run of them leaves the state as it is and
    // is passed over at once: names are most of what is scanned.
    const bool wordRuns =
        (mode & smLetters) != 0 && (mode & smDigits) != 0 && (mode & smBinary) == 0;
    for (;;) {
        while (s.pos < text.size()) {
            if (wordRuns && s.parts.closeQuote != ']') {
                while (s.pos < text.size() && (MpIsLetter(text[s.pos]) || MpIsDigit(text[s.pos]))) {
                    ++s.pos;
                }
                if (s.pos >= text.size()) {
                    break;
                }
            }
            if (!ScanStep(s)) {
                break;
            }
        }
        if (s.outer.empty()) {
            return s.pos;
        }
        // An inner quoted form ended: the token it interrupted goes on after it.
        s.parts = s.outer.back();
        s.outer.pop_back();
    }
}

} // namespace

std::string TMacroProcessor::ScanToken(std::string_view text, std::size_t& pos, unsigned mode) {
    if ((mode & (smArgument | smParen)) == 0) {
        SkipBlanks(text, pos);
    }
    if (pos >= text.size()) {
        return {};
    }
    const std::size_t start = pos;
    if (mode == (smDigits | smLetters) || mode == smLetters) {
        // A plain name: nothing but its letters (and digits) belongs to it, so the first other
        // character ends it. Most scans are of this kind.
        const bool digits = mode != smLetters;
        std::size_t end = start;
        while (end < text.size() && (MpIsLetter(text[end]) || (digits && MpIsDigit(text[end])))) {
            ++end;
        }
        pos = end;
        return std::string(text.substr(start, end - start));
    }
    if (mode == (smDigits | smLetters | smPercent)) {
        // Such a token ends at its first character other than a letter or digit unless that is
        // a "%", which the full scan reads on.
        std::size_t end = start;
        while (end < text.size() && (MpIsLetter(text[end]) || MpIsDigit(text[end]))) {
            ++end;
        }
        if (end >= text.size() || text[end] != '%') {
            pos = end;
            return std::string(text.substr(start, end - start));
        }
    }
    if (mode == smDigits) {
        // A number: a "-" first, then digits.
        std::size_t end = start + (text[start] == '-' ? 1 : 0);
        while (end < text.size() && MpIsDigit(text[end])) {
            ++end;
        }
        pos = end;
        return std::string(text.substr(start, end - start));
    }
    if (mode == smArgument) {
        pos = ArgumentEnd(text, start);
        return std::string(text.substr(start, pos - start));
    }
    pos = ScanFrom(text, pos, mode);
    return std::string(text.substr(start, pos - start));
}

bool TMacroProcessor::ReadDelimitedText(std::string_view text, std::string& content,
                                        std::size_t& pos) {
    if (pos >= text.size()) {
        return false;
    }
    const char delimiter = text[pos];
    const std::size_t close = text.find(delimiter, pos + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    content = std::string(text.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    if (delimiter == '~') {
        ExpandMacros(content);
    }
    return true;
}

std::string TMacroProcessor::ExpandRestOfLine(std::string_view text, std::size_t start) {
    std::string_view rest = start < text.size() ? text.substr(start) : std::string_view();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!rest.empty() && blank(rest.front())) {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && blank(rest.back())) {
        rest.remove_suffix(1);
    }
    if (rest.empty()) {
        return {};
    }
    if (rest.size() >= 3 && rest.substr(0, 2) == "%<" && rest.back() == '>') {
        rest = rest.substr(2, rest.size() - 3);
    }
    std::string r(rest);
    ExpandMacros(r);
    return r;
}

bool TMacroProcessor::IsSubroutineEnd(std::string_view text, std::size_t pos) {
    if (pos + 1 >= text.size() || text[pos] != '%') {
        return false;
    }
    std::size_t p = pos + 1;
    return ScanToken(text, p, smLetters) == "SUBROUTINE_END";
}

} // namespace ds
