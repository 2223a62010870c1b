#pragma once
// Answers a file dialog that a test meets with the file the test chose, whatever has the focus in
// the dialog.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace ds::test {

// Chooses path in dialog and accepts it. QFileDialog::selectFile leaves the name box as it is
// while that box has the focus (as it often has in a dialog just shown), and the dialog would
// then answer the name it was opened with; so the name is written into the box itself, and what
// the dialog would answer is checked before it is accepted. A dialog that would answer another
// file fails the test and is left to be closed without a choice.
inline bool ChooseInFileDialog(QFileDialog& dialog, const std::string& path) {
    const QString wanted = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    dialog.selectFile(wanted);
    if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        box->setText(QFileInfo(wanted).fileName());
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1 || QFileInfo(chosen.front()).absoluteFilePath() != wanted) {
        ADD_FAILURE() << "The file dialog would answer " << chosen.join('|').toStdString()
                      << ", not " << wanted.toStdString();
        return false;
    }
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
    return true;
}

} // namespace ds::test
