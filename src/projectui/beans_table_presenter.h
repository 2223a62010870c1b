#pragma once
// The "Table of Beans Settings" without its widgets: a TABLE description (sectioned text of a
// group item) read against the project into rows of cells, one item of a bean per cell, kept
// up to date while the project changes and sorted by any column. The window owns one.

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TInspItem;
class TProject;

// Most lines one table builds; a description whose INDEX or LINE asks for more is cut there.
constexpr int MaxTableLines = 65536;
// Extra width of the sort column for its arrow.
constexpr int SortArrowWidth = 17;

struct TTableCell {
    std::string text;
    TInspItem* item = nullptr;
    TComp* bean = nullptr;
    bool thirdColumn = false;
    bool error = false;
};

struct TTableRow {
    std::vector<TTableCell> cells; // none for a filler line
    int icon = -1;
    int position = 0; // the line number a filler shows
};

class IBeansTableView {
public:
    virtual ~IBeansTableView();
    // Caption, columns and rows changed.
    virtual void ShowTable() = 0;
    // Only the order or the sort arrow changed.
    virtual void ShowOrder() = 0;
    virtual void CloseWindow() = 0;
};

class TBeansTablePresenter final {
public:
    explicit TBeansTablePresenter(IBeansTableView& view);

    // A new description for the bean of that node id in the project (a rename keeps the table,
    // a deleted bean closes it): sorting starts again at column 0 ascending.
    void ShowTable(const TLines& description, std::int32_t selfBeanId, TProject* project);
    // Rebuilds unless the rows are still valid.
    void BuildTable();
    void InvalidateTable() { m_valid = false; }
    // Its project is closing (and may be freed next): the rows and the project go, the window
    // closes.
    void CloseTable();
    // Who allocates a peripheral or pin; the project answers unless a test replaces it.
    void SetResourceLookup(std::function<TComp*(std::string_view)> lookup) {
        m_resourceLookup = std::move(lookup);
    }

    [[nodiscard]] const std::string& Caption() const { return m_caption; }
    [[nodiscard]] const std::vector<std::string>& Captions() const { return m_captions; }
    [[nodiscard]] const std::vector<TTableRow>& Rows() const { return m_rows; }
    [[nodiscard]] bool Indexed() const { return m_indexed; }
    [[nodiscard]] bool ShowIcon() const { return m_showIcon; }
    [[nodiscard]] bool Valid() const { return m_valid; }
    [[nodiscard]] bool Building() const { return m_building; }
    // The message of the last build that stopped early; empty after a whole build.
    [[nodiscard]] const std::string& BuildProblem() const { return m_problem; }

    // The text a row shows in a column (the line number or "-" for a filler in column 0).
    [[nodiscard]] std::string CellText(const TTableRow& row, int column) const;
    // Row indexes in display order.
    [[nodiscard]] const std::vector<int>& Order() const { return m_order; }
    [[nodiscard]] int SortColumn() const { return m_sortColumn; }
    [[nodiscard]] bool SortDescending() const { return m_sortDescending; }
    // "SORT_UP" when descending, "SORT_DOWN" ascending.
    [[nodiscard]] std::string_view SortBitmap() const;
    void ColumnClick(int column);

    // The hint of the item in a cell (empty: none); a double click shows it in the inspector.
    [[nodiscard]] std::string CellHint(int row, int column) const;
    bool OpenCell(int row, int column);

    // The window's place, kept while it is closed; only its left and top are applied, the
    // size follows from the table. The desktop section "TableInsp" keeps it as "Rect".
    [[nodiscard]] const TRect& Placement() const { return m_placement; }
    void SetPlacement(const TRect& placement) { m_placement = placement; }
    void SaveDesktop(TLines& lines) const;
    void LoadDesktop(TLinesView lines, int& cursor, TScreenSize screen);

private:
    void Build();
    // The cursor after the "TABLE" section's fields (0 without the section).
    int ReadHeader(const TLines& lines);
    void Sort();
    [[nodiscard]] const TTableCell* CellAt(int row, int column) const;

    IBeansTableView& m_view;
    TLines m_description;
    TProject* m_project = nullptr;
    std::int32_t m_selfBeanId = 0;
    std::function<TComp*(std::string_view)> m_resourceLookup;
    std::string m_caption = "BeansTableWnd";
    std::vector<std::string> m_captions;
    std::vector<TTableRow> m_rows;
    std::vector<int> m_order;
    bool m_indexed = false;
    bool m_showIcon = true;
    bool m_valid = false;
    bool m_building = false;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    std::string m_problem;
    TRect m_placement;
};

} // namespace ds
