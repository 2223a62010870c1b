// The storage forms of item states and of item state blocks: the same keys as the sectioned text,
// written through the settings storage interface (text or XML).

#include "items/bool_date_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/items_internal.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include "foundation/abstract_storage.h"

#include <exception>

namespace ds {

// The base reader runs first and may stop before Index when a Value follows. An absent Value then
// sets m_defaultValue, while an unreadable one gives nullopt and leaves the item as the base
// reader left it.
void TBoolItem::loadStateFromStorage(TAbstractStorage& storage) {
    TEnumItem::loadStateFromStorage(storage);
    if (const auto value = ReadStateBool(*this, storage, "Value", m_defaultValue)) {
        setValue(*value);
    }
}
void TBoolItem::saveStateToStorage(TAbstractStorage& storage) const {
    TEnumItem::saveStateToStorage(storage);
    storage.WriteBool("Value", isTrue());
}
void TDateItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    // The current date is the default, so a state without Date keeps it, unlike TRealItem, where
    // an absent Value sets 0.
    if (const auto date = ReadStateFloat(*this, storage, "Date", m_date)) {
        setDate(static_cast<double>(*date));
    }
}
void TDateItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteFloat("Date", m_date);
}
void TTimeItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    if (const auto time = ReadStateFloat(*this, storage, "Time", m_time)) {
        setTime(static_cast<double>(*time));
    }
}
void TTimeItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteFloat("Time", m_time);
}

// Fields are looked for at the current storage position, so this order must stay the one in which
// saveBaseStateToStorage() writes them. The read-only flags take part only when the status record
// asks for them.
void TInspItem::loadBaseStateFromStorage(TAbstractStorage& storage) {
    TKS_Sts* const sts = status();
    if (sts != nullptr && sts->LoadReadOnlyState) {
        if (const auto readOnly = ReadStateBool(*this, storage, "ReadOnly", getReadOnly())) {
            // A stored false cannot unlock an item whose definition makes it read-only.
            setReadOnly(*readOnly || getDefinedReadOnly());
        }
        if (sts->LoadUserReadOnlyState) {
            // Without a UserReadOnly field the user flag follows the ReadOnly state set just
            // above. In both branches a flag that is already set stays set.
            if (!storage.IsValueAt("UserReadOnly")) {
                setUserReadOnly(getReadOnly() || getUserReadOnly());
            } else if (const auto user =
                           ReadStateBool(*this, storage, "UserReadOnly", getUserReadOnly())) {
                setUserReadOnly(*user || getUserReadOnly());
            }
        }
    }
    // The level is saved only when it differs from the defined one, so a missing field is normal
    // and leaves the level alone.
    if (!storage.IsValueAt("BasAdvHid")) {
        return;
    }
    const std::string levelText = storage.ReadString("BasAdvHid", "");
    if (const auto level = ItemLevelFromText(levelText)) {
        setItemLevel(*level);
        return;
    }
    // An unknown level text is reported and the item keeps its level.
    ReportStateError(*this, storage.GetPosition(), "Bad value in BasAdvHid of item " + m_itemName);
}

void TInspItem::saveBaseStateToStorage(TAbstractStorage& storage) const {
    if (TKS_Sts* const sts = status(); sts != nullptr) {
        if (sts->LoadReadOnlyState) {
            storage.WriteBool("ReadOnly", hasFlag(TItemFlag::ReadOnly));
        }
        if (sts->LoadUserReadOnlyState) {
            storage.WriteBool("UserReadOnly", hasFlag(TItemFlag::UserReadOnly));
        }
    }
    if (m_itemLevel != m_definedItemLevel) {
        storage.WriteString("BasAdvHid", ItemLevelText(m_itemLevel));
    }
}

void TInspItem::loadStateFromStorage(TAbstractStorage& storage) {
    loadBaseStateFromStorage(storage);
}
void TInspItem::saveStateToStorage(TAbstractStorage& storage) const {
    saveBaseStateToStorage(storage);
}
void TInspItem::saveSimpleState(TAbstractStorage& storage) const {
    storage.WriteString(MakeIdentifier(m_itemName), getText());
}

// An absent Value or Base gives 0, an unreadable one gives the item's present number or radix.
// Both go to applyState() in one call, so it sees the new number and radix together.
void TIntgItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    const auto value = ReadStateInt64(*this, storage, "Value", 0);
    const auto base = ReadStateInt64(*this, storage, "Base", 0);
    applyState(value.value_or(m_value), base.value_or(static_cast<std::int64_t>(m_valueRadix)));
}
void TIntgItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteInt64("Value", m_value);
    storage.WriteInt64("Base", static_cast<std::int64_t>(m_valueRadix));
}
void TIntgItem::saveSimpleState(TAbstractStorage& storage) const {
    storage.WriteInt64(MakeIdentifier(itemName()), m_value);
}
void TRealItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    if (const auto value = ReadStateFloat(*this, storage, "Value", 0)) {
        setValue(static_cast<double>(*value));
    }
}
void TRealItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteFloat("Value", m_value);
}
void TRealItem::saveSimpleState(TAbstractStorage& storage) const {
    storage.WriteFloat(MakeIdentifier(itemName()), m_value);
}

void TStrgPrev::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    setText(storage.ReadString("Value", getText()));
}
void TStrgPrev::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteString("Value", getText());
}
// With the edit line off, the stored text must not replace the present one. The base reader still
// runs, because it reads the common state and moves the storage past Value; the earlier text is
// then put back.
void TStrgItem::loadStateFromStorage(TAbstractStorage& storage) {
    const std::string before = getText();
    TStrgPrev::loadStateFromStorage(storage);
    if (!getEditLine()) {
        setValueDirect(before);
    }
}

void TEnumItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    // The type name is read before the index, in the order of saving. When the type cannot change,
    // a stored name is still read and dropped, so that it does not stand in the way of the fields
    // after it.
    if (getTypeChangeAble()) {
        const std::string name = storage.ReadString("TypeSpecNameState", typeSpecName());
        if (!name.empty()) {
            setTypeSpecName(name);
        }
    } else {
        (void)storage.ReadStringIfAt("TypeSpecNameState", "");
    }
    // A Value at this position belongs to the derived class, as in TBoolItem, which reads it after
    // this call; Index is then not read.
    if (hasValueState() && storage.IsValueAt("Value")) {
        return;
    }
    if (const auto index = ReadStateIndex(*this, storage, "Index", m_index)) {
        setIndex(*index);
    }
}

void TEnumItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    if (getTypeChangeAble()) {
        storage.WriteString("TypeSpecNameState", typeSpecName());
    }
    storage.WriteInt64("Index", m_index);
}

// --- lists -------------------------------------------------------------------------------------

void TInspList::SaveStateToStorage(TAbstractStorage& storage) const {
    // The prefix heads the block, and LoadStateLimitedFromStorage() refuses a block with another
    // one. ItemSymbol comes first in each section because the loader needs it to choose the item
    // that reads the rest.
    storage.WriteString("List", m_prefix);
    for (const auto& item : m_items) {
        storage.BeginSection("ItemState", false);
        storage.WriteString("ItemSymbol", item->symbol());
        item->saveStateToStorage(storage);
        storage.EndSection("", "ItemState", false);
    }
}

void TInspList::SaveSimpleState(TAbstractStorage& storage) const {
    for (const auto& item : m_items) {
        if (item->isShown() && item->isEnabled()) {
            item->saveSimpleState(storage);
        }
    }
}

namespace {

// Passes a block opened by "[open]" up to its own "[close]", nested blocks included.
bool SkipBlock(TAbstractStorage& storage, std::string_view open, std::string_view close) {
    if (!storage.FindSection(open)) {
        return false;
    }
    // Counts open blocks, the first one included: open, open, close, close gives 1, 2, 1, 0. An
    // empty section name ends the loop as well, otherwise an unclosed block would keep it running.
    int depth = 1;
    while (depth > 0) {
        const std::string name = storage.ReadSectionName();
        if (name.empty()) {
            break;
        }
        if (name == open) {
            ++depth;
        } else if (name == close) {
            --depth;
        }
    }
    return true;
}

} // namespace

bool TInspList::SkipNestedStatesInStorage(TAbstractStorage& storage) {
    return SkipBlock(storage, "Childs", "EndOfChilds") ||
           SkipBlock(storage, "InheritedBeanProperties", "EndOfInheritedBeanProperties");
}

// Offers a state that did not match in this list to the whole tree, starting at the root list.
// Returns false when no item takes it, which the caller remembers as a lost state.
bool TInspList::LoadStateElsewhereFromStorage(TAbstractStorage& storage, std::string_view symbol) {
    TInspList* const root = m_parentItem != nullptr ? m_parentItem->getRootList() : this;
    if (root == nullptr) {
        return false;
    }
    // The items found report their bad values through the root list.
    const TSourceNameScope source(root->m_loadingSource, LoadingSourceName());
    auto loadInto = [&](std::string_view key) {
        TInspItem* const item = root->FindBySymbol(key);
        if (item == nullptr) {
            return false;
        }
        LoadItemStateFromStorage(*item, storage);
        return true;
    };
    if (loadInto(symbol)) {
        return true;
    }
    // A state saved under the old symbol of a renamed item goes to the item with the new symbol.
    const auto [oldSymbol, newSymbol] = root->RenamedItemSymbol();
    return !oldSymbol.empty() && symbol == oldSymbol && loadInto(newSymbol);
}

void TInspList::LoadItemStateFromStorage(TInspItem& item, TAbstractStorage& storage) {
    TInspList& root = *RootList();
    // The position is passed as a 1-based line. LeaveItemState() below runs whether or not the
    // entry was granted, and also after an exception, so the two calls stay paired.
    if (root.EnterItemState(storage.GetPosition() + 1)) {
        // One broken state must not keep the others from loading.
        try {
            item.loadStateFromStorage(storage);
        } catch (const std::exception& e) {
            ReportLoadError(LoadingSourceName(), storage.GetPosition() + 1, e.what());
        }
    }
    root.LeaveItemState();
}

void TInspList::LoadStateFromStorage(TAbstractStorage& storage, std::string_view sourceName) {
    const TSourceNameScope source(m_loadingSource, sourceName);
    LoadStateLimitedFromStorage(storage, -1);
}

void TInspList::LoadStateLimitedFromStorage(TAbstractStorage& storage, int limit) {
    BeginStateBlock();
    // Only peeks at the list name: the position is put back, so a block of another list is left
    // unread for whoever it belongs to.
    const std::int32_t start = storage.GetPosition();
    const std::string listName = storage.ReadString("List", "");
    storage.SetPosition(start);
    if (listName != m_prefix) {
        return;
    }
    // A limit of 0 loads no states, yet the checks and the refresh below still run. A negative
    // limit means no limit.
    if (limit != 0) {
        const TNoBeepGuard noBeep(m_status);
        LoadMatchedStatesFromStorage(storage, limit);
    }
    ClearErrors();
    CheckItems();
    Refresh();
}

// Walks states and items forward together. With items A, B, C and states B, C, the first match
// sets next to 2 and the second is searched from C on. Starting at next also lets two states with
// equal symbols go to successive items.
void TInspList::LoadMatchedStatesFromStorage(TAbstractStorage& storage, int limit) {
    int next = 0;
    int loaded = 0;
    bool lost = false;
    while (next < GetCount() && !StateLoadAbandoned()) {
        if (!storage.FindSection("ItemState")) {
            // A state that found no item may have left nested blocks behind. They are passed
            // whole, so that their inner states are not matched against the items of this list.
            if (lost && SkipNestedStatesInStorage(storage)) {
                continue;
            }
            break;
        }
        const std::string symbol =
            storage.ReadString("ItemSymbol", std::string(UnmatchedStateSymbol));
        int found = -1;
        for (int j = next; j < GetCount(); ++j) {
            if (GetItem(j)->symbol() == symbol) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            if (!LoadStateElsewhereFromStorage(storage, symbol)) {
                lost = true;
            }
            (void)storage.SkipToSectionEnd("", "ItemState");
            continue;
        }
        TInspItem* const item = GetItem(found);
        // A read-only item that is to be kept skips its state, but the state still counts as
        // matched: next moves on and the limit is used up.
        if (!(m_status != nullptr && m_status->KeepReadOnlyItems && item->getReadOnly())) {
            LoadItemStateFromStorage(*item, storage);
        }
        (void)storage.SkipToSectionEnd("", "ItemState");
        next = found + 1;
        lost = false;
        ++loaded;
        // Stops right after the last wanted state, so a nested list does not go on into states
        // that follow its own.
        if (limit > 0 && loaded >= limit) {
            break;
        }
    }
}

} // namespace ds
