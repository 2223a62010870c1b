/*
 * Orders timing texts by the size they stand for instead of by their letters. Magnitude turns a
 * line into a number using the list's kind, and both comparing and sorting rest on it, so changing
 * the kind later does not reorder lines already sorted. A line without a readable number counts as
 * 0.
 */
#include "devices/timing_string_list.h"

#include "foundation/number_conv.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace ds {

TTimingStringList::TTimingStringList() = default;
TTimingStringList::~TTimingStringList() = default;

TExtended TTimingStringList::Magnitude(std::string_view line) const {
    const TParsedTimingValue parsed = ParseTimingValue(line, false, TUnitTypes(), "");
    const std::optional<TExtended> number = TryStrToFloat(parsed.ValueText);
    if (!number) {
        return 0;
    }
    if (parsed.UnitText.empty()) {
        return *number;
    }
    return *number * UnitFactor(parsed.UnitText, m_kind, false);
}

int TTimingStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
    const TExtended a = Magnitude(s1);
    const TExtended b = Magnitude(s2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TTimingStringList::QuickSort(int l, int r) {
    if (l < 0 || r >= Count() || l >= r) {
        return;
    }
    const auto n = static_cast<std::size_t>(r - l + 1);
    std::vector<TExtended> keys(n);
    for (std::size_t k = 0; k < n; ++k) {
        keys[k] = Magnitude(Strings(l + static_cast<int>(k)));
    }
    // order[k]: the line (relative to l) that belongs at position k.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps lines of equal magnitude in their previous order.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    // Move the lines into place by exchanges, keeping track of where each one went.
    std::vector<std::size_t> where(n);
    // where gives the present position of each original line, and at the original line now at each
    // position; every exchange must update both. Magnitudes 20, 30, 10 give the order 2, 0, 1:
    // exchanging positions 0 and 2, then 1 and 2, yields 10, 20, 30.
    std::vector<std::size_t> at(n);
    std::iota(where.begin(), where.end(), std::size_t{0});
    std::iota(at.begin(), at.end(), std::size_t{0});
    BeginUpdate();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t from = where[order[k]];
        if (from == k) {
            continue;
        }
        Exchange(l + static_cast<int>(k), l + static_cast<int>(from));
        const std::size_t displaced = at[k];
        at[from] = displaced;
        where[displaced] = from;
        at[k] = order[k];
        where[order[k]] = k;
    }
    EndUpdate();
}

} // namespace ds
