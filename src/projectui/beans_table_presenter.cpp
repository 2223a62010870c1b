/*
 * Turns a sectioned text description into a sorted table of bean settings. Build reads the TABLE
 * section for captions and flags, then a short-lived TTableBuild walks the LINE sections, picks
 * the beans a line is for and resolves its columns to items, and Sort fills m_order with row
 * indexes for the view. Cells keep raw pointers to items and beans of the project, so hints and
 * opening are refused unless m_valid is set, and m_building shuts out clicks while a build runs.
 * After a project change, call InvalidateTable and then BuildTable to get fresh rows.
 */
#include "projectui/beans_table_presenter.h"

#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"
#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "project/bean.h"
#include "project/i_project_windows.h"
#include "project/inhr_item.h"
#include "project/project.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

namespace ds {

IBeansTableView::~IBeansTableView() = default;

namespace {

// Inheritance paths nest; a description deeper than this is broken.
constexpr int MaxPathDepth = 16;
// Stands in COL values and PRPH names for the current number of the line's INDEX range.
constexpr std::string_view IndexMark = "%INDEX";

std::string ReplaceIndex(std::string_view text, long long index) {
    std::string result(text);
    const std::string value = std::to_string(index);
    // The search resumes behind the inserted digits, so several marks in one text are all
    // replaced: "P%INDEX_%INDEX" with 3 becomes "P3_3".
    for (auto at = result.find(IndexMark); at != std::string::npos;
         at = result.find(IndexMark, at + value.size())) {
        result.replace(at, IndexMark.size(), value);
    }
    return result;
}

// Splits at commas and semicolons, trims the parts and drops empty ones, so "A, B;;C" gives A, B
// and C.
std::vector<std::string> SplitTypes(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A trailing separator leaves start equal to the size; that last empty part is still a valid
    // substr and is then skipped.
    while (start <= text.size()) {
        const auto end = text.find_first_of(",;", start);
        const auto part =
            TrimText(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// An empty type list matches no bean, so a line without FORBEAN gets none.
bool IsOfType(const TComp& bean, const std::vector<std::string>& types) {
    return std::any_of(types.begin(), types.end(),
                       [&](const std::string& t) { return SameText(bean.GetTypeName(), t); });
}

// Collects the beans into a vector first, starting NextBean from nullptr. The pointers stay the
// project's own.
std::vector<TComp*> ProjectBeans(const TProject& project) {
    std::vector<TComp*> beans;
    TComp* comp = nullptr;
    while (project.NextBean(comp)) {
        beans.push_back(comp);
    }
    return beans;
}

TInspItem* FindItem(TComp* bean, std::string_view symbol) {
    // The cast also turns a null pointer into nullptr, so callers may pass no bean; a component
    // that is not a TBean has no items to find here.
    auto* full = dynamic_cast<TBean*>(bean);
    return full != nullptr ? full->FindItem(symbol) : nullptr;
}

// The bean whose inheritance item holds the bean (nullptr when it is not embedded).
TComp* InheritingComp(const TProject& project, const TComp& inner) {
    for (TComp* comp : ProjectBeans(project)) {
        const auto* bean = dynamic_cast<const TBean*>(comp);
        if (bean == nullptr) {
            continue;
        }
        const auto inherited = bean->InheritedBeans();
        // Beans are compared by address, so a second bean of the same type or name does not match.
        if (std::find(inherited.begin(), inherited.end(), &inner) != inherited.end()) {
            return comp;
        }
    }
    return nullptr;
}

// The item of a path ("SYMBOL" or "INHERITANCE.PATH") in the bean; bean becomes the bean the
// last look-up ran in.
TInspItem* LookUpPath(TComp*& bean, std::string_view path, int depth) {
    const auto dot = path.find('.');
    // At the depth limit the rest of the path is looked up as one symbol, dots included, which
    // ends the recursion even when links lead back to each other.
    if (dot == std::string_view::npos || depth >= MaxPathDepth) {
        return FindItem(bean, path);
    }
    TInspItem* first = FindItem(bean, path.substr(0, dot));
    TComp* next = nullptr;
    if (auto* inhr = dynamic_cast<TInhrItem*>(first)) {
        next = inhr->inheritedBean();
    } else if (auto* link = dynamic_cast<TInhrLinkItem*>(first)) {
        next = link->findLinkedBean();
    } else {
        // The first part names no inheritance, so the dot may belong to the symbol itself and the
        // whole path is tried.
        return FindItem(bean, path);
    }
    // An inheritance that yields no bean leaves bean as it was, and the rest of the path is looked
    // up there.
    if (next != nullptr) {
        bean = next;
    }
    return LookUpPath(bean, path.substr(dot + 1), depth + 1);
}

// The field when it is the next line after comments; nullopt otherwise (cursor unchanged).
std::optional<std::string> NextField(TLinesView lines, int& cursor, std::string_view name) {
    int at = cursor;
    while (at < static_cast<int>(lines.size()) &&
           (lines[static_cast<std::size_t>(at)].empty() ||
            lines[static_cast<std::size_t>(at)].front() == ';')) {
        ++at;
    }
    if (at >= static_cast<int>(lines.size()) || !IsFieldAt(lines, at, name)) {
        return std::nullopt;
    }
    // The cursor moves only after a match, so a caller can try one optional field after another
    // from the same place.
    cursor = at;
    return ReadStrFieldIfAt(lines, cursor, name, "");
}

// One COL of a LINE section with its two optional flags; value is kept raw because the index is
// filled in for each row.
struct TColumnSpec {
    std::string value;
    bool thirdColumn = false;
    bool mustExist = false;
};

// One build of the table: reads the description and produces the rows.
class TTableBuild {
public:
    TTableBuild(const TProject* project, std::int32_t selfBeanId,
                const std::function<TComp*(std::string_view)>& resourceUser)
        : m_project(project), m_selfId(selfBeanId), m_resourceUser(resourceUser) {}

    void Lines(const TLines& lines, int cursor, bool indexed, bool showIcon,
               std::vector<TTableRow>& rows);
    [[nodiscard]] bool SelfMissing() const { return m_selfMissing; }
    [[nodiscard]] TComp* Self() const { return FindSelf(); }

private:
    // Searches the project anew on each call instead of keeping a pointer, and returns nullptr
    // once the bean is gone.
    TComp* FindSelf() const;
    std::vector<TComp*> BeanList(std::string_view forBean, std::string_view prph);
    TTableCell Cell(const TColumnSpec& spec, TComp* lineBean, long long index) const;
    void AddFiller(std::vector<TTableRow>& rows);
    void CheckLimit() const;

    const TProject* m_project;
    // The node id, which a rename leaves as it is.
    std::int32_t m_selfId;
    // Only a reference: the function must outlive this object, which Build ensures by declaring it
    // first.
    const std::function<TComp*(std::string_view)>& m_resourceUser;
    // Set only when a line for SELF finds no such bean; Build then closes the window.
    bool m_selfMissing = false;
    // Number of the next line, counted on through all LINE sections and also for dropped rows.
    long long m_line = 0;
};

TComp* TTableBuild::FindSelf() const {
    if (m_project == nullptr) {
        return nullptr;
    }
    for (TComp* comp : ProjectBeans(*m_project)) {
        if (comp->GetId() == m_selfId) {
            return comp;
        }
    }
    return nullptr;
}

void TTableBuild::CheckLimit() const {
    if (m_line < MaxTableLines) {
        return;
    }
    const TComp* self = FindSelf();
    const std::string type = self != nullptr ? self->GetTypeName() : std::string();
    throw std::runtime_error("The table of beans settings of bean type \"" + type + "\" stops at " +
                             std::to_string(MaxTableLines) + " lines.");
}

void TTableBuild::AddFiller(std::vector<TTableRow>& rows) {
    CheckLimit();
    // A row without cells marks a filler; CellText then shows its position or a dash.
    TTableRow row;
    row.position = static_cast<int>(m_line);
    rows.push_back(std::move(row));
    ++m_line;
}

// Picks the beans of one line: the table's own bean for SELF, the user of the peripheral when one
// is named, else the enabled beans of the listed types. An empty result still gives a row in
// Lines.
std::vector<TComp*> TTableBuild::BeanList(std::string_view forBean, std::string_view prph) {
    std::vector<TComp*> list;
    if (m_project == nullptr) {
        return list;
    }
    if (SameText(forBean, "SELF")) {
        TComp* self = FindSelf();
        if (self == nullptr) {
            m_selfMissing = true;
            return list;
        }
        // With a peripheral the line is for its user only when that user is the bean itself.
        if (prph.empty() || (m_resourceUser && m_resourceUser(prph) == self)) {
            list.push_back(self);
        }
        return list;
    }
    const auto types = SplitTypes(forBean);
    if (!prph.empty()) {
        // With a peripheral there is at most one bean, its user, and it counts only when its type
        // is listed.
        TComp* user = m_resourceUser ? m_resourceUser(prph) : nullptr;
        if (user != nullptr && IsOfType(*user, types)) {
            list.push_back(user);
        }
        return list;
    }
    for (TComp* comp : ProjectBeans(*m_project)) {
        if (comp->GetEnabled() && IsOfType(*comp, types)) {
            list.push_back(comp);
        }
    }
    return list;
}

// Resolves one column for one row. The part before the first dot chooses a bean, the rest is the
// item path in it; whatever cannot be resolved leaves the cell empty, which drops the row when the
// column has MUSTEXIST.
TTableCell TTableBuild::Cell(const TColumnSpec& spec, TComp* lineBean, long long index) const {
    TTableCell cell;
    cell.thirdColumn = spec.thirdColumn;
    const std::string value = ReplaceIndex(spec.value, index);
    const auto dot = value.find('.');
    // Without a prefix the value is fixed text, shown only on lines that have a bean.
    if (dot == std::string::npos || dot == 0) {
        if (lineBean != nullptr) {
            cell.text = value;
        }
        return cell;
    }
    const std::string prefix = value.substr(0, dot);
    const std::string path = value.substr(dot + 1);
    TComp* bean = nullptr;
    if (SameText(prefix, "INSTANCE")) {
        bean = lineBean;
    } else if (SameText(prefix, "CHILD")) {
        // CHILD goes from the line's bean to the bean that holds it by inheritance.
        bean = lineBean != nullptr && m_project != nullptr ? InheritingComp(*m_project, *lineBean)
                                                           : nullptr;
    } else if (SameText(prefix, "CPU")) {
        bean = m_project != nullptr ? m_project->TargetCpuBean() : nullptr;
    } else if (StartsText("BEAN(", prefix) && prefix.back() == ')') {
        // For "BEAN(Type,Res)" of 14 characters, substr(5, 8) cuts out "Type,Res". The closing
        // bracket was checked, so the size is at least 6 and the subtraction cannot wrap.
        const auto parts = SplitTypes(std::string_view(prefix).substr(5, prefix.size() - 6));
        if (parts.size() == 2 && m_resourceUser) {
            TComp* user = m_resourceUser(parts[1]);
            // The user of the resource counts only when it has the named type, so the cell stays
            // empty while another bean holds the resource.
            if (user != nullptr && SameText(user->GetTypeName(), parts[0])) {
                bean = user;
            }
        }
    }
    if (bean == nullptr) {
        return cell;
    }
    TInspItem* item = LookUpPath(bean, path, 0);
    // A hidden item reads as an empty cell, except in a MUSTEXIST column, where it is shown and
    // keeps the row.
    if (item == nullptr || (item->itemLevel() == TItemLevel::itlHIDDEN && !spec.mustExist)) {
        return cell;
    }
    cell.item = item;
    // LookUpPath may have moved bean to an inherited one; storing that bean lets OpenCell show the
    // one the item was found in.
    cell.bean = bean;
    cell.text = spec.thirdColumn ? item->errorText() : item->getText();
    cell.error = item->hasError();
    return cell;
}

// Appends the rows of the LINE sections found from cursor on. Rows go straight into the caller's
// vector, so those already built survive an exception.
void TTableBuild::Lines(const TLines& lines, int cursor, bool indexed, bool showIcon,
                        std::vector<TTableRow>& rows) {
    const TLinesView view(lines);
    // Each section takes at least one line, so the guard never cuts a real description and still
    // bounds the loop.
    for (std::size_t guard = 0; guard <= lines.size() && FindSection(view, cursor, "LINE");
         ++guard) {
        long long first = m_line;
        long long last = m_line;
        // The fields are read in a fixed order: INDEX, LINE, FORBEAN, PRPH, then each COL followed
        // by its SHOW3COL and MUSTEXIST. Each read looks only at the next field, so one in another
        // place is not picked up.
        if (const auto index = NextField(view, cursor, "INDEX")) {
            const std::string& range = *index;
            const auto dots = range.find("..");
            const auto a = TryStrToInt64(TrimText(std::string_view(range).substr(0, dots)));
            const auto b = dots == std::string::npos
                               ? std::nullopt
                               : TryStrToInt64(TrimText(std::string_view(range).substr(dots + 2)));
            // "2..5" gives first 2 and last 5; an end that does not read as a number keeps the
            // current line number.
            first = a.value_or(first);
            last = b.value_or(last);
        }
        long long lineNumber = m_line;
        if (const auto line = NextField(view, cursor, "LINE")) {
            lineNumber = StrToInt32(*line);
        }
        const std::string forBean = ReadStrFieldIfAt(view, cursor, "FORBEAN", "");
        const std::string prph = ReadStrFieldIfAt(view, cursor, "PRPH", "");
        std::vector<TColumnSpec> columns;
        while (const auto col = NextField(view, cursor, "COL")) {
            TColumnSpec spec;
            spec.value = *col;
            spec.thirdColumn = ReadBoolFieldIfAt(view, cursor, "SHOW3COL", false);
            spec.mustExist = ReadBoolFieldIfAt(view, cursor, "MUSTEXIST", false);
            columns.push_back(std::move(spec));
        }
        while (m_line < first) {
            AddFiller(rows);
        }
        while (m_line < lineNumber) {
            AddFiller(rows);
        }
        // j is the index put into the texts, while m_line numbers the rows; they drift apart when
        // one index yields several beans.
        for (long long j = first; j <= last; ++j) {
            auto beans = BeanList(forBean, ReplaceIndex(prph, j));
            if (beans.empty()) {
                // A null bean still makes one row, so the line keeps its place in the table; its
                // fixed texts and INSTANCE cells stay empty.
                beans.push_back(nullptr);
            }
            for (TComp* bean : beans) {
                CheckLimit();
                TTableRow row;
                row.position = static_cast<int>(m_line);
                if (indexed) {
                    // The number becomes cell 0, which shifts the described columns one to the
                    // right.
                    row.cells.push_back({std::to_string(m_line)});
                }
                ++m_line;
                if (showIcon) {
                    row.icon = bean != nullptr ? bean->GetImageIndex() : -1;
                }
                bool dropped = false;
                for (const auto& spec : columns) {
                    row.cells.push_back(Cell(spec, bean, j));
                    dropped = dropped || (spec.mustExist && row.cells.back().text.empty());
                }
                // A dropped row has already used its line number, so the numbers shown can have
                // gaps.
                if (!dropped) {
                    rows.push_back(std::move(row));
                }
            }
        }
    }
}

bool ReadsAsNumber(const std::string& text, TExtended& value) {
    const auto number = TryStrToFloat(text);
    if (!number) {
        return false;
    }
    value = *number;
    return true;
}

} // namespace

TBeansTablePresenter::TBeansTablePresenter(IBeansTableView& view) : m_view(view) {}

void TBeansTablePresenter::ShowTable(const TLines& description, std::int32_t selfBeanId,
                                     TProject* project) {
    m_description = description;
    m_project = project;
    m_selfBeanId = selfBeanId;
    // Without this BuildTable would keep the rows of the previous description.
    m_valid = false;
    m_sortColumn = 0;
    m_sortDescending = false;
    BuildTable();
}

void TBeansTablePresenter::CloseTable() {
    m_project = nullptr;
    // The cells point at items and beans of the project, so they must go before it is freed.
    m_rows.clear();
    m_valid = false;
    m_view.CloseWindow();
}

void TBeansTablePresenter::BuildTable() {
    if (m_valid) {
        m_view.ShowOrder();
        return;
    }
    Build();
}

// Resets the captions and flags before reading, but an absent HEADER keeps the previous window
// caption. Without a TABLE section it returns 0 and Lines searches from the top.
int TBeansTablePresenter::ReadHeader(const TLines& lines) {
    const TLinesView view(lines);
    int cursor = 0;
    m_captions.clear();
    m_indexed = false;
    m_showIcon = true;
    if (!FindSection(view, cursor, "TABLE")) {
        return 0;
    }
    int headerCursor = cursor;
    m_caption = ReadStrField(view, headerCursor, "HEADER", m_caption);
    cursor = std::max(cursor, headerCursor);
    while (const auto col = NextField(view, cursor, "COL")) {
        const std::string& value = *col;
        std::string caption = value;
        caption.erase(std::remove(caption.begin(), caption.end(), '"'), caption.end());
        // A caption such as "Type.Symbol" becomes the name of that item in the first bean of the
        // type; with no such bean or item the text stays, without quotes.
        const auto dot = value.find('.');
        if (dot != std::string::npos && m_project != nullptr) {
            for (TComp* comp : ProjectBeans(*m_project)) {
                if (!SameText(comp->GetTypeName(), std::string_view(value).substr(0, dot))) {
                    continue;
                }
                if (TInspItem* item = FindItem(comp, std::string_view(value).substr(dot + 1))) {
                    caption = item->itemName();
                }
                // Only the first bean of the type is asked, even when it lacks the item.
                break;
            }
        }
        m_captions.push_back(std::move(caption));
    }
    m_indexed = ReadBoolFieldIfAt(view, cursor, "INDEXED", false);
    m_showIcon = ReadBoolFieldIfAt(view, cursor, "SHOW_ICON", true);
    return cursor;
}

// Rebuilds the rows in steps whose order matters: read the header, build the lines, clear
// m_building, then sort, because Sort leaves the rows unsorted during a build or while they are
// not valid.
void TBeansTablePresenter::Build() {
    m_building = true;
    m_rows.clear();
    m_problem.clear();
    bool selfMissing = false;
    std::function<TComp*(std::string_view)> lookup = m_resourceLookup;
    if (!lookup && m_project != nullptr) {
        TProject* project = m_project;
        lookup = [project](std::string_view name) { return project->FindUserOfResource(name); };
    }
    try {
        const int cursor = ReadHeader(m_description);
        TTableBuild build(m_project, m_selfBeanId, lookup);
        // The inner try keeps the build object alive after a stop, so SelfMissing can still be
        // read from it.
        try {
            build.Lines(m_description, cursor, m_indexed, m_showIcon, m_rows);
        } catch (const std::exception& e) {
            // The lines built so far stay shown with the reason the build stopped.
            m_problem = e.what();
        }
        selfMissing = build.SelfMissing();
    } catch (const std::exception& e) {
        m_problem = e.what();
    }
    // Set after a failed build too, so BuildTable does not repeat the message until the table is
    // invalidated.
    m_valid = true;
    m_building = false;
    if (!m_problem.empty()) {
        ShowMessageBox(ERROR, m_problem);
    }
    // The bean of the table is gone, so the window closes instead of showing lines for it.
    if (selfMissing) {
        m_view.CloseWindow();
        return;
    }
    Sort();
    m_view.ShowTable();
}

std::string TBeansTablePresenter::CellText(const TTableRow& row, int column) const {
    if (row.cells.empty()) {
        return column == 0 ? (m_indexed ? std::to_string(row.position) : std::string("-"))
                           : std::string();
    }
    return column >= 0 && column < static_cast<int>(row.cells.size())
               ? row.cells[static_cast<std::size_t>(column)].text
               : std::string();
}

// Takes an index into m_rows, not a display position; a view maps through Order first. Fillers
// have no cells and give nullptr, and the pointer lasts only until the rows are rebuilt.
const TTableCell* TBeansTablePresenter::CellAt(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0) {
        return nullptr;
    }
    const auto& cells = m_rows[static_cast<std::size_t>(row)].cells;
    return column < static_cast<int>(cells.size()) ? &cells[static_cast<std::size_t>(column)]
                                                   : nullptr;
}

void TBeansTablePresenter::Sort() {
    // Starts from build order, which is also what remains when the early return below is taken.
    m_order.resize(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_order[i] = static_cast<int>(i);
    }
    if (!m_valid || m_building || m_sortColumn < 0) {
        return;
    }
    const int column = m_sortColumn;
    auto compare = [&](int a, int b) {
        const TTableCell* ca = CellAt(a, column);
        const TTableCell* cb = CellAt(b, column);
        int result = 0;
        // Two items compare by their own rule; if either is missing, the shown texts are compared,
        // as numbers when both read as numbers, so "9" comes before "10".
        if (ca != nullptr && cb != nullptr && ca->item != nullptr && cb->item != nullptr) {
            result = ca->item->compareValue(cb->item);
        } else {
            const std::string ta = CellText(m_rows[static_cast<std::size_t>(a)], column);
            const std::string tb = CellText(m_rows[static_cast<std::size_t>(b)], column);
            TExtended na = 0;
            TExtended nb = 0;
            if (ReadsAsNumber(ta, na) && ReadsAsNumber(tb, nb)) {
                result = na < nb ? -1 : (na > nb ? 1 : 0);
            } else {
                result = CompareText(ta, tb);
            }
        }
        // Descending swaps the test and not the finished order, so equal rows keep their build
        // order in both directions with the stable sort.
        return m_sortDescending ? result > 0 : result < 0;
    };
    std::stable_sort(m_order.begin(), m_order.end(), compare);
}

std::string_view TBeansTablePresenter::SortBitmap() const {
    return m_sortDescending ? "SORT_UP" : "SORT_DOWN";
}

void TBeansTablePresenter::ColumnClick(int column) {
    if (m_building || column < 0) {
        return;
    }
    if (column == m_sortColumn) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortColumn = column;
    }
    Sort();
    m_view.ShowOrder();
}

std::string TBeansTablePresenter::CellHint(int row, int column) const {
    if (!m_valid || m_building) {
        return {};
    }
    const TTableCell* cell = CellAt(row, column);
    // Number cells, fixed texts and fillers carry no item and so have no hint.
    if (cell == nullptr || cell->item == nullptr) {
        return {};
    }
    bool html = false;
    return cell->item->getShowHint(html);
}

// Returns false without touching the inspector when the cell has no item or the rows are out of
// date, since its pointers may then no longer be good.
bool TBeansTablePresenter::OpenCell(int row, int column) {
    if (!m_valid || m_building) {
        return false;
    }
    const TTableCell* cell = CellAt(row, column);
    if (cell == nullptr || cell->item == nullptr || cell->bean == nullptr) {
        return false;
    }
    // The item's row exists only once the groups that hold it are open.
    ExpandGroupsAbove(*cell->item);
    // Shown as a bean also while the inspector shows a configuration.
    ShowInInspector(*cell->bean);
    IInspectorWindow& inspector = InspectorWindow();
    inspector.SelectTab("&Properties");
    inspector.SelectItem(*cell->item);
    return true;
}

// Writes the same "Rect" field that LoadDesktop reads; the two names must stay equal.
void TBeansTablePresenter::SaveDesktop(TLines& lines) const {
    WriteRectField(lines, "Rect", m_placement);
}

void TBeansTablePresenter::LoadDesktop(TLinesView lines, int& cursor, TScreenSize screen) {
    (void)ReadRectField(lines, cursor, "Rect", m_placement, screen);
}

} // namespace ds
