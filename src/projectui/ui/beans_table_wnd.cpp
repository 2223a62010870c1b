#include "projectui/ui/beans_table_wnd.h"

#include "foundation/ui/placed_widget.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "items/window_names.h"
#include "shell/ui/image_list.h"
#include "shell/ui/ks_main_panel.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ds {

namespace {

constexpr int ColumnPadding = 15;
constexpr int FrameWidth = 30;
constexpr int TableMinimumWidth = 200;

QIcon RowIcon(int index) {
    if (index < 0) {
        return {};
    }
    const auto* panel = dynamic_cast<const TKS_MainPanel*>(&Shell());
    return panel != nullptr ? panel->BeanImageList().Icon(index) : QIcon();
}

// The kept place is the inner geometry's, as hiding and the desktop take it: moving the frame
// there would shift the window by its frame at each reopening.
void PlaceTableAt(QWidget& window, const TRect& place) {
    window.setGeometry(QRect(QPoint(place.left, place.top), window.size()));
}

} // namespace

TBeansTableWnd::TBeansTableWnd(QWidget* parent)
    : QWidget(parent), m_presenter(*this), m_listed(*this, std::string(BeansTableWindowName)) {
    setObjectName(QStringLiteral("BeansTableWnd"));
    setWindowTitle(QStringLiteral("BeansTableWnd"));
    setWindowFlags(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window holds F1 as an action of its own, so the main menu's F1 never takes it.
    m_help = new QAction(QStringLiteral("Help on Table of Beans Settings"), this);
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    m_help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_help, &QAction::triggered, this, [] { Shell().ShowHelpTopic("Tablesettings"); });
    addAction(m_help);
}

TBeansTableWnd::~TBeansTableWnd() = default;

QTreeWidget* TBeansTableWnd::List() {
    if (m_list != nullptr) {
        return m_list;
    }
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    // Each column is as wide as the table or the user makes it, the last one too: the window's
    // width is the sum of the columns'.
    m_list->header()->setStretchLastSection(false);
    layout()->addWidget(m_list);
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_presenter.ColumnClick(column); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) {
                m_presenter.OpenCell(item->data(0, Qt::UserRole).toInt(), column);
            });
    // A right click opens the table's menu at the mouse.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(m_help);
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    return m_list;
}

void TBeansTableWnd::setVisible(bool visible) {
    if (visible) {
        (void)List();
    }
    QWidget::setVisible(visible);
}

void TBeansTableWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TBeansTableWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    const QRect frame = geometry();
    m_presenter.SetPlacement({frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1});
    m_listed.Hidden();
}

void TBeansTableWnd::SaveDesktop(TLines& lines) {
    if (isVisible()) {
        const QRect frame = geometry();
        m_presenter.SetPlacement(
            {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1});
    }
    m_presenter.SaveDesktop(lines);
}

void TBeansTableWnd::LoadDesktop(TLinesView lines, int& cursor) {
    m_presenter.LoadDesktop(lines, cursor, ScreenSizeOf(*this));
    const TRect& place = m_presenter.Placement();
    if (isVisible() && place.right > place.left) {
        PlaceTableAt(*this, place);
    }
}

void TBeansTableWnd::ShowTable(const TLines& description, std::int32_t beanId, TProject* project) {
    m_presenter.ShowTable(description, beanId, project);
    // Only a new table sets the width: a rebuild for a project change keeps the user's.
    resize(std::max(m_tableWidth, TableMinimumWidth), height());
    if (!isVisible()) {
        const TRect& place = m_presenter.Placement();
        if (place.right > place.left) {
            PlaceTableAt(*this, place);
        }
    }
    show();
    raise();
    activateWindow();
}

// The project's idle step calls it: a table out of date is built again, a valid one is only
// repainted (its rows, selection and scroll position stay).
void TBeansTableWnd::BuildTable() {
    if (!isVisible()) {
        return;
    }
    if (m_presenter.Valid()) {
        List()->viewport()->update();
        return;
    }
    m_presenter.BuildTable();
}

void TBeansTableWnd::ShowTable() {
    (void)List();
    setWindowTitle(ToQString(m_presenter.Caption()));
    const auto& captions = m_presenter.Captions();
    const int columns = std::max(1, static_cast<int>(captions.size()));
    m_list->setColumnCount(columns);
    QStringList labels;
    for (const auto& caption : captions) {
        labels << ToQString(caption);
    }
    m_list->setHeaderLabels(labels);
    // A shown table keeps the widths the user gave its columns, down to each caption's room.
    const bool hidden = !isVisible();
    int width = FrameWidth;
    const QFontMetrics metrics(m_list->header()->font());
    for (int c = 0; c < static_cast<int>(captions.size()); ++c) {
        const int minimum = metrics.horizontalAdvance(labels.at(c)) + ColumnPadding;
        int column = m_list->columnWidth(c);
        if (hidden || column < minimum) {
            column = minimum;
            if (hidden && c == m_presenter.SortColumn()) {
                column += SortArrowWidth;
            }
        }
        m_list->setColumnWidth(c, column);
        width += column;
    }
    const QScreen* screen = QApplication::primaryScreen();
    if (screen != nullptr) {
        width = std::min(width, screen->availableGeometry().width() * 2 / 3);
    }
    m_tableWidth = width;
    ShowOrder();
}

void TBeansTableWnd::ShowOrder() {
    List()->clear();
    const auto& rows = m_presenter.Rows();
    const int columns = m_list->columnCount();
    const QIcon error = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int index : m_presenter.Order()) {
        const auto& row = rows[static_cast<std::size_t>(index)];
        auto* item = new QTreeWidgetItem(m_list);
        item->setData(0, Qt::UserRole, index);
        for (int c = 0; c < columns; ++c) {
            item->setText(c, ToQString(m_presenter.CellText(row, c)));
            // Each cell answers with its own item's hint; a cell without an item and the room
            // beside the rows show none.
            item->setToolTip(c, ToQString(m_presenter.CellHint(index, c)));
            const bool hasError = c < static_cast<int>(row.cells.size()) &&
                                  row.cells[static_cast<std::size_t>(c)].error;
            if (hasError) {
                item->setIcon(c, error);
            }
        }
        if (m_presenter.ShowIcon() && item->icon(0).isNull()) {
            item->setIcon(0, RowIcon(row.icon));
        }
    }
    if (m_presenter.SortColumn() >= 0) {
        m_list->header()->setSortIndicator(m_presenter.SortColumn(), m_presenter.SortDescending()
                                                                         ? Qt::DescendingOrder
                                                                         : Qt::AscendingOrder);
    }
}

} // namespace ds
