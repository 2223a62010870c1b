/*
 * Maps the help menu data onto Qt widgets and back. TQtHelpMenu inserts entries into a live QMenu
 * and removes them by position, with a nested target for a submenu. TMenuEditor forwards edits to
 * its presenter and redraws the tree and fields on its request; entries are addressed by paths of
 * child indexes, so the presenter needs no tree items. EditHelpMenu joins the two: it runs the
 * dialog and, on OK, swaps the old entries of the live menu for the edited ones.
 */
#include "environment/ui/help_menu_qt.h"

#include "environment/hot_keys.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace ds {

// Through the shortcut text of the one key table: its names are the windows' portable names.
QKeySequence HotKeyToSequence(std::uint16_t hotKey) {
    const std::string text = HotKeyText(hotKey);
    // A key without a text becomes the empty sequence, which means no shortcut.
    if (text.empty()) {
        return {};
    }
    return QKeySequence::fromString(ToQString(text), QKeySequence::PortableText);
}

// Looks up the bare key by its portable name and then adds the modifier bits: Ctrl+Shift+F1 is
// looked up as "F1" and gets HotKeyCtrl and HotKeyShift. Only the first chord of a sequence
// counts, and modifiers other than Shift, Ctrl and Alt are dropped. The result is 0 for an empty
// sequence or a key whose name has no code, whatever modifiers are held.
std::uint16_t SequenceToHotKey(const QKeySequence& sequence) {
    if (sequence.isEmpty()) {
        return 0;
    }
    const QKeyCombination combination = sequence[0];
    const QString name = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    std::uint16_t code = HotKeyCodeOfName(FromQString(name));
    if (code == 0) {
        return 0;
    }
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        code |= HotKeyShift;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        code |= HotKeyCtrl;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        code |= HotKeyAlt;
    }
    return code;
}

// --- the Help menu --------------------------------------------------------------------------

TQtHelpMenu::TQtHelpMenu(QMenu* menu, TOpenDocument open) : m_menu(menu), m_open(std::move(open)) {}

TQtHelpMenu::~TQtHelpMenu() = default;

// Separators and submenus count too, so this is also the position that appends in Insert.
int TQtHelpMenu::Count() const {
    return static_cast<int>(m_menu->actions().size());
}

// Inserts in front of the action now at position, or at the end when position is past the last
// one. Only a submenu returns a target, through which its own entries are then inserted;
// m_submenus owns that target, so the caller must not delete it or use it once the submenu is
// removed.
IHelpMenuTarget* TQtHelpMenu::Insert(int position, const TMenuItmDsc& item,
                                     std::string_view caption) {
    const QList<QAction*> actions = m_menu->actions();
    QAction* before = position < actions.size() ? actions[position] : nullptr;
    if (item.type == TMenuItemType::Separator) {
        m_menu->insertSeparator(before);
        return nullptr;
    }
    if (item.type == TMenuItemType::SubMenu) {
        auto* sub = new QMenu(ToQString(caption), m_menu);
        m_menu->insertMenu(before, sub);
        return m_submenus.emplace_back(std::make_unique<TQtHelpMenu>(sub, m_open)).get();
    }
    auto* action = new QAction(ToQString(caption), m_menu);
    action->setShortcut(HotKeyToSequence(item.hotKey));
    action->setToolTip(ToQString(item.command));
    action->setStatusTip(ToQString(item.command));
    m_menu->insertAction(before, action);
    if (item.type == TMenuItemType::File) {
        // The handler copies the callback and the command and is tied to the QMenu, not to this
        // object. The entry therefore keeps working after the target is gone, as with the local
        // one in EditHelpMenu.
        QObject::connect(action, &QAction::triggered, m_menu,
                         [open = m_open, command = item.command] {
                             if (open) {
                                 open(command);
                             }
                         });
    }
    return nullptr;
}

// A position past the end is ignored. Deletion is deferred with deleteLater, so an action or
// submenu may be removed while one of its own signals is still being handled.
void TQtHelpMenu::Remove(int position) {
    const QList<QAction*> actions = m_menu->actions();
    if (position >= actions.size()) {
        return;
    }
    QAction* action = actions[position];
    m_menu->removeAction(action);
    // The nested target is dropped along with its submenu, since it points to that QMenu. A target
    // that did not insert the submenu itself finds nothing to erase, yet the submenu is still
    // deleted.
    if (QMenu* sub = action->menu()) {
        std::erase_if(m_submenus, [sub](const auto& target) { return target->m_menu == sub; });
        // A plain action is deleted only when this menu is its parent; one owned elsewhere is just
        // taken out of the menu.
        sub->deleteLater();
    } else if (action->parent() == m_menu) {
        action->deleteLater();
    }
}

// --- the editor's tree --------------------------------------------------------------------------

THelpMenuTree::THelpMenuTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    // dropEvent takes the current item for the dragged one, which relies on a single selected
    // item.
    setSelectionMode(QAbstractItemView::SingleSelection);
}

THelpMenuTree::~THelpMenuTree() = default;

// Climbs from the item to the root and puts each index in front: the second child of the third
// top-level item first gives {1}, then {2, 1}. A null item gives the empty path.
TMenuPath THelpMenuTree::PathOf(const QTreeWidgetItem* item) {
    TMenuPath path;
    for (; item != nullptr; item = item->parent()) {
        auto* mutableItem = const_cast<QTreeWidgetItem*>(item); // Qt's look-ups take no const
        const int index = item->parent() != nullptr
                              ? item->parent()->indexOfChild(mutableItem)
                              : item->treeWidget()->indexOfTopLevelItem(mutableItem);
        path.insert(path.begin(), index);
    }
    return path;
}

// The inverse of PathOf. The empty path and a path with an index that does not exist both give
// nullptr.
QTreeWidgetItem* THelpMenuTree::ItemAt(const TMenuPath& path) const {
    QTreeWidgetItem* item = nullptr;
    for (const int index : path) {
        item = item == nullptr ? topLevelItem(index) : item->child(index);
        if (item == nullptr) {
            return nullptr;
        }
    }
    return item;
}

void THelpMenuTree::dropEvent(QDropEvent* event) {
    // The tree is rebuilt from the presenter's entries, so Qt must not move anything itself.
    const QTreeWidgetItem* dragged = currentItem();
    const QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // The view removes the dragged rows after a drop that reports a move; reporting IgnoreAction
    // prevents that, and the base class's dropEvent is not called.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged != nullptr && onDrop) {
        // Both paths are worked out before the callback runs, because it may rebuild the tree and
        // so delete these items. A drop on the empty area passes the empty path as target.
        onDrop(PathOf(dragged), target != nullptr ? PathOf(target) : TMenuPath{});
    }
}

// --- the editor ---------------------------------------------------------------------------------

TMenuEditor::TMenuEditor(THelpMenu menu, QWidget* parent)
    : QDialog(parent), m_presenter(std::move(menu), *this), m_tree(new THelpMenuTree),
      m_name(new QLineEdit), m_command(new QLineEdit), m_hotKey(new QKeySequenceEdit),
      m_browse(new QPushButton(QStringLiteral("Browse..."))),
      m_addChild(new QPushButton(QStringLiteral("Add &Child"))),
      m_delete(new QPushButton(QStringLiteral("&Delete"))) {
    // Most widgets are created without a parent; the dialog becomes their owner once they sit in
    // its layouts.
    setWindowTitle(QStringLiteral("Help Menu Editor"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Menu structure:")));
    left->addWidget(m_tree);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    auto* fields = new QGroupBox(QStringLiteral("Selected menu item"));
    auto* grid = new QGridLayout(fields);
    grid->addWidget(new QLabel(QStringLiteral("Item name")), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Command")), 1, 0);
    grid->addWidget(m_command, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Hot key")), 2, 0);
    grid->addWidget(m_hotKey, 2, 1, 1, 2);
    right->addWidget(fields);
    auto* commands = new QHBoxLayout;
    auto* addItem = new QPushButton(QStringLiteral("Add &Item"));
    auto* addSeparator = new QPushButton(QStringLiteral("Add &Separator"));
    auto* addSub = new QPushButton(QStringLiteral("Add Sub&menu"));
    for (QPushButton* button : {addItem, addSeparator, addSub, m_addChild, m_delete}) {
        commands->addWidget(button);
    }
    right->addLayout(commands);
    right->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    right->addWidget(buttons);
    layout->addLayout(right, 1);

    auto* popup = new QMenu(this);
    const auto popupItem = [&](const char* text, const QKeySequence& key, auto handler) {
        QAction* action = popup->addAction(QString::fromLatin1(text));
        action->setShortcut(key);
        // The tree's keys: Insert or Delete typed into a field or on a button stays there.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The action belongs to the tree as well as to the popup, so its shortcut works while the
        // popup is closed.
        m_tree->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    popupItem("Insert", QKeySequence(Qt::Key_Insert), [this] { m_presenter.InsertItem(); });
    popupItem("Insert Submenu", QKeySequence(Qt::ALT | Qt::Key_Insert),
              [this] { m_presenter.InsertSubmenu(); });
    QAction* child = popupItem("Add Submenu Child Item", QKeySequence(Qt::ALT | Qt::Key_Right),
                               [this] { m_presenter.AddChild(); });
    popupItem("Insert Separator", {}, [this] { m_presenter.InsertSeparator(); });
    popup->addSeparator();
    popupItem("Delete", QKeySequence(Qt::Key_Delete), [this] { m_presenter.Delete(); });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this, popup, child](QPoint at) {
        // The popup entry copies the state of the Add Child button, which ShowFields keeps up to
        // date for the selected entry.
        child->setEnabled(m_addChild->isEnabled());
        popup->popup(m_tree->viewport()->mapToGlobal(at));
    });

    connect(addItem, &QPushButton::clicked, this, [this] { m_presenter.InsertItem(); });
    connect(addSeparator, &QPushButton::clicked, this, [this] { m_presenter.InsertSeparator(); });
    connect(addSub, &QPushButton::clicked, this, [this] { m_presenter.InsertSubmenu(); });
    connect(m_addChild, &QPushButton::clicked, this, [this] { m_presenter.AddChild(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_presenter.Delete(); });
    // Clearing and refilling the tree also changes the current item; m_filling keeps those changes
    // from reaching the presenter as selections by the user.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_filling) {
            m_presenter.Select(item != nullptr ? THelpMenuTree::PathOf(item) : TMenuPath{});
        }
    });
    m_tree->onDrop = [this](const TMenuPath& dragged, const TMenuPath& target) {
        m_presenter.Drop(dragged, target);
    };
    // textEdited fires for typing only, so the setText calls in ShowFields do not come back to the
    // presenter as edits.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_presenter.SetName(FromQString(text)); });
    connect(m_command, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_presenter.SetCommand(FromQString(text)); });
    connect(m_hotKey, &QKeySequenceEdit::editingFinished, this,
            [this] { m_presenter.SetHotKey(SequenceToHotKey(m_hotKey->keySequence())); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("File name"), m_command->text(),
            QStringLiteral("Document (PDF, HTML, TEXT) (*.pdf *.html *.txt);;Any file (*.*)"));
        if (!file.isEmpty()) {
            // setText raises no textEdited, so the presenter has to be told of the chosen file
            // separately.
            m_command->setText(file);
            m_presenter.SetCommand(FromQString(file));
        }
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { Shell().ShowHelpTopic(HelpMenuHelpTopic); });
    // Comes last, when the widgets and connections that the view's methods rely on are in place.
    m_presenter.Open();
    resize(640, 360);
}

TMenuEditor::~TMenuEditor() = default;

// Compares the whole text including the ampersand, so the item button is found as "Add &Item" and
// not as "Add Item". The first match wins, and nullptr means there is none.
QPushButton* TMenuEditor::Button(const QString& text) const {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Creates one item per entry, separators included and in the same order, so a tree path is also a
// path through the data: {2, 1} is menu[2].submenu[1]. A null parent makes top-level items.
static void FillItems(QTreeWidgetItem* parent, QTreeWidget* tree, const THelpMenu& menu) {
    for (const TMenuItmDsc& entry : menu) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, ToQString(entry.type == TMenuItemType::Separator ? "-" : entry.name));
        FillItems(item, tree, entry.submenu);
    }
}

// Rebuilds the whole tree, so item pointers from before the call are invalid afterwards. Expansion
// and selection are restored by path, and a path that no longer leads to an item is skipped.
void TMenuEditor::ShowTree(const THelpMenu& menu, const TMenuPath& selected,
                           const std::vector<TMenuPath>& expanded) {
    m_filling = true;
    m_tree->clear();
    FillItems(nullptr, m_tree, menu);
    for (const TMenuPath& path : expanded) {
        if (QTreeWidgetItem* item = m_tree->ItemAt(path)) {
            item->setExpanded(true);
        }
    }
    QTreeWidgetItem* current = selected.empty() ? nullptr : m_tree->ItemAt(selected);
    m_tree->setCurrentItem(current);
    if (current == nullptr) {
        m_tree->clearSelection();
    }
    m_filling = false;
}

// Changes the text in place, which spares a rebuild and keeps selection and expansion as they are.
// A path without an item is ignored.
void TMenuEditor::RenameItem(const TMenuPath& path, std::string_view name) {
    if (QTreeWidgetItem* item = m_tree->ItemAt(path)) {
        item->setText(0, ToQString(name));
    }
}

void TMenuEditor::ShowFields(const THelpMenuFields& fields) {
    m_name->setText(ToQString(fields.name));
    m_name->setEnabled(fields.nameEnabled);
    m_command->setText(ToQString(fields.command));
    m_command->setEnabled(fields.commandEnabled);
    m_browse->setEnabled(fields.commandEnabled);
    // Setting a key sequence from code emits a change signal, unlike textEdited on the line edits,
    // so this field alone is blocked until the function ends.
    const QSignalBlocker block(m_hotKey);
    m_hotKey->setKeySequence(HotKeyToSequence(fields.hotKey));
    m_hotKey->setEnabled(fields.hotKeyEnabled);
    m_addChild->setEnabled(fields.addChildEnabled);
    m_delete->setEnabled(fields.deleteEnabled);
}

// Returns true when the user confirmed with OK; on Cancel, current and the live menu stay as they
// were. The result of saving does not affect the return value. A null helpMenu updates and saves
// only the data.
bool EditHelpMenu(THelpMenu& current, QMenu* helpMenu, const TQtHelpMenu::TOpenDocument& open,
                  QWidget* parent) {
    // The editor gets its own copy of the menu, so current still describes the entries in the live
    // menu while the dialog is open.
    TMenuEditor editor(current, parent);
    if (editor.exec() != QDialog::Accepted) {
        return false;
    }
    if (helpMenu != nullptr) {
        TQtHelpMenu target(helpMenu, open);
        // The order matters: the old entries are removed while current still lists them, and only
        // then is it replaced and the new list inserted at the same index.
        RemoveHelpMenuItems(current, target, HelpMenuFirstUserIndex);
        current = editor.Presenter().Menu();
        InsertHelpMenuItems(current, target, HelpMenuFirstUserIndex);
    } else {
        current = editor.Presenter().Menu();
    }
    (void)SaveHelpMenu(current);
    return true;
}

} // namespace ds
