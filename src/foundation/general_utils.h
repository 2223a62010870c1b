#pragma once
// Freeing helpers for lists that own what they hold, a zeroed memory block, and the smaller or
// larger of two integers. Lists own their objects through std::unique_ptr (or
// TOwningStringList), so freeing is destroying: destructors do not throw, and every helper
// always leaves the list empty, so no entry ever refers to a destroyed object.

#include "foundation/owning_string_list.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ds {

// Destroys the objects from the last to the first, then leaves the list empty.
template <typename T> void FreeListObjects(std::vector<std::unique_ptr<T>>& list) noexcept {
    while (!list.empty()) {
        list.pop_back();
    }
}

// FreeListObjects, then the list itself; the variable ends empty.
template <typename T>
void FreeListAndObjects(std::unique_ptr<std::vector<std::unique_ptr<T>>>& list) noexcept {
    if (list) {
        FreeListObjects(*list);
    }
    list.reset();
}

// Destroys the objects attached to the entries and always clears the list.
template <typename T> void FreeStringListObjects(TOwningStringList<T>& list) noexcept {
    list.Clear();
}

// FreeStringListObjects, then the list itself; the variable ends empty.
template <typename T>
void FreeStringListAndObjects(std::unique_ptr<TOwningStringList<T>>& list) noexcept {
    if (list) {
        FreeStringListObjects(*list);
    }
    list.reset();
}

// A block of size bytes, all zero.
[[nodiscard]] inline std::unique_ptr<std::uint8_t[]> AllocZeroed(std::size_t size) {
    return std::make_unique<std::uint8_t[]>(size);
}

// Releases every memory block held in the list, then leaves it empty.
inline void FreeListMemory(std::vector<std::unique_ptr<std::uint8_t[]>>& list) noexcept {
    list.clear();
}

[[nodiscard]] constexpr std::int32_t MinInteger(std::int32_t a, std::int32_t b) noexcept {
    return a < b ? a : b;
}
[[nodiscard]] constexpr std::int32_t MaxInteger(std::int32_t a, std::int32_t b) noexcept {
    return a > b ? a : b;
}
[[nodiscard]] constexpr std::int64_t MinInt64(std::int64_t a, std::int64_t b) noexcept {
    return a < b ? a : b;
}
[[nodiscard]] constexpr std::int64_t MaxInt64(std::int64_t a, std::int64_t b) noexcept {
    return a > b ? a : b;
}

} // namespace ds
