/*
 * Shows the browsing CPUs as a tree and drives a preview of the focused variant. The constructor
 * builds the presenter's nodes once and mirrors them in items that carry the node addresses, so
 * the nodes must outlive the items' use. A change of the current item, a repeated click and the
 * window's activation all end in FocusItem, which hands the node to the presenter and updates the
 * caption. Closing or destroying the window closes the presenter, and m_closed keeps this to one
 * call.
 */
#include "cpuviews/ui/cpu_variants_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/help_action.h"
#include "cpuviews/ui/tree_expand_actions.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "project/comp.h"
#include "shell/ui/escape_close_action.h"
#include "shell/ui/image_list.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace ds {

namespace {

// Gives null for no item, which FocusItem passes on to the presenter as "nothing focused" and
// PrepareMenu treats as nothing to add.
TVariantNode* NodeOf(const QTreeWidgetItem* item) {
    return item != nullptr
               ? reinterpret_cast<TVariantNode*>(item->data(0, Qt::UserRole).value<quintptr>())
               : nullptr;
}

// Producers and families show the folder image; a variant its bean's icon.
constexpr int FolderIcon = 24;

// Adds the node before its children, recursively; a null parent makes a top-level item. Expansion
// comes last and relies on the item already being in the tree.
void AddItems(QTreeWidgetItem* parent, QTreeWidget* tree, const TVariantNode& node,
              const TImageList* icons) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, ToQString(node.text));
    if (icons != nullptr) {
        // A node without a CPU bean is a grouping node and gets the folder picture.
        item->setIcon(0, icons->Icon(node.cpu != nullptr ? node.cpu->GetIconIndex() : FolderIcon));
    }
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    for (const auto& child : node.children) {
        AddItems(item, tree, *child, icons);
    }
    item->setExpanded(node.expanded);
}

} // namespace

TCpuVariantsWin::TCpuVariantsWin(
    std::unique_ptr<TBrowsingCpus> beans, ICpuPreview& preview,
    std::function<void(const std::string& type, const std::string& variant)> addCpu,
    std::function<bool()> canAdd, const TImageList* icons)
    : QWidget(nullptr, Qt::Tool), m_beans(std::move(beans)), m_canAdd(std::move(canAdd)),
      m_presenter(preview, std::move(addCpu)) {
    setObjectName(QStringLiteral("TCpuVariants"));
    resize(320, 420);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->header()->hide();
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    // Without beans the tree is simply empty.
    m_presenter.Build(m_beans ? m_beans->Cpus() : std::vector<TCpu*>{});
    for (const auto& root : m_presenter.Roots()) {
        AddItems(nullptr, m_tree, *root, icons);
    }
    setWindowTitle(ToQString(m_presenter.CaptionText()));
    // Connected after the tree is filled, so adding the items cannot start a preview.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Tells the click handler that this press has already shown the variant. The order is: the
        // press clears the flag in eventFilter, a change of item sets it, and the click then reads
        // it. On the already current item nothing sets it, so the click focuses again.
        m_focusedByPress = true;
        FocusItem(item);
    });
    // A click on the focused variant shows it again (adding it ended the preview); a click that
    // made the item current showed it already.
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] {
        if (!m_focusedByPress) {
            FocusItem(m_tree->currentItem());
        }
    });

    m_menu = new QMenu(this);
    addAction = m_menu->addAction(QStringLiteral("Add CPU into project"));
    connect(addAction, &QAction::triggered, this, [this] {
        // An exception must not escape from a slot into Qt's event loop, so it is reported here.
        try {
            m_presenter.AddFocused();
        } catch (const std::exception& e) {
            (void)ShowCaughtError(e);
        }
    });
    const TTreeExpandActions expand = AddTreeExpandActions(*m_menu, *m_tree);
    expandCollapseAction = expand.expandCollapse;
    expandAllAction = expand.expandAll;
    collapseAllAction = expand.collapseAll;
    helpAction = m_menu->addAction(QStringLiteral("Help"));
    ConnectHelpAction(*this, *helpAction, "CpuTypesOverview");
    AddEscapeCloseAction(*this);
}

TCpuVariantsWin::~TCpuVariantsWin() {
    // Destroying the window also ends the preview (closing it did already).
    if (!m_closed) {
        m_presenter.Close();
    }
}

// Searches all levels for the whole text and takes the first match when several nodes share it;
// null when there is none.
QTreeWidgetItem* TCpuVariantsWin::FindItem(const QString& text) const {
    const QList<QTreeWidgetItem*> found =
        m_tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

void TCpuVariantsWin::PrepareMenu() {
    const QTreeWidgetItem* item = m_tree->currentItem();
    const TVariantNode* node = NodeOf(item);
    // Only a level 2 node with a bean can be added. The tests run left to right, so m_canAdd is
    // asked last, and an unset callback disables the command.
    addAction->setEnabled(node != nullptr && node->level == 2 && node->cpu != nullptr && m_canAdd &&
                          m_canAdd());
    const bool parent = item != nullptr && item->childCount() > 0;
    for (QAction* action : {expandCollapseAction, expandAllAction, collapseAllAction}) {
        action->setEnabled(parent);
    }
    expandCollapseAction->setText(parent && item->isExpanded() ? QStringLiteral("Collapse")
                                                               : QStringLiteral("Expand"));
}

void TCpuVariantsWin::FocusItem(QTreeWidgetItem* item) {
    try {
        m_presenter.Focus(NodeOf(item));
    } catch (const std::exception& e) {
        (void)ShowCaughtError(e);
    }
    // Runs after a failed focus too, so the caption follows whatever state the presenter is left
    // in.
    setWindowTitle(ToQString(m_presenter.CaptionText()));
}

void TCpuVariantsWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Coming back to the overview shows its focused variant again (adding one ended the preview).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closed) {
        FocusItem(m_tree->currentItem());
    }
}

bool TCpuVariantsWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The filter sees the press before the tree handles it, so a resulting change of item can
        // still set the flag. The press is then passed on as usual.
        m_focusedByPress = false;
    }
    return QWidget::eventFilter(watched, event);
}

void TCpuVariantsWin::closeEvent(QCloseEvent* event) {
    // The preview ends and the flag is set before the base handler and the callback run, because
    // activation may change while the window goes away.
    m_presenter.Close();
    m_closed = true;
    QWidget::closeEvent(event);
    if (onClosed) {
        onClosed();
    }
}

void TCpuVariantsWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TCpuVariantsWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

void TCpuVariantsWin::contextMenuEvent(QContextMenuEvent* event) {
    PrepareMenu();
    m_menu->popup(event->globalPos());
}

} // namespace ds
