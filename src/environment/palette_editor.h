#pragma once
// The "Beans Palette Editor": the user arranges the palette's pages and their buttons (beans,
// CPUs, templates, separators and groups), and renames or deletes templates. The presenter works
// on its own copy of the pages and changes PalettePages() only on OK.

#include "environment/palette_pages.h"
#include "foundation/sectioned_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// One row of the entries tree: a top-level entry, or a member of the group above it.
struct TPagesEditorRow {
    std::string text; // "--------" for a separator
    bool isGroup = false;
    bool inGroup = false;
    // The bean image of a bean or template row, as on the main palette; -1 for a group, a
    // separator and a name the catalogue does not know.
    int image = -1;

    friend bool operator==(const TPagesEditorRow&, const TPagesEditorRow&) = default;
};

struct TPagesEditorCommands {
    bool add = false;
    bool group = false;
    bool separator = false;
    bool deleteEntry = false;
    bool moveUp = false;
    bool moveDown = false;
    bool deletePage = false;
    bool deleteTemplate = false;

    friend bool operator==(const TPagesEditorCommands&, const TPagesEditorCommands&) = default;
};

class IPagesEditorView {
public:
    virtual ~IPagesEditorView();
    virtual void ShowPages(const std::vector<std::string>& names, int selected) = 0;
    virtual void ShowEntries(const std::vector<TPagesEditorRow>& rows, int selected) = 0;
    virtual void ShowCandidates(const std::vector<std::string>& names, int selected) = 0;
    virtual void ShowCommands(const TPagesEditorCommands& commands) = 0;
    virtual void SetNewPageName(std::string_view name) = 0;
    // Opens the in-place edit of the group's name in that row.
    virtual void EditGroupName(int row) = 0;
    virtual void Beep() = 0;
};

inline constexpr std::string_view SeparatorRowText = "--------";

class TPagesEditorPresenter final {
public:
    // Takes a copy of PalettePages(); selects the page named so (letter case ignored), else the
    // first, and the type in the candidates, else the first candidate.
    TPagesEditorPresenter(IPagesEditorView& view, std::string_view pageName,
                          std::string_view typeName);

    // Pages.
    void SelectPage(int index);
    void CreatePage(std::string_view name);
    // An in-place edit of a page name: the name as accepted, or empty when refused.
    [[nodiscard]] std::string RenamePage(int index, std::string_view text);
    void DeletePage();
    void MovePage(int from, int to);

    // Entries of the selected page.
    void SelectEntry(int row);
    void SelectCandidate(int index);
    void SetShowBeans(bool on);
    void SetShowTemplates(bool on);
    // Adds the selected candidate; the Add button also steps to the next candidate.
    void AddCandidate(bool stepToNext);
    void AddGroup();
    // An in-place edit of a group name: the name as accepted.
    [[nodiscard]] std::string RenameGroup(int row, std::string_view text);
    void AddSeparator();
    void DeleteEntry();
    void MoveUp();
    void MoveDown();
    // A row dragged onto another row (or past the last row with to = the row count).
    void DropEntry(int from, int to);

    // Templates, the selected candidate's (or the selected entry's). The template dialog edits
    // the name, description and icon with the author fixed; its close check applies to a new
    // name.
    void EditTemplate(std::string_view name);
    void DeleteTemplate();
    [[nodiscard]] std::string HintOfCandidate(int index) const;
    [[nodiscard]] std::string HintOfEntry(int row) const;

    // OK: when something changed, the program's pages become the dialog's. True when the
    // palette must be rebuilt.
    bool Ok();

    [[nodiscard]] const std::vector<TPalettePage>& Pages() const noexcept { return m_pages; }
    [[nodiscard]] bool Modified() const noexcept { return m_modified; }
    [[nodiscard]] int SelectedPage() const noexcept { return m_page; }
    [[nodiscard]] int SelectedRow() const noexcept { return m_row; }
    [[nodiscard]] std::size_t RowCount() const { return RowRefs().size(); }
    // The two check boxes, kept for the program's run.
    [[nodiscard]] static bool ShowBeans();
    [[nodiscard]] static bool ShowTemplates();

private:
    struct TRowRef {
        int top = -1;
        int member = -1; // -1: the top-level entry itself
    };
    [[nodiscard]] std::vector<TRowRef> RowRefs() const;
    [[nodiscard]] TRowRef Selected() const;
    [[nodiscard]] std::vector<TPaletteEntry>* Entries();
    void SelectRef(TRowRef ref);
    void Changed();
    void ShowAll();
    void ShowEntriesAndCommands();
    void ShowCommands();
    void FillCandidates(std::string_view select);
    [[nodiscard]] std::string SelectedCandidate() const;
    // Inserts a plain entry at the position of a new entry next to the selection; a type name
    // already in that list moves there.
    void InsertPlain(const std::string& name, bool isType);

    IPagesEditorView& m_view;
    std::vector<TPalettePage> m_pages;
    std::vector<std::string> m_candidates;
    int m_page = -1;
    int m_row = -1;
    int m_candidate = -1;
    bool m_deletePageEnabled = false;
    bool m_modified = false;
    bool m_templateDeleted = false;
};

// Sets "Description" and "Icon" of the "_TEMPLATE_" section by key (a multi-line description in
// the continued form), adding a missing key at the section's end. Throws "Template file
// configuration error" when the file does not start with that section.
void SetTemplateHeaderFields(TLines& lines, std::string_view description, std::string_view icon);
// A name usable as a template's file name: not empty, no path separator, no drive colon, not "."
// or "..", and no reserved device name.
[[nodiscard]] bool IsPlainTemplateName(std::string_view name);

} // namespace ds
