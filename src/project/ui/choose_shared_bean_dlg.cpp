/*
 * Qt window for picking a shared bean from a list of lines. The widgets hold no decisions:
 * selection changes, OK and Help go to m_presenter, which also decides whether OK may close the
 * window. Open fills the widgets for one question, and RunModal then shows the window and reports
 * how it was closed.
 */
#include "project/ui/choose_shared_bean_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

// Widgets are created with this dialog as parent, so Qt deletes them with it and no destructor
// code is needed.
TChooseSharedBeanDlg::TChooseSharedBeanDlg(QWidget* parent)
    : QDialog(parent), m_header(new QLabel(this)), m_list(new QListWidget(this)),
      m_hint(new QLabel(ToQString(ChooseSharedBeanTemplateHint), this)), m_presenter(*this) {
    setObjectName(QStringLiteral("TChooseSharedBeanDlg"));
    setWindowTitle(ToQString(ChooseSharedBeanCaption));
    resize(520, 320);
    m_header->setObjectName(QStringLiteral("Header"));
    m_header->setWordWrap(true);
    m_list->setObjectName(QStringLiteral("ChoiceList"));
    m_list->setToolTip(ToQString(ChooseSharedBeanListHint));
    m_hint->setObjectName(QStringLiteral("TemplHint"));
    m_hint->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    // The list alone has a stretch factor, so it takes the extra height when the window grows.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKbtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TChooseSharedBeanDlg::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { m_presenter.HelpClick(); });
    // A double click takes the same path as OK, so the presenter's check applies to it too.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
    // The selection, not the current line: Ctrl and a click clears the line but keeps it current.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        // An empty selection is passed on as -1, otherwise the row, which equals the index in
        // choices.lines because Open adds the lines in order.
        m_presenter.Select(selected.isEmpty() ? -1 : m_list->row(selected.front()));
    });
}

TChooseSharedBeanDlg::~TChooseSharedBeanDlg() = default;

// When the presenter refuses, nothing happens and the window stays open.
void TChooseSharedBeanDlg::OkClick() {
    if (m_presenter.CanClose(true)) {
        accept();
    }
}

void TChooseSharedBeanDlg::Open(std::string_view header, const TSharedBeanChoices& choices,
                                int selected) {
    m_header->setText(ToQString(header));
    // Drops the lines of an earlier question, since the same dialog can be opened again.
    m_list->clear();
    for (const std::string& line : choices.lines) {
        m_list->addItem(ToQString(line));
    }
    // Comes after the filling, because a row can only be made current once it exists; -1 leaves no
    // current row.
    m_list->setCurrentRow(selected);
    m_hint->setVisible(choices.showTemplateHint);
}

// Blocks until the window closes. Cancel and Escape both end in reject(), so they give false.
bool TChooseSharedBeanDlg::RunModal() {
    return exec() == QDialog::Accepted;
}

} // namespace ds
