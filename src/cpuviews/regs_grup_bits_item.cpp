/*
 * Keeps a register's value as text, one character per bit with the most significant first, and
 * shows it in a radix the user can step through. The mask set by SetRegAfterResetMask is the base
 * from which setValue builds a new text, so it has to be there first. New values pass through
 * SetValueText, which decodes the child rows from the bit digits ending their symbols and colours
 * what differs from the previous text. AcceptAsPrevious then makes the current text the new
 * baseline. Radix changes touch only the display, never the stored bits.
 */
#include "cpuviews/regs_grup_bits_item.h"

#include "cpuviews/registers_control.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "items/numeric_items.h"
#include "project/cpu_items.h"

#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// Negative, so the image index tests in action and action_RO fail and the radix can't be stepped.
constexpr std::int16_t NoImage = -65;
constexpr std::int16_t ShownOnReadOnly = 64;

// True for empty text as well; a caller to whom that matters tests for it first.
bool OnlyBinary(std::string_view text) {
    return text.find_first_not_of("01") == std::string_view::npos;
}

// The base-2 digits up to the first other character.
std::uint64_t BinaryPrefix(std::string_view text) {
    // Empty text gives 0, and beyond 64 digits the leading ones are shifted out.
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c != '0' && c != '1') {
            break;
        }
        value = (value << 1) | static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The width is a minimum: 10 in base 16 with width 4 gives "000A", while longer numbers are not
// cut. The loop runs at least once, so zero still gives "0".
std::string DigitsIn(std::uint64_t value, unsigned base, std::size_t width) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), Digits[value % base]);
        value /= base;
    } while (value != 0);
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

} // namespace

// One character stands for each bit 0 to 63: bit 10 is 'A', bit 36 is 'a', bit 63 is '$'.
// BitOfDigit is the inverse and must change along with this table.
std::optional<char> BitDigit(int bit) {
    static constexpr std::string_view Digits =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz@$";
    if (bit < 0 || bit >= static_cast<int>(Digits.size())) {
        return std::nullopt;
    }
    return Digits[static_cast<std::size_t>(bit)];
}

// Gives -1 for a character that names no bit; callers must test for it before indexing.
int BitOfDigit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'Z') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'z') {
        return digit - 'a' + 36;
    }
    if (digit == '@') {
        return 62;
    }
    if (digit == '$') {
        return 63;
    }
    return -1;
}

// "MODE_45" gives "45", and a symbol without an underscore gives an empty view. The result points
// into the symbol's characters, so it must not outlive them.
std::string_view BitDigitsOf(std::string_view symbol) {
    const std::size_t last = symbol.rfind('_');
    return last == std::string_view::npos ? std::string_view() : symbol.substr(last + 1);
}

std::string RegisterRadixText(TIntgBase radix, std::uint64_t value, int width) {
    // The largest value of the width must fit a signed 64-bit number: width 8 gives 255, but at 63
    // the shift would already reach the sign bit.
    if (width < 63) {
        const std::int64_t max = width <= 0 ? 0 : (std::int64_t{1} << width) - 1;
        return IntToRadixStr(radix, max, 0, static_cast<std::int64_t>(value));
    }
    // Above what a signed range holds, the digits are written here alike.
    switch (radix) {
    case TIntgBase::radix2:
        return DigitsIn(value, 2, static_cast<std::size_t>(width));
    case TIntgBase::radix8:
        return DigitsIn(value, 8, 1);
    case TIntgBase::radix10:
        return DigitsIn(value, 10, 1);
    case TIntgBase::radix16:
        // Rounds up to whole hexadecimal digits, so widths 63 and 64 both give 16.
        return DigitsIn(value, 16, static_cast<std::size_t>((width + 3) / 4));
    }
    return DigitsIn(value, 10, 1);
}

std::uint32_t ChangedValueBackground() {
    return static_cast<std::uint32_t>(RegisterColors().changedValue);
}

TRegsGrupBitsItem::TRegsGrupBitsItem(TInspList* owner) : TGrupItem(owner) {
    TRegsGrupBitsItem::init();
}

std::string_view TRegsGrupBitsItem::className() const {
    return "TRegsGrupBitsItem";
}

void TRegsGrupBitsItem::init() {
    TGrupItem::init();
    m_imageIndex = ShownOnReadOnly;
    m_width = 8;
    // The enabled set is emptied and the radix preset directly because both setters return early
    // on an unchanged value; this way the calls below take effect and set the image.
    m_enabledRadix = TIntgBases{};
    m_valueRadix = TIntgBase::radix2;
    SetEnabledRadix({TIntgBase::radix2, TIntgBase::radix10, TIntgBase::radix16});
    SetValueRadix(TIntgBase::radix16);
    setExpandedDirect(TExpanded::expNO);
}

std::string TRegsGrupBitsItem::getText() const {
    // Text with an undefined bit has no number to convert, so it is shown bit by bit whatever the
    // radix.
    if (m_valueRadix == TIntgBase::radix2 || m_value.find_first_of("?C") != std::string::npos) {
        return m_value;
    }
    return RegisterRadixText(m_valueRadix, BinaryPrefix(m_value), m_width);
}

// Text given here is dropped; the value is changed through SetValueText.
void TRegsGrupBitsItem::setText(std::string_view) {}

int TRegsGrupBitsItem::action(IInspectorBox* box, int code, int x, int y) {
    if ((code == TActionCode::Button1 || code == TActionCode::AltUp ||
         code == TActionCode::AltDown) &&
        m_imageIndex >= 0) {
        SetValueRadix(NextIntgBase(m_valueRadix));
        return TActionResult::Handled | TActionResult::Changed;
    }
    return TGrupItem::action(box, code, x, y);
}

// Same radix stepping as in action: it alters only the display, so a read-only row allows it too.
int TRegsGrupBitsItem::action_RO(IInspectorBox* box, int code, int x, int y) {
    if ((code == TActionCode::Button1 || code == TActionCode::AltUp ||
         code == TActionCode::AltDown) &&
        m_imageIndex >= 0) {
        SetValueRadix(NextIntgBase(m_valueRadix));
        return TActionResult::Handled | TActionResult::Changed;
    }
    return TGrupItem::action_RO(box, code, x, y);
}

void TRegsGrupBitsItem::ShowRadixImage() {
    if (IntgBaseCount(m_enabledRadix) > 1) {
        m_imageIndex = static_cast<std::int16_t>(IntgBaseImage(m_valueRadix) | ShownOnReadOnly);
    } else {
        m_imageIndex = NoImage;
    }
}

void TRegsGrupBitsItem::SetEnabledRadix(TIntgBases bases) {
    // An empty set falls back to decimal, so there is a radix to show.
    if (bases.Empty()) {
        bases = TIntgBases{TIntgBase::radix10};
    }
    if (bases == m_enabledRadix) {
        return;
    }
    m_enabledRadix = bases;
    // Must come before SetValueRadix, which refreshes the image only if one is shown and returns
    // early when the radix stays the same.
    ShowRadixImage();
    // The current radix may no longer be enabled: it moves on to the next that is.
    SetValueRadix(m_valueRadix);
    invalidate();
}

void TRegsGrupBitsItem::SetValueRadix(TIntgBase radix) {
    radix = EnabledIntgBaseFrom(radix, m_enabledRadix);
    if (radix == m_valueRadix) {
        return;
    }
    m_valueRadix = radix;
    if (m_imageIndex >= 0) {
        m_imageIndex = static_cast<std::int16_t>(IntgBaseImage(radix) | ShownOnReadOnly);
    }
    updateResetValueExtraText();
    invalidate();
}

void TRegsGrupBitsItem::SetRegAfterResetMask(std::string_view mask) {
    if (mask == m_afterReset) {
        return;
    }
    // A value still equal to the old mask follows the new one, while a value set otherwise is
    // kept. The comparison needs the old mask, so that is replaced last.
    if (m_value == m_afterReset) {
        SetValueText(mask);
    }
    m_afterReset = mask;
}

void TRegsGrupBitsItem::resetValue() {
    SetValueText(m_afterReset);
}

// Bit n counts from the least significant end, so with width 8 bit 0 is the character at index 7.
// Text whose length differs from the width reads as '?'. The second result tells whether the bit
// differs from the previous text.
std::pair<char, bool> TRegsGrupBitsItem::getBitValue(int n) const {
    if (n < 0 || n >= m_width) {
        throw std::runtime_error("Bit Number out of range");
    }
    const auto at = [&](const std::string& text) {
        const auto index = static_cast<std::size_t>(m_width - 1 - n);
        return index < text.size() && text.size() == m_width ? text[index] : '?';
    };
    const char now = at(m_value);
    return {now, now != at(m_previous)};
}

void TRegsGrupBitsItem::setValue(std::uint64_t ones, std::uint64_t zeros) {
    // Starts from the after-reset mask, not the current value, so bits in neither argument return
    // to their reset state. With mask "1100", ones 1 and zeros 4 the result is "1001". Ones win
    // where both are set.
    std::string result = m_afterReset;
    const std::size_t length = result.size();
    const bool withAccess = m_access.size() == length;
    for (std::size_t bit = 0; bit < length && bit < 64; ++bit) {
        const std::size_t at = length - 1 - bit;
        // Read-only bits keep their reset character; access text of another length than the mask
        // is ignored.
        if (withAccess && m_access[at] == 'R') {
            continue;
        }
        if (((ones >> bit) & 1U) != 0) {
            result[at] = '1';
        } else if (((zeros >> bit) & 1U) != 0) {
            result[at] = '0';
        }
    }
    SetValueText(result);
}

std::vector<TIntgEnumItem*> TRegsGrupBitsItem::FieldRows() const {
    std::vector<TIntgEnumItem*> rows;
    for (int i = 0; i < children().GetCount(); ++i) {
        if (auto* row = dynamic_cast<TIntgEnumItem*>(children().GetItem(i))) {
            rows.push_back(row);
        }
    }
    return rows;
}

void TRegsGrupBitsItem::SetValueText(std::string_view text) {
    if (text == m_value) {
        return;
    }
    m_value = text;
    // The first value becomes its own baseline, so it isn't coloured as a change.
    if (m_previous.empty()) {
        m_previous = m_value;
    }
    const std::uint32_t changedColour = ChangedValueBackground();
    const std::vector<TIntgEnumItem*> fields = FieldRows();
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        TIntgEnumItem& field = **it;
        const std::string_view digits = BitDigitsOf(field.symbol());
        std::uint64_t value = 0;
        bool changed = false;
        bool undefined = false;
        // The symbol's last digit is the most significant bit, hence the backward walk. For
        // "MODE_45" with bit 5 set and bit 4 clear, value becomes 1, then 2, and the row gets
        // "D:2".
        for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
            const int bit = BitOfDigit(*d);
            const auto [c, differs] =
                bit >= 0 && bit < m_width ? getBitValue(bit) : std::pair<char, bool>{'?', false};
            changed = changed || differs;
            if (c != '0' && c != '1') {
                undefined = true;
                break;
            }
            value = (value << 1) | static_cast<std::uint64_t>(c - '0');
        }
        if (undefined) {
            // Without the bit values' type the row has no name for an undefined value.
            if (field.typeSpec() != nullptr) {
                field.setText("?");
            }
        } else if (!digits.empty()) {
            field.setText("D:" + std::to_string(value));
        }
        field.setBackColor(changed ? changedColour : DefaultItemColor);
    }
    doChanged();
    UpdateColours();
    invalidate();
}

void TRegsGrupBitsItem::updateResetValueExtraText() {
    // The error text carries the after-reset value: in the current radix if purely binary, else as
    // the raw mask.
    if (!m_afterReset.empty() && OnlyBinary(m_afterReset)) {
        setErrorText(RegisterRadixText(m_valueRadix, BinaryPrefix(m_afterReset), m_width));
    } else {
        setErrorText(m_afterReset);
    }
    const std::vector<TIntgEnumItem*> fields = FieldRows();
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        TIntgEnumItem& field = **it;
        const std::string_view digits = BitDigitsOf(field.symbol());
        std::string bits;
        for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
            const int bit = BitOfDigit(*d);
            // May wrap for a bit outside the register, but is used only after the range test
            // below.
            const auto index = static_cast<std::size_t>(m_width - 1 - bit);
            const char c = bit >= 0 && bit < m_width && m_afterReset.size() == m_width
                               ? m_afterReset[index]
                               : '?';
            if (c != '0' && c != '1') {
                bits.clear();
                break;
            }
            bits += c;
        }
        // A one-bit field gets no reset text, nor does one with an undefined bit, whose digits
        // were cleared above.
        if (bits.size() >= 2) {
            field.setErrorText(RegisterRadixText(field.valueRadix(), BinaryPrefix(bits),
                                                 static_cast<int>(bits.size())));
        }
    }
}

void TRegsGrupBitsItem::UpdateColours() {
    // Only this row is coloured here; SetValueText has already coloured the fields one by one, and
    // those colours must stay.
    if (m_value != m_previous) {
        setBackColor(ChangedValueBackground());
        return;
    }
    setBackColor(DefaultItemColor);
    std::vector<TInspItem*> below;
    children().CollectItems(below, true);
    for (TInspItem* item : below) {
        item->setBackColor(DefaultItemColor);
    }
}

void TRegsGrupBitsItem::AcceptAsPrevious() {
    if (m_previous == m_value) {
        return;
    }
    // With both texts equal, UpdateColours takes its unchanged path and clears the highlight here
    // and on the rows below.
    m_previous = m_value;
    UpdateColours();
}

} // namespace ds
