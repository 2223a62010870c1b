#pragma once
// The dialog that chooses a shared bean: the header, the list of choices (a double-click acts as
// OK), the template hint, OK, Cancel and Help. Shows a TChooseSharedBeanPresenter.

#include "project/choose_shared_bean_presenter.h"

#include <QDialog>

class QLabel;
class QListWidget;

namespace ds {

class TChooseSharedBeanDlg final : public QDialog, public IChooseSharedBeanView {
    Q_OBJECT

public:
    explicit TChooseSharedBeanDlg(QWidget* parent = nullptr);
    ~TChooseSharedBeanDlg() override;
    TChooseSharedBeanDlg(const TChooseSharedBeanDlg&) = delete;
    TChooseSharedBeanDlg& operator=(const TChooseSharedBeanDlg&) = delete;

    [[nodiscard]] TChooseSharedBeanPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QListWidget* ChoiceList() const { return m_list; }
    [[nodiscard]] QLabel* Header() const { return m_header; }
    [[nodiscard]] QLabel* TemplateHint() const { return m_hint; }
    // OK as the button and a double-click press it: closes only while a line is selected.
    void OkClick();

    void Open(std::string_view header, const TSharedBeanChoices& choices, int selected) override;
    [[nodiscard]] bool RunModal() override;

private:
    QLabel* m_header;
    QListWidget* m_list;
    QLabel* m_hint;
    TChooseSharedBeanPresenter m_presenter;
};

} // namespace ds
