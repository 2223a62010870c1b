#pragma once
// Bounded undo and redo history of a project's settings. Each step holds the caption of an
// action and the project text as it was before the action; the queue knows nothing of
// projects. Owned by the status record; depth 0 disables undo.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

using TUndoLines = std::vector<std::string>;

struct TUndoAction {
    std::string caption;
    std::string hint;
    TUndoLines data; // the snapshot
    std::uint8_t flag = 0;
};

// How the project uses it: Push(caption, state before the action) after each change. To undo,
// when RedoCount() is 0 the project first pushes its present state with an empty caption and
// calls Undo once, so that state can be redone; then it loads UndoData() and calls Undo. To
// redo it loads RedoData() and calls Redo. Undo and Redo throw when no step is there, so
// callers test UndoCaption() and RedoCaption() first.
class TUndoQueue final {
public:
    TUndoQueue() = default;
    TUndoQueue(const TUndoQueue&) = delete;
    TUndoQueue& operator=(const TUndoQueue&) = delete;

    // The depth the user chose. Keeps the newest steps that still fit; a negative depth counts
    // as 0.
    void SetDepth(int depth);
    int GetDepth() const noexcept { return m_depth; }
    // Gives the queue at least that many slots and leaves the user's depth as it is: the step
    // that makes the present state redoable needs a slot beside the one it would drop.
    void GrowWorkingDepth(int slots);
    int WorkingDepth() const noexcept { return static_cast<int>(m_slots.size()); }

    // False (and nothing changes) at depth 0. A push clears the redo history; at a full queue
    // the oldest step is dropped.
    bool Push(std::string_view caption, std::string_view hint, const TUndoLines& snapshot,
              std::uint8_t flag);

    std::string UndoCaption() const;
    std::string UndoHint() const;
    const TUndoLines* UndoData() const noexcept; // nullptr when there is nothing to undo

    bool CanRedo() const noexcept;
    std::string RedoCaption() const;
    std::string RedoHint() const;
    const TUndoLines* RedoData() const noexcept; // nullptr when there is nothing to redo

    void Undo();
    void Redo();

    int Current() const noexcept { return m_current; }
    int RedoCount() const noexcept { return m_redoCount; }

private:
    void DropOldest();

    std::vector<TUndoAction> m_slots;
    int m_depth = 0;
    int m_current = -1;
    int m_redoCount = 0;
};

} // namespace ds
