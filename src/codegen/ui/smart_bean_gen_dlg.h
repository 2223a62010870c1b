#pragma once
// The question "Smart detection of user changes in bean modules": the module's file name, the
// radio group "Action" with the five choices, OK and Help. Shows a TSmartBeanGenPresenter.

#include "codegen/smart_bean_gen_presenter.h"

#include <QDialog>

#include <vector>

class QLabel;
class QRadioButton;

namespace ds {

class TSmartBeanGenDlg final : public QDialog, public ISmartBeanGenView {
    Q_OBJECT

public:
    explicit TSmartBeanGenDlg(QWidget* parent = nullptr);
    ~TSmartBeanGenDlg() override;
    TSmartBeanGenDlg(const TSmartBeanGenDlg&) = delete;
    TSmartBeanGenDlg& operator=(const TSmartBeanGenDlg&) = delete;

    [[nodiscard]] TSmartBeanGenPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QRadioButton* Choice(int index) const;
    [[nodiscard]] QLabel* FileNameLabel() const { return m_fileName; }

    void Open(std::string_view fileName, int selected) override;
    void RunModal() override;

private:
    QLabel* m_fileName;
    std::vector<QRadioButton*> m_choices;
    TSmartBeanGenPresenter m_presenter;
};

} // namespace ds
