#pragma once
// The rows of the bean timing dialog's value list: the initial value and the modes of a list
// setting, or the initial value and the two limits of an interval setting. The dialog's
// presenter edits the rows through this model; the model keeps the labels and numbering.
// Also the questions closing with a list asks about duplicates, and the guard that gives the
// CPU back the speed mode it had when the dialog opened.

#include "cpu/cpu_bean.h"
#include "devices/total_timing.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TTimingValueRows {
public:
    static constexpr int MaxRows = 16;

    // Rows for the runtime setting (TTotalTiming::FixedValue gives none).
    void Load(std::uint8_t setting, std::string_view initValue, const TLines& list,
              std::string_view lowLimit, std::string_view highLimit);

    [[nodiscard]] const std::vector<std::string>& Rows() const { return m_rows; }
    [[nodiscard]] int Selected() const { return m_selected; }
    // Selects the row (clamped to the rows); answers nothing for an empty list.
    void Select(int row);
    // The text before ": " and after it.
    [[nodiscard]] std::string Label(int row) const;
    [[nodiscard]] std::string Value(int row) const;

    [[nodiscard]] bool CanAdd() const;
    [[nodiscard]] bool CanDelete() const;
    // Appends "Mode n:  unit" and selects it; false with MaxRows rows or without the list.
    bool Add(std::string_view unit);
    // Removes the selected row and renumbers the later modes; the same index or the last row is
    // selected afterwards. Row 0 stays.
    bool Delete();
    // The selected row's value becomes text; row labels stay.
    void SetValue(std::string_view text);
    // Drag and drop: the value of row from goes to row to, the values between shift by one.
    void Move(int from, int to);

    // The list setting's values (rows 1 ..) and the interval's limits (rows 1 and 2).
    [[nodiscard]] TLines ListValues() const;
    [[nodiscard]] std::string LowLimit() const;
    [[nodiscard]] std::string HighLimit() const;

private:
    void Renumber();

    std::uint8_t m_setting = TTotalTiming::FixedValue;
    std::vector<std::string> m_rows;
    int m_selected = -1;
};

// The questions OK asks, in order, before a list setting is written: the initial value equal to
// a mode, then from the last mode to the first, a mode equal to an earlier one; rows without a
// value are not asked about. The duplicates are dropped when the list is written back.
[[nodiscard]] std::vector<std::string> ListDuplicateQuestions(std::string_view initValue,
                                                              const TLines& list);
// The list as written back: rows without a value and values equal to the initial value or to an
// earlier value dropped.
[[nodiscard]] TLines ListWithoutDuplicates(std::string_view initValue, const TLines& list);

// Gives the CPU back, when it leaves scope (also by an exception), the speed mode it had when
// the guard was made. The dialog switches modes while it solves each of them.
class TSpeedModeRestore {
public:
    explicit TSpeedModeRestore(TCpu* cpu);
    ~TSpeedModeRestore();
    TSpeedModeRestore(const TSpeedModeRestore&) = delete;
    TSpeedModeRestore& operator=(const TSpeedModeRestore&) = delete;

private:
    TCpu* m_cpu;
    TSpeedMode m_mode = TSpeedMode::High;
};

} // namespace ds
