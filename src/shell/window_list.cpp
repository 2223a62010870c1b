/*
 * Keeps the tool windows under their display names in one sorted vector and acts on them by name
 * or position. The order made by RegisterWindow is the one the dialog shows, and stepping and
 * closing follow it too. The list holds plain pointers and does not own the windows, so a window
 * has to unregister before it is destroyed. An index holds only until the next registration or
 * removal.
 */
#include "shell/window_list.h"

#include "foundation/ascii.h"

#include <algorithm>

namespace ds {

IListedWindow::~IListedWindow() = default;
IWindowListDialog::~IWindowListDialog() = default;

void TWindowList::RegisterWindow(std::string_view name, IListedWindow* window) {
    if (window == nullptr) {
        return;
    }
    // The first name not less than the new one marks both the place where a duplicate would sit
    // and the insertion point that keeps the order: "errors" goes between "Beans" and "Memory".
    const auto at = std::lower_bound(
        m_entries.begin(), m_entries.end(), name,
        [](const TEntry& e, std::string_view n) { return CompareText(e.name, n) < 0; });
    if (at != m_entries.end() && SameText(at->name, name)) {
        return;
    }
    m_entries.insert(at, TEntry{std::string(name), window});
}

void TWindowList::UnregisterWindow(const IListedWindow* window) noexcept {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [window](const TEntry& e) { return e.window == window; });
    if (it != m_entries.end()) {
        m_entries.erase(it);
    }
}

std::string TWindowList::GetListedWindowName(const IListedWindow* window) const {
    if (window == nullptr) {
        return {};
    }
    for (const TEntry& e : m_entries) {
        if (e.window == window) {
            return e.name;
        }
    }
    return {};
}

IListedWindow* TWindowList::FindListedWindow(std::string_view name) const {
    for (const TEntry& e : m_entries) {
        if (SameText(e.name, name)) {
            return e.window;
        }
    }
    return nullptr;
}

std::string TWindowList::ListedWindowName(int index) const {
    if (index < 0 || index >= ListedWindowCount()) {
        return {};
    }
    return m_entries[static_cast<std::size_t>(index)].name;
}

bool TWindowList::ActivateListedWindow(int index) {
    if (index < 0 || index >= ListedWindowCount()) {
        return false;
    }
    IListedWindow* window = m_entries[static_cast<std::size_t>(index)].window;
    if (window->Minimized()) {
        window->RestoreNormal();
    }
    if (window->Visible()) {
        window->Focus();
    } else {
        window->Show();
    }
    return true;
}

void TWindowList::ShowWindowListDialog(IWindowListDialog& dialog) {
    // Stays -1 when no listed window is active, so the dialog gets no valid index to preselect.
    int selected = -1;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        names.push_back(m_entries[i].name);
        if (m_entries[i].window->IsActive()) {
            selected = static_cast<int>(i);
        }
    }
    const std::optional<int> chosen = dialog.Run(names, selected);
    if (chosen) {
        (void)ActivateListedWindow(*chosen);
    }
}

void TWindowList::ActivateStepping(int step) {
    const int count = ListedWindowCount();
    const auto active = std::find_if(m_entries.begin(), m_entries.end(),
                                     [](const TEntry& e) { return e.window->IsActive(); });
    // An empty list leaves here too, so the remainder below is never taken with a count of zero.
    if (active == m_entries.end()) {
        return;
    }
    const int start = static_cast<int>(active - m_entries.begin());
    // At the latest the starting window itself is met again.
    for (int n = 1; n <= count; ++n) {
        // A remainder can be negative in C++, hence the added count. With three entries, start 0
        // and step -1, the first try is (-1 % 3 + 3) % 3 = 2, the last entry.
        const int i = ((start + step * n) % count + count) % count;
        IListedWindow* window = m_entries[static_cast<std::size_t>(i)].window;
        if (window->Visible()) {
            window->Focus();
            return;
        }
    }
}

void TWindowList::ActivateNextWindow() {
    ActivateStepping(1);
}

void TWindowList::ActivatePreviousWindow() {
    ActivateStepping(-1);
}

void TWindowList::CloseListedWindows(const IListedWindow* keep) {
    // A closing window may unregister itself, so walk a copy of the windows.
    std::vector<IListedWindow*> windows;
    for (const TEntry& e : m_entries) {
        windows.push_back(e.window);
    }
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // With a null keep every listed window is closed.
        if (*it != keep) {
            (*it)->Close();
        }
    }
}

TWindowList& WindowList() noexcept {
    static TWindowList list;
    return list;
}

} // namespace ds
