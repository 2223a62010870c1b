#pragma once
// The check-list dialog: the header text, the list of texts with check boxes, "All", "None",
// the optional extra command, OK and Cancel. Shows a TCheckListPresenter modally.

#include "shell/check_list_presenter.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace ds {

class TCheckListDlg final : public QDialog {
    Q_OBJECT

public:
    explicit TCheckListDlg(TCheckListPresenter& presenter, QWidget* parent = nullptr);
    ~TCheckListDlg() override;
    TCheckListDlg(const TCheckListDlg&) = delete;
    TCheckListDlg& operator=(const TCheckListDlg&) = delete;

    [[nodiscard]] QListWidget* List() const { return m_list; }
    [[nodiscard]] QPushButton* Button(const QString& text) const;

private:
    void ShowChecks();
    // Widens the dialog so that the widest text shows whole.
    void Widen();

    TCheckListPresenter& m_presenter;
    QListWidget* m_list;
};

// Shows the dialog for TCheckListQuestion, modal over the active window.
class TCheckListDlgHost final : public ICheckListDlgHost {
public:
    ~TCheckListDlgHost() override;
    bool Execute(TCheckListPresenter& presenter) override;
};

} // namespace ds
