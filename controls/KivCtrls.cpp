// The bound text and edit: one property of a selector's object as a caption or an edit text,
// read again on every pass, and the edit's write-back at every change of its text.
#include "controls/KivCtrls.h"

#include <unordered_set>

#include "controls/ControlsInternal.h"
#include "controls/KivAmountEdit.h"

using namespace KivControlsImpl;

// --- TKivText ----------------------------------------------------------------------------------
// The label's published list but for its caption, focus control, layout and accelerators: the
// caption is the data's, and an ampersand in the data is text.
TClass TKivText::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivText>()
          .PublishAs(TLabel::StaticClass(), {"Caption", "FocusControl", "Layout", "ShowAccelChar"})
          .Property("AutoSize", &TKivText::AutoSize, &TKivText::SetAutoSize)
          .Default(0)
          .Property("DataSelector", &TKivText::DataSelector, &TKivText::SetDataSelector)
          .After("Color")
          .Property("PropertyName", &TKivText::PropertyName, &TKivText::SetPropertyName)
          .After("PopupMenu")
          .Publish({"Transparent"})
          .After("PropertyName")
          .Build();
  return &Info;
}

TKivText::TKivText(TComponent* AOwner)
    : TCustomLabel(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivText::DataChange)) {
  // Drawing needs nothing but the caption; the data's ampersands are text, not accelerators.
  // The caption is the data's: it follows a rename only while there is no object (SetName).
  SetControlStyle(TControlStyle(ControlStyle()).Include(csReplicatable).Exclude(csSetCaption));
  SetAutoSize(false);
  SetShowAccelChar(false);
}

void TKivText::Destroy() {
  FBinding.Release();
  TCustomLabel::Destroy();
}

String TKivText::GetDisplayText() {
  return FBinding.DisplayText();
}

void TKivText::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  FBinding.Watch(FBinding.SelectorData());
  // A label on a hidden form reads when it is shown or asked: a balance walks all its lines.
  if (FBinding.Defer()) return;
  SetCaption(GetDisplayText());
}

void TKivText::ReadStale() {
  if (FBinding.Refresh()) SetCaption(GetDisplayText());
}

String TKivText::GetText() const {
  if (FBinding.Stale()) const_cast<TKivText*>(this)->ReadStale();
  return TCustomLabel::GetText();
}

void TKivText::FormShowing() {
  TCustomLabel::FormShowing();
  ReadStale();
}

void TKivText::SetName(const String& NewName) {
  TCustomLabel::SetName(NewName);
  if (FBinding.Bound() && !InState(csLoading) && !FBinding.SelectorData())
    SetCaption(FBinding.NoObjectText());
}

void TKivText::Loaded() {
  TCustomLabel::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivText::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomLabel::Notification(AComponent, Operation);
  // Freed without a pass: the object is half gone, so show what stands for no object.
  if (FBinding.Removed(AComponent, Operation)) SetCaption(FBinding.NoObjectText());
}

// --- TKivEdit ----------------------------------------------------------------------------------
// The edit's published list but for its text, which always comes from the data.
TClass TKivEdit::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TKivEdit>()
          .PublishAs(TEdit::StaticClass(), {"Text"})
          .Property("DataSelector", &TKivEdit::DataSelector, &TKivEdit::SetDataSelector)
          .After("Ctl3D")
          .Property("PropertyName", &TKivEdit::PropertyName, &TKivEdit::SetPropertyName)
          .After("PopupMenu")
          .Build();
  return &Info;
}

TKivEdit::TKivEdit(TComponent* AOwner)
    : TCustomEdit(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivEdit::DataChange)) {
  SetControlStyle(TControlStyle(ControlStyle()).Exclude(csSetCaption));
}

void TKivEdit::Destroy() {
  FBinding.Release();
  TCustomEdit::Destroy();
}

String TKivEdit::GetDisplayText() {
  return FBinding.DisplayText();
}

void TKivEdit::DataChange(TObject*) {
  if (!FBinding.Bound()) return;
  FBinding.Watch(FBinding.SelectorData());
  SetText(GetDisplayText());
}

void TKivEdit::SetName(const String& NewName) {
  TCustomEdit::SetName(NewName);
  if (FBinding.Bound() && !InState(csLoading) && !FBinding.SelectorData()) {
    TFlagScope Quiet(this, FQuiet);  // no object to write into
    SetText(FBinding.NoObjectText());
  }
}

void TKivEdit::Loaded() {
  TCustomEdit::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivEdit::Change() {
  TControlWatch Call(this);
  TCustomEdit::Change();
  if (Call.Gone() || !FBinding.Bound() || FQuiet) return;
  try {
    FBinding.PropertyLink()->SetDisplayText(Text());
  } catch (const Exception&) {
    // The text did not go in (a number that is not one): the object keeps its value and the
    // edit what was typed. Reported here, so that a pass that replaced the text goes on.
    Application->HandleException(this);
  }
}

void TKivEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomEdit::Notification(AComponent, Operation);
  if (!FBinding.Removed(AComponent, Operation)) return;
  // Nothing is written back into an object that is going away.
  TFlagScope Quiet(this, FQuiet);
  SetText(FBinding.NoObjectText());
}

// --- TKivTreeView ------------------------------------------------------------------------------
namespace {
// Ends an update of a tree's nodes, also when a rebuild ends in an error; not once the tree is gone.
class TNodesUpdate {
 public:
  TNodesUpdate(TTreeNodes* Nodes, const TControlWatch& Call) : FNodes(Nodes), FCall(Call) {
    Nodes->BeginUpdate();
  }
  ~TNodesUpdate() {
    if (!FCall.Gone()) FNodes->EndUpdate();
  }
  TNodesUpdate(const TNodesUpdate&) = delete;
  TNodesUpdate& operator=(const TNodesUpdate&) = delete;

 private:
  TTreeNodes* FNodes;
  const TControlWatch& FCall;
};
}  // namespace

// The tree view's published list in an order of the bound tree's own; a property the tree view
// publishes that the order does not name keeps its place among them.
TClass TKivTreeView::StaticClass() {
  using T = TKivTreeView;
  static const TClassInfo Info = TClassBuilder<T>()
                                     .PublishAs(TTreeView::StaticClass())
                                     .Property("DataSelector", &T::DataSelector, &T::SetDataSelector)
                                     .Property("ChildSelector", &T::ChildSelector, &T::SetChildSelector)
                                     .Property("PropertyName", &T::PropertyName, &T::SetPropertyName)
                                     .Property("ReadOnly", &T::ReadOnly, &T::SetReadOnly)
                                     .Default(1)
                                     .Arrange({"Align",
                                               "Color",
                                               "DataSelector",
                                               "ChildSelector",
                                               "DragCursor",
                                               "DragMode",
                                               "Enabled",
                                               "Font",
                                               "ParentColor",
                                               "ParentFont",
                                               "ParentShowHint",
                                               "PopupMenu",
                                               "PropertyName",
                                               "ShowHint",
                                               "Visible",
                                               "ShowButtons",
                                               "BorderStyle",
                                               "ShowLines",
                                               "ShowRoot",
                                               "ReadOnly",
                                               "RightClickSelect",
                                               "HideSelection",
                                               "Indent",
                                               "OnClick",
                                               "OnDblClick",
                                               "OnDragDrop",
                                               "OnDragOver",
                                               "OnEndDrag",
                                               "OnMouseDown",
                                               "OnMouseMove",
                                               "OnMouseUp",
                                               "OnStartDrag",
                                               "OnEditing",
                                               "OnEdited",
                                               "OnExpanding",
                                               "OnExpanded",
                                               "OnCollapsing",
                                               "OnCompare",
                                               "OnCollapsed",
                                               "OnChanging",
                                               "OnChange",
                                               "OnDeletion",
                                               "OnGetImageIndex",
                                               "OnGetSelectedIndex",
                                               "ParentCtl3D",
                                               "Ctl3D",
                                               "SortType",
                                               "TabOrder",
                                               "TabStop",
                                               "OnEnter",
                                               "OnExit",
                                               "OnKeyDown",
                                               "OnKeyPress",
                                               "OnKeyUp",
                                               "Images",
                                               "StateImages"})
                                     .Build();
  return &Info;
}

TKivTreeView::TKivTreeView(TComponent* AOwner)
    : TCustomTreeView(AOwner),
      FBinding(this, new TPropertyDataViewLink(this), TNotifyEvent(this, &TKivTreeView::DataChange)),
      FChild(this, new TPropertyDataViewLink(this)) {
  SetControlStyle(TControlStyle(ControlStyle()).Include(csReplicatable));
  SetReadOnly(true);
}

void TKivTreeView::Destroy() {
  FChild.Release();
  FBinding.Release();
  FEntries.clear();
  TCustomTreeView::Destroy();
}

void TKivTreeView::SetChildSelector(TCustomDataSelector* Value) {
  FChild.SetSelector(Value);
  // A tree built before its child selector came (a stored form sets DataSelector first) selects
  // the child's object now, and shows its node, rather than at some later pass.
  if (Value && Value->Data() && !InState(csLoading) && !InState(csDestroying)) DataChange(this);
}

String TKivTreeView::GetDisplayText() {
  return FBinding.DisplayText();
}

void TKivTreeView::DataChange(TObject*) {
  if (!FBinding.Bound() || FUpdating || !Parent()) return;
  UpdateTree();
}

void TKivTreeView::Loaded() {
  TCustomTreeView::Loaded();
  if (InState(csDesigning)) DataChange(this);
}

void TKivTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomTreeView::Notification(AComponent, Operation);
  FChild.Removed(AComponent, Operation);
  // The root's object is being freed with everything below it: no node stands for anything.
  // While nodes are being added the rebuild clears them itself, once it is back.
  if (FBinding.Removed(AComponent, Operation) && !FRebuilding) ClearNodes();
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
      if (N.Object != FBinding.Shown() || !N.Object) return nullptr;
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
  TDataObject* Root = FBinding.Watch(FBinding.SelectorData());
  if (!Root) {
    TNodesUpdate Update(Items(), Busy);
    MakeNodes({}, Busy);
    return;
  }
  // The objects first, the nodes after: a walk that finds what the nodes stand for keeps them.
  std::vector<TFound> Found;
  TOwned<TObjectProperty> Converter = MakeOwned<TObjectProperty>();
  Converter->PropertyName = PropertyName();
  {
    TFlagScope Adding(this, FRebuilding);
    try {
      Found.push_back({Root, -1, 0, NodeText(Root, GetDisplayText())});
      if (Busy.Gone()) return;
      FindChildren(Found, 0, Root, Converter.get(), Busy);
    } catch (...) {
      // The nodes found up to the error stand; none when the root went meanwhile.
      if (!Busy.Gone()) {
        TNodesUpdate Update(Items(), Busy);
        MakeNodes(FBinding.Shown() ? Found : std::vector<TFound>(), Busy);
      }
      throw;
    }
    if (Busy.Gone()) return;  // a filter freed the tree
  }
  TNodesUpdate Update(Items(), Busy);
  // A filter that freed the root while the objects were found leaves nothing they stand for. A
  // handler told of the selection's end may free the tree: nothing follows then.
  if (!FBinding.Shown()) {
    MakeNodes({}, Busy);
    return;
  }
  // The nodes the user opened stay open, as the selection follows its object: a tree that folded
  // up whenever an account came or went would lose the user's place. Compared by address only.
  std::unordered_set<const TDataObject*> Opened;
  if (SameNodes(Found)) {
    for (size_t I = 0; I < Found.size(); ++I) {
      FEntries[I].Index = Found[I].Index;
      FEntries[I].Node->SetText(Found[I].Text);
    }
  } else {
    for (size_t I = 1; I < FEntries.size(); ++I)
      if (FEntries[I].Node && FEntries[I].Node->Expanded()) Opened.insert(FEntries[I].Object);
    if (!MakeNodes(Found, Busy)) return;
  }
  TTreeNode* Reselect = nullptr;
  if (Remembered)
    for (const TNodeEntry& E : FEntries)
      if (E.Object == Remembered) {
        Reselect = E.Node;
        break;
      }
  // As new nodes would be: none selected when the object is not among them. The tree is still
  // updating, so ChildSelector keeps its object.
  if (!Reselect && Selected()) SetSelected(nullptr);
  if (Busy.Gone()) return;
  FUpdating = false;
  // An expanding handler may free the tree.
  FEntries.front().Node->Expand(false);
  for (size_t I = 1; !Busy.Gone() && I < FEntries.size() && !Opened.empty(); ++I)
    if (Opened.count(FEntries[I].Object)) FEntries[I].Node->Expand(false);
  if (Busy.Gone()) return;
  if (Reselect) Reselect->MakeVisible();
  if (Busy.Gone()) return;
  // Selecting runs Change, which moves ChildSelector; that pass finds the tree updating. A kept
  // node that is selected already is selected again all the same, as a new one would be.
  if (Reselect && Reselect == Selected()) {
    // OnChanging may free the selector, whose detaching clears the nodes.
    uint32_t Generation = FGeneration;
    if (CanChange(Reselect) && !Busy.Gone() && Generation == FGeneration) Change(Reselect);
  } else {
    SetSelected(Reselect);
  }
}

bool TKivTreeView::SameNodes(const std::vector<TFound>& Found) const {
  if (Found.size() != FEntries.size()) return false;
  for (size_t I = 0; I < Found.size(); ++I)
    if (!FEntries[I].Node || FEntries[I].Object != Found[I].Object || FEntries[I].Parent != Found[I].Parent)
      return false;
  return true;
}

bool TKivTreeView::MakeNodes(const std::vector<TFound>& Found, const TControlWatch& Call) {
  ++FGeneration;
  FEntries.clear();
  Items()->Clear();
  if (Call.Gone()) return false;
  FEntries.reserve(Found.size());
  for (const TFound& F : Found) {
    TTreeNode* ParentNode = F.Parent < 0 ? nullptr : FEntries[size_t(F.Parent)].Node;
    TTreeNode* Node = ParentNode ? Items()->AddChildObject(ParentNode, F.Text, F.Object)
                                 : Items()->AddObject(nullptr, F.Text, F.Object);
    FEntries.push_back({F.Object, Node, F.Parent, F.Index});
  }
  return true;
}

void TKivTreeView::FindChildren(std::vector<TFound>& Found, int32_t ParentEntry, TDataObject* Obj,
                                TObjectProperty* Converter, const TControlWatch& Call) {
  // A list that the filter rejects whole, by the class of all in it (an account's journal lines
  // in the browser), is not walked: nothing below a rejected object shows.
  if (TCustomDataSelector* Selector = DataSelector()) {
    bool Accept = true;
    if (Selector->SelectChildren(Obj, Accept)) {
      if (Call.Gone() || !FBinding.Shown()) return;
      if (!Accept) return;
    }
  }
  // As the selectors' own walks do: only data objects stand for nodes (a node's object becomes a
  // selector's data), and a filter may change the tree, so the list is read afresh at every step.
  for (int32_t I = 0; I < Obj->GetComponentCount(); ++I) {
    auto* Item = DynCast<TDataObject>(Obj->ComponentAt(I));
    TCustomDataSelector* Selector = DataSelector();
    if (!Item || !Selector) continue;
    bool Accepted = Selector->SelectItem(Item);
    if (Call.Gone() || !FBinding.Shown()) return;  // the filter freed the tree, or the root
    if (!Accepted) continue;
    int32_t Entry = int32_t(Found.size());
    Found.push_back({Item, ParentEntry, I, NodeText(Item, Converter->GetDisplayText(Item))});
    if (Call.Gone() || !FBinding.Shown()) return;  // the handler freed the tree, or the root
    FindChildren(Found, Entry, Item, Converter, Call);
    if (Call.Gone() || !FBinding.Shown()) return;
  }
}

String TKivTreeView::NodeText(TDataObject* Obj, String Text) {
  if (OnGetText) OnGetText(this, Obj, Text);
  return Text;
}

void TKivTreeView::Delete(TTreeNode* Node) {
  // A node deleted by other code than a rebuild (which forgets its entries first) stands for
  // nothing from now on.
  for (TNodeEntry& E : FEntries)
    if (E.Node == Node) E = {nullptr, nullptr, E.Parent, -1};
  TCustomTreeView::Delete(Node);
}

void TKivTreeView::Change(TTreeNode* Node) {
  TControlWatch Call(this);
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
  return {TKivText::StaticClass(), TKivEdit::StaticClass(), TKivTreeView::StaticClass(),
          TKivAmountEdit::StaticClass()};
}
}  // namespace
void Initialize() {
  RegisterUnitClasses(Classes());
}
void Finalize() {
  for (TClass C : Classes()) UnRegisterClass(C);
}
}  // namespace KivCtrls
