// Definitions, states and links of TInspItem in the sectioned text and storage forms.

#include "items/insp_item.h"

#include "items/insp_list.h"
#include "items/items_internal.h"
#include "items/type_spec.h"

#include "foundation/ascii.h"

namespace ds {

// Asks for the fields in the order saveItem writes them. "Type" is not read here, because
// LoadOneItem has already used it to pick the class. For many fields the item's current value is
// passed as the default, so a shortened definition keeps what the item was created with.
void TInspItem::loadItem(const TLines& lines, int& cursor) {
    setItemName(ReadStrField(lines, cursor, "Name", m_itemName));
    m_symbol = ReadStrField(lines, cursor, "Symbol", m_symbol);
    // m_symbol was assigned directly, so the layout change has to be announced here; symbol
    // searches that are kept would otherwise still go by the old symbol.
    layoutChanged();
    const std::string specName = ReadStrField(lines, cursor, "TypeSpec", typeSpecName());
    setTypeSpecName(specName);
    (void)ReadStrFieldIfAt(lines, cursor, "Access", "");
    std::string hint = ReadTextField(lines, cursor, "Hint", m_hint);
    // A hint holding a backslash followed by n, but no real carriage return, is taken as escaped:
    // First\nSecond becomes two lines. A hint that already has a carriage return is left alone, so
    // a literal backslash-n in it survives.
    if (hint.find("\\n") != std::string::npos && hint.find('\r') == std::string::npos) {
        hint = UnescapeText(hint);
    }
    m_hint = hint;
    const std::string levelText = ReadStrField(lines, cursor, "ItemLevel", "");
    // Level text that is absent or not recognised gives itlBASIC; no error is reported, unlike in
    // loadBaseState.
    setItemLevel(ItemLevelFromText(levelText).value_or(TItemLevel::itlBASIC));
    // Here and in the next three blocks only the value that differs from the default is acted on.
    // A field that is absent, or that holds the default, leaves the item's flag untouched.
    if (!ReadBoolFieldIfAt(lines, cursor, "IsInGIDE", true)) {
        setIsInGIDE(false);
    }
    if (!ReadBoolFieldIfAt(lines, cursor, "IsInStandAlone", true)) {
        setIsInStandAlone(false);
        // Overrides the ItemLevel read above, so this must stay after it and before
        // m_definedItemLevel is taken.
        setItemLevel(TItemLevel::itlHIDDEN);
    }
    if (ReadBoolFieldIfAt(lines, cursor, "IsVisibleInOtherBeans", false)) {
        setIsVisibleInOtherBeans(true);
    }
    if (ReadBoolFieldIfAt(lines, cursor, "AreBeansInformed_CHG", false)) {
        setAreBeansInformed_CHG(true);
    }
    (void)ReadStrFieldIfAt(lines, cursor, "Importance", "");
    setVisible(ReadBoolFieldIfAt(lines, cursor, "Visible", getVisible()));
    if (IsFieldAt(lines, cursor, "ReadOnly")) {
        setReadOnly(ReadBoolFieldIfAt(lines, cursor, "ReadOnly", getReadOnly()));
    }
    // Keeps the raw flag, not the getter's answer, as the defined value; loadBaseState later uses
    // it as a lower bound that a state cannot undo.
    setDefinedReadOnly(hasFlag(TItemFlag::ReadOnly));
    setBoldName(ReadBoolFieldIfAt(lines, cursor, "BoldName", getBoldName()));
    setBoldItem(ReadBoolFieldIfAt(lines, cursor, "BoldItem", getBoldItem()));
    setEditLine(ReadBoolField(lines, cursor, "EditLine", getEditLine()));
    // Baseline for saveBaseState, which writes a level only when it differs from this one. It must
    // follow each setItemLevel call above.
    m_definedItemLevel = m_itemLevel;
    m_htmlDocVisible =
        ReadBoolFieldIfAt(lines, cursor, "HtmlDocumentation_Visible", m_htmlDocVisible);
    m_htmlDocHint = ReadTextFieldIfAt(lines, cursor, "HtmlDocumentation_Hint", m_htmlDocHint);
}

// The order of the lines is part of the format, since loadItem reads optional fields only where
// the cursor stands. Fields at their default are left out, and loadItem then falls back to that
// default.
void TInspItem::saveItem(TLines& lines) const {
    WriteStrField(lines, "Type", className());
    WriteStrField(lines, "Name", m_itemName);
    WriteStrField(lines, "Symbol", m_symbol);
    WriteStrField(lines, "TypeSpec", typeSpecName());
    WriteTextField(lines, "Hint", m_hint);
    WriteStrField(lines, "ItemLevel", ItemLevelText(m_itemLevel));
    if (!getIsInGIDE()) {
        WriteBoolField(lines, "IsInGIDE", false);
    }
    if (!getIsInStandAlone()) {
        WriteBoolField(lines, "IsInStandAlone", false);
    }
    if (getIsVisibleInOtherBeans()) {
        WriteBoolField(lines, "IsVisibleInOtherBeans", true);
    }
    if (getAreBeansInformed_CHG()) {
        WriteBoolField(lines, "AreBeansInformed_CHG", true);
    }
    if (!getVisible()) {
        WriteBoolField(lines, "Visible", false);
    }
    if (getReadOnly()) {
        // The getter decides whether the line appears, the raw flag what it says; where the two
        // differ, the flag's value is stored.
        WriteBoolField(lines, "ReadOnly", hasFlag(TItemFlag::ReadOnly));
    }
    if (getBoldName()) {
        WriteBoolField(lines, "BoldName", true);
    }
    if (getBoldItem()) {
        WriteBoolField(lines, "BoldItem", true);
    }
    WriteBoolField(lines, "EditLine", getEditLine());
    if (!m_htmlDocVisible) {
        WriteBoolField(lines, "HtmlDocumentation_Visible", false);
    }
    // An empty hint or "%hint" is not written; loading then keeps the value the item already has.
    if (!m_htmlDocHint.empty() && !SameText(m_htmlDocHint, "%hint")) {
        WriteTextField(lines, "HtmlDocumentation_Hint", m_htmlDocHint);
    }
}

// --- state -----------------------------------------------------------------------------------

void TInspItem::loadBaseState(const TLines& lines, int& cursor) {
    TKS_Sts* const sts = status();
    if (sts != nullptr && sts->LoadReadOnlyState) {
        if (const auto readOnly = ReadStateBool(*this, lines, cursor, "ReadOnly", getReadOnly())) {
            // A state can make an item read-only but cannot release one defined so: a stored false
            // with a defined true still gives true.
            setReadOnly(*readOnly || getDefinedReadOnly());
        }
        if (sts->LoadUserReadOnlyState) {
            // Without its own field, the user flag follows the read-only value just settled above.
            // In both branches the old flag is or-ed in, so loading can set it but not clear it.
            if (!IsFieldAt(lines, cursor, "UserReadOnly")) {
                setUserReadOnly(getReadOnly() || getUserReadOnly());
            } else if (const auto user =
                           ReadStateBool(*this, lines, cursor, "UserReadOnly", getUserReadOnly())) {
                setUserReadOnly(*user || getUserReadOnly());
            }
        }
    }
    if (!IsFieldAt(lines, cursor, "BasAdvHid")) {
        return;
    }
    const std::string levelText = ReadStrField(lines, cursor, "BasAdvHid", "");
    if (const auto level = ItemLevelFromText(levelText)) {
        setItemLevel(*level);
        return;
    }
    // The field's line is the one just read.
    ReportStateError(*this, cursor, "Bad value in BasAdvHid of item " + m_itemName);
}

void TInspItem::saveBaseState(TLines& lines) const {
    if (TKS_Sts* const sts = status(); sts != nullptr) {
        if (sts->LoadReadOnlyState) {
            WriteBoolField(lines, "ReadOnly", hasFlag(TItemFlag::ReadOnly));
        }
        if (sts->LoadUserReadOnlyState) {
            WriteBoolField(lines, "UserReadOnly", hasFlag(TItemFlag::UserReadOnly));
        }
    }
    // Only a level changed since the definition is stored, so untouched items follow the
    // definition if its level is changed later.
    if (m_itemLevel != m_definedItemLevel) {
        WriteStrField(lines, "BasAdvHid", ItemLevelText(m_itemLevel));
    }
}

void TInspItem::loadState(const TLines& lines, int& cursor) {
    loadBaseState(lines, cursor);
}
void TInspItem::saveState(TLines& lines) const {
    saveBaseState(lines);
}
// --- links -----------------------------------------------------------------------------------

TInspItem* TInspItem::findInRootList(std::string_view symbol) const {
    TInspList* const root = getRootList();
    return root != nullptr ? root->FindItemBySymbol(symbol) : nullptr;
}

TInspItem* TInspItem::readLink(const TLines& lines, int& cursor, std::string_view key,
                               TInspItem* oldTarget) const {
    // Three outcomes: no such field keeps the old target, "NULL" clears it, and a symbol that is
    // not found under the root list clears it too.
    if (!IsFieldAt(lines, cursor, key)) {
        return oldTarget;
    }
    const std::string symbol = ReadStrField(lines, cursor, key, "NULL");
    if (symbol == "NULL") {
        return nullptr;
    }
    return findInRootList(symbol);
}

void TInspItem::writeLink(TLines& lines, std::string_view key, const TInspItem* target) const {
    if (target == nullptr) {
        WriteStrField(lines, key, "NULL");
        return;
    }
    // A target without a symbol could not be found again on loading, so the user hears a beep and
    // the link is stored as none.
    if (target->symbol().empty()) {
        ItemBeep(status());
        WriteStrField(lines, key, "NULL");
        return;
    }
    WriteStrField(lines, key, target->symbol());
}

void TInspItem::loadLinks(const TLines& lines, int& cursor) {
    setEnableItem(readLink(lines, cursor, "EnblLink", m_enableItem));
}

void TInspItem::saveLinks(TLines& lines) const {
    writeLink(lines, "EnblLink", m_enableItem);
}

// Only looks for the section and tells whether it is there; no link is read at this point.
bool TInspItem::loadAllLinks(const TLines& lines, int& cursor) {
    return FindSection(lines, cursor, "Links");
}

void TInspItem::saveAllLinks(TLines& lines) const {
    WriteSection(lines, "Links", true);
}

} // namespace ds
