/*
 * Lays out the dialog's controls and passes what the user does in them to TEdResPresenter, which
 * fills them again through the view methods such as ShowEntries and ShowFields. The constructor
 * creates the controls, then the presenter, then the connections, and that order has to stay.
 * Updates made by the presenter are kept from coming back as user input by m_filling for the list
 * and by the use of textEdited for the edits. Closing goes through done, where the presenter can
 * refuse it.
 */
#include "cpuviews/ui/ed_res_dlg.h"

#include "foundation/ks_sts.h"
#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace ds {

namespace {
// A caption's position becomes its button id and is cast to TResType, so the order here must match
// that enumeration. The loop in the constructor counts to 9 and must change with the table.
constexpr const char* TypeCaptions[] = {"&All",        "Pins",           "IO P&ins",
                                        "IO &Ports",   "&Timers",        "&Watchdogs",
                                        "&Converters", "Co&mmunication", "Extern &Interrupts"};
} // namespace

TEdResDlg::TEdResDlg(QWidget* parent, TCpu* cpu, std::string_view cpuBeanName, const TKS_Sts& sts)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TEdResDlg"));
    auto* outer = new QHBoxLayout(this);
    auto* typeBox = new QGroupBox(QStringLiteral("&Peripheral type"), this);
    typeBox->setToolTip(QStringLiteral("Select peripheral type "));
    auto* typeLayout = new QVBoxLayout(typeBox);
    m_types = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(TypeCaptions[i]), typeBox);
        m_types->addButton(radio, i);
        typeLayout->addWidget(radio);
    }
    // Checking a button from code does not emit idClicked, so this does not ask the presenter for
    // a type.
    m_types->button(0)->setChecked(true);
    outer->addWidget(typeBox);
    auto* right = new QGridLayout();
    auto* listLabel = new QLabel(QStringLiteral("&CPU peripherals:"), this);
    right->addWidget(listLabel, 0, 0, 1, 3);
    m_resources = new QListWidget(this);
    // The buddy receives the focus when the label's underlined shortcut letter is pressed.
    listLabel->setBuddy(m_resources);
    m_resources->setToolTip(QStringLiteral("Peripheral list of selected type"));
    right->addWidget(m_resources, 1, 0, 1, 3);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    right->addWidget(nameLabel, 2, 0, 1, 3);
    m_newName = new QLineEdit(this);
    nameLabel->setBuddy(m_newName);
    m_newName->setToolTip(QStringLiteral("Actual peripheral name"));
    right->addWidget(m_newName, 3, 0);
    auto* copy = new QPushButton(QStringLiteral("<-"), this);
    copy->setToolTip(QStringLiteral("Restore default peripheral name"));
    copy->setFixedWidth(32);
    right->addWidget(copy, 3, 1);
    m_defaultName = new QLineEdit(this);
    m_defaultName->setReadOnly(true);
    // Without focus the field is passed over by Tab and by mouse clicks, so going from the name to
    // the next control does not stop here.
    m_defaultName->setFocusPolicy(Qt::NoFocus);
    m_defaultName->setToolTip(QStringLiteral("Default peripheral name"));
    right->addWidget(m_defaultName, 3, 2);
    auto* hintLabel = new QLabel(QStringLiteral("&Hint:"), this);
    right->addWidget(hintLabel, 4, 0, 1, 3);
    m_newHint = new QLineEdit(this);
    hintLabel->setBuddy(m_newHint);
    m_newHint->setToolTip(QStringLiteral("Peripheral hint (short description)"));
    right->addWidget(m_newHint, 5, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* defaults =
        buttons->addButton(QStringLiteral("Restore &default"), QDialogButtonBox::ResetRole);
    defaults->setToolTip(QStringLiteral("Restore all default paripheral names"));
    m_okBtn = buttons->addButton(QDialogButtonBox::Ok);
    m_okBtn->setToolTip(QStringLiteral("Accept changes"));
    m_cancelBtn = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelBtn->setToolTip(QStringLiteral("Cancel changes"));
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setToolTip(QStringLiteral("Help!"));
    connect(help, &QPushButton::clicked, this, [] { TEdResPresenter::Help(); });
    right->addWidget(buttons, 6, 0, 1, 3);
    outer->addLayout(right, 1);
    // In a frozen project the list can still be browsed and the dialog cancelled. The name edit is
    // absent here because ShowFields sets its state each time. The casts give the braced list a
    // single element type, which the loop needs.
    if (sts.Frozen) {
        for (QWidget* off : {static_cast<QWidget*>(defaults), static_cast<QWidget*>(m_okBtn),
                             static_cast<QWidget*>(m_newHint), static_cast<QWidget*>(copy)}) {
            off->setEnabled(false);
        }
    }
    // The presenter receives this dialog as its view, so every control it may fill has to exist
    // already. The signals and filters below use m_presenter and are therefore installed after it
    // is set.
    m_presenter = std::make_unique<TEdResPresenter>(*this, cpu, cpuBeanName, sts);
    // Without tracking, Qt reports mouse moves only while a button is held, and the hint would not
    // follow the pointer. The moves arrive at the viewport, so that is what the filter watches.
    m_resources->setMouseTracking(true);
    m_resources->viewport()->installEventFilter(this);
    connect(m_types, &QButtonGroup::idClicked, this,
            [this](int id) { m_presenter->SelectType(static_cast<TResType>(id)); });
    connect(m_resources, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling) {
            m_presenter->SelectEntry(row);
        }
    });
    // Unlike textChanged, textEdited is not emitted by setText, so the texts written by ShowFields
    // do not return to the presenter as edits.
    connect(m_newName, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_presenter->SetNameText(FromQString(text)); });
    // The name is applied when the focus leaves it for another control (below), not on
    // editingFinished: Return also emits that and then presses OK, whose own check would ask
    // the same question a second time.
    m_newName->installEventFilter(this);
    connect(m_newHint, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_presenter->SetHintText(FromQString(text)); });
    connect(m_newHint, &QLineEdit::editingFinished, this, [this] { m_presenter->NewHintExit(); });
    connect(copy, &QPushButton::clicked, this, [this] { m_presenter->CopyDefault(); });
    connect(defaults, &QPushButton::clicked, this, [this] { m_presenter->RestoreAllDefaults(); });
    // Both accept and reject end in done, so OK and Cancel pass the same check there.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TEdResDlg::~TEdResDlg() = default;

void TEdResDlg::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

// Clearing and refilling the list changes the current row, which could otherwise reach SelectEntry
// with rows of a half-built list. The flag holds those signals back until the selected row is set.
void TEdResDlg::ShowEntries(const std::vector<std::string>& entries, int selected) {
    m_filling = true;
    m_resources->clear();
    for (const std::string& entry : entries) {
        m_resources->addItem(ToQString(entry));
    }
    m_resources->setCurrentRow(selected);
    m_filling = false;
}

void TEdResDlg::ShowFields(std::string_view newName, bool nameEnabled, std::string_view defaultName,
                           std::string_view hint) {
    m_newName->setText(ToQString(newName));
    m_newName->setEnabled(nameEnabled);
    m_defaultName->setText(ToQString(defaultName));
    m_newHint->setText(ToQString(hint));
}

// An empty hint brings back the general text given in the constructor.
void TEdResDlg::SetListHint(std::string_view hint) {
    m_resources->setToolTip(hint.empty() ? QStringLiteral("Peripheral list of selected type")
                                         : ToQString(hint));
}

void TEdResDlg::FocusNewName() {
    m_newName->setFocus();
    // With the whole name selected, typing replaces it.
    m_newName->selectAll();
}

void TEdResDlg::ShowEntryText(int index, std::string_view text) {
    // The list returns null for an index outside its rows, and such a call changes nothing.
    if (QListWidgetItem* item = m_resources->item(index)) {
        item->setText(ToQString(text));
    }
}

void TEdResDlg::ListMouseMove(int y) {
    // The fixed x of 1 lets the height alone decide, so the empty space right of a short entry
    // counts too. Below the last entry the index is invalid and -1 is passed on.
    const QModelIndex at = m_resources->indexAt(QPoint(1, y));
    const QString hint = ToQString(m_presenter->EntryHint(at.isValid() ? at.row() : -1));
    // The tooltip is touched only when the text changes. Hiding the old one keeps it from standing
    // over a different entry, while moves within one entry leave it open.
    if (hint != m_resources->toolTip()) {
        m_resources->setToolTip(hint);
        QToolTip::hideText();
    }
}

bool TEdResDlg::LeavesNameForControl(const QFocusEvent& event) const {
    // Another window taking the focus (a question, a menu) is not leaving the edit; OK and
    // Cancel decide themselves what becomes of the name when they close the dialog.
    if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason) {
        return false;
    }
    // Qt has already moved the focus when it sends FocusOut, so this is the receiving widget. A
    // null one counts as leaving the name.
    const QWidget* next = QApplication::focusWidget();
    return next != m_okBtn && next != m_cancelBtn;
}

// Both events are only observed: they go on to the base class, so the list and the edit still
// handle them.
bool TEdResDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_resources->viewport() && event->type() == QEvent::MouseMove) {
        ListMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().y());
    }
    if (watched == m_newName && event->type() == QEvent::FocusOut &&
        LeavesNameForControl(*static_cast<QFocusEvent*>(event))) {
        m_presenter->NewNameExit();
    }
    return QDialog::eventFilter(watched, event);
}

// Returning without calling the base keeps the dialog open and its exec running. The presenter is
// told whether the changes are being accepted, so it can treat OK and Cancel differently; Escape
// arrives here as a rejection.
void TEdResDlg::done(int result) {
    if (!m_presenter->CloseQuery(result == QDialog::Accepted)) {
        return;
    }
    QDialog::done(result);
}

} // namespace ds
