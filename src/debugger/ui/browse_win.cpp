/*
 * Shows the program's symbols as a tree and turns menu commands, double clicks and typed letters
 * into actions on the current item. Fill builds the nodes into m_nodes, and AddItems makes one
 * tree item per node, storing the node's address in it; NodeOf goes back from item to node, and
 * everything else starts there. Expressions and source places leave through the callbacks the
 * owner sets, and an unset callback makes its command do nothing. Typed characters reach
 * eventFilter, which collects them in m_find and moves the selection to a match.
 */
#include "debugger/ui/browse_win.h"

#include "debugger/i_debug_run_state.h"

#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace ds {

namespace {

// Sets both the size of the drawn pixmaps and the tree's icon size; the shapes below use
// coordinates 0 to 10 and must be redrawn if it changes.
constexpr int BrowseIconSize = 11;
constexpr int LineHeight = 17;
// The item data under this role is the address of the item's TBrowserNode.
constexpr int NodeRole = Qt::UserRole + 1;

// Every row of the tree is 17 pixels high, whatever the font asks for. An item's own size hint
// with no width is not taken, so the height is set here.
class TBrowseRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(LineHeight);
        return size;
    }
};

// The five pictures of the tree: module, "Global Symbols", function, variable, parameter.
QIcon BrowserIcon(int image) {
    QPixmap pixmap(BrowseIconSize, BrowseIconSize);
    // A new pixmap has undefined contents, so it is cleared before drawing; an image number
    // without a case below then gives an empty picture.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    switch (image) {
    case BrowserImage::Module:
        // A page with a folded corner.
        painter.setPen(QColor(0, 0, 128));
        painter.setBrush(QColor(255, 255, 224));
        painter.drawPolygon(QPolygon({{1, 0}, {7, 0}, {9, 2}, {9, 10}, {1, 10}}));
        painter.drawLine(3, 4, 7, 4);
        painter.drawLine(3, 6, 7, 6);
        painter.drawLine(3, 8, 7, 8);
        break;
    case BrowserImage::Globals:
        painter.setPen(QColor(0, 96, 0));
        painter.setBrush(QColor(96, 192, 96));
        painter.drawEllipse(0, 0, 10, 10);
        painter.drawLine(0, 5, 10, 5);
        painter.drawLine(5, 0, 5, 10);
        break;
    case BrowserImage::Function:
        painter.setPen(QColor(96, 0, 128));
        painter.setBrush(QColor(200, 128, 232));
        painter.drawPolygon(QPolygon({{5, 0}, {10, 5}, {5, 10}, {0, 5}}));
        break;
    case BrowserImage::Variable:
        painter.setPen(QColor(0, 80, 128));
        painter.setBrush(QColor(64, 160, 224));
        painter.drawRect(1, 1, 8, 8);
        break;
    case BrowserImage::Parameter:
        painter.setPen(QColor(160, 80, 0));
        painter.setBrush(QColor(248, 176, 64));
        painter.drawPolygon(QPolygon({{1, 1}, {9, 5}, {1, 9}}));
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

// Parameters take the same watch and evaluate commands as variables.
bool IsVariableImage(int image) {
    return image == BrowserImage::Variable || image == BrowserImage::Parameter;
}

} // namespace

TBrowseWin::TBrowseWin(ISymbolSource& symbols, IDebugRunState& run, QWidget* parent)
    : TDebugToolWin("Browser", parent), m_run(run), m_tree(new QTreeWidget(this)),
      m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("BrowseWin"));
    setWindowTitle(ToQString(BrowserCaption({})));
    setMinimumSize(150, 100);
    resize(300, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setObjectName(QStringLiteral("BrowseTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    // Lets the view measure one row for all of them, which holds because the delegate gives every
    // row the same height.
    m_tree->setUniformRowHeights(true);
    m_tree->setItemDelegate(new TBrowseRowDelegate(m_tree));
    m_tree->setIconSize(QSize(BrowseIconSize, BrowseIconSize));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragEnabled(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->installEventFilter(this);
    // Key presses come to the tree but mouse presses to its viewport, so the filter is needed on
    // both.
    m_tree->viewport()->installEventFilter(this);

    m_menu->setObjectName(QStringLiteral("BrowseLocal"));
    const auto add = [this](const char* name, const char* text, const QKeySequence& key) {
        QAction* action = m_menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Adding the action to the window too keeps its shortcut working while the menu is closed.
        addAction(action);
        return action;
    };
    editWatchAction = add("EditWatchMnu", "&Edit watch", QKeySequence(Qt::Key_Return));
    addWatchAction = add("AddWatchMnu", "&Add watch", QKeySequence(Qt::CTRL | Qt::Key_F7));
    evaluateAction = add("EvaluateMnu", "Evaluate/Modify", QKeySequence(Qt::CTRL | Qt::Key_F4));
    viewSourceAction = add("ViewSourceMnu", "&View source", QKeySequence(Qt::Key_F3));
    gotoSourceAction = add("GotoSourceMnu", "&Go to source", QKeySequence(Qt::Key_F4));
    helpAction = add("HelpMnu", "&Help", QKeySequence(Qt::Key_F1));
    // Takes the callback by reference because the owner sets it after construction: it is looked
    // up when the command runs, not when the connection is made. An item without an expression
    // calls nothing.
    const auto onExpression = [this](std::function<void(const std::string&)>& call) {
        const std::string expression = ExpressionOf(m_tree->currentItem());
        if (!expression.empty() && call) {
            call(expression);
        }
    };
    // The run may have started since the enabling was worked out: the command asks again.
    const auto evaluate = [this, onExpression] {
        if (CanEvaluate(NodeOf(m_tree->currentItem()))) {
            onExpression(onEvaluate);
        }
    };
    connect(editWatchAction, &QAction::triggered, this, evaluate);
    connect(evaluateAction, &QAction::triggered, this, evaluate);
    connect(addWatchAction, &QAction::triggered, this,
            [this, onExpression] { onExpression(onAddWatch); });
    connect(viewSourceAction, &QAction::triggered, this, [this] { OpenSource(false); });
    connect(gotoSourceAction, &QAction::triggered, this, [this] { OpenSource(true); });
    connect(helpAction, &QAction::triggered, this, [] { Shell().ShowHelpTopic("Browser"); });
    connect(m_menu, &QMenu::aboutToShow, this, &TBrowseWin::UpdateMenu);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_tree->viewport()->mapToGlobal(at)); });
    // The shortcuts follow the current item as the menu does.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateMenu(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { Activated(item); });
    Fill(symbols);
    // With no symbols there is no current item and so no change signal from Fill; this call still
    // disables the commands.
    UpdateMenu();
}

const TBrowserNode* TBrowseWin::NodeOf(const QTreeWidgetItem* item) const {
    return item != nullptr
               ? reinterpret_cast<const TBrowserNode*>(item->data(0, NodeRole).value<quintptr>())
               : nullptr;
}

// The parent's node is passed along for building the expression; it is null for a top-level item.
std::string TBrowseWin::ExpressionOf(const QTreeWidgetItem* item) const {
    const TBrowserNode* node = NodeOf(item);
    return node != nullptr ? BrowserWatchExpression(*node, NodeOf(item->parent())) : std::string();
}

void TBrowseWin::Fill(ISymbolSource& symbols) {
    // The items go before the nodes are replaced, since they hold pointers into the old ones.
    m_tree->clear();
    m_nodes = BuildBrowserTree(symbols);
    // The loop must run over m_nodes itself and by reference: the items keep these addresses, so
    // the vector and the child lists must not change while the tree shows them.
    for (const TBrowserNode& node : m_nodes) {
        AddItems(nullptr, node);
    }
    if (m_tree->topLevelItemCount() > 0) {
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    }
}

void TBrowseWin::AddItems(QTreeWidgetItem* parent, const TBrowserNode& node) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, ToQString(node.Text));
    item->setIcon(0, BrowserIcon(node.Image));
    item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    const std::string hint = BrowserHint(node);
    if (!hint.empty()) {
        item->setToolTip(0, ToQString(hint));
    }
    // Children are added in node order, so a child's index is the same in the node and in the
    // item. FindAsYouType relies on this.
    for (const TBrowserNode& child : node.Children) {
        AddItems(item, child);
    }
}

// The halt state is asked for on each call, so the answer holds just for that moment.
bool TBrowseWin::CanEvaluate(const TBrowserNode* node) const {
    return node != nullptr && node->Symbol != nullptr && IsVariableImage(node->Image) &&
           m_run.IsTargetHalted();
}

void TBrowseWin::UpdateMenu() {
    const TBrowserNode* node = NodeOf(m_tree->currentItem());
    const int image = node != nullptr ? node->Image : 0;
    const bool variable = node != nullptr && node->Symbol != nullptr && IsVariableImage(image);
    const bool function =
        node != nullptr && node->Symbol != nullptr && image == BrowserImage::Function;
    addWatchAction->setEnabled(variable);
    editWatchAction->setEnabled(CanEvaluate(node));
    evaluateAction->setEnabled(CanEvaluate(node));
    viewSourceAction->setEnabled(function);
    gotoSourceAction->setEnabled(function);
}

// A double click evaluates a variable or parameter while the target is halted and shows the source
// of a function; items without a symbol do nothing here.
void TBrowseWin::Activated(QTreeWidgetItem* item) {
    const TBrowserNode* node = NodeOf(item);
    if (node == nullptr || node->Symbol == nullptr) {
        return;
    }
    if (IsVariableImage(node->Image)) {
        if (CanEvaluate(node) && onEvaluate) {
            onEvaluate(ExpressionOf(item));
        }
    } else {
        // OpenSource works on the current item, which the double click has already made this one.
        OpenSource(false);
    }
}

void TBrowseWin::OpenSource(bool focus) {
    const TBrowserNode* node = NodeOf(m_tree->currentItem());
    if (node == nullptr || node->Symbol == nullptr || !sourceOf || !onOpenSource) {
        return;
    }
    // View source is for functions alone; Go to source for any symbol.
    if (!focus && node->Image != BrowserImage::Function) {
        return;
    }
    // No place means that no source line starts at the symbol's address; nothing is opened then.
    const std::optional<TSourcePlace> place = sourceOf(node->Symbol->address);
    if (!place) {
        return;
    }
    onOpenSource(*place, focus);
    // The editor may have taken the focus while opening the place, so it is brought back to the
    // tree.
    if (!focus) {
        activateWindow();
        m_tree->setFocus();
    }
}

// The caption shows the text whether or not something matches. Clearing the text leaves the
// selection where it is.
void TBrowseWin::SetFindText(std::string text) {
    m_find = std::move(text);
    setWindowTitle(ToQString(BrowserCaption(m_find)));
    if (!m_find.empty()) {
        FindAsYouType();
    }
}

void TBrowseWin::FindAsYouType() {
    QTreeWidgetItem* top = m_tree->currentItem();
    if (top == nullptr) {
        top = m_tree->topLevelItem(0);
    }
    // The search covers the children of one top-level item, the one that holds the current item,
    // so the climb goes up to it first.
    while (top != nullptr && top->parent() != nullptr) {
        top = top->parent();
    }
    const TBrowserNode* node = NodeOf(top);
    if (node == nullptr) {
        return;
    }
    const int index = FindBrowserChild(*node, m_find);
    // Without a match the selection stays and the typed text is kept.
    if (index < 0 || index >= top->childCount()) {
        return;
    }
    QTreeWidgetItem* chosen = top->child(index);
    // Above the first visible row it becomes the second; beyond the last, the second to last.
    // Where it stood is read before it becomes current, which scrolls it just into view.
    const QRect shown = m_tree->viewport()->rect();
    const QRect at = m_tree->visualItemRect(chosen);
    m_tree->setCurrentItem(chosen);
    // The scroll bar counts rows, unless the tree scrolls by pixels.
    const int row =
        m_tree->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : at.height();
    if (at.top() < shown.top()) {
        m_tree->scrollToItem(chosen, QAbstractItemView::PositionAtTop);
        QScrollBar* bar = m_tree->verticalScrollBar();
        // The scroll bar stops at its minimum, so the tree's very first row simply stays at the
        // top.
        bar->setValue(bar->value() - row);
    } else if (at.bottom() > shown.bottom()) {
        m_tree->scrollToItem(chosen, QAbstractItemView::PositionAtBottom);
        QScrollBar* bar = m_tree->verticalScrollBar();
        bar->setValue(bar->value() + row);
    }
}

// Returning true keeps a key from the tree, so its built-in keyboard search does not run beside
// this one; returning false lets the event go on.
bool TBrowseWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click ends the search, and the press still goes on to select the item under it.
        if (!m_find.empty()) {
            SetFindText({});
        }
        return false;
    }
    if (watched != m_tree || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations are not find text and are left to the tree.
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
        return false;
    }
    switch (key->key()) {
    case Qt::Key_Backspace:
        // Each step back searches again with the shorter text: "mai" becomes "ma". With nothing
        // typed the key is still consumed.
        if (!m_find.empty()) {
            std::string text = m_find;
            text.pop_back();
            SetFindText(std::move(text));
        }
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Space:
        SetFindText({});
        return true;
    default:
        break;
    }
    const QString text = key->text();
    // Keys such as the arrows carry no text and pass on to the tree.
    if (text.size() == 1) {
        const QChar c = text.front();
        const char16_t u = c.unicode();
        // Takes only characters that can stand in a C identifier. They are all ASCII, so the cast
        // to char below loses nothing.
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
            u == '_') {
            SetFindText(m_find + static_cast<char>(u));
            return true;
        }
    }
    return false;
}

} // namespace ds
