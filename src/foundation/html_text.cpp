/*
 * Reads small HTML texts as plain text and escapes plain text for markup. HtmlToText sends the
 * input once through a reader that collects characters into either the open tag or the current
 * line; each closed tag is then interpreted and may end the line, change the list depth or add a
 * mark. The collected result replaces the input only if the whole text was well formed and held a
 * tag or a known entity. One entity table serves both directions: decoding looks names up in it,
 * XmlEscapeText replaces by its flagged rows.
 */
#include "foundation/html_text.h"

#include "foundation/ascii.h"
#include "foundation/text_utils.h"

#include <array>

namespace ds {

namespace {

// Hints and descriptions are Windows texts: their line breaks are CR LF.
constexpr std::string_view LineBreak = "\r\n";

struct TEntity {
    std::string_view name; // after the "&", with its ";"
    std::string_view text;
    bool escape; // XmlEscapeText writes this entity
};

// Row order matters to XmlEscapeText, which replaces from the first row to the last: "&" must stay
// in front, or the ampersands of entities already written would be escaped again, "<" ending as
// "&amp;lt;".
constexpr std::array<TEntity, 20> EntityTable = {{
    {"amp;", "&", true},       {"lt;", "<", true},       {"#60;", "<", false},
    {"gt;", ">", true},        {"#62;", ">", false},     {"tilde;", "~", true},
    {"#732;", "~", false},     {"ensp;", "  ", false},   {"#8194;", "  ", false},
    {"thinsp;", " ", false},   {"#8201;", " ", false},   {"nbsp;", " ", false},
    {"#160;", " ", false},     {"quot;", "\"", true},    {"#34;", "\"", false},
    {"micro;", "u", false},    {"#181;", "u", false},    {"copy;", "(c)", false},
    {"plusmn;", "\xB1", true}, {"#177;", "\xB1", false},
}};

bool IsHtmlBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\b';
}

// The entity whose name starts the text, searched from the last row to the first.
const TEntity* MatchEntity(std::string_view after) noexcept {
    for (auto it = EntityTable.rbegin(); it != EntityTable.rend(); ++it) {
        if (after.starts_with(it->name)) {
            return &*it;
        }
    }
    return nullptr;
}

class THtmlReader {
public:
    // False on malformed input.
    bool Read(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            std::string& target = m_inTag ? m_tag : m_word;
            if (IsHtmlBlank(c)) {
                // Runs of blanks shrink to one and blanks at the start of a line or tag vanish;
                // blanks that come from entities are added in full.
                if (!target.empty() && target.back() != ' ') {
                    target += ' ';
                }
            } else if (c == '&') {
                if (const TEntity* e = MatchEntity(text.substr(i + 1))) {
                    target += e->text;
                    m_isHtml = true;
                    // Skips the name, and the loop's own step does the rest: for "&lt;" at 0, i
                    // becomes 3 and reading goes on at 4.
                    i += e->name.size();
                }
            } else if (c == '<') {
                if (m_inTag) {
                    return false;
                }
                m_inTag = true;
                m_tag.clear();
            } else if (c == '>') {
                if (!m_inTag) {
                    return false;
                }
                m_inTag = false;
                m_isHtml = true;
                Interpret(LowerCase(m_tag));
            } else {
                target += c;
            }
        }
        return !m_inTag;
    }

    bool IsHtml() const noexcept { return m_isHtml; }

    // Call it once, after Read has returned true. No tag flushes the last line, so it is added
    // here; when it is empty, one trailing line break is taken off instead.
    std::string Finish() {
        if (!m_word.empty()) {
            m_result += m_word;
        } else if (m_result.ends_with(LineBreak)) {
            m_result.resize(m_result.size() - LineBreak.size());
        }
        while (!m_result.empty() && m_result.back() == ' ') {
            m_result.pop_back();
        }
        return RemoveLiteralNewlines(m_result);
    }

private:
    void Interpret(const std::string& tag) {
        if (tag == "br" || tag == "p") {
            m_result += m_word;
            m_result += LineBreak;
            m_word.clear();
        } else if (tag == "ul" || tag == "ol") {
            ++m_listLevel;
        } else if (tag == "/ul" || tag == "/ol") {
            // A closing tag without its opening one leaves the level at 0; a negative level would
            // turn into a huge length for the indent of li.
            m_listLevel = m_listLevel > 0 ? m_listLevel - 1 : 0;
        } else if (tag == "li") {
            if (!m_word.empty() && m_word != " ") {
                m_result += m_word;
                m_result += LineBreak;
            }
            // The indent is written directly because typed blanks would collapse. Inside one list
            // the level is 1, so an item "a" becomes "  - a", and the next li moves that line to
            // the result.
            m_word = std::string(std::size_t(2 * m_listLevel), ' ') + "- ";
        } else {
            m_word += InlineMark(tag);
        }
    }

    static std::string_view InlineMark(std::string_view tag) {
        struct TMark {
            std::string_view tag;
            std::string_view mark;
        };
        static constexpr std::array<TMark, 13> Marks = {{
            {"sub", "_["},
            {"sup", "^["},
            {"/sub", "]"},
            {"/sup", "]"},
            {"u", "_"},
            {"/u", "_"},
            {"i", "_/"},
            {"/i", "/_"},
            {"tt", "["},
            {"b", "["},
            {"/tt", "]"},
            {"/b", "]"},
            {"/a", ">"},
        }};
        // A tag must match whole, so one with attributes adds nothing, except a link: its address
        // is dropped and its text stands between angle brackets.
        for (const TMark& m : Marks) {
            if (m.tag == tag) {
                return m.mark;
            }
        }
        return tag.starts_with("a href=") ? "<" : "";
    }

    // Help texts carry literal "\n" pairs meant as line breaks; in plain text they become a
    // blank between words and vanish elsewhere.
    static std::string RemoveLiteralNewlines(const std::string& s) {
        std::string r;
        r.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 >= s.size() || s[i + 1] != 'n') {
                r += s[i];
                continue;
            }
            // The unsigned comparison makes bytes from 0x80 up count as word characters even where
            // char is signed. In "a\n\nb" the first pair gives a blank and the second, finding
            // that blank before it, gives nothing: "a b".
            const bool before = !r.empty() && static_cast<unsigned char>(r.back()) > ' ';
            const bool after = i + 2 < s.size() && static_cast<unsigned char>(s[i + 2]) > ' ';
            if (before && after) {
                r += ' ';
            }
            ++i;
        }
        return r;
    }

    // Text since the last line break; it moves to m_result when a tag ends the line, or in Finish.
    std::string m_word;
    std::string m_tag;
    std::string m_result;
    bool m_inTag = false;
    bool m_isHtml = false;
    int m_listLevel = 0;
};

} // namespace

THtmlText HtmlToText(std::string_view text) {
    THtmlText r;
    THtmlReader reader;
    // On failure isHtml stays false even if tags were seen, so XmlEscapeText still escapes a text
    // such as "a < b".
    if (!reader.Read(text)) {
        r.failed = true;
        r.text = std::string(text);
        return r;
    }
    r.isHtml = reader.IsHtml();
    r.text = r.isHtml ? reader.Finish() : std::string(text);
    return r;
}

std::string HtmlToPlainText(std::string_view text) {
    return HtmlToText(text).text;
}

// One pass over the input, so entities written here are not escaped again, while one already in
// the input is: "&lt;" gives "&amp;lt;".
std::string EscapeMarkupChars(std::string_view text, bool apostrophes) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            if (apostrophes) {
                out += "&apos;";
            } else {
                out += c;
            }
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string XmlEscapeText(std::string_view text, bool onlyIfNotHtml) {
    if (onlyIfNotHtml && HtmlToText(text).isHtml) {
        return std::string(text);
    }
    std::string r(text);
    for (const TEntity& e : EntityTable) {
        if (e.escape) {
            r = ReplaceAllText(e.text, "&" + std::string(e.name), r);
        }
    }
    // Breaks come after the entities, or their own angle brackets would be escaped. The pair goes
    // before the lone "\r", which would otherwise leave the "\n" behind; a lone "\n" stays.
    r = ReplaceAllText("\r\n", "<br/>", r);
    return ReplaceAllText("\r", "<br/>", r);
}

std::string PathToUrlPath(std::string_view path) {
    std::string r(path);
    // Only a colon in second place is replaced; nothing is percent-encoded, so blanks stay as they
    // are.
    if (r.size() >= 2 && r[1] == ':') {
        r[1] = '|';
    }
    for (char& c : r) {
        if (c == '\\') {
            c = '/';
        }
    }
    return r;
}

} // namespace ds
