/*
 * Edits the project's enable flags and target CPUs in a grid of cells kept apart from the project
 * until OK. Fill builds the cells, the mouse and key handlers change them and repaint through the
 * view, and Apply writes them back. Header cells in row 0 and column 0 carry the bean and
 * configuration pointers through which later steps find their objects, so a moved row or column
 * keeps its meaning. These pointers are plain and not owned: the objects must stay alive from Fill
 * until Apply is done.
 */
#include "environment/configurations_editor_presenter.h"

#include "foundation/message_box.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/item_bool_list.h"
#include "project/project.h"

#include <algorithm>
#include <utility>

namespace ds {

IConfigurationsEditorView::~IConfigurationsEditorView() = default;

// The node list of the beans in a configuration's enabled lists.
static constexpr int BeanListIndex = 4;
static constexpr std::string_view TargetCpuHeader = "Target CPU";
static constexpr std::string_view NoCpuSelected = "no CPU selected";
static constexpr std::string_view EditUndoText = "Edit Configurations";
// The text TItemBoolList raises when OK writes a bean a list has no entry for.
static constexpr std::string_view MissingEntryMessage =
    "Internal error in TItemBoolList: Item not found";

TConfigurationsEditorPresenter::TConfigurationsEditorPresenter(TProject& project,
                                                               IConfigurationsEditorView& view)
    : m_project(project), m_view(view) {}

bool TConfigurationsEditorPresenter::CanEdit(const TProject* project) {
    return project != nullptr && project->GetConfigurationCount() > 0 &&
           project->GetBeanCount() > 0;
}

// An id that no CPU bean has is no error here: it yields the "no CPU selected" text.
static std::string CpuName(const TProject& project, std::int32_t id) {
    for (int i = 0; i < project.GetCpuCount(); ++i) {
        const TComp* cpu = project.GetCpu(i);
        if (cpu != nullptr && cpu->GetId() == id) {
            return cpu->GetName();
        }
    }
    return std::string(NoCpuSelected);
}

// Lays out one header row plus a row per configuration, and a name column, the target CPU column
// and a column per bean: 2 configurations and 3 beans make 3 rows of 5 cells. The cells are
// assigned afresh, so a second call drops unsaved edits and moves.
void TConfigurationsEditorPresenter::Fill() {
    m_project.UpdateConfigurationTargetCpu();
    const int beans = m_project.GetBeanCount();
    const int configs = m_project.GetConfigurationCount();
    m_cells.assign(static_cast<std::size_t>(configs) + 1,
                   std::vector<TCell>(static_cast<std::size_t>(beans) + 2));
    m_cells[0][1].text = TargetCpuHeader;
    for (int j = 0; j < beans; ++j) {
        TCell& header = m_cells[0][static_cast<std::size_t>(j) + 2];
        header.bean = m_project.GetBean(j);
        header.text = header.bean->GetName();
    }
    for (int i = 0; i < configs; ++i) {
        std::vector<TCell>& row = m_cells[static_cast<std::size_t>(i) + 1];
        TConfiguration* config = m_project.GetConfiguration(i);
        row[0].config = config;
        row[0].text = config->GetName();
        row[1].text = CpuName(m_project, config->TargetCPU());
        const TItemBoolList* list = config->GetBoolList(BeanListIndex);
        for (int j = 0; j < beans; ++j) {
            const std::int32_t id = m_cells[0][static_cast<std::size_t>(j) + 2].bean->GetId();
            // A configuration without the list shows "N" throughout, but Apply will refuse it,
            // since MissingEntry counts an absent list as a missing entry.
            const bool on = list != nullptr ? list->GetValue(id) : false;
            row[static_cast<std::size_t>(j) + 2].text = on ? "Y" : "N";
        }
    }
    ShowAll();
}

// Headers can be read too. An index outside the grid, negative ones included, throws
// std::out_of_range from at().
const std::string& TConfigurationsEditorPresenter::Text(int row, int column) const {
    return m_cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)).text;
}

// Headers are outside. Before the first Fill both counts are 0, so every position fails and the
// handlers do nothing.
bool TConfigurationsEditorPresenter::InGrid(int row, int column) const {
    return row >= 1 && column >= 1 && row < RowCount() && column < ColumnCount();
}

// The column is judged by its header's bean, not by its position, so the target CPU column is left
// alone wherever it was moved.
void TConfigurationsEditorPresenter::Toggle(int row, int column) {
    if (!InGrid(row, column) || m_cells[0][static_cast<std::size_t>(column)].bean == nullptr) {
        return;
    }
    TCell& cell = m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    cell.text = cell.text == "N" ? "Y" : "N";
    m_view.ShowCell(row, column, cell.text);
}

void TConfigurationsEditorPresenter::DoubleClick(int row, int column) {
    Toggle(row, column);
}

void TConfigurationsEditorPresenter::SpaceKey(int row, int column) {
    if (column >= 2) {
        Toggle(row, column);
    }
}

void TConfigurationsEditorPresenter::RightClick(int row, int column) {
    if (!InGrid(row, column) || m_cells[0][static_cast<std::size_t>(column)].bean != nullptr ||
        m_project.GetCpuCount() == 0) {
        return;
    }
    const TCell& cell = m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    const TConfiguration* config = m_cells[static_cast<std::size_t>(row)][0].config;
    // A CPU chosen earlier in this dialog wins over the stored one, so the check mark shows the
    // unsaved choice.
    const std::int32_t current =
        cell.cpu != nullptr ? cell.cpu->GetId() : (config != nullptr ? config->TargetCPU() : 0);
    m_popupCpus.clear();
    std::vector<std::string> names;
    int checked = -1;
    for (int i = 0; i < m_project.GetCpuCount(); ++i) {
        TComp* cpu = m_project.GetCpu(i);
        if (cpu->GetId() == current) {
            checked = i;
        }
        m_popupCpus.push_back(cpu);
        names.push_back(cpu->GetName());
    }
    // Stored before the menu opens, so a view that calls ChooseCpu from within PopupCpuMenu
    // already finds the right cell.
    m_popupRow = row;
    m_popupColumn = column;
    m_view.PopupCpuMenu(names, checked);
}

// The index counts in m_popupCpus, which RightClick filled in step with the menu's names. Before
// any popup the remembered row is -1, so the call is ignored.
void TConfigurationsEditorPresenter::ChooseCpu(int index) {
    if (index < 0 || index >= static_cast<int>(m_popupCpus.size()) ||
        !InGrid(m_popupRow, m_popupColumn)) {
        return;
    }
    TCell& cell =
        m_cells[static_cast<std::size_t>(m_popupRow)][static_cast<std::size_t>(m_popupColumn)];
    cell.cpu = m_popupCpus[static_cast<std::size_t>(index)];
    cell.text = cell.cpu->GetName();
    m_view.ShowCell(m_popupRow, m_popupColumn, cell.text);
}

void TConfigurationsEditorPresenter::MoveRow(int from, int to) {
    if (!InGrid(from, 1) || !InGrid(to, 1) || from == to) {
        return;
    }
    auto cell = m_cells.begin();
    if (from < to) {
        // The row goes to index "to" and those between shift by one. With A B C D in rows 1 to 4,
        // moving 1 to 3 gives B C A D, and moving 3 to 1 gives C A B D.
        std::rotate(cell + from, cell + from + 1, cell + to + 1);
    } else {
        std::rotate(cell + to, cell + from, cell + from + 1);
    }
    ShowAll();
}

void TConfigurationsEditorPresenter::MoveColumn(int from, int to) {
    if (!InGrid(1, from) || !InGrid(1, to) || from == to) {
        return;
    }
    // Row 0 is rotated with the rest; otherwise the bean headers would stand above the cells of
    // other beans.
    for (std::vector<TCell>& row : m_cells) {
        auto cell = row.begin();
        if (from < to) {
            std::rotate(cell + from, cell + from + 1, cell + to + 1);
        } else {
            std::rotate(cell + to, cell + from, cell + from + 1);
        }
    }
    ShowAll();
}

void TConfigurationsEditorPresenter::ShowAll() {
    std::vector<std::vector<std::string>> texts;
    texts.reserve(m_cells.size());
    for (const std::vector<TCell>& row : m_cells) {
        std::vector<std::string>& line = texts.emplace_back();
        for (const TCell& cell : row) {
            line.push_back(cell.text);
        }
    }
    m_view.ShowGrid(texts);
}

// Writing stops at the first bean a configuration has no entry for; asked before anything is
// written, so such a project is left as it was instead of half edited.
bool TConfigurationsEditorPresenter::MissingEntry() const {
    for (std::size_t r = 1; r < m_cells.size(); ++r) {
        const TConfiguration* config = m_cells[r][0].config;
        const TItemBoolList* list =
            config != nullptr ? config->GetBoolList(BeanListIndex) : nullptr;
        for (std::size_t c = 1; c < m_cells[r].size(); ++c) {
            const TComp* bean = m_cells[0][c].bean;
            if (bean != nullptr && (list == nullptr || list->IndexOf(bean->GetId()) < 0)) {
                return true;
            }
        }
    }
    return false;
}

bool TConfigurationsEditorPresenter::Apply() {
    if (MissingEntry()) {
        ShowMessageBox(ERROR, MissingEntryMessage);
        return false;
    }
    // From the last configuration to the first, as the project file's order of updates.
    for (std::size_t r = m_cells.size(); r-- > 1;) {
        // The test sees r before the decrement: with 3 rows r is 2, then 1, and header row 0 is
        // not written.
        TConfiguration* config = m_cells[r][0].config;
        // MissingEntry returned false, so with at least one bean column, as CanEdit demands,
        // neither the configuration nor its list is null here.
        TItemBoolList* list = config->GetBoolList(BeanListIndex);
        for (std::size_t c = 1; c < m_cells[r].size(); ++c) {
            const TCell& header = m_cells[0][c];
            const TCell& cell = m_cells[r][c];
            if (header.bean != nullptr) {
                list->SetValue(header.bean->GetId(), cell.text == "Y");
            } else if (cell.cpu != nullptr) {
                // Only ChooseCpu sets cell.cpu, so a configuration whose CPU the user left alone
                // keeps its stored id, even one that matches no CPU bean.
                config->SetTargetCPU(cell.cpu->GetId());
            }
        }
    }
    // The project's beans follow the active configuration.
    if (const TConfiguration* active = m_project.ActiveConfiguration()) {
        // Read after the loop above, so the values written there decide which beans are switched.
        const TItemBoolList* list = active->GetBoolList(BeanListIndex);
        for (std::size_t c = 1; c < m_cells[0].size(); ++c) {
            TComp* bean = m_cells[0][c].bean;
            if (bean == nullptr) {
                continue;
            }
            const bool wanted = list->GetValue(bean->GetId());
            if (wanted != bean->GetEnabled()) {
                m_project.EnableDisableBean(*bean, wanted);
            }
        }
        // When no CPU bean has the active configuration's id, no CPU is selected and the project's
        // present choice stays.
        for (int i = 0; i < m_project.GetCpuCount(); ++i) {
            TComp* cpu = m_project.GetCpu(i);
            if (cpu->GetId() == active->TargetCPU()) {
                m_project.SelectTargetCpu(cpu);
                break;
            }
        }
    }
    m_project.Changed(EditUndoText);
    return true;
}

} // namespace ds
