#pragma once
// Answers a file dialog of the program as the user does: the folder chosen, the name typed into
// the name box (which keeps what is typed while it has the focus), and accepted only once the
// dialog's choice is that file.

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace ds::test {

// An empty name chooses the folder itself (a folder dialog). QFileDialog::selectFile would leave
// the name box as it is while the box has the focus, as it often has in a dialog just shown: the
// dialog would then answer the name it was opened with. Typing, in turn, unselects the file the
// dialog was opened with only while the box has the focus, and a selected file is the dialog's
// answer before the typed name: whether the box has it yet depends on when the window system
// activates the dialog, so the selection is cleared first.
inline void TypeIntoFileDialog(QFileDialog& dialog, const std::string& folder,
                               const std::string& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    dialog.setDirectory(QString::fromStdString(folder));
    list->selectionModel()->clearSelection();
    edit->setText(QString::fromStdString(name));
    const std::string chosen = name.empty() ? folder : folder + "/" + name;
    ASSERT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(chosen)});
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
}

// The file path, by its folder and name.
inline void ChooseInFileDialog(QFileDialog& dialog, const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    TypeIntoFileDialog(dialog, file.absolutePath().toStdString(), file.fileName().toStdString());
}

} // namespace ds::test
