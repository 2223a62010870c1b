/*
 * Tests the inspector window's presenter against a real project, a real CPU bean and a real
 * control model; the two views are doubles that store what they are told. A test usually shows a
 * bean, picks a tab by its caption, reports a change as the control would, and then reads the
 * view's fields or the caption of the latest undo step. Several services, such as the inspector
 * window, the display level, the icon dialog and the debugger descriptions, are registered
 * globally, so whoever sets one also takes it back. An undo step can be recorded only after a
 * snapshot, which is why NextStep stands between two changes. The later tests add a second
 * presenter as the template editor and a fake peripheral window for docking.
 */
#include "projectui/obj_insp_win_presenter.h"

#include "projectui/i_bean_icon_dialog.h"
#include "projectui/template_dialog_presenter.h"

#include "codegen/model_services.h"
#include "cpu/cpu_bean.h"
#include "cpu/i_debugger_descs.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/list_items.h"
#include "items/strg_items.h"
#include "project/bean.h"
#include "project/cpu_items.h"
#include "project/evnt_item.h"
#include "project/mthd_item.h"
#include "project/project_std.h"
#include "shell/bean_images.h"

#include "support/counting_project.h"
#include "support/current_project.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// Gives the control model fixed measures and drops its drawing calls. Popups return -1 and the
// date editor returns false, so no value is ever picked through them.
class TRecordingBoxView final : public IInspectorBoxView {
public:
    void RepaintAll() override {}
    void RepaintRow(int) override {}
    void ShowEditor(const TBoxRect&, const std::string&, bool, bool) override {}
    void HideEditor() override {}
    int RunValuePopup(const TPopupPlacement&, const std::vector<std::string>&,
                      const std::vector<std::string>*, const std::vector<std::uint16_t>*,
                      int) override {
        return -1;
    }
    bool RunDateEditor(double&, int, int, double, double) override { return false; }
    [[nodiscard]] std::pair<int, int> MapToScreen(int x, int y) const override { return {x, y}; }
    [[nodiscard]] bool FormHasFocus() const override { return true; }
    [[nodiscard]] int TextWidth(std::string_view text) const override {
        // Six pixels a character keep the layout independent of installed fonts: "Period" is 36
        // pixels wide.
        return 6 * static_cast<int>(text.size());
    }
    [[nodiscard]] int PopupRowHeight(bool) const override { return 16; }
    [[nodiscard]] bool PopupIconsAvailable() const override { return false; }
    [[nodiscard]] TPopupArea PopupArea() const override { return {0, 0, 400}; }
    // Without the focus no editor request is ever made.
    [[nodiscard]] bool EditorMayOpen() const override { return false; }
    // EditorMayOpen is false throughout, so a request arriving here means that the model did not
    // ask first.
    void PostEditorRequest() override { ADD_FAILURE() << "no request without the focus"; }
};

// Stores the last value of each setting rather than a log of calls. Tests also write to its fields
// to play the user, for example by typing into comment or dragging bounds.
class TRecordingInspView final : public IObjInspWinView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetTabs(const std::vector<std::string>& captions) override { tabs = captions; }
    void SetCurrentTab(int index) override { tab = index; }
    void SetTabColours(const std::vector<std::uint32_t>& colours) override { tabColours = colours; }
    void ShowHeader(const std::string& text) override { header = text; }
    void ShowComment(bool on, bool, const TLines& lines) override {
        commentShown = on;
        // Hiding the comment leaves the stored lines alone, so CommentLines still returns the
        // typed text while the presenter leaves the tab.
        if (on) {
            comment = lines;
        }
    }
    void SetControlMenu(TInspMenu menu) override { controlMenu = menu; }
    [[nodiscard]] TLines CommentLines() const override { return comment; }
    [[nodiscard]] bool CommentModified() const override { return commentModified; }
    void SetCommentModified(bool modified) override { commentModified = modified; }
    void SetCommandEnabled(TInspCommand command, bool enabled) override {
        // The command's enum value is the index, so the array's size of 7 has to grow together
        // with TInspCommand.
        enabledCommands[static_cast<std::size_t>(command)] = enabled;
    }
    void ShowStatus(const TInspStatusLine& line) override { status = line; }
    void ShowTemplateState(bool on) override { templateState = on; }
    void SetPrphButton(bool down, const std::string& text) override {
        prphDown = down;
        prphCaption = text;
    }
    [[nodiscard]] TWinRect Bounds() const override { return bounds; }
    void SetBounds(const TWinRect& rect) override {
        bounds = rect;
        ++moves;
        // The new bounds are stored before the notice goes out, because a handler that calls Moved
        // makes the presenter read them back at once. The call is nested inside SetBounds, which
        // is how a presenter reacting to its own move would show up.
        if (onMove) {
            onMove();
        }
    }
    [[nodiscard]] int ScreenWidth() const override { return 1280; }
    [[nodiscard]] TWinRect WorkArea() const override { return {0, 0, 1280, 760}; }
    [[nodiscard]] bool IsShown() const override { return shown; }
    void SetShown(bool on) override { shown = on; }
    [[nodiscard]] bool PrphInspBehind() const override { return false; }
    void BringToFront() override {}
    void Raise() override {}
    void ProcessPendingEvents() override {}

    [[nodiscard]] bool Enabled(TInspCommand command) const {
        return enabledCommands[static_cast<std::size_t>(command)];
    }

    std::string caption;
    std::vector<std::string> tabs;
    int tab = -1;
    std::vector<std::uint32_t> tabColours;
    std::string header;
    bool commentShown = false;
    TInspMenu controlMenu = TInspMenu::None;
    TLines comment;
    bool commentModified = false;
    std::array<bool, 7> enabledCommands{};
    TInspStatusLine status;
    bool templateState = false;
    bool prphDown = false;
    std::string prphCaption;
    TWinRect bounds{100, 100, 300, 500};
    int moves = 0;
    std::function<void()> onMove;
    bool shown = true;
};

using test::TCountingProject;

// The sample project on a copy of the shipped data tree, with an inspector over a real control
// model; the presenter is the registered inspector window.
class InspectorPresenter : public ::testing::Test {
protected:
    // The members exist before this body runs, so the presenter can be registered while the
    // project is still closed. The order matters from here on: the model has to run before the
    // project is opened, and the project has to be open before its CPU bean can be asked for.
    InspectorPresenter() {
        // Works on a copy, so what a test writes into the installation tree does not reach the
        // shared data.
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
        m_model =
            StartModel({{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")}});
        SetInspectorWindow(&presenter);
        EXPECT_TRUE(
            project.OpenProjectFile(m_folder.File("Install/Projects/TimerUart/TimerUart.ks"), 0));
        current = std::make_unique<test::TCurrentProject>(project);
        // Gives the queue room for 20 steps; the tests read its latest caption to see what was
        // recorded.
        project.Status().UndoQueue->SetDepth(20);
        cpu = dynamic_cast<TCpu*>(project.TargetCpuBean());
        EXPECT_NE(cpu, nullptr);
        std::string reason;
        // The check above records a failure but does not leave the constructor, so a null CPU must
        // not be used here.
        if (cpu != nullptr) {
            EXPECT_TRUE(cpu->InitModel(reason)) << reason;
        }
        // Without this first snapshot the first change of a test could not be recorded as an undo
        // step.
        project.TakeUndoSnapshot();
        // The display level is global and may still hold what an earlier test chose; 0 is the
        // basic level.
        SetInspectorDisplayLevel(0);
    }
    // The presenter is destroyed before the project, because members go in reverse order. Its
    // global registration is therefore cleared here; otherwise the project's teardown could still
    // reach a presenter that no longer exists. The inspected bean is let go first, while
    // everything is alive.
    ~InspectorPresenter() override {
        presenter.SetInspectMode(TInspectMode::Nothing);
        SetInspectorWindow(nullptr);
        SetInspectorDisplayLevel(0);
        current.reset();
    }

    // Finds a bean by its exact device name. A name that is not found records a failure and
    // returns null, and so does an item that is no TBean, though without a failure; callers that
    // use the result directly rely on the sample project holding the name.
    [[nodiscard]] TBean* Bean(std::string_view name) const {
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            if (project.GetBean(i)->GetDeviceName() == name) {
                return dynamic_cast<TBean*>(project.GetBean(i));
            }
        }
        ADD_FAILURE() << "No bean " << name;
        return nullptr;
    }
    // The mode is set before the bean is handed over, so that Inspect already works in bean mode.
    void Show(TComp* bean) {
        presenter.SetInspectMode(TInspectMode::Bean);
        presenter.Inspect(bean);
    }
    // Names the latest recorded step; an empty string means that nothing has been recorded.
    [[nodiscard]] std::string UndoCaption() const {
        return project.Status().UndoQueue->UndoCaption();
    }
    // A fresh undo step can be recorded (the idle step takes the snapshot).
    void NextStep() { project.TakeUndoSnapshot(); }
    // The position in the result equals the row number in the control, so a found name can be
    // turned back into its item.
    [[nodiscard]] std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (int row = 0; row < box.RowCount(); ++row) {
            names.push_back(box.ItemAtRow(row)->itemName());
        }
        return names;
    }

    // Declared first and so destroyed last: the model and the project below still use files in
    // this folder while they shut down.
    test::TTestFolder m_folder;
    std::unique_ptr<TModelServices> m_model;
    TCountingProject project;
    std::unique_ptr<test::TCurrentProject> current;
    TCpu* cpu = nullptr;
    TRecordingBoxView boxView;
    TInspectorBoxModel box{boxView, 300, 400};
    TRecordingInspView view;
    // Refers to the view and the control model, so both are declared above it and outlive it.
    TObjInspWinPresenter presenter{view, box};
};

TEST_F(InspectorPresenter, BeanTabsHintsAndCaption) {
    Show(Bean("PTmr1"));
    EXPECT_EQ(view.tabs,
              (std::vector<std::string>{"&Properties", "&Methods", "&Events", "&Comment"}));
    EXPECT_EQ(presenter.TabHint(0), "Bean parameters");
    EXPECT_EQ(presenter.TabHint(1),
              "Bean methods - user callable functions or sub-routines.\r\nThe source code "
              "resides in \"bean_name\" module.");
    // rfind with start position 0 matches at the beginning alone, which makes it a test for a
    // prefix; the rest of the caption is left open.
    EXPECT_EQ(view.caption.rfind("Bean Inspector ", 0), 0U) << view.caption;
    // The control shows the bean's own list and not a copy, so items found through the bean are
    // the ones in the rows.
    EXPECT_EQ(box.ShownList(), Bean("PTmr1")->PropertyList());
    EXPECT_EQ(presenter.WindowName(), "Inspector");
    EXPECT_EQ(view.status.hint.rfind("Items Visibility: BASIC\rSet ADVANCED or EXPERT mode", 0),
              0U);
}

TEST_F(InspectorPresenter, CpuTabsFollowTheCpuBeansLists) {
    Show(cpu);
    ASSERT_NE(cpu->CompilerProperties(), nullptr);
    // The sample chooses a debugger, so its settings have a tab of their own.
    EXPECT_EQ(view.tabs,
              (std::vector<std::string>{"&Properties", "&Methods", "&Events", "&Build options",
                                        "&Debugger", "&Used", "&Comment"}));
    EXPECT_EQ(presenter.TabHint(3).rfind("Settings of the target compiler", 0), 0U);
    // A CPU bean without compiler, debugger and register editing has five tabs.
    auto* bare = dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
    ASSERT_NE(bare, nullptr);
    std::string reason;
    ASSERT_TRUE(bare->InitModel(reason)) << reason;
    // A missing list and an empty one both mean that there are no build options. Checking it here
    // separates a changed CPU description from a fault in the tabs.
    ASSERT_TRUE(bare->CompilerProperties() == nullptr ||
                bare->CompilerProperties()->GetCount() == 0);
    Show(bare);
    // The two optional tabs drop out and the others keep their order, so the index of "&Used"
    // differs between CPUs: 5 for the sample and 3 here. Tests therefore choose tabs by caption.
    EXPECT_EQ(view.tabs, (std::vector<std::string>{"&Properties", "&Methods", "&Events", "&Used",
                                                   "&Comment"}));
}

TEST_F(InspectorPresenter, EmptyMethodListShowsTheHeaderText) {
    Show(cpu);
    // The header text belongs to both cases, a bean without a method list and one whose list is
    // empty.
    ASSERT_EQ(cpu->MethodList() == nullptr || cpu->MethodList()->GetCount() == 0, true);
    presenter.SelectTab("&Methods");
    EXPECT_EQ(view.header, "\r\nThis bean does not contain any method.");
    presenter.SelectTab("&Properties");
    // The text has to go when the tab is left, or it would stay above the rows of the next page.
    EXPECT_EQ(view.header, "");
}

TEST_F(InspectorPresenter, UndoTextsNameTheChangedItem) {
    TBean* timer = Bean("PTmr1");
    Show(timer);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    // The item's value is not altered; the presenter is merely told of a change, as the control
    // would do it. The undo text is built from the open page, the item and the bean.
    presenter.BoxValueChanged(*period);
    EXPECT_EQ(UndoCaption(), "Change property \"" + period->itemName() + "\" from bean PTmr1");

    NextStep();
    presenter.SelectTab("&Events");
    TInspItem* event = nullptr;
    // Events may stand beside items of other types in this list, so the loop runs on to the first
    // real event item.
    for (int i = 0; i < timer->EventList()->GetCount() && event == nullptr; ++i) {
        event = dynamic_cast<TEvntItem*>(timer->EventList()->GetItem(i));
    }
    ASSERT_NE(event, nullptr);
    presenter.BoxValueChanged(*event);
    // Events and methods are named without quotation marks, unlike properties and build options.
    EXPECT_EQ(UndoCaption(), "Change event " + event->itemName() + " from bean PTmr1");

    NextStep();
    presenter.SelectTab("&Methods");
    auto* method = dynamic_cast<TMthdItem*>(timer->MethodList()->GetItem(0));
    ASSERT_NE(method, nullptr);
    presenter.BoxValueChanged(*method);
    // A method is named by its userMethodName, not by the item name used for the other kinds.
    EXPECT_EQ(UndoCaption(), "Change method " + method->userMethodName() + " from bean PTmr1");

    NextStep();
    Show(cpu);
    presenter.SelectTab("&Build options");
    TInspItem* option = cpu->CompilerProperties()->GetItem(0);
    presenter.BoxValueChanged(*option);
    EXPECT_EQ(UndoCaption(), "Change build-option \"" + option->itemName() + "\" from bean Cpu");
}

TEST_F(InspectorPresenter, GroupExpansionIsRecordedButNotAGroupsValueChange) {
    TBean* serial = Bean("Ser1");
    Show(serial);
    presenter.SelectTab("&Events");
    std::vector<TInspItem*> items;
    serial->EventList()->CollectItems(items, true);
    // Looks for a group of the TGrupPrev type anywhere in the collected items, as its position in
    // the list is not fixed here.
    const auto it = std::find_if(items.begin(), items.end(),
                                 [](TInspItem* item) { return dynamic_cast<TGrupPrev*>(item); });
    ASSERT_NE(it, items.end());
    auto* group = dynamic_cast<TGrupPrev*>(*it);
    presenter.BoxChanged(*group); // nothing moved: not an expansion
    EXPECT_EQ(UndoCaption(), "");
    // Turns the state round, whichever it was, so the test does not depend on how the group
    // starts. The presenter has to compare with the state it saw earlier: the same BoxChanged call
    // recorded nothing before the flip.
    group->setExpanded(group->expanded() == TExpanded::expNO ? TExpanded::expYES
                                                             : TExpanded::expNO);
    presenter.BoxChanged(*group);
    EXPECT_EQ(UndoCaption(), "Change item (group expanded/collapsed) \"" + group->itemName() +
                                 "\" from bean Ser1");
}

TEST_F(InspectorPresenter, BackAndForwardBrowseTheInspectedBeans) {
    TComp* a = Bean("PTmr1");
    TComp* b = Bean("Ser1");
    TComp* c = cpu;
    Show(a);
    Show(b);
    Show(c);
    presenter.BrowseBack();
    presenter.BrowseBack();
    // Showing a, b and c leaves a and b behind c. The first step back shows b and the second a.
    EXPECT_EQ(presenter.InspectedBean(), a);
    presenter.BrowseForward();
    EXPECT_EQ(presenter.InspectedBean(), b);
    // With b shown, a lies behind it and c ahead of it, so both commands are enabled.
    EXPECT_TRUE(view.Enabled(TInspCommand::Back));
    EXPECT_TRUE(view.Enabled(TInspCommand::Forward));
    // A new bean clears what Forward would show.
    TComp* d = project.AddBean("PeriodicTimer", "", true, false, false);
    ASSERT_NE(d, nullptr);
    Show(d);
    EXPECT_FALSE(presenter.CanBrowseForward());
    EXPECT_FALSE(view.Enabled(TInspCommand::Forward));
    // Back skips a bean deleted meanwhile.
    Show(a);
    // The back history is a, b, d at this point. The returned pointer keeps d alive to the end of
    // the test, so d is out of the project but not destroyed, and the step back has to pass over
    // it to b.
    std::unique_ptr<TPrjNode> gone = project.DeleteItem(d);
    presenter.BrowseBack();
    EXPECT_EQ(presenter.InspectedBean(), b);
}

TEST_F(InspectorPresenter, ADestroyedBeanLeavesTheInspectorAndItsHistoryInEveryMode) {
    for (const TInspectMode mode : {TInspectMode::Nothing, TInspectMode::Bean}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TComp* a = Bean("PTmr1");
        TComp* b = Bean("Ser1");
        TComp* doomed = project.AddBean("PeriodicTimer", "", true, false, false);
        ASSERT_NE(doomed, nullptr);
        // The history lists hold ids as text. The id is read now because the bean cannot be asked
        // after its destruction.
        const std::string id = std::to_string(doomed->GetId());
        // The beans table shows beans without changing the mode.
        presenter.SetInspectMode(mode);
        // Shown twice with b in between, the bean is both the inspected one and an entry in the
        // history when it is destroyed.
        presenter.Inspect(doomed);
        presenter.Inspect(b);
        presenter.Inspect(doomed);
        ASSERT_EQ(presenter.InspectedBean(), doomed);
        // Resetting the returned pointer destroys the bean at once, so the inspector must drop its
        // pointer during this statement.
        project.DeleteItem(doomed).reset();
        EXPECT_EQ(presenter.InspectedBean(), nullptr);
        EXPECT_EQ(project.Status().BrowseBack.IndexOf(id), -1);
        EXPECT_EQ(project.Status().BrowseForward.IndexOf(id), -1);
        Show(a);
        presenter.BrowseBack();
        // Both visits to the destroyed bean are gone from the history, so b is the nearest one
        // left behind a.
        EXPECT_EQ(presenter.InspectedBean(), b);
    }
}

TEST_F(InspectorPresenter, DesktopKeysRoundTripAndFullLevelsReadAsBasic) {
    Show(Bean("PTmr1"));
    presenter.ChooseLevel(2);
    TLines saved;
    presenter.SaveDesktopKeys(saved);
    // Five tabs with two columns each give ten widths, and the level makes eleven. The first digit
    // of a key is the tab, 0 to 4, and the second the column, 1 or 2, so ColWidth42 is the last
    // width at index 9.
    ASSERT_EQ(saved.size(), 11U);
    EXPECT_EQ(saved[0], "ColWidth01=" + std::to_string(presenter.TabColumns(0)[0]));
    EXPECT_EQ(saved[9].rfind("ColWidth42=", 0), 0U);
    EXPECT_EQ(saved[10], "ViewItemLevel=2");
    TLines edited = saved;
    edited[0] = "ColWidth01=70";
    edited[1] = "ColWidth02=200";
    // Moves the level away from the saved 2, so the 2 found after loading can only come from the
    // keys.
    presenter.ChooseLevel(0);
    // The reader moves this position along the lines; it has to be set back to 0 before the same
    // lines are loaded again.
    int cursor = 0;
    presenter.LoadDesktopKeys(edited, cursor);
    EXPECT_EQ(InspectorDisplayLevel(), 2);
    EXPECT_EQ(presenter.TabColumns(0), (std::array<int, 2>{70, 200}));
    // The values 3, 4 and 9 all fall back to 0, whether or not they name a level.
    for (const char* level : {"ViewItemLevel=4", "ViewItemLevel=3", "ViewItemLevel=9"}) {
        SCOPED_TRACE(level);
        edited[10] = level;
        // Starts from 2, so that the 0 below is a result of loading and not a value left from the
        // previous turn.
        presenter.ChooseLevel(2);
        cursor = 0;
        presenter.LoadDesktopKeys(edited, cursor);
        EXPECT_EQ(InspectorDisplayLevel(), 0);
        EXPECT_EQ(view.status.level, 0);
    }
}

TEST_F(InspectorPresenter, ALevelChangeKeepsTheValueTypedIntoARowItHides) {
    TBean* timer = Bean("PTmr1");
    Show(timer);
    TInspItem* name = timer->PropertyList()->FindBySymbol("DeviceName");
    ASSERT_NE(name, nullptr);
    // Makes the name visible at level 2 alone, so that the later change to level 0 removes the
    // very row that is being edited.
    name->setItemLevel(TItemLevel::itlEXPERT);
    presenter.ChooseLevel(2);
    box.SelectItem(name);
    ASSERT_TRUE(box.OpenEditor(true));
    box.EditorTextEdited("PTmrX");
    // The typed text has to be stored before the rows are rebuilt; afterwards the item has no row,
    // and its editor would be gone together with the text.
    presenter.ChooseLevel(0);
    EXPECT_EQ(timer->GetDeviceName(), "PTmrX");
    // -1 tells that the item has no row, which proves that the value was kept although the row was
    // hidden.
    EXPECT_EQ(box.RowIndexOf(*name), -1);
}

TEST_F(InspectorPresenter, CommentIsStoredWhenTheTabIsLeft) {
    TBean* timer = Bean("PTmr1");
    Show(timer);
    presenter.SelectTab("&Comment");
    EXPECT_TRUE(view.commentShown);
    // Plays the typing: the presenter reads the text and the modified flag back through the view
    // when the tab is left.
    view.comment = {"first line"};
    view.commentModified = true;
    presenter.SelectTab("&Properties");
    EXPECT_EQ(timer->Comment(), TLines{"first line"});
    EXPECT_EQ(UndoCaption(), "Change bean comment");
}

TEST_F(InspectorPresenter, CommentKeystrokesOnlyMarkTheProjectAndLeavingRecordsOneStep) {
    TBean* timer = Bean("PTmr1");
    Show(timer);
    // Gives the queue a step with a known caption, against which the following keystrokes are
    // measured.
    project.Changed("Earlier step");
    NextStep();
    presenter.SelectTab("&Comment");
    view.comment = {"first line"};
    view.commentModified = true;
    // A snapshot after each keystroke would allow a new step every time, so an unchanged caption
    // shows that the keystrokes recorded nothing.
    for (int keystroke = 0; keystroke < 3; ++keystroke) {
        presenter.CommentEdited();
        NextStep();
    }
    EXPECT_TRUE(project.Modified());
    EXPECT_EQ(UndoCaption(), "Earlier step");
    presenter.SelectTab("&Properties");
    EXPECT_EQ(UndoCaption(), "Change bean comment");
    // A single undo goes back past the whole comment to the earlier step, so three keystrokes cost
    // one step.
    project.UndoRedo(false);
    EXPECT_EQ(UndoCaption(), "Earlier step");
}

TEST_F(InspectorPresenter, ConfigurationAndUnsupportedItemListModes) {
    EXPECT_THROW(presenter.ShowItemList(4, nullptr, nullptr), std::runtime_error);
    try {
        presenter.ShowItemList(2, nullptr, nullptr);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Internal error: unsupported OIT");
    }
    TInspList list(&project.Status());
    // Kind 1 shows a list that belongs to no bean: the mode and the caption change and the tabs
    // disappear.
    presenter.ShowItemList(1, nullptr, &list);
    EXPECT_EQ(presenter.InspectMode(), TInspectMode::ConfigurationProperties);
    EXPECT_EQ(box.ShownList(), &list);
    EXPECT_EQ(view.caption, "Configuration Inspector");
    EXPECT_TRUE(view.tabs.empty());
    // The list is a local of this test. The control has to let go of it before it is destroyed,
    // which happens earlier than the fixture's own cleanup.
    presenter.SetInspectMode(TInspectMode::Nothing);
    EXPECT_EQ(box.ShownList(), nullptr);
}

// A debugger description of the test's choice with a one-item property list.
class TFakeDebuggers final : public IDebuggerDescs {
public:
    // Registers itself for its lifetime and takes the registration back at the end. A copy would
    // clear the registration of the original, so copying is disabled.
    TFakeDebuggers() { SetDebuggerDescs(this); }
    ~TFakeDebuggers() override { SetDebuggerDescs(nullptr); }
    TFakeDebuggers(const TFakeDebuggers&) = delete;
    TFakeDebuggers& operator=(const TFakeDebuggers&) = delete;

    // Returns the address of the member and not a copy, so a test can change a field of desc and
    // the next lookup sees it.
    [[nodiscard]] const TDebuggerDesc* FindDebuggerDesc(std::string_view name) const override {
        return name == desc.Name ? &desc : nullptr;
    }
    [[nodiscard]] std::vector<std::string> GetDebuggersForTarget(std::string_view,
                                                                 std::string_view) const override {
        return {"none", desc.Name};
    }
    // Builds a new list for each call and hands it to the caller. Its single item, "Port", is what
    // the test changes.
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadDebuggerProperties(TCpu& target, std::string_view) const override {
        auto list = std::make_unique<TInspList>(target.Owner());
        auto item = std::make_unique<TGrupItem>(list.get());
        item->setItemName("Port");
        list->Add(std::move(item));
        return list;
    }

    TDebuggerDesc desc{"Probe", "Probe.dbg", std::nullopt, std::nullopt, false};
};

TEST_F(InspectorPresenter, DebuggerSettingsWithoutGenerationOnlyMarkTheProjectModified) {
    TFakeDebuggers debuggers;
    // The fake has to be registered before this line, because the property list checked next comes
    // from it.
    cpu->SetDestDebugger("Probe");
    ASSERT_NE(cpu->DebuggerProperties(), nullptr);
    Show(cpu);
    presenter.SelectTab("&Debugger");
    EXPECT_EQ(presenter.PageKind(), 4);
    TInspItem& port = *cpu->DebuggerProperties()->GetItem(0);
    // The flag is cleared first, so a later true can only come from the reported change.
    project.SetNeedsGeneration(false);
    presenter.BoxValueChanged(port);
    // With PropertyChangeNeedGeneration false the step gets a general text, and the cleared
    // generation flag stays as it is.
    EXPECT_EQ(UndoCaption(), "Change debugger settings");
    EXPECT_FALSE(project.GetNeedsGeneration());
    NextStep();
    // The same item and the same call now take the ordinary path: the text names the item and the
    // bean, and the project needs generation.
    debuggers.desc.PropertyChangeNeedGeneration = true;
    presenter.BoxValueChanged(port);
    EXPECT_EQ(UndoCaption(), "Change item \"Port\" from bean Cpu");
    EXPECT_TRUE(project.GetNeedsGeneration());
}

// A dialog that answers with a name set beforehand. It is registered while it exists, and it
// remembers which device it was asked about.
class TChosenIcon final : public IBeanIconDialog {
public:
    TChosenIcon() { SetBeanIconDialog(this); }
    ~TChosenIcon() override { SetBeanIconDialog(nullptr); }
    TChosenIcon(const TChosenIcon&) = delete;
    TChosenIcon& operator=(const TChosenIcon&) = delete;
    std::string ChooseIcon(std::string_view deviceName, std::string_view) override {
        asked = deviceName;
        return chosen;
    }
    std::string chosen;
    std::string asked;
};

TEST_F(InspectorPresenter, ChangedBeanIconIsRecordedAndAKeptOneIsNot) {
    TBean* timer = Bean("PTmr1");
    Show(timer);
    const std::string icon = timer->IconName();
    presenter.ChangeBeanIcon(); // the stand-in keeps it
    EXPECT_EQ(UndoCaption(), "");
    // Construction registers the dialog, so the second call below gets its answer from here, while
    // the first one ran without it.
    TChosenIcon dialog;
    // An appended letter is enough to differ from the current icon, which is what makes the change
    // worth recording.
    dialog.chosen = icon + "X";
    presenter.ChangeBeanIcon();
    EXPECT_EQ(dialog.asked, "PTmr1");
    EXPECT_EQ(timer->IconName(), icon + "X");
    EXPECT_EQ(UndoCaption(), "Change bean icon");
}

TEST_F(InspectorPresenter, HelpForTheSelectedTab) {
    test::TRecordingShell shell;
    TInspList configuration(&project.Status());
    using TCalls = std::vector<std::string>;
    // show brings the inspector into the state to be tested, and expected lists the shell calls
    // that one help request may make.
    struct TRow {
        const char* name;
        std::function<void()> show;
        TCalls expected;
    };
    const auto showTab = [this](std::string_view bean, std::string_view tab) {
        Show(Bean(bean));
        presenter.SelectTab(tab);
    };
    const std::vector<TRow> rows = {
        {"no_bean", [this] { presenter.Inspect(nullptr); }, {"ShowHelpTopic GeneralBeanInspector"}},
        {"comment", [&] { showTab("PTmr1", "&Comment"); }, {"ShowHelpTopic GeneralBeanInspector"}},
        {"configuration",
         [&] { presenter.ShowItemList(1, nullptr, &configuration); },
         {"ShowHelpTopic ConfigurationProperties"}},
        // The bean's section page opens at the selected item.
        {"property_at_item",
         [&] {
             // The selected item's symbol becomes the place on the page: Period is appended after
             // the name of the properties page.
             showTab("PTmr1", "&Properties");
             box.SelectItem(Bean("PTmr1")->PropertyList()->FindBySymbol("Period"));
         },
         {"ShowHelpPageAt Beans\\PeriodicTimer\\PeriodicTimerProperties Period"}},
        {"method_at_first_row",
         [&] { showTab("PTmr1", "&Methods"); },
         {"ShowHelpPageAt Beans\\PeriodicTimer\\PeriodicTimerMethods Enable"}},
        {"event_without_selection",
         [&] {
             // Choosing a tab selects a row by itself, as the method case above shows, so the
             // selection has to be removed explicitly. Without an item, the bean's general page is
             // opened instead of the events section.
             showTab("PTmr1", "&Events");
             box.SelectItem(nullptr);
         },
         {"BuildHelpPage Beans\\PeriodicTimer\\PeriodicTimer"}},
        // The sample CPU has no help pages: nothing opens.
        {"missing_page",
         [&] {
             Show(cpu);
             presenter.SelectTab("&Used");
         },
         {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.show();
        // Cleared after show has run, so calls made while the state was being set up are not
        // counted as help.
        shell.calls.clear();
        presenter.HelpOnSelectedTab();
        EXPECT_EQ(shell.calls, row.expected);
    }
    Show(Bean("PTmr1"));
    shell.calls.clear();
    presenter.HelpOnBean();
    // Help on the bean ignores the open tab: with the properties shown it still asks for the
    // bean's general page.
    EXPECT_EQ(shell.calls, TCalls{"BuildHelpPage Beans\\PeriodicTimer\\PeriodicTimer"});
    presenter.SetInspectMode(TInspectMode::Nothing);
}

TEST_F(InspectorPresenter, DeleteItemFromListOnlyForADeletableElementOfAPropertyPage) {
    std::unique_ptr<TBean> made = TBean::Create("PulseTally", &project.Status());
    ASSERT_NE(made, nullptr);
    made->SetName("Tally");
    // The project takes ownership; the returned pointer is the one to go on with, since made is
    // empty now.
    auto* tally = dynamic_cast<TBean*>(project.AddNode(std::move(made)));
    ASSERT_NE(tally, nullptr);
    Show(tally);
    EXPECT_EQ(view.controlMenu, TInspMenu::Property);
    auto* steps = dynamic_cast<TListItem*>(tally->PropertyList()->FindBySymbol("Steps"));
    ASSERT_NE(steps, nullptr);
    // The text of a list item is its number of elements, so "3" creates three.
    steps->setText("3");
    // Opened as the control opens it, which tells the window.
    steps->setExpanded(TExpanded::expYES);
    box.RebuildRows();
    // The presenter has to hear of the expansion as well; flipping the state and rebuilding the
    // rows alone would not tell it.
    presenter.BoxChanged(*steps);
    box.SelectItem(steps->children().GetItem(1));
    ASSERT_TRUE(presenter.CanDeleteListItem());
    project.Status().Frozen = true;
    EXPECT_FALSE(presenter.CanDeleteListItem()) << "not while the code is frozen";
    // The command checks the frozen state itself and does not rely on the caller asking
    // CanDeleteListItem first: the count stays at 3.
    presenter.DeleteListItem();
    EXPECT_EQ(steps->count(), 3);
    project.Status().Frozen = false;
    // The next deletion has to record a step of its own, so the snapshot is taken before it.
    NextStep();
    presenter.DeleteListItem();
    EXPECT_EQ(steps->count(), 2);
    // Deleting an element is recorded as a change of the list property, not of the deleted
    // element.
    EXPECT_EQ(UndoCaption(),
              "Change property \"" + steps->itemName() + "\" from bean " + tally->GetDeviceName());
    // Down to MinItems (1) the last element stays.
    box.SelectItem(steps->children().GetItem(0));
    presenter.DeleteListItem();
    // From 3 elements two deletions lead to 1, the minimum, where the command is no longer
    // offered.
    EXPECT_EQ(steps->count(), 1);
    box.SelectItem(steps->children().GetItem(0));
    EXPECT_FALSE(presenter.CanDeleteListItem());
    // A row that is no list element, and the other pages, have no such command.
    box.SelectItem(steps);
    EXPECT_FALSE(presenter.CanDeleteListItem());
    presenter.SelectTab("&Methods");
    EXPECT_EQ(view.controlMenu, TInspMenu::Method);
    EXPECT_FALSE(presenter.CanDeleteListItem());
    presenter.SelectTab("&Comment");
    EXPECT_FALSE(presenter.CanDeleteListItem());
}

TEST_F(InspectorPresenter, AFrozenProjectKeepsTheValueThatHadTheEditor) {
    Show(Bean("PTmr1"));
    const std::vector<std::string> names = RowNames();
    const auto at = std::find(names.begin(), names.end(), "High speed mode");
    ASSERT_NE(at, names.end());
    // The offset in the names is the row number, since RowNames lists the rows in order.
    TInspItem* const item = box.ItemAtRow(static_cast<int>(at - names.begin()));
    box.SelectItem(item);
    (void)box.OpenEditor(true);
    // The case is about an item that had the editor before the freeze, so this has to hold before
    // the test goes on.
    ASSERT_EQ(box.EditedItem(), item);
    const std::string before = item->getText();
    project.Status().Frozen = true;
    // The project is frozen while the editor is still open; the refresh has to bring the control
    // in line with that before the click arrives.
    presenter.Refresh();
    box.DoAction(3, -1, -1); // a double click on the value
    EXPECT_EQ(item->getText(), before);
}

TEST_F(InspectorPresenter, MinimumWidthKeepsTheWiderColumnEndInside) {
    struct TRow {
        const char* name;
        int column1;
        int column2;
        int expected;
    };
    // The window is 40 pixels wider than its control.
    const std::vector<TRow> rows = {
        {"narrow_columns", 100, 200, InspMinimumWidth},
        {"wide_message_column", 100, 250, 250 + 40 + 50},
        {"no_message_column", 240, -1, 240 + 40 + 50},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each case starts without a message column, so the end left by the case before plays no
        // part when the first column is set.
        box.SetColumn2End(-1);
        box.SetColumn1End(row.column1);
        box.SetColumn2End(row.column2);
        // The frame is 420 - 380 = 40 pixels, and 50 more are kept beyond the wider column end.
        // With ends at 100 and 250 this gives 250 + 40 + 50 = 340. With 100 and 200 it gives 290,
        // and InspMinimumWidth applies as the lower bound.
        EXPECT_EQ(presenter.MinimumTrackingWidth(420, 380), row.expected);
    }
}

TEST_F(InspectorPresenter, TabOfAListWithAnErrorIsPurple) {
    TBean* timer = Bean("PTmr1");
    Show(timer);
    // Index 2 is the events tab, which starts without an error in the sample.
    EXPECT_EQ(presenter.TabColour(2), TabColourNormal);
    TInspItem* event = timer->EventList()->GetItem(0);
    ASSERT_NE(event, nullptr);
    event->setError("Broken on purpose");
    // Setting the error on the item does not recolour the tab; the colours are worked out again
    // here.
    presenter.UpdateTabs();
    EXPECT_EQ(presenter.TabColour(0), TabColourNormal);
    EXPECT_EQ(presenter.TabColour(2), TabColourError);
    // Guards the index access below, since a failed size check ends the test at this point.
    ASSERT_GE(view.tabColours.size(), 3U);
    // Red and blue are equal and green is zero, so the value is the same purple in either byte
    // order.
    EXPECT_EQ(view.tabColours[2], 0x800080U);
}

TEST_F(InspectorPresenter, BeanCommandsRecordTheirUndoTexts) {
    Show(Bean("PTmr1"));
    presenter.Disconnect();
    EXPECT_EQ(UndoCaption(), "Disconnect bean \"PTmr1\" from the Target CPU");
    // Each command records a step of its own, so a snapshot has to lie between them.
    NextStep();
    presenter.Autoconnect();
    EXPECT_EQ(UndoCaption(), "Autoconnect bean \"PTmr1\" to the Target CPU");
    // While the generated code is frozen they do nothing.
    NextStep();
    // The snapshot was taken just before, so a step could be recorded; the unchanged caption
    // therefore shows that the frozen state stopped the command.
    project.Status().Frozen = true;
    presenter.Disconnect();
    EXPECT_EQ(UndoCaption(), "Autoconnect bean \"PTmr1\" to the Target CPU");
    project.Status().Frozen = false;
}

// An item in error until it has been asked a number of times, which records how each automatic
// assignment asked it (the extended option, keep the user's value, all lists).
class TStubbornItem final : public TStrgItem {
public:
    using TStrgItem::TStrgItem;
    // Sets the error anew after the inherited check as long as the item has been asked fewer than
    // fixedAfter times. With fixedAfter 2, one call leaves it in error (1 < 2) and the second
    // cures it at the next check.
    void check() override {
        TStrgItem::check();
        if (asked.size() < fixedAfter) {
            setError("Not connected");
        }
    }
    int autoconnect(int, int automatic, int third, int allLists) override {
        // The three flags become three digits: "011" means automatic 0, third 1 and allLists 1.
        // The first argument is not recorded.
        asked.push_back(std::to_string(automatic) + std::to_string(third) +
                        std::to_string(allLists));
        return 3; // one pass a call
    }
    // With 0 the item is never in error, so each case sets its own number before the first check.
    std::size_t fixedAfter = 0;
    std::vector<std::string> asked;
};

// "&Autoconnect" asks the lists with errors first; while the bean still has an item error, all
// lists keeping the user's values, then all lists once more with the extended option.
TEST_F(InspectorPresenter, AutoconnectWidensItsPassesWhileTheBeanStaysInError) {
    struct TRow {
        const char* name;
        std::size_t fixedAfter;
        std::vector<std::string> asked;
    };
    // Each further pass runs only if the error outlived the one before. The limit 9 is never
    // reached: after three passes the presenter gives up, although the item is still in error.
    const TRow rows[] = {
        {"fixed_by_the_first_pass", 1, {"000"}},
        {"fixed_by_all_lists", 2, {"000", "011"}},
        {"never_fixed", 9, {"000", "011", "111"}},
    };
    TBean* timer = Bean("PTmr1");
    ASSERT_NE(timer, nullptr);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto owned = std::make_unique<TStubbornItem>(timer->PropertyList());
        // The list takes ownership of the item below, so a plain pointer is kept for reading the
        // record and for finding the item again.
        TStubbornItem* const item = owned.get();
        item->fixedAfter = row.fixedAfter;
        timer->PropertyList()->Add(std::move(owned));
        // Puts the item into error before the command starts; without an error there would be
        // nothing to widen the passes for.
        timer->Check();
        ASSERT_TRUE(item->hasError());
        Show(timer);
        presenter.Autoconnect();
        EXPECT_EQ(item->asked, row.asked);
        EXPECT_EQ(UndoCaption(), "Autoconnect bean \"PTmr1\" to the Target CPU");
        // Takes the list off the control before one of its items is deleted, so that no row or
        // selection is left pointing to it.
        Show(nullptr);
        (void)timer->PropertyList()->Delete(timer->PropertyList()->IndexOf(item));
        // Checks the bean again without the item, so the next case does not start with the error
        // of this one.
        timer->Check();
        NextStep();
    }
}

// --- the "Used" page
// ------------------------------------------------------------------------------

TEST_F(InspectorPresenter, UsedPageGroupsTheCpusDevices) {
    Show(cpu);
    presenter.SelectTab("&Used");
    EXPECT_EQ(presenter.PageKind(), 0);
    // The page is taken from the control, because the presenter puts this list together; the tests
    // do not reach it through the CPU bean.
    TInspList* page = box.ShownList();
    ASSERT_NE(page, nullptr);
    std::vector<std::string> groups;
    for (int i = 0; i < page->GetCount(); ++i) {
        groups.push_back(page->GetItem(i)->itemName());
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"I/O Pins", "I/O Ports", "Timers and watchdogs",
                                                "A/D and communication channels"}));
    const TInspItem* pins = page->GetItem(0);
    EXPECT_EQ(pins->getHint(), "Input/Output pins");
    TInspList* children = pins->childList();
    // More than one child is needed, or the loop below would have nothing to compare.
    ASSERT_GT(children->GetCount(), 1);
    EXPECT_NE(children->FindByName("PB5"), nullptr);
    for (int i = 1; i < children->GetCount(); ++i) {
        // Strictly less than its successor means both that the pins are sorted by CompareText and
        // that no name occurs twice.
        EXPECT_LT(
            CompareText(children->GetItem(i - 1)->itemName(), children->GetItem(i)->itemName()), 0);
    }
    EXPECT_NE(page->GetItem(2)->childList()->FindByName("TC0"), nullptr);
}

TEST_F(InspectorPresenter, UsedItemOnThenOffRechecksTwiceAndLeavesTheList) {
    Show(cpu);
    // A copy of the list, so that the later changes of the CPU's own list do not alter what they
    // are compared with.
    const std::vector<std::string> before = cpu->ExternalUsedPeripherals();
    presenter.SelectTab("&Used");
    auto* group = dynamic_cast<TGrupItem*>(box.ShownList()->GetItem(0));
    ASSERT_NE(group, nullptr);
    auto* pin = dynamic_cast<TCpuUsedPrphItem*>(group->childList()->FindByName("PB5"));
    ASSERT_NE(pin, nullptr);
    // Reset just before the changes, so re-checks caused by opening the bean or the page are not
    // counted.
    project.rechecks = 0;
    pin->setValue(true);
    // setValue alters the page's item; it is this notice that makes the presenter enter PB5 in the
    // CPU's list.
    presenter.BoxValueChanged(*pin);
    EXPECT_EQ(UndoCaption(), "Change item \"PB5\" from bean Cpu");
    EXPECT_NE(std::find(cpu->ExternalUsedPeripherals().begin(),
                        cpu->ExternalUsedPeripherals().end(), "PB5"),
              cpu->ExternalUsedPeripherals().end());
    pin->setValue(false);
    presenter.BoxValueChanged(*pin);
    EXPECT_EQ(cpu->ExternalUsedPeripherals(), before);
    // One re-check for switching on and one for switching off.
    EXPECT_EQ(project.rechecks, 2);
    // Clearing an item that is not listed changes nothing and re-checks nothing.
    pin->setValue(false);
    presenter.BoxValueChanged(*pin);
    EXPECT_EQ(cpu->ExternalUsedPeripherals(), before);
    EXPECT_EQ(project.rechecks, 2);
}

TEST_F(InspectorPresenter, UsedPageKeepsExpansionAndRow) {
    Show(cpu);
    presenter.SelectTab("&Used");
    auto* ports = dynamic_cast<TGrupItem*>(box.ShownList()->GetItem(1));
    ASSERT_NE(ports, nullptr);
    ports->setExpanded(TExpanded::expYES);
    box.RebuildRows();
    // The groups are rows 0 to 3 while they are closed. With the second one open, its children
    // begin at row 2, so row 3 lies inside it and exists as the same item only if the expansion
    // comes back too.
    box.SelectRow(3);
    presenter.SelectTab("&Properties");
    // Leaving the page stores its state in the CPU bean: the expansion by group index and the
    // selected row by number.
    EXPECT_TRUE(cpu->UsedGroupExpanded()[1]);
    EXPECT_EQ(cpu->UsedPageItemIndex(), 3);
    presenter.SelectTab("&Used");
    // The group is fetched again from the control, since the list shown after the return need not
    // be the one that ports belonged to.
    EXPECT_NE(dynamic_cast<TGrupItem*>(box.ShownList()->GetItem(1))->expanded(), TExpanded::expNO);
    EXPECT_EQ(box.SelectedRow(), 3);
    // Four closed groups would give exactly four rows, so a larger count proves that the children
    // are visible again.
    EXPECT_GT(box.RowCount(), 4);
}

// --- template editor
// The icon dialog by names over the image indexes of the loaded bean icons: the bean's icon is
// the current image, the chosen image's name becomes the bean's icon; keeping the image, or
// choosing one without a name, keeps the bean's icon and records nothing.
TEST_F(InspectorPresenter, ChangeBeanIconPicksALoadedIconByItsImage) {
    TBeanImages images(nullptr, nullptr, false);
    images.LoadBuiltIns();
    // The indexes 50 and 60 are two images that do have names; the assertions below check this
    // before the cases rely on it.
    const std::string first = images.GetBeanImageName(50);
    const std::string other = images.GetBeanImageName(60);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(other.empty());
    int asked = -1;
    int chosen = -1;
    // Three functions connect the dialog: from a name to its image, from an image to its name, and
    // the question itself, which here notes the offered image and answers with chosen.
    TBeanIconByName dialog(
        [&images](std::string_view name) {
            return name.empty() ? DefaultBeanImage : images.FindLoadedBeanImage(name);
        },
        [&images](int index) { return images.GetBeanImageName(index); },
        [&](std::string_view, int index) {
            asked = index;
            return chosen;
        });
    // Registered by hand, so it has to be removed at the end of the test, before the local dialog
    // is destroyed.
    SetBeanIconDialog(&dialog);
    TBean* timer = Bean("PTmr1");
    Show(timer);
    struct TRow {
        const char* name;
        std::string icon;
        int chosen;
        int asked;
        std::string result;
        const char* undo;
    };
    // In the first case the icon of image 50 is offered, 60 is answered, and the name of 60
    // becomes the icon. Answering 5, an image without a name, leaves both the icon and the undo
    // queue as they were. An empty name is offered as DefaultBeanImage.
    const TRow rows[] = {
        {"another_loaded_icon", first, 60, 50, other, "Change bean icon"},
        {"kept_or_cancelled", first, 50, 50, first, ""},
        {"built_in_image_without_name", first, 5, 50, first, ""},
        {"no_icon_yet_is_the_default_image", "", 60, DefaultBeanImage, other, "Change bean icon"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        timer->SetIconName(row.icon);
        project.Status().UndoQueue->SetDepth(0); // a fresh queue for each row
        project.Status().UndoQueue->SetDepth(20);
        NextStep();
        // The dialog's last function holds chosen by reference, so this sets the answer for the
        // call that follows.
        chosen = row.chosen;
        presenter.ChangeBeanIcon();
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(timer->IconName(), row.result);
        EXPECT_EQ(UndoCaption(), row.undo);
    }
    SetBeanIconDialog(nullptr);
}

// ------------------------------------------------------------------------------

// The second instance: its own view and control model; RunModal runs the test's script.
class TTestEditor final : public ITemplateEditorInstance {
public:
    explicit TTestEditor(std::function<bool(TObjInspWinPresenter&)> script)
        : m_script(std::move(script)) {}
    TObjInspWinPresenter& Presenter() override { return presenter; }
    // The script gets this instance's presenter, and its result is the modal result: true confirms
    // and false cancels.
    bool RunModal() override { return m_script(presenter); }

    TRecordingBoxView boxView;
    TInspectorBoxModel box{boxView, 300, 400};
    TRecordingInspView view;
    // Built from the members above it and separate from the fixture's presenter, so the two
    // windows share no view and no control model.
    TObjInspWinPresenter presenter{view, box};

private:
    std::function<bool(TObjInspWinPresenter&)> m_script;
};

TEST_F(InspectorPresenter, CancelledTemplateEditorRestoresBeanAndHistory) {
    TBean* timer = Bean("PTmr1");
    // Puts an earlier bean into the history, so that there is something to restore after the
    // editor has closed.
    Show(Bean("Ser1"));
    Show(timer);
    const int backBefore = project.Status().BrowseBack.Count();
    std::string editorCaption;
    bool sawBean = false;
    // The script runs while EditTemplate is still active, so its checks see the state in between:
    // the first window hidden, template editing on and the back history emptied.
    presenter.SetTemplateEditorMaker([&] {
        return std::make_unique<TTestEditor>([&](TObjInspWinPresenter& editor) {
            // Copied out, because the second presenter belongs to an instance that the test does
            // not keep.
            editorCaption = editor.Caption();
            sawBean = editor.InspectedBean() == timer && editor.TemplateEditorMode();
            EXPECT_FALSE(view.shown);
            EXPECT_TRUE(TemplateLevelEditing());
            EXPECT_EQ(project.Status().BrowseBack.Count(), 0);
            return false;
        });
    });
    EXPECT_FALSE(presenter.EditTemplate(timer));
    EXPECT_TRUE(sawBean);
    EXPECT_EQ(editorCaption, "TEMPLATE EDITOR " + timer->GetDisplayName());
    EXPECT_EQ(presenter.InspectedBean(), timer);
    EXPECT_EQ(project.Status().BrowseBack.Count(), backBefore);
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(TemplateLevelEditing());
    // The mode of the state marks is shared between the instances, so closing the editor has to
    // switch it off for the main inspector as well.
    EXPECT_EQ(InspectorShared().stateSignMode, 0);
    EXPECT_FALSE(presenter.EditTemplate(nullptr));
}

TEST_F(InspectorPresenter, TemplateMarksAndLevelsCycle) {
    TBean* timer = Bean("PTmr1");
    presenter.SetTemplateEditorMaker([&] {
        return std::make_unique<TTestEditor>([&](TObjInspWinPresenter& editor) {
            // The state marks are switched on before the status clicks below are made.
            editor.Box().SetStateButton(true);
            std::vector<TInspItem*> items;
            timer->PropertyList()->CollectItems(items, true);
            TInspItem* editable = nullptr;
            TInspItem* readOnly = nullptr;
            // Takes the first value item that can be edited and the first that is read-only; the
            // two react differently to a click on the mark.
            for (TInspItem* item : items) {
                if (item->getHasValue() && !item->getReadOnly() && editable == nullptr) {
                    editable = item;
                }
                if (item->getHasValue() && item->getReadOnly() && readOnly == nullptr) {
                    readOnly = item;
                }
            }
            // A fatal assertion would return without a value, which this function with its bool
            // result does not allow; hence the plain check and the condition after it.
            EXPECT_NE(editable, nullptr);
            if (editable != nullptr) {
                EXPECT_EQ(editable->statusSign(), -1);
                editor.BoxStatusClick(*editable);
                // The mark switches between -1 and 15, and a second click takes it back.
                EXPECT_EQ(editable->statusSign(), 15);
                editor.BoxStatusClick(*editable);
                EXPECT_EQ(editable->statusSign(), -1);
                // Starts from the hidden level to show that the cycle wraps: the next click gives
                // basic and the one after that advanced.
                editable->setItemLevel(TItemLevel::itlHIDDEN);
                editor.BoxThirdColClick(*editable);
                EXPECT_EQ(editable->itemLevel(), TItemLevel::itlBASIC);
                editor.BoxThirdColClick(*editable);
                EXPECT_EQ(editable->itemLevel(), TItemLevel::itlADVANCED);
            }
            // The bean need not have a read-only item, so this part runs only if one was found.
            if (readOnly != nullptr) {
                EXPECT_EQ(readOnly->statusSign(), 15);
                editor.BoxStatusClick(*readOnly);
                // An item that is read-only already keeps its mark; the click does not release it.
                EXPECT_EQ(readOnly->statusSign(), 15);
            }
            return true;
        });
    });
    EXPECT_TRUE(presenter.EditTemplate(timer));
}

// Ignores the refresh request, since the test reads the state from the dialog's presenter
// directly.
class TShownTemplateDialog final : public ITemplateDialogView {
public:
    void ShowState() override {}
};

// "Customize Settings ..." of the template dialog runs the registered inspector's template
// editor: cancelled, the bean is left as it was; confirmed, the items marked there become
// read-only for the template's users, and the peripherals the bean holds become the modes.
TEST_F(InspectorPresenter, TemplateDialogCustomisesInTheInspectorsTemplateEditor) {
    TBean* timer = Bean("PTmr1");
    Show(timer);
    TInspectorTemplateEditor editor;
    TShownTemplateDialog dialogView;
    TTemplateDialogPresenter dialog(dialogView, editor);
    TBeanTemplateRequest request;
    request.bean = timer;
    request.name = "TimerT";
    dialog.Open(request);
    EXPECT_TRUE(dialog.CustomizeVisible());
    // Captured by reference below: the same maker serves both runs, the first cancelled and the
    // second confirmed.
    bool confirm = false;
    TInspItem* marked = nullptr;
    presenter.SetTemplateEditorMaker([&] {
        return std::make_unique<TTestEditor>([&](TObjInspWinPresenter& second) {
            second.Box().SetStateButton(true);
            std::vector<TInspItem*> items;
            timer->PropertyList()->CollectItems(items, true);
            const auto editable = std::find_if(items.begin(), items.end(), [](TInspItem* item) {
                // Picks an item that is not yet read-only, so that its later read-only state can
                // be traced to the mark.
                return item->getHasValue() && !item->getReadOnly();
            });
            EXPECT_NE(editable, items.end());
            if (editable != items.end()) {
                marked = *editable;
                second.BoxStatusClick(*marked);
                EXPECT_EQ(marked->statusSign(), 15);
            }
            return confirm;
        });
    });
    dialog.Customize();
    // Set by the script, so this also proves that the template editor really ran.
    ASSERT_NE(marked, nullptr);
    // The mark was set inside the editor, yet cancelling leaves neither the read-only state nor
    // the mark behind.
    EXPECT_FALSE(marked->getReadOnly());
    EXPECT_EQ(marked->statusSign(), -1);
    EXPECT_FALSE(dialog.InfoIsWarning());
    EXPECT_FALSE(dialog.PrphVisible());

    confirm = true;
    dialog.Customize();
    // Confirming turns the mark into a lasting user read-only state, while the mark itself goes
    // back to -1.
    EXPECT_TRUE(marked->getReadOnly());
    EXPECT_TRUE(marked->getUserReadOnly());
    EXPECT_EQ(marked->statusSign(), -1);
    EXPECT_EQ(presenter.InspectedBean(), timer);
    // The timer holds a peripheral of the target CPU: its settings depend on that CPU.
    ASSERT_TRUE(timer->HasUsedPeripheral());
    EXPECT_TRUE(dialog.InfoIsWarning());
    EXPECT_EQ(dialog.InfoText(),
              "Warning: Setting of the bean template is dependent on the target CPU: " +
                  project.TargetCpuBean()->GetTypeName());
    // The general choice comes first and the bean's peripherals follow in their own order; the
    // size check below makes sure that there is at least one.
    std::vector<std::string> modes{"all possible"};
    for (const std::string& used : timer->GetUsedPeripherals()) {
        modes.push_back(used);
    }
    EXPECT_EQ(dialog.PrphEntries(), modes);
    EXPECT_GT(modes.size(), 1U);

    // Without the program's inspector there is nothing to customise in.
    SetInspectorWindow(nullptr);
    dialog.Open(request);
    EXPECT_FALSE(dialog.CustomizeVisible());
    // Restores the registration for the rest of the fixture's life; its destructor still works
    // with this presenter.
    SetInspectorWindow(&presenter);
}

TEST_F(InspectorPresenter, DuplicateMethodNamesBlockOk) {
    TBean* timer = Bean("PTmr1");
    TInspList* methods = timer->MethodList();
    ASSERT_GE(methods->GetCount(), 2);
    // Catches the message box texts, so the refusal can be compared and no window waits for an
    // answer.
    test::TRecordingResponder responder;
    presenter.SetInspectMode(TInspectMode::Bean);
    presenter.Inspect(timer);
    // With distinct names the confirmation passes. It also shows no message, since the final
    // comparison allows a single text.
    EXPECT_TRUE(presenter.ConfirmTemplate());
    const std::string name = methods->GetItem(0)->itemName();
    // Copies the first method's name to the second, which is enough to block the confirmation.
    methods->GetItem(1)->setItemName(name);
    EXPECT_FALSE(presenter.ConfirmTemplate());
    EXPECT_EQ(responder.texts,
              std::vector<std::string>{"Method name \"" + name + "\" is duplicated."});
}

// --- docking
// --------------------------------------------------------------------------------------

class TFakePrphInsp final : public IPrphInspWindow {
public:
    // Registered for the lifetime of the object, so the presenter finds this window wherever it
    // asks for the peripheral inspector.
    TFakePrphInsp() { SetPrphInspWindow(this); }
    ~TFakePrphInsp() override { SetPrphInspWindow(nullptr); }
    TFakePrphInsp(const TFakePrphInsp&) = delete;
    TFakePrphInsp& operator=(const TFakePrphInsp&) = delete;

    [[nodiscard]] bool Exists() const override { return true; }
    [[nodiscard]] bool IsVisible() const override { return visible; }
    [[nodiscard]] bool Positioning() const override { return positioning; }
    [[nodiscard]] TWinRect Bounds() const override { return bounds; }
    void SetBounds(const TWinRect& rect) override {
        bounds = rect;
        ++moves;
        // Reports the move back while Positioning answers true, as a window does that is being
        // moved by the program. The presenter can tell this from a move by the user and must not
        // answer with another one, or the two windows would go on dragging each other. With no
        // inspector set, no notice is sent.
        if (inspector != nullptr) {
            positioning = true;
            inspector->PrphInspMoved();
            positioning = false;
        }
    }
    void BringToFront() override { visible = true; }
    void Close() override { visible = false; }
    void ShowPeripheralInit(int) override {}
    void ShowPeripheralInit(std::string_view, int) override {}
    // Records the mode alone; the bean that was handed over is not kept.
    void ShowBeanPeripherals(TComp&, int mode) override { modes.push_back(mode); }
    void ShowPeripheralUsage(std::string_view) override {}

    bool visible = false;
    bool positioning = false;
    TWinRect bounds{0, 0, 250, 400};
    int moves = 0;
    std::vector<int> modes;
    TObjInspWinPresenter* inspector = nullptr;
};

TEST_F(InspectorPresenter, DockingAtTheScreensRightEdgeMovesAndReturns) {
    TFakePrphInsp prph;
    Show(Bean("PTmr1"));
    // 980 + 300 = 1280 is the full screen width, so no room is left for a window on the right.
    view.bounds = {980, 50, 300, 500}; // right edge at the screen's
    presenter.PrphButtonToggled(true);
    EXPECT_EQ(view.prphCaption, "< Peripheral Initialization");
    // The peripheral window is 250 wide, so the inspector moves left by that much: 980 - 250 =
    // 730.
    EXPECT_EQ(view.bounds.left, 730);
    // It starts at the inspector's new right edge, 730 + 300 = 1030, and ends at 1280. Top and
    // height come from the inspector, so its own height of 400 becomes 500.
    EXPECT_EQ(prph.bounds, (TWinRect{1030, 50, 250, 500}));
    EXPECT_EQ(prph.modes, std::vector<int>{2});
    presenter.PrphButtonToggled(false);
    EXPECT_EQ(view.prphCaption, "Peripheral Initialization >");
    // The move was made to gain room, so undocking takes it back.
    EXPECT_EQ(view.bounds.left, 980);
    // The button had opened this window, so releasing the button closes it.
    EXPECT_FALSE(prph.visible);
}

TEST_F(InspectorPresenter, MovingEitherWindowDragsTheOtherOnce) {
    TFakePrphInsp prph;
    prph.visible = true; // already open: releasing the button leaves it open
    prph.inspector = &presenter;
    Show(Bean("PTmr1"));
    view.bounds = {100, 50, 300, 500};
    // Lets each move made by the presenter come back to it as a notice, in the same way as the
    // fake peripheral window does.
    view.onMove = [&] { presenter.Moved(); };
    presenter.PrphButtonToggled(true);
    // 100 + 300 = 400, and the right end at 650 fits on the screen, so the inspector can stay
    // where it is.
    EXPECT_EQ(prph.bounds.left, 400);
    // The user moves the inspector.
    const int prphMoves = prph.moves;
    const int viewMoves = view.moves;
    // Written straight into the field and not through SetBounds: a move by the user must not count
    // as one made by the presenter.
    view.bounds.left = 200;
    presenter.Moved();
    EXPECT_EQ(prph.bounds.left, 500);
    // One move of the other window and none of the inspector: the notice sent back from it was not
    // answered.
    EXPECT_EQ(prph.moves, prphMoves + 1);
    EXPECT_EQ(view.moves, viewMoves);
    // The user moves the peripheral inspector.
    prph.bounds.left = 700;
    prph.bounds.top = 80;
    presenter.PrphInspMoved();
    // The peripheral window leads this time: 700 - 300 = 400 is the new left edge, and its top and
    // height are taken over while the inspector keeps its width of 300.
    EXPECT_EQ(view.bounds, (TWinRect{400, 80, 300, prph.bounds.height}));
    EXPECT_EQ(view.moves, viewMoves + 1);
    // Still the single move from before, so following the peripheral window did not push it again.
    EXPECT_EQ(prph.moves, prphMoves + 1);
    presenter.PrphButtonToggled(false);
    EXPECT_TRUE(prph.visible);
}

} // namespace
} // namespace ds
