/*
 * Exercises editing in the project tree without the form around it: renaming, adding folders,
 * deleting, clipboard work, toggling, call texts and dragging. A fixture test builds the project,
 * focuses or selects an item, performs the edit, and then checks the tree against the project's
 * own nodes, the recorded view calls, the questions asked and the undo caption. Undo snapshots
 * between steps keep one action's caption apart from the next. Folder membership is stored by
 * folder name, so renames and drops have to keep names and tree in step. Items are looked up again
 * after a rebuild.
 */
#include "projectui/project_tree.h"

#include "projectui/i_text_clipboard.h"
#include "template/compiler_desc.h"

#include "projectui/project_tree_fixture.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::TTreeFixture;

class ProjectTreeEditTest : public ::testing::Test, public TTreeFixture {
protected:
    // The first row of the kind (6 method, 7 event) under the bean's item.
    [[nodiscard]] TTreeItem* Row(const TComp& bean, int kind, int skip = 0) const {
        for (const auto& child : tree.FindNodeItem(&bean)->children) {
            // The short circuit lets skip count only rows of the wanted kind. With skip 1 the
            // first match compares 1 with 0 and lowers skip, and the second match is returned.
            if (TreeNodeKind(*child->node) == kind && skip-- == 0) {
                return child.get();
            }
        }
        // Throws instead of returning null, because callers use the result at once.
        throw std::runtime_error("No row");
    }
    [[nodiscard]] std::vector<std::string> Children(const TTreeItem& item) const {
        std::vector<std::string> out;
        for (const auto& child : item.children) {
            out.push_back(child->text);
        }
        return out;
    }
};

TEST_F(ProjectTreeEditTest, RenameRefusesEmptyAndDuplicateFolderNames) {
    Build();
    // Gives the rename a name to collide with.
    auto other = std::make_unique<TPrjUserFolder>(&project.Status(), BeansFolderKind);
    other->SetName("Spares");
    project.AddNode(std::move(other));
    tree.SetFocusedItem(Item("Drivers"));
    // Starts the edit that ValidateEdit later judges, so an item must be focused first.
    tree.EditFocusedName();
    ASSERT_EQ(view.calls.back(), "StartRename Drivers");
    // An empty name is refused silently, while a duplicate is refused with a message.
    EXPECT_FALSE(tree.ValidateEdit(""));
    EXPECT_TRUE(responder.texts.empty());
    EXPECT_FALSE(tree.ValidateEdit("Spares"));
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "Folder with the name \"Spares\" already exists!");
    // A refused rename must leave the node's name untouched.
    EXPECT_EQ(Item("Drivers")->node->GetName(), "Drivers");
}

TEST_F(ProjectTreeEditTest, RenamedFolderKeepsItsContentsInOneUndoStep) {
    Build();
    auto sub = std::make_unique<TPrjUserFolder>(&project.Status(), BeansFolderKind);
    sub->SetName("Inner");
    // The sub-folder is tied to its parent by name alone. Renaming "Drivers" must therefore also
    // rewrite this entry in everything the folder holds, or the contents would lose their place at
    // the next rebuild.
    sub->SetUserFolderName("Drivers");
    project.AddNode(std::move(sub));
    tree.Rebuild();
    // Closes the setup as its own undo state, so that the step count below covers the rename
    // alone.
    project.TakeUndoSnapshot();
    const int stepsBefore = project.Status().UndoQueue->Current();
    tree.SetFocusedItem(Item("Drivers"));
    tree.EditFocusedName();
    ASSERT_TRUE(tree.ValidateEdit("Parts"));
    EXPECT_EQ(UndoCaption(), "Rename project item \"Drivers\"->\"Parts\"");
    // The folder, its sub-folder and its bean all change, yet a single undo must take the whole
    // rename back.
    EXPECT_EQ(project.Status().UndoQueue->Current(), stepsBefore + 1);
    tree.Rebuild();
    // The rebuild derives the tree from the stored names, so this shows that they were updated.
    // The sub-folder comes before the bean.
    EXPECT_EQ(Children(*Item("Parts")),
              (std::vector<std::string>{"Inner", tree.FindNodeItem(tally)->text}));
    EXPECT_EQ(tally->UserFolderName(), "Parts");
}

TEST_F(ProjectTreeEditTest, RenamedBeanTakesTheNameAndAsksForACheck) {
    Build();
    ASSERT_TRUE(tree.SelectNode(*lamp));
    tree.EditFocusedName();
    ASSERT_EQ(view.calls.back(), "StartRename Lamp");
    ASSERT_TRUE(tree.ValidateEdit("Led"));
    EXPECT_EQ(lamp->GetName(), "Led");
    // The row shows the bean's tree text, not the bare name, so it has to be refreshed along with
    // the rename.
    EXPECT_EQ(tree.FindNodeItem(lamp)->text, lamp->GetTreeText());
    EXPECT_EQ(view.calls.back(), "PostProjectCheck");
    EXPECT_EQ(UndoCaption(), "Rename project item \"Lamp\"->\"Led\"");
}

TEST_F(ProjectTreeEditTest, NewSubfoldersAreNumbered) {
    Build();
    // The first folder gets the plain name, and numbering starts with 0 at the second one.
    for (const std::string expected : {"User Folder", "User Folder 0", "User Folder 1"}) {
        // The focus moves to the new folder after each round, so it is put back; otherwise the
        // next folder would be nested in the last.
        tree.SetFocusedItem(Item("Beans"));
        tree.AddSubfolder();
        ASSERT_NE(tree.FocusedNode(), nullptr);
        EXPECT_EQ(tree.FocusedNode()->GetName(), expected);
        EXPECT_EQ(Item("Beans")->children.front()->text, expected);
        EXPECT_EQ(view.calls.back(), "StartRename " + expected);
        EXPECT_EQ(UndoCaption(), "Created user folder");
        // Ends the name edit that AddSubfolder started. The folder itself stays, which is why the
        // next round needs a number.
        tree.EditCancelled();
        project.TakeUndoSnapshot();
    }
    // A sub-folder of a user folder names it as its parent.
    tree.SetFocusedItem(Item("Drivers"));
    tree.AddSubfolder();
    EXPECT_EQ(tree.FocusedNode()->UserFolderName(), "Drivers");
}

// The confirming row comes last, because it deletes the module that the two refusing rows still
// need.
TEST_F(ProjectTreeEditTest, OnlyYesAtTheDeleteQuestionDeletes) {
    Build();
    struct TRow {
        std::string name;
        int answer;
        bool deleted;
    };
    for (const TRow& row : std::vector<TRow>{
             {"escape", ModalCancel, false}, {"no", ModalNo, false}, {"yes", ModalYes, true}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(tree.SelectNode(*module));
        responder.answers = {row.answer};
        tree.DeleteSelection(true);
        EXPECT_EQ(responder.texts.back(), "Do you really want to remove selected user module?");
        EXPECT_EQ(tree.FindNodeItem(module) == nullptr, row.deleted);
    }
    // The module must be gone from the project as well, not just from the tree.
    EXPECT_EQ(project.FindNodeByName("util", NodeListMask(11), 0), nullptr);
}

TEST_F(ProjectTreeEditTest, DeletingAGeneratedModuleRemovesItsItemOnce) {
    Build();
    // The same deletion is run for three module types, since each must lose its item without an
    // error.
    for (const std::string_view type : {"generated", "bean_module", "external"}) {
        SCOPED_TRACE(type);
        auto generated = std::make_unique<TGeneratedProgram>(&project.Status(), type);
        generated->SetName(std::string(type) + "_mod");
        TPrjNode* node = project.AddNode(std::move(generated));
        ASSERT_TRUE(tree.SelectNode(*node));
        tree.DeleteFocusedNode();
        EXPECT_FALSE(tree.HasNodeItem(*node));
    }
    // A group folder is no node of the project.
    tree.SetFocusedItem(Item("Beans"));
    // A group folder can be focused but has no project node to delete, so the call throws instead
    // of ignoring the request.
    EXPECT_THROW(tree.DeleteFocusedNode(), std::runtime_error);
}

TEST_F(ProjectTreeEditTest, CopiedCpuIsAFragmentThatPastesDisabled) {
    Build();
    ASSERT_TRUE(tree.SelectNode(*cpu));
    ASSERT_TRUE(tree.CanCopy(true));
    tree.CopySelection();
    const std::optional<std::string> text = TextClipboard().Text();
    ASSERT_TRUE(text);
    // A fragment consists of the version line, a section headed by type and name, the bean's state
    // lines and the end marker, with blank lines between these parts.
    TLines expected = {"Dadarev Studio Version 0357", "", "[Davez:" + cpu->GetName() + "]"};
    TLines state;
    (void)cpu->WriteStateText(state);
    for (std::string& line : state) {
        // The copy is written as disabled even though the source is enabled, and the source keeps
        // its state. This way the pasted CPU cannot take over as target.
        if (line == "CompEnabled=Yes") {
            line = "CompEnabled=No";
        }
    }
    expected.insert(expected.end(), state.begin(), state.end());
    expected.insert(expected.end(), {"", "[_end_]"});
    EXPECT_EQ(*text, JoinLines(expected));
    EXPECT_TRUE(cpu->GetEnabled());
    ASSERT_TRUE(tree.CanPaste());
    tree.PasteFromClipboard();
    // Stops the test if nothing was pasted, since GetCpu(1) needs a second CPU.
    ASSERT_EQ(project.GetCpuCount(), 2);
    EXPECT_FALSE(project.GetCpu(1)->GetEnabled());
    EXPECT_EQ(project.TargetCpuBean(), cpu);
    // Not while frozen, nor without the header.
    project.Status().Frozen = true;
    // The clipboard still holds the valid fragment, so only the frozen flag can be the cause.
    EXPECT_FALSE(tree.CanPaste());
    EXPECT_FALSE(tree.CanCopy(false));
    project.Status().Frozen = false;
    TextClipboard().SetText("Some text");
    EXPECT_FALSE(tree.CanPaste());
}

TEST_F(ProjectTreeEditTest, PastedBeanIsReadUnderItsImportedName) {
    Build();
    ASSERT_TRUE(tree.SelectNode(*lamp));
    tree.CopySelection();
    // Drops names recorded earlier, so the list shows only what the paste reads.
    project.importedNames.clear();
    tree.PasteFromClipboard();
    EXPECT_EQ(project.importedNames, (std::vector<std::string>{"Lamp"}));
    // The imported name applies only while the bean is being read and must be blank afterwards, or
    // it would carry over to the next read.
    EXPECT_EQ(project.Status().ImportedName, "");
    EXPECT_EQ(project.GetBeanCount(), 5);
}

TEST_F(ProjectTreeEditTest, CopyNeedsTheOwnerOfRowsAndInheritedBeans) {
    Build();
    TTreeItem* method = Row(*tally, 6);
    tree.SetFocusedItem(method);
    EXPECT_FALSE(tree.CanCopy(true));
    // A method row cannot be copied by itself, but it can be together with the bean that owns it.
    tree.SetSelection({method, tree.FindNodeItem(tally)});
    EXPECT_TRUE(tree.CanCopy(true));
    tree.SetFocusedItem(Item("Beans"));
    EXPECT_FALSE(tree.CanCopy(true));
}

TEST_F(ProjectTreeEditTest, TogglesRecordTheirUndoTexts) {
    Build();
    TTreeItem* method = Row(*tally, 6);
    const TSelection before = tally->GetMethodSelected(method->node->DetailIndex());
    // The expected word is the opposite of the current state, so the test needs a method that is
    // plainly on or off.
    ASSERT_TRUE(before == TSelection::Yes || before == TSelection::No);
    const std::string word = before == TSelection::Yes ? "Deselect" : "Select";
    tree.SetFocusedItem(method);
    tree.ToggleItemSelection(true);
    EXPECT_EQ(UndoCaption(), word + " method " + method->text + " from bean Tally");
    EXPECT_NE(tally->GetMethodSelected(method->node->DetailIndex()), before);

    project.TakeUndoSnapshot();
    // The rows are looked up again, because the toggle may have replaced the items.
    method = Row(*tally, 6);
    TTreeItem* second = Row(*tally, 6, 1);
    tree.SetFocusedItem(method);
    tree.SetSelection({method, second});
    tree.ToggleItemSelection(true);
    EXPECT_EQ(UndoCaption(), "Multiselect methods/events of bean Tally");
    // Whatever their states were before, both methods must end up alike: a multiple toggle sets
    // one common state and does not flip each row.
    EXPECT_EQ(tally->GetMethodSelected(method->node->DetailIndex()),
              tally->GetMethodSelected(second->node->DetailIndex()));

    // Listing enabled items only, a switched row leaves the list while the toggle runs.
    tree.SetViewEnabledItemsOnly(true);
    project.TakeUndoSnapshot();
    // With this filter on, the first listed method is a selected one, so the toggle has to be a
    // deselection.
    method = Row(*tally, 6);
    tree.SetFocusedItem(method);
    tree.ToggleItemSelection(false);
    // rfind with position 0 tests for a prefix; the method's name after it is left open.
    EXPECT_EQ(UndoCaption().rfind("Deselect method ", 0), 0U) << UndoCaption();
    tree.SetViewEnabledItemsOnly(false);

    project.TakeUndoSnapshot();
    ASSERT_TRUE(tree.SelectNode(*module));
    tree.ToggleProgramEnabled(false);
    EXPECT_FALSE(module->IsEnabled());
    EXPECT_EQ(UndoCaption(), "Enable/Disable external module");

    ASSERT_TRUE(tree.SelectNode(*lamp));
    tree.ToggleStateOf(*tree.FindNodeItem(lamp));
    EXPECT_FALSE(lamp->GetEnabled());
    // Nothing while frozen.
    project.Status().Frozen = true;
    // The bean is already disabled, so a toggle that got through would show up as enabled.
    tree.ToggleStateOf(*tree.FindNodeItem(lamp));
    EXPECT_FALSE(lamp->GetEnabled());
    project.Status().Frozen = false;
}

// The flag passed to GetCallText is both input and output. In C it decides whether a semicolon is
// added and comes back unchanged. In assembler the text is always a whole line, so false comes
// back as true.
TEST_F(ProjectTreeEditTest, CallTextsFollowTheCompiler) {
    Build();
    TCompilerDesc compiler;
    project.Status().Compiler = &compiler;
    TTreeItem* method = Row(*tally, 6);
    TTreeItem* event = Row(*tally, 7);
    // With the separator "_" an event handler is called by this name alone; with "::" the event
    // module's name goes in front.
    const std::string handler = tally->GetEventHandlerName(event->node->DetailIndex());
    struct TRow {
        std::string name;
        std::string language;
        std::string separator;
        TTreeItem* item;
        bool asLine;
        std::string expected;
        bool asLineAfter;
    };
    const std::vector<TRow> rows = {
        {"c_method", "C", "_", method, false, "Tally_" + method->text + "()", false},
        {"c_method_line", "C", "_", method, true, "Tally_" + method->text + "();", true},
        {"c_event_underscore", "C", "_", event, false, handler + "()", false},
        {"c_event_module", "C", "::", event, true,
         tally->GetEventModuleName() + "::" + handler + "();", true},
        {"asm_method", "ASM", "_", method, false, "\tJSR\tTally_" + method->text, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        compiler.Language = row.language;
        compiler.ModuleSeparator = row.separator;
        // The blank at the end is dropped and tabs are placed around the instruction, so "JSR "
        // becomes "\tJSR\t" before the method's name.
        compiler.CallInstruction = "JSR ";
        tree.SetFocusedItem(row.item);
        // A copy is passed because the call may change it, and the row itself is const.
        bool asLine = row.asLine;
        EXPECT_EQ(tree.GetCallText(asLine), row.expected);
        EXPECT_EQ(asLine, row.asLineAfter);
    }
    // With the option on a method drops as its declaration.
    options.DragNDropMethodWithParams = true;
    compiler.Language = "C";
    compiler.ModuleSeparator = "_";
    tree.SetFocusedItem(method);
    bool asLine = true;
    // The declaration takes the place of the call and names the method with the bean's prefix.
    EXPECT_EQ(tree.GetCallText(asLine), "void Tally_" + method->text + "(void);");
    options.DragNDropMethodWithParams = false;
    // Clears the pointer to the local compiler before it goes out of scope.
    project.Status().Compiler = nullptr;
}

// Needs no project, as the result depends on the three arguments alone. When declared, the outer
// blanks and the semicolon are cut off. Otherwise the parameter list is put behind the call name.
// In "int S_Run(void (*f)(int));" it reaches to the last parenthesis, not to the first closing
// one, and a lone "void" becomes an empty list.
TEST(MethodDropText, TakesTheDeclarationOrItsParameters) {
    struct TRow {
        std::string name;
        std::string prototype;
        bool declared;
        std::string expected;
    };
    const std::vector<TRow> rows = {
        {"declared", " uint8_t S_Send(uint8_t c); ", true, "uint8_t S_Send(uint8_t c)"},
        {"parameters", "uint8_t S_Send(uint8_t c);", false, "Call(uint8_t c)"},
        {"void_parameters", "void S_Enable(void);", false, "Call()"},
        {"nested_parentheses", "int S_Run(void (*f)(int));", false, "Call(void (*f)(int))"},
        {"no_parentheses", "S_Value;", false, "Call()"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MethodDropText(row.prototype, row.declared, "Call"), row.expected);
    }
}

TEST_F(ProjectTreeEditTest, DropsGoBeforeOrAfterByDirection) {
    Build();
    AddBean("NoticeLamp", "Third");
    tree.Rebuild();
    TTreeItem* beans = Item("Beans");
    // Captures the beans pointer by reference, so the helper follows when that pointer is set
    // again after the rebuild.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& child : beans->children) {
            out.push_back(child->node->GetName());
        }
        return out;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"Drivers", "Lamp", "Spare", "Third"}));
    // Downwards: after the target.
    tree.SetFocusedItem(tree.FindNodeItem(lamp));
    ASSERT_TRUE(tree.PrepareDrag());
    // Lamp moves from position 1 down to Spare at position 2 and lands behind it.
    ASSERT_TRUE(tree.Drop(*tree.FindNodeItem(spare)));
    tree.EndDrag();
    EXPECT_EQ(names(), (std::vector<std::string>{"Drivers", "Spare", "Lamp", "Third"}));
    EXPECT_EQ(UndoCaption(), "Drag`n`drop in project manager");
    // Upwards: before the target.
    tree.SetFocusedItem(Item("Third:NoticeLamp"));
    ASSERT_TRUE(tree.PrepareDrag());
    // Third moves from position 3 up to Spare at position 1 and lands in front of it.
    ASSERT_TRUE(tree.Drop(*tree.FindNodeItem(spare)));
    tree.EndDrag();
    EXPECT_EQ(names(), (std::vector<std::string>{"Drivers", "Third", "Spare", "Lamp"}));
    // The project lists follow, so a rebuild keeps the order.
    tree.Rebuild();
    // The rebuild may have replaced the items, so the folder is looked up anew before its children
    // are read.
    beans = Item("Beans");
    EXPECT_EQ(names(), (std::vector<std::string>{"Drivers", "Third", "Spare", "Lamp"}));
    // On a folder: into it, after its sub-folders.
    tree.SetFocusedItem(tree.FindNodeItem(lamp));
    ASSERT_TRUE(tree.PrepareDrag());
    EXPECT_FALSE(tree.CanDropOn(*Item("Configurations")));
    EXPECT_FALSE(tree.CanDropOn(*Item("Operating System")));
    ASSERT_TRUE(tree.Drop(*Item("Drivers")));
    tree.EndDrag();
    // The drop must change the stored folder name as well as the item's parent, or the next
    // rebuild would move the bean back.
    EXPECT_EQ(lamp->UserFolderName(), "Drivers");
    EXPECT_EQ(tree.FindNodeItem(lamp)->parent->text, "Drivers");
    // Rows of a bean are never dragged within the tree.
    tree.SetFocusedItem(Row(*tally, 6));
    // A drag may start from a method row, but even another method of the same bean is no target
    // for it.
    ASSERT_TRUE(tree.PrepareDrag());
    EXPECT_FALSE(tree.CanDropOn(*Row(*tally, 6, 1)));
    tree.EndDrag();
}

TEST_F(ProjectTreeEditTest, DeleteAllBeansOfAFolderAsksAboutSubFolders) {
    Build();
    auto sub = std::make_unique<TPrjUserFolder>(&project.Status(), BeansFolderKind);
    sub->SetName("Inner");
    sub->SetUserFolderName("Drivers");
    project.AddNode(std::move(sub));
    TComp& inner = AddBean("NoticeLamp", "Deep");
    // Places the bean two levels deep: "Drivers" holds "Inner", and "Inner" holds "Deep".
    inner.SetUserFolderName("Inner");
    tree.Rebuild();
    // Yes to the folder itself, no to its sub-folders: tally goes, and the bean in "Inner" stays.
    responder.answers = {ModalYes, ModalNo};
    tree.DeleteFolderContents(*Item("Drivers"), true, false);
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{
                  "Do you really want to remove all beans from the selected folder?",
                  "Do you want to remove all beans also from all sub-folder(s)?"}));
    EXPECT_EQ(tree.FindNodeItem(tally), nullptr);
    EXPECT_NE(tree.FindNodeItem(&inner), nullptr);
    project.TakeUndoSnapshot();
    tree.DeleteFolder(*Item("Drivers"));
    // Deleting the folder takes the nested folder along, so no user folder is left.
    EXPECT_EQ(project.GetUserFolderCount(), 0);
    // Searched by name, because the bean may no longer exist and its reference must not be used.
    EXPECT_EQ(project.FindNodeByName("Deep", NodeListMask(4), 0), nullptr);
    EXPECT_EQ(UndoCaption(), "Delete user folder Drivers");
}

} // namespace
} // namespace ds
