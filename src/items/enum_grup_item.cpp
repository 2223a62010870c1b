/*
 * Runs a group item whose value is an index into the texts of an enumeration type, with -1 for no
 * value. A new index goes through setIndex, which clips it and calls applyMatrix to show, hide,
 * enable or disable the governed children. The same matrix, asked through isChildEnabled, decides
 * which children are collected and which define symbols. Marks kept by value position feed both
 * check and the pop-up. Definitions, links and states are read in the order in which the matching
 * save methods write them, and the matrix comes with the links, since it points to other items.
 */
#include "items/enum_grup_item.h"

#include "items/i_inspector_box.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/items_internal.h"
#include "items/type_spec.h"

#include "foundation/abstract_storage.h"
#include "foundation/number_conv.h"
#include "foundation/xml_reader.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::int16_t EnumListImage = 0; // "INSP_LIST"

// These codes open the list of values. action tests them twice: first to refuse them without an
// enumeration type or on a read-only item, then to show the list.
bool IsPopupCode(int code) {
    return code == TActionCode::ValueDoubleClick || code == TActionCode::Button1 ||
           code == TActionCode::Enter || code == TActionCode::AltDown;
}

// Modes {0, 2} become "0,2" and an empty list becomes an empty text, which ParseModes turns back
// into the same lists.
std::string JoinModes(const std::vector<std::int32_t>& modes) {
    std::string text;
    for (const std::int32_t mode : modes) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(mode);
    }
    return text;
}

// A part that is no number counts as value 0.
std::vector<std::int32_t> ParseModes(std::string_view text) {
    std::vector<std::int32_t> modes;
    // An empty text must give an empty list, meaning enabled in no value. Without this test the
    // loop would add one part, and the child would be enabled in value 0.
    if (text.empty()) {
        return modes;
    }
    std::size_t start = 0;
    // The last part has no comma after it, so the test for the end comes after the part is stored.
    // "1, 3" gives {1, 3}, and "1,x" gives {1, 0}.
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = TrimBlanks(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const std::optional<std::int64_t> value = TryStrToInt64(part);
        modes.push_back(value ? static_cast<std::int32_t>(*value) : 0);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return modes;
}

} // namespace

TEnumGrupItem::TEnumGrupItem(TInspList* owner) : TGrupPrev(owner) {
    TEnumGrupItem::init();
}

std::string_view TEnumGrupItem::className() const {
    return "TEnumGrupItem";
}

// The base init runs first so that the settings made here are the ones that stay. The index is set
// directly, not by setIndex, because there is neither a matrix to apply nor a change to report
// yet.
void TEnumGrupItem::init() {
    TGrupPrev::init();
    m_matrix.clear();
    children().SetPrefix("EnmGrpItm");
    m_index = -1;
    m_imageIndex = EnumListImage;
    setFlag(TItemFlag::EditLine, false);
    m_getTextValueIndex = true;
    setFlag(TItemFlag::HasValue, true);
    setExpandedDirect(TExpanded::expYES);
    updateGroupSign();
}

// The result is nullptr both when no type is set and when the type is of another class, so callers
// need one test for the two cases.
const TEnumSpec* TEnumGrupItem::enumSpec() const {
    return dynamic_cast<const TEnumSpec*>(typeSpec());
}

int TEnumGrupItem::valueCount() const {
    const TEnumSpec* const spec = enumSpec();
    return spec != nullptr ? static_cast<int>(spec->Items.size()) : 0;
}

// --- value -----------------------------------------------------------------------------------

void TEnumGrupItem::setIndex(int index) {
    if (index == m_index) {
        return;
    }
    if (typeSpec() == nullptr) {
        m_index = -1;
    } else {
        if (index < 0) {
            ItemBeep(status());
            return;
        }
        m_index = std::min(index, valueCount() - 1);
    }
    applyMatrix();
}

// A value of -1 matches no entry unless -1 itself stands among its modes, so normally the governed
// children are off while nothing is selected.
bool TEnumGrupItem::enabledIn(const TEnabledItemInfo& entry) const {
    return std::find(entry.Modes.begin(), entry.Modes.end(), m_index) != entry.Modes.end();
}

// Brings the children in line with the current value and then reports the change. A child that was
// hidden when its entry was made stays hidden even when enabled: the matrix can take visibility
// away but not add it.
void TEnumGrupItem::applyMatrix() {
    // Going backwards lets the first entry win when an item occurs twice, because it is applied
    // last. entryFor also returns the first one, so the flags and isChildEnabled agree.
    for (auto it = m_matrix.rbegin(); it != m_matrix.rend(); ++it) {
        const bool enabled = enabledIn(*it);
        it->Item->setVisible(enabled && it->WasVisible);
        it->Item->setDisabled(!enabled);
    }
    // Group signs are refreshed after all flags are set, since a sign worked out in the loop above
    // could rest on children not yet switched. Groups that are off in this value are not collected
    // and keep their sign.
    std::vector<TInspItem*> enabledItems;
    collectChildren(enabledItems, false);
    for (TInspItem* const item : enabledItems) {
        if (auto* const group = dynamic_cast<TGrupPrev*>(item); group != nullptr) {
            group->updateGroupSign();
        }
    }
    children().NotifyItemChanged(nullptr);
    doChanged();
}

const TEnabledItemInfo* TEnumGrupItem::entryFor(const TInspItem* item) const {
    for (const TEnabledItemInfo& entry : m_matrix) {
        if (entry.Item == item) {
            return &entry;
        }
    }
    return nullptr;
}

// Climbs from the child towards this group, and the nearest entry found decides. If a subgroup is
// enabled in values 1 and 2, an item inside it without its own entry is disabled at value 0. When
// no entry is met on the way, the child counts as enabled.
bool TEnumGrupItem::isChildEnabled(const TInspItem* child) const {
    if (m_matrix.empty()) {
        return true;
    }
    // A descendant without an entry follows the group that holds it.
    for (const TInspItem* item = child; item != nullptr;) {
        if (const TEnabledItemInfo* const entry = entryFor(item); entry != nullptr) {
            return enabledIn(*entry);
        }
        const TInspItem* const parent = item->parentItem();
        if (parent == nullptr || parent == this) {
            return true;
        }
        item = parent;
    }
    return true;
}

// With all set, the matrix plays no part. Otherwise a disabled child is left out together with
// everything below it, and each child taken stands before its own descendants.
void TEnumGrupItem::collectChildren(std::vector<TInspItem*>& target, bool all) const {
    if (all) {
        children().CollectItems(target, true);
        return;
    }
    for (int i = 0; i < children().GetCount(); ++i) {
        TInspItem* const child = children().GetItem(i);
        if (!isChildEnabled(child)) {
            continue;
        }
        target.push_back(child);
        child->collectChildren(target, false);
    }
}

void TEnumGrupItem::setEnabledItemsMatrix(const std::vector<TEnabledItemInfo>* matrix) {
    if (matrix == nullptr) {
        WarningBeep();
        return;
    }
    // The entries are copied, so the caller's vector may go away, but the items they point to must
    // live on. isChildEnabled follows the new matrix at once; the visible and disabled flags of
    // the children change when applyMatrix next runs.
    m_matrix = *matrix;
}

std::string TEnumGrupItem::getText() const {
    const TEnumSpec* const spec = enumSpec();
    if (spec == nullptr || m_index < 0 || m_index >= static_cast<int>(spec->Items.size())) {
        return {};
    }
    return spec->Items[static_cast<std::size_t>(m_index)];
}

// The text must match a value exactly, including case; of equal texts the first counts. An unknown
// text passes -1 to setIndex, which refuses it when a type is set, so the old value stays.
void TEnumGrupItem::setText(std::string_view text) {
    int found = -1;
    if (const TEnumSpec* const spec = enumSpec(); spec != nullptr) {
        const auto it = std::find(spec->Items.begin(), spec->Items.end(), text);
        if (it != spec->Items.end()) {
            found = static_cast<int>(it - spec->Items.begin());
        }
    }
    setIndex(found);
}

// The type's defines come first, then the index as a number, then the value text. At index 2, a
// type without defines gives "2" or the third text, depending on m_getTextValueIndex. An index
// beyond the defines gives an empty text.
std::string TEnumGrupItem::getTextValue() const {
    const TEnumSpec* const spec = enumSpec();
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

void TEnumGrupItem::setTypeSpec(TTypeSpec* spec) {
    // The class is tested before anything changes, so a refused type leaves the item as it was.
    // The static_cast below relies on this test.
    if (spec != nullptr && dynamic_cast<TEnumSpec*>(spec) == nullptr) {
        throw std::runtime_error("Invalid class typecast: " + std::string(spec->ClassName()));
    }
    // Marks are kept by position in the list of values, so they would point to the wrong values
    // under another type.
    if (spec != typeSpec()) {
        m_valueMarks.clear();
    }
    if (spec == nullptr) {
        m_index = -1;
    } else {
        const int count = static_cast<int>(static_cast<TEnumSpec*>(spec)->Items.size());
        // The index is fitted to the new type: with three values, 5 becomes 2 and -1 becomes 0. A
        // type without values leaves -1, because count - 1 is then -1.
        m_index = std::min(m_index, count - 1);
        if (m_index < 0 && count > 0) {
            m_index = 0;
        }
    }
    TGrupPrev::setTypeSpec(spec);
    invalidate();
}

// --- marks and check -------------------------------------------------------------------------

void TEnumGrupItem::setMark(int index, TValueMark::TKind kind, std::string_view text) {
    if (index < 0) {
        return;
    }
    if (static_cast<int>(m_valueMarks.size()) <= index) {
        m_valueMarks.resize(static_cast<std::size_t>(index) + 1);
    }
    TValueMark& mark = m_valueMarks[static_cast<std::size_t>(index)];
    if (!TrimBlanks(text).empty()) {
        if (mark.kind == kind && mark.text == text) {
            return;
        }
        mark.kind = kind;
        mark.text = text;
    } else {
        // A blank text clears a mark, but not equally for both kinds: a blank error clears errors
        // and warnings, while a blank warning clears a warning and leaves an error standing.
        const bool clears =
            mark.kind != TValueMark::TKind::None &&
            (kind == TValueMark::TKind::Error || mark.kind == TValueMark::TKind::Warning);
        if (!clears) {
            return;
        }
        mark = TValueMark{};
    }
    checkIt_Ex();
}

void TEnumGrupItem::setIndexError(int index, std::string_view text) {
    setMark(index, TValueMark::TKind::Error, text);
}

void TEnumGrupItem::setIndexWarning(int index, std::string_view text) {
    setMark(index, TValueMark::TKind::Warning, text);
}

// Drops an index the type no longer covers before testing for a missing value, so a type without
// values also ends in "No value selected". Of the marks, only the one on the current value counts;
// the others are seen in the pop-up.
void TEnumGrupItem::check() {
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
    TGrupPrev::check();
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

// --- pop-up and actions ----------------------------------------------------------------------

TPopupValues TEnumGrupItem::getPopupItems() const {
    TPopupValues popup;
    if (const TEnumSpec* const spec = enumSpec(); spec != nullptr) {
        popup.values = spec->Items;
    }
    if (!m_iconPopup) {
        return popup;
    }
    popup.icons.assign(popup.values.size(), 0);
    // The marks and the values have independent sizes, so the loop stops at the shorter one. With
    // five values and two marks, the last three icons stay 0.
    const std::size_t marked = std::min(popup.icons.size(), m_valueMarks.size());
    for (std::size_t i = 0; i < marked; ++i) {
        const TValueMark::TKind kind = m_valueMarks[i].kind;
        if (kind == TValueMark::TKind::Error || kind == TValueMark::TKind::Warning) {
            popup.icons[i] = static_cast<std::uint16_t>(kind);
        }
    }
    return popup;
}

int TEnumGrupItem::getPopupItemCount() const {
    return valueCount();
}

const std::vector<std::string>* TEnumGrupItem::getPopupHints() const {
    const TEnumSpec* const spec = enumSpec();
    return spec != nullptr && spec->HasHints ? &spec->Hints : nullptr;
}

// A return without ValueChanged tells the caller that the value was left alone. RebuildRows goes
// with a change because the matrix may have shown or hidden children. Codes not treated here go to
// the base class.
int TEnumGrupItem::action(IInspectorBox* box, int code, int x, int y) {
    const bool stepCode = code == TActionCode::AltLeft || code == TActionCode::AltRight;
    if (IsPopupCode(code) || stepCode) {
        if (enumSpec() == nullptr || getReadOnly()) {
            return TActionResult::None;
        }
    }
    if (IsPopupCode(code)) {
        const TPopupValues popup = getPopupItems();
        if (box == nullptr) {
            return TActionResult::Handled;
        }
        const int chosen = box->ShowValuePopup(rowIndex(), popup.icons, m_iconPopup,
                                               getPopupHints(), popup.values, m_index);
        // A negative result means that nothing was chosen. This and choosing the current value
        // again still count as handled, but not as a change.
        if (chosen < 0 || chosen == m_index) {
            return TActionResult::Handled;
        }
        setIndex(chosen);
        return TActionResult::ValueChanged | TActionResult::RebuildRows | TActionResult::Handled;
    }
    if (stepCode) {
        const bool left = code == TActionCode::AltLeft;
        // With three values, a step right from 2 or left from 0 only beeps. From -1 a step right
        // selects value 0.
        if (left ? m_index >= 1 : m_index < valueCount() - 1) {
            setIndex(m_index + (left ? -1 : 1));
            return TActionResult::ValueChanged | TActionResult::RebuildRows;
        }
        ItemBeep(status());
        return TActionResult::None;
    }
    if (code == TActionCode::Delete) {
        if (m_index == -1) {
            return TActionResult::None;
        }
        setIndex(-1);
        return TActionResult::ValueChanged | TActionResult::RebuildRows;
    }
    return TGrupPrev::action(box, code, x, y);
}

std::string TEnumGrupItem::getShowHint(bool& html) const {
    // The base call comes first because html is passed by reference and can be set there; it then
    // decides between markup and a plain line break for the added description.
    std::string text = TGrupPrev::getShowHint(html);
    const std::vector<std::string>* const hints = getPopupHints();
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

// An item without a symbol or a value defines nothing itself, but its enabled children still do.
// Disabled children are skipped with all they contain, so the symbols follow the current value.
// Children are visited from last to first.
void TEnumGrupItem::makeDefines() {
    if (!symbol().empty() && m_index >= 0) {
        defineSymbol(symbol(), getTextValue());
    }
    for (int i = children().GetCount() - 1; i >= 0; --i) {
        TInspItem* const child = children().GetItem(i);
        if (isChildEnabled(child)) {
            child->makeDefines();
        }
    }
}

// --- definitions, links and states -----------------------------------------------------------

void TEnumGrupItem::loadItem(const TLines& lines, int& cursor) {
    TGrupPrev::loadItem(lines, cursor);
    m_getTextValueIndex = ReadBoolField(lines, cursor, "TextValueIndex", m_getTextValueIndex);
    m_iconPopup = ReadBoolField(lines, cursor, "IconPopup", m_iconPopup);
    ReportBadNumberField(*this, lines, cursor, "DefaultIndex");
    // The fallback is at least 0, because setIndex would refuse -1 once a type is set.
    setIndex(static_cast<int>(ReadInt64Field(lines, cursor, "DefaultIndex", std::max(0, m_index))));
    children().LoadItems(lines, cursor);
    updateGroupSign();
}

void TEnumGrupItem::saveItem(TLines& lines) const {
    TGrupPrev::saveItem(lines);
    WriteBoolField(lines, "TextValueIndex", m_getTextValueIndex);
    WriteBoolField(lines, "IconPopup", m_iconPopup);
    WriteInt64Field(lines, "DefaultIndex", m_index);
    children().SaveItems(lines);
}

void TEnumGrupItem::loadLinks(const TLines& lines, int& cursor) {
    TGrupPrev::loadLinks(lines, cursor);
    std::int64_t count = ReadInt64Field(lines, cursor, "EIM_NumRecords", 0);
    if (count <= 0) {
        return;
    }
    // Each record takes two lines: a count beyond the text is broken input, not a reason to
    // loop for billions of steps.
    const std::int64_t room = (static_cast<std::int64_t>(lines.size()) - cursor) / 2;
    if (count > room) {
        if (list() != nullptr) {
            list()->ReportDefinitionError(cursor, "Bad number in EIM_NumRecords");
        }
        count = room;
    }
    m_matrix.clear();
    // saveLinks writes the records from the last to the first. Reading in the same order and
    // inserting each at the front restores the original order of the matrix.
    for (std::int64_t k = count - 1; k >= 0; --k) {
        TInspItem* const item = readLink(lines, cursor, "Item" + std::to_string(k), nullptr);
        TEnabledItemInfo entry;
        // The modes are read before the item is tested, so a record whose link leads nowhere is
        // still consumed and the next one starts at its own line.
        entry.Modes = ParseModes(ReadStrField(lines, cursor, "EnblModes", ""));
        if (item == nullptr) {
            continue;
        }
        entry.Item = item;
        // The flag must be taken before applyMatrix below, which overwrites the visibility of the
        // item.
        entry.WasVisible = item->getVisible();
        m_matrix.insert(m_matrix.begin(), std::move(entry));
    }
    // The value is applied again so that the new matrix takes effect.
    applyMatrix();
}

void TEnumGrupItem::saveLinks(TLines& lines) const {
    TGrupPrev::saveLinks(lines);
    WriteInt64Field(lines, "EIM_NumRecords", static_cast<std::int64_t>(m_matrix.size()));
    // The decrement sits in the test because k is unsigned: size 3 runs through 2, 1 and 0, and an
    // empty matrix does not enter the loop.
    for (std::size_t k = m_matrix.size(); k-- > 0;) {
        writeLink(lines, "Item" + std::to_string(k), m_matrix[k].Item);
        WriteStrField(lines, "EnblModes", JoinModes(m_matrix[k].Modes));
    }
}

void TEnumGrupItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    // The index is restored before the states of the children, so applyMatrix runs first and the
    // children's own states are read afterwards.
    setIndex(static_cast<int>(ReadInt64Field(lines, cursor, "Index", m_index)));
    loadChildStates(lines, cursor, true);
    updateGroupSign();
}

void TEnumGrupItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    WriteInt64Field(lines, "Index", m_index);
    saveChildStates(lines);
}

void TEnumGrupItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    setIndex(static_cast<int>(storage.ReadInt64("Index", m_index)));
    loadChildStatesFromStorage(storage, false);
    updateGroupSign();
}

void TEnumGrupItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteInt64("Index", m_index);
    saveChildStatesToStorage(storage);
}

void TEnumGrupItem::saveSimpleState(TAbstractStorage& storage) const {
    // Name and value go into quoted attributes, so both pass through XmlCharRefs. The value is the
    // text, not the index, and is empty when nothing is selected.
    storage.BeginSection("enumgroup name=\"" + XmlCharRefs(itemName()) + "\" value=\"" +
                             XmlCharRefs(getText()) + "\"",
                         false);
    children().SaveSimpleState(storage);
    storage.EndSection("", "enumgroup", false);
}

void RegisterEnumGroupItemClasses() {
    RegisterItemClass("TEnumGrupItem", &MakeItemOfClass<TEnumGrupItem>);
}

} // namespace ds
