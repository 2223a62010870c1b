/*
 * Implements the items whose value is text: a plain string with length limits, a string picked
 * from a list its type supplies, and an index into the values of an enumerated type. Typed or
 * picked text ends in setText or setIndex, which adjust it, store it and then call doChanged.
 * Loading goes through the same setters, with a shared cursor that walks the lines in the order
 * the matching save method writes them. The two list items build their entries in getItems, which
 * the drop-down list, the stepping keys and the counts all start from. Marks on enumerated values
 * feed the icons, the check and the automatic choice of another value.
 */
#include "items/strg_items.h"

#include "items/i_inspector_box.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/items_internal.h"
#include "items/type_spec.h"

#include "foundation/ascii.h"
#include "foundation/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace ds {

namespace {

// Indexed by the numeric value of TStrDefine when saving and searched to get that value back when
// loading, so the order here must match the order of the enum.
constexpr std::array<std::string_view, 3> StrDefineNames = {"nothing", "list_of_chars",
                                                            "list_of_nums"};

// The drop-down list shows hints only for lists a user can read through.
constexpr std::size_t MaxHintedVariants = 1023;

// Model text is UTF-8: the length limits count characters, and a cut never splits one.
bool IsContinuationByte(char c) {
    // Bytes of the form 10xxxxxx continue a sequence; the mask keeps the two top bits. For the
    // bytes C3 A9 of one accented letter, C3 gives C0 and starts a character, while A9 gives 80
    // and is not counted.
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

int CharacterCount(std::string_view text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The bytes of the first count characters of text.
std::size_t PrefixOfCharacters(std::string_view text, int count) {
    std::size_t at = 0;
    for (int seen = 0; at < text.size(); ++at) {
        // Stops at the first byte of the character after the last one kept, so the continuation
        // bytes of the kept one stay in. With the bytes 61 C3 A9 62 and a count of 2, the loop
        // stops at offset 3. A text with fewer characters runs to its end and is kept whole.
        if (!IsContinuationByte(text[at]) && seen++ == count) {
            break;
        }
    }
    return at;
}

// Gives the position of the first entry that SameText accepts, so of two equal entries the later
// one can't be found by text; -1 means that no entry matches.
int FindTextIndex(const std::vector<std::string>& values, std::string_view text) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (SameText(values[i], text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

[[noreturn]] void ThrowInvalidTypeSpec(std::string_view className) {
    throw std::runtime_error("Invalid class typecast: " + std::string(className));
}

// The codes that open the drop-down list, shared by TVrntItem and TEnumItem so that both react to
// the same input.
bool IsVariantPopupCode(int code) {
    return code == TActionCode::ValueDoubleClick || code == TActionCode::Button1 ||
           code == TActionCode::Enter || code == TActionCode::AltDown;
}

// Names may come in any order and repeat, as each one just sets its bit. An unknown name is
// skipped without a report, and the comparison is exact, so "Alpha" sets nothing.
unsigned ParseSortStyle(std::string_view text) {
    unsigned style = 0;
    for (const std::string& name : SplitCommaList(text)) {
        if (name == "eicons") {
            style |= TSortStyle::eicons;
        } else if (name == "used") {
            style |= TSortStyle::used;
        } else if (name == "alpha") {
            style |= TSortStyle::alpha;
        }
    }
    return style;
}

// Each name is followed by a comma, the last one too: alpha with used gives "alpha,used,".
// ParseSortStyle can read this back, because an empty name after the last comma matches no style.
// No style gives an empty text.
std::string SortStyleText(unsigned style) {
    std::string text;
    if ((style & TSortStyle::alpha) != 0) {
        text += "alpha,";
    }
    if ((style & TSortStyle::used) != 0) {
        text += "used,";
    }
    if ((style & TSortStyle::eicons) != 0) {
        text += "eicons,";
    }
    return text;
}

// A text length from a definition; values past any sensible length (a padding of gigabytes)
// are reported and ignored.
constexpr std::int64_t MaxTextLength = 65535;

// Accepts -1 to 65535, where -1 stands for no limit in MaxLength. A value of 65536 or -2 leaves
// the current length in place and is reported if the item belongs to a list.
int ReadLength(const TInspItem& item, const TLines& lines, int& cursor, std::string_view name,
               int current) {
    ReportBadNumberField(item, lines, cursor, name);
    // Copied before the read, which can move the cursor, so that the search for the offending
    // field below starts where the read started.
    int probe = cursor;
    const std::int64_t value = ReadInt64Field(lines, cursor, name, current);
    if (value >= -1 && value <= MaxTextLength) {
        return static_cast<int>(value);
    }
    if (FindField(lines, probe, name) && item.list() != nullptr) {
        item.list()->ReportDefinitionError(probe + 1, "Length out of range in " +
                                                          std::string(name) + " of item " +
                                                          item.itemName());
    }
    return current;
}

} // namespace

// --- TStrgPrev -------------------------------------------------------------------------------

TStrgPrev::TStrgPrev(TInspList* owner) : TInspItem(owner) {}

std::string_view TStrgPrev::className() const {
    return "TStrgPrev";
}

std::string TStrgPrev::getText() const {
    return m_value;
}

// The base of the text setters: an equal text returns early and causes no doChanged. The new text
// is stored before doChanged runs, so code called from there already sees it through getText.
void TStrgPrev::setText(std::string_view text) {
    if (m_value == text) {
        return;
    }
    m_value = text;
    doChanged();
}

void TStrgPrev::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    // The setter is virtual, so the loaded text passes through the rules of the derived item. The
    // current text is the fallback for an absent field. State uses the field name "Value" instead,
    // which keeps a definition and a saved state apart.
    setText(ReadStrFieldWithBreaks(lines, cursor, "DefaultValue", getText()));
}

void TStrgPrev::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteStrField(lines, "DefaultValue", getText());
}

void TStrgPrev::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    setText(ReadStrFieldWithBreaks(lines, cursor, "Value", getText()));
}

void TStrgPrev::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    WriteStrField(lines, "Value", getText());
}

// --- TStrgItem -------------------------------------------------------------------------------

TStrgItem::TStrgItem(TInspList* owner) : TStrgPrev(owner) {
    // A virtual call inside a constructor reaches no further than this class, which the qualified
    // name makes plain. A derived class that has its own init must call it from its own
    // constructor, as TVrntItem does.
    TStrgItem::init();
}

std::string_view TStrgItem::className() const {
    return "TStrgItem";
}

void TStrgItem::init() {
    TStrgPrev::init();
    // These values switch both limits off: setText pads only for a minimum above 0 and cuts only
    // for a maximum of at least 0. A maximum of 0 is therefore a real limit that permits nothing
    // but the empty text.
    m_minLength = 0;
    m_maxLength = -1;
    m_define = TStrDefine::defValue;
}

void TStrgItem::assign(const TInspItem& source) {
    // The limits are taken over before the inherited assign, so a setText call made there is
    // checked against the limits of the source. A source of another class leaves them as they are.
    if (const auto* other = dynamic_cast<const TStrgItem*>(&source); other != nullptr) {
        m_minLength = other->m_minLength;
        m_maxLength = other->m_maxLength;
    }
    TStrgPrev::assign(source);
}

// Brings the text within the limits instead of refusing it, with a beep for each adjustment. With
// a minimum of 5, "abc" becomes "abc" and two spaces. With a minimum of 3 and a maximum of 2, "a"
// is first padded to three characters and then cut to two.
void TStrgItem::setText(std::string_view text) {
    std::string value(text);
    int characters = CharacterCount(value);
    if (m_minLength > 0 && characters < m_minLength) {
        ItemBeep(status());
        value.append(static_cast<std::size_t>(m_minLength - characters), ' ');
        characters = m_minLength;
    }
    // The padded text is checked again: a maximum below the minimum still has the last word.
    if (m_maxLength >= 0 && characters > m_maxLength) {
        ItemBeep(status());
        value.resize(PrefixOfCharacters(value, m_maxLength));
    }
    // The comparison with the stored text happens in the inherited setter, after padding and
    // cutting. A typed text that is cut back to the stored one beeps but counts as no change.
    TStrgPrev::setText(value);
}

void TStrgItem::editKeyPressed(std::string_view editText, int selLength, char& key) {
    // Control keys (Backspace, clipboard) still work on a full line, so the user can shorten it.
    if (static_cast<unsigned char>(key) < 32) {
        return;
    }
    // Setting the key to 0 drops it. A selection lets the key through even on a full line, since
    // the typed character replaces the selected ones and the text does not grow. A negative
    // maximum switches the test off.
    if (m_maxLength >= 0 && CharacterCount(editText) >= m_maxLength && selLength == 0) {
        key = 0;
    }
}

void TStrgItem::loadItem(const TLines& lines, int& cursor) {
    // The inherited part sets the default text first, under the limits the item has at that
    // moment; the limits read below take effect with the next setText.
    TStrgPrev::loadItem(lines, cursor);
    const std::string defineName = ReadStrField(lines, cursor, "StrDefine",
                                                StrDefineNames[static_cast<std::size_t>(m_define)]);
    // A name that is not in the table matches nothing, so the item keeps the define mode it had.
    for (std::size_t i = 0; i < StrDefineNames.size(); ++i) {
        if (StrDefineNames[i] == defineName) {
            m_define = static_cast<TStrDefine>(i);
        }
    }
    m_minLength = ReadLength(*this, lines, cursor, "MinLength", m_minLength);
    m_maxLength = ReadLength(*this, lines, cursor, "MaxLength", m_maxLength);
}

void TStrgItem::saveItem(TLines& lines) const {
    TStrgPrev::saveItem(lines);
    WriteStrField(lines, "StrDefine", StrDefineNames[static_cast<std::size_t>(m_define)]);
    WriteInt64Field(lines, "MinLength", m_minLength);
    WriteInt64Field(lines, "MaxLength", m_maxLength);
}

void TStrgItem::loadState(const TLines& lines, int& cursor) {
    // The state is read even for an item without an edit line, because the cursor has to move past
    // its fields. The former text is then put back through setValueDirect, without the padding and
    // cutting of setText.
    const std::string before = getText();
    TStrgPrev::loadState(lines, cursor);
    // A saved value applies only to items the user edits in an edit line.
    if (!getEditLine()) {
        setValueDirect(before);
    }
}

// Adds a second symbol next to the inherited ones, named after the item's symbol with "List"
// appended: symbol S gives SList. Without a symbol there is no name to build on, and the default
// mode asks for no list.
void TStrgItem::makeDefines() {
    TInspItem::makeDefines();
    if (symbol().empty() || m_define == TStrDefine::defValue) {
        return;
    }
    const std::string listName = symbol() + "List";
    const std::string text = getText();
    // A template walks the list character by character: a UTF-8 sequence stays one item (its
    // code point as the number); any other byte is a character of its own, as in older files.
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = static_cast<unsigned char>(text[at]);
        // The lower bound of 1 keeps the loop moving when no UTF-8 sequence starts here; a length
        // of 0 would repeat the same byte forever. For the bytes 61 C3 A9 the number mode adds
        // "97" and "233".
        const std::size_t length = std::max<std::size_t>(Utf8SequenceAt(text, at, code), 1);
        if (m_define == TStrDefine::defValueAndChars) {
            addToListSymbol(listName, text.substr(at, length));
        } else {
            addToListSymbol(listName, std::to_string(code));
        }
        at += length;
    }
}

// --- TVrntItem -------------------------------------------------------------------------------

TVrntItem::TVrntItem(TInspList* owner) : TStrgPrev(owner) {
    TVrntItem::init();
}

std::string_view TVrntItem::className() const {
    return "TVrntItem";
}

// The edit line is switched off after the inherited init, so that nothing set there can turn it on
// again: the value is picked from the list and not typed.
void TVrntItem::init() {
    TStrgPrev::init();
    m_imageIndex = 0;
    setFlag(TItemFlag::EditLine, false);
}

void TVrntItem::assign(const TInspItem& source) {
    if (const auto* other = dynamic_cast<const TVrntItem*>(&source); other != nullptr) {
        m_canDelete = other->m_canDelete;
        m_iconPopup = other->m_iconPopup;
        m_sortStyle = other->m_sortStyle;
    }
    TStrgPrev::assign(source);
}

// An item without a type gives an empty list, while a type of another class throws. Icons stay
// empty unless the icon popup is on; then there is one zero per value, so both vectors have equal
// length and can be indexed together.
TPopupValues TVrntItem::getItems() const {
    TPopupValues result;
    if (typeSpec() != nullptr) {
        const auto* spec = dynamic_cast<const TVrntSpec*>(typeSpec());
        if (spec == nullptr) {
            ThrowInvalidTypeSpec(typeSpec()->ClassName());
        }
        result.values = spec->GetItems(*this);
    }
    if (m_iconPopup) {
        result.icons.assign(result.values.size(), 0);
    }
    return result;
}

// Counts through getItems with the icon flag and the sort style cleared for the moment, since the
// count needs neither. Both are put back on the normal path and after an exception; otherwise a
// const call would leave the item altered.
int TVrntItem::getItemsCount() const {
    auto* self = const_cast<TVrntItem*>(this);
    const bool icons = m_iconPopup;
    const unsigned style = m_sortStyle;
    self->m_iconPopup = false;
    self->m_sortStyle = 0;
    int count = 0;
    try {
        count = static_cast<int>(getItems().values.size());
    } catch (...) {
        self->m_iconPopup = icons;
        self->m_sortStyle = style;
        throw;
    }
    self->m_iconPopup = icons;
    self->m_sortStyle = style;
    return count;
}

// The mask can narrow the item's own styles but not add to them: an item sorted by used and alpha,
// asked with the mask alpha, is sorted by alpha alone.
TPopupValues TVrntItem::getSortedItems(unsigned styleMask) const {
    TPopupValues list = getItems();
    const unsigned styles = styleMask & m_sortStyle;
    if (styles != 0 && list.values.size() >= 2) {
        sortVariants(list, 0, static_cast<int>(list.values.size()) - 1, styles);
    }
    return list;
}

// The index refers to the list sorted by alpha at most, and setIndex uses the same order, so the
// two fit together. The styles that depend on icons are left out, which keeps a changed icon from
// shifting an index. A text outside the list gives -1.
int TVrntItem::getIndex() const {
    return FindTextIndex(getSortedItems(TSortStyle::alpha).values, getText());
}

void TVrntItem::setIndex(int index) {
    const TPopupValues list = getSortedItems(TSortStyle::alpha);
    // An index outside the list is ignored without a beep, and the text stays as it was.
    if (index >= 0 && index < static_cast<int>(list.values.size())) {
        setText(list.values[static_cast<std::size_t>(index)]);
    }
}

// The styles rank in the order tested: a later one decides only when the earlier ones find no
// difference. The result is negative when a goes first, and 0 leaves the order of the list as it
// is.
int TVrntItem::compareVariants(std::string_view a, std::uint16_t iconA, std::string_view b,
                               std::uint16_t iconB, unsigned styles) const {
    if ((styles & TSortStyle::eicons) != 0) {
        // Entries whose icon number is 1 without its top bit, or whose icon carries PopupIconMark,
        // go behind the others. With icons 1 and 0 the first is late and the second is not, so the
        // result is 1.
        const bool lateA = (iconA & 0x7FFF) == 1 || (iconA & PopupIconMark) != 0;
        const bool lateB = (iconB & 0x7FFF) == 1 || (iconB & PopupIconMark) != 0;
        if (lateA != lateB) {
            return lateA ? 1 : -1;
        }
    }
    if ((styles & TSortStyle::used) != 0) {
        // Icon number 0 means unused, and unused entries come first: icons 2 and 0 give 1, which
        // places the first entry behind the second.
        const bool usedA = (iconA & 0x7FFF) != 0;
        const bool usedB = (iconB & 0x7FFF) != 0;
        if (usedA != usedB) {
            return usedA ? 1 : -1;
        }
    }
    if ((styles & TSortStyle::alpha) != 0) {
        return CompareStr(a, b);
    }
    return 0;
}

// A quicksort on the inclusive range first to last that keeps equal entries in their order,
// because smaller entries move in front of the pivot one by one. From c, a, d, b with pivot c,
// moving a gives a, c, d, b and moving b gives a, b, c, d; the pivot then stands at index 2, and
// both sides are sorted in turn.
void TVrntItem::sortVariants(TPopupValues& list, int first, int last, unsigned styles) const {
    if (first >= last) {
        return;
    }
    auto iconAt = [&list](int i) -> std::uint16_t {
        // The icon vector may be empty or shorter than the values; a missing icon counts as 0.
        return static_cast<std::size_t>(i) < list.icons.size()
                   ? list.icons[static_cast<std::size_t>(i)]
                   : std::uint16_t{0};
    };
    int pivot = first;
    for (int i = first + 1; i <= last; ++i) {
        const auto pos = static_cast<std::size_t>(i);
        if (compareVariants(list.values[pos], iconAt(i),
                            list.values[static_cast<std::size_t>(pivot)], iconAt(pivot),
                            styles) >= 0) {
            continue;
        }
        // Entry i moves in front of the pivot, which moves one place back.
        std::rotate(list.values.begin() + pivot, list.values.begin() + i,
                    list.values.begin() + i + 1);
        // Icons are moved by the same rotation as the values, or an icon would end up beside
        // another entry. The test leaves out positions that have no icon.
        if (pos < list.icons.size()) {
            std::rotate(list.icons.begin() + pivot, list.icons.begin() + i,
                        list.icons.begin() + i + 1);
        }
        ++pivot;
    }
    // The pivot has reached its final place and belongs to neither part, so each recursion works
    // on a shorter range and ends.
    sortVariants(list, first, pivot - 1, styles);
    sortVariants(list, pivot + 1, last, styles);
}

// Builds one hint per entry by making each entry the item's value in turn and asking getShowHint.
// Error texts are switched off meanwhile, as they would describe the trial values. The entries go
// in through setValueDirect and not setText, so the change handling in setText does not run for
// them.
std::optional<std::vector<std::string>>
TVrntItem::getVariantHints(const std::vector<std::string>& values) {
    const std::string saved = value();
    const bool showError = ShowErrorInHint();
    SetShowErrorInHint(false);
    std::optional<std::vector<std::string>> hints(std::in_place);
    try {
        for (const std::string& entry : values) {
            setValueDirect(entry);
            bool html = false;
            hints->push_back(getShowHint(html));
        }
    } catch (const std::exception&) {
        // One failing hint discards them all, because a shorter list would no longer line up with
        // the entries. The popup then opens without hints, and the lines below still restore the
        // value and the error setting.
        hints.reset();
    }
    setValueDirect(saved);
    SetShowErrorInHint(showError);
    return hints;
}

int TVrntItem::showPopup(IInspectorBox* box) {
    TPopupValues list = getItems();
    if (list.values.empty()) {
        ItemBeep(status());
        return TActionResult::None;
    }
    // The popup uses the item's full sort style, unlike getIndex, so a position chosen here is
    // valid for this local list and must not be passed to setIndex.
    sortVariants(list, 0, static_cast<int>(list.values.size()) - 1, m_sortStyle);
    if (box == nullptr) {
        return TActionResult::Handled;
    }
    const int current = FindTextIndex(list.values, getText());
    std::optional<std::vector<std::string>> hints;
    if (list.values.size() <= MaxHintedVariants) {
        hints = getVariantHints(list.values);
    }
    // The hints are handed over as a pointer into the local optional, or as null when there are
    // too many entries or building them failed. A current of -1 says that the item's text is not
    // in the list.
    const int chosen = box->ShowValuePopup(rowIndex(), list.icons, m_iconPopup,
                                           hints ? &*hints : nullptr, list.values, current);
    if (chosen < 0 || chosen >= static_cast<int>(list.values.size())) {
        return TActionResult::Handled;
    }
    const std::string& text = list.values[static_cast<std::size_t>(chosen)];
    // Picking the entry that is already set is reported as handled but not as a change, so the
    // caller does not react to a new value.
    if (text == getText()) {
        return TActionResult::Handled;
    }
    setTextFromEditor(text);
    return TActionResult::ValueChanged | TActionResult::Handled;
}

int TVrntItem::stepValue(int delta) {
    const TPopupValues list = getItems();
    const int current = FindTextIndex(list.values, getText());
    const int next = current + delta;
    // There is no wrap at either end: from the last of three entries, 2 + 1 = 3 is refused with a
    // beep. The test of current is needed as well, since a text outside the list gives -1, and a
    // step of 1 from there would land on entry 0.
    if (current < 0 || next < 0 || next >= static_cast<int>(list.values.size())) {
        ItemBeep(status());
        return TActionResult::None;
    }
    setTextFromEditor(list.values[static_cast<std::size_t>(next)]);
    return TActionResult::ValueChanged;
}

int TVrntItem::action(IInspectorBox* box, int code, int x, int y) {
    const bool handledHere = IsVariantPopupCode(code) || code == TActionCode::AltLeft ||
                             code == TActionCode::AltRight || code == TActionCode::Delete;
    // Codes this class does not treat itself go to the base before the read-only test, so the base
    // decides what a read-only item does with them.
    if (!handledHere) {
        return TStrgPrev::action(box, code, x, y);
    }
    if (getReadOnly()) {
        return TActionResult::None;
    }
    if (IsVariantPopupCode(code)) {
        return showPopup(box);
    }
    if (code == TActionCode::AltLeft || code == TActionCode::AltRight) {
        return stepValue(code == TActionCode::AltLeft ? -1 : 1);
    }
    if (m_canDelete && !getText().empty()) {
        setTextFromEditor("");
        return TActionResult::ValueChanged;
    }
    return TActionResult::None;
}

void TVrntItem::loadItem(const TLines& lines, int& cursor) {
    TStrgPrev::loadItem(lines, cursor);
    m_canDelete = ReadBoolField(lines, cursor, "CanDelete", m_canDelete);
    m_iconPopup = ReadBoolField(lines, cursor, "IconPopup", m_iconPopup);
    // The style is replaced only when the field is there; a field with an empty text clears it,
    // while an absent field keeps it.
    if (IsFieldAt(lines, cursor, "SortStyle")) {
        m_sortStyle = ParseSortStyle(ReadStrField(lines, cursor, "SortStyle", ""));
    }
}

void TVrntItem::saveItem(TLines& lines) const {
    TStrgPrev::saveItem(lines);
    WriteBoolField(lines, "CanDelete", m_canDelete);
    WriteBoolField(lines, "IconPopup", m_iconPopup);
    WriteStrField(lines, "SortStyle", SortStyleText(m_sortStyle));
}

// --- TEnumItem -------------------------------------------------------------------------------

TEnumItem::TEnumItem(TInspList* owner) : TInspItem(owner) {
    TEnumItem::init();
}

std::string_view TEnumItem::className() const {
    return "TEnumItem";
}

void TEnumItem::init() {
    TInspItem::init();
    m_imageIndex = 0;
}

// Null stands for two cases, no type at all and a type of another class, so callers need a single
// test for both.
const TEnumSpec* TEnumItem::enumSpec() const {
    return dynamic_cast<const TEnumSpec*>(typeSpec());
}

int TEnumItem::valueCount() const {
    const TEnumSpec* const spec = enumSpec();
    return spec != nullptr ? static_cast<int>(spec->Items.size()) : 0;
}

void TEnumItem::assign(const TInspItem& source) {
    // The inherited assign runs first because setIndex checks the index against the type the item
    // has at that moment.
    TInspItem::assign(source);
    if (const auto* other = dynamic_cast<const TEnumItem*>(&source); other != nullptr) {
        setIndex(other->m_index);
        m_iconPopup = other->m_iconPopup;
        m_getTextValueIndex = other->m_getTextValueIndex;
        m_canDelete = other->m_canDelete;
    }
}

std::string TEnumItem::getText() const {
    const TEnumSpec* const spec = enumSpec();
    if (spec == nullptr || m_index < 0 || m_index >= valueCount()) {
        return {};
    }
    return spec->Items[static_cast<std::size_t>(m_index)];
}

void TEnumItem::setText(std::string_view text) {
    const TEnumSpec* const spec = enumSpec();
    // A text that is not among the values becomes index -1, which setIndex refuses with a beep
    // when an enumerated type is set and the value can't be deleted.
    setIndex(spec != nullptr ? FindTextIndex(spec->Items, text) : -1);
}

// The one place that turns a requested index into a stored one. Each negative index counts as -1,
// no selection. In a type with three values, 7 is stored as 2, followed by doChanged and then a
// beep. Without an enumerated type -1 is stored whatever was asked for.
void TEnumItem::setIndex(int index) {
    if (index < 0) {
        index = -1;
    }
    if (index == m_index) {
        return;
    }
    int stored = index;
    if (enumSpec() != nullptr) {
        if (index < 0 && !m_canDelete) {
            ItemBeep(status());
            return;
        }
        if (index >= valueCount()) {
            stored = valueCount() - 1;
        }
    } else {
        stored = -1;
    }
    m_index = stored;
    doChanged();
    if (stored != index) {
        ItemBeep(status());
    }
}

std::string TEnumItem::getTextValue() const {
    const TEnumSpec* const spec = enumSpec();
    // Defines take precedence over the index and the displayed text. A type that has them but none
    // for the current index gives an empty text and does not fall through to the other forms.
    if (spec != nullptr && spec->HasDefines) {
        if (m_index < 0 || m_index >= static_cast<int>(spec->Defines.size())) {
            return {};
        }
        return spec->Defines[static_cast<std::size_t>(m_index)];
    }
    if (m_getTextValueIndex) {
        return std::to_string(m_index);
    }
    return getText();
}

TPopupValues TEnumItem::getItems() const {
    TPopupValues result;
    if (const TEnumSpec* const spec = enumSpec(); spec != nullptr) {
        result.values = spec->Items;
    }
    if (m_iconPopup) {
        result.icons.assign(result.values.size(), 0);
        // The mark vector reaches only as far as the highest index marked so far, so the shorter
        // of the two lengths bounds the loop. A mark replaces the zero icon with the number of its
        // kind.
        const std::size_t marked = std::min(result.icons.size(), m_valueMarks.size());
        for (std::size_t i = 0; i < marked; ++i) {
            if (m_valueMarks[i].kind != TValueMark::TKind::None) {
                result.icons[i] = static_cast<std::uint16_t>(m_valueMarks[i].kind);
            }
        }
    }
    return result;
}

int TEnumItem::getEnumItemCount() const {
    auto* self = const_cast<TEnumItem*>(this);
    const bool icons = m_iconPopup;
    self->m_iconPopup = false;
    const int count = static_cast<int>(getItems().values.size());
    self->m_iconPopup = icons;
    return count;
}

// The pointer leads into the type itself, so it must not be kept beyond the type's life or a
// change of its hints. Null means there are no hints to show.
const std::vector<std::string>* TEnumItem::getEnumHints() const {
    const TEnumSpec* const spec = enumSpec();
    return spec != nullptr && spec->HasHints ? &spec->Hints : nullptr;
}

void TEnumItem::setTypeSpec(TTypeSpec* spec) {
    // Tested before anything is altered, so an item given a type of the wrong class throws with
    // its old type, index and marks intact.
    if (spec != nullptr && dynamic_cast<TEnumSpec*>(spec) == nullptr) {
        ThrowInvalidTypeSpec(spec->ClassName());
    }
    if (spec != typeSpec()) {
        // Marks go by position in the values of the old type and would point at unrelated values
        // in the new one. Setting the same type again keeps them.
        m_valueMarks.clear();
    }
    TInspItem::setTypeSpec(spec);
    // Computed after the new type is in place, since valueCount reads it. Index 5 in a new type
    // with three values becomes 2, and a type without values gives -1. The field is written
    // directly, so neither the beep nor the doChanged of setIndex occurs.
    const int limit = spec != nullptr ? valueCount() - 1 : -1;
    if (m_index > limit) {
        m_index = limit;
    }
    invalidate();
}

bool TEnumItem::hasErrorMark(int index) const {
    return index >= 0 && index < static_cast<int>(m_valueMarks.size()) &&
           m_valueMarks[static_cast<std::size_t>(index)].kind == TValueMark::TKind::Error;
}

// First brings the index in line with the type and reports a missing value or type, then runs the
// inherited check, and last adds the mark of the current value. An index without a mark entry ends
// the method early, which also protects the vector access below.
void TEnumItem::check() {
    if (enumSpec() != nullptr) {
        if (m_index >= valueCount()) {
            m_index = -1;
        }
        if (m_index == -1) {
            setError("No value selected");
        }
    } else {
        m_index = -1;
        setError("No type specified");
    }
    TInspItem::check();
    if (m_index < 0 || m_index >= static_cast<int>(m_valueMarks.size())) {
        return;
    }
    const TValueMark& mark = m_valueMarks[static_cast<std::size_t>(m_index)];
    if (mark.kind == TValueMark::TKind::Error) {
        setError(mark.text);
    } else if (mark.kind == TValueMark::TKind::Warning) {
        addWarning(mark.text);
    }
}

// Sets a mark for a non-blank text and removes it for a blank one. A blank error removes a mark of
// either kind, but a blank warning removes only a warning, so clearing warnings can't erase an
// error. The item is checked again only if the mark really changed.
void TEnumItem::setMark(int index, TValueMark::TKind kind, std::string_view text) {
    if (index < 0) {
        return;
    }
    if (static_cast<int>(m_valueMarks.size()) <= index) {
        // Grows the vector on demand; the new entries in between have no kind set and count as
        // unmarked.
        m_valueMarks.resize(static_cast<std::size_t>(index) + 1);
    }
    TValueMark& mark = m_valueMarks[static_cast<std::size_t>(index)];
    const std::string_view trimmed = TrimBlanks(text);
    bool changedMark = false;
    if (!trimmed.empty()) {
        if (mark.kind != kind || mark.text != text) {
            mark.kind = kind;
            mark.text = text;
            changedMark = true;
        }
    } else if (mark.kind != TValueMark::TKind::None &&
               (kind == TValueMark::TKind::Error || mark.kind == TValueMark::TKind::Warning)) {
        mark = TValueMark{};
        changedMark = true;
    }
    if (changedMark) {
        checkIt_Ex();
    }
}

void TEnumItem::setValueError(int index, std::string_view text) {
    setMark(index, TValueMark::TKind::Error, text);
}

void TEnumItem::setValueWarning(int index, std::string_view text) {
    setMark(index, TValueMark::TKind::Warning, text);
}

// Looks for the first value, other than the current one, that has no error mark, and sets it. A
// result of 1 means that a value was set, 0 that the item was left alone. A warning mark does not
// rule a value out.
int TEnumItem::autoconnect(int, int, int, int) {
    if (getReadOnly() || !hasError() || canEnableItems()) {
        return 0;
    }
    if (std::max(m_index, 0) >= static_cast<int>(m_valueMarks.size()) || hasErrorMark(m_index)) {
        return 0;
    }
    const TPopupValues values = getItems();
    // A list that leaves values out offers only its entries, each by its index in the type's
    // values; the marks and the index set go by that index.
    const std::vector<int>& indices = values.specIndices;
    const std::size_t count = indices.empty() ? values.values.size() : indices.size();
    for (std::size_t i = 0; i < count; ++i) {
        const int index = indices.empty() ? static_cast<int>(i) : indices[i];
        if (index != m_index && !hasErrorMark(index)) {
            setIndex(index);
            return 1;
        }
    }
    return 0;
}

std::string TEnumItem::getShowHint(bool& html) const {
    // Called first because html is passed by reference and may be changed there; its value
    // afterwards decides which form of line break the description gets.
    std::string text = TInspItem::getShowHint(html);
    const std::vector<std::string>* const hints = getEnumHints();
    if (m_index < 0 || hints == nullptr || m_index >= static_cast<int>(hints->size())) {
        return text;
    }
    const std::string& hint = (*hints)[static_cast<std::size_t>(m_index)];
    if (hint.empty()) {
        return text;
    }
    if (html) {
        return text + "<BR/><I>Description for the current value: </I>" + hint;
    }
    return text + "\rDescription for the current value: " + hint;
}

int TEnumItem::action(IInspectorBox* box, int code, int x, int y) {
    if (IsVariantPopupCode(code)) {
        if (enumSpec() == nullptr || getReadOnly()) {
            return TActionResult::None;
        }
        const TPopupValues values = getItems();
        // Without a box there is nothing to show, but the code still counts as handled, as in
        // TVrntItem::showPopup.
        if (box == nullptr) {
            return TActionResult::Handled;
        }
        const std::vector<int>& indices = values.specIndices;
        const std::vector<std::string>* hints = getEnumHints();
        int current = m_index;
        std::vector<std::string> shownHints;
        if (!indices.empty()) {
            // The list leaves values out: its entries, the current one and the descriptions
            // go by the entry's own index in the type's values.
            const auto at = std::find(indices.begin(), indices.end(), m_index);
            // The popup works with positions in the shortened list. With entries 0, 2 and 5, a
            // current index of 2 is shown as position 1, and choosing position 2 sets index 5
            // below. An index of 1 is not offered, so nothing is preselected.
            current = at == indices.end() ? -1 : static_cast<int>(at - indices.begin());
            if (hints != nullptr) {
                for (const int index : indices) {
                    shownHints.push_back(index >= 0 && index < static_cast<int>(hints->size())
                                             ? (*hints)[static_cast<std::size_t>(index)]
                                             : std::string());
                }
                // The replacement list is declared outside this block because the popup call below
                // still reads it through this pointer.
                hints = &shownHints;
            }
        }
        const int chosen = box->ShowValuePopup(rowIndex(), values.icons, m_iconPopup, hints,
                                               values.values, current);
        if (chosen < 0 || chosen == current ||
            (!indices.empty() && chosen >= static_cast<int>(indices.size()))) {
            return TActionResult::Handled;
        }
        setIndex(indices.empty() ? chosen : indices[static_cast<std::size_t>(chosen)]);
        return TActionResult::ValueChanged | TActionResult::Handled;
    }
    if (code == TActionCode::AltLeft || code == TActionCode::AltRight) {
        if (enumSpec() == nullptr || getReadOnly()) {
            return TActionResult::None;
        }
        const bool left = code == TActionCode::AltLeft;
        // Steps through the type's values without wrapping. With three values, index 2 can't go
        // right and beeps. With nothing selected, a step right picks index 0 and a step left
        // beeps.
        if (left ? m_index >= 1 : m_index < valueCount() - 1) {
            setIndex(m_index + (left ? -1 : 1));
            return TActionResult::ValueChanged;
        }
        ItemBeep(status());
        return TActionResult::None;
    }
    if (code == TActionCode::Delete) {
        if (m_index == -1) {
            return TActionResult::None;
        }
        setIndex(-1);
        return TActionResult::ValueChanged;
    }
    return TInspItem::action(box, code, x, y);
}

void TEnumItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    // The type has to be set before the index, which setIndex checks against it. If the type may
    // not change, a stored name is still read and dropped, so that the cursor gets past it.
    if (getTypeChangeAble()) {
        const std::string name = ReadStrField(lines, cursor, "TypeSpecNameState", typeSpecName());
        if (!name.empty()) {
            setTypeSpecName(name);
        }
    } else if (IsFieldAt(lines, cursor, "TypeSpecNameState")) {
        (void)ReadStrField(lines, cursor, "TypeSpecNameState", "");
    }
    // With a value state and a Value field next in line, the index is not taken from this state.
    if (hasValueState() && IsFieldAt(lines, cursor, "Value")) {
        return;
    }
    if (const auto index = ReadStateIndex(*this, lines, cursor, "Index", m_index)) {
        setIndex(*index);
    }
}

void TEnumItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    if (getTypeChangeAble()) {
        WriteStrField(lines, "TypeSpecNameState", typeSpecName());
    }
    WriteInt64Field(lines, "Index", m_index);
}

void TEnumItem::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    setTypeChangeAble(ReadBoolField(lines, cursor, "TypeSpecNameChangeAble", getTypeChangeAble()));
    // Runs ahead of the read, while the cursor still stands where the field is looked for.
    ReportBadNumberField(*this, lines, cursor, "DefaultIndex");
    setIndex(static_cast<int>(ReadInt64Field(lines, cursor, "DefaultIndex", m_index)));
    m_getTextValueIndex = ReadBoolField(lines, cursor, "TextValueIndex", m_getTextValueIndex);
    setRuntimeProperty(ReadBoolField(lines, cursor, "RuntimeProperty", getRuntimeProperty()));
    // An absent field turns deletion off here, whereas the other options read in this method fall
    // back to their current setting.
    m_canDelete = ReadBoolField(lines, cursor, "CanDelete", false);
    m_iconPopup = ReadBoolField(lines, cursor, "IconPopup", m_iconPopup);
}

void TEnumItem::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteBoolField(lines, "TypeSpecNameChangeAble", getTypeChangeAble());
    WriteInt64Field(lines, "DefaultIndex", m_index);
    WriteBoolField(lines, "TextValueIndex", m_getTextValueIndex);
    WriteBoolField(lines, "RuntimeProperty", getRuntimeProperty());
    WriteBoolField(lines, "CanDelete", m_canDelete);
    WriteBoolField(lines, "IconPopup", m_iconPopup);
}

// The item names are the ones className returns, so a class written under its name can be created
// again from it. TStrgPrev is not registered here, as it serves as a base for the two string
// items.
void RegisterStringItemClasses() {
    RegisterItemClass("TStrgItem", &MakeItemOfClass<TStrgItem>);
    RegisterItemClass("TVrntItem", &MakeItemOfClass<TVrntItem>);
    RegisterItemClass("TEnumItem", &MakeItemOfClass<TEnumItem>);
    RegisterTypeSpecClass("TEnumSpec", &MakeTypeSpecOfClass<TEnumSpec>);
    RegisterTypeSpecClass("TBoolSpec", &MakeTypeSpecOfClass<TBoolSpec>);
}

} // namespace ds
