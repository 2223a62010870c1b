// The source editor's file commands: saving with backups, closing tabs with their questions,
// the string list, the open, save-as and compare dialogs and the compare's differences.

#include "editor/editor_win_presenter.h"

#include "editor/editor_settings.h"
#include "editor/editor_win_presenter_internal.h"
#include "editor/file_compare.h"
#include "editor/i_editor_context.h"
#include "editor/i_editor_disk.h"
#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"
#include "platform/quoted.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

// The new text goes into a file of its own first; only once it is whole are the backups
// rotated and is it renamed into place, so a failed write leaves the former file where it was.
// A failed write was retried and the user asked whether to repeat it; when it still failed there
// is nothing more to say. The file itself is copied to the first backup, not moved there, so
// that it stands until the new text replaces it, with its permissions, owner and links as they
// were. The file keeps the time of the write, so make sees it as newer than anything built before.
bool TEditorWinPresenter::WriteWithBackups(const std::string& name, const std::string& text) {
    const std::optional<std::string> written = m_disk.WriteBeside(name, text);
    if (!written) {
        return false;
    }
    const std::string& temp = *written;
    try {
        // The count is forced into 0 to 255, and 0 means that no backup is made. With 3 copies the
        // numbers 0, 1 and 2 are in use, 0 being the newest.
        const int copies = std::clamp(m_context.BackupCopies(), 0, 255);
        // For "/p/main.c" the stem is "/p/main.~c", so the backups are called "/p/main.~c0",
        // "/p/main.~c1" and so on, beside the file itself.
        const std::string stem = DirOf(name) + BaseOf(NameOf(name)) + ".~" + ExtOf(NameOf(name));
        if (copies > 0 && m_disk.Exists(name)) {
            // Each older copy moves up one place over the next, which a rename replaces at once.
            for (int n = copies - 1; n > 0; --n) {
                // The highest number goes first, so that no copy is overwritten before it has
                // moved. With 3 copies, 1 is renamed to 2, then 0 to 1, which leaves place 0 free
                // for the present file.
                const std::string target = stem + std::to_string(n);
                const std::string source = stem + std::to_string(n - 1);
                if (m_disk.Exists(source)) {
                    m_disk.Rename(source, target);
                } else {
                    // A gap moves up as well. Only the highest place can still hold a file here,
                    // since a lower one was either renamed away or found missing in the round
                    // before; that oldest backup goes although nothing takes its place.
                    m_disk.Remove(target);
                }
            }
            m_disk.KeepCopy(name, stem + "0");
        }
        m_disk.Replace(temp, name);
        return true;
    } catch (const std::runtime_error& e) {
        // This is reached from a failed rotation as well as from a failed replacement. Only the
        // temporary file is taken away; backups that have already moved up stay at their new
        // numbers.
        m_disk.Remove(temp);
        ShowCaughtError(e);
        return false;
    }
}

// The kind is the companion slot to write, which need not be the one the tab shows. The modified
// flag is cleared only after a successful write, so a file whose write failed is still asked about
// later.
bool TEditorWinPresenter::SaveFile(int tab, int kind) {
    if (tab < 0 || tab >= TabCount() || kind < 0 || kind >= CompanionKinds) {
        return false;
    }
    TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(tab)];
    const auto k = static_cast<std::size_t>(kind);
    // A string list belongs to its owner and has no file. A slot without text was never loaded, so
    // there is nothing to write for it.
    if (info.Kind == KindStringList || !info.Lines[k]) {
        return false;
    }
    // What was typed last may still be only in the text control. It has to reach the slot before
    // the text is written below.
    StoreCurrentState(false);
    const std::string name = FileNameOfTab(tab, kind);
    if (name.empty()) {
        // An untitled file takes its name from the Save As dialog, shown over its own tab.
        if (tab != m_current) {
            TabSelected(tab);
        }
        // This comes back here by way of SaveAs, which first gives the tab its name; the second
        // call then finds a name and goes on to the write instead of asking again.
        return SaveAsWithDialog();
    }
    if (!WriteWithBackups(name, *info.Lines[k])) {
        return false;
    }
    info.Modified[k] = false;
    info.Exists[k] = true;
    // The time of our own write is recorded, so that the stored age belongs to the contents just
    // saved. It becomes 0 when the disk can tell no time.
    info.FileAge[k] = m_disk.Age(name).value_or(0);
    // Another tab or a companion in the background can be saved without touching what the user
    // sees.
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

// The current tab itself is renamed, and then each companion with loaded text is written under the
// new folder and base name, not just the shown one. The tab and the history keep the new name even
// when a write fails, and the result is then false.
bool TEditorWinPresenter::SaveAs(std::string_view newName) {
    TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || newName.empty() || SameText(newName, CurrentFileName())) {
        return false;
    }
    // The tab may find itself here, for instance when the new name is that of one of its own
    // companions; only a different tab is a conflict.
    const int other = FindTab(newName, false);
    if (other >= 0 && other != m_current) {
        // Two tabs on one file would overwrite each other's saves.
        ShowMessageBox(ERROR, "File is already opened.\r" + std::string(newName));
        return false;
    }
    StoreCurrentState(false);
    info->Dir = DirOf(newName);
    info->Caption = NameOf(newName);
    // Kinds 6 to 8 have no extension slot, and using them as an index would run past the six
    // entries of the array.
    if (info->Kind < CompanionKinds) {
        info->Exts[static_cast<std::size_t>(info->Kind)] = ExtOf(info->Caption);
    }
    m_view.SetTabCaption(m_current, info->Caption);
    AddToFileHistory(m_settings, newName);
    bool saved = true;
    for (int k = 0; k < CompanionKinds; ++k) {
        if (info->Lines[static_cast<std::size_t>(k)]) {
            // SaveFile stands before the "&&", so that the remaining companions are still written
            // after one has failed, while the failure stays in the result.
            saved = SaveFile(m_current, k) && saved;
        }
    }
    RefreshEditor(false);
    return saved;
}

// No question is shown, so the reason may be empty. Offering Cancel still matters: it lets the
// first file that cannot be saved end the run with result 2.
void TEditorWinPresenter::SaveAll() {
    (void)SaveModified({}, true, true);
}

namespace {

// What the questions call an untitled file, so that the user knows which tab is meant.
constexpr std::string_view UntitledFileName = "New file";

// The question as a tab closes; name is empty for an untitled file.
[[nodiscard]] std::string ChangedFileCloseQuestion(std::string_view name) {
    return (name.empty() ? std::string(UntitledFileName) + " was changed"
                         : "File " + Quoted(name) + " was changed") +
           ", do you want to save it?";
}

} // namespace

// The reason completes the sentence: with "compiling" it ends in "before compiling?". Only an
// untitled file that is about to close gets the shorter question which a closing tab asks.
std::string TEditorWinPresenter::SaveQuestion(int tab, int kind, std::string_view reason,
                                              bool closing) const {
    const std::string name = FileNameOfTab(tab, kind);
    if (closing && name.empty()) {
        return ChangedFileCloseQuestion(name);
    }
    return "File was changed (" + (name.empty() ? std::string(UntitledFileName) : name) +
           ").\r\nDo you want to save it before " + std::string(reason) + "?";
}

int TEditorWinPresenter::SaveModified(std::string_view reason, bool withoutAsking,
                                      bool offerCancel) {
    return SaveModifiedAsking(reason, withoutAsking, offerCancel, false);
}

int TEditorWinPresenter::SaveModifiedBeforeClosing(std::string_view reason) {
    return SaveModifiedAsking(reason, false, true, true);
}

// The result starts at 1 and becomes 0 with the first file saved. Answering No changes nothing, so
// 1 can also mean that the user declined every file. A 2 ends both loops at once and is final.
int TEditorWinPresenter::SaveModifiedAsking(std::string_view reason, bool withoutAsking,
                                            bool offerCancel, bool closing) {
    int result = 1;
    // The shown tab's flag and text must be current before the flags are looked at, or its latest
    // changes would be passed over.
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
            int answer = ModalYes;
            if (!withoutAsking) {
                answer = ShowMessageBox(offerCancel ? YNC_CNFRM : YN_CNFRM,
                                        SaveQuestion(t, j, reason, closing));
            }
            if (answer == ModalYes) {
                // A file that was not saved (its Save As cancelled, its write given up) is
                // never reported saved: the caller's operation is abandoned where it may be.
                if (SaveFile(t, j)) {
                    result = 0;
                } else if (offerCancel) {
                    result = 2;
                }
            } else if (answer == ModalCancel && offerCancel) {
                // Files saved before the Cancel stay saved; the result tells the caller only that
                // it should not go on.
                result = 2;
            }
        }
    }
    RefreshEditor(false);
    return result;
}

// True means that the tab may close: the file was saved or the user gave it up. A save that fails
// or whose dialog is cancelled gives false, so the text is not lost with the tab.
bool TEditorWinPresenter::AskSaveOnClose(int tab, int kind, bool offerCancel) {
    const int answer = ShowMessageBox(offerCancel ? YNC_CNFRM : YN_CNFRM,
                                      ChangedFileCloseQuestion(FileNameOfTab(tab, kind)));
    if (answer == ModalYes) {
        return SaveFile(tab, kind);
    }
    if (answer == ModalNo) {
        return true;
    }
    // This is any answer besides Yes and No. It keeps the tab open if Cancel was offered;
    // otherwise it counts as No and the closing goes on.
    return !offerCancel;
}

// The companions are asked about one by one and the first refusal ends it. Those already saved by
// then stay saved although the tab remains open.
bool TEditorWinPresenter::AskCompanionsOnClose(int tab, bool offerCancel) {
    const TEditorFileInfo& info = Tab(tab);
    // The text of a string list is handed to its owner's list, so closing loses nothing and needs
    // no question.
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

// The caller has to store the control's text before this and refresh the editor after it; here the
// tab merely disappears from the list and the view, and the current index is put right.
void TEditorWinPresenter::RemoveTabAt(int index) {
    // The entry is taken out of the list but lives until the end of the method, because its
    // documents and its closing notification are still needed after the erase.
    std::unique_ptr<TEditorFileInfo> info = std::move(m_tabs[static_cast<std::size_t>(index)]);
    m_tabs.erase(m_tabs.begin() + index);
    for (int k = 0; k < CompanionKinds; ++k) {
        m_view.DropDocument(DocumentOf(*info, k));
    }
    m_view.RemoveTab(index);
    if (index < m_current) {
        // The tabs behind the removed one move down by one: with tab 3 current and tab 1 removed,
        // the same tab is now number 2.
        --m_current;
    } else if (index == m_current) {
        // The right neighbour takes over, or the new last tab. Of four tabs, removing the current
        // tab 3 leaves three and makes tab 2 current; removing the only tab gives -1.
        m_current = std::min(index, TabCount() - 1);
        if (m_current >= 0) {
            // The text control shows the closed tab's document no more.
            m_view.ClearText();
        }
    }
    // The owner is told last, when the tabs, the view and the current index agree again, so its
    // callback meets a consistent editor.
    if (info->List != nullptr && info->OnListClose) {
        info->OnListClose(*info->List);
    }
}

bool TEditorWinPresenter::CloseTab(int tab, bool ask, bool offerCancel) {
    if (tab < 0 || tab >= TabCount()) {
        return false;
    }
    // This comes before the question, which depends on the modified flags, and before the removal,
    // after which the control's text would have no tab to go to.
    StoreCurrentState(false);
    if (ask && !AskCompanionsOnClose(tab, offerCancel)) {
        return false;
    }
    RemoveTabAt(tab);
    RefreshEditor(true);
    return true;
}

// Tab 0 is closed again and again, since the others move down into its place. A refusal stops the
// loop: that tab and those behind it stay, while the ones closed before are gone.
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

// The new file has no name yet, so it is kept out of the history.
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
            // A companion can take over if it exists on disk or has text loaded, even if that text
            // was never saved. The lowest such kind wins.
            if (k == info->Kind || (!info->Exists[s] && !info->Lines[s])) {
                continue;
            }
            // The tab goes on with the other companion: after deleting the code file (kind 0) of a
            // module with a header, it shows kind 1. The slot of the deleted file is emptied
            // first, so its old text and modified flag cannot return.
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
    // This only asks, so the text is left in the control; the editor is not refreshed afterwards.
    StoreCurrentState(true);
    return std::any_of(m_tabs.begin(), m_tabs.end(), [](const auto& tab) {
        return std::any_of(tab->Modified.begin(), tab->Modified.end(), [](bool m) { return m; });
    });
}

// The address of the list identifies its tab, so one list never gets two tabs. For a list already
// shown, only the caption is brought up to date; the note, the read-only state and the callback of
// the first call stay.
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
    // Only the address is kept. The list must outlive the tab, and an owner that goes away first
    // has to call CloseStringList.
    info->List = &list;
    info->OnListClose = std::move(onClose);
    info->Bookmarks.fill(NoBookmarks());
    m_tabs.push_back(std::move(info));
    const int tab = TabCount() - 1;
    m_view.InsertTab(tab, std::string(caption));
    // The very first tab becomes current even when that was not asked for, as the editor would
    // otherwise have a tab but show none. The old tab's text is stored before the index changes,
    // or it would land in the new tab.
    if (activate || m_current < 0) {
        StoreCurrentState(false);
        m_current = tab;
        RefreshEditor(true);
    }
    return tab;
}

// Only the current tab can have text in the control that its list lacks; a tab in the background
// was stored when it was left.
void TEditorWinPresenter::FlushStringList(const std::vector<std::string>& list) {
    const TEditorFileInfo* info = CurrentInfo();
    if (info != nullptr && info->List == &list) {
        StoreCurrentState(false);
    }
}

void TEditorWinPresenter::CloseStringList(const std::vector<std::string>& list) {
    // The owner's list gets the last edits while it still exists.
    StoreCurrentState(false);
    // Going backwards keeps the indexes still to be visited valid when a tab is removed.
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
                // For the extension "c" the code entry is "Code file (*.c)|*.c|". The closing bar
                // lets the next entry, or the one for any file, follow directly. Without a target
                // compiler only the last entry remains.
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

// In "/p/main.c", picking "inc\defs" gives "inc/defs", then "inc/defs.c" and finally
// "/p/inc/defs.c". The order matters: the slashes are turned first, so that the name and its
// extension can be told from the folders.
void TEditorWinPresenter::OpenFileAtCursor(std::string_view picked) {
    const TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr) {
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
    // Only the last part of the path is checked, so a dot in a folder name does not pass for an
    // extension.
    if (ExtOf(NameOf(name)).empty() && !ExtOf(NameOf(current)).empty()) {
        name += "." + ExtOf(NameOf(current));
    }
    if (name.front() != '/') {
        // An untitled tab has no file, but its folder; the program's working folder is never
        // the base: a name without one is only offered in the dialog.
        name = (current.empty() ? info->Dir : DirOf(current)) + name;
    }
    if (name.front() != '/' || !m_disk.Exists(name)) {
        TFileDialogRequest request =
            EditorDialog("Editor@", "Open file", FileFilterOfCompiler(), DialogStartDirectory());
        request.startFileName = NameOf(name);
        name = Shell().ExecuteOpenDialog(request);
        // The dialog may return a name that does not exist; it is dropped silently, and the
        // remembered folder stays as it was.
        if (name.empty() || !m_disk.Exists(name)) {
            return;
        }
        m_lastDialogDir = DirOf(name);
    }
    (void)OpenInEditor(name, -1, false, true, false);
}

bool TEditorWinPresenter::SaveAsWithDialog() {
    if (CurrentInfo() == nullptr) {
        return false;
    }
    TFileDialogRequest request =
        EditorDialog("Editor@", "Save file as", FileFilterOfCompiler(), DialogStartDirectory());
    request.startFileName = NameOf(CurrentFileName());
    const std::string name = Shell().ExecuteSaveDialog(request);
    if (name.empty() || SameText(name, CurrentFileName())) {
        return false;
    }
    const bool saved = SaveAs(name);
    // The current name equals the chosen one only if SaveAs accepted it. A name refused because
    // another tab has it does not change the remembered folder, but a failed write still does.
    if (SameText(name, CurrentFileName())) {
        m_lastDialogDir = DirOf(name);
    }
    return saved;
}

void TEditorWinPresenter::CompareWithDialog() {
    const TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || !info->Lines[static_cast<std::size_t>(info->CurKind())]) {
        return;
    }
    // The compare dialog has a purpose of its own and starts in the last dialog's folder alone,
    // without falling back to the default or project folder. Its own choice is not remembered
    // there.
    TFileDialogRequest request =
        EditorDialog("EditorFC@", "Open file", FileFilterOfCompiler(), m_lastDialogDir);
    // A pattern stands in place of a name: beside "/p/main.h" the dialog starts with "*.h".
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
    // The history keeps its newest entry at the end, so it is read backwards and number 1 is the
    // file used last.
    for (auto name = m_settings.FileHistory.rbegin(); name != m_settings.FileHistory.rend();
         ++name) {
        captions.push_back("&" + std::to_string(++n) + ". " + *name);
    }
    return captions;
}

std::string TEditorWinPresenter::ReopenName(std::string_view caption) {
    // The number and its signs are skipped: "&12. /p/a.c" gives "/p/a.c". This relies on the name
    // starting with some other character, as a full path does with "/"; leading digits of a bare
    // name would be lost too.
    const std::size_t start = caption.find_first_not_of(" &.0123456789");
    return start == std::string_view::npos ? std::string() : std::string(caption.substr(start));
}

void TEditorWinPresenter::CompareWithLines(const std::string& otherText) {
    // The former comparison ends in any case, even if there is no text to compare now; the view is
    // then told to show none.
    m_compare.reset();
    const TEditorFileInfo* info = CurrentInfo();
    if (info == nullptr || !info->Lines[static_cast<std::size_t>(info->CurKind())]) {
        m_view.ShowCompare(nullptr, {});
        return;
    }
    // An empty text has no line to compare, so that a comparison with an empty file fails.
    const auto lines = [](std::string_view text) {
        return text.empty() ? std::vector<std::string>{} : SplitEditorLines(text);
    };
    // The left side is what the control holds now, with edits not yet saved, rather than the file
    // on disk. NextDifference searches this side, so its lines match the caret's.
    m_compare = std::make_unique<TFileCompare>(lines(m_view.Text()), lines(otherText));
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
    // The search starts at the caret, so repeated calls go from one difference to the next. If
    // none is left, the caret stays where it is.
    TViewPos pos = m_view.ViewPos();
    const auto line = m_compare->FindDifference(TCompareSide::Left, pos.caretLine, backwards);
    if (!line) {
        m_view.Beep();
        return false;
    }
    pos.caretLine = *line;
    pos.caretCol = 0;
    pos.selLength = 0;
    // Only the caret and the selection were changed in the position read above, so the new line
    // may lie outside the visible part; the next call brings it into sight.
    m_view.SetViewPos(pos);
    m_view.EnsureCaretVisible();
    return true;
}

} // namespace ds
