#pragma once
// The modal "New peripheral name" dialog: the new name (with a button that copies the database
// name), the hint and whether the beans' references follow the rename.

#include <QDialog>

#include <string>
#include <string_view>

class QCheckBox;
class QLineEdit;

namespace ds {

class TNewResNameDlg final : public QDialog {
    Q_OBJECT
public:
    TNewResNameDlg(QWidget* parent, std::string_view newName, std::string_view defaultName,
                   std::string_view hint);
    ~TNewResNameDlg() override;

    [[nodiscard]] QLineEdit& NewName() const { return *m_newName; }
    [[nodiscard]] QLineEdit& NewHint() const { return *m_newHint; }
    [[nodiscard]] QCheckBox& RenameInBeans() const { return *m_renameInBeans; }

private:
    QLineEdit* m_newName = nullptr;
    QLineEdit* m_defaultName = nullptr;
    QLineEdit* m_newHint = nullptr;
    QCheckBox* m_renameInBeans = nullptr;
};

// Runs the dialog: 1 when confirmed with newName, hint and renameInBeans set from it, else 2 with
// them left as they were.
int ExecuteNewResNameDlg(QWidget* parent, std::string& newName, std::string_view defaultName,
                         std::string& hint, bool& renameInBeans);

} // namespace ds
