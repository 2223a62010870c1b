#pragma once
// The Configurations Editor: the project's beans by its configurations as one grid of "Y" and
// "N", with each configuration's target CPU, written back to the project on OK. The grid keeps
// the object each cell stands for, so rows and columns the user moved are written by object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TConfiguration;
class TProject;

// What the presenter asks of the grid window.
class IConfigurationsEditorView {
public:
    virtual ~IConfigurationsEditorView();
    // The whole grid, row 0 and column 0 being the headers.
    virtual void ShowGrid(const std::vector<std::vector<std::string>>& cells) = 0;
    virtual void ShowCell(int row, int column, std::string_view text) = 0;
    // Pops up one item per CPU bean; checked: the index of the checked one, -1 for none.
    virtual void PopupCpuMenu(const std::vector<std::string>& names, int checked) = 0;
};

inline constexpr std::string_view ConfigurationsHelpTopic = "ConfigurationsEdit";
inline constexpr std::string_view ConfigurationsUsage =
    "Configurations Editor: Use double-click to enable/disable selected bean; Use right mouse "
    "button click to select another target CPU";

class TConfigurationsEditorPresenter final {
public:
    TConfigurationsEditorPresenter(TProject& project, IConfigurationsEditorView& view);

    // Whether the dialog opens for the project at all: it needs configurations and beans.
    [[nodiscard]] static bool CanEdit(const TProject* project);
    // Brings the active configuration's target CPU up to date and fills the grid. Throws "Item
    // not found" for a bean missing in a configuration's list.
    void Fill();

    [[nodiscard]] int RowCount() const { return static_cast<int>(m_cells.size()); }
    [[nodiscard]] int ColumnCount() const {
        return m_cells.empty() ? 0 : static_cast<int>(m_cells.front().size());
    }
    [[nodiscard]] const std::string& Text(int row, int column) const;

    // A left double-click; toggles a cell under a bean column.
    void DoubleClick(int row, int column);
    // The Space key on the current cell.
    void SpaceKey(int row, int column);
    // A right click: on the target CPU column, pops up the CPU beans.
    void RightClick(int row, int column);
    // An item of the popup that the last right click opened.
    void ChooseCpu(int index);
    // The user dragged a row or column (not the headers) to another place.
    void MoveRow(int from, int to);
    void MoveColumn(int from, int to);

    // OK: writes every configuration and marks the project changed. False, with the error shown
    // and the project untouched, when a configuration lacks an entry for a bean of the grid.
    bool Apply();

private:
    struct TCell {
        std::string text;
        TComp* bean = nullptr;            // column header of a bean
        TConfiguration* config = nullptr; // row header
        TComp* cpu = nullptr;             // a target CPU cell the user chose a CPU in
    };

    void Toggle(int row, int column);
    [[nodiscard]] bool InGrid(int row, int column) const;
    [[nodiscard]] bool MissingEntry() const;
    void ShowAll();

    TProject& m_project;
    IConfigurationsEditorView& m_view;
    std::vector<std::vector<TCell>> m_cells;
    std::vector<TComp*> m_popupCpus;
    int m_popupRow = -1;
    int m_popupColumn = -1;
};

} // namespace ds
