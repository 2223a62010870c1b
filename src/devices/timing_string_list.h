#pragma once
// A list of timing value texts ("10 ms", "2 sec") that sorts and searches by magnitude: each
// line's number is scaled by its unit within the list's kind. The owner sets the kind before
// sorting.

#include "devices/timing_value.h"
#include "foundation/english_string_list.h"
#include "foundation/extended.h"

#include <string_view>

namespace ds {

class TTimingStringList : public TEnglishStringList {
public:
    TTimingStringList();
    ~TTimingStringList() override;
    TTimingStringList(const TTimingStringList&) = default;
    TTimingStringList& operator=(const TTimingStringList&) = default;

    [[nodiscard]] TUnitType Kind() const noexcept { return m_kind; }
    void SetKind(TUnitType kind) noexcept { m_kind = kind; }

    // The number times the factor of its unit within the list's kind; 0 without a number, the
    // number alone without a unit. Throws "Error" for a unit of another kind.
    [[nodiscard]] TExtended Magnitude(std::string_view line) const;

    // By magnitude: -1, 0 or 1.
    [[nodiscard]] int CompareStrings(std::string_view s1, std::string_view s2) const override;
    // Sorts lines l..r by magnitude; the attached objects move with their lines. The magnitudes
    // are computed once before anything moves, so a line of a wrong unit leaves the list as it
    // was.
    void QuickSort(int l, int r) override;

private:
    TUnitType m_kind = TUnitType::unitTICKS;
};

} // namespace ds
