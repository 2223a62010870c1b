/*
 * Wraps a TDateEditorModel in a modal calendar dialog: the model holds the date and the edit text,
 * and the widgets display them. A user action goes to the model first, and the widgets are then
 * refreshed from it, wholly through Show or, while the user types, the calendar alone. m_showing
 * is set during such refreshes so that the calendar's own signal is not taken for a pick.
 * ExecuteDateEditor derives a position from the requested point and the nearest screen, runs the
 * dialog and writes the date back on acceptance.
 */
#include "items/ui/date_editor_dlg.h"

#include "items/date_time_text.h"

#include "foundation/ks_sts.h"
#include "foundation/ui/qt_text.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ds {

namespace {

// Carries over the calendar day alone; a time of day in the double is dropped.
QDate ToQDate(double date) {
    const TDateParts parts = DecodeDate(date);
    return {parts.year, parts.month, parts.day};
}

double FromQDate(const QDate& date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

} // namespace

TDateEditorDlg::TDateEditorDlg(double date, double minDate, double maxDate, QWidget* parent)
    : QDialog(parent), m_model(date, minDate, maxDate, CurrentStatus()), m_label(new QLabel(this)),
      m_edit(new QLineEdit(this)), m_calendar(new QCalendarWidget(this)),
      m_prev(new QPushButton(QStringLiteral("Prev.Month"), this)),
      m_next(new QPushButton(QStringLiteral("Next Month"), this)) {
    setWindowTitle(QStringLiteral("Calendar"));
    setObjectName(QStringLiteral("TDateEditorDlg"));
    m_edit->setObjectName(QStringLiteral("Date"));
    m_label->setText(ToQString(m_model.SelectLabel()));
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    auto* panel = new QGridLayout;
    panel->addWidget(new QLabel(QStringLiteral("Date:"), this), 0, 0);
    panel->addWidget(m_edit, 0, 1, 1, 2);
    panel->addWidget(m_calendar, 1, 0, 1, 3);
    panel->addWidget(m_prev, 2, 0);
    panel->addWidget(m_next, 2, 2);
    layout->addLayout(panel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_prev, &QPushButton::clicked, this, [this] {
        m_model.PrevMonth();
        Show();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_model.NextMonth();
        Show();
    });
    // Setting the date from code emits selectionChanged as well. Without the m_showing test, Show
    // would hand the model its own date as a new pick and then be called again from inside itself.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_showing) {
            return;
        }
        m_model.CalendarChanged(FromQDate(m_calendar->selectedDate()));
        Show();
    });
    // textEdited reports the user's edits and not setText, so Show can write the line without
    // ending up here.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.EditTextChanged(FromQString(text));
        // Show is not used here because it would rewrite the line under the user's hands and send
        // the cursor to its end.
        m_showing = true;
        m_calendar->setSelectedDate(ToQDate(m_model.CalendarDate()));
        m_showing = false;
    });
    m_edit->installEventFilter(this);
    Show();
    // With the focus on the calendar, EditFocused is not called until the user enters the line.
    m_calendar->setFocus();
}

TDateEditorDlg::~TDateEditorDlg() = default;

void TDateEditorDlg::Show() {
    m_showing = true;
    const QDate shown = ToQDate(m_model.CalendarDate());
    m_calendar->setSelectedDate(shown);
    // Selecting the date that is already selected does not turn the page, so the month is set
    // explicitly.
    m_calendar->setCurrentPage(shown.year(), shown.month());
    m_edit->setText(ToQString(m_model.EditText()));
    m_showing = false;
}

bool TDateEditorDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        // The model may give a different text for the line while it is being edited, so Show runs
        // after both focus changes. The event still goes on to the line, since the base class
        // result is returned.
        if (event->type() == QEvent::FocusIn) {
            m_model.EditFocused();
            Show();
        } else if (event->type() == QEvent::FocusOut) {
            m_model.EditLeft();
            Show();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The screen that holds the point, else the one nearest to it, so that the calendar opens on a
// screen also for a point beyond every screen's edge.
static const QScreen* DateEditorScreenNear(QPoint point) {
    if (const QScreen* screen = QGuiApplication::screenAt(point)) {
        return screen;
    }
    const QScreen* nearest = QGuiApplication::primaryScreen();
    // No distance is negative, so -1 marks that no screen has been measured yet.
    qint64 best = -1;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        // The distance is 0 while the point lies within the screen's span. For a screen from 0 to
        // 1919, x = 2000 gives 81 and x = -50 gives 50.
        const qint64 dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
        const qint64 dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

// date is both the starting value and the result; it keeps its old value when the dialog is
// cancelled.
bool ExecuteDateEditor(double& date, int x, int y, double minDate, double maxDate,
                       QWidget* parent) {
    TDateEditorDlg dialog(date, minDate, maxDate, parent);
    dialog.adjustSize();
    // What has to lie on the screen is the window with its frame, whose size is known once the
    // window exists.
    (void)dialog.winId();
    const QSize size = dialog.frameGeometry().size();
    QPoint at(x - size.width() / 2, y);
    if (const QScreen* screen = DateEditorScreenNear(QPoint(x, y))) {
        const QRect area = screen->geometry();
        // The upper bound is raised to the left edge because std::clamp needs low <= high, which a
        // window wider than the screen would break. On a screen 1920 wide starting at 0, a window
        // of 300 asked for at x = 1900 moves from 1750 to 1620.
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.left() + area.width() - size.width())));
        at.setY(std::clamp(at.y(), area.top(),
                           std::max(area.top(), area.top() + area.height() - size.height())));
    }
    dialog.move(std::max(at.x(), 0), std::max(at.y(), 0));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    date = dialog.Date();
    return true;
}

} // namespace ds
