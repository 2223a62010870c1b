/*
 * Lays out a modal question with two read-only values and a group of radio buttons, and refills it
 * from a form each time Open is called. A pick goes to the presenter at once, as the button's
 * index in the form's choices. RunModal then runs the dialog and tells OK from the other ways of
 * closing it.
 */
#include "items/ui/default_value_question_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ds {

// m_presenter is declared last, so the widgets exist by the time it receives this view.
TDefaultValueQuestion::TDefaultValueQuestion(QWidget* parent)
    : QDialog(parent), m_question(new QLabel(this)), m_default(new QLineEdit(this)),
      m_new(new QLineEdit(this)), m_answer(new QGroupBox(QStringLiteral("Answer"), this)),
      m_answerLayout(new QVBoxLayout(m_answer)), m_presenter(*this) {
    setObjectName(QStringLiteral("TDefaultValueQuestion"));
    setWindowTitle(ToQString(DefaultValueCaption));
    setMinimumWidth(460);
    m_question->setWordWrap(true);
    m_default->setReadOnly(true);
    m_new->setReadOnly(true);
    m_answer->setToolTip(QStringLiteral("Select action"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_question);
    auto* values = new QFormLayout;
    values->addRow(QStringLiteral("Default value:"), m_default);
    values->addRow(QStringLiteral("New value:"), m_new);
    layout->addLayout(values);
    layout->addWidget(m_answer);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // OK carries no answer of its own: the presenter has already been told of each pick.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { m_presenter.HelpClick(); });
}

TDefaultValueQuestion::~TDefaultValueQuestion() = default;

void TDefaultValueQuestion::Open(const TDefaultValueForm& form) {
    m_question->setText(ToQString(form.question));
    m_default->setText(ToQString(form.defaultValue));
    m_default->setToolTip(ToQString(form.defaultHint));
    m_new->setText(ToQString(form.newValue));
    m_new->setToolTip(ToQString(form.newHint));
    // Deleting a button also takes it out of the layout. The vector has to be cleared afterwards,
    // as it would otherwise keep pointers to deleted buttons.
    for (QRadioButton* choice : m_choices) {
        delete choice;
    }
    m_choices.clear();
    for (std::size_t i = 0; i < form.choices.size(); ++i) {
        auto* choice = new QRadioButton(ToQString(form.choices[i]), m_answer);
        m_answerLayout->addWidget(choice);
        m_choices.push_back(choice);
        // The button is checked before its signal is connected, so preselecting does not call
        // Select. If form.selected matches no index, no button is checked.
        choice->setChecked(static_cast<int>(i) == form.selected);
        connect(choice, &QRadioButton::toggled, this, [this, i](bool on) {
            // Changing the choice toggles two buttons, the old one off and the new one on; the new
            // one alone is reported.
            if (on) {
                m_presenter.Select(static_cast<int>(i));
            }
        });
    }
}

bool TDefaultValueQuestion::RunModal() {
    return exec() == QDialog::Accepted;
}

} // namespace ds
