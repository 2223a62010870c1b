#pragma once
// The watch list: C expressions shown with their values while debugging, refreshed at each stop
// and, when asked, every second or every 10 ms while the target runs, each able to arm a bus
// breakpoint on its address. The list, the history of typed expressions and the remembered
// format outlive the window and the session and are kept in the desktop file.

#include "debugger/debug_window_sync.h"
#include "shell/desktop_file.h"

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IBusBreaks;
class IDebugEvaluator;
class IDebugRunState;

inline constexpr std::string_view WatchListCaption = "Watch List";
// Entries a confirmation keeps, and entries a desktop file may bring.
inline constexpr std::size_t WatchHistoryLimit = 32;
inline constexpr std::size_t WatchHistoryLoadLimit = 64;

namespace WatchUpdate {
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t EverySecond = 1;
inline constexpr std::uint8_t Every10Ms = 2;
} // namespace WatchUpdate

namespace BusBreakOn {
inline constexpr std::uint8_t Read = 0;
inline constexpr std::uint8_t Write = 1;
inline constexpr std::uint8_t Access = 2;
inline constexpr std::uint8_t Never = 3;
} // namespace BusBreakOn

enum class TWatchTick { None, Second, Fast };

struct TWatch {
    std::string Expression;
    std::uint8_t UpdateMode = WatchUpdate::None;
    std::uint8_t BusBreak = BusBreakOn::Never;
    bool Hex = false;
    bool MemberNames = false;

    friend bool operator==(const TWatch&, const TWatch&) = default;
};

// Kept from start-up to shut-down, whether the window is open or not.
struct TWatchState {
    std::vector<TWatch> Watches;
    // Newest first.
    std::vector<std::string> History;
    bool RememberedHex = false;
    bool RememberedMemberNames = false;
    TRect Rect;
    TDebugWindowSync Sync;
};

// The expression goes to the history's top (an equal one in any case leaves its place); entries
// past 32 drop off the end.
void ConfirmWatchExpression(std::vector<std::string>& history, std::string_view expression);

// The section "Watches". openRect answers the window's rectangle while it exists; loading
// deletes the watches through deleteAll (the window's when it is open) before reading them.
class TWatchesDesktopSection final : public IDesktopSection {
public:
    TWatchesDesktopSection(TWatchState& state, std::function<std::optional<TRect>()> openRect,
                           std::function<void()> deleteAll, std::function<void()> loaded)
        : m_state(state), m_openRect(std::move(openRect)), m_deleteAll(std::move(deleteAll)),
          m_loaded(std::move(loaded)) {}
    [[nodiscard]] std::string_view SectionName() const override { return "Watches"; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    TWatchState& m_state;
    std::function<std::optional<TRect>()> m_openRect;
    std::function<void()> m_deleteAll;
    std::function<void()> m_loaded;
};

class IWatchView {
public:
    virtual ~IWatchView();
    // The lines or the selection changed: repaint from the presenter.
    virtual void LinesChanged() = 0;
    // The one-second and 10 ms timers run exactly while the target runs.
    virtual void SetTimersEnabled(bool enabled) = 0;
};

// The open Watch List window.
class TWatchPresenter final {
public:
    // All must outlive the presenter. Fills the lines and updates them all.
    TWatchPresenter(TWatchState& state, IDebugRunState& run, IDebugEvaluator& evaluator,
                    IBusBreaks& busBreaks, IWatchView& view);

    void AddWatch(TWatch watch);
    void ReplaceWatch(int index, TWatch watch);
    void DeleteSelected();
    void DeleteAll();
    // The lines again from the state's watches (after the desktop file replaced them).
    void Reload();

    void UpdateWatchLine(int index, bool runtime);
    // tick: which timer ticked; a full refresh comes from none.
    void UpdateAllWatches(bool full, TWatchTick tick);
    // The timers follow the run, then every line and the bus breakpoints.
    void UpdateTimers();
    // Arms the bus breakpoint of each watch that asks for one. The watch numbered told (the one
    // just set; -1 for none) says why when it cannot have one (a local, a name of nothing).
    void ApplyBusBreaks(int told = -1);
    // Before the window goes: a halted target keeps no bus breakpoint of the watches.
    void Closing();

    [[nodiscard]] const std::vector<std::string>& Lines() const noexcept { return m_lines; }
    // -1 for none.
    [[nodiscard]] int Selection() const noexcept { return m_selection; }
    void Select(int index);

private:
    TWatchState& m_state;
    IDebugRunState& m_run;
    IDebugEvaluator& m_evaluator;
    IBusBreaks& m_busBreaks;
    // The address of a watch's bus breakpoint; none (told when asked) for a watch without one.
    std::optional<std::uint32_t> BusAddress(const std::string& expression, std::uint32_t scope,
                                            bool tell);

    IWatchView& m_view;
    std::vector<std::string> m_lines;
    int m_selection = -1;
    // The addresses of the bus breakpoints armed in this run, by expression.
    std::map<std::string, std::uint32_t> m_armed;
};

// The Watch Properties dialog in its edit form, or as Evaluate/Modify.
class TWatchDialogPresenter final {
public:
    enum class TButton { Ok, Update, Modify };

    TWatchDialogPresenter(bool evaluateForm, IDebugRunState& run, IDebugEvaluator& evaluator)
        : m_evaluateForm(evaluateForm), m_run(run), m_evaluator(evaluator) {}

    [[nodiscard]] bool EvaluateForm() const noexcept { return m_evaluateForm; }
    [[nodiscard]] std::string_view Caption() const noexcept;
    [[nodiscard]] bool CanUpdate() const;
    [[nodiscard]] bool CanModify() const;
    // The default button, given whether the new-value box has the focus.
    [[nodiscard]] TButton DefaultButton(bool newValueFocused) const;
    // "&Update": the current value, the address ("XXXXXXXXh") and the new value's text.
    void Update(bool dumpWindowOpen);
    // "&Modify": an error text to show on failure; the current value again on success.
    [[nodiscard]] std::optional<std::string> Modify(bool dumpWindowOpen);
    // "&Memory Dump >>": the address the dump moves to.
    [[nodiscard]] std::optional<std::uint32_t> DumpAddress() const;
    // OK and the close box need an expression; Cancel always closes.
    [[nodiscard]] bool CanClose(bool cancelled) const;
    // OK: the remembered format and the history take the dialog's values.
    void Confirm(TWatchState& state) const;

    TWatch Watch;
    std::string NewValue;
    std::string CurrentValue;
    std::string AddressText;
    bool DumpButtonEnabled = false;
    // "&Update" as the default when "&Modify" is not (the evaluate form's choice, remembered).
    bool UpdateIsDefault = false;

private:
    [[nodiscard]] std::uint8_t Flags(bool memberNames) const noexcept;

    bool m_evaluateForm;
    IDebugRunState& m_run;
    IDebugEvaluator& m_evaluator;
};

} // namespace ds
