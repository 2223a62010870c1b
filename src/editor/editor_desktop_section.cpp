/*
 * Writes the editor's state as named fields into the desktop's lines and reads it back in the same
 * order, passing one cursor along. The settings record is the hub: a save first takes the window's
 * live values into it, a load fills it and then has it applied to the window. With a user layout
 * the rectangle alone takes part. The open files go through a presenter source, which a save asks
 * with false and a load with true, so saving never asks for a window to be made.
 */
#include "editor/editor_desktop_section.h"

#include "editor/editor_settings.h"
#include "editor/editor_win_presenter.h"
#include "foundation/ascii.h"

#include <algorithm>
#include <array>

namespace ds {

namespace {

// The index is the value of ToolBarPosition, so the order must stay; readers of this table cap the
// index at 6, its last entry.
constexpr std::array<std::string_view, 7> ToolBarPositionNames = {
    "none", "top", "bottom", "left", "right", "client", "custom"};

} // namespace

// The presenter is captured by reference and returned whatever make says, so it must outlive the
// section.
TEditorDesktopSection::TEditorDesktopSection(TEditorWinPresenter& presenter,
                                             TEditorSettings& settings, TEditorDesktopPlace place)
    : TEditorDesktopSection([&presenter](bool) { return &presenter; }, settings, std::move(place)) {
}

TEditorDesktopSection::TEditorDesktopSection(TEditorPresenterSource presenter,
                                             TEditorSettings& settings, TEditorDesktopPlace place)
    : m_presenter(std::move(presenter)), m_settings(settings), m_place(std::move(place)) {}

namespace {

// The added separator keeps a sibling folder from passing as a child: home "/home/a" gives
// "/home/a/", which "/home/ab/x.asm" does not start with. Empty when no home folder is known.
std::string HomeWithSeparator(const TEditorDesktopPlace& place) {
    std::string home = place.homeDir ? place.homeDir() : std::string();
    if (!home.empty() && home.back() != '/') {
        home += '/';
    }
    return home;
}

} // namespace

std::string TEditorDesktopSection::StoredName(const std::string& name) const {
    const std::string home = HomeWithSeparator(m_place);
    // The name must be longer than the prefix, so the home folder itself does not become an empty
    // name. With home "/home/a/", "/home/a/src/x.asm" is stored as "src/x.asm".
    if (!home.empty() && name.size() > home.size() && StartsText(home, name)) {
        return name.substr(home.size());
    }
    return name;
}

std::string TEditorDesktopSection::FullName(const std::string& name) const {
    const std::string home = HomeWithSeparator(m_place);
    // An empty name stays empty instead of turning into the home folder; the loading loops rely on
    // that to pass over blank entries.
    if (home.empty() || name.empty() || name.front() == '/') {
        return name;
    }
    return home + name;
}

void TEditorDesktopSection::SaveDesktop(TLines& lines, bool userLayout) const {
    if (m_place.normalRect) {
        // Without a normal rectangle the record keeps its last one, so a maximised window does not
        // overwrite the size to return to.
        if (const std::optional<TRect> rect = m_place.normalRect()) {
            m_settings.Rect = *rect;
        }
    }
    WriteRectField(lines, "Rect", m_settings.Rect);
    if (userLayout) {
        return;
    }
    if (m_place.captureSettings) {
        m_place.captureSettings();
    }
    const TEditorSettings& s = m_settings;
    WriteStrField(lines, "FontName", s.Font.name);
    WriteInt64Field(lines, "FontSize", s.Font.size);
    WriteBoolField(lines, "FontBold", s.Font.bold);
    WriteBoolField(lines, "FontItalic", s.Font.italic);
    WriteInt64Field(lines, "FontScript", s.Font.script);
    // Derived from the position for the file alone; LoadDesktop reads ToolBarPosition and not this
    // field.
    WriteBoolField(lines, "ToolBar", s.ToolBarPosition != 0);
    WriteStrField(lines, "ToolBarPosition",
                  ToolBarPositionNames[std::min<std::size_t>(s.ToolBarPosition, 6)]);
    WriteBoolField(lines, "SyntaxHighlighting", s.SyntaxHighlighting);
    WriteBoolField(lines, "NoHorizScrollBar", s.NoHorizScrollBar);
    WriteBoolField(lines, "ShowLineNumbers", s.ShowLineNumbers);
    WriteBoolField(lines, "PreserveCurPosDuringPaste", s.PreserveCurPosDuringPaste);
    WriteBoolField(lines, "UseTabChar", s.UseTabChar);
    WriteBoolField(lines, "ModulesInOneWindow", s.ModulesInOneWindow);
    WriteInt64Field(lines, "TabSize", s.TabSize);
    WriteInt64Field(lines, "HintDelay", s.HintDelay);
    WriteBoolField(lines, "FrameLine", s.FrameLine);
    SaveOpenFiles(lines);
    WriteInt64Field(lines, "FileHistory", static_cast<std::int64_t>(s.FileHistory.size()));
    for (std::size_t i = 0; i < s.FileHistory.size(); ++i) {
        WriteStrField(lines, "HistoryItem" + std::to_string(i + 1), StoredName(s.FileHistory[i]));
    }
}

void TEditorDesktopSection::SaveOpenFiles(TLines& lines) const {
    TEditorWinPresenter* const presenter = m_presenter(false);
    if (presenter == nullptr) {
        // No window, no file open in it.
        WriteInt64Field(lines, "OpenFilesCount", 0);
        WriteStrField(lines, "SelFile", "");
        WriteInt64Field(lines, "SelLine", -1);
        return;
    }
    presenter->StoreCurrentState(true);
    // Collected apart because OpenFilesCount has to stand before the entries, while the number is
    // known only after the loop.
    TLines files;
    int count = 0;
    for (int t = 0; t < presenter->TabCount(); ++t) {
        const TEditorFileInfo& info = presenter->Tab(t);
        // Passed over before count moves on, so OpenFile1, OpenFile2 and so on have no gap;
        // ReopenFiles stops at the first number missing.
        if (info.Kind == KindStringList) {
            continue;
        }
        ++count;
        WriteStrField(files, "OpenFile" + std::to_string(count),
                      StoredName(presenter->FileNameOfTab(t, info.CurKind())));
        // Written only when set and straight after its file; a missing line is read back as false.
        if (info.ReadOnly) {
            WriteBoolField(files, "ReadOnly", true);
        }
    }
    WriteInt64Field(lines, "OpenFilesCount", count);
    lines.insert(lines.end(), files.begin(), files.end());
    WriteStrField(lines, "SelFile", presenter->CurrentFileName());
    WriteInt64Field(lines, "SelLine", presenter->CaretLine());
}

void TEditorDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    TRect rect = m_settings.Rect;
    const TScreenSize screen = m_place.screen ? m_place.screen() : TScreenSize{4096, 4096};
    if (ReadRectField(lines, cursor, "Rect", rect, screen)) {
        m_settings.Rect = rect;
        // A rectangle without width or height stays in the record but is not given to the window.
        if (m_place.applyRect && rect.left < rect.right && rect.top < rect.bottom) {
            m_place.applyRect(rect);
        }
    }
    if (userLayout) {
        return;
    }
    // Most reads below pass the record's present value as the default, so a missing field leaves
    // that setting as it was; TabSize falls back to 8 instead.
    TEditorSettings& s = m_settings;
    s.Font.name = ReadStrField(lines, cursor, "FontName", s.Font.name);
    s.Font.size = static_cast<int>(ReadInt64Field(lines, cursor, "FontSize", s.Font.size));
    s.Font.bold = ReadBoolField(lines, cursor, "FontBold", s.Font.bold);
    s.Font.italic = ReadBoolField(lines, cursor, "FontItalic", s.Font.italic);
    s.Font.script = static_cast<int>(ReadInt64Field(lines, cursor, "FontScript", s.Font.script));
    const std::string position =
        ReadStrField(lines, cursor, "ToolBarPosition",
                     ToolBarPositionNames[std::min<std::size_t>(s.ToolBarPosition, 6)]);
    const auto* found =
        std::find(ToolBarPositionNames.begin(), ToolBarPositionNames.end(), position);
    // An unknown name leaves the position unchanged.
    if (found != ToolBarPositionNames.end()) {
        s.ToolBarPosition = static_cast<std::uint8_t>(found - ToolBarPositionNames.begin());
    }
    s.SyntaxHighlighting = ReadBoolField(lines, cursor, "SyntaxHighlighting", s.SyntaxHighlighting);
    s.NoHorizScrollBar = ReadBoolField(lines, cursor, "NoHorizScrollBar", s.NoHorizScrollBar);
    s.ShowLineNumbers = ReadBoolField(lines, cursor, "ShowLineNumbers", s.ShowLineNumbers);
    s.PreserveCurPosDuringPaste =
        ReadBoolField(lines, cursor, "PreserveCurPosDuringPaste", s.PreserveCurPosDuringPaste);
    s.UseTabChar = ReadBoolField(lines, cursor, "UseTabChar", s.UseTabChar);
    s.ModulesInOneWindow = ReadBoolField(lines, cursor, "ModulesInOneWindow", s.ModulesInOneWindow);
    // Clamped before the narrowing cast: 300 becomes 255, where the cast alone would give 44.
    s.TabSize = static_cast<std::uint8_t>(
        std::clamp<std::int64_t>(ReadInt64Field(lines, cursor, "TabSize", 8), 0, 255));
    s.HintDelay = static_cast<std::uint8_t>(
        std::clamp<std::int64_t>(ReadInt64Field(lines, cursor, "HintDelay", s.HintDelay), 0, 255));
    s.FrameLine = ReadBoolField(lines, cursor, "FrameLine", s.FrameLine);
    if (m_place.applySettings) {
        m_place.applySettings();
    }
    // Comes after the settings are read, so a window made here for the first file finds the record
    // already filled.
    ReopenFiles(lines, cursor);
    // A negative count means none and a huge one stops at EditorHistorySize, so a damaged number
    // cannot prolong the loop.
    const std::int64_t history =
        std::clamp<std::int64_t>(ReadInt64Field(lines, cursor, "FileHistory", 0), 0,
                                 static_cast<std::int64_t>(EditorHistorySize));
    for (std::int64_t i = 1; i <= history; ++i) {
        const std::string name =
            FullName(ReadStrField(lines, cursor, "HistoryItem" + std::to_string(i), ""));
        if (!name.empty()) {
            AddToFileHistory(s, name);
        }
    }
}

void TEditorDesktopSection::ReopenFiles(TLinesView lines, int& cursor) {
    // The writer numbers the files without a gap: the first one missing ends the list, so a
    // damaged count costs no more than the lines that follow it.
    const TListCount count = ReadListCount(lines, cursor, "OpenFilesCount");
    const std::string former = m_place.formerProjectDir ? m_place.formerProjectDir() : "";
    const std::string projectDir = m_place.projectDir ? m_place.projectDir() : "";
    const auto rebased = [&](const std::string& name) {
        return former.empty() ? name : RebasedOnProjectDir(name, former, projectDir);
    };
    // Holds the last named file if it opened, else nothing; it is the default when SelFile is
    // missing.
    std::string last;
    for (std::int64_t i = 1; i <= count.count; ++i) {
        const std::string key = "OpenFile" + std::to_string(i);
        // Looks ahead on a copy of the cursor, so a missing key leaves the real one in place for
        // SelFile.
        if (int at = cursor; !FindField(lines, at, key)) {
            ReportShortList("OpenFilesCount", count, i - 1);
            break;
        }
        const std::string name = FullName(ReadStrField(lines, cursor, key, ""));
        if (name.empty()) {
            continue;
        }
        // Only a "ReadOnly" right after its file belongs to it.
        const bool readOnly = ReadBoolFieldIfAt(lines, cursor, "ReadOnly", false);
        // The source must return a presenter when asked with true, as the result is used
        // unchecked. A desktop with no file and no selection never gets here, so it makes no
        // window.
        const bool opened =
            m_presenter(true)->OpenInEditor(rebased(name), -1, readOnly, false, false);
        last = opened ? name : std::string();
    }
    // Taken without FullName, because SaveOpenFiles writes this name without shortening it.
    const std::string selected = ReadStrField(lines, cursor, "SelFile", last);
    const int line = static_cast<int>(ReadInt64Field(lines, cursor, "SelLine", -1));
    if (!selected.empty()) {
        (void)m_presenter(true)->OpenInEditor(rebased(selected), line, false, true, false);
    }
}

} // namespace ds
