/*
 * Spreads names over sorted lists by a hash, so that Add and Find both go to the one list that can
 * hold the name.
 */
#include "foundation/search_tab.h"

#include "foundation/ascii.h"

namespace ds {

int SearchTabHash(std::string_view name) noexcept {
    unsigned hash = 0;
    for (const char c : name) {
        // Case is folded and order does not matter: "AB" and "ba" both give 0x41 ^ 0x42 = 3.
        hash ^= static_cast<unsigned char>(AsciiUpper(c));
    }
    return static_cast<int>(hash % 32);
}

TSearchTab::TSearchTab() {
    for (TEnglishStringList& bucket : m_buckets) {
        bucket.SetDuplicates(TDuplicates::dupError);
        bucket.SetSorted(true);
    }
}

void TSearchTab::Add(std::string_view name, void* object) {
    (void)m_buckets[static_cast<std::size_t>(SearchTabHash(name))].AddObject(name, object);
}

bool TSearchTab::Find(std::string_view name, void*& object) const {
    const TEnglishStringList& bucket = m_buckets[static_cast<std::size_t>(SearchTabHash(name))];
    int index = -1;
    // The result, not the object, tells whether the name exists, since nullptr may be attached.
    if (!bucket.Find(name, index)) {
        object = nullptr;
        return false;
    }
    object = bucket.Objects(index);
    return true;
}

} // namespace ds
