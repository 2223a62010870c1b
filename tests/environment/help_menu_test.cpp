/*
 * Checks the user-defined help menu in three stages: its text file, its insertion into a menu, and
 * the editor that changes it. Most tests start from the tree that Sample builds, so their paths
 * and positions depend on its order. A path is a list of child indexes from the top level down,
 * and the empty path stands for no entry. Two recording classes take the place of the real menu
 * and the editor's view, and the tests compare what those were given.
 */
#include "environment/help_menu.h"

#include "environment/help_menu_editor_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// Only a File entry gets a command, built from its name; the other types keep the default fields.
// Tests that expect /docs/ paths rely on this.
TMenuItmDsc Item(std::string name, TMenuItemType type, std::vector<TMenuItmDsc> sub = {}) {
    TMenuItmDsc item;
    item.name = std::move(name);
    item.type = type;
    item.submenu = std::move(sub);
    if (type == TMenuItemType::File) {
        item.command = "/docs/" + item.name + ".pdf";
    }
    return item;
}

// Flattens the tree with each parent before its children and the path joined by slashes, so one
// vector comparison checks both order and nesting. Two under Deeper under Guides becomes
// Guides/Deeper/Two.
std::vector<std::string> Names(const THelpMenu& menu, const std::string& prefix = {}) {
    std::vector<std::string> out;
    for (const TMenuItmDsc& item : menu) {
        out.push_back(prefix + item.name);
        // The loop keeps the returned vector alive while it runs, so its strings can be moved out.
        for (std::string& below : Names(item.submenu, prefix + item.name + "/")) {
            out.push_back(std::move(below));
        }
    }
    return out;
}

// The top level is &Manual 0, Guides 1, the separator 2 and Note 3. Inside Guides, One is {1,0},
// Deeper {1,1} and Empty {1,2}. Moving an entry here changes the expected results of the editor
// tests.
THelpMenu Sample() {
    TMenuItmDsc message = Item("Note", TMenuItemType::Message);
    message.message = 42;
    TMenuItmDsc manual = Item("&Manual", TMenuItemType::File);
    // The parts add up to 16384 + 112 = 16496, the decimal number expected in the written file.
    manual.hotKey = 0x4000 | 0x70; // Ctrl+F1
    return {manual,
            Item("Guides", TMenuItemType::SubMenu,
                 {Item("One", TMenuItemType::File),
                  Item("Deeper", TMenuItemType::SubMenu, {Item("Two", TMenuItemType::File)}),
                  Item("Empty", TMenuItemType::SubMenu)}),
            Item("-", TMenuItemType::Separator), message};
}

// Compares the trees field by field and level by level. The size check comes first, so b can be
// indexed with the positions of a.
bool Same(const THelpMenu& a, const THelpMenu& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].command != b[i].command ||
            a[i].message != b[i].message || a[i].hotKey != b[i].hotKey ||
            !Same(a[i].submenu, b[i].submenu)) {
            return false;
        }
    }
    return true;
}

TEST(HelpMenuFile, RoundTripsNestedAndEmptySubmenus) {
    const TLines lines = WriteHelpMenu(Sample());
    const TLines expectedStart = {"",
                                  "[Menu]",
                                  "",
                                  "[MenuItem]",
                                  "MenuItemName=&Manual",
                                  "MenuItemType=File",
                                  "MenuCommand=/docs/&Manual.pdf",
                                  "MenuHotKey=16496",
                                  "",
                                  "[MenuItem]",
                                  "MenuItemName=Guides",
                                  "MenuItemType=SubMenu",
                                  "MenuHotKey=0",
                                  "",
                                  "[SubMenu]"};
    // This has to be an ASSERT: with fewer lines, the slice taken next would run past the end of
    // the vector.
    ASSERT_GE(lines.size(), expectedStart.size());
    EXPECT_EQ(TLines(lines.begin(), lines.begin() + static_cast<long>(expectedStart.size())),
              expectedStart);
    // The empty submenu has no block of its own.
    const std::string joined = JoinLines(lines);
    // Empty is the last entry in Guides, so the end marker that follows its hot key closes Guides
    // and not Empty.
    EXPECT_NE(joined.find("MenuItemName=Empty\nMenuItemType=SubMenu\nMenuHotKey=0\n[SubMenuEnd]"),
              std::string::npos)
        << joined;
    EXPECT_NE(joined.find("MenuMessage=42"), std::string::npos);
    // Reading has to restore Empty as a submenu without children, although no block was written
    // for it.
    EXPECT_TRUE(Same(ReadHelpMenu(lines), Sample()));
}

TEST(HelpMenuFile, ReadsTheGrammarsEdgeCases) {
    struct TRow {
        std::string name;
        std::string text;
        std::vector<std::string> names; // empty with throws: refused
        bool throws;
    };
    // In the third row, In has no type line, and After follows the end marker and so returns to
    // the top level. In the last row [MenuEnd] arrives while the submenu is still open, which is
    // refused and not closed silently.
    const TRow rows[] = {
        {"no_menu_section", "[Other]\n", {}, false},
        {"unknown_type_is_file",
         "[Menu]\n[MenuItem]\nMenuItemName=A\nMenuItemType=Document\nMenuCommand=x\n[MenuEnd]\n",
         {"A"},
         false},
        {"entries_after_a_submenu_block_belong_to_the_outer_level",
         "[Menu]\n[MenuItem]\nMenuItemName=S\nMenuItemType=SubMenu\n[SubMenu]\n[MenuItem]\n"
         "MenuItemName=In\n[SubMenuEnd]\n[MenuItem]\nMenuItemName=After\n[MenuEnd]\n",
         {"S", "S/In", "After"},
         false},
        {"hot_key_out_of_range",
         "[Menu]\n[MenuItem]\nMenuItemName=A\nMenuHotKey=70000\n[MenuEnd]\n",
         {},
         true},
        {"submenu_without_its_end",
         "[Menu]\n[MenuItem]\nMenuItemName=S\nMenuItemType=SubMenu\n[SubMenu]\n[MenuItem]\n"
         "MenuItemName=In\n[MenuEnd]\n",
         {},
         true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TLines lines = SplitLines(row.text);
        if (row.throws) {
            EXPECT_THROW((void)ReadHelpMenu(lines), std::runtime_error);
            continue;
        }
        const THelpMenu menu = ReadHelpMenu(lines);
        EXPECT_EQ(Names(menu), row.names);
        if (row.name == "unknown_type_is_file") {
            EXPECT_EQ(menu[0].type, TMenuItemType::File);
            EXPECT_EQ(menu[0].command, "x");
            // The text has no MenuMessage line, so this is the value an entry has without a
            // message.
            EXPECT_EQ(menu[0].message, -1);
        }
    }
}

TEST(HelpMenuFile, RefusesSubmenusNestedTooDeep) {
    TMenuItmDsc deepest = Item("Leaf", TMenuItemType::File);
    // Each round wraps the tree in one more submenu, so the leaf ends up below HelpMenuMaxDepth of
    // them. That many is refused, while the tree without its outermost wrapper, one level less, is
    // accepted. The two checks pin the limit from both sides.
    for (int i = 0; i < HelpMenuMaxDepth; ++i) {
        deepest = Item("S" + std::to_string(i), TMenuItemType::SubMenu, {deepest});
    }
    EXPECT_THROW((void)ReadHelpMenu(WriteHelpMenu({deepest})), std::runtime_error);
    EXPECT_NO_THROW((void)ReadHelpMenu(WriteHelpMenu({deepest.submenu[0]})));
}

// A menu that records its items as "caption|hint" and holds its submenus.
class TRecordingMenu final : public IHelpMenuTarget {
public:
    [[nodiscard]] int Count() const override { return static_cast<int>(items.size()); }
    // The result tells the caller where the children go: a menu to fill for a submenu, null for an
    // entry that has none.
    IHelpMenuTarget* Insert(int position, const TMenuItmDsc& item,
                            std::string_view caption) override {
        items.insert(items.begin() + position, std::string(caption) + "|" + item.command);
        if (item.type != TMenuItemType::SubMenu) {
            return nullptr;
        }
        // The submenus are held by pointer, so the address handed out stays valid when the vector
        // grows.
        return subs.emplace_back(std::make_unique<TRecordingMenu>()).get();
    }
    // Only the caption goes; subs is ordered by insertion, not by position, and keeps its menus.
    void Remove(int position) override { items.erase(items.begin() + position); }

    std::vector<std::string> items;
    std::vector<std::unique_ptr<TRecordingMenu>> subs;
};

TEST(HelpMenuFile, InsertsFromTheEighthEntryAndRemovesThemAgain) {
    TRecordingMenu help;
    // HelpMenuFirstUserIndex is 7, so the menu has own0 to own7 and one own entry lies behind the
    // insertion point. The four sample entries take 7 to 10 and push own7 to 11, which makes 12 in
    // all.
    for (int i = 0; i < HelpMenuFirstUserIndex + 1; ++i) {
        help.items.push_back("own" + std::to_string(i));
    }
    const THelpMenu menu = Sample();
    InsertHelpMenuItems(menu, help, HelpMenuFirstUserIndex);
    ASSERT_EQ(help.items.size(), 12U);
    EXPECT_EQ(help.items[6], "own6");
    EXPECT_EQ(help.items[7], "&Manual|/docs/&Manual.pdf");
    EXPECT_EQ(help.items[9], "-|");
    EXPECT_EQ(help.items[11], "own7");
    ASSERT_EQ(help.subs.size(), 1U); // Guides
    EXPECT_EQ(help.subs[0]->items,
              (std::vector<std::string>{"One|/docs/One.pdf", "Deeper|", "Empty|"}));
    // Deeper and Empty each get a menu, even though Empty has nothing to put into it.
    EXPECT_EQ(help.subs[0]->subs.size(), 2U);
    // Removal is given the same menu and start as the insertion; it takes out the four top-level
    // entries, and own7 moves back from 11 to 7.
    RemoveHelpMenuItems(menu, help, HelpMenuFirstUserIndex);
    EXPECT_EQ(help.items.size(), 8U);
    EXPECT_EQ(help.items[7], "own7");
}

// Keeps what the last call of each kind passed, so a test sees the latest state of the view and
// not the history of calls.
class TRecordingEditor final : public IHelpMenuEditorView {
public:
    void ShowTree(const THelpMenu& menu, const TMenuPath& selectedPath,
                  const std::vector<TMenuPath>& expandedPaths) override {
        names = Names(menu);
        selected = selectedPath;
        expanded = expandedPaths;
    }
    // Renaming arrives as a call of its own, apart from ShowTree, which is why it has a separate
    // field.
    void RenameItem(const TMenuPath&, std::string_view name) override { renamed = name; }
    void ShowFields(const THelpMenuFields& shown) override { fields = shown; }

    std::vector<std::string> names;
    TMenuPath selected;
    std::vector<TMenuPath> expanded;
    std::string renamed;
    THelpMenuFields fields;
};

TEST(HelpMenuEditor, FieldsFollowTheSelectedEntry) {
    TRecordingEditor view;
    THelpMenuEditorPresenter editor(Sample(), view);
    editor.Open();
    // Opening selects nothing, so there is no entry to name or delete yet.
    EXPECT_FALSE(view.fields.nameEnabled);
    EXPECT_FALSE(view.fields.deleteEnabled);
    EXPECT_TRUE(view.selected.empty());
    struct TRow {
        std::string name;
        TMenuPath path;
        std::string shownName, command;
        bool nameEnabled, commandEnabled, addChild;
    };
    // A submenu and a message show a fixed text in the command field and lock it. A separator is
    // the reverse: its name is locked and its command can be edited. Only a submenu accepts
    // children.
    const TRow rows[] = {
        {"file", {0}, "&Manual", "/docs/&Manual.pdf", true, true, false},
        {"submenu", {1}, "Guides", "sub menu", true, false, true},
        {"separator", {2}, "-", "", false, true, false},
        {"message", {3}, "Note", "not supported now", true, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        editor.Select(row.path);
        EXPECT_EQ(view.fields.name, row.shownName);
        EXPECT_EQ(view.fields.command, row.command);
        EXPECT_EQ(view.fields.nameEnabled, row.nameEnabled);
        EXPECT_EQ(view.fields.commandEnabled, row.commandEnabled);
        EXPECT_EQ(view.fields.addChildEnabled, row.addChild);
        EXPECT_TRUE(view.fields.deleteEnabled);
    }
    // The first entry is expanded with all below it: only itself here.
    EXPECT_EQ(view.expanded, (std::vector<TMenuPath>{{0}}));
}

TEST(HelpMenuEditor, InsertsAddsChildrenAndDeletes) {
    TRecordingEditor view;
    THelpMenuEditorPresenter editor(Sample(), view);
    editor.Open();
    editor.InsertSeparator(); // nothing selected: appended at the top level
    EXPECT_EQ(view.selected, (TMenuPath{4}));
    editor.Select({1, 0});
    editor.InsertItem();
    // The new item goes behind the selected {1,0}. Deeper moves on to {1,2} and Empty to {1,3},
    // the path selected further down.
    EXPECT_EQ(view.selected, (TMenuPath{1, 1}));
    EXPECT_EQ(editor.Menu()[1].submenu[1].command, "(filename)");
    editor.SetName("Renamed");
    EXPECT_EQ(view.renamed, "Renamed");
    editor.Select({1, 3}); // the empty submenu
    editor.AddChild();
    EXPECT_EQ(view.selected, (TMenuPath{1, 3, 0}));
    EXPECT_EQ(editor.Menu()[1].submenu[3].submenu[0].name, "Menu item");
    editor.Select({1});
    editor.Delete();
    // Guides goes with everything below it, including the items just added; the separator at the
    // end is the one inserted first.
    EXPECT_EQ(Names(editor.Menu()), (std::vector<std::string>{"&Manual", "-", "Note", "-"}));
    EXPECT_FALSE(view.fields.deleteEnabled);
}

// An entry moving down lands behind its target, and one moving up lands before it. Dropping an
// entry on itself or on its own child changes nothing, and an empty target appends it to the top
// level.
TEST(HelpMenuEditor, DropsMoveEntriesWithTheirChildren) {
    struct TRow {
        std::string name;
        TMenuPath dragged, target;
        std::vector<std::string> names; // empty: unchanged
        TMenuPath selected;
    };
    const std::vector<std::string> unchanged = Names(Sample());
    // The expected selection is the path after the move. In into_a_submenu, taking &Manual out
    // shifts Guides from 1 to 0, and the entry lands behind Deeper at 2, which gives {0,2}.
    const TRow rows[] = {
        {"onto_own_child", {1}, {1, 1}, {}, {}},
        {"onto_itself", {1}, {1}, {}, {}},
        {"down_after_target",
         {0},
         {2},
         {"Guides", "Guides/One", "Guides/Deeper", "Guides/Deeper/Two", "Guides/Empty", "-",
          "&Manual", "Note"},
         {2}},
        {"up_before_target",
         {3},
         {0},
         {"Note", "&Manual", "Guides", "Guides/One", "Guides/Deeper", "Guides/Deeper/Two",
          "Guides/Empty", "-"},
         {0}},
        {"into_a_submenu",
         {0},
         {1, 1},
         {"Guides", "Guides/One", "Guides/Deeper", "Guides/Deeper/Two", "Guides/&Manual",
          "Guides/Empty", "-", "Note"},
         {0, 2}},
        {"below_all",
         {1, 1},
         {},
         {"&Manual", "Guides", "Guides/One", "Guides/Empty", "-", "Note", "Deeper", "Deeper/Two"},
         {4}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TRecordingEditor view;
        // Every row gets a new editor over a new sample, so the moves do not build on each other.
        THelpMenuEditorPresenter editor(Sample(), view);
        editor.Open();
        editor.Drop(row.dragged, row.target);
        if (row.names.empty()) {
            EXPECT_EQ(Names(editor.Menu()), unchanged);
            continue;
        }
        EXPECT_EQ(Names(editor.Menu()), row.names);
        EXPECT_EQ(editor.Selected(), row.selected);
    }
}

} // namespace
} // namespace ds
