// Selecting, placing, moving, sizing and deleting the components of a designed module.
#include "designer/FormDesigner.h"

namespace {
constexpr int32_t MarkSize = 6;
constexpr int32_t ResizeZone = 8;  // from the bottom right corner: a drag there sizes
}  // namespace

// Hooks the form's input to this designer; a module without a form has nothing to hook.
TFormDesigner::TFormDesigner(TDesignModule* Module) : TModuleDesigner(Module) {
  if (TCustomForm* F = Module->Form()) F->SetDesigner(this);
}

// Unhooks the form only if this designer is still the one set on it.
TFormDesigner::~TFormDesigner() {
  Forget();
  if (Module()->Root())
    if (TCustomForm* F = Module()->Form(); F && F->Designer() == this) F->SetDesigner(nullptr);
}

// Drops marks, selection and drag without calling OnSelectionChanged. Callers use it just before
// the components are replaced or freed.
void TFormDesigner::Forget() {
  HideMarks();
  FSelection = nullptr;
  FDragging = false;
}

// Called after the module was read again: root and form are new objects, so both are taken afresh.
void TFormDesigner::Rebind() {
  Forget();
  SetRoot(Module()->Root());
  if (TCustomForm* F = Module()->Form()) F->SetDesigner(this);
  if (OnSelectionChanged) OnSelectionChanged();
}

// Accepts the root or a component the root owns; anything else clears the selection.
// OnSelectionChanged is called even if the selection stays the same.
void TFormDesigner::Select(TComponent* Component) {
  if (Component && Component != Root() && Component->Owner() != Root()) Component = nullptr;
  HideMarks();
  FSelection = Component;
  ShowMarks();
  if (OnSelectionChanged) OnSelectionChanged();
}

void TFormDesigner::HideMarks() {
  for (TPanel*& M : FMarks)
    if (M) {
      M->Destroy();
      M = nullptr;
    }
}

// Puts four small panels on the corners of the selected control, as its siblings. They have no
// owner, so they do not count among the root's components.
void TFormDesigner::ShowMarks() {
  TControl* C = SelectedControl();
  if (!C || C == Root() || !C->Parent()) return;
  for (int I = 0; I < 4; ++I) {
    if (!FMarks[I]) {
      FMarks[I] = new TPanel(nullptr);
      FMarks[I]->SetBevelOuter(bvNone);
      FMarks[I]->SetColor(clBlack);
      FMarks[I]->SetParentColor(false);
    }
    TPanel* M = FMarks[I];
    M->SetParent(C->Parent());
    int32_t X = I % 2 ? C->Left() + C->Width() - MarkSize / 2 : C->Left() - MarkSize / 2;
    int32_t Y = I / 2 ? C->Top() + C->Height() - MarkSize / 2 : C->Top() - MarkSize / 2;
    M->SetBounds(X, Y, MarkSize, MarkSize);
    M->BringToFront();
  }
}

// Drops a leading T and counts up from 1: TButton gives Button1, or Button2 if that is taken by a
// component or the root.
String TFormDesigner::UniqueName(TClass Class) const {
  String Base = Class->ClassName;
  if (Base.size() > 1 && (Base[0] == 'T' || Base[0] == 't')) Base = Base.substr(1);
  for (int N = 1;; ++N) {
    String Name = Base + IntToStr(N);
    if (!Root()->FindComponent(Name) && !SameText(Root()->Name(), Name)) return Name;
  }
}

TComponent* TFormDesigner::PlaceComponent(TClass Class, TWinControl* Parent, int32_t X, int32_t Y) {
  if (!Class || !Class->CreateComponent) return nullptr;
  // Taken before the component exists, so that undo returns to the state without it.
  Checkpoint();
  TComponent* C = Class->CreateComponent(Root());
  try {
    C->SetDesigning(true);
    C->SetName(UniqueName(Class));
    if (auto* Ctl = DynCast<TControl>(C)) {
      // Without a parent the form is used; a control placed in a module that has no form ends in
      // the error below.
      TWinControl* Into = Parent ? Parent : Module()->Form();
      if (!Into) throw EDesignError(Format(DesignMsg::NotAComponentClass, Class->ClassName));
      Ctl->SetParent(Into);
      // A control that comes without a size gets 65 x 25.
      Ctl->SetBounds(X, Y, Ctl->Width() > 0 ? Ctl->Width() : 65, Ctl->Height() > 0 ? Ctl->Height() : 25);
      if (Ctl->ControlStyle().Contains(csSetCaption)) Ctl->SetText(C->Name());
    } else {
      // Packs X into the low 16 bits and Y into the high: 16, 32 gives 32 * 65536 + 16 = 2097168.
      // The uint16_t casts keep a negative X out of Y's half.
      C->SetDesignInfo(int32_t(uint32_t(uint16_t(X)) | uint32_t(uint16_t(Y)) << 16));
    }
  } catch (...) {
    // A component that could not be fully set up is destroyed, so the root does not keep it.
    C->Destroy();
    throw;
  }
  Modified();
  Select(C);
  return C;
}

void TFormDesigner::DeleteSelection() {
  // Held in a local, because Select(nullptr) clears FSelection.
  TComponent* C = FSelection;
  if (!C || C == Root()) return;
  Checkpoint();
  // Whoever shows the selection lets go of it before it goes.
  Select(nullptr);
  C->Destroy();
  Modified();
}

// Each call is one undo step. Sizing stops at 1 pixel; moving has no limit.
void TFormDesigner::NudgeSelection(int32_t DX, int32_t DY, bool Resize) {
  TControl* C = SelectedControl();
  if (!C || C == Root()) return;
  Checkpoint();
  if (Resize)
    C->SetBounds(C->Left(), C->Top(), std::max<int32_t>(1, C->Width() + DX),
                 std::max<int32_t>(1, C->Height() + DY));
  else
    C->SetBounds(C->Left() + DX, C->Top() + DY, C->Width(), C->Height());
  ShowMarks();
  Modified();
}

bool TFormDesigner::IsDesignMsg(TControl* Sender, const TDesignMessage& M) {
  switch (M.Kind) {
    case dmMouseDown: {
      if (M.Button != mbLeft) return true;
      if (FPlaceClass) {
        // Into the container clicked, else into the parent of the control clicked.
        TControl* At = Sender;
        int32_t X = M.X, Y = M.Y;
        // Climbs to the nearest container, turning the point into its coordinates: a click at 5, 5
        // in a label at 20, 30 becomes 25, 35.
        while (At && !(At->ControlStyle().Contains(csAcceptsControls) && DynCast<TWinControl>(At))) {
          X += At->Left();
          Y += At->Top();
          At = At->Parent();
        }
        TClass Class = FPlaceClass;
        // Cleared first, so one pick places one component even if placing throws.
        FPlaceClass = nullptr;
        PlaceComponent(Class, static_cast<TWinControl*>(At), X, Y);
        return true;
      }
      Select(Sender == Module()->Form() ? Root() : Sender);
      if (Sender != Module()->Form()) {
        FDragging = true;
        FDragMoved = false;
        // On a 65 x 25 control this means X from 57 and Y from 17.
        FDragResize = M.X >= Sender->Width() - ResizeZone && M.Y >= Sender->Height() - ResizeZone;
        // Kept in screen coordinates, since client coordinates would shift as the control moves
        // under the pointer.
        FDragStart = Sender->ClientToScreen(TPoint{M.X, M.Y});
        FDragBounds = Sender->BoundsRect();
      }
      if (TCustomForm* F = Module()->Form()) {
        if (F->HandleAllocated() && F->CanFocus()) F->SetFocus();
      }
      return true;
    }
    case dmMouseMove: {
      TControl* C = SelectedControl();
      if (!FDragging || C != Sender) return true;
      TPoint P = Sender->ClientToScreen(TPoint{M.X, M.Y});
      int32_t DX = P.X - FDragStart.X, DY = P.Y - FDragStart.Y;
      if (!FDragMoved && DX == 0 && DY == 0) return true;
      // Only the first real movement takes a checkpoint: a whole drag is one undo step, and a
      // plain click is none.
      if (!FDragMoved) Checkpoint();
      FDragMoved = true;
      if (FDragResize)
        C->SetBounds(FDragBounds.Left, FDragBounds.Top, std::max<int32_t>(1, FDragBounds.Width() + DX),
                     std::max<int32_t>(1, FDragBounds.Height() + DY));
      else
        C->SetBounds(FDragBounds.Left + DX, FDragBounds.Top + DY, FDragBounds.Width(), FDragBounds.Height());
      ShowMarks();
      return true;
    }
    case dmMouseUp:
      // The change is reported once, at release, and not for each movement.
      if (FDragging && FDragMoved) Modified();
      FDragging = false;
      return true;
    case dmKeyDown: {
      bool Resize = M.Shift.Contains(ssShift);
      int32_t Step = M.Shift.Contains(ssCtrl) ? 8 : 1;
      switch (M.Key) {
        case VK_LEFT:
          NudgeSelection(-Step, 0, Resize);
          break;
        case VK_RIGHT:
          NudgeSelection(Step, 0, Resize);
          break;
        case VK_UP:
          NudgeSelection(0, -Step, Resize);
          break;
        case VK_DOWN:
          NudgeSelection(0, Step, Resize);
          break;
        case VK_DELETE:
          DeleteSelection();
          break;
        case VK_ESCAPE:
          // Escape goes up to the parent, with the form standing for the root; at the root it does
          // nothing.
          if (TControl* C = SelectedControl(); C && C->Parent() && C != Root())
            Select(C->Parent() == Module()->Form() ? Root() : C->Parent());
          break;
        default:
          break;
      }
      return true;
    }
    default:
      return true;
  }
}

// Keeps FSelection from pointing at a component that is being removed.
void TFormDesigner::Notification(TPersistent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FSelection) {
    HideMarks();
    FSelection = nullptr;
  }
}

void TFormDesigner::Modified() {
  TModuleDesigner::Modified();
  // A change may have moved or sized the selected control, so its marks follow.
  ShowMarks();
}
