#pragma once
// Desktop files: where the windows are and how they are set up, with the workspace options;
// one file per project, per project folder, per user or none (the desktop mode), and the user
// layout that keeps only the windows' places. Each window takes part through its section
// (IDesktopSection); the default arrangement places the windows when no desktop exists.

#include "shell/settings_files.h"

#include "foundation/form_placement.h"
#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

inline constexpr int DesktopFileVersion = 855;
// The desktop of a folder, of the user, and of an untitled project.
inline constexpr std::string_view FolderDesktopName = "CpuKelvn.dsk";
inline constexpr std::string_view UserLayoutFile = "Config\\KS\\UserLayout.dsk";

class TDesktopFile;

// A window's part of the desktop file.
class IDesktopSection {
public:
    virtual ~IDesktopSection();
    [[nodiscard]] virtual std::string_view SectionName() const = 0;
    // Appends the fields; a user layout keeps only the window's place (and layout fields).
    virtual void SaveDesktop(TLines& lines, bool userLayout) const = 0;
    // Reads the fields that follow the section's header.
    virtual void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) = 0;

protected:
    // The count field of a list whose entries follow it, numbered: never below 0, and the line
    // of the field (-1 when it is absent).
    struct TListCount {
        std::int64_t count = 0;
        int line = -1;
    };
    [[nodiscard]] static TListCount ReadListCount(TLinesView lines, int& cursor,
                                                  std::string_view name);
    // A list whose count named more entries than follow it was read up to its last entry: one
    // message, through the desktop that applies the section (none when read on its own).
    void ReportShortList(std::string_view name, const TListCount& count, std::int64_t found) const;

private:
    friend class TDesktopFile;
    // The desktop applying this section, while it does.
    const TDesktopFile* m_applying = nullptr;
};

// A window's section: its placement ("Status", "WindowState", "Rect"), then the window's own
// state where it keeps one (never in a user layout, which keeps only the places).
class TPlacementSection final : public IDesktopSection {
public:
    // The form and the work area stay the caller's.
    TPlacementSection(std::string_view name, IPlacedForm& form, const TRect& workArea,
                      TScreenSize screen)
        : m_name(name), m_form(form), m_workArea(workArea), m_screen(screen) {}
    [[nodiscard]] std::string_view SectionName() const override { return m_name; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;
    void SetWorkArea(const TRect& workArea, TScreenSize screen) {
        m_workArea = workArea;
        m_screen = screen;
    }
    // The rectangle written while the window is maximised: its bounds in the normal state
    // (unset or none: the maximised bounds).
    std::function<std::optional<TRect>()> normalBounds;
    // The window's own fields after its place; nothing while unset.
    std::function<void(TLines& lines)> saveState;
    std::function<void(TLinesView lines, int& cursor)> loadState;

private:
    std::string m_name;
    IPlacedForm& m_form;
    TRect m_workArea;
    TScreenSize m_screen;
};

// The values of the current project that the desktop's section "Options" keeps beside the
// program's options (ProgramOptions).
struct TDesktopProjectOptions {
    std::uint32_t undoDepth = 0; // "KsPrjUndoDepht"
    bool generateUndo = false;   // "GenerateUndo"
};

// The section's fields in their order.
void WriteWorkspaceOptions(TLines& lines, const TProgramOptions& options,
                           const TDesktopProjectOptions& project);
// Reads the options in their order with the reading defaults (the undo depth defaults to the one
// project holds on entry). Throws at a value out of range; the options before it are taken.
void ReadWorkspaceOptions(TLinesView lines, int& cursor, TProgramOptions& options,
                          TDesktopProjectOptions& project);

// What the desktop is written from and read against.
struct TDesktopContext {
    std::string projectDir; // the current project's folder, with a trailing separator
    std::string projectName;
    std::string installRoot; // a start project inside it is written relative to it
    std::string userDataRoot;
    TDesktopProjectOptions project; // the current project's
};

class TDesktopFile final {
public:
    // The options are the program's (the caller keeps them).
    explicit TDesktopFile(TProgramOptions& options) : m_options(options) {}
    TDesktopFile(const TDesktopFile&) = delete;
    TDesktopFile& operator=(const TDesktopFile&) = delete;

    // The window's section takes part while it is registered (the caller keeps it).
    void Register(IDesktopSection* section);
    void Unregister(IDesktopSection* section);

    // The lines of the desktop, or of a user layout.
    [[nodiscard]] TLines Build(const TDesktopContext& context, bool userLayout) const;
    // Applies the sections in file order and answers the start project ("Untitled.ks" without
    // one). A damaged section ends the reading; what was applied stays.
    std::string Apply(TLinesView lines, const TDesktopContext& context);

    // The file the mode reads for the project, empty when none exists (or the mode is none).
    [[nodiscard]] static std::string ChooseFile(TDesktopMode mode, const TDesktopContext& context);
    // The file the mode writes; empty for mode none and when no folder is known (no project
    // folder and no user data root).
    [[nodiscard]] static std::string FileToWrite(TDesktopMode mode, const TDesktopContext& context);

    // Reads the file; a missing file asks for the default arrangement (onArrange). Answers the
    // start project.
    std::string Read(const std::string& file, const TDesktopContext& context);
    // Chooses the file by the mode and reads it; mode none reads nothing.
    std::string ChooseAndRead(TDesktopMode mode, const TDesktopContext& context);
    // Writes the desktop by the mode, or the user layout; false when nothing was written.
    bool Write(TDesktopMode mode, const TDesktopContext& context, bool userLayout);

    [[nodiscard]] TProgramOptions& Options() { return m_options; }
    // The folder the desktop's start project lay in when it was the current project moved from
    // elsewhere; empty otherwise.
    [[nodiscard]] const std::string& FormerProjectDir() const { return m_formerProjectDir; }
    // The default arrangement (main window not maximised, panel on the left).
    std::function<void()> onArrange;
    // A desktop's section "Options" was read into the program's options: the current project's
    // values take effect.
    std::function<void(const TDesktopProjectOptions&)> onOptionsRead;
    // A desktop's start project was read: the former project folder (see FormerProjectDir).
    std::function<void(const std::string& formerProjectDir)> onFormerProjectDir;
    // A section was read: windows may have been placed over the start panel's tip.
    std::function<void()> onSectionRead;
    // A section read past a damaged part of the file (named, and the 1-based line) and took
    // what it could.
    std::function<void(const std::string& file, int line, const std::string& message)> onDamaged;
    // Hands a section's damage on with the file being read; line is 0-based.
    void ReportDamage(int line, std::string_view message) const;

    // The CPU structure window's remembered rectangle. (The string list editor's size, the
    // section "StrListEditor", is the editor's own: StrngListEditorSize.)
    TRect cpuStructureRect;

private:
    [[nodiscard]] IDesktopSection* Find(std::string_view name) const;
    // Reads the section "Options" into the program's options and hands on the project's values.
    void ReadOptionsSection(TLinesView lines, int& cursor, const TDesktopContext& context);

    std::vector<IDesktopSection*> m_sections;
    TProgramOptions& m_options;
    std::string m_formerProjectDir;
    // The file being read (empty for lines applied from elsewhere).
    std::string m_reading;
};

// A file a window remembered in the desktop, found again after the project moved: a file below
// the former project folder (letter case ignored) becomes the same relative file below the
// project folder when that one exists; any other file, and one not found there, stays as it is.
[[nodiscard]] std::string RebasedOnProjectDir(std::string_view file,
                                              std::string_view formerProjectDir,
                                              std::string_view projectDir);

// The default arrangement: the rectangles of the windows that exist.
struct TArrangeInput {
    TRect workArea;
    TRect mainWindow;
    bool mainMaximized = false;
    bool maximize = false; // the main window is to be maximised later (put out of sight now)
    bool panelLeft = true; // the project panel goes to the left side
    bool tileCpuAndInspector = false;
    bool hasPanel = true;
    bool hasCpuWindow = false;
    bool hasInspector = false;
    int inspectorWidth = 0;
};
struct TArrangement {
    TRect mainWindow;
    std::optional<TRect> panel;
    TRect errors;
    std::optional<TRect> cpuWindow;
    // The source editor's: the Target CPU window's before tiling halves its width.
    std::optional<TRect> editor;
    std::optional<TRect> inspector;
};
[[nodiscard]] TArrangement ArrangeWindows(const TArrangeInput& input);

// Where the default arrangement puts the other tool windows, each beside the window it follows.
enum class TArrangedPlace {
    PanelBounds,  // the project panel's bounds
    PanelColumn,  // the panel's left, width and bottom; the window keeps its height
    ErrorsColumn, // the Errors window's left, width and bottom; the window keeps its height
    BesideErrors, // the Errors window's top, height and right edge, two thirds of its width
    ErrorsBounds, // the Errors window's bounds
    EditorBounds, // the Target CPU window's bounds before tiling (TArrangement::editor)
};
// The place of a window whose bounds are current (the height kept is theirs); none when the
// window it follows is not arranged, or when a height to keep is not above 0.
[[nodiscard]] std::optional<TRect>
ArrangedPlaceOf(TArrangedPlace place, const TArrangement& arrangement, const TRect& current);

// Where tool windows without remembered bounds open: the area the default arrangement leaves
// below the main window, right of the project panel, left of the bean inspector (inspectorWidth
// wide at the main window's right end) and above the Errors window. The work area when that is
// empty (a main window moved away from the top).
[[nodiscard]] TRect FreeToolArea(const TArrangeInput& input);

// The Target CPU window shown at the start beside windows the user needs whole then (the project
// panel and the bean inspector): its place cut back from the side of each one it covers, when what
// is left keeps its least width; else its place, and those windows are raised over it.
[[nodiscard]] TRect BesideNeededWindows(const TRect& place, const std::vector<TRect>& needed,
                                        int minWidth);

// A tool window about to open without a remembered place: its wanted frame size, the least size
// it can work with, the frames of the other tool windows shown and, when one of its own kind is
// shown, the frame of the last of them.
struct TToolPlaceRequest {
    TRect freeArea;
    TRect workArea;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    std::vector<TRect> others;
    std::optional<TRect> sameKind;
};

// The first frame of the window: sized down to the free area (never below its least size nor
// below half its size, never beyond the work area). A window of a kind already shown opens one
// cascade step below and right of the last of them (at the area's corner again where that leaves
// the area). Any other opens at the first place of the free area that covers no other window, the
// topmost first, then the leftmost; where there is none, at the first cascade step from the area's
// corner at which no other window starts, cut to the area; where every step is taken, stepped down
// from the area's corner whole; else at the step that covers the least of the others. A window
// wider than the area at its least size ends on the area's right edge (reaching over the project
// panel, not the bean inspector). Always inside the work area.
[[nodiscard]] TRect PlaceToolWindow(const TToolPlaceRequest& request);

// The bounds moved into the work area, the left and top edges kept on it when it is smaller.
[[nodiscard]] TRect MovedIntoWorkArea(const TRect& bounds, const TRect& workArea);

// The bean selector's bounds: at least 350 wide (the multi-project panel's width when there is
// one, else its current width), the right edge on the bean inspector's, its top and height; never
// past the work area's right or bottom edge, nor left of or above 0.
[[nodiscard]] TRect PlaceBeanSelector(int currentWidth, std::optional<int> appPanelWidth,
                                      const TRect& inspector, const TRect& workArea);

} // namespace ds
