#pragma once
// The "Editor" section of the desktop file: the editor's settings record, its window rectangle,
// the open files (reopened at the next start, from the moved project folder when the project
// moved) and the file history.

#include "shell/desktop_file.h"

#include <functional>
#include <optional>
#include <string>

namespace ds {

class TEditorWinPresenter;
struct TEditorSettings;

// What the section needs of the window and the program besides the presenter.
struct TEditorDesktopPlace {
    // The window's rectangle in its normal state; nullopt without a window, or while it is
    // minimised or maximised.
    std::function<std::optional<TRect>()> normalRect;
    std::function<void(const TRect&)> applyRect;
    std::function<TScreenSize()> screen;
    // The folder the desktop's project lay in before it moved (empty: not moved), and the
    // project's folder now.
    std::function<std::string()> formerProjectDir;
    std::function<std::string()> projectDir;
    // The program's home folder: open and history files inside it are written relative to it.
    std::function<std::string()> homeDir;
    // Takes the window's tool bar position into the record before it is written; applies the
    // record read to the window (font, options, tool bar).
    std::function<void()> captureSettings;
    std::function<void()> applySettings;
};

// The presenter of an editor window made when first needed: null while there is none, unless
// make asks for it to be made.
using TEditorPresenterSource = std::function<TEditorWinPresenter*(bool make)>;

class TEditorDesktopSection final : public IDesktopSection {
public:
    TEditorDesktopSection(TEditorWinPresenter& presenter, TEditorSettings& settings,
                          TEditorDesktopPlace place);
    // Without a window the section keeps the settings record alone: no file is open then, and a
    // desktop that reopens files makes the window.
    TEditorDesktopSection(TEditorPresenterSource presenter, TEditorSettings& settings,
                          TEditorDesktopPlace place);
    [[nodiscard]] std::string_view SectionName() const override { return "Editor"; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;
    // A file name as written (relative when inside the home folder) and as read back.
    [[nodiscard]] std::string StoredName(const std::string& name) const;
    [[nodiscard]] std::string FullName(const std::string& name) const;

private:
    void SaveOpenFiles(TLines& lines) const;
    void ReopenFiles(TLinesView lines, int& cursor);

    TEditorPresenterSource m_presenter;
    TEditorSettings& m_settings;
    TEditorDesktopPlace m_place;
};

} // namespace ds
