/*
 * Mirrors the presenter's node tree in a Qt tree and shows hints for the node under the mouse.
 * ShowFor and Refresh both let the presenter update its nodes and then rebuild all items through
 * SyncTree. Each item carries the address of its node, which is how expansion changes, hints and
 * the current position find their way back from the view to the presenter. The window's bounds and
 * closing are passed on through callbacks that the owner may leave unset.
 */
#include "cpuviews/ui/cpu_structure_win.h"

#include "cpuviews/ui/help_action.h"
#include "cpuviews/ui/tree_expand_actions.h"
#include "foundation/ui/qt_text.h"
#include "shell/ui/image_list.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace ds {

namespace {

TStructNode* StructNodeOf(const QTreeWidgetItem* item) {
    // The item holds the node's address as an integer and does not own the node, so the result is
    // usable only while the presenter keeps that node.
    return item != nullptr
               ? reinterpret_cast<TStructNode*>(item->data(0, Qt::UserRole).value<quintptr>())
               : nullptr;
}

// The pair is replaced before single carriage returns: "a\r\nb" becomes "a\nb", while the other
// order would leave an empty line between them.
QString HintText(const std::string& text) {
    return ToQString(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace('\r', '\n');
}

} // namespace

TCpuStructureWin::TCpuStructureWin(const TImageList* icons)
    : QWidget(nullptr, Qt::Tool), m_icons(icons) {
    setObjectName(QStringLiteral("TCpuStructure"));
    setWindowTitle(QStringLiteral("Cpu Structure"));
    setMinimumSize(200, 300);
    resize(360, 480);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->header()->hide();
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragEnabled(false);
    // Without tracking, move events come only while a button is held, and hints would not follow a
    // plain hover.
    m_tree->setMouseTracking(true);
    // Mouse events over the items go to the viewport, not to the tree itself, so the filter sits
    // there.
    m_tree->viewport()->installEventFilter(this);
    m_status = new QLabel(this);
    m_status->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree);
    layout->addWidget(m_status);
    // The nodes remember their expansion for the next refresh.
    const auto follow = [this](QTreeWidgetItem* item, bool expanded) {
        // Changes made while SyncTree fills the tree come from the nodes themselves and must not
        // be written back to them.
        if (!m_syncing) {
            if (TStructNode* node = StructNodeOf(item)) {
                node->expanded = expanded;
            }
        }
    };
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [follow](QTreeWidgetItem* item) { follow(item, true); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [follow](QTreeWidgetItem* item) { follow(item, false); });

    m_menu = new QMenu(this);
    const TTreeExpandActions expand = AddTreeExpandActions(*m_menu, *m_tree);
    expandCollapseAction = expand.expandCollapse;
    expandAllAction = expand.expandAll;
    collapseAllAction = expand.collapseAll;
    helpAction = m_menu->addAction(QStringLiteral("Help"));
    ConnectHelpAction(*this, *helpAction, "CPUStructure");
}

TCpuStructureWin::~TCpuStructureWin() = default;

void TCpuStructureWin::ShowFor(TCpu* cpu) {
    m_presenter.Fill(cpu);
    SyncTree();
}

void TCpuStructureWin::Refresh() {
    // The refresh reuses the nodes, so the focused node, when the rebuild reached it again, is
    // the same object: the user keeps their place in the tree.
    const TStructNode* current = StructNodeOf(m_tree->currentItem());
    m_presenter.Refresh();
    SyncTree(current);
}

void TCpuStructureWin::SyncTree(const TStructNode* current) {
    // Held until the current item and the caption are set, so expansion signals raised by the
    // rebuild leave the nodes' remembered state alone.
    m_syncing = true;
    m_tree->clear();
    QTreeWidgetItem* currentItem = nullptr;
    const std::function<void(QTreeWidgetItem*, const TStructNode&)> add =
        [&](QTreeWidgetItem* parent, const TStructNode& node) {
            // Constructing the item with its parent or the tree inserts it at once; setExpanded
            // below has no effect on an item outside a tree.
            auto* item =
                parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setText(0, ToQString(node.text));
            item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
            // The old node is compared by address only and never read here; when no node matches,
            // the tree gets no current item from this method.
            if (&node == current) {
                currentItem = item;
            }
            if (m_icons != nullptr) {
                item->setIcon(0, m_icons->Icon(node.icon));
            }
            for (const auto& child : node.children) {
                add(item, *child);
            }
            item->setExpanded(node.expanded);
        };
    for (const auto& root : m_presenter.Roots()) {
        add(nullptr, *root);
    }
    if (currentItem != nullptr) {
        m_tree->setCurrentItem(currentItem);
    }
    setWindowTitle(ToQString(m_presenter.Caption()));
    m_syncing = false;
}

// Splits the row at the icon's right edge, using viewport coordinates as the mouse event delivers
// them. A point on no item gives an empty hint.
std::string TCpuStructureWin::HintAt(QPoint point) const {
    const QTreeWidgetItem* item = m_tree->itemAt(point);
    const TStructNode* node = StructNodeOf(item);
    if (node == nullptr) {
        return {};
    }
    const QRect rect = m_tree->visualItemRect(item);
    // The tree sets no icon size of its own: its pictures then take the style's small size.
    const QSize iconSize = m_tree->iconSize();
    const int iconWidth =
        iconSize.isValid()
            ? iconSize.width()
            : m_tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_tree);
    // The icon zone includes a margin of 4 pixels: with the row starting at 20 and an icon 16
    // wide, x from 20 to 39 gives the owner and x from 40 on the description.
    const int iconRight = rect.left() + iconWidth + 4;
    // Left of the item's rectangle lies the indentation with the branch marks, which has no hint.
    if (point.x() < rect.left()) {
        return {};
    }
    // With no image list the row has no icon, so its whole width counts as text.
    return point.x() < iconRight && m_icons != nullptr ? node->ownerText : node->description;
}

// A leaf or a missing current item disables all three commands, and the first one then reads
// "Expand".
void TCpuStructureWin::PrepareMenu() {
    const QTreeWidgetItem* item = m_tree->currentItem();
    const bool parent = item != nullptr && item->childCount() > 0;
    for (QAction* action : {expandCollapseAction, expandAllAction, collapseAllAction}) {
        action->setEnabled(parent);
    }
    expandCollapseAction->setText(parent && item->isExpanded() ? QStringLiteral("Collapse")
                                                               : QStringLiteral("Expand"));
}

bool TCpuStructureWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QString hint = HintText(HintAt(move->position().toPoint()));
        // The tree's tooltip doubles as the memory of the last hint, so moves within one zone
        // change nothing. On a change the visible tip is hidden first, or it would keep showing
        // the previous text.
        if (hint != m_tree->toolTip()) {
            QToolTip::hideText();
            m_tree->setToolTip(hint);
            // The status line has room for one line: "A\nB" shows "A".
            m_status->setText(hint.section('\n', 0, 0));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCpuStructureWin::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Called last because the owner may give up the window in this callback; nothing here touches
    // a member afterwards.
    if (onClosed) {
        onClosed();
    }
}

void TCpuStructureWin::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Geometry set before the window is shown, or while it is minimized, is not reported, so it
    // cannot replace the remembered bounds.
    if (isVisible() && !isMinimized() && onBoundsChanged) {
        onBoundsChanged();
    }
}

void TCpuStructureWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible() && !isMinimized() && onBoundsChanged) {
        onBoundsChanged();
    }
}

void TCpuStructureWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TCpuStructureWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

void TCpuStructureWin::contextMenuEvent(QContextMenuEvent* event) {
    // Selection and expansion may have changed since the last time, so the state is worked out on
    // each request.
    PrepareMenu();
    m_menu->popup(event->globalPos());
}

} // namespace ds
