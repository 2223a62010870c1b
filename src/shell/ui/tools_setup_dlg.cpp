/*
 * Lets the user edit the list of external tools in a modal dialog, with the entries on the left
 * and the fields of the selected one on the right. The presenter holds the entries and their
 * order: clicks, drops and row changes go to it, and the dialog, handed to it as its view, offers
 * methods that fill the widgets and read them back. While the widgets are being filled m_showing
 * is set, so that the signals this raises are not taken for the user's edits. RunToolsSetup loads
 * the entries, runs the dialog and saves only when it was accepted.
 */
#include "shell/ui/tools_setup_dlg.h"

#include "shell/external_tools.h"

#include "environment/ui/help_menu_qt.h"
#include "foundation/data_roots.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace ds {

namespace {

// One text row of the form. The object name is also the key into m_edits and m_browse, and the
// member pointer lets ShowTool and EditedTool copy the text in either direction with one loop, so
// a further text field needs a row in the table but no code in those two.
struct TEditField {
    const char* objectName;
    const char* label;
    std::string TToolEntry::*field;
};

// The editors of the text fields, in the order the dialog shows them.
const std::array<TEditField, 12>& EditFields() {
    // The count in the type has to match the rows: a larger one compiles, but leaves entries with
    // null names that the loops over the table would then use.
    static const std::array<TEditField, 12> fields = {{
        {"Exe_Pth", "Application:", &TToolEntry::executable},
        {"Exe_Par", "Parameters:", &TToolEntry::parameters},
        {"Prj_Pth", "Working directory:", &TToolEntry::workDir},
        {"Inp_", "Input files:", &TToolEntry::inp},
        {"Out_", "Output file:", &TToolEntry::out},
        {"Inp_Pth", "Standard input:", &TToolEntry::inpPth},
        {"Out_Pth", "Standard output:", &TToolEntry::outPth},
        {"Err_Pth", "Error output:", &TToolEntry::errPth},
        {"Msg_Hin", "Hints:", &TToolEntry::msgHin},
        {"Msg_War", "Warnings:", &TToolEntry::msgWar},
        {"Msg_Err", "Errors:", &TToolEntry::msgErr},
        {"Msg_Fat", "Fatal errors:", &TToolEntry::msgFat},
    }};
    return fields;
}

// The fields that matter only for a tool the program waits for.
bool OnlyWhenWaiting(std::string_view objectName) {
    // Goes by the parts of the name: "Msg_Hin" matches by its prefix and "Inp_Pth" by its suffix,
    // while "Inp_" matches neither and stays editable without waiting. A new field's name
    // therefore also decides whether UpdateEnabled switches it off.
    return objectName.starts_with("Msg_") ||
           (objectName.ends_with("_Pth") && objectName != "Exe_Pth" && objectName != "Prj_Pth");
}

// Ties a button to a text field. The constructor looks the button up from the field, so fieldName
// must equal an object name in EditFields, or the button is not created.
struct TBrowseButton {
    const char* fieldName;
    const char* objectName;
    TToolBrowse browse;
};

// The fields with a browse button beside them.
constexpr std::array<TBrowseButton, 5> BrowseButtons{{
    {"Exe_Pth", "BrowseExePthBtn", TToolBrowse::Program},
    {"Prj_Pth", "BrowsePrjPthBtn", TToolBrowse::WorkDir},
    {"Inp_Pth", "BrowseInpPthBtn", TToolBrowse::Input},
    {"Out_Pth", "BrowseOutPthBtn", TToolBrowse::Output},
    {"Err_Pth", "BrowseErrPthBtn", TToolBrowse::ErrorOutput},
}};

// The list of tools. Its drags carry a mark of this list, so that only its own entries are
// taken when dropped on it.
class TToolListWidget final : public QListWidget {
public:
    using QListWidget::QListWidget;

    static constexpr const char* DragFormat = "application/x-dadarev-tool-list";
    // The process id and the widget's address, such as "4120/94371840". The address alone could
    // occur in another process, and the process id alone would be the same for two lists in one
    // program.
    [[nodiscard]] QByteArray DragMark() const {
        return QByteArray::number(QCoreApplication::applicationPid()) + '/' +
               QByteArray::number(reinterpret_cast<quintptr>(this));
    }

protected:
    // Adds the mark to the data the base class makes, which can be null when there is nothing to
    // drag.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        QMimeData* mime = QListWidget::mimeData(items);
        if (mime != nullptr) {
            mime->setData(QString::fromLatin1(DragFormat), DragMark());
        }
        return mime;
    }
};

QToolButton* ListButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

} // namespace

// The presenter is constructed before any of the widgets, so it can't use the dialog as its view
// until this body has run. RunToolsSetup calls Open for that reason only after construction.
TToolsSetupDlg::TToolsSetupDlg(
    std::vector<TToolEntry> tools,
    std::function<std::optional<std::string>(std::string_view)> expandProgram,
    std::string installRoot, const std::vector<std::string>& nameChoices, QWidget* parent)
    : QDialog(parent),
      m_presenter(std::move(tools), *this, std::move(expandProgram), std::move(installRoot)) {
    setObjectName(QStringLiteral("ToolsSetup"));
    setWindowTitle(QStringLiteral("Tools Setup"));
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    // OwnDrag casts m_list to TToolListWidget without a check, so the list has to be made as that
    // class.
    m_list = new TToolListWidget(this);
    m_list->setObjectName(QStringLiteral("ToolList"));
    m_list->setToolTip(QStringLiteral("List of defined tools"));
    // An entry is dragged onto the place it takes; the presenter moves it.
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    // Qt delivers an item view's drag, drop and tool tip events to its viewport; a filter on the
    // list itself would not see them.
    m_list->viewport()->installEventFilter(this);
    left->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* add =
        ListButton(this, "NewToolBtn", QStringLiteral("New"), QStringLiteral("Add new tool"));
    m_remove = ListButton(this, "DelToolBtn", QStringLiteral("Delete"),
                          QStringLiteral("Delete selected tool"));
    m_up = ListButton(this, "MoveUpBtn", QStringLiteral("Up"),
                      QStringLiteral("Move selected tool up"));
    m_down = ListButton(this, "MoveDownBtn", QStringLiteral("Down"),
                        QStringLiteral("Move selected tool down"));
    auto* copy = ListButton(this, "CopyBtn", QStringLiteral("Copy"),
                            QStringLiteral("Duplicate selected tool"));
    for (QToolButton* button : {add, m_remove, m_up, m_down, copy}) {
        buttons->addWidget(button);
    }
    left->addLayout(buttons);
    top->addLayout(left);

    auto* form = new QFormLayout;
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("Exe_Dsc"));
    m_name->setEditable(true);
    for (const std::string& name : nameChoices) {
        m_name->addItem(ToQString(name));
    }
    form->addRow(QStringLiteral("Tool name:"), m_name);
    for (const TEditField& field : EditFields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(field.objectName));
        m_edits[field.objectName] = edit;
        const auto browse =
            std::find_if(BrowseButtons.begin(), BrowseButtons.end(), [&](const TBrowseButton& b) {
                return std::string_view(b.fieldName) == field.objectName;
            });
        // A field without a browse button takes the row alone; the others share it with the
        // button, and the stretch of 1 gives the edit the spare width.
        if (browse == BrowseButtons.end()) {
            form->addRow(QString::fromLatin1(field.label), edit);
            continue;
        }
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(browse->objectName));
        button->setText(QStringLiteral("..."));
        m_browse[field.objectName] = button;
        connect(button, &QToolButton::clicked, this,
                [this, which = browse->browse] { m_presenter.Browse(which); });
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        form->addRow(QString::fromLatin1(field.label), row);
    }
    m_appTyp = new QComboBox(this);
    m_appTyp->setObjectName(QStringLiteral("App_Typ"));
    // The position in this box is the value stored in appTyp, so reordering the texts would change
    // the meaning of entries already saved.
    m_appTyp->addItems({QStringLiteral("Autodetect (NT only)"), QStringLiteral("MS-DOS real mode"),
                        QStringLiteral("MS-DOS protected"), QStringLiteral("Windows 16 bits"),
                        QStringLiteral("Windows 32 bits")});
    form->addRow(QStringLiteral("Application type:"), m_appTyp);
    m_appWai = new QCheckBox(QStringLiteral("Wait for application termination"), this);
    m_appWai->setObjectName(QStringLiteral("App_Wai"));
    m_appRed = new QCheckBox(QStringLiteral("Redirection of application output"), this);
    m_appRed->setObjectName(QStringLiteral("App_Red"));
    form->addRow(m_appWai);
    form->addRow(m_appRed);
    m_exitCode = new QComboBox(this);
    m_exitCode->setObjectName(QStringLiteral("ExitCodeResult"));
    // EditedTool casts the position to TNonZeroExit and ShowTool casts it back, so the texts must
    // keep the order of that enumeration.
    m_exitCode->addItems({QStringLiteral("Ignore"), QStringLiteral("Display error"),
                          QStringLiteral("Show output file")});
    form->addRow(QStringLiteral("Non-zero exit code:"), m_exitCode);
    m_visible = new QCheckBox(QStringLiteral("Visible in Tools menu"), this);
    m_visible->setObjectName(QStringLiteral("VisibleInTools"));
    form->addRow(m_visible);
    // The shortcut is stored as the number of the shortcut editor's encoding.
    m_hotKey = new QKeySequenceEdit(this);
    m_hotKey->setObjectName(QStringLiteral("HotKey"));
    form->addRow(QStringLiteral("Shortcut:"), m_hotKey);
    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("ToolComment"));
    m_comment->setMaximumHeight(60);
    form->addRow(QStringLiteral("Comment:"), m_comment);
    top->addLayout(form, 1);

    auto* box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkBtn"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    box->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("HelpBtn"));
    connect(box, &QDialogButtonBox::helpRequested, this,
            [] { Shell().ShowHelpTopic("ToolsSetup"); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(box);

    // Both ways out end in done(), where a failed check can still keep the dialog open.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Clearing and refilling the list in ShowToolNames changes the current row as well; without
    // the m_showing test the presenter would be told to select row -1 in the middle of its own
    // update. A row the presenter already holds is not selected again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing && row != m_presenter.Index()) {
            m_presenter.Select(row);
        }
    });
    connect(add, &QToolButton::clicked, this, [this] { m_presenter.AddTool(); });
    connect(copy, &QToolButton::clicked, this, [this] { m_presenter.CopyTool(); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_presenter.DeleteTool(); });
    connect(m_up, &QToolButton::clicked, this, [this] { m_presenter.MoveUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { m_presenter.MoveDown(); });
    connect(m_appWai, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(m_visible, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // The list follows the name as it is typed. The m_showing test keeps ShowTool, which sets the
    // same text, from renaming whatever entry is current at that moment.
    connect(m_name, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_showing && m_list->currentItem() != nullptr) {
            m_list->currentItem()->setText(text);
        }
    });
}

TToolsSetupDlg::~TToolsSetupDlg() = default;

// QDialog's accept and reject both come through here. When the check fails on OK the dialog stays
// open with the edits in place; Cancel is not checked. The tool tip is taken down so that it
// doesn't outlast the dialog.
void TToolsSetupDlg::done(int result) {
    if (result == QDialog::Accepted && !m_presenter.Check()) {
        return;
    }
    QToolTip::hideText();
    QDialog::done(result);
}

// Data without the format gives an empty array, which can't equal the mark, so foreign drags fail
// the comparison. A current row is required because MoveTo receives only the target: the entry
// moved is the selected one.
bool TToolsSetupDlg::OwnDrag(const QDropEvent& event) const {
    const QMimeData* mime = event.mimeData();
    const QByteArray mark = static_cast<const TToolListWidget*>(m_list)->DragMark();
    return mime != nullptr &&
           mime->data(QString::fromLatin1(TToolListWidget::DragFormat)) == mark &&
           m_list->currentRow() >= 0;
}

// The row under the pointer, or -1 for a foreign drag and for the blank space beside the entries,
// where a drop then changes nothing. The event's position can be used as it is because it comes
// from the viewport.
int TToolsSetupDlg::DropRow(const QDropEvent& event) const {
    if (!OwnDrag(event)) {
        return -1;
    }
    const QListWidgetItem* item = m_list->itemAt(event.position().toPoint());
    return item != nullptr ? m_list->row(item) : -1;
}

// A name too wide for the list is shown in full over its own entry; otherwise the list's general
// hint appears. With a focus margin of 2, 4 pixels are added: in a viewport of 120 a name of 117
// counts as cut (121 > 120), one of 116 does not.
void TToolsSetupDlg::ShowListHint(const QHelpEvent& event) {
    QWidget* viewport = m_list->viewport();
    if (const QListWidgetItem* item = m_list->itemAt(event.pos())) {
        const QRect entry = m_list->visualItemRect(item);
        const int margin = 2 * m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
        if (m_list->fontMetrics().horizontalAdvance(item->text()) + margin > viewport->width()) {
            QToolTip::showText(viewport->mapToGlobal(entry.topLeft()), item->text(), viewport,
                               entry);
            return;
        }
    }
    QToolTip::showText(event.globalPos(), m_list->toolTip(), viewport);
}

// Returning true keeps the event from the list widget, so its own drop handling doesn't run beside
// the presenter's.
bool TToolsSetupDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_list->viewport()) {
        return QDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
    // Decided by the mark alone, not by the position: Qt sends move events only after an accepted
    // enter, and the pointer may well enter over blank space and reach an entry later.
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        drag->setAccepted(OwnDrag(*drag));
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DropRow(*drag) >= 0) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    // Left as a move, the drop would make the view that began the drag remove the dragged row
    // afterwards, from a list that should only mirror the presenter.
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (const int row = DropRow(*drop); row >= 0) {
            m_presenter.MoveTo(row);
        }
        // The list shows the presenter's order: the drag itself neither moves nor removes.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    case QEvent::ToolTip:
        ShowListHint(*static_cast<QHelpEvent*>(event));
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// Only the part of the filter before the first '|' is used: "Programs (*.exe)|*.exe" gives
// "Programs (*.exe)", and a filter without a '|' is taken whole. Cancelling gives nullopt.
std::optional<std::string> TToolsSetupDlg::ChooseToolFile(std::string_view title,
                                                          std::string_view filter,
                                                          std::string_view directory) {
    // The filters here name their patterns in their text, which is all the dialog needs.
    QFileDialog dialog(this, ToQString(title), ToQString(directory),
                       ToQString(filter.substr(0, filter.find('|'))));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Allows a name that doesn't exist yet, such as an output file the tool is still to create.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return FromQString(dialog.selectedFiles().front());
}

// Both clear and setCurrentRow would signal a row change, so m_showing covers them. As a result
// the new row is not passed to Select, and the fields on the right are not refreshed here; that
// takes a ShowTool call.
void TToolsSetupDlg::ShowToolNames(const std::vector<std::string>& names, int index) {
    m_showing = true;
    m_list->clear();
    for (const std::string& name : names) {
        m_list->addItem(ToQString(name));
    }
    m_list->setCurrentRow(index);
    m_showing = false;
}

// Null means that no entry is selected: the fields then show a default entry and are disabled.
void TToolsSetupDlg::ShowTool(const TToolEntry* tool) {
    m_showing = true;
    static const TToolEntry none;
    const TToolEntry& shown = tool != nullptr ? *tool : none;
    m_name->setEditText(ToQString(shown.name));
    for (const TEditField& field : EditFields()) {
        m_edits[field.objectName]->setText(ToQString(shown.*(field.field)));
    }
    m_appTyp->setCurrentIndex(shown.appTyp);
    m_exitCode->setCurrentIndex(static_cast<int>(shown.nonZeroExitCode));
    m_appWai->setChecked(shown.appWai);
    m_appRed->setChecked(shown.appRed);
    // Tested apart from the default entry, so the box is clear without a tool whatever that
    // entry's own value is.
    m_visible->setChecked(tool != nullptr && shown.visible);
    // Kept beside the editor, because the key sequence shown may not lead back to the same number;
    // EditedTool needs the original.
    m_hotKeyCode = shown.hotKeyCode;
    m_hotKey->setKeySequence(HotKeyToSequence(static_cast<std::uint16_t>(shown.hotKeyCode)));
    QString comment;
    for (const std::string& line : shown.comment) {
        comment += (comment.isEmpty() ? QString() : QStringLiteral("\n")) + ToQString(line);
    }
    m_comment->setPlainText(comment);
    // Covers the dialog's direct children, form labels included, and not the inner parts of combo
    // boxes and the like. Tool buttons are passed over: EnableListButtons governs those under the
    // list, and the loop below sets the browse buttons.
    for (QWidget* editor : findChildren<QWidget*>()) {
        if (editor != m_list && editor->parentWidget() == this &&
            qobject_cast<QToolButton*>(editor) == nullptr &&
            qobject_cast<QDialogButtonBox*>(editor) == nullptr) {
            editor->setEnabled(tool != nullptr);
        }
    }
    for (const auto& [field, button] : m_browse) {
        button->setEnabled(tool != nullptr);
    }
    m_showing = false;
    // Has to come last: the loops above enable every field of a selected tool, and this then
    // switches off those that its settings rule out.
    UpdateEnabled();
}

// Without a current row it leaves everything as ShowTool set it, since enabling by the check boxes
// would wake fields that have no entry. The row is read from the list, so the names must be shown
// before the tool: with a stale row, the fields of an emptied list would be enabled again.
void TToolsSetupDlg::UpdateEnabled() {
    if (m_list->currentRow() < 0) {
        return;
    }
    const bool waiting = m_appWai->isChecked();
    m_appRed->setEnabled(waiting);
    m_exitCode->setEnabled(waiting);
    for (const TEditField& field : EditFields()) {
        if (OnlyWhenWaiting(field.objectName)) {
            m_edits[field.objectName]->setEnabled(waiting);
            // Looked up with find because the message fields also depend on waiting but have no
            // button.
            if (const auto button = m_browse.find(field.objectName); button != m_browse.end()) {
                button->second->setEnabled(waiting);
            }
        }
    }
    // Disabling the editor doesn't clear it: EditedTool still reads the shortcut of a tool that is
    // hidden from the menu.
    m_hotKey->setEnabled(m_visible->isChecked());
}

void TToolsSetupDlg::EnableListButtons(bool up, bool down, bool remove) {
    m_up->setEnabled(up);
    m_down->setEnabled(down);
    m_remove->setEnabled(remove);
}

// Builds a new entry from the widgets instead of changing the old one, so any member of TToolEntry
// without an editor here would come back with its default value.
TToolEntry TToolsSetupDlg::EditedTool() const {
    TToolEntry tool;
    tool.name = FromQString(m_name->currentText());
    for (const TEditField& field : EditFields()) {
        tool.*(field.field) = FromQString(m_edits.at(field.objectName)->text());
    }
    tool.appTyp = m_appTyp->currentIndex();
    tool.nonZeroExitCode = static_cast<TNonZeroExit>(m_exitCode->currentIndex());
    tool.appWai = m_appWai->isChecked();
    // Redirection means nothing without waiting.
    tool.appRed = tool.appWai && m_appRed->isChecked();
    tool.visible = m_visible->isChecked();
    // A number without a key of its own here is kept as it was stored.
    const QKeySequence sequence = HotKeyToSequence(static_cast<std::uint16_t>(m_hotKeyCode));
    tool.hotKeyCode = m_hotKey->keySequence() == sequence
                          ? m_hotKeyCode
                          : SequenceToHotKey(m_hotKey->keySequence());
    const QString comment = m_comment->toPlainText();
    // Splitting an empty text gives one empty line, which would be stored as a comment of one line
    // instead of none. Blank lines inside a text are kept: "a", a blank line and "b" give three
    // lines.
    if (!comment.isEmpty()) {
        for (const QString& line : comment.split(QLatin1Char('\n'))) {
            tool.comment.push_back(FromQString(line));
        }
    }
    return tool;
}

// The index is the entry to open with, and on return the one last selected, also after Cancel.
// False means either that the dialog was cancelled or that saving failed.
bool RunToolsSetup(QWidget* parent,
                   std::function<std::optional<std::string>(std::string_view)> expandProgram,
                   int& index, const TToolSearchPlaces& places,
                   const std::vector<std::string>& nameChoices) {
    TToolsSetupDlg dialog(LoadToolDescriptions().tools, std::move(expandProgram), InstallRoot(),
                          nameChoices, parent);
    dialog.Presenter().Open(index);
    const bool ok = dialog.exec() == QDialog::Accepted;
    index = dialog.Presenter().Index();
    // The order of the test matters: after Cancel the save is not attempted, and the edited
    // entries are dropped with the dialog.
    if (!ok || !SaveToolDescriptions(dialog.Presenter().Tools())) {
        return false;
    }
    (void)FindAndSaveMissingTools(true, false, places);
    // The outcome of the search for missing tools is ignored, because the edited list has already
    // been saved by then.
    return true;
}

} // namespace ds
