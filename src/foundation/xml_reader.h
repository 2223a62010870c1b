#pragma once
// The character-level reader of the small XML the system writes and reads itself: elements,
// attributes in double or single quotes, decimal character references, comments and CDATA.
// No namespaces, no document type, no named entities in attribute values. Readers of plug-in
// descriptors, tip files and block diagrams use it directly; the XML storage sits on it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// A read position in a text owned by the caller, which must outlive the cursor. A character
// code 0 ends the text as its end does; nothing is ever read beyond either.
struct TXmlCursor {
    std::string_view text;
    std::size_t pos = 0;

    char Peek(std::size_t ahead = 0) const noexcept {
        return pos + ahead < text.size() ? text[pos + ahead] : '\0';
    }
    bool AtEnd() const noexcept { return Peek() == '\0'; }
    bool At(std::string_view s) const noexcept {
        return pos <= text.size() && text.substr(pos).starts_with(s);
    }
};

// 1-based number of the line the cursor stands on, for error messages naming the line.
int XmlLineNumber(const TXmlCursor& p) noexcept;

// Passes blanks, tabs, line ends and complete comments; an unclosed comment is not passed.
void SkipXmlBlanks(TXmlCursor& p);

// The name of the tag at p ("/name" for a closing tag), p after the name and the blanks
// behind it; an empty name and p unmoved when p is not on "<". Throws "Empty Tag" for "</>".
std::string ReadXmlTagName(TXmlCursor& p);
// The same name as a view of the cursor's text, for readers that only compare it.
std::string_view ReadXmlTagNameView(TXmlCursor& p);

// Reads the attributes and the end of a tag; true for "/>", false for ">" and at the end of
// the text. Both lists, when given, are cleared and filled with the names and the values
// ("&#N;" decoded). Throws the tokenizer's format errors, and "Incorrect attribute value" for
// a reference that is not terminated or names no 8-bit character.
bool ReadXmlTagEnd(TXmlCursor& p, std::vector<std::string>* names = nullptr,
                   std::vector<std::string>* values = nullptr);

// ReadXmlTagEnd for a reader that wants one value: the only attribute's, else the first "v"
// attribute's, else an empty one; the same errors.
bool ReadXmlTagEndValue(TXmlCursor& p, std::string& value);

// The value of an element written as the XML storage writes one, "<name v="value"/>" with the
// name encoded, after blanks and comments at p; p after it. False, p unmoved, for any other form
// (the general reading then decides); throws ReadXmlTagEnd's errors for a broken value. The
// value is a view of the text when it holds no reference, else of its decoded form in buffer:
// reading value after value makes no string per value.
bool ReadXmlPlainValue(TXmlCursor& p, std::string_view name, std::string& buffer,
                       std::string_view& value);

// The closing tag "</name>" (name encoded) after blanks and comments at p; p after it. False, p
// unmoved, for anything else.
bool ReadXmlClosingTag(TXmlCursor& p, std::string_view name);

// Moves p to the next "<" (or the end), passing comments.
void SkipXmlText(TXmlCursor& p);

// Passes the rest of an element whose start tag has been read, nested elements included,
// and consumes its closing tag (compared ignoring case). With skipText, text and CDATA blocks
// between the tags are passed. Throws "Error in tag Format" when a
// tag is missing, and "XML nesting too deep" past MaxXmlDepth levels.
void SkipXmlElement(TXmlCursor& p, std::string_view name, bool skipText);

// The lines of a "<![CDATA[...]]>" block at p, p after it; nothing (p unmoved) when p is not
// on a complete block.
std::optional<std::vector<std::string>> ReadCData(TXmlCursor& p);
// The same block's text between its markers, unsplit.
std::optional<std::string_view> ReadCDataText(TXmlCursor& p);

// "</name>" when closing; otherwise "<name", the attributes (only when both lists are given
// and have the same size; values inserted unchanged), "/" when empty, ">".
std::string MakeXmlTag(std::string_view name, const std::vector<std::string>* names,
                       const std::vector<std::string>* values, bool closing, bool empty);

// Drops carriage returns and writes as "&#N;" every byte below 32 or above 126 and each of
// " & / < > \ ` ~, so the text is safe in a double-quoted attribute.
std::string XmlCharRefs(std::string_view text);
// The same, appended to out: writers escape every value, so no string is made per value.
void AppendXmlCharRefs(std::string& out, std::string_view text);
// The length of the escaped text, and whether it equals the text.
struct TXmlCharRefsSize {
    std::size_t size = 0;
    bool plain = true;
};
[[nodiscard]] TXmlCharRefsSize MeasureXmlCharRefs(std::string_view text) noexcept;
// AppendXmlCharRefs when the text has been measured already.
void AppendXmlCharRefs(std::string& out, std::string_view text, TXmlCharRefsSize measured);

// The text as an automation client's XML parser is to read it, which takes a reference as a
// code point: every run of byte references "&#128;" to "&#255;" that spells a UTF-8 sequence
// becomes one reference to its code point. Bytes that spell no sequence, all other references,
// CDATA blocks and comments stay as they are. The system's own files keep byte references.
std::string XmlRefsPerCodePoint(std::string_view xml);

// A name that does not start with a letter or "_" gets the prefix "_LEttER_-:".
std::string EncodeXmlName(std::string_view name);
// The same, appended to out, and its length.
void AppendEncodedXmlName(std::string& out, std::string_view name);
std::size_t EncodedXmlNameSize(std::string_view name) noexcept;
// Removes that prefix again, also after the "/" of a closing tag.
std::string DecodeXmlName(std::string_view name);
// The prefix removed from an opening tag's name, as a view of it.
std::string_view DecodedXmlNameView(std::string_view name) noexcept;
// Whether encoded is EncodeXmlName(name), without making it.
bool IsEncodedXmlName(std::string_view encoded, std::string_view name) noexcept;

// Lines of a text as a list takes them: split at CR LF, LF or CR; a final line end adds no
// empty line.
std::vector<std::string> SplitXmlLines(std::string_view text);
// The same into lines, whose strings are refilled: reading list after list into one list then
// allocates little.
void SplitXmlLines(std::string_view text, std::vector<std::string>& lines);

// Nesting levels the recursive readers follow before refusing the text, so that a hostile
// file cannot exhaust the stack.
constexpr int MaxXmlDepth = 256;

} // namespace ds
