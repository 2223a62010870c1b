#pragma once
// The Errors window's presenter: the caption with the counters, refreshed once per burst of
// changes; the jump from an entry to its source line or its bean; the selection of the owner in
// the project tree; the listing for the clipboard. The list of entries is TErrorList.

#include "projectui/error_list.h"

#include "items/window_names.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What the presenter asks of the window.
class IErrorWinView {
public:
    virtual ~IErrorWinView();
    virtual void SetCaption(std::string_view caption) = 0;
    // The list's groups or entries changed: show them again.
    virtual void ShowEntries() = 0;
    // Runs HandleCountersUpdate after the events queued now, on the main thread.
    virtual void PostCountersUpdate() = 0;
    // Focuses the first group (clearing the selection) and scrolls to the top.
    virtual void FocusFirstGroup() = 0;
    virtual void ExpandAllGroups() = 0;
    virtual void ShowWindow() = 0;
    virtual void BringToFront() = 0;
};

// The folders a jump into a tool group resolves its file name against (the current status
// record's).
struct TErrorJumpDirs {
    std::string lastGenEventsDir;
    std::string eventsDirAbs;
    std::string projectDir;
    std::string lastGenCompiledDir;
    // Where other groups' relative names are found: the project folder, else the user data root.
    std::string currentFolder;
};

// The windows and options around the Errors window; the option defaults to focusing the window
// and the folders to none, while the windows and states around it are the program's to answer.
class IErrorWinSurroundings {
public:
    virtual ~IErrorWinSurroundings();
    [[nodiscard]] virtual bool FocusErrorWindowOnError() const { return true; }
    [[nodiscard]] virtual bool AppTerminating() const = 0;
    // The active window is modal or is the Errors window itself.
    [[nodiscard]] virtual bool ActiveFormBlocksRaise() const = 0;
    // New errors with the option off: the resource meter hides, the Breakpoints window closes.
    virtual void HideResourceMeter() = 0;
    virtual void CloseBreakpoints() = 0;
    [[nodiscard]] virtual TErrorJumpDirs JumpDirs() const { return {}; }
    // The project tree's node of the owner path: select it; show the bean in the inspector.
    virtual void SelectNode(std::string_view ownerPath) = 0;
    virtual void ShowBeanInInspector(std::string_view ownerPath) = 0;
};

// Surroundings without other windows: nothing blocks the window, an owner is selected nowhere.
class TNullErrorWinSurroundings final : public IErrorWinSurroundings {
public:
    [[nodiscard]] bool AppTerminating() const override { return false; }
    [[nodiscard]] bool ActiveFormBlocksRaise() const override { return false; }
    void HideResourceMeter() override {}
    void CloseBreakpoints() override {}
    void SelectNode(std::string_view) override {}
    void ShowBeanInInspector(std::string_view) override {}
};

inline constexpr std::string_view ErrorWindowFirstCaption = "Errors";
inline constexpr std::string_view ErrorWindowHelpTopic = "ErrorWindow";

// "Errors: " + errors + ", warnings: " + warnings + ", hints: " + hints.
[[nodiscard]] std::string ErrorWindowCaption(int errors, int warnings, int hints);
// The line of an entry's "at line N" after one of the four prefixes, else nullopt.
[[nodiscard]] std::optional<int> EntryLineNumber(std::string_view entryText);

// Bound to the program's error list for the window's life; the view and the surroundings must
// outlive it.
class TErrorWinPresenter final : public IErrorListView {
public:
    TErrorWinPresenter(TErrorList& list, IErrorWinView& view, IErrorWinSurroundings& around);
    ~TErrorWinPresenter() override;
    TErrorWinPresenter(const TErrorWinPresenter&) = delete;
    TErrorWinPresenter& operator=(const TErrorWinPresenter&) = delete;

    // IErrorListView.
    void EntriesChanged() override;
    void CountersUpdateRequested(bool bringToFront) override;
    void ShowRequested() override;

    // The posted refresh: caption, focus, raising, expansion.
    void HandleCountersUpdate();
    // A double click on an entry (entry -1: on the group itself).
    void DoubleClick(int group, int entry);
    // A click on an item of the group.
    void Click(int group);
    // The listing joined with line breaks, empty when the list is.
    [[nodiscard]] std::string CopyText() const;
    void DeleteToolMessages();
    void DeleteGenerationMessages();
    void ShowHelp();

    [[nodiscard]] const TErrorList& List() const noexcept { return m_list; }
    // The file a double click on the group opens, empty when none exists.
    [[nodiscard]] std::string GroupFile(const TErrorGroup& group) const;

private:
    TErrorList& m_list;
    IErrorWinView& m_view;
    IErrorWinSurroundings& m_around;
    IErrorListView* m_previousView;
    bool m_updateReady = true;
    bool m_pendingRaise = false;
};

} // namespace ds
