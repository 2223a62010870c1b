/*
 * Puts a tool's questions to the user in modal dialogs and hands the answers back as text. The box
 * is built apart from being run: the builder gives its input widget an object name, and the reader
 * finds the widget again by that name, so the names must stay the same in both. The two asking
 * methods share one convention: nullopt means the user called it off, while an empty string is a
 * valid answer.
 */
#include "shell/ui/tool_questions_dlg.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

// The widgets are children of the dialog and go with it. With a parent given, the returned pointer
// must be released before that parent is destroyed, since Qt deletes children too.
std::unique_ptr<QDialog> MakeToolQuestionBox(std::string_view caption, std::string_view prompt,
                                             std::string_view text, QWidget* parent,
                                             const std::vector<std::string>& history,
                                             bool halfWidth) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("ToolQuestion"));
    dialog->setWindowTitle(ToQString(caption));
    auto* label = new QLabel(ToQString(prompt), dialog.get());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QWidget* answer = nullptr;
    if (history.empty()) {
        auto* edit = new QLineEdit(ToQString(text), dialog.get());
        edit->setObjectName(QStringLiteral("EditLine"));
        answer = edit;
    } else {
        auto* combo = new QComboBox(dialog.get());
        combo->setObjectName(QStringLiteral("HistoryBox"));
        combo->setEditable(true);
        // An answer typed here is the caller's to keep; the list shows only the history given.
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const std::string& entry : history) {
            combo->addItem(ToQString(entry));
        }
        // Set after the items: the first item added to an empty combo box becomes current and puts
        // its own text in the edit line.
        combo->setEditText(ToQString(text));
        answer = combo;
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkBtn"));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(label);
    layout->addWidget(answer);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    // The height hint counts the widgets only once the layout holds them. Half width gives 420 / 2
    // = 210.
    dialog->resize(halfWidth ? ToolQuestionWidth / 2 : ToolQuestionWidth,
                   dialog->sizeHint().height());
    return dialog;
}

QString ToolQuestionAnswer(const QDialog& box) {
    // For an editable combo box this is the text in its edit line, so an answer outside the
    // history is returned as typed.
    if (const auto* combo = box.findChild<QComboBox*>(QStringLiteral("HistoryBox"))) {
        return combo->currentText();
    }
    const auto* edit = box.findChild<QLineEdit*>(QStringLiteral("EditLine"));
    return edit != nullptr ? edit->text() : QString();
}

std::optional<std::string> TToolQuestionsDlg::AskToolParameter(std::string_view caption,
                                                               std::string_view prompt,
                                                               std::string_view text) {
    const std::unique_ptr<QDialog> dialog =
        MakeToolQuestionBox(caption, prompt, text, QApplication::activeWindow());
    // Cancel and Escape both end here; OK on an emptied line goes on and returns an empty string.
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return FromQString(ToolQuestionAnswer(*dialog));
}

std::optional<std::string> TToolQuestionsDlg::AskToolFile(std::string_view title,
                                                          std::string_view folder) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title), ToQString(folder),
                       QStringLiteral("Any file (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        return FromQString(dialog.selectedFiles().front());
    }
    // Reached when the file dialog is cancelled. Yes returns an empty file name, so the tool can
    // still run; any other reply returns nullopt.
    if (ShowMessageBox(YN_CNFRM, "Unassigned file, do you want to run selected tool anyway?") !=
        ModalYes) {
        return std::nullopt;
    }
    return std::string();
}

} // namespace ds
