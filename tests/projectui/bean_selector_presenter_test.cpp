/*
 * Drives the bean selector's presenter with no real window: a recording view and a recording host
 * stand in for the tool, and the checks read the presenter's node tree and what those two
 * recorded. A test first sets up the catalogue and the host, then calls Open, which builds the
 * tree, and then acts through rows looked up by path. The on-chip tab needs one step more, because
 * the target CPU's row is filled by a refresh that is first scheduled and then run with
 * RunPendingRefresh. Trees are compared as lists of indented lines. Dialogs are answered by a
 * scripted responder and time is the host's own counter, so neither a user nor a real clock is
 * involved.
 */
#include "projectui/bean_selector_presenter.h"

#include "projectui/bean_selector_fixture.h"

#include "support/scripted_responder.h"

#include "environment/env_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// The tree as indented lines; "*" marks a template row, "~" a greyed icon, "#N" an image of a
// peripheral other than the folder.
void DumpInto(const TSelectorNode& node, int depth, std::vector<std::string>& lines) {
    // Parents come before their children, and each level indents by two spaces. The marks are
    // appended in a fixed order, so a greyed template at depth 4 reads as eight spaces and then
    // "AnyTpm * ~".
    for (const auto& child : node.children) {
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        line += child->text;
        if (child->isTemplate) {
            line += " *";
        }
        if (!child->imageEnabled) {
            line += " ~";
        }
        // The image is printed just for peripheral rows that differ from the folder, which keeps
        // the expected lists free of numbers where nothing is taken or blocked.
        if (child->kind == TSelectorNodeKind::Peripheral && child->image != SelectorFolderImage) {
            line += " #" + std::to_string(child->image);
        }
        lines.push_back(line);
        DumpInto(*child, depth + 1, lines);
    }
}

// The node passed in is not printed itself; its children start at column 0.
std::vector<std::string> Dump(const TSelectorNode& node) {
    std::vector<std::string> lines;
    DumpInto(node, 0, lines);
    return lines;
}

class BeanSelector : public ::testing::Test {
protected:
    // Builds a new presenter in place of an earlier one, so a reference from a previous call
    // dangles. Anything set on the catalogue or the host before this call is seen by the first
    // build; a later change needs RebuildTree, a refresh or a notification to show.
    TBeanSelectorPresenter& Open(bool modal = false) {
        m_selector = std::make_unique<TBeanSelectorPresenter>(view, host, modal);
        // A presenter whose update lock is off does not rebuild its rows, so the tests switch it
        // on before they look at the tree.
        m_selector->UpdateLock(true);
        return *m_selector;
    }
    // Path parts are joined by "-" and carry none of the dump's marks, but a base suffix such as
    // "MyTimer [TimerInt]" belongs to the text. The target CPU's row is addressed as plain "Davez"
    // although it displays "Davez (selected target CPU)". The result is null for an unknown path,
    // and tests look a row up again after a rebuild instead of keeping the pointer.
    TSelectorNode* Find(std::string_view path) { return m_selector->FindByPath(path); }

    // The sample target CPU's allocation list: hidden and placeholder devices, a timer group of
    // two channels, a serial channel and a device only an uninstalled bean can use.
    void UseTargetCpu() {
        host.target = "Davez";
        host.family = "DVZ";
        // The first three entries get no row of their own in the on-chip tree. Beans listed under
        // "*" are allowed on this CPU without naming a peripheral, which is what the CPU filter
        // test relies on.
        host.devices["Davez"] = {"*", "#~none~#", "`HIDDEN", "TPM0", "TPM1", "UART0", "PTA"};
        host.deviceBeans["Davez/*"] = {{"TimerInt", "", ""}, {"AsynchroSerial", "", ""}};
        host.deviceBeans["Davez/`HIDDEN"] = {{"TimerInt", "", "x"}};
        host.deviceBeans["Davez/#~none~#"] = {{"TimerInt", "", "x"}};
        // The second field is a comma-separated list of modes. TPM0 offers Compare and Capture and
        // TPM1 just Compare, so the Compare row collects beans from both devices and the Capture
        // row from one.
        host.deviceBeans["Davez/TPM0"] = {{"TimerInt", "Compare,Capture", "TPM0"}};
        host.deviceBeans["Davez/TPM1"] = {{"TimerInt", "Compare", "TPM1"}};
        // "Missing" is not an installed bean. UART0 still gets a row through AsynchroSerial, while
        // PTA, whose list holds nothing else, gets none.
        host.deviceBeans["Davez/UART0"] = {{"AsynchroSerial", "", "UART0"},
                                           {"Missing", "", "UART0"}};
        host.deviceBeans["Davez/PTA"] = {{"Missing", "", "PTA"}};
        // The group without devices is there to show that it produces no row.
        host.timerGroups = {{"TPM", {"TPM0", "TPM1"}}, {"EMPTY", {}}};
        host.features["TPM"] = {"TCOUNTER"};
        host.features["UART0"] = {"SERIAL", "TCOUNTER"};
        // Sections are named after peripherals. The two Hint lines are joined into "Sends a char",
        // and reading stops at "[_end_]", so the TPM0 section behind it adds no KSSL row.
        host.kssl = TLines{"[UART0]",         "Method=SendChar", "Hint=Sends ", "Hint=a char",
                           "Method=RecvChar", "[_end_]",         "[TPM0]",      "Method=Never"};
    }

    // Members are destroyed in reverse order, so the presenter, declared last, goes first, while
    // the view and host it was given still exist.
    TSelectorCatalogue catalogue;
    TRecordingSelectorView view;
    TRecordingSelectorHost host;
    std::unique_ptr<TBeanSelectorPresenter> m_selector;
};

TEST_F(BeanSelector, CategoriesListEachTypeUnderEachCategory) {
    const auto& selector = Open();
    // ThreeCats is repeated under Misc, SERIAL and Timers-Basic, one row for each of its
    // categories. A bean without a category, NoCategory in the alphabet test, has no row here.
    const std::vector<std::string> expected = {
        "CPU",           "  Davez",      "    Davez", "    DavezFast [Davez] *",
        "Misc",          "  ThreeCats",  "SERIAL",    "  AsynchroSerial",
        "  ThreeCats",   "Timers",       "  Basic",   "    MyTimer [TimerInt] *",
        "    ThreeCats", "    TimerInt", "  OneCat",  "  onecat *",
    };
    EXPECT_EQ(Dump(selector.Root()), expected);
    // The category's spelling and hint come from the categories list.
    const TSelectorNode* serial = Find("SERIAL");
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->kind, TSelectorNodeKind::CategoryFolder);
    // The hint keeps its words but loses its markup, hence one search that must succeed and one
    // that must fail.
    EXPECT_NE(serial->hint.find("channels"), std::string::npos);
    EXPECT_EQ(serial->hint.find("<b>"), std::string::npos);
    // Misc is used by a bean but is not in the categories list, so its folder appears with an
    // empty hint.
    EXPECT_EQ(Find("Misc")->hint, "");
    EXPECT_EQ(selector.TabCount(), 4);
}

TEST_F(BeanSelector, PreferredTemplatesHideTheirBases) {
    // Set before Open, so that the first tree already follows the preference.
    host.preferTemplates = true;
    auto& selector = Open();
    // Davez, TimerInt and OneCat give way to their templates. AsynchroSerial and ThreeCats have no
    // template and stay.
    const std::vector<std::string> categories = {
        "CPU",         "  Davez", "    DavezFast [Davez] *",  "Misc",
        "  ThreeCats", "SERIAL",  "  AsynchroSerial",         "  ThreeCats",
        "Timers",      "  Basic", "    MyTimer [TimerInt] *", "    ThreeCats",
        "  onecat *",
    };
    EXPECT_EQ(Dump(selector.Root()), categories);
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Alphabet));
    // The alphabet is stricter than the categories: it lists templates alone, so even
    // AsynchroSerial and ThreeCats are gone.
    const std::vector<std::string> alphabet = {"DavezFast [Davez] *", "MyTimer [TimerInt] *",
                                               "onecat *"};
    EXPECT_EQ(Dump(selector.Root()), alphabet);
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    // With no target CPU the tree starts at "All Chips". The base suffix is left out in this mode,
    // and the unopened CPU holds a single placeholder row.
    const std::vector<std::string> onChip = {"All Chips", "  Davez", "    DavezFast *",
                                             "      #> Loading, please wait ..."};
    EXPECT_EQ(Dump(selector.Root()), onChip);
}

TEST_F(BeanSelector, AlphabetAndKeywordModes) {
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Alphabet));
    // The order ignores case: "onecat" stands next to "OneCat" and before "ThreeCats", where a
    // plain character comparison would put it last.
    const std::vector<std::string> alphabet = {"AsynchroSerial",
                                               "Davez",
                                               "DavezFast [Davez] *",
                                               "MyTimer [TimerInt] *",
                                               "NoCategory",
                                               "OneCat",
                                               "onecat *",
                                               "ThreeCats",
                                               "TimerInt"};
    EXPECT_EQ(Dump(selector.Root()), alphabet);
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Keywords));
    // A template without keywords takes its base's; a keyword nobody has is dropped.
    const std::vector<std::string> keywords = {"interrupt", "  MyTimer [TimerInt] *", "  TimerInt",
                                               "timer",     "  MyTimer [TimerInt] *", "  TimerInt",
                                               "uart",      "  AsynchroSerial"};
    EXPECT_EQ(Dump(selector.Root()), keywords);
}

TEST_F(BeanSelector, EmptyKeywordsLeaveTwoTabs) {
    // An empty keyword list takes away the alphabet tab as well as the keyword tab. A refused
    // SetMode returns false and leaves the mode as it was.
    Catalogue().BeanKeywords = std::vector<std::string>{};
    auto& selector = Open();
    EXPECT_EQ(selector.TabCount(), 2);
    EXPECT_FALSE(selector.SetMode(TSelectorMode::Alphabet));
    EXPECT_EQ(selector.Mode(), TSelectorMode::Categories);
}

TEST_F(BeanSelector, CpuFilterUsesTheTargetCpu) {
    // DavezOnly is tied to the CPU by name, FamilyBean by a peripheral family, "OTHER", that
    // differs from the target's "DVZ". This tells the two rules of the filter apart.
    catalogue.Bean("DavezOnly", {}).PrphSettingsForCpu = "Davez";
    auto& fam = catalogue.Bean("FamilyBean", {});
    fam.PeripheralFamilies = std::vector<std::string>{"OTHER"};
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Alphabet));
    // Looks the name up in the current tree at each call, so the same lambda serves before and
    // after a rebuild.
    auto shown = [&](std::string_view name) { return Find(name) != nullptr; };
    // Without a target CPU: CPU-dependent descriptions hidden, family ones shown.
    EXPECT_FALSE(shown("DavezOnly"));
    EXPECT_TRUE(shown("FamilyBean"));
    EXPECT_EQ(selector.FilterHint(),
              "If pressed, only beans for the target CPU are shown and all others are hidden.\r"
              "WARNING: The filter has no efect until the target CPU is selected.");
    // With one: only what its allocation list allows ("*") and its family.
    UseTargetCpu();
    // An entry under "*" is enough to let DavezOnly through. OneCat stands in no list and
    // disappears, and MyTimer is kept along with its base TimerInt.
    host.deviceBeans["Davez/*"].push_back({"DavezOnly", "", ""});
    selector.RebuildTree();
    EXPECT_TRUE(shown("DavezOnly"));
    EXPECT_FALSE(shown("FamilyBean"));
    EXPECT_FALSE(shown("OneCat"));
    EXPECT_TRUE(shown("TimerInt"));
    EXPECT_TRUE(shown("MyTimer [TimerInt]"));
    EXPECT_TRUE(shown("Davez"));
    EXPECT_EQ(selector.FilterHint().find("WARNING"), std::string::npos);
    // Off: everything.
    selector.ToggleCpuFilter();
    EXPECT_FALSE(view.filter);
    EXPECT_TRUE(shown("FamilyBean"));
    EXPECT_TRUE(shown("OneCat"));
}

TEST_F(BeanSelector, ExpansionSurvivesTabSwitchesButAllChipsComesBackCollapsed) {
    UseTargetCpu();
    auto& selector = Open();
    // The filter has to be off, because ThreeCats is in no allocation list of the target CPU and
    // Misc, which holds nothing else, would be missing.
    selector.ToggleCpuFilter();
    selector.SetExpanded(*Find("Timers"), true);
    // Spelt "SERIAL" by the categories list, "Serial" by its beans.
    selector.SetExpanded(*Find("SERIAL"), true);
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Alphabet));
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Categories));
    EXPECT_TRUE(Find("Timers")->expanded);
    EXPECT_TRUE(Find("SERIAL")->expanded);
    EXPECT_FALSE(Find("Misc")->expanded);

    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    // The on-chip tab hides the view's panels, and leaving it brings them back.
    EXPECT_FALSE(view.panelsShown);
    // The target CPU's peripherals arrive with the refresh, so the row is expanded after it has
    // run.
    selector.RunPendingRefresh();
    selector.SetExpanded(*Find("Davez"), true);
    selector.SetExpanded(*Find("All Chips"), true);
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Categories));
    EXPECT_TRUE(view.panelsShown);
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    EXPECT_TRUE(Find("Davez")->expanded);
    EXPECT_FALSE(Find("All Chips")->expanded);
}

TEST_F(BeanSelector, FocusFallsBackToTheFirstRowWhenItsPathIsGone) {
    auto& selector = Open();
    // Selecting by path also opens the folders above the row, which is why Timers is expanded
    // afterwards.
    selector.SelectByPath("Timers-Basic-TimerInt");
    ASSERT_EQ(selector.Focused(), Find("Timers-Basic-TimerInt"));
    EXPECT_TRUE(Find("Timers")->expanded);
    EXPECT_TRUE(view.addEnabled);
    selector.RebuildTree();
    // Focus is carried over a rebuild by path, so it is compared with a fresh lookup and not with
    // a pointer taken earlier.
    EXPECT_EQ(selector.Focused(), Find("Timers-Basic-TimerInt"));
    // Index 3 is TimerInt in the installed list, as the failed lookup below confirms. With its
    // path gone, focus goes to the first row, a folder, and so the Add button is disabled.
    Catalogue().InstalledBeans->erase(Catalogue().InstalledBeans->begin() + 3);
    selector.RebuildTree();
    EXPECT_EQ(Find("Timers-Basic-TimerInt"), nullptr);
    EXPECT_EQ(selector.Focused(), selector.Root().children.front().get());
    EXPECT_FALSE(view.addEnabled);
}

// A rebuild while the program ends empties the tree, and neither it nor a refresh of the target
// CPU fills it again.
TEST_F(BeanSelector, ARebuildAtTheProgramsEndOnlyEmptiesTheTree) {
    UseTargetCpu();
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    ASSERT_FALSE(selector.Root().children.empty());
    // The flag belongs to the environment and not to the fixture, so the test puts it back itself,
    // with no ASSERT in between that could return early and leave it set for later tests.
    Environment().AppTerminating = true;
    selector.RebuildTree();
    selector.RequestRefresh();
    selector.RunPendingRefresh();
    Environment().AppTerminating = false;
    EXPECT_TRUE(selector.Root().children.empty());
    EXPECT_EQ(selector.Focused(), nullptr);
}

TEST_F(BeanSelector, ModalInstanceLeavesTheToolWindowsListenerAlone) {
    auto tool = std::make_unique<TBeanSelectorPresenter>(view, host, false);
    tool->UpdateLock(true);
    {
        // The modal selector gets its own view, so its builds do not mix into the tool window's
        // tree count.
        TRecordingSelectorView modalView;
        TBeanSelectorPresenter modal(modalView, host, true);
        modal.UpdateLock(true);
    }
    // Read after the modal selector is destroyed. One more tree for one notification shows that
    // the tool window is still registered, and registered once.
    const int before = view.trees;
    NotifyCatalogueListeners();
    EXPECT_EQ(view.trees, before + 1);
    tool.reset();
    // A destroyed selector is called no more.
    NotifyCatalogueListeners();
    EXPECT_EQ(view.trees, before + 1);
}

TEST_F(BeanSelector, TargetCpuShowsItsPeripheralsModesAndAvailability) {
    UseTargetCpu();
    // With "TPM" alone as its mode, AnyTpm appears beneath each TimerInt row of the timer group.
    catalogue.Template("TimerInt", "AnyTpm", {}).PrphMode = "TPM";
    Catalogue().BeanTemplates->back().Descr->IconName = "icon";
    // "TPM-Compare" restricts MyTimer to one mode of the group: it is listed under Compare and is
    // absent under Capture, TPM0 and TPM1. The cast is valid only while the first template's
    // description really is a TSavedTemplDescr.
    static_cast<TSavedTemplDescr&>(*(*Catalogue().BeanTemplates)[0].Descr).PrphMode = "TPM-Compare";
    // Blocking TPM1 greys the beans reached through it and leaves those of TPM0 alone, so Compare
    // shows TimerInt twice, once enabled for TPM0 and once greyed for TPM1.
    host.blockedAllocations = {"TPM1"};
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    // Changing to the on-chip tab schedules one refresh. A request made while it is pending adds
    // no second one, and running it twice must not double the rows.
    EXPECT_EQ(view.scheduled, 1);
    selector.RequestRefresh();
    EXPECT_EQ(view.scheduled, 1);
    selector.RunPendingRefresh();
    selector.RunPendingRefresh();
    // TPM carries an image mark because one of its two devices is blocked, while UART0 still has
    // the plain folder image. Names under "Timer: TPM" mix devices and modes. The CPUs under "All
    // Chips" hold just their placeholder until they are opened.
    const std::vector<std::string> expected = {
        "Davez (selected target CPU)",
        "  Serial channel: UART0",
        "    AsynchroSerial",
        "    KSSL",
        "      SendChar",
        "      RecvChar",
        "  Timer: TPM #33",
        "    TPM1",
        "      TimerInt ~",
        "        AnyTpm * ~",
        "    Compare",
        "      TimerInt",
        "        AnyTpm *",
        "        MyTimer *",
        "      TimerInt ~",
        "        AnyTpm * ~",
        "        MyTimer * ~",
        "    Capture",
        "      TimerInt",
        "        AnyTpm *",
        "    TPM0",
        "      TimerInt",
        "        AnyTpm *",
        "All Chips",
        "  Davez",
        "    Davez",
        "      #> Loading, please wait ...",
        "    DavezFast *",
        "      #> Loading, please wait ...",
    };
    EXPECT_EQ(Dump(selector.Root()), expected);
    const TSelectorNode* send = Find("Davez-Serial channel: UART0-KSSL-SendChar");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->hint, "Sends a char");
    EXPECT_EQ(send->image, SelectorMethodImage);
    EXPECT_EQ(Find("Davez-Timer: TPM")->hint, "Timer TPM in the following modes: TPM0,TPM1");
    EXPECT_EQ(Find("Davez-Serial channel: UART0")->hint, "Peripheral UART0: hint of UART0");

    // A CPU under "All Chips" is filled when first expanded, without prefixes or availability.
    selector.SetExpanded(*Find("All Chips-Davez-DavezFast"), true);
    // UseTargetCpu gives DavezFast no device list, yet it shows the devices of its base Davez. The
    // hidden and placeholder entries are left out, and so is PTA, which has no installed bean.
    const TSelectorNode* fast = Find("All Chips-Davez-DavezFast");
    ASSERT_EQ(fast->children.size(), 3U);
    EXPECT_EQ(fast->children[0]->text, "TPM0");
    EXPECT_EQ(fast->children[1]->text, "TPM1");
    EXPECT_EQ(fast->children[2]->text, "UART0");
}

TEST_F(BeanSelector, PeripheralImagesTellHowFarTheyAreTaken) {
    UseTargetCpu();
    host.takenDevices = {"UART0"};
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    EXPECT_EQ(Find("Davez-Serial channel: UART0")->image, SelectorPrphUsedImage);
    // Cleared before the next state is set, so that each image is seen with a single cause: the
    // device taken, its allocation blocked, and neither. The host does not announce these changes,
    // so each one needs a request and a run.
    host.takenDevices.clear();
    host.blockedAllocations = {"UART0"};
    selector.RequestRefresh();
    selector.RunPendingRefresh();
    EXPECT_EQ(Find("Davez-Serial channel: UART0")->image, SelectorPrphFullImage);
    host.blockedAllocations.clear();
    selector.RequestRefresh();
    selector.RunPendingRefresh();
    EXPECT_EQ(Find("Davez-Serial channel: UART0")->image, SelectorFolderImage);
}

TEST_F(BeanSelector, RefreshWaitsForAPendingTargetCpuChange) {
    UseTargetCpu();
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    // Set between the scheduling and the run: the refresh then leaves the CPU's row empty, and a
    // new request fills it once the change is through.
    host.pendingTarget = true;
    selector.RunPendingRefresh();
    EXPECT_TRUE(Find("Davez")->children.empty());
    host.pendingTarget = false;
    selector.RequestRefresh();
    selector.RunPendingRefresh();
    EXPECT_FALSE(Find("Davez")->children.empty());
    // The target CPU removed: its row goes.
    host.target.clear();
    selector.RequestRefresh();
    selector.RunPendingRefresh();
    EXPECT_EQ(selector.Root().children.front()->text, "All Chips");
}

TEST_F(BeanSelector, AddPassesTheTargetPeripheralOnlyUnderTheTargetCpu) {
    UseTargetCpu();
    host.autoConnect = false;
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    struct Row {
        const char* name;
        const char* path;
        const char* added;
    };
    // The second field is the peripheral passed on. A row named after a device passes that device,
    // while a mode such as Compare passes the group, TPM, because the mode itself is no device. A
    // template is added under its own name, not its base's. The last field is 1 for these rows
    // although autoConnect is off.
    const Row rows[] = {
        {"mode_that_is_a_device", "Davez-Timer: TPM-TPM0-TimerInt", "TimerInt|TPM0|1"},
        {"mode_of_a_group", "Davez-Timer: TPM-Compare-TimerInt", "TimerInt|TPM|1"},
        {"template_under_bean", "Davez-Timer: TPM-Compare-TimerInt-MyTimer", "MyTimer|TPM|1"},
        {"no_mode", "Davez-Serial channel: UART0-AsynchroSerial", "AsynchroSerial|UART0|1"},
        {"target_cpu_itself", "Davez", "Davez||1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Looked up anew in each turn, because the tree may have been rebuilt by the add before.
        TSelectorNode* node = Find(row.path);
        ASSERT_NE(node, nullptr);
        host.added.clear();
        selector.Focus(node);
        selector.AddFocused();
        ASSERT_EQ(host.added.size(), 1U);
        EXPECT_EQ(host.added[0], row.added);
    }
    // The rows below this CPU exist only after it has been expanded. The same bean added from here
    // carries no peripheral, and its last field is 0.
    selector.SetExpanded(*Find("All Chips-Davez-Davez"), true);
    host.added.clear();
    selector.Focus(Find("All Chips-Davez-Davez-TPM0-Compare-TimerInt"));
    selector.AddFocused();
    ASSERT_EQ(host.added.size(), 1U);
    EXPECT_EQ(host.added[0], "TimerInt||0");
}

// Found by the exerciser: the row that stands in for an unopened CPU's peripherals is no bean:
// it adds nothing (alone or in Add All Beans), and a focus kept on it moves to its CPU when the
// CPU is filled, by a click or by the tree rebuilt after an add.
TEST_F(BeanSelector, APlaceholderRowAddsNothingAndItsFocusGoesToItsCpu) {
    UseTargetCpu();
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    const std::string cpu = "All Chips-Davez-DavezFast";
    const std::string placeholder = cpu + "-" + std::string(SelectorPlaceholderText);
    ASSERT_NE(Find(placeholder), nullptr);
    TScriptedResponder answers;
    selector.Focus(Find(placeholder));
    EXPECT_FALSE(view.addEnabled);
    selector.AddFocused();
    EXPECT_TRUE(host.added.empty());
    selector.Focus(Find(cpu));
    // The placeholder is the unopened CPU's single child, so a walk that took it for a bean would
    // show up as "Loading" in the added names or as an error text in a dialog.
    selector.AddAllBeans();
    for (const std::string& added : host.added) {
        EXPECT_EQ(added.find("Loading"), std::string::npos) << added;
    }
    for (const std::string& text : answers.texts) {
        EXPECT_EQ(text.find("Unknown component"), std::string::npos) << text;
    }
    // The rebuilt tree takes the focus back to the placeholder's path: filling the CPU frees it.
    selector.SelectByPath(placeholder);
    EXPECT_EQ(selector.Focused(), Find(cpu));
    selector.RebuildTree();
    selector.Focus(Find(placeholder));
    selector.SetExpanded(*Find(cpu), true);
    EXPECT_EQ(selector.Focused(), Find(cpu));
    EXPECT_EQ(Find(placeholder), nullptr);
}

TEST_F(BeanSelector, AddCutsTheBaseSuffixAndReportsFailures) {
    TScriptedResponder answers;
    auto& selector = Open();
    // The row's text includes the base in brackets, but the host must get the bare name,
    // "MyTimer".
    selector.Focus(Find("Timers-Basic-MyTimer [TimerInt]"));
    selector.AddFocused();
    ASSERT_EQ(host.added.size(), 1U);
    EXPECT_EQ(host.added[0], "MyTimer||0");
    // The host's failure text is shown in a dialog with "Internal error: " in front.
    host.addFailure = "Unknown component type";
    selector.AddFocused();
    ASSERT_EQ(answers.texts.size(), 1U);
    EXPECT_EQ(answers.texts[0], "Internal error: Unknown component type");
    // A folder's default action expands it; adding from a folder does nothing.
    host.addFailure.clear();
    host.added.clear();
    TSelectorNode* timers = Find("Timers");
    // The check is for a change of state, so it does not depend on whether the folder happened to
    // be open.
    const bool was = timers->expanded;
    selector.DefaultAction(timers);
    EXPECT_NE(timers->expanded, was);
    selector.Focus(timers);
    selector.AddFocused();
    EXPECT_TRUE(host.added.empty());
}

TEST_F(BeanSelector, DoubleClickWhileFrozenBeeps) {
    host.frozen = true;
    auto& selector = Open();
    // While the generated code is frozen, the default action on a bean beeps and adds nothing. The
    // same action works once the flag is cleared, with no rebuild in between.
    selector.DefaultAction(Find("Timers-OneCat"));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.added.empty());
    EXPECT_EQ(selector.StatusText(), " GENERATED CODE FROZEN");
    host.frozen = false;
    selector.DefaultAction(Find("Timers-OneCat"));
    EXPECT_EQ(host.added.size(), 1U);
}

TEST_F(BeanSelector, TypedSearchInTheAlphabet) {
    catalogue.Bean("UartLink", {});
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Alphabet));
    EXPECT_TRUE(selector.KeyChar('u'));
    EXPECT_TRUE(selector.KeyChar('a'));
    EXPECT_EQ(selector.Focused()->text, "UartLink");
    // Letters are collected in upper case, whatever was typed.
    EXPECT_EQ(view.status, " Find: UA");
    // Tab changes wait 1000 ms after a letter.
    host.now += 999;
    EXPECT_FALSE(selector.SetMode(TSelectorMode::Categories));
    host.now += 2;
    selector.IdleStep();
    EXPECT_EQ(selector.SearchText(), "UA");
    host.now += 1000;
    selector.IdleStep();
    EXPECT_EQ(selector.SearchText(), "");
    EXPECT_EQ(view.status, "");
    // A new search; a text between two rows selects the one before.
    EXPECT_TRUE(selector.KeyChar('T'));
    EXPECT_EQ(selector.Focused()->text, "ThreeCats");
    EXPECT_TRUE(selector.KeyChar('i'));
    // "TIZ" matches no row. It sorts after TimerInt and before UartLink, so focus stays on
    // TimerInt.
    EXPECT_TRUE(selector.KeyChar('z'));
    EXPECT_EQ(selector.Focused()->text, "TimerInt");
    // Escape counts as handled and ends the search, while "-" is not accepted as search text.
    // Outside the alphabet tab letters are not handled at all.
    EXPECT_TRUE(selector.KeyChar('\x1b'));
    EXPECT_EQ(selector.SearchText(), "");
    EXPECT_FALSE(selector.KeyChar('-'));
    host.now += 1001;
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Categories));
    EXPECT_FALSE(selector.KeyChar('a'));
}

TEST_F(BeanSelector, DeletesOnlyTheUsersTemplateFile) {
    TScriptedResponder answers;
    auto& selector = Open();
    selector.Focus(Find("Timers-Basic-MyTimer [TimerInt]"));
    // No: nothing is tried.
    answers.answers = {ModalNo};
    selector.DeleteFocusedTemplate();
    // The question quotes the row as displayed, with its base suffix, whereas the file names tried
    // below use the bare template name.
    EXPECT_EQ(answers.texts.back(),
              "Are you sure? Do you really want to delete template MyTimer [TimerInt].");
    EXPECT_TRUE(host.removeTries.empty());
    // Only installed: the warning beep, nothing rescanned.
    selector.DeleteFocusedTemplate();
    // Both extensions are tried, since the template may be of a CPU or of a bean. With neither
    // found, one beep is the whole effect.
    EXPECT_EQ(host.removeTries,
              (std::vector<std::string>{"Templts\\MyTimer.cpu", "Templts\\MyTimer.dev"}));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(host.rescans, 0);
    // The user's copy goes, the templates are rescanned and the parent is focused.
    host.userFiles["Templts\\MyTimer.dev"] = 1;
    selector.DeleteFocusedTemplate();
    EXPECT_TRUE(host.userFiles.empty());
    EXPECT_EQ(host.rescans, 1);
    EXPECT_EQ(selector.Focused(), Find("Timers-Basic"));
    // Not a template: nothing asked.
    const auto asked = answers.texts.size();
    selector.Focus(Find("Timers-OneCat"));
    selector.DeleteFocusedTemplate();
    EXPECT_EQ(answers.texts.size(), asked);
}

TEST_F(BeanSelector, UpdateRescansInsideTheBusyState) {
    auto& selector = Open();
    // A focus set before the update shows that it survives the rescan. The counts require a single
    // busy state, ended once, around one scan and one rescan.
    selector.SelectByPath("SERIAL-AsynchroSerial");
    selector.Update();
    EXPECT_EQ(host.busy, std::vector<std::string>{"Updating List of Beans"});
    EXPECT_EQ(host.busyEnds, 1);
    EXPECT_EQ(host.scans, 1);
    EXPECT_EQ(host.rescans, 1);
    EXPECT_EQ(selector.Focused(), Find("SERIAL-AsynchroSerial"));
}

TEST_F(BeanSelector, HintsNameTheTemplateBaseAndTheTargetCpu) {
    UseTargetCpu();
    (*Catalogue().InstalledCpus)[0].Descr->Description = "Davez CPU";
    auto& selector = Open();
    // A template with no description of its own is explained by its base, without the suffix.
    // Parts of a hint are separated by "\r".
    EXPECT_EQ(selector.HintFor(Find("Timers-Basic-MyTimer [TimerInt]")),
              "Template of bean \"TimerInt\"\rDouble click to insert the bean into current "
              "project");
    EXPECT_EQ(selector.HintFor(Find("Timers-Basic-TimerInt")),
              "Periodic interrupt\rBean Level: HAL\rDouble click to insert the bean into "
              "current project");
    // A category folder shows just its description, with no line about double clicking, since that
    // would not insert anything.
    EXPECT_EQ(selector.HintFor(Find("Timers")), "Timer beans");
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    EXPECT_EQ(selector.HintFor(Find("Davez")),
              "Davez CPU\rDouble click to insert the bean into current project");
    EXPECT_EQ(selector.HintFor(Find("Davez-Timer: TPM-Compare")), "Peripheral mode: Compare");
    EXPECT_EQ(selector.HintFor(nullptr), "");
    EXPECT_EQ(selector.MenuFor(Find("Davez")), TSelectorMenu::ProjectTree);
    EXPECT_EQ(selector.MenuFor(Find("Davez-Timer: TPM")), TSelectorMenu::PrphFolder);
    EXPECT_EQ(selector.MenuFor(Find("Davez-Serial channel: UART0-KSSL-SendChar")),
              TSelectorMenu::None);
    // The target CPU's row runs the project tree's CPU menu: its default item, and the beep
    // only when no tree answers.
    selector.DefaultAction(Find("Davez"));
    EXPECT_TRUE(selector.RunProjectTreeShortcut("F12", true));
    EXPECT_EQ(host.treeCalls, (std::vector<std::string>{"default", "key F12"}));
    EXPECT_EQ(host.beeps, 0);
    host.projectTree = false;
    selector.DefaultAction(Find("Davez"));
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(BeanSelector, HelpOnBeanCutsTheSuffixes) {
    UseTargetCpu();
    auto& selector = Open();
    selector.Focus(Find("Timers-Basic-MyTimer [TimerInt]"));
    selector.HelpOnBean();
    ASSERT_FALSE(host.pages.empty());
    // The help page is the base bean's, and the template's name follows after the bar. A CPU is
    // looked up under "CPUs" with that part empty, and a row that is neither gives a beep.
    EXPECT_EQ(host.pages.back(), "Beans\\TimerInt|MyTimer");
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    selector.Focus(Find("Davez"));
    selector.HelpOnBean();
    EXPECT_EQ(host.pages.back(), "CPUs\\Davez|");
    EXPECT_EQ(host.beeps, 0);
    selector.Focus(Find("All Chips"));
    selector.HelpOnBean();
    EXPECT_EQ(host.beeps, 1);
}

// A window seen by the desktop's placement.
class TPlacedRecord final : public IPlacedForm {
public:
    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    TWindowState State() const override { return TWindowState::Normal; }
    // Ignored, because State reports Normal whatever is set; the saved lines therefore always read
    // "WindowState=NORMAL".
    void SetState(TWindowState) override {}
    TRect Bounds() const override { return bounds; }
    void SetBounds(const TRect& b) override { bounds = b; }
    [[nodiscard]] bool Placed() const override { return true; }
    bool IsMainForm() const override { return false; }
    bool Enabled() const override { return true; }
    void Focus() override {}
    bool visible = true;
    // Left, top, right and bottom: 750 wide and 500 high.
    TRect bounds{100, 100, 850, 600};
};

TEST_F(BeanSelector, DesktopRectLeavesOutTheQuickHelpPane) {
    auto& selector = Open();
    selector.SetCpuFilter(false);
    TPlacedRecord form;
    TLines lines;
    // The rectangle is saved as left, top, width and height, with the pane's width taken off: 850
    // - 100 - 400 = 350. Without a pane the width stays 750.
    selector.SaveDesktop(lines, &form, 400, false);
    EXPECT_EQ(lines, (TLines{"Status=Visible", "WindowState=NORMAL", "Rect=[100|100|350|500]",
                             "BF_ForTgtCpuOnly=No"}));
    TLines placement;
    // With the last argument true just the placement is written: three lines, without the filter
    // setting.
    selector.SaveDesktop(placement, &form, 0, true);
    EXPECT_EQ(placement.back(), "Rect=[100|100|750|500]");
    EXPECT_EQ(placement.size(), 3U);
    // Turned on first, so that finding it off after loading proves the value came from the lines.
    // The saved width of 350 gives a right edge of 100 + 350 = 450; the pane is not added back.
    selector.SetCpuFilter(true);
    TPlacedRecord loaded;
    int cursor = 0;
    selector.LoadDesktop(lines, cursor, &loaded, {0, 0, 1280, 800}, {1280, 800});
    EXPECT_FALSE(selector.CpuFilter());
    EXPECT_EQ(loaded.bounds, (TRect{100, 100, 450, 600}));
}

// The template colour is the user's: listed in the registry with its navy default, read back
// from the settings under its key, and a change rebuilds the rows of a shown selector.
TEST_F(BeanSelector, TemplateColourIsAUserColourThatRebuildsTheRows) {
    auto& selector = Open();
    const auto& colors = UserColors().Colors();
    const auto entry = std::find_if(colors.begin(), colors.end(), [](const TRegisteredColor& c) {
        return c.name == "Bean Selector - Template (text)";
    });
    ASSERT_NE(entry, colors.end());
    EXPECT_EQ(entry->defaultValue, 0x800000);
    // The registry points at the live variable, so loading the settings changes the colour the
    // selector uses.
    EXPECT_EQ(entry->variable, &SelectorTemplateColour());
    const int trees = view.trees;
    // The key is the registered name with a prefix and each space, dash or bracket turned into an
    // underscore: " - " becomes three, " (" two and ")" one.
    const TLines settings{"UsrCol_Bean_Selector___Template__text_=255"};
    int cursor = 0;
    UserColors().LoadUserColors(settings, cursor);
    EXPECT_EQ(SelectorTemplateColour(), 255);
    EXPECT_GT(view.trees, trees);
    // Locked (hidden), the selector does not rebuild; an absent key brings the default back.
    selector.UpdateLock(false);
    const int hidden = view.trees;
    // Loading moves the cursor along the lines, so it is set back to the start before the second
    // load.
    cursor = 0;
    UserColors().LoadUserColors(TLines{}, cursor);
    EXPECT_EQ(SelectorTemplateColour(), 0x800000);
    EXPECT_EQ(view.trees, hidden);
}

TEST_F(BeanSelector, AddAllBeansAsksForTemplatesAndBeans) {
    TScriptedResponder answers;
    auto& selector = Open();
    struct Row {
        const char* name;
        std::deque<int> answers;
        std::vector<std::string> added;
    };
    // The first answer is for the templates, the second for the beans. After a No to templates no
    // second answer is needed and the beans are added. The order is that of the tree, with the
    // subfolder Basic before the beans directly under Timers.
    const Row rows[] = {
        {"templates_and_beans",
         {ModalYes, ModalYes},
         {"MyTimer||0", "ThreeCats||0", "TimerInt||0", "OneCat||0", "onecat||0"}},
        {"templates_only", {ModalYes, ModalNo}, {"MyTimer||0", "onecat||0"}},
        {"beans_only", {ModalNo}, {"ThreeCats||0", "TimerInt||0", "OneCat||0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        answers.answers = row.answers;
        host.added.clear();
        selector.Focus(Find("Timers"));
        selector.AddAllBeans();
        EXPECT_EQ(host.added, row.added);
        // Adding many beans locks the tree; the count must be back at zero after each run,
        // whichever answers were given.
        EXPECT_EQ(selector.LockCount(), 0);
    }
    EXPECT_EQ(answers.texts[0], "Add also templates?");
    EXPECT_EQ(answers.texts[1], "Add also beans?");
}

TEST_F(BeanSelector, SupportedCpusOfABean) {
    UseTargetCpu();
    auto& selector = Open();
    // With the filter on, ThreeCats would be hidden from this CPU's tree and the second half would
    // have no row to select.
    selector.ToggleCpuFilter();
    selector.SelectByPath("Timers-Basic-TimerInt");
    // The CPUs found are added as children of the focused bean, which is then expanded. The
    // allocation lists name TimerInt for Davez, hence the one child.
    selector.ShowSupportedCpus();
    const TSelectorNode* bean = Find("Timers-Basic-TimerInt");
    ASSERT_EQ(bean->children.size(), 1U);
    EXPECT_EQ(bean->children[0]->text, "Davez");
    EXPECT_TRUE(bean->expanded);
    EXPECT_EQ(host.busy, std::vector<std::string>{"?Supported CPUs"});
    EXPECT_EQ(host.busyEnds, 1);
    // A bean no allocation list names gets none.
    selector.SelectByPath("Misc-ThreeCats");
    selector.ShowSupportedCpus();
    EXPECT_TRUE(Find("Misc-ThreeCats")->children.empty());
}

TEST_F(BeanSelector, QuickHelpPagesOfFolders) {
    UseTargetCpu();
    auto& selector = Open();
    EXPECT_EQ(selector.QuickHelpPageFor(Find("Timers")), "qh.html");
    // A folder's page is composed from its title and hint. A bean, as below, is looked up as a
    // ready page with a single request.
    EXPECT_EQ(host.pages.back(), "Category Timers|Timer beans||");
    EXPECT_EQ(selector.QuickHelpPageFor(Find("Timers-Basic")), "qh.html");
    EXPECT_EQ(host.pages.back(), "Category Basic|Basic timers||");
    const auto asked = host.pages.size();
    EXPECT_EQ(selector.QuickHelpPageFor(Find("SERIAL-AsynchroSerial")), "page.html");
    EXPECT_EQ(host.pages.back(), "Beans\\AsynchroSerial|");
    EXPECT_EQ(host.pages.size(), asked + 1);
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Keywords));
    EXPECT_EQ(selector.QuickHelpPageFor(Find("uart")), "qh.html");
    EXPECT_EQ(host.pages.back(), "Keyword uart|Serial||<I>Keywords help</I>");
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    // The method becomes the anchor within the page of its peripheral, whose document folder is
    // built from the family and the device, here DVZ and UART0.
    EXPECT_EQ(selector.QuickHelpPageFor(Find("Davez-Serial channel: UART0-KSSL-SendChar")),
              "qh.html#SendChar");
    EXPECT_EQ(host.pages.back(), "KSSL - DVZ - UART0||KSSL\\DVZ\\DOCs\\UART0|");
    EXPECT_EQ(selector.QuickHelpPageFor(Find("Davez-Timer: TPM-Compare")), "qh.html");
    EXPECT_EQ(host.pages.back(), "Peripheral mode Compare|Peripheral mode: Compare||");
    // A category folder the categories list does not know has no page.
    ASSERT_TRUE(selector.SetMode(TSelectorMode::Categories));
    // Misc has a row only with the filter off, since its one bean is not allocated on the target
    // CPU.
    selector.ToggleCpuFilter();
    const auto before = host.pages.size();
    EXPECT_EQ(selector.QuickHelpPageFor(Find("Misc")), "");
    EXPECT_EQ(host.pages.size(), before);
}

TEST_F(BeanSelector, PeripheralCommandsOnlyUnderTheTargetCpu) {
    UseTargetCpu();
    auto& selector = Open();
    ASSERT_TRUE(selector.SetMode(TSelectorMode::OnChip));
    selector.RunPendingRefresh();
    // TPM0 here is a row inside a group and also a real device, so both names are filled in and
    // the device commands are enabled.
    selector.Focus(Find("Davez-Timer: TPM-TPM0"));
    TPrphMenuState state = selector.PeripheralMenu();
    EXPECT_TRUE(state.shown);
    EXPECT_EQ(state.peripheral, "TPM0");
    EXPECT_EQ(state.device, "TPM0");
    EXPECT_TRUE(state.enabled[static_cast<std::size_t>(TPrphCommand::ShowUsage)]);
    selector.RunPeripheralCommand(TPrphCommand::ShowUsage);
    EXPECT_EQ(host.commands, std::vector<std::string>{"2|TPM0|TPM0"});
    // A mode that is no device: shown, but only the PDF search is enabled.
    selector.Focus(Find("Davez-Timer: TPM-Compare"));
    state = selector.PeripheralMenu();
    EXPECT_TRUE(state.shown);
    EXPECT_EQ(state.device, "");
    EXPECT_FALSE(state.enabled[static_cast<std::size_t>(TPrphCommand::Rename)]);
    EXPECT_TRUE(state.enabled[static_cast<std::size_t>(TPrphCommand::SearchPdf)]);
    // A disabled command is dropped before it reaches the host, so the recorded count stays at
    // one.
    selector.RunPeripheralCommand(TPrphCommand::Rename);
    EXPECT_EQ(host.commands.size(), 1U);
    // Under "All Chips" the items stay hidden.
    selector.SetExpanded(*Find("All Chips-Davez-Davez"), true);
    selector.Focus(Find("All Chips-Davez-Davez-TPM0"));
    EXPECT_FALSE(selector.PeripheralMenu().shown);
}

} // namespace
} // namespace ds::test
