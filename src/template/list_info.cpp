/*
 * Holds lists of texts or bytes and a table that finds them by name. A list's kind decides which
 * of its two vectors is used, and ToText reads through Count and Item so that both kinds look
 * alike to it. The table relies on binary search, so lookup and insertion must use the same
 * case-ignoring order.
 */
#include "template/list_info.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace ds {

int TListInfo::Count() const noexcept {
    return m_kind == 0 ? static_cast<int>(m_items.size()) : static_cast<int>(m_bytes.size());
}

std::string TListInfo::Item(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    if (m_kind == 0) {
        return m_items[static_cast<std::size_t>(index)];
    }
    return std::to_string(m_bytes[static_cast<std::size_t>(index)]);
}

int TListInfo::IndexOf(std::string_view text) const {
    if (m_kind == 0) {
        const auto it = std::find_if(m_items.begin(), m_items.end(),
                                     [&](const std::string& s) { return SameText(s, text); });
        return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
    }
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed: "12" looks for byte 12, while "12x", "300" and an empty
    // text give -1.
    if (ec != std::errc() || p != end || value < 0 || value > 255) {
        return -1;
    }
    const auto it = std::find(m_bytes.begin(), m_bytes.end(), static_cast<std::uint8_t>(value));
    return it == m_bytes.end() ? -1 : static_cast<int>(it - m_bytes.begin());
}

void TListInfo::Add(std::string item) {
    if (m_kind == 0) {
        m_items.push_back(std::move(item));
    }
}

std::string TListInfo::ToText(bool abbreviate, char open, char separator, char close) const {
    std::string r(1, open);
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        r += Item(i);
        r += separator;
        // Integer division sets the limit: below 90 items it is 0 and nothing is cut; with 450
        // items the loop may stop only at indexes 0 to 4.
        if (abbreviate && r.size() > 128 && i < count / 90) {
            break;
        }
    }
    // An empty list has no separator to replace, so "(" gets ")" appended; in "(a,b," the final
    // comma becomes ")".
    if (r.size() <= 2) {
        r += close;
    } else {
        r.back() = close;
    }
    return r;
}

std::unique_ptr<TListInfo> MakeListInfo(int kind, std::vector<std::string> items,
                                        const std::vector<std::uint8_t>& bytes, int size) {
    if (kind == 0) {
        return std::make_unique<TListInfo>(std::move(items));
    }
    if (kind == 1) {
        // Clamped to what bytes holds: a size of 5 with 3 bytes takes 3, a negative size takes
        // none.
        const auto n = static_cast<std::size_t>(std::clamp<int>(size, 0, int(bytes.size())));
        return std::make_unique<TListInfo>(
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)));
    }
    throw std::runtime_error("list-type error");
}

int TListTable::IndexOf(std::string_view name) const {
    const auto it = std::lower_bound(
        m_lists.begin(), m_lists.end(), name,
        [](const auto& e, std::string_view n) { return CompareText(e.first, n) < 0; });
    // The search stops at the first name not below the one sought, which may be a different name.
    if (it == m_lists.end() || CompareText(it->first, name) != 0) {
        return -1;
    }
    return static_cast<int>(it - m_lists.begin());
}

TListInfo* TListTable::Find(std::string_view name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : List(i);
}

bool TListTable::Add(std::string name, std::unique_ptr<TListInfo> list) {
    const auto it = std::lower_bound(
        m_lists.begin(), m_lists.end(), name,
        [](const auto& e, std::string_view n) { return CompareText(e.first, n) < 0; });
    if (it != m_lists.end() && CompareText(it->first, name) == 0) {
        return false;
    }
    // Inserting here keeps the order but shifts later indexes; TListInfo pointers handed out
    // earlier stay valid, since only their owning pointers move.
    m_lists.emplace(it, std::move(name), std::move(list));
    return true;
}

void TListTable::Clear() noexcept {
    if (m_removalHook) {
        for (const auto& entry : m_lists) {
            m_removalHook(entry.second.get());
        }
    }
    m_lists.clear();
}

void TListTable::Delete(int index) {
    // The hook must run while the list still exists. The index has to be in range, and later lists
    // move down by one.
    if (m_removalHook) {
        m_removalHook(List(index));
    }
    m_lists.erase(m_lists.begin() + index);
}

} // namespace ds
