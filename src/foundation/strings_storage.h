#pragma once
// The sectioned-text form of the settings storage. Sectioned text has no nesting, so a nested
// section is an ordinary header and ending it writes the enclosing section's header again,
// under which the enclosing section's later values follow.

#include "foundation/abstract_storage.h"

namespace ds {

class TStringsStorage final : public TAbstractStorage {
public:
    // Starts with an empty text of its own, position 0.
    explicit TStringsStorage(std::uint8_t mode);
    ~TStringsStorage() override;

    // Takes over the lines of a loaded file; position 0.
    void SetLines(TLines&& lines);
    // Works on the caller's lines, which must outlive the storage; position 0.
    void AttachLines(TLines& lines) noexcept;

    TLines& GetLines() override { return *m_lines; }
    std::int32_t GetPosition() const override { return m_position; }
    // A negative position counts as 0.
    void SetPosition(std::int32_t position) override { m_position = position < 0 ? 0 : position; }

    void WriteComment(std::string_view text) override;
    bool IsValueAt(std::string_view name) override;
    bool IsSectionAt() override;
    std::string ReadSectionName() override;
    bool FindSection(std::string_view name) override;
    // Finds the re-opened header of the enclosing section; true at once for an empty
    // parentName, whose EndSection wrote nothing.
    bool FindSectionEnd(std::string_view parentName, std::string_view name) override;
    void BeginSection(std::string_view name, bool blankLineBefore) override;
    void EndSection(std::string_view parentName, std::string_view name,
                    bool blankLineBefore) override;
    bool SkipToSectionEnd(std::string_view parentName, std::string_view name) override;

    std::string ReadString(std::string_view name, std::string_view def) override;
    std::string ReadText(std::string_view name, std::string_view def) override;
    void WriteString(std::string_view name, std::string_view value) override;
    void WriteText(std::string_view name, std::string_view value) override;
    std::int64_t ReadInt64(std::string_view name, std::int64_t def) override;
    std::int32_t ReadInteger(std::string_view name, std::int32_t def) override;
    void WriteInt64(std::string_view name, std::int64_t value) override;
    void WriteCardinal(std::string_view name, std::uint32_t value) override;
    bool ReadBool(std::string_view name, bool def) override;
    void WriteBool(std::string_view name, bool value) override; // "Yes" or "No"
    void ReadLines(std::string_view name, TLines& lines) override;
    void WriteLines(std::string_view name, const TLines& lines) override;
    TExtended ReadFloat(std::string_view name, TExtended def) override;
    void WriteFloat(std::string_view name, TExtended value) override;
    void WriteBlankLine() override;

private:
    TLines m_own;
    TLines* m_lines = &m_own;
    std::int32_t m_position = 0;
};

} // namespace ds
