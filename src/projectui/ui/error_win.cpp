#include "projectui/ui/error_win.h"

#include "projectui/error_adapter.h"
#include "shell/shell_services.h"

#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/ui/qt_text.h"
#include "project/project_std.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ds {

namespace {

constexpr int DesignWidth = 619;
constexpr int DesignHeight = 129;
constexpr int MinWidth = 300;
constexpr int MinHeight = 64;
constexpr int MaxHeight = 400;

// The picture of a status or kind icon index of the bean image list.
QIcon StatusIcon(const QStyle& style, int image) {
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
    const QIcon key = group.key == ToolGroupKey || group.key == GenerationGroupKey
                          ? StatusIcon(style, group.key)
                          : style.standardIcon(QStyle::SP_DirIcon);
    constexpr int Size = 16;
    QPixmap both(2 * Size + 2, Size);
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, key.pixmap(Size, Size));
    painter.drawPixmap(Size + 2, 0, status.pixmap(Size, Size));
    painter.end();
    return QIcon(both);
}

// The program's options and windows around the Errors window; one serves the whole run.
class TProgramErrorSurroundings final : public IErrorWinSurroundings {
public:
    [[nodiscard]] bool FocusErrorWindowOnError() const override {
        return services == nullptr || services->Options().FocusErrorWindowOnError;
    }
    [[nodiscard]] TErrorJumpDirs JumpDirs() const override {
        TErrorJumpDirs dirs;
        const TProjectStd* project = services != nullptr ? services->CurrentProject() : nullptr;
        if (project == nullptr) {
            dirs.currentFolder = UserDataRoot();
            return dirs;
        }
        const TKS_Sts& status = project->Status();
        dirs.lastGenEventsDir = status.GenerationInfo.LastGenEventsDir;
        dirs.lastGenCompiledDir = status.GenerationInfo.LastGenCompiledDir;
        dirs.projectDir = project->GetProjectDir();
        dirs.currentFolder = dirs.projectDir.empty() ? UserDataRoot() : dirs.projectDir;
        return dirs;
    }
    TShellServices* services = nullptr;
};

} // namespace

TErrorWin::TErrorWin(TErrorList& list, IErrorWinSurroundings& around, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_tree(new QTreeWidget(this)),
      m_listed(*this, std::string(ErrorWindowName)), m_presenter(list, *this, around) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setExpandsOnDoubleClick(false);
    // Room for a group's two icons.
    m_tree->setIconSize(QSize(34, 16));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    resize(DesignWidth, DesignHeight);
    setMinimumSize(MinWidth, MinHeight);
    setMaximumHeight(MaxHeight);
    BuildMenu();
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

void TErrorWin::ShowEntries() {
    m_tree->clear();
    const QStyle& st = *style();
    for (const auto& group : m_presenter.List().Groups()) {
        auto* top = new QTreeWidgetItem(m_tree, QStringList{ToQString(group->text)});
        top->setIcon(0, GroupIcon(st, *group));
        for (const TErrorEntry& entry : group->entries) {
            auto* child = new QTreeWidgetItem(top, QStringList{ToQString(entry.text)});
            child->setIcon(0, StatusIcon(st, entry.image));
        }
        top->setExpanded(group->expanded);
    }
}

void TErrorWin::PostCountersUpdate() {
    QTimer::singleShot(0, this, [this] { m_presenter.HandleCountersUpdate(); });
}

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

std::unique_ptr<QWidget> MakeProgramErrorWindow(TShellServices& services) {
    TKS_Sts* global = GlobalStatus();
    if (global == nullptr || !global->ErrorAdapter) {
        return nullptr;
    }
    static TProgramErrorSurroundings around;
    around.services = &services;
    TErrorList& list = global->ErrorAdapter->List();
    auto window = std::make_unique<TErrorWin>(list, around);
    TErrorWin* shown = window.get();
    services.onShowErrorWindow = [shown] {
        shown->show();
        shown->raise();
    };
    services.onErrorWindowIgnoresEntries = [&list](bool ignore) { list.SetClosing(ignore); };
    return window;
}

} // namespace ds
