#pragma once
// A sequence that takes insertions cheaply where the previous one was made: the template run
// splices each included file in right after the line it is at, and a vector would move every
// line after it each time, so that a long chain of includes cost the square of the text.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace ds {

// The items are kept in one vector with a gap of spare items where the last insertion ended.
// An insertion costs the items inserted plus the distance the gap moves; growing the gap
// doubles the storage, so that filling it costs each item once. Value type; T must be movable
// and default-constructible.
template <class T> class TGapVector final {
public:
    [[nodiscard]] std::size_t Size() const noexcept { return m_items.size() - m_gap; }
    // Moves on whenever items are added or dropped: while it stays, every item stays where it
    // is in memory.
    [[nodiscard]] std::uint64_t Version() const noexcept { return m_version; }
    [[nodiscard]] T& operator[](std::size_t index) noexcept {
        assert(index < Size() && "an index inside the sequence");
        return m_items[index < m_gapStart ? index : index + m_gap];
    }
    [[nodiscard]] const T& operator[](std::size_t index) const noexcept {
        assert(index < Size() && "an index inside the sequence");
        return m_items[index < m_gapStart ? index : index + m_gap];
    }

    void Assign(std::vector<T> items) {
        ++m_version;
        m_items = std::move(items);
        m_gapStart = 0;
        m_gap = 0;
    }
    void Clear() noexcept {
        ++m_version;
        m_items.clear();
        m_gapStart = 0;
        m_gap = 0;
    }
    // Inserts the items before the item at (at the end when at is past it).
    void Insert(std::size_t at, std::vector<T> items) {
        at = std::min(at, Size());
        ++m_version;
        MoveGapTo(at);
        GrowGap(items.size());
        std::move(items.begin(), items.end(), m_items.begin() + Offset(m_gapStart));
        m_gapStart += items.size();
        m_gap -= items.size();
    }

private:
    [[nodiscard]] static std::ptrdiff_t Offset(std::size_t index) noexcept {
        return static_cast<std::ptrdiff_t>(index);
    }
    void MoveGapTo(std::size_t at) {
        const auto begin = m_items.begin();
        if (m_gap == 0) {
            // Nothing to move, and moving an item onto itself would empty it.
        } else if (at < m_gapStart) {
            std::move_backward(begin + Offset(at), begin + Offset(m_gapStart),
                               begin + Offset(m_gapStart + m_gap));
        } else if (at > m_gapStart) {
            std::move(begin + Offset(m_gapStart + m_gap), begin + Offset(at + m_gap),
                      begin + Offset(m_gapStart));
        }
        m_gapStart = at;
    }
    void GrowGap(std::size_t count) {
        if (m_gap >= count) {
            return;
        }
        const std::size_t gap = std::max(count, Size());
        std::vector<T> items;
        items.reserve(Size() + gap);
        const auto begin = std::make_move_iterator(m_items.begin());
        items.insert(items.end(), begin, begin + Offset(m_gapStart));
        items.resize(m_gapStart + gap);
        items.insert(items.end(), begin + Offset(m_gapStart + m_gap),
                     std::make_move_iterator(m_items.end()));
        m_items = std::move(items);
        m_gap = gap;
    }

    std::vector<T> m_items;     // the items, with the gap at m_gapStart
    std::size_t m_gapStart = 0; // the index of the first spare item
    std::size_t m_gap = 0;      // the number of spare items
    std::uint64_t m_version = 0;
};

} // namespace ds
