/*
 * Turns gestures on the grid into presenter calls and paints what the presenter sends back.
 * Double-clicks and header drags arrive as signals, while Space and right clicks are caught by an
 * event filter; the view side is ShowGrid, ShowCell and PopupCpuMenu. The presenter's coordinates
 * count the header row and column, so indexes gain HeaderCells on the way in and lose it on the
 * way out.
 */
#include "environment/ui/configurations_editor.h"

#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "items/insp_item.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace ds {

// The presenter's row 0 and column 0 are the grid's headers.
static constexpr int HeaderCells = 1;

// The presenter is handed this dialog as its view before m_grid has its value, so it must not call
// the view until Fill below.
TConfigurationsEditor::TConfigurationsEditor(TProject& project, QWidget* parent)
    : QDialog(parent), m_presenter(project, *this), m_grid(new QTableWidget(this)) {
    setWindowTitle(QStringLiteral("Configurations Editor"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The bean names and "Target CPU" head the columns, the configuration names the rows: the
    // user drags them to move a column or a row.
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->verticalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Key presses reach the table itself but mouse events go to its viewport, so the filter has to
    // sit on both.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    auto* usage = new QLabel(ToQString(ConfigurationsUsage));
    usage->setToolTip(usage->text());
    usage->setWordWrap(true);
    layout->addWidget(usage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    layout->addWidget(buttons);
    // Both outcomes close the dialog; a false from Apply only makes the result a rejected one.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_presenter.Apply()) {
            accept();
        } else {
            reject();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { Shell().ShowHelpTopic(ConfigurationsHelpTopic); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        m_presenter.DoubleClick(row + HeaderCells, column + HeaderCells);
    });
    // A dragged header is moved in the presenter, which then shows the grid in its new order;
    // the header's own visual order is put back, so section i always shows the presenter's i.
    // The section's size goes with it.
    const auto moved = [this](QHeaderView* header, int from, int to, bool columns) {
        // Without the blocker, moveSection would emit sectionMoved again and re-enter this
        // handler.
        const QSignalBlocker block(header);
        header->moveSection(to, from);
        // These are the sizes of the old layout, and the rotation carries them over to the new
        // one. With sizes 50, 60, 70, a drag from 0 to 2 gives 60, 70, 50 and a drag from 2 to 0
        // gives 70, 50, 60.
        std::vector<int> sizes;
        for (int i = 0; i < header->count(); ++i) {
            sizes.push_back(header->sectionSize(i));
        }
        const auto first = sizes.begin();
        if (from < to) {
            std::rotate(first + from, first + from + 1, first + to + 1);
        } else {
            std::rotate(first + to, first + from, first + from + 1);
        }
        if (columns) {
            m_presenter.MoveColumn(from + HeaderCells, to + HeaderCells);
        } else {
            m_presenter.MoveRow(from + HeaderCells, to + HeaderCells);
        }
        for (int i = 0; i < header->count(); ++i) {
            header->resizeSection(i, sizes[static_cast<std::size_t>(i)]);
        }
    };
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this, moved](int, int from, int to) {
                moved(m_grid->horizontalHeader(), from, to, true);
            });
    connect(
        m_grid->verticalHeader(), &QHeaderView::sectionMoved, this,
        [this, moved](int, int from, int to) { moved(m_grid->verticalHeader(), from, to, false); });
    // Has to precede the measuring below, which works from the texts in the grid.
    m_presenter.Fill();
    // Every column gets its widest text and 5 pixels more; the configuration names 15 more.
    m_grid->resizeColumnsToContents();
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        m_grid->setColumnWidth(c, m_grid->columnWidth(c) + 5);
    }
    m_grid->verticalHeader()->setMinimumWidth(m_grid->verticalHeader()->sizeHint().width() + 20);
    resize(640, 320);
}

TConfigurationsEditor::~TConfigurationsEditor() = default;

bool TConfigurationsEditor::eventFilter(QObject* watched, QEvent* event) {
    // Space is swallowed even when no cell is current, so the table never handles it itself.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (m_grid->currentRow() >= 0 && m_grid->currentColumn() >= 0) {
            m_presenter.SpaceKey(m_grid->currentRow() + HeaderCells,
                                 m_grid->currentColumn() + HeaderCells);
        }
        return true;
    }
    // Only the left button's double-click toggles a bean; Qt reports one for every button.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return true;
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is consumed, so the table does not move its current cell; that is done here
        // before the presenter hears of the click. A right press outside the cells is consumed
        // without a call.
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                m_grid->setCurrentCell(index.row(), index.column());
                m_presenter.RightClick(index.row() + HeaderCells, index.column() + HeaderCells);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The first row fixes the column count, so no later row may be longer. Presenter cells of 4 rows
// by 3 columns give a grid of 3 by 2, and an empty vector gives 0 by 0.
void TConfigurationsEditor::ShowGrid(const std::vector<std::vector<std::string>>& cells) {
    const int rows = static_cast<int>(cells.size());
    const int columns = cells.empty() ? 0 : static_cast<int>(cells.front().size());
    m_grid->setRowCount(std::max(rows - HeaderCells, 0));
    m_grid->setColumnCount(std::max(columns - HeaderCells, 0));
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            ShowCell(static_cast<int>(r), static_cast<int>(c), cells[r][c]);
        }
    }
}

// Takes the presenter's coordinates: (0, 2) is the header of grid column 1, (3, 0) the header of
// grid row 2 and (3, 2) the grid cell (2, 1). The table owns the items it is given and deletes
// those they replace.
void TConfigurationsEditor::ShowCell(int row, int column, std::string_view text) {
    auto* item = new QTableWidgetItem(ToQString(text));
    item->setTextAlignment(Qt::AlignCenter);
    if (row == 0 && column == 0) {
        delete item; // the corner holds nothing
    } else if (row == 0) {
        m_grid->setHorizontalHeaderItem(column - HeaderCells, item);
    } else if (column == 0) {
        m_grid->setVerticalHeaderItem(row - HeaderCells, item);
    } else {
        m_grid->setItem(row - HeaderCells, column - HeaderCells, item);
    }
}

// The menu lives in a member because popup() returns before a choice is made; the previous one is
// deleted first. ChooseCpu gets the index in names, and a checked value outside the list leaves
// every entry unchecked.
void TConfigurationsEditor::PopupCpuMenu(const std::vector<std::string>& names, int checked) {
    delete m_cpuMenu;
    m_cpuMenu = new QMenu(this);
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* action = m_cpuMenu->addAction(ToQString(names[i]));
        action->setCheckable(true);
        action->setChecked(static_cast<int>(i) == checked);
        connect(action, &QAction::triggered, this,
                [this, i] { m_presenter.ChooseCpu(static_cast<int>(i)); });
    }
    if (popupMenus) {
        m_cpuMenu->popup(QCursor::pos());
    }
}

// The project is dereferenced only after CanEdit has accepted it. The result of exec is not
// needed, as the OK handler has already called Apply.
void EditConfigurations(TProject* project, QWidget* parent) {
    if (!TConfigurationsEditorPresenter::CanEdit(project)) {
        WarningBeep();
        return;
    }
    TConfigurationsEditor editor(*project, parent);
    editor.exec();
}

} // namespace ds
