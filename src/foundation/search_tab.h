#pragma once
// A table of names with attached objects, spread over 32 sorted buckets so that each look-up is
// a search by halving in a short list. Names compare ignoring ASCII letter case. The table does
// not own the objects.

#include "foundation/english_string_list.h"

#include <array>
#include <string_view>

namespace ds {

// 0 for an empty name; otherwise the exclusive-or of the upper-cased character codes, modulo 32.
[[nodiscard]] int SearchTabHash(std::string_view name) noexcept;

class TSearchTab final {
public:
    TSearchTab();

    // Throws "String list does not allow duplicates" for a name already present in any case.
    void Add(std::string_view name, void* object);
    // The object attached to name, or nullptr with false.
    [[nodiscard]] bool Find(std::string_view name, void*& object) const;
    template <typename T> [[nodiscard]] T* FindAs(std::string_view name) const {
        void* object = nullptr;
        return Find(name, object) ? static_cast<T*>(object) : nullptr;
    }

private:
    std::array<TEnglishStringList, 32> m_buckets;
};

} // namespace ds
