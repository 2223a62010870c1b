/*
 * Keeps undo and redo steps in one row of slots. m_current is the index of the newest step to
 * undo, -1 for none, and the steps above it serve redo. Undo and Redo only move that index and the
 * redo count, so the texts stay in place until a push overwrites them or the row is resized.
 */
#include "foundation/undo_queue.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

void TUndoQueue::SetDepth(int depth) {
    depth = std::max(depth, 0);
    m_depth = depth;
    // Drops from the old end before the resize cuts the new end: with five steps and a new depth
    // of 3, m_current goes from 4 to 2. The resize also takes back slots added by
    // GrowWorkingDepth.
    while (m_current >= depth) {
        DropOldest();
    }
    m_slots.resize(static_cast<std::size_t>(depth));
}

void TUndoQueue::GrowWorkingDepth(int slots) {
    if (slots > WorkingDepth()) {
        m_slots.resize(static_cast<std::size_t>(slots));
    }
}

bool TUndoQueue::Push(std::string_view caption, std::string_view hint, const TUndoLines& snapshot,
                      std::uint8_t flag) {
    if (m_slots.empty()) {
        return false;
    }
    m_redoCount = 0;
    // With three slots and m_current at 2, the drop moves it to 1 and the increment below returns
    // it to 2, now the freed slot.
    if (m_current + 1 == WorkingDepth()) {
        DropOldest();
    }
    ++m_current;
    TUndoAction& slot = m_slots[static_cast<std::size_t>(m_current)];
    slot.caption = caption;
    slot.hint = hint;
    slot.data = snapshot;
    slot.flag = flag;
    return true;
}

std::string TUndoQueue::UndoCaption() const {
    return m_current < 0 ? std::string() : m_slots[static_cast<std::size_t>(m_current)].caption;
}

std::string TUndoQueue::UndoHint() const {
    return m_current < 0 ? std::string() : m_slots[static_cast<std::size_t>(m_current)].hint;
}

const TUndoLines* TUndoQueue::UndoData() const noexcept {
    return m_current < 0 ? nullptr : &m_slots[static_cast<std::size_t>(m_current)].data;
}

bool TUndoQueue::CanRedo() const noexcept {
    // RedoData reads two slots up, so that slot must exist: with four slots, m_current 1 reaches
    // slot 3, while 2 would reach past the end.
    return m_current >= -1 && m_current < WorkingDepth() - 2 && m_redoCount > 0;
}

std::string TUndoQueue::RedoCaption() const {
    return CanRedo() ? m_slots[static_cast<std::size_t>(m_current + 1)].caption : std::string();
}

std::string TUndoQueue::RedoHint() const {
    return CanRedo() ? m_slots[static_cast<std::size_t>(m_current + 1)].hint : std::string();
}

// The state Redo restores lies two slots up: the slot above current holds the state before
// the action being redone, the one above that the state after it.
const TUndoLines* TUndoQueue::RedoData() const noexcept {
    return CanRedo() ? &m_slots[static_cast<std::size_t>(m_current + 2)].data : nullptr;
}

void TUndoQueue::Undo() {
    if (m_current < 0) {
        throw std::runtime_error("Undo queue: no step to undo");
    }
    --m_current;
    ++m_redoCount;
}

void TUndoQueue::Redo() {
    if (!CanRedo()) {
        throw std::runtime_error("Undo queue: no step to redo");
    }
    ++m_current;
    --m_redoCount;
}

// The slot objects rotate, so the oldest slot is reused as the free one at the end.
void TUndoQueue::DropOldest() {
    if (m_current < 0) {
        throw std::runtime_error("Undo queue: no step to drop");
    }
    // Steps A, B, C become B, C, A, and m_current goes down by one to stay on C.
    std::rotate(m_slots.begin(), m_slots.begin() + 1, m_slots.end());
    --m_current;
    if (m_redoCount > 0) {
        --m_redoCount;
    }
}

} // namespace ds
