/*
 * Implements integer and real-number inspector items, together with the radix conversion that
 * integer items use for display and input. Typed text goes through setText to a parser and then
 * setValue, which clamps to the limits, beeps when it had to, and calls doChanged only for a real
 * change. Integer items also hold a current radix and a set of enabled ones; the button image
 * index follows both, so they are changed through setEnabledRadix and setValueRadix. Item
 * definitions and saved states are read field by field from a shared cursor, in the order in which
 * the save methods write them.
 */
#include "items/numeric_items.h"

#include "items/item_class_registry.h"
#include "items/items_internal.h"

#include "foundation/ascii.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// Indexed by the numeric value of TIntgBase, so the order must match the enumerators. saveItem
// writes these names and loadItem looks them up again.
constexpr std::array<std::string_view, 4> BaseNames = {"BIN", "OCT", "DEC", "HEX"};
// Negative on purpose: setValueRadix replaces the image only when the index is zero or more, so an
// item without a radix button keeps this value.
constexpr std::int16_t NoRadixButton = -65;
// Survives a change of radix image while the rest of the index is replaced: 0x44 for DEC becomes
// 0x45 for HEX.
constexpr std::int16_t KeptImageBit = 0x40;
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

// Negates in unsigned arithmetic, because -v would overflow for the most negative value. That
// value gives 2^63, which std::uint64_t can hold.
std::uint64_t Magnitude(std::int64_t v) {
    return v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
}

// Gives -1 for zero, so callers must raise the result before using it as a digit position; 5 gives
// 2.
int HighestBit(std::uint64_t v) {
    int bit = -1;
    while (v != 0) {
        ++bit;
        v >>= 1;
    }
    return bit;
}

// The digits of the range's widest bound: a negative bound counts as its one's complement, so
// -8..7 needs three digits just as 0..7 does.
int RangeTopBit(std::int64_t maxValue, std::int64_t minValue) {
    if (maxValue < minValue) {
        // With no proper range, eight binary digits are shown, so 5 reads 00000101.
        return 7;
    }
    auto bound = [](std::int64_t v) {
        return v < 0 ? ~static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    };
    const std::uint64_t widest = std::max(bound(maxValue), bound(minValue));
    // The range 0..0 has no bit set, yet still needs one digit.
    return std::max(HighestBit(widest), 0);
}

// Pads to the width of the range but widens for a value that needs more. In -8..7 the range asks
// for three digits, and 5 reads 101; -8 has magnitude 8 with highest bit 3, so it reads -1000.
std::string BinText(std::int64_t maxValue, std::int64_t minValue, std::int64_t value) {
    const std::uint64_t mag = Magnitude(value);
    // Bit 63 is never written, so the most negative value shows its low 63 bits.
    const int top = std::min(std::max(RangeTopBit(maxValue, minValue), HighestBit(mag)), 62);
    std::string text = value < 0 ? "-" : "";
    for (int bit = top; bit >= 0; --bit) {
        text += ((mag >> bit) & 1U) != 0 ? '1' : '0';
    }
    return text;
}

// The width is a minimum: 10 in radix 16 with width 2 gives 0A, while 300 gives 12C uncut. Digits
// come out lowest first and are therefore inserted at the front.
std::string DigitsOf(std::uint64_t mag, unsigned radix, std::size_t width) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string text;
    // The loop body runs before the test so that zero yields one digit rather than an empty text.
    do {
        text.insert(text.begin(), Digits[mag % radix]);
        mag /= radix;
    } while (mag != 0);
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

// Chooses the padding from the upper bound alone. A limit and the power of 16 just above it count
// alike, so 255 and 256 both give two digits; an upper bound not listed here gives no padding.
std::size_t HexWidth(std::int64_t maxValue, std::int64_t minValue) {
    if (maxValue < minValue) {
        return 1;
    }
    switch (maxValue) {
    case 255:
    case 256:
        return 2;
    case 4095:
    case 4096:
        return 3;
    case 65535:
    case 65536:
        return 4;
    case 4294967295LL:
    case 4294967296LL:
        return 8;
    default:
        return 1;
    }
}

std::int64_t ParseInBase(std::string_view text, TIntgBase base) {
    return StrToIntBase(text, base);
}

// Stops at the ends of the 64-bit range, since signed overflow is undefined. The test looks only
// at the exact end values, so delta must stay within -1..1, as it does in action.
std::int64_t SaturatingAdd(std::int64_t v, int delta) {
    if (delta < 0 && v == Int64Min) {
        return v;
    }
    if (delta > 0 && v == Int64Max) {
        return v;
    }
    return v + delta;
}

// Control codes of Ctrl+C, Ctrl+V and Ctrl+X, which arrive as key characters and must pass the
// filters in editKeyPressed.
bool IsClipboardKey(char key) {
    return key == 3 || key == 22 || key == 24;
}

} // namespace

std::string_view IntgBaseName(TIntgBase base) noexcept {
    return BaseNames[static_cast<std::size_t>(base)];
}

// The match is exact, including letter case. An unknown name gives nullopt, and loadItem decides
// what that means for each field.
std::optional<TIntgBase> IntgBaseFromName(std::string_view name) noexcept {
    for (std::size_t i = 0; i < BaseNames.size(); ++i) {
        if (BaseNames[i] == name) {
            return static_cast<TIntgBase>(i);
        }
    }
    return std::nullopt;
}

// Cycles BIN, OCT, DEC, HEX and back to BIN.
TIntgBase NextIntgBase(TIntgBase base) noexcept {
    return static_cast<TIntgBase>((static_cast<unsigned>(base) + 1) % 4);
}

// Moves forward to the first enabled radix, starting with the given one: DEC with only BIN and OCT
// enabled passes HEX and ends at BIN. The limit of four steps ends the search for an empty set,
// which returns the starting radix after a full cycle.
TIntgBase EnabledIntgBaseFrom(TIntgBase base, TIntgBases enabled) noexcept {
    for (int i = 0; i < 4 && !enabled.Contains(base); ++i) {
        base = NextIntgBase(base);
    }
    return base;
}

int IntgBaseCount(TIntgBases bases) noexcept {
    int count = 0;
    for (const TIntgBase base :
         {TIntgBase::radix2, TIntgBase::radix8, TIntgBase::radix10, TIntgBase::radix16}) {
        count += bases.Contains(base) ? 1 : 0;
    }
    return count;
}

// The four images are consecutive in enumerator order, so BIN is 2 and HEX is 5.
std::int16_t IntgBaseImage(TIntgBase base) noexcept {
    return static_cast<std::int16_t>(2 + static_cast<int>(base));
}

// The limits affect only the padding of binary and hexadecimal text; octal and decimal ignore
// them.
std::string IntToRadixStr(TIntgBase radix, std::int64_t maxValue, std::int64_t minValue,
                          std::int64_t value) {
    switch (radix) {
    case TIntgBase::radix2:
        return BinText(maxValue, minValue, value);
    case TIntgBase::radix8:
        return (value < 0 ? "-" : "") + DigitsOf(Magnitude(value), 8, 1);
    case TIntgBase::radix10:
        return std::to_string(value);
    case TIntgBase::radix16:
        if (value == Int64Min) {
            // The most negative value is written as its 16-digit bit pattern, 8000000000000000,
            // with no minus sign.
            return DigitsOf(static_cast<std::uint64_t>(value), 16, 16);
        }
        return (value < 0 ? "-" : "") +
               DigitsOf(Magnitude(value), 16, HexWidth(maxValue, minValue));
    }
    // Reached only when radix holds a number that is none of the enumerators.
    return std::to_string(value);
}

// An explicit prefix overrides the item's current radix. With the item in HEX, "10" gives 16,
// "D:10" gives 10 and "B:101" gives 5. The text must already be trimmed, as setText does, because
// prefixes are looked for at the very start.
std::int64_t ParseIntgText(const TIntgItem& item, std::string_view text) {
    // The colon is tested before the letter, so B and D without it remain available as hexadecimal
    // digits.
    if (text.size() >= 2 && text[1] == ':') {
        const std::string_view rest = text.substr(2);
        switch (AsciiUpper(text[0])) {
        case 'B':
            return ParseInBase(rest, TIntgBase::radix2);
        case 'D':
            return ParseInBase(rest, TIntgBase::radix10);
        case 'H':
            return ParseInBase(rest, TIntgBase::radix16);
        case 'O':
            return ParseInBase(rest, TIntgBase::radix8);
        default:
            // Any other letter before the colon is an error rather than a number in the current
            // radix; setText catches the exception, beeps and keeps the old value.
            throw std::runtime_error("Unsupported number format");
        }
    }
    if (StartsText("0X", text)) {
        return ParseInBase(text.substr(2), TIntgBase::radix16);
    }
    if (!text.empty() && text[0] == '$') {
        return ParseInBase(text.substr(1), TIntgBase::radix16);
    }
    return ParseInBase(text, item.valueRadix());
}

// --- TIntgItem -------------------------------------------------------------------------------

TIntgItem::TIntgItem(TInspList* owner) : TInspItem(owner) {
    TIntgItem::init();
}

std::string_view TIntgItem::className() const {
    return "TIntgItem";
}

void TIntgItem::init() {
    TInspItem::init();
    m_valueRadix = TIntgBase::radix10;
    m_minValue = 0;
    // A maximum below the minimum stands for no upper limit. The minimum of 0 still applies, so a
    // new item clamps negative input to 0.
    m_maxValue = -1;
    m_value = 0;
    m_enabledRadix = TIntgBases{TIntgBase::radix10};
    m_extraHintEnabled = false;
    m_changeValueIntoRange = true;
    m_imageIndex = NoRadixButton;
}

// Copies the value and limits directly, without the clamping, beep or doChanged of setValue. A
// source of another class contributes only what the base class copies.
void TIntgItem::assign(const TInspItem& source) {
    if (const auto* other = dynamic_cast<const TIntgItem*>(&source); other != nullptr) {
        m_enabledRadix = other->m_enabledRadix;
        m_minValue = other->m_minValue;
        m_maxValue = other->m_maxValue;
        m_value = other->m_value;
        m_valueRadix = other->m_valueRadix;
    }
    TInspItem::assign(source);
}

std::string TIntgItem::getText() const {
    return IntToRadixStr(m_valueRadix, m_maxValue, m_minValue, m_value);
}

// Always decimal, whatever radix getText shows.
std::string TIntgItem::getTextValue() const {
    return std::to_string(m_value);
}

void TIntgItem::setText(std::string_view text) {
    std::int64_t parsed = 0;
    try {
        parsed = ParseIntgText(*this, TrimBlanks(text));
    } catch (const std::exception&) {
        ItemBeep(status());
        return;
    }
    setValue(parsed);
}

// The lower limit is applied even when there is no upper one. The comparison with the old value
// comes after clamping, so in 0..100 an entry of 150 on a value of 100 beeps but reports no
// change.
void TIntgItem::setValue(std::int64_t value) {
    if (m_changeValueIntoRange) {
        if (value < m_minValue) {
            value = m_minValue;
            ItemBeep(status());
        } else if (hasUpperBound() && value > m_maxValue) {
            value = m_maxValue;
            ItemBeep(status());
        }
    }
    if (value == m_value) {
        return;
    }
    m_value = value;
    doChanged();
}

// The new limit is stored first, so setValue finds the value exactly on the limit and moves it
// without a beep: raising the minimum to 10 turns 5 into 10.
void TIntgItem::setMinValue(std::int64_t value) {
    m_minValue = value;
    if (m_value < value && m_changeValueIntoRange) {
        setValue(value);
    }
}

void TIntgItem::setMaxValue(std::int64_t value) {
    m_maxValue = value;
    // A maximum below the minimum removes the upper limit, so it must not pull the value down.
    if (value >= m_minValue && m_value > value && m_changeValueIntoRange) {
        setValue(value);
    }
}

int TIntgItem::enabledRadixCount() const {
    return IntgBaseCount(m_enabledRadix);
}

// An empty set becomes DEC alone, so at least one radix is enabled here.
void TIntgItem::setEnabledRadix(TIntgBases bases) {
    if (bases.Empty()) {
        bases = TIntgBases{TIntgBase::radix10};
    }
    if (bases == m_enabledRadix) {
        return;
    }
    m_enabledRadix = bases;
    // With a single radix there is nothing to switch, so the button goes away.
    if (IntgBaseCount(bases) < 2) {
        m_imageIndex = NoRadixButton;
    } else {
        // A negative index has no flag worth keeping, since its bits come from the sign.
        const std::int16_t kept = m_imageIndex >= 0 ? (m_imageIndex & KeptImageBit) : 0;
        m_imageIndex = static_cast<std::int16_t>(IntgBaseImage(m_valueRadix) | kept);
    }
    // The image is set before this call because setValueRadix returns early when the radix stays
    // the same. If the current one has been disabled, the call moves on and corrects the image:
    // DEC with BIN and HEX enabled gets image 4 first, then 5.
    setValueRadix(m_valueRadix);
    invalidate();
}

// A disabled radix is replaced by the next enabled one in the cycle, so callers may pass any
// enumerator.
void TIntgItem::setValueRadix(TIntgBase radix) {
    radix = EnabledIntgBaseFrom(radix, m_enabledRadix);
    if (radix == m_valueRadix) {
        return;
    }
    m_valueRadix = radix;
    if (m_imageIndex >= 0) {
        m_imageIndex =
            static_cast<std::int16_t>(IntgBaseImage(radix) | (m_imageIndex & KeptImageBit));
    }
    invalidate();
}

// Out-of-range values can exist despite setValue: clamping may be switched off, and loadItem takes
// the default value before it reads the limits.
void TIntgItem::check() {
    TInspItem::check();
    if (m_value < m_minValue || (hasUpperBound() && m_value > m_maxValue)) {
        setError("Value is out of admissible range");
    }
}

int TIntgItem::compareValue(const TInspItem* other) const {
    if (const auto* intg = dynamic_cast<const TIntgItem*>(other); intg != nullptr) {
        if (m_value == intg->m_value) {
            return 0;
        }
        return m_value > intg->m_value ? 1 : -1;
    }
    return TInspItem::compareValue(other);
}

// Switching the radix changes only how the number is shown, so it is available here too, while the
// steps by one exist only in action.
int TIntgItem::action_RO(IInspectorBox* box, int code, int x, int y) {
    if ((code == TActionCode::Button1 || code == TActionCode::AltUp ||
         code == TActionCode::AltDown) &&
        radixButtonShown()) {
        // Passing the plain successor is enough, as setValueRadix skips the disabled ones.
        setValueRadix(NextIntgBase(m_valueRadix));
        return TActionResult::Changed;
    }
    return TInspItem::action_RO(box, code, x, y);
}

int TIntgItem::action(IInspectorBox* box, int code, int x, int y) {
    if ((code == TActionCode::Button1 || code == TActionCode::AltUp ||
         code == TActionCode::AltDown) &&
        radixButtonShown()) {
        setValueRadix(NextIntgBase(m_valueRadix));
        return TActionResult::Changed;
    }
    if (code == TActionCode::AltLeft) {
        // The saturated result still passes through setValue, so a step beyond the item's limit is
        // clamped with a beep.
        setValue(SaturatingAdd(m_value, -1));
        return TActionResult::ValueChanged;
    }
    if (code == TActionCode::AltRight) {
        setValue(SaturatingAdd(m_value, 1));
        return TActionResult::ValueChanged;
    }
    return TInspItem::action(box, code, x, y);
}

// Setting key to 0 rejects the character. The filter checks single characters, not the text as a
// whole; that is left to ParseIntgText.
void TIntgItem::editKeyPressed(std::string_view, int, char& key) {
    if (key == '-') {
        if (m_minValue >= 0) {
            key = 0;
        }
        return;
    }
    // Lower-case b and d are covered by a..f, so the letters of all four radix prefixes end up in
    // upper case. X goes the other way, for the 0x prefix.
    if ((key >= 'a' && key <= 'f') || key == 'h' || key == 'o') {
        key = AsciiUpper(key);
    } else if (key == 'X') {
        key = 'x';
    }
    const bool accepted = (key >= '0' && key <= '9') || key == ':' || key == '$' ||
                          (key >= 'A' && key <= 'F') || key == 'H' || key == 'O' || key == 'x' ||
                          IsClipboardKey(key);
    if (!accepted) {
        key = 0;
    }
}

std::string TIntgItem::getShowHint(bool& html) const {
    // The base call comes first because html is passed by reference and then selects the line
    // break below.
    std::string text = TInspItem::getShowHint(html);
    if (!hasUpperBound() || getReadOnly() || !m_extraHintEnabled) {
        return text;
    }
    if (!text.empty()) {
        text += html ? "<BR/>" : "\r";
    }
    // The limits are written in the current radix and padded like the value: 0..255 in HEX reads
    // from 00 to FF.
    const std::string minText = IntToRadixStr(m_valueRadix, m_maxValue, m_minValue, m_minValue);
    if (m_minValue == m_maxValue) {
        return text + "Admissible value for this item: " + minText;
    }
    return text + "Admissible range for this item: from " + minText + " to " +
           IntToRadixStr(m_valueRadix, m_maxValue, m_minValue, m_maxValue);
}

// Reads fields in the order saveItem writes them. A default outside the limits is kept for check
// to report: 300 with limits 0..255 stays 300.
void TIntgItem::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    const std::int64_t minBefore = m_minValue;
    const std::int64_t maxBefore = m_maxValue;
    // The default value is taken as written; the bounds that follow must not move it.
    m_minValue = Int64Min;
    m_maxValue = Int64Max;
    ReportBadNumberField(*this, lines, cursor, "DefaultValue");
    setValue(ReadInt64Field(lines, cursor, "DefaultValue", m_value));
    ReportBadNumberField(*this, lines, cursor, "MinValue");
    // The limits held before loading serve as fallback, since the members now contain the
    // temporary widest range.
    m_minValue = ReadInt64Field(lines, cursor, "MinValue", minBefore);
    ReportBadNumberField(*this, lines, cursor, "MaxValue");
    m_maxValue = ReadInt64Field(lines, cursor, "MaxValue", maxBefore);
    if (IsFieldAt(lines, cursor, "Bases")) {
        TIntgBases bases;
        for (const std::string& name : SplitCommaList(ReadStrField(lines, cursor, "Bases", ""))) {
            // Unknown names are skipped; if none remains, setEnabledRadix falls back to DEC.
            if (const auto base = IntgBaseFromName(name)) {
                bases.Include(*base);
            }
        }
        setEnabledRadix(bases);
    }
    // Read after the enabled set, because setValueRadix checks the radix against it. An unknown
    // name counts as DEC, which again gives way to an enabled radix if DEC is not in the set.
    const std::string baseName = ReadStrField(lines, cursor, "DefaultBase", "DEC");
    setValueRadix(IntgBaseFromName(baseName).value_or(TIntgBase::radix10));
    m_extraHintEnabled = ReadBoolField(lines, cursor, "ExtraHintEnabled", m_extraHintEnabled);
    m_changeValueIntoRange =
        ReadBoolField(lines, cursor, "ChangeValueIntoRange", m_changeValueIntoRange);
    setRuntimeProperty(ReadBoolField(lines, cursor, "RuntimeProperty", getRuntimeProperty()));
}

void TIntgItem::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteInt64Field(lines, "DefaultValue", m_value);
    WriteInt64Field(lines, "MinValue", m_minValue);
    WriteInt64Field(lines, "MaxValue", m_maxValue);
    std::string bases;
    for (const TIntgBase base :
         {TIntgBase::radix2, TIntgBase::radix8, TIntgBase::radix10, TIntgBase::radix16}) {
        if (m_enabledRadix.Contains(base)) {
            // Each name gets a comma, the last one included, so DEC and HEX are written as
            // "DEC,HEX,".
            bases += std::string(IntgBaseName(base)) + ",";
        }
    }
    WriteStrField(lines, "Bases", bases);
    WriteStrField(lines, "DefaultBase", IntgBaseName(m_valueRadix));
    WriteBoolField(lines, "ExtraHintEnabled", m_extraHintEnabled);
    WriteBoolField(lines, "ChangeValueIntoRange", m_changeValueIntoRange);
    WriteBoolField(lines, "RuntimeProperty", getRuntimeProperty());
}

// Both parts go through the setters, so a state saved under wider limits is clamped to the present
// ones and a disabled radix is replaced.
void TIntgItem::applyState(std::int64_t value, std::int64_t base) {
    setValue(value);
    // A radix number outside the table counts as absent (BIN, the first of the cycle).
    setValueRadix(base >= 0 && base <= 3 ? static_cast<TIntgBase>(base) : TIntgBase::radix2);
}

void TIntgItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    const auto value = ReadStateInt64(*this, lines, cursor, "Value", 0);
    const auto base = ReadStateInt64(*this, lines, cursor, "Base", 0);
    // A field that yields no number leaves the current value or radix in place.
    applyState(value.value_or(m_value), base.value_or(static_cast<std::int64_t>(m_valueRadix)));
}

void TIntgItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    WriteInt64Field(lines, "Value", m_value);
    // The state holds the radix as its number, whereas saveItem writes its name; reordering the
    // enumerators would change the meaning of saved states.
    WriteInt64Field(lines, "Base", static_cast<std::int64_t>(m_valueRadix));
}

std::string_view TCardItem::className() const {
    return "TCardItem";
}

// --- TRealItem -------------------------------------------------------------------------------

TRealItem::TRealItem(TInspList* owner) : TInspItem(owner) {
    TRealItem::init();
}

std::string_view TRealItem::className() const {
    return "TRealItem";
}

void TRealItem::init() {
    TInspItem::init();
    m_minValue = 0;
    // As the maximum lies below the minimum, a new item has no limits at all.
    m_maxValue = -1.0;
    m_value = 0;
    m_showHighPrecision = false;
}

void TRealItem::assign(const TInspItem& source) {
    TInspItem::assign(source);
    if (const auto* other = dynamic_cast<const TRealItem*>(&source); other != nullptr) {
        m_minValue = other->m_minValue;
        m_maxValue = other->m_maxValue;
        m_value = other->m_value;
    }
}

std::string TRealItem::getText() const {
    return m_showHighPrecision ? FloatToText12Trim(getValue()) : FloatToText6TrimE7(getValue());
}

// Uses the 12-digit form regardless of m_showHighPrecision, which affects only the displayed text.
std::string TRealItem::getTextValue() const {
    return FloatToText12Trim(getValue());
}

void TRealItem::setText(std::string_view text) {
    double parsed = 0;
    try {
        parsed = StrToFloatStrict(text);
    } catch (const std::exception&) {
        ItemBeep(status());
        return;
    }
    setValue(parsed);
}

void TRealItem::setValue(double value) {
    // Both limits are ignored unless they form a proper range, so here, unlike in TIntgItem, a
    // minimum alone does not restrict the value.
    if (m_minValue <= m_maxValue) {
        if (value < m_minValue) {
            value = m_minValue;
            ItemBeep(status());
        } else if (value > m_maxValue) {
            value = m_maxValue;
            ItemBeep(status());
        }
    }
    if (value == m_value) {
        return;
    }
    m_value = value;
    doChanged();
}

void TRealItem::setMinValue(double value) {
    m_minValue = value;
    // While the limits are being set one after the other they may be out of order for a moment;
    // the value is moved only once they form a range.
    if (value <= m_maxValue && m_value < value) {
        setValue(value);
    }
}

void TRealItem::setMaxValue(double value) {
    m_maxValue = value;
    if (m_minValue <= value && value < m_value) {
        setValue(value);
    }
}

// The minus sign is accepted whatever the minimum is, because an exponent may need it, as in 1E-3.
void TRealItem::editKeyPressed(std::string_view, int, char& key) {
    const bool accepted = (key >= '0' && key <= '9') || key == '-' || key == '.' || key == 'E' ||
                          key == 'e' || IsClipboardKey(key);
    if (!accepted) {
        key = 0;
    }
}

int TRealItem::compareValue(const TInspItem* other) const {
    if (const auto* real = dynamic_cast<const TRealItem*>(other); real != nullptr) {
        if (m_value == real->m_value) {
            return 0;
        }
        return real->m_value >= m_value ? -1 : 1;
    }
    return TInspItem::compareValue(other);
}

void TRealItem::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    ReportBadNumberField(*this, lines, cursor, "DefaultValue");
    // Stored directly rather than through setValue, so the limits from before the load cannot
    // clamp the default and no change is reported.
    m_value = ReadFloatField(lines, cursor, "DefaultValue", m_value);
    ReportBadNumberField(*this, lines, cursor, "MinValue");
    m_minValue = ReadFloatField(lines, cursor, "MinValue", m_minValue);
    ReportBadNumberField(*this, lines, cursor, "MaxValue");
    m_maxValue = ReadFloatField(lines, cursor, "MaxValue", m_maxValue);
    m_showHighPrecision = ReadBoolFieldIfAt(lines, cursor, "ShowHighPrec", m_showHighPrecision);
    setRuntimeProperty(ReadBoolField(lines, cursor, "RuntimeProperty", getRuntimeProperty()));
}

void TRealItem::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteFloatField(lines, "DefaultValue", m_value);
    WriteFloatField(lines, "MinValue", m_minValue);
    WriteFloatField(lines, "MaxValue", m_maxValue);
    WriteBoolField(lines, "ShowHighPrec", m_showHighPrecision);
    WriteBoolField(lines, "RuntimeProperty", getRuntimeProperty());
}

void TRealItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    // Without a readable number the current value stays; a number that was read is clamped by
    // setValue.
    if (const auto value = ReadStateFloat(*this, lines, cursor, "Value", 0)) {
        setValue(static_cast<double>(*value));
    }
}

void TRealItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    WriteFloatField(lines, "Value", m_value);
}

// The names equal what className returns for each class. TIntgItem is also the default element
// type of a TListItem, so renaming it affects lists as well.
void RegisterNumericItemClasses() {
    RegisterItemClass("TIntgItem", &MakeItemOfClass<TIntgItem>);
    RegisterItemClass("TCardItem", &MakeItemOfClass<TCardItem>);
    RegisterItemClass("TRealItem", &MakeItemOfClass<TRealItem>);
}

} // namespace ds
