// The tree view and its nodes. The nodes are our own objects (the widget shows them): they exist
// whether or not the tree has its window, so a tree is built, searched and selected in code the
// same way before and after it is shown.
#pragma once

#include <vector>

#include "platform/ui/Controls.h"

class TCustomTreeView;
class TTreeNodes;

// A list of pictures a tree or a grid shows beside its items. Only the reference is kept here.
class TCustomImageList : public TComponent {
  KIV_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t Value) { FHeight = Value; }

 private:
  int32_t FWidth = 16;
  int32_t FHeight = 16;
};

class TImageList : public TCustomImageList {
  KIV_CLASS(TImageList, TCustomImageList)
 public:
  explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};

// --- Nodes --------------------------------------------------------------------------------------
class TTreeNode : public TPersistent {
  KIV_CLASS(TTreeNode, TPersistent)
 public:
  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;

  const String& Text() const { return FText; }
  void SetText(const String& Value);
  // The object the node stands for (not owned).
  TObject* Data() const { return FData; }
  void SetData(TObject* Value) { FData = Value; }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value) { FImageIndex = Value; }
  int32_t SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int32_t Value) { FSelectedIndex = Value; }
  int32_t StateIndex() const { return FStateIndex; }
  void SetStateIndex(int32_t Value) { FStateIndex = Value; }

  TTreeNode* Parent() const { return FParent; }
  int Count() const { return int(FChildren.size()); }
  TTreeNode* Item(int Index) const;  // EListError out of range
  bool HasChildren() const { return !FChildren.empty(); }
  int Level() const;
  // Place among its siblings, and in the whole tree in tree order (depth-first, parents first).
  // Each takes constant time (the tree order is laid out again after a change, once, when next
  // asked for).
  int Index() const { return FIndex; }
  int AbsoluteIndex() const;
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in tree order (null after the last).
  TTreeNode* GetNext() const;

  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  // Shows the children (and with Recurse every level below); asks the tree's expanding hooks.
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool Selected() const;
  void SetSelected(bool Value);
  bool Focused() const { return Selected(); }
  // Expands the parents so that the node can be seen.
  void MakeVisible();
  // Where the node's row is drawn in the tree's client area (empty while it is not shown).
  TRect DisplayRect() const;
  bool IsVisible() const;

  // Deletes the node with its children.
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  friend struct TUiImpl;
  explicit TTreeNode(TTreeNodes* Owner) : FOwner(Owner) {}
  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;
  String FText;
  TObject* FData = nullptr;
  void* FItem = nullptr;       // the widget's item for the node, while the tree has one
  int FIndex = 0;              // among its siblings
  mutable int FAbsolute = -1;  // in tree order, while the nodes' order is laid out
  int32_t FImageIndex = 0;
  int32_t FSelectedIndex = 0;
  int32_t FStateIndex = -1;
  bool FExpanded = false;
};

// The nodes of one tree view.
class TTreeNodes : public TPersistent {
  KIV_CLASS(TTreeNodes, TPersistent)
 public:
  explicit TTreeNodes(TCustomTreeView* Owner) : FOwner(Owner) {}
  void Destroy() override;

  TCustomTreeView* Owner() const { return FOwner; }
  // Every node, and the node at a place in tree order.
  int Count() const { return FCount; }
  TTreeNode* Item(int AbsoluteIndex) const;  // EListError out of range
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
  int RootCount() const { return int(FRoots.size()); }

  // A node after the last sibling of Sibling (the last top-level node when Sibling is null).
  TTreeNode* Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }
  TTreeNode* AddObject(TTreeNode* Sibling, const String& S, TObject* Data);
  // A node after the last child of Parent (the last top-level node when Parent is null).
  TTreeNode* AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }
  TTreeNode* AddChildObject(TTreeNode* Parent, const String& S, TObject* Data);
  void Delete(TTreeNode* Node);
  void Clear();

  // Changes between these two are shown together when the last EndUpdate comes.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  friend struct TUiImpl;
  TTreeNode* Insert(TTreeNode* Parent, const String& S, TObject* Data);
  // Removes Node and its children; false when a handler told of it (OnDeletion, OnChange) freed
  // the tree, whose teardown has then removed every node itself.
  bool Remove(TTreeNode* Node);
  // The nodes in tree order, laid out again when asked for after a change.
  void LayOut() const;
  TCustomTreeView* FOwner;
  std::vector<TTreeNode*> FRoots;
  mutable std::vector<TTreeNode*> FOrder;
  mutable bool FOrderStale = false;
  int FCount = 0;
  int FUpdateCount = 0;
};

// --- The tree view ------------------------------------------------------------------------------
enum TSortType : uint8_t { stNone, stData, stText, stBoth };
const TTypeInfo* TypeInfoFor(TypeTag<TSortType>);

using TTVChangingEvent = TEvent<TObject*, TTreeNode*, bool& /*AllowChange*/>;
using TTVChangedEvent = TEvent<TObject*, TTreeNode*>;
using TTVEditingEvent = TEvent<TObject*, TTreeNode*, bool& /*AllowEdit*/>;
using TTVEditedEvent = TEvent<TObject*, TTreeNode*, String& /*S*/>;
using TTVExpandingEvent = TEvent<TObject*, TTreeNode*, bool& /*AllowExpansion*/>;
using TTVCollapsingEvent = TEvent<TObject*, TTreeNode*, bool& /*AllowCollapse*/>;
using TTVExpandedEvent = TEvent<TObject*, TTreeNode*>;
using TTVCompareEvent = TEvent<TObject*, TTreeNode*, TTreeNode*, int32_t /*Data*/, int32_t& /*Compare*/>;

class TCustomTreeView : public TWinControl {
  KIV_CLASS(TCustomTreeView, TWinControl)
 public:
  explicit TCustomTreeView(TComponent* AOwner);
  void Destroy() override;

  TTreeNodes* Items() const { return FItems; }
  // The selected node, or null. Selecting a different node runs CanChange, then Change.
  TTreeNode* Selected() const { return FSelected; }
  void SetSelected(TTreeNode* Node);
  // The node at (X, Y) of the client area, or null.
  TTreeNode* GetNodeAt(int32_t X, int32_t Y) const;
  // The first node (in tree order) shown at the top of the client area.
  TTreeNode* TopItem() const;
  void FullExpand();
  void FullCollapse();

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  int32_t Indent() const { return FIndent; }
  void SetIndent(int32_t Value);
  // Node texts cannot be edited in place.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool RightClickSelect() const { return FRightClickSelect; }
  void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool Value);
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool Value);
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool Value);
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType Value) { FSortType = Value; }
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* Value);

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnCollapsed;
  TTVCollapsingEvent OnCollapsing;
  TTVCompareEvent OnCompare;
  TTVExpandedEvent OnDeletion;
  TTVEditedEvent OnEdited;
  TTVEditingEvent OnEditing;
  TTVExpandedEvent OnExpanded;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnGetImageIndex;
  TTVExpandedEvent OnGetSelectedIndex;

 protected:
  // The selection-change hook: the selection has moved to Node (null: none). Raises OnChange.
  virtual void Change(TTreeNode* Node);
  // Asked before the selection moves; false keeps it. Raises OnChanging.
  virtual bool CanChange(TTreeNode* Node);
  virtual bool CanExpand(TTreeNode* Node);
  virtual void Expand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  virtual void Collapse(TTreeNode* Node);
  virtual bool CanEdit(TTreeNode* Node);
  virtual void Edit(TTreeNode* Node, String& S);
  virtual void Delete(TTreeNode* Node);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;
  void DestroyWidget() override;

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  friend struct TUiImpl;
  void NodeAdded(TTreeNode* Node);
  void NodeChanged(TTreeNode* Node);
  void NodeRemoving(TTreeNode* Node);
  void NodesCleared();
  void NodeExpanded(TTreeNode* Node);
  void RebuildItems();
  void SelectFromWidget(TTreeNode* Node);
  void ShowSelection();

  TTreeNodes* FItems;
  TTreeNode* FSelected = nullptr;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  int32_t FIndent = 19;
  TBorderStyle FBorderStyle = bsSingle;
  TSortType FSortType = stNone;
  bool FHideSelection = true;
  bool FReadOnly = false;
  bool FRightClickSelect = false;
  bool FShowButtons = true;
  bool FShowLines = true;
  bool FShowRoot = true;
  bool FItemsStale = false;  // the widget's items wait for the end of an update
  bool FSyncing = false;     // the widget is being brought in step with the nodes
};

class TTreeView : public TCustomTreeView {
  KIV_CLASS(TTreeView, TCustomTreeView)
 public:
  explicit TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}
};
