/*
 * Collects the installed beans and CPUs with their descriptions, revisions and included drivers,
 * and presents them as a filtered table with hints and an HTML export. GatherBeanInformation reads
 * the sources into "Name=value" lines, which the presenter keeps; every change of choices rebuilds
 * the whole grid from them through FillBeanGrid and hands it to the view. Hints go the other way,
 * from a grid cell back to the gathered lines, using the entry and directory numbers stored beside
 * the rows. Two orders hold this together: beans stand before CPUs in the list, split at
 * beanCount, and a driver directory has the same index in dirs, dirIncludes and driverLines. The
 * filter choices outlive a presenter as captions in one settings object shared by the program.
 */
#include "cpu/bean_manager.h"

#include "cpu/alloc_list_writer.h"
#include "cpu/cpu_bean.h"
#include "cpu/i_update_run_shell.h"
#include "cpu/update_run.h"
#include "environment/catalogue.h"
#include "environment/driver_info.h"
#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/html_text.h"
#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"
#include "project/comp.h"
#include "project/i_cpu_views.h"
#include "project/i_project_windows.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

namespace ds {

IBeanManagerView::~IBeanManagerView() = default;

namespace {

// Counted in bytes of the description, without the "..." that FillBeanGrid adds after the cut.
constexpr std::size_t DescriptionCut = 256;
constexpr std::int64_t HiddenRevisionLevel = 6;
// Lies above HiddenRevisionLevel, so a revision that states no level is left out of the list; only
// an explicit level below 6 shows one.
constexpr std::int64_t DefaultRevisionLevel = 9;

// The number of living presenters, raised in their constructor and lowered in their destructor;
// BeanManagerOpen asks for more than zero.
int g_openOverviews = 0;

// The "=" must follow the name directly, so "Revision" does not match a "RevisionComment=..."
// line. Letter case counts, and a line without "=" never matches.
bool IsLine(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == '=' &&
           line.substr(0, name.size()) == name;
}

std::string ReadIfAt(TLinesView lines, int& cursor, std::string_view name, std::string_view def) {
    return ReadStrFieldIfAt(lines, cursor, name, def);
}

// Turns consecutive revision records into "Revision=" lines, each followed by its
// "RevisionComment=" line when it has a comment. The loop ends at the first record that does not
// start with revDate, so each pass must take the cursor past all the fields of its record.
void ReadRevisions(TLinesView file, int& cursor, TLines& out) {
    while (IsFieldAt(file, cursor, "revDate")) {
        const std::string date = ReadIfAt(file, cursor, "revDate", "");
        const std::string version = ReadIfAt(file, cursor, "revVer", "");
        std::int64_t level = DefaultRevisionLevel;
        if (IsFieldAt(file, cursor, "revLvl")) {
            level = ReadInt64Field(file, cursor, "revLvl", DefaultRevisionLevel);
        }
        // The fields of a hidden revision are still read and dropped; otherwise the cursor would
        // stay on one of them, the loop condition would fail, and the revisions after it would be
        // lost.
        if (level >= HiddenRevisionLevel) {
            (void)ReadIfAt(file, cursor, "revAuthor", "");
            (void)ReadIfAt(file, cursor, "revVrf", "");
            (void)ReadIfAt(file, cursor, "revComment", "");
            continue;
        }
        // With version "1.2", date D and no author the line becomes "Revision=ver.1.2: D by
        // unknown author"; without a version it starts with the date.
        std::string text = version.empty() ? date : "ver." + version + ": " + date;
        text += " by " + ReadIfAt(file, cursor, "revAuthor", "unknown author");
        std::string line = "Revision=" + text;
        // BeanGridHint finds a revision again by its whole text, so equal lines must be told
        // apart. The first keeps its text, the second gets " /0", the third " /1".
        if (std::find(out.begin(), out.end(), line) != out.end()) {
            for (int n = 0;; ++n) {
                std::string numbered = line + " /" + std::to_string(n);
                if (std::find(out.begin(), out.end(), numbered) == out.end()) {
                    line = std::move(numbered);
                    break;
                }
            }
        }
        out.push_back(std::move(line));
        // The comment has to be pushed right after its revision, since the bean info hint looks
        // only at the line that follows. An empty comment adds no line, and the next line is then
        // another revision or the end.
        std::string comment = StripNewlineEscapes(ReadStrField(file, cursor, "revComment", ""));
        if (!comment.empty()) {
            if (comment.back() != ' ' && comment.back() != '.') {
                comment += '.';
            }
            out.push_back("RevisionComment=" + comment);
        }
    }
}

// Gives TBeanGrid::Cell something that lives long enough to be returned by reference when the
// position is outside the grid.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

// One entry's rows before they go into the table.
struct TBlock {
    // The two vectors grow together in Set. A directory index other than -1 stands only on the row
    // that carries a driver's name, not on the info rows below it.
    std::vector<std::vector<std::string>> rows;
    std::vector<int> dirOfRow;
    // Adds empty rows of full width up to the wanted one, so the driver and bean info columns can
    // be filled one after the other with different heights. The column must be below columns; it
    // is not checked.
    void Set(int row, int column, std::string text, int columns) {
        while (static_cast<int>(rows.size()) <= row) {
            rows.emplace_back(static_cast<std::size_t>(columns));
            dirOfRow.push_back(-1);
        }
        rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
    }
};

std::string TrimTrailingBreaks(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    return text;
}

} // namespace

// Answers nothing unless the first section bears the bean's own name, so a file of another bean
// adds no lines. One cursor runs through the whole file, and the Description, when there is one,
// comes out first; BeanGridHint relies on that place.
TLines BeanInfoLines(TLinesView file, std::string_view name, std::string_view status) {
    TLines out;
    int cursor = 0;
    if (!SameText(NextSectionName(file, cursor), name)) {
        return out;
    }
    if (std::string d = ReadStrField(file, cursor, "Description", ""); !d.empty()) {
        out.push_back("Description=" + d);
    }
    // Written even when the other fields are missing, so a file with the right first section gives
    // at least this line.
    out.push_back("Status=" + std::string(status));
    if (std::string a = ReadStrField(file, cursor, "Author", ""); !a.empty()) {
        out.push_back("Author=" + a);
    }
    if (std::string v = ReadStrField(file, cursor, "Version", ""); !v.empty()) {
        out.push_back("Current version=" + v);
    }
    // Sections other than "Revisions" are passed over. An empty name ends the loop as well as
    // "_end_", so a file without the end mark does not keep it running.
    for (std::string section = NextSectionName(file, cursor);
         !section.empty() && !SameText(section, "_end_"); section = NextSectionName(file, cursor)) {
        if (SameText(section, "Revisions")) {
            ReadRevisions(file, cursor, out);
        }
    }
    return out;
}

// CPUs and beans differ only in the folder: a bean X is read from "Beans\X\X.bean", a CPU X from
// "CPUs\X\X.bean". A file found in none of the roots gives an empty list, and the entry then shows
// its name without info lines.
TLines ReadBeanInfo(bool isCpu, std::string_view name) {
    const std::string relative = std::string(isCpu ? "CPUs\\" : "Beans\\") + std::string(name) +
                                 "\\" + std::string(name) + ".bean";
    TDataFiles& files = DataFiles();
    if (!files.DataFileExistsInRoots(relative)) {
        return {};
    }
    return BeanInfoLines(files.LoadStringsFromDataRoot(relative), name,
                         GetFileStatusText(relative));
}

// Any position outside the grid, negative ones included, reads as empty text, so callers may ask
// with a row or column they have not checked. The reference points into the grid and does not
// outlast a rebuild.
const std::string& TBeanGrid::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 ||
        column >= static_cast<int>(cells[static_cast<std::size_t>(row)].size())) {
        return EmptyText();
    }
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Drops one trailing "\" and raises the letters: "Abc\" becomes "ABC". The same caption appears in
// the menu, in the "no ... driver" cell and in the stored settings, so a change here affects all
// three.
std::string DriverDirCaption(std::string_view dir) {
    std::string caption(dir);
    if (!caption.empty() && caption.back() == '\\') {
        caption.pop_back();
    }
    for (char& c : caption) {
        c = AsciiUpper(c);
    }
    return caption;
}

// Builds the table in two steps: an entry's rows are first collected in a TBlock, then appended
// with a separator row before them. The four row vectors of the grid must grow together, because
// the hint code indexes them with the same row number.
TBeanGrid FillBeanGrid(const std::vector<TBeanInfo>& infos, int beanCount,
                       const std::vector<std::string>& dirs, const TBeanGridChoices& choices) {
    using TLevel = TBeanGridChoices::TLevel;
    using TImpl = TBeanGridChoices::TImplementation;
    TBeanGrid grid;
    // Column 0 is taken by the names, so an optional column gets number 1 or higher and the later
    // "> 0" tests tell whether it is shown. With all three shown they are 1, 2 and 3; without bean
    // info the drivers move to 1.
    int columns = 1;
    if (choices.beanInfo != TLevel::None) {
        grid.beanInfoColumn = columns++;
    }
    if (choices.drivers) {
        grid.driversColumn = columns++;
        if (choices.driverInfo != TLevel::None) {
            grid.driverInfoColumn = columns++;
        }
    }
    std::vector<std::string> header(static_cast<std::size_t>(columns));
    header[0] = "BEANS";
    if (grid.beanInfoColumn > 0) {
        header[static_cast<std::size_t>(grid.beanInfoColumn)] = "Bean Info";
    }
    if (grid.driversColumn > 0) {
        header[static_cast<std::size_t>(grid.driversColumn)] = "Drivers";
    }
    if (grid.driverInfoColumn > 0) {
        header[static_cast<std::size_t>(grid.driverInfoColumn)] = "Driver Info";
    }
    grid.cells.push_back(std::move(header));
    grid.separatorRows.push_back(false);
    grid.entryOfRow.push_back(-1);
    grid.driverDirOfRow.push_back(-1);

    const int count = static_cast<int>(infos.size());
    // Beans fill the indices below beanCount and CPUs the rest. With 3 beans among 5 entries,
    // CpusOnly runs over 3 to 4 and BeansOnly over 0 to 2.
    const int from = choices.beanType == TBeanGridChoices::TBeanType::CpusOnly ? beanCount : 0;
    const int to = choices.beanType == TBeanGridChoices::TBeanType::BeansOnly ? beanCount : count;
    bool first = true;
    for (int i = std::max(from, 0); i < std::min(to, count); ++i) {
        const TBeanInfo& info = infos[static_cast<std::size_t>(i)];
        TBlock block;
        block.Set(0, 0, info.name, columns);
        int driverRows = 0;
        if (grid.driversColumn > 0) {
            bool anyDriver = false;
            bool otherDirs = false;
            for (std::size_t d = 0; d < info.driverLines.size(); ++d) {
                const TLines& lines = info.driverLines[d];
                // A filter on one directory skips the others but notes whether they hold lines,
                // which decides between "no driver" and the caption of the chosen directory
                // further down.
                if (choices.driverDir >= 0 && static_cast<int>(d) != choices.driverDir) {
                    otherDirs = otherDirs || !lines.empty();
                    continue;
                }
                for (std::size_t k = 0; k < lines.size(); ++k) {
                    if (!IsLine(lines[k], "DRIVER")) {
                        continue;
                    }
                    anyDriver = true;
                    const int row = driverRows;
                    block.Set(row, grid.driversColumn, std::string(GetFieldValue(lines[k])),
                              columns);
                    block.dirOfRow[static_cast<std::size_t>(row)] = static_cast<int>(d);
                    // Info lines start on the driver's own row and run down beside it. The inner
                    // loop stops at the next "DRIVER" line, so the details of one driver never mix
                    // with those of the next.
                    int infoRow = row;
                    if (grid.driverInfoColumn > 0) {
                        for (std::size_t j = k + 1; j < lines.size() && !IsLine(lines[j], "DRIVER");
                             ++j) {
                            const std::string_view field = GetFieldName(lines[j]);
                            // Revision comments are kept out of the table at every level; they are
                            // reached through the hint on their revision.
                            if (field == "RevisionComment") {
                                continue;
                            }
                            if ((field == "Revision" || field == "Init.Date") &&
                                choices.driverInfo != TLevel::All) {
                                continue;
                            }
                            block.Set(infoRow++, grid.driverInfoColumn, lines[j], columns);
                        }
                    }
                    // A driver takes at least one row, even without info lines. One with three
                    // lines at row 0 fills rows 0 to 2 and the next begins at row 3; with none,
                    // the next begins at row 1.
                    driverRows = std::max(row + 1, infoRow);
                }
            }
            if (!anyDriver) {
                if (choices.implementation == TImpl::HideWithout) {
                    // Leaving here or at HideWith drops the block before anything reached the
                    // grid, so a hidden entry leaves no stray separator. Both filters act only
                    // while the Drivers column is shown.
                    continue;
                }
                block.Set(
                    0, grid.driversColumn,
                    otherDirs && choices.driverDir >= 0 &&
                            choices.driverDir < static_cast<int>(dirs.size())
                        ? "no " +
                              DriverDirCaption(dirs[static_cast<std::size_t>(choices.driverDir)]) +
                              " driver"
                        : "no driver",
                    columns);
            } else if (choices.implementation == TImpl::HideWith) {
                continue;
            }
        }
        if (grid.beanInfoColumn > 0) {
            int row = 0;
            for (const std::string& line : info.beanLines) {
                const std::string_view field = GetFieldName(line);
                if (field == "RevisionComment" ||
                    (field == "Revision" && choices.beanInfo != TLevel::All)) {
                    continue;
                }
                // The description is shown without its field name and cut after 256 bytes;
                // BeanGridHint compares the cell with the full value and offers the whole text
                // when they differ.
                if (field == "Description") {
                    std::string value(GetFieldValue(line));
                    if (value.empty()) {
                        continue;
                    }
                    if (value.size() > DescriptionCut) {
                        value = value.substr(0, DescriptionCut) + "...";
                    }
                    block.Set(row++, grid.beanInfoColumn, std::move(value), columns);
                    continue;
                }
                block.Set(row++, grid.beanInfoColumn, line, columns);
            }
            // Comes below the last bean info line. The version is filled only when the listing was
            // gathered with computeMode and a status record, so otherwise the row is missing.
            if (info.isCpu && !info.cpuDbVersion.empty()) {
                block.Set(row, grid.beanInfoColumn, "CPU DB version: " + info.cpuDbVersion,
                          columns);
            }
        }
        // The separator goes before an entry that follows another shown one, not after each entry,
        // so the table neither starts nor ends with one.
        if (!first) {
            grid.cells.emplace_back(static_cast<std::size_t>(columns));
            grid.separatorRows.push_back(true);
            grid.entryOfRow.push_back(-1);
            grid.driverDirOfRow.push_back(-1);
        }
        first = false;
        for (std::size_t r = 0; r < block.rows.size(); ++r) {
            grid.cells.push_back(std::move(block.rows[r]));
            grid.separatorRows.push_back(false);
            // Only the first row of an entry carries its index into infos; the rows below have -1
            // and are resolved by walking upwards.
            grid.entryOfRow.push_back(r == 0 ? i : -1);
            grid.driverDirOfRow.push_back(block.dirOfRow[r]);
        }
    }
    // When the filters leave no entry, an empty row follows the header, so the grid has at least
    // two rows. Its entry index is -1, so it yields neither a hint nor a bean name.
    if (grid.cells.size() < 2) {
        grid.cells.emplace_back(static_cast<std::size_t>(columns));
        grid.separatorRows.push_back(false);
        grid.entryOfRow.push_back(-1);
        grid.driverDirOfRow.push_back(-1);
    }
    return grid;
}

namespace {

// Walks up to the row that names the entry. The header at row 0 is never tested, and -1 means that
// no entry lies above. A separator row leads to the entry before it. The row must be inside the
// grid.
int EntryRowAtOrAbove(const TBeanGrid& grid, int row) {
    for (int r = row; r > 0; --r) {
        if (grid.entryOfRow[static_cast<std::size_t>(r)] >= 0) {
            return r;
        }
    }
    return -1;
}

// The lines after "DRIVER=" + driver in the lines, up to the next "DRIVER" line.
std::vector<std::string_view> DriverLines(const TLines& lines, std::string_view driver) {
    // The views point into the lines passed in, which must outlive the result. If the same driver
    // name occurs twice in the list, the lines of the first are returned.
    std::vector<std::string_view> out;
    const std::string head = "DRIVER=" + std::string(driver);
    auto it = std::find(lines.begin(), lines.end(), head);
    if (it == lines.end()) {
        return out;
    }
    for (++it; it != lines.end() && !IsLine(*it, "DRIVER"); ++it) {
        out.emplace_back(*it);
    }
    return out;
}

} // namespace

// Chooses the hint by column: the name gives the bean's info, a driver its details, a revision its
// comment, and a shortened description its full text. Empty cells, the header and rows without an
// entry give no hint.
std::string BeanGridHint(const TBeanGrid& grid, const std::vector<TBeanInfo>& infos, int row,
                         int column) {
    const std::string& cell = grid.Cell(row, column);
    // The cell is empty for a position outside the grid too, so this test also guards the
    // unchecked row indexing below.
    if (row <= 0 || cell.empty()) {
        return {};
    }
    const int entryRow = EntryRowAtOrAbove(grid, row);
    if (entryRow < 0) {
        return {};
    }
    const TBeanInfo& info =
        infos[static_cast<std::size_t>(grid.entryOfRow[static_cast<std::size_t>(entryRow)])];
    std::string hint;
    if (column == 0) {
        for (const std::string& line : info.beanLines) {
            if (!IsLine(line, "Revision") && !IsLine(line, "RevisionComment")) {
                hint += line + "\r";
            }
        }
    } else if (column == grid.driversColumn) {
        // A "no driver" cell has directory -1 and therefore gets no hint.
        const int dir = grid.driverDirOfRow[static_cast<std::size_t>(row)];
        if (dir >= 0 && dir < static_cast<int>(info.driverLines.size())) {
            for (std::string_view line :
                 DriverLines(info.driverLines[static_cast<std::size_t>(dir)], cell)) {
                if (!IsLine(line, "Revision") && !IsLine(line, "RevisionComment")) {
                    hint += std::string(line) + "\r";
                }
            }
        }
    } else if (column == grid.driverInfoColumn && IsLine(cell, "Revision")) {
        // A revision may stand several rows below its driver, and only the driver's row knows the
        // directory, so the search goes up to the nearest filled driver cell.
        int driverRow = row;
        while (driverRow > 0 && grid.Cell(driverRow, grid.driversColumn).empty()) {
            --driverRow;
        }
        const int dir = grid.driverDirOfRow[static_cast<std::size_t>(driverRow)];
        if (dir >= 0 && dir < static_cast<int>(info.driverLines.size())) {
            const auto lines = DriverLines(info.driverLines[static_cast<std::size_t>(dir)],
                                           grid.Cell(driverRow, grid.driversColumn));
            const auto it = std::find(lines.begin(), lines.end(), cell);
            // The search begins after the revision and ends at the next one, so a revision without
            // a comment does not show the comment of its neighbour. The iterator stays at the end
            // when the cell's text is not among the lines.
            for (auto next = it == lines.end() ? it : it + 1;
                 next != lines.end() && !IsLine(*next, "Revision"); ++next) {
                if (IsLine(*next, "RevisionComment")) {
                    hint = std::string(GetFieldValue(*next));
                    break;
                }
            }
        }
    } else if (column == grid.beanInfoColumn) {
        if (IsLine(cell, "Revision")) {
            const auto it = std::find(info.beanLines.begin(), info.beanLines.end(), cell);
            if (it != info.beanLines.end() && it + 1 != info.beanLines.end() &&
                IsLine(*(it + 1), "RevisionComment")) {
                hint = std::string(GetFieldValue(*(it + 1)));
            }
        } else if (row == entryRow && !info.beanLines.empty() &&
                   IsLine(info.beanLines.front(), "Description")) {
            const std::string value(GetFieldValue(info.beanLines.front()));
            if (value != cell) {
                hint = value;
            }
        }
    }
    // The lines were joined with a "\r" after each, so the last one would otherwise leave an empty
    // line at the end of the hint.
    return TrimTrailingBreaks(std::move(hint));
}

// Exports the grid as it stands, with the current filters and the separator rows. The header row
// and the name column become "th" cells.
std::string BeanGridHtml(const TBeanGrid& grid, std::string_view versionText,
                         std::string_view date) {
    std::string html;
    const auto line = [&html](std::string_view text) {
        html += text;
        html += "\r\n";
    };
    line("<html>");
    line("<head><title>Installed Beans Overview</title></head>");
    line("<body bgcolor=\"#FFFFCC\">");
    line("<table width=\"100%\">");
    line("<tr><td bgcolor=\"#005BA2\"><b><font color=\"#FFFFFF\" size=\"5\">Installed Beans "
         "Overview</font></b></td></tr>");
    line("<tr><td><i><font size=\"4\" color=\"#005BA2\">List of installed beans with optional "
         "information about bean, drivers and typical settings</font></i></td></tr>");
    line("</table>");
    line("<P><center>");
    line("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string row = "<tr>";
        const auto& cells = grid.cells[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const bool head = r == 0 || c == 0;
            row += head ? "<th>" : "<td>";
            // An empty cell gets a non-breaking space so that it still has content in the bordered
            // table; other text is escaped because it comes from bean and driver files.
            row += cells[c].empty() ? "&nbsp;" : EscapeMarkupChars(cells[c], false);
            row += head ? "</th>" : "</td>";
        }
        row += "</tr>";
        line(row);
    }
    line("</table>");
    line("</center>");
    line("<P><small><i>This page was generated by \"Dadarev Studio " + std::string(versionText) +
         "\" according to the user settings. " + std::string(date) + "</i></small>");
    line("</body>");
    line("</html>");
    return html;
}

namespace {

// Counts every include of a listed directory before reading the driver, so that a directory
// stays in the Drivers menu when the driver file it names is missing.
void GatherBeanDrivers(TDriverInfoGatherer& gatherer, TBeanInfo& info,
                       const std::vector<std::string>& dirs, std::vector<int>& dirIncludes) {
    // Makes one list per directory before any driver is read, since the callback writes by
    // directory index. dirIncludes must already have the size of dirs; its counts add up over the
    // beans.
    info.driverLines.assign(dirs.size(), {});
    ForEachIncludedDriver(info.name, dirs,
                          [&](std::size_t at, const std::string&, const std::string& file) {
                              ++dirIncludes[at];
                              (void)gatherer.GatherDriverInfo(
                                  info.isCpu, info.name, dirs[at] + file, info.driverLines[at]);
                          });
}

} // namespace

namespace {

// The CPU database version of a listed CPU's bean; empty when the bean or its model cannot be
// made (the row is then left out).
std::string CpuDbVersionOf(std::string_view cpu, TKS_Sts* status) {
    // The CPU bean exists only for this question and is released on return. A failure is turned
    // into an empty text so that one CPU cannot stop the whole listing.
    try {
        const std::unique_ptr<TComp> bean = CreateCpuBean(FindCpuModelIndex(cpu), true, 2, status);
        const auto* model = dynamic_cast<const TCpu*>(bean.get());
        return model != nullptr ? model->GetDBVersion() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

// Closes the progress window however the gathering ends.
class TProgressScope final {
public:
    // The shell may be null, and then nothing is closed; otherwise it must outlive the scope.
    explicit TProgressScope(IUpdateRunShell* shell) : m_shell(shell) {}
    ~TProgressScope() {
        if (m_shell != nullptr) {
            m_shell->CloseProgress();
        }
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    IUpdateRunShell* m_shell;
};

// Keeps the program quiet while the overview gathers, and puts everything back however the
// gathering ends: the bean selector is held from rebuilding, the peripheral inspector from
// computing values, and the global record and the project's record mark a bulk update (the
// Errors window does not come up, the KSSL folder and the tree are not refreshed).
class TGatheringQuiet final {
public:
    explicit TGatheringQuiet(TKS_Sts* project) {
        BeanSelector().LockUpdates(true);
        for (TKS_Sts* const record : {GlobalStatus(), project}) {
            // The project's record can be the global one. It is then saved once, before its flags
            // are raised, so the saved values are those from before the gathering.
            if (record == nullptr || (!m_records.empty() && m_records.front().record == record)) {
                continue;
            }
            m_records.push_back({record, record->ErrorsWindowQuiet, record->KsslFolderQuiet,
                                 record->TreeRefreshQuiet});
            record->ErrorsWindowQuiet = true;
            record->KsslFolderQuiet = true;
            record->TreeRefreshQuiet = true;
        }
        CpuViews().LockPrphInspectorUpdate(true);
    }
    // Undoes the constructor's steps in the opposite order. The flags go back to their saved
    // values instead of false, so a bulk update already under way around the gathering stays
    // marked.
    ~TGatheringQuiet() {
        CpuViews().LockPrphInspectorUpdate(false);
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
            it->record->ErrorsWindowQuiet = it->errorsWindowQuiet;
            it->record->KsslFolderQuiet = it->ksslFolderQuiet;
            it->record->TreeRefreshQuiet = it->treeRefreshQuiet;
        }
        BeanSelector().LockUpdates(false);
    }
    TGatheringQuiet(const TGatheringQuiet&) = delete;
    TGatheringQuiet& operator=(const TGatheringQuiet&) = delete;

private:
    struct TRecordFlags {
        TKS_Sts* record;
        bool errorsWindowQuiet;
        bool ksslFolderQuiet;
        bool treeRefreshQuiet;
    };
    std::vector<TRecordFlags> m_records;
};

} // namespace

// Lists the entries first and reads their files afterwards, so that the progress range and the
// directory vectors are fixed before the long loop. The caller's cancelled function is asked only
// in that loop, before each entry.
TBeanListing GatherBeanInformation(const TGatherOptions& options) {
    TBeanListing listing;
    const TCatalogue& catalogue = Catalogue();
    const std::size_t installed =
        (catalogue.InstalledBeans ? catalogue.InstalledBeans->size() : 0) +
        (catalogue.InstalledCpus ? catalogue.InstalledCpus->size() : 0);
    IUpdateRunShell* const progress = options.progress;
    // The sum of both catalogues is a first estimate; the exact number replaces it below, once the
    // entries that are left out are known.
    if (progress != nullptr) {
        progress->ShowProgress(options.caption, TUpdateRun::GatheringLabel,
                               static_cast<int>(installed), 2);
    }
    // Declared before the quiet scope and thus destroyed after it: the locks and flags are
    // restored first, then the progress window closes. This holds for the cancelled return and for
    // exceptions too.
    const TProgressScope closeProgress(progress);
    const TGatheringQuiet quiet(options.status);
    if (catalogue.InstalledBeans) {
        for (const TCatalogueEntry& entry : *catalogue.InstalledBeans) {
            if (entry.Descr && entry.Descr->PeripheralFamilies) {
                continue;
            }
            listing.infos.push_back(TBeanInfo{entry.Name, false, {}, {}, {}});
        }
    }
    // Must be taken after the last bean and before the first CPU, because FillBeanGrid splits the
    // list at this number.
    listing.beanCount = static_cast<int>(listing.infos.size());
    if (catalogue.InstalledCpus) {
        for (const TCatalogueEntry& entry : *catalogue.InstalledCpus) {
            const int row = FindCpuModelIndex(entry.Name);
            // The index must lie within the built-in models before it is used on CpuModelStates;
            // CPUs that are unknown or not in the installed state are left out.
            if (row >= 0 && row < BuiltinCpuModelCount &&
                Environment().CpuModelStates[static_cast<std::size_t>(row)] == CpuModelInstalled) {
                listing.infos.push_back(TBeanInfo{entry.Name, true, {}, {}, {}});
            }
        }
    }
    if (options.computeMode && options.status != nullptr) {
        for (TBeanInfo& info : listing.infos) {
            if (info.isCpu) {
                info.cpuDbVersion = CpuDbVersionOf(info.name, options.status);
            }
        }
    }
    if (progress != nullptr) {
        progress->SetProgressMax(static_cast<int>(listing.infos.size()));
    }
    listing.dirs = ListDriverDirectories();
    listing.dirIncludes.assign(listing.dirs.size(), 0);
    if (progress != nullptr) {
        progress->SetProgressStage(1);
    }
    TDriverInfoGatherer gatherer(false, nullptr);
    int position = 0;
    for (TBeanInfo& info : listing.infos) {
        if (options.cancelled && options.cancelled()) {
            // The listing returned has all entries, but those not yet reached have no bean lines
            // and no driver lists. FillBeanGrid copes with this, as it loops over the size of each
            // entry's own lists.
            listing.cancelled = true;
            return listing;
        }
        if (progress != nullptr) {
            progress->ProgressStep(++position);
        }
        info.beanLines = ReadBeanInfo(info.isCpu, info.name);
        GatherBeanDrivers(gatherer, info, listing.dirs, listing.dirIncludes);
    }
    if (progress != nullptr) {
        progress->ProgressStep(0);
        progress->SetProgressStage(2);
    }
    return listing;
}

TBeanManagerSettings& BeanManagerSettings() noexcept {
    static TBeanManagerSettings settings;
    return settings;
}

// With placementOnly the section holds just the window rectangle; LoadBeanManagerSettings then
// keeps the filter captions already in memory.
void SaveBeanManagerSettings(TLines& lines, bool placementOnly) {
    const TBeanManagerSettings& settings = BeanManagerSettings();
    WriteRectField(lines, "Rect", settings.rect);
    if (placementOnly) {
        return;
    }
    WriteStrField(lines, "BeanInfoFilter", settings.beanInfoFilter);
    WriteStrField(lines, "DriverFilter", settings.driverFilter);
    WriteStrField(lines, "DriverInfoFilter", settings.driverInfoFilter);
}

void LoadBeanManagerSettings(TLinesView lines, int& cursor, TScreenSize screen) {
    TBeanManagerSettings& settings = BeanManagerSettings();
    (void)ReadRectField(lines, cursor, "Rect", settings.rect, screen);
    // A field the section lacks (a user layout keeps only the place) leaves the choice as it is.
    settings.beanInfoFilter =
        ReadStrField(lines, cursor, "BeanInfoFilter", settings.beanInfoFilter);
    settings.driverFilter = ReadStrField(lines, cursor, "DriverFilter", settings.driverFilter);
    settings.driverInfoFilter =
        ReadStrField(lines, cursor, "DriverInfoFilter", settings.driverInfoFilter);
}

namespace {

// The order must match the values of TLevel, because the index is cast to the level when reading
// and the level to the index when storing.
constexpr std::array<std::string_view, 3> LevelCaptions = {"&all", "&basic", "&none"};

// A caption that matches none of the three leaves the level as the caller set it, so an unknown or
// empty setting falls back to the default choice.
void CheckLevelByCaption(std::string_view caption, TBeanGridChoices::TLevel& level) {
    for (std::size_t i = 0; i < LevelCaptions.size(); ++i) {
        if (caption == LevelCaptions[i]) {
            level = static_cast<TBeanGridChoices::TLevel>(i);
        }
    }
}

} // namespace

TBeanGridChoices ChoicesOfSettings(const TBeanManagerSettings& settings) {
    TBeanGridChoices choices;
    CheckLevelByCaption(settings.beanInfoFilter, choices.beanInfo);
    CheckLevelByCaption(settings.driverInfoFilter, choices.driverInfo);
    // Of the stored driver filters only "&none" has an effect here. No directory list is at hand,
    // so the caption of a directory leaves driverDir at its default.
    if (settings.driverFilter == "&none") {
        choices.drivers = false;
    }
    return choices;
}

// Stores captions rather than numbers, since a directory's index depends on which directories are
// found. An index outside dirs is stored as "&all".
void StoreChoiceCaptions(const TBeanGridChoices& choices, const std::vector<std::string>& dirs,
                         TBeanManagerSettings& settings) {
    settings.beanInfoFilter = LevelCaptions[static_cast<std::size_t>(choices.beanInfo)];
    settings.driverInfoFilter = LevelCaptions[static_cast<std::size_t>(choices.driverInfo)];
    if (!choices.drivers) {
        settings.driverFilter = "&none";
    } else if (choices.driverDir >= 0 && choices.driverDir < static_cast<int>(dirs.size())) {
        settings.driverFilter = DriverDirCaption(dirs[static_cast<std::size_t>(choices.driverDir)]);
    } else {
        settings.driverFilter = "&all";
    }
}

bool BeanManagerOpen() noexcept {
    return g_openOverviews > 0;
}

TColorValue& BeanManagerTypicalSettingsColour() {
    static TColorValue colour = 0x00FF0000; // 0x00BBGGRR: blue 255
    // Initialised once, on the first call, so the colour is registered a single time. The registry
    // receives the address of the static above, which therefore must not become a local value.
    static const bool registered = [] {
        UserColors().RegisterUserColor("Installed Beans - Typical Settings (text)", &colour);
        return true;
    }();
    (void)registered;
    return colour;
}

// Builds and shows the first grid while still constructing, so the view must be ready for ShowGrid
// before the presenter is made. The view is held by reference and must outlive it.
TBeanManagerPresenter::TBeanManagerPresenter(IBeanManagerView& view, std::vector<TBeanInfo> infos,
                                             int beanCount, std::vector<std::string> dirs,
                                             std::vector<int> dirIncludes)
    : m_view(view), m_infos(std::move(infos)), m_beanCount(beanCount), m_dirs(std::move(dirs)),
      m_dirIncludes(std::move(dirIncludes)) {
    ++g_openOverviews;
    SetChoices(m_choices);
}

TBeanManagerPresenter::~TBeanManagerPresenter() {
    --g_openOverviews;
}

// Replaces the grid completely, so row numbers and cell references taken before the call no longer
// fit. The lines are not read again from the files.
void TBeanManagerPresenter::SetChoices(const TBeanGridChoices& choices) {
    m_choices = choices;
    m_grid = FillBeanGrid(m_infos, m_beanCount, m_dirs, m_choices);
    m_view.ShowGrid(m_grid);
}

// Each caption is paired with its index in the full directory list, the one driverDir expects. If
// only the second of two directories is included by a bean, the single item has index 1, not 0.
std::vector<std::pair<std::string, int>> TBeanManagerPresenter::DriverDirItems() const {
    std::vector<std::pair<std::string, int>> items;
    for (std::size_t d = 0; d < m_dirs.size(); ++d) {
        if (d < m_dirIncludes.size() && m_dirIncludes[d] > 0) {
            items.emplace_back(DriverDirCaption(m_dirs[d]), static_cast<int>(d));
        }
    }
    return items;
}

std::string TBeanManagerPresenter::Hint(int row, int column) const {
    return BeanGridHint(m_grid, m_infos, row, column);
}

// Any row of an entry leads to its name, also the rows holding further drivers or info lines. The
// header, rows outside the grid and the placeholder of an empty table give empty text.
std::string TBeanManagerPresenter::BeanOfRow(int row) const {
    if (row <= 0 || row >= m_grid.RowCount()) {
        return {};
    }
    const int entryRow = EntryRowAtOrAbove(m_grid, row);
    return entryRow < 0 ? std::string{} : m_grid.Cell(entryRow, 0);
}

std::string TBeanManagerPresenter::Html(std::string_view versionText, std::string_view date) const {
    return BeanGridHtml(m_grid, versionText, date);
}

void TBeanManagerPresenter::RememberChoices(TBeanManagerSettings& settings) const {
    StoreChoiceCaptions(m_choices, m_dirs, settings);
}

} // namespace ds
