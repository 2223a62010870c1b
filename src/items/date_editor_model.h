#pragma once
// The logic of the calendar dialog of date items: its caption line, the month buttons, and how a
// date typed or picked is kept in the item's range. The dialog (with the inspector) only shows
// what this model holds and forwards the user's gestures to it.

#include <string>
#include <string_view>

namespace ds {

struct TKS_Sts;

class TDateEditorModel final {
public:
    // A range applies only when minDate < maxDate; beeps go to the status record.
    TDateEditorModel(double date, double minDate, double maxDate, TKS_Sts* status);

    // "Select date", with " between MIN and MAX" for a range.
    [[nodiscard]] std::string SelectLabel() const;
    [[nodiscard]] double CalendarDate() const { return m_date; }
    // The text of the edit line: the short date while it has the focus, else the long date.
    [[nodiscard]] const std::string& EditText() const { return m_editText; }
    [[nodiscard]] bool Edited() const { return m_edited; }

    void PrevMonth();
    void NextMonth();
    // The calendar picked a date while the edit line has no focus: a date outside the range
    // goes to the nearer bound with a beep.
    void CalendarChanged(double date);
    void EditFocused();
    // Every change of the edit line's text: a date moves the calendar, anything else clears
    // the edited mark.
    void EditTextChanged(std::string_view text);
    // Leaving the edit line: an edited date (kept in range) becomes the calendar's; otherwise a
    // beep. The edit line then shows the long date again.
    void EditLeft();

private:
    [[nodiscard]] bool HasRange() const { return m_minDate < m_maxDate; }
    [[nodiscard]] double KeptInRange(double date) const;

    double m_date;
    double m_minDate;
    double m_maxDate;
    TKS_Sts* m_status;
    bool m_focused = false;
    bool m_edited = false;
    double m_typed = 0;
    std::string m_editText;
};

} // namespace ds
