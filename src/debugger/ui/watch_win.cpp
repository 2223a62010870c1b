/*
 * Shows the watches of a debug run in a small tool window and edits one watch at a time in a
 * dialog. Both leave the decisions to a presenter. The dialog copies its controls into the
 * presenter with ReadControls, asks it what is allowed or lets it evaluate, and copies the
 * resulting texts back. The window passes its commands, selection and timer ticks to its own
 * presenter and redraws its list from the presenter's lines in LinesChanged. Adding and editing go
 * through the editWatch callback, and a watch reaches the presenter only when that callback
 * returns true.
 */
#include "debugger/ui/watch_win.h"

#include "debugger/i_debug_run_state.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ds {
namespace {

// A group of radio buttons numbered from 0 in a box.
QButtonGroup* RadioGroup(QWidget* parent, QGridLayout* grid, int row, const char* title,
                         const char* hint, std::initializer_list<const char*> texts, int columns) {
    // A button's id is its position in the texts, and the id also gives its cell: with three
    // columns, id 2 lands in row 0, column 2, and an id 3 would wrap to row 1, column 0. The box
    // spans the three columns of the dialog's grid and owns the group, so the returned pointer
    // lives as long as the box.
    auto* box = new QGroupBox(QString::fromLatin1(title), parent);
    box->setToolTip(QString::fromLatin1(hint));
    auto* layout = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    for (const char* text : texts) {
        auto* button = new QRadioButton(QString::fromLatin1(text), box);
        layout->addWidget(button, id / columns, id % columns);
        group->addButton(button, id);
        ++id;
    }
    grid->addWidget(box, row, 0, 1, 3);
    return group;
}

} // namespace

// The order here matters: the controls are filled first and connected afterwards, so filling them
// does not run the handlers on a half-built form. Only then are the controls read back, the
// buttons set and the value evaluated for the first time. Either callback may be empty: the dump
// window then counts as closed, and the dump button does nothing.
TWatchDialog::TWatchDialog(TWatchDialogPresenter& presenter, const TWatchState& state,
                           bool focusNewValue, std::function<bool()> dumpOpen,
                           std::function<void(std::uint32_t)> dumpTo, QWidget* parent)
    : QDialog(parent), m_presenter(presenter), m_dumpOpen(std::move(dumpOpen)),
      m_dumpTo(std::move(dumpTo)), m_expression(new QComboBox(this)),
      m_address(new QLineEdit(this)),
      m_dump(new QPushButton(QStringLiteral("&Memory Dump >>"), this)),
      m_current(new QLineEdit(this)), m_update(new QPushButton(QStringLiteral("&Update"), this)),
      m_newValue(new QLineEdit(this)), m_modify(new QPushButton(QStringLiteral("&Modify"), this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("WatchProperties"));
    setWindowTitle(ToQString(presenter.Caption()));
    auto* grid = new QGridLayout(this);
    auto* exprLabel = new QLabel(QStringLiteral("&Watch expression:"), this);
    exprLabel->setBuddy(m_expression);
    m_expression->setObjectName(QStringLiteral("WatchExpr"));
    m_expression->setEditable(true);
    m_expression->setToolTip(QStringLiteral("Name of the variable"));
    for (const std::string& entry : state.History) {
        m_expression->addItem(ToQString(entry));
    }
    // Adding the first history entry to an empty combo box makes that entry current, so the
    // watch's own expression has to be set after the loop.
    m_expression->setCurrentText(ToQString(presenter.Watch.Expression));
    grid->addWidget(exprLabel, 0, 0);
    grid->addWidget(m_expression, 0, 1, 1, 2);
    // ReadControls stores the checked id as the watch's UpdateMode, so the order of the texts is
    // part of the data: 0 is no update, 1 once per second, 2 once per 10 milliseconds. Reordering
    // them would change the meaning of existing watches.
    m_updateType = RadioGroup(this, grid, 1, "Update in runtime",
                              "Display watch value during program execution (this option may "
                              "slow down execution speed).",
                              {"&no", "once per &sec.", "once per &10millisec."}, 3);
    // Id 1 means hexadecimal; ReadControls and the initial check below both rely on it.
    m_number = RadioGroup(this, grid, 2, "Number &format",
                          "Number format of displayed integer value", {"&DEC", "&HEX"}, 2);
    m_detail = new QCheckBox(QStringLiteral("Structure item names"), this);
    m_detail->setObjectName(QStringLiteral("DetailInfo"));
    m_detail->setToolTip(QStringLiteral("Show structure item names"));
    grid->addWidget(m_detail, 3, 0, 1, 3);
    // The ids 0 to 3 go into BusBreak unchanged, so these texts must keep their order as well.
    m_breakOn = RadioGroup(this, grid, 4, "Break on",
                           "Stop the application on defined access to the address of the "
                           "expression",
                           {"&Read", "&Write", "&Access", "N&ever"}, 4);
    m_address->setObjectName(QStringLiteral("Address"));
    m_address->setReadOnly(true);
    m_address->setToolTip(QStringLiteral("Symbol address (for information only)"));
    m_dump->setObjectName(QStringLiteral("MemDumpBtn"));
    m_dump->setToolTip(QStringLiteral("Set this address to memory dump"));
    // Stays disabled until UpdateValue takes the state from the presenter after an evaluation.
    m_dump->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Address:"), this), 5, 0);
    grid->addWidget(m_address, 5, 1);
    grid->addWidget(m_dump, 5, 2);
    m_current->setObjectName(QStringLiteral("CurrValue"));
    m_current->setReadOnly(true);
    m_update->setObjectName(QStringLiteral("UpdateBtn"));
    m_update->setToolTip(QStringLiteral("Update the current value"));
    grid->addWidget(new QLabel(QStringLiteral("Current value:"), this), 6, 0);
    grid->addWidget(m_current, 6, 1);
    grid->addWidget(m_update, 6, 2);
    auto* newLabel = new QLabel(QStringLiteral("&New value:"), this);
    newLabel->setBuddy(m_newValue);
    m_newValue->setObjectName(QStringLiteral("NewValue"));
    m_modify->setObjectName(QStringLiteral("ModifyBtn"));
    m_modify->setToolTip(QStringLiteral("Change the current value"));
    m_modify->setEnabled(false);
    grid->addWidget(newLabel, 7, 0);
    grid->addWidget(m_newValue, 7, 1);
    grid->addWidget(m_modify, 7, 2);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 8, 0, 1, 3);

    const TWatch& watch = presenter.Watch;
    // button() returns null for an id it does not know, so a larger stored mode is cut to the last
    // button: a 7 would check button 2. The same holds for BusBreak below with 3.
    m_updateType->button(std::min<int>(watch.UpdateMode, 2))->setChecked(true);
    m_number->button(watch.Hex ? 1 : 0)->setChecked(true);
    m_detail->setChecked(watch.MemberNames);
    m_breakOn->button(std::min<int>(watch.BusBreak, 3))->setChecked(true);
    m_newValue->setText(ToQString(presenter.NewValue));
    // The evaluate form has no OK button, and its runtime update and break settings are locked.
    // The parent of a group's first button is its group box, so disabling that parent greys the
    // whole box. UpdateIsDefault is set before UpdateButtons first asks for the default button.
    if (presenter.EvaluateForm()) {
        m_updateType->buttons().front()->parentWidget()->setEnabled(false);
        m_breakOn->buttons().front()->parentWidget()->setEnabled(false);
        m_ok->setEnabled(false);
        m_ok->hide();
        presenter.UpdateIsDefault = true;
    }
    auto* localMenu = new QMenu(this);
    QAction* updateValue = localMenu->addAction(QStringLiteral("Update value"));
    updateValue->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    QAction* modifyValue = localMenu->addAction(QStringLiteral("Modify value"));
    modifyValue->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Adding the actions to the dialog itself lets their shortcuts work without the menu being
    // open. They click the buttons rather than call the handlers, and click() does nothing on a
    // disabled button, so the shortcuts obey the same enabled states.
    addAction(updateValue);
    addAction(modifyValue);
    connect(updateValue, &QAction::triggered, m_update, &QPushButton::click);
    connect(modifyValue, &QAction::triggered, m_modify, &QPushButton::click);

    connect(m_expression, &QComboBox::currentTextChanged, this, [this] {
        ReadControls();
        UpdateButtons();
    });
    connect(m_newValue, &QLineEdit::textChanged, this, [this] {
        ReadControls();
        UpdateButtons();
    });
    // idClicked comes only from the user's clicks, not from setChecked. A changed format or detail
    // setting evaluates again at once, so the shown value matches it.
    connect(m_number, &QButtonGroup::idClicked, this, [this] { UpdateValue(); });
    connect(m_detail, &QCheckBox::toggled, this, [this] { UpdateValue(); });
    connect(m_update, &QPushButton::clicked, this, [this] { UpdateValue(); });
    connect(m_modify, &QPushButton::clicked, this, [this] {
        ReadControls();
        if (!m_presenter.CanModify()) {
            return;
        }
        // Modify returns an error text on failure. The fields then keep what was typed, so the
        // user can correct it; on success both texts are taken again from the presenter.
        if (const std::optional<std::string> error =
                m_presenter.Modify(m_dumpOpen && m_dumpOpen())) {
            (void)ShowMessageBox(ERROR, *error);
            return;
        }
        m_current->setText(ToQString(m_presenter.CurrentValue));
        m_newValue->setText(ToQString(m_presenter.NewValue));
    });
    connect(m_dump, &QPushButton::clicked, this, [this] {
        if (const std::optional<std::uint32_t> address = m_presenter.DumpAddress();
            address && m_dumpTo) {
            m_dumpTo(*address);
        }
    });
    connect(m_ok, &QPushButton::clicked, this, &TWatchDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TWatchDialog::reject);
    // The default button depends on whether the new value field has the focus, so it is worked out
    // again at each focus change in the application. The connection is kept because the destructor
    // has to cut it.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateButtons(); });
    ReadControls();
    UpdateButtons();
    if (m_presenter.CanUpdate()) {
        UpdateValue();
    }
    // This comes after the first evaluation, which may have replaced the text. For a hexadecimal
    // value only the digits are selected: in "0x1F" the selection starts at 2 and is 2 long, so
    // typing replaces the digits and keeps the prefix. A bare "0x" has nothing to select.
    if (focusNewValue && !m_newValue->text().isEmpty()) {
        m_newValue->setFocus();
        const QString text = m_newValue->text();
        if (text.size() > 2 && text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
            m_newValue->setSelection(2, static_cast<int>(text.size()) - 2);
        }
    } else {
        m_expression->setFocus();
    }
}

// Copies the form into the presenter, whose answers such as CanUpdate and CanModify are asked for
// afterwards. checkedId() is -1 when no button is checked; the max turns that into 0, where a
// plain cast to an unsigned byte would store 255.
void TWatchDialog::ReadControls() {
    TWatch& watch = m_presenter.Watch;
    watch.Expression = m_expression->currentText().toStdString();
    watch.UpdateMode = static_cast<std::uint8_t>(std::max(m_updateType->checkedId(), 0));
    watch.Hex = m_number->checkedId() == 1;
    watch.MemberNames = m_detail->isChecked();
    watch.BusBreak = static_cast<std::uint8_t>(std::max(m_breakOn->checkedId(), 0));
    m_presenter.NewValue = m_newValue->text().toStdString();
}

// The focus leaves a child as the children are deleted, after some of the buttons are gone.
TWatchDialog::~TWatchDialog() {
    // Qt would drop this connection by itself only in the QObject destructor, which runs after the
    // QWidget destructor has deleted the children. Until then UpdateButtons could still be called.
    disconnect(m_focusWatch);
}

// Takes enabled states and the default button from the presenter, so changed controls must be read
// into it first. OK also has to be visible to become the default: it never is in the evaluate
// form, nor during the constructor's call, when the dialog is not shown yet.
void TWatchDialog::UpdateButtons() {
    m_update->setEnabled(m_presenter.CanUpdate());
    m_modify->setEnabled(m_presenter.CanModify());
    const TWatchDialogPresenter::TButton button = m_presenter.DefaultButton(m_newValue->hasFocus());
    m_modify->setDefault(button == TWatchDialogPresenter::TButton::Modify);
    m_update->setDefault(button == TWatchDialogPresenter::TButton::Update);
    m_ok->setDefault(button == TWatchDialogPresenter::TButton::Ok && m_ok->isVisible());
}

// Reads the form, lets the presenter evaluate and shows the results. When the expression cannot be
// evaluated, the previous value and address stay on display.
void TWatchDialog::UpdateValue() {
    ReadControls();
    if (!m_presenter.CanUpdate()) {
        return;
    }
    m_presenter.Update(m_dumpOpen && m_dumpOpen());
    m_current->setText(ToQString(m_presenter.CurrentValue));
    m_address->setText(ToQString(m_presenter.AddressText));
    m_dump->setEnabled(m_presenter.DumpButtonEnabled);
    // Without an address text the new value field is left alone, so what the user typed there is
    // not overwritten.
    if (!m_presenter.AddressText.empty()) {
        m_newValue->setText(ToQString(m_presenter.NewValue));
    }
}

// Reads the form a last time, so the presenter's watch holds what is on screen when the dialog
// closes. If the presenter refuses, the dialog stays open.
void TWatchDialog::accept() {
    ReadControls();
    if (!m_presenter.CanClose(false)) {
        return;
    }
    QDialog::accept();
}

// The presenter is handed this window while it is still under construction, so LinesChanged may
// run before the menu exists; UpdateMenu allows for that. The call at the end of the constructor
// brings list and menu into step.
TWatchWin::TWatchWin(TWatchState& state, IDebugRunState& run, IDebugEvaluator& evaluator,
                     IBusBreaks& busBreaks, QWidget* parent)
    : TDebugToolWin(std::string(WatchListCaption), parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_run(run), m_state(state), m_list(new QListWidget(this)), m_menu(new QMenu(this)),
      m_presenter(state, run, evaluator, busBreaks, *this) {
    setObjectName(QStringLiteral("WatchWin"));
    setWindowTitle(ToQString(WatchListCaption));
    setMinimumSize(140, 80);
    resize(360, 180);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setObjectName(QStringLiteral("WatchList"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_menu->setObjectName(QStringLiteral("WatchLocal"));
    const auto add = [this](const char* name, const char* text, const QKeySequence& key,
                            const char* hint) {
        QAction* action = m_menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromLatin1(hint));
        // An action with a key is added to the window too, since a key known only to the closed
        // popup menu would not fire. The shortcut context limits it to the focus being in this
        // window or its children. Without a key the command is reached through the menu alone.
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        return action;
    };
    evaluateAction =
        add("EvaluateMnu", "Evaluate/&Modify", QKeySequence(Qt::CTRL | Qt::Key_F4), "");
    editAction =
        add("EditWatchMnu", "&Edit watch", QKeySequence(Qt::Key_Return), "Edit watch properties");
    // Return and a double click on a line run the same EditSelected as this entry.
    m_menu->setDefaultAction(editAction);
    addWatchAction =
        add("AddWatchMnu", "&Add watch", QKeySequence(Qt::Key_Insert), "Add new watch");
    deleteAction = add("DeleteWatchMnu", "&Delete watch", QKeySequence(Qt::Key_Delete),
                       "Remove selected watch");
    deleteAllAction = add("DeleteAllMnu", "Delete all watches", {}, "Remove all watches");
    updateAction = add("UpdateValueMnu", "&Update value", QKeySequence(Qt::CTRL | Qt::Key_U), "");
    // Hidden keys that edit the selected watch.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_M), QKeySequence(Qt::Key_F4)}) {
        auto* hidden = new QAction(this);
        hidden->setShortcut(key);
        hidden->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(hidden);
        // UpdateMenu does not disable these two actions; EditSelected itself returns when nothing
        // is selected.
        connect(hidden, &QAction::triggered, this, &TWatchWin::EditSelected);
    }
    helpAction = add("HelpMnu", "&Help", QKeySequence(Qt::Key_F1), "");

    connect(evaluateAction, &QAction::triggered, this, [this] {
        // The action's enabled state dates from the last UpdateMenu, so the run is asked again at
        // the moment of use.
        if (m_run.IsTargetHalted()) {
            EditSelected();
        }
    });
    connect(editAction, &QAction::triggered, this, &TWatchWin::EditSelected);
    connect(addWatchAction, &QAction::triggered, this, [this] {
        // A new watch starts with the remembered number format and member name setting. If the
        // callback is empty or returns false, it is dropped and the list stays as it is.
        TWatch watch;
        watch.Hex = m_state.RememberedHex;
        watch.MemberNames = m_state.RememberedMemberNames;
        if (editWatch && editWatch(watch)) {
            m_presenter.AddWatch(std::move(watch));
        }
    });
    connect(deleteAction, &QAction::triggered, this, [this] { m_presenter.DeleteSelected(); });
    connect(deleteAllAction, &QAction::triggered, this, [this] { m_presenter.DeleteAll(); });
    connect(updateAction, &QAction::triggered, this, [this] {
        if (CanUpdateSelected()) {
            m_presenter.UpdateWatchLine(m_presenter.Selection(), true);
        }
    });
    connect(helpAction, &QAction::triggered, this, [] { Shell().ShowHelpTopic("Watches"); });
    connect(m_menu, &QMenu::aboutToShow, this, &TWatchWin::UpdateMenu);
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_list->viewport()->mapToGlobal(at)); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // LinesChanged moves the current row itself; without this guard those moves would go back
        // to the presenter as if the user had selected a line.
        if (!m_filling) {
            m_presenter.Select(row);
            UpdateMenu();
        }
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    // The intervals match the two runtime update modes of the dialog, and the tick tells the
    // presenter which timer fired. Neither timer runs until SetTimersEnabled starts it.
    m_second.setInterval(1000);
    m_fast.setInterval(10);
    connect(&m_second, &QTimer::timeout, this,
            [this] { m_presenter.UpdateAllWatches(false, TWatchTick::Second); });
    connect(&m_fast, &QTimer::timeout, this,
            [this] { m_presenter.UpdateAllWatches(false, TWatchTick::Fast); });
    LinesChanged();
}

// Edits a copy, so a cancelled edit leaves the listed watch untouched. The index is taken before
// the callback runs, and the replacement goes to that index even if the selection moves meanwhile.
void TWatchWin::EditSelected() {
    const int selected = m_presenter.Selection();
    if (selected < 0 || !editWatch) {
        return;
    }
    TWatch watch = m_state.Watches[static_cast<std::size_t>(selected)];
    if (editWatch(watch)) {
        m_presenter.ReplaceWatch(selected, std::move(watch));
    }
}

// A watch without runtime update can be refreshed by hand even while the target runs; one with
// another mode only while it is halted. The range checks come first because the selection indexes
// the watches.
bool TWatchWin::CanUpdateSelected() const {
    const int selected = m_presenter.Selection();
    return selected >= 0 && static_cast<std::size_t>(selected) < m_state.Watches.size() &&
           (m_state.Watches[static_cast<std::size_t>(selected)].UpdateMode == WatchUpdate::None ||
            m_run.IsTargetHalted());
}

// The menu's items are also the list's keys, so their states follow the selection, the list
// and the run as they change, not only when the menu opens.
void TWatchWin::UpdateMenu() {
    // The presenter may report its lines while the window is still being built.
    if (updateAction == nullptr) {
        // Of the actions used below, updateAction is created last, so once it is set the others
        // exist too. An action added here has to be created before it.
        return;
    }
    const bool selected = m_presenter.Selection() >= 0;
    editAction->setEnabled(selected);
    deleteAction->setEnabled(selected);
    evaluateAction->setEnabled(m_run.IsTargetHalted());
    deleteAllAction->setEnabled(!m_state.Watches.empty());
    updateAction->setEnabled(CanUpdateSelected());
}

// Brings the rows in line with the presenter's lines without rebuilding the list: surplus rows go,
// differing texts are replaced, missing rows are appended. With five rows and three lines, rows 4
// and 3 are removed and rows 0 to 2 compared.
void TWatchWin::LinesChanged() {
    m_filling = true;
    const std::vector<std::string>& lines = m_presenter.Lines();
    while (m_list->count() > static_cast<int>(lines.size())) {
        // takeItem hands the item's ownership to the caller, so it has to be deleted here.
        delete m_list->takeItem(m_list->count() - 1);
    }
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const QString text = ToQString(lines[static_cast<std::size_t>(i)]);
        if (i < m_list->count()) {
            if (m_list->item(i)->text() != text) {
                m_list->item(i)->setText(text);
            }
        } else {
            m_list->addItem(text);
        }
    }
    // A selection of -1 clears the current row. The row handler is still muted at this point,
    // which is why UpdateMenu is called explicitly afterwards.
    m_list->setCurrentRow(m_presenter.Selection());
    m_filling = false;
    UpdateMenu();
}

void TWatchWin::SetTimersEnabled(bool enabled) {
    // Called as the session starts, runs and halts: the run-dependent commands change with it.
    UpdateMenu();
    if (enabled) {
        // Starting a timer that already runs restarts its interval, so repeated enabling delays
        // the next tick.
        m_second.start();
        m_fast.start();
    } else {
        m_second.stop();
        m_fast.stop();
    }
}

void TWatchWin::closeEvent(QCloseEvent* event) {
    // The presenter is told before the base class handles the event, whatever the base class then
    // does with it.
    m_presenter.Closing();
    TDebugToolWin::closeEvent(event);
}

} // namespace ds
