/*
 * Keeps a list of owned texts, each with an optional object pointer, either in the order of
 * insertion or sorted. CompareStrings decides equality and order by the compare mode. On a sorted
 * list Find halves its way to a match or an insertion point, and AddObject, IndexOf, EqualRange
 * and FindName build on that answer, so the entries must stay in the order CompareStrings gives.
 * Methods that edit entries call Changing before and Changed after, which renew the version and
 * notify listeners unless an update is open.
 */
#include "foundation/english_string_list.h"

#include "foundation/ascii.h"
#include "foundation/number_conv.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view SortedListError = "Operation not allowed on sorted list";
constexpr std::string_view DuplicateError = "String list does not allow duplicates";

bool IsNumberRunChar(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

} // namespace

// A sign is not part of the run: "12.5 kg" gives 12.5, while "-5" has an empty run and gives 0.
double LeadingNumberValue(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && IsNumberRunChar(s[n])) {
        ++n;
    }
    const std::string_view run = s.substr(0, n);
    const auto points = std::count(run.begin(), run.end(), '.');
    if (run.empty() || run == ".") {
        return 0;
    }
    if (points > 1) {
        throw std::runtime_error("Incorrect number format");
    }
    return static_cast<double>(StrToFloatStrict(run));
}

// Versions from one count for all lists, so that no two lists share one.
static std::uint64_t NextListVersion() noexcept {
    static std::atomic<std::uint64_t> s_lastVersion{0};
    // fetch_add returns the old count, so the first version is 1. Relaxed order is enough because
    // only uniqueness matters; no other data is published through the counter.
    return s_lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

TEnglishStringList::TEnglishStringList(T_ESL_Mode mode)
    : m_compareMode(mode), m_version(NextListVersion()) {}

// The update depth is copied too: a copy taken between BeginUpdate and EndUpdate holds its
// notifications back until EndUpdate is called on the copy itself.
TEnglishStringList::TEnglishStringList(const TEnglishStringList& other)
    : m_compareMode(other.m_compareMode), m_onCompare(other.m_onCompare), m_sorted(other.m_sorted),
      m_duplicates(other.m_duplicates), m_updateCount(other.m_updateCount),
      m_onChanging(other.m_onChanging), m_onChange(other.m_onChange), m_version(NextListVersion()) {
    CopyEntries(other);
}

TEnglishStringList& TEnglishStringList::operator=(const TEnglishStringList& other) {
    if (this != &other) {
        // Comes first because copying the texts can throw; the list then still has its old entries
        // and settings.
        CopyEntries(other);
        m_compareMode = other.m_compareMode;
        m_onCompare = other.m_onCompare;
        m_sorted = other.m_sorted;
        m_duplicates = other.m_duplicates;
        m_updateCount = other.m_updateCount;
        m_onChanging = other.m_onChanging;
        m_onChange = other.m_onChange;
        m_version = NextListVersion();
    }
    return *this;
}

TEnglishStringList::~TEnglishStringList() {
    FreeEntries();
}

void TEnglishStringList::CopyEntries(const TEnglishStringList& other) {
    std::vector<TEntry> copies;
    // With the room reserved, push_back cannot reallocate and throw, which would lose the string
    // just allocated for it.
    copies.reserve(other.m_items.size());
    try {
        for (const TEntry& entry : other.m_items) {
            copies.push_back(TEntry{new std::string(*entry.text), entry.object});
        }
    } catch (...) {
        for (const TEntry& made : copies) {
            delete made.text;
        }
        throw;
    }
    // The old texts go only once every copy exists, so a failed copy leaves the list untouched.
    FreeEntries();
    m_items = std::move(copies);
}

void TEnglishStringList::FreeEntries() noexcept {
    for (const TEntry& entry : m_items) {
        delete entry.text;
    }
    m_items.clear();
}

void TEnglishStringList::SetCompareMode(T_ESL_Mode mode) {
    if (mode == m_compareMode) {
        return;
    }
    Changing();
    m_compareMode = mode;
    // Calls QuickSort directly, since Sort returns at once on a sorted list.
    if (m_sorted && Count() > 1) {
        QuickSort(0, Count() - 1);
    }
    Changed();
}

void TEnglishStringList::SetSorted(bool sorted) {
    if (sorted == m_sorted) {
        return;
    }
    // Must run before the flag is set, because Sort does nothing once m_sorted is true. Turning
    // sorting off leaves the entries where they are.
    if (sorted) {
        Sort();
    }
    m_sorted = sorted;
}

int TEnglishStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
    switch (m_compareMode) {
    case T_ESL_Mode::eslCASE_IGNORE:
    // OnCompare takes two indexes, and a text being searched for has none, so this mode compares
    // as text here.
    case T_ESL_Mode::eslUSER:
        return CompareText(s1, s2);
    case T_ESL_Mode::eslCASE_SENSITIVE:
        return CompareStr(s1, s2);
    case T_ESL_Mode::eslNUMBERS: {
        const double a = LeadingNumberValue(s1);
        const double b = LeadingNumberValue(s2);
        // Equal numbers make equal entries whatever follows them: "7 a" and "7 b" compare as 0, so
        // a sorted list under dupIgnore keeps only the first one added.
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    }
    // A mode byte read from outside the enumeration.
    throw std::runtime_error("internal error: compare mode not supported");
}

bool TEnglishStringList::Find(std::string_view s, int& index) const {
    if (m_sorted) {
        bool found = false;
        int l = 0;
        int h = Count() - 1;
        // Entries before l are below s and entries after h are not, so l ends as the insertion
        // point, 0 for an empty list. In a, b, b, c a search for "b" under dupAccept hits index 1,
        // goes on to the left, and ends with l = 1.
        while (l <= h) {
            const int i = l + (h - l) / 2;
            const int c = CompareStrings(TextAt(i), s);
            if (c < 0) {
                l = i + 1;
                continue;
            }
            h = i - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != TDuplicates::dupAccept) {
                    // With h already at i - 1 this ends the loop, so any one of several equal
                    // entries may be the answer.
                    l = i;
                }
            }
        }
        index = l;
        return found;
    }
    index = -1;
    for (int i = Count() - 1; i >= 0; --i) {
        const std::string& entry = TextAt(i);
        if (CompareStrings(s, entry) == 0) {
            index = i;
            return true;
        }
        // The walk runs from the end, so each earlier prefix match replaces a later one. For ab,
        // abc, xy and s = "a", index becomes 1, then 0, and the result is false.
        if (CompareStrings(s, std::string_view(entry).substr(0, s.size())) == 0) {
            index = i;
        }
    }
    return false;
}

void TEnglishStringList::Sort() {
    if (m_sorted || Count() < 2) {
        return;
    }
    Changing();
    QuickSort(0, Count() - 1);
    Changed();
}

int TEnglishStringList::CompareForSort(int index, int pivotIndex, const std::string& pivot) {
    if (m_compareMode == T_ESL_Mode::eslUSER && m_onCompare) {
        return m_onCompare(*this, index, pivotIndex);
    }
    return CompareStrings(TextAt(index), pivot);
}

// Sends no notification; Sort and SetCompareMode do that around it. Example: for c, a, b the pivot
// is "a" at 1; swapping 0 and 1 gives a, c, b with i = 1 and j = 0. The next round takes 1..2 with
// pivot "c" and swaps to a, b, c.
void TEnglishStringList::QuickSort(int l, int r) {
    if (l < 0 || r >= Count() || l >= r) {
        return;
    }
    int i = l;
    do {
        i = l;
        int j = r;
        int p = l + (r - l) / 2;
        const std::string pivot = TextAt(p);
        do {
            // The bounds never stop a consistent comparison (the pivot stops it first); they keep
            // a callback that contradicts itself inside the list.
            while (i < r && CompareForSort(i, p, pivot) < 0) {
                ++i;
            }
            while (j > l && CompareForSort(j, p, pivot) > 0) {
                --j;
            }
            // Equality counts too: when both meet on one entry they must still step past each
            // other, or the loop would never end.
            if (i <= j) {
                if (i != j) {
                    std::swap(m_items[static_cast<std::size_t>(i)],
                              m_items[static_cast<std::size_t>(j)]);
                }
                // OnCompare is given the pivot by index, so p has to follow the pivot entry when a
                // swap moves it.
                if (p == i) {
                    p = j;
                } else if (p == j) {
                    p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) {
            QuickSort(l, j);
        }
        // The right part is handled by the outer loop instead of a second recursive call.
        l = i;
    } while (i < r);
}

int TEnglishStringList::FindName(std::string_view name) const {
    int index = -1;
    (void)Find(std::string(name) + "=", index);
    // Find's result is ignored, as its index is useful on a miss: in sorted alpha=1, beta=2 the
    // text "beta=" belongs at 1, just where beta=2 stands. That place can also be Count, past the
    // last entry.
    if (index < 0 || index >= Count()) {
        return -1;
    }
    const std::string_view entry = TextAt(index);
    if (!StartsText(name, entry)) {
        return -1;
    }
    // Without this, "beta" would accept an entry such as "betamax=1".
    if (entry.size() > name.size() && entry[name.size()] != '=') {
        return -1;
    }
    return index;
}

const std::string& TEnglishStringList::operator[](int index) const {
    CheckIndex(index);
    return TextAt(index);
}

void* TEnglishStringList::Objects(int index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].object;
}

void TEnglishStringList::SetString(int index, std::string_view s) {
    if (m_sorted) {
        throw std::runtime_error(std::string(SortedListError));
    }
    // Checks come before Changing, so a refused call neither notifies nor renews the version.
    CheckIndex(index);
    Changing();
    *m_items[static_cast<std::size_t>(index)].text = s;
    Changed();
}

void TEnglishStringList::SetObject(int index, void* object) {
    CheckIndex(index);
    Changing();
    m_items[static_cast<std::size_t>(index)].object = object;
    Changed();
}

std::pair<int, int> TEnglishStringList::EqualRange(std::string_view s) const {
    int first = 0;
    if (!Find(s, first)) {
        return {first, first};
    }
    // Taken from the hit before first moves down. In a, b, b, b, c under dupIgnore a search for
    // "b" hits 2, so end starts at 3; first then falls to 1 and end rises to 4, giving [1, 4).
    int end = first + 1;
    if (m_sorted) {
        // Find answers the first equal entry only where duplicates are accepted; a list sorted
        // after equal entries were added holds a run under the other rules too.
        if (m_duplicates != TDuplicates::dupAccept) {
            int low = 0;
            while (low < first) {
                const int middle = low + (first - low) / 2;
                if (CompareStrings(TextAt(middle), s) == 0) {
                    first = middle;
                } else {
                    low = middle + 1;
                }
            }
        }
        int high = Count();
        while (end < high) {
            const int middle = end + (high - end) / 2;
            if (CompareStrings(TextAt(middle), s) == 0) {
                end = middle + 1;
            } else {
                high = middle;
            }
        }
        return {first, end};
    }
    while (end < Count() && CompareStrings(TextAt(end), s) == 0) {
        ++end;
    }
    return {first, end};
}

int TEnglishStringList::AddObject(std::string_view s, void* object) {
    int index = Count();
    // An unsorted list skips Find and keeps index at Count, which appends. On a sorted list Find
    // sets index to the insertion point, or under dupAccept to the first equal entry, before which
    // the new one goes.
    if (m_sorted && Find(s, index)) {
        if (m_duplicates == TDuplicates::dupIgnore) {
            // The object passed in is dropped here; the present entry keeps its own.
            return index;
        }
        if (m_duplicates == TDuplicates::dupError) {
            throw std::runtime_error(std::string(DuplicateError));
        }
    }
    InsertEntry(index, s, object);
    return index;
}

void TEnglishStringList::AddStrings(const std::vector<std::string>& lines) {
    // Listeners get one OnChange for the whole batch, even an empty one, and no OnChanging. If a
    // line throws, the lines before it stay and the update level is still closed.
    BeginUpdate();
    try {
        for (const std::string& line : lines) {
            (void)Add(line);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TEnglishStringList::InsertObject(int index, std::string_view s, void* object) {
    if (m_sorted) {
        throw std::runtime_error(std::string(SortedListError));
    }
    CheckIndex(index, true);
    InsertEntry(index, s, object);
}

void TEnglishStringList::InsertEntry(int index, std::string_view s, void* object) {
    Changing();
    // The unique_ptr frees the text if the vector's insert throws; release follows only when the
    // entry holds the pointer.
    auto text = std::make_unique<std::string>(s);
    m_items.insert(m_items.begin() + index, TEntry{text.get(), object});
    (void)text.release();
    Changed();
}

void TEnglishStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    const auto at = m_items.begin() + index;
    // Erasing the entry would drop only the pointer, so the text is freed first.
    delete at->text;
    m_items.erase(at);
    Changed();
}

void TEnglishStringList::Clear() {
    if (m_items.empty()) {
        return;
    }
    Changing();
    FreeEntries();
    Changed();
}

void TEnglishStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(m_items[static_cast<std::size_t>(index1)], m_items[static_cast<std::size_t>(index2)]);
    Changed();
}

int TEnglishStringList::IndexOf(std::string_view s) const {
    if (m_sorted) {
        int index = -1;
        // On a miss Find leaves the insertion point in index, which must not pass for a match.
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (CompareStrings(TextAt(i), s) == 0) {
            return i;
        }
    }
    return -1;
}

int TEnglishStringList::IndexOfObject(const void* object) const {
    // Walks the list in either state, as order depends on texts alone; a null object finds the
    // first entry without one.
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [object](const TEntry& e) { return e.object == object; });
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

std::vector<std::string> TEnglishStringList::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(m_items.size());
    for (const TEntry& e : m_items) {
        lines.push_back(*e.text);
    }
    return lines;
}

void TEnglishStringList::EndUpdate() {
    // Only the outermost EndUpdate notifies, and one without a matching BeginUpdate is ignored.
    if (m_updateCount > 0 && --m_updateCount == 0) {
        Changed();
    }
}

void TEnglishStringList::Changing() {
    // The version moves even while notifications are held back, so results tied to it go stale
    // during an update too.
    m_version = NextListVersion();
    if (m_updateCount == 0 && m_onChanging) {
        m_onChanging(*this);
    }
}

void TEnglishStringList::Changed() {
    // Again after the change: something worked out while the change was under way is stale.
    m_version = NextListVersion();
    if (m_updateCount == 0 && m_onChange) {
        m_onChange(*this);
    }
}

void TEnglishStringList::CheckIndex(int index, bool allowEnd) const {
    // With 3 entries the valid indexes are 0..2, or 0..3 with allowEnd, where 3 means insertion at
    // the end.
    const int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit) {
        throw std::runtime_error("List index out of bounds (" + std::to_string(index) + ")");
    }
}

} // namespace ds
