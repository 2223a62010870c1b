#include "editor/editor_win_presenter.h"

#include "editor/editor_settings.h"
#include "editor/file_compare.h"
#include "editor/i_editor_context.h"
#include "editor/i_editor_disk.h"
#include "editor/i_external_text_editor.h"
#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"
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
constexpr std::array<TCompanionKind, CompanionKinds> CompanionTable{{
    {TModuleKind::Code, "C"},
    {TModuleKind::Header, "H"},
    {TModuleKind::ManifestConsts, "CH"},
    {TModuleKind::Asembl, "ASM"},
    {TModuleKind::Listing, "LST"},
    {TModuleKind::Java, "java"},
}};

std::string DirOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The name without its last extension.
std::string BaseOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The last extension without its dot; empty when there is none.
std::string ExtOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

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

std::vector<std::string> SplitEditorLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string line(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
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

} // namespace

TEditorWinPresenter::TEditorWinPresenter(IEditorWinView& view, TEditorSettings& settings,
                                         IEditorContext& context, IEditorDisk& disk,
                                         IExternalTextEditor& externalEditor)
    : m_view(view), m_settings(settings), m_context(context), m_disk(disk),
      m_external(externalEditor) {}

TEditorWinPresenter::~TEditorWinPresenter() {
    // Owners of string lists hear that their documents went away.
    for (const auto& tab : m_tabs) {
        if (tab->List != nullptr && tab->OnListClose) {
            tab->OnListClose(*tab->List);
        }
    }
}

std::string TEditorWinPresenter::ExtOfKind(int kind) const {
    if (kind < 0 || kind >= CompanionKinds) {
        return {};
    }
    const TCompanionKind& entry = CompanionTable[static_cast<std::size_t>(kind)];
    const TCompilerDesc* desc = m_context.TargetCompiler();
    return desc != nullptr ? desc->Ext(entry.fileKind) : std::string(entry.defaultExt);
}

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
        if (!desc->Ext(fileKind).empty() && SameText(desc->Ext(fileKind), ext)) {
            return kind;
        }
    }
    return KindOtherFile;
}

TEditorFileInfo* TEditorWinPresenter::CurrentInfo() const {
    if (m_current < 0 || m_current >= TabCount()) {
        return nullptr;
    }
    return m_tabs[static_cast<std::size_t>(m_current)].get();
}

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
        return info.Dir +
               info.Caption.substr(1, info.Caption.size() >= 2 ? info.Caption.size() - 2 : 0);
    }
    if (info.Kind == KindOtherFile) {
        return info.Caption.empty() ? std::string() : info.Dir + info.Caption;
    }
    const std::size_t k = static_cast<std::size_t>(std::clamp(kind, 0, CompanionKinds - 1));
    return info.Dir + BaseOf(info.Caption) + "." + info.Exts[k];
}

std::string TEditorWinPresenter::CurrentFileName() const {
    const TEditorFileInfo* info = CurrentInfo();
    return info == nullptr ? std::string() : FileNameOfTab(m_current, info->CurKind());
}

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
        if (!m_settings.ModulesInOneWindow && k != info.Kind) {
            continue;
        }
        const bool tabCompanion = info.Kind < CompanionKinds;
        if ((k < CompanionKinds) != tabCompanion) {
            continue;
        }
        if (tabCompanion || SameText(ExtOf(name), ExtOf(info.Caption))) {
            return t;
        }
    }
    return -1;
}

int TEditorWinPresenter::OpenFile(std::string_view name, bool readOnly, bool addToHistory,
                                  bool activate) {
    StoreCurrentState(false);
    std::string dir = DirOf(name);
    if (dir.empty()) {
        dir = m_defaultDir;
    } else if (dir.front() != '/') {
        dir = m_defaultDir + dir;
    }
    std::string fileName = NameOf(name);
    int kind = KindOtherFile;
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
        if (CurrentInfo() == nullptr) {
            activate = true;
        } else if (!activate) {
            m_view.SetTabBarVisible(TabCount() >= 2);
        }
    } else {
        TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(tab)];
        if (info.Kind != kind) {
            info.Kind = kind;
            changed = true;
        }
        if (!activate && tab != m_current && !SameText(info.Caption, fileName)) {
            info.Caption = fileName;
            m_view.SetTabCaption(tab, fileName);
        }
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
        if (tab != m_current || changed) {
            m_current = tab;
            RefreshEditor(true);
        }
    } else if (tab == m_current && changed) {
        RefreshEditor(true);
    }
    if (addToHistory) {
        AddToFileHistory(m_settings, dir + fileName);
    }
    return tab;
}

std::string TEditorWinPresenter::ResolveModuleFileName(std::string_view name) const {
    std::string full(name);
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

bool TEditorWinPresenter::OpenInEditor(std::string_view name, int line, bool readOnly,
                                       bool activate, bool addToHistory) {
    if (m_external.Defined()) {
        // The user's own editor takes the file; its run decides the answer.
        return m_external.Run(ExternalEditorFileName(name), std::max(line, 0));
    }
    if (!name.empty() && OpenFile(name, readOnly, addToHistory, activate) < 0) {
        return false;
    }
    if (activate && line > 0) {
        (void)GotoLine(line);
    }
    return true;
}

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
    if (index == m_current) {
        return;
    }
    StoreCurrentState(false);
    m_current = index;
    RefreshEditor(true);
}

void TEditorWinPresenter::SwitchCompanion(int kind) {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || info->Kind >= CompanionKinds || kind == info->Kind || kind < 0 ||
        kind >= CompanionKinds || !info->Exists[static_cast<std::size_t>(kind)]) {
        m_view.Beep();
        return;
    }
    StoreCurrentState(false);
    info->Kind = kind;
    RefreshEditor(true);
}

void TEditorWinPresenter::SwitchToNextCompanion() {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || info->Kind >= CompanionKinds) {
        return;
    }
    StoreCurrentState(false);
    const int start = info->Kind;
    for (int k = (start + 1) % CompanionKinds; k != start; k = (k + 1) % CompanionKinds) {
        const auto j = static_cast<std::size_t>(k);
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
    RefreshEditor(true);
}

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
    if (info->Lines[k] && m_view.TextModified()) {
        if (!keepTextInControl) {
            info->Lines[k] = m_view.Text();
            m_view.SetTextModified(false);
            if (info->List != nullptr) {
                // The owner's list takes the text at once; no question asks about it later.
                *info->List = SplitEditorLines(*info->Lines[k]);
            }
        }
        info->Modified[k] = true;
    }
    info->Pos[k] = m_view.ViewPos();
    info->Bookmarks[k] = m_view.Bookmarks();
}

bool TEditorWinPresenter::ReadText(TEditorFileInfo& info, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    const std::string name = FileNameOfTab(m_current, kind);
    if (name.empty()) {
        info.Lines[k] = std::string();
        return true;
    }
    try {
        info.Lines[k] = m_disk.Read(name);
        info.FileAge[k] = m_disk.Age(name).value_or(0);
        info.Modified[k] = false;
        return true;
    } catch (const std::runtime_error&) {
        info.Lines[k].reset();
        ShowMessageBox(ERROR, "Error during loading file " + Quoted(name));
        return false;
    }
}

void TEditorWinPresenter::FreeText(TEditorFileInfo& info, int kind) {
    info.Lines[static_cast<std::size_t>(kind)].reset();
    m_view.DropDocument(DocumentOf(info, kind));
}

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
        m_view.ShowDocument(DocumentOf(*info, k), *info->Lines[s]);
        m_view.SetTextModified(false);
        m_view.SetReadOnly(info->ReadOnly);
        m_view.SetViewPos(info->Pos[s]);
    }
    ApplySyntaxColouring();
    m_view.SetBookmarks(info->Bookmarks[s]);
    UpdateCompanionMenu(*info);
}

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

void TEditorWinPresenter::RefreshEditor(bool closeCompare) {
    if (m_closingAll) {
        return;
    }
    if (closeCompare && m_compare) {
        m_compare.reset();
        m_view.ShowCompare(nullptr, {});
    }
    m_switching = true;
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
    UpdateEditorStatus();
    UpdateToolButtons();
    if (onRefreshed) {
        onRefreshed();
    }
}

void TEditorWinPresenter::UpdateToolButtons() {
    TEditorToolButtons buttons;
    if (const TEditorFileInfo* info = CurrentInfo()) {
        const auto companions = std::count(info->Exists.begin(), info->Exists.end(), true);
        buttons.switchExtension =
            info->Kind < CompanionKinds && m_settings.ModulesInOneWindow && companions >= 2;
        buttons.save = info->Kind != KindStringList;
        buttons.close = true;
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
    if (info->Modified[static_cast<std::size_t>(info->CurKind())] || m_view.TextModified()) {
        m_view.SetStatusText(1, " Modified", true);
        return;
    }
    m_view.SetStatusText(1, info->ReadOnly ? " Read-Only" : " Saved", false);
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

int TEditorWinPresenter::CaretLine() const {
    return CurrentInfo() == nullptr ? -1 : m_view.ViewPos().caretLine + 1;
}

bool TEditorWinPresenter::GotoLine(int line) {
    if (line > m_view.TextLineCount()) {
        return false;
    }
    TViewPos pos = m_view.ViewPos();
    pos.caretLine = std::max(line - 1, 0);
    pos.caretCol = 0;
    pos.selLength = 0;
    m_view.SetViewPos(pos);
    return true;
}

// The new text goes into a file of its own first; only once it is whole are the backups
// rotated and is it renamed into place, so a failed write leaves the former file where it was.
// The file itself is copied to the first backup, not moved there, so that it stands until the new
// text replaces it, with its permissions, owner and links as they were. The file keeps the time
// of the write, so make sees it as newer than anything built before.
bool TEditorWinPresenter::WriteWithBackups(const std::string& name, const std::string& text) {
    std::string temp;
    try {
        temp = m_disk.WriteBeside(name, text);
    } catch (const std::runtime_error& e) {
        ShowMessageBox(ERROR, e.what());
        return false;
    }
    try {
        const int copies = std::clamp(m_context.BackupCopies(), 0, 255);
        const std::string stem = DirOf(name) + BaseOf(NameOf(name)) + ".~" + ExtOf(NameOf(name));
        if (copies > 0 && m_disk.Exists(name)) {
            // Each older copy moves up one place over the next, which a rename replaces at once.
            for (int n = copies - 1; n > 0; --n) {
                const std::string target = stem + std::to_string(n);
                const std::string source = stem + std::to_string(n - 1);
                if (m_disk.Exists(source)) {
                    m_disk.Rename(source, target);
                } else {
                    m_disk.Remove(target);
                }
            }
            m_disk.KeepCopy(name, stem + "0");
        }
        m_disk.Replace(temp, name);
        return true;
    } catch (const std::runtime_error& e) {
        m_disk.Remove(temp);
        ShowMessageBox(ERROR, e.what());
        return false;
    }
}

bool TEditorWinPresenter::SaveFile(int tab, int kind) {
    if (tab < 0 || tab >= TabCount() || kind < 0 || kind >= CompanionKinds) {
        return false;
    }
    TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(tab)];
    const auto k = static_cast<std::size_t>(kind);
    if (info.Kind == KindStringList || !info.Lines[k]) {
        return false;
    }
    StoreCurrentState(false);
    const std::string name = FileNameOfTab(tab, kind);
    if (name.empty()) {
        return false; // an untitled file is saved through Save As
    }
    if (!WriteWithBackups(name, *info.Lines[k])) {
        return false;
    }
    info.Modified[k] = false;
    info.Exists[k] = true;
    info.FileAge[k] = m_disk.Age(name).value_or(0);
    if (tab == m_current && info.CurKind() == kind) {
        RefreshEditor(false);
    }
    return true;
}

void TEditorWinPresenter::Save() {
    StoreCurrentState(false);
    const TEditorFileInfo* info = CurrentInfo();
    if (info != nullptr) {
        (void)SaveFile(m_current, info->CurKind());
    }
    RefreshEditor(false);
}

bool TEditorWinPresenter::SaveAs(std::string_view newName) {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || newName.empty() || SameText(newName, CurrentFileName())) {
        return false;
    }
    const int other = FindTab(newName, false);
    if (other >= 0 && other != m_current) {
        // Two tabs on one file would overwrite each other's saves.
        ShowMessageBox(ERROR, "File is already opened.\r" + std::string(newName));
        return false;
    }
    StoreCurrentState(false);
    info->Dir = DirOf(newName);
    info->Caption = NameOf(newName);
    if (info->Kind < CompanionKinds) {
        info->Exts[static_cast<std::size_t>(info->Kind)] = ExtOf(info->Caption);
    }
    m_view.SetTabCaption(m_current, info->Caption);
    AddToFileHistory(m_settings, newName);
    bool saved = true;
    for (int k = 0; k < CompanionKinds; ++k) {
        if (info->Lines[static_cast<std::size_t>(k)]) {
            saved = SaveFile(m_current, k) && saved;
        }
    }
    RefreshEditor(false);
    return saved;
}

void TEditorWinPresenter::SaveAll() {
    (void)SaveModified({}, true, true);
}

int TEditorWinPresenter::SaveModified(std::string_view reason, bool withoutAsking,
                                      bool offerCancel) {
    int result = 1;
    StoreCurrentState(false);
    for (int t = TabCount() - 1; t >= 0 && result != 2; --t) {
        TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(t)];
        for (int j = 0; j < CompanionKinds && result != 2; ++j) {
            if (!info.Modified[static_cast<std::size_t>(j)]) {
                continue;
            }
            if (info.Kind == KindStringList) {
                info.Modified[0] = false; // its text is in the owner's list already
                result = 0;
                continue;
            }
            if (withoutAsking) {
                (void)SaveFile(t, j);
                result = 0;
                continue;
            }
            const int answer = ShowMessageBox(offerCancel ? YNC_CNFRM : YN_CNFRM,
                                              "File was changed (" + FileNameOfTab(t, j) +
                                                  ").\r\nDo you want to save it before " +
                                                  std::string(reason) + "?");
            if (answer == ModalYes) {
                (void)SaveFile(t, j);
                result = 0;
            } else if (answer == ModalCancel && offerCancel) {
                result = 2;
            }
        }
    }
    RefreshEditor(false);
    return result;
}

bool TEditorWinPresenter::AskSaveOnClose(int tab, int kind, bool offerCancel) {
    const std::string name = FileNameOfTab(tab, kind);
    const std::string text = (name.empty() ? std::string("New file was changed")
                                           : "File " + Quoted(name) + " was changed") +
                             ", do you want to save it?";
    const int answer = ShowMessageBox(offerCancel ? YNC_CNFRM : YN_CNFRM, text);
    if (answer == ModalYes) {
        return SaveFile(tab, kind);
    }
    if (answer == ModalNo) {
        return true;
    }
    return !offerCancel;
}

bool TEditorWinPresenter::AskCompanionsOnClose(int tab, bool offerCancel) {
    const TEditorFileInfo& info = Tab(tab);
    if (info.Kind == KindStringList) {
        return true;
    }
    for (int k = 0; k < CompanionKinds; ++k) {
        if (info.Modified[static_cast<std::size_t>(k)] && !AskSaveOnClose(tab, k, offerCancel)) {
            return false;
        }
    }
    return true;
}

void TEditorWinPresenter::RemoveTabAt(int index) {
    std::unique_ptr<TEditorFileInfo> info = std::move(m_tabs[static_cast<std::size_t>(index)]);
    m_tabs.erase(m_tabs.begin() + index);
    for (int k = 0; k < CompanionKinds; ++k) {
        m_view.DropDocument(DocumentOf(*info, k));
    }
    m_view.RemoveTab(index);
    if (index < m_current) {
        --m_current;
    } else if (index == m_current) {
        m_current = std::min(index, TabCount() - 1);
        if (m_current >= 0) {
            // The text control shows the closed tab's document no more.
            m_view.ClearText();
        }
    }
    if (info->List != nullptr && info->OnListClose) {
        info->OnListClose(*info->List);
    }
}

bool TEditorWinPresenter::CloseTab(int tab, bool ask, bool offerCancel) {
    if (tab < 0 || tab >= TabCount()) {
        return false;
    }
    StoreCurrentState(false);
    if (ask && !AskCompanionsOnClose(tab, offerCancel)) {
        return false;
    }
    RemoveTabAt(tab);
    RefreshEditor(true);
    return true;
}

bool TEditorWinPresenter::CloseAllTabs(bool ask, bool offerCancel) {
    bool closed = true;
    m_closingAll = true;
    while (TabCount() > 0) {
        if (!CloseTab(0, ask, offerCancel)) {
            closed = false;
            break;
        }
    }
    m_closingAll = false;
    RefreshEditor(true);
    return closed;
}

void TEditorWinPresenter::NewFile() {
    (void)OpenFile({}, false, false, true);
}

void TEditorWinPresenter::DeleteCurrentFile() {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || info->Kind == KindStringList) {
        return;
    }
    const std::string name = CurrentFileName();
    const int answer = ShowMessageBox(MsgKindConfirmation | MsgButtonYes | MsgButtonNo | MsgFocusNo,
                                      "Do you really want to delete file " + Quoted(name) +
                                          " from disk? This operation cannot be undone!");
    if (answer != ModalYes) {
        return;
    }
    if (!m_disk.Remove(name)) {
        m_view.Beep();
    }
    if (info->Kind < CompanionKinds) {
        for (int k = 0; k < CompanionKinds; ++k) {
            const auto s = static_cast<std::size_t>(k);
            if (k == info->Kind || (!info->Exists[s] && !info->Lines[s])) {
                continue;
            }
            const int shown = info->Kind;
            FreeText(*info, shown);
            info->Exists[static_cast<std::size_t>(shown)] = false;
            info->Modified[static_cast<std::size_t>(shown)] = false;
            info->Kind = k;
            RefreshEditor(true);
            return;
        }
    }
    (void)CloseTab(m_current, false, false);
}

bool TEditorWinPresenter::AnyFileModified() {
    StoreCurrentState(true);
    return std::any_of(m_tabs.begin(), m_tabs.end(), [](const auto& tab) {
        return std::any_of(tab->Modified.begin(), tab->Modified.end(), [](bool m) { return m; });
    });
}

int TEditorWinPresenter::ShowStringList(std::string_view caption, std::string_view note,
                                        bool activate, bool readOnly,
                                        std::function<void(std::vector<std::string>&)> onClose,
                                        std::vector<std::string>& list) {
    for (int t = TabCount() - 1; t >= 0; --t) {
        TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(t)];
        if (info.List != &list) {
            continue;
        }
        if (info.Caption != caption) {
            info.Caption = caption;
            m_view.SetTabCaption(t, info.Caption);
        }
        if (t == m_current) {
            RefreshEditor(true);
        }
        return t;
    }
    auto info = std::make_unique<TEditorFileInfo>();
    info->serial = m_nextSerial++;
    info->Kind = KindStringList;
    info->Caption = caption;
    info->ListNote = note;
    info->ReadOnly = readOnly;
    info->List = &list;
    info->OnListClose = std::move(onClose);
    info->Bookmarks.fill(NoBookmarks());
    m_tabs.push_back(std::move(info));
    const int tab = TabCount() - 1;
    m_view.InsertTab(tab, std::string(caption));
    if (activate || m_current < 0) {
        StoreCurrentState(false);
        m_current = tab;
        RefreshEditor(true);
    }
    return tab;
}

void TEditorWinPresenter::FlushStringList(const std::vector<std::string>& list) {
    const TEditorFileInfo* info = CurrentInfo();
    if (info != nullptr && info->List == &list) {
        StoreCurrentState(false);
    }
}

void TEditorWinPresenter::CloseStringList(const std::vector<std::string>& list) {
    StoreCurrentState(false);
    for (int t = TabCount() - 1; t >= 0; --t) {
        if (Tab(t).List == &list) {
            // The owner goes away: it hears nothing more of its list.
            m_tabs[static_cast<std::size_t>(t)]->OnListClose = nullptr;
            RemoveTabAt(t);
        }
    }
    RefreshEditor(true);
}

// --- the file commands' dialogs ------------------------------------------------------------

std::string TEditorWinPresenter::FileFilterOfCompiler() const {
    static constexpr std::array<std::pair<TModuleKind, std::string_view>, 7> Kinds{{
        {TModuleKind::Code, "Code file"},
        {TModuleKind::Header, "Header file"},
        {TModuleKind::Asembl, "Assembler file"},
        {TModuleKind::Listing, "Listing file"},
        {TModuleKind::Linker, "Linker file"},
        {TModuleKind::Maker, "Maker file"},
        {TModuleKind::TextDoc, "Documentation"},
    }};
    std::string filter;
    if (const TCompilerDesc* desc = m_context.TargetCompiler()) {
        for (const auto& [kind, caption] : Kinds) {
            const std::string ext = desc->Ext(kind);
            if (!ext.empty()) {
                filter += std::string(caption) + " (*." + ext + ")|*." + ext + "|";
            }
        }
    }
    return filter + "Any file (*.*)|*.*";
}

namespace {

TFileDialogRequest EditorDialog(std::string_view purpose, std::string_view title,
                                std::string filter, const std::string& startDirectory) {
    TFileDialogRequest request;
    request.purpose = purpose;
    request.title = title;
    request.filter = std::move(filter);
    request.startDirectory = startDirectory;
    return request;
}

} // namespace

std::string TEditorWinPresenter::DialogStartDirectory() const {
    if (!m_lastDialogDir.empty()) {
        return m_lastDialogDir;
    }
    return m_defaultDir.empty() ? m_context.ProjectDir() : m_defaultDir;
}

void TEditorWinPresenter::OpenWithDialog() {
    const std::string name = Shell().ExecuteOpenDialog(
        EditorDialog("Editor@", "Open file", FileFilterOfCompiler(), DialogStartDirectory()));
    if (name.empty()) {
        return;
    }
    m_lastDialogDir = DirOf(name);
    if (OpenFile(name, false, true, true) < 0) {
        m_view.Beep();
    }
}

void TEditorWinPresenter::OpenFileAtCursor(std::string_view picked) {
    if (CurrentInfo() == nullptr) {
        return;
    }
    if (picked.empty()) {
        m_view.Beep();
        return;
    }
    // Sources name folders with "\" as often as with "/".
    std::string name(picked);
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string current = CurrentFileName();
    if (ExtOf(NameOf(name)).empty() && !ExtOf(NameOf(current)).empty()) {
        name += "." + ExtOf(NameOf(current));
    }
    if (name.front() != '/') {
        name = DirOf(current) + name;
    }
    if (!m_disk.Exists(name)) {
        TFileDialogRequest request =
            EditorDialog("Editor@", "Open file", FileFilterOfCompiler(), DialogStartDirectory());
        request.startFileName = NameOf(name);
        name = Shell().ExecuteOpenDialog(request);
        if (name.empty() || !m_disk.Exists(name)) {
            return;
        }
        m_lastDialogDir = DirOf(name);
    }
    (void)OpenInEditor(name, -1, false, true, false);
}

void TEditorWinPresenter::SaveAsWithDialog() {
    if (CurrentInfo() == nullptr) {
        return;
    }
    TFileDialogRequest request =
        EditorDialog("Editor@", "Save file as", FileFilterOfCompiler(), DialogStartDirectory());
    request.startFileName = NameOf(CurrentFileName());
    const std::string name = Shell().ExecuteSaveDialog(request);
    if (name.empty() || SameText(name, CurrentFileName())) {
        return;
    }
    (void)SaveAs(name);
    if (SameText(name, CurrentFileName())) {
        m_lastDialogDir = DirOf(name);
    }
}

void TEditorWinPresenter::CompareWithDialog() {
    const TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || !info->Lines[static_cast<std::size_t>(info->CurKind())]) {
        return;
    }
    TFileDialogRequest request =
        EditorDialog("EditorFC@", "Open file", FileFilterOfCompiler(), m_lastDialogDir);
    request.startFileName = "*." + ExtOf(CurrentFileName());
    const std::string name = Shell().ExecuteOpenDialog(request);
    if (name.empty() || !m_disk.Exists(name)) {
        return;
    }
    CompareWithLines(m_disk.Read(name));
}

std::vector<std::string> TEditorWinPresenter::ReopenCaptions() const {
    std::vector<std::string> captions;
    int n = 0;
    for (auto name = m_settings.FileHistory.rbegin(); name != m_settings.FileHistory.rend();
         ++name) {
        captions.push_back("&" + std::to_string(++n) + ". " + *name);
    }
    return captions;
}

std::string TEditorWinPresenter::ReopenName(std::string_view caption) {
    const std::size_t start = caption.find_first_not_of(" &.0123456789");
    return start == std::string_view::npos ? std::string() : std::string(caption.substr(start));
}

void TEditorWinPresenter::CompareWithLines(const std::string& otherText) {
    m_compare.reset();
    const TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || !info->Lines[static_cast<std::size_t>(info->CurKind())]) {
        m_view.ShowCompare(nullptr, {});
        return;
    }
    m_compare = std::make_unique<TFileCompare>(SplitEditorLines(m_view.Text()),
                                               SplitEditorLines(otherText));
    if (!m_compare->Succeeded()) {
        ShowMessageBox(ERROR, m_compare->Error());
    }
    m_view.ShowCompare(m_compare.get(), otherText);
}

bool TEditorWinPresenter::NextDifference(bool backwards) {
    if (!m_compare) {
        m_view.Beep();
        return false;
    }
    TViewPos pos = m_view.ViewPos();
    const auto line = m_compare->FindDifference(TCompareSide::Left, pos.caretLine, backwards);
    if (!line) {
        m_view.Beep();
        return false;
    }
    pos.caretLine = *line;
    pos.caretCol = 0;
    pos.selLength = 0;
    m_view.SetViewPos(pos);
    return true;
}

// --- files on disk ---------------------------------------------------------------------------

bool TEditorWinPresenter::MayReloadSilently(const std::string& name, int kind,
                                            const TEditorFileInfo& info,
                                            bool afterGeneration) const {
    if (!afterGeneration || info.Modified[static_cast<std::size_t>(kind)]) {
        return false;
    }
    if (info.Kind == 0 || info.Kind == 1) {
        return true;
    }
    const std::vector<std::string> generated = m_context.GeneratedFiles();
    return std::any_of(generated.begin(), generated.end(),
                       [&](const std::string& g) { return SameText(g, name); });
}

// Checks one companion; false when the tab was closed (its other companions are not visited).
bool TEditorWinPresenter::CheckCompanion(int tab, int kind, bool afterGeneration,
                                         const std::string& active, bool& refresh, bool& stop) {
    TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(tab)];
    const auto k = static_cast<std::size_t>(kind);
    const std::string name = FileNameOfTab(tab, kind);
    if (name.empty()) {
        return true;
    }
    const std::optional<std::int64_t> age = m_disk.Age(name);
    const std::int64_t r = info.FileAge[k];
    const bool open = info.Lines[k].has_value();
    const auto markActive = [&] {
        if (SameText(name, active)) {
            StoreCurrentState(false);
            refresh = true;
        }
    };
    if (age) {
        // Any other time is a change: a file put back from an older copy counts too.
        if (!open || r == *age) {
            return true;
        }
        markActive();
        if (!info.ReadOnly && !MayReloadSilently(name, kind, info, afterGeneration) &&
            ShowMessageBox(YN_CNFRM, "File was changed " + Quoted(name) + ", reload?") !=
                ModalYes) {
            info.FileAge[k] = *age;
            return true;
        }
        if (info.Modified[k] &&
            ShowMessageBox(YN_CNFRM, "Are you sure, do you really want to discard changes and "
                                     "reload file " +
                                         Quoted(name) + "?") != ModalYes) {
            info.FileAge[k] = *age;
            stop = true;
            return true;
        }
        info.Modified[k] = false;
        info.FileAge[k] = *age;
        FreeText(info, kind);
        return true;
    }
    if (open && r < 1) {
        return true; // the removal was accepted already
    }
    markActive();
    if (open && ShowMessageBox(YN_CNFRM, "File " + Quoted(name) +
                                             " was removed from the disk. Do you want to "
                                             "continue editing the file?") != ModalNo) {
        info.FileAge[k] = RemovalAccepted;
        info.Modified[k] = true;
        return true;
    }
    info.Modified[k] = false;
    info.FileAge[k] = RemovalAccepted;
    if (info.Kind >= CompanionKinds) {
        RemoveTabAt(tab);
        refresh = true;
        return false;
    }
    FreeText(info, kind);
    info.Exists[k] = false;
    if (info.Kind != kind) {
        return true;
    }
    for (int step = 1; step < CompanionKinds; ++step) {
        const int next = (kind + step) % CompanionKinds;
        if (info.Exists[static_cast<std::size_t>(next)]) {
            info.Kind = next;
            if (tab == m_current) {
                refresh = true;
            }
            return true;
        }
    }
    RemoveTabAt(tab);
    refresh = true;
    return false;
}

void TEditorWinPresenter::CheckFilesOnDisk(bool afterGeneration) {
    if (m_context.Terminating() || m_fileCheckRunning) {
        return;
    }
    // The questions below let the idle step run; it must not start a second check.
    m_fileCheckRunning = true;
    const std::string active = CurrentFileName();
    bool refresh = false;
    bool stop = false;
    for (int t = TabCount() - 1; t >= 0 && !stop; --t) {
        const TEditorFileInfo& info = Tab(t);
        if (info.Kind == KindStringList || info.Kind == KindDisassembly) {
            continue;
        }
        const bool module = info.Kind < CompanionKinds;
        for (int k = 0; k < (module ? CompanionKinds : 1) && !stop; ++k) {
            if (module && !Tab(t).Exists[static_cast<std::size_t>(k)]) {
                continue;
            }
            if (!CheckCompanion(t, k, afterGeneration, active, refresh, stop)) {
                break;
            }
        }
    }
    if (refresh) {
        RefreshEditor(true);
    }
    m_fileCheckRunning = false;
}

void TEditorWinPresenter::RenameModuleTabs(std::string_view oldBase, std::string_view newBase) {
    if (m_context.Terminating()) {
        return;
    }
    bool refresh = false;
    for (int t = TabCount() - 1; t >= 0; --t) {
        const std::string name = NameOf(FileNameOfTab(t, 0));
        if (Tab(t).Kind == KindStringList || !SameText(BaseOf(name), BaseOf(NameOf(oldBase)))) {
            continue;
        }
        if (newBase.empty()) {
            (void)AskCompanionsOnClose(t, false);
            RemoveTabAt(t);
        } else {
            TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(t)];
            info.Caption = std::string(newBase) + "." + ExtOf(name);
            m_view.SetTabCaption(t, info.Caption);
        }
        refresh = true;
    }
    if (refresh) {
        RefreshEditor(false);
    }
}

void TEditorWinPresenter::RenameFileTabs(std::string_view oldName, std::string_view newName) {
    const std::string oldDir = DirOf(oldName);
    const std::string oldFile = NameOf(oldName);
    bool refresh = false;
    StoreCurrentState(false);
    for (int t = TabCount() - 1; t >= 0; --t) {
        const TEditorFileInfo& info = Tab(t);
        if (info.Kind == KindStringList) {
            continue;
        }
        const std::string name = FileNameOfTab(t, info.CurKind());
        if ((oldFile != "*" && !SameText(oldFile, NameOf(name))) || !SameText(info.Dir, oldDir)) {
            continue;
        }
        refresh = true;
        if (newName.empty()) {
            (void)AskCompanionsOnClose(t, false);
            RemoveTabAt(t);
            continue;
        }
        TEditorFileInfo& changed = *m_tabs[static_cast<std::size_t>(t)];
        if (oldFile != "*") {
            changed.Caption = NameOf(newName);
            m_view.SetTabCaption(t, changed.Caption);
        }
        changed.Dir = DirOf(newName);
    }
    if (refresh) {
        RefreshEditor(false);
    }
}

void TEditorWinPresenter::DropCompanion(TEditorFileInfo& info, int tab, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    if (info.Lines[k] && info.Modified[k]) {
        (void)AskSaveOnClose(tab, kind, false);
    }
    FreeText(info, kind);
    info.Modified[k] = false;
    info.Exists[k] = false;
    info.Exts[k].clear();
}

namespace {

// Moves what belongs to one companion from slot a to slot b (the view position stays).
void MoveCompanion(TEditorFileInfo& info, std::size_t a, std::size_t b) {
    std::swap(info.Exists[a], info.Exists[b]);
    std::swap(info.Exts[a], info.Exts[b]);
    std::swap(info.Modified[a], info.Modified[b]);
    std::swap(info.Lines[a], info.Lines[b]);
    std::swap(info.Bookmarks[a], info.Bookmarks[b]);
    std::swap(info.FileAge[a], info.FileAge[b]);
}

} // namespace

void TEditorWinPresenter::ResortTab(TEditorFileInfo& info, const TCompilerDesc* desc) {
    const int tab = static_cast<int>(std::find_if(m_tabs.begin(), m_tabs.end(),
                                                  [&](const auto& p) { return p.get() == &info; }) -
                                     m_tabs.begin());
    const std::string base = BaseOf(info.Caption);
    const std::string ext = ExtOf(info.Caption);
    const auto lookUp = [&](int s) {
        const auto i = static_cast<std::size_t>(s);
        info.Exts[i] = ExtOfKind(s);
        const std::string name = info.Dir + base + "." + info.Exts[i];
        const bool was = info.Exists[i];
        info.Exists[i] = m_disk.Exists(name);
        if (info.Exists[i] && !was) {
            info.FileAge[i] = m_disk.Age(name).value_or(0);
        }
    };
    // The documents of the tab follow their texts to other slots, so the widget forgets them.
    for (int k = 0; k < CompanionKinds; ++k) {
        m_view.DropDocument(DocumentOf(info, k));
    }
    if (desc != nullptr && info.Kind == KindOtherFile) {
        for (int k = CompanionKinds - 1; k >= 0; --k) {
            if (!SameText(ExtOfKind(k), ext)) {
                continue;
            }
            MoveCompanion(info, 0, static_cast<std::size_t>(k));
            info.Exists[static_cast<std::size_t>(k)] = true;
            info.Kind = k;
            for (int s = 0; s < CompanionKinds; ++s) {
                if (s != k) {
                    info.Exists[static_cast<std::size_t>(s)] = false;
                    lookUp(s);
                }
            }
            info.Exts[static_cast<std::size_t>(k)] = ExtOfKind(k);
            return;
        }
        return;
    }
    if (desc != nullptr && info.Kind < CompanionKinds && KindOfExt(ext) < CompanionKinds) {
        for (int k = 0; k < CompanionKinds; ++k) {
            const auto s = static_cast<std::size_t>(k);
            if (info.Exists[s] && KindOfExt(info.Exts[s]) >= CompanionKinds) {
                DropCompanion(info, tab, k);
            }
        }
        for (int k = 0; k < CompanionKinds; ++k) {
            const auto s = static_cast<std::size_t>(k);
            const int target = info.Exists[s] ? KindOfExt(info.Exts[s]) : k;
            if (target != k && target < CompanionKinds) {
                MoveCompanion(info, s, static_cast<std::size_t>(target));
            }
        }
        for (int k = 0; k < CompanionKinds; ++k) {
            if (!info.Exists[static_cast<std::size_t>(k)]) {
                lookUp(k);
            }
        }
        info.Kind = KindOfExt(ext);
        return;
    }
    const int shown = info.CurKind();
    for (int k = 0; k < CompanionKinds; ++k) {
        if (k != shown &&
            (info.Exists[static_cast<std::size_t>(k)] || info.Lines[static_cast<std::size_t>(k)])) {
            DropCompanion(info, tab, k);
        }
    }
    if (shown != 0) {
        MoveCompanion(info, static_cast<std::size_t>(shown), 0);
    }
    info.Exts[0] = ext;
    info.Kind = KindOtherFile;
}

void TEditorWinPresenter::ResortCompanions() {
    StoreCurrentState(false);
    const TCompilerDesc* desc = m_context.TargetCompiler();
    for (int t = TabCount() - 1; t >= 0; --t) {
        TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(t)];
        if (info.Kind == KindStringList || info.Kind == KindDisassembly) {
            continue;
        }
        ResortTab(info, desc);
    }
    RefreshEditor(false);
}

} // namespace ds
