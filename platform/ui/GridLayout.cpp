// Where the grid's cells lie: the client area left by the border and the scroll bars, the columns
// and rows shown from LeftCol and TopRow, cell rectangles and hit tests, scrolling by whole cells
// and moving the current cell.
#include "platform/ui/Grids.h"

TRect TCustomGrid::ClientRect() const {
  const int32_t B = BorderWidth();
  int32_t W = std::max(0, FWidth - 2 * B), H = std::max(0, FHeight - 2 * B);
  // A scroll bar shows when the cells do not fit; one bar can make room for the other short.
  // Only whether they fit matters, so the sums stop once past the area: a grid of a hundred
  // thousand rows answers as fast as one of ten (every cell painted asks).
  int32_t Total = 0;
  for (size_t C = 0; C < FColWidths.size() && Total <= W; ++C) Total += FColWidths[C] + FGridLineWidth;
  int32_t TotalH = 0;
  for (size_t R = 0; R < FRowHeights.size() && TotalH <= H; ++R) TotalH += FRowHeights[R] + FGridLineWidth;
  bool CanV = FScrollBars == ssVertical || FScrollBars == ssBoth;
  bool CanH = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  bool V = false, Hz = false;
  for (int Pass = 0; Pass < 2; ++Pass) {
    V = CanV && TotalH > H - (Hz ? ScrollBarExtent : 0);
    Hz = CanH && Total > W - (V ? ScrollBarExtent : 0);
  }
  return Rect(0, 0, std::max(0, W - (V ? ScrollBarExtent : 0)), std::max(0, H - (Hz ? ScrollBarExtent : 0)));
}
TGridRect TCustomGrid::Selection() const {
  TGridRect R{std::min(FCol, FAnchorCol), std::min(FRow, FAnchorRow), std::max(FCol, FAnchorCol),
              std::max(FRow, FAnchorRow)};
  if (FOptions.Contains(goRowSelect)) {
    R.Left = FFixedCols;
    R.Right = ColCount() - 1;
  }
  return R;
}

void TCustomGrid::ClampCurrent() {
  auto Clamp = [](int32_t V, int32_t Lo, int32_t Hi) { return std::max(Lo, std::min(V, Hi)); };
  FCol = Clamp(FCol, FFixedCols, ColCount() - 1);
  FRow = Clamp(FRow, FFixedRows, RowCount() - 1);
  FAnchorCol = Clamp(FAnchorCol, FFixedCols, ColCount() - 1);
  FAnchorRow = Clamp(FAnchorRow, FFixedRows, RowCount() - 1);
  FLeftCol = Clamp(FLeftCol, FFixedCols, ColCount() - 1);
  FTopRow = Clamp(FTopRow, FFixedRows, RowCount() - 1);
}

int32_t TCustomGrid::VisibleColCount() const {
  int32_t W = ClientRect().Width(), X = 0, N = 0;
  for (int32_t C = 0; C < FFixedCols; ++C) X += FColWidths[size_t(C)] + FGridLineWidth;
  for (int32_t C = FLeftCol; C < ColCount(); ++C) {
    X += FColWidths[size_t(C)] + FGridLineWidth;
    if (X > W) break;
    ++N;
  }
  return N;
}

int32_t TCustomGrid::VisibleRowCount() const {
  int32_t H = ClientRect().Height(), Y = 0, N = 0;
  for (int32_t R = 0; R < FFixedRows; ++R) Y += FRowHeights[size_t(R)] + FGridLineWidth;
  for (int32_t R = FTopRow; R < RowCount(); ++R) {
    Y += FRowHeights[size_t(R)] + FGridLineWidth;
    if (Y > H) break;
    ++N;
  }
  return N;
}

int32_t TCustomGrid::ColLeft(int32_t ACol) const {
  if (ACol < 0 || ACol >= ColCount()) return -1;
  int32_t X = 0;
  if (ACol < FFixedCols) {
    for (int32_t C = 0; C < ACol; ++C) X += FColWidths[size_t(C)] + FGridLineWidth;
    return X;
  }
  if (ACol < FLeftCol) return -1;
  const int32_t W = ClientRect().Width();
  for (int32_t C = 0; C < FFixedCols; ++C) X += FColWidths[size_t(C)] + FGridLineWidth;
  for (int32_t C = FLeftCol; C < ACol && X < W; ++C) X += FColWidths[size_t(C)] + FGridLineWidth;
  return X < W ? X : -1;
}

int32_t TCustomGrid::RowTop(int32_t ARow) const {
  if (ARow < 0 || ARow >= RowCount()) return -1;
  int32_t Y = 0;
  if (ARow < FFixedRows) {
    for (int32_t R = 0; R < ARow; ++R) Y += FRowHeights[size_t(R)] + FGridLineWidth;
    return Y;
  }
  if (ARow < FTopRow) return -1;
  const int32_t H = ClientRect().Height();
  for (int32_t R = 0; R < FFixedRows; ++R) Y += FRowHeights[size_t(R)] + FGridLineWidth;
  for (int32_t R = FTopRow; R < ARow && Y < H; ++R) Y += FRowHeights[size_t(R)] + FGridLineWidth;
  return Y < H ? Y : -1;
}

TRect TCustomGrid::CellRect(int32_t ACol, int32_t ARow) const {
  int32_t X = ColLeft(ACol), Y = RowTop(ARow);
  if (X < 0 || Y < 0) return TRect{};
  return Bounds(X, Y, FColWidths[size_t(ACol)], FRowHeights[size_t(ARow)]);
}

bool TCustomGrid::MouseToCell(int32_t X, int32_t Y, int32_t& ACol, int32_t& ARow) const {
  // Only the cells shown can be under the mouse: the fixed ones, then from LeftCol and TopRow
  // until the area ends, however many rows the grid has.
  auto Find = [](int32_t At, int32_t Fixed, int32_t First, const std::vector<int32_t>& Sizes, int32_t Line,
                 int32_t Room) {
    int32_t Pos = 0;
    auto Step = [&](int32_t I) {
      bool Hit = At >= Pos && At < Pos + Sizes[size_t(I)] + Line;
      Pos += Sizes[size_t(I)] + Line;
      return Hit;
    };
    for (int32_t I = 0; I < Fixed && I < int32_t(Sizes.size()) && Pos < Room; ++I)
      if (Step(I)) return I;
    for (int32_t I = std::max(First, Fixed); I < int32_t(Sizes.size()) && Pos < Room; ++I)
      if (Step(I)) return I;
    return -1;
  };
  const TRect Client = ClientRect();
  ACol = Find(X, FFixedCols, FLeftCol, FColWidths, FGridLineWidth, Client.Width());
  ARow = Find(Y, FFixedRows, FTopRow, FRowHeights, FGridLineWidth, Client.Height());
  return ACol >= 0 && ARow >= 0;
}

void TCustomGrid::SetLeftCol(int32_t Value) {
  // Scrolled no further than what leaves the last columns filling the area.
  int32_t Max = ColCount() - 1, W = ClientRect().Width(), X = 0;
  for (int32_t C = 0; C < FFixedCols; ++C) X += FColWidths[size_t(C)] + FGridLineWidth;
  for (int32_t C = ColCount() - 1; C >= FFixedCols; --C) {
    X += FColWidths[size_t(C)] + FGridLineWidth;
    if (X > W) break;
    Max = C;
  }
  Value = std::max(FFixedCols, std::min(Value, Max));
  if (Value == FLeftCol) return;
  FLeftCol = Value;
  PlaceEditor();
  UpdatePeer();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::SetTopRow(int32_t Value) {
  int32_t Max = RowCount() - 1, H = ClientRect().Height(), Y = 0;
  for (int32_t R = 0; R < FFixedRows; ++R) Y += FRowHeights[size_t(R)] + FGridLineWidth;
  for (int32_t R = RowCount() - 1; R >= FFixedRows; --R) {
    Y += FRowHeights[size_t(R)] + FGridLineWidth;
    if (Y > H) break;
    Max = R;
  }
  Value = std::max(FFixedRows, std::min(Value, Max));
  if (Value == FTopRow) return;
  FTopRow = Value;
  PlaceEditor();
  UpdatePeer();
  Invalidate();
  TopLeftChanged();
}

// Every step raises OnTopLeftChanged, whose handler may free the grid.
bool TCustomGrid::ScrollInView(int32_t ACol, int32_t ARow) {
  TControlWatch Alive(this);
  if (ACol < FLeftCol)
    SetLeftCol(ACol);
  else
    while (ACol >= FLeftCol + std::max(1, VisibleColCount()) && FLeftCol < ACol) {
      int32_t Before = FLeftCol;
      SetLeftCol(FLeftCol + 1);
      if (Alive.Gone()) return false;
      if (FLeftCol == Before) break;
    }
  if (Alive.Gone()) return false;
  if (ARow < FTopRow)
    SetTopRow(ARow);
  else
    while (ARow >= FTopRow + std::max(1, VisibleRowCount()) && FTopRow < ARow) {
      int32_t Before = FTopRow;
      SetTopRow(FTopRow + 1);
      if (Alive.Gone()) return false;
      if (FTopRow == Before) break;
    }
  return !Alive.Gone();
}

bool TCustomGrid::MoveCurrent(int32_t ACol, int32_t ARow) {
  ACol = std::max(FFixedCols, std::min(ACol, ColCount() - 1));
  ARow = std::max(FFixedRows, std::min(ARow, RowCount() - 1));
  if (ACol == FCol && ARow == FRow) return true;
  TControlWatch Alive(this);
  bool Can = SelectCell(ACol, ARow);
  if (Alive.Gone()) return false;
  if (!Can) return true;
  if (!HideEditor(true) || Alive.Gone()) return !Alive.Gone();  // refused: the editor stays
  // The editor's commit may have run a pass that changed the rows.
  ACol = std::max(FFixedCols, std::min(ACol, ColCount() - 1));
  ARow = std::max(FFixedRows, std::min(ARow, RowCount() - 1));
  FCol = ACol;
  FRow = ARow;
  if (!FSelecting) {
    FAnchorCol = ACol;
    FAnchorRow = ARow;
  }
  if (!ScrollInView(ACol, ARow)) return false;
  Invalidate();
  if (FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
  return !Alive.Gone();
}
