#pragma once
// The XML form of the settings storage: the project settings export, the export of a project
// object and the block diagram writer write through it. A section is an element, a value an
// empty element with the attribute v, a line list an element holding a CDATA block. Created
// for one save (mode 1) or one read.

#include "foundation/abstract_storage.h"
#include "foundation/xml_reader.h"

#include <string>
#include <vector>

namespace ds {

class TXML_Storage final : public TAbstractStorage {
public:
    // Mode 1 prepares writing into a buffer of 1024 bytes; any other mode reading only, and
    // writing then throws "XML:cannot write".
    explicit TXML_Storage(std::uint8_t mode);
    ~TXML_Storage() override;

    // The XML text to read, which must outlive the reading; position 0.
    void SetText(std::string_view text) noexcept;
    // When set, the content of every open element is indented by two more blanks.
    void SetPrettyOutput(bool pretty) noexcept { m_prettyOutput = pretty; }
    // Bytes the output buffer holds room for; it doubles as the text grows.
    std::size_t Capacity() const noexcept { return m_capacity; }
    // The output written so far.
    const std::string& Output() const noexcept { return m_output; }

    // Indent + MakeXmlTag + line break; the name is not encoded. A non-empty element indents
    // what follows when PrettyOutput is set.
    void WriteElement(std::string_view name, const std::vector<std::string>* attrNames,
                      const std::vector<std::string>* attrValues, bool empty);

    TLines& GetLines() override;
    std::int32_t GetPosition() const override;
    void SetPosition(std::int32_t position) override;

    void WriteComment(std::string_view text) override;
    bool IsValueAt(std::string_view name) override;
    bool IsSectionAt() override;
    std::string ReadSectionName() override;
    bool FindSection(std::string_view name) override;
    bool FindSectionEnd(std::string_view parentName, std::string_view name) override;
    void BeginSection(std::string_view name, bool blankLineBefore) override;
    void EndSection(std::string_view parentName, std::string_view name,
                    bool blankLineBefore) override;
    bool SkipToSectionEnd(std::string_view parentName, std::string_view name) override;

    std::string ReadString(std::string_view name, std::string_view def) override;
    // ReadString for a caller that only compares or converts the value: a view of the text, or
    // of the decoded value when it held references, that holds until the next read.
    std::string_view ReadStringView(std::string_view name, std::string_view def);
    std::string ReadText(std::string_view name, std::string_view def) override;
    void WriteString(std::string_view name, std::string_view value) override;
    void WriteText(std::string_view name, std::string_view value) override;
    std::int64_t ReadInt64(std::string_view name, std::int64_t def) override;
    std::int32_t ReadInteger(std::string_view name, std::int32_t def) override;
    bool ReadBool(std::string_view name, bool def) override;
    void ReadLines(std::string_view name, TLines& lines) override;
    void WriteLines(std::string_view name, const TLines& lines) override;
    TExtended ReadFloat(std::string_view name, TExtended def) override;
    // The "if at" reads read the tag at the position once, for the test and the value.
    std::string ReadStringIfAt(std::string_view name, std::string_view def) override;
    std::string ReadTextIfAt(std::string_view name, std::string_view def) override;
    std::int64_t ReadInt64IfAt(std::string_view name, std::int64_t def) override;
    std::int32_t ReadIntegerIfAt(std::string_view name, std::int32_t def) override;
    bool ReadBoolIfAt(std::string_view name, bool def) override;
    TExtended ReadFloatIfAt(std::string_view name, TExtended def) override;
    void WriteBlankLine() override;

private:
    // Moves past the closing tag of name when it comes before any other closing tag; an element
    // in between stops the search, or is skipped whole when skipElements.
    bool SeekSectionEnd(std::string_view name, bool skipElements);
    // Makes room for extra more bytes of output.
    void Reserve(std::size_t extra);
    void Append(std::string_view piece);
    void AppendTag(std::string_view open, std::string_view name, std::string_view value,
                   std::string_view tail);
    void CheckWritable() const;
    // Moves the cursor just after the name of the wanted element; false (cursor unmoved) when
    // it is not there.
    bool FindXmlElement(std::string_view name, TXmlCursor& p);
    // The value is a view of the text, or of m_value when it had to be decoded; it holds until
    // the next read.
    bool ReadXmlValue(std::string_view name, std::string_view& value);
    // IsValueAt, then ReadXmlValue: true when both hold.
    bool ReadXmlValueIfAt(std::string_view name, std::string_view& value);

    std::string_view m_text;
    std::size_t m_readPosition = 0;
    std::string m_output;
    std::size_t m_capacity = 0;
    TLines m_lines;
    // The decoded form of the last value read that held references, reused value after value.
    std::string m_value;
    std::string m_indent;
    bool m_prettyOutput = false;
};

} // namespace ds
