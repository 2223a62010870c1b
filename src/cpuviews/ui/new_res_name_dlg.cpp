/*
 * Asks for a peripheral's new name and hint and whether the beans follow. The constructor fills
 * the fields from the caller's texts, and the arrow button copies the default name over the new
 * one. ExecuteNewResNameDlg runs the dialog modally and writes the fields back to the caller's
 * variables after OK.
 */
#include "cpuviews/ui/new_res_name_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

namespace {
// These are the results for the caller, not Qt's own dialog codes: QDialog::Rejected is 0, but a
// cancelled dialog returns 2.
constexpr int DialogOk = 1;
constexpr int DialogCancel = 2;
} // namespace

TNewResNameDlg::TNewResNameDlg(QWidget* parent, std::string_view newName,
                               std::string_view defaultName, std::string_view hint)
    : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TNewResNameDlg"));
    setWindowTitle(QStringLiteral("New peripheral name"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    // The labels and the hint span all three columns; the row between them holds the new name, the
    // arrow button and the default name.
    grid->addWidget(new QLabel(QStringLiteral("New peripheral name:"), this), 0, 0, 1, 3);
    m_newName = new QLineEdit(ToQString(newName), this);
    m_newName->setObjectName(QStringLiteral("NewName"));
    grid->addWidget(m_newName, 1, 0);
    auto* setDefault = new QPushButton(QStringLiteral("<-"), this);
    setDefault->setObjectName(QStringLiteral("SetDefaultBtn"));
    setDefault->setFixedWidth(32);
    grid->addWidget(setDefault, 1, 1);
    m_defaultName = new QLineEdit(ToQString(defaultName), this);
    m_defaultName->setObjectName(QStringLiteral("DfltName"));
    // Read-only text can still be selected and copied.
    m_defaultName->setReadOnly(true);
    // The read-only default name shows on the button face; a line edit paints its field with
    // the base colour, so the base takes the face's colour.
    QPalette face = m_defaultName->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    m_defaultName->setPalette(face);
    grid->addWidget(m_defaultName, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("New peripheral hint:"), this), 2, 0, 1, 3);
    m_newHint = new QLineEdit(ToQString(hint), this);
    m_newHint->setObjectName(QStringLiteral("NewHint"));
    grid->addWidget(m_newHint, 3, 0, 1, 3);
    outer->addLayout(grid);
    // Set every time the dialog opens.
    m_renameInBeans = new QCheckBox(QStringLiteral("Rename peripheral in all beans"), this);
    m_renameInBeans->setChecked(true);
    outer->addWidget(m_renameInBeans);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    outer->addWidget(buttons);
    // The copied name stays editable, so the default can serve as a starting point.
    connect(setDefault, &QPushButton::clicked, this,
            [this] { m_newName->setText(m_defaultName->text()); });
    // OK closes the dialog without looking at the texts, so the caller receives whatever was
    // typed, even an empty name.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TNewResNameDlg::~TNewResNameDlg() = default;

// newName and hint work both ways: they supply the first texts and receive the edited ones. The
// new name comes back as typed, with no comparison against defaultName.
int ExecuteNewResNameDlg(QWidget* parent, std::string& newName, std::string_view defaultName,
                         std::string& hint, bool& renameInBeans) {
    TNewResNameDlg dialog(parent, newName, defaultName, hint);
    // Escape and the window's close button end in Rejected, the same as Cancel.
    if (dialog.exec() != QDialog::Accepted) {
        return DialogCancel;
    }
    // The fields belong to the local dialog, so their contents are copied out before it is
    // destroyed.
    newName = FromQString(dialog.NewName().text());
    hint = FromQString(dialog.NewHint().text());
    renameInBeans = dialog.RenameInBeans().isChecked();
    return DialogOk;
}

} // namespace ds
