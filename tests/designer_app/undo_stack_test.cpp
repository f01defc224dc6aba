// The designer's steps back and forth: no fixed depth, a burst is one step, a change that changed
// nothing is passed over, and a new change drops what could be redone.
#include <gtest/gtest.h>

#include "designer/UndoStack.h"

TEST(UndoStack, GoesBackAndForthThroughEveryStepWithoutALimit) {
  TUndoStack S;
  String Now = "0";
  for (int I = 1; I <= 1000; ++I) {
    S.Checkpoint(Now);
    Now = IntToStr(I);
  }
  for (int I = 999; I >= 0; --I) EXPECT_EQ(Now = S.Undo(Now), IntToStr(I));
  EXPECT_FALSE(S.CanUndo());
  EXPECT_EQ(S.Undo(Now), "");
  for (int I = 1; I <= 1000; ++I) EXPECT_EQ(Now = S.Redo(Now), IntToStr(I));
  EXPECT_FALSE(S.CanRedo());
}

TEST(UndoStack, ABurstIsOneStepUntilItEnds) {
  TUndoStack S;
  S.Checkpoint("a", "move Label1");
  S.Checkpoint("b", "move Label1");
  S.Checkpoint("c", "move Label1");
  EXPECT_EQ(S.UndoCount(), 1u);
  S.Checkpoint("d", "move Edit1");  // another selection: a step of its own
  EXPECT_EQ(S.UndoCount(), 2u);
  S.EndBurst();
  S.Checkpoint("e", "move Edit1");
  S.Checkpoint("f", "");  // changes without a burst never merge
  S.Checkpoint("g", "");
  EXPECT_EQ(S.UndoCount(), 5u);
  EXPECT_EQ(S.Undo("h"), "g");
  // After going back, the same burst again is a new step.
  S.Checkpoint("g", "move Edit1");
  S.Checkpoint("g2", "move Edit1");
  EXPECT_EQ(S.UndoCount(), 5u);
}

TEST(UndoStack, AStepThatChangedNothingIsPassedOverAndANewChangeDropsTheRedo) {
  TUndoStack S;
  S.Checkpoint("a");
  S.Checkpoint("b");
  S.Checkpoint("b");  // a change that failed: the text is as before it
  EXPECT_EQ(S.Undo("b"), "a");
  EXPECT_FALSE(S.CanUndo());
  EXPECT_EQ(S.Redo("a"), "b");
  EXPECT_EQ(S.Undo("b"), "a");
  S.Checkpoint("a");
  EXPECT_FALSE(S.CanRedo());
  EXPECT_EQ(S.Redo("x"), "");
}
