#pragma once
// The "Application Options" dialog of the CPU bean over TCpuOptionsWinPresenter: language,
// compiler, debugger, vector table placement and number formats.

#include "cpu/cpu_options_win_presenter.h"

#include <QDialog>

#include <map>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

namespace ds {

class TComp;
class TProject;

class TCpuOptionsWin final : public QDialog, private ICpuOptionsWinView {
    Q_OBJECT

public:
    TCpuOptionsWin(TCpuOptionsChoices choices, const TCpuAppOptions& options,
                   QWidget* parent = nullptr);
    ~TCpuOptionsWin() override;
    TCpuOptionsWin(const TCpuOptionsWin&) = delete;
    TCpuOptionsWin& operator=(const TCpuOptionsWin&) = delete;

    [[nodiscard]] TCpuOptionsWinPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QComboBox* Combo(std::string_view name) const;
    [[nodiscard]] QLabel* CompilerLabel() const { return m_compilerLabel; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }

private:
    void ShowCombo(std::string_view name, const TCpuCombo& combo) override;
    void ShowCompilerLabel(std::string_view text, bool error) override;
    void ShowIvtType(int index) override;
    void SetOkEnabled(bool enabled) override;
    void FocusControl(std::string_view name) override;

    TCpuOptionsWinPresenter m_presenter;
    std::map<std::string, QComboBox*, std::less<>> m_combos;
    QLabel* m_compilerLabel = nullptr;
    QButtonGroup* m_ivt = nullptr;
    QPushButton* m_ok = nullptr;
};

// The project's command on one of its CPU beans (nothing for nullptr or another kind of bean):
// only the warning beep while another CPU stands in for the target; otherwise the dialog, and
// after OK ApplyCpuApplicationOptionsOk.
void EditCpuApplicationOptions(TProject& project, TComp* cpuBean,
                               const TCompilerDescriptions& compilers, QWidget* parent);

} // namespace ds
