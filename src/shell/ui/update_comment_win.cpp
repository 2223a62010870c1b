/*
 * Shows a package's description with the question whether to go on, and asks for the password of a
 * protected package. The buttons store their answer in m_answer before they close the dialog;
 * ShowUpdateDescription runs the dialog and reads the answer afterwards.
 */
#include "shell/ui/update_comment_win.h"

#include "shell/tool_macros.h"

#include "foundation/ui/qt_text.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

// The children are made in the initializer list and placed by the layouts at the end. The text is
// joined with one newline per line and set in one go.
TUpdateCommentWin::TUpdateCommentWin(const TLines& description, bool moreFollow, QWidget* parent)
    : QDialog(parent), m_commentary(new QPlainTextEdit(this)), m_question(new QLabel(this)),
      m_yes(new QPushButton(QStringLiteral("&Yes"), this)),
      m_no(new QPushButton(QStringLiteral("&No"), this)),
      m_yesToAll(new QPushButton(QStringLiteral("Yes to &All"), this)) {
    setWindowTitle(QStringLiteral("Update Package Description"));
    setObjectName(QStringLiteral("TUpdateCommentWin"));
    m_commentary->setObjectName(QStringLiteral("Commentary"));
    m_commentary->setReadOnly(true);
    m_commentary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QString text;
    for (const std::string& line : description) {
        text += ToQString(line) + QLatin1Char('\n');
    }
    m_commentary->setPlainText(text);
    m_question->setObjectName(QStringLiteral("QuestLbl"));
    m_question->setText(QStringLiteral("Proceed update?"));
    m_yes->setObjectName(QStringLiteral("YesBtn"));
    m_no->setObjectName(QStringLiteral("NoBtn"));
    m_yesToAll->setObjectName(QStringLiteral("YesToAllBtn"));
    // With no further package in the list there is nothing for "all" to cover, so the button is
    // hidden.
    m_yesToAll->setVisible(moreFollow);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_question);
    bottom->addStretch();
    bottom->addWidget(m_yes);
    bottom->addWidget(m_no);
    bottom->addWidget(m_yesToAll);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_commentary);
    layout->addLayout(bottom);
    resize(520, 360);
    // Enter answers Yes. Escape and the window's close button set no answer, so m_answer keeps its
    // initial No.
    m_yes->setDefault(true);
    m_yes->setFocus();
    connect(m_yes, &QPushButton::clicked, this, [this] {
        m_answer = TUpdateAnswer::Yes;
        accept();
    });
    connect(m_no, &QPushButton::clicked, this, [this] {
        m_answer = TUpdateAnswer::No;
        reject();
    });
    connect(m_yesToAll, &QPushButton::clicked, this, [this] {
        m_answer = TUpdateAnswer::YesToAll;
        accept();
    });
}

TUpdateAnswer ShowUpdateDescription(const TLines& description, bool moreFollow, QWidget* parent) {
    TUpdateCommentWin dialog(description, moreFollow, parent);
    // The result of exec is not used: it is Accepted for both Yes and YesToAll, and only Answer
    // tells them apart.
    dialog.exec();
    return dialog.Answer();
}

std::string AskPackagePassword(std::string_view title, std::string_view prompt, QWidget* parent) {
    bool ok = false;
    // Masked and never remembered: the entry has no history list.
    const QString answer =
        QInputDialog::getText(parent, ToQString(ToolQuestionCaption(title)), ToQString(prompt),
                              QLineEdit::Password, QString(), &ok);
    // A confirmed but empty entry gives the same empty string as Cancel, so callers can't tell the
    // two apart.
    return ok ? FromQString(answer) : std::string();
}

} // namespace ds
