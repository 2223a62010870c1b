#pragma once
// The string list of the whole system wherever entries are sorted or searched by name: entries
// with optional attached objects, Sorted and Duplicates settings, change notifications, and a
// compare mode that decides ordering and search the same way on every machine (only A to Z fold,
// never by the user's locale). Other lists derive from it and inherit its modes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ds {

// How two entries compare. Stored as one byte.
enum class T_ESL_Mode : std::uint8_t {
    eslCASE_IGNORE = 0,
    eslCASE_SENSITIVE = 1,
    // By the leading run of digits and "." only; no further tie-break.
    eslNUMBERS = 2,
    // Sorting through OnCompare when set; searching and insertion as eslCASE_IGNORE.
    eslUSER = 3,
};

// What a sorted list does with an entry equal to one it holds.
enum class TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TEnglishStringList;

// Negative, 0 or positive for the entries at the two indexes.
using TCompareItems = std::function<int(TEnglishStringList& list, int index1, int index2)>;
using TNotifyList = std::function<void(TEnglishStringList& list)>;

// Owns its strings; the attached objects belong to whoever attached them (the list never frees
// them). Index errors throw "List index out of bounds (N)".
class TEnglishStringList {
public:
    explicit TEnglishStringList(T_ESL_Mode mode = T_ESL_Mode::eslCASE_IGNORE);
    virtual ~TEnglishStringList();
    // A copy is another list: it takes a version of its own.
    TEnglishStringList(const TEnglishStringList& other);
    TEnglishStringList& operator=(const TEnglishStringList& other);

    [[nodiscard]] T_ESL_Mode CompareMode() const noexcept { return m_compareMode; }
    // A different mode re-sorts a sorted list inside one change notification.
    void SetCompareMode(T_ESL_Mode mode);
    void SetOnCompare(TCompareItems onCompare) { m_onCompare = std::move(onCompare); }
    [[nodiscard]] bool HasOnCompare() const noexcept { return static_cast<bool>(m_onCompare); }

    [[nodiscard]] bool Sorted() const noexcept { return m_sorted; }
    // Turning sorting on sorts the entries.
    void SetSorted(bool sorted);
    [[nodiscard]] TDuplicates Duplicates() const noexcept { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }

    // Negative, 0 or positive by the compare mode. Throws "Incorrect number format" for a
    // numeric run with two points and "internal error: compare mode not supported" for a mode
    // value outside the enumeration.
    [[nodiscard]] virtual int CompareStrings(std::string_view s1, std::string_view s2) const;
    // Sorted: by halving; index is the match (the first of equal entries when duplicates are
    // accepted) or the insertion point. Unsorted: the last equal entry; when none, false with
    // index the first entry that begins with s, or -1.
    virtual bool Find(std::string_view s, int& index) const;
    // The entries equal to s as [first, end); first == end at Find's index when none. Sorted:
    // both ends by halving, so a run of many equal entries costs no walk. Unsorted: the run of
    // equal entries from the one Find finds.
    [[nodiscard]] std::pair<int, int> EqualRange(std::string_view s) const;
    // Sorts an unsorted list of 2 or more entries; a sorted list keeps its order anyway.
    virtual void Sort();
    // Sorts the entries l..r, objects moving with their strings; equal entries keep no order.
    virtual void QuickSort(int l, int r);
    // Index of the entry "name=..." (or exactly name), name compared ignoring case; -1 if none.
    [[nodiscard]] int FindName(std::string_view name) const;

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_items.size()); }
    // Changes whenever the list does (entries, objects, order), and no two lists ever share one:
    // what was worked out from the list holds while its version stays.
    [[nodiscard]] std::uint64_t Version() const noexcept { return m_version; }
    [[nodiscard]] bool Empty() const noexcept { return m_items.empty(); }
    [[nodiscard]] const std::string& operator[](int index) const;
    [[nodiscard]] const std::string& Strings(int index) const { return (*this)[index]; }
    [[nodiscard]] void* Objects(int index) const;
    template <typename T> [[nodiscard]] T* ObjectAs(int index) const {
        return static_cast<T*>(Objects(index));
    }
    // Throws "Operation not allowed on sorted list" on a sorted list.
    void SetString(int index, std::string_view s);
    void SetObject(int index, void* object);

    // Sorted: at its place, or by the Duplicates rule (dupIgnore returns the present index,
    // dupError throws "String list does not allow duplicates"). Unsorted: at the end.
    int Add(std::string_view s) { return AddObject(s, nullptr); }
    int AddObject(std::string_view s, void* object);
    void AddStrings(const std::vector<std::string>& lines);
    // Throws "Operation not allowed on sorted list" on a sorted list.
    void Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }
    void InsertObject(int index, std::string_view s, void* object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    // Sorted: through Find; unsorted: the first entry that compares equal. -1 when none.
    [[nodiscard]] int IndexOf(std::string_view s) const;
    [[nodiscard]] int IndexOfObject(const void* object) const;
    [[nodiscard]] std::vector<std::string> Lines() const;

    // Change notifications, held back between BeginUpdate and EndUpdate.
    void SetOnChanging(TNotifyList onChanging) { m_onChanging = std::move(onChanging); }
    void SetOnChange(TNotifyList onChange) { m_onChange = std::move(onChange); }
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

protected:
    void Changing();
    void Changed();
    void CheckIndex(int index, bool allowEnd = false) const;

private:
    // The list owns text. An entry holds its text apart so that it is moved as plain bytes: a
    // sorted registry of many names moves the entries after each one inserted or deleted, and
    // moving a string object entry by entry cost more than the search.
    struct TEntry {
        std::string* text;
        void* object;
    };
    static_assert(std::is_trivially_copyable_v<TEntry>);

    [[nodiscard]] const std::string& TextAt(int index) const {
        return *m_items[static_cast<std::size_t>(index)].text;
    }
    // Replaces the entries by copies of other's.
    void CopyEntries(const TEnglishStringList& other);
    void FreeEntries() noexcept;
    void InsertEntry(int index, std::string_view s, void* object);
    int CompareForSort(int index, int pivotIndex, const std::string& pivot);

    std::vector<TEntry> m_items;
    T_ESL_Mode m_compareMode;
    TCompareItems m_onCompare;
    bool m_sorted = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    int m_updateCount = 0;
    TNotifyList m_onChanging;
    TNotifyList m_onChange;
    std::uint64_t m_version;
};

// The numeric value by which eslNUMBERS orders a text: its leading run of digits and ".", 0 when
// empty or a single point; throws "Incorrect number format" for a run with two or more points.
[[nodiscard]] double LeadingNumberValue(std::string_view s);

} // namespace ds
