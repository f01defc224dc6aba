// The structure view's tree.
#include "designer/StructureView.h"

namespace {
// Shows the current module's components as a tree and keeps its selection and the designer's in
// step, both ways. Each node's Data is the component itself, so the tree must be rebuilt when
// components come or go. FSyncing is shared by both directions: while one side is being changed,
// the echo from the other is ignored.
String RowText(const TComponent* C) {
  return C->Name() + ": " + C->ClassName();
}
}  // namespace

TStructureView::TStructureView(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  FTitle = new TLabel(this);
  FTitle->SetParent(this);
  FTitle->SetAutoSize(false);
  FTitle->SetBounds(0, 0, 300, 20);
  FTitle->SetAlign(alTop);
  FTitle->SetLayout(tlCenter);
  FTitle->SetCaption(" 構造");
  FTree = new TTreeView(this);
  FTree->SetParent(this);
  FTree->SetAlign(alClient);
  FTree->SetReadOnly(true);
  FTree->SetHideSelection(false);
  FTree->OnChange = [this](TObject*, TTreeNode* Node) {
    if (FSyncing || !FDesigner || !Node || !Node->Data()) return;
    auto* C = static_cast<TComponent*>(Node->Data());
    FSyncing = true;
    FDesigner->Select(C);
    FSyncing = false;
  };
}

void TStructureView::Show(TFormDesigner* Designer) {
  FDesigner = Designer;
  Rebuild();
}

// Follows the parent chain down, so nesting in the tree is nesting on the form.
void TStructureView::AddControls(TTreeNode* Parent, TWinControl* Container) {
  TComponent* Root = FDesigner->Root();
  for (int I = 0; I < Container->ControlCount(); ++I) {
    TControl* C = Container->Controls(I);
    if (C->Owner() != Root) continue;  // the designer's own handles
    TTreeNode* N = FTree->Items()->AddChildObject(Parent, RowText(C), C);
    if (auto* W = DynCast<TWinControl>(C)) AddControls(N, W);
  }
}

void TStructureView::Rebuild() {
  // Keeps OnChange from selecting in the designer while nodes are cleared and added.
  FSyncing = true;
  FTree->Items()->BeginUpdate();
  FTree->Items()->Clear();
  TComponent* Root = FDesigner ? FDesigner->Root() : nullptr;
  if (Root) {
    TTreeNode* Top = FTree->Items()->AddObject(nullptr, RowText(Root), Root);
    if (auto* F = FDesigner->Module()->Form()) AddControls(Top, F);
    // Adds what the walk over the controls could not reach: components that are no controls, and
    // controls without a parent.
    for (int I = 0; I < Root->GetComponentCount(); ++I) {
      TComponent* C = Root->ComponentAt(I);
      auto* Ctl = DynCast<TControl>(C);
      if (!Ctl) FTree->Items()->AddChildObject(Top, RowText(C), C);
      // A control without a parent is owned but nowhere on the form: shown below the root.
      else if (!Ctl->Parent())
        FTree->Items()->AddChildObject(Top, RowText(C), C);
    }
    FTree->FullExpand();
  }
  FTree->Items()->EndUpdate();
  FSyncing = false;
  // Comes after FSyncing is reset, as SelectionChanged would otherwise return at once and leave
  // the new tree without its selection.
  SelectionChanged();
}

// No node has null Data, so a null C finds nothing and clears the tree's selection.
TTreeNode* TStructureView::NodeOf(const TComponent* C) const {
  for (int I = 0; I < FTree->Items()->Count(); ++I)
    if (FTree->Items()->Item(I)->Data() == C) return FTree->Items()->Item(I);
  return nullptr;
}

void TStructureView::SelectionChanged() {
  if (FSyncing) return;
  FSyncing = true;
  TTreeNode* N = FDesigner ? NodeOf(FDesigner->Selection()) : nullptr;
  if (N != FTree->Selected()) FTree->SetSelected(N);
  FSyncing = false;
}
