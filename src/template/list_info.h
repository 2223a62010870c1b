#pragma once
// Named lists of the template language: a TListInfo is one list (texts or bytes), a TListTable
// the sorted, case-ignoring table of lists by name that owns them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

// One named list. Kind 0 holds texts, kind 1 bytes; the kind is checked when the list is made
// (MakeListInfo), so a list that exists is always of a known kind.
class TListInfo final {
public:
    explicit TListInfo(std::vector<std::string> items) : m_kind(0), m_items(std::move(items)) {}
    explicit TListInfo(std::vector<std::uint8_t> bytes) : m_kind(1), m_bytes(std::move(bytes)) {}

    [[nodiscard]] int Kind() const noexcept { return m_kind; }
    [[nodiscard]] int Count() const noexcept;
    // Kind 0 the text, kind 1 the byte as decimal text; empty when out of range.
    [[nodiscard]] std::string Item(int index) const;
    // Kind 0: index ignoring letter case. Kind 1: the text read as a number 0..255 gives the
    // index of the first byte of that value. -1 when absent or not a number.
    [[nodiscard]] int IndexOf(std::string_view text) const;
    // Appends to a text list; a byte list ignores it.
    void Add(std::string item);
    // Opening character, each item followed by the separator, the last separator replaced by the
    // closing character. Abbreviated: stops once the text passes 128 characters while the item
    // index is below count div 90, so that only long lists are cut.
    [[nodiscard]] std::string ToText(bool abbreviate, char open, char separator, char close) const;

private:
    int m_kind;
    std::vector<std::string> m_items;
    std::vector<std::uint8_t> m_bytes;
};

// Kind 0 takes the texts, kind 1 the first size bytes; any other kind raises "list-type error".
[[nodiscard]] std::unique_ptr<TListInfo> MakeListInfo(int kind, std::vector<std::string> items,
                                                      const std::vector<std::uint8_t>& bytes = {},
                                                      int size = 0);

// Sorted by name ignoring ASCII case; a name is held once. Owns its lists.
class TListTable final {
public:
    // Told of every list just before the table frees it, so that no one keeps walking it.
    using TRemovalHook = std::function<void(const TListInfo*)>;
    void SetRemovalHook(TRemovalHook hook) { m_removalHook = std::move(hook); }

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_lists.size()); }
    [[nodiscard]] const std::string& Name(int index) const { return m_lists.at(index).first; }
    [[nodiscard]] TListInfo* List(int index) const { return m_lists.at(index).second.get(); }
    // Index ignoring case, or -1.
    [[nodiscard]] int IndexOf(std::string_view name) const;
    [[nodiscard]] TListInfo* Find(std::string_view name) const;
    // False (and nothing added) when the name is held already.
    bool Add(std::string name, std::unique_ptr<TListInfo> list);
    void Delete(int index);
    void Clear() noexcept;

private:
    std::vector<std::pair<std::string, std::unique_ptr<TListInfo>>> m_lists;
    TRemovalHook m_removalHook;
};

} // namespace ds
