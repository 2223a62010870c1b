#include "foundation/xml_reader.h"

#include "foundation/ascii.h"
#include "foundation/text_utils.h"
#include "foundation/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ds {

namespace {

constexpr std::string_view NamePrefix = "_LEttER_-:";
constexpr std::string_view CommentOpen = "<!--";
constexpr std::string_view CommentClose = "-->";
constexpr std::string_view CDataOpen = "<![CDATA[";
constexpr std::string_view CDataClose = "]]>";

[[noreturn]] void Fail(const char* message) {
    throw std::runtime_error(message);
}

// The bytes that end a tag's name (a character code 0, a blank, "/" or ">") and those that end
// an attribute's name (code 0, a blank or "="): one look-up per byte instead of five tests.
constexpr std::array<bool, 256> MakeStops(std::string_view stops) {
    std::array<bool, 256> table{};
    table[0] = true;
    for (const char c : std::string_view(" \t\r\n")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    for (const char c : stops) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}
constexpr std::array<bool, 256> TagNameStops = MakeStops("/>");
constexpr std::array<bool, 256> AttributeNameStops = MakeStops("=");

const char* SkipToStop(const char* s, const char* end, const std::array<bool, 256>& stops) {
    while (s != end && !stops[static_cast<unsigned char>(*s)]) {
        ++s;
    }
    return s;
}

bool NeedsNamePrefix(std::string_view name) noexcept {
    return name.empty() || !IsIdentifierStart(name.front());
}

// Position just after the first close marker at or after from, or npos when the construct
// that starts at p is never closed. The marker is found by its byte at key, the one least
// likely in the construct's text ("-->" ends comments that are often banners of dashes); each
// hit is checked in place rather than by a search call per candidate. Only the construct
// itself is searched for a character code 0 (which ends the text): searching the whole rest of
// the text for each comment or CDATA block would make reading a file with many of them
// quadratic.
std::size_t ConstructEnd(const TXmlCursor& p, std::size_t from, std::string_view close,
                         std::size_t key) noexcept {
    const char* const begin = p.text.data();
    const char* const end = begin + p.text.size();
    if (from + close.size() > p.text.size()) {
        return std::string_view::npos;
    }
    const char* s = begin + from + key;
    const char* const last = end - (close.size() - key - 1);
    for (;;) {
        s = static_cast<const char*>(
            std::memchr(s, close[key], static_cast<std::size_t>(last - s)));
        if (s == nullptr) {
            return std::string_view::npos;
        }
        const char* const at = s - key;
        if (std::memcmp(at, close.data(), close.size()) == 0) {
            const std::size_t found = static_cast<std::size_t>(at - begin) + close.size();
            if (std::memchr(begin + p.pos, '\0', found - p.pos) != nullptr) {
                return std::string_view::npos;
            }
            return found;
        }
        ++s;
    }
}

// Position just after the "-->" closing the comment at p, or npos when it is never closed.
std::size_t CommentEnd(const TXmlCursor& p) noexcept {
    return ConstructEnd(p, p.pos + CommentOpen.size(), CommentClose, CommentClose.size() - 1);
}

bool IsCommentOpenAt(const char* s, const char* end) noexcept {
    return end - s >= 4 && s[0] == '<' && s[1] == '!' && s[2] == '-' && s[3] == '-';
}

// The blanks the reader passes between tags: a table, as a document written with indentation
// holds more of them than of anything else.
constexpr std::array<bool, 256> MakeBlanks() {
    std::array<bool, 256> table{};
    for (const char c : std::string_view(" \t\r\n")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}
constexpr std::array<bool, 256> Blanks = MakeBlanks();

#if defined(__SSE2__)
// Of sixteen bytes, those equal to c (all bits set) and the others (none).
__m128i EqualBytes(__m128i v, char c) noexcept {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

// The top bit of each of sixteen bytes, the first byte's lowest.
unsigned BitsOf(__m128i v) noexcept {
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}
#endif

// The runs of blanks are short and end unpredictably: sixteen bytes are tested at once where
// the processor can, so that a run ends without a mispredicted branch per byte.
const char* SkipBlankBytes(const char* s, const char* end) noexcept {
    if (s == end || !Blanks[static_cast<unsigned char>(*s)]) {
        return s;
    }
#if defined(__SSE2__)
    while (end - s >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i blank = _mm_or_si128(_mm_or_si128(EqualBytes(v, ' '), EqualBytes(v, '\t')),
                                           _mm_or_si128(EqualBytes(v, '\r'), EqualBytes(v, '\n')));
        const unsigned other = ~BitsOf(blank) & 0xFFFFu;
        if (other != 0) {
            return s + __builtin_ctz(other);
        }
        s += 16;
    }
#endif
    while (s != end && Blanks[static_cast<unsigned char>(*s)]) {
        ++s;
    }
    return s;
}

// The first of the bytes a, b and c at or after s, or end.
const char* FindFirstOf(const char* s, const char* end, char a, char b, char c) noexcept {
#if defined(__SSE2__)
    while (end - s >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const unsigned found = BitsOf(
            _mm_or_si128(_mm_or_si128(EqualBytes(v, a), EqualBytes(v, b)), EqualBytes(v, c)));
        if (found != 0) {
            return s + __builtin_ctz(found);
        }
        s += 16;
    }
#endif
    while (s != end && *s != a && *s != b && *s != c) {
        ++s;
    }
    return s;
}

} // namespace

void SplitXmlLines(std::string_view text, std::vector<std::string>& lines) {
    std::size_t count = 0;
    const auto add = [&](std::string_view line) {
        if (count < lines.size()) {
            lines[count].assign(line);
        } else {
            lines.emplace_back(line);
        }
        ++count;
    };
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    while (start != end) {
        const char* const stop = FindFirstOf(start, end, '\r', '\n', '\n');
        add({start, static_cast<std::size_t>(stop - start)});
        if (stop == end) {
            break;
        }
        start = stop + 1;
        if (*stop == '\r' && start != end && *start == '\n') {
            ++start;
        }
    }
    lines.resize(count);
}

std::vector<std::string> SplitXmlLines(std::string_view text) {
    std::vector<std::string> lines;
    SplitXmlLines(text, lines);
    return lines;
}

namespace {

std::string_view ReadAttributeName(TXmlCursor& p) {
    const std::size_t start = p.pos;
    const char* const s =
        SkipToStop(p.text.data() + start, p.text.data() + p.text.size(), AttributeNameStops);
    p.pos = static_cast<std::size_t>(s - p.text.data());
    return p.text.substr(start, p.pos - start);
}

void SkipPlainBlanks(TXmlCursor& p) {
    if (p.pos < p.text.size()) {
        const char* const begin = p.text.data();
        p.pos =
            static_cast<std::size_t>(SkipBlankBytes(begin + p.pos, begin + p.text.size()) - begin);
    }
}

// Decodes a value's text from start, whose first "&" is at s, up to its closing quote into out,
// p after the quote. The bytes are written in place, sixteen at a time where the processor can:
// the decoded text is never longer than its source, so a block copied ahead of a reference is
// overwritten by what follows it. A value without its closing quote (or cut by a character code
// 0) is refused for that before any reference is.
std::string_view DecodeAttributeValue(TXmlCursor& p, const char* start, const char* s, char quote,
                                      std::string& out) {
    const char* const begin = p.text.data();
    const char* const end = begin + p.text.size();
    const char* const close = FindFirstOf(s, end, quote, '\0', quote);
    if (close == end || *close == '\0') {
        p.pos = static_cast<std::size_t>(close - begin);
        throw std::runtime_error(std::string("Error in attribute format, missing ") + quote);
    }
    out.resize(static_cast<std::size_t>(close - start));
    char* const first = out.data();
    std::memcpy(first, start, static_cast<std::size_t>(s - start));
    char* dest = first + (s - start);
    for (;;) {
#if defined(__SSE2__)
        while (close - s >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), v);
            const unsigned amp = BitsOf(EqualBytes(v, '&'));
            if (amp == 0) {
                s += 16;
                dest += 16;
                continue;
            }
            const auto run = static_cast<std::size_t>(__builtin_ctz(amp));
            s += run;
            dest += run;
            break;
        }
#endif
        while (s != close && *s != '&') {
            *dest++ = *s++;
        }
        if (s == close) {
            break;
        }
        // "&": a reference "&#N;", or a plain "&" of a value that holds no reference after it.
        if (s + 1 == close || s[1] != '#') {
            *dest++ = *s++;
            continue;
        }
        const char* d = s + 2;
        unsigned code = 0;
        for (; d != close; ++d) {
            const unsigned digit = static_cast<unsigned char>(*d) - unsigned('0');
            if (digit > 9) {
                break;
            }
            code = code * 10 + digit;
            if (code > 255) {
                break;
            }
        }
        if (d == s + 2 || d == close || *d != ';') {
            p.pos = static_cast<std::size_t>(close - begin) + 1;
            Fail("Incorrect attribute value");
        }
        *dest++ = static_cast<char>(code);
        s = d + 1;
    }
    out.resize(static_cast<std::size_t>(dest - first));
    p.pos = static_cast<std::size_t>(close - begin) + 1;
    return out;
}

// The value in quotes at p, p after its closing quote. A value without references is a view
// of the text, read inline as most values are; the decoded form of one with references is made
// in buffer and viewed there.
[[gnu::always_inline]] inline std::string_view ReadAttributeValue(TXmlCursor& p,
                                                                  std::string& buffer) {
    const char quote = p.Peek();
    if (quote != '"' && quote != '\'') {
        Fail("Error in attribute format, missing \"");
    }
    const char* const begin = p.text.data();
    const char* const end = begin + p.text.size();
    const char* const start = begin + p.pos + 1;
    const char* const s = FindFirstOf(start, end, quote, '&', '\0');
    if (s != end && *s == quote) {
        p.pos = static_cast<std::size_t>(s - begin) + 1;
        return {start, static_cast<std::size_t>(s - start)};
    }
    return DecodeAttributeValue(p, start, s, quote, buffer);
}

// The same value, owned by value.
void ReadAttributeValueInto(TXmlCursor& p, std::string& value) {
    const std::string_view read = ReadAttributeValue(p, value);
    if (read.data() != value.data()) {
        value.assign(read);
    }
}

void SkipXmlElementAt(TXmlCursor& p, std::string_view name, bool skipText, int depth) {
    if (depth > MaxXmlDepth) {
        Fail("XML nesting too deep");
    }
    const std::string closing = "/" + std::string(name);
    for (;;) {
        if (skipText) {
            SkipXmlText(p);
            // A CDATA block is text too: a line list inside the element must not read as a tag.
            if (ReadCDataText(p)) {
                continue;
            }
        }
        const std::string tag = ReadXmlTagName(p);
        if (tag.empty()) {
            Fail("Error in tag Format");
        }
        const bool matches = SameText(tag, closing);
        if (matches) {
            break;
        }
        if (!ReadXmlTagEnd(p)) {
            SkipXmlElementAt(p, tag, skipText, depth + 1);
        }
    }
    ReadXmlTagEnd(p);
}

} // namespace

int XmlLineNumber(const TXmlCursor& p) noexcept {
    const std::size_t end = std::min(p.pos, p.text.size());
    return 1 + static_cast<int>(std::count(
                   p.text.begin(), p.text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

void SkipXmlBlanks(TXmlCursor& p) {
    if (p.pos >= p.text.size()) {
        return;
    }
    const char* const begin = p.text.data();
    const char* const end = begin + p.text.size();
    for (;;) {
        const char* const s = SkipBlankBytes(begin + p.pos, end);
        p.pos = static_cast<std::size_t>(s - begin);
        if (!IsCommentOpenAt(s, end)) {
            return;
        }
        const std::size_t close = CommentEnd(p);
        if (close == std::string_view::npos) {
            return;
        }
        p.pos = close;
    }
}

std::string ReadXmlTagName(TXmlCursor& p) {
    return std::string(ReadXmlTagNameView(p));
}

std::string_view ReadXmlTagNameView(TXmlCursor& p) {
    SkipXmlBlanks(p);
    if (p.Peek() != '<') {
        return {};
    }
    const char* const begin = p.text.data();
    const char* const end = begin + p.text.size();
    const char* s = begin + p.pos + 1;
    const char* const start = s;
    if (s != end && *s == '/') {
        if (s + 1 != end && s[1] == '>') {
            Fail("Empty Tag");
        }
        ++s;
    }
    s = SkipToStop(s, end, TagNameStops);
    p.pos = static_cast<std::size_t>(s - begin);
    // Blanks only, mostly: a comment inside a tag is rare enough for the general pass.
    SkipPlainBlanks(p);
    if (IsCommentOpenAt(begin + p.pos, end)) {
        SkipXmlBlanks(p);
    }
    return {start, static_cast<std::size_t>(s - start)};
}

namespace {

// Reads the attributes and the end of a tag: each value is decoded into the string target(name)
// gives, and done() follows each complete pair. True for "/>", false for ">" and at the end.
template <class TTarget, class TDone>
bool ReadTagEnd(TXmlCursor& p, const TTarget& target, const TDone& done) {
    if (p.AtEnd()) {
        return false;
    }
    for (;;) {
        SkipPlainBlanks(p);
        if (p.AtEnd() || p.Peek() == '/' || p.Peek() == '>') {
            break;
        }
        const std::string_view name = ReadAttributeName(p);
        SkipPlainBlanks(p);
        if (p.Peek() != '=') {
            Fail("Error in attribute format, missing =");
        }
        ++p.pos;
        SkipPlainBlanks(p);
        ReadAttributeValueInto(p, target(name));
        done();
    }
    const bool empty = p.Peek() == '/';
    if (empty) {
        ++p.pos;
    }
    if (p.Peek() != '>') {
        Fail("Error in tag end");
    }
    ++p.pos;
    return empty;
}

} // namespace

bool ReadXmlTagEnd(TXmlCursor& p, std::vector<std::string>* names,
                   std::vector<std::string>* values) {
    const bool keep = names != nullptr && values != nullptr;
    // The strings already in the lists are reused, so that reading value after value into the
    // same lists allocates nothing once they are large enough.
    std::size_t count = 0;
    // However the reading ends, the lists hold exactly the complete pairs read.
    struct TTrim {
        std::vector<std::string>* names;
        std::vector<std::string>* values;
        const std::size_t& count;
        ~TTrim() {
            if (names != nullptr && values != nullptr) {
                names->resize(count);
                values->resize(count);
            }
        }
    } trim{names, values, count};
    std::string scratch;
    const auto target = [&](std::string_view name) -> std::string& {
        if (!keep) {
            return scratch;
        }
        if (count == names->size()) {
            names->emplace_back();
        }
        if (count == values->size()) {
            values->emplace_back();
        }
        (*names)[count].assign(name);
        return (*values)[count];
    };
    return ReadTagEnd(p, target, [&] { count += keep ? 1 : 0; });
}

bool ReadXmlTagEndValue(TXmlCursor& p, std::string& value) {
    // The first value goes to value at once; a later one only when it is the first "v" after a
    // first attribute of another name.
    std::string scratch;
    std::size_t count = 0;
    bool firstIsV = false;
    bool laterV = false;
    const auto target = [&](std::string_view name) -> std::string& {
        if (count == 0) {
            firstIsV = name == "v";
            return value;
        }
        if (!firstIsV && !laterV && name == "v") {
            laterV = true;
            return value;
        }
        return scratch;
    };
    const bool empty = ReadTagEnd(p, target, [&] { ++count; });
    if (count == 0 || (count > 1 && !firstIsV && !laterV)) {
        value.clear();
    }
    return empty;
}

namespace {

// Moves s past name when the text there starts with it and no byte of it ends a tag's name:
// the tag's name is then name or longer, which the byte after it tells.
bool SkipName(const char*& s, const char* end, std::string_view name) noexcept {
    if (static_cast<std::size_t>(end - s) < name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (s[i] != name[i] || TagNameStops[static_cast<unsigned char>(s[i])]) {
            return false;
        }
    }
    s += name.size();
    return true;
}

} // namespace

bool ReadXmlPlainValue(TXmlCursor& p, std::string_view name, std::string& buffer,
                       std::string_view& value) {
    const char* const begin = p.text.data();
    const char* const end = begin + p.text.size();
    const char* s = SkipBlankBytes(begin + std::min(p.pos, p.text.size()), end);
    if (IsCommentOpenAt(s, end)) {
        TXmlCursor q = p;
        SkipXmlBlanks(q);
        s = begin + q.pos;
    }
    if (s == end || *s != '<') {
        return false;
    }
    ++s;
    // The encoded name, exactly one blank, the attribute v and its opening quote.
    if (NeedsNamePrefix(name)) {
        if (!SkipName(s, end, NamePrefix)) {
            return false;
        }
    }
    if (!SkipName(s, end, name) || end - s < 4 || s[0] != ' ' || s[1] != 'v' || s[2] != '=' ||
        s[3] != '"') {
        return false;
    }
    TXmlCursor q{p.text, static_cast<std::size_t>(s - begin) + 3};
    const std::string_view read = ReadAttributeValue(q, buffer);
    s = begin + q.pos;
    if (end - s < 2 || s[0] != '/' || s[1] != '>') {
        return false;
    }
    value = read;
    p.pos = q.pos + 2;
    return true;
}

bool ReadXmlClosingTag(TXmlCursor& p, std::string_view name) {
    TXmlCursor q = p;
    SkipXmlBlanks(q);
    const char* const begin = q.text.data();
    const char* const end = begin + q.text.size();
    const char* s = begin + q.pos;
    if (end - s < 2 || s[0] != '<' || s[1] != '/') {
        return false;
    }
    const char* const tag = s + 2;
    s = SkipToStop(tag, end, TagNameStops);
    if (s == end || *s != '>' ||
        !IsEncodedXmlName({tag, static_cast<std::size_t>(s - tag)}, name)) {
        return false;
    }
    p.pos = static_cast<std::size_t>(s - begin) + 1;
    return true;
}

void SkipXmlText(TXmlCursor& p) {
    // Once a comment is found unclosed, no later one can close either: searching again for
    // every later "<!--" would cost the rest of the text each time.
    bool closable = true;
    const char* const begin = p.text.data();
    const char* const end = begin + p.text.size();
    while (p.pos < p.text.size()) {
        const char* const s = begin + p.pos;
        const auto* const open =
            static_cast<const char*>(std::memchr(s, '<', static_cast<std::size_t>(end - s)));
        const char* const stop = open != nullptr ? open : end;
        // A character code 0 ends the text.
        if (const auto* zero =
                static_cast<const char*>(std::memchr(s, '\0', static_cast<std::size_t>(stop - s)));
            zero != nullptr) {
            p.pos = static_cast<std::size_t>(zero - begin);
            return;
        }
        p.pos = static_cast<std::size_t>(stop - begin);
        if (open == nullptr || !closable || !IsCommentOpenAt(open, end)) {
            return;
        }
        const std::size_t close = CommentEnd(p);
        if (close == std::string_view::npos) {
            closable = false;
            return;
        }
        p.pos = close;
    }
}

void SkipXmlElement(TXmlCursor& p, std::string_view name, bool skipText) {
    SkipXmlElementAt(p, name, skipText, 0);
}

std::optional<std::string_view> ReadCDataText(TXmlCursor& p) {
    if (!p.At(CDataOpen)) {
        return std::nullopt;
    }
    const std::size_t start = p.pos + CDataOpen.size();
    const std::size_t end = ConstructEnd(p, start, CDataClose, 0);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    p.pos = end;
    return p.text.substr(start, end - CDataClose.size() - start);
}

std::optional<std::vector<std::string>> ReadCData(TXmlCursor& p) {
    const auto text = ReadCDataText(p);
    if (!text) {
        return std::nullopt;
    }
    return SplitXmlLines(*text);
}

std::string MakeXmlTag(std::string_view name, const std::vector<std::string>* names,
                       const std::vector<std::string>* values, bool closing, bool empty) {
    std::string tag = closing ? "</" : "<";
    tag += name;
    if (closing) {
        return tag + ">";
    }
    if (names != nullptr && values != nullptr && names->size() == values->size()) {
        for (std::size_t i = 0; i < names->size(); ++i) {
            tag += ' ';
            tag += (*names)[i];
            tag += "=\"";
            tag += (*values)[i];
            tag += '"';
        }
    }
    if (empty) {
        tag += '/';
    }
    return tag + ">";
}

namespace {

// What the attribute escaping does with each byte: 0 keeps it, 1 writes a reference, 2 drops it.
constexpr std::array<std::uint8_t, 256> MakeCharRefClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (unsigned code = 0; code < 256; ++code) {
        classes[code] = code < 32 || code > 126 ? 1 : 0;
    }
    for (const char c : std::string_view("\"&/<>\\`~")) {
        classes[static_cast<unsigned char>(c)] = 1;
    }
    classes['\r'] = 2;
    return classes;
}

constexpr std::array<std::uint8_t, 256> CharRefClasses = MakeCharRefClasses();

} // namespace

TXmlCharRefsSize MeasureXmlCharRefs(std::string_view text) noexcept {
    std::size_t size = 0;
    std::uint8_t kinds = 0;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        const std::uint8_t kind = CharRefClasses[code];
        kinds |= kind;
        if (kind == 0) {
            ++size;
        } else if (kind == 1) {
            size += code >= 100 ? 6 : code >= 10 ? 5 : 4;
        }
    }
    return {size, kinds == 0};
}

// The bytes are written in place after one count: values are short and mostly plain, and a
// capacity check or a copy call per byte or run would cost more.
void AppendXmlCharRefs(std::string& out, std::string_view text, TXmlCharRefsSize measured) {
    if (measured.plain) {
        out.append(text);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + measured.size);
    char* dest = out.data() + at;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        const std::uint8_t kind = CharRefClasses[code];
        if (kind == 0) {
            *dest++ = c;
            continue;
        }
        if (kind == 2) {
            continue;
        }
        *dest++ = '&';
        *dest++ = '#';
        if (code >= 100) {
            *dest++ = static_cast<char>('0' + code / 100);
        }
        if (code >= 10) {
            *dest++ = static_cast<char>('0' + code / 10 % 10);
        }
        *dest++ = static_cast<char>('0' + code % 10);
        *dest++ = ';';
    }
}

void AppendXmlCharRefs(std::string& out, std::string_view text) {
    AppendXmlCharRefs(out, text, MeasureXmlCharRefs(text));
}

std::string XmlCharRefs(std::string_view text) {
    std::string r;
    AppendXmlCharRefs(r, text);
    return r;
}

namespace {

// The byte of a reference "&#N;" with N from 128 to 255 at the text's start, and its length.
std::optional<std::pair<unsigned char, std::size_t>> ByteReferenceAt(std::string_view text) {
    if (!text.starts_with("&#")) {
        return std::nullopt;
    }
    unsigned value = 0;
    std::size_t at = 2;
    // Three digits hold every byte; a longer number is no byte's reference.
    while (at < text.size() && at < 5 && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
        ++at;
    }
    if (at == 2 || at >= text.size() || text[at] != ';' || value < 128 || value > 255) {
        return std::nullopt;
    }
    return std::pair{static_cast<unsigned char>(value), at + 1};
}

// Rewrites one run of adjacent byte references; refs holds the text of each.
void AppendCodePointRefs(std::string& out, std::string_view bytes,
                         const std::vector<std::string_view>& refs) {
    for (std::size_t at = 0; at < bytes.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8SequenceAt(bytes, at, codePoint);
        if (length == 0) {
            out += refs[at];
            ++at;
            continue;
        }
        out += "&#";
        out += std::to_string(codePoint);
        out += ';';
        at += length;
    }
}

// The length of the CDATA block or comment at the text's start (to the text's end when it is
// not closed); 0 when none starts there.
std::size_t KeptBlockLength(std::string_view text) {
    for (const auto& [open, close] :
         {std::pair{CDataOpen, CDataClose}, std::pair{CommentOpen, CommentClose}}) {
        if (!text.starts_with(open)) {
            continue;
        }
        const std::size_t end = text.find(close, open.size());
        return end == std::string_view::npos ? text.size() : end + close.size();
    }
    return 0;
}

} // namespace

std::string XmlRefsPerCodePoint(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    std::size_t at = 0;
    while (at < xml.size()) {
        if (const std::size_t kept = KeptBlockLength(xml.substr(at)); kept > 0) {
            out += xml.substr(at, kept);
            at += kept;
            continue;
        }
        std::string bytes;
        std::vector<std::string_view> refs;
        std::size_t runEnd = at;
        while (const auto ref = ByteReferenceAt(xml.substr(runEnd))) {
            bytes.push_back(static_cast<char>(ref->first));
            refs.push_back(xml.substr(runEnd, ref->second));
            runEnd += ref->second;
        }
        if (bytes.empty()) {
            out += xml[at];
            ++at;
            continue;
        }
        AppendCodePointRefs(out, bytes, refs);
        at = runEnd;
    }
    return out;
}

std::string EncodeXmlName(std::string_view name) {
    std::string r;
    AppendEncodedXmlName(r, name);
    return r;
}

void AppendEncodedXmlName(std::string& out, std::string_view name) {
    if (NeedsNamePrefix(name)) {
        out += NamePrefix;
    }
    out += name;
}

std::size_t EncodedXmlNameSize(std::string_view name) noexcept {
    return (NeedsNamePrefix(name) ? NamePrefix.size() : 0) + name.size();
}

std::string DecodeXmlName(std::string_view name) {
    if (name.starts_with('/') && name.substr(1).starts_with(NamePrefix)) {
        return "/" + std::string(name.substr(1 + NamePrefix.size()));
    }
    return std::string(DecodedXmlNameView(name));
}

std::string_view DecodedXmlNameView(std::string_view name) noexcept {
    return name.starts_with(NamePrefix) ? name.substr(NamePrefix.size()) : name;
}

bool IsEncodedXmlName(std::string_view encoded, std::string_view name) noexcept {
    if (NeedsNamePrefix(name)) {
        return encoded.size() == NamePrefix.size() + name.size() &&
               encoded.starts_with(NamePrefix) && encoded.substr(NamePrefix.size()) == name;
    }
    return encoded == name;
}

} // namespace ds
