#pragma once
// The sectioned text of nearly every data file: section headers "[Name]", ";" comments and fields
// "Name=Value", read in written order through a caller-owned line cursor by typed readers that
// fall back to the caller's default, and written by appending writers.
//
// Reading is forward-only: a reader searches from the cursor but never past the next line that
// starts with "[", and a section is found only when it is the next one. Absent optional fields
// cost nothing: the reader returns the default and leaves the cursor where it was. Names of
// sections and fields compare case-sensitively.

#include "foundation/extended.h"
#include "foundation/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The lines of a text in memory, numbered from 0. Loading and saving belong to the data-file
// layer; SplitLines and JoinLines give the byte form.
using TLines = std::vector<std::string>;

enum class TWindowState { Normal = 0, Minimized = 1, Maximized = 2 };
// How a window state is written in files and settings, by its number.
inline constexpr std::array<std::string_view, 3> WindowStateNames = {"NORMAL", "MINIMAL",
                                                                     "MAXIMAL"};

constexpr std::string_view EndSectionName = "_end_";
constexpr std::string_view LineFieldName = "Line";

// Lines of a file's bytes: split at LF, a CR before the LF dropped; a final line without LF
// counts, a final LF does not start another line.
[[nodiscard]] TLines SplitLines(std::string_view bytes);

// What a reader takes of a text that it holds whole: its bytes, its lines and the bytes of one
// line (its line break excluded).
struct TTextFileBounds {
    std::uint64_t maxBytes = 0;
    std::size_t maxLines = 0;
    std::size_t maxLineLength = 0;
};
// Where a text passes its bounds: the 1-based line (0 for the size) and what it passes.
struct TBoundBreach {
    int line = 0;
    std::string reason;
};
// The first bound the bytes pass, read before any of them is copied; nothing within the bounds.
[[nodiscard]] std::optional<TBoundBreach> FindBoundBreach(std::string_view bytes,
                                                          const TTextFileBounds& bounds);
// Every line followed by LF.
[[nodiscard]] std::string JoinLines(const TLines& lines);
// JoinLines(lines) appended to bytes.
void AppendJoinedLines(std::string& bytes, const TLines& lines);

// The lines of a file's bytes as SplitLines gives them, without a string per line: only where
// each line starts is kept, so reading a large text costs little more memory than its bytes.
// The bytes must outlive the index; texts of 4 GiB or more are refused with "Text too large".
class TLineIndex {
public:
    explicit TLineIndex(std::string_view bytes);
    [[nodiscard]] std::size_t size() const noexcept { return m_starts.size() - 1; }
    [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
        const std::uint32_t start = m_starts[i];
        std::uint32_t end = m_starts[i + 1];
        if (end > start && m_bytes[end - 1] == '\n') {
            --end;
            if (end > start && m_bytes[end - 1] == '\r') {
                --end;
            }
        }
        return m_bytes.substr(start, end - start);
    }

private:
    std::string_view m_bytes;
    // Start of every line, then the end of the bytes.
    std::vector<std::uint32_t> m_starts;
};

// What the readers read: a list of lines or an index over a text's bytes, which must outlive
// the view and not change while it is read. A braced list of lines lives as long as the call it
// is passed to.
class TLinesView {
public:
    TLinesView(const TLines& lines) noexcept : m_source(lines.data()), m_count(lines.size()) {}
    TLinesView(std::initializer_list<std::string> lines) noexcept
        : m_source(lines.begin()), m_count(lines.size()) {}
    TLinesView(const TLineIndex& index) noexcept : m_source(&index), m_count(IndexMark) {}
    [[nodiscard]] std::size_t size() const noexcept {
        return m_count != IndexMark ? m_count : Index().size();
    }
    [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
        return m_count != IndexMark ? std::string_view(static_cast<const std::string*>(m_source)[i])
                                    : Index()[i];
    }

private:
    // Two words, so that the view travels in registers.
    static constexpr std::size_t IndexMark = ~std::size_t(0);
    const TLineIndex& Index() const noexcept { return *static_cast<const TLineIndex*>(m_source); }

    const void* m_source;
    std::size_t m_count;
};

// Moves the cursor past ";" comment lines and, when skipEmpty, past empty lines. Throws
// "Line too big" when that reaches the end of the text.
void SkipCommentLines(TLinesView lines, int& cursor, bool skipEmpty);
// Appends ";" + text, or an empty line for an empty text.
void WriteCommentLine(TLines& lines, std::string_view text);

// After comment lines (and empty lines for a non-empty name): the line is longer than name and
// starts with name + "=". Never throws.
[[nodiscard]] bool IsFieldAt(TLinesView lines, int cursor, std::string_view name);
// Searches from the cursor up to the next line starting with "["; when found the cursor stands on
// the field line, else it is unchanged. An empty name finds the next line as a bare value.
[[nodiscard]] bool FindField(TLinesView lines, int& cursor, std::string_view name);
// After comment and empty lines: a line of 2 or more characters, "[" first and "]" last.
[[nodiscard]] bool IsSectionAt(TLinesView lines, int cursor);

// Name of the next header line (3 or more characters, "[" first, "]" last) at or after the
// cursor, the cursor after it; an empty name and the cursor at the end when there is none.
[[nodiscard]] std::string NextSectionName(TLinesView lines, int& cursor);
// NextSectionName's name as it stands in the lines: valid while they are.
[[nodiscard]] std::string_view NextSectionView(TLinesView lines, int& cursor);
// True when the first line at or after the cursor that starts with "[" is "[name]"; the cursor
// then stands after it. Otherwise false and the cursor unchanged.
[[nodiscard]] bool FindSection(TLinesView lines, int& cursor, std::string_view name);
// Walks headers until it meets name or stopName, the end, or has read maxSections headers (callers
// pass 128). True with the cursor after "[name]" only when name was met; else the cursor is
// restored.
[[nodiscard]] bool FindSectionUntil(TLinesView lines, int& cursor, std::string_view name,
                                    std::uint32_t maxSections, std::string_view stopName);
// Appends "[name]", after an empty line when asked; an empty name writes nothing.
void WriteSection(TLines& lines, std::string_view name, bool blankLineBefore);

// Every reader returns def when the field is absent before the next section, and leaves the
// cursor where it was. A value that does not convert gives def with the cursor on the field
// line. Otherwise the cursor moves past the field. The ...IfAt forms only take a field that is
// the next line (after comment lines, and empty lines for a non-empty name).
[[nodiscard]] std::string ReadStrField(TLinesView lines, int& cursor, std::string_view name,
                                       std::string_view def);
[[nodiscard]] std::string ReadStrFieldIfAt(TLinesView lines, int& cursor, std::string_view name,
                                           std::string_view def);
// Appends name + "=" + value, or the bare value when name is empty. A value holding CR or LF is
// written as by WriteTextField, never raw, so it cannot break the text apart; read such a value
// back with ReadTextField.
void WriteStrField(TLines& lines, std::string_view name, std::string_view value);
// Reads back whatever WriteStrField wrote, line breaks included. A value line ending in "\" is
// taken as the first of a multi-line value only when the next line is a bare line of that form
// (no section, comment, "_end_", empty line or unescaped "NAME="), so an older single-line value
// such as a folder ending in "\" keeps its backslash.
[[nodiscard]] std::string ReadStrFieldWithBreaks(TLinesView lines, int& cursor,
                                                 std::string_view name, std::string_view def);

// Multi-line value: a line ending in "\" continues on the next line (read back as CR LF), and
// "\x" stands for x. CR LF, a lone CR and a lone LF each end a line. Lines are cut at 8190
// characters. A bare line that begins with "[" is written "\[", and the first "=" of a bare line
// "\=", so that a reader passing over the value never takes a line of it for a section header or
// a field; both read back unchanged. (Older files protect a "[...]" line with a blank, which
// stays in the value read back.)
[[nodiscard]] std::string ReadTextField(TLinesView lines, int& cursor, std::string_view name,
                                        std::string_view def);
[[nodiscard]] std::string ReadTextFieldIfAt(TLinesView lines, int& cursor, std::string_view name,
                                            std::string_view def);
void WriteTextField(TLines& lines, std::string_view name, std::string_view value);

// Integers: leading blanks, an optional sign, decimal digits or hexadecimal after "$" or "0x".
[[nodiscard]] std::int64_t ReadInt64Field(TLinesView lines, int& cursor, std::string_view name,
                                          std::int64_t def);
// Keeps the low 32 bits of the 64-bit value without complaint.
[[nodiscard]] std::int32_t ReadIntField(TLinesView lines, int& cursor, std::string_view name,
                                        std::int32_t def);
// Throws "Range check error" for a value outside the signed 32-bit range.
[[nodiscard]] std::int32_t ReadIntFieldIfAt(TLinesView lines, int& cursor, std::string_view name,
                                            std::int32_t def);
void WriteInt64Field(TLines& lines, std::string_view name, std::int64_t value);
void WriteCardinalField(TLines& lines, std::string_view name, std::uint32_t value);

// "YES"/"NO" in any letter case or exactly "1"/"0", blanks around them ignored (not so for a bare
// value line). Any other text gives false, not def, and leaves the cursor on the field line.
[[nodiscard]] bool ReadBoolField(TLinesView lines, int& cursor, std::string_view name, bool def);
[[nodiscard]] bool ReadBoolFieldIfAt(TLinesView lines, int& cursor, std::string_view name,
                                     bool def);
// Writes "Yes" or "No".
void WriteBoolField(TLines& lines, std::string_view name, bool value);

// "." is the decimal point whatever the user's settings; "3,5" gives def.
[[nodiscard]] TExtended ReadFloatField(TLinesView lines, int& cursor, std::string_view name,
                                       TExtended def);
// Writes FloatToFieldText of the value.
void WriteFloatField(TLines& lines, std::string_view name, TExtended value);

// Clears target, reads the count field and then up to that many "Line" fields that follow it;
// fewer lines end the list early, surplus ones stay unread. Throws "Range check error" for a
// count outside the signed 32-bit range. Nothing is reserved from the count, so a broken file
// cannot make the reader allocate.
void ReadLinesField(TLinesView lines, int& cursor, std::string_view name, TLines& target);
// As ReadLinesField when the count field is the next line; otherwise the target is cleared only
// when clearIfAbsent.
void ReadLinesFieldIfAt(TLinesView lines, int& cursor, std::string_view name, TLines& target,
                        bool clearIfAbsent);
void WriteLinesField(TLines& lines, std::string_view name, const TLines& source);

// Stored as "[left|top|width|height]". Reading clamps the rectangle to the given screen. False,
// rect unchanged, when the field is absent or its value shorter than 11 characters; throws
// "'X' is not a valid integer value" or "List index out of bounds (N)" when a longer value does
// not hold four integers.
[[nodiscard]] bool ReadRectField(TLinesView lines, int& cursor, std::string_view name, TRect& rect,
                                 TScreenSize screen);
void WriteRectField(TLines& lines, std::string_view name, const TRect& rect);
// The screen to read the place of a window with that moves itself onto the screen it opens on
// when it is shown: every place a desktop can have is read as it was kept.
inline constexpr TScreenSize UnclampedScreen{32767, 32767};

// "NORMAL", "MINIMAL" or "MAXIMAL", letter case included; anything else reads as normal.
[[nodiscard]] TWindowState ReadWindowStateField(TLinesView lines, int& cursor,
                                                std::string_view name);
void WriteWindowStateField(TLines& lines, std::string_view name, TWindowState state);

// Text before the first "=", or the whole line.
[[nodiscard]] std::string_view GetFieldName(std::string_view line);
// Text after the first "=", or empty.
[[nodiscard]] std::string_view GetFieldValue(std::string_view line);
// Text after name + "="; throws "Name of the field is not correct" when the line does not carry
// that field.
[[nodiscard]] std::string_view ExtractFieldValue(std::string_view name, std::string_view line);

// The longest value a settings or desktop file holds: a path, a history entry, an expression. A
// longer one is damage, not a setting a user made.
inline constexpr std::size_t MaxSettingsValueLength = 32 * 1024;
// Empties the value of every line longer than the limit (its name and "=" stay, so that a list
// keeps its count and its readers skip the empty entry; a longer name empties the line): such a
// value is not carried into the program and written back. Returns the index of the first line
// changed, nullopt when none was.
[[nodiscard]] std::optional<int> LeaveOutLongValues(TLines& lines,
                                                    std::size_t limit = MaxSettingsValueLength);
// The warning for the first line that LeaveOutLongValues changed.
[[nodiscard]] std::string LongValuesLeftOutText(std::size_t limit = MaxSettingsValueLength);

// Inserts every source line, prefix in front, into target before line index (0..size). Throws
// "List index out of bounds (N)" for an index outside that range.
void InsertLinesAt(const TLines& source, TLines& target, int index, std::string_view prefix);

} // namespace ds
