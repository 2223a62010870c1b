#include "shell/ui/tool_questions_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

std::unique_ptr<QDialog> MakeToolQuestionBox(std::string_view caption, std::string_view prompt,
                                             std::string_view text, QWidget* parent) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("ToolQuestion"));
    dialog->setWindowTitle(ToQString(caption));
    auto* label = new QLabel(ToQString(prompt), dialog.get());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* edit = new QLineEdit(ToQString(text), dialog.get());
    edit->setObjectName(QStringLiteral("EditLine"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkBtn"));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    dialog->resize(420, dialog->sizeHint().height());
    return dialog;
}

std::optional<std::string> TToolQuestionsDlg::AskToolParameter(std::string_view caption,
                                                               std::string_view prompt,
                                                               std::string_view text) {
    const std::unique_ptr<QDialog> dialog =
        MakeToolQuestionBox(caption, prompt, text, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return FromQString(dialog->findChild<QLineEdit*>(QStringLiteral("EditLine"))->text());
}

std::optional<std::string> TToolQuestionsDlg::AskToolFile(std::string_view title,
                                                          std::string_view folder) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title), ToQString(folder),
                       QStringLiteral("Any file (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return FromQString(dialog.selectedFiles().front());
}

} // namespace ds
