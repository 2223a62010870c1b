// The storage forms of item states and of item state blocks: the same keys as the sectioned text,
// written through the settings storage interface (text or XML).

#include "items/bool_date_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/items_internal.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include "foundation/abstract_storage.h"

namespace ds {

void TBoolItem::loadStateFromStorage(TAbstractStorage& storage) {
    TEnumItem::loadStateFromStorage(storage);
    setValue(storage.ReadBool("Value", m_defaultValue));
}
void TBoolItem::saveStateToStorage(TAbstractStorage& storage) const {
    TEnumItem::saveStateToStorage(storage);
    storage.WriteBool("Value", isTrue());
}
void TDateItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    setDate(storage.ReadFloat("Date", m_date));
}
void TDateItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteFloat("Date", m_date);
}
void TTimeItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    setTime(storage.ReadFloat("Time", m_time));
}
void TTimeItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteFloat("Time", m_time);
}

void TInspItem::loadBaseStateFromStorage(TAbstractStorage& storage) {
    TKS_Sts* const sts = status();
    if (sts != nullptr && sts->LoadReadOnlyState) {
        setReadOnly(storage.ReadBool("ReadOnly", getReadOnly()) || getDefinedReadOnly());
        if (sts->LoadUserReadOnlyState) {
            if (storage.IsValueAt("UserReadOnly")) {
                setUserReadOnly(storage.ReadBool("UserReadOnly", getUserReadOnly()) ||
                                getUserReadOnly());
            } else {
                setUserReadOnly(getReadOnly() || getUserReadOnly());
            }
        }
    }
    const std::string levelText =
        storage.ReadStringIfAt("BasAdvHid", std::string(ItemLevelText(m_itemLevel)));
    setItemLevel(ItemLevelFromText(levelText).value_or(m_itemLevel));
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

void TIntgItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    const std::int64_t value = storage.ReadInt64("Value", 0);
    const std::int64_t base = storage.ReadInt64("Base", 0);
    applyState(value, base);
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
    setValue(storage.ReadFloat("Value", 0));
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
void TStrgItem::loadStateFromStorage(TAbstractStorage& storage) {
    const std::string before = getText();
    TStrgPrev::loadStateFromStorage(storage);
    if (!getEditLine()) {
        setValueDirect(before);
    }
}

void TEnumItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    if (getTypeChangeAble()) {
        const std::string name = storage.ReadString("TypeSpecNameState", typeSpecName());
        if (!name.empty()) {
            setTypeSpecName(name);
        }
    } else {
        (void)storage.ReadStringIfAt("TypeSpecNameState", "");
    }
    if (hasValueState() && storage.IsValueAt("Value")) {
        return;
    }
    setIndex(static_cast<int>(storage.ReadInt64("Index", m_index)));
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

bool TInspList::LoadStateElsewhereFromStorage(TAbstractStorage& storage, std::string_view symbol) {
    TInspList* const root = m_parentItem != nullptr ? m_parentItem->getRootList() : this;
    if (root == nullptr) {
        return false;
    }
    auto loadInto = [&](std::string_view key) {
        TInspItem* const item = root->FindBySymbol(key);
        if (item == nullptr) {
            return false;
        }
        try {
            item->loadStateFromStorage(storage);
        } catch (const std::exception&) {
        }
        return true;
    };
    if (loadInto(symbol)) {
        return true;
    }
    const auto [oldSymbol, newSymbol] = root->RenamedItemSymbol();
    return !oldSymbol.empty() && symbol == oldSymbol && loadInto(newSymbol);
}

void TInspList::LoadStateLimitedFromStorage(TAbstractStorage& storage, int limit) {
    const std::int32_t start = storage.GetPosition();
    const std::string listName = storage.ReadString("List", "");
    storage.SetPosition(start);
    if (listName != m_prefix) {
        return;
    }
    {
        const TNoBeepGuard noBeep(m_status);
        if (limit != 0) {
            int next = 0;
            int loaded = 0;
            bool lost = false;
            while (next < GetCount()) {
                if (!storage.FindSection("ItemState")) {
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
                    lost = !LoadStateElsewhereFromStorage(storage, symbol);
                    (void)storage.SkipToSectionEnd("", "ItemState");
                    continue;
                }
                TInspItem* const item = GetItem(found);
                if (!(m_status != nullptr && m_status->KeepReadOnlyItems && item->getReadOnly())) {
                    // One broken state must not keep the others from loading.
                    try {
                        item->loadStateFromStorage(storage);
                    } catch (const std::exception&) {
                    }
                }
                (void)storage.SkipToSectionEnd("", "ItemState");
                next = found + 1;
                lost = false;
                ++loaded;
                if (limit > 0 && loaded >= limit) {
                    break;
                }
            }
        }
    }
    ClearErrors();
    CheckItems();
    Refresh();
}

} // namespace ds
