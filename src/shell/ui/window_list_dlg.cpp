/*
 * Lets the user pick one of several window names. The runner opens the dialog modally over the
 * active window and turns its outcome into an index into the given names, or into no value when
 * the user cancels.
 */
#include "shell/ui/window_list_dlg.h"

#include "foundation/ui/help_topic_property.h"
#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

TWindowListDlg::TWindowListDlg(const std::vector<std::string>& names, int selected, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_list(new QListWidget(this)) {
    setWindowTitle(ToQString(WindowListCaption));
    // The book describes the windows on its page of the user interface.
    setProperty(HelpTopicProperty, QStringLiteral("UserInterface"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    for (const std::string& name : names) {
        m_list->addItem(ToQString(name));
    }
    // Set once the items exist, as a row can't be current before it is there. An index outside the
    // list leaves no row current.
    m_list->setCurrentRow(selected);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&Select"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click first makes its item current, so Chosen returns that row.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TWindowListDlg::~TWindowListDlg() = default;

int TWindowListDlg::Chosen() const {
    // The rows keep the order of the names, so the row is also the index into them; -1 when no row
    // is current.
    return m_list->currentRow();
}

TWindowListDialogRunner::~TWindowListDialogRunner() = default;

std::optional<int> TWindowListDialogRunner::Run(const std::vector<std::string>& names,
                                                int selected) {
    TWindowListDlg dialog(names, selected, QApplication::activeWindow());
    // Cancel, Escape and closing the dialog all give no value, whatever row is current.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Chosen();
}

} // namespace ds
