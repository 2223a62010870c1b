#pragma once
// The window list: one display name per open tool window, sorted ignoring letter case, so the
// main window can offer the "Window List" dialog, the Windows menu and the Next and Previous
// commands, and an undo can bring its window back by name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What the list asks of a tool window; the window implements it.
class IListedWindow {
public:
    virtual ~IListedWindow();
    // The application's active window or the screen's active form.
    [[nodiscard]] virtual bool IsActive() const = 0;
    [[nodiscard]] virtual bool Visible() const = 0;
    [[nodiscard]] virtual bool Minimized() const = 0;
    virtual void RestoreNormal() = 0;
    virtual void Focus() = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

// The "Window List" dialog: shows the names with one selected and answers the chosen index, or
// nullopt when cancelled.
class IWindowListDialog {
public:
    virtual ~IWindowListDialog();
    [[nodiscard]] virtual std::optional<int> Run(const std::vector<std::string>& names,
                                                 int selected) = 0;
};

inline constexpr std::string_view WindowListCaption = "Window List";

class TWindowList final {
public:
    TWindowList() = default;
    TWindowList(const TWindowList&) = delete;
    TWindowList& operator=(const TWindowList&) = delete;

    // Adds the pair unless the name is listed already (letter case ignored) or window is null.
    void RegisterWindow(std::string_view name, IListedWindow* window);
    // Removes the window's entry; nothing when it is not listed.
    void UnregisterWindow(const IListedWindow* window) noexcept;
    [[nodiscard]] std::string GetListedWindowName(const IListedWindow* window) const;
    [[nodiscard]] IListedWindow* FindListedWindow(std::string_view name) const;
    [[nodiscard]] int ListedWindowCount() const noexcept {
        return static_cast<int>(m_entries.size());
    }
    // Empty out of range.
    [[nodiscard]] std::string ListedWindowName(int index) const;
    // Restores a minimised window, then focuses it when visible or shows it; false out of range.
    bool ActivateListedWindow(int index);
    // The dialog preselects the active window; OK activates the chosen one.
    void ShowWindowListDialog(IWindowListDialog& dialog);
    // Focus the next (previous) visible window after the active one, wrapping round.
    void ActivateNextWindow();
    void ActivatePreviousWindow();
    // Closes every listed window except keep, from the last entry to the first.
    void CloseListedWindows(const IListedWindow* keep);

private:
    struct TEntry {
        std::string name;
        IListedWindow* window;
    };
    void ActivateStepping(int step);

    std::vector<TEntry> m_entries;
};

// The program's list.
[[nodiscard]] TWindowList& WindowList() noexcept;

} // namespace ds
