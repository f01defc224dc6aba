// The tree view: our nodes, and the toolkit's tree widget that shows them while the tree has a
// window. Each node remembers its widget item; between BeginUpdate and EndUpdate the items are
// left alone and rebuilt once at the end.
#include "platform/ui/TreeView.h"

#include <QtWidgets/QTreeWidget>
#include <functional>

#include "platform/ui/UiInternal.h"

// --- Image lists --------------------------------------------------------------------------------
TClass TCustomImageList::StaticClass() {
  // Built on the first call and kept for the life of the program, so the pointer returned stays
  // valid. The two defaults of 16 match the initial values of FWidth and FHeight; change them
  // together.
  static const TClassInfo Info =
      TClassBuilder<TCustomImageList>()
          .Property("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight)
          .Default(16)
          .Property("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth)
          .Default(16)
          .Build();
  return &Info;
}
TClass TImageList::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TImageList>().Build();
  return &Info;
}

// --- The widget ---------------------------------------------------------------------------------
namespace {
// Nodes hold their widget item as a void pointer, so the cast back to the Qt type happens here. A
// null node gives a null item, which lets callers pass the parent of a top-level node.
QTreeWidgetItem* ItemOf(const TTreeNode* Node) {
  return Node ? static_cast<QTreeWidgetItem*>(TUiImpl::NodeItem(Node)) : nullptr;
}
// The way back from a row to its node: the pointer sits in column 0 under Qt::UserRole. A row
// whose node was removed during an update carries null there, so callers must be ready for a null
// node even when the item exists.
TTreeNode* NodeOf(const QTreeWidgetItem* Item) {
  return Item ? static_cast<TTreeNode*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Shows the nodes and reports what the user does to them. Its signals go through TUiImpl, which is
// a friend of the tree and its nodes, to the hooks that may refuse a change. The signals also fire
// when the tree changes the widget itself; FSyncing on the tree is what tells the two cases apart.
class TTreeWidget : public TPeerWidget<QTreeWidget> {
 public:
  TTreeWidget(TCustomTreeView* Tree, QWidget* Parent) : TPeerWidget<QTreeWidget>(Tree, Parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets Qt take one row's height for all rows instead of measuring each, which matters for
    // large trees.
    setUniformRowHeights(true);
    QObject::connect(this, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* Item, QTreeWidgetItem*) {
                       // Control() is looked up and cast when the signal arrives, and nothing is
                       // forwarded when it yields no tree.
                       if (auto* T = DynCast<TCustomTreeView>(Control()))
                         TUiImpl::TreeSelected(T, NodeOf(Item));
                     });
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Item) {
      if (auto* T = DynCast<TCustomTreeView>(Control())) TUiImpl::TreeExpanded(T, NodeOf(Item), true);
    });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* Item) {
      if (auto* T = DynCast<TCustomTreeView>(Control())) TUiImpl::TreeExpanded(T, NodeOf(Item), false);
    });
    // Qt raises itemChanged for a change to an item's data from code as well as from the editor,
    // so TreeEdited has to sort out the real edits.
    QObject::connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int) {
      if (auto* T = DynCast<TCustomTreeView>(Control()))
        TUiImpl::TreeEdited(T, NodeOf(Item), KStr(Item->text(0)));
    });
  }

 protected:
  // Called by Qt for each attempt to open the in-place editor, whatever triggered it, so the
  // refusal covers double click and edit key alike.
  bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override {
    // Editing starts only when the tree allows it for that node.
    auto* T = DynCast<TCustomTreeView>(Control());
    if (!T || !TUiImpl::TreeMayEdit(T, NodeOf(itemFromIndex(Index)))) return false;
    return QTreeWidget::edit(Index, Trigger, Event);
  }
  // Moving the current item here raises currentItemChanged, so a right click passes through
  // CanChange and Change as other selections do. The press then goes on to the base class.
  void mousePressEvent(QMouseEvent* E) override {
    // A right click selects the node under it when the tree says so.
    if (E->button() == Qt::RightButton)
      if (auto* T = DynCast<TCustomTreeView>(Control()); T && T->RightClickSelect())
        if (QTreeWidgetItem* I = itemAt(E->position().toPoint())) setCurrentItem(I);
    TPeerWidget<QTreeWidget>::mousePressEvent(E);
  }
};
}  // namespace

void* TUiImpl::NodeItem(const TTreeNode* Node) {
  return Node->FItem;
}

// Entry point for a selection made in the widget. Node is null when no row is current. Moves made
// by ShowSelection or RebuildItems arrive here too and stop at the FSyncing test; otherwise they
// would run the change hooks a second time.
void TUiImpl::TreeSelected(TCustomTreeView* Tree, TTreeNode* Node) {
  if (Tree->FSyncing) return;
  CallGuarded(Tree, [&] { Tree->SelectFromWidget(Node); });
}

void TUiImpl::TreeExpanded(TCustomTreeView* Tree, TTreeNode* Node, bool Expanded) {
  // When the node already has the reported state there is nothing to ask: the change began in code
  // and its hooks are being run there.
  if (Tree->FSyncing || !Node || Node->FExpanded == Expanded) return;
  // Created before the hooks run, because a handler may free the tree and with it Node; both are
  // touched afterwards only if the watch says the tree still lives.
  TControlWatch Alive(Tree);
  CallGuarded(Tree, [&] {
    // The widget has already opened or closed the row at this point. Expand or Collapse asks the
    // hooks, and if they refuse, FExpanded keeps its old value and NodeExpanded turns the row
    // back.
    if (Expanded)
      Node->Expand(false);
    else
      Node->Collapse(false);
    // A hook that refused leaves the widget as the node is.
    if (!Alive.Gone() && Node->FExpanded != Expanded) Tree->NodeExpanded(Node);
  });
}

bool TUiImpl::TreeMayEdit(TCustomTreeView* Tree, TTreeNode* Node) {
  if (!Node || Tree->FReadOnly || Tree->InState(csDesigning)) return false;
  // Starts as false so that a CanEdit hook that raises inside CallGuarded leaves the node not
  // editable.
  bool Allow = false;
  CallGuarded(Tree, [&] { Allow = Tree->CanEdit(Node); });
  return Allow;
}

void TUiImpl::TreeEdited(TCustomTreeView* Tree, TTreeNode* Node, const String& Text) {
  // A text equal to the node's is no edit. This also drops itemChanged signals that come from
  // something other than the text.
  if (Tree->FSyncing || !Node || Node->FText == Text) return;
  TControlWatch Alive(Tree);
  CallGuarded(Tree, [&] {
    // A copy, since the hook takes the string by reference and may replace it before it reaches
    // the node.
    String S = Text;
    Tree->Edit(Node, S);
    if (!Alive.Gone()) Node->SetText(S);
  });
  // Example: the node says "Old", the user types "New" and the handler puts "Old" back. SetText
  // then sees no change and returns early, while the row still shows "New"; the comparison below
  // finds the difference and writes "Old" into the row.
  if (Alive.Gone()) return;
  // What the handler made of the text (or the old text, when it raised) is what shows.
  if (Node->FItem && KStr(ItemOf(Node)->text(0)) != Node->FText) Tree->NodeChanged(Node);
}

// --- TTreeNode ----------------------------------------------------------------------------------
TClass TTreeNode::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTreeNode>().Build();
  return &Info;
}

TCustomTreeView* TTreeNode::TreeView() const {
  return FOwner->FOwner;
}

// The new text is stored before the tree is told, as NodeChanged reads it from the node. With no
// widget item, or with a rebuild pending, storing it is all that happens.
void TTreeNode::SetText(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  TreeView()->NodeChanged(this);
}

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FChildren[size_t(Index)];
}

// Counts the parents: a top-level node is at level 0, its child at 1, its grandchild at 2.
int TTreeNode::Level() const {
  int L = 0;
  for (TTreeNode* P = FParent; P; P = P->FParent) ++L;
  return L;
}

int TTreeNode::AbsoluteIndex() const {
  // FAbsolute may be out of date after an insertion or removal; LayOut refreshes it when needed
  // and returns at once when the order still holds.
  FOwner->LayOut();
  return FAbsolute;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  // Top-level nodes have no parent, so their siblings are the roots. The lookup relies on FIndex
  // being the node's true position in that list, which Insert and Remove keep up.
  const auto& Siblings = FParent ? FParent->FChildren : FOwner->FRoots;
  size_t I = size_t(FIndex) + 1;
  return I < Siblings.size() ? Siblings[I] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const auto& Siblings = FParent ? FParent->FChildren : FOwner->FRoots;
  return FIndex > 0 ? Siblings[size_t(FIndex - 1)] : nullptr;
}

// Children come first, then the next sibling, then the next sibling of the nearest ancestor that
// has one. With roots A and D, and B and C under A, the walk from A gives B, C, D, then null: from
// C it climbs to A, whose sibling is D.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* N = this; N; N = N->FParent)
    if (TTreeNode* S = N->GetNextSibling()) return S;
  return nullptr;
}

void TTreeNode::SetExpanded(bool Value) {
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

// The hooks may free the tree (and this node with it): each step goes on only while it lives.
void TTreeNode::Expand(bool Recurse) {
  TCustomTreeView* T = TreeView();
  TControlWatch Tree(T);
  if (!FExpanded) {
    // The hook is asked before anything changes, and the watch is read before its answer is used,
    // because the handler may have freed the tree.
    bool Allow = T->CanExpand(this);
    if (Tree.Gone()) return;
    if (Allow) {
      FExpanded = true;
      // The row is opened before the OnExpanded event, so the handler finds node and widget in
      // agreement. FExpanded must already be set, as NodeExpanded copies it to the item.
      T->NodeExpanded(this);
      T->Expand(this);
      if (Tree.Gone()) return;
    }
  }
  // The levels below are expanded even when this node was open already or its hook refused. The
  // loop runs over a copy of the list, so a handler that adds children does not invalidate the
  // iteration; nodes added that way are not visited.
  if (Recurse)
    for (TTreeNode* C : std::vector<TTreeNode*>(FChildren)) {
      C->Expand(true);
      if (Tree.Gone()) return;
    }
}

void TTreeNode::Collapse(bool Recurse) {
  TCustomTreeView* T = TreeView();
  TControlWatch Tree(T);
  if (FExpanded) {
    bool Allow = T->CanCollapse(this);
    if (Tree.Gone()) return;
    if (Allow) {
      FExpanded = false;
      // Despite its name NodeExpanded serves both directions: it passes on whatever FExpanded now
      // holds, here false.
      T->NodeExpanded(this);
      T->Collapse(this);
      if (Tree.Gone()) return;
    }
  }
  if (Recurse)
    for (TTreeNode* C : std::vector<TTreeNode*>(FChildren)) {
      C->Collapse(true);
      if (Tree.Gone()) return;
    }
}

bool TTreeNode::Selected() const {
  return TreeView()->Selected() == this;
}

// Clearing acts only when this node holds the selection, so setting false on some other node
// leaves the tree's selection alone.
void TTreeNode::SetSelected(bool Value) {
  if (Value)
    TreeView()->SetSelected(this);
  else if (Selected())
    TreeView()->SetSelected(nullptr);
}

void TTreeNode::MakeVisible() {
  TControlWatch Tree(TreeView());
  // Goes from the nearest parent up to the root. Each Expand may run handlers, so the watch is
  // read before P is used again to climb.
  for (TTreeNode* P = FParent; P; P = P->FParent) {
    P->Expand(false);
    if (Tree.Gone()) return;
  }
  if (QTreeWidgetItem* I = ItemOf(this)) I->treeWidget()->scrollToItem(I);
}

TRect TTreeNode::DisplayRect() const {
  QTreeWidgetItem* I = ItemOf(this);
  // Without an item, or under a collapsed parent, there is no row to measure and the result is an
  // empty rectangle.
  if (!I || !IsVisible()) return TRect{};
  QTreeWidget* W = I->treeWidget();
  QRect R = W->visualItemRect(I);
  if (R.isEmpty()) return TRect{};
  // Qt gives the row's rectangle relative to the viewport, the scrolled area inside the frame.
  // Mapping it to the widget adds the frame's offset, the reverse of what GetNodeAt does.
  QPoint TopLeft = W->viewport()->mapTo(W, R.topLeft());
  return Bounds(TopLeft.x(), TopLeft.y(), R.width(), R.height());
}

// Looks at the ancestors alone: the node's own FExpanded does not matter, and a node scrolled out
// of view still counts as visible.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* P = FParent; P; P = P->FParent)
    if (!P->FExpanded) return false;
  return true;
}

// The node is destroyed by this call, so the caller must not use it afterwards.
void TTreeNode::Delete() {
  FOwner->Delete(this);
}

void TTreeNode::DeleteChildren() {
  // Held in a local so the loop does not read FOwner through the node. Children go last first,
  // which spares Remove from renumbering siblings.
  TTreeNodes* Nodes = FOwner;
  while (!FChildren.empty())
    if (!Nodes->Remove(FChildren.back())) return;  // the tree went, this node with it
}

// --- TTreeNodes ---------------------------------------------------------------------------------
TClass TTreeNodes::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTreeNodes>().Build();
  return &Info;
}

void TTreeNodes::Destroy() {
  ++FUpdateCount;  // the widget is gone or going: nothing to show
  while (!FRoots.empty()) Remove(FRoots.back());
  TPersistent::Destroy();
}

TTreeNode* TTreeNodes::Item(int AbsoluteIndex) const {
  // FCount is kept up with every insertion and removal, so the range can be checked before the
  // order is laid out.
  if (AbsoluteIndex < 0 || AbsoluteIndex >= FCount) ListIndexError(AbsoluteIndex);
  LayOut();
  return FOrder[size_t(AbsoluteIndex)];
}

void TTreeNodes::LayOut() const {
  // The order holds if nothing marked it stale and it has as many entries as there are nodes. A
  // stale FOrder may still contain pointers to destroyed nodes, so it is cleared below without
  // being read.
  if (!FOrderStale && FOrder.size() == size_t(FCount)) return;
  FOrder.clear();
  FOrder.reserve(size_t(FCount));
  // Depth first without recursion: a deep tree cannot run out of stack.
  std::vector<std::pair<const std::vector<TTreeNode*>*, size_t>> Stack{{&FRoots, 0}};
  while (!Stack.empty()) {
    // Each stack entry is a sibling list and the position of the next node to visit in it. These
    // names refer into the stack itself, so they must not be used after a push or a pop.
    auto& [List, At] = Stack.back();
    if (At == List->size()) {
      Stack.pop_back();
      continue;
    }
    // The position moves on before the children are pushed, since the push may reallocate the
    // stack and leave At dangling. It also makes the walk resume at the next sibling once the
    // children are done.
    TTreeNode* N = (*List)[At++];
    // The number is the count of nodes placed so far. For roots A and D with B and C under A, the
    // numbers are A 0, B 1, C 2 and D 3.
    N->FAbsolute = int(FOrder.size());
    FOrder.push_back(N);
    if (!N->FChildren.empty()) Stack.emplace_back(&N->FChildren, 0);
  }
  FOrderStale = false;
}

// Both public ways of adding end here, and the node goes last among its siblings. A null Parent
// makes it a top-level node. Parent is not checked against this collection, so it must belong to
// the same tree.
TTreeNode* TTreeNodes::Insert(TTreeNode* Parent, const String& S, TObject* Data) {
  auto* N = new TTreeNode(this);
  N->FParent = Parent;
  N->FText = S;
  N->FData = Data;
  auto& Siblings = Parent ? Parent->FChildren : FRoots;
  N->FIndex = int(Siblings.size());
  Siblings.push_back(N);
  // A node that comes last in tree order (each of its parents the last of its siblings) keeps the
  // layout as it is; one anywhere else has it laid out anew.
  auto Last = [this](const TTreeNode* P) {
    for (; P; P = P->FParent)
      if (P != (P->FParent ? P->FParent->FChildren : FRoots).back()) return false;
    return true;
  };
  // Tested before FCount grows, as FOrder has the old number of entries. With roots A and D,
  // adding under A lands before D and makes the order stale; adding under D, or a new root, is a
  // plain append.
  if (!FOrderStale && FOrder.size() == size_t(FCount) && Last(Parent)) {
    N->FAbsolute = FCount;
    FOrder.push_back(N);
  } else {
    FOrderStale = true;
  }
  ++FCount;
  // Comes last, when links, index and count are complete, because the tree reads the parent and
  // text to make the row.
  FOwner->NodeAdded(N);
  return N;
}

// Sibling serves only to find the parent: the new node goes to the end of that list, not directly
// after Sibling. A null Sibling means the top level.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, TObject* Data) {
  return Insert(Sibling ? Sibling->FParent : nullptr, S, Data);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, TObject* Data) {
  return Insert(Parent, S, Data);
}

bool TTreeNodes::Remove(TTreeNode* Node) {
  // Children go before their parent, last first, so handlers hear of the deepest nodes first and
  // NodeRemoving meets a node whose rows below are already dealt with.
  while (!Node->FChildren.empty())
    if (!Remove(Node->FChildren.back())) return false;
  // The node stays in the lists while its handlers run: a handler that frees the tree leaves it
  // to the tree's teardown, and nothing here touches the tree again.
  TControlWatch Tree(FOwner);
  // A deletion handler that raises does not stop the removal half-way.
  if (!FOwner->InState(csDestroying)) CallGuarded(FOwner, [&] { FOwner->Delete(Node); });
  // Read after each call that can run a handler. Once the tree is gone, this collection and Node
  // are gone too, so false is returned without touching a member.
  if (Tree.Gone()) return false;
  FOwner->NodeRemoving(Node);
  if (Tree.Gone()) return false;
  auto& Siblings = Node->FParent ? Node->FParent->FChildren : FRoots;
  // Taken from where it stands (the end, mostly, as nodes go last first): the ones after it move up.
  size_t At = size_t(Node->FIndex);
  // FIndex is used when that slot does hold Node; otherwise the list is searched from the start.
  if (At >= Siblings.size() || Siblings[At] != Node)
    At = size_t(std::find(Siblings.begin(), Siblings.end(), Node) - Siblings.begin());
  Siblings.erase(Siblings.begin() + std::ptrdiff_t(At));
  // Restores FIndex as the true position. Removing the node at 1 from four siblings turns the
  // former 2 and 3 into 1 and 2.
  for (size_t I = At; I < Siblings.size(); ++I) Siblings[I]->FIndex = int(I);
  // The last in tree order leaves the layout as it is; any other is laid out anew.
  if (!FOrderStale && !FOrder.empty() && FOrder.back() == Node)
    FOrder.pop_back();
  else
    FOrderStale = true;
  // Goes with the pop above: both shrink by one, so the size test in LayOut still finds the order
  // complete.
  --FCount;
  // Destroyed last, when the lists, the selection and the widget no longer refer to it.
  Node->Destroy();
  return true;
}

// Null and nodes of another tree are ignored, since removing those here would upset this tree's
// lists and count.
void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node || Node->FOwner != this) return;
  Remove(Node);
}

void TTreeNodes::Clear() {
  if (FRoots.empty()) return;
  // If a handler frees the tree during the removal, the function returns without EndUpdate, as the
  // counter went with this object.
  TControlWatch Tree(FOwner);
  // Inside an update NodeRemoving marks the rows stale instead of deleting them one at a time, and
  // EndUpdate rebuilds them in one go.
  BeginUpdate();
  try {
    while (!FRoots.empty())
      if (!Remove(FRoots.back())) return;
  } catch (...) {
    // Change, run from NodeRemoving, is not guarded, so its exception can pass through Remove. The
    // update is closed here so the widget does not stay frozen.
    if (!Tree.Gone()) EndUpdate();
    throw;
  }
  EndUpdate();
}

void TTreeNodes::BeginUpdate() {
  // Calls nest; painting is switched off by the outermost one. After two BeginUpdate calls the
  // count is 2, the first EndUpdate brings it to 1 and shows nothing, and the second does the
  // work.
  if (FUpdateCount++ == 0 && FOwner->HasWidget()) FOwner->Peer()->Widget()->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
  // A call with no matching BeginUpdate is ignored, which keeps the count from going below zero.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  // The rows are rebuilt while painting is still off, so the emptied and half-filled widget is not
  // drawn.
  if (FOwner->FItemsStale) FOwner->RebuildItems();
  if (FOwner->HasWidget()) FOwner->Peer()->Widget()->setUpdatesEnabled(true);
}

// --- TCustomTreeView ----------------------------------------------------------------------------
const TTypeInfo* TypeInfoFor(TypeTag<TSortType>) {
  // The names stand in the order of the enum's values, from stNone at 0 to stBoth at 3; keep the
  // two lists in step.
  static const TTypeInfo Info = EnumTypeInfo("TSortType", {"stNone", "stData", "stText", "stBoth"});
  return &Info;
}

TClass TCustomTreeView::StaticClass() {
  using T = TCustomTreeView;
  // The tree's own properties and events are registered here as unpublished, and TTreeView
  // publishes them by name. The defaults given equal the members' initial values in the class, so
  // a change to one needs the other.
  static const TClassInfo Info =
      TClassBuilder<T>()
          .Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle)
          .Type(BorderStyleTypeInfo())
          .Default(bsSingle)
          .Unpublished()
          .Property("HideSelection", &T::HideSelection, &T::SetHideSelection)
          .Default(1)
          .Unpublished()
          .Property("Images", &T::Images, &T::SetImages)
          .Unpublished()
          .Property("Indent", &T::Indent, &T::SetIndent)
          .Unpublished()
          .Property("ReadOnly", &T::ReadOnly, &T::SetReadOnly)
          .Default(0)
          .Unpublished()
          .Property("RightClickSelect", &T::RightClickSelect, &T::SetRightClickSelect)
          .Default(0)
          .Unpublished()
          .Property("ShowButtons", &T::ShowButtons, &T::SetShowButtons)
          .Default(1)
          .Unpublished()
          .Property("ShowLines", &T::ShowLines, &T::SetShowLines)
          .Default(1)
          .Unpublished()
          .Property("ShowRoot", &T::ShowRoot, &T::SetShowRoot)
          .Default(1)
          .Unpublished()
          .Property("SortType", &T::SortType, &T::SetSortType)
          .Default(stNone)
          .Unpublished()
          .Property("StateImages", &T::StateImages, &T::SetStateImages)
          .Unpublished()
          .Property("OnChange", &T::OnChange)
          .Unpublished()
          .Property("OnChanging", &T::OnChanging)
          .Unpublished()
          .Property("OnCollapsed", &T::OnCollapsed)
          .Unpublished()
          .Property("OnCollapsing", &T::OnCollapsing)
          .Unpublished()
          .Property("OnCompare", &T::OnCompare)
          .Unpublished()
          .Property("OnDeletion", &T::OnDeletion)
          .Unpublished()
          .Property("OnEdited", &T::OnEdited)
          .Unpublished()
          .Property("OnEditing", &T::OnEditing)
          .Unpublished()
          .Property("OnExpanded", &T::OnExpanded)
          .Unpublished()
          .Property("OnExpanding", &T::OnExpanding)
          .Unpublished()
          .Property("OnGetImageIndex", &T::OnGetImageIndex)
          .Unpublished()
          .Property("OnGetSelectedIndex", &T::OnGetSelectedIndex)
          .Unpublished()
          .Build();
  return &Info;
}

TClass TTreeView::StaticClass() {
  // Publishing goes by string, so a property renamed in a base class must be renamed here as well.
  // The list mixes the tree's own names with ones that come from its ancestors.
  static const TClassInfo Info = TClassBuilder<TTreeView>()
                                     .Publish({"Align",           "BorderStyle",
                                               "Color",           "Ctl3D",
                                               "DragCursor",      "DragMode",
                                               "Enabled",         "Font",
                                               "HideSelection",   "Images",
                                               "Indent",          "ParentColor",
                                               "ParentCtl3D",     "ParentFont",
                                               "ParentShowHint",  "PopupMenu",
                                               "ReadOnly",        "RightClickSelect",
                                               "ShowButtons",     "ShowHint",
                                               "ShowLines",       "ShowRoot",
                                               "SortType",        "StateImages",
                                               "TabOrder",        "TabStop",
                                               "Visible",         "OnChange",
                                               "OnChanging",      "OnClick",
                                               "OnCollapsed",     "OnCollapsing",
                                               "OnCompare",       "OnDblClick",
                                               "OnDeletion",      "OnDragDrop",
                                               "OnDragOver",      "OnEdited",
                                               "OnEditing",       "OnEndDrag",
                                               "OnEnter",         "OnExit",
                                               "OnExpanded",      "OnExpanding",
                                               "OnGetImageIndex", "OnGetSelectedIndex",
                                               "OnKeyDown",       "OnKeyPress",
                                               "OnKeyUp",         "OnMouseDown",
                                               "OnMouseMove",     "OnMouseUp",
                                               "OnStartDrag"})
                                     .Build();
  return &Info;
}

// The node collection is made with the control, long before there may be a window, so nodes can be
// added at once.
TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TWinControl(AOwner), FItems(new TTreeNodes(this)) {
  FWidth = 121;
  FHeight = 97;
  TabStopByDefault();
  OwnColorByDefault();
  FColor = clWindow;
}

void TCustomTreeView::Destroy() {
  Destroying();
  // The widget goes while the nodes still exist, because DestroyWidget walks them to clear their
  // item pointers. FItems is set to null afterwards, which DestroyWidget allows for should the
  // base class call it again.
  if (FPeer) DestroyWidget();
  FSelected = nullptr;
  FItems->Destroy();
  FItems = nullptr;
  TWinControl::Destroy();
}

// Selection from code. A node of another tree is ignored, and choosing the node already selected
// runs no hooks.
void TCustomTreeView::SetSelected(TTreeNode* Node) {
  if (Node && Node->FOwner != FItems) return;
  if (Node == FSelected) return;
  TControlWatch Alive(this);
  // The order matters: the hook runs first, then the watch is read, so FSelected is not written in
  // a tree the handler freed.
  if (!CanChange(Node) || Alive.Gone()) return;
  FSelected = Node;
  // The widget is moved before Change runs, so the handler sees both agree. Change stays last
  // because it may free the tree.
  ShowSelection();
  Change(Node);
}

// Counterpart of SetSelected for a move the widget has already made: accepting it needs no call to
// ShowSelection, while a refusal has to move the widget back.
void TCustomTreeView::SelectFromWidget(TTreeNode* Node) {
  if (Node == FSelected) return;
  TControlWatch Alive(this);
  bool Allow = CanChange(Node);
  if (Alive.Gone()) return;
  if (!Allow) {
    ShowSelection();  // the selection stays where it was
    return;
  }
  FSelected = Node;
  Change(Node);
}

void TCustomTreeView::ShowSelection() {
  // With stale rows there is nothing reliable to select; RebuildItems applies FSelected itself
  // when the update ends.
  if (!FPeer || FItemsStale) return;
  auto* W = WidgetAs<QTreeWidget>(FPeer);
  FSyncing = true;
  W->setCurrentItem(ItemOf(FSelected));
  if (!FSelected) W->clearSelection();
  FSyncing = false;
}

TTreeNode* TCustomTreeView::GetNodeAt(int32_t X, int32_t Y) const {
  if (!FPeer) return nullptr;
  auto* W = WidgetAs<QTreeWidget>(FPeer);
  // The coordinates count from the widget's corner, frame included, while itemAt expects the
  // viewport's. A point below the last row has no item and so gives null.
  return NodeOf(W->itemAt(W->viewport()->mapFrom(W, QPoint(X, Y))));
}

TTreeNode* TCustomTreeView::TopItem() const {
  // Without a widget nothing is scrolled, so the first top-level node stands in; it is null for an
  // empty tree.
  if (!FPeer) return FItems->GetFirstNode();
  auto* W = WidgetAs<QTreeWidget>(FPeer);
  return NodeOf(W->itemAt(QPoint(1, 1)));
}

void TCustomTreeView::FullExpand() {
  // Walking the top level is enough, as Expand(true) goes through the levels below each root.
  for (TTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNextSibling()) N->Expand(true);
}
void TCustomTreeView::FullCollapse() {
  for (TTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNextSibling()) N->Collapse(true);
}

// Like the setters for the look below, this stores the value and lets UpdatePeer read it from the
// field; with no widget yet, the value simply waits there.
void TCustomTreeView::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  if (FPeer) UpdatePeer();
}
void TCustomTreeView::SetHideSelection(bool Value) {
  FHideSelection = Value;
  if (FPeer) UpdatePeer();
}
void TCustomTreeView::SetImages(TCustomImageList* Value) {
  // The old list stops reporting to this tree before the new one is asked to. That report reaches
  // Notification, which drops the pointer when the list is destroyed.
  if (FImages) RemoveFreeNotification(FImages);
  FImages = Value;
  if (Value) Value->FreeNotification(this);
}
void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
  if (FStateImages) RemoveFreeNotification(FStateImages);
  FStateImages = Value;
  if (Value) Value->FreeNotification(this);
}
void TCustomTreeView::SetIndent(int32_t Value) {
  // Negative values become 0: -5 is stored as 0, while 19 stays 19.
  FIndent = std::max<int32_t>(0, Value);
  if (FPeer) UpdatePeer();
}
void TCustomTreeView::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FPeer) UpdatePeer();
}
void TCustomTreeView::SetShowButtons(bool Value) {
  FShowButtons = Value;
  if (FPeer) UpdatePeer();
}
void TCustomTreeView::SetShowLines(bool Value) {
  FShowLines = Value;
  if (FPeer) UpdatePeer();
}
void TCustomTreeView::SetShowRoot(bool Value) {
  FShowRoot = Value;
  if (FPeer) UpdatePeer();
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}
// With no handler the answer is yes. The other Can hooks work the same way: the flag starts true
// and the handler gets it by reference to turn it off.
bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool Allow = true;
  if (OnChanging) OnChanging(this, Node, Allow);
  return Allow;
}
bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool Allow = true;
  if (OnExpanding) OnExpanding(this, Node, Allow);
  return Allow;
}
void TCustomTreeView::Expand(TTreeNode* Node) {
  if (OnExpanded) OnExpanded(this, Node);
}
bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool Allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, Allow);
  return Allow;
}
void TCustomTreeView::Collapse(TTreeNode* Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}
bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  bool Allow = true;
  if (OnEditing) OnEditing(this, Node, Allow);
  return Allow;
}
void TCustomTreeView::Edit(TTreeNode* Node, String& S) {
  if (OnEdited) OnEdited(this, Node, S);
}
// Announces a removal and deletes nothing itself. Remove calls it while the node is still linked,
// so the handler can read its text, data and parent.
void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Two separate tests, since one list may serve as both Images and StateImages.
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FStateImages) FStateImages = nullptr;
}

// --- Keeping the widget in step -----------------------------------------------------------------
void TCustomTreeView::NodeAdded(TTreeNode* Node) {
  if (!FPeer) return;
  // Once rows are stale, later additions must wait as well: the parent's row may be missing, and
  // the rebuild makes rows for all nodes anyway.
  if (FItems->Updating() || FItemsStale) {
    FItemsStale = true;
    return;
  }
  FSyncing = true;
  auto* Item = new QTreeWidgetItem(QStringList(QStr(Node->FText)));
  // Text, node pointer and flags are set before the item joins the widget, so a row is complete
  // when it first appears.
  Item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(Node));
  Item->setFlags(Item->flags() | (FReadOnly ? Qt::NoItemFlags : Qt::ItemIsEditable));
  if (QTreeWidgetItem* P = ItemOf(Node->FParent)) {
    P->addChild(Item);
    // The node may have been expanded while it had no children; the state is applied again now
    // that there is a row to show.
    P->setExpanded(Node->FParent->FExpanded);
  } else {
    WidgetAs<QTreeWidget>(FPeer)->addTopLevelItem(Item);
  }
  Node->FItem = Item;
  FSyncing = false;
}

void TCustomTreeView::NodeChanged(TTreeNode* Node) {
  // A stale row is left alone, because the rebuild will read the new text from the node.
  if (QTreeWidgetItem* I = ItemOf(Node); I && !FItemsStale) {
    FSyncing = true;
    I->setText(0, QStr(Node->FText));
    FSyncing = false;
  }
}

void TCustomTreeView::NodeExpanded(TTreeNode* Node) {
  if (QTreeWidgetItem* I = ItemOf(Node); I && !FItemsStale) {
    FSyncing = true;
    I->setExpanded(Node->FExpanded);
    FSyncing = false;
  }
}

void TCustomTreeView::NodeRemoving(TTreeNode* Node) {
  // The node's children are gone already.
  bool WasSelected = Node == FSelected;
  // Cleared before any handler can run, so Selected() does not return a node about to be
  // destroyed.
  if (WasSelected) FSelected = nullptr;
  if (QTreeWidgetItem* I = ItemOf(Node)) {
    Node->FItem = nullptr;
    if (FItems->Updating()) {
      // The rows stay as they were until the update ends; this one no longer names a node.
      I->setData(0, Qt::UserRole, QVariant::fromValue<void*>(nullptr));
      FItemsStale = true;
    } else {
      FSyncing = true;
      // Deleting an item takes it out of its tree. Qt may then pick another current row, and
      // FSyncing keeps that from being taken for a choice by the user.
      delete I;
      FSyncing = false;
    }
  }
  // The selection moves to none with the node (not while the tree itself is going).
  if (WasSelected && !InState(csDestroying)) Change(nullptr);
}

void TCustomTreeView::RebuildItems() {
  // Reset even without a widget: there are no rows to be stale, and CreatePeer builds them from
  // the nodes.
  FItemsStale = false;
  if (!FPeer) return;
  auto* W = WidgetAs<QTreeWidget>(FPeer);
  FSyncing = true;
  // This deletes all the items, so the nodes' FItem pointers dangle until the loop below gives
  // every node a new one. Nothing in between may use ItemOf.
  W->clear();
  std::function<void(TTreeNode*, QTreeWidgetItem*)> Add = [&](TTreeNode* N, QTreeWidgetItem* Parent) {
    auto* Item = new QTreeWidgetItem(QStringList(QStr(N->FText)));
    Item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(N));
    Item->setFlags(Item->flags() | (FReadOnly ? Qt::NoItemFlags : Qt::ItemIsEditable));
    if (Parent)
      Parent->addChild(Item);
    else
      W->addTopLevelItem(Item);
    N->FItem = Item;
    for (TTreeNode* C : N->FChildren) Add(C, Item);
    // Expansion comes after the item is in the widget and has its children, as Qt keeps that state
    // in the view and ignores the call for an item outside one.
    Item->setExpanded(N->FExpanded);
  };
  for (TTreeNode* N : FItems->FRoots) Add(N, nullptr);
  // Selected last, when FSelected has its new item; a null selection clears whatever row Qt may
  // have marked.
  W->setCurrentItem(ItemOf(FSelected));
  if (!FSelected) W->clearSelection();
  FSyncing = false;
}

TWidgetPeer* TCustomTreeView::CreatePeer(TWidgetPeer* ParentPeer) {
  auto* W = new TTreeWidget(this, ParentPeer->Widget());
  FPeer = W;  // the items are built against it now
  // Nodes, expansion and selection set up before the window existed all appear in this one pass.
  RebuildItems();
  return W;
}

void TCustomTreeView::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (!FPeer) return;
  auto* W = WidgetAs<QTreeWidget>(FPeer);
  W->setIndentation(FIndent);
  // The top level gets its expand marks only when both ShowRoot and ShowButtons are on.
  W->setRootIsDecorated(FShowRoot && FShowButtons);
  W->setItemsExpandable(FShowButtons || true);
  W->setFrameShape(FBorderStyle == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
  W->setEditTriggers(FReadOnly ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::SelectedClicked);
  QPalette Pal = W->palette();
  // Without the focus a hidden selection looks like any other row.
  if (FHideSelection) {
    // The inactive highlight takes the colours of an ordinary row, so the selected row blends in
    // once the focus leaves.
    Pal.setColor(QPalette::Inactive, QPalette::Highlight, Pal.color(QPalette::Active, QPalette::Base));
    Pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Pal.color(QPalette::Active, QPalette::Text));
  } else {
    Pal.setColor(QPalette::Inactive, QPalette::Highlight, ToQColor(clBtnFace));
    Pal.setColor(QPalette::Inactive, QPalette::HighlightedText, ToQColor(clBtnText));
  }
  W->setPalette(Pal);
}

void TCustomTreeView::DestroyWidget() {
  // The items go with the widget: no node keeps a pointer to one.
  for (TTreeNode* N = FItems ? FItems->GetFirstNode() : nullptr; N; N = N->GetNext()) N->FItem = nullptr;
  // With no rows left none can be stale; a later widget starts from a full rebuild.
  FItemsStale = false;
  // Signals raised while the widget is torn down are ignored, so losing its rows does not change
  // FSelected or run hooks.
  FSyncing = true;
  TWinControl::DestroyWidget();
  FSyncing = false;
}
