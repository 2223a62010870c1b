#pragma once
// One control register of the Peripheral Inspector as a row of its inspector list: the
// register's after-reset, access and usage masks and its current value as bit strings (most
// significant bit first), shown in a chosen radix, with one child row per bit field whose value
// and after-reset text derive from the register's. The list the row is added to owns it.

#include "items/grup_items.h"
#include "items/items_radix.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TIntgEnumItem;

// A bit field row names its bits in its Symbol after the last "_", one character a bit: "0".."9"
// for bits 0..9, "A".."Z" for 10..35, and, so that registers up to 64 bits wide keep their
// fields apart, "a".."z" for 36..61, "@" for 62 and "$" for 63. nullopt past bit 63.
[[nodiscard]] std::optional<char> BitDigit(int bit);
// The bit of such a character; -1 for any other character.
[[nodiscard]] int BitOfDigit(char digit);
// The characters after the last "_" of a Symbol.
[[nodiscard]] std::string_view BitDigitsOf(std::string_view symbol);

class TRegsGrupBitsItem final : public TGrupItem {
public:
    explicit TRegsGrupBitsItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    int action_RO(IInspectorBox* box, int code, int x, int y) override;
    void init() override;

    // Applies the initialization masks (bits written 1, bits written 0); "R" bits keep their
    // after-reset character.
    void setValue(std::uint64_t ones, std::uint64_t zeros);
    void resetValue();
    // The value's character of bit n and whether it differs from the previous value's. Throws
    // "Bit Number out of range" for n not below Width. A value shorter than Width reads "?".
    [[nodiscard]] std::pair<char, bool> getBitValue(int n) const;
    // The third column's texts of the row and its fields.
    void updateResetValueExtraText();
    void SetValueText(std::string_view text);
    void UpdateColours();
    void AcceptAsPrevious();
    void SetEnabledRadix(TIntgBases bases);
    void SetValueRadix(TIntgBase radix);
    void SetRegAfterResetMask(std::string_view mask);

    [[nodiscard]] TIntgBase ValueRadix() const { return m_valueRadix; }
    [[nodiscard]] TIntgBases EnabledRadix() const { return m_enabledRadix; }
    [[nodiscard]] std::int64_t RegAddress() const { return m_regAddress; }
    void SetRegAddress(std::int64_t address) { m_regAddress = address; }
    [[nodiscard]] const std::string& RegAfterResetMask() const { return m_afterReset; }
    [[nodiscard]] const std::string& RegRegisterMask() const { return m_access; }
    void SetRegRegisterMask(std::string_view mask) { m_access = mask; }
    [[nodiscard]] const std::string& RegUsageMask() const { return m_usage; }
    void SetRegUsageMask(std::string_view mask) { m_usage = mask; }
    [[nodiscard]] int Width() const { return m_width; }
    void SetWidth(int width) { m_width = static_cast<std::uint8_t>(width); }
    [[nodiscard]] const std::string& Value() const { return m_value; }
    [[nodiscard]] const std::string& Previous() const { return m_previous; }
    void SetPrevious(std::string_view text) { m_previous = text; }
    [[nodiscard]] bool IsChanged() const { return m_value != m_previous; }
    // The bit field rows (children of the integer-with-names class), first to last.
    [[nodiscard]] std::vector<TIntgEnumItem*> FieldRows() const;

private:
    void ShowRadixImage();

    TIntgBase m_valueRadix = TIntgBase::radix16;
    TIntgBases m_enabledRadix;
    std::int64_t m_regAddress = -1;
    std::string m_afterReset;
    std::string m_access;
    std::string m_usage;
    std::uint8_t m_width = 8;
    std::string m_value;
    std::string m_previous;
};

// The text of a value of the width (at most 64 bits) in the radix, as integer rows show it.
[[nodiscard]] std::string RegisterRadixText(TIntgBase radix, std::uint64_t value, int width);

// The user colour of changed values as a row's background.
[[nodiscard]] std::uint32_t ChangedValueBackground();

} // namespace ds
