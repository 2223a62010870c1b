/*
 * Builds the modal question and ties its widgets to m_presenter. The presenter sets the file name
 * and starting choice through Open and shows the dialog through RunModal. In the other direction,
 * each radio button turned on reports its index through Select, and Help goes to HelpClick. The
 * position in SmartBeanActionItems is the shared key: it orders the buttons, indexes m_choices and
 * is the number passed to Select.
 */
#include "codegen/ui/smart_bean_gen_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ds {

TSmartBeanGenDlg::TSmartBeanGenDlg(QWidget* parent)
    : QDialog(parent), m_fileName(new QLabel(this)), m_presenter(*this) {
    setObjectName(QStringLiteral("TSmartBeanGenDialog"));
    setWindowTitle(ToQString(SmartBeanActionCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ToQString(SmartBeanGenLabel), this));
    m_fileName->setObjectName(QStringLiteral("FileNameLbl"));
    m_fileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_fileName);
    auto* group = new QGroupBox(QStringLiteral("Action"), this);
    group->setObjectName(QStringLiteral("Action"));
    auto* groupLayout = new QVBoxLayout(group);
    for (std::size_t i = 0; i < SmartBeanActionItems.size(); ++i) {
        auto* choice = new QRadioButton(ToQString(SmartBeanActionItems[i]), group);
        groupLayout->addWidget(choice);
        m_choices.push_back(choice);
        // A change of choice toggles two buttons, the old one off and the new one on; only the
        // latter is reported, so Select runs once per change. The index is captured by value
        // because the loop variable is gone when the signal comes.
        connect(choice, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) {
                m_presenter.Select(static_cast<int>(i));
            }
        });
    }
    layout->addWidget(group);
    auto* description = new QLabel(ToQString(SmartBeanGenDescription), this);
    description->setObjectName(QStringLiteral("DesctiptionText"));
    description->setWordWrap(true);
    layout->addWidget(description);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { m_presenter.HelpClick(); });
}

TSmartBeanGenDlg::~TSmartBeanGenDlg() = default;

// Gives nullptr for an index outside the list, which callers must test: with five choices, 0 to 4
// find a button, -1 and 5 do not.
QRadioButton* TSmartBeanGenDlg::Choice(int index) const {
    return index >= 0 && index < static_cast<int>(m_choices.size())
               ? m_choices[static_cast<std::size_t>(index)]
               : nullptr;
}

void TSmartBeanGenDlg::Open(std::string_view fileName, int selected) {
    m_fileName->setText(ToQString(fileName));
    // An index without a button leaves the earlier check and focus as they were. Checking a button
    // that is already checked emits no toggled signal, so Select is not called then.
    if (QRadioButton* choice = Choice(selected)) {
        choice->setChecked(true);
        // The question is asked again for the next module: the focus left on another choice
        // would make the arrow keys move it without choosing.
        choice->setFocus();
    }
}

// The result code is dropped, since the choice has already reached the presenter through Select.
void TSmartBeanGenDlg::RunModal() {
    (void)exec();
}

} // namespace ds
