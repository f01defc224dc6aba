// Selecting, placing, moving, sizing, aligning and deleting the components of a designed module.
#include "designer/FormDesigner.h"

#include <algorithm>

namespace {
// The size is odd, so a handle centres on its point: 7 / 2 is 3 in whole numbers, which leaves
// three pixels on either side of the middle one.
constexpr int32_t HandleSize = 7;
constexpr int32_t ResizeZone = 8;  // from the bottom right corner: a drag there sizes

// The handles' panels belong to no module; one of them freed with the control it stands beside
// (a container deleted, a module read again) is heard of here, so the designer never touches it.
class TMarkWatcher : public TComponent {
 public:
  // The watcher takes references to the designer's own fields, not copies, so clearing a pointer
  // here clears it in the designer. With no owner, it lives until the designer destroys it.
  TMarkWatcher(std::vector<TFormDesigner::THandle>& Handles, TPanel* (&Band)[4], TControl*& Dots)
      : TComponent(nullptr), FHandles(Handles), FBand(Band), FDots(Dots) {}
  // A handle's entry stays in the list with a null Mark; ShowMarks finds such a gap and builds the
  // whole set afresh. The band's edges and the dots are tested for null wherever they are used.
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove) {
      for (auto& H : FHandles)
        if (H.Mark == C) H.Mark = nullptr;
      for (TPanel*& P : FBand)
        if (P == C) P = nullptr;
      if (FDots == C) FDots = nullptr;
    }
  }

 private:
  // These refer into the designer, so the watcher must not outlive it.
  std::vector<TFormDesigner::THandle>& FHandles;
  TPanel* (&FBand)[4];
  TControl*& FDots;
};

// The grid's dots, drawn behind everything on the form. It belongs to no module, so it is neither
// stored nor listed, and a click on it is a click on the form.
class TGridDots : public TGraphicControl {
 public:
  TGridDots() : TGraphicControl(nullptr) { SetDesigning(true); }

 protected:
  // Dots are single pixels at multiples of the grid size from the top left corner: with size 8 and
  // a width of 20 they stand at X 0, 8 and 16. The test for a size below 2 also keeps the loops
  // from a step of 0, which would never end.
  void Paint() override {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(Parent() ? Parent()->Color() : clBtnFace);
    C->FillRect(ClientRect());
    const TGridSettings& G = DesignGrid();
    if (!G.Shown || G.Size < 2) return;
    C->Brush()->SetColor(TColor(0x00808080));
    for (int32_t Y = 0; Y < Height(); Y += G.Size)
      for (int32_t X = 0; X < Width(); X += G.Size) C->FillRect(Bounds(X, Y, 1, 1));
  }
};

// The names, each followed by a space, become part of the key under which NudgeSelection groups
// its undo steps, so the order of selection counts too.
String Names(const std::vector<TComponent*>& Cs) {
  String Out;
  for (TComponent* C : Cs) Out += C->Name() + " ";
  return Out;
}
}  // namespace

// The one instance is made on the first call and handed out by reference, so a change to it holds
// for every designer from then on.
TGridSettings& DesignGrid() {
  static TGridSettings Grid;
  return Grid;
}

// The watcher has to exist before ShowGrid, which registers the dots with it. A module without a
// form gets neither the hook nor a grid.
TFormDesigner::TFormDesigner(TDesignModule* Module) : TModuleDesigner(Module) {
  FWatcher = new TMarkWatcher(FHandles, FBand, FDots);
  if (TCustomForm* F = Module->Form()) F->SetDesigner(this);
  ShowGrid();
}

// Forget runs while the watcher is still alive, since it frees panels the watcher listens to. The
// form's hook is cleared only if it still points here, so a designer attached since then keeps its
// place.
TFormDesigner::~TFormDesigner() {
  Forget();
  if (FWatcher) FWatcher->Destroy();
  if (Module()->Root())
    if (TCustomForm* F = Module()->Form(); F && F->Designer() == this) F->SetDesigner(nullptr);
}

// Makes the dots once and afterwards only fits them to the client area and repaints them, so it
// can be called again after any change of the form's size or of the grid settings.
void TFormDesigner::ShowGrid() {
  TCustomForm* F = Module()->Form();
  if (!F) return;
  if (!FDots) {
    FDots = new TGridDots;
    FDots->FreeNotification(FWatcher);
    FDots->SetParent(F);
  }
  TRect R = F->ClientRect();
  FDots->SetBounds(0, 0, R.Width(), R.Height());
  FDots->SendToBack();
  FDots->Invalidate();
}

void TFormDesigner::HideGrid() {
  if (TControl* D = FDots) {
    // The field is emptied before the control goes, so nothing that runs during Destroy can reach
    // it through FDots.
    FDots = nullptr;
    D->Destroy();
  }
}

void TFormDesigner::Forget() {
  HideGrid();
  HideMarks();
  // With the flag already down, EndBand only frees its panels. Otherwise it would go on to select
  // what the band covers, in a tree that is about to be replaced.
  FBanding = false;
  EndBand();
  FSelected.clear();
  FDrag = dkNone;
  FDragBounds.clear();
  FDragControl = nullptr;
}

// The old selection, marks and drag are dropped before the new root is taken, as they point into
// the old tree. Listeners are told at the end, when the selection is empty.
void TFormDesigner::Rebind() {
  Forget();
  SetRoot(Module()->Root());
  if (TCustomForm* F = Module()->Form()) F->SetDesigner(this);
  ShowGrid();
  if (OnSelectionChanged) OnSelectionChanged();
}

bool TFormDesigner::IsSelected(const TComponent* C) const {
  return std::find(FSelected.begin(), FSelected.end(), C) != FSelected.end();
}

void TFormDesigner::SelectionChanged() {
  // A new selection closes the burst, so nudges made before and after it do not merge into one
  // undo step.
  Module()->EndBurst();
  ShowMarks();
  if (TControl* C = DynCast<TControl>(Selection()); C && C != Root()) Status(C);
  if (OnSelectionChanged) OnSelectionChanged();
}

void TFormDesigner::Select(TComponent* Component) {
  // Anything the root does not own counts as null and leaves nothing selected, unlike SelectList,
  // which falls back to the root.
  if (Component && Component != Root() && Component->Owner() != Root()) Component = nullptr;
  HideMarks();
  FSelected.clear();
  if (Component) FSelected.push_back(Component);
  SelectionChanged();
}

// Foreign components, nulls, the root and repeats are left out; IsSelected catches the repeats
// because the list is filled as it goes. Components must not be the list that Selected() returns,
// as that is emptied before the loop reads it.
void TFormDesigner::SelectList(const std::vector<TComponent*>& Components) {
  HideMarks();
  FSelected.clear();
  for (TComponent* C : Components)
    if (C && C != Root() && C->Owner() == Root() && !IsSelected(C)) FSelected.push_back(C);
  if (FSelected.empty() && Root()) FSelected.push_back(Root());
  SelectionChanged();
}

// A component that joins goes to the end, so the first one stays the reference for aligning.
// Taking out the first of A, B makes B the reference, and taking out the last one left selects the
// root.
void TFormDesigner::ToggleSelected(TComponent* C) {
  if (!C || C == Root() || C->Owner() != Root()) return;
  std::vector<TComponent*> Next;
  for (TComponent* S : FSelected)
    if (S != Root() && S != C) Next.push_back(S);
  if (!IsSelected(C)) Next.push_back(C);
  SelectList(Next);
}

void TFormDesigner::SelectAll() {
  std::vector<TComponent*> All;
  for (int I = 0; I < Root()->GetComponentCount(); ++I) All.push_back(Root()->ComponentAt(I));
  SelectList(All);
}

// Walks up each control's parents and drops it if one of them is selected: with a panel and a
// button on it both selected, only the panel is returned, so the button is not moved twice. The
// root does not count as a selected parent, and the order of selection is kept.
std::vector<TControl*> TFormDesigner::SelectedControls() const {
  std::vector<TControl*> Out;
  for (TComponent* S : FSelected) {
    auto* C = DynCast<TControl>(S);
    if (!C || C == Root() || !C->Parent()) continue;
    bool Inside = false;
    for (TWinControl* P = C->Parent(); P && !Inside; P = P->Parent()) Inside = IsSelected(P) && P != Root();
    if (!Inside) Out.push_back(C);
  }
  return Out;
}

void TFormDesigner::HideMarks() {
  for (THandle& H : FHandles)
    if (H.Mark) {
      TPanel* M = H.Mark;
      // Emptied first, so the watcher, told of the panel's end during Destroy, finds no entry to
      // change.
      H.Mark = nullptr;
      M->Destroy();
    }
  FHandles.clear();
}

// Keeps eight handles for each selected control, at I * 8 + K in the list. Existing panels are
// reused while the count fits and none was freed, so a drag only moves them; otherwise the set is
// rebuilt.
void TFormDesigner::ShowMarks() {
  std::vector<TControl*> Cs = SelectedControls();
  size_t Need = Cs.size() * 8;
  if (FHandles.size() != Need ||
      std::any_of(FHandles.begin(), FHandles.end(), [](auto& H) { return !H.Mark; }))
    HideMarks();
  static const int8_t Places[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (size_t I = 0; I < Cs.size(); ++I) {
    TControl* C = Cs[I];
    // The first selected has filled handles; the others grey ones, as it is what the rest line up with.
    TColor Color = C == Selection() ? clBlack : clGray;
    for (int K = 0; K < 8; ++K) {
      size_t At = I * 8 + size_t(K);
      if (FHandles.size() <= At) {
        THandle H;
        H.Mark = new TPanel(nullptr);
        // Designing, so that a press on it comes to the designer like any on the form.
        H.Mark->SetDesigning(true);
        H.Mark->SetBevelOuter(bvNone);
        H.Mark->SetParentColor(false);
        H.Mark->FreeNotification(FWatcher);
        FHandles.push_back(H);
      }
      THandle& H = FHandles[At];
      H.Control = C;
      H.DX = Places[K][0];
      H.DY = Places[K][1];
      H.Mark->SetColor(Color);
      // A handle is a sibling of its control, as its position is worked out in the coordinates of
      // the control's parent.
      if (H.Mark->Parent() != C->Parent()) H.Mark->SetParent(C->Parent());
      // DX + 1 is 0, 1 or 2 halves of the width. For a control at Left 40 and 80 wide, the handles
      // stand at 37, 77 and 117, which centres them on the left edge, the middle and the right
      // edge.
      int32_t X = C->Left() + (H.DX + 1) * C->Width() / 2 - HandleSize / 2;
      int32_t Y = C->Top() + (H.DY + 1) * C->Height() / 2 - HandleSize / 2;
      H.Mark->SetBounds(X, Y, HandleSize, HandleSize);
      // The product is 1 at the top left and bottom right corners, -1 at the other two and 0 on
      // the sides, where DX alone tells a vertical edge from a horizontal one.
      H.Mark->SetCursor(H.DX * H.DY > 0   ? crSizeNWSE
                        : H.DX * H.DY < 0 ? crSizeNESW
                        : H.DX            ? crSizeWE
                                          : crSizeNS);
      H.Mark->BringToFront();
    }
  }
}

// The pointer leads into FHandles and holds only until the handles are next rebuilt or hidden, so
// a caller copies what it needs.
const TFormDesigner::THandle* TFormDesigner::HandleOf(const TControl* Sender) const {
  for (const THandle& H : FHandles)
    if (H.Mark == Sender) return &H;
  return nullptr;
}

// Gives a text such as "Button1  16, 24  75 × 25": left and top, then width and height.
void TFormDesigner::Status(TControl* C) {
  if (!OnStatus || !C) return;
  OnStatus(C->Name() + "  " + IntToStr(C->Left()) + ", " + IntToStr(C->Top()) + "  " + IntToStr(C->Width()) +
           " × " + IntToStr(C->Height()));
}

// TButton gives Button1, then Button2 if that is taken. A class named just T keeps its letter, so
// the base is not empty. The root's own name is compared separately, without regard to case,
// because it is not among its own components.
String TFormDesigner::UniqueName(TClass Class) const {
  String Base = Class->ClassName;
  if (Base.size() > 1 && (Base[0] == 'T' || Base[0] == 't')) Base = Base.substr(1);
  for (int N = 1;; ++N) {
    String Name = Base + IntToStr(N);
    if (!Root()->FindComponent(Name) && !SameText(Root()->Name(), Name)) return Name;
  }
}

TComponent* TFormDesigner::PlaceComponent(TClass Class, TWinControl* Parent, int32_t X, int32_t Y) {
  // A class that cannot create components gives null; this and the refusal below come before the
  // checkpoint, so neither leaves an undo step.
  if (!Class || !Class->CreateComponent) return nullptr;
  // A control inside one that holds none (a button in a grid) would be stored by both.
  if (Parent && Parent != Module()->Form() && Class->InheritsFrom(TControl::StaticClass()) &&
      !Parent->ControlStyle().Contains(csAcceptsControls))
    throw EDesignError(Format(DesignMsg::HoldsNoControls, Parent->Name()));
  Checkpoint();
  // From here the new component already belongs to the root, so any failure has to destroy it
  // before the exception goes on, or a half-made one would stay in the module.
  TComponent* C = Class->CreateComponent(Root());
  try {
    C->SetDesigning(true);
    C->SetName(UniqueName(Class));
    if (auto* Ctl = DynCast<TControl>(C)) {
      TWinControl* Into = Parent ? Parent : Module()->Form();
      // Reached when a control is placed in a module that has no form and no container was given.
      if (!Into) throw EDesignError(Format(DesignMsg::NotAComponentClass, Class->ClassName));
      Ctl->SetParent(Into);
      if (DesignGrid().Snap) {
        X = SnapToGrid(X, DesignGrid().Size);
        Y = SnapToGrid(Y, DesignGrid().Size);
      }
      // Keeps the size the control gave itself; a width or height of 0 becomes 65 or 25, so that
      // it can be seen and grabbed.
      Ctl->SetBounds(X, Y, Ctl->Width() > 0 ? Ctl->Width() : 65, Ctl->Height() > 0 ? Ctl->Height() : 25);
      if (Ctl->ControlStyle().Contains(csSetCaption)) Ctl->SetText(C->Name());
    } else {
      // A component that is no control keeps its place in one number, X in the low 16 bits and Y
      // in the high: 10, 20 gives 20 * 65536 + 10 = 1310730. The casts to 16 bits keep a negative
      // X from spilling over into Y.
      C->SetDesignInfo(int32_t(uint32_t(uint16_t(X)) | uint32_t(uint16_t(Y)) << 16));
    }
  } catch (...) {
    C->Destroy();
    throw;
  }
  Modified();
  Select(C);
  return C;
}

void TFormDesigner::DeleteSelection() {
  // Only the outermost selected components are collected. One inside another selected container
  // goes with it, and destroying it again through its stale pointer would be an error.
  std::vector<TComponent*> Gone;
  for (TComponent* C : FSelected) {
    if (C == Root()) continue;
    bool Inside = false;
    if (auto* Ctl = DynCast<TControl>(C))
      for (TWinControl* P = Ctl->Parent(); P && !Inside; P = P->Parent())
        Inside = IsSelected(P) && P != Root();
    if (!Inside) Gone.push_back(C);
  }
  // With just the root selected there is nothing to delete, and no undo step is made.
  if (Gone.empty()) return;
  Checkpoint();
  // Whoever shows the selection lets go of it before it goes.
  Select(nullptr);
  for (TComponent* C : Gone) C->Destroy();
  Modified();
  Select(Root());
}

void TFormDesigner::NudgeSelection(int32_t DX, int32_t DY, bool Resize) {
  std::vector<TControl*> Cs = SelectedControls();
  if (Cs.empty()) return;
  // The key tells moving from sizing and names the selection, for example "move Button1 Label1 ",
  // so only nudges of the same kind on the same components share a step.
  Checkpoint(String(Resize ? "size " : "move ") + Names(FSelected));
  for (TControl* C : Cs)
    if (Resize)
      C->SetBounds(C->Left(), C->Top(), std::max<int32_t>(1, C->Width() + DX),
                   std::max<int32_t>(1, C->Height() + DY));
    else
      C->SetBounds(C->Left() + DX, C->Top() + DY, C->Width(), C->Height());
  Status(Cs.front());
  Modified();
}

void TFormDesigner::AlignSelection(TAlignCommand Command) {
  std::vector<TControl*> Cs = SelectedControls();
  if (Cs.size() < 2) return;
  std::vector<TRect> Rects;
  for (TControl* C : Cs) Rects.push_back(C->BoundsRect());
  // Controls in different containers line up by where they show, so the reference is taken in
  // each one's own parent's coordinates.
  TControl* Ref = Cs.front();
  // With the reference at 10, 10 in a container whose client area starts at screen 100, 100, this
  // is 110, 110. For a control whose parent starts at 60, 100, the reference then lies at 50, 10.
  TPoint RefAt = Ref->Parent()->ClientToScreen(TPoint{Ref->Left(), Ref->Top()});
  Checkpoint();
  // Starts at 1, as the reference itself stays where it is. Each control is aligned on its own
  // against it, so one result comes back per call.
  for (size_t I = 1; I < Cs.size(); ++I) {
    TPoint Here = Cs[I]->Parent()->ScreenToClient(RefAt);
    TRect R = AlignedBounds(Command, Bounds(Here.X, Here.Y, Ref->Width(), Ref->Height()), {Rects[I]})[0];
    Cs[I]->SetBoundsRect(R);
  }
  Modified();
}

void TFormDesigner::TabOrderFromSelection() {
  std::vector<TWinControl*> Cs;
  for (TControl* C : SelectedControls())
    if (auto* W = DynCast<TWinControl>(C)) Cs.push_back(W);
  if (Cs.empty()) return;
  Checkpoint();
  // Within each container, the selected take the places they held, in the order selected.
  std::vector<TWinControl*> Parents;
  for (TWinControl* C : Cs)
    if (std::find(Parents.begin(), Parents.end(), C->Parent()) == Parents.end())
      Parents.push_back(C->Parent());
  for (TWinControl* P : Parents) {
    std::vector<TWinControl*> Mine;
    std::vector<int32_t> Places;
    for (TWinControl* C : Cs)
      if (C->Parent() == P) {
        Mine.push_back(C);
        Places.push_back(C->TabOrder());
      }
    // Sorted places are dealt out in the order of selection: A, B and C holding 4, 0 and 2 are
    // given 0, 2 and 4.
    std::sort(Places.begin(), Places.end());
    for (size_t I = 0; I < Mine.size(); ++I) Mine[I]->SetTabOrder(Places[I]);
  }
  Modified();
}

// Sets both FBanding and FDrag, since a mouse move is ignored while FDrag is dkNone. Whether the
// band adds to the selection is settled by the keys held at the press, not at the release. The
// edges stay hidden until the first move.
void TFormDesigner::BeginBand(TWinControl* In, const TDesignMessage& M) {
  FBanding = true;
  FDrag = dkBand;
  FBandIn = In;
  FBandAdds = M.Shift.Contains(ssShift) || M.Shift.Contains(ssCtrl);
  FBandStart = FBandEnd = TPoint{M.X, M.Y};
  for (TPanel*& P : FBand) {
    P = new TPanel(nullptr);
    P->SetDesigning(true);
    P->SetBevelOuter(bvNone);
    P->SetColor(clHighlight);
    P->SetParentColor(false);
    P->SetVisible(false);
    P->SetParent(In);
    P->FreeNotification(FWatcher);
  }
}

// The band may be drawn in any direction, so the corners are sorted first. Both ends are included:
// from 10, 10 to 30, 20 the top edge is 21 pixels wide and the left one 11 high.
void TFormDesigner::MoveBand(TPoint At) {
  FBandEnd = At;
  int32_t L = std::min(FBandStart.X, At.X), T = std::min(FBandStart.Y, At.Y);
  int32_t R = std::max(FBandStart.X, At.X), B = std::max(FBandStart.Y, At.Y);
  TRect Edges[4] = {Bounds(L, T, R - L + 1, 1), Bounds(L, B, R - L + 1, 1), Bounds(L, T, 1, B - T + 1),
                    Bounds(R, T, 1, B - T + 1)};
  for (int I = 0; I < 4; ++I)
    if (FBand[I]) {
      FBand[I]->SetBoundsRect(Edges[I]);
      FBand[I]->SetVisible(true);
      FBand[I]->BringToFront();
    }
}

// Frees the edges in any case, but selects only if a band was under way, which lets Forget use it
// for clearing up.
void TFormDesigner::EndBand() {
  for (TPanel*& P : FBand)
    if (P) {
      P->Destroy();
      P = nullptr;
    }
  if (!FBanding) return;
  FBanding = false;
  TWinControl* F = FBandIn;
  FBandIn = nullptr;
  // A press and release on the same spot is a plain click and leaves the selection as the press
  // made it.
  if (!F || (FBandStart.X == FBandEnd.X && FBandStart.Y == FBandEnd.Y)) return;
  TRect Band{std::min(FBandStart.X, FBandEnd.X), std::min(FBandStart.Y, FBandEnd.Y),
             std::max(FBandStart.X, FBandEnd.X), std::max(FBandStart.Y, FBandEnd.Y)};
  std::vector<TComponent*> Hit;
  // What was selected before comes first, so the reference for aligning does not change when a
  // band adds to it.
  if (FBandAdds)
    for (TComponent* C : FSelected)
      if (C != Root()) Hit.push_back(C);
  // Only direct children of the container are looked at. The handles and the dots are among them
  // but have no owner, so the test of the owner passes them over.
  for (int I = 0; I < F->ControlCount(); ++I) {
    TControl* C = F->Controls(I);
    if (C->Owner() != Root()) continue;
    TRect B = C->BoundsRect();
    // Any overlap counts, the control need not lie wholly inside; edges that merely touch do not
    // count.
    if (B.Left < Band.Right && Band.Left < B.Right && B.Top < Band.Bottom && Band.Top < B.Bottom &&
        std::find(Hit.begin(), Hit.end(), C) == Hit.end())
      Hit.push_back(C);
  }
  SelectList(Hit);
}

// A press decides the kind of drag and stores the starting bounds, moves work from those, and the
// release ends it. Every case returns true, so the designed control does not act on the message
// itself.
bool TFormDesigner::IsDesignMsg(TControl* Sender, const TDesignMessage& M) {
  TCustomForm* Form = Module()->Form();
  switch (M.Kind) {
    case dmMouseDown: {
      if (M.Button != mbLeft) return true;
      // Handles are tried first, because by their missing owner they would otherwise be taken for
      // the container they stand in. A class waiting to be placed is kept through such a press.
      if (const THandle* H = HandleOf(Sender)) {
        FDrag = dkHandle;
        FDragMoved = false;
        FDragControl = H->Control;
        FHandleDX = H->DX;
        FHandleDY = H->DY;
        // Kept in screen pixels, since the sender itself moves during the drag and its client
        // coordinates would move along with it.
        FDragStart = Sender->ClientToScreen(TPoint{M.X, M.Y});
        FDragBounds = {{H->Control, H->Control->BoundsRect()}};
        return true;
      }
      if (FPlaceClass) {
        // Into the container clicked, else into the parent of the control clicked.
        TControl* At = Sender;
        int32_t X = M.X, Y = M.Y;
        // Each step up adds the control's offset, so X, Y end in the coordinates of the container
        // found: a click at 5, 5 on a button at 20, 30 in a panel gives 25, 35 in the panel.
        while (At && !(At->ControlStyle().Contains(csAcceptsControls) && DynCast<TWinControl>(At))) {
          X += At->Left();
          Y += At->Top();
          At = At->Parent();
        }
        TClass Class = FPlaceClass;
        // Cleared before placing, so one pick places one component, and a refused placement also
        // returns the mouse to selecting.
        FPlaceClass = nullptr;
        PlaceComponent(Class, static_cast<TWinControl*>(At), X, Y);
        return true;
      }
      if (Form && Form->HandleAllocated() && Form->CanFocus()) Form->SetFocus();
      // A part of a control that the module does not own (a grid's inner editor, the grid's dots)
      // stands for it.
      while (Sender && Sender != Form && Sender->Owner() != Root()) Sender = Sender->Parent();
      if (!Sender) return true;
      bool Adds = M.Shift.Contains(ssShift) || M.Shift.Contains(ssCtrl);
      // On the form, or on a container whose place its alignment fixes (it cannot be dragged), a
      // drag draws a rubber band over what it holds.
      auto* Box = DynCast<TWinControl>(Sender);
      if (Sender == Form ||
          (Box && Box->Align() != alNone && Box->ControlStyle().Contains(csAcceptsControls) && !Adds)) {
        // With Shift or Ctrl held, the selection is left alone for EndBand to add to.
        if (!Adds) Select(Sender == Form ? Root() : Sender);
        BeginBand(Box, M);
        return true;
      }
      if (Adds) {
        ToggleSelected(Sender);
        // A control just taken out of the selection must not start a drag.
        if (!IsSelected(Sender)) return true;
      } else if (!IsSelected(Sender)) {
        // Pressing a control that is already selected keeps the others selected, so the group can
        // be dragged together.
        Select(Sender);
      }
      FDragMoved = false;
      FDragControl = Sender;
      FDragStart = Sender->ClientToScreen(TPoint{M.X, M.Y});
      FDragBounds.clear();
      // On a control of 75 by 25 the corner begins at X 67 and Y 17; both must be reached.
      bool Corner = M.X >= Sender->Width() - ResizeZone && M.Y >= Sender->Height() - ResizeZone;
      FDrag = Corner ? dkSize : dkMove;
      // Sizing from the corner changes only the control grabbed, while moving takes the whole
      // selection along.
      if (FDrag == dkSize)
        FDragBounds.emplace_back(Sender, Sender->BoundsRect());
      else
        for (TControl* C : SelectedControls()) FDragBounds.emplace_back(C, C->BoundsRect());
      if (FDragBounds.empty()) FDrag = dkNone;
      return true;
    }
    case dmMouseMove: {
      if (FDrag == dkNone) return true;
      TPoint P = Sender->ClientToScreen(TPoint{M.X, M.Y});
      if (FBanding) {
        if (FBandIn) MoveBand(FBandIn->ScreenToClient(P));
        return true;
      }
      int32_t DX = P.X - FDragStart.X, DY = P.Y - FDragStart.Y;
      if (!FDragMoved && DX == 0 && DY == 0) return true;
      // Taken at the first real movement and only once, so a plain click leaves no undo step and a
      // whole drag is a single one.
      if (!FDragMoved) Checkpoint();
      FDragMoved = true;
      const TGridSettings& G = DesignGrid();
      auto Snap = [&](int32_t V) { return G.Snap ? SnapToGrid(V, G.Size) : V; };
      // The first entry stands in when the grabbed control is not in the list, as happens when a
      // selected container around it carries it.
      TRect Ref = FDragBounds.front().second;
      for (auto& [C, B] : FDragBounds)
        if (C == FDragControl) Ref = B;
      if (FDrag == dkMove) {
        // The control grabbed snaps; the others keep their places beside it.
        int32_t MX = Snap(Ref.Left + DX) - Ref.Left, MY = Snap(Ref.Top + DY) - Ref.Top;
        // Bounds are set from those at the press, not the current ones, so snapping errors do not
        // add up. If the grabbed control goes from 10 and 15 snaps to 16, all move by 6, and one
        // at 50 lands on 56.
        for (auto& [C, B] : FDragBounds) C->SetBounds(B.Left + MX, B.Top + MY, B.Width(), B.Height());
      } else {
        int32_t L = Ref.Left, T = Ref.Top, R = Ref.Right, B = Ref.Bottom;
        // A corner drag acts as the bottom right handle. In a handle's drag, a 0 leaves both edges
        // of that direction alone.
        int8_t HX = FDrag == dkSize ? 1 : FHandleDX, HY = FDrag == dkSize ? 1 : FHandleDY;
        // The dragged edge stops one pixel short of the opposite one: with the right edge at 100,
        // a left edge pulled to 120 stays at 99.
        if (HX < 0) L = std::min(Snap(L + DX), R - 1);
        if (HX > 0) R = std::max(Snap(R + DX), L + 1);
        if (HY < 0) T = std::min(Snap(T + DY), B - 1);
        if (HY > 0) B = std::max(Snap(B + DY), T + 1);
        FDragControl->SetBounds(L, T, R - L, B - T);
      }
      ShowMarks();
      Status(FDragControl);
      return true;
    }
    case dmMouseUp:
      if (FBanding) EndBand();
      // A band changes only the selection, so it does not mark the module changed. It is excluded
      // by kind because FDragMoved may still be set from an earlier drag.
      if (FDrag != dkNone && FDrag != dkBand && FDragMoved) Modified();
      FDrag = dkNone;
      FDragBounds.clear();
      FDragControl = nullptr;
      return true;
    case dmKeyDown: {
      bool Resize = M.Shift.Contains(ssShift);
      // The plain key is the fine step, Ctrl the grid's.
      int32_t Step = M.Shift.Contains(ssCtrl) ? std::max<int32_t>(1, DesignGrid().Size) : 1;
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
          // Escape climbs one level, from a control to its container and at last to the root. A
          // component that is no control has no parent to go to.
          if (auto* C = DynCast<TControl>(Selection()); C && C->Parent() && C != Root())
            Select(C->Parent() == Form ? Root() : C->Parent());
          break;
        default:
          // Keys handled above do not get here, even with Ctrl. Of the rest, those with Ctrl and
          // the 24 function keys are passed on.
          if (OnShortcut && (M.Shift.Contains(ssCtrl) || (M.Key >= VK_F1 && M.Key < VK_F1 + 24)))
            OnShortcut(M.Key, M.Shift);
          break;
      }
      return true;
    }
    default:
      return true;
  }
}

// Called when a component goes, perhaps in the middle of a drag: its pointer leaves the selection
// and the drag's list, and the drag stops if it was the one grabbed. The remaining marks are
// hidden here and come back with the next ShowMarks.
void TFormDesigner::Notification(TPersistent* AComponent, TOperation Operation) {
  if (Operation != opRemove) return;
  auto It = std::find(FSelected.begin(), FSelected.end(), AComponent);
  if (It == FSelected.end()) return;
  HideMarks();
  FSelected.erase(It);
  if (FDragControl == AComponent) FDrag = dkNone;
  std::erase_if(FDragBounds, [&](auto& P) { return P.first == AComponent; });
}

void TFormDesigner::Modified() {
  // An auto-sized control (a label, the height of an edit or a combo box) measures itself again on
  // reading: one sized by hand takes its measured size back now, so that what is saved is what
  // reads back.
  for (TControl* C : SelectedControls()) {
    if (auto* L = DynCast<TCustomLabel>(C); L && L->AutoSize()) {
      // Switching the setting off and on again makes the control measure itself; setting it to the
      // value it already has might do nothing.
      L->SetAutoSize(false);
      L->SetAutoSize(true);
    } else if (auto* E = DynCast<TCustomEdit>(C); E && E->AutoSize()) {
      E->SetAutoSize(false);
      E->SetAutoSize(true);
    }
  }
  // Comes after the sizes are corrected, so the change is reported with the final bounds, and the
  // handles are then placed around them.
  TModuleDesigner::Modified();
  ShowMarks();
}
