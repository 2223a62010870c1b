/*
 * Shows the open projects as tabs, tool bar, tree and status line, and passes the user's choices
 * to TAppPanel and its form. Menus arrive from the form as item lists, FillPanelMenu turns them
 * into actions, and a chosen action goes back to the form's Run with its command and tag. Keys
 * take a second path: the lists are built again and searched by FindShortcutItem, once to claim a
 * key and once to run its item. The panel registers itself as the form's view and, on activation,
 * as the main window's edit target, so it must withdraw from both before it is destroyed.
 */
#include "projectui/ui/project_panel.h"

#include "projectui/ui/project_tree_widget.h"
#include "projectui/ui/tree_palette.h"

#include "projectui/project_tree.h"

#include "foundation/ui/qt_text.h"
#include "shell/ui/file_dropper.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <string_view>

namespace ds {

namespace {

constexpr std::string_view StatusLineHint =
    "This status line shows status of current project:\r\n"
    " - The first field shows if the project is \"modified\" or \"saved\".\r\n"
    " - The second field shows if project code is \"modified\" or \"generated\" or "
    "\"compiled\".\r\n"
    " - The third field shows if debugger status is \"no init\" (=not initialized) or "
    "\"object\" (=object loaded) or \"reset\" or \"loaded\" or \"running\" or \"tracing\" or "
    "\"stoped\".";

} // namespace

void FillPanelMenu(QMenu& menu, const std::vector<TPanelMenuItem>& items,
                   const std::function<void(TPanelCommand, int)>& run) {
    for (const TPanelMenuItem& item : items) {
        if (item.hidden) {
            continue;
        }
        if (item.caption == "-") {
            menu.addSeparator();
            continue;
        }
        // An item with subitems becomes a submenu and nothing more: its own command, shortcut,
        // check mark and default flag are not used.
        if (!item.items.empty()) {
            QMenu* sub = menu.addMenu(ToQString(item.caption));
            sub->setEnabled(item.enabled);
            FillPanelMenu(*sub, item.items, run);
            continue;
        }
        QAction* action = menu.addAction(ToQString(item.caption));
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!item.shortcut.empty()) {
            // Shown in the menu; the keys themselves reach the tree or the main window.
            action->setShortcut(QKeySequence(ToQString(item.shortcut)));
            // With the widget context the action does not answer the key while the focus is
            // elsewhere in the window. A wider context would let the action compete with the key
            // handling of the tree and the panel.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        if (item.isDefault) {
            menu.setDefaultAction(action);
        }
        // Command and tag are copied into the connection, as is run, so the action stays valid
        // after the item list is gone.
        const TPanelCommand command = item.command;
        const int tag = item.tag;
        QObject::connect(action, &QAction::triggered, &menu,
                         [run, command, tag] { run(command, tag); });
    }
}

// The key as the menus name it: "Enter" is the Return key as well as the keypad's Enter.
QKeySequence PressedShortcut(const QKeyEvent& key) {
    // The keypad flag is dropped and Return is mapped to Enter, so Return, which carries no flag,
    // and the keypad's Enter, which does, give the same sequence. Ctrl+Return likewise matches an
    // item whose shortcut is "Ctrl+Enter".
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const int code = key.key() == Qt::Key_Return ? Qt::Key_Enter : key.key();
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(code)));
}

// Searches depth first and stops at the first match, even a disabled one. The result points into
// items, so the list must outlive it; usable is written only when something is found.
const TPanelMenuItem* FindShortcutItem(const std::vector<TPanelMenuItem>& items,
                                       const QKeyEvent& key, bool& usable) {
    const QKeySequence pressed = PressedShortcut(key);
    for (const TPanelMenuItem& item : items) {
        if (!item.items.empty()) {
            if (const TPanelMenuItem* found = FindShortcutItem(item.items, key, usable)) {
                // Applied at each level on the way back up: an enabled item (true) inside a
                // disabled submenu (false) ends as not usable.
                usable = usable && item.enabled;
                return found;
            }
            continue;
        }
        if (!item.shortcut.empty() && QKeySequence(ToQString(item.shortcut)) == pressed) {
            usable = item.enabled;
            return &item;
        }
    }
    return nullptr;
}

TProjectPanel::TProjectPanel(TAppPanel& panel, QWidget* parent)
    : QWidget(parent), m_panel(panel), m_tabs(new QTabBar(this)),
      m_tree(new TProjectTreeWidget(panel.Form().Tree(), this)), m_status(new QLabel(this)),
      m_listed(*this, "Project Panel") {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This creates m_toolBar, which is null until then, so it has to run before the layout and the
    // file droppers use it.
    BuildToolBar();
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_status);
    m_tabs->setExpanding(false);
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel.Form().SetView(this);
    m_tree->onProjectCheck = [this] { m_panel.Form().HandleProjectCheck(false); };
    m_tree->onContextMenu = [this](const QPoint& globalPos) {
        // A negative value means that there is no menu to open here.
        const int menu = m_panel.Form().Tree().CurrentPopup();
        if (menu >= 0) {
            PopupMenu(static_cast<TPanelMenu>(menu), globalPos);
        }
    };
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar also emits this signal when UpdateTabs adds, removes or selects tabs. Without
        // the guard such a refresh would be taken for the user's choice and call ChooseTab again.
        if (m_updatingTabs) {
            return;
        }
        // A refused change puts the old tab back.
        (void)m_panel.ChooseTab(index);
        UpdateTabs();
    });
    // The tabs' menu is the project menu.
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabs, &QTabBar::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu(TPanelMenu::Prj, m_tabs->mapToGlobal(at)); });
    // Project files dropped on the tool bar, the tabs or the status line open; the tree takes
    // its own rows only.
    for (QWidget* site : {static_cast<QWidget*>(m_toolBar), static_cast<QWidget*>(m_tabs),
                          static_cast<QWidget*>(m_status)}) {
        new TFileDropper(*site, TDropOptions{},
                         [this](const std::string& file) { m_panel.Form().FileDropped(file); });
    }
    // Both callbacks use the same lookup, so the tree claims exactly the keys that it can later
    // hand over; with false nothing is run.
    m_tree->onShortcut = [this](const QKeyEvent& key) { return RunShortcut(key, true); };
    m_tree->takesShortcut = [this](const QKeyEvent& key) { return RunShortcut(key, false); };
    m_status->setToolTip(ToQString(StatusLineHint));
    ApplySizeLimits();
    UpdateTabs();
    m_panel.Form().UpdateStatusLine();
}

// The destructor still calls into the app panel's form, so the TAppPanel given to the constructor
// must outlive this widget.
TProjectPanel::~TProjectPanel() {
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
    m_panel.Form().SetView(nullptr);
}

// The flat buttons open their menus under themselves; each menu is built as it opens, so the
// configurations and the enabled states are current.
void TProjectPanel::BuildToolBar() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const std::pair<TPanelMenu, const char*> buttons[] = {{TPanelMenu::ViewMenu, "View"},
                                                          {TPanelMenu::EditMenu, "Edit"},
                                                          {TPanelMenu::HelpMenu, "Help"}};
    // The buttons are stored in this order, and ToolButton relies on it to find them.
    for (const auto& [kind, caption] : buttons) {
        auto* button = new QToolButton(m_toolBar);
        button->setText(QString::fromLatin1(caption));
        button->setAutoRaise(true);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setFixedHeight(21);
        auto* menu = new QMenu(button);
        connect(menu, &QMenu::aboutToShow, this, [this, menu, menuKind = kind] {
            // Removes the items of the previous opening; otherwise the menu would grow by a full
            // set each time.
            menu->clear();
            FillPanelMenu(
                *menu, m_panel.Form().BuildMenu(menuKind),
                [this](TPanelCommand command, int tag) { m_panel.Form().Run(command, tag); });
        });
        button->setMenu(menu);
        m_toolBar->addWidget(button);
        m_toolButtons.push_back(button);
    }
}

// The index is the distance from ViewMenu: ViewMenu itself gives 0, the "View" button, and a kind
// before it gives a negative index and so null. This holds only while the View, Edit and Help
// kinds follow one another in the enumeration in the order of the buttons.
QToolButton* TProjectPanel::ToolButton(TPanelMenu menu) const {
    const int index = static_cast<int>(menu) - static_cast<int>(TPanelMenu::ViewMenu);
    return index >= 0 && index < static_cast<int>(m_toolButtons.size())
               ? m_toolButtons[static_cast<std::size_t>(index)]
               : nullptr;
}

// The focused node's menu is searched before the Help menu, so its item wins when both use the
// same key.
bool TProjectPanel::RunShortcut(const QKeyEvent& key, bool run) {
    const TProjectForm& form = m_panel.Form();
    return RunMenuShortcut(key, run,
                           {form.Tree().FocusedPopup(), static_cast<int>(TPanelMenu::HelpMenu)});
}

bool TProjectPanel::RunMenuShortcut(const QKeyEvent& key, bool run,
                                    std::initializer_list<int> menus) {
    TProjectForm& form = m_panel.Form();
    for (const int menu : menus) {
        if (menu < 0) {
            continue;
        }
        // The list is kept in a local because the item found points into it.
        const std::vector<TPanelMenuItem> items = form.BuildMenu(static_cast<TPanelMenu>(menu));
        bool usable = false;
        if (const TPanelMenuItem* item = FindShortcutItem(items, key, usable)) {
            if (run && usable) {
                form.Run(item->command, item->tag);
            }
            // A match ends the search even if its item is disabled, so an enabled item with the
            // same key in a later menu is not reached.
            return true;
        }
    }
    return false;
}

bool TProjectPanel::RunToolMenuShortcut(const QKeyEvent& key, bool run) {
    return RunMenuShortcut(key, run,
                           {static_cast<int>(TPanelMenu::ViewMenu),
                            static_cast<int>(TPanelMenu::EditMenu),
                            static_cast<int>(TPanelMenu::HelpMenu)});
}

bool TProjectPanel::FocusInTree() const {
    const QWidget* const focus = QApplication::focusWidget();
    // The focus may also be in a child of the tree, which counts as the tree.
    return focus != nullptr && (focus == m_tree || m_tree->isAncestorOf(focus));
}

// Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the key
// arrive as an ordinary key press, which keyPressEvent then runs; hence the lookup here must not
// run the item, or it would run twice.
bool TProjectPanel::event(QEvent* event) {
    // Claimed before the main window's commands of the same keys.
    if (event->type() == QEvent::ShortcutOverride && !FocusInTree() &&
        RunToolMenuShortcut(*static_cast<QKeyEvent*>(event), false)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TProjectPanel::keyPressEvent(QKeyEvent* event) {
    if (!FocusInTree() && RunToolMenuShortcut(*event, true)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TProjectPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown, the panel knows the screen it is on.
    ApplySizeLimits();
    m_listed.Shown();
}

void TProjectPanel::ApplySizeLimits() {
    const QScreen* const shownOn = screen();
    // With no screen known the largest int stands in for the height, so the screen does not
    // restrict the limits.
    const int screenHeight =
        shownOn != nullptr ? shownOn->geometry().height() : std::numeric_limits<int>::max();
    const TProjectForm::TSizeLimits limits = TProjectForm::SizeLimits(screenHeight);
    setMinimumSize(limits.minWidth, limits.minHeight);
    setMaximumSize(limits.maxWidth, limits.maxHeight);
}

void TProjectPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
    // Losing activation does not withdraw the panel as edit target; within this class that happens
    // here and in the destructor.
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
}

// While active the panel owns the main window's Edit menu.
void TProjectPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    if (isActiveWindow()) {
        m_panel.Form().Activated();
        if (m_editMenuOwner != nullptr) {
            m_editMenuOwner->UpdateEditCommands(0);
            m_editMenuOwner->SetActiveToolForm(this);
        }
    } else {
        m_panel.Form().Deactivated();
    }
}

// The result always holds a value, so the panel never reports that it has no edit state.
std::optional<TEditCommandState> TProjectPanel::EditCommandState() {
    return static_cast<TEditCommandState>(m_panel.Form().EditCommandState());
}

void TProjectPanel::RunEditCommand(TEditCommand command) {
    TProjectTree& tree = m_panel.Form().Tree();
    switch (command) {
    case TEditCommand::Copy:
        tree.CopySelection();
        return;
    case TEditCommand::Paste:
        tree.PasteFromClipboard();
        return;
    case TEditCommand::Cut:
        tree.CutSelection();
        return;
    case TEditCommand::Clear:
        tree.DeleteCommand();
        return;
    }
}

// Tabs are reused rather than rebuilt: with three tabs and two projects the last tab is removed
// and the other two get new texts. The selection is set after the loop, when the tab it refers to
// exists.
void TProjectPanel::UpdateTabs() {
    m_updatingTabs = true;
    while (m_tabs->count() > m_panel.ProjectCount()) {
        m_tabs->removeTab(m_tabs->count() - 1);
    }
    for (int i = 0; i < m_panel.ProjectCount(); ++i) {
        const QString caption = ToQString(m_panel.TabCaption(i));
        if (i < m_tabs->count()) {
            m_tabs->setTabText(i, caption);
        } else {
            m_tabs->addTab(caption);
        }
        m_tabs->setTabToolTip(i, ToQString(m_panel.TabHint(i)));
    }
    m_tabs->setCurrentIndex(m_panel.SelectedTab());
    m_tabs->setVisible(m_panel.ProjectCount() > 0);
    m_updatingTabs = false;
}

// popup returns while the menu is still open, so the menu cannot be a local. It is kept until the
// next opening deletes it, which also ends any pointer obtained from LastMenu.
void TProjectPanel::PopupMenu(TPanelMenu menu, const QPoint& globalPos) {
    delete m_menu;
    m_menu = new QMenu(this);
    FillPanelMenu(*m_menu, m_panel.Form().BuildMenu(menu),
                  [this](TPanelCommand command, int tag) { m_panel.Form().Run(command, tag); });
    m_menu->popup(globalPos);
}

void TProjectPanel::ShowStatus(std::string_view saved, std::string_view code,
                               std::string_view debugger) {
    QStringList parts;
    // Empty fields are left out together with their separator: "modified", "" and "no init" give
    // "modified  |  no init".
    for (const std::string_view part : {saved, code, debugger}) {
        if (!part.empty()) {
            parts << ToQString(part);
        }
    }
    m_status->setText(parts.join(QStringLiteral("  |  ")));
}

void TProjectPanel::SetTreeGrey(bool grey) {
    SetTreeTextGrey(*m_tree, grey);
}

// The coordinates are used as a global screen position, without mapping from the panel or the
// tree.
void TProjectPanel::ShowMenuAt(TPanelMenu menu, int x, int y) {
    PopupMenu(menu, QPoint(x, y));
}

} // namespace ds
