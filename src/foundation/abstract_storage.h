#pragma once
// The settings storage interface: one piece of saving code writes its state either as
// sectioned text (TStringsStorage) or as XML (TXML_Storage). Sections nest; values are read in
// written order from a forward read position, absent ones giving the caller's default. The
// typed operations here sit on the string operations, so a new form supplies only those.

#include "foundation/extended.h"
#include "foundation/font_desc.h"
#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class TAbstractStorage {
public:
    // Mode 1 is for writing; only the XML form tells the modes apart.
    explicit TAbstractStorage(std::uint8_t mode) noexcept : m_mode(mode) {}
    virtual ~TAbstractStorage();
    TAbstractStorage(const TAbstractStorage&) = delete;
    TAbstractStorage& operator=(const TAbstractStorage&) = delete;

    std::uint8_t Mode() const noexcept { return m_mode; }

    // The text written so far, as lines. The text form hands out its own list, which callers
    // that know the form may append to directly.
    virtual TLines& GetLines() = 0;
    virtual std::int32_t GetPosition() const = 0;
    virtual void SetPosition(std::int32_t position) = 0;

    virtual void WriteComment(std::string_view text) = 0;
    virtual bool IsValueAt(std::string_view name) = 0;
    virtual bool IsSectionAt() = 0;
    // The name of the next section, the position after its start; empty when there is none.
    virtual std::string ReadSectionName() = 0;
    virtual bool FindSection(std::string_view name) = 0;
    virtual bool FindSectionEnd(std::string_view parentName, std::string_view name) = 0;
    virtual void BeginSection(std::string_view name, bool blankLineBefore) = 0;
    virtual void EndSection(std::string_view parentName, std::string_view name,
                            bool blankLineBefore) = 0;
    virtual bool SkipToSectionEnd(std::string_view parentName, std::string_view name) = 0;

    virtual std::string ReadString(std::string_view name, std::string_view def) = 0;
    virtual std::string ReadStringIfAt(std::string_view name, std::string_view def);
    // A value that may hold line breaks.
    virtual std::string ReadText(std::string_view name, std::string_view def) = 0;
    virtual std::string ReadTextIfAt(std::string_view name, std::string_view def);
    virtual void WriteString(std::string_view name, std::string_view value) = 0;
    virtual void WriteText(std::string_view name, std::string_view value) = 0;

    virtual std::int64_t ReadInt64(std::string_view name, std::int64_t def) = 0;
    // Keeps the low 32 bits of the stored number.
    virtual std::int32_t ReadInteger(std::string_view name, std::int32_t def) = 0;
    virtual std::int64_t ReadInt64IfAt(std::string_view name, std::int64_t def);
    virtual std::int32_t ReadIntegerIfAt(std::string_view name, std::int32_t def);
    virtual void WriteInt64(std::string_view name, std::int64_t value);
    virtual void WriteCardinal(std::string_view name, std::uint32_t value);

    virtual bool ReadBool(std::string_view name, bool def) = 0;
    virtual bool ReadBoolIfAt(std::string_view name, bool def);
    // "Y" or "N"; the text form writes "Yes" or "No".
    virtual void WriteBool(std::string_view name, bool value);

    // Fills lines (cleared first); absent gives an empty list.
    virtual void ReadLines(std::string_view name, TLines& lines) = 0;
    virtual void ReadLinesIfAt(std::string_view name, TLines& lines, bool clearIfAbsent);
    virtual void WriteLines(std::string_view name, const TLines& lines) = 0;

    virtual TExtended ReadFloat(std::string_view name, TExtended def) = 0;
    virtual TExtended ReadFloatIfAt(std::string_view name, TExtended def);
    virtual void WriteFloat(std::string_view name, TExtended value);

    // Stored "[left|top|width|height]" and clamped to the screen when read. False, rect
    // unchanged, for an absent or too short value; throws "'X' is not a valid integer value"
    // or a list index error when a long enough value does not hold four integers.
    virtual bool ReadRect(std::string_view name, TRect& rect, TScreenSize screen);
    virtual void WriteRect(std::string_view name, const TRect& rect);
    // Stored "[name|size|colour|pitch|style]", the name quoted when it holds a blank. False,
    // font unchanged, for a value shorter than 11 characters; throws as ReadRect.
    virtual bool ReadFont(std::string_view name, TFontDesc& font);
    virtual void WriteFont(std::string_view name, const TFontDesc& font);
    virtual TWindowState ReadWindowState(std::string_view name);
    virtual void WriteWindowState(std::string_view name, TWindowState state);

    virtual void WriteBlankLine() = 0;

private:
    std::uint8_t m_mode;
};

} // namespace ds
