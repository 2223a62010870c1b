/*
 * Keeps a table of ids and booleans in a vector searched from the front, and reads and writes it
 * as one section in two forms. Both savers write Count first and then the pairs ItemId0, Value0,
 * ItemId1 and so on, numbered by position, and both loaders read in that order. A loader clears
 * the entries once it has found the section, then fills the list through Add. A count that is too
 * large is cut down rather than thrown on, and the false result tells the caller.
 */
#include "project/item_bool_list.h"

#include "foundation/abstract_storage.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

// The capacity is a number kept beside the vector, which manages its own memory; Count() <=
// m_capacity holds after every method.
constexpr std::int32_t Growth = 4;

[[noreturn]] void ThrowIndexOutOfRange() {
    throw std::runtime_error("Index out of range");
}

// The lines from the cursor up to the next section header: no section holds more entries.
std::int64_t LinesInSection(const TLines& lines, int cursor) {
    std::int64_t count = 0;
    for (std::size_t i = static_cast<std::size_t>(std::max(cursor, 0)); i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i].front() == '[') {
            break;
        }
        // Blank lines count too, so the result is an upper limit and not the number of entries.
        ++count;
    }
    return count;
}

} // namespace

void TItemBoolList::SetCapacity(std::int32_t n) {
    n = std::max(n, 0);
    // With 6 entries and n = 4 the last two are dropped; a larger n changes the number alone.
    if (static_cast<std::int32_t>(m_items.size()) > n) {
        m_items.resize(static_cast<std::size_t>(n));
    }
    m_capacity = n;
}

bool TItemBoolList::GetValue(std::int32_t id) const {
    const std::int32_t index = IndexOf(id);
    if (index < 0) {
        throw std::runtime_error("Item not found");
    }
    return m_items[static_cast<std::size_t>(index)].Value;
}

void TItemBoolList::SetValue(std::int32_t id, bool value) {
    const std::int32_t index = IndexOf(id);
    if (index < 0) {
        throw std::runtime_error("Internal error in TItemBoolList: Item not found");
    }
    m_items[static_cast<std::size_t>(index)].Value = value;
}

std::int32_t TItemBoolList::GetItemId(std::int32_t index) const {
    if (index < 0 || index >= Count()) {
        ThrowIndexOutOfRange();
    }
    return m_items[static_cast<std::size_t>(index)].Id;
}

std::int32_t TItemBoolList::IndexOf(std::int32_t id) const {
    // Ids are not kept unique, so with duplicates the first one answers, and GetValue, SetValue
    // and Remove act on it.
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [id](const TEntry& entry) { return entry.Id == id; });
    return it != m_items.end() ? static_cast<std::int32_t>(it - m_items.begin()) : -1;
}

std::int32_t TItemBoolList::Add(std::int32_t id, bool value) {
    // Adding 4 once is enough because the count never exceeds the capacity: a fifth entry at
    // capacity 4 makes it 8.
    if (Count() >= m_capacity) {
        m_capacity += Growth;
    }
    m_items.push_back({id, value});
    return Count() - 1;
}

void TItemBoolList::Delete(std::int32_t index) {
    if (index < 0 || index >= Count()) {
        ThrowIndexOutOfRange();
    }
    m_items.erase(m_items.begin() + index);
}

void TItemBoolList::Remove(std::int32_t id) {
    if (const std::int32_t index = IndexOf(id); index >= 0) {
        Delete(index);
    }
}

bool TItemBoolList::LoadFromText(const TLines& lines, int& cursor, int& badLine) {
    if (!FindSection(lines, cursor, SectionName())) {
        return true;
    }
    m_items.clear();
    // Works on a copy of the cursor, so finding the line number of Count leaves the real reading
    // position alone.
    int probe = cursor;
    const int countLine = FindField(lines, probe, "Count") ? probe + 1 : 0;
    std::int64_t count = ReadInt64Field(lines, cursor, "Count", 0);
    bool whole = true;
    // Without this limit a huge count would drive the loop through entries that cannot exist. A
    // negative count passes and loads nothing.
    if (const std::int64_t room = LinesInSection(lines, cursor); count > room) {
        count = room;
        badLine = countLine;
        whole = false;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        const std::int64_t id = ReadInt64Field(lines, cursor, "ItemId" + index, -1);
        // A missing id reads as -1, so gaps are skipped without an error; a missing value counts
        // as true.
        if (id < 0) {
            continue;
        }
        Add(static_cast<std::int32_t>(id), ReadBoolField(lines, cursor, "Value" + index, true));
    }
    return whole;
}

bool TItemBoolList::LoadFromStorage(TAbstractStorage& storage, int& badLine) {
    const std::string section = SectionName();
    if (!storage.FindSection(section)) {
        return true;
    }
    m_items.clear();
    const std::int64_t count = storage.ReadInt64("Count", 0);
    bool whole = true;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        // A count beyond the entries written is broken input: stop where the entries end.
        if (!storage.IsValueAt("ItemId" + index) && !storage.IsValueAt("Value" + index)) {
            badLine = 0;
            whole = false;
            break;
        }
        const std::int64_t id = storage.ReadInt64IfAt("ItemId" + index, -1);
        // Read before the id is tested, so that the position moves past the value of a skipped
        // entry too.
        const bool value = storage.ReadBoolIfAt("Value" + index, true);
        if (id >= 0) {
            Add(static_cast<std::int32_t>(id), value);
        }
    }
    (void)storage.SkipToSectionEnd("", section);
    return whole;
}

void TItemBoolList::SaveToText(TLines& lines) const {
    WriteSection(lines, SectionName(), true);
    WriteInt64Field(lines, "Count", Count());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const std::string index = std::to_string(i);
        WriteInt64Field(lines, "ItemId" + index, m_items[i].Id);
        WriteBoolField(lines, "Value" + index, m_items[i].Value);
    }
}

void TItemBoolList::SaveToStorage(TAbstractStorage& storage) const {
    const std::string section = SectionName();
    storage.BeginSection(section, true);
    storage.WriteInt64("Count", Count());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const std::string index = std::to_string(i);
        storage.WriteInt64("ItemId" + index, m_items[i].Id);
        storage.WriteBool("Value" + index, m_items[i].Value);
    }
    storage.EndSection("", section, false);
}

} // namespace ds
