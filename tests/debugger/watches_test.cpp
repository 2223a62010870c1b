/*
 * Checks the watch list, its dialog, the expression history and the saved desktop section without
 * a real target. The fixture hands one fake debugger to the presenters, so a test changes its run
 * state or scope and the next call sees it. The fake answers from a fixed table and logs
 * evaluations and bus break requests as text, which the tests compare whole, so the order and
 * number of calls count too. The logs grow until a test clears them. The desktop tests need no
 * debugger: they pass lines of text through the section and compare the state that results.
 */
#include "debugger/watches.h"

#include "debugger/i_debug_evaluator.h"
#include "debugger/i_debug_run_state.h"
#include "project/program_options.h"
#include "shell/desktop_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

// The order of a run as the tests walk it: no debugger, program loaded but without readable
// values, stopped with values readable, and running, where only timed watches are read.
enum class TRun { None, Loaded, Halted, Running };

// Globals g (0x100) and s (a structure); l is a local, found only outside the global scope.
class TFakeDebugger final : public IDebugRunState, public IDebugEvaluator, public IBusBreaks {
public:
    // True for Loaded as well, so a loaded program gives "Value is not accessible" and not
    // "Debugger not initialized".
    bool IsDebuggerInitialized() const override { return Run != TRun::None; }
    bool IsTargetHalted() const override { return Run == TRun::Halted; }
    bool IsTargetRunning() const override { return Run == TRun::Running; }

    // Looks the expression up under the present Scope and logs it with its flags before the
    // lookup, so failed evaluations are in the log too: "s" with flags 1 becomes "s/1". The same
    // name may succeed or fail as the scope changes, which the bus break tests rely on.
    TEvalResult EvaluateExpression(std::string_view expression, std::uint8_t flags) override {
        Evaluations.push_back(std::string(expression) + "/" + std::to_string(flags));
        TEvalResult result;
        if (expression == "g") {
            result = {true, (flags & EvalFlags::Hex) != 0 ? "0x2A" : "42", 0x100, 0};
        } else if (expression == "s") {
            result = {true, (flags & EvalFlags::MemberNames) != 0 ? "(b:2,a:1)" : "(2,1)", 0x200,
                      0};
        } else if (expression == "l" && Scope != 0) {
            // Scope 0 stands for the global scope. A local is found in any other scope and has an
            // address, yet lacks the final true that "st" carries, so the presenter can tell that
            // 0x8F0 is not fixed.
            result = {true, "7", 0x8F0, 0};
        } else if (expression == "st" && Scope == ModuleScope) {
            result = {true, "3", 0x300, 0, true};
        } else {
            // Code 1 is the one shown as "Symbol not found"; Ok is left as the result was created.
            result.Code = 1;
        }
        return result;
    }
    // Accepts a new value for g alone, and refuses "5000" with code 12, which the dialog shows as
    // "Bad new value". Nothing is stored, so g still evaluates to 42 after a successful change.
    TEvalResult ModifyExpression(std::string_view expression, std::string_view newValue,
                                 std::uint8_t) override {
        TEvalResult result;
        result.Ok = expression == "g" && newValue != "5000";
        result.Code = result.Ok ? 0 : 12;
        return result;
    }

    void ClearAllBusBreaks() override { BusBreaks.push_back("clear"); }
    std::uint32_t GetSymbolScope() override { return Scope; }
    void SetSymbolScope(std::uint32_t address) override { Scope = address; }
    bool SetBusBreak(std::uint32_t address, bool onRead, bool onWrite) override {
        // Addresses are logged in decimal, so g at 0x100 with a write break reads "256 w" and s at
        // 0x200 with both reads "512 r w". Logging comes before the answer, so a refused request
        // is seen as well.
        BusBreaks.push_back(std::to_string(address) + (onRead ? " r" : "") + (onWrite ? " w" : ""));
        return address != RefusedAddress;
    }
    void ShowBusBreakError(std::string_view text) override { Errors.emplace_back(text); }

    TRun Run = TRun::None;
    // The static st is seen only in its module, where the scope lies at first.
    static constexpr std::uint32_t ModuleScope = 0x1234;
    std::uint32_t Scope = ModuleScope;
    // No symbol of the table lies at 0, so the default refuses none of them.
    std::uint32_t RefusedAddress = 0;
    std::vector<std::string> Evaluations;
    std::vector<std::string> BusBreaks;
    std::vector<std::string> Errors;
};

class TRecordingWatchView final : public IWatchView {
public:
    // Needs no record: the tests read the lines from the presenter itself.
    void LinesChanged() override {}
    void SetTimersEnabled(bool enabled) override { TimersEnabled = enabled; }
    bool TimersEnabled = false;
};

// Builds a watch with the given parts and leaves the display options, such as Hex and MemberNames,
// at their defaults; tests that need them set them afterwards.
TWatch Watch(std::string expression, std::uint8_t mode = WatchUpdate::None,
             std::uint8_t busBreak = BusBreakOn::Never) {
    TWatch watch;
    watch.Expression = std::move(expression);
    watch.UpdateMode = mode;
    watch.BusBreak = busBreak;
    return watch;
}

class Watches : public ::testing::Test {
protected:
    // The presenter works on the fixture's own state, so what it deletes is gone from
    // state.Watches too. The debugger is passed three times, once for each interface it
    // implements.
    TWatchPresenter Open() { return TWatchPresenter(state, debugger, debugger, debugger, view); }

    TWatchState state;
    TFakeDebugger debugger;
    TRecordingWatchView view;
};

TEST_F(Watches, LinesFollowTheRun) {
    TWatchPresenter list = Open();
    list.AddWatch(Watch("g"));
    EXPECT_EQ(list.Lines().at(0), "g: Debugger not initialized");
    debugger.Run = TRun::Loaded;
    // The debugger's change of state reaches no line by itself; the old text stays until an update
    // is asked for.
    list.UpdateWatchLine(0, false);
    EXPECT_EQ(list.Lines().at(0), "g: Value is not accessible");
    debugger.Run = TRun::Halted;
    list.AddWatch(Watch("nothere"));
    EXPECT_EQ(list.Lines(),
              (std::vector<std::string>{"g: Value is not accessible", "nothere: Symbol not found"}))
        << "adding updates the new line alone";
    list.UpdateAllWatches(false, TWatchTick::None);
    EXPECT_EQ(list.Lines().at(0), "g: 42");
    TWatch hex = Watch("g");
    hex.Hex = true;
    list.ReplaceWatch(0, hex);
    EXPECT_EQ(list.Lines().at(0), "g: 0x2A");
    EXPECT_EQ(list.Selection(), 1);
}

TEST_F(Watches, WhileRunningOnlyTheirTickUpdatesThem) {
    debugger.Run = TRun::Halted;
    TWatchPresenter list = Open();
    list.AddWatch(Watch("g"));
    list.AddWatch(Watch("s", WatchUpdate::EverySecond));
    list.AddWatch(Watch("g", WatchUpdate::Every10Ms));
    debugger.Run = TRun::Running;
    // The watches were evaluated as they were added to the halted target; those entries must go,
    // or the check for an empty log below would fail.
    debugger.Evaluations.clear();
    list.UpdateTimers();
    EXPECT_TRUE(view.TimersEnabled);
    EXPECT_EQ(list.Lines().at(0), "g: Value is not accessible in runtime");
    EXPECT_TRUE(debugger.Evaluations.empty()) << "a full refresh evaluates no watch in runtime";
    // Each tick picks the watches of its own mode: Second reads only s, Fast only the third line's
    // g. The log is not cleared between them, so the second expectation holds both entries.
    list.UpdateAllWatches(false, TWatchTick::Second);
    EXPECT_EQ(debugger.Evaluations, (std::vector<std::string>{"s/1"}));
    list.UpdateAllWatches(false, TWatchTick::Fast);
    EXPECT_EQ(debugger.Evaluations, (std::vector<std::string>{"s/1", "g/1"}));
    debugger.Run = TRun::Halted;
    // Once halted, the same call switches the timers off and refreshes the lines, so even g
    // without an update mode shows its value again.
    list.UpdateTimers();
    EXPECT_FALSE(view.TimersEnabled);
    EXPECT_EQ(list.Lines().at(0), "g: 42");
}

// Follows the breaks through one run and into the next. The steps build on each other: the scope
// moved to 0x5678 stays there to the end, and what is armed later depends on the address kept for
// st from the first stop.
TEST_F(Watches, BusBreaksArmGlobalsAndStaticsOnTheirOwnAddressOnly) {
    debugger.Run = TRun::Halted;
    TWatchPresenter list = Open();
    list.AddWatch(Watch("g", WatchUpdate::None, BusBreakOn::Write));
    list.AddWatch(Watch("l", WatchUpdate::None, BusBreakOn::Access));
    list.AddWatch(Watch("s", WatchUpdate::None, BusBreakOn::Access));
    list.AddWatch(Watch("st", WatchUpdate::None, BusBreakOn::Read));
    list.AddWatch(Watch("nothere", WatchUpdate::None, BusBreakOn::Read));
    // Setting a watch that cannot have one says why; a local gets none.
    EXPECT_EQ(debugger.Errors, (std::vector<std::string>{
                                   "Bus breakpoint not set on \"l\": it has no fixed address.",
                                   "Bus breakpoint not set on \"nothere\": Symbol not found"}));
    // Adding the watches has already made requests; clearing leaves only those of the explicit
    // call. Errors is kept, so its size of 2 shows that no message was repeated.
    debugger.BusBreaks.clear();
    list.ApplyBusBreaks();
    EXPECT_EQ(debugger.BusBreaks, (std::vector<std::string>{"clear", "256 w", "512 r w", "768 r"}));
    EXPECT_EQ(debugger.Scope, 0x1234U) << "the scope comes back";
    EXPECT_EQ(debugger.Errors.size(), 2U) << "a refresh tells nothing again";

    // Stopped in another module, the static keeps the address it was armed on in this run.
    debugger.Scope = 0x5678;
    debugger.BusBreaks.clear();
    list.ApplyBusBreaks();
    EXPECT_EQ(debugger.BusBreaks, (std::vector<std::string>{"clear", "256 w", "512 r w", "768 r"}));

    // 256 is g's address, the first to be armed, so s and st are not even requested after it.
    debugger.RefusedAddress = 256;
    debugger.BusBreaks.clear();
    list.ApplyBusBreaks();
    EXPECT_EQ(debugger.BusBreaks, (std::vector<std::string>{"clear", "256 w"}))
        << "the first refusal ends the loop";

    // While the target runs, neither applying nor closing may touch the breaks; closing a halted
    // one sends just the "clear".
    debugger.Run = TRun::Running;
    debugger.BusBreaks.clear();
    list.ApplyBusBreaks();
    list.Closing();
    EXPECT_TRUE(debugger.BusBreaks.empty());
    debugger.Run = TRun::Halted;
    list.Closing();
    EXPECT_EQ(debugger.BusBreaks, (std::vector<std::string>{"clear"}));
    // A new run resolves the static again.
    debugger.Run = TRun::None;
    // Applying with no debugger is what ends the old run and drops the kept address of st. Without
    // this call st would be armed on 768 again; now it is looked up in scope 0x5678, not found,
    // and left out below.
    list.ApplyBusBreaks();
    debugger.Run = TRun::Halted;
    debugger.RefusedAddress = 0;
    debugger.BusBreaks.clear();
    list.ApplyBusBreaks();
    EXPECT_EQ(debugger.BusBreaks, (std::vector<std::string>{"clear", "256 w", "512 r w"}));
}

// With a, b and c added the selection is 2. Deleting c moves it to 1; deleting a at 0 leaves it on
// b, which moved up; deleting b empties the list and gives -1.
TEST_F(Watches, DeletingKeepsTheSelectionInTheList) {
    TWatchPresenter list = Open();
    for (const char* name : {"a", "b", "c"}) {
        list.AddWatch(Watch(name));
    }
    list.DeleteSelected();
    EXPECT_EQ(list.Selection(), 1) << "the last line gone, the new last is selected";
    list.Select(0);
    list.DeleteSelected();
    EXPECT_EQ(list.Selection(), 0);
    list.DeleteSelected();
    EXPECT_EQ(list.Selection(), -1);
    EXPECT_TRUE(state.Watches.empty());
}

TEST(WatchHistory, ConfirmationsKeepTheNewestFirst) {
    std::vector<std::string> history;
    // One more than the history holds: the 33rd entry pushes out v1, so v2 becomes the last.
    for (int i = 1; i <= 33; ++i) {
        ConfirmWatchExpression(history, "v" + std::to_string(i));
    }
    ASSERT_EQ(history.size(), 32U);
    EXPECT_EQ(history.front(), "v33");
    EXPECT_EQ(history.back(), "v2");
    ConfirmWatchExpression(history, "V20");
    // Confirming the same text twice must move it to the front and not add a second copy.
    ConfirmWatchExpression(history, "V20");
    EXPECT_EQ(history.front(), "V20");
    EXPECT_EQ(std::count(history.begin(), history.end(), "V20"), 1);
    EXPECT_EQ(history.size(), 32U);
}

TEST(WatchesDesktop, TheSectionComesBackExactly) {
    TWatchState state;
    TWatch first = Watch("rec.mode", WatchUpdate::EverySecond, BusBreakOn::Write);
    first.Hex = true;
    state.Watches = {first, Watch("Count", WatchUpdate::Every10Ms)};
    state.History = {"rec.mode", "Count"};
    // The rectangle is given by its edges but saved as position and size: 101 - 1 = 100 wide and
    // 202 - 2 = 200 high.
    TWatchesDesktopSection section(state, [] { return TRect{1, 2, 101, 202}; }, {}, {});
    TLines lines;
    section.SaveDesktop(lines, false);
    EXPECT_EQ(lines,
              (TLines{"Rect=[1|2|100|200]", "WindowVisible=Yes", "WatchCount=2",
                      "WatchExpression0=rec.mode", "WatchUpdateMode0=sec", "BusBreakOn0=write",
                      "WatchHex0=Yes", "WatchInfo0=No", "WatchExpression1=Count",
                      "WatchUpdateMode1=mili", "BusBreakOn1=never", "WatchHex1=No", "WatchInfo1=No",
                      "WatchHistoryCount=2", "WHI=rec.mode", "WHI=Count"}));

    TWatchState loaded;
    // "count" differs from the saved "Count" only in case. Loading puts the saved entries first
    // and keeps an old one only if none of them matches it without regard to case, so "count" goes
    // and "older" stays.
    loaded.History = {"count", "older"};
    int deletes = 0;
    TWatchesDesktopSection reader(loaded, {}, [&] { ++deletes; }, {});
    int cursor = 0;
    reader.LoadDesktop(lines, cursor, false);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(loaded.Watches, state.Watches);
    EXPECT_EQ(loaded.History, (std::vector<std::string>{"rec.mode", "Count", "older"}));
    EXPECT_TRUE(loaded.Sync.WindowVisible);
}

// Mode and break names are matched by exact case, so "Sec" and "WRITE" fall back to None and
// Never. History entries are compared without case: "A" repeats "a" and is dropped, as is the
// empty one. The huge counts only bound the reading; the entries present decide how many are kept.
TEST(WatchesDesktop, UnknownNamesAndDamagedCountsReadSafely) {
    const TLines lines{"WatchCount=2000000000",
                       "WatchExpression0=a",
                       "WatchUpdateMode0=Sec",
                       "BusBreakOn0=WRITE",
                       "WatchExpression1=",
                       "WatchHistoryCount=99999",
                       "WHI=a",
                       "WHI=A",
                       "WHI="};
    TWatchState state;
    TWatchesDesktopSection reader(state, {}, {}, {});
    int cursor = 0;
    reader.LoadDesktop(lines, cursor, false);
    ASSERT_EQ(state.Watches.size(), 1U) << "an empty expression is skipped";
    EXPECT_EQ(state.Watches[0].UpdateMode, WatchUpdate::None);
    EXPECT_EQ(state.Watches[0].BusBreak, BusBreakOn::Never);
    EXPECT_EQ(state.History, (std::vector<std::string>{"a"}));
}

// A damaged section is read in one pass: each list ends at its first entry missing, with one
// message naming its count's line, however many lines lie between.
TEST(WatchesDesktop, ADamagedSectionIsReadInOnePassWithOneMessagePerList) {
    TLines lines{"[Watches]", "WatchCount=40000", "WatchExpression0=a", "WatchUpdateMode0=sec"};
    for (int i = 0; i < 40000; ++i) {
        lines.emplace_back("junk");
    }
    lines.insert(lines.end(), {"WatchHistoryCount=40000", "WHI=x", "[_end_]"});
    TWatchState state;
    TWatchesDesktopSection section(state, {}, {}, {});
    TProgramOptions options;
    TDesktopFile desktop(options);
    // The section is registered by address, so it is declared before the desktop file and outlives
    // it.
    desktop.Register(&section);
    std::vector<std::string> messages;
    desktop.onDamaged = [&](const std::string&, int line, const std::string& message) {
        messages.push_back(std::to_string(line) + " " + message);
    };
    (void)desktop.Apply(lines, {});
    ASSERT_EQ(state.Watches.size(), 1U);
    EXPECT_EQ(state.Watches[0].Expression, "a");
    EXPECT_EQ(state.Watches[0].UpdateMode, WatchUpdate::EverySecond);
    EXPECT_EQ(state.History, std::vector<std::string>{"x"});
    EXPECT_EQ(messages,
              (std::vector<std::string>{"2 \"WatchCount\" is 40000, but only 1 entries follow",
                                        "40005 \"WatchHistoryCount\" is 40000, but only 1 "
                                        "entries follow"}));
}

TEST_F(Watches, TheDialogEvaluatesAndModifies) {
    TWatchDialogPresenter dialog(true, debugger, debugger);
    EXPECT_EQ(dialog.Caption(), "Evaluate/Modify");
    dialog.Watch = Watch("s");
    EXPECT_FALSE(dialog.CanUpdate()) << "no debugger";
    debugger.Run = TRun::Running;
    // Evaluating is possible on a running target, but modifying needs a halted one.
    EXPECT_TRUE(dialog.CanUpdate());
    EXPECT_FALSE(dialog.CanModify());
    debugger.Run = TRun::Halted;
    dialog.Watch.MemberNames = true;
    // Fills both value fields from separate evaluations: the current value follows the watch's
    // MemberNames option, while the new value is always read without it here, giving "(2,1)".
    dialog.Update(true);
    EXPECT_EQ(dialog.CurrentValue, "(b:2,a:1)");
    EXPECT_EQ(dialog.NewValue, "(2,1)") << "the new value without member names";
    EXPECT_EQ(dialog.AddressText, "00000200h");
    EXPECT_TRUE(dialog.DumpButtonEnabled);
    EXPECT_EQ(dialog.DumpAddress(), 0x200U);

    dialog.Watch = Watch("g");
    dialog.NewValue = "5000";
    EXPECT_EQ(dialog.DefaultButton(true), TWatchDialogPresenter::TButton::Modify);
    EXPECT_EQ(dialog.DefaultButton(false), TWatchDialogPresenter::TButton::Ok);
    // Matters when the argument is false: the default then changes from Ok to Update.
    dialog.UpdateIsDefault = true;
    EXPECT_EQ(dialog.DefaultButton(false), TWatchDialogPresenter::TButton::Update);
    EXPECT_EQ(dialog.Modify(false), std::optional<std::string>("Bad new value"));
    dialog.NewValue = "7";
    EXPECT_EQ(dialog.Modify(false), std::nullopt);
    // CurrentValue last held the text of s, so 42 shows that modifying evaluates g again; it is
    // not 7 because the fake stores nothing.
    EXPECT_EQ(dialog.CurrentValue, "42");

    dialog.Watch = Watch("missing");
    dialog.Update(true);
    // A failed evaluation also clears the address and disables the dump button, so nothing of the
    // earlier symbol's address remains.
    EXPECT_EQ(dialog.CurrentValue, "Symbol not found");
    EXPECT_TRUE(dialog.AddressText.empty());
    EXPECT_FALSE(dialog.DumpButtonEnabled);

    dialog.Watch = Watch("");
    // An empty expression blocks closing only when the argument is false.
    EXPECT_FALSE(dialog.CanClose(false));
    EXPECT_TRUE(dialog.CanClose(true));
    dialog.Watch = Watch("g");
    dialog.Watch.Hex = true;
    // Confirming writes to the shared state: the Hex choice is remembered for later and the
    // expression enters the history.
    dialog.Confirm(state);
    EXPECT_TRUE(state.RememberedHex);
    EXPECT_EQ(state.History, (std::vector<std::string>{"g"}));
}

// Codes 3 and 7 share one text, so a text cannot be turned back into its code.
TEST(EvalErrorTexts, CodesReadAsTheirTexts) {
    EXPECT_EQ(EvalErrorText(0), "O.K.");
    EXPECT_EQ(EvalErrorText(3), "Invalid syntax");
    EXPECT_EQ(EvalErrorText(7), "Invalid syntax");
    EXPECT_EQ(EvalErrorText(15), "Module name not found");
    EXPECT_EQ(EvalErrorText(16), "Error in evaluating");
}

} // namespace
} // namespace ds
