// The designer of one open module: what is selected (one component or several), placing components
// from the palette, moving and sizing the selection with the mouse (its handles, the grid) and the
// keys, a rubber band over the form, deleting, aligning, and the handles around what is selected.
// Input that reaches a designed control comes here instead of to the control.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "designer/Align.h"
#include "designer/Module.h"
#include "platform/ui/BasicControls.h"

// The grid the designer snaps to; one for every module, as a setting of the designer's.
struct TGridSettings {
  int32_t Size = 8;
  bool Snap = true;
  bool Shown = true;
};
TGridSettings& DesignGrid();

class TFormDesigner : public TModuleDesigner, public TDesignerHook {
 public:
  explicit TFormDesigner(TDesignModule* Module);
  ~TFormDesigner() override;

  // The selection, in the order it was made; its first is what aligning lines up with.
  const std::vector<TComponent*>& Selected() const { return FSelected; }
  TComponent* Selection() const { return FSelected.empty() ? nullptr : FSelected.front(); }
  bool IsSelected(const TComponent* C) const;
  // Only Component (the root or null: the root alone / nothing).
  void Select(TComponent* Component);
  void SelectList(const std::vector<TComponent*>& Components);
  // Shift or Ctrl and a click: in or out of the selection.
  void ToggleSelected(TComponent* Component);
  void SelectAll();
  // The selected controls but those inside another selected one (what moves moves them along),
  // never the root.
  std::vector<TControl*> SelectedControls() const;

  // The class the next click on the module places (null: a click selects).
  TClass PlaceClass() const { return FPlaceClass; }
  void SetPlaceClass(TClass Class) { FPlaceClass = Class; }
  // A new component of Class with a name no other component of the root has: a control inside
  // Parent at X, Y of its client area (Parent null: the form), anything else owned by the root.
  TComponent* PlaceComponent(TClass Class, TWinControl* Parent, int32_t X, int32_t Y);
  // The first free name of the class's kind: its name without the leading T, then 1, 2, ...
  String UniqueName(TClass Class) const;
  // Deletes what is selected (not the root) and whatever it holds: one step.
  void DeleteSelection();
  // Moves the selected controls, or with Resize changes their size, by DX, DY pixels. Moves of
  // the same selection one after another are one step.
  void NudgeSelection(int32_t DX, int32_t DY, bool Resize);
  // Lines the selection up with its first control.
  void AlignSelection(TAlignCommand Command);
  // The selected controls take the tab order in the order they were selected.
  void TabOrderFromSelection();

  // Before a change: what Undo goes back to.
  void Checkpoint(const String& Burst = {}) { Module()->Checkpoint(Burst); }
  // Drops the selection and its marks (the root is about to be read again or to go).
  void Forget();
  // After the module was read again: the designer serves the new root.
  void Rebind();
  // The handles again (the grid or a bound changed elsewhere).
  void ShowMarks();
  // The grid's dots on the form, drawn again as the grid is now.
  void ShowGrid();
  void HideGrid();
  TControl* GridDots() const { return FDots; }

  bool IsDesignMsg(TControl* Sender, const TDesignMessage& Message) override;
  void Notification(TPersistent* AComponent, TOperation Operation) override;
  void Modified() override;

  std::function<void()> OnSelectionChanged;
  // A key with Ctrl (or a function key) that the designer does not take: the window's commands.
  std::function<bool(uint16_t Key, TShiftState Shift)> OnShortcut;
  // What a drag or a key move shows: the place and size of what moves.
  std::function<void(const String& Text)> OnStatus;
  // Handles, by the control they size and the edges they move (for tests: where to grab).
  struct THandle {
    TPanel* Mark = nullptr;
    TControl* Control = nullptr;
    int8_t DX = 0;  // -1 the left edge, 1 the right, 0 neither
    int8_t DY = 0;
  };
  const std::vector<THandle>& Handles() const { return FHandles; }
  // The rubber band's edges while one is drawn.
  bool Banding() const { return FBanding; }

 private:
  void HideMarks();
  void SelectionChanged();
  void Status(TControl* C);
  const THandle* HandleOf(const TControl* Sender) const;
  void BeginBand(TWinControl* In, const TDesignMessage& M);
  void MoveBand(TPoint At);
  void EndBand();

  std::vector<TComponent*> FSelected;
  TClass FPlaceClass = nullptr;
  std::vector<THandle> FHandles;
  TComponent* FWatcher = nullptr;  // hears of a handle freed with its container
  TControl* FDots = nullptr;
  // A drag under way: where it began (screen pixels), what moves and its bounds then.
  enum TDragKind : uint8_t { dkNone, dkMove, dkSize, dkHandle, dkBand };
  TDragKind FDrag = dkNone;
  bool FDragMoved = false;
  TPoint FDragStart;
  TControl* FDragControl = nullptr;  // the control grabbed (a handle's control when sizing)
  int8_t FHandleDX = 0, FHandleDY = 0;
  std::vector<std::pair<TControl*, TRect>> FDragBounds;
  // The rubber band: four thin panels on the form, from its start to the mouse.
  bool FBanding = false;
  bool FBandAdds = false;
  TWinControl* FBandIn = nullptr;  // the form or container it is drawn in
  TPoint FBandStart, FBandEnd;
  TPanel* FBand[4] = {};
};
