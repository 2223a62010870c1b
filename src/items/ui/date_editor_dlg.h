#pragma once
// "Calendar": the dialog a date item opens. It shows what TDateEditorModel holds and forwards
// the month buttons, the calendar's picks and the edit line's focus and text to it.

#include "items/date_editor_model.h"

#include <QDialog>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ds {

class TDateEditorDlg final : public QDialog {
    Q_OBJECT

public:
    TDateEditorDlg(double date, double minDate, double maxDate, QWidget* parent = nullptr);
    ~TDateEditorDlg() override;

    [[nodiscard]] TDateEditorModel& Model() { return m_model; }
    [[nodiscard]] QCalendarWidget* Calendar() const { return m_calendar; }
    [[nodiscard]] QLineEdit* DateEdit() const { return m_edit; }
    [[nodiscard]] QLabel* SelectLabel() const { return m_label; }
    [[nodiscard]] QPushButton* PrevButton() const { return m_prev; }
    [[nodiscard]] QPushButton* NextButton() const { return m_next; }
    // The date the calendar shows.
    [[nodiscard]] double Date() const { return m_model.CalendarDate(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the model's calendar date and edit text.
    void Show();

    TDateEditorModel m_model;
    QLabel* m_label;
    QLineEdit* m_edit;
    QCalendarWidget* m_calendar;
    QPushButton* m_prev;
    QPushButton* m_next;
    bool m_showing = false;
};

// Runs the dialog centred horizontally on (x, y) in screen coordinates and kept on the screen;
// true with the chosen date when closed with OK.
bool ExecuteDateEditor(double& date, int x, int y, double minDate, double maxDate,
                       QWidget* parent = nullptr);

} // namespace ds
