/*
 * Keeps named lists of entered texts and offers them as the popup values of a variant item. The
 * item holds only a history name; each use looks the list up again through the status record, so
 * items with the same name see each other's entries. setHistoryId creates a missing list, setText
 * appends to it and getItems copies it out. AddToHistory skips unknown names, so a text set before
 * its history exists is not recorded.
 */
#include "items/hist_item.h"

#include "items/item_class_registry.h"
#include "items/items_internal.h"

#include <stdexcept>

namespace ds {

// nullptr means the history does not exist, whereas an existing one without values gives a pointer
// to an empty vector.
const std::vector<std::string>* FindHistory(const THistoryLists& histories, std::string_view name) {
    const auto it = histories.find(name);
    return it != histories.end() ? &it->second : nullptr;
}

void EnsureHistory(THistoryLists& histories, std::string_view name) {
    if (histories.find(name) == histories.end()) {
        histories.emplace(std::string(name), std::vector<std::string>{});
    }
}

void DefineHistory(THistoryLists& histories, std::string_view name,
                   std::vector<std::string> values) {
    if (name.empty()) {
        throw std::runtime_error("Cannot define history without name");
    }
    if (const auto it = histories.find(name); it != histories.end()) {
        // Assigning into the existing entry leaves the vector at its address, so pointers obtained
        // from FindHistory still lead to the history.
        it->second = std::move(values);
        return;
    }
    histories.emplace(std::string(name), std::move(values));
}

void AddToHistory(THistoryLists& histories, std::string_view name, std::string_view value) {
    const auto it = histories.find(name);
    if (it == histories.end()) {
        return;
    }
    for (const std::string& known : it->second) {
        // With "Fast" stored, "FAST" adds nothing and the first spelling stays.
        if (SameText(known, value)) {
            return;
        }
    }
    it->second.emplace_back(value);
}

THistItem::THistItem(TInspList* owner) : TVrntItem(owner) {
    THistItem::init();
}

std::string_view THistItem::className() const {
    return "THistItem";
}

void THistItem::init() {
    TVrntItem::init();
    setFlag(TItemFlag::EditLine, true);
    m_autoHistory = true;
}

THistoryLists* THistItem::histories() const {
    TKS_Sts* const sts = status();
    return sts != nullptr ? &StatusHistoryLists(*sts) : nullptr;
}

void THistItem::assign(const TInspItem& source) {
    TVrntItem::assign(source);
    if (const auto* other = dynamic_cast<const THistItem*>(&source); other != nullptr) {
        // Goes through the setter because this item's status record may lack a list that the
        // source's has.
        setHistoryId(other->m_historyId);
        m_autoHistory = other->m_autoHistory;
    }
}

void THistItem::setText(std::string_view text) {
    TVrntItem::setText(text);
    if (!m_autoHistory) {
        return;
    }
    if (THistoryLists* const lists = histories(); lists != nullptr) {
        AddToHistory(*lists, m_historyId, text);
    }
}

TPopupValues THistItem::getItems() const {
    const THistoryLists* const lists = histories();
    const std::vector<std::string>* const history =
        lists != nullptr ? FindHistory(*lists, m_historyId) : nullptr;
    if (history == nullptr) {
        // Reached without a status record or a list of that name; an existing empty history gives
        // an empty popup instead.
        return TVrntItem::getItems();
    }
    TPopupValues result;
    result.values = *history;
    if (iconPopup()) {
        result.icons.assign(result.values.size(), 0);
    }
    return result;
}

void THistItem::setHistoryId(std::string_view name) {
    if (!name.empty()) {
        if (THistoryLists* const lists = histories(); lists != nullptr) {
            EnsureHistory(*lists, name);
        }
    }
    m_historyId = name;
}

void THistItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    setHistoryId(ReadStrField(lines, cursor, "HistoryId", ""));
    m_autoHistory = ReadBoolField(lines, cursor, "AutoHistory", m_autoHistory);
}

void THistItem::saveItem(TLines& lines) const {
    TVrntItem::saveItem(lines);
    WriteStrField(lines, "HistoryId", m_historyId);
    WriteBoolField(lines, "AutoHistory", m_autoHistory);
}

void RegisterHistoryItemClasses() {
    RegisterItemClass("THistItem", &MakeItemOfClass<THistItem>);
}

} // namespace ds
