/*
 * Tests a bounded list of undo steps, each with a caption, a hint and the state before the action,
 * and an index of the current step. Push adds after the current step, while Undo and Redo only
 * move the index. The two Project helpers show the call order the queue expects: read the data
 * first, then move. Because steps hold only earlier states, the present one has to be pushed
 * before the first Undo, or Redo could not return to it.
 */
#include "foundation/undo_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

TUndoLines State(const char* s) {
    return TUndoLines{s};
}

// The project's use of the queue: the first Undo after a push saves the present state first.
void ProjectUndo(TUndoQueue& q, const TUndoLines& present, TUndoLines& loaded) {
    ASSERT_FALSE(q.UndoCaption().empty());
    // No redo steps means the present state is not stored yet. It is pushed without a caption, and
    // the extra Undo steps back from it so that UndoData is the state before the last action.
    if (q.RedoCount() == 0) {
        q.Push("", "", present, 0);
        q.Undo();
    }
    loaded = *q.UndoData();
    q.Undo();
}

void ProjectRedo(TUndoQueue& q, TUndoLines& loaded) {
    ASSERT_FALSE(q.RedoCaption().empty());
    // The data is copied before the move, because Redo shifts which step RedoData refers to.
    loaded = *q.RedoData();
    q.Redo();
}

TEST(UndoQueue, WorkedExampleOfTwoActions) {
    TUndoQueue q;
    q.SetDepth(3);
    ASSERT_TRUE(q.Push("A1", "h1", State("S0"), 0));
    ASSERT_TRUE(q.Push("A2", "h2", State("S1"), 0));
    EXPECT_EQ(q.Current(), 1);
    EXPECT_TRUE(q.RedoCaption().empty());

    TUndoLines loaded;
    // The queue now holds S0, S1 and S2. The push moves the index to 2, the helper's first Undo to
    // 1, where S1 is loaded, and its second to 0, leaving two steps to redo.
    ProjectUndo(q, State("S2"), loaded);
    EXPECT_EQ(loaded, State("S1"));
    EXPECT_EQ(q.Current(), 0);
    EXPECT_EQ(q.RedoCount(), 2);
    EXPECT_EQ(q.UndoCaption(), "A1");
    EXPECT_EQ(q.RedoCaption(), "A2");
    EXPECT_EQ(q.RedoHint(), "h2");

    // Redo steps exist already, so the present state passed here is not pushed again.
    ProjectUndo(q, State("S1"), loaded);
    EXPECT_EQ(loaded, State("S0"));
    EXPECT_EQ(q.Current(), -1);
    EXPECT_EQ(q.RedoCount(), 3);
    EXPECT_TRUE(q.UndoCaption().empty());
    EXPECT_EQ(q.UndoData(), nullptr);

    // The redo caption comes from the step after the current one, but the data from the step after
    // that: at index -1 the caption is A1 and the state S1.
    ProjectRedo(q, loaded);
    EXPECT_EQ(loaded, State("S1"));
    EXPECT_EQ(q.Current(), 0);
    ProjectRedo(q, loaded);
    EXPECT_EQ(loaded, State("S2"));
    EXPECT_EQ(q.Current(), 1);
    // Only the S2 step without a caption is left ahead, and no state follows it, so there is
    // nothing to redo.
    EXPECT_TRUE(q.RedoCaption().empty());
    EXPECT_EQ(q.RedoData(), nullptr);
    EXPECT_THROW(q.Redo(), std::runtime_error);
}

TEST(UndoQueue, DepthZeroDisablesUndo) {
    TUndoQueue q;
    // A new queue has depth 0 and refuses the push, so no steps appear until a depth is set.
    EXPECT_FALSE(q.Push("A", "", State("S"), 0));
    EXPECT_TRUE(q.UndoCaption().empty());
    EXPECT_TRUE(q.RedoCaption().empty());
    EXPECT_THROW(q.Undo(), std::runtime_error);
    q.SetDepth(-4);
    EXPECT_EQ(q.GetDepth(), 0);
}

TEST(UndoQueue, FullQueueDropsOldest) {
    TUndoQueue q;
    q.SetDepth(3);
    for (const char* a : {"A1", "A2", "A3", "A4"}) {
        q.Push(a, "", State(a), 7);
    }
    // The fourth push drops A1, so the index stays at the last slot, 2, and three undos empty the
    // queue.
    EXPECT_EQ(q.Current(), 2);
    EXPECT_EQ(q.UndoCaption(), "A4");
    q.Undo();
    EXPECT_EQ(q.UndoCaption(), "A3");
    q.Undo();
    EXPECT_EQ(q.UndoCaption(), "A2");
    q.Undo();
    EXPECT_TRUE(q.UndoCaption().empty());
}

TEST(UndoQueue, FirstUndoFillsLastSlotWithoutDropping) {
    TUndoQueue q;
    q.SetDepth(3);
    q.Push("A1", "", State("S0"), 0);
    q.Push("A2", "", State("S1"), 0);
    TUndoLines loaded;
    // Two steps and the saved present state just fill the depth of 3, so A1 must survive.
    ProjectUndo(q, State("S2"), loaded);
    EXPECT_EQ(q.Current(), 0);
    EXPECT_EQ(q.UndoCaption(), "A1");
}

TEST(UndoQueue, ShrinkingKeepsNewestSteps) {
    TUndoQueue q;
    q.SetDepth(5);
    for (const char* a : {"A1", "A2", "A3", "A4", "A5"}) {
        q.Push(a, "", State(a), 0);
    }
    // A4 and A5 remain, and the index moves from 4 to 1 so that it still points at A5.
    q.SetDepth(2);
    EXPECT_EQ(q.GetDepth(), 2);
    EXPECT_EQ(q.Current(), 1);
    EXPECT_EQ(q.UndoCaption(), "A5");
    EXPECT_EQ(*q.UndoData(), State("A5"));
    q.Undo();
    EXPECT_EQ(q.UndoCaption(), "A4");
    q.SetDepth(4);
    EXPECT_EQ(q.GetDepth(), 4);
    EXPECT_EQ(q.UndoCaption(), "A4");
}

TEST(UndoQueue, AGrownWorkingDepthKeepsTheUsersDepth) {
    TUndoQueue q;
    q.SetDepth(1);
    // A depth of 1 has no room for both a step and the present state that the first undo saves.
    // The working depth gives that room while GetDepth still reports the user's 1.
    q.GrowWorkingDepth(2);
    EXPECT_EQ(q.GetDepth(), 1);
    EXPECT_EQ(q.WorkingDepth(), 2);
    q.Push("A1", "", State("S0"), 0);
    TUndoLines loaded;
    ProjectUndo(q, State("S1"), loaded);
    EXPECT_EQ(loaded, State("S0"));
    EXPECT_EQ(q.RedoCaption(), "A1");
    q.GrowWorkingDepth(1); // never shrinks
    EXPECT_EQ(q.WorkingDepth(), 2);
    q.SetDepth(3);
    EXPECT_EQ(q.GetDepth(), 3);
    EXPECT_EQ(q.WorkingDepth(), 3);
}

TEST(UndoQueue, PushAfterUndoClearsRedo) {
    TUndoQueue q;
    q.SetDepth(5);
    q.Push("A1", "", State("S0"), 0);
    q.Push("A2", "", State("S1"), 0);
    TUndoLines loaded;
    ProjectUndo(q, State("S2"), loaded);
    ASSERT_EQ(q.RedoCaption(), "A2");
    // The push replaces everything after the current step A1, so both A2 and the saved S2 are
    // gone.
    q.Push("B", "", State("S1"), 0);
    EXPECT_TRUE(q.RedoCaption().empty());
    EXPECT_FALSE(q.CanRedo());
    EXPECT_EQ(q.UndoCaption(), "B");
}

} // namespace
} // namespace ds
