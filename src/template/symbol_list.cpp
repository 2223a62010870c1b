#include "template/symbol_list.h"

#include "foundation/ascii.h"
#include "template/macro_text.h"

#include <algorithm>
#include <atomic>

namespace ds {

namespace {

// CompareText with a shortcut for equal bytes, which most bytes of the compared names are.
int CompareFolded(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

std::uint64_t TSymbolList::TStamp::Next() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TSymbolList::SetSorted(bool sorted) {
    SyncAll();
    m_stamp.Renew();
    if (sorted && !m_sorted) {
        std::stable_sort(
            m_entries.begin(), m_entries.end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    }
    m_sorted = sorted;
}

std::string_view TSymbolList::Name(int index) const {
    const std::string_view e = m_entries.at(index);
    return e.substr(0, e.find('='));
}

bool TSymbolList::Find(std::string_view text, int& index) const {
    SyncAll();
    const auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), text,
        [](const std::string& e, std::string_view t) { return CompareFolded(e, t) < 0; });
    index = static_cast<int>(it - m_entries.begin());
    return it != m_entries.end() && CompareFolded(*it, text) == 0;
}

bool TSymbolList::Add(std::string entry) {
    SyncAll();
    m_stamp.Renew();
    if (!m_sorted) {
        m_entries.push_back(std::move(entry));
        return true;
    }
    int index = 0;
    if (Find(entry, index)) {
        return false;
    }
    m_entries.insert(m_entries.begin() + index, std::move(entry));
    return true;
}

bool TSymbolList::Add(std::string entry, int hint) {
    if (!m_sorted || hint < 0 || hint > Count()) {
        return Add(std::move(entry));
    }
    SyncAll();
    const auto at = std::size_t(hint);
    // Strictly after the one before and before the one at hint: the search would find this place
    // and no entry equal to it ignoring case.
    if ((at > 0 && CompareFolded(m_entries[at - 1], entry) >= 0) ||
        (at < m_entries.size() && CompareFolded(entry, m_entries[at]) >= 0)) {
        return Add(std::move(entry));
    }
    m_stamp.Renew();
    m_entries.insert(m_entries.begin() + hint, std::move(entry));
    return true;
}

void TSymbolList::Delete(int index) {
    SyncAll();
    m_stamp.Renew();
    m_entries.erase(m_entries.begin() + index);
}

bool TSymbolList::ReplaceValue(int index, std::string_view name, std::string_view value,
                               bool* anyValue) {
    SyncAll();
    if (!m_sorted || index < 0 || index >= Count() || value.empty()) {
        return false;
    }
    std::string& entry = m_entries[std::size_t(index)];
    const std::size_t head = name.size() + 1; // the name and its "="
    if (entry.size() <= head || entry[name.size()] != '=' ||
        std::string_view(entry).substr(0, name.size()) != name) {
        return false;
    }
    // The neighbours stand in order with the old entry. One that differs from it within the
    // head compares there, and so does the same with the new one; only one that starts with
    // the same head (in any letter case) compares by what follows it. Which of the two a
    // neighbour does depends on the names alone, so that an entry whose neighbours both differ
    // within the head takes any value in place until the table changes otherwise.
    bool byNames = index == m_freeIndex && m_freeStamp == m_stamp.value;
    if (!byNames) {
        const std::string_view entryHead = std::string_view(entry).substr(0, head);
        byNames = true;
        const auto valueOrder = [&](int other) {
            const std::string_view e = m_entries[std::size_t(other)];
            if (const int order = CompareFolded(e.substr(0, head), entryHead); order != 0) {
                return order; // a shorter neighbour is a prefix of the entry
            }
            byNames = false;
            return e.size() > head ? CompareFolded(e.substr(head), value) : CompareFolded(e, entry);
        };
        if ((index > 0 && valueOrder(index - 1) >= 0) ||
            (index + 1 < Count() && valueOrder(index + 1) <= 0)) {
            return false;
        }
        if (byNames) {
            m_freeIndex = index;
            m_freeStamp = m_stamp.value;
        }
    }
    if (anyValue != nullptr) {
        *anyValue = byNames;
    }
    PutValue(index, head, value);
    return true;
}

void TSymbolList::RestartValueWrites() const {
    SyncAll();
    m_valueWrites.assign(m_entries.size(), 0);
    m_wholes.assign(m_entries.size(), TWhole{});
    m_writesStamp = m_stamp.value;
}

void TSymbolList::Put(int index, std::string entry) {
    SyncAll();
    m_stamp.Renew();
    m_entries.at(index) = std::move(entry);
}

bool TSymbolList::PutInOrder(int index, std::string& entry) {
    SyncAll();
    if (!m_sorted || index < 0 || index >= Count()) {
        return false;
    }
    // The same order as SetSorted's: a sorted table with the entry in order stays as it is.
    const std::size_t at = std::size_t(index);
    if ((at > 0 && CompareText(entry, m_entries[at - 1]) < 0) ||
        (at + 1 < m_entries.size() && CompareText(m_entries[at + 1], entry) < 0)) {
        return false;
    }
    Put(index, std::move(entry));
    return true;
}

void TSymbolList::SyncTextSlow(int index) const {
    if (m_writesStamp != m_stamp.value) {
        RestartValueWrites(); // writes every number's text
        return;
    }
    if (index >= 0 && std::size_t(index) < m_wholes.size() &&
        m_wholes[std::size_t(index)].textBehind) {
        const TWhole& whole = m_wholes[std::size_t(index)];
        char text[20];
        WriteText(index, whole.head, WholeText(whole.value, text));
        DropBehind(index);
    }
}

void TSymbolList::SyncAll() const {
    if (m_behind.empty()) {
        return;
    }
    const std::size_t count = std::min(m_entries.size(), m_wholes.size());
    for (const int index : m_behind) {
        if (std::size_t(index) < count) {
            TWhole& whole = m_wholes[std::size_t(index)];
            if (whole.textBehind) {
                char text[20];
                WriteText(index, whole.head, WholeText(whole.value, text));
                whole.textBehind = false;
            }
        }
    }
    m_behind.clear();
}

void TSymbolList::DropBehind(int index) const {
    m_wholes[std::size_t(index)].textBehind = false;
    for (std::size_t k = 0; k < m_behind.size(); ++k) {
        if (m_behind[k] == index) {
            m_behind[k] = m_behind.back();
            m_behind.pop_back();
            return;
        }
    }
}

std::string MakeSymbolEntry(std::string_view name, std::string_view value) {
    std::string r(name);
    if (!value.empty()) {
        r += '=';
        r += value;
    }
    return r;
}

} // namespace ds
