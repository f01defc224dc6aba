// The structure of the module shown: the root, the controls inside their parents as the form
// nests them, and the components that have no place on the form below the root, each as
// "Name: TClass". Selecting a row selects the component on the form, and the form's selection is
// shown here.
#pragma once

#include "designer/FormDesigner.h"
#include "platform/ui/TreeView.h"

class TStructureView : public TPanel {
 public:
  explicit TStructureView(TComponent* AOwner);
  // Shows the designer's module (null: nothing); built again from its components.
  void Show(TFormDesigner* Designer);
  void Rebuild();
  // The designer's first selected becomes the row selected.
  void SelectionChanged();
  TTreeView* Tree() const { return FTree; }
  // The row of a component, for tests and pictures.
  TTreeNode* NodeOf(const TComponent* C) const;

 private:
  void AddControls(TTreeNode* Parent, TWinControl* Container);
  TFormDesigner* FDesigner = nullptr;
  TLabel* FTitle = nullptr;
  TTreeView* FTree = nullptr;
  bool FSyncing = false;
};
