// The bound text and edit: one property of a selector's object as a caption or an edit text,
// read again on every pass, and the edit's write-back at every change of its text.
#include "controls/KivCtrls.h"

#include <unordered_set>

#include "controls/ControlsInternal.h"

using namespace KivControlsImpl;

namespace {
// What a control shows without an object: its own name while it is designed, else nothing.
String NoObjectText(const TComponent* Control) {
  return Control->InState(csDesigning) ? Control->Name() : String();
}

String LinkText(TPropertyDataViewLink* Link, const TComponent* Control) {
  bool HasObject = false;
  String Text = Link->GetDisplayText(HasObject);
  return HasObject ? Text : NoObjectText(Control);
}

TDataObject* SelectorData(TDataViewLink* Link) {
  return Link && Link->Selector() ? Link->Selector()->Data() : nullptr;
}
}  // namespace

// --- TKivText ----------------------------------------------------------------------------------
TClass TKivText::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivText>()
          .Publish({"Align", "Alignment"})
          .Property("AutoSize", &TKivText::AutoSize, &TKivText::SetAutoSize)
          .Default(0)
          .Publish({"Color"})
          .Property("DataSelector", &TKivText::DataSelector, &TKivText::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentFont",
                    "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &TKivText::PropertyName, &TKivText::SetPropertyName)
          .Publish({"Transparent", "ShowHint", "Visible", "WordWrap", "OnClick", "OnDblClick", "OnDragDrop",
                    "OnDragOver", "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"})
          .Build();
  return &Info;
}

TKivText::TKivText(TComponent* AOwner) : TCustomLabel(AOwner) {
  // Drawing needs nothing but the caption; the data's ampersands are text, not accelerators.
  // The caption is the data's: it follows a rename only while there is no object (SetName).
  SetControlStyle(TControlStyle(ControlStyle()).Include(csReplicatable).Exclude(csSetCaption));
  SetAutoSize(false);
  SetShowAccelChar(false);
  FDataLink = new TPropertyDataViewLink(this);
  FDataLink->OnDataChange = TNotifyEvent(this, &TKivText::DataChange);
}

void TKivText::Destroy() {
  ControlGone(this);
  DestroyField(FDataLink);
  Watch(this, FShown, nullptr);
  TCustomLabel::Destroy();
}

void TKivText::SetDataSelector(TCustomDataSelector* Value) {
  LinkSelector(this, FDataLink, Value);
}

void TKivText::SetPropertyName(const String& Value) {
  FDataLink->SetPropertyName(Value);
}

String TKivText::GetDisplayText() {
  return LinkText(FDataLink, this);
}

void TKivText::DataChange(TObject*) {
  if (!FDataLink) return;
  Watch(this, FShown, SelectorData(FDataLink));
  SetCaption(GetDisplayText());
}

void TKivText::SetName(const String& NewName) {
  TCustomLabel::SetName(NewName);
  if (FDataLink && !InState(csLoading) && !SelectorData(FDataLink)) SetCaption(NoObjectText(this));
}

void TKivText::Loaded() {
  TCustomLabel::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivText::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomLabel::Notification(AComponent, Operation);
  if (Operation != opRemove || !FDataLink) return;
  if (AComponent == FDataLink->Selector()) SetDataSelector(nullptr);
  if (AComponent == FShown) {
    // Freed without a pass: the object is half gone, so show what stands for no object.
    FShown = nullptr;
    SetCaption(NoObjectText(this));
  }
}

// --- TKivEdit ----------------------------------------------------------------------------------
TClass TKivEdit::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivEdit>()
          .Publish({"AutoSelect", "AutoSize", "BorderStyle", "CharCase", "Color", "Ctl3D"})
          .Property("DataSelector", &TKivEdit::DataSelector, &TKivEdit::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "HideSelection", "ImeMode", "ImeName",
                    "MaxLength", "OEMConvert", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                    "PasswordChar", "PopupMenu"})
          .Property("PropertyName", &TKivEdit::PropertyName, &TKivEdit::SetPropertyName)
          .Publish({"ReadOnly",  "ShowHint",    "TabOrder",    "TabStop",    "Visible",
                    "OnChange",  "OnClick",     "OnDblClick",  "OnDragDrop", "OnDragOver",
                    "OnEndDrag", "OnEnter",     "OnExit",      "OnKeyDown",  "OnKeyPress",
                    "OnKeyUp",   "OnMouseDown", "OnMouseMove", "OnMouseUp",  "OnStartDrag"})
          .Build();
  return &Info;
}

TKivEdit::TKivEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetControlStyle(TControlStyle(ControlStyle()).Exclude(csSetCaption));
  FDataLink = new TPropertyDataViewLink(this);
  FDataLink->OnDataChange = TNotifyEvent(this, &TKivEdit::DataChange);
}

void TKivEdit::Destroy() {
  ControlGone(this);
  DestroyField(FDataLink);
  Watch(this, FShown, nullptr);
  TCustomEdit::Destroy();
}

void TKivEdit::SetDataSelector(TCustomDataSelector* Value) {
  LinkSelector(this, FDataLink, Value);
}

void TKivEdit::SetPropertyName(const String& Value) {
  FDataLink->SetPropertyName(Value);
}

String TKivEdit::GetDisplayText() {
  return LinkText(FDataLink, this);
}

void TKivEdit::DataChange(TObject*) {
  if (!FDataLink) return;
  Watch(this, FShown, SelectorData(FDataLink));
  SetText(GetDisplayText());
}

void TKivEdit::SetName(const String& NewName) {
  TCustomEdit::SetName(NewName);
  if (FDataLink && !InState(csLoading) && !SelectorData(FDataLink)) {
    TFlagScope Quiet(this, FQuiet);  // no object to write into
    SetText(NoObjectText(this));
  }
}

void TKivEdit::Loaded() {
  TCustomEdit::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivEdit::Change() {
  TCallScope Call(this);
  TCustomEdit::Change();
  if (Call.Gone() || !FDataLink || FQuiet) return;
  try {
    FDataLink->SetDisplayText(Text());
  } catch (const Exception&) {
    // The text did not go in (a number that is not one): the object keeps its value and the
    // edit what was typed. Reported here, so that a pass that replaced the text goes on.
    Application->HandleException(this);
  }
}

void TKivEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEdit::Notification(AComponent, Operation);
  if (Operation != opRemove || !FDataLink) return;
  if (AComponent == FDataLink->Selector()) SetDataSelector(nullptr);
  if (AComponent == FShown) {
    // Nothing is written back into an object that is going away.
    FShown = nullptr;
    TFlagScope Quiet(this, FQuiet);
    SetText(NoObjectText(this));
  }
}

// --- TKivTreeView ------------------------------------------------------------------------------
namespace {
// Ends an update of a tree's nodes, also when a rebuild ends in an error; not once the tree is gone.
class TNodesUpdate {
 public:
  TNodesUpdate(TTreeNodes* Nodes, const TCallScope& Call) : FNodes(Nodes), FCall(Call) {
    Nodes->BeginUpdate();
  }
  ~TNodesUpdate() {
    if (!FCall.Gone()) FNodes->EndUpdate();
  }
  TNodesUpdate(const TNodesUpdate&) = delete;
  TNodesUpdate& operator=(const TNodesUpdate&) = delete;

 private:
  TTreeNodes* FNodes;
  const TCallScope& FCall;
};

struct TConverterFree {
  void operator()(TObjectProperty* P) const { P->Destroy(); }
};
}  // namespace

TClass TKivTreeView::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivTreeView>()
          .Publish({"Align", "Color"})
          .Property("DataSelector", &TKivTreeView::DataSelector, &TKivTreeView::SetDataSelector)
          .Property("ChildSelector", &TKivTreeView::ChildSelector, &TKivTreeView::SetChildSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentFont",
                    "ParentShowHint", "PopupMenu"})
          .Property("PropertyName", &TKivTreeView::PropertyName, &TKivTreeView::SetPropertyName)
          .Publish({"ShowHint", "Visible", "ShowButtons", "BorderStyle", "ShowLines", "ShowRoot"})
          .Property("ReadOnly", &TKivTreeView::ReadOnly, &TKivTreeView::SetReadOnly)
          .Default(1)
          .Publish({"RightClickSelect", "HideSelection", "Indent",          "OnClick",
                    "OnDblClick",       "OnDragDrop",    "OnDragOver",      "OnEndDrag",
                    "OnMouseDown",      "OnMouseMove",   "OnMouseUp",       "OnStartDrag",
                    "OnEditing",        "OnEdited",      "OnExpanding",     "OnExpanded",
                    "OnCollapsing",     "OnCompare",     "OnCollapsed",     "OnChanging",
                    "OnChange",         "OnDeletion",    "OnGetImageIndex", "OnGetSelectedIndex",
                    "ParentCtl3D",      "Ctl3D",         "SortType",        "TabOrder",
                    "TabStop",          "OnEnter",       "OnExit",          "OnKeyDown",
                    "OnKeyPress",       "OnKeyUp",       "Images",          "StateImages"})
          .Build();
  return &Info;
}

TKivTreeView::TKivTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {
  SetControlStyle(TControlStyle(ControlStyle()).Include(csReplicatable));
  FDataLink = new TPropertyDataViewLink(this);
  FDataLink->OnDataChange = TNotifyEvent(this, &TKivTreeView::DataChange);
  FChildLink = new TPropertyDataViewLink(this);
  SetReadOnly(true);
}

void TKivTreeView::Destroy() {
  ControlGone(this);
  DestroyField(FChildLink);
  DestroyField(FDataLink);
  Watch(this, FShown, nullptr);
  FEntries.clear();
  TCustomTreeView::Destroy();
}

void TKivTreeView::SetDataSelector(TCustomDataSelector* Value) {
  LinkSelector(this, FDataLink, Value);
}

void TKivTreeView::SetChildSelector(TCustomDataSelector* Value) {
  LinkSelector(this, FChildLink, Value);
}

void TKivTreeView::SetPropertyName(const String& Value) {
  FDataLink->SetPropertyName(Value);
}

String TKivTreeView::GetDisplayText() {
  return LinkText(FDataLink, this);
}

void TKivTreeView::DataChange(TObject*) {
  if (!FDataLink || FUpdating || !Parent()) return;
  UpdateTree();
}

void TKivTreeView::Loaded() {
  TCustomTreeView::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomTreeView::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (FDataLink && AComponent == FDataLink->Selector())
    SetDataSelector(nullptr);
  else if (FChildLink && AComponent == FChildLink->Selector())
    SetChildSelector(nullptr);
  if (AComponent == FShown) {
    // The root's object is being freed with everything below it: no node stands for anything.
    // While nodes are being added the rebuild clears them itself, once it is back.
    FShown = nullptr;
    if (!FRebuilding) ClearNodes();
  }
}

void TKivTreeView::ClearNodes() {
  TFlagScope Busy(this, FUpdating);  // the selection that goes with the nodes moves no selector
  TNodesUpdate Update(Items(), Busy);
  ++FGeneration;
  FEntries.clear();
  Items()->Clear();
}

int32_t TKivTreeView::EntryOf(TTreeNode* Node) const {
  if (!Node || Node->Owner() != Items()) return -1;
  int32_t I = Node->AbsoluteIndex();
  return I >= 0 && size_t(I) < FEntries.size() && FEntries[size_t(I)].Node == Node && Node ? I : -1;
}

TDataObject* TKivTreeView::LiveObject(int32_t Entry) {
  if (Entry < 0) return nullptr;
  // Walk the chain from the root down: each object must still stand in its owner's list, which
  // is read only once the owner itself is known to live. The root's object is watched.
  std::vector<int32_t> Chain;
  for (int32_t E = Entry; E >= 0; E = FEntries[size_t(E)].Parent) Chain.push_back(E);
  TDataObject* Owner = nullptr;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    TNodeEntry& N = FEntries[size_t(*It)];
    if (!N.Object) return nullptr;
    if (!Owner) {
      if (N.Object != FShown || !FShown) return nullptr;
    } else {
      int32_t Count = Owner->GetComponentCount();
      if (N.Index < 0 || N.Index >= Count || Owner->ComponentAt(N.Index) != N.Object) {
        int32_t Found = -1;
        for (int32_t I = 0; I < Count && Found < 0; ++I)
          if (Owner->ComponentAt(I) == N.Object) Found = I;
        if (Found < 0) return nullptr;
        N.Index = Found;
      }
    }
    Owner = N.Object;
  }
  return Owner;
}

TDataObject* TKivTreeView::NodeObject(TTreeNode* Node) {
  return LiveObject(EntryOf(Node));
}

void TKivTreeView::UpdateTree() {
  TFlagScope Busy(this, FUpdating);
  TCustomDataSelector* Child = ChildSelector();
  TDataObject* Remembered = Child && Child->Data() ? Child->Data() : NodeObject(Selected());
  // The nodes the user opened stay open, as the selection follows its object: a tree that folded
  // up at every keystroke in a bound edit would lose the user's place. Compared by address only.
  std::unordered_set<const TDataObject*> Opened;
  for (size_t I = 1; I < FEntries.size(); ++I)
    if (FEntries[I].Node && FEntries[I].Node->Expanded()) Opened.insert(FEntries[I].Object);
  TNodesUpdate Update(Items(), Busy);
  ++FGeneration;
  FEntries.clear();
  Items()->Clear();
  TCustomDataSelector* Selector = DataSelector();
  Watch(this, FShown, Selector ? Selector->Data() : nullptr);
  if (!FShown) return;
  std::unique_ptr<TObjectProperty, TConverterFree> Converter(new TObjectProperty);
  Converter->PropertyName = PropertyName();
  {
    TFlagScope Adding(this, FRebuilding);
    TTreeNode* Root = Items()->AddObject(nullptr, GetDisplayText(), FShown);
    FEntries.push_back({FShown, Root, -1, 0});
    AddChildNodes(Root, 0, FShown, Converter.get(), Busy);
    if (Busy.Gone()) return;
  }
  if (!FShown) {
    // A filter freed the root while the nodes were added: nothing they stand for is left.
    ++FGeneration;
    FEntries.clear();
    Items()->Clear();
    return;
  }
  FUpdating = false;
  TTreeNode* Found = nullptr;
  if (Remembered)
    for (const TNodeEntry& E : FEntries)
      if (E.Object == Remembered) {
        Found = E.Node;
        break;
      }
  FEntries.front().Node->Expand(false);
  if (!Opened.empty())
    for (size_t I = 1; I < FEntries.size(); ++I)
      if (Opened.count(FEntries[I].Object)) FEntries[I].Node->Expand(false);
  if (Busy.Gone()) return;  // an expanding handler freed the tree
  if (Found) Found->MakeVisible();
  if (Busy.Gone()) return;
  // Selecting runs Change, which moves ChildSelector; that pass finds the tree updating.
  SetSelected(Found);
}

void TKivTreeView::AddChildNodes(TTreeNode* ParentNode, int32_t ParentEntry, TDataObject* Obj,
                                 TObjectProperty* Converter, const TCallScope& Call) {
  // As the selectors' own walks do: only data objects stand for nodes (a node's object becomes a
  // selector's data), and a filter may change the tree, so the list is read afresh at every step.
  for (int32_t I = 0; I < Obj->GetComponentCount(); ++I) {
    auto* Item = DynCast<TDataObject>(Obj->ComponentAt(I));
    TCustomDataSelector* Selector = DataSelector();
    if (!Item || !Selector) continue;
    bool Accepted = Selector->SelectItem(Item);
    if (Call.Gone() || !FShown) return;  // the filter freed the tree, or the root
    if (!Accepted) continue;
    TTreeNode* Node = Items()->AddChildObject(ParentNode, Converter->GetDisplayText(Item), Item);
    int32_t Entry = int32_t(FEntries.size());
    FEntries.push_back({Item, Node, ParentEntry, I});
    AddChildNodes(Node, Entry, Item, Converter, Call);
    if (Call.Gone() || !FShown) return;
  }
}

void TKivTreeView::Delete(TTreeNode* Node) {
  // A node deleted by other code than a rebuild (which forgets its entries first) stands for
  // nothing from now on.
  for (TNodeEntry& E : FEntries)
    if (E.Node == Node) E = {nullptr, nullptr, E.Parent, -1};
  TCustomTreeView::Delete(Node);
}

void TKivTreeView::Change(TTreeNode* Node) {
  TCallScope Call(this);
  uint32_t Generation = FGeneration;
  if (!FUpdating && ChildSelector()) {
    TFlagScope Busy(this, FUpdating);
    TCustomDataSelector* Child = ChildSelector();
    int32_t Entry = EntryOf(Node);
    // The root stands for DataSelector's own object; a node whose object has gone since the
    // rebuild selects nothing rather than a freed object.
    Child->SetData(Entry > 0 ? LiveObject(Entry) : nullptr);
  }
  // The pass may have freed the root and the nodes with it; their removal has told OnChange.
  if (Call.Gone() || Generation != FGeneration) return;
  TCustomTreeView::Change(Node);
}

// --- The unit ----------------------------------------------------------------------------------
namespace KivCtrls {
namespace {
std::vector<TClass> Classes() {
  return {TKivText::StaticClass(), TKivEdit::StaticClass(), TKivTreeView::StaticClass()};
}
}  // namespace
void Initialize() {
  RegisterUnitClasses(Classes());
}
void Finalize() {
  for (TClass C : Classes()) UnRegisterClass(C);
}
}  // namespace KivCtrls
