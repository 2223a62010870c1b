/*
 * Stores window places and workspace options as a text of named sections, applies such a text
 * again, and computes places for windows that have none. Write picks a file name, has Build gather
 * the lines from the registered sections and saves them. ChooseAndRead finds a file, and Apply
 * walks its sections in file order, handing each to the window registered under that name; one
 * cursor runs through the lines from section to section. Values out of range throw, which ends the
 * reading but keeps what was applied before. The geometry functions keep no state and work on
 * rectangles alone.
 */
#include "shell/desktop_file.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/path_utils.h"
#include "items/strng_list_editor_model.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/i_cpu_views.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ds {

IDesktopSection::~IDesktopSection() = default;

// The search runs on a copy of the cursor, only to learn the line for a later damage report; the
// value is then read with the real cursor. A negative or missing count becomes 0, so a caller's
// loop over the entries does not run.
IDesktopSection::TListCount IDesktopSection::ReadListCount(TLinesView lines, int& cursor,
                                                           std::string_view name) {
    TListCount count;
    if (int at = cursor; FindField(lines, at, name)) {
        count.line = at;
    }
    count.count = std::max<std::int64_t>(ReadInt64Field(lines, cursor, name, 0), 0);
    return count;
}

// Speaks up only while a desktop is applying this section, which is when m_applying is set; at
// other times a short list passes silently.
void IDesktopSection::ReportShortList(std::string_view name, const TListCount& count,
                                      std::int64_t found) const {
    if (m_applying != nullptr) {
        m_applying->ReportDamage(count.line, "\"" + std::string(name) + "\" is " +
                                                 std::to_string(count.count) + ", but only " +
                                                 std::to_string(found) + " entries follow");
    }
}

// Lines are counted from 0 inside and from 1 for the listener, so index 11 is reported as 12. The
// file name is set only while Read runs.
void TDesktopFile::ReportDamage(int line, std::string_view message) const {
    if (onDamaged) {
        onDamaged(m_reading, line + 1, std::string(message));
    }
}

namespace {

// A desktop names each window once; more sections than this are a damaged file.
constexpr int MaxDesktopSections = 256;

constexpr std::string_view DesktopOptionsSection = "Options";
constexpr std::string_view EndSection = "_end_";

// The windows whose section is their placement: a missing window writes "Status=none".
constexpr std::string_view PlacementSections[] = {"CpuDadarev", "AppPanel",      "CpuPanel",
                                                  "ErrorPanel", "ResourceMeter", "ObjInspector"};
// The sections after the placements, written for the windows that exist.
constexpr std::string_view KeySectionsBefore[] = {"PrphInspector", "Editor", "TableInsp"};
constexpr std::string_view KeySectionsAfter[] = {"Breakpoints", "Watches",          "Registers",
                                                 "Dump",        "InterruptVectors", "MemoryMap",
                                                 "Browser",     "BeanManager"};

[[nodiscard]] bool IsUntitled(std::string_view name) {
    return SameText(name, "Untitled");
}

[[nodiscard]] std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Reads with 64 bits so that the range is tested before the caller narrows the value: 3000000000
// throws here instead of turning negative. Apply catches the exception and stops reading.
[[nodiscard]] std::int64_t Int32Field(TLinesView lines, int& cursor, std::string_view name,
                                      std::int64_t def) {
    const std::int64_t value = ReadInt64Field(lines, cursor, name, def);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw std::runtime_error("Range check error");
    }
    return value;
}

} // namespace

// A user layout carries the placement alone; the window's further state goes only into a project's
// or the global desktop.
void TPlacementSection::SaveDesktop(TLines& lines, bool userLayout) const {
    SaveFormPlacement(lines, &m_form, normalBounds ? normalBounds() : std::nullopt, std::nullopt);
    if (!userLayout && saveState) {
        saveState(lines);
    }
}

// Placement first, then state: the order in which SaveDesktop wrote them.
void TPlacementSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    LoadFormPlacement(lines, cursor, &m_form, false, m_workArea, m_screen);
    if (!userLayout && loadState) {
        loadState(lines, cursor);
    }
}

// --- workspace options --------------------------------------------------------------------------

void WriteWorkspaceOptions(TLines& lines, const TProgramOptions& o,
                           const TDesktopProjectOptions& project) {
    // The fields stand in the same order as in ReadWorkspaceOptions, and a new option belongs at
    // the same place in both. The undo depth and the undo switch come from the project, the others
    // from the program's options.
    WriteBoolField(lines, "AutosaveWithProject", o.AutosaveWithProject);
    WriteBoolField(lines, "AutosaveBeforeTool", o.AutosaveBeforeTool);
    WriteCardinalField(lines, "KsPrjUndoDepht", project.undoDepth);
    WriteInt64Field(lines, "NumberOfBackupCopies", o.NumberOfBackupCopies);
    WriteBoolField(lines, "AutoSaveDesktop", o.AutoSaveDesktop);
    WriteBoolField(lines, "AutoOpenPropEdit", o.AutoOpenPropEdit);
    WriteBoolField(lines, "AutoConnectDevice", o.AutoConnectDevice);
    WriteBoolField(lines, "SelectTemplate", o.SelectTemplate);
    WriteBoolField(lines, "ShowGenProgress", o.ShowGenProgress);
    WriteBoolField(lines, "AutoShowGeneratedSrc", o.AutoShowGeneratedSrc);
    WriteBoolField(lines, "AutoShowEventModules", o.AutoShowEventModules);
    WriteBoolField(lines, "ShowMethodCode", o.ShowMethodCode);
    WriteBoolField(lines, "DragNDropMethodWithParams", o.DragNDropMethodWithParams);
    WriteBoolField(lines, "GenerateUndo", project.generateUndo);
    WriteStrField(lines, "CpuBitmapFileName", o.CpuBitmapFileName);
    WriteBoolField(lines, "CpuBitmapTilled", o.CpuBitmapTilled);
    WriteBoolField(lines, "ShowProducerLogo", o.ShowProducerLogo);
    WriteBoolField(lines, "AutoStartApplicationCode", o.AutoStartApplicationCode);
    WriteBoolField(lines, "ShowSourceLinAfterDbgInit", o.ShowSourceLinAfterDbgInit);
    WriteBoolField(lines, "RestoreFilesAfterDebug", o.RestoreFilesAfterDebug);
}

// Each value is stored as soon as it is read, so a throw leaves the earlier options changed and
// the later ones as they were. Most missing fields fall back to a fixed default; the undo depth
// and ShowMethodCode keep their current value.
void ReadWorkspaceOptions(TLinesView lines, int& cursor, TProgramOptions& o,
                          TDesktopProjectOptions& project) {
    o.AutosaveWithProject = ReadBoolField(lines, cursor, "AutosaveWithProject", true);
    o.AutosaveBeforeTool = ReadBoolField(lines, cursor, "AutosaveBeforeTool", false);
    const std::int64_t depth = ReadInt64Field(lines, cursor, "KsPrjUndoDepht", project.undoDepth);
    // Tested before the cast, since -1 would otherwise become a depth of 4294967295.
    if (depth < 0 || depth > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error("Range check error");
    }
    project.undoDepth = static_cast<std::uint32_t>(depth);
    const std::int64_t copies = ReadInt64Field(lines, cursor, "NumberOfBackupCopies", 1);
    // The count is kept in one byte, where 256 would turn into 0.
    if (copies < 0 || copies > 255) {
        throw std::runtime_error("Range check error");
    }
    o.NumberOfBackupCopies = static_cast<std::uint8_t>(copies);
    o.AutoSaveDesktop = ReadBoolField(lines, cursor, "AutoSaveDesktop", true);
    o.AutoOpenPropEdit = ReadBoolField(lines, cursor, "AutoOpenPropEdit", false);
    o.AutoConnectDevice = ReadBoolField(lines, cursor, "AutoConnectDevice", false);
    o.SelectTemplate = ReadBoolField(lines, cursor, "SelectTemplate", false);
    o.ShowGenProgress = ReadBoolField(lines, cursor, "ShowGenProgress", true);
    o.AutoShowGeneratedSrc = ReadBoolField(lines, cursor, "AutoShowGeneratedSrc", false);
    o.AutoShowEventModules = ReadBoolField(lines, cursor, "AutoShowEventModules", false);
    o.ShowMethodCode = ReadBoolField(lines, cursor, "ShowMethodCode", o.ShowMethodCode);
    o.DragNDropMethodWithParams = ReadBoolField(lines, cursor, "DragNDropMethodWithParams", false);
    project.generateUndo = ReadBoolField(lines, cursor, "GenerateUndo", true);
    o.CpuBitmapFileName = ReadStrField(lines, cursor, "CpuBitmapFileName", "");
    o.CpuBitmapTilled = ReadBoolField(lines, cursor, "CpuBitmapTilled", true);
    o.ShowProducerLogo = ReadBoolField(lines, cursor, "ShowProducerLogo", false);
    o.AutoStartApplicationCode = ReadBoolField(lines, cursor, "AutoStartApplicationCode", false);
    o.ShowSourceLinAfterDbgInit = ReadBoolField(lines, cursor, "ShowSourceLinAfterDbgInit", false);
    o.RestoreFilesAfterDebug = ReadBoolField(lines, cursor, "RestoreFilesAfterDebug", false);
}

// --- sections -----------------------------------------------------------------------------------

void TDesktopFile::Register(IDesktopSection* section) {
    if (section != nullptr &&
        std::find(m_sections.begin(), m_sections.end(), section) == m_sections.end()) {
        m_sections.push_back(section);
    }
}

void TDesktopFile::Unregister(IDesktopSection* section) {
    std::erase(m_sections, section);
}

// The match is exact, letter case included, and the first one registered wins when two share a
// name. Null means that no such window exists: Build then writes a status of none or leaves the
// section out, and Apply passes over it.
IDesktopSection* TDesktopFile::Find(std::string_view name) const {
    for (IDesktopSection* section : m_sections) {
        if (section->SectionName() == name) {
            return section;
        }
    }
    return nullptr;
}

// Apply takes the sections in the order written here. The "Desktop" or "UserLayout" section has to
// precede the windows, because it decides how Apply reads everything after it.
TLines TDesktopFile::Build(const TDesktopContext& context, bool userLayout) const {
    TLines lines;
    WriteSection(lines, "Version", false);
    WriteInt64Field(lines, "KS_DesktopFileVersion", DesktopFileVersion);
    if (userLayout) {
        WriteSection(lines, "UserLayout", true);
    } else {
        WriteSection(lines, "Desktop", true);
        // The project folder must end with a separator, as the name is appended directly. With the
        // root "/opt/ds", "/opt/ds/projects/Demo.ks" is stored as "projects/Demo.ks", so the entry
        // still fits when the installation moves. The separator added to the root keeps
        // "/opt/ds2/Demo.ks" from matching.
        std::string start = IsUntitled(context.projectName)
                                ? std::string("Untitled.ks")
                                : context.projectDir + context.projectName + ".ks";
        const std::string root = WithSeparator(context.installRoot);
        if (!root.empty() && StartsText(root, start)) {
            start = start.substr(root.size());
        }
        WriteStrField(lines, "StartupPrj", start);
    }
    const auto section = [&](std::string_view name, bool placement) {
        const IDesktopSection* window = Find(name);
        if (window == nullptr && !placement) {
            return;
        }
        WriteSection(lines, name, true);
        if (window != nullptr) {
            window->SaveDesktop(lines, userLayout);
        } else {
            WriteStrField(lines, "Status", StatusNoneText);
        }
    };
    for (const std::string_view name : PlacementSections) {
        // BeanSelector stands between the placements but is not one of them: without the window no
        // section is written, rather than one with a status of none.
        if (name == "ObjInspector") {
            section("BeanSelector", false);
        }
        section(name, true);
    }
    for (const std::string_view name : KeySectionsBefore) {
        section(name, false);
    }
    // These two sections have no registered window behind them. Their sizes are kept outside the
    // section list and are written whether or not a window is open.
    WriteSection(lines, "CpuStructure", true);
    WriteRectField(lines, "Rect", cpuStructureRect);
    WriteSection(lines, "StrListEditor", true);
    WriteInt64Field(lines, "WindowWidth", StrngListEditorSize().width);
    WriteInt64Field(lines, "WindowHeight", StrngListEditorSize().height);
    for (const std::string_view name : KeySectionsAfter) {
        section(name, false);
    }
    // Options stay out of a user layout, so applying a layout moves windows without changing
    // settings. Apply skips such a section there as well.
    if (!userLayout) {
        WriteSection(lines, DesktopOptionsSection, true);
        WriteWorkspaceOptions(lines, m_options, context.project);
    }
    WriteSection(lines, EndSection, true);
    return lines;
}

void TDesktopFile::ReadOptionsSection(TLinesView lines, int& cursor,
                                      const TDesktopContext& context) {
    // Works on a copy, since the context is read-only; the listener receives the result through
    // onOptionsRead.
    TDesktopProjectOptions project = context.project;
    const auto apply = [&] {
        if (onOptionsRead) {
            onOptionsRead(project);
        }
    };
    try {
        ReadWorkspaceOptions(lines, cursor, m_options, project);
    } catch (const std::exception&) {
        // The values before the one out of range are taken, the project's as the program's.
        apply();
        // Passed on so that Apply ends the reading; the background below is then not applied.
        throw;
    }
    apply();
    // The target CPU window shows the picture the options just named.
    CpuViews().ApplyBackground();
}

// Returns the startup project, which stays "Untitled.ks" when no "Desktop" section is read.
// Sections with an unknown name change nothing, and the next search for a section name moves past
// them.
std::string TDesktopFile::Apply(TLinesView lines, const TDesktopContext& context) {
    std::string start = "Untitled.ks";
    bool userLayout = false;
    int cursor = 0;
    try {
        for (int count = 0; count < MaxDesktopSections; ++count) {
            const std::string name = NextSectionName(lines, cursor);
            if (name.empty() || name == EndSection) {
                break;
            }
            if (name == "Desktop") {
                userLayout = false;
                start = ReadStrField(lines, cursor, "StartupPrj", "Untitled.ks");
                // A field written empty names no project: the default stands for it.
                if (start.empty()) {
                    start = "Untitled.ks";
                }
                // Undoes the shortening done by Build: "projects/Demo.ks" under "/opt/ds" becomes
                // "/opt/ds/projects/Demo.ks" again.
                if (start.front() != '/') {
                    start = WithSeparator(context.installRoot) + start;
                }
                const TSplitFileName split = SplitFileName(start);
                // The same project name in another folder means the project was moved or copied. A
                // stored "/old/Demo.ks" with Demo now open from "/new/" gives "/old/"; in other
                // cases the result is empty, which RebasedOnProjectDir takes as nothing to rebase.
                m_formerProjectDir = SameText(FileNameNoExt(start), context.projectName) &&
                                             !SameText(split.directory, context.projectDir)
                                         ? split.directory
                                         : std::string();
                // Told even when empty, so that the listener drops a folder from an earlier
                // reading. Build writes "Desktop" ahead of the window sections, so the folder is
                // known before they load.
                if (onFormerProjectDir) {
                    onFormerProjectDir(m_formerProjectDir);
                }
            } else if (name == "UserLayout") {
                // Holds for all sections that follow, until a "Desktop" section resets it.
                userLayout = true;
            } else if (name == "CpuStructure") {
                (void)ReadRectField(lines, cursor, "Rect", cpuStructureRect, UnclampedScreen);
            } else if (name == "StrListEditor") {
                // Both are read before either is taken: a value out of range ends the reading
                // with the editor's size as it was.
                const auto width = static_cast<int>(Int32Field(lines, cursor, "WindowWidth", 320));
                const auto height =
                    static_cast<int>(Int32Field(lines, cursor, "WindowHeight", 200));
                StrngListEditorSize() = {width, height};
            } else if (name == DesktopOptionsSection) {
                if (!userLayout) {
                    ReadOptionsSection(lines, cursor, context);
                }
            } else if (IDesktopSection* section = Find(name)) {
                // The section reports its damage through this desktop while it reads.
                struct TApplying {
                    IDesktopSection& section;
                    // Runs on an exception too, so no section keeps a pointer to this desktop
                    // after its own reading.
                    ~TApplying() { section.m_applying = nullptr; }
                } const applying{*section};
                section->m_applying = this;
                section->LoadDesktop(lines, cursor, userLayout);
            }
            // Called for sections with an unknown name as well, but not for one whose reading
            // threw.
            if (onSectionRead) {
                onSectionRead();
            }
        }
    } catch (const std::exception&) {
        // A damaged desktop keeps what was applied before the failing section.
    }
    return start;
}

// --- files --------------------------------------------------------------------------------------

std::string TDesktopFile::ChooseFile(TDesktopMode mode, const TDesktopContext& context) {
    // Tried from the most specific file to the most general. For project Demo in "/p/" that is
    // "/p/Demo.dsk", then the shared desktop name in "/p/", then that name in a data root. An
    // empty result means that no file was found.
    const std::string folderFile = context.projectDir + std::string(FolderDesktopName);
    // The data root that holds the file (the user's first).
    const auto rootFile = [] {
        const std::optional<std::string> root = DataFiles().FindDataRootPlain(FolderDesktopName);
        return root ? WithSeparator(*root) + std::string(FolderDesktopName) : std::string();
    };
    switch (mode) {
    case TDesktopMode::ForProject: {
        const std::string own = context.projectDir + context.projectName + ".dsk";
        // With an empty project folder the name would be relative and could match a file in the
        // process's current folder.
        if (!context.projectDir.empty() && FileExists(own)) {
            return own;
        }
        return !context.projectDir.empty() && FileExists(folderFile) ? folderFile : rootFile();
    }
    case TDesktopMode::ForDirectory:
        return !context.projectDir.empty() && FileExists(folderFile) ? folderFile : rootFile();
    case TDesktopMode::OneGlobal:
        return rootFile();
    case TDesktopMode::None:
        return {};
    }
    return {};
}

std::string TDesktopFile::FileToWrite(TDesktopMode mode, const TDesktopContext& context) {
    // A project folder that does not exist, as for a project not saved yet, is replaced by the
    // user's data root.
    const std::string folder = !context.projectDir.empty() && DirectoryExists(context.projectDir)
                                   ? WithSeparator(context.projectDir)
                                   : WithSeparator(context.userDataRoot);
    // Without a folder the name would be relative: the file would land in whatever folder the
    // process happens to run in, so none is written.
    if (mode == TDesktopMode::OneGlobal ? context.userDataRoot.empty() : folder.empty()) {
        return {};
    }
    switch (mode) {
    case TDesktopMode::ForProject:
        // An untitled project has no name to keep a desktop under, so it shares the one of the
        // folder.
        if (!context.projectName.empty() && !IsUntitled(context.projectName)) {
            return folder + context.projectName + ".dsk";
        }
        return folder + std::string(FolderDesktopName);
    case TDesktopMode::ForDirectory:
        return folder + std::string(FolderDesktopName);
    case TDesktopMode::OneGlobal:
        return WithSeparator(context.userDataRoot) + std::string(FolderDesktopName);
    case TDesktopMode::None:
        return {};
    }
    return {};
}

std::string TDesktopFile::Read(const std::string& file, const TDesktopContext& context) {
    // Without a stored desktop the listener is asked for the default arrangement instead.
    if (file.empty() || !FileExists(file)) {
        if (onArrange) {
            onArrange();
        }
        return "Untitled.ks";
    }
    std::optional<TLines> lines = DataFiles().LoadDataFileFrom(file);
    if (!lines) {
        return "Untitled.ks";
    }
    // Set before the first damage report can arise and cleared by the guard on every way out, so
    // ReportDamage names a file only while it is being read.
    m_reading = file;
    struct TReading {
        std::string& file;
        ~TReading() { file.clear(); }
    } const reading{m_reading};
    // A value of megabytes is no window's setting: it is left out, said once, and not written
    // back with the next desktop.
    if (const std::optional<int> longLine = LeaveOutLongValues(*lines)) {
        ReportDamage(*longLine, LongValuesLeftOutText());
    }
    return Apply(*lines, context);
}

std::string TDesktopFile::ChooseAndRead(TDesktopMode mode, const TDesktopContext& context) {
    // The empty result differs from the "Untitled.ks" that Read gives for a missing file: in this
    // mode nothing is read and nothing is arranged.
    if (mode == TDesktopMode::None) {
        return {};
    }
    return Read(ChooseFile(mode, context), context);
}

bool TDesktopFile::Write(TDesktopMode mode, const TDesktopContext& context, bool userLayout) {
    // A user layout goes to one fixed name under the user's data root, whatever the mode. False
    // means there was no folder to write to or the save failed.
    if (userLayout) {
        if (context.userDataRoot.empty()) {
            return false;
        }
        return SaveStringsAsking(Build(context, true),
                                 ResolveUnderRoot(context.userDataRoot, UserLayoutFile));
    }
    const std::string file = FileToWrite(mode, context);
    if (file.empty()) {
        return false;
    }
    // Only the desktop of the user asks to repeat a failing save: the project's are rewritten
    // with the project anyway.
    return SaveStringsWithRetry(Build(context, false), file, false,
                                mode == TDesktopMode::OneGlobal);
}

// With "/old/" as the former folder and "/new" as the present one, "/old/src/a.c" becomes
// "/new/src/a.c", provided that file exists; otherwise the name comes back unchanged. The former
// folder must end with a separator, since it is cut off by its length and "/old" would also match
// "/older/a.c".
std::string RebasedOnProjectDir(std::string_view file, std::string_view formerProjectDir,
                                std::string_view projectDir) {
    if (formerProjectDir.empty() || projectDir.empty() || !StartsText(formerProjectDir, file)) {
        return std::string(file);
    }
    const std::string moved =
        WithSeparator(std::string(projectDir)) + std::string(file.substr(formerProjectDir.size()));
    return FileExists(moved) ? moved : std::string(file);
}

// --- default arrangement ------------------------------------------------------------------------

TArrangement ArrangeWindows(const TArrangeInput& in) {
    // Worked example, used again below: a work area of 1200 by 900 at the origin, a main window
    // 100 high in its normal state, a panel on the left and no tiling. The panel gets 0 to 300
    // across and 100 to 900 down, the errors 300 to 1200 and 750 to 900, the editor and the CPU
    // window 300 to 1200 and 100 to 750.
    const int l = in.workArea.left;
    const int t = in.workArea.top;
    const int w = in.workArea.right - in.workArea.left;
    const int h = in.workArea.bottom - in.workArea.top;
    TArrangement out;
    const int mainHeight = in.mainWindow.bottom - in.mainWindow.top;
    if (in.mainMaximized) {
        // Reaches 4 beyond the work area on the left, the top and the right: a width of 1200 gives
        // -4 to 1204.
        out.mainWindow = {l - 4, t - 4, l - 4 + w + 8, t - 4 + mainHeight};
    } else if (in.maximize) {
        // These bounds lie wholly off the screen, ending 100 left of and above the origin when the
        // window is about to be maximized.
        out.mainWindow = {-w - 100, -mainHeight - 100, -100, -100};
    } else {
        out.mainWindow = {l, t, l + w, t + mainHeight};
    }
    // With maximize the bounds above are off the screen and no guide for the other windows, so
    // their top is computed from where the maximized window will end.
    const int y = in.maximize ? t - 4 + mainHeight : out.mainWindow.bottom;
    // Tiling narrows the panel to a fifth: a width of 1200 leaves 960, which the CPU window and
    // the inspector share at 480 each.
    const int divisor = in.tileCpuAndInspector ? 5 : 4;
    int panelWidth = 0;
    if (in.hasPanel) {
        panelWidth = w / divisor;
        const int left = in.panelLeft ? l : l + w - panelWidth;
        out.panel = TRect{left, y, left + panelWidth, t + h};
    }
    // The test for a panel also guards the access to its optional bounds. Without a panel its
    // width is 0 and the errors take the full width.
    const int errorsLeft = in.panelLeft && in.hasPanel ? out.panel->right : l;
    const int errorsHeight = h / 6;
    out.errors = {errorsLeft, t + h - errorsHeight, errorsLeft + (w - panelWidth), t + h};
    if (!in.hasCpuWindow) {
        return out;
    }
    // Unlike the errors, the editor and the CPU window leave the panel's column free even when
    // there is no panel.
    const int cpuLeft = in.panelLeft ? l + w / divisor : l;
    int cpuWidth = w - w / divisor;
    // Subtracting the same sixth as for the errors makes these windows end exactly where the
    // errors begin.
    const int cpuHeight = (t + h - y) - h / 6;
    // Set before the width is halved for tiling, so the editor covers the places of both the CPU
    // window and the inspector.
    out.editor = TRect{cpuLeft, y, cpuLeft + cpuWidth, y + cpuHeight};
    if (in.tileCpuAndInspector) {
        cpuWidth /= 2;
    }
    out.cpuWindow = TRect{cpuLeft, y, cpuLeft + cpuWidth, y + cpuHeight};
    if (!in.hasInspector) {
        return out;
    }
    int inspectorLeft = 0;
    int inspectorWidth = in.inspectorWidth;
    if (!in.tileCpuAndInspector && in.hasPanel && panelWidth + cpuWidth < w) {
        inspectorLeft = in.panelLeft ? panelWidth : w - inspectorWidth - panelWidth;
    } else if (in.tileCpuAndInspector) {
        // Tiled, the inspector takes the half of the width right of the CPU window and its own
        // width is ignored.
        inspectorLeft = out.cpuWindow->right;
        inspectorWidth = cpuWidth;
    } else {
        // Not tiled, the inspector lies over the CPU window, at the edge away from the panel.
        inspectorLeft = in.panelLeft ? out.cpuWindow->right - inspectorWidth : cpuLeft;
    }
    out.inspector = TRect{inspectorLeft, y, inspectorLeft + inspectorWidth, y + cpuHeight};
    return out;
}

std::optional<TRect> ArrangedPlaceOf(TArrangedPlace place, const TArrangement& arrangement,
                                     const TRect& current) {
    // A column place takes the sides and the bottom of its guide but keeps the window's own
    // height. A window 200 high in the panel from 100 to 900 goes to 700 to 900. Without a
    // positive height, or without the panel or editor asked for, there is no place.
    const int height = current.bottom - current.top;
    const auto column = [height](const TRect& along) -> std::optional<TRect> {
        if (height <= 0) {
            return std::nullopt;
        }
        return TRect{along.left, along.bottom - height, along.right, along.bottom};
    };
    const TRect& errors = arrangement.errors;
    switch (place) {
    case TArrangedPlace::PanelBounds:
        return arrangement.panel;
    case TArrangedPlace::PanelColumn:
        return arrangement.panel ? column(*arrangement.panel) : std::nullopt;
    case TArrangedPlace::ErrorsColumn:
        return column(errors);
    case TArrangedPlace::BesideErrors:
        // The right two thirds of the errors' width: 300 to 1200 gives 1200 - 900 * 2 / 3 = 600 as
        // the left edge. Multiplying first loses less to rounding.
        return TRect{errors.right - (errors.right - errors.left) * 2 / 3, errors.top, errors.right,
                     errors.bottom};
    case TArrangedPlace::ErrorsBounds:
        return errors;
    case TArrangedPlace::EditorBounds:
        return arrangement.editor;
    }
    return std::nullopt;
}

// Leaves the room between the main window, the panel, the errors and a strip for the inspector.
// The arrangement is computed without the CPU window, as only the other three are needed. When
// nothing remains, the whole work area is returned, so a caller need not handle an empty
// rectangle.
TRect FreeToolArea(const TArrangeInput& input) {
    TArrangeInput placed = input;
    placed.hasCpuWindow = false;
    const TArrangement arranged = ArrangeWindows(placed);
    TRect area;
    area.left = arranged.panel && input.panelLeft ? arranged.panel->right : input.workArea.left;
    // With maximize the arranged main window lies off the screen, so the real one's bottom has to
    // count too.
    area.top = std::max(arranged.mainWindow.bottom, input.mainWindow.bottom);
    // The inspector's strip is kept on the right whichever side the panel is on: a right edge of
    // 1200 and an inspector of 250 leave 950. A panel on the right starting at 900 then lowers
    // this to 900.
    area.right = std::min(input.workArea.right, input.mainWindow.right) - input.inspectorWidth;
    if (arranged.panel && !input.panelLeft) {
        area.right = std::min(area.right, arranged.panel->left);
    }
    area.bottom = arranged.errors.top;
    if (area.right <= area.left || area.bottom <= area.top) {
        return input.workArea;
    }
    return area;
}

TRect BesideNeededWindows(const TRect& place, const std::vector<TRect>& needed, int minWidth) {
    // Cuts add up: each window is compared with what the earlier ones left, so the order of the
    // list can change the result.
    TRect r = place;
    for (const TRect& other : needed) {
        const bool overlap = r.left < other.right && other.left < r.right && r.top < other.bottom &&
                             other.top < r.bottom;
        if (!overlap) {
            continue;
        }
        // Cut from the side the other window stands on.
        if (other.left + other.right < r.left + r.right) {
            r.left = std::max(r.left, other.right);
        } else {
            r.right = std::min(r.right, other.left);
        }
    }
    // Too little left means that the uncut place is used, overlaps included. The floor of 1
    // rejects an empty or inverted rest even when the least width is 0.
    return r.right - r.left >= std::max(minWidth, 1) ? r : place;
}

namespace {

constexpr int CascadeStep = 24;

// Edges that merely touch do not overlap, so windows may stand side by side; FreePlace relies on
// this when it tries the edges of other windows.
bool RectsOverlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool RectWithin(const TRect& r, const TRect& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right &&
           r.bottom <= area.bottom;
}

long long RectsOverlapArea(const TRect& a, const TRect& b) {
    if (!RectsOverlap(a, b)) {
        return 0;
    }
    // Widened before the multiplication, so the product is not computed in int.
    return static_cast<long long>(std::min(a.right, b.right) - std::max(a.left, b.left)) *
           (std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
}

// Whether another window starts where r does.
bool CornerTaken(const std::vector<TRect>& others, const TRect& r) {
    return std::any_of(others.begin(), others.end(),
                       [&](const TRect& o) { return o.left == r.left && o.top == r.top; });
}

// Sized down to the room, but not below the least size, nor beyond the work area.
int PlacedExtent(int wanted, int least, int room, int work) {
    // A wanted 800 with least 300 and work 1200 gives 500 in a room of 500, but 300 in a room of
    // 200. The work area's limit is applied after the least size and therefore wins over it.
    return std::max(1, std::min(std::max(std::min(wanted, room), least), work));
}

// The first place of the free area that covers none of the others. A free place slid up and left
// comes to rest on the area's edge or on another window's edge, so those edges are the only
// places to try.
std::optional<TRect> FreePlace(const TToolPlaceRequest& in, int width, int height) {
    std::vector<int> xs{in.freeArea.left};
    std::vector<int> ys{in.freeArea.top};
    for (const TRect& other : in.others) {
        xs.push_back(other.right);
        ys.push_back(other.bottom);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    // Rows outside, columns inside: the highest place wins, and the leftmost among those equally
    // high.
    for (const int y : ys) {
        for (const int x : xs) {
            const TRect r{x, y, x + width, y + height};
            if (RectWithin(r, in.freeArea) &&
                std::none_of(in.others.begin(), in.others.end(),
                             [&](const TRect& other) { return RectsOverlap(r, other); })) {
                return r;
            }
        }
    }
    return std::nullopt;
}

// The cascade steps from the area's corner, each cut to the area where it would leave it, as long
// as they keep the least size.
std::vector<TRect> CascadeSteps(const TToolPlaceRequest& in, int width, int height) {
    std::vector<TRect> steps;
    const TRect& area = in.freeArea;
    // The loop has no count of its own. It ends because each step starts further in and is cut at
    // the area's edge until it falls below the least size, which is taken as at least 1. An area
    // 400 square, a window of 300 and a least size of 280 give six steps, the last at 120 cut to
    // 280.
    for (int k = 0;; ++k) {
        const int x = area.left + k * CascadeStep;
        const int y = area.top + k * CascadeStep;
        const TRect r{x, y, std::min(x + width, area.right), std::min(y + height, area.bottom)};
        if (r.right - r.left < std::max(1, in.minWidth) ||
            r.bottom - r.top < std::max(1, in.minHeight)) {
            return steps;
        }
        steps.push_back(r);
    }
}

// Of the places, the one that covers the least of the others (the first of equals).
std::optional<TRect> LeastCovering(const std::vector<TRect>& places,
                                   const std::vector<TRect>& others) {
    // Ground covered by two windows counts twice. An empty list of places gives nothing, which
    // PlaceToolWindow replaces by the corner.
    std::optional<TRect> least;
    long long leastCovered = 0;
    for (const TRect& r : places) {
        long long covered = 0;
        for (const TRect& other : others) {
            covered += RectsOverlapArea(r, other);
        }
        if (!least || covered < leastCovered) {
            least = r;
            leastCovered = covered;
        }
    }
    return least;
}

} // namespace

// The window's least size alone says how small it is still of use.
TRect PlaceToolWindow(const TToolPlaceRequest& in) {
    // Tries in turn a place that covers nothing, a cascade step with an unused corner, steps down
    // from the area's corner, and at last the step that covers least. A window of the same kind,
    // when given, settles the place before all of these.
    const TRect& area = in.freeArea;
    const int width = PlacedExtent(in.width, in.minWidth, area.right - area.left,
                                   in.workArea.right - in.workArea.left);
    const int height = PlacedExtent(in.height, in.minHeight, area.bottom - area.top,
                                    in.workArea.bottom - in.workArea.top);
    // A window wider than the area reaches out to the left, over the project panel rather than
    // the bean inspector; one taller reaches down.
    const int left = std::max(in.workArea.left, std::min(area.left, area.right - width));
    const TRect corner{left, area.top, left + width, area.top + height};
    if (in.sameKind) {
        // The other windows are not looked at here. If the offset place does not fit whole into
        // the free area, the window goes to the area's corner.
        const int x = in.sameKind->left + CascadeStep;
        const int y = in.sameKind->top + CascadeStep;
        const TRect next{x, y, x + width, y + height};
        return MovedIntoWorkArea(RectWithin(next, area) ? next : corner, in.workArea);
    }
    if (const auto free = FreePlace(in, width, height)) {
        return *free;
    }
    const std::vector<TRect> steps = CascadeSteps(in, width, height);
    // Only the corners are compared, so the window may lie over others as long as it does not
    // start at the same point.
    for (const TRect& step : steps) {
        if (!CornerTaken(in.others, step)) {
            return step;
        }
    }
    // No step left in the area: stepped down from the corner, whole, to where no other window
    // starts, as long as the work area holds it.
    for (TRect r = corner; r.bottom <= in.workArea.bottom;
         r.top += CascadeStep, r.bottom += CascadeStep) {
        if (!CornerTaken(in.others, r)) {
            return MovedIntoWorkArea(r, in.workArea);
        }
    }
    return MovedIntoWorkArea(LeastCovering(steps, in.others).value_or(corner), in.workArea);
}

// Moves without resizing: 900 to 1300 in a work area of 0 to 1200 becomes 800 to 1200.
TRect MovedIntoWorkArea(const TRect& bounds, const TRect& workArea) {
    TRect r = bounds;
    const auto shift = [](int& low, int& high, int areaLow, int areaHigh) {
        const int by = high > areaHigh ? areaHigh - high : 0;
        low += by;
        high += by;
        // Tested after the shift back from the far edge, so the near edge wins when the window is
        // too large: 1300 wide in 1200 first goes to -100 and then to 0.
        if (low < areaLow) {
            high += areaLow - low;
            low = areaLow;
        }
    };
    shift(r.left, r.right, workArea.left, workArea.right);
    shift(r.top, r.bottom, workArea.top, workArea.bottom);
    return r;
}

// Lines up the right edge with the inspector's and takes over its height. A panel width of 300 is
// raised to 350, so an inspector ending at 1200 puts the left edge at 850. Without a panel the
// window's current width is used, with the same minimum.
TRect PlaceBeanSelector(int currentWidth, std::optional<int> appPanelWidth, const TRect& inspector,
                        const TRect& workArea) {
    constexpr int MinWidth = 350;
    const int width = std::max(MinWidth, appPanelWidth.value_or(currentWidth));
    const int height = inspector.bottom - inspector.top;
    int left = std::max(0, inspector.right - width);
    if (left + width > workArea.right) {
        left = workArea.right - width;
    }
    int top = std::max(0, inspector.top);
    if (top + height > workArea.bottom) {
        top = workArea.bottom - height;
    }
    // A work area smaller than the window still keeps it on the screen's origin side.
    left = std::max(0, left);
    top = std::max(0, top);
    return {left, top, left + width, top + height};
}

} // namespace ds
