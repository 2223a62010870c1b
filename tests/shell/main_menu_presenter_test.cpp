/*
 * Tests the presenter behind the main menu by making the calls a window makes, such as MenuOpening
 * when a menu drops down and Choose when an item is picked. A test sets public fields of the fakes
 * in a TMenuFixture, makes the call, and then reads the states recorded by the view or the log of
 * the services. The log gets its texts in call order, so comparing it whole shows what ran, in
 * which order, and that no other logged call was made. Questions and messages go to a
 * TRecordingResponder, which is created before the call that may ask.
 */
#include "shell/main_menu_presenter.h"

#include "support/recording_menu_view.h"
#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TRecordingMenuView;

// Answers from its public fields and logs the calls that act. A few calls also write back into the
// fields, because the presenter reads the facts again afterwards: freezing, starting a debug
// session, deleting messages and rechecking. Plain queries are not logged, so a test that compares
// the whole log does not depend on how often the presenter asks.
class TFakeMenuServices final : public IMainMenuServices {
public:
    TMenuFacts Facts() const override { return facts; }
    TMenuOptions Options() const override { return options; }
    int BusyLevel() const override { return busy; }
    void Show(TMenuItem item, bool extended) override {
        shown.push_back(item);
        lastExtended = extended;
    }
    // Logs before it answers, so a cancelled save leaves its entry too. The reason is part of the
    // text: "code generation" is logged as "Save code generation".
    bool SaveModifiedEditorFiles(std::string_view reason, bool) override {
        log.push_back("Save " + std::string(reason));
        return !saveCancelled;
    }
    bool PrepareGeneration() override {
        log.emplace_back("Prepare");
        return true;
    }
    void GenerateCode() override { log.emplace_back("Generate"); }
    void ReloadEditorFiles() override { log.emplace_back("Reload"); }
    void RefreshEditCommands() override { log.emplace_back("Refresh"); }
    void UndoGeneration() override { log.emplace_back("Undo"); }
    // Writes the new state into the facts, so button states that the presenter works out after the
    // change follow it and not the old value.
    void SetFrozen(bool frozen) override {
        log.push_back(frozen ? "Frozen on" : "Frozen off");
        facts.frozen = frozen;
    }
    void UpdateFreezeState() override { log.emplace_back("FreezeState"); }
    void MarkModified() override { log.emplace_back("Modified"); }
    void DeleteNonToolMessages() override {
        log.emplace_back("DeleteMessages");
        counts = {0, 0, 0};
    }
    TErrorCounts CountMessages() const override { return counts; }
    // Adds to the counts instead of replacing them, as a real check adds messages to those already
    // listed. What CountMessages returns afterwards therefore depends on whether the old messages
    // were deleted first.
    void RecheckAll() override {
        log.emplace_back("Recheck");
        counts.errors += newCounts.errors;
        counts.warnings += newCounts.warnings;
        counts.hints += newCounts.hints;
    }
    void ProcessPendingRequests() override { log.emplace_back("Pending"); }
    int BeanCount() const override { return beans; }
    void EmptyProject() override { log.emplace_back("Empty"); }
    void ShowWindowsAfterClear() override { log.emplace_back("ShowWindows"); }
    void ProjectChanged(std::string_view undo) override {
        log.push_back("Changed " + std::string(undo));
    }
    // Moves the facts to the reset state, so whatever the presenter decides next sees a session
    // that is on. The zero returned lets the command go on to the download.
    int StartDebug() override {
        log.emplace_back("StartDebug");
        facts.debugState = DebugStateReset;
        return 0;
    }
    int DoneDebug() override {
        log.emplace_back("DoneDebug");
        return 0;
    }
    int DownloadAndVerify() override {
        log.emplace_back("Download");
        return 0;
    }
    int DebugReset() override {
        log.emplace_back("Reset");
        return 0;
    }
    void DebugCommand(TMenuItem) override { log.emplace_back("DebugCommand"); }
    // Returns the scripted result and logs nothing, so the expected logs of the options test begin
    // with what follows the dialog.
    int RunOptionsDialog(bool) override { return optionsResult; }
    void SyncEventModules() override { log.emplace_back("Sync"); }
    void RebuildToolsMenu() override { log.emplace_back("RebuildTools"); }
    // Fills two separate lists, which the presenter keeps apart in the popup with a "-" entry
    // between them.
    void ListTemplates(std::string_view, std::vector<TBeanTemplate>& first,
                       std::vector<TBeanTemplate>& second) override {
        first = templates;
        second = moreTemplates;
    }
    // The " auto" suffix puts the connect flag into the log, so one text comparison covers both
    // the name and the flag.
    bool AddBean(std::string_view name, bool autoConnect) override {
        log.push_back("Add " + std::string(name) + (autoConnect ? " auto" : ""));
        return true;
    }
    void ChooseMissingSharedBeans() override { log.emplace_back("Shared"); }
    // An empty peripheral asks for the manuals of the CPU. Any other name gives the peripheral
    // list, whichever name it is.
    std::vector<std::string> PdfManuals(std::string_view peripheral) override {
        return peripheral.empty() ? manuals : peripheralManuals;
    }
    std::string CpuName() const override { return cpuName; }
    std::vector<TPdfPeripheral> PdfPeripheralCandidates() override { return candidates; }
    // One single file exists. A peripheral that names another one takes the path where its manual
    // is missing.
    bool DataFileExists(std::string_view relative) override { return relative == "Docs/Adc.pdf"; }
    // Notes the name asked for and returns the same lines for any name, so a test checks the name
    // through readFiles and the use of the lines through the resulting pattern.
    std::optional<std::vector<std::string>> ReadInstallFile(std::string_view relative) override {
        readFiles.emplace_back(relative);
        return rge;
    }
    void OpenManualSearch(const TManualSearch& search) override { searches.push_back(search); }
    void Beep() override { log.emplace_back("Beep"); }

    TMenuFacts facts;
    TMenuOptions options;
    int busy = 0;
    std::vector<TMenuItem> shown;
    bool lastExtended = false;
    bool saveCancelled = false;
    TErrorCounts counts;
    TErrorCounts newCounts;
    int beans = 0;
    int optionsResult = 0;
    std::vector<TBeanTemplate> templates;
    std::vector<TBeanTemplate> moreTemplates;
    std::vector<std::string> manuals;
    std::vector<std::string> peripheralManuals;
    std::string cpuName = "VostanGB60";
    std::vector<TPdfPeripheral> candidates;
    // Left without a value it means that there is no pattern file; an empty vector would be a file
    // without lines.
    std::optional<std::vector<std::string>> rge;
    std::vector<std::string> readFiles;
    std::vector<TManualSearch> searches;
    std::vector<std::string> log;
};

// Only the busy level and the CPU bean matter to the Tools menu here.
class TFakeBuild final : public IBuildServices {
public:
    bool Terminating() const override { return false; }
    int BusyLevel() const override { return 0; }
    void BeginBusy(std::string_view) override {}
    void EndBusy(bool) override {}
    void LetPendingMessagesThrough() override {}
    std::string ActiveToolWindow() const override { return {}; }
    void BringWindowToFront(std::string_view) override {}
    void UpdateMemoryMap() override {}
    TBuildOptions Options() const override { return {}; }
    bool HasProject() const override { return true; }
    // The build side has its own answer about the CPU bean, apart from hasCpuBean in the menu
    // facts. A test that needs a project without a CPU has to set both.
    bool HasCpuBean() const override { return cpu; }
    std::string MakefileName() const override { return makefile; }
    std::string CompilerToolName() const override { return {}; }
    bool Autodependency() const override { return false; }
    bool Frozen() const override { return false; }
    bool GenerationFailed() const override { return false; }
    bool CodeOutOfDate() const override { return false; }
    void SetCodeOutOfDate() override {}
    bool GeneratedFilesChanged() override { return false; }
    bool BuildPending() const override { return false; }
    void SetBuildPending(bool) override {}
    void SetBuildState(bool) override {}
    bool PrepareGeneration() override { return true; }
    bool GenerateCode() override { return true; }
    bool TargetRunning() const override { return false; }
    bool TargetHalted() const override { return false; }
    bool DoneDebug() override { return true; }
    bool StartDebug() override { return true; }
    bool SaveModifiedEditorFiles(std::string_view, bool) override { return true; }
    void ReloadEditorFiles() override {}
    std::string ActiveEditorFile() const override { return {}; }
    void SetActiveFileText(std::string_view) override {}
    std::optional<std::vector<TToolEntry>> Tools() const override { return tools; }
    TToolTextTest TestToolMacros(std::string_view text) override {
        return {std::string(text), false};
    }
    bool FileExists(std::string_view) const override { return false; }
    std::string InstallRoot() const override { return "/"; }
    bool ExecuteTool(const TToolEntry&, std::string_view) override { return true; }
    bool RunToolOnFile(const TToolEntry&, std::string_view, std::string_view) override {
        return true;
    }
    bool RunInternalMake(std::string_view) override { return true; }

    bool cpu = true;
    std::string makefile = "P.mak";
    std::optional<std::vector<TToolEntry>> tools;
};

// Keeps commands and activated windows in separate vectors, so a window index cannot be mistaken
// for a menu command.
class TRecordingFiles final : public IFileWindowCommands {
public:
    void Run(TMenuItem item) override { run.push_back(item); }
    std::vector<std::string> WindowNames() const override { return names; }
    void ActivateWindow(int index) override { activated.push_back(index); }

    std::vector<TMenuItem> run;
    std::vector<std::string> names;
    std::vector<int> activated;
};

// The presenter is built from the four members above it, so it has to stay last: they are
// constructed before it and destroyed after it.
struct TMenuFixture {
    TRecordingMenuView view;
    TFakeMenuServices services;
    TFakeBuild build;
    TRecordingFiles files;
    TMainMenuPresenter presenter{view, services, build, files};
};

// The first fields after the name are the facts set before the menu opens; the last two are what
// the view must show afterwards.
struct TDebugRow {
    std::string name;
    int state;
    bool selected;
    bool editor;
    std::vector<TMenuItem> enabled; // every other debug item is disabled
    std::string startEnd;
};

// The state of the debug session decides most items, while a selected debugger and an active
// editor add some more. The rows vary these facts together, from no session through reset, loaded
// and stopped to running and tracing.
TEST(MainMenuPresenter, DebugMenuTableFromNoDebuggerToRunning) {
    using I = TMenuItem;
    // Each row is checked against this full set, not just against its own enabled items, so an
    // item that is enabled by mistake fails as well.
    const std::vector<TMenuItem> all = {I::Run,
                                        I::GoToCursor,
                                        I::Stop,
                                        I::Reset,
                                        I::StepInto,
                                        I::StepOver,
                                        I::StepIntoAsm,
                                        I::StepOverAsm,
                                        I::ToggleBreak,
                                        I::AddWatch,
                                        I::EvaluateModify,
                                        I::ViewDisassembler,
                                        I::ViewBreakpoints,
                                        I::ViewWatches,
                                        I::ViewBrowser,
                                        I::ViewMemoryDump,
                                        I::ViewRegisters,
                                        I::ViewIntVectors,
                                        I::ReloadCode,
                                        I::VerifyCode,
                                        I::StartEndDebug};
    // Enabled in all five rows with a session, from reset to tracing. The rows without a session
    // do not use this list.
    const std::vector<TMenuItem> always = {
        I::AddWatch,      I::ViewDisassembler, I::ViewWatches, I::ViewBrowser, I::ViewMemoryDump,
        I::ViewRegisters, I::ViewIntVectors,   I::ReloadCode,  I::Reset,       I::StartEndDebug};
    const auto with = [&](std::vector<TMenuItem> extra) {
        extra.insert(extra.end(), always.begin(), always.end());
        return extra;
    };
    // Running and stepping need a target that stands still, so the reset, loaded and stopped rows
    // have these items and the running and tracing rows do not.
    const std::vector<TMenuItem> steps = {I::Run, I::StepInto, I::StepOver, I::StepIntoAsm,
                                          I::StepOverAsm};
    auto stepsAnd = [&](std::vector<TMenuItem> extra) {
        extra.insert(extra.end(), steps.begin(), steps.end());
        return with(extra);
    };
    // The loaded row has the most items: 5 of its own, 5 steps and the 10 common ones make 20 of
    // 21, which leaves Stop grey. The breakpoint list follows the selected debugger and not the
    // session: it is enabled without a session once a debugger is selected, and grey in the
    // stopped row, where none is.
    const std::vector<TDebugRow> rows = {
        {"none_not_selected", 0, false, true, {}, "Start Debug"},
        {"none_selected",
         0,
         true,
         true,
         {I::StartEndDebug, I::ToggleBreak, I::ViewBreakpoints},
         "Start Debug"},
        {"reset", DebugStateReset, true, false, stepsAnd({I::ViewBreakpoints}), "End Debug"},
        {"loaded_editor", DebugStateLoaded, true, true,
         stepsAnd(
             {I::GoToCursor, I::ToggleBreak, I::ViewBreakpoints, I::EvaluateModify, I::VerifyCode}),
         "End Debug"},
        {"stopped", DebugStateStopped, false, false, stepsAnd({I::EvaluateModify, I::VerifyCode}),
         "End Debug"},
        {"running", DebugStateRunning, false, true, with({I::Stop}), "End Debug"},
        {"tracing", DebugStateTracing, false, false, with({}), "End Debug"},
    };
    for (const TDebugRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMenuFixture f;
        f.services.facts.debugState = row.state;
        f.services.facts.debuggerSelected = row.selected;
        f.services.facts.editorActive = row.editor;
        f.presenter.MenuOpening(TMenu::Debug);
        for (const TMenuItem item : all) {
            const bool expected =
                std::find(row.enabled.begin(), row.enabled.end(), item) != row.enabled.end();
            // The lookup with at throws for an item the presenter never set, so an item left out
            // of the update fails the test instead of passing as disabled.
            EXPECT_EQ(f.view.enabled.at(item), expected) << static_cast<int>(item);
        }
        EXPECT_EQ(f.view.captions.at(I::StartEndDebug), row.startEnd);
        EXPECT_FALSE(f.view.enabled.at(I::DebugMemoryMap)) << "no CPU bean";
    }
}

// A grey Start Debug tells in its hint what it needs; an enabled one keeps no such hint.
TEST(MainMenuPresenter, AGreyStartDebugSaysWhatItNeeds) {
    // The two flags at the end have defaults, so a row names them only when the program was made.
    struct TRow {
        std::string name;
        bool cpu, selected;
        int state;
        std::string hint;
        bool built = false;
        bool outOfDate = false;
    };
    const std::string debugger =
        "Start Debug needs a debugger: choose one in Options > Application Options (Ctrl+F12)";
    const std::string make =
        "Start Debug loads the made program: make the project first (Tools > Make, F9)";
    // The rows show which need comes first: the CPU, then the debugger, then the made program. A
    // program made before the code changed gets the same hint as one never made. With a session
    // on, the item ends it, so the hint is empty even though no debugger is selected.
    for (const TRow& row : std::vector<TRow>{
             {"no_project", false, false, 0, "Start Debug needs a project with a target CPU"},
             {"no_debugger", true, false, 0, debugger},
             {"debugger_chosen_not_made", true, true, 0, make},
             {"made", true, true, 0, "", true},
             {"made_then_changed", true, true, 0, make, true, true},
             {"session_on", true, false, DebugStateStopped, ""}}) {
        SCOPED_TRACE(row.name);
        TMenuFixture f;
        f.services.facts.hasCpuBean = row.cpu;
        f.services.facts.built = row.built;
        f.services.facts.codeOutOfDate = row.outOfDate;
        f.services.facts.debuggerSelected = row.selected;
        f.services.facts.debugState = row.state;
        f.presenter.MenuOpening(TMenu::Debug);
        EXPECT_EQ(f.view.hints.at(TMenuItem::StartEndDebug), row.hint);
    }
}

// The two rows set both facts to the same value on purpose. Items that need an unfrozen project
// and items that need a CPU then expect opposite results in each row, so one that follows the
// wrong fact fails.
TEST(MainMenuPresenter, FrozenAndCpuTables) {
    struct TRow {
        std::string name;
        bool frozen, cpu;
    };
    for (const TRow& row :
         std::vector<TRow>{{"frozen_with_cpu", true, true}, {"open_without_cpu", false, false}}) {
        SCOPED_TRACE(row.name);
        TMenuFixture f;
        f.services.facts.frozen = row.frozen;
        f.services.facts.hasCpuBean = row.cpu;
        f.services.facts.canUndoGeneration = true;
        // The Tools menu gets its CPU answer from the build services, so this has to agree with
        // the menu facts.
        f.build.cpu = row.cpu;
        // Item states are worked out when their menu opens, so each menu read below has to be
        // opened first.
        for (const TMenu menu : {TMenu::File, TMenu::Edit, TMenu::View, TMenu::Code, TMenu::Tools,
                                 TMenu::Options, TMenu::Developer}) {
            f.presenter.MenuOpening(menu);
        }
        EXPECT_EQ(f.view.enabled.at(TMenuItem::SaveProjectAs), !row.frozen);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::SaveAsTemplate), !row.frozen);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::ClearProject), !row.frozen);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::GenerateCode), !row.frozen);
        EXPECT_EQ(f.view.checked.at(TMenuItem::FreezeCode), row.frozen);
        // Undoing a generation depends on neither fact in this table: it stays possible in a
        // frozen project and without a CPU. The overview of CPU types below does not need a CPU
        // either.
        EXPECT_TRUE(f.view.enabled.at(TMenuItem::UndoGeneration));
        EXPECT_EQ(f.view.enabled.at(TMenuItem::TargetCpuPackage), row.cpu);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::CpuStructure), row.cpu);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::PeripheralsUsage), row.cpu);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::ApplicationOptions), row.cpu);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::TargetCpuSubmenu), row.cpu);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::Make), row.cpu);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::MakeButton), row.cpu);
        EXPECT_EQ(f.view.enabled.at(TMenuItem::Clean), row.cpu);
        EXPECT_TRUE(f.view.enabled.at(TMenuItem::CpuTypesOverview));
    }
}

// Opening the Code menu once gives the states to compare with. Freezing the project afterwards
// would grey Generate Code if the menu were worked out again, so an unchanged map shows that
// opening a menu while busy leaves the items alone.
TEST(MainMenuPresenter, BusyKeepsTheLastStatesAndRefusesChanges) {
    TMenuFixture f;
    f.presenter.MenuOpening(TMenu::Code);
    const auto before = f.view.enabled;
    f.services.busy = 1;
    f.services.facts.frozen = true;
    for (const TMenu menu : {TMenu::Edit, TMenu::View, TMenu::Code, TMenu::Tools, TMenu::Debug,
                             TMenu::Window, TMenu::Help}) {
        f.presenter.MenuOpening(menu);
    }
    EXPECT_EQ(f.view.enabled, before);
    // None of these may reach the services while the program is busy. The empty log covers the
    // whole group, the palette click included.
    f.presenter.Choose(TMenuItem::GenerateCode);
    f.presenter.Choose(TMenuItem::FreezeCode);
    f.presenter.Choose(TMenuItem::ClearProject);
    f.presenter.PaletteBean("&TimerInt");
    EXPECT_TRUE(f.services.log.empty());
    // The argument marks a call from the automatic test, which passes the busy check that stopped
    // the menu item above. The editors are saved before the generation and reloaded after it, so
    // they show the new files.
    f.presenter.GenerateCode(true);
    const std::vector<std::string> expected = {"Save code generation", "Prepare", "Generate",
                                               "Reload", "Refresh"};
    EXPECT_EQ(f.services.log, expected) << "the automatic test generates while busy";
}

// The counts are in the order errors, warnings, hints. A kind with a count of zero is left out and
// each kind has its own singular. The verb goes with the total: {0, 1, 0} adds up to 1 and reads
// "There is 1 warning", while {1, 0, 1} adds up to 2 and reads "There are 1 error, 1 hint".
TEST(MainMenuPresenter, CheckCountsOnlyNewEntries) {
    struct TRow {
        std::string name;
        TErrorCounts added;
        std::string text;
    };
    const std::vector<TRow> rows = {
        {"clean", {0, 0, 0}, "The current project was checked. There are no errors."},
        {"one_warning", {0, 1, 0}, "The current project was checked. There is 1 warning."},
        {"two_errors_one_warning",
         {2, 1, 0},
         "The current project was checked. There are 2 errors, 1 warning."},
        {"hints", {0, 0, 3}, "The current project was checked. There are 3 hints."},
        {"one_error_one_hint",
         {1, 0, 1},
         "The current project was checked. There are 1 error, 1 hint."},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMenuFixture f;
        // Entries that existed before the check are not counted again.
        f.services.newCounts = row.added;
        // Takes the closing message, so the test can read its text and kind without a dialog on
        // the screen.
        test::TRecordingResponder responder;
        f.presenter.Choose(TMenuItem::CheckButton);
        ASSERT_EQ(responder.texts.size(), 1U);
        EXPECT_EQ(responder.texts[0], row.text);
        EXPECT_EQ(responder.kinds[0], TMsgKind::Information);
    }
}

// The question is only about generating first. Answering No skips the generation but still freezes
// the project, and unfreezing does not ask, however old the code is.
TEST(MainMenuPresenter, FreezeAsksOnlyWhenOutOfDate) {
    struct TRow {
        std::string name;
        bool frozen, outOfDate;
        int answer;
        bool asks, generates;
    };
    const std::vector<TRow> rows = {
        {"up_to_date", false, false, ModalYes, false, false},
        {"out_of_date_yes", false, true, ModalYes, true, true},
        {"out_of_date_no", false, true, ModalNo, true, false},
        {"unfreeze_never_asks", true, true, ModalYes, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMenuFixture f;
        f.services.facts.frozen = row.frozen;
        f.services.facts.codeOutOfDate = row.outOfDate;
        test::TRecordingResponder responder(row.answer);
        f.presenter.Choose(TMenuItem::FreezeCode);
        EXPECT_EQ(!responder.texts.empty(), row.asks);
        if (row.asks) {
            EXPECT_EQ(responder.texts[0], "Generated code is not updated. Do you want to "
                                          "re-generate the code before freezing?");
        }
        // Looks for one entry instead of comparing the whole log, because the calls around it
        // differ between the rows.
        const bool generated = std::find(f.services.log.begin(), f.services.log.end(),
                                         "Generate") != f.services.log.end();
        EXPECT_EQ(generated, row.generates);
        // Holds in all rows, since SetFrozen writes the new state back into the facts.
        EXPECT_EQ(f.services.facts.frozen, !row.frozen);
        EXPECT_EQ(f.services.log.back(), "Modified");
        // The button must follow at once, without a menu being opened: it is enabled exactly when
        // the project was frozen before the click.
        EXPECT_EQ(f.view.enabled.at(TMenuItem::GenerateButton), row.frozen);
    }
}

TEST(MainMenuPresenter, ReloadCodeAsksOnlyWhenStoppedOrRunning) {
    struct TRow {
        std::string name;
        int state;
        bool asks;
        std::vector<std::string> log;
    };
    // A stopped or running program would be lost, so these two states ask and then reset the
    // target before the download. Reset and loaded have nothing to lose and download directly.
    // Without a session and while tracing the command does nothing, even though the menu keeps it
    // enabled while tracing.
    const std::vector<TRow> rows = {
        {"none", 0, false, {}},
        {"reset", DebugStateReset, false, {"Download"}},
        {"loaded", DebugStateLoaded, false, {"Download"}},
        {"stopped", DebugStateStopped, true, {"Reset", "Download"}},
        {"running", DebugStateRunning, true, {"Reset", "Download"}},
        {"tracing", DebugStateTracing, false, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMenuFixture f;
        f.services.facts.debugState = row.state;
        test::TRecordingResponder responder(ModalYes);
        f.presenter.Choose(TMenuItem::ReloadCode);
        EXPECT_EQ(!responder.texts.empty(), row.asks);
        EXPECT_EQ(f.services.log, row.log);
    }
    // Answering No must leave the running program alone: neither the reset nor the download may
    // have happened.
    TMenuFixture no;
    no.services.facts.debugState = DebugStateRunning;
    test::TRecordingResponder responder(ModalNo);
    no.presenter.Choose(TMenuItem::ReloadCode);
    EXPECT_EQ(responder.texts.at(0),
              "Do you really want to stop the debugging and reload the application code?");
    EXPECT_TRUE(no.services.log.empty());
}

// Run works from no session at all: it starts one, downloads the program and only then passes the
// command on, as there would be nothing to run earlier. Without a CPU bean it ends before the
// first of these steps.
TEST(MainMenuPresenter, RunStartsDebuggingAndDownloadsFirst) {
    TMenuFixture f;
    f.services.facts.hasCpuBean = true;
    f.presenter.Choose(TMenuItem::Run);
    const std::vector<std::string> expected = {"StartDebug", "Download", "DebugCommand"};
    EXPECT_EQ(f.services.log, expected);
    TMenuFixture noCpu;
    noCpu.presenter.Choose(TMenuItem::Run);
    EXPECT_TRUE(noCpu.services.log.empty());
}

TEST(MainMenuPresenter, PaletteWhileFrozenAndWithoutTemplates) {
    // The palette can be clicked without any menu having opened, so the frozen state is checked at
    // the click itself. It ends in an error message and nothing is added.
    TMenuFixture frozen;
    frozen.services.facts.frozen = true;
    test::TRecordingResponder responder;
    frozen.presenter.PaletteBean("&TimerInt");
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0],
              "Project was frozen. It's not possible to modify it unless settings is changed "
              "under: main menu | Code generation");
    EXPECT_EQ(responder.kinds[0], TMsgKind::Error);
    EXPECT_TRUE(frozen.services.log.empty());

    TMenuFixture none;
    none.services.options.selectTemplate = true;
    none.services.options.autoConnectDevice = true;
    // In a caption a doubled "&" stands for one character and a single one marks the shortcut key,
    // so "Timer&&&Int" names the bean "Timer&Int". Choosing templates is on, but both lists are
    // empty, so the bean is added directly and no popup appears.
    none.presenter.PaletteBean("Timer&&&Int");
    const std::vector<std::string> added = {"Add Timer&Int auto", "Shared"};
    EXPECT_EQ(none.services.log, added);
    EXPECT_EQ(none.view.popups, 0);

    TMenuFixture some;
    some.services.options.selectTemplate = true;
    some.services.templates = {{"Fast", "quick tick"}, {"Plain", ""}};
    some.services.moreTemplates = {{"User", "mine"}};
    some.presenter.PaletteBean("&TimerInt");
    EXPECT_EQ(some.view.popups, 1);
    EXPECT_EQ(some.view.popupHint, "TimerInt");
    // An entry pairs the text shown with the name that is passed back. The first list puts two
    // blanks before the description and the second puts one; a template without a description
    // shows its name alone.
    const std::vector<TTemplateMenuItem> items = {
        {"Fast  (quick tick)", "Fast"}, {"Plain", "Plain"}, {"-", ""}, {"User (mine)", "User"}};
    EXPECT_EQ(some.view.popup, items);
    // The popup by itself adds nothing. The bean comes with the entry chosen from it, which is
    // passed to AddBean by its template name.
    EXPECT_TRUE(some.services.log.empty());
    some.presenter.TemplateItem("Fast");
    EXPECT_EQ(some.services.log.back(), "Add Fast");
}

TEST(MainMenuPresenter, ClearProjectAsksWithBeansAndRecordsItsUndo) {
    TMenuFixture f;
    f.services.beans = 2;
    {
        // This responder ends with its block, so the one that answers Yes below is not created
        // while it still exists.
        test::TRecordingResponder responder(ModalNo);
        f.presenter.Choose(TMenuItem::ClearProject);
        EXPECT_EQ(responder.texts.at(0),
                  "Do you really want to delete all components from the project?");
        EXPECT_TRUE(f.services.log.empty());
    }
    test::TRecordingResponder responder(ModalYes);
    f.presenter.Choose(TMenuItem::ClearProject);
    // The change is reported last, after the project is empty and the windows are shown again,
    // under the name that its undo entry carries.
    const std::vector<std::string> expected = {"Empty", "ShowWindows", "Changed Clear project"};
    EXPECT_EQ(f.services.log, expected);
}

// The view returns the text typed into the About box. A wrong or empty text reveals nothing, and
// the count of one at the end shows that the empty text did not repeat the earlier match.
TEST(MainMenuPresenter, AboutCodeRevealsTheMatchingMenu) {
    TMenuFixture f;
    f.view.aboutCode = "developer";
    f.presenter.Choose(TMenuItem::About);
    EXPECT_TRUE(f.view.revealed.empty()) << "the code is compared with case";
    f.view.aboutCode = std::string(DeveloperMenuCaption);
    f.presenter.Choose(TMenuItem::About);
    EXPECT_EQ(f.view.revealed, std::vector<int>{2});
    f.view.aboutCode.clear();
    f.presenter.Choose(TMenuItem::About);
    EXPECT_EQ(f.view.revealed.size(), 1U);
}

TEST(MainMenuPresenter, WindowItemsAndFileCommands) {
    TMenuFixture f;
    // Ten names go one past the shortcut digits: the first nine get "&1. " to "&9. " in front, and
    // the tenth is shown plain.
    for (int i = 1; i <= 10; ++i) {
        f.files.names.push_back("W" + std::to_string(i));
    }
    f.presenter.MenuOpening(TMenu::Window);
    ASSERT_EQ(f.view.windowItems.size(), 10U);
    EXPECT_EQ(f.view.windowItems[0], "&1. W1");
    EXPECT_EQ(f.view.windowItems[8], "&9. W9");
    EXPECT_EQ(f.view.windowItems[9], "W10");
    // The index counts from zero, so 9 is the tenth window, the one without a digit.
    f.presenter.ChooseWindow(9);
    f.presenter.Choose(TMenuItem::OpenProject);
    f.presenter.Choose(TMenuItem::ArrangeAll);
    EXPECT_EQ(f.files.activated, std::vector<int>{9});
    EXPECT_EQ(f.files.run, (std::vector<TMenuItem>{TMenuItem::OpenProject, TMenuItem::ArrangeAll}));
}

TEST(MainMenuPresenter, OptionsDialogResults) {
    struct TRow {
        std::string name;
        int result;
        std::vector<std::string> log;
    };
    // Event modules and edit commands are refreshed whatever the result, a cancelled dialog
    // included. The generate result then runs the full generation, which refreshes the commands a
    // second time, hence the two "Refresh" entries in that row.
    const std::vector<TRow> rows = {
        {"cancel", 2, {"Sync", "Refresh"}},
        {"ok_rechecks", OptionsDialogOk, {"Sync", "Refresh", "Recheck"}},
        {"generate",
         OptionsDialogGenerate,
         {"Sync", "Refresh", "Save code generation", "Prepare", "Generate", "Reload", "Refresh"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMenuFixture f;
        f.services.optionsResult = row.result;
        f.presenter.Choose(TMenuItem::EnvironmentOptions);
        EXPECT_EQ(f.services.log, row.log);
    }
}

TEST(MainMenuPresenter, GenerateCodeEndsWhenTheSaveIsCancelled) {
    TMenuFixture f;
    f.services.saveCancelled = true;
    f.presenter.Choose(TMenuItem::GenerateButton);
    // The single entry shows that a cancelled save stops everything after it, even the
    // preparation, so no code is generated over unsaved edits.
    EXPECT_EQ(f.services.log, std::vector<std::string>{"Save code generation"});
}

TEST(MainMenuPresenter, PdfSearchChoosesAManualAndItsPatterns) {
    // Two needs are tested in turn, first the CPU and then a manual. The second attempt adds one
    // more entry to the same log, which makes two.
    TMenuFixture none;
    none.presenter.Choose(TMenuItem::PdfSearch);
    EXPECT_EQ(none.services.log, std::vector<std::string>{"Beep"}) << "no CPU bean";
    none.services.facts.hasCpuBean = true;
    none.presenter.Choose(TMenuItem::PdfSearch);
    EXPECT_EQ(none.services.log.size(), 2U) << "no manual";

    TMenuFixture f;
    f.services.facts.hasCpuBean = true;
    f.services.manuals = {"Docs/Cpu.pdf", "Docs/Cpu_Ref.pdf"};
    f.services.peripheralManuals = {"Docs/Tpm.pdf", "Docs/Tpm_Ref.pdf"};
    f.presenter.Choose(TMenuItem::PdfSearch);
    EXPECT_EQ(f.view.chooserTitle, "Select PDF");
    EXPECT_EQ(f.view.chooserItems, f.services.manuals);
    // The chooser was shown but nothing was picked in it, so no search may open.
    EXPECT_TRUE(f.services.searches.empty()) << "no choice ends";
    // The second entry of the chooser. With the peripheral manuals offered below, it picks
    // "Docs/Tpm_Ref.pdf".
    f.view.choice = 1;
    // The references &#13; and &#10; become the characters they name, the lines are joined with a
    // carriage return and a line feed, and blank lines at the end are dropped. So the first line
    // ends in its own carriage return, followed by the joining pair, and the last two lines leave
    // no trace in the pattern.
    f.services.rge = std::vector<std::string>{"\\A(?###)&#13;", "second&#10;line", "", "\r"};
    // Each candidate takes another path. ADC keeps its own manual because the file exists. SCI
    // names a missing file and falls back to the first manual of the CPU. TPM_A is left out, and
    // KBI, with the same flag but no "_" in its name, stays.
    f.services.candidates = {{"ADC", false, "Docs/Adc.pdf", "A/D Converter"},
                             {"SCI", false, "Docs/Missing.pdf", "Serial Channel"},
                             {"TPM_A", true, "", ""},
                             {"KBI", true, "Docs/Adc.pdf", ""}};
    f.presenter.SearchPdfDocumentation("TPM_A");
    ASSERT_EQ(f.services.searches.size(), 1U);
    const TManualSearch& search = f.services.searches[0];
    EXPECT_EQ(f.view.chooserItems, f.services.peripheralManuals);
    EXPECT_EQ(search.manual, "Docs/Tpm_Ref.pdf");
    // The pattern file is looked up beside the chosen manual, under the same name with the
    // extension changed.
    EXPECT_EQ(f.services.readFiles.back(), "Docs/Tpm_Ref.rge");
    EXPECT_EQ(search.pattern, "\\A(?###)\r\r\nsecond\nline");
    const std::vector<TManualPeripheral> offered = {{"ADC", "Docs/Adc.pdf", "A/D Converter"},
                                                    {"SCI", "Docs/Cpu.pdf", "Serial Channel"},
                                                    {"KBI", "Docs/Adc.pdf", ""}};
    EXPECT_EQ(search.peripherals, offered) << "a group with \"_\" is dropped";
    EXPECT_EQ(search.searchFor, "TPM") << "the requested group loses its \"_\" part";
}

// Without patterns from a file a built-in one is used, and the CPU name decides which: the two
// names here give different texts.
TEST(MainMenuPresenter, PdfDefaultPatternsByCpu) {
    EXPECT_EQ(PdfChapterPattern(std::nullopt, "VostanAZ60"),
              "\\A(.{0,100})(?###)([\\w\\d\\)\\-]{0,4})$\r\\((?###)[\\d\\-]{0,2}\\)$");
    // A file whose lines hold nothing but line ends has no pattern in it, so it must lead to the
    // built-in one and not to an empty search.
    EXPECT_EQ(PdfChapterPattern(std::vector<std::string>{"", "\r\n"}, "VostanGB60"),
              "\\A[\\s\\d]*section \\d+\\s*$\\s+[\\w\\s\\(/\\-]*(?###)\r"
              "[\\d]+\\.[\\d\\s\\w\\-\\(\\)]+(?###)[\\s\\)$]")
        << "an empty file counts as none";
}

} // namespace
} // namespace ds
