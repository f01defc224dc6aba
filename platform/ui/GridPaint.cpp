// How the grid paints: its border, then every cell shown — the background by its state, the
// drawing hook, the raised look of title cells, the focus frame and the lines right of and below
// the cell. Everything goes through the canvas; a hook that frees the grid ends the painting.
#include "platform/ui/BasicControls.h"
#include "platform/ui/Grids.h"

namespace {
// The indices shown along one axis: the fixed ones, then from First while room is left.
std::vector<int32_t> ShownIndices(const std::vector<int32_t>& Sizes, int32_t Fixed, int32_t First,
                                  int32_t Line, int32_t Room) {
  std::vector<int32_t> Out;
  int32_t Pos = 0;
  for (int32_t I = 0; I < Fixed && Pos < Room; Pos += Sizes[size_t(I)] + Line, ++I) Out.push_back(I);
  for (int32_t I = First; I < int32_t(Sizes.size()) && Pos < Room; Pos += Sizes[size_t(I)] + Line, ++I)
    Out.push_back(I);
  return Out;
}
}  // namespace

void TCustomGrid::Paint() {
  TCanvas* C = Canvas();
  const int32_t B = BorderWidth();
  PaintBorder(B);
  const TRect Client = ClientRect();
  TControlWatch Alive(this);
  TCanvasState State(C);
  C->MoveOrigin(B, B);
  C->IntersectClip(Client);
  C->Brush()->SetColor(Color());
  C->FillRect(Client);
  const TGridRect Sel = Selection();
  const bool HasFocus = Focused();
  const std::vector<int32_t> Cols =
      ShownIndices(FColWidths, FFixedCols, FLeftCol, FGridLineWidth, Client.Width());
  const std::vector<int32_t> Rows =
      ShownIndices(FRowHeights, FFixedRows, FTopRow, FGridLineWidth, Client.Height());
  for (int32_t R : Rows)
    for (int32_t Cc : Cols) {
      PaintCell(Cc, R, CellState(Cc, R, Sel, HasFocus));
      // The hook's handler freed the grid, and its canvas with it: nothing is left to paint on,
      // and the canvas's state goes with the painter the widget ends.
      if (Alive.Gone()) return State.Abandon();
    }
}

void TCustomGrid::PaintBorder(int32_t B) {
  if (B <= 0) return;
  TRect R = Rect(0, 0, FWidth, FHeight);
  if (Ctl3D()) {
    Frame3D(Canvas(), R, clBtnShadow, clBtnHighlight, 1);
    Frame3D(Canvas(), R, cl3DDkShadow, cl3DLight, 1);
  } else {
    Frame3D(Canvas(), R, clWindowFrame, clWindowFrame, 1);
  }
}

TGridDrawState TCustomGrid::CellState(int32_t ACol, int32_t ARow, const TGridRect& Sel, bool HasFocus) const {
  TGridDrawState State;
  const bool Fixed = ACol < FFixedCols || ARow < FFixedRows;
  if (Fixed) State.Include(gdFixed);
  const bool InSel = !Fixed && ACol >= Sel.Left && ACol <= Sel.Right && ARow >= Sel.Top && ARow <= Sel.Bottom;
  const bool Current = ACol == FCol && ARow == FRow;
  if (Current && HasFocus) State.Include(gdFocused);
  // The current cell of a focused grid shows its focus frame, not the selection's colour.
  if (InSel &&
      (!Current || FOptions.Contains(goRowSelect) || FOptions.Contains(goDrawFocusSelected) || !HasFocus))
    State.Include(gdSelected);
  return State;
}

void TCustomGrid::PaintCell(int32_t ACol, int32_t ARow, TGridDrawState AState) {
  TCanvas* C = Canvas();
  const TRect Cell = CellRect(ACol, ARow);
  const bool Fixed = AState.Contains(gdFixed);
  C->Font()->Assign(Font());
  if (FDefaultDrawing) {
    if (Fixed) {
      C->Brush()->SetColor(FFixedColor);
    } else if (AState.Contains(gdSelected)) {
      C->Brush()->SetColor(clHighlight);
      C->Font()->SetColor(clHighlightText);
    } else {
      C->Brush()->SetColor(Color());
    }
    C->FillRect(Cell);
  } else {
    C->Brush()->SetColor(Fixed ? FFixedColor : Color());
  }
  {
    TControlWatch Alive(this);
    TCanvasState State(C);
    DrawCell(ACol, ARow, Cell, AState);
    if (Alive.Gone()) return State.Abandon();
  }
  if (FDefaultDrawing && Fixed && Ctl3D()) {
    TRect E = Cell;
    Frame3D(C, E, clBtnHighlight, clBtnShadow, 1);
  }
  if (FDefaultDrawing && AState.Contains(gdFocused) && !FOptions.Contains(goRowSelect) && !FEditorMode)
    PaintFocusFrame(Cell);
  PaintCellLines(Cell, Fixed);
}

void TCustomGrid::PaintFocusFrame(const TRect& Cell) {
  TCanvas* C = Canvas();
  C->Pen()->SetColor(clWindowFrame);
  C->Pen()->SetStyle(psDot);
  C->MoveTo(Cell.Left, Cell.Top);
  C->LineTo(Cell.Right - 1, Cell.Top);
  C->LineTo(Cell.Right - 1, Cell.Bottom - 1);
  C->LineTo(Cell.Left, Cell.Bottom - 1);
  C->LineTo(Cell.Left, Cell.Top);
  C->Pen()->SetStyle(psSolid);
}

void TCustomGrid::PaintCellLines(const TRect& Cell, bool Fixed) {
  if (FGridLineWidth <= 0) return;
  TCanvas* C = Canvas();
  const bool Vert = Fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
  const bool Horz = Fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
  C->Brush()->SetColor(Fixed ? clBlack : clSilver);
  if (Vert)
    C->FillRect(Rect(Cell.Right, Cell.Top, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth));
  if (Horz)
    C->FillRect(Rect(Cell.Left, Cell.Bottom, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth));
}
