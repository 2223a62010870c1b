/*
 * Shows the shared error list as a two-level tree, with groups on top and their entries below, and
 * turns clicks and menu choices into calls to the presenter. Data flows from the list through the
 * presenter to ShowEntries, which compares it with m_shown, a record of what each row displays,
 * and touches only the rows that differ. Input flows back as a group and entry index pair. Jumps,
 * options and neighbouring windows are reached through a surroundings object that lasts for the
 * whole run. MakeProgramErrorWindow ties these together and needs the global status and its error
 * adapter to exist first.
 */
#include "projectui/ui/error_win.h"

#include "projectui/error_adapter.h"
#include "projectui/error_owner_paths.h"
#include "projectui/project_tree.h"
#include "shell/shell_services.h"
#include "shell/window_list.h"

#include "environment/project_options.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/ui/qt_text.h"
#include "items/window_names.h"
#include "project/comp.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ds {

namespace {

// Pixels. The height starts at 129 and stays within 64 to 400, while the width has a lower bound
// only.
constexpr int ErrorWinDesignWidth = 619;
constexpr int ErrorWinDesignHeight = 129;
constexpr int ErrorWinMinWidth = 300;
constexpr int ErrorWinMinHeight = 64;
constexpr int ErrorWinMaxHeight = 400;

// The picture of a status or kind icon index of the bean image list.
QIcon StatusIcon(const QStyle& style, int image) {
    // Status values and group keys share one number space here, so one switch serves both. Any
    // value without its own case gets the critical icon.
    switch (image) {
    case StatusWarning:
        return style.standardIcon(QStyle::SP_MessageBoxWarning);
    case StatusHint:
        return style.standardIcon(QStyle::SP_MessageBoxInformation);
    case StatusNone:
        return style.standardIcon(QStyle::SP_FileIcon);
    case ToolGroupKey:
        return style.standardIcon(QStyle::SP_ComputerIcon);
    case GenerationGroupKey:
        return style.standardIcon(QStyle::SP_FileDialogDetailedView);
    default:
        return style.standardIcon(QStyle::SP_MessageBoxCritical);
    }
}

// A group's two icons side by side: its key (tool, generation or owner) and its status. A group
// without a key shows its status only.
QIcon GroupIcon(const QStyle& style, const TErrorGroup& group) {
    const QIcon status = StatusIcon(style, group.status);
    if (group.key < 0) {
        return status;
    }
    // The tool and generation keys have their own pictures; every other key from 0 up is drawn as
    // a folder.
    const QIcon key = group.key == ToolGroupKey || group.key == GenerationGroupKey
                          ? StatusIcon(style, group.key)
                          : style.standardIcon(QStyle::SP_DirIcon);
    constexpr int Size = 16;
    // Two 16 pixel icons and a gap of 2 make 34 by 16, the icon size the constructor gives the
    // tree. Changing one means changing the other, or the pair is scaled down.
    QPixmap both(2 * Size + 2, Size);
    // A new pixmap holds undefined pixels, so without the fill the gap and the see-through parts
    // of the icons would show garbage.
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, key.pixmap(Size, Size));
    painter.drawPixmap(Size + 2, 0, status.pixmap(Size, Size));
    // Painting must be over before the pixmap is copied into the icon.
    painter.end();
    return QIcon(both);
}

// Closes the tool window listed under the name; nothing while it is not shown.
void CloseListedWindow(std::string_view name) {
    if (IListedWindow* window = WindowList().FindListedWindow(name)) {
        window->Close();
    }
}

// The program's options and windows around the Errors window; one serves the whole run.
class TProgramErrorSurroundings final : public IErrorWinSurroundings {
public:
    // Without services there is no option to read, and the answer is yes.
    [[nodiscard]] bool FocusErrorWindowOnError() const override {
        return services == nullptr || services->Options().FocusErrorWindowOnError;
    }
    [[nodiscard]] bool AppTerminating() const override { return IsAppTerminating(); }
    // A modal dialog, or the Errors window being active already, counts as blocking. The window
    // pointer is a QPointer, so it reads as null once the window is destroyed, and then only the
    // modal check remains.
    [[nodiscard]] bool ActiveFormBlocksRaise() const override {
        return QApplication::activeModalWidget() != nullptr ||
               (window != nullptr && QApplication::activeWindow() == window);
    }
    // The windows belong to levels above this one; the window list reaches them by name.
    void HideResourceMeter() override { CloseListedWindow(ResourceMeterWindowName); }
    void CloseBreakpoints() override { CloseListedWindow(BreakpointsWindowName); }
    [[nodiscard]] TErrorJumpDirs JumpDirs() const override {
        TErrorJumpDirs dirs;
        const TProjectStd* project = services != nullptr ? services->CurrentProject() : nullptr;
        // With no project open the three project folders stay empty and only the current folder is
        // filled in.
        if (project == nullptr) {
            dirs.currentFolder = UserDataRoot();
            return dirs;
        }
        const TKS_Sts& status = project->Status();
        dirs.lastGenEventsDir = status.GenerationInfo.LastGenEventsDir;
        dirs.lastGenCompiledDir = status.GenerationInfo.LastGenCompiledDir;
        dirs.projectDir = project->GetProjectDir();
        // A project without a directory of its own falls back to the user data root, as if no
        // project were open.
        dirs.currentFolder = dirs.projectDir.empty() ? UserDataRoot() : dirs.projectDir;
        return dirs;
    }
    void SelectNode(std::string_view ownerPath) override {
        // The path is resolved twice, once to its tree and once to its node. Unless both are found
        // the selection stays as it is.
        TProjectTree* tree = TErrorOwnerPaths::TreeOf(ownerPath);
        const TPrjNode* node = TErrorOwnerPaths::NodeOf(ownerPath);
        if (tree != nullptr && node != nullptr) {
            (void)tree->SelectNode(*node);
        }
    }
    void ShowBeanInInspector(std::string_view ownerPath) override {
        // The cast gives null both for a path that leads to no node and for a node that is not a
        // bean, so one test covers the two cases.
        auto* bean = dynamic_cast<TComp*>(TErrorOwnerPaths::NodeOf(ownerPath));
        if (bean == nullptr) {
            return;
        }
        IInspectorWindow& inspector = InspectorWindow();
        // The mode and the bean are set first, because the error page is to be picked among the
        // pages of this bean and not of whatever was inspected before.
        inspector.SetInspectMode(TInspectMode::Bean);
        inspector.InspectComponent(*bean);
        inspector.SelectFirstErrorPage();
    }
    TShellServices* services = nullptr;
    QPointer<QWidget> window;
};

} // namespace

// The presenter is the last member, so the tree it draws into exists before it is built with this
// window as its view. ShowEntries comes last in the body because it reads the list through the
// presenter.
TErrorWin::TErrorWin(TErrorList& list, IErrorWinSurroundings& around, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_tree(new QTreeWidget(this)),
      m_listed(*this, std::string(ErrorWindowName)), m_presenter(list, *this, around) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click belongs to the presenter; without this the tree would also fold or unfold the
    // group.
    m_tree->setExpandsOnDoubleClick(false);
    // Room for a group's two icons.
    m_tree->setIconSize(QSize(34, 16));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    resize(ErrorWinDesignWidth, ErrorWinDesignHeight);
    setMinimumSize(ErrorWinMinWidth, ErrorWinMinHeight);
    setMaximumHeight(ErrorWinMaxHeight);
    BuildMenu();
    // A double click passes both indexes on, whereas a single click below passes only the group.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const auto [group, entry] = Position(item);
        m_presenter.DoubleClick(group, entry);
    });
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { m_presenter.Click(Position(item).first); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_tree->viewport()->mapToGlobal(at)); });
    ShowEntries();
}

// Members go in reverse order, the presenter first. The tree and its rows are freed later, by the
// QWidget base, so the item pointers in m_shown own nothing.
TErrorWin::~TErrorWin() = default;

void TErrorWin::BuildMenu() {
    m_menu = new QMenu(this);
    QAction* tool =
        m_menu->addAction(QStringLiteral("Delete All &Tool Errors, Warnings and Hints"));
    connect(tool, &QAction::triggered, this, [this] { m_presenter.DeleteToolMessages(); });
    QAction* gen =
        m_menu->addAction(QStringLiteral("Delete All Code Generation Errors, Warnings and Hints"));
    connect(gen, &QAction::triggered, this, [this] { m_presenter.DeleteGenerationMessages(); });
    QAction* copy = m_menu->addAction(QStringLiteral("Copy to Clipboard"));
    copy->setShortcut(QKeySequence::Copy);
    // The focus normally sits in the tree, a child of this window, so the shortcut has to cover
    // children as well.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(ToQString(m_presenter.CopyText())); });
    m_menu->addSeparator();
    QAction* help = m_menu->addAction(QStringLiteral("Help on Error Window"));
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QAction::triggered, this, [this] { m_presenter.ShowHelp(); });
    // The shortcuts work while the window has the focus, not only in the open menu.
    addActions(m_menu->actions());
}

// The indexes match the list's own because ShowEntries keeps the rows in list order. The second
// entry of the first group gives (0, 1), the first group itself (0, -1), and no item (-1, -1). The
// casts are there because Qt's index functions take non-const pointers.
std::pair<int, int> TErrorWin::Position(const QTreeWidgetItem* item) const {
    if (item == nullptr) {
        return {-1, -1};
    }
    if (const QTreeWidgetItem* parent = item->parent()) {
        return {m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(parent)),
                parent->indexOfChild(const_cast<QTreeWidgetItem*>(item))};
    }
    return {m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)), -1};
}

void TErrorWin::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

// Only the groups whose revision moved are redrawn, and within a group only the entry rows
// between the unchanged head and tail: thousands of entries arriving one by one then cost one
// row each instead of a rebuild of the whole tree per entry.
void TErrorWin::ShowEntries() {
    // Three steps in a fixed order: drop the rows of vanished groups, put each remaining row at
    // its list index, then refill those whose revision changed.
    const auto& groups = m_presenter.List().Groups();
    // Rows of groups that are gone.
    std::unordered_map<const TErrorGroup*, bool> live;
    live.reserve(groups.size());
    for (const auto& group : groups) {
        live.emplace(group.get(), true);
    }
    for (auto at = m_shown.begin(); at != m_shown.end();) {
        if (live.count(at->first) == 0) {
            // Deleting the item takes it out of the tree together with its entry rows.
            delete at->second.item;
            at = m_shown.erase(at);
        } else {
            ++at;
        }
    }
    // New rows and moved rows in the list's order.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const TErrorGroup& group = *groups[i];
        // A group seen for the first time gets a blank record here, with no item and revision 0.
        TShownGroup& shown = m_shown[&group];
        const int row = static_cast<int>(i);
        if (shown.item == nullptr) {
            shown.item = new QTreeWidgetItem();
            ++m_rowsMade;
            m_tree->insertTopLevelItem(row, shown.item);
        } else if (m_tree->topLevelItem(row) != shown.item) {
            // Taking an item out of the tree loses its expanded state, which the view keeps, so it
            // is saved and put back after the move.
            const bool expanded = shown.item->isExpanded();
            (void)m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(shown.item));
            m_tree->insertTopLevelItem(row, shown.item);
            shown.item->setExpanded(expanded);
        }
        // The test for 0 makes sure a new row is filled even if its group's revision is still 0
        // and so equals the blank record's.
        if (shown.revision != group.revision || shown.revision == 0) {
            ShowGroup(group, shown);
        }
    }
}

// Brings one group's row up to date by finding the entries unchanged at both ends and replacing
// just the stretch between them. With rows A B C and entries A X B C the head is 1 and the tail 2,
// so nothing is removed and X alone is inserted at index 1.
void TErrorWin::ShowGroup(const TErrorGroup& group, TShownGroup& shown) {
    const QStyle& st = *style();
    QTreeWidgetItem* top = shown.item;
    top->setText(0, ToQString(group.text));
    // A line wider than the window is cut; its hint holds it whole.
    top->setToolTip(0, top->text(0));
    top->setIcon(0, GroupIcon(st, group));
    // Mirrors the child rows index for index, so each change to the children below needs the same
    // change here.
    auto& rows = shown.entries;
    const std::size_t count = group.entries.size();
    const auto same = [&](std::size_t row, std::size_t entry) {
        return rows[row].first == group.entries[entry].text &&
               rows[row].second == group.entries[entry].image;
    };
    std::size_t head = 0;
    while (head < rows.size() && head < count && same(head, head)) {
        ++head;
    }
    std::size_t tail = 0;
    // Subtracting the head keeps the two ends from overlapping when entries repeat. Rows A A
    // against entries A A A give head 2 and tail 0, and one row is added at index 2.
    while (tail < rows.size() - head && tail < count - head &&
           same(rows.size() - 1 - tail, count - 1 - tail)) {
        ++tail;
    }
    // Rows [head, rows.size() - tail) give way to entries [head, count - tail).
    for (std::size_t r = rows.size() - tail; r-- > head;) {
        delete top->takeChild(static_cast<int>(r));
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(head),
               rows.end() - static_cast<std::ptrdiff_t>(tail));
    // The new items are gathered and inserted in one call, so the tree handles a single insertion
    // however many entries came.
    QList<QTreeWidgetItem*> made;
    for (std::size_t e = head; e < count - tail; ++e) {
        const TErrorEntry& entry = group.entries[e];
        auto* child = new QTreeWidgetItem(QStringList{ToQString(entry.text)});
        child->setToolTip(0, child->text(0));
        child->setIcon(0, StatusIcon(st, entry.image));
        made.push_back(child);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(e), {entry.text, entry.image});
    }
    m_rowsMade += made.size();
    top->insertChildren(static_cast<int>(head), made);
    // The view holds the expanded state, so this works only because ShowEntries has already put
    // the item into the tree.
    top->setExpanded(group.expanded);
    shown.revision = group.revision;
}

void TErrorWin::PostCountersUpdate() {
    // Runs once control is back in the event loop, after the current change to the list has
    // finished. With this window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { m_presenter.HandleCountersUpdate(); });
}

// An empty tree has no first item, and then only the scroll happens.
void TErrorWin::FocusFirstGroup() {
    QTreeWidgetItem* first = m_tree->topLevelItem(0);
    if (first != nullptr && m_tree->currentItem() != first) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(first);
    }
    m_tree->scrollToTop();
}

void TErrorWin::ExpandAllGroups() {
    m_tree->expandAll();
}

void TErrorWin::ShowWindow() {
    show();
}

// Unlike ShowWindow this also asks for the keyboard focus.
void TErrorWin::BringToFront() {
    show();
    raise();
    activateWindow();
}

void TErrorWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TErrorWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

void TErrorWin::changeEvent(QEvent* event) {
    // Only the busy state disables the window: a generation or a make may add many entries
    // meanwhile, and the list is drawn once, when the work is over.
    if (event->type() == QEvent::EnabledChange) {
        // The new state is already in force when the event arrives, so the tree hides on disabling
        // and returns on enabling.
        m_tree->setVisible(isEnabled());
    }
    QWidget::changeEvent(event);
}

std::unique_ptr<QWidget> MakeProgramErrorWindow(TShellServices& services) {
    TKS_Sts* global = GlobalStatus();
    if (global == nullptr || !global->ErrorAdapter) {
        return nullptr;
    }
    // Static because the window keeps a reference to it; a later call points the same object at
    // the new services and window.
    static TProgramErrorSurroundings around;
    around.services = &services;
    TErrorList& list = global->ErrorAdapter->List();
    // Entries find their owner's node in the project panel's tree.
    static TErrorOwnerPaths owners;
    // Set before the window is built, and static because the list is handed its address.
    list.SetOwnerTree(&owners);
    auto window = std::make_unique<TErrorWin>(list, around);
    TErrorWin* shown = window.get();
    around.window = shown;
    // Holds a plain pointer to the window, so the hook must be cleared before the window goes. It
    // raises the window without activating it.
    services.onShowErrorWindow = [shown] {
        shown->show();
        shown->raise();
    };
    services.onErrorWindowIgnoresEntries = [&list](bool ignore) { list.SetClosing(ignore); };
    return window;
}

} // namespace ds
