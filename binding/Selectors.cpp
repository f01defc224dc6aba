// Data selectors: the chain of parent and child selectors, the refresh pass that runs top-down from
// the top-most selector, navigation among the objects owned by the parent's data, and deletion.
#include "binding/Kiv.h"

namespace KivMsg {
inline constexpr const char* CircularReference = "は循環参照になります";
}

namespace {
// Watches one component for the length of a call: DeleteObject's neighbour may go with the object
// it frees (a cascading constraint), and must not be selected then.
class TFreeWatch : public TComponent {
 public:
  explicit TFreeWatch(TComponent* Watched) : TComponent(nullptr), FWatched(Watched) {
    if (FWatched) FWatched->FreeNotification(this);
  }
  void Notification(TComponent* Component, TOperation Operation) override {
    if (Operation == opRemove && Component == FWatched) FWatched = nullptr;
    TComponent::Notification(Component, Operation);
  }
  void Destroy() override {
    if (FWatched) FWatched->RemoveFreeNotification(this);
    TComponent::Destroy();
  }
  TComponent* Watched() const { return FWatched; }

 private:
  TComponent* FWatched;
};

// The selectors whose pass or walk is running, innermost first. Any handler it calls may destroy
// the selector (a button that closes its form or frees a module): the selector's destruction marks
// the watches that name it, and the call stops there without touching it again.
struct TSelectorWatch {
  const TCustomDataSelector* Selector;
  TSelectorWatch* Prev;
  bool Gone = false;
};
TSelectorWatch* SelectorWatches = nullptr;

class TSelectorWatchScope {
 public:
  explicit TSelectorWatchScope(const TCustomDataSelector* Selector) : FWatch{Selector, SelectorWatches} {
    SelectorWatches = &FWatch;
  }
  ~TSelectorWatchScope() { SelectorWatches = FWatch.Prev; }
  TSelectorWatchScope(const TSelectorWatchScope&) = delete;
  TSelectorWatchScope& operator=(const TSelectorWatchScope&) = delete;
  bool Gone() const { return FWatch.Gone; }

 private:
  TSelectorWatch FWatch;
};
}  // namespace

const TTypeInfo* TypeInfoFor(TypeTag<TStartPosition>) {
  static const TTypeInfo Info = EnumTypeInfo("TStartPosition", {"spFirst", "spPrev", "spNext", "spLast"});
  return &Info;
}

TClass TCustomDataSelector::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCustomDataSelector>()
                                     .Property("OnFilterItem", &TCustomDataSelector::OnFilterItem)
                                     .Property("OnDataChange", &TCustomDataSelector::OnDataChange)
                                     .Build();
  return &Info;
}

TClass TDataSelector::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TDataSelector>()
          .Property("StartPosition", &TDataSelector::FStartPosition, &TDataSelector::FStartPosition)
          .Default(spFirst)
          .Property("Data", &TDataSelector::FData, &TCustomDataSelector::SetData)
          .Property("ParentSelector", &TDataSelector::FParentSelector,
                    &TCustomDataSelector::SetParentSelector)
          .Build();
  return &Info;
}

// --- Construction and destruction -------------------------------------------------------------
TCustomDataSelector::TCustomDataSelector(TComponent* AOwner) : TComponent(AOwner) {}

void TCustomDataSelector::DetachAll() {
  for (TSelectorWatch* W = SelectorWatches; W; W = W->Prev)
    if (W->Selector == this) W->Gone = true;
  Destroying();
  // Each link and child leaves the list by itself; the last one first.
  while (FViewLinks.Count() > 0) {
    TDataViewLink* Link = FViewLinks.Last();
    Link->SetSelector(nullptr);
    FViewLinks.Remove(Link);  // in case an override did not leave
  }
  while (FChildSelectors.Count() > 0) {
    TCustomDataSelector* Child = FChildSelectors.Last();
    Child->SetParentSelector(nullptr);
    FChildSelectors.Remove(Child);
  }
  SetParentSelector(nullptr);
}

void TCustomDataSelector::Destroy() {
  DetachAll();
  AssignData(nullptr);  // the data is not freed, only no longer watched
  TComponent::Destroy();
}

void TCustomDataSelector::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == opRemove && Component) {
    if (Component == FParentSelector) SetParentSelector(nullptr);
    // The data is going away: forget it now, so nothing reads it again. No pass from here.
    if (Component == FData) FData = nullptr;
  }
  TComponent::Notification(Component, Operation);
}

void TCustomDataSelector::AssignData(TDataObject* Value) {
  if (Value == FData) return;
  if (FData) FData->RemoveFreeNotification(this);
  FData = Value;
  if (FData) FData->FreeNotification(this);
}

// --- Chain structure ---------------------------------------------------------------------------
bool TCustomDataSelector::IsLinkedTo(TCustomDataSelector* Selector) const {
  for (TCustomDataSelector* S = Selector; S; S = S->FParentSelector)
    if (S == this) return true;
  return false;
}

void TCustomDataSelector::AddChildSelector(TCustomDataSelector* Selector) {
  FChildSelectors.Add(Selector);
}
void TCustomDataSelector::RemoveChildSelector(TCustomDataSelector* Selector) {
  FChildSelectors.Remove(Selector);
}

void TCustomDataSelector::SetParentSelector(TCustomDataSelector* Value) {
  if (Value == FParentSelector) return;
  if (Value && IsLinkedTo(Value)) throw EKivComponentError(Value->Name() + KivMsg::CircularReference);
  if (FParentSelector) {
    FParentSelector->RemoveChildSelector(this);
    FParentSelector->RemoveFreeNotification(this);
  }
  if (Value) {
    Value->AddChildSelector(this);
    Value->FreeNotification(this);
  }
  FParentSelector = Value;
  DataChanged();
}

void TCustomDataSelector::AddViewLink(TDataViewLink* Link) {
  if (Link && FViewLinks.IndexOf(Link) < 0) FViewLinks.Add(Link);
}
void TCustomDataSelector::RemoveViewLink(TDataViewLink* Link) {
  FViewLinks.Remove(Link);
}

// --- Refresh -----------------------------------------------------------------------------------
void TCustomDataSelector::BeginUpdate() {
  ++FUpdateCount;
}

void TCustomDataSelector::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) NotifyUpdate();
}

void TCustomDataSelector::NotifyUpdate() {
  if (FParentSelector)
    FParentSelector->NotifyUpdate();
  else
    DataChanged();
}

void TCustomDataSelector::SetData(TDataObject* Value) {
  AssignData(Value);
  NotifyUpdate();
}

bool TCustomDataSelector::ValidateData() {
  return FData && SelectItem(FData);
}

void TCustomDataSelector::DataChanged() {
  if (InState(csDestroying)) return;
  // Each handler below may destroy this selector: then the pass stops here.
  TSelectorWatchScope Watch(this);
  bool Valid = ValidateData();
  if (Watch.Gone()) return;
  if (!Valid) {
    bool ParentValid = !FParentSelector || FParentSelector->ValidateData();
    if (Watch.Gone()) return;
    if (!ParentValid) AssignData(nullptr);
  }
  if (OnDataChange) {
    OnDataChange(this);
    if (Watch.Gone()) return;
  }
  // By index with the count read afresh: a handler may attach or detach links and selectors. One
  // that left during its own call has its successor at the same index now.
  for (int I = 0; I < FViewLinks.Count();) {
    TDataViewLink* Link = FViewLinks[I];
    Link->DataChanged();
    if (Watch.Gone()) return;
    if (I < FViewLinks.Count() && FViewLinks[I] == Link) ++I;
  }
  for (int I = 0; I < FChildSelectors.Count();) {
    TCustomDataSelector* Child = FChildSelectors[I];
    Child->DataChanged();
    if (Watch.Gone()) return;
    if (I < FChildSelectors.Count() && FChildSelectors[I] == Child) ++I;
  }
}

// --- Selection and navigation ------------------------------------------------------------------
bool TCustomDataSelector::SelectItem(TDataObject* Item) {
  bool Accept = true;
  if (FParentSelector && Item && !Item->IsOwnedBy(FParentSelector->FData)) Accept = false;
  if (!InState(csDesigning) && OnFilterItem && Accept) OnFilterItem(this, Item, Accept);
  return Accept;
}

bool TCustomDataSelector::SelectChildren(TDataObject* Owner, bool& Accept) {
  if (!FilterByClass || !Owner || Owner->GetDataCount() == 0 || !Owner->ChildClass()) return false;
  // Below the parent's data every child passes the ownership test, and without it none does; only
  // when the parent's data may be one of the children is each asked.
  TDataObject* Parent = FParentSelector ? FParentSelector->FData : nullptr;
  if (Parent && !Owner->IsOwnedBy(Parent)) return false;
  Accept = SelectItem(Owner->GetDatas(0));
  return true;
}

// The first accepted object owned by the parent's data, from index From in steps of Step; the
// current data when none is accepted.
TDataObject* TCustomDataSelector::Scan(int From, int Step) {
  TSelectorWatchScope Watch(this);
  for (int I = From;; I += Step) {
    TDataObject* Parent = FParentSelector ? FParentSelector->FData : nullptr;
    // The filter may change the tree: look at the list afresh on every step.
    if (!Parent || I < 0 || I >= Parent->GetDataCount()) return FData;
    auto* Item = DynCast<TDataObject>(Parent->ComponentAt(I));
    bool Accepted = Item && SelectItem(Item);
    if (Watch.Gone()) return nullptr;  // the filter destroyed this selector
    if (Accepted) return Item;
  }
}

TDataObject* TCustomDataSelector::GetFirst() {
  if (!FParentSelector || !FParentSelector->FData) return FData;
  return Scan(0, 1);
}

TDataObject* TCustomDataSelector::GetLast() {
  if (!FParentSelector || !FParentSelector->FData) return FData;
  return Scan(FParentSelector->FData->GetDataCount() - 1, -1);
}

TDataObject* TCustomDataSelector::GetNext() {
  if (!FData) return GetFirst();
  if (!FParentSelector || !FParentSelector->FData) return FData;
  return Scan(FData->GetComponentIndex() + 1, 1);
}

TDataObject* TCustomDataSelector::GetPrev() {
  if (!FData) return GetFirst();
  if (!FParentSelector || !FParentSelector->FData) return FData;
  return Scan(FData->GetComponentIndex() - 1, -1);
}

void TCustomDataSelector::GetStartPosition() {
  TSelectorWatchScope Watch(this);  // the filter runs while the object is found
  TDataObject* Found = nullptr;
  switch (FStartPosition) {
    case spFirst:
      Found = GetFirst();
      break;
    case spPrev:
      Found = GetPrev();
      break;
    case spNext:
      Found = GetNext();
      break;
    case spLast:
      Found = GetLast();
      break;
  }
  if (!Watch.Gone()) SetData(Found);
}

void TCustomDataSelector::ForEach(const TForEachProc& Proc) {
  // The procedure may free objects, the data included: ask for it afresh on every step, and stay
  // at the same index when the object there went, so its successor is not skipped.
  TSelectorWatchScope Watch(this);  // and destroy this selector
  for (int I = 0; FData && I < FData->GetDataCount();) {
    auto* Item = DynCast<TDataObject>(FData->ComponentAt(I));
    bool Accepted = Item && SelectItem(Item);
    if (Watch.Gone()) return;
    if (Accepted) {
      Proc(Item);
      if (Watch.Gone()) return;
    }
    if (FData && I < FData->GetDataCount() && FData->ComponentAt(I) == Item) ++I;
  }
}

void TCustomDataSelector::DeleteObject() {
  TSelectorWatchScope Watch(this);  // the filter runs while the neighbour is found
  TDataObject* Next = GetNext();
  if (Watch.Gone()) return;
  if (Next == FData) Next = GetPrev();
  if (Watch.Gone()) return;
  if (Next == FData) Next = nullptr;
  if (FData) {
    auto* Watch = new TFreeWatch(Next);
    try {
      FData->Free();
    } catch (...) {
      Watch->Destroy();
      throw;
    }
    AssignData(nullptr);
    Next = static_cast<TDataObject*>(Watch->Watched());
    Watch->Destroy();
  }
  SetData(Next);
}
