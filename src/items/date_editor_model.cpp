/*
 * Keeps one current date in step with two ways of changing it, a calendar and a typed line. The
 * focus flag decides the rules: EditFocused starts typing, EditTextChanged follows it without
 * limits, and EditLeft applies the range and brings back the long date.
 */
#include "items/date_editor_model.h"

#include "items/date_time_text.h"
#include "items/insp_item.h"

namespace ds {

TDateEditorModel::TDateEditorModel(double date, double minDate, double maxDate, TKS_Sts* status)
    : m_date(date), m_minDate(minDate), m_maxDate(maxDate), m_status(status),
      m_editText(FormatDateTime("dddddd", date)) {}

std::string TDateEditorModel::SelectLabel() const {
    std::string label = "Select date";
    if (HasRange()) {
        label += " between " + FormatDateTime("ddddd", m_minDate) + " and " +
                 FormatDateTime("ddddd", m_maxDate);
    }
    return label;
}

double TDateEditorModel::KeptInRange(double date) const {
    if (!HasRange()) {
        return date;
    }
    // Both bounds belong to the range, so a date equal to either passes without a beep.
    if (date < m_minDate) {
        ItemBeep(m_status);
        return m_minDate;
    }
    if (date > m_maxDate) {
        ItemBeep(m_status);
        return m_maxDate;
    }
    return date;
}

void TDateEditorModel::PrevMonth() {
    CalendarChanged(AddMonths(m_date, -1));
}
void TDateEditorModel::NextMonth() {
    CalendarChanged(AddMonths(m_date, 1));
}

void TDateEditorModel::CalendarChanged(double date) {
    if (m_focused) {
        m_date = date;
        return;
    }
    m_date = KeptInRange(date);
    m_editText = FormatDateTime("dddddd", m_date);
}

void TDateEditorModel::EditFocused() {
    m_focused = true;
    m_editText = FormatDateTime("ddddd", m_date);
    // Entering and leaving the line without typing hands EditLeft this date instead of one typed
    // earlier.
    m_typed = m_date;
    m_edited = true;
}

void TDateEditorModel::EditTextChanged(std::string_view text) {
    m_editText = text;
    const std::optional<double> date = ParseShortDate(text);
    if (!date) {
        m_edited = false;
        return;
    }
    m_typed = *date;
    // On the way to 1.2.2024 the text 1.2.202 is already a date in the year 202, so the range has
    // to wait for EditLeft.
    m_date = *date;
    m_edited = true;
}

void TDateEditorModel::EditLeft() {
    m_focused = false;
    if (m_edited) {
        m_date = KeptInRange(m_typed);
    } else {
        ItemBeep(m_status);
    }
    m_editText = FormatDateTime("dddddd", m_date);
}

} // namespace ds
