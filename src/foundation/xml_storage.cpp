#include "foundation/xml_storage.h"

#include "foundation/ascii.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view NoName = "_noname_";
// A line list travels in a CDATA block, which cannot hold its own end marker.
constexpr std::string_view CDataEnd = "]]>";
constexpr std::string_view CDataEndMarker = "<%{$(xml_cdata_end}%$$)>";
// Lines end with a carriage return inside the output; GetLines splits them.
constexpr char LineEndChar = '\r';

bool IsClosingOrNone(std::string_view tag) noexcept {
    return tag.empty() || tag.front() == '/';
}

// The tag is "/" and the encoded name.
bool IsClosingTagOf(std::string_view tag, std::string_view name) noexcept {
    return tag.starts_with('/') && IsEncodedXmlName(tag.substr(1), name);
}

// A number as the general conversion reads it. Most stored numbers are plain decimals of up to
// 18 digits, which cannot overflow: those are read here, everything else there.
std::optional<std::int64_t> NumberValue(std::string_view value) {
    const bool negative = value.starts_with('-');
    const std::string_view digits = value.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 18) {
        return TryStrToInt64(value);
    }
    std::int64_t number = 0;
    for (const char c : digits) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned('0');
        if (digit > 9) {
            return TryStrToInt64(value);
        }
        number = number * 10 + static_cast<std::int64_t>(digit);
    }
    return negative ? -number : number;
}

// The typed forms of a value read; def where it does not hold one.
std::int64_t Int64Value(std::string_view value, std::int64_t def) {
    return NumberValue(value).value_or(def);
}

// The low 32 bits of the stored number.
std::int32_t IntegerValue(std::string_view value, std::int32_t def) {
    const auto number = NumberValue(value);
    if (!number) {
        return def;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*number & 0xFFFFFFFF));
}

// This storage also writes "Y"; any other text than a true one reads false.
bool BoolValue(std::string_view value) {
    return SameText(value, "Y") || TryStrToBool(value).value_or(false);
}

TExtended FloatValue(std::string_view value, TExtended def) {
    return TryStrToFloat(value).value_or(def);
}

// Whether DecodeXmlName(tag) is want, without making it: the prefix goes also after the "/" of
// a closing tag.
bool IsDecodedName(std::string_view tag, std::string_view want) noexcept {
    if (tag.starts_with('/')) {
        return want.starts_with('/') && DecodedXmlNameView(tag.substr(1)) == want.substr(1);
    }
    return DecodedXmlNameView(tag) == want;
}

// Searches the next elements for the wanted one: empty elements of other names are passed,
// an element with content is searched inside and ends the search there.
// The names are compared as views of the text: a search passes many elements.
bool SearchElement(TXmlCursor& p, std::string_view want, int depth) {
    if (depth > MaxXmlDepth) {
        throw std::runtime_error("XML nesting too deep");
    }
    for (;;) {
        const std::string_view tag = ReadXmlTagNameView(p);
        if (IsClosingOrNone(tag)) {
            return false;
        }
        if (IsEncodedXmlName(tag, want)) {
            return true;
        }
        if (!ReadXmlTagEnd(p)) {
            return SearchElement(p, want, depth + 1);
        }
    }
}

} // namespace

TXML_Storage::TXML_Storage(std::uint8_t mode) : TAbstractStorage(mode) {
    if (mode == 1) {
        m_capacity = 1024;
        m_output.reserve(m_capacity);
    }
}

TXML_Storage::~TXML_Storage() = default;

void TXML_Storage::SetText(std::string_view text) noexcept {
    m_text = text;
    m_readPosition = 0;
}

void TXML_Storage::CheckWritable() const {
    if (Mode() != 1) {
        throw std::runtime_error("XML:cannot write");
    }
}

// The capacity doubles until the text and a terminating zero fit; it stops at 1 GiB.
void TXML_Storage::Reserve(std::size_t extra) {
    CheckWritable();
    const std::size_t needed = m_output.size() + extra;
    if (needed >= m_capacity) {
        std::size_t capacity = m_capacity;
        while (needed >= capacity) {
            if ((capacity & (std::size_t(1) << 30)) != 0) {
                throw std::runtime_error("XML:Out of mem");
            }
            capacity *= 2;
        }
        m_capacity = capacity;
        m_output.reserve(m_capacity);
    }
}

void TXML_Storage::Append(std::string_view piece) {
    Reserve(piece.size());
    m_output += piece;
}

// Indent, "<" or "</", the encoded name, then tail: one record, room made for it at once.
void TXML_Storage::AppendTag(std::string_view open, std::string_view name, std::string_view value,
                             std::string_view tail) {
    Reserve(m_indent.size() + open.size() + EncodedXmlNameSize(name) + value.size() + tail.size());
    m_output += m_indent;
    m_output += open;
    AppendEncodedXmlName(m_output, name);
    m_output += value;
    m_output += tail;
}

void TXML_Storage::WriteElement(std::string_view name, const std::vector<std::string>* attrNames,
                                const std::vector<std::string>* attrValues, bool empty) {
    Append(m_indent + MakeXmlTag(name, attrNames, attrValues, false, empty) + LineEndChar);
    if (!empty && m_prettyOutput) {
        m_indent += "  ";
    }
}

TLines& TXML_Storage::GetLines() {
    m_lines = SplitXmlLines(m_output);
    return m_lines;
}

std::int32_t TXML_Storage::GetPosition() const {
    return static_cast<std::int32_t>(m_readPosition);
}

void TXML_Storage::SetPosition(std::int32_t position) {
    m_readPosition = position < 0 ? 0 : std::min<std::size_t>(std::size_t(position), m_text.size());
}

void TXML_Storage::WriteComment(std::string_view text) {
    if (text.find("-->") != std::string_view::npos) {
        Append("<!--" + ReplaceAllText("-->", "- ->", text) + "-->");
        return;
    }
    Reserve(text.size() + 7);
    m_output += "<!--";
    m_output += text;
    m_output += "-->";
}

void TXML_Storage::BeginSection(std::string_view name, bool blankLineBefore) {
    CheckWritable();
    if (blankLineBefore) {
        Append(std::string(1, LineEndChar));
    }
    AppendTag("<", name, {}, ">\r");
    if (m_prettyOutput) {
        m_indent += "  ";
    }
}

void TXML_Storage::EndSection(std::string_view, std::string_view name, bool blankLineBefore) {
    CheckWritable();
    if (blankLineBefore) {
        Append(std::string(1, LineEndChar));
    }
    if (m_prettyOutput) {
        m_indent.erase(0, 2);
    }
    AppendTag("</", name, {}, ">\r");
}

void TXML_Storage::WriteString(std::string_view name, std::string_view value) {
    CheckWritable();
    const std::string_view tag = name.empty() ? NoName : name;
    constexpr std::string_view Open = " v=\"";
    constexpr std::string_view Close = "\"/>\r";
    const TXmlCharRefsSize escaped = MeasureXmlCharRefs(value);
    Reserve(m_indent.size() + 1 + EncodedXmlNameSize(tag) + Open.size() + escaped.size +
            Close.size());
    m_output += m_indent;
    m_output += '<';
    AppendEncodedXmlName(m_output, tag);
    m_output += Open;
    AppendXmlCharRefs(m_output, value, escaped);
    m_output += Close;
}

void TXML_Storage::WriteText(std::string_view name, std::string_view value) {
    WriteString(name, value);
}

// The element name is encoded like every other name, so that a list under a name that does
// not start with a letter reads back.
void TXML_Storage::WriteLines(std::string_view name, const TLines& lines) {
    CheckWritable();
    if (lines.empty()) {
        AppendTag("<", name, {}, "/>\r");
        return;
    }
    constexpr std::string_view Open = "<![CDATA[";
    constexpr std::string_view Close = "]]></";
    // The size of the whole record first, so that the lines are copied once.
    // Indent, "<" name ">", the block's markers, name ">" and the line break.
    std::size_t size =
        m_indent.size() + 2 * (EncodedXmlNameSize(name) + 2) + Open.size() + Close.size();
    for (const std::string& line : lines) {
        const bool marked = line.find(CDataEnd) != std::string::npos;
        size += (marked ? ReplaceAllText(CDataEnd, CDataEndMarker, line).size() : line.size()) + 2;
    }
    Reserve(size);
    m_output += m_indent;
    m_output += '<';
    AppendEncodedXmlName(m_output, name);
    m_output += '>';
    m_output += Open;
    for (const std::string& line : lines) {
        if (line.find(CDataEnd) == std::string::npos) {
            m_output += line;
        } else {
            m_output += ReplaceAllText(CDataEnd, CDataEndMarker, line);
        }
        m_output += "\r\n";
    }
    m_output += Close;
    AppendEncodedXmlName(m_output, name);
    m_output += ">\r";
}

void TXML_Storage::WriteBlankLine() {
    Append(std::string(1, LineEndChar));
}

bool TXML_Storage::FindXmlElement(std::string_view name, TXmlCursor& p) {
    TXmlCursor q{m_text, m_readPosition};
    try {
        if (!SearchElement(q, name, 0)) {
            return false;
        }
    } catch (const std::runtime_error&) {
        // A broken element on the way means the value is not there to read.
        return false;
    }
    p = q;
    return true;
}

bool TXML_Storage::ReadXmlValue(std::string_view name, std::string_view& value) {
    const std::string_view want = name.empty() ? NoName : name;
    TXmlCursor p{m_text, m_readPosition};
    try {
        // Most values stand where the reading is, in the form this class writes.
        if (ReadXmlPlainValue(p, want, m_value, value)) {
            m_readPosition = p.pos;
            return true;
        }
    } catch (const std::runtime_error&) {
        return false;
    }
    if (!FindXmlElement(want, p)) {
        return false;
    }
    try {
        if (!ReadXmlTagEndValue(p, m_value)) {
            return false;
        }
    } catch (const std::runtime_error&) {
        return false;
    }
    value = m_value;
    m_readPosition = p.pos;
    return true;
}

bool TXML_Storage::ReadXmlValueIfAt(std::string_view name, std::string_view& value) {
    const std::string_view want = name.empty() ? NoName : name;
    TXmlCursor q{m_text, m_readPosition};
    try {
        // A value in this class's form under a name that decodes as itself is name's.
        if (DecodedXmlNameView(want).size() == want.size() &&
            ReadXmlPlainValue(q, want, m_value, value)) {
            m_readPosition = q.pos;
            return true;
        }
        const std::string_view tag = ReadXmlTagNameView(q);
        if (!IsDecodedName(tag, want)) {
            return false;
        }
        if (!IsEncodedXmlName(tag, want)) {
            // A name that only decodes alike: the search decides, as for any value.
            return ReadXmlValue(name, value);
        }
        if (!ReadXmlTagEndValue(q, m_value)) {
            return false;
        }
    } catch (const std::runtime_error&) {
        return false;
    }
    value = m_value;
    m_readPosition = q.pos;
    return true;
}

std::string TXML_Storage::ReadString(std::string_view name, std::string_view def) {
    return std::string(ReadStringView(name, def));
}

std::string_view TXML_Storage::ReadStringView(std::string_view name, std::string_view def) {
    std::string_view value;
    return ReadXmlValue(name, value) ? value : def;
}

std::string TXML_Storage::ReadStringIfAt(std::string_view name, std::string_view def) {
    std::string_view value;
    if (!ReadXmlValueIfAt(name, value)) {
        return std::string(def);
    }
    return std::string(value);
}

std::string TXML_Storage::ReadText(std::string_view name, std::string_view def) {
    return ReadString(name, def);
}

std::string TXML_Storage::ReadTextIfAt(std::string_view name, std::string_view def) {
    return ReadStringIfAt(name, def);
}

std::int64_t TXML_Storage::ReadInt64(std::string_view name, std::int64_t def) {
    std::string_view value;
    return ReadXmlValue(name, value) ? Int64Value(value, def) : def;
}

std::int64_t TXML_Storage::ReadInt64IfAt(std::string_view name, std::int64_t def) {
    std::string_view value;
    return ReadXmlValueIfAt(name, value) ? Int64Value(value, def) : def;
}

std::int32_t TXML_Storage::ReadInteger(std::string_view name, std::int32_t def) {
    std::string_view value;
    return ReadXmlValue(name, value) ? IntegerValue(value, def) : def;
}

std::int32_t TXML_Storage::ReadIntegerIfAt(std::string_view name, std::int32_t def) {
    std::string_view value;
    return ReadXmlValueIfAt(name, value) ? IntegerValue(value, def) : def;
}

bool TXML_Storage::ReadBool(std::string_view name, bool def) {
    std::string_view value;
    return ReadXmlValue(name, value) ? BoolValue(value) : def;
}

bool TXML_Storage::ReadBoolIfAt(std::string_view name, bool def) {
    std::string_view value;
    return ReadXmlValueIfAt(name, value) ? BoolValue(value) : def;
}

TExtended TXML_Storage::ReadFloat(std::string_view name, TExtended def) {
    std::string_view value;
    return ReadXmlValue(name, value) ? FloatValue(value, def) : def;
}

TExtended TXML_Storage::ReadFloatIfAt(std::string_view name, TExtended def) {
    std::string_view value;
    return ReadXmlValueIfAt(name, value) ? FloatValue(value, def) : def;
}

void TXML_Storage::ReadLines(std::string_view name, TLines& lines) {
    bool filled = false;
    TXmlCursor p;
    try {
        if (FindXmlElement(name, p)) {
            if (ReadXmlTagEnd(p)) {
                m_readPosition = p.pos;
            } else {
                if (const auto block = ReadCDataText(p)) {
                    SplitXmlLines(*block, lines);
                    filled = true;
                    for (std::string& line : lines) {
                        if (line.find(CDataEndMarker) != std::string::npos) {
                            line = ReplaceAllText(CDataEndMarker, CDataEnd, line);
                        }
                    }
                    m_readPosition = p.pos;
                }
                if (IsClosingTagOf(ReadXmlTagNameView(p), name)) {
                    ReadXmlTagEnd(p);
                    m_readPosition = p.pos;
                }
            }
        }
    } catch (const std::runtime_error&) {
        // The position stays after the block, or where the search started without one.
    }
    if (!filled) {
        lines.clear();
    }
}

bool TXML_Storage::IsValueAt(std::string_view name) {
    TXmlCursor q{m_text, m_readPosition};
    try {
        return IsDecodedName(ReadXmlTagNameView(q), name.empty() ? NoName : name);
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool TXML_Storage::IsSectionAt() {
    TXmlCursor q{m_text, m_readPosition};
    try {
        const std::string_view tag = ReadXmlTagNameView(q);
        return !IsClosingOrNone(tag) && !ReadXmlTagEnd(q);
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::string TXML_Storage::ReadSectionName() {
    TXmlCursor q{m_text, m_readPosition};
    try {
        for (;;) {
            const std::string_view tag = ReadXmlTagNameView(q);
            if (IsClosingOrNone(tag)) {
                return {};
            }
            if (!ReadXmlTagEnd(q)) {
                m_readPosition = q.pos;
                return std::string(DecodedXmlNameView(tag));
            }
        }
    } catch (const std::runtime_error&) {
        return {};
    }
}

bool TXML_Storage::FindSection(std::string_view name) {
    TXmlCursor q{m_text, m_readPosition};
    try {
        for (;;) {
            const std::string_view tag = ReadXmlTagNameView(q);
            if (IsClosingOrNone(tag)) {
                return false;
            }
            if (ReadXmlTagEnd(q)) {
                continue;
            }
            if (DecodedXmlNameView(tag) != name) {
                return false;
            }
            m_readPosition = q.pos;
            return true;
        }
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool TXML_Storage::SeekSectionEnd(std::string_view name, bool skipElements) {
    TXmlCursor q{m_text, m_readPosition};
    try {
        if (ReadXmlClosingTag(q, name)) {
            m_readPosition = q.pos;
            return true;
        }
        for (;;) {
            const std::string_view tag = ReadXmlTagNameView(q);
            if (IsClosingTagOf(tag, name)) {
                ReadXmlTagEnd(q);
                m_readPosition = q.pos;
                return true;
            }
            if (IsClosingOrNone(tag)) {
                return false;
            }
            if (!ReadXmlTagEnd(q)) {
                if (!skipElements) {
                    return false;
                }
                SkipXmlElement(q, tag, true);
            }
        }
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool TXML_Storage::FindSectionEnd(std::string_view, std::string_view name) {
    return SeekSectionEnd(name, false);
}

bool TXML_Storage::SkipToSectionEnd(std::string_view, std::string_view name) {
    return SeekSectionEnd(name, true);
}

} // namespace ds
