/*
 * Builds the Qt dialog for editing a timing value and runs it modally. Widgets are registered
 * under a control id; user actions go to the presenter as calls, and the presenter's answers come
 * back through the Set and Show methods, which find the widget by that id. While these methods
 * refill a list or a check box, m_showing or a signal blocker keeps the change from being reported
 * as a user action. The dialog is constructed, filled by the presenter's Open, connected by Bind
 * and then executed. Guarded wraps the presenter calls and closes the dialog on the first
 * exception.
 */
#include "hwitems/ui/timing_editor_dlg.h"

#include "foundation/ui/color_dlg.h"
#include "foundation/ui/qt_text.h"
#include "hwitems/hw_item_services.h"
#include "hwitems/timing_editor_internal.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/inspector_colors.h"
#include "items/ui/value_popup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace ds {

namespace {

QString Tr(const std::string& text) {
    return ToQString(text);
}

} // namespace

// Creates and registers the widgets but connects just the buttons at the bottom; the rest waits
// for Bind. The casts in Bind rely on the widget type stored here for an id, so changing a type
// means changing its cast as well.
TTimingEditorDlg::TTimingEditorDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Timing"));
    auto* const outer = new QVBoxLayout(this);

    auto* const valueGrp = new QGroupBox(QStringLiteral("Value"), this);
    auto* const grid = new QGridLayout(valueGrp);
    // Creates a label and registers it in one step, so that the presenter can reach it by its id.
    // The fixed captions such as "unit:" are made without it and cannot be addressed later.
    const auto label = [&](TTimingControl c, const char* text) {
        auto* const l = new QLabel(QString::fromUtf8(text), valueGrp);
        m_controls[c] = l;
        return l;
    };
    // The read-only edits are outputs, which the presenter fills through SetText.
    const auto edit = [&](TTimingControl c, bool readOnly) {
        auto* const e = new QLineEdit(valueGrp);
        e->setReadOnly(readOnly);
        m_controls[c] = e;
        return e;
    };
    m_controls[TTimingControl::ValueGrp] = valueGrp;
    grid->addWidget(label(TTimingControl::ReqValueLbl, "&Requested baud rate:"), 0, 0);
    grid->addWidget(edit(TTimingControl::ReqValue, false), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("unit:"), valueGrp), 0, 2);
    grid->addWidget(edit(TTimingControl::SelUnit, true), 0, 3);
    grid->addWidget(label(TTimingControl::PrecValueLbl, "&Precision"), 1, 0);
    grid->addWidget(edit(TTimingControl::PrecValue, false), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("unit:"), valueGrp), 1, 2);
    grid->addWidget(edit(TTimingControl::PrecUnit, true), 1, 3);
    auto* const percent = new QCheckBox(QStringLiteral("%"), valueGrp);
    percent->setToolTip(QStringLiteral(
        "Set the value as a percentage of the requested one (above). If the run-time-setting is "
        "\"from time interval\", percentage value is computed from low limit."));
    m_controls[TTimingControl::PrecInProcent] = percent;
    grid->addWidget(percent, 1, 4);
    auto* const unitsLbl = new QLabel(QStringLiteral("&Units:"), valueGrp);
    grid->addWidget(unitsLbl, 0, 5);
    m_units = new QListWidget(valueGrp);
    unitsLbl->setBuddy(m_units);
    // Spans three rows beside the request and precision fields, which leaves row 3 of that column
    // for the check box.
    grid->addWidget(m_units, 0, 6, 3, 1);
    auto* const withValue = new QCheckBox(QStringLiteral("&With value"), valueGrp);
    withValue->setToolTip(QStringLiteral("Recompute value on unit change"));
    m_controls[TTimingControl::UnitWithValue] = withValue;
    grid->addWidget(withValue, 3, 6);

    // The column heads: "Speed" over "mode", then one head per speed mode above its results.
    auto* const heads = new QWidget(valueGrp);
    auto* const headsLayout = new QVBoxLayout(heads);
    headsLayout->setContentsMargins(0, 0, 0, 0);
    headsLayout->setSpacing(0);
    const auto head = [](const char* text, const char* hint, QWidget* holder) {
        auto* const l = new QLabel(QString::fromUtf8(text), holder);
        l->setToolTip(QString::fromUtf8(hint));
        return l;
    };
    headsLayout->addWidget(head("Speed", "CPU Speed mode", heads));
    headsLayout->addWidget(head("mode", "CPU speed mode", heads));
    m_controls[TTimingControl::SpeedModeHeads] = heads;
    grid->addWidget(heads, 2, 0);
    const std::array<std::pair<const char*, const char*>, 3> modeHeads = {
        {{"high", "High speed mode"}, {"low", "Low speed mode"}, {"slow", "Slow speed mode"}}};
    for (int m = 0; m < 3; ++m) {
        QLabel* const modeHead = head(modeHeads[static_cast<std::size_t>(m)].first,
                                      modeHeads[static_cast<std::size_t>(m)].second, valueGrp);
        // An id maps to one widget, and this one already belongs to the heads on the left. As
        // companions the three mode heads are shown and hidden together with them by SetVisible.
        m_companions[TTimingControl::SpeedModeHeads].push_back(modeHead);
        grid->addWidget(modeHead, 2, m + 1);
    }
    // These arrays are indexed by speed mode in the order high, low, slow, the same order as the
    // heads above, so index m lands in grid column m + 1.
    const std::array<TTimingControl, 3> values = {
        TTimingControl::SetValueH, TTimingControl::SetValueL, TTimingControl::SetValueS};
    const std::array<TTimingControl, 3> prescs = {
        TTimingControl::SetPrescH, TTimingControl::SetPrescL, TTimingControl::SetPrescS};
    const std::array<TTimingControl, 3> errs = {TTimingControl::AdjErrH, TTimingControl::AdjErrL,
                                                TTimingControl::AdjErrS};
    grid->addWidget(new QLabel(QStringLiteral("Adjusted value:"), valueGrp), 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Prescaler:"), valueGrp), 4, 0);
    // The overflow counts stay hidden; they are filled with each solution all the same.
    QLabel* const overLabel = label(TTimingControl::OverClockValuesLabel, "Over:");
    overLabel->hide();
    grid->addWidget(overLabel, 5, 0);
    grid->addWidget(new QLabel(QStringLiteral("Error:"), valueGrp), 6, 0);
    const std::array<const char*, 3> modeNames = {"High", "Low", "Slow"};
    for (int m = 0; m < 3; ++m) {
        const auto i = static_cast<std::size_t>(m);
        const QString mode = QString::fromUtf8(modeNames[i]);
        grid->addWidget(edit(values[i], true), 3, m + 1);
        m_controls[values[i]]->setToolTip(
            QStringLiteral("Adjusted value in %1 speed mode").arg(mode));
        grid->addWidget(edit(prescs[i], true), 4, m + 1);
        m_controls[prescs[i]]->setToolTip(
            QStringLiteral("Adjusted prescaler in %1 speed mode").arg(mode));
        QLineEdit* const overCount = edit(SetOverOf[i], true);
        overCount->hide();
        grid->addWidget(overCount, 5, m + 1);
        grid->addWidget(edit(errs[i], true), 6, m + 1);
        m_controls[errs[i]]->setToolTip(
            QStringLiteral("Difference between adjusted value and required value"));
    }
    // The labels carry the edits' mnemonics.
    static_cast<QLabel*>(m_controls[TTimingControl::ReqValueLbl])
        ->setBuddy(m_controls[TTimingControl::ReqValue]);
    // A buddy receives the focus when the label's mnemonic is pressed, so this has to wait until
    // both the label and its edit exist.
    static_cast<QLabel*>(m_controls[TTimingControl::PrecValueLbl])
        ->setBuddy(m_controls[TTimingControl::PrecValue]);
    outer->addWidget(valueGrp);

    auto* const error = new QLineEdit(this);
    error->setReadOnly(true);
    error->setToolTip(QStringLiteral("Error message"));
    m_controls[TTimingControl::ErrorMessage] = error;
    outer->addWidget(error);
    outer->addWidget(new QLabel(QStringLiteral("Possible settings:"), this));
    // The loop variable is a reference to the array's pointer, so the assignment fills m_settings
    // itself.
    for (QTextEdit*& settings : m_settings) {
        settings = new QTextEdit(this);
        settings->setReadOnly(true);
        settings->setAcceptRichText(false);
        // Mouse presses arrive at the viewport of a text edit and key presses at the edit itself,
        // so eventFilter has to watch both.
        settings->viewport()->installEventFilter(this);
        settings->installEventFilter(this);
        outer->addWidget(settings);
    }
    // One edit of the pair is visible at a time; ShowPossibleSettings fills the other and swaps
    // them.
    m_settings[1]->hide();

    auto* const runGrp = new QGroupBox(QStringLiteral("Runtime setting"), this);
    auto* const runGrid = new QGridLayout(runGrp);
    auto* const runLabel = new QLabel(QStringLiteral("Runtime setting type:"), runGrp);
    runLabel->setToolTip(QStringLiteral("Runtime setting of the time"));
    m_controls[TTimingControl::RunTimeSettingLabel] = runLabel;
    runGrid->addWidget(runLabel, 0, 0);
    m_runtime = new QComboBox(runGrp);
    m_runtime->setToolTip(
        QStringLiteral("Supported changes of the device timing in application run-time"));
    // Registered as well as kept in its own member: the id serves SetVisible, SetEnabled and
    // SetHint, the member serves filling and signals.
    m_controls[TTimingControl::RunTimeSetting] = m_runtime;
    runGrid->addWidget(m_runtime, 0, 1);
    auto* const basicInfo = new QLabel(runGrp);
    m_controls[TTimingControl::BasicRunTimeSettingInfo] = basicInfo;
    runGrid->addWidget(basicInfo, 1, 0, 1, 2);
    auto* const listLabel = new QLabel(QStringLiteral("&List of values:"), runGrp);
    runGrid->addWidget(listLabel, 2, 0, 1, 2);
    m_rows = new QListWidget(runGrp);
    listLabel->setBuddy(m_rows);
    // The label comes and goes with the list.
    m_companions[TTimingControl::ValueList].push_back(listLabel);
    m_rows->setToolTip(QStringLiteral("Requested time values"));
    // Rows are dragged within the list only; the presenter moves the values, the labels stay.
    m_rows->setDragDropMode(QAbstractItemView::InternalMove);
    m_controls[TTimingControl::ValueList] = m_rows;
    runGrid->addWidget(m_rows, 3, 0, 1, 2);
    auto* const add = new QPushButton(QStringLiteral("&Add"), runGrp);
    add->setToolTip(QStringLiteral("Add value into list"));
    auto* const del = new QPushButton(QStringLiteral("&Delete"), runGrp);
    del->setToolTip(QStringLiteral("Delete selected value from list"));
    m_controls[TTimingControl::AddToListBtn] = add;
    m_controls[TTimingControl::DelFromListBtn] = del;
    runGrid->addWidget(add, 4, 0);
    runGrid->addWidget(del, 4, 1);
    auto* const noPossible = new QLabel(
        QStringLiteral("It is no possible to choose runtime setting of the bean timing"), runGrp);
    noPossible->hide();
    m_controls[TTimingControl::NoPossible] = noPossible;
    runGrid->addWidget(noPossible, 6, 0, 1, 2);
    auto* const intersect = new QCheckBox(QStringLiteral("Intersection of speed modes"), runGrp);
    intersect->setToolTip(
        QStringLiteral("Display possible settings supported in all enabled speed modes."));
    // Set before Bind connects the box, so this initial state is not reported to the presenter as
    // a click.
    intersect->setChecked(true);
    m_controls[TTimingControl::Intersect] = intersect;
    runGrid->addWidget(intersect, 5, 0);
    auto* const over = new QCheckBox(QStringLiteral("Overclocked"), runGrp);
    over->setToolTip(QStringLiteral("Bean timing supports software extension of the counter."));
    m_controls[TTimingControl::Overclocked] = over;
    runGrid->addWidget(over, 5, 1);
    outer->addWidget(runGrp);

    auto* const buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // accept is virtual, so the OK button reaches the override below, which asks the presenter
    // before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        // This connection exists before Bind has supplied a presenter, hence the test.
        if (m_presenter != nullptr) {
            Guarded([&] { m_presenter->HelpClicked(); });
        }
    });
    outer->addWidget(buttons);
}

TTimingEditorDlg::~TTimingEditorDlg() = default;

// Stores the presenter's address, not a copy, so the presenter has to live as long as the dialog
// can send events. Call it once, as a second call would add a second set of connections and report
// each action twice.
void TTimingEditorDlg::Bind(TTimingEditorPresenter& presenter) {
    m_presenter = &presenter;
    auto* const req = static_cast<QLineEdit*>(m_controls[TTimingControl::ReqValue]);
    // textEdited is emitted for typing but not for setText, so text that the presenter writes back
    // does not start another round.
    connect(req, &QLineEdit::textEdited, this, [this](const QString& text) {
        Guarded([&] { m_presenter->ReqValueChanged(FromQString(text)); });
    });
    auto* const prec = static_cast<QLineEdit*>(m_controls[TTimingControl::PrecValue]);
    // The precision cannot be typed into while the results are solved again for it.
    connect(prec, &QLineEdit::textEdited, this, [this, prec](const QString& text) {
        prec->setReadOnly(true);
        Guarded([&] { m_presenter->PrecValueChanged(FromQString(text)); });
        // Reached after a failed solution too, because Guarded catches the standard exceptions.
        prec->setReadOnly(false);
    });
    connect(m_units, &QListWidget::currentRowChanged, this, [this](int row) {
        // Refilling the list changes the current row as well; m_showing filters that out, and the
        // row test drops the -1 that stands for no selection.
        if (!m_showing && row >= 0) {
            Guarded([&] { m_presenter->UnitClicked(row); });
        }
    });
    connect(m_rows, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing && row >= 0) {
            Guarded([&] { m_presenter->RowSelected(row); });
        }
    });
    // The list has moved its items already; once the move is over the presenter shows the rows
    // again with their values moved and their labels in place.
    connect(
        m_rows->model(), &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
            if (!m_showing) {
                // The target row is counted before the dragged row is taken out. Dragging row 1
                // behind row 3 reports 4, which becomes 3; an upward drag to row 0 stays 0.
                const int to = row > start ? row - 1 : row;
                Guarded([&] { m_presenter->RowDragged(start, to); });
            }
        },
        Qt::QueuedConnection);
    connect(m_runtime, &QComboBox::currentIndexChanged, this, [this](int index) {
        // There is no test for a negative index here, so the m_showing flag set in SetRuntimeItems
        // is what keeps refilling silent.
        if (!m_showing) {
            Guarded([&] { m_presenter->RuntimeSettingChanged(index); });
        }
    });
    connect(static_cast<QPushButton*>(m_controls[TTimingControl::AddToListBtn]),
            &QPushButton::clicked, this, [this] { Guarded([&] { m_presenter->AddClicked(); }); });
    connect(static_cast<QPushButton*>(m_controls[TTimingControl::DelFromListBtn]),
            &QPushButton::clicked, this,
            [this] { Guarded([&] { m_presenter->DeleteClicked(); }); });
    const auto box = [this](TTimingControl c) { return static_cast<QCheckBox*>(m_controls[c]); };
    // These boxes can use toggled because SetChecked blocks their signals, which leaves the user's
    // own changes.
    connect(box(TTimingControl::UnitWithValue), &QCheckBox::toggled, this,
            [this](bool on) { Guarded([&] { m_presenter->WithValueClicked(on); }); });
    connect(box(TTimingControl::PrecInProcent), &QCheckBox::toggled, this,
            [this](bool on) { Guarded([&] { m_presenter->PercentClicked(on); }); });
    connect(box(TTimingControl::Intersect), &QCheckBox::toggled, this,
            [this](bool on) { Guarded([&] { m_presenter->IntersectClicked(on); }); });
    // Unlike the other boxes this one passes no state on: its tick is an indicator that the
    // presenter sets through SetChecked.
    connect(box(TTimingControl::Overclocked), &QCheckBox::clicked, this,
            [this] { Guarded([&] { m_presenter->OverclockedClicked(); }); });
    req->installEventFilter(this);
}

// Opens the value popups: Alt+Down or a double click on the requested value, Alt+Down or a mouse
// press in the possible settings. Other events go on to QDialog.
bool TTimingEditorDlg::eventFilter(QObject* watched, QEvent* event) {
    // The settings edits are watched from the constructor on, so events can arrive before Bind.
    if (m_presenter == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    auto* const req = m_controls[TTimingControl::ReqValue];
    // The event is read as a key event only after its type has been tested; the order of the
    // conditions matters.
    const auto altDown = [event] {
        const auto* const key = static_cast<QKeyEvent*>(event);
        return event->type() == QEvent::KeyPress && key->key() == Qt::Key_Down &&
               (key->modifiers() & Qt::AltModifier) != 0;
    };
    const QPoint under(0, req->height() - 2);
    if (watched == req && (altDown() || event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint at = req->mapToGlobal(under);
        Guarded([&] { m_presenter->PickFromRequested(at.x(), at.y()); });
        // Consumes the event, so a double click does not also select a word in the edit.
        return true;
    }
    // Looks at the visible edit of the pair, which changes with every ShowPossibleSettings.
    QTextEdit* const settings = m_settings[m_shown];
    const bool click = watched == settings->viewport() && event->type() == QEvent::MouseButtonPress;
    if (click || (watched == settings && altDown())) {
        QTextCursor cursor = settings->textCursor();
        // Starting point for the keyboard, just below the caret; a mouse press replaces it with
        // the clicked point.
        QPoint at = settings->viewport()->mapToGlobal(settings->cursorRect(cursor).bottomLeft());
        if (click) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            cursor = settings->cursorForPosition(pos);
            // Moves the caret to the click before the value is looked up. The new cursor has no
            // selection, so the test below holds back Alt+Down on selected text and not a click.
            settings->setTextCursor(cursor);
            at = settings->viewport()->mapToGlobal(pos);
        }
        if (!cursor.hasSelection()) {
            const QString text = settings->toPlainText();
            // The caret position counts QString characters, while the presenter gets a
            // std::string. Converting the text before the caret and taking its size gives the
            // matching offset even where a character needs more than one byte.
            const auto pos =
                static_cast<std::size_t>(FromQString(text.left(cursor.position())).size());
            Guarded([&] { m_presenter->PickFromSettings(FromQString(text), pos, at.x(), at.y()); });
        }
        // A key press ends here, but a mouse press is passed on so that the edit still handles it.
        return !click;
    }
    return QDialog::eventFilter(watched, event);
}

// Writes the line with the closest values, in the error colour if it is a warning, and below it
// the body in the normal colour.
void TTimingEditorDlg::ShowPossibleSettings(const std::string& closest, bool warning,
                                            const std::string& body) {
    // Built in the hidden edit and then swapped in, so no half-built text shows.
    QTextEdit* const hidden = m_settings[1 - m_shown];
    hidden->clear();
    QTextCursor cursor(hidden->document());
    const QColor normal = palette().color(QPalette::WindowText);
    const QColor warn = ColorOfValue(InspectorColors().errorText, palette());
    const auto add = [&](const std::string& text, const QColor& color) {
        // The marked text is split into runs that carry bold and underline; the colour comes from
        // the caller and covers the whole text.
        for (const TMarkedRun& run : SplitMarkedText(text)) {
            QTextCharFormat format;
            format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            format.setFontUnderline(run.Underline);
            format.setForeground(color);
            QString chunk = Tr(run.Text);
            // Reduces each line end to a single "\n", so that a pair of characters does not count
            // as two breaks.
            chunk.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            cursor.insertText(chunk, format);
        }
    };
    add(closest, warning ? warn : normal);
    cursor.insertText(QStringLiteral("\n"));
    add(body, normal);
    // Inserting leaves the view free to sit anywhere in the text; this starts it at the top.
    hidden->moveCursor(QTextCursor::Start);
    m_settings[m_shown]->hide();
    hidden->show();
    // Flipped together with the visibility, since eventFilter and ChooseValue find the visible
    // edit through this index.
    m_shown = 1 - m_shown;
}

int TTimingEditorDlg::ChooseValue(bool fromRequested, int x, int y,
                                  const std::vector<std::string>& entries, int selected) {
    // When answerChoice is set it answers in place of the popup, so no window opens and nothing
    // waits for the user.
    if (answerChoice) {
        return answerChoice(entries, selected);
    }
    // The popup is half as wide as this widget but at least 120 pixels: a width of 400 gives 200,
    // a width of 200 gives 120.
    QWidget* const anchor =
        fromRequested ? m_controls[TTimingControl::ReqValue] : m_settings[m_shown];
    const int rows = ValuePopupRows(static_cast<int>(entries.size()));
    // The rows as the list draws them in this font, and its frame.
    const QRect rect(x, y, std::max(anchor->width() / 2, 120),
                     rows * ValuePopupRowHeight(font(), false) + 2);
    return RunValuePopup(rect, entries, nullptr, nullptr, selected, font());
}

// Uses find because operator[] would insert a null entry for an unknown id. Callers have to expect
// null for an id that was not registered.
QWidget* TTimingEditorDlg::Control(TTimingControl control) const {
    const auto at = m_controls.find(control);
    return at == m_controls.end() ? nullptr : at->second;
}

void TTimingEditorDlg::SetCaption(const std::string& caption) {
    setWindowTitle(Tr(caption));
}

// The widget's type decides what its text is: the caption of a label or check box, the content of
// an edit, the title of a group. A null widget fails all four casts.
void TTimingEditorDlg::SetText(TTimingControl control, const std::string& text) {
    QWidget* const w = Control(control);
    if (auto* const l = qobject_cast<QLabel*>(w)) {
        l->setText(Tr(text));
    } else if (auto* const e = qobject_cast<QLineEdit*>(w)) {
        // setText moves the caret to the end and drops the undo history, so an edit that already
        // holds the text is left alone while the user types in it.
        if (e->text() != Tr(text)) {
            e->setText(Tr(text));
        }
    } else if (auto* const g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(Tr(text));
    } else if (auto* const c = qobject_cast<QCheckBox*>(w)) {
        c->setText(Tr(text));
    }
    if (control == TTimingControl::ErrorMessage) {
        // An error stands out on white; an empty line keeps the dialog's colour.
        w->setStyleSheet(text.empty() ? QString() : QStringLiteral("background: white;"));
    }
}

void TTimingEditorDlg::SetHint(TTimingControl control, const std::string& hint) {
    if (QWidget* const w = Control(control)) {
        w->setToolTip(Tr(hint));
    }
}

void TTimingEditorDlg::SetVisible(TTimingControl control, bool visible) {
    if (QWidget* const w = Control(control)) {
        w->setVisible(visible);
    }
    // Companions have no id of their own, so they can follow their control in this place only.
    // SetEnabled does not touch them.
    if (const auto it = m_companions.find(control); it != m_companions.end()) {
        for (QWidget* const companion : it->second) {
            companion->setVisible(visible);
        }
    }
}

void TTimingEditorDlg::SetEnabled(TTimingControl control, bool enabled) {
    if (QWidget* const w = Control(control)) {
        w->setEnabled(enabled);
    }
}

void TTimingEditorDlg::SetChecked(TTimingControl control, bool checked) {
    if (auto* const c = qobject_cast<QCheckBox*>(Control(control))) {
        // Without the blocker the toggled connections would send the presenter's own change back
        // to it as a click.
        const QSignalBlocker block(c);
        if (control == TTimingControl::Overclocked) {
            // Only an indicator: a set flag shows greyed, a clear one empty.
            c->setTristate(true);
            c->setCheckState(checked ? Qt::PartiallyChecked : Qt::Unchecked);
            return;
        }
        c->setChecked(checked);
    }
}

void TTimingEditorDlg::SetUnits(const std::vector<std::string>& units, int selected) {
    // Both clear and setCurrentRow can emit currentRowChanged, so the flag has to cover the whole
    // refill. It is a plain flag without nesting: a refill started inside another would clear it
    // too early.
    m_showing = true;
    m_units->clear();
    for (const std::string& unit : units) {
        m_units->addItem(Tr(unit));
    }
    m_units->setCurrentRow(selected);
    m_showing = false;
}

void TTimingEditorDlg::SetRuntimeItems(const std::vector<std::string>& items, int selected) {
    // A combo box selects its first item by itself as soon as one is added, so the flag must be
    // set before the loop and not just around setCurrentIndex.
    m_showing = true;
    m_runtime->clear();
    for (const std::string& item : items) {
        m_runtime->addItem(Tr(item));
    }
    m_runtime->setCurrentIndex(selected);
    m_showing = false;
}

void TTimingEditorDlg::SetRows(const std::vector<std::string>& rows, int selected) {
    m_showing = true;
    m_rows->clear();
    for (const std::string& row : rows) {
        m_rows->addItem(Tr(row));
    }
    // Selects the row under the flag, so RowSelected is not called for a selection that the
    // presenter made.
    m_rows->setCurrentRow(selected);
    m_showing = false;
}

bool TTimingEditorDlg::Ask(const std::string& question) {
    // With answerQuestion set, the answer comes from it and no message box opens.
    if (answerQuestion) {
        return answerQuestion(question);
    }
    // Closing the box without choosing Yes counts as a no.
    return QMessageBox::question(this, windowTitle(), Tr(question)) == QMessageBox::Yes;
}

void TTimingEditorDlg::ShowError(const std::string& message) {
    // The same hook that answers questions also silences error boxes, which would otherwise block
    // until somebody closes them.
    if (answerQuestion) {
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Error"), Tr(message));
}

void TTimingEditorDlg::accept() {
    bool ok = m_presenter == nullptr;
    // A false result from Ok keeps the dialog open for correction. If Ok throws, ok remains false
    // and Guarded has already rejected the dialog, so it cannot be accepted afterwards.
    Guarded([&] { ok = m_presenter->Ok(); });
    if (ok) {
        QDialog::accept();
    }
}

// Runs a call into the presenter. The first failure is stored in m_failure, which
// ExecuteTimingEditor checks through Failure.
void TTimingEditorDlg::Guarded(const std::function<void()>& action) {
    // After a failure further actions are dropped, including a queued row move that arrives while
    // the dialog is closing.
    if (!m_failure.empty()) {
        return;
    }
    try {
        action();
    } catch (const std::exception& e) {
        // An error inside the dialog ends it; it never crosses the event loop.
        m_failure = e.what();
        // Ends exec with a rejected result, which leads ExecuteTimingEditor to the presenter's
        // Cancel.
        QDialog::reject();
    }
}

// Returns true when the dialog was accepted without a failure, and false otherwise, including for
// missing arguments.
bool TTimingEditorWindow::ExecuteTimingEditor(const TTimingEditorArgs& args) {
    if (args.timing == nullptr || args.item == nullptr) {
        return false;
    }
    try {
        // Declared before the presenter, which works on it by reference and is therefore destroyed
        // first.
        TTimingEditorDlg dlg;
        // The dialog follows the inspector's view level: basic, advanced or expert.
        const auto level = static_cast<TItemLevel>(
            std::clamp(InspectorDisplayLevel(), static_cast<int>(TItemLevel::itlBASIC),
                       static_cast<int>(TItemLevel::itlEXPERT)));
        TTimingEditorPresenter presenter(dlg, args, GetItemCpu(*args.item), level);
        {
            // Solving and listing the achievable values can take a moment.
            struct TWaitCursor {
                // Pairs the override cursor with its restoration even when Open throws. Copying is
                // ruled out because a copy would restore the cursor a second time. The enclosing
                // block ends before exec, so the user does not work under a wait cursor.
                TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
                ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
                TWaitCursor(const TWaitCursor&) = delete;
                TWaitCursor& operator=(const TWaitCursor&) = delete;
            } wait;
            // Fills the dialog while its value controls are still unconnected; Bind follows, so
            // the filling causes no calls back into the presenter.
            presenter.Open();
        }
        dlg.Bind(presenter);
        if (dlg.exec() == QDialog::Accepted && dlg.Failure().empty()) {
            return true;
        }
        presenter.Cancel();
    } catch (const std::exception&) {
        // The dialog's own errors end it without a change.
    }
    return false;
}

} // namespace ds
