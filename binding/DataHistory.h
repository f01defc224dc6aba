// Undo and redo of changes to a tree of data objects, many steps deep. A step is what the user
// did at once (a slip posted, an account renamed): any number of property writes, insertions and
// removals, undone together in reverse order.
//
// Nothing is destroyed while the history can still bring it back: a removal takes the object out
// of its owner and keeps it, so every pointer a step holds stays valid, and undoing puts it back at
// its place. Objects out of the tree are destroyed when the steps that hold them are forgotten (a
// new step after an undo, Clear, the history's end).
//
// Property writes through property text (the bound controls, SetPropertyText) are recorded in the
// history that DataHistory points to, so an application records a typed edit by doing nothing more
// than installing its history.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "binding/Kiv.h"

class TDataHistory {
 public:
  TDataHistory();
  ~TDataHistory();
  TDataHistory(const TDataHistory&) = delete;
  TDataHistory& operator=(const TDataHistory&) = delete;

  // Everything recorded between the outermost BeginStep and its EndStep is one step. Recording
  // outside a step makes a step of its own; consecutive writes of one property of one object
  // outside a step (typing) join one step until another step, an undo or Seal.
  void BeginStep(const String& Caption);
  void EndStep();
  // The next write starts a step of its own.
  void Seal() { FMergeable = false; }

  // Around a write of Prop of Obj: the value before is kept (redo gets the written one back at
  // undo). A write that left the value as it was (a control showing its object again) is no step.
  void PropertyChanging(TPersistent* Obj, PPropInfo Prop);
  void PropertyChanged(TPersistent* Obj, PPropInfo Prop);
  // Writes Text through Path of Obj as property text does, recorded (the property of the path's
  // last object).
  void SetProperty(TPersistent* Obj, const String& Path, const String& Text);
  // Obj has just been made and stands in its owner: undoing takes it out.
  void Inserted(TDataObject* Obj);
  // Takes Obj out of its owner and keeps it; undoing puts it back at its place.
  void Remove(TDataObject* Obj);

  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  int UndoCount() const { return int(FUndo.size()); }
  int RedoCount() const { return int(FRedo.size()); }
  String UndoCaption() const;
  String RedoCaption() const;
  // Each undoes or redoes one step, then runs a pass from Selector and OnChange. Nothing when
  // there is no step.
  void Undo();
  void Redo();
  // Forgets every step and destroys what only the history held. For a tree about to go.
  void Clear();

  // Names the state the data is in: equal numbers, equal data (as far as this history changed
  // it). An application compares it with the one it saved to tell unsaved changes.
  uint64_t State() const;

  // The selector a pass starts from after an undo or redo (usually the root selector).
  TCustomDataSelector* Selector = nullptr;
  // When set, the root of the tree recorded: writes to and insertions of objects that a chain of
  // owners does not join to it (an entry's draft not yet in the book) make no step. Null: all.
  TComponent* Tree = nullptr;
  // Whether a change of Obj is recorded: it is in Tree, or its place is not known (a part that
  // names no owner).
  bool Records(TPersistent* Obj) const;
  // After each recorded step, undo, redo and clear.
  TNotifyEvent OnChange;

 private:
  struct TAction;
  struct TStep;
  TStep& OpenStep();
  void Recorded();
  void Apply(TStep& Step, bool Undoing);
  void DropRedo();
  static void Forget(std::unique_ptr<TStep>& Step, bool Applied);

  std::vector<std::unique_ptr<TStep>> FUndo, FRedo;
  std::unique_ptr<TStep> FOpen;       // the step being recorded
  std::unique_ptr<TAction> FPending;  // a write begun, its value before
  int FDepth = 0;
  uint64_t FSerial = 0;
  bool FMergeable = false;
  bool FApplying = false;  // an undo or redo writes: those writes are not recorded again
};

// The history property text records into; none unless an application installs one.
extern TDataHistory* DataHistory;
