/*
 * Cuts an XML text down to the elements that match a filter, in one recursive pass over a shared
 * cursor. The filter is first split into alternatives. FilterLevel then walks the siblings of one
 * level, rebuilds and tests each opening tag, and calls itself for the children, so lines are
 * collected in document order. An element stays when its own tag matches or when something inside
 * it was kept. Text between tags is skipped, so the result holds tags only.
 */
#include "project/node_content.h"

#include "foundation/ascii.h"
#include "foundation/xml_reader.h"

#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view LineEnd = "\r\n";

std::string_view TrimControls(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would
    // compare as negative and be trimmed away.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

std::string CutAndTrim(std::string_view text) {
    // Cuts before trimming, so "name ; note" gives "name" and a text starting with ";" gives an
    // empty one.
    if (const std::size_t semicolon = text.find(';'); semicolon != std::string_view::npos) {
        text = text.substr(0, semicolon);
    }
    return std::string(TrimControls(text));
}

bool Occurs(std::string_view tagText, std::string_view term) {
    return !term.empty() && FindText(tagText, term) != std::string_view::npos;
}

// Stops at the first term that is missing. With "a & b" the terms are "a" and "b"; with "a&&b" the
// middle term is empty, so the whole test fails.
bool AllTermsOccur(std::string_view tagText, std::string_view terms) {
    std::size_t start = 0;
    while (true) {
        const std::size_t amp = terms.find('&', start);
        const std::string term = CutAndTrim(terms.substr(
            start, amp == std::string_view::npos ? std::string_view::npos : amp - start));
        if (!Occurs(tagText, term)) {
            return false;
        }
        if (amp == std::string_view::npos) {
            return true;
        }
        start = amp + 1;
    }
}

// Rebuilds a tag from what the reader decoded; the values go back as character references.
std::string RebuildTag(std::string_view name, const std::vector<std::string>& names,
                       const std::vector<std::string>& values, bool empty) {
    std::vector<std::string> encoded;
    encoded.reserve(values.size());
    for (const std::string& value : values) {
        encoded.push_back(XmlCharRefs(value));
    }
    return MakeXmlTag(name, &names, &encoded, false, empty);
}

// Handles the siblings of one level up to the closing tag stopTag or the end of the input. The
// caller has already consumed the opening tag. At the top level stopTag is empty, which no closing
// tag equals, so the walk runs to the end.
void FilterLevel(TXmlCursor& p, std::string_view stopTag,
                 const std::vector<std::string>& alternatives, std::vector<std::string>& kept,
                 int depth) {
    if (depth > MaxXmlDepth) {
        throw std::runtime_error("XML nesting too deep");
    }
    while (true) {
        SkipXmlText(p);
        if (p.AtEnd()) {
            return;
        }
        if (p.At("<![CDATA[")) {
            if (!ReadCData(p)) {
                return;
            }
            continue;
        }
        const std::string name = ReadXmlTagName(p);
        if (name.empty()) {
            // No tag name starts here; stepping over one character keeps the loop moving.
            ++p.pos;
            continue;
        }
        if (name.front() == '/') {
            (void)ReadXmlTagEnd(p);
            // A closing tag with another name is consumed and ignored, and the level goes on.
            if (SameText(name, stopTag)) {
                return;
            }
            continue;
        }
        std::vector<std::string> names;
        std::vector<std::string> values;
        const bool empty = ReadXmlTagEnd(p, &names, &values);
        const std::string tag = RebuildTag(name, names, values, empty);
        if (empty) {
            if (MatchesContentFilter(tag, alternatives)) {
                kept.push_back(tag);
            }
            continue;
        }
        // The children go to a list of their own, because their parent's line must stand before
        // them and whether it is kept may depend on them.
        std::vector<std::string> inner;
        FilterLevel(p, "/" + name, alternatives, inner, depth + 1);
        // A matching parent does not keep children that fail the filter. For <A><B/><C/></A>,
        // filter "C" keeps A, C and the closing A, while filter "A" keeps just the two A lines.
        if (!MatchesContentFilter(tag, alternatives) && inner.empty()) {
            continue;
        }
        kept.push_back(tag);
        kept.insert(kept.end(), inner.begin(), inner.end());
        kept.push_back(MakeXmlTag(name, nullptr, nullptr, true, false));
    }
}

} // namespace

std::vector<std::string> ParseContentFilter(std::string_view filter) {
    std::vector<std::string> alternatives;
    std::string current;
    // The added "*" flushes the last alternative, so "a|b" gives "a" and "b". A "*" inside the
    // filter separates too, and an empty filter gives one empty alternative.
    const std::string text = std::string(filter) + "*";
    for (const char c : text) {
        if (c != '|' && c != '*') {
            current += c;
            continue;
        }
        std::string alternative = CutAndTrim(current);
        if (alternative.find('&') != std::string::npos) {
            // "a&b" is stored as "&a&b"; MatchesContentFilter takes the first character off again
            // before it splits the terms.
            alternative.insert(alternative.begin(), '&');
        }
        alternatives.push_back(std::move(alternative));
        current.clear();
    }
    return alternatives;
}

bool MatchesContentFilter(std::string_view tagText, const std::vector<std::string>& alternatives) {
    for (const std::string& alternative : alternatives) {
        if (alternative.empty()) {
            continue;
        }
        const bool marked = alternative.front() == '&';
        if (marked ? AllTermsOccur(tagText, std::string_view(alternative).substr(1))
                   : Occurs(tagText, alternative)) {
            return true;
        }
    }
    return false;
}

std::string FilterXmlContent(std::string_view xml, std::string_view filter) {
    const std::vector<std::string> alternatives = ParseContentFilter(filter);
    std::vector<std::string> kept;
    TXmlCursor p{xml, 0};
    FilterLevel(p, {}, alternatives, kept, 0);
    if (kept.empty()) {
        return "<KSObject>" + std::string(LineEnd) + "</KSObject>" + std::string(LineEnd);
    }
    std::string out;
    for (const std::string& line : kept) {
        out += line;
        out += LineEnd;
    }
    return out;
}

} // namespace ds
