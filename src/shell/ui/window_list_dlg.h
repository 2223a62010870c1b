#pragma once
// The "Window List" dialog: the listed windows' names; "&Select" or a double click activates
// the chosen one.

#include "shell/window_list.h"

#include <QDialog>

class QListWidget;

namespace ds {

class TWindowListDlg final : public QDialog {
    Q_OBJECT

public:
    TWindowListDlg(const std::vector<std::string>& names, int selected, QWidget* parent = nullptr);
    ~TWindowListDlg() override;

    [[nodiscard]] QListWidget* List() const { return m_list; }
    [[nodiscard]] int Chosen() const;

private:
    QListWidget* m_list;
};

class TWindowListDialogRunner final : public IWindowListDialog {
public:
    ~TWindowListDialogRunner() override;
    std::optional<int> Run(const std::vector<std::string>& names, int selected) override;
};

} // namespace ds
