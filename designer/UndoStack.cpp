// Going back and forth through a module's texts.
#include "designer/UndoStack.h"

// Moves whole texts between two stacks: Checkpoint stores the text before a change and drops the
// redo steps, while Undo and Redo pop one stack and push the caller's present text on the other.
void TUndoStack::Checkpoint(const String& Text, const String& Burst) {
  if (!Burst.empty() && Burst == FBurst && !FUndo.empty()) return;
  FBurst = Burst;
  FUndo.push_back(Text);
  FRedo.clear();
}

String TUndoStack::Undo(const String& Now) {
  FBurst.clear();
  while (!FUndo.empty()) {
    String Text = std::move(FUndo.back());
    FUndo.pop_back();
    // Skipped entries are dropped for good; FRedo gains nothing from them.
    if (Text == Now) continue;  // a change that failed or changed nothing
    FRedo.push_back(Now);
    return Text;
  }
  return {};
}

String TUndoStack::Redo(const String& Now) {
  FBurst.clear();
  while (!FRedo.empty()) {
    String Text = std::move(FRedo.back());
    FRedo.pop_back();
    if (Text == Now) continue;
    FUndo.push_back(Now);
    return Text;
  }
  return {};
}

void TUndoStack::Clear() {
  FUndo.clear();
  FRedo.clear();
  FBurst.clear();
}
