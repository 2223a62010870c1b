#pragma once
// Conversions between plain text and the small HTML subset of hints, descriptions and help
// texts: HTML to readable plain text, plain text escaped for HTML, paths as URL paths.

#include <string>
#include <string_view>

namespace ds {

struct THtmlText {
    std::string text;    // the plain text; the input unchanged when isHtml is false
    bool isHtml = false; // a tag or a known entity was seen (and no error)
    bool failed = false; // malformed: a stray "<" or ">", or an unclosed tag
};

// Never throws for any input.
THtmlText HtmlToText(std::string_view text);

// HtmlToText(text).text.
std::string HtmlToPlainText(std::string_view text);

// Escapes & < > ~ " and the plus-minus sign as entities and line breaks as "<br/>"; when
// onlyIfNotHtml, a text that already is HTML is returned unchanged.
std::string XmlEscapeText(std::string_view text, bool onlyIfNotHtml);

// Escapes only & < > " (and ' as "&apos;" when apostrophes) as entities, for plain values
// written into markup: table cells, attribute values.
std::string EscapeMarkupChars(std::string_view text, bool apostrophes);

// "C:\a\b" gives "C|/a/b".
std::string PathToUrlPath(std::string_view path);

} // namespace ds
