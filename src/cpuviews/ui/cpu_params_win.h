#pragma once
// The "CPU Parameters Overview" tool window: a table of the CPU variants of the browsing CPU
// beans that meet the CPU Query, with movable columns (rows stay where they are, so the
// commands take the row they show), and the command that adds the selected row's CPU to the
// project. The "CPU Query" dialog edits the criteria.

#include "cpuviews/browsing_cpus.h"
#include "cpuviews/cpu_params_presenter.h"
#include "items/window_names.h"
#include "shell/ui/listed_widget.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QTableWidget;

namespace ds {

class TComp;

class TCpuQueryDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultAll = 3;

    explicit TCpuQueryDlg(QWidget* parent);
    // The families of the selected producer ("all" first); the selection stays when it can.
    void SetProducers(const std::vector<std::string>& producers);
    void SetFamilies(const std::vector<std::string>& families);
    [[nodiscard]] TCpuQueryTexts Texts() const;
    void SetTexts(const TCpuQueryTexts& texts);
    [[nodiscard]] const TCpuQuery& Query() const { return m_query; }
    [[nodiscard]] QComboBox& Producers() const { return *m_producers; }
    // OK: checks the fields (the first bad one keeps the dialog open with its message) and
    // takes the criteria over; "Show all CPU types" takes every criterion as any.
    void done(int result) override;

    std::function<std::vector<std::string>(const std::string& producer)> familiesOf;

protected:
    // Places the dialog in the middle of the screen its overview is on.
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* Field(const char* hint);

    TCpuQuery m_query;
    QComboBox* m_producers = nullptr;
    QComboBox* m_families = nullptr;
    std::vector<QLineEdit*> m_fields;
    QCheckBox* m_watchdog = nullptr;
};

class TCpuParamsWin final : public QWidget {
    Q_OBJECT
public:
    // makeBeans creates the browsing CPU beans once (the window keeps them); addCpu adds a CPU
    // bean of the type with the variant to the current project; canAdd tells whether it may.
    TCpuParamsWin(std::function<std::unique_ptr<TBrowsingCpus>()> makeBeans,
                  std::function<void(const std::string& type, const std::string& variant)> addCpu,
                  std::function<bool()> canAdd);
    ~TCpuParamsWin() override;

    [[nodiscard]] TCpuParamsPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTableWidget& Table() const { return *m_table; }
    [[nodiscard]] TCpuQueryDlg& QueryDialog() const { return *m_query; }
    // Shows the query; rebuilds the table unless it was cancelled.
    void RunQuery();
    // Builds the table for the criteria.
    void RebuildList(const TCpuQuery& query);
    // The row's cell of a logical column, by the column's header.
    [[nodiscard]] QString Cell(int row, int logical) const;
    void AddSelectedCpu();
    void PrepareMenu();
    QAction* addAction = nullptr;
    QAction* queryAction = nullptr;
    QAction* helpAction = nullptr;

    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] std::vector<TCpu*> Cpus() const;

    std::function<std::unique_ptr<TBrowsingCpus>()> m_makeBeans;
    std::function<void(const std::string&, const std::string&)> m_addCpu;
    std::function<bool()> m_canAdd;
    std::unique_ptr<TBrowsingCpus> m_beans;
    bool m_beansMade = false;
    TCpuParamsPresenter m_presenter;
    QTableWidget* m_table = nullptr;
    QMenu* m_menu = nullptr;
    TCpuQueryDlg* m_query = nullptr;
    TListedWidget m_listed{*this, std::string(CpuParametersWindowName)};
};

} // namespace ds
