/*
 * Lets the user rearrange the component palette on a working copy of its pages, which Ok copies
 * back to the shared palette. The view shows a page's entries and group members as one flat list
 * of rows; RowRefs maps a row to its place in the two-level data, and SelectRef finds the row
 * again after an edit. Entry edits end in Changed, which marks the copy modified and redraws,
 * while page and candidate changes redraw through ShowAll. Editing or deleting a template is
 * different: it changes the catalogue and the user's files at once, without waiting for Ok.
 */
#include "environment/palette_editor.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/bean_templates.h"
#include "project/comp.h"
#include "project/i_project_windows.h"
#include "project/program_options.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ds {

IPagesEditorView::~IPagesEditorView() = default;

namespace {

// The two check boxes keep their state for the program's run.
struct TShowChoices {
    // False until the first call of ShowChoices, which then takes the beans box from the program
    // options. After that the options are not read again, so what the user ticked stays.
    bool known = false;
    bool beans = true;
    bool templates = true;
};
TShowChoices& ShowChoices() {
    static TShowChoices choices;
    if (!choices.known) {
        choices.known = true;
        choices.beans = !ProgramOptions().PreferTemplatesToBeans;
    }
    return choices;
}

// Separators are exempt from the rule that a type stands at most once in a list, so the duplicate
// checks ask this first.
bool IsTypeName(std::string_view name) {
    return name != PaletteSeparator;
}

bool HoldsType(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Looks at the plain top-level entries alone. A type inside a group does not count, so the same
// type may stand once at the top level and once in each group.
bool HoldsType(const std::vector<TPaletteEntry>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const TPaletteEntry& e) { return !e.IsGroup() && e.name == name; });
}

// The catalogue list that holds the template, or nullptr; isCpu tells which it is.
std::optional<TCatalogueList>* TemplateList(std::string_view name, bool& isCpu) {
    // Bean templates are searched first, so a name in both lists counts as a bean template. isCpu
    // is left as it was when nullptr is returned.
    TCatalogue& catalogue = Catalogue();
    if (catalogue.BeanTemplates && FindCatalogueEntry(*catalogue.BeanTemplates, name) >= 0) {
        isCpu = false;
        return &catalogue.BeanTemplates;
    }
    if (catalogue.CpuTemplates && FindCatalogueEntry(*catalogue.CpuTemplates, name) >= 0) {
        isCpu = true;
        return &catalogue.CpuTemplates;
    }
    return nullptr;
}

// Changes type names, both plain entries and group members. A group whose own name equals the old
// one keeps it, since that is a caption and not a type.
void RenameInPages(std::vector<TPalettePage>& pages, std::string_view from, std::string_view to) {
    for (TPalettePage& page : pages) {
        for (TPaletteEntry& entry : page.entries) {
            if (entry.IsGroup()) {
                std::replace(entry.members->begin(), entry.members->end(), std::string(from),
                             std::string(to));
            } else if (entry.name == from) {
                entry.name = std::string(to);
            }
        }
    }
}

// A group that loses its last member here stays on the page as an empty group.
void RemoveFromPages(std::vector<TPalettePage>& pages, std::string_view name) {
    for (TPalettePage& page : pages) {
        std::erase_if(page.entries,
                      [&](const TPaletteEntry& e) { return !e.IsGroup() && e.name == name; });
        for (TPaletteEntry& entry : page.entries) {
            if (entry.IsGroup()) {
                std::erase(*entry.members, std::string(name));
            }
        }
    }
}

} // namespace

TPagesEditorPresenter::TPagesEditorPresenter(IPagesEditorView& view, std::string_view pageName,
                                             std::string_view typeName)
    : m_view(view), m_pages(PalettePages().pages) {
    FillCandidates(typeName);
    // The first page is the fallback when no page name is passed or none matches; -1 stands for no
    // pages at all.
    m_page = m_pages.empty() ? -1 : 0;
    // The main window passes its active tab's caption, which shows a page named "_X" as "X":
    // a page of that very name comes first, else the page shown so.
    const auto findPage = [&](auto&& nameOf) {
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            if (SameText(nameOf(m_pages[i]), pageName)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    if (!pageName.empty()) {
        int found = findPage([](const TPalettePage& page) { return page.name; });
        if (found < 0) {
            found = findPage([](const TPalettePage& page) { return ShownPageName(page.name); });
        }
        if (found >= 0) {
            m_page = found;
        }
    }
    m_row = -1;
    m_deletePageEnabled = m_pages.size() > 2;
    ShowAll();
}

// ---- rows and selection ----

std::vector<TPagesEditorPresenter::TRowRef> TPagesEditorPresenter::RowRefs() const {
    // Each entry gives a row with member -1, and a group is followed by one row per member.
    // Entries A, group G with x and y, and B give (0,-1), (1,-1), (1,0), (1,1), (2,-1) as rows 0
    // to 4. The order must stay that of ShowEntriesAndCommands, because the view answers with
    // these row numbers.
    std::vector<TRowRef> refs;
    if (m_page < 0) {
        return refs;
    }
    const auto& entries = m_pages[static_cast<std::size_t>(m_page)].entries;
    for (std::size_t t = 0; t < entries.size(); ++t) {
        refs.push_back({static_cast<int>(t), -1});
        if (entries[t].IsGroup()) {
            for (std::size_t m = 0; m < entries[t].members->size(); ++m) {
                refs.push_back({static_cast<int>(t), static_cast<int>(m)});
            }
        }
    }
    return refs;
}

// Without a valid row an empty reference comes back; the callers take top < 0 as "nothing
// selected" and must test it before indexing.
TPagesEditorPresenter::TRowRef TPagesEditorPresenter::Selected() const {
    const std::vector<TRowRef> refs = RowRefs();
    if (m_row < 0 || m_row >= static_cast<int>(refs.size())) {
        return {};
    }
    return refs[static_cast<std::size_t>(m_row)];
}

// The pointer leads into m_pages, so it must not be kept across adding, deleting or moving a page.
// It is nullptr without a page; a reference from RowRefs proves that there is one.
std::vector<TPaletteEntry>* TPagesEditorPresenter::Entries() {
    return m_page < 0 ? nullptr : &m_pages[static_cast<std::size_t>(m_page)].entries;
}

// Searches the rows as they are now, so it has to be called after the lists were changed and with
// the entry's new position. A reference that no longer exists leaves nothing selected.
void TPagesEditorPresenter::SelectRef(TRowRef ref) {
    const std::vector<TRowRef> refs = RowRefs();
    m_row = -1;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (refs[i].top == ref.top && refs[i].member == ref.member) {
            m_row = static_cast<int>(i);
        }
    }
}

// Redraws the entries and commands but neither the page list nor the candidates; an edit that
// touches those needs ShowAll.
void TPagesEditorPresenter::Changed() {
    m_modified = true;
    ShowEntriesAndCommands();
}

void TPagesEditorPresenter::ShowAll() {
    std::vector<std::string> names;
    for (const TPalettePage& page : m_pages) {
        names.push_back(page.name);
    }
    m_view.ShowPages(names, m_page);
    m_view.ShowCandidates(m_candidates, m_candidate);
    ShowEntriesAndCommands();
}

void TPagesEditorPresenter::ShowEntriesAndCommands() {
    std::vector<TPagesEditorRow> rows;
    const std::vector<TRowRef> refs = RowRefs();
    // Brings the row back into the list before it is drawn: after the last of three rows is
    // deleted, row 2 becomes 1, and on an emptied page it becomes -1.
    if (m_row >= static_cast<int>(refs.size())) {
        m_row = static_cast<int>(refs.size()) - 1;
    }
    for (const TRowRef& ref : refs) {
        const TPaletteEntry& entry =
            m_pages[static_cast<std::size_t>(m_page)].entries[static_cast<std::size_t>(ref.top)];
        TPagesEditorRow row;
        if (ref.member >= 0) {
            row.text = (*entry.members)[static_cast<std::size_t>(ref.member)];
            row.inGroup = true;
        } else {
            row.text = entry.name;
            row.isGroup = entry.IsGroup();
        }
        // Groups are left out of the lookup, since their text is a caption. A type that cannot be
        // looked up still gets its row, with image -1, so that the user can see and delete it.
        if (!row.isGroup && row.text == PaletteSeparator) {
            row.text = std::string(SeparatorRowText);
        } else if (!row.isGroup) {
            std::string hint;
            try {
                (void)GetCompTypeText(row.text, row.image, hint, false);
            } catch (const std::exception&) {
                row.image = -1;
            }
        }
        rows.push_back(std::move(row));
    }
    m_view.ShowEntries(rows, m_row);
    ShowCommands();
}

void TPagesEditorPresenter::ShowCommands() {
    TPagesEditorCommands commands;
    const std::vector<TPaletteEntry>* entries = m_page < 0 ? nullptr : Entries();
    // The limit counts top-level entries; the members of a group do not use up room.
    const bool room = entries != nullptr && entries->size() < PaletteMaxEntries;
    commands.add = room && !m_candidates.empty();
    commands.group = room;
    commands.separator = room;
    const TRowRef sel = Selected();
    commands.deleteEntry = sel.top >= 0;
    // Row 0 has nothing above it. Any other row can move, since even the first member of a group
    // can leave it upwards.
    commands.moveUp = m_row > 0;
    // A member can go down even from the last place, because it then leaves the group; a top-level
    // entry needs another one behind it. The test of sel.top comes first, as entries is null
    // without a page.
    commands.moveDown =
        sel.top >= 0 && (sel.member >= 0 || sel.top + 1 < static_cast<int>(entries->size()));
    commands.deletePage = m_deletePageEnabled;
    bool isCpu = false;
    commands.deleteTemplate = TemplateList(SelectedCandidate(), isCpu) != nullptr;
    m_view.ShowCommands(commands);
}

void TPagesEditorPresenter::FillCandidates(std::string_view select) {
    const TShowChoices& choices = ShowChoices();
    TPaletteCandidateKinds kinds;
    kinds.beans = choices.beans;
    kinds.templates = choices.templates;
    m_candidates = ListPaletteCandidates(kinds);
    m_candidate = m_candidates.empty() ? -1 : 0;
    // The name to select must match exactly; if it is empty or filtered out by the check boxes,
    // the first candidate stays selected.
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        if (!select.empty() && m_candidates[i] == select) {
            m_candidate = static_cast<int>(i);
        }
    }
}

std::string TPagesEditorPresenter::SelectedCandidate() const {
    if (m_candidate < 0 || m_candidate >= static_cast<int>(m_candidates.size())) {
        return {};
    }
    return m_candidates[static_cast<std::size_t>(m_candidate)];
}

bool TPagesEditorPresenter::ShowBeans() {
    return ShowChoices().beans;
}

bool TPagesEditorPresenter::ShowTemplates() {
    return ShowChoices().templates;
}

// ---- pages ----

void TPagesEditorPresenter::SelectPage(int index) {
    if (index < 0 || index >= static_cast<int>(m_pages.size())) {
        return;
    }
    m_page = index;
    // The row number belonged to the page shown before and would point to an unrelated entry here.
    m_row = -1;
    m_deletePageEnabled = m_pages.size() > 2;
    ShowEntriesAndCommands();
}

void TPagesEditorPresenter::CreatePage(std::string_view name) {
    // The length is tested on the text as typed, before it is cut to 16 characters and cleaned.
    if (name.size() < 2) {
        (void)ShowMessageBox(ERROR, "New page name is too short. Please write min. 2 characters");
        return;
    }
    // The cleaned name is the one stored, so the search for an existing page must use it and not
    // the typed text. A page found that way is selected instead of a second one being made.
    const std::string clean = CleanPaletteName(name.substr(0, 16));
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (SameText(m_pages[i].name, clean)) {
            (void)ShowMessageBox(ERROR, "This page already exists (" + clean + ")");
            m_page = static_cast<int>(i);
            m_row = -1;
            m_deletePageEnabled = m_pages.size() > 2;
            ShowAll();
            return;
        }
    }
    m_pages.push_back(TPalettePage{clean, {}});
    m_page = static_cast<int>(m_pages.size()) - 1;
    m_row = -1;
    m_modified = true;
    // The new page is selected, as a click on it would select it.
    m_deletePageEnabled = m_pages.size() > 2;
    m_view.SetNewPageName({});
    ShowAll();
}

// Returns the name the page now has, which may differ from the typed text, or an empty string when
// the rename is refused. The view is not redrawn from here, so the caller has to show the result
// itself.
std::string TPagesEditorPresenter::RenamePage(int index, std::string_view text) {
    if (index < 0 || index >= static_cast<int>(m_pages.size()) || text.empty()) {
        return {};
    }
    std::string name(text.substr(0, 16));
    for (char& c : name) {
        if (!IsPaletteNameChar(c)) {
            c = '_';
            m_view.Beep();
        }
    }
    // Keeps names at two characters or more, as CreatePage does: "A" becomes "A_".
    if (name.size() == 1) {
        name += '_';
        m_view.Beep();
    }
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        // The page itself is left out of the comparison, so a rename that changes nothing but
        // letter case is accepted.
        if (static_cast<int>(i) != index && SameText(m_pages[i].name, name)) {
            return {};
        }
    }
    if (name != m_pages[static_cast<std::size_t>(index)].name) {
        m_pages[static_cast<std::size_t>(index)].name = name;
        m_modified = true;
    }
    return name;
}

void TPagesEditorPresenter::DeletePage() {
    // The last page cannot be deleted, so the selection of page 0 below has a page to refer to.
    if (m_page < 0 || m_pages.size() <= 1) {
        return;
    }
    // This refers into the page about to go, so it may be used for the question but not after the
    // erase.
    const std::string& name = m_pages[static_cast<std::size_t>(m_page)].name;
    if (ShowMessageBox(0x2302, "Do you really want to remove page \"" + name +
                                   "\" from the beans palette?") != ModalYes) {
        return;
    }
    m_pages.erase(m_pages.begin() + m_page);
    m_page = 0;
    m_row = -1;
    m_modified = true;
    m_deletePageEnabled = m_pages.size() > 1;
    ShowAll();
}

void TPagesEditorPresenter::MovePage(int from, int to) {
    const int count = static_cast<int>(m_pages.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    TPalettePage page = std::move(m_pages[static_cast<std::size_t>(from)]);
    // Erasing first makes "to" the index the page has in the end: with A, B, C, D a move from 0 to
    // 2 gives B, C, A, D. Since "to" is below the old count, it is at most the end of the
    // shortened list.
    m_pages.erase(m_pages.begin() + from);
    m_pages.insert(m_pages.begin() + to, std::move(page));
    m_page = to;
    m_modified = true;
    ShowAll();
}

// ---- entries ----

// A selection changes no entry: the tree is left as the user has it (its groups expanded or
// collapsed, the row just clicked still the one under the mouse), only the commands follow.
void TPagesEditorPresenter::SelectEntry(int row) {
    // A row past the end becomes -1; a negative row passes through and Selected treats it as none.
    m_row = row < static_cast<int>(RowRefs().size()) ? row : -1;
    ShowCommands();
}

void TPagesEditorPresenter::SelectCandidate(int index) {
    m_candidate = index >= 0 && index < static_cast<int>(m_candidates.size()) ? index : -1;
    ShowCommands();
}

void TPagesEditorPresenter::SetShowBeans(bool on) {
    ShowChoices().beans = on;
    // SelectedCandidate returns a copy that lives until this call ends, which matters because
    // FillCandidates replaces the list the name came from.
    FillCandidates(SelectedCandidate());
    ShowAll();
}

void TPagesEditorPresenter::SetShowTemplates(bool on) {
    ShowChoices().templates = on;
    FillCandidates(SelectedCandidate());
    ShowAll();
}

// Puts a name behind the selection, into the group if the selection is in one. With isType set, an
// occurrence already in that same list is taken out first, so adding a type again moves it.
// Separators come with isType false and may repeat.
void TPagesEditorPresenter::InsertPlain(const std::string& name, bool isType) {
    std::vector<TPaletteEntry>* entries = Entries();
    if (entries == nullptr || entries->size() >= PaletteMaxEntries) {
        return;
    }
    TRowRef sel = Selected();
    // Into a group: after the selected member, or at the start of a selected group.
    if (sel.top >= 0 && ((*entries)[static_cast<std::size_t>(sel.top)].IsGroup())) {
        std::vector<std::string>& members = *(*entries)[static_cast<std::size_t>(sel.top)].members;
        // A selected group row has member -1, which gives 0, the start of the group.
        int at = sel.member + 1;
        if (isType) {
            const auto old = std::find(members.begin(), members.end(), name);
            if (old != members.end()) {
                const int oldAt = static_cast<int>(old - members.begin());
                members.erase(old);
                // Taking out an earlier occurrence shifts the insertion place back by one. In a,
                // b, c with c selected, adding a starts with at = 3; after the erase it must be 2,
                // giving b, c, a.
                if (oldAt < at) {
                    --at;
                }
            }
        }
        members.insert(members.begin() + at, name);
        SelectRef({sel.top, at});
        Changed();
        return;
    }
    // With no selection the entry goes to the end, otherwise directly behind the selected one. The
    // correction for an erased earlier occurrence works as in the group case above.
    int at = sel.top < 0 ? static_cast<int>(entries->size()) : sel.top + 1;
    if (isType) {
        const auto old =
            std::find_if(entries->begin(), entries->end(),
                         [&](const TPaletteEntry& e) { return !e.IsGroup() && e.name == name; });
        if (old != entries->end()) {
            const int oldAt = static_cast<int>(old - entries->begin());
            entries->erase(old);
            if (oldAt < at) {
                --at;
            }
        }
    }
    entries->insert(entries->begin() + at, TPaletteEntry{name, std::nullopt});
    SelectRef({at, -1});
    Changed();
}

void TPagesEditorPresenter::AddCandidate(bool stepToNext) {
    const std::string name = SelectedCandidate();
    if (name.empty()) {
        return;
    }
    InsertPlain(name, true);
    // Stepping on lets repeated calls add one candidate after another; at the last candidate the
    // selection stays where it is.
    if (stepToNext && m_candidate + 1 < static_cast<int>(m_candidates.size())) {
        ++m_candidate;
        m_view.ShowCandidates(m_candidates, m_candidate);
        ShowEntriesAndCommands();
    }
}

void TPagesEditorPresenter::AddSeparator() {
    InsertPlain(std::string(PaletteSeparator), false);
}

void TPagesEditorPresenter::AddGroup() {
    std::vector<TPaletteEntry>* entries = Entries();
    if (entries == nullptr || entries->size() >= PaletteMaxEntries) {
        return;
    }
    const TRowRef sel = Selected();
    // Groups do not nest: with a member selected, sel.top is its group, so the new group goes
    // behind that whole group.
    const int at = sel.top < 0 ? static_cast<int>(entries->size()) : sel.top + 1;
    entries->insert(entries->begin() + at, TPaletteEntry{"Group", std::vector<std::string>{}});
    SelectRef({at, -1});
    Changed();
    // Has to follow Changed, since the view can edit the name of the new group only once its row
    // is shown. SelectRef has set m_row to that row.
    m_view.EditGroupName(m_row);
}

// Returns the name the group now has. An empty result means that the row is no group; empty text
// instead leaves the name alone and returns the old one.
std::string TPagesEditorPresenter::RenameGroup(int row, std::string_view text) {
    const std::vector<TRowRef> refs = RowRefs();
    if (row < 0 || row >= static_cast<int>(refs.size())) {
        return {};
    }
    const TRowRef ref = refs[static_cast<std::size_t>(row)];
    TPaletteEntry& entry = (*Entries())[static_cast<std::size_t>(ref.top)];
    if (ref.member >= 0 || !entry.IsGroup()) {
        return {};
    }
    std::string name(text);
    for (char& c : name) {
        if (!IsPaletteNameChar(c)) {
            c = '_';
            m_view.Beep();
        }
    }
    if (name.empty()) {
        return entry.name;
    }
    if (name != entry.name) {
        entry.name = name;
        Changed();
    }
    return name;
}

void TPagesEditorPresenter::DeleteEntry() {
    const TRowRef sel = Selected();
    if (sel.top < 0) {
        return;
    }
    std::vector<TPaletteEntry>& entries = *Entries();
    if (sel.member >= 0) {
        auto& members = *entries[static_cast<std::size_t>(sel.top)].members;
        members.erase(members.begin() + sel.member);
    } else {
        // Erasing a group entry takes its members with it.
        entries.erase(entries.begin() + sel.top);
    }
    // The row keeps its index; past the end the last row is taken.
    Changed();
}

void TPagesEditorPresenter::MoveUp() {
    const TRowRef sel = Selected();
    // Row 0 is the one row with top 0 and no member, so behind this check a top-level entry has t
    // >= 1 and entries[t - 1] exists.
    if (sel.top < 0 || m_row == 0) {
        return;
    }
    std::vector<TPaletteEntry>& entries = *Entries();
    const auto t = static_cast<std::size_t>(sel.top);
    if (sel.member >= 0) {
        auto& members = *entries[t].members;
        const auto m = static_cast<std::size_t>(sel.member);
        if (m > 0) {
            std::swap(members[m - 1], members[m]);
            SelectRef({sel.top, sel.member - 1});
        } else {
            // The first member leaves the group in front of it.
            std::string name = members.front();
            // Tested before either list is touched, so a refused move leaves the page unchanged. A
            // separator may leave in any case.
            if (IsTypeName(name) && HoldsType(entries, name)) {
                m_view.Beep();
                return;
            }
            members.erase(members.begin());
            // Inserting at the group's own index pushes the group down: group G(x, y) at 1 becomes
            // x at 1 and G(y) at 2.
            entries.insert(entries.begin() + sel.top, TPaletteEntry{std::move(name), std::nullopt});
            SelectRef({sel.top, -1});
        }
        Changed();
        return;
    }
    TPaletteEntry& previous = entries[t - 1];
    if (!entries[t].IsGroup() && previous.IsGroup()) {
        // A plain entry below a group joins it as its last member.
        if (IsTypeName(entries[t].name) && HoldsType(*previous.members, entries[t].name)) {
            m_view.Beep();
            return;
        }
        // The name is copied into the group before the entry is erased. The erase moves the
        // elements from t on, so the group at t - 1 keeps its place and the reference stays valid.
        previous.members->push_back(entries[t].name);
        const int member = static_cast<int>(previous.members->size()) - 1;
        entries.erase(entries.begin() + sel.top);
        SelectRef({sel.top - 1, member});
    } else {
        // Also taken when the moved entry is a group: it passes over its neighbour as a whole,
        // even over another group.
        std::swap(entries[t - 1], entries[t]);
        SelectRef({sel.top - 1, -1});
    }
    Changed();
}

// The mirror image of MoveUp: a member moves within its group, the last one leaves it, a plain
// entry above a group enters it, and other neighbours change places.
void TPagesEditorPresenter::MoveDown() {
    const TRowRef sel = Selected();
    if (sel.top < 0) {
        return;
    }
    std::vector<TPaletteEntry>& entries = *Entries();
    const auto t = static_cast<std::size_t>(sel.top);
    if (sel.member >= 0) {
        auto& members = *entries[t].members;
        const auto m = static_cast<std::size_t>(sel.member);
        if (m + 1 < members.size()) {
            std::swap(members[m], members[m + 1]);
            SelectRef({sel.top, sel.member + 1});
        } else {
            // The last member leaves the group behind it.
            std::string name = members.back();
            if (IsTypeName(name) && HoldsType(entries, name)) {
                m_view.Beep();
                return;
            }
            members.pop_back();
            // Index sel.top + 1 is directly behind the group, which keeps its own index.
            entries.insert(entries.begin() + sel.top + 1,
                           TPaletteEntry{std::move(name), std::nullopt});
            SelectRef({sel.top + 1, -1});
        }
        Changed();
        return;
    }
    if (t + 1 >= entries.size()) {
        return;
    }
    TPaletteEntry& next = entries[t + 1];
    if (!entries[t].IsGroup() && next.IsGroup()) {
        // A plain entry above a group joins it as its first member.
        if (IsTypeName(entries[t].name) && HoldsType(*next.members, entries[t].name)) {
            m_view.Beep();
            return;
        }
        // Must come before the erase, which shifts the group from t + 1 to t and leaves next
        // referring to another element. For the same reason the new selection uses sel.top, now
        // the group's index.
        next.members->insert(next.members->begin(), entries[t].name);
        entries.erase(entries.begin() + sel.top);
        SelectRef({sel.top, 0});
    } else {
        std::swap(entries[t], entries[t + 1]);
        SelectRef({sel.top + 1, -1});
    }
    Changed();
}

void TPagesEditorPresenter::DropEntry(int from, int to) {
    const std::vector<TRowRef> refs = RowRefs();
    const int count = static_cast<int>(refs.size());
    // "to" is the row whose place the entry takes, and count means below everything. In A, B, C,
    // dropping row 0 on row 2 gives B, A, C; dropping it on row 3 gives B, C, A.
    if (from < 0 || from >= count || to < 0 || to > count || to == from) {
        m_view.Beep();
        return;
    }
    std::vector<TPaletteEntry>& entries = *Entries();
    const TRowRef source = refs[static_cast<std::size_t>(from)];
    const bool sourceIsGroup =
        source.member < 0 && entries[static_cast<std::size_t>(source.top)].IsGroup();
    // The target as a list position before the drop (a group's member rows count as group).
    TRowRef target = to < count ? refs[static_cast<std::size_t>(to)]
                                : TRowRef{static_cast<int>(entries.size()), -1};
    if (sourceIsGroup && target.top == source.top) {
        m_view.Beep(); // onto its own members
        return;
    }
    // A target of count has top equal to entries.size(), so the size test must come before the
    // entry is indexed. A dragged group does not enter another group; dropped on a member row, it
    // lands in front of that group.
    const bool intoGroup =
        !sourceIsGroup && target.top < static_cast<int>(entries.size()) &&
        (target.member >= 0 || entries[static_cast<std::size_t>(target.top)].IsGroup());
    // Take the entry out.
    TPaletteEntry moved;
    if (source.member >= 0) {
        auto& members = *entries[static_cast<std::size_t>(source.top)].members;
        moved.name = members[static_cast<std::size_t>(source.member)];
        // Within one group, taking out the source moves later members up. In a, b, c, dropping a
        // on c turns target 2 into 1 and gives b, a, c.
        if (intoGroup && target.top == source.top && target.member > source.member) {
            --target.member;
        }
    } else {
        // Copied, not moved, because the duplicate checks below can still refuse the drop and must
        // leave the page as it was.
        moved = entries[static_cast<std::size_t>(source.top)];
    }
    // The duplicate test is needed only when the entry changes lists. Inside its own list it would
    // find itself and refuse each reordering.
    if (intoGroup) {
        auto& members = *entries[static_cast<std::size_t>(target.top)].members;
        if (IsTypeName(moved.name) && target.top != source.top && HoldsType(members, moved.name)) {
            m_view.Beep();
            return;
        }
    } else if (!sourceIsGroup && source.member >= 0 && IsTypeName(moved.name) &&
               HoldsType(entries, moved.name)) {
        m_view.Beep();
        return;
    }
    if (source.member >= 0) {
        auto& members = *entries[static_cast<std::size_t>(source.top)].members;
        members.erase(members.begin() + source.member);
    } else {
        entries.erase(entries.begin() + source.top);
        // Erasing a top-level entry shifts those behind it. Taking out a member does not, since
        // its group stays in place even when emptied.
        if (target.top > source.top) {
            --target.top;
        }
    }
    if (intoGroup) {
        // Looked up after the erase, with the corrected index, as the earlier positions may no
        // longer be right.
        auto& members = *entries[static_cast<std::size_t>(target.top)].members;
        // The group's own row has member -1, so a drop on it goes to the first place.
        const int at = std::max(target.member, 0);
        members.insert(members.begin() + at, moved.name);
        SelectRef({target.top, at});
    } else {
        entries.insert(entries.begin() + target.top, std::move(moved));
        SelectRef({target.top, -1});
    }
    Changed();
}

// ---- templates ----

void TPagesEditorPresenter::EditTemplate(std::string_view name) {
    // The order is dialog, confirmation, saving, and after that the removal of old files and
    // renaming in the catalogue, pages and candidates. A cancel before the save leaves all files
    // as they were.
    bool isCpu = false;
    std::optional<TCatalogueList>* list = TemplateList(name, isCpu);
    if (list == nullptr) {
        return;
    }
    TDataFiles& files = DataFiles();
    const std::string relative = TemplateFileName(name, isCpu);
    if (!files.DataFileExistsInRoots(relative)) {
        throw std::runtime_error("Template not found");
    }
    TLines lines = files.LoadStringsFromDataRoot(relative);
    int cursor = 0;
    const TBeanTemplateHeader header = ReadBeanTemplateHeader(lines, cursor);
    // The template dialog's own check refuses a name that is no identifier or names an
    // installed bean, and asks before another template of the name is overwritten; a template
    // whose name stays as it was closes unchecked, its author being fixed.
    TBeanTemplateRequest edit = TemplateDialogRequest(name, header, isCpu ? "CPUs\\" : "Beans\\");
    edit.authorEditable = false;
    if (!TemplateDialog().RunBeanTemplateDialog(edit)) {
        return;
    }
    const bool renamed = edit.name != name;
    if (renamed) {
        // The name becomes a file name of its own: no folder, drive or device may hide in it.
        if (!IsPlainTemplateName(edit.name)) {
            (void)ShowMessageBox(ERROR, "Invalid template name: \"" + edit.name + "\"");
            return;
        }
        if (ShowMessageBox(YN_CNFRM, "Are you sure? Do you really want to rename template to \"" +
                                         edit.name + "\"?") != ModalYes) {
            return;
        }
    }
    // A new name that differs only in letter case still names this template (names ignore
    // case): there is no other one to overwrite, and its file, found whatever its case, is
    // written in place and kept.
    const bool caseOnly = renamed && SameText(edit.name, name);
    // Another template of the new name, which the user agreed to overwrite in the dialog, leaves
    // the catalogue: one entry per name.
    bool otherIsCpu = false;
    std::optional<TCatalogueList>* otherList =
        renamed && !caseOnly ? TemplateList(edit.name, otherIsCpu) : nullptr;
    const int index = FindCatalogueEntry(**list, name);
    TCatalogueEntry& entry = (**list)[static_cast<std::size_t>(index)];
    const bool changed = edit.description != header.description || edit.icon != header.icon;
    if (changed) {
        if (entry.Descr) {
            entry.Descr->Description = edit.description;
            entry.Descr->IconName = edit.icon;
        }
        m_modified = true;
    }
    if (!renamed && !changed) {
        return;
    }
    SetTemplateHeaderFields(lines, edit.description, edit.icon);
    // The edited text goes under the user's root, whichever data root it was read from.
    const std::string target =
        ResolveUnderRoot(files.UserRoot(), TemplateFileName(edit.name, isCpu));
    // The new file is written before the old one is removed below, so an unsaved rename does not
    // cost the user the template's file.
    if (!SaveStringsAsking(lines, target)) {
        return;
    }
    if (renamed) {
        if (!caseOnly) {
            (void)RemoveFile(ResolveUnderRoot(files.UserRoot(), relative));
        }
        if (otherList != nullptr) {
            // With equal kinds the save above has already replaced the other template's file, and
            // removing that name would delete the text just written. Only a template of the other
            // kind has a separate file to remove.
            if (otherIsCpu != isCpu) {
                (void)RemoveFile(
                    ResolveUnderRoot(files.UserRoot(), TemplateFileName(edit.name, otherIsCpu)));
            }
            (*otherList)->erase((*otherList)->begin() + FindCatalogueEntry(**otherList, edit.name));
        }
        // Searched again by the old name, because erasing the other template may have shifted this
        // list and made the earlier index and reference stale.
        TCatalogueEntry& kept =
            (**list)[static_cast<std::size_t>(FindCatalogueEntry(**list, name))];
        kept.Name = edit.name;
        RenameInPages(m_pages, name, edit.name);
        m_modified = true;
        // A copy, so that the erase compares with a fixed text even if name refers into the
        // candidate list itself.
        const std::string old(name);
        std::erase(m_candidates, old);
        // An overwritten template's name may already be listed, and a second copy must not appear.
        // An added name is sorted in to keep the list's order.
        if (!HoldsType(m_candidates, edit.name)) {
            m_candidates.push_back(edit.name);
            std::sort(m_candidates.begin(), m_candidates.end(), TextLess{});
        }
        const auto at = std::find(m_candidates.begin(), m_candidates.end(), edit.name);
        m_candidate = static_cast<int>(at - m_candidates.begin());
    }
    ShowAll();
}

void TPagesEditorPresenter::DeleteTemplate() {
    const std::string name = SelectedCandidate();
    bool isCpu = false;
    std::optional<TCatalogueList>* list = TemplateList(name, isCpu);
    if (list == nullptr) {
        return;
    }
    if (ShowMessageBox(YN_CNFRM, "Do you really want to delete bean template \"" + name + "\"?") !=
        ModalYes) {
        return;
    }
    // Clears the template from the working copy of the pages; the shared palette follows with Ok.
    RemoveFromPages(m_pages, name);
    (*list)->erase((*list)->begin() + FindCatalogueEntry(**list, name));
    (void)RemoveFile(ResolveUnderRoot(DataFiles().UserRoot(), TemplateFileName(name, isCpu)));
    m_candidates.erase(m_candidates.begin() + m_candidate);
    // The next candidate moves into the freed place. After the last one was deleted the one before
    // it is selected, and an emptied list gives -1.
    if (m_candidate >= static_cast<int>(m_candidates.size())) {
        m_candidate = static_cast<int>(m_candidates.size()) - 1;
    }
    // Tells Ok that the catalogue has to be loaded again.
    m_templateDeleted = true;
    m_modified = true;
    ShowAll();
}

std::string TPagesEditorPresenter::HintOfCandidate(int index) const {
    if (index < 0 || index >= static_cast<int>(m_candidates.size())) {
        return {};
    }
    int image = 0;
    std::string text;
    // A type whose description cannot be read shows no hint, rather than letting the exception
    // reach the caller.
    try {
        (void)GetCompTypeText(m_candidates[static_cast<std::size_t>(index)], image, text, true);
    } catch (const std::exception&) {
        return {};
    }
    return text;
}

std::string TPagesEditorPresenter::HintOfEntry(int row) const {
    const std::vector<TRowRef> refs = RowRefs();
    if (row < 0 || row >= static_cast<int>(refs.size())) {
        return {};
    }
    const TRowRef ref = refs[static_cast<std::size_t>(row)];
    const TPaletteEntry& entry =
        m_pages[static_cast<std::size_t>(m_page)].entries[static_cast<std::size_t>(ref.top)];
    const std::string name =
        ref.member >= 0 ? (*entry.members)[static_cast<std::size_t>(ref.member)] : entry.name;
    // Groups and separators are answered here, since neither is a type that GetCompTypeText could
    // describe.
    if (ref.member < 0 && entry.IsGroup()) {
        return "Group \"" + name + "\"";
    }
    if (name == PaletteSeparator) {
        return "Separator";
    }
    int image = 0;
    std::string text;
    try {
        (void)GetCompTypeText(name, image, text, true);
    } catch (const std::exception&) {
        return {};
    }
    return text;
}

bool TPagesEditorPresenter::Ok() {
    // False tells the caller that there is nothing to take over; the shared palette is then left
    // alone.
    if (!m_modified) {
        return false;
    }
    TPalettePages& pages = PalettePages();
    // The whole page list is replaced by the working copy, after which changed marks it as
    // differing from what is stored.
    pages.pages = m_pages;
    pages.changed = true;
    if (m_templateDeleted) {
        // The file is gone from the user's folder only: the catalogue learns what the data
        // roots still install before the pages are checked against it.
        (void)SavePalettePages();
        (void)LoadPalettePages({}, true, GlobalStatus());
        // The edited pages were saved just before the reload, so nothing is left to write.
        PalettePages().changed = false;
    }
    return true;
}

// ---- template files ----

void SetTemplateHeaderFields(TLines& lines, std::string_view description, std::string_view icon) {
    // Replaces the two header fields in place and leaves the other lines as they are. The file
    // must begin with the header section, otherwise it throws before changing anything.
    int cursor = 0;
    if (NextSectionName(lines, cursor) != TemplateHeaderSection) {
        throw std::runtime_error("Template file configuration error");
    }
    const int start = cursor;
    const std::array<std::pair<std::string_view, std::string_view>, 2> fields{
        {{"Description", description}, {"Icon", icon}}};
    for (const auto& [key, value] : fields) {
        TLines replacement;
        WriteStrField(replacement, key, value);
        // Each field is searched from the section's start again, because the first replacement may
        // have changed the number of lines.
        int at = start;
        if (FindField(lines, at, key)) {
            // The read moves "after" past the field, which may run over several lines, so the
            // erase removes all of its old lines and no remainder stays behind.
            int after = at;
            (void)ReadStrFieldWithBreaks(lines, after, key, {});
            lines.erase(lines.begin() + at, lines.begin() + after);
        } else {
            // At the section's end: before the next section header.
            at = start;
            // A field not yet present goes in front of the next line that starts with "[", or at
            // the end of the file if there is none.
            while (at < static_cast<int>(lines.size()) &&
                   !(lines[static_cast<std::size_t>(at)].starts_with("["))) {
                ++at;
            }
        }
        lines.insert(lines.begin() + at, replacement.begin(), replacement.end());
    }
}

bool IsPlainTemplateName(std::string_view name) {
    if (!IsPlainFileName(name)) {
        return false;
    }
    // Device names stay reserved with any extension on the systems that share data folders.
    const std::string_view stem = name.substr(0, name.find('.'));
    // The part before the first dot is compared, ignoring case, so "nul.old.txt" is refused just
    // as "NUL" is.
    static constexpr std::array<std::string_view, 4> devices{"CON", "PRN", "AUX", "NUL"};
    for (std::string_view device : devices) {
        if (SameText(stem, device)) {
            return false;
        }
    }
    // Exactly four characters with a digit from 1 to 9: "COM1" and "LPT3.old" are refused, while
    // "COM0" and the five characters of "COM10" pass.
    if (stem.size() == 4 && (StartsText("COM", stem) || StartsText("LPT", stem)) &&
        stem[3] >= '1' && stem[3] <= '9') {
        return false;
    }
    return true;
}

} // namespace ds
