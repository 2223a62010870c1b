/*
 * Lists interrupt vectors in a table of four columns and opens the source of the selected one's
 * handler. Fill has the presenter build its rows, and TableChanged copies them into the table.
 * Table row numbers go back to the presenter as indexes into those rows, so the table must keep
 * their order and must not be sorted. The two source commands follow the current row through
 * UpdateMenu, which runs on a row change, a refill and the opening of the menu.
 */
#include "debugger/ui/int_vect_win.h"

#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace ds {

TIntVectWin::TIntVectWin(IDebugRunState& run, IVectorTarget& target,
                         std::function<const TCpu*()> cpu, QWidget* parent)
    : TDebugToolWin(std::string(IntVectCaption), parent), m_table(new QTableWidget(this)),
      m_menu(new QMenu(this)), m_presenter(run, target, *this, std::move(cpu)) {
    setObjectName(QStringLiteral("IntVectWin"));
    setWindowTitle(ToQString(IntVectCaption));
    setMinimumSize(200, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->setObjectName(QStringLiteral("IntVects"));
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Name"),
                                        QStringLiteral("ISR Address"), QStringLiteral("ISR Name")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setMouseTracking(true);
    // Shown where no cell gives a hint of its own; TableChanged sets those for each cell.
    m_table->setToolTip(ToQString(IntVectHint));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    m_menu->setObjectName(QStringLiteral("IntVectLocal"));
    // The action is added to the window as well as the menu, so that its key works while the menu
    // is closed and the table has the focus.
    const auto add = [this](const char* name, const char* text, const QKeySequence& key) {
        QAction* action = m_menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    updateAction = add("UpdateMnu", "Update", QKeySequence(Qt::CTRL | Qt::Key_U));
    viewSourceAction = add("ViewSourceMnu", "&View source", QKeySequence(Qt::Key_F3));
    gotoSourceAction = add("GotoSourceMnu", "&Go to source", QKeySequence(Qt::Key_F4));
    helpAction = add("HelpMnu", "&Help", QKeySequence(Qt::Key_F1));
    connect(updateAction, &QAction::triggered, this, &TIntVectWin::Fill);
    connect(viewSourceAction, &QAction::triggered, this, [this] { OpenSource(false); });
    connect(gotoSourceAction, &QAction::triggered, this, [this] { OpenSource(true); });
    connect(helpAction, &QAction::triggered, this, [] { Shell().ShowHelpTopic("DIVT"); });
    connect(m_menu, &QMenu::aboutToShow, this, &TIntVectWin::UpdateMenu);
    // F3 and F4 reach their commands only while these are enabled, so the states follow the
    // row the user moves to, by keys or by mouse, not only the pop-up.
    connect(m_table, &QTableWidget::currentCellChanged, this, &TIntVectWin::UpdateMenu);
    connect(m_table, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_table->viewport()->mapToGlobal(at)); });
    // Must follow the creation of the actions, since TableChanged ends in UpdateMenu, which uses
    // them, and precede the measuring below, which needs the rows.
    Fill();
    // The columns fit their texts; the window is as wide as its columns.
    // A cell draws its text inside the style's focus margin; the header in its own font.
    const int margin =
        2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1);
    const QFontMetrics cells(m_table->font());
    const QFontMetrics header(m_table->horizontalHeader()->font());
    // One measure serves headings and cells, so the wider of the two fonts counts for each text. A
    // visible grid line adds 1 pixel.
    const std::vector<int> widths = m_presenter.ColumnWidths(
        [&](std::string_view text) {
            const QString q = ToQString(text);
            return std::max(cells.horizontalAdvance(q), header.horizontalAdvance(q)) + margin;
        },
        m_table->showGrid() ? 1 : 0);
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        m_table->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
        total += widths[static_cast<std::size_t>(c)];
    }
    // Columns of 400 pixels in a frame of 1 give 400 + 16 + 2 = 418; narrow ones still leave the
    // minimum width of 200.
    resize(std::max(total + 16 + 2 * m_table->frameWidth(), minimumWidth()), 360);
}

void TIntVectWin::Fill() {
    m_presenter.Fill();
}

void TIntVectWin::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

// The row count is set before the cells, as the table takes items only inside its present size. It
// owns them, and setItem deletes the one it replaces.
void TIntVectWin::TableChanged() {
    const std::vector<TVectorRow>& rows = m_presenter.Rows();
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TVectorRow& row = rows[static_cast<std::size_t>(r)];
        // The order must match the header labels set in the constructor. Pointers spare copying
        // the strings.
        const std::string* const cells[] = {&row.No, &row.Name, &row.IsrAddress, &row.IsrName};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(ToQString(*cells[c]));
            item->setToolTip(ToQString(m_presenter.Hint(r, c)));
            m_table->setItem(r, c, item);
        }
    }
    // A refill can change whether the current row has a source without the current cell moving, so
    // the signal for that would not come.
    UpdateMenu();
}

void TIntVectWin::UpdateMenu() {
    // currentRow is -1 when no row is current, and it is passed on as it is, so the presenter's
    // CanOpenSource and SourceOf must accept it.
    const bool source = m_presenter.CanOpenSource(m_table->currentRow());
    viewSourceAction->setEnabled(source);
    gotoSourceAction->setEnabled(source);
}

// Serves both commands: F3 passes false to look at the source and stay here, F4 passes true to go
// there. Without a source place or a handler nothing happens.
void TIntVectWin::OpenSource(bool focus) {
    const std::optional<TSourcePlace> place = m_presenter.SourceOf(m_table->currentRow());
    if (!place || !onOpenSource) {
        return;
    }
    onOpenSource(*place, focus);
    // Done after the call, because opening the source may have activated another window; for F3
    // the table takes the keyboard back, so the user can move on to the next vector.
    if (!focus) {
        activateWindow();
        m_table->setFocus();
    }
}

} // namespace ds
