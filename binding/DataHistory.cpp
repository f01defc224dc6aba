// The undo history of data changes: steps of property writes, insertions and removals.
#include "binding/DataHistory.h"

#include <utility>

// Keeps one list of done steps and one of undone ones, and moves a step between them by swapping
// property values or by taking objects out of the component tree and putting them back. A property
// write comes in as two calls, PropertyChanging before it and PropertyChanged after it, with the
// old value held in between. Insertions are reported once done, while removals are carried out
// here. Between BeginStep and EndStep the actions gather in one open step. A newly recorded step
// discards the undone ones, and with them the objects they keep outside the tree.
TDataHistory* DataHistory = nullptr;

namespace {
// A property's value as its type holds it, so that putting it back is exact (text would round
// amounts and dates through their display form).
struct TValue {
  int64_t Ord = 0;
  Extended Float = 0;
  Currency Curr;
  String Str;
  TObject* Obj = nullptr;
};

// Guards the three functions below, whose default branch treats the value as an ordinal: a kind
// missing from this list must not reach them. Without a writer the old value could not be put
// back.
bool Recordable(PPropInfo Prop) {
  if (!Prop || !Prop->HasWriter) return false;
  switch (Prop->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64:
    case tkFloat:
    case tkString:
    case tkLString:
    case tkClass:
      return true;
    default:
      return false;
  }
}

TValue ReadValue(TPersistent* Obj, PPropInfo Prop) {
  TValue V;
  switch (Prop->PropType->Kind) {
    case tkFloat:
      if (Prop->PropType->FloatType == ftCurr)
        V.Curr = GetCurrProp(Obj, Prop);
      else
        V.Float = GetFloatProp(Obj, Prop);
      break;
    case tkString:
    case tkLString:
      V.Str = GetStrProp(Obj, Prop);
      break;
    case tkClass:
      V.Obj = GetObjectProp(Obj, Prop);
      break;
    default:
      V.Ord = GetOrdProp(Obj, Prop);
  }
  return V;
}

bool SameValue(PPropInfo Prop, const TValue& A, const TValue& B) {
  switch (Prop->PropType->Kind) {
    case tkFloat:
      return Prop->PropType->FloatType == ftCurr ? A.Curr == B.Curr : A.Float == B.Float;
    case tkString:
    case tkLString:
      return A.Str == B.Str;
    // References compare by identity, so a change inside the referenced object does not count as a
    // change here.
    case tkClass:
      return A.Obj == B.Obj;
    default:
      return A.Ord == B.Ord;
  }
}

void WriteValue(TPersistent* Obj, PPropInfo Prop, const TValue& V) {
  switch (Prop->PropType->Kind) {
    case tkFloat:
      if (Prop->PropType->FloatType == ftCurr)
        SetCurrProp(Obj, Prop, V.Curr);
      else
        SetFloatProp(Obj, Prop, V.Float);
      break;
    case tkString:
    case tkLString:
      SetStrProp(Obj, Prop, V.Str);
      break;
    case tkClass:
      SetObjectProp(Obj, Prop, V.Obj);
      break;
    default:
      SetOrdProp(Obj, Prop, V.Ord);
  }
}
}  // namespace

struct TDataHistory::TAction {
  enum TKind : uint8_t { akProperty, akInsert, akRemove };
  explicit TAction(TKind K) : Kind(K) {}
  TKind Kind;
  TPersistent* Obj = nullptr;  // the written object, or the data object inserted or removed
  PPropInfo Prop = nullptr;
  TValue Value;                 // the value the undo (or the redo) writes
  TComponent* Owner = nullptr;  // where an inserted or removed object stands in the tree
  int Index = 0;

  // Valid for insertions and removals only; the object of a property write need not be a data
  // object.
  TDataObject* Data() const { return static_cast<TDataObject*>(Obj); }
  // Out of the tree when the step is applied (a removal) or undone (an insertion).
  bool OutWhen(bool Applied) const { return Kind == akRemove ? Applied : Kind == akInsert && !Applied; }

  // Owner and position are read before the removal, which loses them. An object without an owner
  // stays as it is, and PutBack then does nothing.
  void TakeOut() {
    TDataObject* D = Data();
    Owner = D->Owner();
    Index = D->GetComponentIndex();
    if (Owner) Owner->RemoveComponent(D);
  }
  void PutBack() {
    if (!Owner) return;
    Owner->InsertComponent(Data());
    Data()->SetComponentIndex(Index);
  }
};

struct TDataHistory::TStep {
  String Caption;
  uint64_t Serial = 0;
  std::vector<TAction> Actions;
};

TDataHistory::TDataHistory() = default;

TDataHistory::~TDataHistory() {
  if (DataHistory == this) DataHistory = nullptr;
  // Clear ends by calling OnChange, which must not reach a listener from a history being
  // destroyed.
  OnChange = TNotifyEvent();
  Clear();
}

void TDataHistory::BeginStep(const String& Caption) {
  // Only the outermost call opens a step, so its caption stands and those of nested calls are
  // ignored.
  if (FDepth++ == 0) {
    FOpen = std::make_unique<TStep>();
    FOpen->Caption = Caption;
  }
}

void TDataHistory::EndStep() {
  // At depth 2 the first call only lowers it to 1; the second closes the step. A call with nothing
  // open is ignored.
  if (FDepth == 0 || --FDepth > 0) return;
  std::unique_ptr<TStep> Step = std::move(FOpen);
  FMergeable = false;
  // An empty step leaves the redo list intact.
  if (Step->Actions.empty()) return;
  DropRedo();
  Step->Serial = ++FSerial;
  FUndo.push_back(std::move(Step));
  Recorded();
}

TDataHistory::TStep& TDataHistory::OpenStep() {
  return *FOpen;
}

void TDataHistory::Recorded() {
  if (OnChange) OnChange(nullptr);
}

// Climbs the owners from Obj. Reaching Tree means yes, and so does an ownerless object that is not
// a component; a component without an owner, other than Tree, means no. With no Tree set,
// everything is recorded.
bool TDataHistory::Records(TPersistent* Obj) const {
  if (!Tree) return true;
  for (TPersistent* P = Obj; P;) {
    if (P == Tree) return true;
    if (auto* C = DynCast<TComponent>(P)) {
      P = C->Owner();
      if (!P) return false;  // a tree of its own
    } else {
      P = P->GetOwner();
    }
  }
  return true;
}

void TDataHistory::PropertyChanging(TPersistent* Obj, PPropInfo Prop) {
  // Clears a value left by a write that never reached PropertyChanged, even when this write is not
  // recorded.
  FPending.reset();
  if (FApplying || !Obj || !Recordable(Prop) || !Records(Obj)) return;
  FPending = std::make_unique<TAction>(TAction(TAction::akProperty));
  FPending->Obj = Obj;
  FPending->Prop = Prop;
  FPending->Value = ReadValue(Obj, Prop);
}

void TDataHistory::PropertyChanged(TPersistent* Obj, PPropInfo Prop) {
  std::unique_ptr<TAction> A = std::move(FPending);
  if (!A || A->Obj != Obj || A->Prop != Prop || SameValue(Prop, A->Value, ReadValue(Obj, Prop))) return;
  if (FDepth > 0) {
    OpenStep().Actions.push_back(std::move(*A));
    return;
  }
  // Typing into one field: every keystroke writes, and the step keeps the value before the first.
  if (FMergeable && !FUndo.empty()) {
    TStep& Last = *FUndo.back();
    if (Last.Actions.size() == 1 && Last.Actions[0].Kind == TAction::akProperty &&
        Last.Actions[0].Obj == Obj && Last.Actions[0].Prop == Prop) {
      // The newly read old value is dropped, but the serial advances, so State differs after every
      // keystroke. Typing 1, 15, 150 over 0 leaves one step that holds 0.
      Last.Serial = ++FSerial;
      Recorded();
      return;
    }
  }
  DropRedo();
  auto Step = std::make_unique<TStep>();
  Step->Caption = Prop->Name;
  Step->Serial = ++FSerial;
  Step->Actions.push_back(std::move(*A));
  FUndo.push_back(std::move(Step));
  FMergeable = true;
  Recorded();
}

void TDataHistory::SetProperty(TPersistent* Obj, const String& Path, const String& Text) {
  // Keeps this write from merging into the step before it.
  FMergeable = false;
  TDataHistory* Saved = DataHistory;
  DataHistory = this;
  try {
    SetPropertyText(Obj, Path, Text);
  } catch (...) {
    DataHistory = Saved;
    throw;
  }
  DataHistory = Saved;
}

void TDataHistory::Inserted(TDataObject* Obj) {
  if (FApplying || !Obj || !Records(Obj)) return;
  TAction A(TAction::akInsert);
  A.Obj = Obj;
  A.Owner = Obj->Owner();
  A.Index = Obj->Owner() ? Obj->GetComponentIndex() : 0;
  // Inside an open step this only nests, and the insertion joins that step; otherwise it becomes a
  // step of its own.
  BeginStep(String());
  OpenStep().Actions.push_back(std::move(A));
  EndStep();
}

void TDataHistory::Remove(TDataObject* Obj) {
  if (!Obj) return;
  TAction A(TAction::akRemove);
  A.Obj = Obj;
  // The object is taken out but not destroyed, so an undo brings back the same object and pointers
  // held by other steps still fit.
  A.TakeOut();
  if (FApplying) return;
  BeginStep(String());
  OpenStep().Actions.push_back(std::move(A));
  EndStep();
}

void TDataHistory::Apply(TStep& Step, bool Undoing) {
  // Keeps the writes made below from being recorded as new changes.
  FApplying = true;
  try {
    auto Do = [&](TAction& A) {
      switch (A.Kind) {
        case TAction::akProperty: {
          // The action swaps values with the property. For 1000 changed to 1500 it holds 1000;
          // undo writes that and keeps 1500 for the redo.
          TValue Now = ReadValue(A.Obj, A.Prop);
          WriteValue(A.Obj, A.Prop, A.Value);
          A.Value = std::move(Now);
          break;
        }
        case TAction::akInsert:
          if (Undoing)
            A.TakeOut();
          else
            A.PutBack();
          break;
        case TAction::akRemove:
          if (Undoing)
            A.PutBack();
          else
            A.TakeOut();
          break;
      }
    };
    // Positions hold only in reverse order. If two neighbours were both removed at index 2, the
    // second goes back to 2 first, then the first takes 2 and pushes it to 3.
    if (Undoing)
      for (auto It = Step.Actions.rbegin(); It != Step.Actions.rend(); ++It) Do(*It);
    else
      for (TAction& A : Step.Actions) Do(A);
  } catch (...) {
    FApplying = false;
    throw;
  }
  FApplying = false;
}

void TDataHistory::Undo() {
  if (FUndo.empty() || FDepth > 0) return;
  std::unique_ptr<TStep> Step = std::move(FUndo.back());
  FUndo.pop_back();
  Apply(*Step, true);
  FRedo.push_back(std::move(Step));
  FMergeable = false;
  // Both lists are settled by now, so a listener that asks for State or the captions gets the new
  // position.
  if (Selector) Selector->NotifyUpdate();
  Recorded();
}

void TDataHistory::Redo() {
  if (FRedo.empty() || FDepth > 0) return;
  std::unique_ptr<TStep> Step = std::move(FRedo.back());
  FRedo.pop_back();
  Apply(*Step, false);
  FUndo.push_back(std::move(Step));
  FMergeable = false;
  if (Selector) Selector->NotifyUpdate();
  Recorded();
}

// Serials are not reused: after steps 1 and 2, an undo gives 1 again, and a new change then gives
// 3.
uint64_t TDataHistory::State() const {
  return FUndo.empty() ? 0 : FUndo.back()->Serial;
}

String TDataHistory::UndoCaption() const {
  return FUndo.empty() ? String() : FUndo.back()->Caption;
}
String TDataHistory::RedoCaption() const {
  return FRedo.empty() ? String() : FRedo.back()->Caption;
}

// Destroys what a forgotten step keeps out of the tree, in the order it was taken out: a slip's
// lines before the slip they refer to.
void TDataHistory::Forget(std::unique_ptr<TStep>& Step, bool Applied) {
  for (TAction& A : Step->Actions)
    if (A.OutWhen(Applied)) {
      // One object failing to go must not keep the rest from being destroyed.
      try {
        A.Data()->Destroy();
      } catch (...) {
      }
    }
  Step.reset();
}

void TDataHistory::DropRedo() {
  // The newest undone step holds what was taken out last: it goes first.
  while (!FRedo.empty()) {
    // These steps are undone, so what they hold outside the tree are their insertions; for the
    // done steps in Clear it is their removals.
    Forget(FRedo.back(), false);
    FRedo.pop_back();
  }
}

void TDataHistory::Clear() {
  DropRedo();
  while (!FUndo.empty()) {
    Forget(FUndo.back(), true);
    FUndo.pop_back();
  }
  FOpen.reset();
  FDepth = 0;
  FMergeable = false;
  Recorded();
}
