/*
 * Builds the program's debugger together with six tool windows and ties them to the editor, the
 * desktop file and the main panel. An adapter per window creates it on demand, hands it to a
 * holder that tracks it until it closes, and keeps its bounds for the next opening. When the
 * debugger asks for a sync, the window's state object picks update, close, show or nothing, and
 * the adapter carries that out. One aggregate owns the debugger, states, adapters and desktop
 * sections, registers them while it is constructed and undoes this in its destructor. Callers hold
 * it as an opaque shared handle and reach its parts through free functions.
 */
#include "debugger/ui/program_debugger_window.h"

#include "debugger/breakpoints_section.h"
#include "debugger/breaks_win_presenter.h"
#include "debugger/editor_debug_link.h"
#include "debugger/i_breaks_window.h"
#include "debugger/program_debugger.h"
#include "debugger/registers_presenter.h"
#include "debugger/session_registers.h"
#include "debugger/symbol_browser.h"
#include "debugger/ui/breaks_win.h"
#include "debugger/ui/browse_win.h"
#include "debugger/ui/dump_win.h"
#include "debugger/ui/editor_disasm_view.h"
#include "debugger/ui/int_vect_win.h"
#include "debugger/ui/registers_win.h"
#include "debugger/ui/watch_win.h"

#include "cpu/cpu_bean.h"
#include "editor/ui/editor_win.h"
#include "items/i_source_editor.h"
#include "platform/clock.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "shell/desktop_file.h"
#include "shell/shell_services.h"
#include "shell/ui/arranged_window.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/tool_window_placer.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace ds {

namespace {

// A debugger tool window made when it is first shown and freed when it closes, listed with the
// main window (whose busy state disables it) while it lives, unless it is a viewer that stays
// usable while the program is busy.
template <class TWin> class TToolWindowHolder {
public:
    // A viewer usable while busy gets a null panel, so it is neither listed nor unlisted. The
    // panel is also null when the main window is not a TKS_MainPanel; the holder then works the
    // same, only without the listing.
    explicit TToolWindowHolder(QWidget* mainWindow, bool usableWhileBusy = false)
        : m_mainWindow(mainWindow), m_usableWhileBusy(usableWhileBusy),
          m_mainPanel(usableWhileBusy ? nullptr : dynamic_cast<TKS_MainPanel*>(mainWindow)) {}
    // A window still open is deleted at once here, not through close(). If something else, such as
    // its Qt parent, destroyed it first, the QPointer is already null and nothing is deleted
    // twice. Unlisting comes before the deletion because it passes the window's pointer to the
    // panel.
    ~TToolWindowHolder() {
        if (m_window) {
            Unlist();
            delete m_window.data();
        }
    }
    // A copy would share the window and delete it a second time, and the window's close handler
    // would still point to the holder it was made with.
    TToolWindowHolder(const TToolWindowHolder&) = delete;
    TToolWindowHolder& operator=(const TToolWindowHolder&) = delete;

    // Takes a window just made; closing it frees it and calls closed with its bounds.
    void Adopt(TWin* window, std::function<void(const TRect&)> closed) {
        // Set before the listing below and before the first Raise, since Raise, Bounds and Unlist
        // work only through this pointer. The caller adopts only when Window() is null; a window
        // already held would be forgotten here without being closed.
        m_window = window;
        // Qt frees the widget after an accepted close, so the holder deletes only a window that is
        // still open when the holder itself goes.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Qt does not count this window when it decides whether the last window has closed, so an
        // open tool window does not keep the application running.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        // The handler captures the holder's address, so the holder must stay where it is while the
        // window lives. The caller's function is moved into the handler and lives as long as the
        // handler does.
        window->onClosed = [this, closed = std::move(closed)](const TRect& bounds) {
            closed(bounds);
            // This must come before the pointer is cleared: Unlist does nothing once m_window is
            // null, and the panel would keep a pointer to a window about to be deleted.
            Unlist();
            // Closed, the window is gone for every caller even while its deletion waits for
            // the handler that closed it: showing it again makes a new one.
            m_window = nullptr;
        };
        if (m_mainPanel != nullptr) {
            m_mainPanel->AddToolWindow(window);
        }
    }
    // Shows it in front; a window the busy state disabled stays hidden until the busy state ends.
    void Raise() {
        // Returning early for a disabled window also leaves a visible one where it is in the
        // stacking order.
        if (!m_window || !m_window->isEnabled()) {
            return;
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    [[nodiscard]] TWin* Window() const { return m_window.data(); }
    [[nodiscard]] QWidget* MainWindow() const { return m_mainWindow; }
    // The parent of the window to make: a disabled parent disables its windows too, so a viewer
    // has none.
    [[nodiscard]] QWidget* Parent() const { return m_usableWhileBusy ? nullptr : m_mainWindow; }
    // Gives the bounds of the open window, or nothing when there is none, so that callers can fall
    // back to their remembered place.
    [[nodiscard]] std::optional<TRect> Bounds() const {
        if (!m_window) {
            return std::nullopt;
        }
        const QRect r = m_window->geometry();
        // QRect's right() and bottom() name the last pixel inside, while TRect's edges lie one
        // past it. A window at left 100 with width 300 has right() 399 and is stored as 100 to
        // 400, from which PlaceWindow gets 400 - 100 = 300 again. Without the + 1 a window would
        // shrink by a pixel at every reopening.
        return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }

private:
    // Needs m_window still set; for a viewer, or without a main panel, it does nothing.
    void Unlist() {
        if (m_mainPanel != nullptr && m_window) {
            m_mainPanel->RemoveToolWindow(m_window);
        }
    }

    QWidget* m_mainWindow;
    bool m_usableWhileBusy;
    TKS_MainPanel* m_mainPanel;
    QPointer<TWin> m_window;
};

// A debugger window's place in the default arrangement; while it is not open, rect keeps the
// place for its next opening.
template <class TWindowOf>
TArrangedWindow ArrangedDebugWindow(TArrangedPlace place, TWindowOf windowOf, TRect& rect) {
    // The callbacks keep a reference to rect, not a copy, so they see later changes to it; rect
    // must outlive the returned object and its copies. windowOf is copied in and asked anew at
    // each call, as the window behind it comes and goes.
    TArrangedWindow arranged;
    arranged.place = place;
    arranged.window = [windowOf]() -> QWidget* { return windowOf(); };
    arranged.remembered = [&rect] { return rect; };
    arranged.remember = [&rect](const TRect& bounds) { rect = bounds; };
    return arranged;
}

// Applies r only when it has both width and height, so an empty rect leaves the window where it
// was already placed. With keepWidth only position and height are taken: {10, 20, 310, 220} gives
// 300 by 200, but a window 450 wide becomes 450 by 200.
void PlaceWindow(QWidget& window, const TRect& r, bool keepWidth) {
    if (r.left < r.right && r.top < r.bottom) {
        window.setGeometry(r.left, r.top, keepWidth ? window.width() : r.right - r.left,
                           r.bottom - r.top);
    }
}

// The Breakpoints window; its bounds are kept for the next opening.
class TProgramBreaksWindow final : public IBreaksWindow {
public:
    // The presenter is only referenced: it outlives each window made here, so a reopened window
    // works on the same presenter.
    TProgramBreaksWindow(TBreaksWinPresenter& presenter, QWidget* mainWindow)
        : m_presenter(presenter), m_holder(mainWindow) {}

    void ShowBreaksWindow() override {
        if (m_holder.Window() == nullptr) {
            auto* window = new TBreaksWin(m_presenter, m_holder.MainWindow());
            // Without kept bounds the window stays where its own constructor put it.
            if (m_bounds) {
                PlaceWindow(*window, *m_bounds, false);
            }
            m_holder.Adopt(window, [this](const TRect& bounds) { m_bounds = bounds; });
        }
        m_holder.Raise();
    }
    // Does nothing while the window is closed.
    void RefreshBreaksWindow() override {
        if (TBreaksWin* window = m_holder.Window()) {
            window->Fill();
        }
    }
    [[nodiscard]] bool IsBreaksWindowOpen() const override { return m_holder.Window() != nullptr; }
    // The open window's present geometry wins over m_bounds, which may be stale while the user
    // moves the window and is brought up to date when it closes.
    [[nodiscard]] std::optional<TRect> BreaksWindowBounds() const override {
        const std::optional<TRect> open = m_holder.Bounds();
        return open ? open : m_bounds;
    }
    // Stores the bounds even while the window is open, then moves it. On closing, the stored value
    // is replaced by the window's final geometry.
    void SetBreaksWindowBounds(const TRect& bounds) override {
        m_bounds = bounds;
        if (TBreaksWin* window = m_holder.Window()) {
            PlaceWindow(*window, bounds, false);
        }
    }
    [[nodiscard]] TBreaksWin* Window() const { return m_holder.Window(); }

private:
    TBreaksWinPresenter& m_presenter;
    TToolWindowHolder<TBreaksWin> m_holder;
    std::optional<TRect> m_bounds;
};

// The CPU bean of the current project; null without one.
const TCpu* CurrentCpu(const std::function<TProjectStd*()>& currentProject) {
    // Null comes out in each of these cases: an empty function, no current project, no CPU bean,
    // or a bean that is not a TCpu. Callers must test the result.
    const TProjectStd* project = currentProject ? currentProject() : nullptr;
    return project != nullptr ? dynamic_cast<const TCpu*>(project->TargetCpuBean()) : nullptr;
}

// The Memory Dump window; its state and bounds stay for the next opening.
class TProgramDumpWindow final : public IDumpWindow {
public:
    // State and session are held by reference and must outlive this object; the project is asked
    // for through the function, since the current one can change between openings.
    TProgramDumpWindow(TDumpState& state, TDebugSession& session,
                       std::function<TProjectStd*()> currentProject, QWidget* mainWindow)
        : m_state(state), m_session(session), m_currentProject(std::move(currentProject)),
          m_holder(mainWindow) {}

    void ShowDumpWindow() override {
        if (m_holder.Window() == nullptr) {
            Create();
        }
        m_holder.Raise();
    }
    void SyncDumpWindow(bool sessionActive) override {
        // Sync gets whether the window is open and whether a session is active, and picks the
        // action. Update and Close use the window without a null test, so they rely on Sync
        // returning them only for an open window.
        switch (m_state.Sync.Sync(IsDumpWindowOpen(), sessionActive)) {
        case TDebugWindowAction::Update:
            m_holder.Window()->Presenter().RefreshValues(true);
            break;
        case TDebugWindowAction::Close:
            m_holder.Window()->close();
            break;
        case TDebugWindowAction::Show:
            ShowDumpWindow();
            break;
        case TDebugWindowAction::None:
            break;
        }
    }
    // With the window closed the address is dropped, not kept for the next opening.
    void DumpSetAddress(std::uint32_t address) override {
        if (TDumpWin* window = m_holder.Window()) {
            window->Presenter().SetAddress(address);
        }
    }
    [[nodiscard]] bool IsDumpWindowOpen() const override { return m_holder.Window() != nullptr; }
    [[nodiscard]] std::optional<TRect> OpenRect() const { return m_holder.Bounds(); }
    [[nodiscard]] TDumpWin* Window() const { return m_holder.Window(); }
    // "&Edit" of the dump; Evaluate/Modify is the debugger's.
    std::function<void(const std::string& expression, bool hex)> onEdit;

private:
    void Create() {
        // The CPU is looked up when the window is made, so the end of the address space comes from
        // the project current at that moment. Without a CPU, DumpAddressSpaceEnd is given no value
        // and decides the end itself.
        const TCpu* cpu = CurrentCpu(m_currentProject);
        auto* window = new TDumpWin(
            m_state, m_session, m_session,
            DumpAddressSpaceEnd(cpu != nullptr ? cpu->GetAddressSpace() : std::nullopt),
            m_holder.MainWindow());
        // Beside the registers, which stay on top in the project panel's column.
        PlaceInDebugColumn(*window, TDebugColumn::Inspector);
        // Comes after the default placement so that a remembered rect overrides it; an empty one
        // leaves the default in force.
        PlaceWindow(*window, m_state.Rect, false);
        // Reads the adapter's onEdit at the time of the call, so it may be set after the window is
        // made; while it is empty the command does nothing.
        window->onEdit = [this](const std::string& expression, bool hex) {
            if (onEdit) {
                onEdit(expression, hex);
            }
        };
        // The stay-on-top style is the window's own: it is made anew in the new style.
        window->onStayOnTop = [this] {
            // A zero timer runs from the event loop, after the window's own handler has returned,
            // so the window is not closed underneath it. Closing saves the bounds in m_state.Rect
            // and empties the holder; ShowDumpWindow then makes a new window in the same place.
            // With the main window as context, Qt drops the call if that window is destroyed
            // first.
            QTimer::singleShot(0, m_holder.MainWindow(), [this] {
                if (TDumpWin* open = m_holder.Window()) {
                    open->close();
                }
                ShowDumpWindow();
            });
        };
        m_holder.Adopt(window, [this](const TRect& bounds) { m_state.Rect = bounds; });
    }

    TDumpState& m_state;
    TDebugSession& m_session;
    std::function<TProjectStd*()> m_currentProject;
    TToolWindowHolder<TDumpWin> m_holder;
};

// The Interrupt Vector Table window; its place stays for the next opening.
class TProgramIntVectWindow final : public IIntVectWindow {
public:
    TProgramIntVectWindow(TIntVectState& state, TDebugSession& session,
                          std::function<TProjectStd*()> currentProject, QWidget* mainWindow)
        : m_state(state), m_session(session), m_currentProject(std::move(currentProject)),
          m_holder(mainWindow) {}

    void ShowIntVectWindow() override {
        if (m_holder.Window() == nullptr) {
            // The session serves as both run state and vector target. The CPU is passed as a
            // function and not as a pointer, so each call looks at the project that is current
            // then.
            auto* window = new TIntVectWin(
                m_session, m_session, [this] { return CurrentCpu(m_currentProject); },
                m_holder.MainWindow());
            // Only position and height are restored; the width stays the one the window chose for
            // itself.
            PlaceWindow(*window, m_state.Rect, true);
            window->onOpenSource = [](const TSourcePlace& place, bool focus) {
                (void)SourceEditor().OpenInEditor(place.File, place.Line, focus);
            };
            m_holder.Adopt(window, [this](const TRect& bounds) { m_state.Rect = bounds; });
        }
        m_holder.Raise();
    }
    void RefreshIntVectWindow(bool debuggerInitialized) override {
        // The same scheme as for the dump, but driven by whether the debugger is initialized;
        // Update refills the whole table.
        switch (m_state.Sync.Sync(m_holder.Window() != nullptr, debuggerInitialized)) {
        case TDebugWindowAction::Update:
            m_holder.Window()->Fill();
            break;
        case TDebugWindowAction::Close:
            m_holder.Window()->close();
            break;
        case TDebugWindowAction::Show:
            ShowIntVectWindow();
            break;
        case TDebugWindowAction::None:
            break;
        }
    }
    [[nodiscard]] std::optional<TRect> OpenRect() const { return m_holder.Bounds(); }
    [[nodiscard]] TIntVectWin* Window() const { return m_holder.Window(); }

private:
    TIntVectState& m_state;
    TDebugSession& m_session;
    std::function<TProjectStd*()> m_currentProject;
    TToolWindowHolder<TIntVectWin> m_holder;
};

// The Watch List window and its dialog; the watches, the history and the place stay for the
// next opening.
class TProgramWatchWindow final : public IWatchWindow {
public:
    // The dump window is taken through its interface because the watch dialog can send an address
    // to it; it must outlive this object.
    TProgramWatchWindow(TWatchState& state, TProgramDebugger& debugger, IDumpWindow& dump,
                        QWidget* mainWindow)
        : m_state(state), m_debugger(debugger), m_dump(dump), m_holder(mainWindow) {}

    void ShowWatchWindow() override {
        if (m_holder.Window() == nullptr) {
            auto* window = new TWatchWin(m_state, m_debugger.Session(), m_debugger.Evaluator(),
                                         m_debugger, m_holder.MainWindow());
            // Watched while the program steps, it covers none of the editor's text.
            PlaceInErrorsRow(*window);
            // Overrides the default placement in the errors row once a place has been remembered.
            PlaceWindow(*window, m_state.Rect, false);
            // Edits in place: the list's watch is overwritten only if the dialog is confirmed, and
            // the returned bool tells the list whether that happened.
            window->editWatch = [this](TWatch& watch) { return RunDialog(watch, false, false); };
            m_holder.Adopt(window, [this](const TRect& bounds) { m_state.Rect = bounds; });
        }
        // An open list is read anew too: the user asks for it to see the target as it is now.
        m_holder.Window()->Presenter().UpdateTimers();
        m_holder.Raise();
    }
    // The dialog runs before the list is shown, so cancelling opens no window. After
    // ShowWatchWindow the holder has a window, which is why it is used here without a null test.
    void AddWatchDialog(std::string_view expression) override {
        TWatch watch = Remembered(expression);
        if (RunDialog(watch, false, false)) {
            ShowWatchWindow();
            m_holder.Window()->Presenter().AddWatch(std::move(watch));
        }
    }
    // Adds the expression without a dialog, with the remembered hex and member-name settings, and
    // opens the list first if needed.
    void AddWatchExpression(std::string_view expression) override {
        ShowWatchWindow();
        if (TWatchWin* window = m_holder.Window()) {
            window->Presenter().AddWatch(Remembered(expression));
        }
    }
    void EvaluateModify(std::string_view expression) override {
        ShowEvaluateModify(expression, m_state.RememberedHex, m_state.RememberedMemberNames);
    }
    // Takes the display settings from the caller in place of the remembered ones. The dialog's
    // result is dropped, because RunDialog returns false for the evaluate form even after OK.
    void ShowEvaluateModify(std::string_view expression, bool hex, bool memberNames) override {
        TWatch watch = Remembered(expression);
        watch.Hex = hex;
        watch.MemberNames = memberNames;
        (void)RunDialog(watch, true, true);
    }
    // An open list is emptied through its presenter, which works on the displayed watches; with no
    // window the stored watches are cleared directly.
    void DeleteAllWatches() override {
        if (TWatchWin* window = m_holder.Window()) {
            window->Presenter().DeleteAll();
        } else {
            m_state.Watches.clear();
        }
    }
    void SyncWatchWindow(bool sessionActive) override {
        // This value serves only the choice of action. After the switch the holder is asked again,
        // since the switch may have closed or opened the window. For example, a closed list with
        // an active session, no action and a halted target ends in ClearAllBusBreaks, while a list
        // just shown skips it.
        const bool open = m_holder.Window() != nullptr;
        switch (m_state.Sync.Sync(open, sessionActive)) {
        case TDebugWindowAction::Update:
            m_holder.Window()->Presenter().UpdateTimers();
            break;
        case TDebugWindowAction::Close:
            m_holder.Window()->close();
            break;
        case TDebugWindowAction::Show:
            ShowWatchWindow();
            break;
        case TDebugWindowAction::None:
            break;
        }
        // Closed during a session, the list arms no bus breakpoint; one that has just come back
        // has armed its own.
        if (m_holder.Window() == nullptr && sessionActive &&
            m_debugger.Session().IsTargetHalted()) {
            m_debugger.ClearAllBusBreaks();
        }
    }
    [[nodiscard]] std::optional<TRect> OpenRect() const { return m_holder.Bounds(); }
    [[nodiscard]] TWatchWin* Window() const { return m_holder.Window(); }
    // Lets an open list pick up watches that were replaced in the shared state; a closed one needs
    // nothing, as it is built from that state when next shown.
    void Reload() {
        if (TWatchWin* window = m_holder.Window()) {
            window->Presenter().Reload();
        }
    }
    // The dialog's run; a test answers it in place of the modal dialog.
    std::function<bool(TWatchDialogPresenter& dialog)> runDialog;

private:
    // Builds a watch with the remembered display settings. The expression is copied into a string,
    // so the caller's view need not live longer than the call.
    [[nodiscard]] TWatch Remembered(std::string_view expression) const {
        TWatch watch;
        watch.Expression = std::string(expression);
        watch.Hex = m_state.RememberedHex;
        watch.MemberNames = m_state.RememberedMemberNames;
        return watch;
    }
    // The dialog on the watch; true (the watch taking the dialog's fields) when OK closed it.
    bool RunDialog(TWatch& watch, bool evaluateForm, bool focusNewValue) {
        TWatchDialogPresenter dialog(evaluateForm, m_debugger.Session(), m_debugger.Evaluator());
        // The dialog works on a copy, so a cancelled run leaves the caller's watch as it was.
        dialog.Watch = watch;
        bool confirmed = false;
        // A set runDialog replaces the window altogether: its return value counts as OK or Cancel,
        // and what it leaves in the presenter is used as if typed.
        if (runDialog) {
            confirmed = runDialog(dialog);
        } else {
            // A watch's properties belong to the Watch List, whose help F1 shows there too;
            // Evaluate/Modify is the main window's.
            QWidget* owner = !evaluateForm && m_holder.Window() != nullptr
                                 ? static_cast<QWidget*>(m_holder.Window())
                                 : m_holder.MainWindow();
            // The two functions let the dialog ask whether the dump is open and send it an
            // address, without knowing the dump window itself.
            TWatchDialog window(
                dialog, m_state, focusNewValue, [this] { return m_dump.IsDumpWindowOpen(); },
                [this](std::uint32_t address) { m_dump.DumpSetAddress(address); }, owner);
            confirmed = window.exec() == QDialog::Accepted;
        }
        // The evaluate form stops here even when confirmed: it adds or changes no watch, so the
        // caller's object stays untouched.
        if (!confirmed || evaluateForm) {
            return false;
        }
        dialog.Confirm(m_state);
        watch = dialog.Watch;
        return true;
    }

    TWatchState& m_state;
    TProgramDebugger& m_debugger;
    IDumpWindow& m_dump;
    TToolWindowHolder<TWatchWin> m_holder;
};

// The Browser window; its place stays for the next opening. Made anew, it reads the symbols of
// the run at that time.
class TProgramBrowseWindow final : public IBrowseWindow {
public:
    // The symbol source captures the debugger itself, not the constructor's parameter, so its
    // function stays valid after construction and asks the session for its library at each call.
    // The true given to the holder makes this a viewer: no parent and no listing with the main
    // panel.
    TProgramBrowseWindow(TBrowseState& state, TProgramDebugger& debugger, IWatchWindow& watches,
                         QWidget* mainWindow)
        : m_state(state), m_debugger(debugger), m_watches(watches),
          m_symbols([&debugger] { return debugger.Session().Library(); }),
          m_holder(mainWindow, true) {}

    void ShowBrowseWindow() override {
        if (m_holder.Window() == nullptr) {
            auto* window = new TBrowseWin(m_symbols, m_debugger.Session(), m_holder.Parent());
            PlaceWindow(*window, m_state.Rect, false);
            // Commands on a symbol go to the watch adapter, which opens the Watch List or the
            // evaluate dialog as needed; the browser holds no watches of its own.
            window->onAddWatch = [this](const std::string& expression) {
                m_watches.AddWatchExpression(expression);
            };
            window->onEvaluate = [this](const std::string& expression) {
                m_watches.EvaluateModify(expression);
            };
            window->sourceOf = [this](std::uint32_t address) {
                return m_debugger.Session().SourceOfAddress(address);
            };
            window->onOpenSource = [](const TSourcePlace& place, bool focus) {
                (void)SourceEditor().OpenInEditor(place.File, place.Line, focus);
            };
            m_holder.Adopt(window, [this](const TRect& bounds) { m_state.Rect = bounds; });
        }
        m_holder.Raise();
    }
    void SyncBrowseWindow(bool sessionActive) override {
        switch (m_state.Sync.Sync(m_holder.Window() != nullptr, sessionActive)) {
        case TDebugWindowAction::Close:
            m_holder.Window()->close();
            break;
        case TDebugWindowAction::Show:
            ShowBrowseWindow();
            break;
        case TDebugWindowAction::Update:
            // The tree is the run's already; the commands that read the target follow its
            // state.
            m_holder.Window()->UpdateMenu();
            break;
        case TDebugWindowAction::None:
            break;
        }
    }
    [[nodiscard]] std::optional<TRect> OpenRect() const { return m_holder.Bounds(); }
    [[nodiscard]] TBrowseWin* Window() const { return m_holder.Window(); }

private:
    TBrowseState& m_state;
    TProgramDebugger& m_debugger;
    IWatchWindow& m_watches;
    TLibrarySymbolSource m_symbols;
    TToolWindowHolder<TBrowseWin> m_holder;
};

// The CPU Registers window; its place stays for the next opening.
class TProgramRegistersWindow final : public IRegistersWindow {
public:
    // Also a viewer, so the busy state does not disable it. Registers are reached through
    // m_access, a member wrapping the session, so it outlives the windows that use it.
    TProgramRegistersWindow(TRegistersState& state, TDebugSession& session, QWidget* mainWindow)
        : m_state(state), m_access(session), m_holder(mainWindow, true) {}

    void ShowRegistersWindow() override {
        if (m_holder.Window() == nullptr) {
            auto* window = new TRegistersWin(m_access, m_holder.Parent());
            // Staying on top, they take the project panel's column, where they cover no other
            // debug window nor the editor's text.
            PlaceInDebugColumn(*window, TDebugColumn::Panel);
            // A remembered place overrides the panel column chosen above.
            PlaceWindow(*window, m_state.Rect, false);
            m_holder.Adopt(window, [this](const TRect& bounds) { m_state.Rect = bounds; });
        }
        // Halted, the registers are read with the enabling; else they are read alone.
        TRegistersWin* window = m_holder.Window();
        window->UpdateEnabled();
        if (!m_access.IsTargetHalted()) {
            window->RefreshRegisters();
        }
        m_holder.Raise();
    }
    void SyncRegistersWindow(bool sessionActive) override {
        // Update only calls UpdateEnabled and does no separate register read, unlike
        // ShowRegistersWindow with a target that is not halted.
        switch (m_state.Sync.Sync(m_holder.Window() != nullptr, sessionActive)) {
        case TDebugWindowAction::Update:
            m_holder.Window()->UpdateEnabled();
            break;
        case TDebugWindowAction::Close:
            m_holder.Window()->close();
            break;
        case TDebugWindowAction::Show:
            ShowRegistersWindow();
            break;
        case TDebugWindowAction::None:
            break;
        }
    }
    [[nodiscard]] std::optional<TRect> OpenRect() const { return m_holder.Bounds(); }
    [[nodiscard]] TRegistersWin* Window() const { return m_holder.Window(); }

private:
    TRegistersState& m_state;
    TSessionRegisters m_access;
    TToolWindowHolder<TRegistersWin> m_holder;
};

// Owns the whole debugger user interface. Its lambdas and registrations hold this object's address
// or those of its members, so it must stay at one address from construction to destruction. The
// shell services and the main window are only borrowed and must outlive it.
struct TProgramDebuggerParts {
    TProgramDebuggerParts(TShellServices& services, QWidget* mainWindow)
        : debugger(
              CurrentClock(), [&services] { return services.CurrentProject(); },
              [] {
                  // The options are read at each call, so a change made after construction is seen
                  // by the next one.
                  const TProgramOptions& options = ProgramOptions();
                  return TDebugOptions{options.AutoStartApplicationCode,
                                       options.ShowSourceLinAfterDbgInit};
              }),
          presenter(debugger.Session(), debugger), window(presenter, mainWindow),
          section(debugger.Session().Breakpoints(), window),
          dumpWindow(
              dumpState, debugger.Session(), [&services] { return services.CurrentProject(); },
              mainWindow),
          dumpSection(dumpState, [this] { return dumpWindow.OpenRect(); }),
          intVectWindow(
              intVectState, debugger.Session(), [&services] { return services.CurrentProject(); },
              mainWindow),
          intVectSection(intVectState, [this] { return intVectWindow.OpenRect(); }),
          watchWindow(watchState, debugger, dumpWindow, mainWindow),
          watchSection(
              watchState, [this] { return watchWindow.OpenRect(); },
              [this] { watchWindow.DeleteAllWatches(); }, [this] { watchWindow.Reload(); }),
          browseWindow(browseState, debugger, watchWindow, mainWindow),
          browseSection(browseState, [this] { return browseWindow.OpenRect(); }),
          registersWindow(registersState, debugger.Session(), mainWindow),
          registersSection(registersState, [this] { return registersWindow.OpenRect(); }),
          editorLink(
              debugger,
              [this](std::string_view expression) { watchWindow.AddWatchDialog(expression); }),
          desktop(services.Desktop()), mainPanel(dynamic_cast<TKS_MainPanel*>(mainWindow)) {
        ArrangeBeside();
        // The editor's debug display: its gutter, execution line and disassembly tabs.
        SetEditorDebugger(&editorLink);
        SetDebugViews(&editorLink);
        // The one view object fills both fields of the result. The maker captures this object, so
        // the destructor replaces it with an empty one.
        SetDisasmWidgetMaker([this](QWidget* parent) {
            auto* view = new TEditorDisasmView(editorLink.Code(), parent);
            return TDisasmWidget{view, view};
        });
        debugger.SetBreaksWindow(&window);
        debugger.SetDumpWindow(&dumpWindow);
        debugger.SetIntVectWindow(&intVectWindow);
        debugger.SetWatchWindow(&watchWindow);
        debugger.SetBrowseWindow(&browseWindow);
        debugger.SetRegistersWindow(&registersWindow);
        // Raises the visible windows in list order, so where they overlap the later ones end on
        // top, the registers above the rest. Closed windows give null and are skipped; hidden ones
        // are not shown. The list's type is spelled out because the pointers have different
        // classes.
        debugger.raiseOpenViews = [this] {
            for (QWidget* view : std::initializer_list<QWidget*>{
                     window.Window(), dumpWindow.Window(), intVectWindow.Window(),
                     watchWindow.Window(), browseWindow.Window(), registersWindow.Window()}) {
                if (view != nullptr && view->isVisible()) {
                    view->raise();
                }
            }
        };
        // The dump hands over an expression and its hex setting; member names are switched on
        // whatever the remembered setting says.
        dumpWindow.onEdit = [this](const std::string& expression, bool hex) {
            watchWindow.ShowEvaluateModify(expression, hex, true);
        };
        // The desktop receives the sections' addresses, so each registration here has its
        // counterpart in the destructor.
        desktop.Register(&dumpSection);
        desktop.Register(&intVectSection);
        desktop.Register(&watchSection);
        desktop.Register(&browseSection);
        desktop.Register(&registersSection);
        SetDebugger(&debugger);
        desktop.Register(&section);
    }
    // Detaches everything while the members still exist; they are destroyed only after this body.
    // The arranged places are removed by the same addresses under which they were added.
    ~TProgramDebuggerParts() {
        if (mainPanel != nullptr) {
            for (const TArrangedWindow& place : arranged) {
                mainPanel->RemoveArrangedWindow(&place);
            }
        }
        // Cleared before the run is ended below, so that ending it cannot raise windows through
        // this function.
        debugger.raiseOpenViews = nullptr;
        desktop.Unregister(&section);
        desktop.Unregister(&dumpSection);
        desktop.Unregister(&intVectSection);
        desktop.Unregister(&watchSection);
        desktop.Unregister(&browseSection);
        desktop.Unregister(&registersSection);
        // A run still going ends before the library goes.
        (void)debugger.DoneDebug();
        // The hooks and window pointers are cleared only after DoneDebug, so the debugger and
        // editor link can still reach them while the run ends. Clearing them first would cut the
        // windows off from that last update.
        SetDisasmWidgetMaker({});
        SetDebugViews(nullptr);
        SetEditorDebugger(nullptr);
        SetDebugger(nullptr);
        debugger.SetBreaksWindow(nullptr);
        debugger.SetDumpWindow(nullptr);
        debugger.SetIntVectWindow(nullptr);
        debugger.SetWatchWindow(nullptr);
        debugger.SetBrowseWindow(nullptr);
        debugger.SetRegistersWindow(nullptr);
    }
    TProgramDebuggerParts(const TProgramDebuggerParts&) = delete;
    TProgramDebuggerParts& operator=(const TProgramDebuggerParts&) = delete;

    // The browser on the project panel's bounds, the registers in the panel's column, the
    // watches beside the Errors window and the breakpoints on it; a window not open keeps the
    // place for its next opening.
    void ArrangeBeside() {
        // The place shares its rect with the window's state, so what the arrangement remembers for
        // a closed browser is what PlaceWindow applies at its next opening.
        arranged[0] = ArrangedDebugWindow(
            TArrangedPlace::PanelBounds, [this] { return browseWindow.Window(); },
            browseState.Rect);
        arranged[1] = ArrangedDebugWindow(
            TArrangedPlace::PanelColumn, [this] { return registersWindow.Window(); },
            registersState.Rect);
        arranged[2] = ArrangedDebugWindow(
            TArrangedPlace::BesideErrors, [this] { return watchWindow.Window(); }, watchState.Rect);
        // Filled by hand because the breakpoints adapter keeps optional bounds of its own and not
        // a plain rect. Without any bounds an empty TRect is reported, and remembering goes
        // through the setter, which also moves an open window.
        arranged[3].place = TArrangedPlace::ErrorsBounds;
        arranged[3].window = [this]() -> QWidget* { return window.Window(); };
        arranged[3].remembered = [this] { return window.BreaksWindowBounds().value_or(TRect{}); };
        arranged[3].remember = [this](const TRect& bounds) {
            window.SetBreaksWindowBounds(bounds);
        };
        // The panel gets pointers into the array, so the entries are filled first and the array
        // stays a member that is never copied or resized.
        if (mainPanel != nullptr) {
            for (const TArrangedWindow& place : arranged) {
                mainPanel->AddArrangedWindow(&place);
            }
        }
    }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. The debugger comes first because the others refer to it, and each state precedes
    // its window and section, as dumpState does dumpWindow and dumpSection. The dump window
    // precedes the watch window, and that one the browser, which takes a reference to it.
    TProgramDebugger debugger;
    TBreaksWinPresenter presenter;
    TProgramBreaksWindow window;
    TBreakpointsSection section;
    TDumpState dumpState;
    TProgramDumpWindow dumpWindow;
    TDumpDesktopSection dumpSection;
    TIntVectState intVectState;
    TProgramIntVectWindow intVectWindow;
    TIntVectDesktopSection intVectSection;
    TWatchState watchState;
    TProgramWatchWindow watchWindow;
    TWatchesDesktopSection watchSection;
    TBrowseState browseState;
    TProgramBrowseWindow browseWindow;
    TBrowseDesktopSection browseSection;
    TRegistersState registersState;
    TProgramRegistersWindow registersWindow;
    TRegistersDesktopSection registersSection;
    TEditorDebugLink editorLink;
    TDesktopFile& desktop;
    // Null when the main window is not a TKS_MainPanel; the arranged places are then filled but
    // not added anywhere.
    TKS_MainPanel* mainPanel;
    std::array<TArrangedWindow, 4> arranged;
};

} // namespace

// The shared pointer remembers how to destroy the real type, so releasing the last void handle
// still runs the destructor above. That destructor sets the program-wide hooks to null, so release
// an old handle before making a new one.
std::shared_ptr<void> MakeProgramDebugger(TShellServices& services, QWidget* mainWindow) {
    return std::make_shared<TProgramDebuggerParts>(services, mainWindow);
}

// The handle must come from MakeProgramDebugger, as the cast from void is not checked; this holds
// for the functions below too. The returned pointer owns nothing and is valid only while a handle
// lives.
TProgramDebugger* ProgramDebugger(const std::shared_ptr<void>& made) {
    return made ? &static_cast<TProgramDebuggerParts*>(made.get())->debugger : nullptr;
}

// Null for an empty handle and also while the window is not open. Do not keep the pointer: closing
// the window frees it, and the next opening makes another.
TBreaksWin* ProgramBreaksWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->window.Window() : nullptr;
}

TDumpWin* ProgramDumpWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->dumpWindow.Window() : nullptr;
}

TWatchWin* ProgramWatchWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->watchWindow.Window() : nullptr;
}

// Replaces the modal watch dialog for both the watch and the evaluate form. An empty function
// brings the real dialog back; with an empty handle the call does nothing.
void SetProgramWatchDialog(const std::shared_ptr<void>& made,
                           std::function<bool(TWatchDialogPresenter& dialog)> run) {
    if (made) {
        static_cast<TProgramDebuggerParts*>(made.get())->watchWindow.runDialog = std::move(run);
    }
}

TBrowseWin* ProgramBrowseWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->browseWindow.Window() : nullptr;
}

TRegistersWin* ProgramRegistersWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->registersWindow.Window()
                : nullptr;
}

// Looks the window up without making it, so a null result can simply mean that the table has not
// been shown or was closed.
TIntVectWin* ProgramIntVectWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->intVectWindow.Window() : nullptr;
}

} // namespace ds
