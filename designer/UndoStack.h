// The steps a module can go back and forth through: each is the module's whole text form before a
// change, so going back is reading that text again. No fixed depth: the texts are small beside the
// objects they stand for.
#pragma once

#include <vector>

#include "platform/rtl/SysUtils.h"

class TUndoStack {
 public:
  // Before a change, with the module's text now. A change with the same non-empty Burst as the one
  // before it (key moves of the same selection, the steps of one drag) adds no step of its own.
  void Checkpoint(const String& Text, const String& Burst = {});
  // The next change starts a step of its own even when its burst is the same.
  void EndBurst() { FBurst.clear(); }

  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  size_t UndoCount() const { return FUndo.size(); }
  size_t RedoCount() const { return FRedo.size(); }
  // The text to read again, given the text now; steps that changed nothing are passed over. Empty
  // when there is nothing to go back (or forth) to.
  String Undo(const String& Now);
  String Redo(const String& Now);
  void Clear();

 private:
  std::vector<String> FUndo;
  std::vector<String> FRedo;
  String FBurst;
};
