/*
 * Keeps watched expressions in the shared TWatchState and the text shown for them in the
 * presenter's own lines, matched by index, so code that changes one list must change the other.
 * Texts come from the evaluator, and what may be read depends on whether the target is halted or
 * running. A timer tick or a change of run state passes through UpdateAllWatches to
 * UpdateWatchLine and on to the view. Bus breakpoints are rebuilt as a whole from the list while
 * the target is halted. The desktop section saves and reloads the same state; the dialog presenter
 * works on one expression of its own.
 */
#include "debugger/watches.h"

#include "debugger/i_debug_evaluator.h"
#include "debugger/i_debug_run_state.h"

#include "foundation/ascii.h"
#include "foundation/number_conv.h"

#include <algorithm>
#include <array>

namespace ds {
namespace {

// Indexed by the WatchUpdate and BusBreakOn values, and also the words stored in the desktop file:
// a new value needs its name at the same index, and a renamed word would no longer match in files
// already saved.
constexpr std::array<std::string_view, 3> UpdateModeNames = {"none", "sec", "mili"};
constexpr std::array<std::string_view, 4> BusBreakNames = {"read", "write", "access", "never"};

// The index of an exactly matching name, else def.
template <std::size_t N>
std::uint8_t IndexOfName(const std::array<std::string_view, N>& names, std::string_view text,
                         std::uint8_t def) {
    // The position is the value: "sec" stands at index 1, which is WatchUpdate::EverySecond. Case
    // counts, so "Sec" gives def.
    const auto* found = std::find(names.begin(), names.end(), text);
    return found == names.end() ? def : static_cast<std::uint8_t>(found - names.begin());
}

bool ContainsNoCase(const std::vector<std::string>& list, std::string_view text) {
    const std::string upper = UpperCase(text);
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& entry) { return UpperCase(entry) == upper; });
}

std::string LineOf(const TWatch& watch, std::string_view text) {
    return watch.Expression + ": " + std::string(text);
}

} // namespace

IWatchView::~IWatchView() = default;

// The new spelling replaces the old one: confirming "B" over {"a", "b", "c"} gives {"B", "a",
// "c"}. The expression must not be a view into the history itself, because the erase moves or
// destroys entries before the insert copies the text.
void ConfirmWatchExpression(std::vector<std::string>& history, std::string_view expression) {
    const std::string upper = UpperCase(expression);
    std::erase_if(history, [&](const std::string& entry) { return UpperCase(entry) == upper; });
    history.insert(history.begin(), std::string(expression));
    if (history.size() > WatchHistoryLimit) {
        history.resize(WatchHistoryLimit);
    }
}

void TWatchesDesktopSection::SaveDesktop(TLines& lines, bool userLayout) const {
    // Has to come before the writes below, which take the place and the visibility from the state
    // and not from the window.
    m_state.Sync.TakePlace(m_openRect ? m_openRect() : std::nullopt, m_state.Rect, true);
    WriteRectField(lines, "Rect", m_state.Rect);
    WriteBoolField(lines, "WindowVisible", m_state.Sync.WindowVisible);
    // A user layout carries only place and visibility. LoadDesktop stops at the same point, so the
    // two must change together.
    if (userLayout) {
        return;
    }
    WriteInt64Field(lines, "WatchCount", static_cast<std::int64_t>(m_state.Watches.size()));
    for (std::size_t i = 0; i < m_state.Watches.size(); ++i) {
        const TWatch& watch = m_state.Watches[i];
        const std::string n = std::to_string(i);
        WriteStrField(lines, "WatchExpression" + n, watch.Expression);
        // A value outside the table is written as a valid word instead of indexing past the end:
        // an UpdateMode of 7 becomes "none", and an unknown bus break becomes "never".
        WriteStrField(
            lines, "WatchUpdateMode" + n,
            UpdateModeNames[watch.UpdateMode < UpdateModeNames.size() ? watch.UpdateMode : 0]);
        WriteStrField(lines, "BusBreakOn" + n,
                      BusBreakNames[watch.BusBreak < BusBreakNames.size() ? watch.BusBreak
                                                                          : BusBreakOn::Never]);
        WriteBoolField(lines, "WatchHex" + n, watch.Hex);
        WriteBoolField(lines, "WatchInfo" + n, watch.MemberNames);
    }
    // A confirmation trims the history to 32, but a load can leave up to 64 entries, and those are
    // all kept when saving.
    const std::size_t history = std::min(m_state.History.size(), WatchHistoryLoadLimit);
    WriteInt64Field(lines, "WatchHistoryCount", static_cast<std::int64_t>(history));
    for (std::size_t i = 0; i < history; ++i) {
        // The entries share one key and are told apart by their order alone.
        WriteStrField(lines, "WHI", m_state.History[i]);
    }
}

void TWatchesDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    // Read into a copy, so that a missing or unreadable field leaves the state's rectangle as it
    // was.
    TRect rect = m_state.Rect;
    if (ReadRectField(lines, cursor, "Rect", rect, UnclampedScreen)) {
        m_state.Rect = rect;
    }
    m_state.Sync.WindowVisible = ReadBoolField(lines, cursor, "WindowVisible", false);
    if (userLayout) {
        return;
    }
    // An open window holds lines that run parallel to the watches, so it has to drop both itself.
    // The clear that follows covers the case where no callback was given.
    if (m_deleteAll) {
        m_deleteAll();
    }
    m_state.Watches.clear();
    // The writer numbers the watches without a gap and writes each one's keys together: a list
    // ends at the first entry missing and a watch's keys are read where they stand, so a damaged
    // section is read in one pass however large its counts.
    const TListCount count = ReadListCount(lines, cursor, "WatchCount");
    for (std::int64_t i = 0; i < count.count; ++i) {
        const std::string n = std::to_string(i);
        // Looks ahead with a copy of the cursor, so a missing entry ends the list without moving
        // the real cursor past the history that follows.
        if (int at = cursor; !FindField(lines, at, "WatchExpression" + n)) {
            ReportShortList("WatchCount", count, i);
            break;
        }
        TWatch watch;
        watch.Expression = ReadStrField(lines, cursor, "WatchExpression" + n, "");
        watch.UpdateMode =
            IndexOfName(UpdateModeNames, ReadStrFieldIfAt(lines, cursor, "WatchUpdateMode" + n, ""),
                        WatchUpdate::None);
        watch.BusBreak =
            IndexOfName(BusBreakNames, ReadStrFieldIfAt(lines, cursor, "BusBreakOn" + n, ""),
                        BusBreakOn::Never);
        watch.Hex = ReadBoolFieldIfAt(lines, cursor, "WatchHex" + n, false);
        watch.MemberNames = ReadBoolFieldIfAt(lines, cursor, "WatchInfo" + n, false);
        // Dropped only after its other keys were read, which leaves the cursor at the next watch.
        // Indexes in memory can therefore be lower than the numbers in the file.
        if (!watch.Expression.empty()) {
            m_state.Watches.push_back(std::move(watch));
        }
    }
    const TListCount historyCount = ReadListCount(lines, cursor, "WatchHistoryCount");
    // With a count of zero the history in memory stays untouched.
    if (historyCount.count > 0) {
        std::vector<std::string> history;
        for (std::int64_t i = 0; i < historyCount.count && history.size() < WatchHistoryLoadLimit;
             ++i) {
            if (int at = cursor; !FindField(lines, at, "WHI")) {
                ReportShortList("WatchHistoryCount", historyCount, i);
                break;
            }
            std::string entry = ReadStrField(lines, cursor, "WHI", "");
            if (!entry.empty() && !ContainsNoCase(history, entry)) {
                history.push_back(std::move(entry));
            }
        }
        // Entries from the file come first and those in memory fill the places left: "x", "y" from
        // the file over "Y", "z" in memory gives "x", "y", "z".
        for (const std::string& entry : m_state.History) {
            if (history.size() >= WatchHistoryLoadLimit) {
                break;
            }
            if (!ContainsNoCase(history, entry)) {
                history.push_back(entry);
            }
        }
        m_state.History = std::move(history);
    }
    // Comes last, so the callback finds the watches and the history complete. A user layout has
    // returned before this point and does not call it.
    if (m_loaded) {
        m_loaded();
    }
}

TWatchPresenter::TWatchPresenter(TWatchState& state, IDebugRunState& run,
                                 IDebugEvaluator& evaluator, IBusBreaks& busBreaks,
                                 IWatchView& view)
    : m_state(state), m_run(run), m_evaluator(evaluator), m_busBreaks(busBreaks), m_view(view) {
    // This already calls LinesChanged on the view, so whatever the view's handler uses must exist
    // before the presenter is constructed.
    Reload();
}

void TWatchPresenter::Reload() {
    m_lines.clear();
    for (const TWatch& watch : m_state.Watches) {
        m_lines.push_back(watch.Expression);
    }
    // Keeps the selection within the new list: 5 becomes 2 when three lines remain, and -1 becomes
    // 0 as soon as there is a line.
    m_selection = m_lines.empty()
                      ? -1
                      : std::min(std::max(m_selection, 0), static_cast<int>(m_lines.size()) - 1);
    UpdateAllWatches(true, TWatchTick::None);
}

void TWatchPresenter::Select(int index) {
    m_selection = index >= 0 && index < static_cast<int>(m_lines.size()) ? index : -1;
    m_view.LinesChanged();
}

void TWatchPresenter::AddWatch(TWatch watch) {
    // Read before the move below empties the watch. A watch with a timed update may be evaluated
    // at once even while the target runs.
    const bool runtime = watch.UpdateMode != WatchUpdate::None;
    m_state.Watches.push_back(std::move(watch));
    m_lines.push_back(m_state.Watches.back().Expression);
    m_selection = static_cast<int>(m_lines.size()) - 1;
    UpdateWatchLine(m_selection, runtime);
    // Arms the whole list again, but only the new watch reports why it got no breakpoint.
    ApplyBusBreaks(m_selection);
}

void TWatchPresenter::ReplaceWatch(int index, TWatch watch) {
    if (index < 0 || index >= static_cast<int>(m_lines.size())) {
        return;
    }
    const bool runtime = watch.UpdateMode != WatchUpdate::None;
    m_state.Watches[static_cast<std::size_t>(index)] = std::move(watch);
    m_lines[static_cast<std::size_t>(index)] =
        m_state.Watches[static_cast<std::size_t>(index)].Expression;
    UpdateWatchLine(index, runtime);
    ApplyBusBreaks(index);
}

void TWatchPresenter::DeleteSelected() {
    if (m_selection < 0 || m_selection >= static_cast<int>(m_lines.size())) {
        return;
    }
    m_state.Watches.erase(m_state.Watches.begin() + m_selection);
    m_lines.erase(m_lines.begin() + m_selection);
    // The same index now names the following watch. Deleting the last of three moves the selection
    // from 2 to 1, and deleting the only one gives -1.
    m_selection = std::min(m_selection, static_cast<int>(m_lines.size()) - 1);
    m_view.LinesChanged();
    // The rebuild is what removes the deleted watch's breakpoint. On a running target it does
    // nothing, so the breakpoint stays until a later call finds the target halted.
    ApplyBusBreaks();
}

void TWatchPresenter::DeleteAll() {
    m_state.Watches.clear();
    m_lines.clear();
    m_selection = -1;
    m_view.LinesChanged();
    ApplyBusBreaks();
}

void TWatchPresenter::UpdateWatchLine(int index, bool runtime) {
    if (index < 0 || index >= static_cast<int>(m_lines.size())) {
        return;
    }
    const TWatch& watch = m_state.Watches[static_cast<std::size_t>(index)];
    std::string text;
    if (!m_run.IsDebuggerInitialized()) {
        text = "Debugger not initialized";
    } else if (!m_run.IsTargetHalted() && !m_run.IsTargetRunning()) {
        text = "Value is not accessible";
    } else if (m_run.IsTargetRunning() && !runtime) {
        // Without runtime a running target is not read, and the line keeps its last text.
        return;
    } else {
        const std::uint8_t flags =
            static_cast<std::uint8_t>((watch.Hex ? EvalFlags::Hex : EvalFlags::Decimal) |
                                      (watch.MemberNames ? EvalFlags::MemberNames : 0));
        const TEvalResult result = m_evaluator.EvaluateExpression(watch.Expression, flags);
        text = result.Ok ? result.Text : std::string(EvalErrorText(result.Code));
    }
    std::string line = LineOf(watch, text);
    if (line != m_lines[static_cast<std::size_t>(index)]) {
        m_lines[static_cast<std::size_t>(index)] = std::move(line);
    }
    m_view.LinesChanged();
}

void TWatchPresenter::UpdateAllWatches(bool full, TWatchTick tick) {
    const bool running = m_run.IsTargetRunning();
    for (std::size_t i = 0; i < m_state.Watches.size(); ++i) {
        const TWatch& watch = m_state.Watches[i];
        const auto index = static_cast<int>(i);
        // While the target runs, a full refresh marks only the watches without a timed update. A
        // timed one keeps its text until its own timer ticks, since a full refresh comes with
        // TWatchTick::None and matches neither case below.
        if (full && running && watch.UpdateMode == WatchUpdate::None) {
            m_lines[i] = LineOf(watch, "Value is not accessible in runtime");
        } else if (running) {
            if ((tick == TWatchTick::Second && watch.UpdateMode == WatchUpdate::EverySecond) ||
                (tick == TWatchTick::Fast && watch.UpdateMode == WatchUpdate::Every10Ms)) {
                UpdateWatchLine(index, true);
            }
        } else if (full || m_run.IsTargetHalted()) {
            // Off the run, the update mode no longer matters. A full refresh gets here even when
            // the target is neither halted nor running, so that the line can say why there is no
            // value.
            UpdateWatchLine(index, false);
        }
    }
    m_view.LinesChanged();
}

void TWatchPresenter::UpdateTimers() {
    m_view.SetTimersEnabled(m_run.IsTargetRunning());
    UpdateAllWatches(true, TWatchTick::None);
    ApplyBusBreaks();
}

void TWatchPresenter::ApplyBusBreaks(int told) {
    if (!m_run.IsDebuggerInitialized()) {
        // Remembered addresses hold for one debugging run only; the next program may place its
        // statics elsewhere.
        m_armed.clear();
        return;
    }
    if (!m_run.IsTargetHalted()) {
        return;
    }
    m_busBreaks.ClearAllBusBreaks();
    // BusAddress switches the symbol scope while it resolves names, so the present one is saved
    // here and put back after the loop.
    const std::uint32_t scope = m_busBreaks.GetSymbolScope();
    for (std::size_t i = 0; i < m_state.Watches.size(); ++i) {
        const TWatch& watch = m_state.Watches[i];
        if (watch.BusBreak == BusBreakOn::Never) {
            continue;
        }
        const std::optional<std::uint32_t> address =
            BusAddress(watch.Expression, scope, static_cast<int>(i) == told);
        if (!address) {
            continue;
        }
        const bool onRead =
            watch.BusBreak == BusBreakOn::Read || watch.BusBreak == BusBreakOn::Access;
        const bool onWrite =
            watch.BusBreak == BusBreakOn::Write || watch.BusBreak == BusBreakOn::Access;
        if (!m_busBreaks.SetBusBreak(*address, onRead, onWrite)) {
            // The first refusal ends the arming, and later watches in the list get no breakpoint.
            // Leaving by break and not by return still restores the scope.
            break;
        }
    }
    m_busBreaks.SetSymbolScope(scope);
}

// Tries the global scope, then the present one, then the address remembered for the same text. It
// leaves the symbol scope changed; ApplyBusBreaks restores it.
std::optional<std::uint32_t> TWatchPresenter::BusAddress(const std::string& expression,
                                                         std::uint32_t scope, bool tell) {
    // A global resolves in the global scope. A static of a module is seen only in its module:
    // in the present scope it is taken when it has an address of its own, so a local (in a
    // register or a frame that goes with its call) never gets a breakpoint that would later
    // watch another call's data.
    m_busBreaks.SetSymbolScope(0);
    TEvalResult found = m_evaluator.EvaluateExpression(expression, EvalFlags::Decimal);
    bool local = false;
    if (!found.Ok && scope != 0) {
        m_busBreaks.SetSymbolScope(scope);
        const TEvalResult own = m_evaluator.EvaluateExpression(expression, EvalFlags::Decimal);
        // Only chooses the wording of the message. For a local, found still holds the failure from
        // the global scope, so the code goes on to the remembered address.
        local = own.Ok && !own.OwnAddress;
        if (own.OwnAddress) {
            found = own;
        }
    }
    if (found.Ok) {
        m_armed[expression] = found.Address;
        return found.Address;
    }
    // Armed once in this run, a static keeps its address when the program is stopped in
    // another module.
    if (const auto armed = m_armed.find(expression); armed != m_armed.end()) {
        return armed->second;
    }
    if (tell) {
        m_busBreaks.ShowBusBreakError("Bus breakpoint not set on \"" + expression + "\": " +
                                      (local ? std::string("it has no fixed address.")
                                             : std::string(EvalErrorText(found.Code))));
    }
    return std::nullopt;
}

void TWatchPresenter::Closing() {
    if (m_run.IsDebuggerInitialized() && m_run.IsTargetHalted()) {
        m_busBreaks.ClearAllBusBreaks();
    }
}

std::string_view TWatchDialogPresenter::Caption() const noexcept {
    return m_evaluateForm ? "Evaluate/Modify" : "Watch Properties";
}

bool TWatchDialogPresenter::CanUpdate() const {
    return !Watch.Expression.empty() && m_run.IsDebuggerInitialized() &&
           (m_run.IsTargetHalted() || m_run.IsTargetRunning());
}

// Writing needs a halted target, whereas CanUpdate also accepts a running one.
bool TWatchDialogPresenter::CanModify() const {
    return !Watch.Expression.empty() && !NewValue.empty() && m_run.IsDebuggerInitialized() &&
           m_run.IsTargetHalted();
}

TWatchDialogPresenter::TButton TWatchDialogPresenter::DefaultButton(bool newValueFocused) const {
    if (CanModify() && newValueFocused) {
        return TButton::Modify;
    }
    return UpdateIsDefault ? TButton::Update : TButton::Ok;
}

std::uint8_t TWatchDialogPresenter::Flags(bool memberNames) const noexcept {
    return static_cast<std::uint8_t>((Watch.Hex ? EvalFlags::Hex : EvalFlags::Decimal) |
                                     (memberNames ? EvalFlags::MemberNames : 0));
}

// A failed evaluation shows the error as the current value and clears the address, but leaves
// NewValue as it was typed.
void TWatchDialogPresenter::Update(bool dumpWindowOpen) {
    const TEvalResult result =
        m_evaluator.EvaluateExpression(Watch.Expression, Flags(Watch.MemberNames));
    if (!result.Ok) {
        CurrentValue = std::string(EvalErrorText(result.Code));
        AddressText.clear();
        DumpButtonEnabled = false;
        return;
    }
    AddressText = LongToHex(result.Address) + "h";
    DumpButtonEnabled = dumpWindowOpen;
    CurrentValue = result.Text;
    NewValue = result.Text;
    if (Watch.MemberNames) {
        // NewValue is what Modify passes to the evaluator, so it takes the text without member
        // names. If this second evaluation fails, it becomes empty and CanModify turns false.
        const TEvalResult plain = m_evaluator.EvaluateExpression(Watch.Expression, Flags(false));
        NewValue = plain.Ok ? plain.Text : std::string();
    }
}

std::optional<std::string> TWatchDialogPresenter::Modify(bool dumpWindowOpen) {
    const TEvalResult result = m_evaluator.ModifyExpression(
        Watch.Expression, NewValue, Watch.Hex ? EvalFlags::Hex : EvalFlags::Decimal);
    if (!result.Ok) {
        return std::string(EvalErrorText(result.Code));
    }
    // Reads the value back, so the fields show what the target now holds and NewValue may change
    // its format.
    Update(dumpWindowOpen);
    return std::nullopt;
}

std::optional<std::uint32_t> TWatchDialogPresenter::DumpAddress() const {
    if (AddressText.size() < 2) {
        return std::nullopt;
    }
    // Cuts off the trailing "h" that Update appended: "0000FF10h" is read as FF10, which is 65296.
    // Text that is not hexadecimal gives -1 and is refused with the negatives.
    const std::int64_t address = HexToInt64Def(AddressText.substr(0, AddressText.size() - 1), -1);
    if (address < 0 || address > 0xFFFFFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(address);
}

bool TWatchDialogPresenter::CanClose(bool cancelled) const {
    return cancelled || !Watch.Expression.empty();
}

void TWatchDialogPresenter::Confirm(TWatchState& state) const {
    state.RememberedHex = Watch.Hex;
    state.RememberedMemberNames = Watch.MemberNames;
    ConfirmWatchExpression(state.History, Watch.Expression);
}

} // namespace ds
