// The source editor's watch on the files on disk: companions changed or removed outside the
// editor, tabs renamed with their module or file, and companions resorted by extension.

#include "editor/editor_win_presenter.h"

#include "editor/editor_win_presenter_internal.h"
#include "editor/i_editor_context.h"
#include "editor/i_editor_disk.h"
#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "platform/quoted.h"
#include "template/compiler_desc.h"

#include <algorithm>

namespace ds {

// --- files on disk ---------------------------------------------------------------------------

bool TEditorWinPresenter::MayReloadSilently(const std::string& name, int kind,
                                            const TEditorFileInfo& info,
                                            bool afterGeneration) const {
    // Silence needs both a generation run and a slot without unsaved edits.
    if (!afterGeneration || info.Modified[static_cast<std::size_t>(kind)]) {
        return false;
    }
    // The test reads the Kind of the tab, not the kind passed in, so in a tab of Kind 0 or 1 each
    // unedited companion passes. Other tabs pass only when the file name is in the generated list.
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
    // This reference must not be used after RemoveTabAt, which is why both removal paths below
    // return at once.
    TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(tab)];
    const auto k = static_cast<std::size_t>(kind);
    const std::string name = FileNameOfTab(tab, kind);
    if (name.empty()) {
        return true;
    }
    const std::optional<std::int64_t> age = m_disk.Age(name);
    const std::int64_t r = info.FileAge[k];
    const bool open = info.Lines[k].has_value();
    // Called before any question or FreeText, so the state of the file in front is stored before
    // its slot changes. The refresh flag only asks CheckFilesOnDisk for one redraw at its end.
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
        // A read-only tab skips this question, and so does a silent reload.
        if (!info.ReadOnly && !MayReloadSilently(name, kind, info, afterGeneration) &&
            ShowMessageBox(YN_CNFRM, "File was changed " + Quoted(name) + ", reload?") !=
                ModalYes) {
            // Recording the new time without loading the file keeps the text, and the same change
            // is not asked about again at the next check.
            info.FileAge[k] = *age;
            return true;
        }
        // Unsaved edits need a second consent. Refusing it keeps the text and also sets stop,
        // which ends the whole check, so the remaining companions and tabs wait for the next one.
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
    // A file that comes back later has a time that differs from the stored mark, so it is then
    // treated as changed.
    if (open && r < 1) {
        return true; // the removal was accepted already
    }
    markActive();
    // Only a pressed No drops the text: a question closed without an answer keeps it, since
    // the text may hold the only copy of the user's edits.
    if (open && ShowMessageBoxClosedAs(YN_CNFRM,
                                       "File " + Quoted(name) +
                                           " was removed from the disk. Do you want to "
                                           "continue editing the file?",
                                       ModalYes) != ModalNo) {
        // The text no longer has a file behind it, so it is marked as unsaved.
        info.FileAge[k] = RemovalAccepted;
        info.Modified[k] = true;
        return true;
    }
    info.Modified[k] = false;
    info.FileAge[k] = RemovalAccepted;
    // A tab outside the companion kinds holds a single file, so nothing is left to show once that
    // file is gone.
    if (info.Kind >= CompanionKinds) {
        RemoveTabAt(tab);
        refresh = true;
        return false;
    }
    FreeText(info, kind);
    info.Exists[k] = false;
    // Losing a companion other than the one the tab shows leaves the tab as it is.
    if (info.Kind != kind) {
        return true;
    }
    // The shown companion is gone, so the next existing one takes over, searched in a circle. With
    // three kinds and kind 1 lost, the order would be 2, then 0. The tab closes only if none
    // exists.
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
    // Taken once before the loop, because closing tabs on the way can change which file is
    // current.
    const std::string active = CurrentFileName();
    bool refresh = false;
    bool stop = false;
    // Running from the last tab down keeps the indexes still to be visited valid when a tab is
    // removed.
    for (int t = TabCount() - 1; t >= 0 && !stop; --t) {
        const TEditorFileInfo& info = Tab(t);
        if (info.Kind == KindStringList || info.Kind == KindDisassembly) {
            continue;
        }
        const bool module = info.Kind < CompanionKinds;
        // A module tab is checked slot by slot, while other tabs keep their one file in slot 0.
        for (int k = 0; k < (module ? CompanionKinds : 1) && !stop; ++k) {
            if (module && !Tab(t).Exists[static_cast<std::size_t>(k)]) {
                continue;
            }
            // After a false result the index t no longer stands for this tab, so its other slots
            // must not be touched.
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

// An empty newBase closes the matching tabs, otherwise they get a new caption. Folder and
// extension are left out of the comparison, so tabs of the same base name in different folders all
// match.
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
        // The result of the question is ignored, so the tab closes whatever it returns.
        if (newBase.empty()) {
            (void)AskCompanionsOnClose(t, false);
            RemoveTabAt(t);
        } else {
            TEditorFileInfo& info = *m_tabs[static_cast<std::size_t>(t)];
            // The extension comes from the file in slot 0: with newBase "Main", a tab for
            // "Unit1.cpp" becomes "Main.cpp".
            info.Caption = std::string(newBase) + "." + ExtOf(name);
            m_view.SetTabCaption(t, info.Caption);
        }
        refresh = true;
    }
    if (refresh) {
        RefreshEditor(false);
    }
}

// A file part of "*" in oldName stands for each file directly in that folder, which serves a
// folder rename. An empty newName closes the matching tabs instead of renaming them.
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

// Empties one slot. The save question has to come first, while the text is still there, and its
// result does not stop the drop.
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
    // Swapping rather than copying means that slot a receives what b held, so neither companion is
    // lost.
    std::swap(info.Exists[a], info.Exists[b]);
    std::swap(info.Exts[a], info.Exts[b]);
    std::swap(info.Modified[a], info.Modified[b]);
    std::swap(info.Lines[a], info.Lines[b]);
    std::swap(info.Bookmarks[a], info.Bookmarks[b]);
    std::swap(info.FileAge[a], info.FileAge[b]);
}

} // namespace

// Fits one tab to the extensions of the target compiler, in one of three ways: a single file
// becomes a companion, companions change slots, or the tab shrinks to a single file. The last
// happens without a compiler or when the caption's extension is no companion extension.
void TEditorWinPresenter::ResortTab(TEditorFileInfo& info, const TCompilerDesc* desc) {
    // The index is needed for the save question in DropCompanion, so info must be an element of
    // m_tabs.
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
        // The time is read only for a file that newly turns up. If it vanishes between the two
        // calls, 0 is stored.
        if (info.Exists[i] && !was) {
            info.FileAge[i] = m_disk.Age(name).value_or(0);
        }
    };
    // The documents of the tab follow their texts to other slots, so the widget forgets them.
    for (int k = 0; k < CompanionKinds; ++k) {
        // This has to precede the moves, since DocumentOf finds a document by its slot.
        m_view.DropDocument(DocumentOf(info, k));
    }
    if (desc != nullptr && info.Kind == KindOtherFile) {
        // Counting down lets the highest kind win if two kinds share an extension.
        for (int k = CompanionKinds - 1; k >= 0; --k) {
            // A kind the compiler has no extension for takes no file: an untitled tab or a
            // file without extension would become the folder's "." or the name with a dot.
            if (ExtOfKind(k).empty() || !SameText(ExtOfKind(k), ext)) {
                continue;
            }
            // A single file lives in slot 0, so it moves to its kind's slot, and the other slots
            // are then filled from what the folder holds.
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
        // Companions whose extension is no longer known go first, so that the moves below only
        // deal with slots that have a target.
        for (int k = 0; k < CompanionKinds; ++k) {
            const auto s = static_cast<std::size_t>(k);
            if (info.Exists[s] && KindOfExt(info.Exts[s]) >= CompanionKinds) {
                DropCompanion(info, tab, k);
            }
        }
        // If the extensions of slots 0 and 1 trade places, the swap at k 0 puts both right, and at
        // k 1 the target already equals k.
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
    // Only the shown companion survives here. The others are dropped, with a save question where
    // edited, and the survivor moves to slot 0.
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
    // The state is stored first because ResortTab makes the widget forget the documents, and the
    // refresh at the end shows the tabs again.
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
