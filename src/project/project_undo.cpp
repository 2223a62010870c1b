// Modification, the modification stamp and the undo steps of the project.

#include "project/project.h"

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
    if (m_loading && !m_pasting) {
        return;
    }
    SetModifiedFlag(true);
    SetNeedsGeneration(true);
    RecordUndo(caption);
    NotifySinks(&IKSProjectEvents::changed);
}

void TProject::SetModified(std::string_view caption) {
    if (m_loading && !m_pasting) {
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
    // A merge matches components only: the other nodes come back from the step's text, so they
    // go first, or every undo would add them once more.
    (void)Clear(true);
    TUndoLines text;
    if (redo) {
        text = *queue.RedoData();
    } else {
        if (queue.RedoCount() == 0) {
            // The present state becomes the step to redo. A queue of depth 1 would drop the only
            // undo step for it, and the step back would fail: such a queue grows to 2 first.
            if (queue.GetDepth() < 2) {
                queue.SetDepth(2);
            }
            const TLines present = m_snapshotValid ? m_undoSnapshot : [&] {
                TLines lines;
                WriteProjectText(lines, nullptr);
                return lines;
            }();
            (void)queue.Push("", "", present, 0);
            queue.Undo();
            m_snapshotValid = false;
        }
        text = *queue.UndoData();
    }
    {
        TKS_Sts& sts = *m_status;
        const bool clearing = sts.ClearingProject;
        const bool rebuilding = sts.Rebuilding;
        sts.ClearingProject = true;
        sts.Rebuilding = true;
        struct TRestore {
            TKS_Sts& sts;
            bool clearing;
            bool rebuilding;
            ~TRestore() {
                sts.ClearingProject = clearing;
                sts.Rebuilding = rebuilding;
            }
        } restore{sts, clearing, rebuilding};
        int cursor = 0;
        TTemplateInfo info;
        (void)LoadFromText(text, cursor, TLoadFlags::Merge, info);
    }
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
