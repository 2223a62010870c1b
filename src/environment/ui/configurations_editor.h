#pragma once
// The "Configurations Editor" dialog: a grid of the project's beans by its configurations over
// TConfigurationsEditorPresenter. Double-click or Space toggles a bean, a right click on the
// target CPU column offers the CPU beans. The bean names and "Target CPU" are the column
// headers and the configuration names the row headers, which the user drags to move a column or
// a row: the grid's cell (r, c) is the presenter's (r + 1, c + 1).

#include "environment/configurations_editor_presenter.h"

#include <QDialog>

class QMenu;
class QTableWidget;

namespace ds {

class TConfigurationsEditor final : public QDialog, private IConfigurationsEditorView {
    Q_OBJECT

public:
    explicit TConfigurationsEditor(TProject& project, QWidget* parent = nullptr);
    ~TConfigurationsEditor() override;
    TConfigurationsEditor(const TConfigurationsEditor&) = delete;
    TConfigurationsEditor& operator=(const TConfigurationsEditor&) = delete;

    [[nodiscard]] TConfigurationsEditorPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTableWidget* Grid() const { return m_grid; }
    // The CPU popup the last right click opened (nullptr before the first).
    [[nodiscard]] QMenu* CpuMenu() const { return m_cpuMenu; }
    // Pops the CPU menu up at the cursor; tests leave it closed.
    bool popupMenus = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowGrid(const std::vector<std::vector<std::string>>& cells) override;
    void ShowCell(int row, int column, std::string_view text) override;
    void PopupCpuMenu(const std::vector<std::string>& names, int checked) override;

    TConfigurationsEditorPresenter m_presenter;
    QTableWidget* m_grid;
    QMenu* m_cpuMenu = nullptr;
};

// The project window's command: the warning beep without configurations or beans; otherwise
// the dialog, written back on OK. Errors of the project's lists reach the caller.
void EditConfigurations(TProject* project, QWidget* parent);

} // namespace ds
