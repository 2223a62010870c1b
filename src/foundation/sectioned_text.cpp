/*
 * Reads and writes text made of "[section]" headers, "NAME=value" fields and ";" comment lines,
 * held as a list of lines. Field readers share a cursor that the caller owns: a search moves it
 * forward to the field, a successful read moves it past the value, and a field that is not found
 * leaves it where it was. Field searches stop at a line starting with "[", so a caller first
 * enters a section and then reads its fields in stored order. Field writers append lines through
 * WriteStrField, which hands values with line breaks to WriteTextField for escaping.
 */
#include "foundation/sectioned_text.h"

#include "foundation/ascii.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace ds {

namespace {

constexpr std::string_view Int32RangeError = "Range check error";
// Stored files are cut at this line length; readers restore a line break at each cut.
constexpr std::size_t TextLineLimit = 8190;

int LineCount(TLinesView lines) {
    assert(lines.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
           "a text holds at most 2^31-1 lines");
    return static_cast<int>(lines.size());
}

bool IsCommentLine(std::string_view line) {
    return !line.empty() && line[0] == ';';
}

bool StartsWithBracket(std::string_view line) {
    return !line.empty() && line[0] == '[';
}

// minSize 2 accepts the empty header "[]", 3 asks for at least one character of name. It must not
// be 0, since front and back need a character.
bool IsBracketed(std::string_view line, std::size_t minSize) {
    return line.size() >= minSize && line.front() == '[' && line.back() == ']';
}

// SkipCommentLines without the throw: false when the end of the text was reached.
bool SkipToContent(TLinesView lines, int& cursor, bool skipEmpty) {
    assert(cursor >= 0 && "the line cursor is never negative");
    const int count = LineCount(lines);
    while (cursor < count) {
        const std::string_view line = lines[static_cast<std::size_t>(cursor)];
        if (!IsCommentLine(line) && !(skipEmpty && line.empty())) {
            return true;
        }
        ++cursor;
    }
    return false;
}

// "Count" matches "Count=5" but not "Counter=5", because the character right after the name must
// be "=". The size test keeps that index inside the line.
bool LineHasField(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line.substr(0, name.size()) == name &&
           line[name.size()] == '=';
}

// The value text of the field the cursor stands on, after FindField succeeded.
std::string_view ValueAt(TLinesView lines, int cursor, std::string_view name) {
    const std::string_view line = lines[static_cast<std::size_t>(cursor)];
    return name.empty() ? std::string_view(line) : ExtractFieldValue(name, line);
}

// Frame of the single-line readers: find the field, convert its value; on success the cursor
// moves past the line, on a failed conversion it stays on the field line.
template <typename T, typename Convert>
T ReadConverted(TLinesView lines, int& cursor, std::string_view name, T def, Convert convert) {
    if (!FindField(lines, cursor, name)) {
        return def;
    }
    const std::optional<T> value = convert(ValueAt(lines, cursor, name));
    if (!value) {
        return def;
    }
    ++cursor;
    return *value;
}

std::int32_t CheckedInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw std::runtime_error(std::string(Int32RangeError));
    }
    return static_cast<std::int32_t>(value);
}

// A bare line of a multi-line value, already escaped, made safe for readers that pass over the
// value without reading it: a leading "[" would end their search as a section header, and a
// "NAME=" would be found as a field. "\[" and "\=" read back as "[" and "=", so the value
// itself is unchanged.
std::string ProtectedBareLine(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 2);
    if (StartsWithBracket(line)) {
        out += '\\';
    }
    // Only the first "=" gets the backslash, which is also the one IsBareContinuationLine looks
    // at: "[x=1=2" becomes "\[x\=1=2".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        out += line;
        return out;
    }
    out += line.substr(0, eq);
    out += "\\=";
    out += line.substr(eq + 1);
    return out;
}

std::string ListIndexError(std::size_t index) {
    return "List index out of bounds (" + std::to_string(index) + ")";
}

} // namespace

// A final line feed opens no further line, so "a\n" is one line and "a\n\n" is two, the second
// empty. Empty input gives no lines. A CR is dropped only before an LF; a final "a\r" keeps it.
TLines SplitLines(std::string_view bytes) {
    TLines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        if (end > start && bytes[end - 1] == '\r' && end < bytes.size()) {
            --end;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = next;
    }
    return lines;
}

std::optional<TBoundBreach> FindBoundBreach(std::string_view bytes, const TTextFileBounds& bounds) {
    if (bytes.size() > bounds.maxBytes) {
        return TBoundBreach{0, "the text is larger than " + std::to_string(bounds.maxBytes) +
                                   " bytes"};
    }
    std::size_t lines = 0;
    for (std::size_t start = 0; start < bytes.size(); ++lines) {
        const std::size_t feed = bytes.find('\n', start);
        const std::size_t end = feed == std::string_view::npos ? bytes.size() : feed;
        const int line =
            static_cast<int>(std::min<std::size_t>(lines + 1, std::numeric_limits<int>::max()));
        if (lines == bounds.maxLines) {
            return TBoundBreach{line, "the text has more than " + std::to_string(bounds.maxLines) +
                                          " lines"};
        }
        // As SplitLines: a CR is no byte of the line only before its LF.
        const bool crlf = feed != std::string_view::npos && end > start && bytes[end - 1] == '\r';
        const std::size_t length = end - start - (crlf ? 1 : 0);
        if (length > bounds.maxLineLength) {
            return TBoundBreach{line, "the line is longer than " +
                                          std::to_string(bounds.maxLineLength) + " bytes"};
        }
        start = end + 1;
    }
    return std::nullopt;
}

namespace {

// The high bit of every byte of word that is a line feed, exactly (no borrow between bytes).
std::uint64_t LineFeedBits(const char* at) noexcept {
    constexpr std::uint64_t Low7 = 0x7f7f7f7f7f7f7f7full;
    constexpr std::uint64_t Feeds = 0x0a0a0a0a0a0a0a0aull;
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    const std::uint64_t x = word ^ Feeds;
    // The XOR turned each line feed byte into 0. Adding 0x7f sets the high bit of a byte with any
    // low bit set; the sum is at most 0x7f + 0x7f = 0xfe, so nothing carries into the next byte.
    // The OR with x covers bytes whose own high bit is set. After the inversion 0x80 is left only
    // where the byte was 0: 0x0a gives 0x80, while 0x0b and 0x8a give 0.
    return ~(((x & Low7) + Low7) | x | Low7);
}

} // namespace

// m_starts gets the start of each line and a closing entry equal to the text size, so n lines give
// n + 1 entries. "a\nb" gives 0, 2, 3 and "a\nb\n" gives 0, 2, 4; an empty text gives the single
// 0.
TLineIndex::TLineIndex(std::string_view bytes) : m_bytes(bytes) {
    // Offsets are stored in 32 bits, so a larger text is refused before the narrowing casts below.
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error("Text too large");
    }
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    // Eight bytes at a time where the byte order allows: a word without a line feed costs one
    // test. The line feeds are counted first, so that the index is allocated once.
    constexpr bool Words = std::endian::native == std::endian::little;
    // In big-endian order wordEnd is 0 and the byte loops do all the work, because the lowest set
    // bit would not belong to the first byte there.
    const std::size_t wordEnd = Words ? size / 8 * 8 : 0;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < wordEnd; i += 8) {
        breaks += static_cast<std::size_t>(std::popcount(LineFeedBits(data + i)));
    }
    breaks += static_cast<std::size_t>(std::count(data + wordEnd, data + size, '\n'));
    const bool open = size > 0 && bytes.back() != '\n';
    m_starts.reserve(breaks + (open ? 1 : 0) + 1);
    m_starts.push_back(0);
    for (std::size_t i = 0; i < wordEnd; i += 8) {
        // Clearing the lowest set bit steps from one line feed to the next in text order. With i =
        // 8 and a line feed in the third byte, the bit is number 23, so the next line starts at 8
        // + 23 / 8 + 1 = 11.
        for (std::uint64_t hits = LineFeedBits(data + i); hits != 0; hits &= hits - 1) {
            m_starts.push_back(
                static_cast<std::uint32_t>(i + std::size_t(std::countr_zero(hits)) / 8 + 1));
        }
    }
    for (std::size_t i = wordEnd; i < size; ++i) {
        if (data[i] == '\n') {
            m_starts.push_back(static_cast<std::uint32_t>(i + 1));
        }
    }
    if (open) {
        m_starts.push_back(static_cast<std::uint32_t>(size));
    }
}

std::string JoinLines(const TLines& lines) {
    std::string bytes;
    AppendJoinedLines(bytes, lines);
    return bytes;
}

void AppendJoinedLines(std::string& bytes, const TLines& lines) {
    std::size_t size = bytes.size();
    for (const std::string& line : lines) {
        size += line.size() + 1;
    }
    // Grown by at least half, so that a text appended a piece at a time is copied a bounded
    // number of times.
    if (size > bytes.capacity()) {
        bytes.reserve(std::max(size, bytes.capacity() + bytes.capacity() / 2));
    }
    for (const std::string& line : lines) {
        bytes += line;
        bytes += '\n';
    }
}

void SkipCommentLines(TLinesView lines, int& cursor, bool skipEmpty) {
    if (!SkipToContent(lines, cursor, skipEmpty)) {
        throw std::runtime_error("Line too big");
    }
}

void WriteCommentLine(TLines& lines, std::string_view text) {
    if (text.empty()) {
        lines.emplace_back();
        return;
    }
    lines.push_back(";" + std::string(text));
}

// Looks only at the next content line, unlike FindField, which searches on through the section.
// cursor is a copy here, so skipping comments does not move the caller's.
bool IsFieldAt(TLinesView lines, int cursor, std::string_view name) {
    if (cursor < 0 || !SkipToContent(lines, cursor, !name.empty())) {
        return false;
    }
    return LineHasField(lines[static_cast<std::size_t>(cursor)], name);
}

namespace {

// FindField that also gives the field's line, so that a reader need not fetch it again.
bool FindFieldLine(TLinesView lines, int& cursor, std::string_view name, std::string_view& found) {
    const int count = LineCount(lines);
    if (cursor < 0 || cursor >= count) {
        return false;
    }
    const bool skipEmpty = !name.empty();
    // The caller's cursor changes only on a match, so after an absent field the next one can still
    // be found. The search goes forward only: once B is read from "A=1", "B=2", A is out of reach.
    for (int at = cursor; at < count; ++at) {
        const std::string_view line = lines[static_cast<std::size_t>(at)];
        if (IsCommentLine(line) || (skipEmpty && line.empty())) {
            continue;
        }
        // Tested before the name, so an unnamed read cannot take a section header as its value
        // either.
        if (StartsWithBracket(line)) {
            return false;
        }
        if (name.empty() || LineHasField(line, name)) {
            cursor = at;
            found = line;
            return true;
        }
    }
    return false;
}

} // namespace

bool FindField(TLinesView lines, int& cursor, std::string_view name) {
    std::string_view line;
    return FindFieldLine(lines, cursor, name, line);
}

bool IsSectionAt(TLinesView lines, int cursor) {
    if (cursor < 0 || !SkipToContent(lines, cursor, true)) {
        return false;
    }
    return IsBracketed(lines[static_cast<std::size_t>(cursor)], 2);
}

// Passes over lines until a header with a name, leaves the cursor on the line after it and returns
// the name without brackets. "[]" is passed over too, so an empty result means the end was
// reached. The view points into lines and holds only as long as they do.
std::string_view NextSectionView(TLinesView lines, int& cursor) {
    const int count = LineCount(lines);
    cursor = std::max(cursor, 0);
    while (cursor < count) {
        const std::string_view line = lines[static_cast<std::size_t>(cursor)];
        ++cursor;
        if (IsBracketed(line, 3)) {
            return line.substr(1, line.size() - 2);
        }
    }
    return {};
}

std::string NextSectionName(TLinesView lines, int& cursor) {
    return std::string(NextSectionView(lines, cursor));
}

// Only the next line that starts with "[" is judged. If it is another section the answer is false
// and the cursor stays; FindSectionUntil is the search that goes past other sections.
bool FindSection(TLinesView lines, int& cursor, std::string_view name) {
    const int count = LineCount(lines);
    for (int at = std::max(cursor, 0); at < count; ++at) {
        const std::string_view line = lines[static_cast<std::size_t>(at)];
        if (!StartsWithBracket(line)) {
            continue;
        }
        const bool found = line.size() == name.size() + 2 && line.back() == ']' &&
                           line.substr(1, name.size()) == name;
        if (found) {
            cursor = at + 1;
        }
        return found;
    }
    return false;
}

bool FindSectionUntil(TLinesView lines, int& cursor, std::string_view name,
                      std::uint32_t maxSections, std::string_view stopName) {
    const int start = cursor;
    std::uint32_t read = 0;
    std::string found;
    // At least one header is read, even with maxSections 0. An empty name means the end of the
    // text.
    do {
        found = NextSectionName(lines, cursor);
        ++read;
    } while (!found.empty() && found != name && found != stopName && read < maxSections);
    if (found == name) {
        return true;
    }
    cursor = start;
    return false;
}

void WriteSection(TLines& lines, std::string_view name, bool blankLineBefore) {
    if (name.empty()) {
        return;
    }
    // IsBareContinuationLine takes a blank line directly before a header as this separator, not as
    // part of a value.
    if (blankLineBefore) {
        lines.emplace_back();
    }
    lines.push_back("[" + std::string(name) + "]");
}

std::string ReadStrField(TLinesView lines, int& cursor, std::string_view name,
                         std::string_view def) {
    // A text value always converts: no default string is built unless it is returned.
    std::string_view line;
    if (!FindFieldLine(lines, cursor, name, line)) {
        return std::string(def);
    }
    // The line is checked: the value follows name and "=".
    std::string value(name.empty() ? line : line.substr(name.size() + 1));
    ++cursor;
    return value;
}

// Reads only when the field is the next content line, so a later field of that name in the same
// section is not taken in its place.
std::string ReadStrFieldIfAt(TLinesView lines, int& cursor, std::string_view name,
                             std::string_view def) {
    if (!IsFieldAt(lines, cursor, name)) {
        return std::string(def);
    }
    return ReadStrField(lines, cursor, name, def);
}

// Whether line index is a line that only a multi-line value written by WriteTextField can hold.
// An empty line is one (the value ended in a line break) unless a section, or the end, follows:
// that is the blank line written before a section.
static bool IsBareContinuationLine(TLinesView lines, std::size_t index) {
    if (index >= lines.size()) {
        return false;
    }
    const std::string_view line = lines[index];
    if (line.empty()) {
        return index + 1 < lines.size() && !StartsWithBracket(lines[index + 1]);
    }
    if (StartsWithBracket(line) || line.front() == ';' || SameText(line, "_end_")) {
        return false;
    }
    const std::size_t eq = line.find('=');
    // An unescaped "=" marks a field; ProtectedBareLine writes "\=" in a bare line, which is how
    // the two are told apart.
    return eq == std::string_view::npos || (eq > 0 && line[eq - 1] == '\\');
}

std::string ReadStrFieldWithBreaks(TLinesView lines, int& cursor, std::string_view name,
                                   std::string_view def) {
    // The probe leaves the cursor alone while the form of the value is decided; the chosen reader
    // then searches again from the same place.
    int probe = cursor;
    if (!FindField(lines, probe, name)) {
        return std::string(def);
    }
    const std::string_view value = ValueAt(lines, probe, name);
    const auto next = static_cast<std::size_t>(probe) + 1;
    // A closing backslash alone does not prove an escaped value: "Dir=C:\out\" followed by
    // "Name=x" is read raw and keeps its backslashes, while a bare line after it means a
    // multi-line value to be unescaped.
    if (!value.empty() && value.back() == '\\' && IsBareContinuationLine(lines, next)) {
        return ReadTextField(lines, cursor, name, def);
    }
    return ReadStrField(lines, cursor, name, def);
}

void WriteStrField(TLines& lines, std::string_view name, std::string_view value) {
    // A raw line break would start a line of its own in the file, which could read as a section
    // header or a field and cost the reader everything after it.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        // WriteTextField calls back with pieces that hold no CR or LF, so the recursion ends
        // there.
        WriteTextField(lines, name, value);
        return;
    }
    if (name.empty()) {
        lines.emplace_back(value);
        return;
    }
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line += name;
    line += '=';
    line += value;
    lines.push_back(std::move(line));
}

// Undoes WriteTextField: a backslash gives the character after it, and one at the end of a line
// gives CR LF and continues on the next line. "T=a\" and "b" read as a, CR LF, b. The cursor ends
// after the last line used.
std::string ReadTextField(TLinesView lines, int& cursor, std::string_view name,
                          std::string_view def) {
    if (!FindField(lines, cursor, name)) {
        return std::string(def);
    }
    const int count = LineCount(lines);
    std::string value;
    std::string_view piece = ValueAt(lines, cursor, name);
    while (true) {
        ++cursor;
        bool continues = false;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != '\\') {
                value += piece[i];
            } else if (i + 1 < piece.size()) {
                // Taking the pair in one step keeps an escaped backslash at the end of the line,
                // "\\", from reading as a continuation.
                value += piece[++i];
            } else {
                value += "\r\n";
                continues = true;
            }
        }
        if (!continues || cursor >= count) {
            return value;
        }
        // Taken as it stands, without skipping comments, since a line of the value may begin with
        // ";".
        piece = lines[static_cast<std::size_t>(cursor)];
    }
}

std::string ReadTextFieldIfAt(TLinesView lines, int& cursor, std::string_view name,
                              std::string_view def) {
    if (!IsFieldAt(lines, cursor, name)) {
        return std::string(def);
    }
    return ReadTextField(lines, cursor, name, def);
}

// Cuts value into lines, each but the last ending in a backslash. "a\r\nb" under the name T
// becomes "T=a\" and "b".
void WriteTextField(TLines& lines, std::string_view name, std::string_view value) {
    if (value.empty()) {
        WriteStrField(lines, name, {});
        return;
    }
    bool first = true;
    std::string buffer;
    buffer.reserve(TextLineLimit + 3);
    const auto flush = [&]() {
        // The first piece stands behind "NAME=" and needs no protection; later pieces, and those
        // of an unnamed value, stand bare and could be taken for a header or a field.
        if (first && !name.empty()) {
            WriteStrField(lines, name, buffer);
        } else {
            lines.push_back(ProtectedBareLine(buffer));
        }
        first = false;
        buffer.clear();
    };
    char previous = '\0';
    for (const char c : value) {
        // A zero character ends the value; the rest is not written.
        if (c == '\0') {
            break;
        }
        // CR LF, a lone CR and a lone LF each end a line; the reader gives CR LF back.
        if (c == '\r' || (c == '\n' && previous != '\r')) {
            buffer += '\\';
            flush();
        } else if (c == '\\') {
            buffer += "\\\\";
        } else if (c != '\n') {
            buffer += c;
        }
        // Lets the LF of a CR LF pair be dropped, since the CR has already ended the line.
        previous = c;
        // An escape pair is added whole before this test, so a cut never falls between its two
        // characters. The name is not counted in the length.
        if (buffer.size() >= TextLineLimit) {
            buffer += '\\';
            flush();
        }
    }
    // Runs even with an empty buffer: for "a\r\n" it writes the empty line that closes the
    // continuation. Without it the reader would take the next field as part of this value.
    flush();
}

std::int64_t ReadInt64Field(TLinesView lines, int& cursor, std::string_view name,
                            std::int64_t def) {
    return ReadConverted<std::int64_t>(lines, cursor, name, def, TryStrToInt64);
}

// Keeps the low 32 bits, so what WriteCardinalField wrote comes back with the same bits:
// 4294967295 reads as -1. ReadIntFieldIfAt throws for such a value.
std::int32_t ReadIntField(TLinesView lines, int& cursor, std::string_view name, std::int32_t def) {
    const std::int64_t value = ReadInt64Field(lines, cursor, name, def);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

std::int32_t ReadIntFieldIfAt(TLinesView lines, int& cursor, std::string_view name,
                              std::int32_t def) {
    if (!IsFieldAt(lines, cursor, name)) {
        return def;
    }
    return CheckedInt32(ReadInt64Field(lines, cursor, name, def));
}

void WriteInt64Field(TLines& lines, std::string_view name, std::int64_t value) {
    WriteStrField(lines, name, std::to_string(value));
}

void WriteCardinalField(TLines& lines, std::string_view name, std::uint32_t value) {
    WriteStrField(lines, name, std::to_string(value));
}

std::optional<bool> BoolFieldText(std::string_view text) {
    if (SameText(text, "YES") || text == "1") {
        return true;
    }
    if (SameText(text, "NO") || text == "0") {
        return false;
    }
    return std::nullopt;
}

bool ReadBoolField(TLinesView lines, int& cursor, std::string_view name, bool def) {
    if (!FindField(lines, cursor, name)) {
        return def;
    }
    const std::string_view value = ValueAt(lines, cursor, name);
    const std::optional<bool> read = BoolFieldText(name.empty() ? value : TrimText(value));
    if (!read) {
        // def is for a missing field only; text that is no flag gives false and leaves the cursor
        // on that line.
        return false;
    }
    ++cursor;
    return *read;
}

bool ReadBoolFieldIfAt(TLinesView lines, int& cursor, std::string_view name, bool def) {
    if (!IsFieldAt(lines, cursor, name)) {
        return def;
    }
    return ReadBoolField(lines, cursor, name, def);
}

void WriteBoolField(TLines& lines, std::string_view name, bool value) {
    WriteStrField(lines, name, value ? "Yes" : "No");
}

TExtended ReadFloatField(TLinesView lines, int& cursor, std::string_view name, TExtended def) {
    return ReadConverted<TExtended>(lines, cursor, name, def, TryStrToFloat);
}

void WriteFloatField(TLines& lines, std::string_view name, TExtended value) {
    WriteStrField(lines, name, FloatToFieldText(value));
}

void ReadLinesField(TLinesView lines, int& cursor, std::string_view name, TLines& target) {
    target.clear();
    // A missing or unreadable count gives 0 and so an empty target; a negative one reads nothing
    // either.
    std::int32_t count = CheckedInt32(ReadInt64Field(lines, cursor, name, 0));
    // The count is an upper limit: with 3 stored and only two line fields following, the loop ends
    // at the first other field, which stays for the next reader.
    while (count > 0 && IsFieldAt(lines, cursor, LineFieldName)) {
        target.push_back(ReadStrField(lines, cursor, LineFieldName, {}));
        --count;
    }
}

void ReadLinesFieldIfAt(TLinesView lines, int& cursor, std::string_view name, TLines& target,
                        bool clearIfAbsent) {
    if (!IsFieldAt(lines, cursor, name)) {
        if (clearIfAbsent) {
            target.clear();
        }
        return;
    }
    ReadLinesField(lines, cursor, name, target);
}

void WriteLinesField(TLines& lines, std::string_view name, const TLines& source) {
    WriteInt64Field(lines, name, static_cast<std::int64_t>(source.size()));
    for (const std::string& line : source) {
        WriteStrField(lines, LineFieldName, line);
    }
}

namespace {

// The parts of a stored rectangle: separated by "|", blanks separating as well.
std::vector<std::string_view> RectParts(std::string_view inner) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = inner.find('|', start);
        const std::string_view field = inner.substr(
            start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        // A blank field still takes a place, so "10||300|200" gives "10", "", "300", "200" and the
        // width does not slide into the top.
        if (TrimText(field).empty()) {
            parts.push_back({});
        }
        std::size_t i = 0;
        while (i < field.size()) {
            const std::size_t wordStart = field.find_first_not_of(' ', i);
            if (wordStart == std::string_view::npos) {
                break;
            }
            const std::size_t wordEnd = std::min(field.find(' ', wordStart), field.size());
            parts.push_back(field.substr(wordStart, wordEnd - wordStart));
            i = wordEnd;
        }
        if (bar == std::string_view::npos) {
            return parts;
        }
        start = bar + 1;
    }
}

std::int64_t RectPart(const std::vector<std::string_view>& parts, std::size_t index) {
    // Too few parts end here: "10|20|300" fails on index 3.
    if (index >= parts.size()) {
        throw std::runtime_error(ListIndexError(index));
    }
    return StrToInt32(parts[index]);
}

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

// Clamps a stored rectangle so that a window saved on a larger or another screen comes back
// where it can be seen and grabbed. 64-bit sums: a stored width near the 32-bit limit must not
// wrap.
static TRect ClampStoredRect(std::int64_t left, std::int64_t top, std::int64_t width,
                             std::int64_t height, TScreenSize screen) {
    // Left and top are settled first, because right and bottom are measured from them.
    const std::int64_t w = screen.width;
    const std::int64_t h = screen.height;
    // On a screen 1920 wide, left below -1888 becomes 0 and above 1824 becomes 1856; values
    // between stay, so a window may hang partly over either side.
    if (left < 32 - w) {
        left = 0;
    } else if (left > w - 96) {
        left = w - 64;
    }
    // Top may not be negative at all; on a screen 1080 high, a top above 1048 becomes 1016.
    if (top < 0) {
        top = 0;
    } else if (top > h - 32) {
        top = h - 64;
    }
    std::int64_t right = left + width;
    // A negative width becomes 256, and one over twice the screen width becomes the screen width.
    if (right < left) {
        right = left + 256;
    } else if (right - left > 2 * w) {
        right = left + w;
    }
    // The window lies wholly left of the screen and moves by one screen width. With 1920, left
    // -100 and width 50 give 1820 to 1870.
    if (right < 0) {
        left += w;
        right += w;
    }
    std::int64_t bottom = top + height;
    // A negative height becomes 384, and one above the screen height is cut to it.
    if (bottom < top) {
        bottom = top + 384;
    } else if (bottom - top > h) {
        bottom = top + h;
    }
    return TRect{ClampToInt(left), ClampToInt(top), ClampToInt(right), ClampToInt(bottom)};
}

bool ReadRectField(TLinesView lines, int& cursor, std::string_view name, TRect& rect,
                   TScreenSize screen) {
    const std::string value = ReadStrField(lines, cursor, name, {});
    // Also the way out for a missing field, whose default is empty. rect is untouched, though the
    // cursor has passed a field that was found but too short.
    if (value.size() < 11) {
        return false;
    }
    const auto parts = RectParts(std::string_view(value).substr(1, value.size() - 2));
    // One part after the other, so the first bad part is the one reported.
    const std::int64_t left = RectPart(parts, 0);
    const std::int64_t top = RectPart(parts, 1);
    const std::int64_t width = RectPart(parts, 2);
    const std::int64_t height = RectPart(parts, 3);
    // Assigned after all four parts were read, so an exception leaves rect as it was.
    rect = ClampStoredRect(left, top, width, height, screen);
    return true;
}

// Stores width and height instead of right and bottom, as ReadRectField expects: left 10, top 20,
// right 310, bottom 220 give "[10|20|300|200]". The differences are 64-bit so that far apart edges
// do not overflow.
void WriteRectField(TLines& lines, std::string_view name, const TRect& rect) {
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    WriteStrField(lines, name,
                  "[" + std::to_string(rect.left) + "|" + std::to_string(rect.top) + "|" +
                      std::to_string(width) + "|" + std::to_string(height) + "]");
}

TWindowState ReadWindowStateField(TLinesView lines, int& cursor, std::string_view name) {
    const std::string value = ReadStrField(lines, cursor, name, "normal");
    // The index in WindowStateNames is the enum value, so both must keep the same order. An
    // unknown word gives Normal with the cursor already past it.
    for (std::size_t i = 0; i < WindowStateNames.size(); ++i) {
        if (value == WindowStateNames[i]) {
            return static_cast<TWindowState>(i);
        }
    }
    return TWindowState::Normal;
}

void WriteWindowStateField(TLines& lines, std::string_view name, TWindowState state) {
    WriteStrField(lines, name, WindowStateNames[static_cast<std::size_t>(state)]);
}

// A line without "=" is returned whole as its name, while GetFieldValue gives it an empty value.
// Both split at the first "=", so "a=b=c" is "a" and "b=c".
std::string_view GetFieldName(std::string_view line) {
    return line.substr(0, line.find('='));
}

std::string_view GetFieldValue(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// Empties values in place without removing lines, so line positions still hold, and returns the
// position of the first one cut, counted from 0.
std::optional<int> LeaveOutLongValues(TLines& lines, std::size_t limit) {
    std::optional<int> first;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (line.size() <= limit) {
            continue;
        }
        const std::size_t eq = line.find('=');
        // With limit 10, "Text=abcdefgh" becomes "Text="; a line with no "=" before the limit
        // becomes empty.
        line.resize(eq != std::string::npos && eq < limit ? eq + 1 : 0);
        line.shrink_to_fit();
        if (!first) {
            first = static_cast<int>(i);
        }
    }
    return first;
}

std::string LongValuesLeftOutText(std::size_t limit) {
    return "Values longer than " + std::to_string(limit) + " characters are left out";
}

std::string_view ExtractFieldValue(std::string_view name, std::string_view line) {
    if (!LineHasField(line, name)) {
        throw std::runtime_error("Name of the field is not correct");
    }
    return line.substr(name.size() + 1);
}

void InsertLinesAt(const TLines& source, TLines& target, int index, std::string_view prefix) {
    if (source.empty()) {
        return;
    }
    // index may equal the size, which appends. A negative index is reported as 0.
    if (index < 0 || static_cast<std::size_t>(index) > target.size()) {
        throw std::runtime_error(ListIndexError(static_cast<std::size_t>(std::max(index, 0))));
    }
    // Grow in steps of 1024 lines: the macro processor inserts expanded template text here
    // again and again.
    const std::size_t wanted = 1024 * ((source.size() + target.size()) / 1024 + 2);
    if (target.capacity() < wanted) {
        target.reserve(wanted);
    }
    // Taken after the reserve, which would have invalidated it.
    const auto at = target.begin() + index;
    if (prefix.empty()) {
        target.insert(at, source.begin(), source.end());
        return;
    }
    TLines prefixed;
    prefixed.reserve(source.size());
    for (const std::string& line : source) {
        prefixed.push_back(std::string(prefix) + line);
    }
    target.insert(at, std::make_move_iterator(prefixed.begin()),
                  std::make_move_iterator(prefixed.end()));
}

} // namespace ds
