/*
 * Shows the presenter's breakpoint rows in a three-column table and turns menu commands, shortcuts
 * and double clicks into presenter calls. The table holds nothing but text: Fill copies it from
 * the presenter, and the row number alone links a line of the table to its breakpoint, so both
 * must keep the same order. UpdateMenu asks the presenter which commands the current row allows;
 * it runs after each Fill, when the current cell changes and before the menu opens.
 */
#include "debugger/ui/breaks_win.h"

#include "debugger/breaks_win_presenter.h"

#include "foundation/ui/qt_text.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {

TBreaksWin::TBreaksWin(TBreaksWinPresenter& presenter, QWidget* parent)
    : TDebugToolWin("Breakpoints", parent, Qt::Tool), m_presenter(presenter),
      m_list(new QTableWidget(this)), m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("BreaksWin"));
    setWindowTitle(QStringLiteral("Breakpoints"));
    setMinimumSize(240, 80);
    resize(420, 180);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setObjectName(QStringLiteral("BreakList"));
    m_list->setColumnCount(3);
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("Module"), QStringLiteral("Line"), QStringLiteral("Address")});
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    // The module takes the room left by the line and the address; a long path keeps its file
    // name in sight.
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_list->setTextElideMode(Qt::ElideLeft);
    m_list->setWordWrap(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_menu->setObjectName(QStringLiteral("BreakLocalMenu"));
    const auto add = [this](const char* name, const char* text, const QKeySequence& key) {
        QAction* action = m_menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        // "Delete all breakpoints" passes an empty sequence and so stays without a key.
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The action must belong to the window as well as to the menu: its shortcut then works
            // while the menu is hidden and the focus is in the table, a child of this window.
            addAction(action);
        }
        return action;
    };
    gotoSourceAction = add("GotoSourceMnu", "Goto source", QKeySequence(Qt::Key_Return));
    viewSourceAction = add("ViewSourceMnu", "View source", QKeySequence(Qt::Key_Space));
    deleteBreakAction = add("DeleteBreakMnu", "Delete breakpoint", QKeySequence(Qt::Key_Delete));
    deleteAllAction = add("DeleteAllBreaksMnu", "Delete all breakpoints", QKeySequence());
    m_menu->addSeparator();
    helpAction = add("HelpMnu", "Help", QKeySequence(Qt::Key_F1));

    connect(gotoSourceAction, &QAction::triggered, this,
            [this] { (void)m_presenter.GotoSource(SelectedRow()); });
    // Unlike "Goto source", this takes the activation and the focus back to the list once the
    // source has been shown, so the user can step on to the next row.
    connect(viewSourceAction, &QAction::triggered, this, [this] {
        if (m_presenter.GotoSource(SelectedRow())) {
            activateWindow();
            m_list->setFocus();
        }
    });
    // The state is asked for again at the moment of the command, as the breakpoints may have
    // changed since the action was enabled.
    connect(deleteBreakAction, &QAction::triggered, this, [this] {
        if (m_presenter.MenuState(SelectedRow()).DeleteBreak) {
            (void)m_presenter.DeleteBreak(SelectedRow());
        }
    });
    connect(deleteAllAction, &QAction::triggered, this, [this] {
        if (m_presenter.MenuState(SelectedRow()).DeleteAll) {
            (void)m_presenter.DeleteAll();
        }
    });
    connect(helpAction, &QAction::triggered, this, [this] { m_presenter.Help(); });
    connect(m_menu, &QMenu::aboutToShow, this, &TBreaksWin::UpdateMenu);
    // Enter, Space and Del reach their commands only while these are enabled, so the states
    // follow the row the user moves to, by keys or by mouse, not only the pop-up.
    connect(m_list, &QTableWidget::currentCellChanged, this, &TBreaksWin::UpdateMenu);
    connect(m_list, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_list->viewport()->mapToGlobal(at)); });
    // The clicked row is passed directly, so this does not depend on which row is current.
    connect(m_list, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { (void)m_presenter.GotoSource(row); });
    // Comes last because Fill ends in UpdateMenu, which uses the action pointers set above.
    Fill();
}

// Gives -1 when the table has no current cell, and the callers pass that on to the presenter as it
// is.
int TBreaksWin::SelectedRow() const {
    return m_list->currentRow();
}

void TBreaksWin::Fill() {
    // Read before the row count changes, since removing rows can move the current cell.
    const int selected = m_list->currentRow();
    const std::vector<TBreakRow> rows = m_presenter.Rows();
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TBreakRow& row = rows[static_cast<std::size_t>(r)];
        const std::string* const cells[] = {&row.ModuleText, &row.LineText, &row.AddressText};
        for (int c = 0; c < 3; ++c) {
            // The table owns its items and deletes the one that a new item replaces, so refilling
            // does not leak.
            m_list->setItem(r, c, new QTableWidgetItem(ToQString(*cells[c])));
        }
    }
    m_list->setCurrentCell(std::clamp(selected, 0, static_cast<int>(rows.size()) - 1), 0);
    // Needed even when the current cell stays where it was: no change is signalled then, though
    // the row may now show another breakpoint.
    UpdateMenu();
}

void TBreaksWin::UpdateMenu() {
    const TBreakMenuState state = m_presenter.MenuState(SelectedRow());
    gotoSourceAction->setEnabled(state.GotoSource);
    viewSourceAction->setEnabled(state.ViewSource);
    deleteBreakAction->setEnabled(state.DeleteBreak);
    deleteAllAction->setEnabled(state.DeleteAll);
}

} // namespace ds
