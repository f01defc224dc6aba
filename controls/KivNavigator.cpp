// The navigator's buttons, drawn with the canvas, and what each does to the selector.
#include "controls/KivNavigator.h"

#include "platform/ui/BasicControls.h"
#include "platform/ui/Dialogs.h"

namespace {
inline constexpr const char* ConfirmDeleteText = "削除しますか?";
// The one order for layout, painting and hit testing, left to right. A button missing from this
// table would get no place, even if VisibleButtons contained it.
inline constexpr TNavigateBtn AllButtons[] = {nbFirst,  nbPrior,  nbNext,   nbLast,
                                              nbInsert, nbDelete, nbRefresh};

// A filled triangle pointing left (Dir -1) or right (Dir 1), its point at X, centred on Y.
void Triangle(TCanvas* C, int32_t X, int32_t Y, int32_t Size, int Dir) {
  for (int32_t I = 0; I < Size; ++I) {
    int32_t Col = X - Dir * I;
    C->MoveTo(Col, Y - I);
    C->LineTo(Col, Y + I + 1);
  }
}
// Two pixels wide and 2 * Size - 1 high, the height of the last column of a Triangle of the same
// Size, so that the two line up.
void Bar(TCanvas* C, int32_t X, int32_t Y, int32_t Size) {
  C->MoveTo(X, Y - Size + 1);
  C->LineTo(X, Y + Size);
  C->MoveTo(X + 1, Y - Size + 1);
  C->LineTo(X + 1, Y + Size);
}

void Glyph(TCanvas* C, TNavigateBtn B, const TRect& R) {
  const int32_t X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
  // A quarter of the shorter side, but at least 3: a face of 32 by 23 gives 23 / 4 = 5.
  const int32_t S = std::max(3, std::min(R.Width(), R.Height()) / 4);
  switch (B) {
    case nbFirst:
      Bar(C, X - S, Y, S);
      // The bar covers X - S and X - S + 1, so a point at X - S + 3 leaves one clear column
      // between them. nbLast mirrors this.
      Triangle(C, X - S + 3, Y, S, -1);
      break;
    case nbPrior:
      Triangle(C, X - S / 2, Y, S, -1);
      break;
    case nbNext:
      Triangle(C, X + S / 2, Y, S, 1);
      break;
    case nbLast:
      Triangle(C, X + S - 3, Y, S, 1);
      Bar(C, X + S - 1, Y, S);
      break;
    case nbInsert:
      // FillRect leaves out the right and bottom edges, so this stroke is two pixels thick and
      // runs from X - S to X + S. It uses the brush, while the triangles use the pen.
      C->FillRect(Rect(X - S, Y - 1, X + S + 1, Y + 1));
      C->FillRect(Rect(X - 1, Y - S, X + 1, Y + S + 1));
      break;
    case nbDelete:
      C->FillRect(Rect(X - S, Y - 1, X + S + 1, Y + 1));
      break;
    case nbRefresh: {
      // A ring open at the top right with an arrow head there: the data read again.
      const int32_t R = S;
      // R is the radius here and hides the rectangle parameter. The points run anticlockwise from
      // the top right, and the outline is left unclosed between the last and the first.
      const TPoint Ring[] = {{X + R / 2, Y - R}, {X - R / 2, Y - R}, {X - R, Y - R / 2}, {X - R, Y + R / 2},
                             {X - R / 2, Y + R}, {X + R / 2, Y + R}, {X + R, Y + R / 2}, {X + R, Y - R / 4}};
      // The second pass moves each point one pixel towards the centre on both axes, so the ring
      // thickens inwards and keeps its outer size.
      for (int Pass = 0; Pass < 2; ++Pass) {  // two pixels wide
        C->MoveTo(Ring[0].X, Ring[0].Y + Pass);
        for (const TPoint& P : Ring)
          C->LineTo(P.X + (P.X < X ? Pass : -Pass), P.Y + (P.Y < Y ? Pass : -Pass));
      }
      // Rows of 7, 5, 3 and 1 pixels: the head points down, with its tip on the ring's last point.
      for (int32_t I = 0; I < 4; ++I) {
        C->MoveTo(X + R - 3 + I, Y - R / 4 - 3 + I);
        C->LineTo(X + R + 4 - I, Y - R / 4 - 3 + I);
      }
      break;
    }
  }
}
}  // namespace

const TTypeInfo* TypeInfoFor(TypeTag<TNavigateBtn>) {
  static const TTypeInfo Info = EnumTypeInfo(
      "TNavigateBtn", {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbRefresh"});
  return &Info;
}

TClass TKivNavigator::StaticClass() {
  using N = TKivNavigator;
  static const TClassInfo Info =
      TClassBuilder<N>()
          .Publish({"Align"})
          .Property("ConfirmDelete", &N::ConfirmDelete, &N::SetConfirmDelete)
          .Default(1)
          .Publish({"Ctl3D"})
          .Property("DataSelector", &N::DataSelector, &N::SetDataSelector)
          .Publish({"DragCursor", "DragMode", "Enabled", "ParentCtl3D", "ParentShowHint", "PopupMenu",
                    "ShowHint", "TabOrder", "TabStop"})
          .Property("VisibleButtons", &N::VisibleButtons, &N::SetVisibleButtons)
          .Default(TNavButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbRefresh}.Bits())
          .Publish({"Visible"})
          .Property("OnClick", &N::OnClick)
          .Publish({"OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit"})
          .Property("OnInsert", &N::OnInsert)
          .Publish({"OnStartDrag"})
          .Build();
  return &Info;
}

TKivNavigator::TKivNavigator(TComponent* AOwner)
    : TCustomControl(AOwner),
      FBinding(this, new TDataViewLink(this), TNotifyEvent(this, &TKivNavigator::DataChange)) {
  // csOpaque promises that Paint covers the whole client area, which its first FillRect does.
  FControlStyle = {csCaptureMouse, csDoubleClicks, csOpaque};
  FWidth = 241;
  FHeight = 25;
}

void TKivNavigator::Destroy() {
  FBinding.Release();
  TCustomControl::Destroy();
}

void TKivNavigator::SetVisibleButtons(TNavButtonSet Value) {
  FVisibleButtons = Value;
  Invalidate();
}

// No enabled state is stored: Paint asks ButtonEnabled again for each button, so a repaint is
// enough.
void TKivNavigator::DataChange(TObject*) {
  Invalidate();
}

// A neighbour equal to the current object marks the end of the row, so first and prior go grey
// together, as do next and last. Refresh needs a selector but no object. At design time everything
// is disabled.
bool TKivNavigator::ButtonEnabled(TNavigateBtn Button) {
  TCustomDataSelector* S = DataSelector();
  if (!S || !Enabled() || !FVisibleButtons.Contains(Button) || InState(csDesigning)) return false;
  TDataObject* Data = S->Data();
  switch (Button) {
    case nbFirst:
    case nbPrior:
      return Data && S->GetPrev() != Data;
    case nbNext:
    case nbLast:
      return Data && S->GetNext() != Data;
    case nbInsert:
      return bool(OnInsert);
    case nbDelete:
      return Data != nullptr;
    case nbRefresh:
      return true;
  }
  return false;
}

TRect TKivNavigator::ButtonRect(TNavigateBtn Button) const {
  if (!FVisibleButtons.Contains(Button)) return TRect();
  int32_t Count = 0, Place = 0;
  for (TNavigateBtn B : AllButtons)
    if (FVisibleButtons.Contains(B)) {
      // Only shown buttons are counted, so hidden ones leave no gap. Count is at least 1
      // afterwards, because Button itself was found visible above; the division below relies on
      // that.
      if (B == Button) Place = Count;
      ++Count;
    }
  TRect R = ClientRect();
  // The last button takes the remainder: 241 pixels for seven buttons gives 34 each, and the last
  // runs from 204 to 241.
  int32_t W = R.Width() / Count;
  int32_t Left = R.Left + Place * W;
  return Rect(Left, R.Top, Place == Count - 1 ? R.Right : Left + W, R.Bottom);
}

void TKivNavigator::BtnClick(TNavigateBtn Button) {
  if (!ButtonEnabled(Button)) return;
  // Selector calls, the dialog and the event handlers can run application code that frees this
  // control, so Gone is asked before members are used again.
  TControlWatch Call(this);
  TCustomDataSelector* S = DataSelector();
  switch (Button) {
    case nbFirst:
      S->SetData(S->GetFirst());
      break;
    case nbPrior:
      S->SetData(S->GetPrev());
      break;
    case nbNext:
      S->SetData(S->GetNext());
      break;
    case nbLast:
      S->SetData(S->GetLast());
      break;
    case nbInsert: {
      TDataObject* Made = nullptr;
      OnInsert(this, Made);
      if (Call.Gone()) return;
      // The handler may also have switched the selector. The new object is selected only in the
      // selector the click began with; otherwise the present one is just told to update.
      if (Made && DataSelector() == S) {
        S->SetData(Made);
      } else if (DataSelector()) {
        DataSelector()->NotifyUpdate();
      }
      break;
    }
    case nbDelete:
      if (FConfirmDelete && MessageDlg(ConfirmDeleteText, mtConfirmation, {mbOK, mbCancel}) != mrOk) return;
      // Messages are still handled while the dialog is open, so the control or its selector may
      // have changed before the answer came.
      if (Call.Gone() || DataSelector() != S) return;
      try {
        S->DeleteObject();
      } catch (const Exception&) {
        // A deny-delete reference refused it: nothing was freed and the object stays selected.
        if (Call.Gone()) throw;
        // With the control still alive the error ends here, and the repaint and OnClick below
        // still follow.
        Application->HandleException(this);
      }
      break;
    case nbRefresh:
      S->NotifyUpdate();
      break;
  }
  if (Call.Gone()) return;
  Invalidate();
  // Kept last, since the handler may free the control.
  if (OnClick) OnClick(this, Button);
}

void TKivNavigator::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(ClientRect());
  for (TNavigateBtn B : AllButtons) {
    TRect R = ButtonRect(B);
    if (R.Width() <= 0) continue;
    TRect Face = R;
    // Frame3D shrinks Face by the border it draws, so the glyph is centred inside the frame.
    Frame3D(C, Face, clBtnHighlight, clBtnShadow, 1);
    TColor Ink = ButtonEnabled(B) ? clBtnText : clGrayText;
    C->Pen()->SetColor(Ink);
    C->Brush()->SetColor(Ink);
    Glyph(C, B, Face);
  }
}

void TKivNavigator::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWatch Call(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Call.Gone() || Button != mbLeft || InState(csDesigning)) return;
  // The button acts on the press, not the release. Returning at the first hit also keeps the loop
  // from touching a control that BtnClick's handlers have freed.
  for (TNavigateBtn B : AllButtons)
    if (ButtonRect(B).Contains({X, Y})) return BtnClick(B);
}

void TKivNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  FBinding.Removed(AComponent, Operation);
}

// --- The unit -----------------------------------------------------------------------------------
namespace KivNavigator {
void Initialize() {
  const TClass Classes[] = {TKivNavigator::StaticClass()};
  RegisterUnitClasses(Classes);
}
void Finalize() {
  UnRegisterClass(TKivNavigator::StaticClass());
}
}  // namespace KivNavigator
