#include "environment/palette_editor.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/env_test_support.h"
#include "environment/palette_catalogue.h"
#include "environment/templates.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "items/i_catalogue_services.h"
#include "platform/file_system.h"
#include "project/bean_templates.h"
#include "project/comp.h"
#include "project/i_project_windows.h"
#include "support/plain_file_name_rows.h"
#include "support/recording_responder.h"
#include "support/scripted_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps the latest state from the presenter: each Show call replaces the previous one, while beeps
// add up over the view's life. The start values -1 and "unset" are ones the tests do not expect
// from the presenter, so a call that never came can be told from one that did.
class TRecordingPagesView final : public IPagesEditorView {
public:
    void ShowPages(const std::vector<std::string>& names, int selected) override {
        pages = names;
        page = selected;
    }
    void ShowEntries(const std::vector<TPagesEditorRow>& shown, int selected) override {
        rows = shown;
        row = selected;
    }
    void ShowCandidates(const std::vector<std::string>& names, int selected) override {
        candidates = names;
        candidate = selected;
    }
    void ShowCommands(const TPagesEditorCommands& shown) override { commands = shown; }
    void SetNewPageName(std::string_view name) override { newPageName = name; }
    void EditGroupName(int r) override { editedGroupRow = r; }
    void Beep() override { ++beeps; }

    // The rows as "text", members indented by two blanks, groups with a trailing "/".
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const TPagesEditorRow& r : rows) {
            out.push_back((r.inGroup ? "  " : "") + r.text + (r.isGroup ? "/" : ""));
        }
        return out;
    }

    std::vector<std::string> pages;
    int page = -1;
    std::vector<TPagesEditorRow> rows;
    int row = -1;
    std::vector<std::string> candidates;
    int candidate = -1;
    TPagesEditorCommands commands;
    // Differs from the empty name that the presenter sends once a page was created, so PageNames
    // can tell a refused name from an accepted one.
    std::string newPageName = "unset";
    int editedGroupRow = -1;
    int beeps = 0;
};

// The template dialog, registered for the test's life: it notes what it was asked and answers
// the name, description and icon the test gives (none: cancelled).
class TAnsweringTemplateDialog final : public ITemplateDialog {
public:
    struct TAnswer {
        std::string name;
        std::string description;
        std::string icon;
    };
    // The registration is global and holds a plain pointer, so the destructor must clear it before
    // the object is gone. Copying is deleted because the end of a copy would unregister the
    // original.
    TAnsweringTemplateDialog() { SetTemplateDialog(this); }
    ~TAnsweringTemplateDialog() override { SetTemplateDialog(nullptr); }
    TAnsweringTemplateDialog(const TAnsweringTemplateDialog&) = delete;
    TAnsweringTemplateDialog& operator=(const TAnsweringTemplateDialog&) = delete;

    bool RunBeanTemplateDialog(TBeanTemplateRequest& request) override {
        // Taken before the answer is written into the request, so asked keeps what the presenter
        // passed and not what the dialog returned. It is also recorded when the dialog is
        // cancelled.
        asked = request;
        if (!answer) {
            return false;
        }
        request.name = answer->name;
        request.description = answer->description;
        request.icon = answer->icon;
        return true;
    }

    std::optional<TAnswer> answer;
    TBeanTemplateRequest asked;
};

// The palette catalogue with the beans A to D and the template "tmpl".
class TEditorCatalogue {
public:
    // m_catalogue is constructed before this body runs and has already created the empty lists.
    // Add dereferences the optional list, so filling it earlier would not work.
    TEditorCatalogue() {
        for (const char* name : {"A", "B", "C", "D"}) {
            test::TPaletteCatalogue::Add(Catalogue().InstalledBeans, name);
        }
        test::TPaletteCatalogue::Add(Catalogue().BeanTemplates, "tmpl");
    }

private:
    test::TPaletteCatalogue m_catalogue;
};

// No member list at all marks a plain entry; Group always sets one, so even an empty group stays a
// group.
TPaletteEntry Plain(std::string name) {
    return {std::move(name), std::nullopt};
}
TPaletteEntry Group(std::string name, std::vector<std::string> members) {
    return {std::move(name), std::move(members)};
}

// Page "P": A, G/(B, C), D
void SetPages() {
    // The view numbers the rows with the group opened: 0 is A, 1 is G, 2 is B, 3 is C and 4 is D.
    // Row arguments in the tests use these numbers, not the index in entries, where D is 2.
    PalettePages().pages = {{"P", {Plain("A"), Group("G", {"B", "C"}), Plain("D")}},
                            {"Second", {}}};
}

// row and selected are indexes into the shown rows before and after the move; after uses the
// notation of Texts, so indentation tells whether an entry is in the group.
struct TMoveRow {
    const char* name;
    int row;
    bool up;
    std::vector<std::string> after;
    int selected;
};

TEST(PagesEditor, MoveRules) {
    // A move across a group border changes the nesting, not always the row. D on row 4 moves up
    // into G behind C and stays on row 4; B on row 2 moves up out of G, takes row 1 and pushes G
    // to row 2. A group moves as a block: from row 1 down, D takes row 1 and G with B and C takes
    // rows 2 to 4.
    const std::vector<TMoveRow> rows{
        {"plain_below_group_joins_it_last", 4, true, {"A", "G/", "  B", "  C", "  D"}, 4},
        {"first_member_leaves_in_front", 2, true, {"A", "B", "G/", "  C", "D"}, 1},
        {"member_swaps_up", 3, true, {"A", "G/", "  C", "  B", "D"}, 2},
        {"group_swaps_with_plain_above", 1, true, {"G/", "  B", "  C", "A", "D"}, 0},
        {"first_row_stays", 0, true, {"A", "G/", "  B", "  C", "D"}, 0},
        {"plain_above_group_joins_it_first", 0, false, {"G/", "  A", "  B", "  C", "D"}, 1},
        {"last_member_leaves_behind", 3, false, {"A", "G/", "  B", "C", "D"}, 3},
        {"member_swaps_down", 2, false, {"A", "G/", "  C", "  B", "D"}, 3},
        {"group_swaps_with_plain_below", 1, false, {"A", "D", "G/", "  B", "  C"}, 2},
        {"last_row_stays", 4, false, {"A", "G/", "  B", "  C", "D"}, 4},
    };
    for (const TMoveRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row so that one move does not affect the next. It is declared before
        // the view and the editor, so it is destroyed last and resets the global pages after the
        // editor is gone.
        TEditorCatalogue catalogue;
        SetPages();
        TRecordingPagesView view;
        TPagesEditorPresenter editor(view, "p", "");
        // The user's click selects the row in the view; the presenter shows no entry anew for it.
        view.row = row.row;
        editor.SelectEntry(row.row);
        if (row.up) {
            editor.MoveUp();
        } else {
            editor.MoveDown();
        }
        EXPECT_EQ(view.Texts(), row.after);
        EXPECT_EQ(view.row, row.selected);
    }
}

TEST(PagesEditor, MoveCommandsEnabled) {
    TEditorCatalogue catalogue;
    SetPages();
    TRecordingPagesView view;
    TPagesEditorPresenter editor(view, "", "");
    // Only the outer ends of the page stop a move. Row 0 has nothing above it and row 4 nothing
    // below, while the last member of G can still go down by leaving the group and D can go up by
    // joining it.
    editor.SelectEntry(0);
    EXPECT_FALSE(view.commands.moveUp);
    EXPECT_TRUE(view.commands.moveDown);
    editor.SelectEntry(3); // last member of the group, above the last entry
    EXPECT_TRUE(view.commands.moveDown);
    editor.SelectEntry(4);
    EXPECT_TRUE(view.commands.moveUp);
    EXPECT_FALSE(view.commands.moveDown);
}

TEST(PagesEditor, AddSeparatorGroupAndDelete) {
    TEditorCatalogue catalogue;
    SetPages();
    TRecordingPagesView view;
    // The third argument names the candidate to select at the start.
    TPagesEditorPresenter editor(view, "P", "C");
    EXPECT_EQ(view.candidates[static_cast<std::size_t>(view.candidate)], "C");
    editor.SelectEntry(0);
    // G keeps its own C, so the page now holds C twice, once at top level and once as a member.
    editor.AddCandidate(true); // after A, out of the group
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"A", "C", "G/", "  B", "  C", "D"}));
    // Adding moves the candidate selection on to the next name, so several beans can be added in a
    // row.
    EXPECT_EQ(view.candidates[static_cast<std::size_t>(view.candidate)], "D");
    editor.SelectEntry(5);
    editor.SelectCandidate(0); // "A" is on the page: it moves
    editor.AddCandidate(false);
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"C", "G/", "  B", "  C", "D", "A"}));
    editor.SelectEntry(1); // a group: at its start
    // A separator is shown as a line of dashes, whereas the pages store it under the name "_".
    editor.AddSeparator();
    EXPECT_EQ(view.Texts(),
              (std::vector<std::string>{"C", "G/", "  --------", "  B", "  C", "D", "A"}));
    editor.SelectEntry(2);
    editor.AddGroup(); // after the group holding the selection
    // G takes rows 1 to 4 with its separator, B and C, so the new group lands on row 5 and not
    // inside G, where groups cannot be nested in a member list of plain names.
    EXPECT_EQ(view.Texts()[5], "Group/");
    EXPECT_EQ(view.editedGroupRow, 5);
    // The cleaned name is returned so that the caller can show what was really stored; each
    // parenthesis becomes "_".
    EXPECT_EQ(editor.RenameGroup(5, "My (x)"), "My _x_");
    // The count runs from the start of the test, so the two beeps cover all steps so far, not just
    // the renaming.
    EXPECT_EQ(view.beeps, 2);
    editor.SelectEntry(1);
    editor.DeleteEntry(); // the group with its members
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"C", "My _x_/", "D", "A"}));
    // Rows 1 to 4 went away together, and the entry that moved up to row 1 is selected next.
    EXPECT_EQ(view.row, 1);
    editor.SelectEntry(3);
    editor.DeleteEntry();
    EXPECT_EQ(view.row, 2); // past the end: the last row
    EXPECT_TRUE(editor.Ok());
    EXPECT_TRUE(PalettePages().changed);
    // Counts top-level entries: C, the empty group "My _x_" and D. Ok is the step after which the
    // edited page is found in the global pages, with the changed flag set.
    EXPECT_EQ(PalettePages().pages[0].entries.size(), 3u);
}

TEST(PagesEditor, SixtyFourEntriesDisableAdding) {
    TEditorCatalogue catalogue;
    PalettePages().pages = {{"P", {}}};
    // 63 entries leave room for exactly one more. Separators serve as filler because the same name
    // may be repeated.
    for (int i = 0; i < 63; ++i) {
        PalettePages().pages[0].entries.push_back(Plain("_"));
    }
    TRecordingPagesView view;
    TPagesEditorPresenter editor(view, "", "");
    EXPECT_TRUE(view.commands.add);
    editor.AddSeparator(); // the 64th
    EXPECT_FALSE(view.commands.add);
    EXPECT_FALSE(view.commands.group);
    EXPECT_FALSE(view.commands.separator);
    // Called although the view shows the commands as disabled: the presenter must keep the limit
    // itself and not rely on the buttons, so the row count stays at 64.
    editor.AddGroup();
    editor.AddCandidate(false);
    EXPECT_EQ(view.rows.size(), 64u);
}

TEST(PagesEditor, DragWithinTheEntries) {
    TEditorCatalogue catalogue;
    SetPages();
    TRecordingPagesView view;
    TPagesEditorPresenter editor(view, "", "");
    // The target is given in the numbering before the drop. Once A is taken out, the rows above
    // the target move up by one, so A ends on row 2 and C stays on row 3.
    editor.DropEntry(0, 3); // A onto member C: joins the group before C
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"G/", "  B", "  A", "  C", "D"}));
    // A refused drop beeps and leaves the rows as they are; a group cannot go inside itself, and
    // an entry dropped on its own row is refused in the same way.
    editor.DropEntry(0, 2); // a group onto its own member
    EXPECT_EQ(view.beeps, 1);
    editor.DropEntry(4, 4);
    EXPECT_EQ(view.beeps, 2);
    // There are five rows, 0 to 4, so 5 is the place behind the last one. B leaves G and becomes
    // the last top-level entry.
    editor.DropEntry(1, 5); // a member past the end: top level
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"G/", "  A", "  C", "D", "B"}));
}

TEST(PagesEditor, PageNames) {
    TEditorCatalogue catalogue;
    SetPages();
    test::TRecordingResponder responder(ModalNo);
    TRecordingPagesView view;
    TPagesEditorPresenter editor(view, "second", "");
    // The page was asked for as "second", so names are matched without regard to case. The refusal
    // of "SECOND" and of the renaming to "second" below follows the same rule.
    EXPECT_EQ(view.page, 1);
    editor.CreatePage("x");
    editor.CreatePage("SECOND");
    EXPECT_EQ(responder.texts, (std::vector<std::string>{
                                   "New page name is too short. Please write min. 2 characters",
                                   "This page already exists (SECOND)"}));
    // A refused name leaves the input field alone, so the user can correct it; an accepted one
    // clears the field.
    EXPECT_EQ(view.newPageName, "unset");
    editor.CreatePage("New (1)");
    EXPECT_EQ(view.pages, (std::vector<std::string>{"P", "Second", "New _1_"}));
    // The new page is appended and selected, here as index 2 behind P and Second.
    EXPECT_EQ(view.page, 2);
    EXPECT_EQ(view.newPageName, "");
    // Renaming pads a one-character name where CreatePage refuses it. The padded "p_" no longer
    // collides with page "P".
    EXPECT_EQ(editor.RenamePage(2, "p"), "p_"); // one character gets "_"
    EXPECT_EQ(editor.RenamePage(2, "Q"), "Q_");
    // An empty result means that the name was refused; the page keeps "Q_", as the page list below
    // shows.
    EXPECT_EQ(editor.RenamePage(2, "second"), "");
    editor.SelectPage(0);
    EXPECT_TRUE(view.commands.deletePage);
    editor.DeletePage(); // answered No
    EXPECT_EQ(view.pages.size(), 3u);
    // The responder gives the same answer until it is changed, so the first DeletePage was
    // declined and the next one is confirmed.
    responder.answer = ModalYes;
    editor.DeletePage();
    EXPECT_EQ(responder.texts.back(),
              "Do you really want to remove page \"P\" from the beans palette?");
    EXPECT_EQ(view.pages, (std::vector<std::string>{"Second", "Q_"}));
    // The arguments are the old and the new index: page 1, "Q_", goes to the front.
    editor.MovePage(1, 0);
    EXPECT_EQ(view.pages, (std::vector<std::string>{"Q_", "Second"}));
    EXPECT_EQ(responder.kinds.back(), TMsgKind::Confirmation);
}

// The header mixes the two fields that get replaced with lines that must survive, among them a
// comment and a key the dialog does not show. The [TimerInt] section ends the header and names the
// bean, from which the icon folder "Beans\TimerInt\" is made.
constexpr std::string_view TemplateText = "[_TEMPLATE_]\r\n"
                                          "Author=me\r\n"
                                          "; kept comment\r\n"
                                          "PrphMode=x\r\n"
                                          "Description=old\r\n"
                                          "Icon=old.bmp\r\n"
                                          "[TimerInt]\r\n"
                                          "Comment=1\r\n";

TEST(PagesEditor, TemplateHeaderSetByKey) {
    TLines lines = SplitLines(TemplateText);
    // A line break in the description is written as a backslash at the end of the line, with the
    // rest on the next line. One Description line thus becomes two and the following lines shift
    // by one.
    SetTemplateHeaderFields(lines, "two\r\nlines", "new.bmp");
    EXPECT_EQ(lines,
              (TLines{"[_TEMPLATE_]", "Author=me", "; kept comment", "PrphMode=x",
                      "Description=two\\", "lines", "Icon=new.bmp", "[TimerInt]", "Comment=1"}));
    // Set again over the continued form; keys that were missing go to the section's end.
    SetTemplateHeaderFields(lines, "one", "i");
    // Replacing the value has to remove its continuation too; if "lines" stayed behind, Icon would
    // be at index 6 instead of 5.
    EXPECT_EQ(lines[4], "Description=one");
    EXPECT_EQ(lines[5], "Icon=i");
    EXPECT_EQ(lines[6], "[TimerInt]");
    // Both keys are missing here and are inserted before [Bean], still within the header. An empty
    // icon is written as "Icon=" rather than left out.
    TLines bare{"[_TEMPLATE_]", "Author=me", "[Bean]"};
    SetTemplateHeaderFields(bare, "d", "");
    EXPECT_EQ(bare, (TLines{"[_TEMPLATE_]", "Author=me", "Description=d", "Icon=", "[Bean]"}));
    TLines wrong{"[Bean]"};
    // Lines that do not start with the template header are rejected; the function does not create
    // one.
    EXPECT_THROW(SetTemplateHeaderFields(wrong, "d", ""), std::runtime_error);
}

TEST(PagesEditor, PlainTemplateNames) {
    // "console" and "COM0" only resemble the Windows device names CON and COM1 to COM9, so they
    // must pass.
    for (const char* good : {"my timer", "a.b", "Timer_1", "console", "COM0"}) {
        EXPECT_TRUE(IsPlainTemplateName(good)) << good;
    }
    // The name becomes a file name under Templts, so path parts, drive prefixes and control
    // characters are refused. Device names are refused in any case and also with an extension, as
    // "nul.txt" shows.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:x", "CON", "nul.txt", "Com3",
                            "lpt9", "tab\there"}) {
        EXPECT_FALSE(IsPlainTemplateName(bad)) << bad;
    }
    for (const test::TPlainNameRow& row : test::NotPlainFileNames()) {
        EXPECT_FALSE(IsPlainTemplateName(row.text)) << row.name;
    }
}

TEST(PagesEditor, RenameTemplateKeepsTheOtherHeaders) {
    test::TTestDataRoots roots;
    TEditorCatalogue catalogue;
    // The template has a button at top level and another in the group, so a rename has to reach
    // both.
    PalettePages().pages = {{"P", {Plain("tmpl"), Group("G", {"tmpl", "A"})}}};
    // Only the installation has the file at first; the renamed one is read from the user's root
    // below.
    roots.WriteInstalled("Templts/tmpl.dev", TemplateText);
    test::TRecordingResponder responder(ModalYes);
    TRecordingPagesView view;
    TAnsweringTemplateDialog dialog;
    TPagesEditorPresenter editor(view, "", "tmpl");
    EXPECT_TRUE(view.commands.deleteTemplate);

    // The dialog edits the template with its author fixed, without a bean or peripherals.
    dialog.answer = {"../evil", "old", "old.bmp"};
    // The dialog accepts, but the name it returns could lead out of the template folder. The
    // presenter checks it before it asks about the rename, so the message is the only one and
    // nothing is modified.
    editor.EditTemplate("tmpl");
    EXPECT_EQ(dialog.asked.name, "tmpl");
    EXPECT_EQ(dialog.asked.description, "old");
    EXPECT_EQ(dialog.asked.icon, "old.bmp");
    EXPECT_EQ(dialog.asked.iconFolder, "Beans\\TimerInt\\");
    EXPECT_EQ(dialog.asked.author, "me");
    EXPECT_FALSE(dialog.asked.authorEditable);
    EXPECT_EQ(dialog.asked.bean, nullptr);
    EXPECT_TRUE(dialog.asked.peripherals.empty());
    EXPECT_EQ(responder.texts, (std::vector<std::string>{"Invalid template name: \"../evil\""}));
    EXPECT_FALSE(editor.Modified());

    dialog.answer = {"renamed", "new text", "new.bmp"};
    editor.EditTemplate("tmpl");
    EXPECT_EQ(responder.texts.back(),
              "Are you sure? Do you really want to rename template to \"renamed\"?");
    const std::string written = ReadFileBytes(DataFiles().UserRoot() + "/Templts/renamed.dev");
    // Only Description and Icon differ from the source text; the order, the comment and the other
    // keys are kept. The lines are written with "\n" although they were read with "\r\n".
    EXPECT_EQ(written, "[_TEMPLATE_]\nAuthor=me\n; kept comment\nPrphMode=x\n"
                       "Description=new text\nIcon=new.bmp\n[TimerInt]\nComment=1\n");
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"renamed", "G/", "  renamed", "  A"}));
    EXPECT_EQ(view.candidates[static_cast<std::size_t>(view.candidate)], "renamed");
    // The catalogue entry is renamed in place and takes the new description at once, without
    // waiting for Ok.
    EXPECT_EQ(Catalogue().BeanTemplates->front().Name, "renamed");
    EXPECT_EQ(Catalogue().BeanTemplates->front().Descr->Description, "new text");
    EXPECT_TRUE(editor.Modified());
}

// Opened from the editor, the template dialog is asked what a template saved from the project
// asks it: the request is built from the stored header the same way, the CPU its settings
// depend on included, so the dialog warns of it.
TEST(PagesEditor, EditingATemplateAsksTheDialogAsSavingItDid) {
    struct TRow {
        std::string name;
        std::string headerLine;
        std::string cpu;
    };
    // The CPU is taken as it stands in the file: a missing key and an empty value both give an
    // empty text, and a trailing blank is kept.
    const std::vector<TRow> rows = {
        {"depends_on_a_cpu", "PrphSettings4Cpu=ATmega328P\r\n", "ATmega328P"},
        {"any_cpu", "", ""},
        {"empty_value", "PrphSettings4Cpu=\r\n", ""},
        {"trailing_blank", "PrphSettings4Cpu=ATmega328P \r\n", "ATmega328P "},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTestDataRoots roots;
        TEditorCatalogue catalogue;
        const std::string text = "[_TEMPLATE_]\r\nAuthor=me\r\n" + row.headerLine +
                                 "Description=old\r\nIcon=old.bmp\r\n[TimerInt]\r\n";
        roots.WriteInstalled("Templts/tmpl.dev", text);
        TRecordingPagesView view;
        // Without an answer the dialog counts as cancelled, which is enough here because only the
        // request is compared.
        TAnsweringTemplateDialog dialog;
        TPagesEditorPresenter editor(view, "", "tmpl");
        editor.EditTemplate("tmpl");
        const TLines lines = SplitLines(text);
        int cursor = 0;
        // Built by calling the shared request function directly, so the comparison fails if the
        // editor starts to fill a field in another way.
        const TBeanTemplateRequest expected =
            TemplateDialogRequest("tmpl", ReadBeanTemplateHeader(lines, cursor), "Beans\\");
        // Compared with the literal as well: if both ways lost the CPU, comparing them with each
        // other would not show it.
        EXPECT_EQ(dialog.asked.prphSettingsForCpu, row.cpu);
        EXPECT_EQ(dialog.asked.prphSettingsForCpu, expected.prphSettingsForCpu);
        EXPECT_EQ(dialog.asked.name, expected.name);
        EXPECT_EQ(dialog.asked.author, expected.author);
        EXPECT_EQ(dialog.asked.description, expected.description);
        EXPECT_EQ(dialog.asked.icon, expected.icon);
        EXPECT_EQ(dialog.asked.iconFolder, expected.iconFolder);
        EXPECT_FALSE(dialog.asked.authorEditable);
    }
}

// The dialog asked before the other template of the name is overwritten; the rename question
// still decides, and the catalogue keeps one entry of the name.
TEST(PagesEditor, RenamingOntoAnotherTemplateKeepsOneEntry) {
    test::TTestDataRoots roots;
    TEditorCatalogue catalogue;
    test::TPaletteCatalogue::Add(Catalogue().BeanTemplates, "other");
    roots.WriteInstalled("Templts/tmpl.dev", TemplateText);
    const std::string otherFile = DataFiles().UserRoot() + "/Templts/other.dev";
    // The word "theirs" marks the content of the other template, so the file tells whether it was
    // overwritten.
    ASSERT_TRUE(SaveStringsAsking({"[_TEMPLATE_]", "Description=theirs"}, otherFile));
    test::TScriptedResponder responder;
    TRecordingPagesView view;
    TAnsweringTemplateDialog dialog;
    TPagesEditorPresenter editor(view, "", "tmpl");
    dialog.answer = {"other", "mine", "new.bmp"};

    // One answer is scripted because one question is expected: the rename question, with no second
    // one about overwriting.
    responder.answers = {ModalNo};
    editor.EditTemplate("tmpl");
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{
                  "Are you sure? Do you really want to rename template to \"other\"?"}));
    // After No the other file, both catalogue entries and the modified state are as before.
    EXPECT_NE(ReadFileBytes(otherFile).find("theirs"), std::string::npos);
    EXPECT_EQ(Catalogue().BeanTemplates->size(), 2U);
    EXPECT_FALSE(editor.Modified());

    responder.answers = {ModalYes};
    editor.EditTemplate("tmpl");
    EXPECT_NE(ReadFileBytes(otherFile).find("Description=mine"), std::string::npos);
    // The renamed entry takes the place of the other one of that name, so two entries become one,
    // and the candidate list has to show the name once.
    ASSERT_EQ(Catalogue().BeanTemplates->size(), 1U);
    EXPECT_EQ(Catalogue().BeanTemplates->front().Name, "other");
    EXPECT_EQ(std::count(view.candidates.begin(), view.candidates.end(), "other"), 1);
}

TEST(PagesEditor, DeleteTemplateEverywhere) {
    test::TTestDataRoots roots;
    TEditorCatalogue catalogue;
    PalettePages().pages = {{"P", {Plain("tmpl"), Group("G", {"tmpl", "A"})}}};
    const std::string file = DataFiles().UserRoot() + "/Templts/tmpl.dev";
    test::TRecordingResponder responder(ModalYes);
    TRecordingPagesView view;
    TPagesEditorPresenter editor(view, "", "tmpl");
    (void)SaveStringsAsking(SplitLines(TemplateText), file);
    // Without this check a failed save would let the test for the deleted file pass for the wrong
    // reason.
    ASSERT_TRUE(FileExists(file));
    editor.DeleteTemplate();
    EXPECT_EQ(responder.texts.back(), "Do you really want to delete bean template \"tmpl\"?");
    EXPECT_FALSE(FileExists(file));
    // Both buttons of the template are gone, the one at top level and the one inside G; the group
    // itself stays.
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"G/", "  A"}));
    EXPECT_TRUE(Catalogue().BeanTemplates->empty());
    EXPECT_TRUE(editor.Ok());
    // After plain edits Ok leaves the changed flag set, as AddSeparatorGroupAndDelete checks.
    // After a deleted template it writes KS.pgs itself and the flag is clear.
    EXPECT_FALSE(PalettePages().changed); // saved at once
    EXPECT_TRUE(FileExists(DataFiles().UserRoot() + "/Config/KS/KS.pgs"));
}

// Deleting a template removes the user's copy only; OK reads the pages again over a catalogue
// read again from the data roots, so the installation's copy is offered once more.
TEST(PagesEditor, OkAfterADeletedTemplateReadsTheCatalogueAgain) {
    // This test uses the real catalogue read from a fixture tree instead of the hand-filled one,
    // because Ok reads the catalogue again and would have nothing to find otherwise.
    test::TFixtureTree tree;
    const std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    ReadConfiguration();
    ScanInstalledBeans(sts.get());
    ScanInstalledCpus(sts.get());
    BuildPeripheralInitBeans(sts.get());
    RescanTemplates(sts.get());
    RegisterCatalogueServices(); // the pages are checked against the catalogue
    // The user's copy has the same name as the installed file, so deleting it leaves the installed
    // one to be found again.
    const std::string user = tree.User("Templts/PlainPreset.dev");
    (void)SaveStringsAsking(LoadStringsFromFile(tree.Install("Templts/PlainPreset.dev")), user);
    PalettePages().pages = {{"P", {Plain("PlainPreset"), Plain("Plain")}}};
    test::TRecordingResponder responder(ModalYes);
    TRecordingPagesView view;
    {
        TPagesEditorPresenter editor(view, "", "PlainPreset");
        editor.DeleteTemplate();
        EXPECT_FALSE(FileExists(user));
        // A negative index means not found: the entry leaves the catalogue with the deletion,
        // before Ok reads it again.
        EXPECT_LT(FindCatalogueEntry(*Catalogue().BeanTemplates, "PlainPreset"), 0);
        EXPECT_TRUE(editor.Ok());
    }
    EXPECT_GE(FindCatalogueEntry(*Catalogue().BeanTemplates, "PlainPreset"), 0);
    ASSERT_EQ(PalettePages().pages.size(), 1U);
    EXPECT_EQ(PalettePages().pages[0].entries.size(), 1U); // the button stays deleted
    // The one message is the question before deleting. A second one would mean that a remaining
    // button was not found when the pages were checked again.
    EXPECT_EQ(responder.texts.size(), 1U) << responder.texts.back();
    // No TPaletteCatalogue cleans up here, so the global pages and both registered services are
    // reset by hand for the tests that follow.
    PalettePages() = {};
    SetCatalogueServices(nullptr);
    SetCompCatalogue(nullptr);
}

} // namespace
} // namespace ds
