/*
 * Exercises the project panel form through recording doubles and compares the texts, menu items,
 * questions and file names that come back. BuildForm has to run first in a test, because it fills
 * the fixture's project and connects view, host and project to the form. A test then sets project
 * flags directly, focuses or selects a tree item, and builds a menu or runs a command, since both
 * act on the focused item rather than on an argument. Results are read from the two recorders,
 * from the fixture's responder and project, or from the form's own tree. The frozen flag lives in
 * the shared project status, so tests that set it clear it again.
 */
#include "projectui/project_form.h"

#include "codegen/generation_backup.h"
#include "projectui/i_text_clipboard.h"
#include "template/compiler_desc.h"

#include "foundation/data_files.h"
#include "foundation/file_pak.h"
#include "platform/file_system.h"

#include "projectui/project_tree_fixture.h"
#include "support/fake_cpu_model.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// Status texts and the grey flag hold just the latest call, while menu openings pile up in call
// order. A status check therefore has to follow the update it is about.
class TRecordingFormView final : public IProjectFormView {
public:
    void ShowStatus(std::string_view saved, std::string_view code,
                    std::string_view debugger) override {
        // The views are copied into strings, because a string_view does not own its characters and
        // the test compares them after the call has returned.
        status = {std::string(saved), std::string(code), std::string(debugger)};
    }
    void SetTreeGrey(bool on) override { grey = on; }
    void ShowMenuAt(TPanelMenu menu, int x, int y) override {
        // Kept as one string for easy comparison: a menu with enum value 3 opened at 10,20 is
        // stored as "3@10,20".
        shown.push_back(std::to_string(static_cast<int>(menu)) + "@" + std::to_string(x) + "," +
                        std::to_string(y));
    }
    std::vector<std::string> status;
    bool grey = false;
    std::vector<std::string> shown;
};

// Answers the form from fields the test sets and stores what it is told to open, compare or edit.
// Export is inert: the file name is empty and saved lines are dropped.
class TRecordingHost final : public IProjectPanelHost {
public:
    [[nodiscard]] std::string AskExportFile() const override { return {}; }
    void SaveLines(const TLines&, std::string_view) override {}
    void OpenProjectFile(std::string_view fileName) override { opened.emplace_back(fileName); }
    [[nodiscard]] int DebugState() const override { return debugState; }
    // The callback runs before the result is returned, so a test can change names as a user would
    // and then end the dialog with either OK or Cancel.
    [[nodiscard]] int RunPeripheralNamesDialog(TComp&) override {
        // Calling an empty std::function throws std::bad_function_call, so a test that sets no
        // callback gets a dialog that changes nothing.
        if (dialog) {
            dialog();
        }
        return result;
    }
    void ShowComparison(const TLines& previous, std::string_view currentFile) override {
        compared = previous;
        comparedFile = currentFile;
    }
    void EditBeansPalette(std::string_view file) override { palettes.emplace_back(file); }
    std::vector<std::string> opened;
    std::vector<std::string> palettes;
    int debugState = 0;
    std::function<void()> dialog;
    // Tests that leave this alone accept the dialog; the cancel path has to be asked for.
    int result = ModalOk;
    TLines compared;
    std::string comparedFile;
};

class ProjectFormTest : public ::testing::Test, public test::TTreeFixture {
protected:
    // The fixture is built before the form receives the project. Last, shownTree is pointed at the
    // tree inside the form, which is the one these tests focus and query.
    void BuildForm() {
        Build();
        form.SetView(&formView);
        form.SetHost(&host);
        form.SetProject(&project);
        shownTree = &form.Tree();
    }
    // "caption=enabled" of each visible item.
    [[nodiscard]] std::map<std::string, bool> States(TPanelMenu menu) const {
        std::map<std::string, bool> out;
        for (const TPanelMenuItem& item : form.BuildMenu(menu)) {
            if (!item.hidden) {
                // Captions keep their ampersand, so a lookup must spell it, as in "&Rename CPU".
                // If two visible items shared a caption, the later one would overwrite the
                // earlier.
                out[item.caption] = item.enabled;
            }
        }
        return out;
    }
    // Searches hidden items too, unlike States. The reference points into the passed list, so with
    // a temporary list it may be used only within the same full expression, as the callers do by
    // reading enabled at once.
    [[nodiscard]] const TPanelMenuItem& Find(const std::vector<TPanelMenuItem>& items,
                                             TPanelCommand command) const {
        for (const TPanelMenuItem& item : items) {
            if (item.command == command) {
                return item;
            }
        }
        throw std::runtime_error("No menu item");
    }
    TProjectTree& PanelTree() { return form.Tree(); }

    // The view and the host are declared before the form. Members are destroyed in reverse order,
    // so both outlive the form that was given their addresses.
    TRecordingFormView formView;
    TRecordingHost host;
    TProjectForm form;
};

// The rows fix which code text wins when several flags are set: frozen beats a needed generation,
// and that beats a failed one. In "failed_and_changed" both of the latter are set and the text is
// "Modified". Without any of these flags, a built project reads "Compiled" and an unbuilt one
// "Code generated". The first text depends on the modified flag alone, and the tree is grey only
// in the frozen row.
TEST_F(ProjectFormTest, StatusLineShowsSavedCodeAndDebuggerState) {
    BuildForm();
    struct TRow {
        std::string name;
        bool modified;
        bool frozen;
        bool outOfDate;
        bool failed;
        bool built;
        int debug;
        std::vector<std::string> expected;
        bool grey;
    };
    const std::vector<TRow> rows = {
        {"generated",
         false,
         false,
         false,
         false,
         false,
         0,
         {"Saved", "Code generated", "No init"},
         false},
        {"compiled", false, false, false, false, true, 5, {"Saved", "Compiled", "Running"}, false},
        {"modified_code",
         true,
         false,
         true,
         false,
         true,
         0,
         {"Modified", "Modified", "No init"},
         false},
        {"failed",
         false,
         false,
         false,
         true,
         false,
         0x86,
         {"Saved", "Code generated with errors", "Tracing"},
         false},
        {"failed_and_changed",
         false,
         false,
         true,
         true,
         false,
         0,
         {"Saved", "Modified", "No init"},
         false},
        {"frozen",
         false,
         true,
         true,
         true,
         true,
         0,
         {"Saved", "Generated code frozen", "No init"},
         true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets all five project flags and the debugger state, so nothing carries over
        // from the row before it.
        project.SetModifiedFlag(row.modified);
        project.Status().Frozen = row.frozen;
        project.SetNeedsGeneration(row.outOfDate);
        project.SetLastGenerationFailed(row.failed);
        project.SetBuildState(row.built);
        host.debugState = row.debug;
        form.UpdateStatusLine();
        EXPECT_EQ(formView.status, row.expected);
        EXPECT_EQ(formView.grey, row.grey);
    }
    // The last row leaves the project frozen, so the flag is cleared before teardown.
    project.Status().Frozen = false;
}

TEST_F(ProjectFormTest, ChoosesTheMenuOfEachNodeKind) {
    BuildForm();
    // The second argument decides what a missing node means: with true the project menu is chosen,
    // with false the answer is -1. The same -1 comes back for folders that have no menu, such as
    // "Operating System".
    const auto menu = [&](TPrjNode* node) { return form.PopupForNode(node, false); };
    const auto id = [](TPanelMenu value) { return static_cast<int>(value); };
    EXPECT_EQ(form.PopupForNode(nullptr, true), id(TPanelMenu::Prj));
    EXPECT_EQ(menu(nullptr), -1);
    EXPECT_EQ(menu(Item("Configurations")->node), id(TPanelMenu::CnfgFldr));
    EXPECT_EQ(menu(Item("CPUs")->node), id(TPanelMenu::BeanFldr));
    EXPECT_EQ(menu(Item("Drivers")->node), id(TPanelMenu::BeanFldr));
    EXPECT_EQ(menu(Item("User Modules")->node), id(TPanelMenu::ProgFldr));
    EXPECT_EQ(menu(Item("Documentation")->node), id(TPanelMenu::DocsFldr));
    EXPECT_EQ(menu(Item("Operating System")->node), -1);
    EXPECT_EQ(menu(Item("Generated Modules")->node), -1);
    EXPECT_EQ(menu(configuration), id(TPanelMenu::Cnfg));
    EXPECT_EQ(menu(cpu), id(TPanelMenu::Cpu));
    EXPECT_EQ(menu(lamp), id(TPanelMenu::Bean));
    EXPECT_EQ(menu(module), id(TPanelMenu::Prog));
    EXPECT_EQ(menu(Item("notes.txt")->node), id(TPanelMenu::Doc));
    // The bean's rows are told apart by kind, 6 for a method and 7 for an event. Rows of other
    // kinds are passed over.
    for (const auto& child : PanelTree().FindNodeItem(tally)->children) {
        const int kind = TreeNodeKind(*child->node);
        if (kind == 6) {
            EXPECT_EQ(menu(child->node), id(TPanelMenu::Mthd));
        } else if (kind == 7) {
            EXPECT_EQ(menu(child->node), id(TPanelMenu::Evnt));
        }
    }
}

// Two rules are combined here. Package, memory map and peripheral names work only on the target
// CPU, while selecting a target is offered only on a CPU that is not the target. Freezing then
// switches off rename and remove, and leaves the viewing items as they were.
TEST_F(ProjectFormTest, CpuMenuFollowsTargetAndFrozenState) {
    BuildForm();
    auto second = CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    // Ownership moves to the project here, so the rows refer to the second CPU by the plain
    // pointer that AddNode returns.
    TPrjNode* other = project.AddNode(std::move(second));
    struct TRow {
        std::string name;
        TPrjNode* node;
        bool frozen;
        std::map<std::string, bool> expected;
    };
    const std::vector<TRow> rows = {
        {"target",
         cpu,
         false,
         {{"S&elect CPU as Target", false},
          {"CPU &Peripherals Names", true},
          {"View Target CPU Package", true},
          {"View Memory Map", true},
          {"&Rename CPU", true},
          {"Remove CPU from Project", true},
          {"View Source", false}}},
        {"other",
         other,
         false,
         {{"S&elect CPU as Target", true},
          {"CPU &Peripherals Names", false},
          {"View Target CPU Package", false},
          {"View Memory Map", false},
          {"&Rename CPU", true},
          {"Remove CPU from Project", true},
          {"View Source", false}}},
        {"frozen_target",
         cpu,
         true,
         {{"S&elect CPU as Target", false},
          {"CPU &Peripherals Names", true},
          {"View Target CPU Package", true},
          {"View Memory Map", true},
          {"&Rename CPU", false},
          {"Remove CPU from Project", false},
          {"View Source", false}}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // BuildMenu takes no node, so the CPU has to be selected before the states are read.
        ASSERT_TRUE(PanelTree().SelectNode(*row.node));
        project.Status().Frozen = row.frozen;
        const std::map<std::string, bool> states = States(TPanelMenu::Cpu);
        for (const auto& [caption, enabled] : row.expected) {
            // at() throws when the caption is hidden or spelled differently, so this also checks
            // that the item is visible.
            EXPECT_EQ(states.at(caption), enabled) << caption;
        }
        EXPECT_TRUE(states.at("&Application Options"));
    }
    project.Status().Frozen = false;
}

TEST_F(ProjectFormTest, FrozenFolderMenuKeepsBeansFromBeingDeleted) {
    BuildForm();
    PanelTree().SetFocusedItem(PanelTree().FindFolderItem("Drivers"));
    std::map<std::string, bool> states = States(TPanelMenu::BeanFldr);
    EXPECT_TRUE(states.at("Delete Folder"));
    // This item is hidden and so absent from States; it has to be looked up by its command. Both
    // ways of deleting the folder must agree, or the shortcut would get round the frozen state.
    EXPECT_TRUE(Find(form.BuildMenu(TPanelMenu::BeanFldr), TPanelCommand::DeleteFolderNow).enabled);
    project.Status().Frozen = true;
    states = States(TPanelMenu::BeanFldr);
    EXPECT_FALSE(states.at("Delete Folder"));
    EXPECT_FALSE(
        Find(form.BuildMenu(TPanelMenu::BeanFldr), TPanelCommand::DeleteFolderNow).enabled);
    EXPECT_FALSE(states.at("&Delete All Beans"));
    // Freezing blocks deletion but not all folder work: adding a sub-folder and expanding the tree
    // stay available.
    EXPECT_TRUE(states.at("&Add Subfolder"));
    EXPECT_TRUE(states.at("Expand All"));
    // The hidden shortcut refuses as well.
    form.Run(TPanelCommand::DeleteFolderNow);
    EXPECT_NE(PanelTree().FindNodeItem(tally), nullptr);
    // Running the same command again after thawing shows that the frozen flag held it back, not a
    // wrong focus. The bean tally goes with the folder because it lies in "Drivers".
    project.Status().Frozen = false;
    form.Run(TPanelCommand::DeleteFolderNow);
    EXPECT_EQ(PanelTree().FindNodeItem(tally), nullptr);
    // On a group folder the folder commands are off.
    PanelTree().SetFocusedItem(PanelTree().FindGroupItem(4));
    states = States(TPanelMenu::BeanFldr);
    EXPECT_FALSE(states.at("Delete Folder"));
    EXPECT_FALSE(states.at("Change Folder Name"));
}

// Each row states which questions the Delete key asks and which names must be deleted. Frozen
// items, group folders and method rows must ask nothing and delete nothing.
TEST_F(ProjectFormTest, DeleteKeyRunsTheFocusedNodesDelItemOnly) {
    BuildForm();
    struct TRow {
        std::string name;
        std::function<void()> focus;
        bool frozen;
        std::vector<std::string> asked;
        std::vector<std::string> deleted;
    };
    const auto focusNode = [&](TPrjNode* node) {
        // The node is copied into the closure, because the parameter no longer exists when the row
        // runs it. A failed ASSERT_TRUE here leaves only the closure, not the test.
        return [this, node] { ASSERT_TRUE(PanelTree().SelectNode(*node)); };
    };
    // Takes a lookup function instead of an item, so the item is searched for when the row runs.
    // Earlier rows may have changed the tree by then.
    const auto focusItem = [&](std::function<TTreeItem*()> item) {
        return [this, item] { PanelTree().SetFocusedItem(item()); };
    };
    TPrjNode* method = nullptr;
    for (const auto& child : PanelTree().FindNodeItem(tally)->children) {
        if (TreeNodeKind(*child->node) == 6) {
            method = child->node;
        }
    }
    // Stops the test here, since the closure made by focusNode dereferences the pointer.
    ASSERT_NE(method, nullptr);
    // Destructive rows last: each row works on what the rows before it left.
    const std::vector<TRow> rows = {
        {"group_folder", focusItem([&] { return PanelTree().FindGroupItem(4); }), false, {}, {}},
        {"method_has_no_del_item", focusNode(method), false, {}, {}},
        {"frozen_bean", focusNode(lamp), true, {}, {}},
        {"frozen_user_folder",
         focusItem([&] { return PanelTree().FindFolderItem("Drivers"); }),
         true,
         {},
         {}},
        {"bean", focusNode(lamp), false, {"Do you really want to remove selected bean?"}, {"Lamp"}},
        {"user_folder_with_its_bean",
         focusItem([&] { return PanelTree().FindFolderItem("Drivers"); }),
         false,
         {"Do you really want to remove folder \"Drivers\" and all its content?"},
         {"Tally"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.focus();
        project.Status().Frozen = row.frozen;
        // Both records are emptied for each row, so questions and deletions of an earlier row
        // cannot satisfy or spoil this one.
        responder.texts.clear();
        project.deleted.clear();
        // A focused node without a delete item must make the key do nothing, not raise an error.
        EXPECT_NO_THROW(PanelTree().DeleteKey());
        EXPECT_EQ(responder.texts, row.asked);
        // Expected names only have to be among the deleted ones: the folder row asks for "Tally"
        // and allows further names. An empty list is strict and requires that nothing was deleted.
        for (const std::string& name : row.deleted) {
            EXPECT_NE(std::find(project.deleted.begin(), project.deleted.end(), name),
                      project.deleted.end())
                << name;
        }
        if (row.deleted.empty()) {
            EXPECT_TRUE(project.deleted.empty());
        }
    }
    project.Status().Frozen = false;
    // This bean lies beside "Drivers", not in it, so deleting the folder must leave it alone.
    EXPECT_NE(PanelTree().FindNodeItem(spare), nullptr);
}

TEST_F(ProjectFormTest, DeletesAllConfigurationsWithTheActiveOneLast) {
    BuildForm();
    // With the fixture's "Debug" this makes three configurations, and the new ones come after it.
    for (const char* name : {"Release", "Test"}) {
        auto extra = std::make_unique<TConfiguration>(&project.Status());
        extra->SetName(name);
        project.AddNode(std::move(extra));
    }
    // Making the earliest configuration active separates the two possible orders. Plain list order
    // would give Debug, Release, Test; holding back the active one gives Release, Test, Debug.
    project.SelectActiveConfiguration(configuration);
    ASSERT_EQ(project.ActiveConfiguration(), configuration);
    PanelTree().SetFocusedItem(PanelTree().FindGroupItem(0));
    EXPECT_TRUE(States(TPanelMenu::CnfgFldr).at("Delete All Configurations"));
    project.deleted.clear();
    form.Run(TPanelCommand::DeleteAllConfigurations);
    EXPECT_EQ(project.deleted, (std::vector<std::string>{"Release", "Test", "Debug"}));
    EXPECT_EQ(project.GetConfigurationCount(), 0);
    EXPECT_TRUE(PanelTree().FindGroupItem(0)->children.empty());
}

// Three endings of the names dialog are run on one model: Cancel, a saved list of the wrong
// length, and OK. The first two must bring back both names and hints, so these are saved at the
// start and compared each time.
TEST_F(ProjectFormTest, PeripheralNamesCancelOrCountMismatchRestoreNamesAndHints) {
    BuildForm();
    // The cast to a reference throws std::bad_cast if the fixture's CPU is of another type, so the
    // test cannot go on with a wrong model.
    auto& model = dynamic_cast<test::TTestCpuBean&>(*cpu).Model();
    const std::vector<std::string> names = model.FindDevices({}, {}, 0);
    const std::string hint = model.GetDeviceHint("TMR0");
    host.dialog = [&] {
        model.NameSet("TMR0", "T0");
        model.NameSet("TMR1", "T1");
        // The hint is set under "T0", because the device has just lost the name "TMR0".
        model.HintSet("T0", "changed");
    };
    ASSERT_TRUE(PanelTree().SelectNode(*cpu));
    ASSERT_TRUE(States(TPanelMenu::Cpu).at("CPU &Peripherals Names"));
    host.result = ModalCancel;
    form.Run(TPanelCommand::PeripheralNames);
    EXPECT_EQ(model.FindDevices({}, {}, 0), names);
    EXPECT_EQ(model.GetDeviceHint("TMR0"), hint);
    // Cancel restores quietly, without a message or question.
    EXPECT_TRUE(responder.texts.empty());

    // A list of another length: the dialog's renames are undone as well, then the message.
    model.NameSet("TMR0", "T0");
    std::vector<std::string> longer = names;
    longer.push_back("GONE");
    // Runs parallel to the longer name list. For "TMR0" the hint saved at the start is used, since
    // the model knows that device as "T0" at this point.
    std::vector<std::string> hints;
    for (const std::string& name : longer) {
        hints.push_back(name == "TMR0" ? hint : model.GetDeviceHint(name == "TMR0" ? "T0" : name));
    }
    // Called directly so that the saved list can be one entry longer than the model's. Even with
    // OK the rename to "T0" must be undone.
    ApplyPeripheralNames(project, *cpu, model, longer, hints, ModalOk);
    EXPECT_EQ(model.FindDevices({}, {}, 0), names);
    EXPECT_EQ(model.GetDeviceHint("TMR0"), hint);
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_NE(responder.texts[0].find("Pocet polozek nesedi"), std::string::npos);

    // OK on the target CPU asks once for each changed name, from the last.
    responder.texts.clear();
    // One answer for each of the two questions. The dialog callback from above is still set, so
    // this run makes the same two renames, and "TMR1" is asked about before "TMR0".
    responder.answers = {ModalNo, ModalNo};
    host.result = ModalOk;
    form.Run(TPanelCommand::PeripheralNames);
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{
                  "Change name \"TMR1\" into \"T1\" in all beans in your project?",
                  "Change name \"TMR0\" into \"T0\" in all beans in your project?"}));
}

TEST_F(ProjectFormTest, ComparesWithThePackageOfTheDriversFolder) {
    BuildForm();
    TCompilerDesc compiler;
    // Supplies the extension of the module looked for: the bean "Lamp" leads to "Lamp.c".
    compiler.ModuleExt[1] = "c";
    project.Status().Compiler = &compiler;
    TGenerationInfo& info = project.Status().GenerationInfo;
    // The trailing slash matters, as file names are appended directly: the compared file is this
    // text followed by "Lamp.c".
    info.LastGenDriversDir = env.folder.File("Drivers") + "/";
    info.LastGenEventsDir = env.folder.File("Events") + "/";
    MakeDirectories(env.folder.File("Drivers/~LASTGEN"));
    {
        // The inner block destroys the package object before the form opens the same file for
        // reading.
        TFilePak pak(env.folder.File("Drivers/~LASTGEN/GenBackup.pak"), false);
        pak.AddStream("Lamp.c", "int lamp;\r\nvoid Lamp_On(void);\r\n", 0);
    }
    ASSERT_TRUE(PanelTree().SelectNode(*lamp));
    form.Run(TPanelCommand::CompareModule);
    // The line breaks are stripped, and the one at the end does not add an empty third line.
    EXPECT_EQ(host.compared, (TLines{"int lamp;", "void Lamp_On(void);"}));
    EXPECT_EQ(host.comparedFile, info.LastGenDriversDir + "Lamp.c");
    EXPECT_TRUE(responder.texts.empty());
    // A bean that the package does not hold.
    ASSERT_TRUE(PanelTree().SelectNode(*kernel));
    form.Run(TPanelCommand::CompareModule);
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "Previously generated module not found: Kernel.c");
    // The status holds the address of a local object, so it is cleared before that object goes out
    // of scope.
    project.Status().Compiler = nullptr;
}

// A selection line has the form key=path, with an optional name after a comma. An empty peripheral
// takes the "_<ALL>_" line, "tmr" matches the key "TMR" regardless of case, and "ADC", which has
// no line, falls back to "Cpu". A manual that is not on disk is left out of the result.
TEST_F(ProjectFormTest, PdfManualsFollowTheSelectionFile) {
    BuildForm();
    const std::string folder = DataFiles().UserRoot() + "/CPUs/Davez/";
    // These files must exist, because the last row shows that a listed but absent manual,
    // "Gone.pdf", is not returned.
    for (const char* manual : {"All.pdf", "Timer.pdf", "Cpu.pdf"}) {
        WriteFileAtomic(folder + manual, "%PDF");
    }
    struct TRow {
        std::string name;
        std::string selection;
        std::string peripheral;
        std::vector<std::string> expected;
        std::string peripheralAfter;
    };
    const std::vector<TRow> rows = {
        {"all_first",
         "_<ALL>_=CPUs\\Davez\\All.pdf\nTMR=CPUs\\Davez\\Timer.pdf\n",
         "",
         {"CPUs\\Davez\\All.pdf"},
         ""},
        {"peripheral_hands_back_a_name",
         "TMR=CPUs\\Davez\\Timer.pdf,TIMER0\n",
         "tmr",
         {"CPUs\\Davez\\Timer.pdf"},
         "TIMER0"},
        {"falls_back_to_cpu",
         "TMR=CPUs\\Davez\\Timer.pdf\nCpu=CPUs\\Davez\\Cpu.pdf\n",
         "ADC",
         {"CPUs\\Davez\\Cpu.pdf"},
         "ADC"},
        {"missing_manual", "Cpu=CPUs\\Davez\\Gone.pdf\n", "", {}, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is rewritten for each row, so the lookup has to read it afresh. The comment and
        // the blank line under the header must be skipped.
        WriteFileAtomic(folder + "Davez_PDFsrchPrphs.cfg",
                        "[PDFsearchPeripherals]\n;comment\n\n" + row.selection);
        // The lookup may change its argument, so it works on a copy. "tmr" becomes "TIMER0"
        // through the name after the comma, while "ADC" stays as it was.
        std::string peripheral = row.peripheral;
        EXPECT_EQ(GetPdfDocumentation(cpu, peripheral), row.expected);
        EXPECT_EQ(peripheral, row.peripheralAfter);
    }
    std::string none;
    EXPECT_TRUE(GetPdfDocumentation(nullptr, none).empty());
}

TEST_F(ProjectFormTest, SavingATemplateKeepsTheBeanAsItWas) {
    BuildForm();
    // Has to exist before the command runs in order to record the dialog call, although nothing
    // passes it to the form.
    test::TRecordingBeanWindows windows;
    ASSERT_TRUE(PanelTree().SelectNode(*lamp));
    // The state text is taken before and after the command, so a change made for the template and
    // not taken back would show as a difference.
    TLines before;
    (void)lamp->WriteStateText(before);
    form.Run(TPanelCommand::SaveAsTemplate);
    // The recorded calls are matched by their beginning only, and exactly one dialog is expected.
    EXPECT_EQ(std::count_if(windows.calls.begin(), windows.calls.end(),
                            [](const std::string& call) {
                                return call.starts_with("RunBeanTemplateDialog");
                            }),
              1);
    EXPECT_TRUE(host.palettes.empty());
    TLines after;
    (void)lamp->WriteStateText(after);
    EXPECT_EQ(after, before);
}

// The edit state is a set of bits, compared step by step. Moving from a group folder to a bean
// turns 0x0C into 0xDC. A pasteable fragment on the clipboard adds 0x20 and gives 0xFC. Freezing
// then removes 0xE0 and leaves 0x1C.
TEST_F(ProjectFormTest, EditStateFileDropsAndSizeLimits) {
    BuildForm();
    PanelTree().SetFocusedItem(PanelTree().FindGroupItem(4));
    TextClipboard().SetText("nothing");
    EXPECT_EQ(form.EditCommandState(), 0x0C);
    ASSERT_TRUE(PanelTree().SelectNode(*lamp));
    EXPECT_EQ(form.EditCommandState(), 0xDC);
    TextClipboard().SetText("Dadarev Studio Version 0357\r\n[_end_]");
    EXPECT_EQ(form.EditCommandState(), 0xFC);
    project.Status().Frozen = true;
    EXPECT_EQ(form.EditCommandState(), 0x1C);
    project.Status().Frozen = false;

    env.folder.Write("Blink.KS", "x");
    env.folder.Write("notes.txt", "x");
    // The ending is matched regardless of case, so "Blink.KS" opens. "notes.txt" has the wrong
    // ending, and "Missing.ks" has the right one but does not exist.
    form.FileDropped(env.folder.File("Blink.KS"));
    form.FileDropped(env.folder.File("notes.txt"));
    form.FileDropped(env.folder.File("Missing.ks"));
    EXPECT_EQ(host.opened, (std::vector<std::string>{env.folder.File("Blink.KS")}));

    // The height passed in is used up to a cap: 4000 is cut to 3072, while 768 below passes
    // unchanged.
    const TProjectForm::TSizeLimits tall = TProjectForm::SizeLimits(4000);
    EXPECT_EQ(tall.maxHeight, 3072);
    EXPECT_EQ(tall.maxWidth, 330);
    EXPECT_EQ(tall.minWidth, 128);
    EXPECT_EQ(tall.minHeight, 200);
    EXPECT_EQ(TProjectForm::SizeLimits(768).maxHeight, 768);
}

TEST_F(ProjectFormTest, DoubleClickRunsTheDefaultItemAndTheStateIconToggles) {
    BuildForm();
    TTreeItem* lampItem = PanelTree().FindNodeItem(lamp);
    PanelTree().MouseDown(lampItem, TItemPart::Text, true, false);
    EXPECT_EQ(inspector.node, lamp);
    EXPECT_EQ(inspector.mode, TInspectMode::Bean);
    // Uses the item found before the first click, so showing the bean in the inspector must not
    // rebuild the tree.
    PanelTree().MouseDown(lampItem, TItemPart::StateIcon, true, false);
    EXPECT_FALSE(lamp->GetEnabled());
    // Outside any item the project menu is the popup.
    PanelTree().MouseDown(nullptr, TItemPart::NoItem, false, false);
    EXPECT_EQ(PanelTree().CurrentPopup(), static_cast<int>(TPanelMenu::Prj));
}

} // namespace
} // namespace ds
