/*
 * Shows the bean catalogue as a Qt tree with tabs, an optional quick-help pane and a status row,
 * either as a lasting tool window or as a modal dialog. The presenter owns the nodes and decides
 * what happens; the tree model hands them to the view as raw pointers, and the window turns clicks
 * and keys into presenter calls. The widgets may be made long after the presenter, so the setters
 * keep the values they are given and BuildContents replays them. While the window itself changes
 * the tree or the tabs, m_syncing stops the resulting signals from going back to the presenter as
 * user actions.
 */
#include "projectui/ui/bean_selector_win.h"

#include "projectui/ui/tree_palette.h"

#include "foundation/ui/color_dlg.h"
#include "foundation/ui/placed_widget.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/tab_row.h"
#include "items/i_shell.h"
#include "items/window_names.h"
#include "project/value_guard.h"
#include "shell/ui/image_list.h"
#include "shell/ui/ks_main_panel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace ds {

namespace {

constexpr int SelectorDesignWidth = 350;
constexpr int SelectorDesignHeight = 508;
// The window's limits. The screen's height lowers MaxHeight further, and MaxWidth also caps the
// growth when the quick-help pane opens. MinPaneWidth holds for the tree as well as for the pane.
constexpr int MinWidth = 350;
constexpr int SelectorMinHeight = 100;
constexpr int MaxWidth = 1600;
constexpr int MaxHeight = 3072;
constexpr int MinPaneWidth = 128;
constexpr int FilterLabelWidth = 35;
constexpr int FilterPanelWidth = 50;
constexpr int StatusTextWidth = 320;
// The order is that of TSelectorMode, because a tab's index is cast to the mode and back. Captions
// are dropped from the end when the presenter offers fewer tabs, so an optional tab has to stand
// last.
constexpr std::array<const char*, 4> TabCaptions = {"&Categories", "On-Chip &Prphrls", "&Alphabet",
                                                    "&Keywords"};

} // namespace

// Tries the device image list first and falls back to a standard icon of the style. A node with a
// negative image that is neither a folder nor a KsslMethod gets an empty icon, also when its kind
// is Cpu.
QIcon SelectorNodeIcon(const TSelectorNode& node) {
    // Folders, peripherals in use or taken, methods and beans are the device image list's
    // pictures; the style's stand in where the list has none.
    QIcon icon;
    if (node.image >= 0) {
        // The shell need not be the main panel; the cast then gives null and the style's icons are
        // used.
        if (const auto* panel = dynamic_cast<const TKS_MainPanel*>(&Shell())) {
            icon = panel->BeanImageList().Icon(node.image);
        }
    }
    if (icon.isNull()) {
        const QStyle* style = QApplication::style();
        QStyle::StandardPixmap standIn = QStyle::SP_FileIcon;
        if (node.image == SelectorFolderImage) {
            standIn = QStyle::SP_DirIcon;
        } else if (node.image == SelectorPrphUsedImage) {
            standIn = QStyle::SP_DirLinkIcon;
        } else if (node.image == SelectorPrphFullImage) {
            standIn = QStyle::SP_DirClosedIcon;
        } else if (node.kind == TSelectorNodeKind::KsslMethod) {
            standIn = QStyle::SP_ArrowRight;
        } else if (node.kind == TSelectorNodeKind::Cpu) {
            standIn = QStyle::SP_ComputerIcon;
        }
        if (node.image >= 0 || node.IsFolder() || node.kind == TSelectorNodeKind::KsslMethod) {
            icon = style->standardIcon(standIn);
        }
    }
    // The disabled look is baked into a new icon, since the row itself stays enabled and the view
    // would otherwise draw the normal picture.
    if (!node.imageEnabled && !icon.isNull()) {
        // A bean whose allocation cannot be met is drawn greyed.
        const QPixmap greyed = icon.pixmap(16, QIcon::Disabled);
        return QIcon(greyed);
    }
    return icon;
}

// --- the tree model ------------------------------------------------------------------------

QModelIndex TSelectorTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // An invalid parent stands for the presenter's root, which has no row of its own.
    const TSelectorNode* owner = parent.isValid() ? NodeOf(parent) : &m_presenter.Root();
    if (owner == nullptr || column != 0 || row < 0 ||
        row >= static_cast<int>(owner->children.size())) {
        return {};
    }
    // The index carries the node's address, so it is good only while that node lives. After the
    // presenter rebuilds its nodes the model has to be reset before old indexes are used again.
    return createIndex(row, 0, owner->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TSelectorTreeModel::parent(const QModelIndex& child) const {
    const TSelectorNode* node = NodeOf(child);
    // Children of the root are the top rows and so have no parent index; giving out one for the
    // root would add a level the view does not have.
    if (node == nullptr || node->parent == nullptr || node->parent == &m_presenter.Root()) {
        return {};
    }
    return IndexOf(node->parent);
}

int TSelectorTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    const TSelectorNode* owner = parent.isValid() ? NodeOf(parent) : &m_presenter.Root();
    return owner != nullptr ? static_cast<int>(owner->children.size()) : 0;
}

int TSelectorTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TSelectorTreeModel::data(const QModelIndex& index, int role) const {
    const TSelectorNode* node = NodeOf(index);
    if (node == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(node->text);
    case Qt::DecorationRole:
        return SelectorNodeIcon(*node);
    case Qt::ToolTipRole: {
        const std::string hint = m_presenter.HintFor(node);
        // Hints separate their lines with a carriage return, which a tooltip does not break at. An
        // empty hint gives an invalid variant, so no tooltip box opens.
        return hint.empty() ? QVariant() : QVariant(ToQString(hint).replace('\r', '\n'));
    }
    case Qt::ForegroundRole:
        if (node->isTemplate) {
            return QBrush(ColorOfValue(SelectorTemplateColour(), QApplication::palette()));
        }
        return {};
    default:
        return {};
    }
}

// The reverse of NodeOf. Null, the root and a node that reports no place in its parent give an
// invalid index, which callers may pass on to the view to mean "nothing".
QModelIndex TSelectorTreeModel::IndexOf(const TSelectorNode* node) const {
    if (node == nullptr || node == &m_presenter.Root() || node->IndexInParent() < 0) {
        return {};
    }
    return createIndex(node->IndexInParent(), 0, const_cast<TSelectorNode*>(node));
}

// The pointer is taken from the index unchecked: the index must come from this model and from the
// present tree. Null means an invalid index, such as a click on empty space.
TSelectorNode* TSelectorTreeModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TSelectorNode*>(index.internalPointer()) : nullptr;
}

// --- the window ----------------------------------------------------------------------------

TBeanSelectorWin::TBeanSelectorWin(IBeanSelectorHost& host, bool modal, QWidget* parent)
    : QDialog(parent), m_listed(*this, std::string(BeanSelectorWindowName)) {
    setObjectName(QStringLiteral("BeanSelector"));
    setWindowTitle(QStringLiteral("Bean Selector"));
    setMinimumSize(MinWidth, SelectorMinHeight);
    const QScreen* screen = QApplication::primaryScreen();
    const int screenHeight = screen != nullptr ? screen->size().height() : MaxHeight;
    // On a screen 1080 high the limit is 1080; on one 4000 high, or without a screen, it is 3072.
    setMaximumSize(MaxWidth, std::min(screenHeight, MaxHeight));
    resize(SelectorDesignWidth, SelectorDesignHeight);
    // The presenter gets this window as its view and may call it while the widgets are still
    // absent, which is why the view methods test their widgets for null.
    m_presenter = std::make_unique<TBeanSelectorPresenter>(static_cast<IBeanSelectorView&>(*this),
                                                           host, modal);
    m_tabCount = m_presenter->TabCount();
    // The tool window lives for the run but few runs show it: its contents are made when first
    // shown or asked for. The modal one shows at once.
    if (modal) {
        BuildContents();
    }
}

// Members are destroyed before Qt deletes the child widgets, so the presenter goes before the tree
// and the model. Taking the model off the tree first keeps the view from asking for nodes that are
// gone.
TBeanSelectorWin::~TBeanSelectorWin() {
    if (m_tree != nullptr) {
        m_tree->setModel(nullptr);
    }
}

// Both show() and exec() come through here, so the contents exist before the window is laid out
// and shown.
void TBeanSelectorWin::setVisible(bool visible) {
    if (visible) {
        BuildContents();
    }
    QDialog::setVisible(visible);
}

void TBeanSelectorWin::BuildContents() {
    // The tree's pointer doubles as the "already built" mark, so this may be called on every
    // showing.
    if (m_tree != nullptr) {
        return;
    }
    BuildLayout(m_presenter->IsModal());
    m_model = new TSelectorTreeModel(*m_presenter, this);
    m_tree->setModel(m_model);
    // The selection model is made by setModel, so this connection has to follow it; a later
    // setModel would bring a new selection model without the connection.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_syncing) {
                    m_presenter->Focus(TSelectorTreeModel::NodeOf(current));
                }
            });
    // The open state is kept in the node as well as in the view, because the view forgets it at
    // each model reset and RestoreExpansion has to bring it back.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (TSelectorNode* node = TSelectorTreeModel::NodeOf(index);
            node != nullptr && !m_syncing) {
            m_presenter->SetExpanded(*node, true);
        }
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (TSelectorNode* node = TSelectorTreeModel::NodeOf(index);
            node != nullptr && !m_syncing) {
            m_presenter->SetExpanded(*node, false);
        }
    });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        m_presenter->DefaultAction(TSelectorTreeModel::NodeOf(index));
    });
    // With a tab count of 3 the loop runs once and drops "&Keywords". This comes before
    // currentChanged is connected, so the presenter does not take the removal for a change of
    // mode.
    for (int tab = m_tabCount; tab < 4; ++tab) {
        m_tabs->removeTab(m_tabs->count() - 1);
    }
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (m_syncing) {
            return;
        }
        if (!m_presenter->SetMode(static_cast<TSelectorMode>(tab))) {
            // A keyboard search just typed holds the tab.
            m_syncing = true;
            // Setting the index raises currentChanged again; without the flag around it the
            // handler would ask the presenter for the mode a second time.
            m_tabs->setCurrentIndex(static_cast<int>(m_presenter->Mode()));
            m_syncing = false;
        }
    });
    // What the presenter told the window before its contents were made.
    SetAddEnabled(m_addEnabled);
    SetStatusText(m_statusText);
    // Empty when the presenter has not spoken of the filter yet; the labels then stay as
    // BuildLayout made them.
    if (m_filterPanels) {
        SetFilterPanels(m_filterPanels->first, m_filterPanels->second);
    }
    // Comes last, as it needs the model, the connected signals and the quick-help button that
    // ShowFocus looks at.
    ShowTree();
}

void TBeanSelectorWin::BuildLayout(bool modal) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* tabRow = new QHBoxLayout();
    m_tabs = new QTabBar(this);
    for (const char* caption : TabCaptions) {
        m_tabs->addTab(QString::fromLatin1(caption));
    }
    m_tabs->setToolTip({});
    KeepTabCaptionsInView(*m_tabs);
    m_tabs->installEventFilter(this);
    // Without tracking, mouse moves arrive only while a button is held, and eventFilter could not
    // set the hint of the tab under the mouse.
    m_tabs->setMouseTracking(true);
    tabRow->addWidget(m_tabs, 1);
    m_quickHelpBtn = new QPushButton(QStringLiteral("Quick help >"), this);
    m_quickHelpBtn->setCheckable(true);
    m_quickHelpBtn->setMinimumSize(73, 20);
    tabRow->addWidget(m_quickHelpBtn);
    layout->addLayout(tabRow);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeView(m_splitter);
    m_tree->setHeaderHidden(true);
    // A double click belongs to the presenter's DefaultAction; the view's own toggling would act
    // on the folder as well.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setToolTip(QStringLiteral("Double-click to any bean to add into the current project"));
    m_tree->installEventFilter(this);
    // Keys arrive at the tree but mouse events at its viewport, so the filter has to sit on both.
    m_tree->viewport()->installEventFilter(this);
    SetTreeGrey(m_treeGrey);
    m_quickHelp = new QTextBrowser(m_splitter);
    m_quickHelp->setMinimumWidth(MinPaneWidth);
    m_quickHelp->hide();
    m_splitter->setHandleWidth(8);
    layout->addWidget(m_splitter, 1);
    connect(m_quickHelpBtn, &QPushButton::toggled, this, &TBeanSelectorWin::ToggleQuickHelp);
    connect(m_tree, &QTreeView::customContextMenuRequested, this,
            &TBeanSelectorWin::ShowContextMenu);

    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(4, 2, 4, 2);
    m_addBtn = new QPushButton(QStringLiteral("&Add"), buttons);
    m_addCloseBtn = new QPushButton(QStringLiteral("Add && Close"), buttons);
    auto* closeBtn = new QPushButton(QStringLiteral("&Close"), buttons);
    m_addCloseBtn->setDefault(true);
    buttonRow->addStretch();
    buttonRow->addWidget(m_addBtn);
    buttonRow->addWidget(m_addCloseBtn);
    buttonRow->addWidget(closeBtn);
    buttons->setFixedHeight(32);
    // The tool window makes the buttons too and only hides their row, so SetAddEnabled can set
    // both add buttons in either kind of window.
    buttons->setVisible(modal);
    layout->addWidget(buttons);
    connect(m_addBtn, &QPushButton::clicked, this, [this] {
        m_presenter->AddFocused();
        m_tree->setFocus();
    });
    connect(m_addCloseBtn, &QPushButton::clicked, this, [this] {
        m_presenter->AddFocused();
        done(QDialog::Accepted);
    });
    connect(closeBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Where the tree has no say (the quick-help pane, the buttons), the window's own menu holds
    // F1 (the help on the selector) and Ctrl+R ("Update").
    for (QWidget* widget :
         {static_cast<QWidget*>(m_quickHelp), static_cast<QWidget*>(m_quickHelpBtn),
          static_cast<QWidget*>(m_addBtn), static_cast<QWidget*>(m_addCloseBtn),
          static_cast<QWidget*>(closeBtn)}) {
        widget->installEventFilter(this);
        // eventFilter looks the widget up in this list; a widget needs both the filter and the
        // entry for F1 and Ctrl+R to work on it.
        m_windowKeys.push_back(widget);
    }

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_filterLabel = new QLabel(QStringLiteral("Filter:"), status);
    m_filterLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_filterLabel->setFixedWidth(FilterLabelWidth);
    m_filterPanel = new QLabel(QStringLiteral("all/CPU"), status);
    m_filterPanel->setAlignment(Qt::AlignCenter);
    m_filterPanel->setFixedWidth(FilterPanelWidth);
    m_filterPanel->installEventFilter(this);
    m_filterPanel->setMouseTracking(true);
    m_statusLabel = new QLabel(status);
    m_statusLabel->setMinimumWidth(StatusTextWidth);
    status->addWidget(m_filterLabel);
    status->addWidget(m_filterPanel);
    status->addWidget(m_statusLabel, 1);
    layout->addWidget(status);
}

// Also serves a window that is already open behind others: show() does nothing then, raise()
// brings it forward and activateWindow() asks for the keyboard.
void TBeanSelectorWin::ShowWindow() {
    show();
    raise();
    activateWindow();
}

void TBeanSelectorWin::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // This event comes on losing activation too, hence the isActiveWindow test. The type has to be
    // tested first: setting the title in the constructor already sends a change event, when
    // m_presenter is still null.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_presenter->IsModal() &&
        onActivated) {
        onActivated();
    }
}

void TBeanSelectorWin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_presenter->IsModal()) {
        // Only the tool window reports its showing and hiding here; hideEvent keeps the same
        // condition so that the two calls stay paired.
        m_listed.Shown();
    }
    // Despite the name, true goes with the shown window and false with the hidden one.
    m_presenter->UpdateLock(true);
}

void TBeanSelectorWin::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!m_presenter->IsModal()) {
        m_listed.Hidden();
    }
    // A hidden selector does not rebuild; it does when shown again.
    m_presenter->UpdateLock(false);
}

// Returning true swallows the event, false lets the widget have it. The order counts for the
// tree's keys: shortcuts are tried first, then Shift+Enter, and what is left is offered to the
// keyboard search.
bool TBeanSelectorWin::eventFilter(QObject* watched, QEvent* event) {
    // A left click with Ctrl is a right click: the menu of the node hit opens on release.
    if (m_tree != nullptr && watched == m_tree->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool ctrlLeft =
            mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) != 0;
        // Presses and double clicks with Ctrl are swallowed, so the tree neither moves its focus
        // nor runs the default action. Each press sets the flag anew, so a flag left over from a
        // release without Ctrl does not last past the next press.
        if (event->type() != QEvent::MouseButtonRelease) {
            m_ctrlClick = ctrlLeft;
            return ctrlLeft;
        }
        if (ctrlLeft && m_ctrlClick) {
            m_ctrlClick = false;
            ShowContextMenu(mouse->position().toPoint());
            return true;
        }
    }
    // A press with the right button is swallowed too but does not switch the filter.
    if (watched == m_filterPanel && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton) {
            m_presenter->ToggleCpuFilter();
        }
        return true;
    }
    // The hint is fetched each time the mouse enters, so it follows the filter's present state.
    // The event is not swallowed, and the label still handles it.
    if (watched == m_filterPanel && event->type() == QEvent::Enter) {
        m_filterPanel->setToolTip(ToQString(m_presenter->FilterHint()).replace('\r', '\n'));
    }
    if (watched == m_tabs && event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Beside the tabs tabAt gives -1, and TabHint is asked with that value.
        const int tab = m_tabs->tabAt(mouse->position().toPoint());
        m_tabs->setToolTip(ToQString(TBeanSelectorPresenter::TabHint(tab)).replace('\r', '\n'));
    }
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        std::find(m_windowKeys.begin(), m_windowKeys.end(), watched) != m_windowKeys.end()) {
        const QKeyCombination key = static_cast<QKeyEvent*>(event)->keyCombination();
        const bool help = key == QKeyCombination(Qt::Key_F1);
        if (help || key == QKeyCombination(Qt::ControlModifier, Qt::Key_R)) {
            // One key stroke arrives twice: accepting the ShortcutOverride makes Qt deliver it as
            // a KeyPress instead of running a shortcut elsewhere. Acting only on the KeyPress
            // keeps Ctrl+R from updating twice.
            if (event->type() == QEvent::KeyPress) {
                if (help) {
                    m_presenter->HelpOnSelector();
                } else {
                    m_presenter->Update();
                }
            }
            event->accept();
            return true;
        }
    }
    // The window's shortcuts come before the main window's, which Qt would otherwise run first.
    if (watched == m_tree && event->type() == QEvent::ShortcutOverride &&
        TreeShortcut(*static_cast<QKeyEvent*>(event), false)) {
        event->accept();
        return true;
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (TreeShortcut(*key, true)) {
            return true;
        }
        // Ctrl and Alt combinations that TreeShortcut did not take are left to the tree; only
        // plain and shifted keys go on to the search.
        if ((key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) != 0) {
            return false;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & Qt::ShiftModifier) != 0) {
            // The hidden items of the folder and bean menus.
            const TSelectorMenu menu = m_presenter->MenuFor(m_presenter->Focused());
            if (menu == TSelectorMenu::Folder) {
                m_presenter->AddAllBeans();
            } else if (menu == TSelectorMenu::Bean) {
                m_presenter->ShowSupportedCpus();
            }
            // Shift+Enter is swallowed on other nodes as well, so it does not reach the search or
            // the dialog's default button.
            return true;
        }
        // The key as the character KeyChar expects; 0 means that it has none and stays with the
        // tree.
        char c = 0;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            c = '\r';
            break;
        case Qt::Key_Backspace:
            c = '\b';
            break;
        case Qt::Key_Escape:
            c = '\x1b';
            break;
        case Qt::Key_Minus:
            c = '_';
            break;
        default: {
            const QString text = key->text();
            // Only one ASCII character fits. An arrow key has no text and "é" has the code 233, so
            // for both c stays 0 and the tree handles them.
            if (text.size() == 1 && text.at(0).unicode() < 128) {
                c = static_cast<char>(text.at(0).unicode());
            }
        }
        }
        // A character the presenter does not take goes on to the tree, and an Escape can from
        // there reach the dialog, which closes on it.
        return c != 0 && m_presenter->KeyChar(c);
    }
    return QDialog::eventFilter(watched, event);
}

// Called twice per key stroke: with run false it only tells whether the key is taken, with run
// true it acts. Both calls have to answer alike, or a key would be withheld from the main window
// and then do nothing here.
bool TBeanSelectorWin::TreeShortcut(const QKeyEvent& key, bool run) {
    // The shortcuts of the focused node's menu and of the window's menu, with the menus'
    // enable rules.
    const TSelectorMenu focusedMenu = m_presenter->MenuFor(m_presenter->Focused());
    // A CpuFolder node counts as a bean here because its context menu holds the bean commands too.
    const bool beanMenu =
        focusedMenu == TSelectorMenu::Bean || focusedMenu == TSelectorMenu::CpuFolder;
    // The target CPU's row takes the keys of the project tree's CPU menu; typed text stays the
    // tree's search.
    const bool typed =
        !key.text().isEmpty() && (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == 0;
    // Comes before the window's own keys, so the project tree's menu can take F1 or Delete for
    // this row. Shift+A has text and counts as typed; Ctrl+E has a modifier and F2 has no text, so
    // both are offered. The portable text keeps key names the same in every language.
    if (focusedMenu == TSelectorMenu::ProjectTree && !typed &&
        m_presenter->RunProjectTreeShortcut(
            FromQString(QKeySequence(key.keyCombination()).toString(QKeySequence::PortableText)),
            run)) {
        return true;
    }
    if (key.key() == Qt::Key_F1) {
        if (!run) {
            return true;
        }
        if (beanMenu) {
            m_presenter->HelpOnBean();
        } else {
            m_presenter->HelpOnSelector();
        }
        return true;
    }
    if (key.key() == Qt::Key_R && key.modifiers() == Qt::ControlModifier) {
        if (run) {
            m_presenter->Update();
        }
        return true;
    }
    // Plain Delete is taken on every node but deletes only when a template has the focus;
    // elsewhere it does nothing and does not reach the main window's shortcuts.
    if (key.key() == Qt::Key_Delete && key.modifiers() == Qt::NoModifier) {
        if (run && beanMenu && m_presenter->IsTemplateNode(m_presenter->Focused())) {
            m_presenter->DeleteFocusedTemplate();
        }
        return true;
    }
    return false;
}

// Applies the nodes' open state to the view, top down from the given parent. It also goes into
// closed folders, so that their inner folders are right when they are opened later. The caller has
// to hold m_syncing, since each setExpanded may raise a signal that would write the state back.
void TBeanSelectorWin::RestoreExpansion(const QModelIndex& parent) {
    const int rows = m_model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        const TSelectorNode* node = TSelectorTreeModel::NodeOf(index);
        if (node == nullptr || node->children.empty()) {
            continue;
        }
        m_tree->setExpanded(index, node->expanded);
        RestoreExpansion(index);
    }
}

// Before the contents are made this does nothing; BuildContents calls it at its end. The order is
// reset, expansion, focus, because the reset clears the other two in the view.
void TBeanSelectorWin::ShowTree() {
    if (m_model == nullptr) {
        return;
    }
    m_syncing = true;
    m_model->Reset();
    RestoreExpansion({});
    m_syncing = false;
    // The flag is no counter: ShowFocus sets and clears it itself, so it is called after this
    // block and not inside it.
    ShowFocus(m_presenter->Focused());
}

// Moves the view to the presenter's focus without telling the presenter again. A null node clears
// the current row.
void TBeanSelectorWin::ShowFocus(const TSelectorNode* node) {
    if (m_model == nullptr) {
        return;
    }
    m_syncing = true;
    const QModelIndex index = m_model->IndexOf(node);
    // The folders above are opened in the view only; with m_syncing set, the expanded handler does
    // not record this in the nodes.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        m_tree->expand(up);
    }
    m_tree->setCurrentIndex(index);
    if (index.isValid()) {
        m_tree->scrollTo(index);
    }
    m_syncing = false;
    // A closed pane loads no page; ToggleQuickHelp fetches the focused node's page when it opens.
    if (m_quickHelpBtn->isChecked()) {
        ShowQuickHelp(m_presenter->QuickHelpPageFor(node));
    }
}

// Unlike ShowFocus this leaves m_syncing unset, so the change of row reaches the presenter's Focus
// like a user's click. A node that is already current raises no signal.
void TBeanSelectorWin::SelectNode(const TSelectorNode* node) {
    BuildContents();
    m_tree->setCurrentIndex(m_model->IndexOf(node));
}

// The value is kept before the null test, so a call that comes before the widgets exist is not
// lost. The other setters follow the same pattern.
void TBeanSelectorWin::SetAddEnabled(bool enabled) {
    m_addEnabled = enabled;
    if (m_addBtn == nullptr) {
        return;
    }
    m_addBtn->setEnabled(enabled);
    m_addCloseBtn->setEnabled(enabled);
}

void TBeanSelectorWin::SetTreeGrey(bool grey) {
    m_treeGrey = grey;
    if (m_tree == nullptr) {
        return;
    }
    SetTreeTextGrey(*m_tree, grey);
}

void TBeanSelectorWin::SetStatusText(std::string_view text) {
    m_statusText = std::string(text);
    if (m_statusLabel != nullptr) {
        m_statusLabel->setText(ToQString(text));
    }
}

void TBeanSelectorWin::SetFilterPanels(bool shown, bool filterOn) {
    m_filterPanels = std::make_pair(shown, filterOn);
    if (m_filterPanel == nullptr) {
        return;
    }
    // The labels are narrowed to 0 instead of hidden, which gives their room to the status text;
    // showing them again restores the widths of 35 and 50.
    m_filterLabel->setFixedWidth(shown ? FilterLabelWidth : 0);
    m_filterPanel->setFixedWidth(shown ? FilterPanelWidth : 0);
    m_filterPanel->setFrameShadow(filterOn ? QFrame::Sunken : QFrame::Raised);
    m_filterPanel->setFrameShape(QFrame::Panel);
}

// Runs when control is back in the event loop, so the tree is not rebuilt beneath the handler that
// asked for it. With this window as the timer's context, the call is dropped if the window is
// destroyed first.
void TBeanSelectorWin::ScheduleRefresh() {
    QTimer::singleShot(0, this, [this] { m_presenter->RunPendingRefresh(); });
}

// Without a page for the node the pane keeps the one it shows.
void TBeanSelectorWin::ShowQuickHelp(std::string_view file) {
    if (file.empty()) {
        return;
    }
    m_quickHelp->setSource(QUrl::fromLocalFile(ToQString(file)));
}

void TBeanSelectorWin::ToggleQuickHelp(bool open) {
    // The widths are measured and set on a laid-out window, also before it was first shown:
    // the splitter is placed at once, its panes only once shown, so the closed pane's tree is
    // measured as the whole splitter.
    layout()->activate();
    const bool maximised = isMaximized();
    if (open) {
        // Taken before the pane is shown, while the tree still fills the whole splitter.
        const int treeWidth = m_splitter->width();
        m_quickHelpBtn->setText(QStringLiteral("< Quick help"));
        m_quickHelp->show();
        if (!maximised) {
            const QScreen* screen = this->screen();
            const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 0;
            // Grows by the width the pane last took: 350 and 200 give 550, or 500 on a screen that
            // is only 500 wide.
            int width = this->width() + m_quickHelpWidth;
            if (screenWidth > 0) {
                width = std::min(width, screenWidth);
            }
            resize(std::min(width, MaxWidth), height());
            // A right edge past the screen's moves the window left, so the pane shows whole.
            if (screen != nullptr) {
                const QRect area = screen->availableGeometry();
                // With the frame's right edge at 1300 and the screen's at 1279 the window moves 21
                // to the left, but not past the screen's left edge.
                const int beyond = frameGeometry().right() - area.right();
                if (beyond > 0) {
                    move(std::max(area.left(), x() - beyond), y());
                }
            }
        }
        // The tree keeps its width; the pane takes what the window grew by.
        layout()->activate();
        // A maximised window cannot grow, so the tree gives up the room. With a splitter of 1000
        // and a kept width of 300 the tree gets 700, and the pane 1000 - 8 - 700 = 292.
        const int tree =
            std::max(MinPaneWidth, maximised ? treeWidth - m_quickHelpWidth : treeWidth);
        m_splitter->setSizes(
            {tree, std::max(MinPaneWidth, m_splitter->width() - m_splitter->handleWidth() - tree)});
        ShowQuickHelp(m_presenter->QuickHelpPageFor(m_presenter->Focused()));
    } else {
        // Has to be measured before the pane is hidden. A pane of 190 gives 190 + 8 + 2 = 200,
        // which is taken off the window now and added again at the next opening. A window of 500
        // would shrink to 300 and is held at 350.
        m_quickHelpWidth =
            std::max(MinPaneWidth, m_quickHelp->width() + m_splitter->handleWidth() + 2);
        m_quickHelpBtn->setText(QStringLiteral("Quick help >"));
        m_quickHelp->hide();
        if (!maximised) {
            resize(std::max(MinWidth, width() - m_quickHelpWidth), height());
        }
    }
    m_tree->setFocus();
}

// The part of the window's width that belongs to the open pane and its handle; 0 when the pane is
// closed or the contents are not made yet. Saving and loading the desktop use it to deal with the
// tree's part alone.
int TBeanSelectorWin::QuickHelpExtra() const {
    return m_quickHelpBtn != nullptr && m_quickHelpBtn->isChecked()
               ? m_quickHelp->width() + m_splitter->handleWidth()
               : 0;
}

void TBeanSelectorWin::SaveDesktop(TLines& lines) {
    const TPlacedWidget form(*this, false);
    m_presenter->SaveDesktop(lines, &form, QuickHelpExtra(), false);
}

void TBeanSelectorWin::LoadDesktop(TLinesView lines, int& cursor) {
    const int extra = QuickHelpExtra();
    // Measured before the presenter places the window, because the splitter's width may lag behind
    // a resize until the layout runs. Without contents there is no splitter, and the pane's width
    // is 0 as well.
    const int margins = m_splitter != nullptr ? width() - m_splitter->width() : 0;
    TPlacedWidget form(*this, false);
    m_presenter->LoadDesktop(lines, cursor, &form, WorkAreaOf(*this), ScreenSizeOf(*this));
    if (extra > 0) {
        // The rectangle holds the tree's part only; the open pane keeps its width beside it.
        resize(width() + extra, height());
        // With an extra of 208, margins of 4 and a loaded width of 360, the window becomes 568.
        // The pane keeps 208 - 8 = 200, the total is 568 - 4 - 8 = 556 and the tree gets 356.
        const int pane = extra - m_splitter->handleWidth();
        const int total = width() - margins - m_splitter->handleWidth();
        m_splitter->setSizes({std::max(MinPaneWidth, total - pane), pane});
    }
}

void TBeanSelectorWin::ShowContextMenu(const QPoint& at) {
    const QModelIndex index = m_tree->indexAt(at);
    TSelectorNode* node = TSelectorTreeModel::NodeOf(index);
    if (node != nullptr) {
        // The add, delete and help actions work on the focused node, so the node under the mouse
        // has to become the current one before the menu opens.
        m_tree->setCurrentIndex(index);
    }
    const TSelectorMenu kind = m_presenter->MenuFor(node);
    if (kind == TSelectorMenu::ProjectTree) {
        // The target CPU's row is the project's CPU bean: the project tree's own menu for it.
        const QPoint global = m_tree->viewport()->mapToGlobal(at);
        m_presenter->ShowProjectTreeMenu(global.x(), global.y());
        return;
    }
    QMenu menu(this);
    // MenuFor may give one of these kinds only for a real node, as the block below dereferences it
    // without a test.
    const bool folder = kind == TSelectorMenu::Folder || kind == TSelectorMenu::CpuFolder ||
                        kind == TSelectorMenu::PrphFolder;
    if (folder) {
        // A refresh while the menu is open may rebuild the tree: each action looks its folder up
        // when chosen, and does nothing when it is gone.
        const std::string path = m_presenter->PathOf(*node);
        QAction* expand = menu.addAction(node->expanded ? QStringLiteral("&Collapse")
                                                        : QStringLiteral("&Expand"));
        connect(expand, &QAction::triggered, this, [this, path] {
            if (TSelectorNode* folderNode = m_presenter->FindByPath(path)) {
                m_presenter->DefaultAction(folderNode);
            }
        });
        menu.setDefaultAction(expand);
        menu.addSeparator();
        // The presenter changes the nodes' open state without the view, so ShowTree has to carry
        // it over afterwards.
        const auto expandAll = [this, path](bool expanded) {
            if (TSelectorNode* folderNode = m_presenter->FindByPath(path)) {
                m_presenter->ExpandAll(*folderNode, expanded);
                ShowTree();
            }
        };
        connect(menu.addAction(QStringLiteral("E&xpand All")), &QAction::triggered, this,
                [expandAll] { expandAll(true); });
        connect(menu.addAction(QStringLiteral("C&ollapse All")), &QAction::triggered, this,
                [expandAll] { expandAll(false); });
        menu.addSeparator();
    }
    if (kind == TSelectorMenu::PrphFolder) {
        const TPrphMenuState state = m_presenter->PeripheralMenu();
        // The position in this list is both the index into state.enabled and the value cast to
        // TPrphCommand; the three have to keep the same order.
        static constexpr std::array<const char*, 6> captions = {
            "&Show Peripheral Structure",
            "&Rename Peripheral",
            "Show Peripheral &Usage",
            "Show Peripheral &Initialization",
            "Search Related Info in MCU PDF Documentation",
            "View CPU Block Diagram"};
        for (std::size_t i = 0; i < captions.size() && state.shown; ++i) {
            QAction* action = menu.addAction(QString::fromLatin1(captions[i]));
            action->setEnabled(state.enabled[i]);
            const auto command = static_cast<TPrphCommand>(i);
            connect(action, &QAction::triggered, this,
                    [this, command] { m_presenter->RunPeripheralCommand(command); });
        }
        if (state.shown) {
            menu.addSeparator();
        }
    }
    if (kind == TSelectorMenu::Bean || kind == TSelectorMenu::CpuFolder) {
        QAction* add = menu.addAction(QStringLiteral("&Add Bean to the Current Project"));
        add->setEnabled(m_presenter->CanAdd());
        connect(add, &QAction::triggered, this, [this] { m_presenter->AddFocused(); });
        // A CpuFolder has both the folder and the bean entries; its default stays Expand or
        // Collapse, which is what a double click on a folder does.
        if (kind == TSelectorMenu::Bean) {
            menu.setDefaultAction(add);
        }
        menu.addSeparator();
        QAction* remove = menu.addAction(QStringLiteral("&Delete Selected Template"));
        remove->setEnabled(m_presenter->IsTemplateNode(node));
        connect(remove, &QAction::triggered, this,
                [this] { m_presenter->DeleteFocusedTemplate(); });
        menu.addSeparator();
        connect(menu.addAction(QStringLiteral("Help on Bean")), &QAction::triggered, this,
                [this] { m_presenter->HelpOnBean(); });
    }
    if (kind == TSelectorMenu::None) {
        connect(menu.addAction(QStringLiteral("&Update")), &QAction::triggered, this,
                [this] { m_presenter->Update(); });
        menu.addSeparator();
    }
    connect(menu.addAction(QStringLiteral("Help on Bean Selector")), &QAction::triggered, this,
            [this] { m_presenter->HelpOnSelector(); });
    // Waits in an event loop of its own, in which a refresh may replace the nodes, so nothing
    // after it may use node or index.
    menu.exec(m_tree->viewport()->mapToGlobal(at));
}

// The modal dialog has no idle call of its own: while one is open over this tool window, it gets
// its steps from here.
void TBeanSelectorWin::IdleStep() {
    m_presenter->IdleStep();
    if (m_modalInstance != nullptr) {
        m_modalInstance->m_presenter->IdleStep();
    }
}

// Builds a dialog with its own presenter and returns when it is closed. With a tool window given,
// the dialog takes over that window's size and CPU filter; a frozen host opens nothing.
void RunBeanSelectorModal(IBeanSelectorHost& host, TBeanSelectorWin* toolWindow, QWidget* parent) {
    if (host.Frozen()) {
        return;
    }
    TBeanSelectorWin dialog(host, true, parent);
    if (toolWindow != nullptr) {
        dialog.resize(toolWindow->size());
        dialog.Presenter().SetCpuFilter(toolWindow->Presenter().CpuFilter());
        // The modal constructor has already filled the tree, so it is built again with the filter
        // taken over.
        dialog.Presenter().RebuildTree();
    }
    // Comes after the resize, since the centre depends on the final size.
    CentreOnScreen(dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Gives the guard a variable to hold when there is no tool window. The guard is declared after
    // the dialog and so ends before it, which keeps IdleStep from reaching a destroyed dialog
    // through m_modalInstance.
    TBeanSelectorWin* noToolWindow = nullptr;
    const TValueGuard<TBeanSelectorWin*> reached(
        toolWindow != nullptr ? toolWindow->m_modalInstance : noToolWindow, &dialog);
    dialog.exec();
}

} // namespace ds
