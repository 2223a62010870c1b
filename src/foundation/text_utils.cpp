#include "foundation/text_utils.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

bool IsSpaceLike(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<std::string_view> SplitAt(std::string_view text, char delimiter) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            tokens.push_back(text.substr(start));
            return tokens;
        }
        tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Walks the escapes shared by UnescapeText and UnescapeToLines; onBreak is called for "\n".
template <typename OnChar, typename OnBreak>
void WalkEscapes(std::string_view text, OnChar onChar, OnBreak onBreak) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            onChar(text[i]);
            continue;
        }
        if (i + 1 >= text.size()) {
            return;
        }
        ++i;
        if (text[i] == 'n') {
            onBreak();
        } else {
            onChar(text[i]);
        }
    }
}

} // namespace

int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string_view TrimText(std::string_view text) noexcept {
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool TokenListsIntersect(std::string_view a, std::string_view b, char delimiter,
                         bool caseSensitive) {
    const auto tokensA = SplitAt(a, delimiter);
    const auto tokensB = SplitAt(b, delimiter);
    for (const std::string_view ta : tokensA) {
        for (const std::string_view tb : tokensB) {
            if (caseSensitive ? ta == tb : SameText(ta, tb)) {
                return true;
            }
        }
    }
    return false;
}

std::string ReplaceAllText(std::string_view find, std::string_view replace, std::string_view text,
                           bool& nothingReplaced) {
    nothingReplaced = true;
    if (find.empty()) {
        return std::string(text);
    }
    std::string result;
    std::size_t start = 0;
    for (std::size_t hit = text.find(find); hit != std::string_view::npos;
         hit = text.find(find, start)) {
        result.append(text.substr(start, hit - start));
        result.append(replace);
        start = hit + find.size();
        nothingReplaced = false;
    }
    result.append(text.substr(start));
    return result;
}

std::string ReplaceAllText(std::string_view find, std::string_view replace, std::string_view text) {
    bool nothingReplaced = true;
    return ReplaceAllText(find, replace, text, nothingReplaced);
}

void TokenizeLine(std::string_view text, std::string_view delimiters, std::string_view specials,
                  std::vector<std::string>& lines) {
    lines.clear();
    const auto isSeparator = [delimiters](char c) {
        return delimiters.find(c) != std::string_view::npos;
    };
    const auto isSpecial = [specials](char c) {
        return specials.find(c) != std::string_view::npos;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        if (isSpecial(text[i])) {
            lines.emplace_back(1, text[i]);
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !isSeparator(text[i]) && !isSpecial(text[i])) {
            ++i;
        }
        const std::string_view token = text.substr(start, i - start);
        const std::size_t comment = token.find("//");
        if (comment == 0) {
            return;
        }
        if (comment == std::string_view::npos) {
            lines.emplace_back(token);
        }
    }
}

std::string UnescapeText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    WalkEscapes(
        text, [&result](char c) { result += c; }, [&result]() { result += "\r\n"; });
    return result;
}

void UnescapeToLines(std::string_view text, std::vector<std::string>& lines) {
    std::string line;
    WalkEscapes(
        text, [&line](char c) { line += c; },
        [&]() {
            lines.push_back(line);
            line.clear();
        });
    if (!line.empty()) {
        lines.push_back(line);
    }
}

std::string StripNewlineEscapes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size() || text[i + 1] != 'n') {
            result += text[i];
            continue;
        }
        const bool wordBefore = !result.empty() && !IsSpaceLike(result.back());
        const bool wordAfter = i + 2 < text.size() && !IsSpaceLike(text[i + 2]);
        if (wordBefore && wordAfter) {
            result += ' ';
        }
        ++i;
    }
    return result;
}

std::int32_t HexToInt(std::string_view text) {
    std::int64_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            throw std::runtime_error("Unknown hex character");
        }
        value = value * 16 + digit;
        if (value > 2147483647) {
            throw std::runtime_error("Integer overflow");
        }
    }
    return static_cast<std::int32_t>(value);
}

std::uint16_t HexToWord(std::string_view text) {
    return static_cast<std::uint16_t>(HexToInt(text) & 0xFFFF);
}

std::string ReplaceCharsInSet(std::string_view text, std::string_view charSet, char newChar) {
    std::string result(text);
    for (char& c : result) {
        if (charSet.find(c) != std::string_view::npos) {
            c = newChar;
        }
    }
    return result;
}

std::string QuoteText(std::string_view text) {
    return "\"" + std::string(TrimText(text)) + "\"";
}

std::string QuoteIfBlank(std::string_view text) {
    return text.find(' ') == std::string_view::npos ? std::string(text) : QuoteText(text);
}

int IndexOfStr(std::string_view text, std::span<const std::string_view> table, int high, int def) {
    const int last = std::min(high, static_cast<int>(table.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        if (table[static_cast<std::size_t>(i)] == text) {
            return i;
        }
    }
    return def;
}

std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += texts[i];
    }
    return joined;
}

std::string UpCaseFirst(std::string_view text) {
    std::string result(text);
    if (!result.empty()) {
        result[0] = AsciiUpper(result[0]);
    }
    return result;
}

std::string LowerCaseFirst(std::string_view text) {
    std::string result(text);
    if (result.size() > 2 && result[0] >= 'A' && result[0] <= 'Z' && result[1] >= 'a' &&
        result[1] <= 'z') {
        result[0] = LowerCaseChar(result[0]);
    }
    return result;
}

std::string ExtractSemicolonItem(std::string_view text, int n, bool trim) {
    if (n < 1) {
        return {};
    }
    const auto items = SplitAt(text, ';');
    if (static_cast<std::size_t>(n) > items.size()) {
        return {};
    }
    const std::string_view item = items[static_cast<std::size_t>(n - 1)];
    return std::string(trim ? TrimText(item) : item);
}

int CharPos(char c, std::string_view text) noexcept {
    return CharPosFrom(c, text, 1);
}

int CharPosFrom(char c, std::string_view text, int start) noexcept {
    if (start < 1) {
        start = 1;
    }
    if (static_cast<std::size_t>(start) > text.size()) {
        return 0;
    }
    const std::size_t at = text.find(c, static_cast<std::size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string_view TextAfterColon(std::string_view text) noexcept {
    const std::size_t at = text.find(": ");
    return at == std::string_view::npos ? text : text.substr(at + 2);
}

std::string_view TextBeforeColon(std::string_view text) noexcept {
    const std::size_t at = text.find(": ");
    return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

std::string StripAmpersands(std::string_view caption) {
    std::string result;
    result.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&' || i + 1 == caption.size()) {
            result += caption[i];
        }
    }
    return result;
}

std::string MakeIdentifier(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 1);
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        result += '_';
    }
    for (const char c : text) {
        result += IsAsciiAlnum(c) ? c : '_';
    }
    return result;
}

bool FindTextInLines(const std::vector<std::string>& lines, std::string_view text, int& line,
                     int& col) {
    const int count = static_cast<int>(lines.size());
    int from = std::max(col, 1);
    for (int i = std::max(line, 0); i < count; ++i, from = 1) {
        const std::string& current = lines[static_cast<std::size_t>(i)];
        if (static_cast<std::size_t>(from) > current.size() + 1) {
            continue;
        }
        const std::size_t at = current.find(text, static_cast<std::size_t>(from - 1));
        if (at == std::string::npos) {
            continue;
        }
        line = i;
        col = static_cast<int>(at) + 1;
        return true;
    }
    return false;
}

bool ListHolds(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

void AddOnce(std::vector<std::string>& list, std::string_view text) {
    if (!ListHolds(list, text)) {
        list.emplace_back(text);
    }
}

} // namespace ds
