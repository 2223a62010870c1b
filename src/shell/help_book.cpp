/*
 * Turns the text of the help book's search index into entries, finds the entries that match a
 * query and writes the result as an HTML page. Reading goes through one cursor that moves forward
 * over the text, and the first malformed spot throws with its line, so a caller gets either the
 * complete list or none. Searching and page writing keep no state: the entries read once can serve
 * many queries, and the hits pass straight from the search to the page.
 */
#include "shell/help_book.h"

#include "foundation/ascii.h"
#include "foundation/html_text.h"
#include "foundation/input_error.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <cstdint>

namespace ds {

namespace {

// A reading position in the index text; errors name the line of the position.
class THelpIndexCursor final {
public:
    THelpIndexCursor(std::string_view text, std::string_view fileName)
        : m_text(text), m_fileName(fileName) {}

    // The line is counted only when an error occurs, from the breaks before m_at, so reading needs
    // no counter. m_at must lie within the text or at its end.
    [[noreturn]] void Fail(std::string_view message) const {
        const auto line = 1 + std::count(m_text.begin(),
                                         m_text.begin() + static_cast<std::ptrdiff_t>(m_at), '\n');
        ThrowInputError(m_fileName, static_cast<int>(line), message);
    }
    // The next character after blanks and line breaks; fails at the end of the text.
    char Peek() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\r' || m_text[m_at] == '\n')) {
            ++m_at;
        }
        if (m_at >= m_text.size()) {
            Fail("Unexpected end of the search index");
        }
        return m_text[m_at];
    }
    void Expect(char c) {
        if (Peek() != c) {
            Fail(std::string("Expected \"") + c + "\" in the search index");
        }
        ++m_at;
    }
    // True, past it, when the next character is c.
    bool Take(char c) {
        // Peek passes blanks first and fails at the end of the text, so even a false answer may
        // have moved the position, though never past a character that matters.
        if (Peek() != c) {
            return false;
        }
        ++m_at;
        return true;
    }
    // Searches from the start of the text, not from the current position. After a false answer
    // m_at is npos, so the cursor must not be used again, not even for Fail.
    bool SkipTo(char c) {
        m_at = m_text.find(c);
        return m_at != std::string_view::npos;
    }
    std::string String();

private:
    unsigned HexQuad();

    std::string_view m_text;
    std::string_view m_fileName;
    std::size_t m_at = 0;
};

// Expects a code point up to U+10FFFF that is no surrogate; String replaces those beforehand. For
// example, U+20AC takes the three-byte branch and becomes 0xE2 0x82 0xAC.
void AppendUtf8CodePoint(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

unsigned THelpIndexCursor::HexQuad() {
    // m_at never exceeds the size here, so the subtraction cannot wrap around.
    if (m_text.size() - m_at < 4) {
        Fail("Unfinished \\u escape in the search index");
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = m_text[m_at++];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            Fail("Invalid \\u escape in the search index");
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// A string in double quotes with the escapes of the index's writer.
std::string THelpIndexCursor::String() {
    // Blanks before the opening quote are skipped by Expect; from here on characters are taken
    // directly, so blanks inside the string are kept.
    Expect('"');
    std::string out;
    for (;;) {
        // A raw line break fails before it is passed, so the error names the line where the string
        // was left open.
        if (m_at >= m_text.size() || m_text[m_at] == '\n') {
            Fail("Unterminated string in the search index");
        }
        const char c = m_text[m_at++];
        if (c == '"') {
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (m_at >= m_text.size()) {
            Fail("Unterminated string in the search index");
        }
        const char e = m_text[m_at++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            std::uint32_t code = HexQuad();
            if (code >= 0xD800 && code < 0xDC00 && m_text.substr(m_at, 2) == "\\u") {
                m_at += 2;
                const unsigned low = HexQuad();
                code = low >= 0xDC00 && low < 0xE000
                           ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)
                           : 0xFFFD;
            } else if (code >= 0xD800 && code < 0xE000) {
                // A half without its partner has no UTF-8 form, so the replacement character
                // stands in for it.
                code = 0xFFFD;
            }
            AppendUtf8CodePoint(out, code);
            break;
        }
        default:
            Fail("Invalid escape in the search index");
        }
    }
}

// A page of the book is one plain file name: a link made of it never leaves the book. A link
// also ends its file name at "?" or "#", so a page may hold neither, unlike other file names.
bool IsBookPageName(std::string_view page) {
    return IsPlainFileName(page) && page.find_first_of("?#") == std::string_view::npos;
}

THelpIndexEntry ReadIndexEntry(THelpIndexCursor& cursor) {
    THelpIndexEntry entry;
    // Flags rather than tests for empty text, because an empty title is accepted while a missing
    // one is not. When a key occurs twice, the later value wins.
    bool page = false;
    bool title = false;
    cursor.Expect('{');
    if (!cursor.Take('}')) {
        do {
            // A comma must be followed by another key, so a trailing comma before "}" fails here
            // on the missing quote.
            const std::string key = cursor.String();
            cursor.Expect(':');
            // Tested before the key is looked at, so an unknown key is skipped only if its value
            // is a string; a number or a nested list fails.
            if (cursor.Peek() != '"') {
                cursor.Fail("The value of \"" + key + "\" is not a string in the search index");
            }
            std::string value = cursor.String();
            if (key == "page") {
                if (!IsBookPageName(value)) {
                    cursor.Fail("Invalid page name \"" + value + "\" in the search index");
                }
                entry.page = std::move(value);
                page = true;
            } else if (key == "title") {
                entry.title = std::move(value);
                title = true;
            } else if (key == "words") {
                entry.words = std::move(value);
            }
        } while (cursor.Take(','));
        cursor.Expect('}');
    }
    if (!page || !title) {
        cursor.Fail("An entry of the search index has no page or no title");
    }
    return entry;
}

bool HoldsText(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

} // namespace

std::vector<THelpIndexEntry> ReadHelpSearchIndex(std::string_view text, std::string_view fileName) {
    THelpIndexCursor cursor(text, fileName);
    if (!cursor.SkipTo('[')) {
        // The cursor has no valid position after the failed search, so the error is thrown
        // directly, with 0 for the line.
        ThrowInputError(fileName, 0, "The search index holds no list of pages");
    }
    cursor.Expect('[');
    std::vector<THelpIndexEntry> entries;
    // An empty list has to be recognised first, since the loop below reads at least one entry.
    if (cursor.Take(']')) {
        return entries;
    }
    do {
        entries.push_back(ReadIndexEntry(cursor));
    } while (cursor.Take(','));
    // Nothing after the closing bracket is read, so the text may go on with anything.
    cursor.Expect(']');
    return entries;
}

std::vector<THelpIndexEntry> SearchHelpIndex(const std::vector<THelpIndexEntry>& index,
                                             std::string_view query) {
    std::vector<std::string> words;
    const std::string lowered = LowerCase(query);
    std::size_t at = 0;
    while (at < lowered.size()) {
        const std::size_t start = lowered.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos) {
            break;
        }
        // The last word has no blank after it; the minimum turns npos into the end of the text.
        const std::size_t end = std::min(lowered.find_first_of(" \t\r\n", start), lowered.size());
        words.push_back(lowered.substr(start, end - start));
        at = end;
    }
    // Without this return, all_of over no words would be true and every page would match.
    if (words.empty()) {
        return {};
    }
    std::vector<THelpIndexEntry> inTitle;
    std::vector<THelpIndexEntry> inText;
    for (const THelpIndexEntry& entry : index) {
        const std::string title = LowerCase(entry.title);
        // The blank between the parts keeps a query word from matching across them: title "Open"
        // with words "close" does not hold "enclo". Matching is by substring, so "port" finds
        // "export".
        const std::string all = title + " " + LowerCase(entry.words);
        if (!std::all_of(words.begin(), words.end(),
                         [&](const std::string& word) { return HoldsText(all, word); })) {
            continue;
        }
        // One query word in the title is enough for the first group; the others may come from the
        // page's text.
        const bool titled = std::any_of(words.begin(), words.end(), [&](const std::string& word) {
            return HoldsText(title, word);
        });
        (titled ? inTitle : inText).push_back(entry);
    }
    inTitle.insert(inTitle.end(), inText.begin(), inText.end());
    return inTitle;
}

std::string HelpSearchPageHtml(const std::vector<THelpIndexEntry>& hits, std::string_view query) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Search the help</title>"
        "</head>\n<body style=\"font-family:sans-serif\">\n<p style=\"font-size:small\">"
        "<a href=\"index.html\">Help start</a> &middot; <a href=\"contents.html\">Contents and "
        "index</a> &middot; <a href=\"search.html\">Search</a></p>\n<h2>Search the help</h2>\n";
    // The same blanks separate words in SearchHelpIndex, so a blank query gives an empty list here
    // without the message that nothing was found.
    const bool asked = query.find_first_not_of(" \t\r\n") != std::string_view::npos;
    if (asked) {
        html +=
            "<p>Pages holding every word of <b>" + EscapeMarkupChars(query, false) + "</b>:</p>\n";
    }
    html += "<ul>\n";
    for (const THelpIndexEntry& hit : hits) {
        html += "<li><a href=\"" + EscapeMarkupChars(hit.page, false) + "\">" +
                EscapeMarkupChars(hit.title, false) + "</a></li>\n";
    }
    if (asked && hits.empty()) {
        html += "<li>No page holds every word.</li>\n";
    }
    html += "</ul>\n</body></html>\n";
    return html;
}

} // namespace ds
