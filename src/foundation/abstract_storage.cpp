/*
 * Turns typed settings into one string each for WriteString and parses them back from ReadString,
 * so a storage form need only supply the string operations and the plain readers. The IfAt readers
 * ask IsValueAt first and call the plain reader only when it agrees; otherwise the caller's
 * default comes back with no read made. Rectangles and fonts use a bracketed form with parts split
 * by "|", which the local helpers build and take apart. Nothing here keeps state of its own
 * between calls.
 */
#include "foundation/abstract_storage.h"

#include "foundation/number_conv.h"

#include <stdexcept>

namespace ds {

namespace {

// The float form of a value: the field form without the blank in front of a positive number
// in scientific form.
std::string ValueFloatText(TExtended x) {
    std::string text = FloatToFieldText(x);
    if (!text.empty() && text.front() == ' ') {
        text.erase(0, 1);
    }
    return text;
}

// The parts of a stored font: separated by "|", a part in double quotes taken whole.
std::vector<std::string> FontParts(std::string_view inner) {
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    for (const char c : inner) {
        // The quote only switches the mode and is itself dropped, so "A|B"|8 gives the two parts
        // A|B and 8.
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '|' && !quoted) {
            parts.push_back(std::move(part));
            // A moved-from string has no specified content, so it is cleared before the next part
            // is gathered.
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no separator after it; empty input therefore still gives one empty part.
    parts.push_back(std::move(part));
    return parts;
}

// Turns a missing part into an exception, since the vector's own indexing is unchecked.
const std::string& FontPart(const std::vector<std::string>& parts, std::size_t index) {
    if (index >= parts.size()) {
        throw std::runtime_error("List index out of bounds (" + std::to_string(index) + ")");
    }
    return parts[index];
}

std::string_view TrimStorageBlanks(std::string_view s) {
    // Control characters and tabs count as blanks too. The unsigned cast keeps bytes from 0x80 up,
    // as in UTF-8 names, from comparing as negative and being trimmed.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

TAbstractStorage::~TAbstractStorage() = default;

std::string TAbstractStorage::ReadStringIfAt(std::string_view name, std::string_view def) {
    return IsValueAt(name) ? ReadString(name, def) : std::string(def);
}

std::string TAbstractStorage::ReadTextIfAt(std::string_view name, std::string_view def) {
    return IsValueAt(name) ? ReadText(name, def) : std::string(def);
}

std::int64_t TAbstractStorage::ReadInt64IfAt(std::string_view name, std::int64_t def) {
    return IsValueAt(name) ? ReadInt64(name, def) : def;
}

std::int32_t TAbstractStorage::ReadIntegerIfAt(std::string_view name, std::int32_t def) {
    return IsValueAt(name) ? ReadInteger(name, def) : def;
}

void TAbstractStorage::WriteInt64(std::string_view name, std::int64_t value) {
    WriteString(name, std::to_string(value));
}

void TAbstractStorage::WriteCardinal(std::string_view name, std::uint32_t value) {
    WriteString(name, std::to_string(value));
}

bool TAbstractStorage::ReadBoolIfAt(std::string_view name, bool def) {
    return IsValueAt(name) ? ReadBool(name, def) : def;
}

void TAbstractStorage::WriteBool(std::string_view name, bool value) {
    WriteString(name, value ? "Y" : "N");
}

// With clearIfAbsent false, an absent value leaves the caller's lines as they were.
void TAbstractStorage::ReadLinesIfAt(std::string_view name, TLines& lines, bool clearIfAbsent) {
    if (IsValueAt(name)) {
        ReadLines(name, lines);
    } else if (clearIfAbsent) {
        lines.clear();
    }
}

TExtended TAbstractStorage::ReadFloatIfAt(std::string_view name, TExtended def) {
    return IsValueAt(name) ? ReadFloat(name, def) : def;
}

void TAbstractStorage::WriteFloat(std::string_view name, TExtended value) {
    WriteString(name, ValueFloatText(value));
}

bool TAbstractStorage::ReadRect(std::string_view name, TRect& rect, TScreenSize screen) {
    const std::string value = ReadString(name, {});
    // The clamping rule is the sectioned text's; a one-line text carries the value to it.
    const TLines field{"R=" + value};
    int cursor = 0;
    return ReadRectField(field, cursor, "R", rect, screen);
}

void TAbstractStorage::WriteRect(std::string_view name, const TRect& rect) {
    // Width and height are stored, not right and bottom: left 10, top 20, right 110, bottom 70
    // gives [10|20|100|50].
    WriteString(name, "[" + std::to_string(rect.left) + "|" + std::to_string(rect.top) + "|" +
                          std::to_string(rect.right - rect.left) + "|" +
                          std::to_string(rect.bottom - rect.top) + "]");
}

bool TAbstractStorage::ReadFont(std::string_view name, TFontDesc& font) {
    const std::string value = ReadString(name, {});
    // Eleven is the shortest full form with a one-letter name, as in [A|8|0|0|0]. The test also
    // keeps the size - 2 below from wrapping.
    if (value.size() < 11) {
        return false;
    }
    const auto parts = FontParts(std::string_view(value).substr(1, value.size() - 2));
    // Parsing goes into a local so that a part that throws midway leaves the caller's font
    // untouched.
    TFontDesc read;
    read.name = FontPart(parts, 0);
    read.size = StrToInt32(FontPart(parts, 1));
    read.color = StrToInt32(FontPart(parts, 2));
    const std::int32_t pitch = StrToInt32(FontPart(parts, 3));
    // A number outside 0 to 2 becomes Default instead of an enum value that has no name.
    read.pitch = pitch >= 0 && pitch <= 2 ? static_cast<TFontPitch>(pitch) : TFontPitch::Default;
    // Only the low four bits are kept, so a stored 19 reads as 3.
    read.style = static_cast<std::uint8_t>(StrToInt32(FontPart(parts, 4)) & 0x0F);
    font = std::move(read);
    return true;
}

void TAbstractStorage::WriteFont(std::string_view name, const TFontDesc& font) {
    std::string value = "[";
    // A blank in the name brings both the quotes and the trimming, so a name with a trailing blank
    // is stored quoted but without that blank.
    if (font.name.find(' ') != std::string::npos) {
        value += '"';
        value += TrimStorageBlanks(font.name);
        value += '"';
    } else {
        value += font.name;
    }
    value += "|" + std::to_string(font.size) + "|" + std::to_string(font.color) + "|" +
             std::to_string(static_cast<int>(font.pitch)) + "|" +
             std::to_string(static_cast<int>(font.style)) + "]";
    WriteString(name, value);
}

TWindowState TAbstractStorage::ReadWindowState(std::string_view name) {
    const std::string value = ReadString(name, "normal");
    // The position in WindowStateNames is the numeric value of the state, here and in
    // WriteWindowState, so the names must stay in the order of TWindowState. The match is
    // case-sensitive, and an unknown name gives Normal.
    for (std::size_t i = 0; i < WindowStateNames.size(); ++i) {
        if (WindowStateNames[i] == value) {
            return static_cast<TWindowState>(i);
        }
    }
    return TWindowState::Normal;
}

void TAbstractStorage::WriteWindowState(std::string_view name, TWindowState state) {
    WriteString(name, WindowStateNames[static_cast<std::size_t>(state)]);
}

} // namespace ds
