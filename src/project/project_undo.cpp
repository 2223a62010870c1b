// Modification, the modification stamp and the undo steps of the project.

#include "project/project.h"

#include "project/i_project_windows.h"
#include "project/project_internal.h"

#include "items/insp_item.h"

#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"

namespace ds {

void TProject::SetModifiedFlag(bool value) {
    if (value && (!m_modified || (!m_needsGeneration && !m_lastGenerationFailed))) {
        ++m_modificationStamp;
    }
    m_modified = value;
}

void TProject::Changed(std::string_view caption) {
    if (m_file.Loading() && !m_file.Pasting()) {
        return;
    }
    SetModifiedFlag(true);
    SetNeedsGeneration(true);
    RecordUndo(caption);
    NotifySinks(&IKSProjectEvents::changed);
}

void TProject::SetModified(std::string_view caption) {
    if (m_file.Loading() && !m_file.Pasting()) {
        return;
    }
    SetModifiedFlag(true);
    RecordUndo(caption);
}

void TProject::ProjectChanged(std::string_view caption) {
    Changed(caption);
    RecheckAll();
}

void TProject::TakeUndoSnapshot() {
    m_undoSnapshot.clear();
    WriteProjectText(m_undoSnapshot, nullptr);
    m_snapshotValid = true;
    m_snapshotRequested = false;
}

void TProject::RecordUndo(std::string_view caption) {
    if (!m_snapshotValid || m_status->UndoQueue == nullptr) {
        return;
    }
    if (m_status->UndoQueue->Push(caption, m_undoHint, m_undoSnapshot, 0)) {
        m_snapshotValid = false;
        RequestUndoSnapshot();
    }
}

void TProject::UndoRedo(bool redo) {
    TUndoQueue& queue = *m_status->UndoQueue;
    if (redo ? queue.RedoCaption().empty() : queue.UndoCaption().empty()) {
        ItemBeep(m_status);
        return;
    }
    TUndoLines text;
    if (redo) {
        text = *queue.RedoData();
    } else {
        if (queue.RedoCount() == 0) {
            // The present state becomes the step to redo. It is written before anything is
            // cleared: right after a change the snapshot is not taken yet, and the text written
            // then is all a redo can bring back. A queue of depth 1 would drop the only undo step
            // for it, and the step back would fail: such a queue works with 2 slots, while the
            // depth the user chose stays what the options show and store.
            queue.GrowWorkingDepth(2);
            TLines present;
            if (m_snapshotValid) {
                present = m_undoSnapshot;
            } else {
                WriteProjectText(present, nullptr);
            }
            (void)queue.Push("", "", present, 0);
            queue.Undo();
            m_snapshotValid = false;
        }
        text = *queue.UndoData();
    }
    {
        // A merge matches components only: the other nodes come back from the step's text, so
        // they go first, or every undo would add them once more. Nothing of this is a change of
        // its own: while loading, no deletion records an undo step or marks the project.
        {
            const auto loading = m_file.MarkLoading();
            (void)Clear(true);
        }
        TKS_Sts& sts = *m_status;
        const TValueGuard<bool> clearing(sts.ClearingProject, true);
        const TValueGuard<bool> rebuilding(sts.Rebuilding, true);
        int cursor = 0;
        TTemplateInfo info;
        (void)LoadFromText(text, cursor, TLoadFlags::Merge, info);
        // The step's text holds no generated module nodes: the last generation's files did not
        // change, so they come back as they were.
        AddGeneratedModules();
    }
    // The step's text has replaced beans and items that the table of beans settings points to:
    // it must not touch them before it is built again.
    BeansTableWindow().InvalidateTable();
    m_undoSnapshot = text;
    m_snapshotValid = true;
    if (redo) {
        queue.Redo();
    } else {
        queue.Undo();
    }
    RecheckAll();
}

} // namespace ds
