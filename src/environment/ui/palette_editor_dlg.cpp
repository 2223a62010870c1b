/*
 * Shows the palette editor as a view over TPagesEditorPresenter: user actions become presenter
 * calls, and the Show methods rebuild the trees and the candidate list from the data they are
 * given. The two-level entry tree is addressed by one flat row number, which EntryRow() and
 * EntryItem() convert from and to an item. While m_filling is set, changes the dialog makes to its
 * own widgets are not passed on as user input. Drops and in-place edits go through a tree subclass
 * that leaves the moving and renaming to the presenter. OK and Cancel first end a running edit,
 * and only an accepted dialog calls the presenter's Ok().
 */
#include "environment/ui/palette_editor_dlg.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view PalettesHelpTopic = "BeansPaletteEditor";
// Room for a page name of the longest accepted length.
constexpr int NewPageNameChars = 16;

// One source shared by all editor dialogs, created empty on first use. ShowEntries() tests it
// before calling it, so rows simply get no picture until SetPaletteEditorIconSource() has run.
TPaletteEditorIconSource& EditorIconSource() {
    static TPaletteEditorIconSource source;
    return source;
}

// Runs a command the event loop started; Qt lets no exception through its loop, so a failure
// (a template file gone since the catalogue was read, say) is shown here and the dialog stays.
void Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        (void)ShowCaughtError(error);
    }
}

// A tree whose drops go to the presenter; Qt itself moves nothing (the drop is reported as a
// copy, so the drag source removes no rows), the presenter shows the result.
class TDropTree final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // source is the widget the drag began in, null when it came from another application; target
    // is null when the drop fell on no row.
    std::function<void(QWidget* source, QTreeWidgetItem* target)> onDrop;
    // While this is unset, Delete goes to the base class like other keys.
    std::function<void()> onDeleteKey;
    using QTreeWidget::edit;
    // Ends a running in-place edit, keeping or dropping the typed text; false when none ran.
    bool EndEdit(bool keep) {
        // The state is tested first because m_edited keeps its index after an edit has ended. For
        // an open edit, indexWidget() returns the editor.
        QWidget* const editor = state() == EditingState ? indexWidget(m_edited) : nullptr;
        if (editor == nullptr) {
            return false;
        }
        // The text has to reach the model before the editor closes. commitData() writes it, which
        // raises itemChanged and so starts the rename; without it the typed text is lost.
        if (keep) {
            commitData(editor);
        }
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }

protected:
    // The edited row need not be the current one (a new group's name, say).
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        // The base class decides whether an edit starts. The index is stored only if it did, so a
        // refused attempt does not replace the row of a running edit.
        const bool started = QTreeWidget::edit(index, trigger, event);
        if (started) {
            m_edited = index;
        }
        return started;
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        // The base class draws the drop indicator and scrolls, but may ignore the event over
        // places it would not drop on. Accepting afterwards makes the empty space below the rows a
        // target too.
        QTreeWidget::dragMoveEvent(event);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override {
        QWidget* source = qobject_cast<QWidget*>(event->source());
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (onDrop) {
            onDrop(source, target);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // While a name is being edited, Delete must not remove the row.
        if (event->key() == Qt::Key_Delete && onDeleteKey && state() != EditingState) {
            onDeleteKey();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }

private:
    // Persistent, so it follows its row when other rows come or go, and turns invalid when a
    // rebuild deletes the row; EndEdit() then finds no editor.
    QPersistentModelIndex m_edited;
};

// editTriggers: how an in-place edit of an editable row starts.
QTreeWidget* MakeTree(QWidget* parent, QAbstractItemView::EditTriggers editTriggers) {
    // EndEdits() and Connect() cast the page and entry trees back to TDropTree with static_cast,
    // so both must be created here.
    auto* tree = new TDropTree(parent);
    tree->setHeaderHidden(true);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setEditTriggers(editTriggers);
    return tree;
}

} // namespace

TPagesEditorDlg::TPagesEditorDlg(std::string_view pageName, std::string_view typeName,
                                 QWidget* parent)
    : QDialog(parent), m_pagesTree(MakeTree(this, QAbstractItemView::DoubleClicked |
                                                      QAbstractItemView::EditKeyPressed)),
      // A group's name is edited with F2 or right after the Group button: a double-click on a
      // group expands or collapses it.
      m_devicesTree(MakeTree(this, QAbstractItemView::EditKeyPressed)),
      m_allDevices(new QListWidget(this)), m_showBeans(new QCheckBox(tr("&Show beans"), this)),
      m_showTemplates(new QCheckBox(tr("Show &templates"), this)),
      m_newPageName(new QLineEdit(this)), m_newPageBtn(new QPushButton(tr("Create"), this)) {
    setWindowTitle(tr("Beans Palette Editor"));
    setObjectName("PagesEditor");
    m_pagesTree->setObjectName("PagesTree");
    m_devicesTree->setObjectName("DevicesTree");
    m_allDevices->setObjectName("AllDevices");
    m_allDevices->setDragEnabled(true);
    m_allDevices->setToolTip(tr("All beans and templates in your version of Dadarev Studio"));
    m_allDevices->setMouseTracking(true);
    m_devicesTree->setMouseTracking(true);
    m_newPageName->setMaxLength(NewPageNameChars);
    // The line edit's frame and text margins take a few pixels beside the text.
    constexpr int LineEditFrame = 8;
    m_newPageName->setMinimumWidth(m_newPageName->fontMetrics().horizontalAdvance(
                                       QString(NewPageNameChars, QLatin1Char('n'))) +
                                   LineEditFrame);

    auto* columns = new QHBoxLayout;
    // Pages.
    auto* pagesBox = new QVBoxLayout;
    auto* pagesLabel = new QLabel(tr("&Pages of the beans palette:"), this);
    pagesLabel->setBuddy(m_pagesTree);
    pagesBox->addWidget(pagesLabel);
    pagesBox->addWidget(m_pagesTree, 1);
    auto* newPage = new QGroupBox(tr("Create &new page"), this);
    auto* newPageRow = new QHBoxLayout(newPage);
    newPageRow->addWidget(m_newPageName, 1);
    newPageRow->addWidget(m_newPageBtn);
    pagesBox->addWidget(newPage);
    auto* delPage = new QPushButton(tr("Delete selected page"), this);
    pagesBox->addWidget(delPage);
    columns->addLayout(pagesBox, 2);
    // Entries.
    auto* entriesBox = new QVBoxLayout;
    auto* entriesLabel = new QLabel(tr("&Beans at the page:"), this);
    entriesLabel->setBuddy(m_devicesTree);
    entriesBox->addWidget(entriesLabel);
    entriesBox->addWidget(m_devicesTree, 1);
    auto* moves = new QHBoxLayout;
    // The move, middle and delete buttons are kept in no member. Connect() and ShowCommands() find
    // them by caption, so a caption has to be changed in all three places.
    moves->addWidget(new QPushButton(tr("Move &up"), this));
    moves->addWidget(new QPushButton(tr("Move do&wn"), this));
    entriesBox->addLayout(moves);
    columns->addLayout(entriesBox, 3);
    // Buttons between.
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (const char* caption : {"A&dd", "&Group", "&Separator", "D&elete"}) {
        middle->addWidget(new QPushButton(tr(caption), this));
    }
    middle->addStretch();
    columns->addLayout(middle);
    // Candidates.
    auto* allBox = new QVBoxLayout;
    auto* allLabel = new QLabel(tr("&All beans and templates:"), this);
    allLabel->setBuddy(m_allDevices);
    allBox->addWidget(allLabel);
    allBox->addWidget(m_allDevices, 1);
    allBox->addWidget(m_showBeans);
    allBox->addWidget(m_showTemplates);
    auto* delTemplate = new QPushButton(tr("Delete selected template"), this);
    delTemplate->setToolTip(tr("Delete selected template from disk"));
    allBox->addWidget(delTemplate);
    columns->addLayout(allBox, 3);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
    // OK during an in-place edit commits the typed name and leaves the dialog open; the next OK
    // accepts. A group's rename waits for the event loop, so accepting at once would call the
    // presenter's Ok() before the new name had arrived.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!EndEdits(true)) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { Shell().ShowHelpTopic(PalettesHelpTopic); });
    resize(760, 420);

    m_filling = true;
    // The widgets must be complete by now, as the presenter receives this dialog as its view. A
    // call back from its constructor would come before m_presenter is assigned, so the Show
    // methods must not use that member.
    m_presenter = std::make_unique<TPagesEditorPresenter>(*this, pageName, typeName);
    m_filling = false;
    // Set before Connect(), so that showing the presenter's settings does not send them back as a
    // change.
    m_showBeans->setChecked(m_presenter->ShowBeans());
    m_showTemplates->setChecked(m_presenter->ShowTemplates());
    Connect();
}

TPagesEditorDlg::~TPagesEditorDlg() = default;

// The Cancel button, Escape and closing the window all come through here. During an in-place edit
// the first attempt only drops the typed text; the dialog closes on the next one.
void TPagesEditorDlg::reject() {
    if (!EndEdits(false)) {
        QDialog::reject();
    }
}

bool TPagesEditorDlg::EndEdits(bool keep) {
    // A running in-place edit ends first and the dialog stays open.
    const bool pages = static_cast<TDropTree*>(m_pagesTree)->EndEdit(keep);
    // Both results are stored before they are combined; calling EndEdit() inside the || would skip
    // the second tree whenever the first had an edit.
    const bool entries = static_cast<TDropTree*>(m_devicesTree)->EndEdit(keep);
    return pages || entries;
}

// Compares the whole caption including "&", so "Add" finds nothing where "A&dd" does. The first
// match wins, and null means none.
QPushButton* TPagesEditorDlg::Button(const QString& text) const {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Runs once, after the presenter exists. The lambdas keep a reference to *m_presenter, so it must
// not be replaced while the dialog lives.
void TPagesEditorDlg::Connect() {
    TPagesEditorPresenter& p = *m_presenter;
    connect(m_pagesTree, &QTreeWidget::currentItemChanged, this, [this, &p](QTreeWidgetItem* item) {
        // Refilling the tree changes the current item too, and clearing it can report null;
        // neither is a choice of the user.
        if (!m_filling && item != nullptr) {
            p.SelectPage(m_pagesTree->indexOfTopLevelItem(item));
        }
    });
    connect(m_pagesTree, &QTreeWidget::itemChanged, this, [this, &p](QTreeWidgetItem* item) {
        if (m_filling) {
            return;
        }
        const int index = m_pagesTree->indexOfTopLevelItem(item);
        std::string accepted = p.RenamePage(index, FromQString(item->text(0)));
        // An empty result means the name was not taken, and the row goes back to the one the
        // presenter still holds.
        if (accepted.empty()) {
            accepted = p.Pages()[static_cast<std::size_t>(index)].name;
        }
        // setText() raises itemChanged again; the flag keeps this handler from renaming the page a
        // second time.
        m_filling = true;
        item->setText(0, ToQString(accepted));
        m_filling = false;
    });
    connect(m_devicesTree, &QTreeWidget::currentItemChanged, this,
            [this, &p](QTreeWidgetItem* item) {
                if (!m_filling && item != nullptr) {
                    p.SelectEntry(EntryRow(item));
                }
            });
    connect(m_devicesTree, &QTreeWidget::itemChanged, this, [this, &p](QTreeWidgetItem* item) {
        // Only a group's name is edited; a hint set on a row changes its item too.
        if (m_filling || !(item->flags() & Qt::ItemIsEditable)) {
            return;
        }
        // A new name rebuilds the tree, which deletes this item and the editor still committing
        // its text: the group is renamed once the edit has ended, by its row.
        const int row = EntryRow(item);
        const std::string text = FromQString(item->text(0));
        // A delay of 0 runs this on a later pass of the event loop. With this as the context
        // object, Qt drops the call if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this, &p, row, text] {
            const std::string accepted = p.RenameGroup(row, text);
            // A name refused or kept as it was rebuilds nothing: the row shows it again.
            QTreeWidgetItem* shown = EntryItem(row);
            if (!accepted.empty() && shown != nullptr && FromQString(shown->text(0)) != accepted) {
                m_filling = true;
                shown->setText(0, ToQString(accepted));
                m_filling = false;
            }
        });
    });
    // A double-click on a group expands or collapses it (the tree's own double-click); on a
    // template it edits the template.
    connect(m_devicesTree, &QTreeWidget::itemDoubleClicked, this, [&p](QTreeWidgetItem* item) {
        // An empty group has no children either; the editable flag, which ShowEntries() sets on
        // groups alone, tells it from an entry.
        if (item->childCount() == 0 && !(item->flags() & Qt::ItemIsEditable)) {
            Guarded([&p, item] { p.EditTemplate(FromQString(item->text(0))); });
        }
    });
    // Hints are fetched when the mouse enters a row, which needs the mouse tracking set in the
    // constructor. On a group row a changed hint also reaches the itemChanged handler above, with
    // the name unchanged.
    connect(m_devicesTree, &QTreeWidget::itemEntered, this, [this, &p](QTreeWidgetItem* item) {
        item->setToolTip(0, ToQString(p.HintOfEntry(EntryRow(item))));
    });
    connect(m_allDevices, &QListWidget::currentRowChanged, this, [this, &p](int row) {
        if (!m_filling) {
            p.SelectCandidate(row);
        }
    });
    connect(m_allDevices, &QListWidget::itemDoubleClicked, this, [&p](QListWidgetItem* item) {
        Guarded([&p, item] { p.EditTemplate(FromQString(item->text())); });
    });
    connect(m_allDevices, &QListWidget::itemEntered, this, [this, &p](QListWidgetItem* item) {
        item->setToolTip(ToQString(p.HintOfCandidate(m_allDevices->row(item))));
    });
    connect(m_showBeans, &QCheckBox::toggled, this, [&p](bool on) { p.SetShowBeans(on); });
    connect(m_showTemplates, &QCheckBox::toggled, this, [&p](bool on) { p.SetShowTemplates(on); });
    connect(m_newPageName, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_newPageBtn->setEnabled(!text.isEmpty()); });
    // textChanged reports changes only, so the starting state is set by hand.
    m_newPageBtn->setEnabled(false);
    // As the default button, Create takes Enter typed in the name field, so that Enter does not
    // press OK there.
    m_newPageBtn->setDefault(true);
    connect(m_newPageBtn, &QPushButton::clicked, this,
            [this, &p] { p.CreatePage(FromQString(m_newPageName->text())); });
    const std::vector<std::pair<const char*, std::function<void()>>> buttons{
        {"A&dd", [&p] { p.AddCandidate(true); }},
        {"&Group", [&p] { p.AddGroup(); }},
        {"&Separator", [&p] { p.AddSeparator(); }},
        {"D&elete", [&p] { p.DeleteEntry(); }},
        {"Move &up", [&p] { p.MoveUp(); }},
        {"Move do&wn", [&p] { p.MoveDown(); }},
        {"Delete selected page", [&p] { p.DeletePage(); }},
        {"Delete selected template", [&p] { p.DeleteTemplate(); }},
    };
    for (const auto& button : buttons) {
        // The action is copied into the connection, because the table is gone when Connect()
        // returns.
        connect(Button(tr(button.first)), &QPushButton::clicked, this,
                [action = button.second] { Guarded(action); });
    }
    auto* pages = static_cast<TDropTree*>(m_pagesTree);
    pages->onDrop = [this, &p](QWidget* source, QTreeWidgetItem* target) {
        // Pages accept only drags from their own tree, and the page being moved is taken from the
        // current item.
        if (source != m_pagesTree || m_pagesTree->currentItem() == nullptr) {
            return;
        }
        // A drop below the pages means the last index: with four pages, dragging page 1 there
        // calls MovePage(1, 3).
        const int last = m_pagesTree->topLevelItemCount() - 1;
        p.MovePage(m_pagesTree->indexOfTopLevelItem(m_pagesTree->currentItem()),
                   target == nullptr ? last : m_pagesTree->indexOfTopLevelItem(target));
    };
    pages->onDeleteKey = [&p] { p.DeletePage(); };
    auto* entries = static_cast<TDropTree*>(m_devicesTree);
    entries->onDrop = [this, &p](QWidget* source, QTreeWidgetItem* target) {
        // Here a drop below the rows means one past the end, unlike for pages: with five rows, to
        // is 5.
        const int to = target == nullptr ? static_cast<int>(p.RowCount()) : EntryRow(target);
        if (source == m_devicesTree && m_devicesTree->currentItem() != nullptr) {
            p.DropEntry(EntryRow(m_devicesTree->currentItem()), to);
        } else if (source == m_allDevices) {
            // AddCandidate() takes no row, so the drop position goes to the presenter through
            // SelectEntry() first, as -1 for a drop below all rows.
            p.SelectEntry(target == nullptr ? -1 : to);
            p.AddCandidate(false);
        }
    };
    entries->onDeleteKey = [&p] { p.DeleteEntry(); };
    auto* deleteTemplate = new QShortcut(QKeySequence::Delete, m_allDevices);
    // Limits the shortcut to the list while it has the focus. The default context covers the whole
    // window and would take Delete from the trees and the name field.
    deleteTemplate->setContext(Qt::WidgetShortcut);
    connect(deleteTemplate, &QShortcut::activated, this,
            [&p] { Guarded([&p] { p.DeleteTemplate(); }); });
    // The signal is emitted inside accept(), so Ok() has run by the time exec() returns and
    // EditBeansPaletteDialog() asks for Modified().
    connect(this, &QDialog::accepted, this, [&p] { (void)p.Ok(); });
}

// Counts top-level items and their children in display order, collapsed groups included. With a
// group A holding B and C, followed by D, the rows are A 0, B 1, C 2 and D 3. Null or an item not
// in the tree gives -1.
int TPagesEditorDlg::EntryRow(const QTreeWidgetItem* item) const {
    int row = 0;
    for (int t = 0; t < m_devicesTree->topLevelItemCount(); ++t) {
        const QTreeWidgetItem* top = m_devicesTree->topLevelItem(t);
        if (top == item) {
            return row;
        }
        ++row;
        for (int c = 0; c < top->childCount(); ++c, ++row) {
            if (top->child(c) == item) {
                return row;
            }
        }
    }
    return -1;
}

// The inverse of EntryRow(), with the same counting order: in a tree of group A with B and C, then
// D, row 2 is C. A negative row or one past the end gives null, which callers use as "no such
// row".
QTreeWidgetItem* TPagesEditorDlg::EntryItem(int row) const {
    int at = 0;
    for (int t = 0; t < m_devicesTree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = m_devicesTree->topLevelItem(t);
        if (at++ == row) {
            return top;
        }
        for (int c = 0; c < top->childCount(); ++c) {
            if (at++ == row) {
                return top->child(c);
            }
        }
    }
    return nullptr;
}

void TPagesEditorDlg::ShowPages(const std::vector<std::string>& names, int selected) {
    // The old value is put back at the end instead of false, since the flag may already be set by
    // the caller, as it is while the constructor creates the presenter.
    const bool filling = m_filling;
    m_filling = true;
    m_pagesTree->clear();
    for (const std::string& name : names) {
        auto* item = new QTreeWidgetItem(m_pagesTree, QStringList{ToQString(name)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
    if (selected >= 0) {
        m_pagesTree->setCurrentItem(m_pagesTree->topLevelItem(selected));
    }
    m_filling = filling;
}

void TPagesEditorDlg::ShowEntries(const std::vector<TPagesEditorRow>& rows, int selected) {
    const bool filling = m_filling;
    m_filling = true;
    m_devicesTree->clear();
    // The last top-level group, or null after a top-level row that is none. The rows group, x
    // (inGroup), y become a group holding x, with y beside it; an inGroup row without an open
    // group lands on the top level. Item order stays the order of rows, so EntryRow() gives the
    // index in rows.
    QTreeWidgetItem* group = nullptr;
    for (const TPagesEditorRow& row : rows) {
        QTreeWidgetItem* item = nullptr;
        if (row.inGroup && group != nullptr) {
            item = new QTreeWidgetItem(group, QStringList{ToQString(row.text)});
        } else {
            item = new QTreeWidgetItem(m_devicesTree, QStringList{ToQString(row.text)});
            group = row.isGroup ? item : nullptr;
        }
        // Only groups become editable, and the signal handlers rely on that flag to recognise
        // them. Other rows get a picture when their image index is not negative and a source is
        // set.
        if (row.isGroup) {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
        } else if (row.image >= 0 && EditorIconSource()) {
            item->setIcon(0, EditorIconSource()(row.image));
        }
    }
    // The items are new after each rebuild, so groups the user had collapsed are open again.
    m_devicesTree->expandAll();
    if (QTreeWidgetItem* item = EntryItem(selected)) {
        m_devicesTree->setCurrentItem(item);
    }
    m_filling = filling;
}

void TPagesEditorDlg::ShowCandidates(const std::vector<std::string>& names, int selected) {
    const bool filling = m_filling;
    m_filling = true;
    m_allDevices->clear();
    for (const std::string& name : names) {
        m_allDevices->addItem(ToQString(name));
    }
    // A selection of -1 leaves the list without a current row. The flag is still set here, so the
    // presenter is not told of its own choice.
    m_allDevices->setCurrentRow(selected);
    m_filling = filling;
}

void TPagesEditorDlg::ShowCommands(const TPagesEditorCommands& commands) {
    // Affects the buttons only: the Delete key and drops call the presenter directly, whatever
    // state a button is in.
    const std::vector<std::pair<const char*, bool>> states{
        {"A&dd", commands.add},
        {"&Group", commands.group},
        {"&Separator", commands.separator},
        {"D&elete", commands.deleteEntry},
        {"Move &up", commands.moveUp},
        {"Move do&wn", commands.moveDown},
        {"Delete selected page", commands.deletePage},
        {"Delete selected template", commands.deleteTemplate},
    };
    for (const auto& [caption, on] : states) {
        if (QPushButton* button = Button(tr(caption))) {
            button->setEnabled(on);
        }
    }
}

void TPagesEditorDlg::SetNewPageName(std::string_view name) {
    // Once Connect() has run, a changed text also updates the Create button through textChanged.
    m_newPageName->setText(ToQString(name));
}

void TPagesEditorDlg::EditGroupName(int row) {
    if (QTreeWidgetItem* item = EntryItem(row)) {
        // m_filling is not raised here, so the new current row is reported to the presenter like a
        // click. editItem() then passes through TDropTree::edit(), which records the row for
        // EndEdit().
        m_devicesTree->setCurrentItem(item);
        m_devicesTree->editItem(item);
    }
}

void TPagesEditorDlg::Beep() {
    QApplication::beep();
}

// Replaces the source for the whole program; rows already shown keep their icons until the next
// ShowEntries().
void SetPaletteEditorIconSource(TPaletteEditorIconSource source) {
    EditorIconSource() = std::move(source);
}

bool EditBeansPaletteDialog(QWidget* parent, std::string_view pageName, std::string_view typeName) {
    TPagesEditorDlg dialog(pageName, typeName, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Accepting alone is not enough for true: OK without a change the presenter counts as one
    // gives false, just as Cancel does.
    return dialog.Presenter().Modified();
}

} // namespace ds
