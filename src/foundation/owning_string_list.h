#pragma once
// A sorted or unsorted string list that owns the objects attached to its entries. Lists of the
// system that free their objects together with their entries use it in place of freeing the
// attached objects by hand: deleting an entry destroys its object, and Clear always leaves the
// list empty with every object destroyed.

#include "foundation/english_string_list.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

template <typename T> class TOwningStringList final {
public:
    explicit TOwningStringList(T_ESL_Mode mode = T_ESL_Mode::eslCASE_IGNORE) : m_list(mode) {}
    ~TOwningStringList() { Clear(); }
    TOwningStringList(const TOwningStringList&) = delete;
    TOwningStringList& operator=(const TOwningStringList&) = delete;

    // Sorting, search and notifications; entries change only through this class.
    [[nodiscard]] const TEnglishStringList& List() const noexcept { return m_list; }
    void SetSorted(bool sorted) { m_list.SetSorted(sorted); }
    void SetDuplicates(TDuplicates duplicates) { m_list.SetDuplicates(duplicates); }
    void SetCompareMode(T_ESL_Mode mode) { m_list.SetCompareMode(mode); }

    [[nodiscard]] int Count() const noexcept { return m_list.Count(); }
    [[nodiscard]] const std::string& operator[](int index) const { return m_list[index]; }
    [[nodiscard]] T* Object(int index) const { return m_list.template ObjectAs<T>(index); }
    [[nodiscard]] int IndexOf(std::string_view s) const { return m_list.IndexOf(s); }

    // The list takes the object over. When a sorted list ignores the duplicate, the object is
    // destroyed and the index of the entry present is returned; a refused duplicate throws and
    // destroys it as well.
    int Add(std::string_view s, std::unique_ptr<T> object) {
        const int count = m_list.Count();
        const int index = m_list.AddObject(s, object.get());
        if (m_list.Count() == count) {
            return index;
        }
        if (object) {
            m_owned.push_back(std::move(object));
        }
        return index;
    }

    // Destroys the entry's object with the entry.
    void Delete(int index) { (void)Release(index); }

    // Removes the entry and hands its object to the caller.
    [[nodiscard]] std::unique_ptr<T> Release(int index) {
        T* object = Object(index);
        m_list.Delete(index);
        return Disown(object);
    }

    // Empties the list first, then destroys the objects, so no entry ever refers to a
    // destroyed object.
    void Clear() noexcept {
        m_list.Clear();
        // Last to first, the order in which the entries were added undone.
        while (!m_owned.empty()) {
            m_owned.pop_back();
        }
    }

private:
    std::unique_ptr<T> Disown(T* object) {
        const auto it =
            std::find_if(m_owned.begin(), m_owned.end(),
                         [object](const std::unique_ptr<T>& p) { return p.get() == object; });
        if (it == m_owned.end()) {
            return nullptr;
        }
        std::unique_ptr<T> released = std::move(*it);
        m_owned.erase(it);
        return released;
    }

    TEnglishStringList m_list;
    std::vector<std::unique_ptr<T>> m_owned;
};

} // namespace ds
