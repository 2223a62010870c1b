/*
 * Shows the rows of a TProjectTree in a Qt tree view and turns mouse, key, drag and rename input
 * into calls on that tree, which decides what each one does. The model reads the tree's items
 * through raw pointers held in its indexes, the delegate leaves room for a state icon before a
 * row, and the view passes expansion, focus and selection both ways. Changes reported by the tree
 * are gathered into one queued Sync, which copies its state into the view. While m_following is
 * set, the view is copying from the tree, so its own signals must not be sent back. The tree must
 * outlive the widget, whose destructor still calls it.
 */
#include "projectui/ui/project_tree_widget.h"

#include "project/prj_node.h"

#include "foundation/ui/qt_text.h"

#include "foundation/message_box.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <exception>

namespace ds {

namespace {

// The row of an item among its siblings (roots included).
int RowOf(const TProjectTree& tree, const TTreeItem& item) {
    // A child knows its own position, but a root has no parent to ask, so the roots are searched
    // one by one. The result is -1 when a parentless item is not among the roots, and IndexOf
    // turns that into an invalid index.
    if (item.parent != nullptr) {
        return item.Index();
    }
    const auto& roots = tree.Roots();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (roots[i].get() == &item) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QIcon KindIcon(const QStyle& style, int icon) {
    switch (icon) {
    case TTreeIcon::None:
        return {};
    case TTreeIcon::Folder:
        return style.standardIcon(QStyle::SP_DirIcon);
    case TTreeIcon::Configuration:
        return style.standardIcon(QStyle::SP_FileDialogDetailedView);
    case TTreeIcon::Method:
    case TTreeIcon::Event:
        return style.standardIcon(QStyle::SP_ArrowRight);
    case TTreeIcon::InitCode:
        return style.standardIcon(QStyle::SP_FileDialogContentsView);
    case TTreeIcon::Disabled:
        return style.standardIcon(QStyle::SP_DialogCancelButton);
    case TTreeIcon::Enabled:
        return style.standardIcon(QStyle::SP_DialogApplyButton);
    case 1: // error
        return style.standardIcon(QStyle::SP_MessageBoxCritical);
    case 2: // warning
        return style.standardIcon(QStyle::SP_MessageBoxWarning);
    default:
        return style.standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

// --- model ---------------------------------------------------------------------------------------

TProjectTreeModel::TProjectTreeModel(TProjectTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {}

// The invalid parent index stands for the invisible level above the roots, so ItemOf's null
// selects the list of roots. The index carries the address of the item itself, which is why Reset
// has to run before such an item is freed.
QModelIndex TProjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) {
        return {};
    }
    const TTreeItem* owner = ItemOf(parent);
    const auto& list = owner != nullptr ? owner->children : m_tree.Roots();
    if (static_cast<std::size_t>(row) >= list.size()) {
        return {};
    }
    return createIndex(row, 0, list[static_cast<std::size_t>(row)].get());
}

// A root's parent is null, and IndexOf maps null to the invalid index, which is how Qt expects a
// top-level row to answer.
QModelIndex TProjectTreeModel::parent(const QModelIndex& child) const {
    const TTreeItem* item = ItemOf(child);
    return item != nullptr ? IndexOf(item->parent) : QModelIndex();
}

// By Qt's convention only column 0 has children; other columns report none.
int TProjectTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    const TTreeItem* owner = ItemOf(parent);
    return static_cast<int>(owner != nullptr ? owner->children.size() : m_tree.Roots().size());
}

int TProjectTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TProjectTreeModel::data(const QModelIndex& index, int role) const {
    const TTreeItem* item = ItemOf(index);
    if (item == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(item->text);
    // The editor starts from the node's own name, which may differ from the text drawn in the row;
    // an item without a node offers its text.
    case Qt::EditRole:
        return ToQString(item->node != nullptr ? item->node->GetName() : item->text);
    case Qt::DecorationRole:
        return Image(item->icon);
    case StateIconRole:
        return m_tree.DrawnStateIcon(*item);
    default:
        return {};
    }
}

// Reached when the rename editor commits its text. Nothing is stored here: the text goes to
// ValidateEdit, whose answer is returned. Outside a rename of the presenter the value is refused,
// although flags() marks the rows editable.
bool TProjectTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || ItemOf(index) == nullptr || !m_tree.RenameInProgress()) {
        return false;
    }
    return m_tree.ValidateEdit(FromQString(value.toString()));
}

Qt::ItemFlags TProjectTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Editable for the presenter's rename only: the view starts no editor of its own. Whether a
    // row may be dragged or dropped on is the presenter's question while the drag runs.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

// A negative number means no picture. Otherwise the image source set by SetImages is asked first,
// and a null icon from it falls through to the style's icon, so callers can't tell from a non-null
// result that a custom picture was found.
QIcon TProjectTreeModel::Image(int index) const {
    if (index < 0) {
        return {};
    }
    if (m_images) {
        if (QIcon icon = m_images(index); !icon.isNull()) {
            return icon;
        }
    }
    return KindIcon(*QApplication::style(), index);
}

// Gives null for the invalid index, so callers must treat null either as "no row" or as the level
// above the roots.
TTreeItem* TProjectTreeModel::ItemOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TTreeItem*>(index.internalPointer()) : nullptr;
}

QModelIndex TProjectTreeModel::IndexOf(const TTreeItem* item) const {
    if (item == nullptr) {
        return {};
    }
    const int row = RowOf(m_tree, *item);
    return row >= 0 ? createIndex(row, 0, const_cast<TTreeItem*>(item)) : QModelIndex();
}

// The empty reset makes attached views drop their indexes, and with them the item pointers inside.
// The rows are read again from the tree on the next query.
void TProjectTreeModel::Reset() {
    beginResetModel();
    endResetModel();
}

// --- delegate ------------------------------------------------------------------------------------

namespace {

// A negative state number marks a row without a state icon. Painting, size, editor place and hit
// test all ask here, so they agree on whether StateWidth is taken from the row.
bool HasState(const QModelIndex& index) {
    return index.data(TProjectTreeModel::StateIconRole).toInt() >= 0;
}

} // namespace

// Draws the state icon in the first StateWidth pixels and then lets the base class draw the usual
// icon and text in what is left. A row without a state icon is drawn by the base class alone.
void TStateIconDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!HasState(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int stateIcon = index.data(TProjectTreeModel::StateIconRole).toInt();
    const QRect place(option.rect.left() + 1, option.rect.top(), StateWidth - 2,
                      option.rect.height());
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const int side = std::min(place.width(), place.height());
    // The largest square that fits, centred vertically: in a place 16 wide and 20 high the side is
    // 16 and the top moves down by 2.
    const QRect square(place.left(), place.top() + (place.height() - side) / 2, side, side);
    // States 0 to 3 are the offsets from SelectionBase that have a check box form. SelectionBase +
    // 2, for instance, gives state 2, which is drawn ticked and enabled.
    const int state = stateIcon - TTreeIcon::SelectionBase;
    // Image falls back to a style icon, so a non-null icon is not enough for states 0 to 3:
    // without a custom image source they would all show the same general picture. They go to the
    // check box below unless HasImages says there is a source.
    if (const QIcon image = m_model.Image(stateIcon);
        !image.isNull() && (state < 0 || state > 3 || m_model.HasImages())) {
        image.paint(painter, square);
    } else if (state >= 0 && state <= 3) {
        // 25 + state: never, no, always, yes; "always" and "yes" are ticked, "never" greyed.
        QStyleOptionButton box;
        box.rect = place;
        box.state = (state == 2 || state == 3) ? QStyle::State_On : QStyle::State_Off;
        if (state != 0) {
            box.state |= QStyle::State_Enabled;
        }
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }
    QStyleOptionViewItem rest = option;
    rest.rect.setLeft(option.rect.left() + StateWidth);
    QStyledItemDelegate::paint(painter, rest, index);
}

// Adds the width that paint takes for the state icon, so the text is not cut short. PartAt relies
// on this sum when it works out where the text ends.
QSize TStateIconDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (HasState(index)) {
        size.rwidth() += StateWidth;
    }
    return size;
}

// Moves the rename editor right by the same width as the text, so the state icon stays visible
// beside it.
void TStateIconDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    QStyleOptionViewItem rest = option;
    if (HasState(index)) {
        rest.rect.setLeft(option.rect.left() + StateWidth);
    }
    QStyledItemDelegate::updateEditorGeometry(editor, rest, index);
}

// --- view ----------------------------------------------------------------------------------------

TProjectTreeWidget::TProjectTreeWidget(TProjectTree& tree, QWidget* parent)
    : QTreeView(parent), m_tree(tree), m_model(tree), m_delegate(m_model, this) {
    setHeaderHidden(true);
    setModel(&m_model);
    setItemDelegate(&m_delegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No click or key opens an editor by itself; a rename starts only through StartRename, after
    // the presenter has agreed to it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click goes to the presenter through Press, so the view must not also toggle the
    // row.
    setExpandsOnDoubleClick(false);
    // Moves with no button held must arrive too, since mouseMoveEvent reports the part under the
    // pointer to the presenter.
    setMouseTracking(true);
    // Rows are moved inside the tree only; files dropped here are not taken.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The selection model exists only once setModel has run, so this connection has to come after
    // it. Here and in the two handlers below, m_following keeps changes that came from the
    // presenter from being reported back to it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_following) {
            PushSelection();
        }
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& at) {
        if (TTreeItem* item = TProjectTreeModel::ItemOf(at); item != nullptr && !m_following) {
            m_tree.SetItemExpanded(*item, true);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& at) {
        if (TTreeItem* item = TProjectTreeModel::ItemOf(at); item != nullptr && !m_following) {
            m_tree.SetItemExpanded(*item, false);
        }
    });
    // Attached last, when the model, delegate and connections are ready, because from here on the
    // presenter may call the view. ItemsReset then queues the first Sync.
    m_tree.SetView(this);
    ItemsReset();
}

TProjectTreeWidget::~TProjectTreeWidget() {
    // Detaches the view so that the presenter does not call a destroyed widget.
    m_tree.SetView(nullptr);
}

// Splits a row from left to right into indentation, state icon, icon, text and the space after it;
// pos is in viewport coordinates. With a row starting at x = 40, no state icon, 16-pixel icons and
// a size hint 100 wide, 40 to 59 is the icon, 60 to 139 the text, and 140 onwards lies right of
// the text.
TItemPart TProjectTreeWidget::PartAt(const QPoint& pos) const {
    const QModelIndex at = indexAt(pos);
    if (!at.isValid()) {
        return TItemPart::NoItem;
    }
    const QRect rect = visualRect(at);
    if (pos.x() < rect.left()) {
        return TItemPart::Indent;
    }
    int left = rect.left();
    if (HasState(at)) {
        if (pos.x() < left + TStateIconDelegate::StateWidth) {
            return TItemPart::StateIcon;
        }
        left += TStateIconDelegate::StateWidth;
    }
    if (!at.data(Qt::DecorationRole).value<QIcon>().isNull()) {
        if (pos.x() < left + iconSize().width() + 4) {
            return TItemPart::Icon;
        }
    }
    // The view's own option: its font, decoration size and margins make the text's extent.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The size hint covers state icon, icon and text, while left has already passed the state
    // icon, so that width is taken off once. The icon was not added to left and therefore stays in
    // the sum.
    const int textEnd = left + m_delegate.sizeHint(option, at).width() -
                        (HasState(at) ? TStateIconDelegate::StateWidth : 0);
    return pos.x() < textEnd ? TItemPart::Text : TItemPart::RightOfText;
}

void TProjectTreeWidget::SetImages(TTreeImages images) {
    m_model.SetImages(std::move(images));
    viewport()->update();
}

// Keeps the order in which rows were selected, which Qt's selection does not promise. Rows no
// longer selected drop out, those kept hold their place and new ones go to the end: with C held
// and A, B and C now selected, the presenter gets C, A, B.
void TProjectTreeWidget::PushSelection() {
    std::vector<TTreeItem*> now;
    for (const QModelIndex& at : selectionModel()->selectedIndexes()) {
        if (TTreeItem* item = TProjectTreeModel::ItemOf(at)) {
            now.push_back(item);
        }
    }
    const auto in = [](const std::vector<TTreeItem*>& list, const TTreeItem* item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    std::erase_if(m_selectionOrder, [&](const TTreeItem* item) { return !in(now, item); });
    // Rows selected together (a Shift range) join in tree order.
    for (TTreeItem* item : m_tree.AllItems()) {
        if (in(now, item) && !in(m_selectionOrder, item)) {
            m_selectionOrder.push_back(item);
        }
    }
    m_tree.SetSelection(m_selectionOrder);
}

// Returns null when the presenter refuses the drag, and ends the drag it had begun to prepare.
// Otherwise the caller gets the data and must hand it on, as startDrag does to QDrag. The
// selection is pushed first because the drag is prepared from what the presenter holds.
QMimeData* TProjectTreeWidget::MakeDragData() {
    PushSelection();
    if (!m_tree.PrepareDrag()) {
        m_tree.EndDrag();
        return nullptr;
    }
    auto* rows = new QMimeData;
    // The format is only a mark that the drag comes from a project tree. The dragged rows stay
    // with the presenter, and the drop code checks for the format without reading its content.
    rows->setData(QString::fromLatin1(DragFormat), QByteArray());
    // A method, event or system-library entry also drags its call, as the editor inserts it
    // in-line, for any window that takes text.
    const int kind = m_tree.DragKind();
    if (kind >= 6 && kind <= 8 && m_tree.Selection().size() == 1) {
        bool asLine = false;
        if (const std::string call = m_tree.GetCallText(asLine); !call.empty()) {
            rows->setText(ToQString(call));
        }
    }
    return rows;
}

// Replaces Qt's own drag, which would fill the data from the model and could remove the moved rows
// itself. Here the presenter does the move.
void TProjectTreeWidget::startDrag(Qt::DropActions) {
    QMimeData* rows = MakeDragData();
    if (rows == nullptr) {
        return;
    }
    viewport()->setToolTip({});
    auto* drag = new QDrag(this);
    drag->setMimeData(rows);
    // Rows move inside the tree; the editor copies the call of a method into the text.
    (void)drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    m_tree.EndDrag();
}

// The one test for both moving and dropping, so a row that accepted the pointer is judged by the
// same rules at the drop. The format alone is not enough: this tree must have a valid drag
// running, so rows dragged from a window with another tree are refused.
TTreeItem* TProjectTreeWidget::DropTargetAt(const QMimeData* rows, const QPoint& pos) const {
    const int kind = m_tree.DragKind();
    if (rows == nullptr || !rows->hasFormat(QString::fromLatin1(DragFormat)) ||
        kind == TProjectTree::NoDrag || kind == TProjectTree::BadDrag) {
        return nullptr;
    }
    TTreeItem* item = TProjectTreeModel::ItemOf(indexAt(pos));
    switch (PartAt(pos)) {
    case TItemPart::Text:
    case TItemPart::Gap:
    case TItemPart::Icon:
    case TItemPart::StateIcon:
        break;
    default:
        return nullptr; // the indentation, right of the text, or no row
    }
    // CanDropOn may throw. During a move that simply counts as a refusal, as a message for every
    // pointer step would stop the drag; dropEvent asks again and shows the error.
    try {
        return item != nullptr && m_tree.CanDropOn(*item) ? item : nullptr;
    } catch (const std::exception&) {
        return nullptr; // a folder of an unknown type: the drop shows why
    }
}

void TProjectTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* rows = event->mimeData();
    const int kind = m_tree.DragKind();
    if (rows != nullptr && rows->hasFormat(QString::fromLatin1(DragFormat)) &&
        kind != TProjectTree::NoDrag && kind != TProjectTree::BadDrag) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    event->ignore();
}

void TProjectTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    // Near the edges the rows scroll, as for any drag over an item view; whether the point takes
    // the rows is the presenter's answer.
    QTreeView::dragMoveEvent(event);
    // The base class has already given its own answer from the model's flags, so the event is
    // accepted or refused anew after it.
    const QPoint pos = event->position().toPoint();
    if (DropTargetAt(event->mimeData(), pos) != nullptr) {
        event->setDropAction(Qt::MoveAction);
        event->accept(visualRect(indexAt(pos)));
    } else {
        event->ignore();
    }
}

// The base handler is not called: it would pass the data to the model, whereas the presenter moves
// the project's items and then reports the new rows. Exceptions are shown here because they must
// not leave a Qt event handler.
void TProjectTreeWidget::dropEvent(QDropEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QMimeData* rows = event->mimeData();
    TTreeItem* item = DropTargetAt(rows, pos);
    if (item == nullptr) {
        // Tell why a folder refuses: its type is beyond the known ones.
        if (TTreeItem* at = TProjectTreeModel::ItemOf(indexAt(pos));
            at != nullptr && rows != nullptr && rows->hasFormat(QString::fromLatin1(DragFormat))) {
            try {
                (void)m_tree.CanDropOn(*at);
            } catch (const std::exception& e) {
                (void)ShowCaughtError(e);
            }
        }
        event->ignore();
        return;
    }
    try {
        (void)m_tree.Drop(*item);
    } catch (const std::exception& e) {
        (void)ShowCaughtError(e);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Tells the presenter which item and part were hit. Only the left button counts as a double click;
// other buttons arrive as a single press.
void TProjectTreeWidget::Press(QMouseEvent* event, bool doubleClick) {
    const QPoint pos = event->position().toPoint();
    const bool ctrlOrShift =
        (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != Qt::NoModifier;
    m_tree.MouseDown(TProjectTreeModel::ItemOf(indexAt(pos)), PartAt(pos),
                     doubleClick && event->button() == Qt::LeftButton, ctrlOrShift);
}

bool TProjectTreeWidget::event(QEvent* event) {
    // Accepting a ShortcutOverride makes Qt send the key to this widget as an ordinary key press
    // instead of firing a window shortcut. During a rename the question is skipped, so the keys
    // stay with the editor.
    if (event->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState &&
        takesShortcut && takesShortcut(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTreeView::event(event);
}

void TProjectTreeWidget::mousePressEvent(QMouseEvent* event) {
    // Marks the focus change made by the base class as the user's own. Press comes after it, so
    // the presenter already has the new focus and selection when MouseDown arrives.
    m_tree.SetUserNavigation(true);
    QTreeView::mousePressEvent(event);
    m_tree.SetUserNavigation(false);
    Press(event, false);
}

void TProjectTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    Press(event, true);
}

void TProjectTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    QTreeView::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    m_tree.MouseMove(TProjectTreeModel::ItemOf(indexAt(pos)), PartAt(pos));
}

// Keys are offered first to the tree's commands, then to onShortcut and last to the view's
// navigation. During a rename the first two are skipped.
void TProjectTreeWidget::keyPressEvent(QKeyEvent* event) {
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
            m_tree.EditFocusedName();
            return;
        }
        // Copy, cut and paste are used up even when the presenter does not allow them, so they
        // never reach onShortcut or the base class.
        if (event->matches(QKeySequence::Copy)) {
            if (m_tree.CanCopy(true)) {
                m_tree.CopySelection();
            }
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            if (m_tree.CanCopy(false)) {
                m_tree.CutSelection();
            }
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            if (m_tree.CanPaste()) {
                m_tree.PasteFromClipboard();
            }
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            m_tree.DeleteKey();
            return;
        }
    }
    if (state() != QAbstractItemView::EditingState && onShortcut && onShortcut(*event)) {
        return;
    }
    // Only the view's own key handling counts as user navigation, as with a mouse press.
    m_tree.SetUserNavigation(true);
    QTreeView::keyPressEvent(event);
    m_tree.SetUserNavigation(false);
}

void TProjectTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (onContextMenu) {
        onContextMenu(event->globalPos());
    }
}

// Reports focus before selection, and neither while the view is following the presenter.
void TProjectTreeWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (!m_following) {
        m_tree.SetFocusedItem(TProjectTreeModel::ItemOf(current));
        // A press on a row of a larger selection keeps it (a drag or a menu of all of them).
        PushSelection();
    }
}

void TProjectTreeWidget::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeView::closeEditor(editor, hint);
    // Escape, or a text the presenter refused: the rename ends without a change.
    if (m_tree.RenameInProgress()) {
        m_tree.EditCancelled();
    }
}

// --- IProjectTreeView ----------------------------------------------------------------------------

void TProjectTreeWidget::SyncExpansion(const QModelIndex& parent) {
    const int rows = m_model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex at = m_model.index(row, 0, parent);
        const TTreeItem* item = TProjectTreeModel::ItemOf(at);
        setExpanded(at, item->expanded);
        if (item->expanded) {
            SyncExpansion(at);
        }
    }
}

// Joins a burst of changes into one pass: a reset followed by three item changes queues a single
// Sync. With the widget as context, Qt drops the call if the widget is destroyed first.
void TProjectTreeWidget::SyncLater() {
    if (m_syncPending) {
        return;
    }
    m_syncPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before Sync, so a change reported while it runs can queue another pass.
            m_syncPending = false;
            Sync();
        },
        Qt::QueuedConnection);
}

void TProjectTreeWidget::Sync() {
    m_following = true;
    SyncExpansion(QModelIndex());
    const QModelIndex at = m_model.IndexOf(m_tree.FocusedItem());
    // Setting the current row also changes Qt's selection, so this must come before the
    // presenter's selection is applied with ClearAndSelect below.
    if (currentIndex() != at) {
        setCurrentIndex(at);
    }
    // The rows the presenter holds selected, in its order.
    QItemSelection selected;
    for (const TTreeItem* item : m_tree.Selection()) {
        if (const QModelIndex index = m_model.IndexOf(item); index.isValid()) {
            selected.select(index, index);
        }
    }
    selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect);
    // Taken over as it is, so that the next PushSelection adds to the presenter's order instead of
    // starting a new one.
    m_selectionOrder = m_tree.Selection();
    // scrollTo may expand closed parents to reach the row; m_following is still set, so that is
    // not reported as the user's doing.
    if (at.isValid()) {
        scrollTo(at);
    }
    // Texts may have changed their widths.
    scheduleDelayedItemsLayout();
    viewport()->update();
    m_following = false;
}

void TProjectTreeWidget::ItemsReset() {
    // The old rows go at once, so nothing keeps a pointer to them; the new ones are read when
    // the current event is over: the presenter calls this in the middle of changing the project,
    // with nodes that may not exist any more.
    m_following = true;
    // These are bare item pointers, so they must go along with the model's indexes before the
    // presenter frees the items.
    m_selectionOrder.clear();
    m_model.Reset();
    m_following = false;
    SyncLater();
}

void TProjectTreeWidget::ItemChanged(const TTreeItem&) {
    // The whole view is synced whichever item changed, which lets many changes share one pass.
    SyncLater();
}

void TProjectTreeWidget::RepaintAll() {
    viewport()->update();
}

void TProjectTreeWidget::FocusChanged(const TTreeItem*) {
    SyncLater();
}

void TProjectTreeWidget::StartRename(const TTreeItem& item, std::string_view) {
    // The editor takes the node's name from the model's edit text, as the presenter gave it.
    const QModelIndex at = m_model.IndexOf(&item);
    // The row is made current without telling the presenter, which chose it. CancelRename and
    // EditorCommand find the editor through the current index, so the renamed row has to be the
    // current one.
    m_following = true;
    setCurrentIndex(at);
    m_following = false;
    edit(at);
}

void TProjectTreeWidget::CancelRename() {
    if (QWidget* editor = indexWidget(currentIndex()); editor != nullptr) {
        // Calls the base class directly, past this class's closeEditor, so a rename cancelled by
        // the presenter is not answered with EditCancelled.
        QTreeView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void TProjectTreeWidget::ShowHint(std::string_view text) {
    viewport()->setToolTip(ToQString(text));
}

// Queued, so the presenter handles the refresh after the current event, not inside the call that
// asked for it. The tick is copied and comes back unchanged.
void TProjectTreeWidget::PostRefresh(std::int64_t tick) {
    QMetaObject::invokeMethod(
        this, [this, tick] { m_tree.HandleRefreshMessage(tick); }, Qt::QueuedConnection);
}

void TProjectTreeWidget::PostProjectCheck() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The handler is looked up when the queued call runs, so one set after the posting is
            // still used, and an empty one is skipped.
            if (onProjectCheck) {
                onProjectCheck();
            }
        },
        Qt::QueuedConnection);
}

// Clipboard commands for the open rename editor: 0 copies, 1 cuts, 2 pastes and any other number
// clears the text. Without a line editor on the current row nothing happens.
void TProjectTreeWidget::EditorCommand(int command) {
    auto* editor = qobject_cast<QLineEdit*>(indexWidget(currentIndex()));
    if (editor == nullptr) {
        return;
    }
    switch (command) {
    case 0:
        editor->copy();
        break;
    case 1:
        editor->cut();
        break;
    case 2:
        editor->paste();
        break;
    default:
        editor->clear();
        break;
    }
}

} // namespace ds
