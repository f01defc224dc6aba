// The designer of one open module: what is selected, placing components from the palette, moving
// and sizing controls with the mouse and the arrow keys, deleting, and the marks around the
// selected control. Input that reaches a designed control comes here instead of to the control.
#pragma once

#include <functional>
#include <memory>

#include "designer/Module.h"
#include "platform/ui/BasicControls.h"

class TFormDesigner : public TModuleDesigner, public TDesignerHook {
 public:
  explicit TFormDesigner(TDesignModule* Module);
  ~TFormDesigner() override;

  TComponent* Selection() const { return FSelection; }
  void Select(TComponent* Component);

  // The class the next click on the module places (null: a click selects).
  TClass PlaceClass() const { return FPlaceClass; }
  void SetPlaceClass(TClass Class) { FPlaceClass = Class; }
  // A new component of Class with a name no other component of the root has: a control inside
  // Parent at X, Y of its client area (Parent null: the form), anything else owned by the root.
  TComponent* PlaceComponent(TClass Class, TWinControl* Parent, int32_t X, int32_t Y);
  // The first free name of the class's kind: its name without the leading T, then 1, 2, ...
  String UniqueName(TClass Class) const;
  // Deletes the selected component (not the root) and whatever it holds.
  void DeleteSelection();
  // Moves the selected control, or with Resize changes its size, by DX, DY pixels.
  void NudgeSelection(int32_t DX, int32_t DY, bool Resize);

  // Before a change: what Undo goes back to.
  void Checkpoint() { Module()->Checkpoint(); }
  // Drops the selection and its marks (the root is about to be read again or to go).
  void Forget();
  // After the module was read again: the designer serves the new root.
  void Rebind();

  bool IsDesignMsg(TControl* Sender, const TDesignMessage& Message) override;
  void Notification(TPersistent* AComponent, TOperation Operation) override;
  void Modified() override;

  std::function<void()> OnSelectionChanged;

 private:
  void ShowMarks();
  void HideMarks();
  TControl* SelectedControl() const { return DynCast<TControl>(FSelection); }

  TComponent* FSelection = nullptr;
  TClass FPlaceClass = nullptr;
  TPanel* FMarks[4] = {};
  // A drag under way: where it began (screen pixels) and the bounds then.
  bool FDragging = false;
  bool FDragResize = false;
  bool FDragMoved = false;
  TPoint FDragStart;
  TRect FDragBounds;
};
