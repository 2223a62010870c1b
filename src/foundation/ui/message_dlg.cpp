/*
 * Builds a modal box from a message request and reports which button ended it. The constructor
 * lays out icon, text, optional check box and buttons; a click stores its modal result before
 * closing, while a rejection stores ModalNone. The responder runs the box and reads the outcome
 * from Answer(), not from the return value of exec(), so the stored result is what counts.
 */
#include "foundation/ui/message_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ds {

namespace {

// The mnemonics must differ within one box: "&No" takes Alt+N, so "N&o to All" takes Alt+O, and
// "Yes to &All" takes Alt+A beside "&Yes" with Alt+Y. A result without a caption here shows as its
// number.
QString ButtonCaption(int result) {
    switch (result) {
    case ModalOk:
        return QStringLiteral("OK");
    case ModalCancel:
        return QStringLiteral("Cancel");
    case ModalYes:
        return QStringLiteral("&Yes");
    case ModalNo:
        return QStringLiteral("&No");
    case ModalIgnore:
        return QStringLiteral("&Ignore");
    case ModalNoToAll:
        return QStringLiteral("N&o to All");
    case ModalYesToAll:
        return QStringLiteral("Yes to &All");
    default:
        return QString::number(result);
    }
}

QString DialogCaption(TMsgDialogType type) {
    switch (type) {
    case TMsgDialogType::Information:
        return QStringLiteral("Information");
    case TMsgDialogType::Confirmation:
        return QStringLiteral("Confirm");
    case TMsgDialogType::Warning:
        return QStringLiteral("Warning");
    case TMsgDialogType::Error:
        return QStringLiteral("Error");
    }
    return {};
}

QStyle::StandardPixmap DialogIcon(TMsgDialogType type) {
    switch (type) {
    case TMsgDialogType::Information:
        return QStyle::SP_MessageBoxInformation;
    case TMsgDialogType::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case TMsgDialogType::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgDialogType::Error:
        return QStyle::SP_MessageBoxCritical;
    }
    return QStyle::SP_MessageBoxCritical;
}

} // namespace

TMessageDlg::TMessageDlg(const TMessageRequest& request, QWidget* parent) : QDialog(parent) {
    // A system box brings its own caption; other boxes are titled by their type.
    setWindowTitle(request.systemBox ? ToQString(request.caption)
                                     : DialogCaption(request.dialogType));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    layout->addLayout(top);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(DialogIcon(request.dialogType)).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* text = new QLabel(ToQString(request.text), this);
    text->setWordWrap(true);
    // Left to detect the format, QLabel would read text such as "<b>" as markup and not show it
    // literally.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(text, 1);
    if (request.hasCheck) {
        m_check = new QCheckBox(ToQString(request.checkCaption), this);
        m_check->setChecked(request.checkState);
        layout->addWidget(m_check);
    }
    auto* row = new QHBoxLayout();
    // This stretch and the one added after the buttons share the spare width, which centres the
    // row.
    row->addStretch(1);
    layout->addLayout(row);
    for (const int result : request.buttons) {
        auto* button = new QPushButton(ButtonCaption(result), this);
        // Buttons in a QDialog are auto-default, so the focused one would take over Enter. With
        // that off, Enter stays with the button made default below.
        button->setAutoDefault(false);
        // The result is captured by value because the loop variable is gone when the click comes.
        // A Cancel button also ends through done(), not reject(), so its ModalCancel is kept apart
        // from Escape.
        connect(button, &QPushButton::clicked, this, [this, result] {
            m_result = result;
            done(result);
        });
        row->addWidget(button);
        m_buttons.emplace_back(result, button);
    }
    // When the requested default is not among the buttons, none is made default here.
    if (QPushButton* focus = Button(request.defaultButton)) {
        focus->setDefault(true);
        focus->setFocus();
    }
    row->addStretch(1);
}

TMessageDlg::~TMessageDlg() = default;

QPushButton* TMessageDlg::Button(int modalResult) const {
    for (const auto& [result, button] : m_buttons) {
        if (result == modalResult) {
            return button;
        }
    }
    return nullptr;
}

TMessageAnswer TMessageDlg::Answer() const {
    return {m_result, m_check != nullptr && m_check->isChecked()};
}

void TMessageDlg::reject() {
    // Escape or the close box: no button was pressed; the service decides what that means.
    m_result = ModalNone;
    QDialog::reject();
}

TDialogResponder::~TDialogResponder() = default;

TMessageAnswer TDialogResponder::Respond(const TMessageRequest& request) {
    TMessageDlg dialog(request, QApplication::activeWindow());
    (void)dialog.exec();
    TMessageAnswer answer = dialog.Answer();
    // Without a check box Answer() reports false, so the state from the request is handed back
    // unchanged.
    if (!request.hasCheck) {
        answer.checkState = request.checkState;
    }
    return answer;
}

} // namespace ds
