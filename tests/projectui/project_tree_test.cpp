/*
 * Checks the project tree against the sample project: grouping and order of rows, icons, node
 * paths, saved focus and expansion, refresh requests, hints and the KSSL folder. Most tests call
 * Build, change the model or the tree, and compare displayed texts, parent links or the calls
 * recorded by the view. Beans and modules are shown as name and type joined by a colon, and focus
 * is saved and restored by that text. Lookups by node pointer are used where a node is still
 * alive, lookups by text where it may have been freed.
 */
#include "projectui/project_tree.h"

#include "project/i_project_windows.h"

#include "projectui/project_tree_fixture.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::TTreeFixture;

// GoogleTest creates a new object for each test, so every test starts with a new project and tree,
// and nothing is in them until it calls Build.
class ProjectTreeTest : public ::testing::Test, public TTreeFixture {};

TEST_F(ProjectTreeTest, ListsGroupsInTheirOrderWithFoldersBeforeNodes) {
    Build();
    EXPECT_EQ(Roots(), (std::vector<std::string>{"Configurations", "Operating System", "CPUs",
                                                 "Beans", "User Modules", "Generated Modules",
                                                 "External Modules", "Documentation"}));
    const TTreeItem* generated = Item("Generated Modules");
    ASSERT_NE(generated, nullptr);
    // Asserted rather than expected, because the next line indexes the first child.
    ASSERT_EQ(generated->children.size(), 1U);
    EXPECT_EQ(generated->children[0]->text, "Bean Modules");
    EXPECT_EQ(tree.FindNodeItem(kernel)->parent->text, "Operating System");
    EXPECT_EQ(tree.FindNodeItem(tally)->parent->text, "Drivers");
    // The user folder comes first in its group, then the beans without a folder in list order.
    const TTreeItem* beans = Item("Beans");
    // Of the four sample beans, "Kernel" is in the operating system group and "Tally" inside
    // "Drivers", which leaves two beans and the folder itself.
    ASSERT_EQ(beans->children.size(), 3U);
    EXPECT_EQ(beans->children[0]->text, "Drivers");
    EXPECT_EQ(beans->children[1]->text, "Lamp:NoticeLamp");
    EXPECT_EQ(beans->children[2]->text, "Spare:NoticeLamp");
    // The inherited bean of "Tally" comes first among its rows.
    const TTreeItem* tallyItem = tree.FindNodeItem(tally);
    ASSERT_FALSE(tallyItem->children.empty());
    EXPECT_NE(tallyItem->children[0]->node->InheritItem(), nullptr);
    EXPECT_EQ(tree.FindNodeItem(module)->parent->text, "User Modules");
    EXPECT_EQ(Item("Debug")->icon, TTreeIcon::Configuration);
    EXPECT_EQ(beans->icon, TTreeIcon::Folder);
}

TEST_F(ProjectTreeTest, BeanRowsCarryTheirSelectionStateIcons) {
    Build();
    const TTreeItem* tallyItem = tree.FindNodeItem(tally);
    ASSERT_NE(tallyItem, nullptr);
    std::vector<std::pair<int, int>> rows; // kind, state icon
    for (const auto& child : tallyItem->children) {
        // Rows of kind 4 are skipped because the code below treats a row as either a method (kind
        // 6) or an event.
        if (TreeNodeKind(*child->node) == 4) {
            continue;
        }
        rows.emplace_back(TreeNodeKind(*child->node), child->stateIcon);
        EXPECT_EQ(child->node->DetailBean(), tally);
        // The detail index counts within the bean's methods or within its events depending on the
        // kind, so the kind must be tested before the index is used.
        const int state =
            TreeNodeKind(*child->node) == 6
                ? static_cast<int>(tally->GetMethodSelected(child->node->DetailIndex()))
                : static_cast<int>(tally->GetEventSelected(child->node->DetailIndex()));
        // The icon is 25 plus the selection value, so a value of 2 gives 27; for a bean that is
        // not active it stays at 25 whatever the selection.
        EXPECT_EQ(child->stateIcon, tally->IsActive() ? 25 + state : 25) << child->text;
    }
    // An empty list would count as sorted and let the order check pass. That check wants
    // descending kinds, so no row may be followed by one of a higher kind: methods, being kind 6,
    // come after the events.
    ASSERT_FALSE(rows.empty());
    // Events come before methods.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const auto& a, const auto& b) { return a.first > b.first; }));
    // A disabled bean lists no rows of its own.
    EXPECT_TRUE(tree.FindNodeItem(spare)->children.empty());
}

TEST_F(ProjectTreeTest, EnabledItemsOnlyHidesDisabledNodes) {
    Build();
    // Shows that the bean has a row beforehand, so the null below can only come from the filter.
    ASSERT_NE(tree.FindNodeItem(spare), nullptr);
    tree.SetViewEnabledItemsOnly(true);
    EXPECT_EQ(tree.FindNodeItem(spare), nullptr);
    EXPECT_NE(tree.FindNodeItem(lamp), nullptr);
    // The filter also works inside an enabled bean: the method and event rows that remain must
    // have a selection of at least Always.
    for (const auto& child : tree.FindNodeItem(tally)->children) {
        const int kind = TreeNodeKind(*child->node);
        if (kind == 4) {
            continue;
        }
        const int index = child->node->DetailIndex();
        const TSelection state =
            kind == 6 ? tally->GetMethodSelected(index) : tally->GetEventSelected(index);
        EXPECT_GE(state, TSelection::Always) << child->text;
    }
    // Switching the filter off brings the row back, so hiding leaves the node itself in the
    // project.
    tree.SetViewEnabledItemsOnly(false);
    EXPECT_NE(tree.FindNodeItem(spare), nullptr);
}

TEST_F(ProjectTreeTest, NodePathsRoundTrip) {
    Build();
    const TTreeItem* tallyItem = tree.FindNodeItem(tally);
    ASSERT_FALSE(tallyItem->children.empty());
    const TPrjNode* method = nullptr;
    // Without a break the last method row wins, but any would do: the path of a method names its
    // bean and not the method.
    for (const auto& child : tallyItem->children) {
        if (TreeNodeKind(*child->node) == 6) {
            method = child->node;
        }
    }
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(tree.NodePath(cpu), "cpu." + std::to_string(cpu->GetId()));
    EXPECT_EQ(tree.NodePath(configuration), "cnfg.Debug");
    EXPECT_EQ(tree.NodePath(method), "method.bean." + std::to_string(tally->GetId()));
    EXPECT_EQ(tree.NodePath(nullptr), "");
    for (const TPrjNode* node :
         {static_cast<const TPrjNode*>(cpu), static_cast<const TPrjNode*>(configuration),
          static_cast<const TPrjNode*>(lamp), static_cast<const TPrjNode*>(module)}) {
        EXPECT_EQ(tree.FindNodeByPath(tree.NodePath(node)), node) << tree.NodePath(node);
    }
    // Method paths do not round trip. Looking one up leads to the bean that owns the method, not
    // to the method's own row.
    EXPECT_EQ(tree.FindNodeByPath(tree.NodePath(method)), tally);
    // A well-formed path that leads nowhere gives null, be it for its prefix or for an id that no
    // bean has. An id that is not a number throws instead, so callers must be ready for both.
    EXPECT_EQ(tree.FindNodeByPath("task.1"), nullptr);
    EXPECT_EQ(tree.FindNodeByPath("nothing.1"), nullptr);
    EXPECT_EQ(tree.FindNodeByPath("bean.99999"), nullptr);
    EXPECT_THROW((void)tree.FindNodeByPath("bean.x"), std::runtime_error);
    // The model reaches the tree through the locator.
    EXPECT_EQ(ProjectTreeOf(&project.Status()), &tree);
}

TEST_F(ProjectTreeTest, FocusRestoreFallsBackByNameThenCpu) {
    Build();
    // The first field only labels the row in failure output; the second is the text stored in the
    // state, and the third is the row that must have the focus afterwards.
    struct TRow {
        std::string name;
        std::string saved;
        std::string focused;
    };
    // Taken from the tree because the fixture does not choose this name itself; the assertion
    // guards the form "name:type".
    const std::string cpuText = tree.FindNodeItem(cpu)->text;
    ASSERT_TRUE(cpuText.starts_with("Cpu:")) << cpuText;
    const std::vector<TRow> rows = {
        {"exact", "Tally:PulseTally", "Tally:PulseTally"},
        {"name_colon_type_changed", "Lamp:OtherType", "Lamp:NoticeLamp"},
        {"unknown_goes_to_cpu", "Nothing", cpuText},
        {"empty_goes_to_cpu", "", cpuText},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows load into the same tree, one after the other. "Lamp:OtherType" has no exact
        // match, so the part before the colon decides and finds "Lamp:NoticeLamp". "Nothing" comes
        // next, while the lamp has the focus, so ending at the CPU proves a real fallback and not
        // a focus left where it was.
        TLines lines = {"AllFocusedNode=" + row.saved};
        int cursor = 0;
        tree.LoadState(lines, cursor);
        ASSERT_NE(tree.FocusedItem(), nullptr);
        EXPECT_EQ(tree.FocusedItem()->text, row.focused);
    }
}

TEST_F(ProjectTreeTest, FocusRestoreTakesADisabledMatchOnlyWithoutAnEnabledOne) {
    Build();
    // The first half relies on the sample configuration being disabled: it is then the only match
    // and is taken all the same.
    ASSERT_FALSE(configuration->IsEnabled());
    TLines lines = {"AllFocusedNode=Debug"};
    int cursor = 0;
    tree.LoadState(lines, cursor);
    EXPECT_EQ(tree.FocusedNode(), configuration);
    auto second = std::make_unique<TConfiguration>(&project.Status());
    second->SetName("Debug");
    // Enabled before it is added, so the project now has two nodes with the text "Debug" that
    // differ only in their enabled state.
    second->SetEnabled(true);
    TPrjNode* enabled = project.AddNode(std::move(second));
    // The cursor goes back to the start so that the same line is read again.
    cursor = 0;
    tree.LoadState(lines, cursor);
    EXPECT_EQ(tree.FocusedNode(), enabled);
}

TEST_F(ProjectTreeTest, SavedStateKeepsGroupExpansionAndFocus) {
    Build();
    // One group is collapsed and the others are left alone, so the saved lines must contain both a
    // "No" and a "Yes".
    tree.SetItemExpanded(*Item("Beans"), false);
    ASSERT_TRUE(tree.SelectNode(*lamp));
    TLines saved;
    tree.SaveState(saved);
    EXPECT_EQ(saved.front(), "AllFocusedNode=Lamp:NoticeLamp");
    EXPECT_NE(std::find(saved.begin(), saved.end(), "BeansInAllExpanded=No"), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "CPUsInAllExpanded=Yes"), saved.end());
    // The focus comes first and the filter setting last, with the lines for the groups between
    // them. The count below changes whenever a line is added to the saved state.
    EXPECT_EQ(saved.back(), "ViewEnabledItemsOnly=No");
    EXPECT_EQ(saved.size(), 15U);

    // A second tree on the same project has none of the first one's view state, so what it shows
    // after loading must come from the saved lines.
    TProjectTree other;
    other.SetProject(&project);
    int cursor = 0;
    other.LoadState(saved, cursor);
    EXPECT_FALSE(other.FindGroupItem(4)->expanded);
    EXPECT_TRUE(other.FindGroupItem(1)->expanded);
    ASSERT_NE(other.FocusedItem(), nullptr);
    EXPECT_EQ(other.FocusedItem()->text, "Lamp:NoticeLamp");
    // A rebuild creates the rows anew and must carry the collapsed state over instead of opening
    // the group again.
    other.Rebuild();
    EXPECT_FALSE(other.FindGroupItem(4)->expanded);
    // The local tree releases the project before it is destroyed at the end of the test, and the
    // fixture's tree is then bound again, as Build left it.
    other.SetProject(nullptr);
    tree.SetProject(&project);
}

TEST_F(ProjectTreeTest, TwoRefreshRequestsGiveOneRefresh) {
    // Created before Build so that the whole test runs on the fake clock and the ticks can be
    // stated exactly.
    test::TScopedFakeClock clock;
    Build();
    clock.Clock().Advance(100);
    tree.RequestRefresh(false);
    // The second request posts nothing, as one is already waiting, but it raises the waiting one
    // to a full refresh.
    tree.RequestRefresh(true);
    ASSERT_EQ(view.posted.size(), 1U);
    EXPECT_TRUE(project.TreeFullRefresh());
    clock.Clock().Advance(5);
    tree.HandleRefreshMessage(view.posted[0]);
    EXPECT_FALSE(project.TreeRefreshPending());
    EXPECT_FALSE(project.TreeFullRefresh());
    // The tick is the time at which the refresh ran, 100 + 5, and not the time of the request.
    EXPECT_EQ(project.LastChangeTick(), 105);
    // A message whose refresh already ran is a no-op.
    clock.Clock().Advance(5);
    // The same message arrives again at tick 110. Nothing is pending any more, so the change tick
    // stays at 105.
    tree.HandleRefreshMessage(view.posted[0]);
    EXPECT_EQ(project.LastChangeTick(), 105);
    // Once the pending refresh has run, a new request posts a message again, which makes two in
    // all.
    tree.RequestRefresh(false);
    EXPECT_EQ(view.posted.size(), 2U);
}

TEST_F(ProjectTreeTest, AddedAndRemovedNodesFollowTheModel) {
    Build();
    // Added while the tree is bound, so the row must appear, and take the focus, without a call to
    // Rebuild here.
    TComp& added = AddBean("NoticeLamp", "Fresh");
    TTreeItem* item = tree.FindNodeItem(&added);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent->text, "Beans");
    EXPECT_EQ(tree.FocusedNode(), &added);
    // A node whose folder does not exist goes to its group, its folder name cleared.
    std::unique_ptr<TBean> stray = TBean::Create("NoticeLamp", &project.Status());
    stray->SetName("Stray");
    // Set before the bean is added, since the folder name is looked up when the node gets its row.
    stray->SetUserFolderName("Nowhere");
    TPrjNode* strayNode = project.AddNode(std::move(stray));
    EXPECT_EQ(tree.FindNodeItem(strayNode)->parent->text, "Beans");
    EXPECT_EQ(strayNode->UserFolderName(), "");
    // DeleteItem hands the node over, and it must stay alive in this variable: RemoveNodeItem
    // takes it by reference, and the lookup after that still uses its address.
    std::unique_ptr<TPrjNode> removed = project.DeleteItem(&added);
    tree.RemoveNodeItem(*removed);
    EXPECT_EQ(tree.FindNodeItem(removed.get()), nullptr);
}

TEST_F(ProjectTreeTest, HintsDescribeTheNodes) {
    Build();
    EXPECT_EQ(tree.HintFor(Item("notes.txt"), TItemPart::Text),
              "User documentation attached to the project: notes.txt");
    // The hint depends on the part of the row under the pointer: the same item has none over its
    // indentation.
    EXPECT_EQ(tree.HintFor(Item("notes.txt"), TItemPart::Indent), "");
    EXPECT_EQ(tree.HintFor(tree.FindNodeItem(module), TItemPart::Icon), module->GetHint());
    // Read before the image index is changed, because the expected state icon text below ends with
    // this plain hint.
    const std::string beanHint = tree.HintFor(tree.FindNodeItem(lamp), TItemPart::Text);
    EXPECT_FALSE(beanHint.empty());
    lamp->SetImageIndex(TCompImage::DontWrite);
    EXPECT_EQ(tree.HintFor(tree.FindNodeItem(lamp), TItemPart::StateIcon),
              "The bean is enabled, but the bean module is not generated.\rBean: " + beanHint);
}

// "Timers" occurs twice on purpose: under [Module] it is described with its methods, under
// [Modules] it is merely listed beside "Queues". The three methods cover a lone "none", a "none"
// followed by another parameter, and three named parameters.
constexpr std::string_view KsslText = "[Module]\n"
                                      "Module=Timers\n"
                                      "ModuleHint=Timer calls\n"
                                      "KSSLModule=no\n"
                                      "Method=Start\n"
                                      "Hint=Starts the\n"
                                      "Hint=timer.\n"
                                      "Parameter=none\n"
                                      "Result=void\n"
                                      "Method=Wait\n"
                                      "Parameter=none\n"
                                      "Parameter=ticks\n"
                                      "Method=Set\n"
                                      "Parameter=a\n"
                                      "Parameter=b\n"
                                      "Parameter=c\n"
                                      "[Modules]\n"
                                      "Module=Timers\n"
                                      "Module=Queues\n";

TEST_F(ProjectTreeTest, KsslDescriptionGivesHintsAndParameterCounts) {
    const TKsslDescription description = ReadKsslDescription(SplitLines(KsslText));
    // Only the [Module] section yields a described module; the two names under [Modules] go to the
    // separate list checked at the end.
    ASSERT_EQ(description.modules.size(), 1U);
    const TKsslModule& timers = description.modules[0];
    EXPECT_EQ(timers.text, "Timers");
    EXPECT_FALSE(timers.ksslModule);
    ASSERT_EQ(timers.methods.size(), 3U);
    // The two Hint lines are joined with a blank. A single "none" is written on the same line and
    // counts as no parameter.
    EXPECT_EQ(timers.methods[0].hint, "Starts the timer.\rParameters: none\rResult: void");
    EXPECT_EQ(timers.methods[0].paramCount, 0);
    // "Wait" has no hint and no result, so the text starts with the separator and ends after
    // "Result: ". As "none" is not the only parameter here, it is listed and counted like any
    // other, giving 2.
    EXPECT_EQ(timers.methods[1].hint, "\rParameters:\r - none\r - ticks\rResult: ");
    EXPECT_EQ(timers.methods[1].paramCount, 2);
    EXPECT_EQ(timers.methods[2].paramCount, 3);
    EXPECT_EQ(description.moduleList, (std::vector<std::string>{"Timers", "Queues"}));
}

TEST_F(ProjectTreeTest, KsslFolderFollowsTheSupportItem) {
    // Set before Build, so the description is already available when the tree is bound to the
    // project.
    tree.KsslSource = [](TComp&) -> std::optional<TLines> { return SplitLines(KsslText); };
    Build();
    ASSERT_EQ(Roots().back(), "KSSL");
    const TTreeItem* kssl = tree.Roots().back().get();
    EXPECT_EQ(kssl->stateIcon, TTreeIcon::Enabled);
    ASSERT_EQ(kssl->children.size(), 1U);
    const TTreeItem& timers = *kssl->children[0];
    ASSERT_EQ(timers.children.size(), 3U);
    EXPECT_EQ(tree.HintFor(timers.children[0].get(), TItemPart::Text),
              "Starts the timer.\rParameters: none\rResult: void");
    EXPECT_EQ(project.Status().KsslSignature, cpu->GetTypeName());
    EXPECT_GE(project.Status().KsslModules.Count(), 2);
    // Call texts of KSSL methods with none and three parameters.
    for (const auto& [index, expected] :
         std::vector<std::pair<int, std::string>>{{0, "Start()"}, {2, "Set( ..., ..., ... )"}}) {
        // GetCallText works on the focused row, so the method has to be focused first. Each
        // parameter becomes one "...": three for "Set", and empty brackets for "Start", whose
        // count is 0.
        tree.SetFocusedItem(timers.children[static_cast<std::size_t>(index)].get());
        bool asLine = false;
        EXPECT_EQ(tree.GetCallText(asLine), expected);
        // As a line of its own the call gets a closing semicolon; nothing else in the text
        // changes.
        asLine = true;
        EXPECT_EQ(tree.GetCallText(asLine), expected + ";");
    }
    // Without a description the folder goes.
    tree.KsslSource = [](TComp&) -> std::optional<TLines> { return std::nullopt; };
    // The new source takes effect with the rebuild, and a source that returns no description
    // removes the whole folder.
    tree.Rebuild();
    EXPECT_NE(Roots().back(), "KSSL");
}

TEST_F(ProjectTreeTest, ClearingTheProjectRebuildsWithoutReadingFreedNodes) {
    // The project frees its nodes before it asks for the rebuild; the old rows must be dropped
    // unread (AddressSanitizer shows the read of a freed module or configuration).
    Build();
    // Expansion and focus are placed on rows whose nodes are about to be freed, so the rebuild has
    // view state to save that belongs to dead nodes.
    tree.SetItemExpanded(*Item("User Modules"), true);
    tree.SetFocusedItem(Item("util:user"));
    // From here on the fixture's node pointers, such as module and configuration, must not be
    // used, so the checks below look rows up by text only.
    ASSERT_TRUE(project.Clear(false));
    EXPECT_EQ(Roots().front(), "Configurations");
    EXPECT_THROW((void)Item("util:user"), std::runtime_error);
    EXPECT_THROW((void)Item("Debug"), std::runtime_error);
    // The focus survives as text although its node is gone, so it can still be matched by name
    // later.
    EXPECT_EQ(tree.SavedFocusText(), "util:user");
}

} // namespace
} // namespace ds
