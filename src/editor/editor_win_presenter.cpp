/*
 * Keeps the tabs of an editor window, each with a folder, a caption and text slots for its
 * companion files, and tells the view what to show. A switch of tab or companion first calls
 * StoreCurrentState, which takes text, position and bookmarks back from the view, then changes
 * m_current or Kind, and then calls RefreshEditor, which fills the control through ShowCurrentTab
 * and updates caption, status and buttons. Storing must come first, because ShowCurrentTab clears
 * the control. File texts are read when a tab is first shown, not when it is opened.
 */
#include "editor/editor_win_presenter.h"

#include "editor/editor_settings.h"
#include "editor/editor_win_presenter_internal.h"
#include "editor/file_compare.h"
#include "editor/i_editor_context.h"
#include "editor/i_editor_disk.h"
#include "editor/i_external_text_editor.h"
#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/quoted.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

IEditorWinView::~IEditorWinView() = default;
IEditorContext::~IEditorContext() = default;
IExternalTextEditor::~IExternalTextEditor() = default;

namespace {

// Compiler file kind and default extension of each companion kind.
struct TCompanionKind {
    TModuleKind fileKind;
    std::string_view defaultExt;
};
// Indexed by companion kind, 0 for code to 5 for Java. The kind numbers written out in KindOfExt,
// ResolveModuleFileName and ExternalEditorFileName depend on this order, as do the slots of each
// tab.
constexpr std::array<TCompanionKind, CompanionKinds> CompanionTable{{
    {TModuleKind::Code, "C"},
    {TModuleKind::Header, "H"},
    {TModuleKind::ManifestConsts, "CH"},
    {TModuleKind::Asembl, "ASM"},
    {TModuleKind::Listing, "LST"},
    {TModuleKind::Java, "java"},
}};

// Line ends go between the lines, not after the last one, so that SplitEditorLines gives the same
// list back. An empty list is the exception: it joins to an empty text, which splits into one
// empty line.
std::string JoinEditorLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size()) {
            text += '\n';
        }
    }
    return text;
}

// A folder with "." and ".." folded away and a trailing '/', so that two spellings of one folder
// find the same tab; empty for no folder.
std::string NormalEditorFolder(std::string_view folder) {
    std::string out = folder.empty() ? std::string() : NormalizedPath(folder);
    // No folder must stay empty: adding the slash would turn it into the root folder.
    if (!out.empty() && out.back() != '/') {
        out += '/';
    }
    return out;
}

} // namespace

// The slash is passed on with the folder, so that "/a.c" asks for the root folder and not for an
// empty one. A bare name gives an empty string.
std::string DirOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : NormalEditorFolder(path.substr(0, slash + 1));
}

std::string NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Cuts at the last dot, so "a.b.c" gives "a.b". It expects a name without folder, since a dot in a
// folder name would be taken as well.
std::string BaseOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The result has no dot. Both "a" and "a." give an empty extension, which is why OpenFile also
// looks at the last character of the name.
std::string ExtOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

// The result holds at least one line: empty text gives one empty line, and a final line end gives
// an empty last line. ShowCurrentTab relies on the latter when it drops that line for a
// disassembly.
std::vector<std::string> SplitEditorLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string line(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        // A carriage return before the line feed is dropped, so text with either kind of line end
        // splits into the same lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        if (nl == std::string_view::npos) {
            break;
        }
        start = nl + 1;
    }
    return lines;
}

TBookmarks NoBookmarks() {
    TBookmarks marks;
    marks.fill(-1);
    return marks;
}

TEditorWinPresenter::TEditorWinPresenter(IEditorWinView& view, TEditorSettings& settings,
                                         IEditorContext& context, IEditorDisk& disk,
                                         IExternalTextEditor& externalEditor)
    : m_view(view), m_settings(settings), m_context(context), m_disk(disk),
      m_external(externalEditor) {}

TEditorWinPresenter::~TEditorWinPresenter() {
    // Owners of string lists hear that their documents went away.
    for (const auto& tab : m_tabs) {
        // The list belongs to someone else and is still used here, so it must live until its tab
        // is gone.
        if (tab->List != nullptr && tab->OnListClose) {
            tab->OnListClose(*tab->List);
        }
    }
}

// With a target compiler its own extension counts, even an empty one; the table's default serves
// only while no compiler is selected. Callers add the dot themselves.
std::string TEditorWinPresenter::ExtOfKind(int kind) const {
    if (kind < 0 || kind >= CompanionKinds) {
        return {};
    }
    const TCompanionKind& entry = CompanionTable[static_cast<std::size_t>(kind)];
    const TCompilerDesc* desc = m_context.TargetCompiler();
    return desc != nullptr ? desc->Ext(entry.fileKind) : std::string(entry.defaultExt);
}

// Not a full reverse of ExtOfKind: without a target compiler even a "C" file is an other file,
// although ExtOfKind still gives default extensions.
int TEditorWinPresenter::KindOfExt(std::string_view ext) const {
    const TCompilerDesc* desc = m_context.TargetCompiler();
    if (desc == nullptr) {
        return KindOtherFile;
    }
    // The order matters where two kinds share an extension; Java files are other files.
    static constexpr std::array<std::pair<TModuleKind, int>, 5> Order{{
        {TModuleKind::Code, 0},
        {TModuleKind::Header, 1},
        {TModuleKind::ManifestConsts, 2},
        {TModuleKind::Listing, 4},
        {TModuleKind::Asembl, 3},
    }};
    for (const auto& [fileKind, kind] : Order) {
        // An extension the compiler leaves empty is passed over, or it would match names that have
        // no extension.
        if (!desc->Ext(fileKind).empty() && SameText(desc->Ext(fileKind), ext)) {
            return kind;
        }
    }
    return KindOtherFile;
}

// Null when m_current names no tab, so callers test the result. The tabs are held by pointer, so
// the address stays good when m_tabs grows.
TEditorFileInfo* TEditorWinPresenter::CurrentInfo() const {
    if (m_current < 0 || m_current >= TabCount()) {
        return nullptr;
    }
    return m_tabs[static_cast<std::size_t>(m_current)].get();
}

// Each tab has eight numbers of its own: serial 3 with kind 2 gives 26. The serial is used and not
// the tab index, because indexes shift when tabs close. Kinds must stay below 8, or they would run
// into the next tab's numbers.
TDocumentId TEditorWinPresenter::DocumentOf(const TEditorFileInfo& info, int kind) const {
    return info.serial * 8 + static_cast<TDocumentId>(kind);
}

std::string TEditorWinPresenter::FileNameOfTab(int tab, int kind) const {
    if (tab < 0 || tab >= TabCount()) {
        return {};
    }
    const TEditorFileInfo& info = Tab(tab);
    if (info.Kind == KindStringList) {
        return "string-list: " + info.Caption;
    }
    if (info.Kind == KindDisassembly) {
        // Takes off the braces that OpenDisassembly puts around the name: "{a.x}" has five
        // characters, and three from position 1 give "a.x". The caption must not be empty, since
        // substr throws when it starts past the end.
        return info.Dir +
               info.Caption.substr(1, info.Caption.size() >= 2 ? info.Caption.size() - 2 : 0);
    }
    if (info.Kind == KindOtherFile) {
        // An untitled tab has an empty caption and gives an empty name, which ReadText takes as a
        // new, empty text.
        return info.Caption.empty() ? std::string() : info.Dir + info.Caption;
    }
    // Joins the caption's base with the extension kept in the tab: caption "m.C" and kind 1 with
    // "H" give "m.H". The clamp keeps the index inside Exts.
    const std::size_t k = static_cast<std::size_t>(std::clamp(kind, 0, CompanionKinds - 1));
    return info.Dir + BaseOf(info.Caption) + "." + info.Exts[k];
}

std::string TEditorWinPresenter::CurrentFileName() const {
    const TEditorFileInfo* info = CurrentInfo();
    return info == nullptr ? std::string() : FileNameOfTab(m_current, info->CurKind());
}

// Searches from the last tab to the first. Folder and base name must match, case ignored; the kind
// and extension tests further down then decide whether the tab may serve for this file.
int TEditorWinPresenter::FindTab(std::string_view fullName, bool disassembly) const {
    const std::string dir = DirOf(fullName);
    const std::string name = NameOf(fullName);
    if (name.empty()) {
        return -1; // an untitled file is never found again
    }
    const int k = KindOfExt(ExtOf(name));
    for (int t = TabCount() - 1; t >= 0; --t) {
        const TEditorFileInfo& info = Tab(t);
        if (info.Kind == KindStringList || !SameText(info.Dir, dir) ||
            !SameText(BaseOf(NameOf(FileNameOfTab(t, info.CurKind()))), BaseOf(name)) ||
            (info.Kind == KindDisassembly) != disassembly) {
            continue;
        }
        if (disassembly) {
            return t;
        }
        // With one window per file, only a tab that shows this very kind will do, so "m.C" and
        // "m.H" get separate tabs.
        if (!m_settings.ModulesInOneWindow && k != info.Kind) {
            continue;
        }
        const bool tabCompanion = info.Kind < CompanionKinds;
        // A module's tab never takes an other file of the same base name, nor the reverse.
        if ((k < CompanionKinds) != tabCompanion) {
            continue;
        }
        if (tabCompanion || SameText(ExtOf(name), ExtOf(info.Caption))) {
            return t;
        }
    }
    return -1;
}

// Returns the index of the new or found tab, or -1 when there is no file to open. An empty name
// makes an untitled tab, a new one each time because FindTab never finds it.
int TEditorWinPresenter::OpenFile(std::string_view name, bool readOnly, bool addToHistory,
                                  bool activate) {
    StoreCurrentState(false);
    std::string dir = DirOf(name);
    if (dir.empty()) {
        // Folded as FindTab folds, so that the tab is found again under either spelling.
        dir = NormalEditorFolder(m_defaultDir);
    } else if (dir.front() != '/') {
        dir = NormalEditorFolder(m_defaultDir + dir);
    }
    std::string fileName = NameOf(name);
    int kind = KindOtherFile;
    // A module name without extension takes the first companion on disk: "m" becomes "m.C" if that
    // exists, otherwise "m.H" and so on through the table. A name that ends in a dot is left as it
    // is.
    if (ExtOf(fileName).empty() && !fileName.empty() && fileName.back() != '.') {
        for (int k = 0; k < CompanionKinds; ++k) {
            if (m_disk.Exists(dir + fileName + "." + ExtOfKind(k))) {
                fileName += "." + ExtOfKind(k);
                kind = k;
                break;
            }
        }
    } else if (!fileName.empty()) {
        kind = KindOfExt(ExtOf(fileName));
    }
    int tab = FindTab(dir + fileName, false);
    bool changed = false;
    if (tab < 0) {
        auto info = std::make_unique<TEditorFileInfo>();
        const std::string base = BaseOf(fileName);
        for (int j = 0; j < CompanionKinds; ++j) {
            info->Exts[static_cast<std::size_t>(j)] = ExtOfKind(j);
            info->Exists[static_cast<std::size_t>(j)] =
                !fileName.empty() && m_disk.Exists(dir + base + "." + ExtOfKind(j));
        }
        const bool anyCompanion =
            std::any_of(info->Exists.begin(), info->Exists.end(), [](bool e) { return e; });
        if (kind < CompanionKinds && !anyCompanion) {
            return -1;
        }
        if (fileName.empty() || !m_disk.Exists(dir + fileName)) {
            if (fileName.empty()) {
                kind = KindOtherFile;
            } else if (kind < CompanionKinds) {
                // The wanted companion is missing, so the first one present stands in: "m.C" with
                // only "m.H" on disk opens "m.H" as kind 1. The search cannot fail, because a
                // module without any companion has returned above.
                kind = static_cast<int>(std::find(info->Exists.begin(), info->Exists.end(), true) -
                                        info->Exists.begin());
                fileName = base + "." + ExtOfKind(kind);
            } else {
                return -1;
            }
        }
        info->serial = m_nextSerial++;
        info->Dir = dir;
        info->Kind = kind;
        info->Caption = fileName;
        info->ReadOnly = readOnly;
        info->Bookmarks.fill(NoBookmarks());
        m_tabs.push_back(std::move(info));
        tab = TabCount() - 1;
        m_view.InsertTab(tab, fileName);
        // The first tab is shown even when the caller wants it in the background, since no other
        // tab is there to stay in front.
        if (CurrentInfo() == nullptr) {
            activate = true;
        } else if (!activate) {
            // RefreshEditor sets the tab bar for an activated tab; one opened in the background
            // gets no refresh and does it here.
            m_view.SetTabBarVisible(TabCount() >= 2);
        }
    } else {
        TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(tab)];
        // The tab may be showing another companion of the module. Its text was already stored
        // under the old kind by the call at the top, so the kind can change now.
        if (info.Kind != kind) {
            info.Kind = kind;
            changed = true;
        }
        // An activated module tab gets its caption from UpdateCompanionMenu during the refresh. A
        // tab left in the background is not refreshed, so its caption is changed here.
        if (!activate && tab != m_current && !SameText(info.Caption, fileName)) {
            info.Caption = fileName;
            m_view.SetTabCaption(tab, fileName);
        }
        // Looks at the disk again, since files may have come or gone since the tab was opened.
        // Other files use slot 0 alone.
        const int kinds = info.Kind < CompanionKinds ? CompanionKinds : 1;
        for (int j = 0; j < kinds; ++j) {
            const auto s = static_cast<std::size_t>(j);
            if (m_disk.Exists(FileNameOfTab(tab, j))) {
                if (!info.Exists[s]) {
                    info.Exists[s] = true;
                    info.Exts[s] = ExtOfKind(j);
                    changed = true;
                }
            } else if (info.Lines[s]) {
                info.Modified[s] = true; // the text stays; the next Save writes it again
            } else {
                info.Exists[s] = false;
            }
        }
    }
    if (activate) {
        // A tab that is already shown and unchanged is left alone, so the control is not filled
        // again for nothing.
        if (tab != m_current || changed) {
            m_current = tab;
            RefreshEditor(true, true);
        }
    } else if (tab == m_current && changed) {
        RefreshEditor(true);
    }
    if (addToHistory) {
        AddToFileHistory(m_settings, dir + fileName);
    }
    return tab;
}

// If neither a code nor a header file exists, the full name comes back still without extension; it
// is no sign that a file was found.
std::string TEditorWinPresenter::ResolveModuleFileName(std::string_view name) const {
    std::string full(name);
    // The first test also covers an empty name, for which front() must not be called. m_defaultDir
    // is put in front as it stands, so it has to end in '/'.
    if (DirOf(full).empty() || full.front() != '/') {
        full = m_defaultDir + full;
    }
    if (!ExtOf(NameOf(full)).empty()) {
        return full;
    }
    for (const int kind : {0, 1}) {
        const std::string candidate = full + "." + ExtOfKind(kind);
        if (m_disk.Exists(candidate)) {
            return candidate;
        }
    }
    return full;
}

// A module name without extension names its code, assembler, header or Java file, the first
// that exists, when a compiler is selected.
std::string TEditorWinPresenter::ExternalEditorFileName(std::string_view name) const {
    const std::string file = ResolveModuleFileName(name);
    if (m_context.TargetCompiler() == nullptr || !ExtOf(NameOf(file)).empty() ||
        m_disk.Exists(file)) {
        return file;
    }
    for (const int kind : {0, 3, 1, 5}) {
        const std::string ext = ExtOfKind(kind);
        if (!ext.empty() && m_disk.Exists(file + "." + ext)) {
            return file + "." + ext;
        }
    }
    return file;
}

bool TEditorWinPresenter::ExternalEditorDefined() const {
    return m_external.Defined();
}

// With an external editor only the name and the line count; the other arguments have no effect.
bool TEditorWinPresenter::OpenInEditor(std::string_view name, int line, bool readOnly,
                                       bool activate, bool addToHistory) {
    if (m_external.Defined()) {
        // The user's own editor takes the file; its run decides the answer.
        return m_external.Run(ExternalEditorFileName(name), std::max(line, 0));
    }
    // An empty name opens nothing, so the line then applies to the tab already shown.
    if (!name.empty() && OpenFile(name, readOnly, addToHistory, activate) < 0) {
        return false;
    }
    // The caret moves only for an activated tab, because the control may be showing another one. A
    // line past the end does not make the call fail.
    if (activate && line > 0) {
        (void)GotoLine(line);
    }
    return true;
}

// The whole program has no folder and no file, so the disk is not asked about it and its text
// comes from codeAreas. That text is used only when the tab is made; a tab found again keeps what
// it has.
int TEditorWinPresenter::OpenDisassembly(std::string_view name,
                                         const std::vector<std::string>& codeAreas, bool activate) {
    StoreCurrentState(false);
    const bool whole = name == WholeProgramName;
    const std::string dir = whole ? std::string() : DirOf(name);
    const std::string fileName = whole ? std::string(name) : NameOf(name);
    if (!whole && !m_disk.Exists(dir + fileName)) {
        return -1;
    }
    int tab = -1;
    for (int t = TabCount() - 1; t >= 0 && tab < 0; --t) {
        const TEditorFileInfo& info = Tab(t);
        if (info.Kind == KindDisassembly && SameText(info.Dir, dir) &&
            SameText(info.Caption, "{" + fileName + "}")) {
            tab = t;
        }
    }
    if (tab < 0) {
        auto info = std::make_unique<TEditorFileInfo>();
        info->serial = m_nextSerial++;
        info->Dir = dir;
        info->Kind = KindDisassembly;
        info->Caption = "{" + fileName + "}";
        info->ReadOnly = true;
        info->Bookmarks.fill(NoBookmarks());
        // For a single file the slot stays unset, and ShowCurrentTab reads the text when the tab
        // is first shown.
        if (whole) {
            info->Lines[0] = JoinEditorLines(codeAreas);
        }
        m_tabs.push_back(std::move(info));
        tab = TabCount() - 1;
        m_view.InsertTab(tab, m_tabs.back()->Caption);
        activate = activate || CurrentInfo() == nullptr;
    }
    if (activate && tab != m_current) {
        m_current = tab;
        RefreshEditor(true);
    }
    return tab;
}

bool TEditorWinPresenter::CurrentIsDisassembly() const {
    const TEditorFileInfo* info = CurrentInfo();
    return info != nullptr && info->Kind == KindDisassembly;
}

void TEditorWinPresenter::CloseDisassemblyTabs() {
    bool closed = false;
    // Goes backwards, so that removing a tab does not shift those still to be looked at. The
    // window is refreshed once, after the last removal.
    for (int t = TabCount() - 1; t >= 0; --t) {
        if (Tab(t).Kind == KindDisassembly) {
            RemoveTabAt(t);
            closed = true;
        }
    }
    if (closed) {
        RefreshEditor(true);
    }
}

void TEditorWinPresenter::TabSelected(int index) {
    // RefreshEditor sets m_current before it calls SelectTab, so a view that reports that
    // selection back ends here and starts no second refresh.
    if (index == m_current) {
        return;
    }
    StoreCurrentState(false);
    m_current = index;
    RefreshEditor(true);
}

// Trusts the Exists flags kept in the tab and beeps on refusal, whereas SwitchToNextCompanion asks
// the disk. The kind changes only after storing, because it selects the slot that
// StoreCurrentState writes to.
void TEditorWinPresenter::SwitchCompanion(int kind) {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || info->Kind >= CompanionKinds || kind == info->Kind || kind < 0 ||
        kind >= CompanionKinds || !info->Exists[static_cast<std::size_t>(kind)]) {
        m_view.Beep();
        return;
    }
    StoreCurrentState(false);
    info->Kind = kind;
    RefreshEditor(true, true);
}

void TEditorWinPresenter::SwitchToNextCompanion() {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || info->Kind >= CompanionKinds) {
        return;
    }
    StoreCurrentState(false);
    const int start = info->Kind;
    // Tries the other kinds in a circle: from kind 4 it looks at 5, 0, 1, 2 and 3. If none is on
    // disk, the kind stays and the same companion is shown again.
    for (int k = (start + 1) % CompanionKinds; k != start; k = (k + 1) % CompanionKinds) {
        const auto j = static_cast<std::size_t>(k);
        // FileNameOfTab builds the name from this entry, so an extension that was empty until now
        // is asked for again first.
        if (info->Exts[j].empty()) {
            info->Exts[j] = ExtOfKind(k);
        }
        if (m_disk.Exists(FileNameOfTab(m_current, k))) {
            // A companion made since the tab was opened joins it.
            info->Exists[j] = true;
            info->Kind = k;
            break;
        }
    }
    RefreshEditor(true, true);
}

// Saves the control's state into the current tab, in memory and not on disk. With
// keepTextInControl the text is only marked as modified and stays in the control; position and
// bookmarks are stored in either case.
void TEditorWinPresenter::StoreCurrentState(bool keepTextInControl) {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr) {
        return;
    }
    if (info->Kind == KindDisassembly) {
        info->Pos[0] = m_view.DisassemblyPosition();
        return;
    }
    const auto k = static_cast<std::size_t>(info->CurKind());
    // The slot is unset when loading failed. Nothing is taken then, so the empty control shown
    // after a failure cannot become the file's text.
    if (info->Lines[k] && m_view.TextModified()) {
        // Marked before the control's mark is cleared: clearing it redraws the status line,
        // which must not call the text saved while it is on disk nowhere.
        info->Modified[k] = true;
        if (!keepTextInControl) {
            info->Lines[k] = m_view.Text();
            m_view.SetTextModified(false);
            if (info->List != nullptr) {
                // The owner's list takes the text at once; no question asks about it later.
                *info->List = SplitEditorLines(*info->Lines[k]);
            }
        }
    }
    info->Pos[k] = m_view.ViewPos();
    info->Bookmarks[k] = m_view.Bookmarks();
}

// The name is built from m_current, so info must be the current tab.
bool TEditorWinPresenter::ReadText(TEditorFileInfo& info, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    const std::string name = FileNameOfTab(m_current, kind);
    if (name.empty()) {
        info.Lines[k] = std::string();
        return true;
    }
    try {
        info.Lines[k] = m_disk.Read(name);
        // A file whose age cannot be told is stored with age 0.
        info.FileAge[k] = m_disk.Age(name).value_or(0);
        info.Modified[k] = false;
        return true;
    } catch (const std::runtime_error&) {
        // With the slot unset, the next time the tab is shown the file is read again. Exceptions
        // other than runtime_error pass through to the caller.
        info.Lines[k].reset();
        ShowMessageBox(ERROR, "Error during loading file " + Quoted(name));
        return false;
    }
}

// Gives up both copies, the stored text and the view's document of the same number, so that the
// file is read anew when it is shown next.
void TEditorWinPresenter::FreeText(TEditorFileInfo& info, int kind) {
    info.Lines[static_cast<std::size_t>(kind)].reset();
    m_view.DropDocument(DocumentOf(info, kind));
}

// Fills the control from the current tab. Text and bookmarks are cleared first, so nothing of the
// previous tab remains if there is no tab or its file cannot be read.
void TEditorWinPresenter::ShowCurrentTab() {
    if (m_current >= TabCount() || m_current < 0) {
        m_current = TabCount() > 0 ? 0 : -1;
    }
    m_view.ClearText();
    m_view.SetBookmarks(NoBookmarks());
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr) {
        ApplySyntaxColouring();
        m_view.SetReadOnly(true);
        m_view.SetTextModified(false);
        m_view.SetCompanionMenu({});
        return;
    }
    const int k = info->CurKind();
    const auto s = static_cast<std::size_t>(k);
    // A string list is joined again each time it is shown, so changes its owner made meanwhile
    // appear. Edits go the other way in StoreCurrentState.
    if (info->List != nullptr) {
        info->Lines[0] = JoinEditorLines(*info->List);
    } else if (!info->Lines[s] && !ReadText(*info, k)) {
        m_view.SetReadOnly(true);
    }
    if (info->Kind == KindDisassembly) {
        const bool whole = info->Caption == "{" + std::string(WholeProgramName) + "}";
        m_view.SetReadOnly(true);
        // The view lists lines: a final line end starts no line of its own.
        std::vector<std::string> lines = SplitEditorLines(info->Lines[0].value_or(std::string()));
        if (!lines.empty() && lines.back().empty()) {
            lines.pop_back();
        }
        m_view.ShowDisassembly(whole ? std::string(WholeProgramName) : CurrentFileName(), lines,
                               whole, info->Pos[0].topLine, info->Pos[0].caretLine);
        ApplySyntaxColouring();
        m_view.SetStatusText(2, "Disassembler", false);
        m_view.SetCompanionMenu({});
        return;
    }
    if (info->Lines[s]) {
        // The order matters: the position needs the text in place, and the mark is cleared after
        // the text went in, so that filling the control does not count as an edit. Text not yet
        // saved is still known by info->Modified.
        m_view.ShowDocument(DocumentOf(*info, k), *info->Lines[s]);
        m_view.SetTextModified(false);
        m_view.SetReadOnly(info->ReadOnly);
        m_view.SetViewPos(info->Pos[s]);
    }
    // Comes after the text, because the choice of syntax takes the control's line count.
    ApplySyntaxColouring();
    m_view.SetBookmarks(info->Bookmarks[s]);
    UpdateCompanionMenu(*info);
}

// Must be given the current tab, as the caption is set at m_current. After a switch from "m.C" to
// "m.H" the tab's caption follows here. Other files get an empty list, which clears the menu.
void TEditorWinPresenter::UpdateCompanionMenu(TEditorFileInfo& info) {
    std::vector<TCompanionMenuItem> items;
    if (info.Kind < CompanionKinds) {
        const std::string base = BaseOf(info.Caption);
        const std::string caption = base + "." + ExtOfKind(info.Kind);
        if (!SameText(caption, info.Caption)) {
            info.Caption = caption;
            m_view.SetTabCaption(m_current, caption);
        }
        for (int j = 0; j < CompanionKinds; ++j) {
            if (info.Exists[static_cast<std::size_t>(j)]) {
                items.push_back({base + "." + ExtOfKind(j), j == info.Kind});
            }
        }
    }
    m_view.SetCompanionMenu(items);
}

// Brings the whole window in line with m_current. While m_closingAll is set it does nothing.
void TEditorWinPresenter::RefreshEditor(bool closeCompare, bool goToExecPoint) {
    if (m_closingAll) {
        return;
    }
    if (closeCompare && m_compare) {
        m_compare.reset();
        m_view.ShowCompare(nullptr, {});
    }
    // Filling the control may report text and caret changes; this flag makes UpdateEditorStatus
    // ignore them until the tab is complete.
    m_switching = true;
    // Brings the index back into range: 7 with five tabs left becomes 4, and with no tab left it
    // ends as -1.
    if (m_current < 0 && TabCount() > 0) {
        m_current = 0;
    } else if (m_current >= TabCount()) {
        m_current = TabCount() - 1;
    }
    m_view.SetTabBarVisible(TabCount() >= 2);
    m_view.SelectTab(m_current);
    ShowCurrentTab();
    UpdateEditorCaption();
    m_switching = false;
    // Must follow the reset of m_switching, or it would return without writing anything.
    UpdateEditorStatus();
    UpdateToolButtons();
    if (onRefreshed) {
        onRefreshed(goToExecPoint);
    }
}

void TEditorWinPresenter::UpdateToolButtons() {
    TEditorToolButtons buttons;
    if (const TEditorFileInfo* info = CurrentInfo()) {
        const auto companions = std::count(info->Exists.begin(), info->Exists.end(), true);
        // Switching needs a second companion to go to, and makes sense only when one tab stands
        // for the whole module.
        buttons.switchExtension =
            info->Kind < CompanionKinds && m_settings.ModulesInOneWindow && companions >= 2;
        // A string list has no file; its text goes back to its owner in StoreCurrentState.
        buttons.save = info->Kind != KindStringList;
        buttons.close = true;
        buttons.print = true;
        buttons.replace = !info->ReadOnly && info->Kind != KindDisassembly;
    }
    m_view.SetToolButtons(buttons);
}

void TEditorWinPresenter::UpdateEditorCaption() {
    const TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr) {
        m_view.SetCaption("Editor");
        return;
    }
    if (info->Kind == KindDisassembly) {
        m_view.SetCaption("Editor/Disassembler - " + CurrentFileName() + " - opcodes from: " +
                          (OpcodesFromTarget ? "TARGET SYSTEM" : "COMPILED BINARY file"));
        return;
    }
    m_view.SetCaption("Editor - " + CurrentFileName() + (info->ReadOnly ? " - READ-ONLY" : ""));
}

void TEditorWinPresenter::UpdateEditorStatus() {
    if (m_switching) {
        return;
    }
    const TViewPos pos = m_view.ViewPos();
    m_view.SetStatusText(
        0, std::to_string(pos.caretLine + 1) + ": " + std::to_string(pos.caretCol + 1), false);
    const TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr) {
        m_view.SetStatusText(1, " No File", false);
        return;
    }
    if (info->Kind == KindDisassembly) {
        m_view.SetStatusText(1, "disassembler", false);
        return;
    }
    // Comes before the read-only test, so a changed text is reported as modified even in a
    // read-only tab.
    if (CurrentModified()) {
        m_view.SetStatusText(1, " Modified", true);
        return;
    }
    m_view.SetStatusText(1, info->ReadOnly ? " Read-Only" : " Saved", false);
}

// Two marks are needed: info->Modified for text stored in the tab but not saved, and the control's
// own mark for edits since the text was shown. StoreCurrentState turns the second into the first.
bool TEditorWinPresenter::CurrentModified() const {
    const TEditorFileInfo* info = CurrentInfo();
    return info != nullptr && info->Kind != KindDisassembly &&
           (info->Modified[static_cast<std::size_t>(info->CurKind())] || m_view.TextModified());
}

void TEditorWinPresenter::TextChanged() {
    UpdateEditorStatus();
}

void TEditorWinPresenter::CaretMoved() {
    UpdateEditorStatus();
}

void TEditorWinPresenter::ApplySyntaxColouring() {
    const TEditorFileInfo* info = CurrentInfo();
    const TSyntaxChoice choice = ChooseSyntax(
        m_context.TargetCompiler(), m_context.Compilers(), info == nullptr,
        info != nullptr ? info->Kind : 0, info != nullptr ? ExtOf(info->Caption) : std::string(),
        m_settings.SyntaxHighlighting, static_cast<std::size_t>(m_view.TextLineCount()));
    const TSyntaxRules rules = BuildSyntaxRules(choice.desc, choice.notation);
    m_view.ApplySyntax(rules);
    m_view.SetStatusText(2, SyntaxStatusText(rules), false);
}

// Counted from 1, as GotoLine expects it; -1 when no tab is open.
int TEditorWinPresenter::CaretLine() const {
    return CurrentInfo() == nullptr ? -1 : m_view.ViewPos().caretLine + 1;
}

// Takes a line counted from 1: 12 sets caretLine 11. Zero and negative numbers go to the first
// line, while a line past the end moves nothing and returns false.
bool TEditorWinPresenter::GotoLine(int line) {
    if (line > m_view.TextLineCount()) {
        return false;
    }
    // Starts from the present position, so that fields not set here keep their values; scrolling
    // is left to EnsureCaretVisible.
    TViewPos pos = m_view.ViewPos();
    pos.caretLine = std::max(line - 1, 0);
    pos.caretCol = 0;
    pos.selLength = 0;
    m_view.SetViewPos(pos);
    m_view.EnsureCaretVisible();
    return true;
}

} // namespace ds
