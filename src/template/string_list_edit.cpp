/*
 * Reads and writes lists of strings as comma text and applies the one-character edit commands to
 * them. EditStringList picks the command by the first character; its bracket form compares the
 * list's comma text with the new one and splits the latter only when they differ. Writer and
 * reader must agree on the quoting rules, or a list would not survive the round trip.
 */
#include "template/string_list_edit.h"

#include "template/macro_processor.h"

#include "foundation/ascii.h"

#include <algorithm>

namespace ds {

bool IsTrueText(std::string_view text) {
    return SameText(text, "YES") || SameText(text, "TRUE");
}

// An empty line needs quotes because the splitter yields nothing for an empty text and drops an
// empty item after a last comma. The unsigned cast keeps bytes from 0x80 up from counting as
// negative, and so as blanks, where char is signed.
static bool NeedsQuotes(std::string_view line) {
    return line.empty() || std::any_of(line.begin(), line.end(), [](char c) {
               return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
           });
}

// The lines a b, an empty one, and x"y give "a b","","x""y".
std::string ListCommaText(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        if (!NeedsQuotes(lines[i])) {
            text += lines[i];
            continue;
        }
        text += '"';
        for (const char c : lines[i]) {
            text += c;
            if (c == '"') {
                text += '"';
            }
        }
        text += '"';
    }
    return text;
}

// Unlike in NeedsQuotes, a zero character is no blank here, so it stays part of an unquoted item.
static bool IsBlankChar(char c) {
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

// Expects pos on the opening quote and leaves it just behind the closing one. Without a closing
// quote, the rest of the text becomes the item.
static std::string QuotedItem(std::string_view text, std::size_t& pos) {
    std::string item;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == '"') {
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                item += '"';
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        item += text[pos++];
    }
    return item;
}

// Blanks alone also separate, so "a b,c" gives a, b and c. "a,,b" gives an empty middle item, but
// "a," gives just a. Each pass consumes an item or a comma, which ends the loop.
std::vector<std::string> SplitListCommaText(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && IsBlankChar(text[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    while (pos < text.size()) {
        if (text[pos] == '"') {
            lines.push_back(QuotedItem(text, pos));
        } else {
            const std::size_t start = pos;
            while (pos < text.size() && !IsBlankChar(text[pos]) && text[pos] != ',') {
                ++pos;
            }
            lines.emplace_back(text.substr(start, pos - start));
        }
        skipBlanks();
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
            skipBlanks();
        }
    }
    return lines;
}

static std::vector<std::string>::iterator FindLine(std::vector<std::string>& list,
                                                   std::string_view line) {
    return std::find_if(list.begin(), list.end(),
                        [line](const std::string& l) { return SameText(l, line); });
}

// True means the command was well formed, not that the list changed: adding a present line or
// deleting an absent one also succeeds. On false the list is untouched.
bool EditStringList(TMacroProcessor& mp, std::vector<std::string>& list, std::string_view prefix,
                    std::string_view value) {
    if (value.empty()) {
        mp.MacroError(std::string(prefix) + "no value specified");
        return false;
    }
    const std::string_view rest = value.substr(1);
    switch (value.front()) {
    case '+':
        if (FindLine(list, rest) == list.end()) {
            list.emplace_back(rest);
        }
        return true;
    case '-':
        if (const auto it = FindLine(list, rest); it != list.end()) {
            list.erase(it);
        }
        return true;
    case '[':
        break;
    default:
        mp.MacroError(std::string(prefix) + "incorrect value Format");
        return false;
    }
    if (value.size() < 2 || value.back() != ']') {
        mp.MacroError(std::string(prefix) + "incorrect list Format");
        return false;
    }
    // "[a,b]" has 5 characters, so the 3 after the bracket, "a,b", remain. "[]" leaves an empty
    // text and thereby clears the list.
    const std::string_view inner = value.substr(1, value.size() - 2);
    // This comparison respects letter case, unlike the "+" and "-" commands, so "[A]" replaces a
    // list holding a.
    if (ListCommaText(list) != inner) {
        list = SplitListCommaText(inner);
    }
    return true;
}

} // namespace ds
