#pragma once
// TItemBoolList: the id-to-boolean table behind each per-list enabling table of a configuration
// (which beans, modules ... are enabled in it), in insertion order, written as the section
// "BoolList_" + its name in both project-file forms.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TAbstractStorage;

class TItemBoolList final {
public:
    struct TEntry {
        std::int32_t Id = 0;
        bool Value = false;
    };

    explicit TItemBoolList(std::string_view name) : m_name(name) {}

    [[nodiscard]] const std::string& Name() const { return m_name; }
    [[nodiscard]] std::string SectionName() const { return "BoolList_" + m_name; }
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    [[nodiscard]] std::int32_t Capacity() const { return m_capacity; }
    // Keeps the first min(n, old capacity) entries; the count is cut to n.
    void SetCapacity(std::int32_t n);
    // Throws "Item not found" for an id without an entry.
    [[nodiscard]] bool GetValue(std::int32_t id) const;
    // Throws "Internal error in TItemBoolList: Item not found" for an id without an entry.
    void SetValue(std::int32_t id, bool value);
    // Throws "Index out of range" outside 0 .. Count-1.
    [[nodiscard]] std::int32_t GetItemId(std::int32_t index) const;
    // -1 when absent.
    [[nodiscard]] std::int32_t IndexOf(std::int32_t id) const;
    std::int32_t Add(std::int32_t id, bool value);
    // Throws "Index out of range" outside 0 .. Count-1.
    void Delete(std::int32_t index);
    void Remove(std::int32_t id);
    [[nodiscard]] const std::vector<TEntry>& Entries() const { return m_items; }

    // An absent section leaves the list unchanged. A count larger than the section can hold is
    // clipped; the result is then false and badLine names the count's line (1-based; 0 in the
    // storage form, which stops where the written entries end).
    bool LoadFromText(const TLines& lines, int& cursor, int& badLine);
    bool LoadFromStorage(TAbstractStorage& storage, int& badLine);
    void SaveToText(TLines& lines) const;
    void SaveToStorage(TAbstractStorage& storage) const;

private:
    std::string m_name;
    std::vector<TEntry> m_items;
    std::int32_t m_capacity = 4;
};

} // namespace ds
