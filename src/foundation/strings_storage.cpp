/*
 * Implements a storage over sectioned text lines by handing each call to the matching free
 * function of the sectioned text layer. Readers and section searches share one cursor, m_position,
 * so fields are read in the order they were written; writers append to the end of the same list
 * and leave the cursor alone. The list is either owned, through SetLines, or the caller's own,
 * through AttachLines, and both start reading at the first line.
 */
#include "foundation/strings_storage.h"

#include <utility>

namespace ds {

TStringsStorage::TStringsStorage(std::uint8_t mode) : TAbstractStorage(mode) {}

TStringsStorage::~TStringsStorage() = default;

void TStringsStorage::SetLines(TLines&& lines) {
    m_own = std::move(lines);
    m_lines = &m_own;
    m_position = 0;
}

// Later writes go straight into the caller's list, which must therefore outlive its use here;
// lines owned before are dropped.
void TStringsStorage::AttachLines(TLines& lines) noexcept {
    m_own.clear();
    m_lines = &lines;
    m_position = 0;
}

void TStringsStorage::WriteComment(std::string_view text) {
    WriteCommentLine(*m_lines, text);
}

bool TStringsStorage::IsValueAt(std::string_view name) {
    // The cursor is passed by value, so testing for a field does not move it.
    return IsFieldAt(*m_lines, m_position, name);
}

bool TStringsStorage::IsSectionAt() {
    // The qualifier is needed because the member of the same name hides the free function inside
    // the class.
    return ds::IsSectionAt(*m_lines, m_position);
}

std::string TStringsStorage::ReadSectionName() {
    return NextSectionName(*m_lines, m_position);
}

bool TStringsStorage::FindSection(std::string_view name) {
    return ds::FindSection(*m_lines, m_position, name);
}

// Succeeds only when the parent's header is the very next one; SkipToSectionEnd is the form that
// passes over other sections in between. Without a parent there is no closing header to look for.
bool TStringsStorage::FindSectionEnd(std::string_view parentName, std::string_view) {
    if (parentName.empty()) {
        return true;
    }
    return ds::FindSection(*m_lines, m_position, parentName);
}

void TStringsStorage::BeginSection(std::string_view name, bool blankLineBefore) {
    WriteSection(*m_lines, name, blankLineBefore);
}

// A nested section is closed by writing its parent's header again, so "B" inside "A" gives [A],
// [B], [A] and the fields after it belong to "A" once more.
void TStringsStorage::EndSection(std::string_view parentName, std::string_view,
                                 bool blankLineBefore) {
    if (!parentName.empty()) {
        WriteSection(*m_lines, parentName, blankLineBefore);
    }
}

bool TStringsStorage::SkipToSectionEnd(std::string_view parentName, std::string_view) {
    if (parentName.empty()) {
        return true;
    }
    // Kept so that a failed search, which runs to the end of the text, leaves the cursor where it
    // was.
    const std::int32_t start = m_position;
    for (;;) {
        const std::string name = NextSectionName(*m_lines, m_position);
        // An empty name means that no header is left; every other round moves past one header, so
        // the loop ends.
        if (name.empty()) {
            m_position = start;
            return false;
        }
        if (name == parentName) {
            return true;
        }
    }
}

std::string TStringsStorage::ReadString(std::string_view name, std::string_view def) {
    // Pairs with WriteString, whose values containing line breaks are written over several lines
    // and would not come back whole through the plain string reader.
    return ReadStrFieldWithBreaks(*m_lines, m_position, name, def);
}

std::string TStringsStorage::ReadText(std::string_view name, std::string_view def) {
    return ReadTextField(*m_lines, m_position, name, def);
}

void TStringsStorage::WriteString(std::string_view name, std::string_view value) {
    WriteStrField(*m_lines, name, value);
}

void TStringsStorage::WriteText(std::string_view name, std::string_view value) {
    WriteTextField(*m_lines, name, value);
}

std::int64_t TStringsStorage::ReadInt64(std::string_view name, std::int64_t def) {
    return ReadInt64Field(*m_lines, m_position, name, def);
}

std::int32_t TStringsStorage::ReadInteger(std::string_view name, std::int32_t def) {
    // A stored value beyond 32 bits wraps instead of throwing: 4294967297 reads as 1.
    return ReadIntField(*m_lines, m_position, name, def);
}

void TStringsStorage::WriteInt64(std::string_view name, std::int64_t value) {
    WriteInt64Field(*m_lines, name, value);
}

void TStringsStorage::WriteCardinal(std::string_view name, std::uint32_t value) {
    WriteCardinalField(*m_lines, name, value);
}

bool TStringsStorage::ReadBool(std::string_view name, bool def) {
    return ReadBoolField(*m_lines, m_position, name, def);
}

void TStringsStorage::WriteBool(std::string_view name, bool value) {
    WriteBoolField(*m_lines, name, value);
}

void TStringsStorage::ReadLines(std::string_view name, TLines& lines) {
    ReadLinesField(*m_lines, m_position, name, lines);
}

void TStringsStorage::WriteLines(std::string_view name, const TLines& lines) {
    WriteLinesField(*m_lines, name, lines);
}

TExtended TStringsStorage::ReadFloat(std::string_view name, TExtended def) {
    return ReadFloatField(*m_lines, m_position, name, def);
}

void TStringsStorage::WriteFloat(std::string_view name, TExtended value) {
    WriteFloatField(*m_lines, name, value);
}

void TStringsStorage::WriteBlankLine() {
    m_lines->emplace_back();
}

} // namespace ds
