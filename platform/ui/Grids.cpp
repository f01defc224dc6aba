// The grids: cells laid out and drawn by our own code, the current cell and the selection, the
// keyboard and mouse, column sizing, scrolling by whole cells, and the in-place editor.
#include "platform/ui/Grids.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include "platform/streams/Streams.h"
#include "platform/ui/BasicControls.h"
#include "platform/ui/UiPrivate.h"

namespace {
// ClientRect takes this width off the cell area and UpdateScrollBars gives the bars the same
// width, so both must keep using this one constant or a bar would overlap cells or leave a gap.
constexpr int32_t ScrollBarExtent = 16;
// The distance counts on both sides of the edge: with an edge at 64, a press from 61 to 67 starts
// sizing.
constexpr int32_t SizingMargin = 3;  // how near a column's edge the mouse starts sizing it

inline constexpr const char* FixedColsTooMany = "固定列の数は列の数より少なくしてください";
inline constexpr const char* FixedRowsTooMany = "固定行の数は行の数より少なくしてください";

// The grid's window: the cells are painted by the grid; the scroll bars and the in-place editor
// are the widget's own children.
class TGridEditor : public QLineEdit {
 public:
  // The line edit laid over the current cell. It keeps no text of its own for later: each edit
  // goes straight to the grid through textEdited, so closing the editor has nothing left to
  // commit.
  TGridEditor(TCustomGrid* Grid, QWidget* Parent) : QLineEdit(Parent), FGrid(Grid) {
    setFrame(false);
    hide();
    // textEdited comes only from the user's own edits, not from setText. ShowEditor can therefore
    // fill the editor without writing the text back, and code that sets text for the user must
    // call SetEditText itself.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& Text) {
      if (FGrid) TUiImpl::GridEditorChanged(FGrid, KStr(Text));
    });
  }
  // Not owned. TGridWidget's destructor sets it to null, so each use here tests it first.
  TCustomGrid* FGrid;

 protected:
  // Keys that end the edit or move to another cell go to the grid; the rest edit the text. Left,
  // Right, Home and End are not in the list, so they move the caret and not the current cell.
  void keyPressEvent(QKeyEvent* E) override {
    switch (E->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Tab:
        if (FGrid) return TUiImpl::GridEditorKey(FGrid, E->key());
        break;
      default:
        break;
    }
    QLineEdit::keyPressEvent(E);
  }
};

// Holds the bars and the editor as Qt children, so Qt deletes them with the widget. The cells
// themselves have no widgets.
class TGridWidget : public TPeerWidget<QWidget> {
 public:
  // Both bar handlers look the grid up again through Control() at each signal and do nothing when
  // it is gone or when Syncing says the change came from the grid.
  TGridWidget(TCustomGrid* Grid, QWidget* Parent)
      : TPeerWidget<QWidget>(Grid, Parent),
        VBar(new QScrollBar(Qt::Vertical, this)),
        HBar(new QScrollBar(Qt::Horizontal, this)),
        Editor(new TGridEditor(Grid, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, which is all that sizing
    // and drag selection need.
    setMouseTracking(false);
    VBar->hide();
    HBar->hide();
    QObject::connect(VBar, &QScrollBar::valueChanged, this, [this](int V) {
      if (auto* G = DynCast<TCustomGrid>(Control()); G && !Syncing) TUiImpl::GridScrolled(G, true, V);
    });
    QObject::connect(HBar, &QScrollBar::valueChanged, this, [this](int V) {
      if (auto* G = DynCast<TCustomGrid>(Control()); G && !Syncing) TUiImpl::GridScrolled(G, false, V);
    });
  }
  // The editor is a child and outlives this destructor's body, so its link to the grid is cut
  // here; a late signal or key then finds null.
  ~TGridWidget() override { Editor->FGrid = nullptr; }
  QScrollBar* VBar;
  QScrollBar* HBar;
  TGridEditor* Editor;
  // True while UpdateScrollBars sets ranges and values. Those calls emit valueChanged, which would
  // otherwise scroll the grid from a half-updated bar.
  bool Syncing = false;

 protected:
  void wheelEvent(QWheelEvent* E) override {
    auto* G = DynCast<TCustomGrid>(Control());
    if (!G || G->InState(csDesigning)) return;
    // A usual wheel notch of 120 gives 3 rows; rolling away from the user is positive in Qt, so
    // the sign is turned to make TopRow smaller. Turns under 40 give 0 and are dropped.
    int Steps = -E->angleDelta().y() / 40;
    if (Steps == 0) return;
    CallGuarded(G, [&] { G->SetTopRow(G->TopRow() + Steps); });
  }
};

// Null until the grid has a peer, so callers test the result. The cast relies on CreatePeer making
// a TGridWidget; a descendant that makes another kind of widget would break it.
TGridWidget* GridWidget(const TCustomGrid* G) {
  return G->Peer() ? static_cast<TGridWidget*>(G->Peer()) : nullptr;
}
}  // namespace

// Runs for each edit, so the cell already holds the text when the editor closes.
void TUiImpl::GridEditorChanged(TCustomGrid* Grid, const String& Text) {
  CallGuarded(Grid, [&] { Grid->SetEditText(Grid->FCol, Grid->FRow, Text); });
}

void TUiImpl::GridEditorKey(TCustomGrid* Grid, int Key) {
  CallGuarded(Grid, [&] {
    switch (Key) {
      case Qt::Key_Escape:
        // Back to the text the editor started with.
        Grid->SetEditText(Grid->FCol, Grid->FRow, Grid->FEditOriginal);
        Grid->HideEditor(false);
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Grid->HideEditor(true);
        break;
      default: {
        // The editor closes before the move, while FCol and FRow still name the edited cell. The
        // key then takes the same path as one pressed on the grid itself.
        Grid->HideEditor(true);
        // KeyDown takes the key by reference and sets it to 0 when used, so it needs a variable
        // and not a constant.
        uint16_t K = Key == Qt::Key_Up         ? VK_UP
                     : Key == Qt::Key_Down     ? VK_DOWN
                     : Key == Qt::Key_PageUp   ? VK_PRIOR
                     : Key == Qt::Key_PageDown ? VK_NEXT
                                               : VK_TAB;
        Grid->KeyDown(K, {});
        break;
      }
    }
  });
}

// Value is a row or column index, not pixels, because UpdateScrollBars sets the ranges in cells.
// The setters clamp it and then write the accepted position back to the bar.
void TUiImpl::GridScrolled(TCustomGrid* Grid, bool Vertical, int Value) {
  CallGuarded(Grid, [&] {
    if (Vertical)
      Grid->SetTopRow(Value);
    else
      Grid->SetLeftCol(Value);
  });
}

// --- Type information ---------------------------------------------------------------------------
const TTypeInfo* TypeInfoFor(TypeTag<TGridOption>) {
  // Built at the first call and shared after that, so the returned pointer stays valid for the
  // whole run.
  static const TTypeInfo Info = EnumTypeInfo(
      "TGridOption", {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
                      "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving",
                      "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TScrollStyle>) {
  static const TTypeInfo Info =
      EnumTypeInfo("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  return &Info;
}

// --- TCustomGrid --------------------------------------------------------------------------------
TClass TCustomGrid::StaticClass() {
  using G = TCustomGrid;
  // The defaults of 5, 64 and 24 agree with the vectors the constructor fills; change them
  // together. The properties are unpublished here and TDrawGrid publishes them by name. ColCount
  // has to be set before FixedCols and RowCount before FixedRows, since the fixed setters throw
  // when the value is not below the current count.
  static const TClassInfo Info =
      TClassBuilder<G>()
          .Property("BorderStyle", &G::BorderStyle, &G::SetBorderStyle)
          .Type(BorderStyleTypeInfo())
          .Default(bsSingle)
          .Unpublished()
          .Property("ColCount", &G::ColCount, &G::SetColCount)
          .Default(5)
          .Unpublished()
          .Property("DefaultColWidth", &G::DefaultColWidth, &G::SetDefaultColWidth)
          .Default(64)
          .Unpublished()
          .Property("DefaultRowHeight", &G::DefaultRowHeight, &G::SetDefaultRowHeight)
          .Default(24)
          .Unpublished()
          .Property("DefaultDrawing", &G::DefaultDrawing, &G::SetDefaultDrawing)
          .Default(1)
          .Unpublished()
          .Property("FixedColor", &G::FixedColor, &G::SetFixedColor)
          .Type(ColorTypeInfo())
          .Default(clBtnFace)
          .Unpublished()
          .Property("FixedCols", &G::FixedCols, &G::SetFixedCols)
          .Default(1)
          .Unpublished()
          .Property("RowCount", &G::RowCount, &G::SetRowCount)
          .Default(5)
          .Unpublished()
          .Property("FixedRows", &G::FixedRows, &G::SetFixedRows)
          .Default(1)
          .Unpublished()
          .Property("GridLineWidth", &G::GridLineWidth, &G::SetGridLineWidth)
          .Default(1)
          .Unpublished()
          .Property("Options", &G::Options, &G::SetOptions)
          .Default(
              TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect}.Bits())
          .Unpublished()
          .Property("ScrollBars", &G::ScrollBars, &G::SetScrollBars)
          .Default(ssBoth)
          .Unpublished()
          .ReadOnly("VisibleColCount", &G::VisibleColCount)
          .Unpublished()
          .ReadOnly("VisibleRowCount", &G::VisibleRowCount)
          .Unpublished()
          .Define("ColWidths", &G::ReadColWidths, &G::WriteColWidths, &G::StoreColWidths)
          .Define("RowHeights", &G::ReadRowHeights, &G::WriteRowHeights, &G::StoreRowHeights)
          .Build();
  return &Info;
}

// No separate counts are set: the lengths of the two size vectors are the column and row counts,
// here 5 columns of 64 and 5 rows of 24.
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner), FColWidths(5, 64), FRowHeights(5, 24) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FWidth = 320;
  FHeight = 120;
  SetTabStop(true);
  SetParentColor(false);
  FColor = clWindow;
}

// The cell area, moved to start at 0, 0: the border and any scroll bars are taken off the size,
// but the border offset is not in the result. Paint, the mouse methods and PlaceEditor add or
// subtract that offset themselves.
TRect TCustomGrid::ClientRect() const {
  // The border is 2 pixels in 3D, 1 when flat and 0 without one. The same expression stands in
  // Paint, PlaceEditor, the mouse methods and UpdateScrollBars, and all must agree or clicks and
  // drawing drift apart.
  int32_t B = FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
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
  // Two passes, since one bar can call for the other. With an area of 100 by 100, columns
  // totalling 110 and rows 95, pass one finds only the horizontal bar; it leaves 84 in height, so
  // pass two adds the vertical one.
  for (int Pass = 0; Pass < 2; ++Pass) {
    V = CanV && TotalH > H - (Hz ? ScrollBarExtent : 0);
    Hz = CanH && Total > W - (V ? ScrollBarExtent : 0);
  }
  return Rect(0, 0, std::max(0, W - (V ? ScrollBarExtent : 0)), std::max(0, H - (Hz ? ScrollBarExtent : 0)));
}

// Keeps at least one column. Columns that stay keep their widths and new ones get the default
// width.
void TCustomGrid::SetColCount(int32_t Value) {
  Value = std::max<int32_t>(1, Value);
  int32_t Old = ColCount();
  if (Value == Old) return;
  FColWidths.resize(size_t(Value), FDefaultColWidth);
  // At least one column must scroll, so going down to 2 columns with 2 fixed leaves 1 fixed. This
  // comes before ClampCurrent, which uses the fixed count as its lower limit.
  if (FFixedCols >= Value) FFixedCols = Value - 1;
  ClampCurrent();
  // Called with the old counts once the new ones are in force, so an override can compare the two;
  // TStringGrid drops its cells outside the grid here.
  SizeChanged(Old, RowCount());
  UpdatePeer();
  Invalidate();
}

void TCustomGrid::SetRowCount(int32_t Value) {
  Value = std::max<int32_t>(1, Value);
  int32_t Old = RowCount();
  if (Value == Old) return;
  FRowHeights.resize(size_t(Value), FDefaultRowHeight);
  if (FFixedRows >= Value) FFixedRows = Value - 1;
  ClampCurrent();
  SizeChanged(ColCount(), Old);
  UpdatePeer();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int32_t Value) {
  // Unlike the counts, a value out of range is refused and not clamped, and nothing has changed
  // when the exception leaves.
  if (Value < 0 || Value >= ColCount()) throw EInvalidOperation(FixedColsTooMany);
  // The scrolling part starts again just after the fixed columns, and so does the current cell.
  FFixedCols = Value;
  // The current cell moves without asking SelectCell, and the selection shrinks to that column
  // because the anchor moves too.
  FLeftCol = FCol = FAnchorCol = Value;
  ClampCurrent();
  UpdatePeer();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int32_t Value) {
  if (Value < 0 || Value >= RowCount()) throw EInvalidOperation(FixedRowsTooMany);
  FFixedRows = Value;
  // Top row, current row and anchor all go to the first row that scrolls, as SetFixedCols does for
  // columns.
  FTopRow = FRow = FAnchorRow = Value;
  ClampCurrent();
  UpdatePeer();
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  FFixedColor = Value;
  Invalidate();
}

// Overwrites each single width, so widths set or read one by one have to come after this call.
void TCustomGrid::SetDefaultColWidth(int32_t Value) {
  FDefaultColWidth = std::max<int32_t>(0, Value);
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int32_t Value) {
  FDefaultRowHeight = std::max<int32_t>(0, Value);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  RowHeightsChanged();
}

int32_t TCustomGrid::ColWidths(int32_t Index) const {
  // ListIndexError must not return, since the access below has no test of its own.
  if (Index < 0 || Index >= ColCount()) ListIndexError(Index);
  return FColWidths[size_t(Index)];
}
void TCustomGrid::SetColWidths(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= ColCount()) ListIndexError(Index);
  // A width of 0 is allowed and hides the column; negative values become 0, so the running sums of
  // positions never go backwards.
  FColWidths[size_t(Index)] = std::max<int32_t>(0, Value);
  ColWidthsChanged();
}
int32_t TCustomGrid::RowHeights(int32_t Index) const {
  if (Index < 0 || Index >= RowCount()) ListIndexError(Index);
  return FRowHeights[size_t(Index)];
}
void TCustomGrid::SetRowHeights(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= RowCount()) ListIndexError(Index);
  FRowHeights[size_t(Index)] = std::max<int32_t>(0, Value);
  RowHeightsChanged();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
  FDefaultDrawing = Value;
  Invalidate();
}
void TCustomGrid::SetGridLineWidth(int32_t Value) {
  FGridLineWidth = std::max<int32_t>(0, Value);
  UpdatePeer();
  Invalidate();
}
void TCustomGrid::SetOptions(TGridOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  // The editor must not stay open once editing is off. It closes after FOptions changes, and the
  // text typed so far stays in the cell.
  if (!Value.Contains(goEditing)) HideEditor(true);
  Invalidate();
}
void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  UpdatePeer();
  Invalidate();
}
void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  UpdatePeer();
  Invalidate();
}

// The block between the anchor and the current cell, in whichever direction it was made, with all
// four sides inside the selection. Anchor column 4 and current column 2 give 2 to 4.
TGridRect TCustomGrid::Selection() const {
  TGridRect R{std::min(FCol, FAnchorCol), std::min(FRow, FAnchorRow), std::max(FCol, FAnchorCol),
              std::max(FRow, FAnchorRow)};
  // Whole rows: all columns that scroll count as selected whatever column is current, while the
  // rows still run from the anchor to the current one.
  if (FOptions.Contains(goRowSelect)) {
    R.Left = FFixedCols;
    R.Right = ColCount() - 1;
  }
  return R;
}

// Brings the current cell, the anchor and the scroll position back among the cells that scroll. It
// needs the fixed counts below the total counts; otherwise the lower limit wins and the index lies
// past the end.
void TCustomGrid::ClampCurrent() {
  auto Clamp = [](int32_t V, int32_t Lo, int32_t Hi) { return std::max(Lo, std::min(V, Hi)); };
  FCol = Clamp(FCol, FFixedCols, ColCount() - 1);
  FRow = Clamp(FRow, FFixedRows, RowCount() - 1);
  FAnchorCol = Clamp(FAnchorCol, FFixedCols, ColCount() - 1);
  FAnchorRow = Clamp(FAnchorRow, FFixedRows, RowCount() - 1);
  FLeftCol = Clamp(FLeftCol, FFixedCols, ColCount() - 1);
  FTopRow = Clamp(FTopRow, FFixedRows, RowCount() - 1);
}

// Counts the scrolling columns shown whole from LeftCol on, without the fixed ones. The grid line
// right of a column must fit too. The answer can be 0, so callers that divide the area into pages
// use at least 1.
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

// The left edge in client coordinates, or -1 when the column does not exist, is scrolled off to
// the left or starts beyond the right edge. A column cut off by the right edge still has a
// position.
int32_t TCustomGrid::ColLeft(int32_t ACol) const {
  if (ACol < 0 || ACol >= ColCount()) return -1;
  int32_t X = 0;
  // Fixed columns do not scroll, so their position depends only on the fixed columns before them.
  if (ACol < FFixedCols) {
    for (int32_t C = 0; C < ACol; ++C) X += FColWidths[size_t(C)] + FGridLineWidth;
    return X;
  }
  if (ACol < FLeftCol) return -1;
  const int32_t W = ClientRect().Width();
  for (int32_t C = 0; C < FFixedCols; ++C) X += FColWidths[size_t(C)] + FGridLineWidth;
  // Stops at the right edge, so a far column costs no more than the ones shown. The sum has then
  // reached W and the answer below is -1.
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

// The cell without its grid lines, or an empty rectangle when it is not shown. A cell cut off by
// the edge gives its full size, so the result can reach outside ClientRect.
TRect TCustomGrid::CellRect(int32_t ACol, int32_t ARow) const {
  int32_t X = ColLeft(ACol), Y = RowTop(ARow);
  if (X < 0 || Y < 0) return TRect{};
  return Bounds(X, Y, FColWidths[size_t(ACol)], FRowHeights[size_t(ARow)]);
}

// Takes client coordinates, the border already subtracted. Each axis is searched alone, and one
// that finds nothing gives -1, so ACol and ARow are valid together only when the answer is true.
bool TCustomGrid::MouseToCell(int32_t X, int32_t Y, int32_t& ACol, int32_t& ARow) const {
  // Only the cells shown can be under the mouse: the fixed ones, then from LeftCol and TopRow
  // until the area ends, however many rows the grid has.
  auto Find = [](int32_t At, int32_t Fixed, int32_t First, const std::vector<int32_t>& Sizes, int32_t Line,
                 int32_t Room) {
    int32_t Pos = 0;
    auto Step = [&](int32_t I) {
      // The grid line belongs to the cell before it: with widths of 64 and a line of 1, X = 64 is
      // still column 0 and 65 is column 1.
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
  // Returning when nothing changes ends the round trip between grid and scroll bar and keeps
  // TopLeftChanged to real scrolls.
  if (Value == FLeftCol) return;
  FLeftCol = Value;
  // The editor is a widget and does not move with the painted cells, so it has to be placed again
  // after each scroll.
  PlaceEditor();
  UpdatePeer();
  Invalidate();
  TopLeftChanged();
}

// Same as SetLeftCol for rows. With 120 pixels, rows of 24 and a line of 1, one fixed row and 10
// rows in all, rows 9, 8 and 7 bring the sum to 100 and row 6 would make 125, so the highest
// TopRow is 7.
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

// Scrolls only as far as needed to show the cell: straight to it when it lies before the view,
// otherwise one step at a time, since sizes differ and the number of visible cells changes with
// each step.
void TCustomGrid::ScrollInView(int32_t ACol, int32_t ARow) {
  if (ACol < FLeftCol)
    SetLeftCol(ACol);
  else
    while (ACol >= FLeftCol + std::max(1, VisibleColCount()) && FLeftCol < ACol) {
      int32_t Before = FLeftCol;
      SetLeftCol(FLeftCol + 1);
      // SetLeftCol clamps, so a step can change nothing; without this test the loop would not end.
      if (FLeftCol == Before) break;
    }
  if (ARow < FTopRow)
    SetTopRow(ARow);
  else
    while (ARow >= FTopRow + std::max(1, VisibleRowCount()) && FTopRow < ARow) {
      int32_t Before = FTopRow;
      SetTopRow(FTopRow + 1);
      if (FTopRow == Before) break;
    }
}

// The way by which keys and mouse change the current cell. The target is clamped to the scrolling
// cells, then SelectCell may refuse it before anything has changed.
void TCustomGrid::MoveCurrent(int32_t ACol, int32_t ARow) {
  ACol = std::max(FFixedCols, std::min(ACol, ColCount() - 1));
  ARow = std::max(FFixedRows, std::min(ARow, RowCount() - 1));
  if (ACol == FCol && ARow == FRow) return;
  if (!SelectCell(ACol, ARow)) return;
  // Closed before FCol and FRow change, because the editor's text and position are tied to them.
  HideEditor(true);
  FCol = ACol;
  FRow = ARow;
  // While a range is being extended the anchor stays, so the selection grows from it; otherwise
  // the selection becomes the new cell alone.
  if (!FSelecting) {
    FAnchorCol = ACol;
    FAnchorRow = ARow;
  }
  ScrollInView(ACol, ARow);
  Invalidate();
  if (FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
}

// Repaints the whole grid whatever cell is named, so callers need not check that the cell is
// shown.
void TCustomGrid::InvalidateCell(int32_t, int32_t) {
  Invalidate();
}

void TCustomGrid::SetEditorMode(bool Value) {
  if (Value)
    ShowEditor();
  else
    HideEditor(true);
}

// Editing needs goEditing, and row selection rules it out because there the row and not a cell is
// current.
bool TCustomGrid::CanEditShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && !InState(csDesigning) &&
         FCol >= FFixedCols && FRow >= FFixedRows;
}

// May do nothing, so a caller that goes on to use the editor must check FEditorMode afterwards, as
// KeyPress does.
void TCustomGrid::ShowEditor() {
  if (!CanEditShow()) return;
  HandleNeeded();
  TGridWidget* W = GridWidget(this);
  if (!W) return;
  // Kept for Escape, which writes this text back to the cell.
  FEditOriginal = GetEditText(FCol, FRow);
  // Set before PlaceEditor, which returns at once when the mode is off.
  FEditorMode = true;
  W->Editor->setText(QStr(FEditOriginal));
  W->Editor->setFont(ToQFont(Font()));
  PlaceEditor();
  W->Editor->show();
  W->Editor->setFocus(Qt::OtherFocusReason);
  W->Editor->selectAll();
}

// The argument has no effect: the text is already in the cell, and Escape restores the old one
// before it calls this.
void TCustomGrid::HideEditor(bool) {
  if (!FEditorMode) return;
  // Cleared before the widgets are touched, so a call that comes back in while the focus moves
  // returns at the test above.
  FEditorMode = false;
  if (TGridWidget* W = GridWidget(this)) {
    W->Editor->hide();
    // Hands the keyboard back to the grid, so the arrow keys go on moving the current cell.
    W->setFocus(Qt::OtherFocusReason);
  }
  Invalidate();
}

void TCustomGrid::PlaceEditor() {
  TGridWidget* W = GridWidget(this);
  if (!W || !FEditorMode) return;
  TRect R = CellRect(FCol, FRow);
  int32_t B = FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
  // The cell is scrolled out of view or has no width. Only the widget hides; FEditorMode stays on,
  // so scrolling back shows the editor again with its text.
  if (R.Width() <= 0) {
    W->Editor->hide();
    return;
  }
  // CellRect starts inside the border but the widget's coordinates start at its outer edge, so the
  // border is added.
  W->Editor->setGeometry(R.Left + B, R.Top + B, R.Width(), R.Height());
  W->Editor->show();
}

void TCustomGrid::Loaded() {
  TCustomControl::Loaded();
  // The stored properties are all set by now, so indexes that depended on counts read later can be
  // brought into range.
  ClampCurrent();
  UpdatePeer();
}

void TCustomGrid::Resize() {
  TCustomControl::Resize();
  // A new size changes which bars are needed and how many cells fit.
  UpdatePeer();
}

// --- Hooks --------------------------------------------------------------------------------------
void TCustomGrid::DrawCell(int32_t, int32_t, TRect, TGridDrawState) {}
String TCustomGrid::GetEditText(int32_t, int32_t) {
  return {};
}
void TCustomGrid::SetEditText(int32_t, int32_t, const String&) {}
String TCustomGrid::GetEditMask(int32_t, int32_t) {
  return {};
}
bool TCustomGrid::SelectCell(int32_t, int32_t) {
  return true;
}
void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::ColumnMoved(int32_t, int32_t) {}
void TCustomGrid::RowMoved(int32_t, int32_t) {}
// Runs after each change of a column width, from code, a stored form or a drag. An override has to
// call it, or the editor and the scroll bars keep the old layout.
void TCustomGrid::ColWidthsChanged() {
  PlaceEditor();
  UpdatePeer();
  Invalidate();
}
void TCustomGrid::RowHeightsChanged() {
  PlaceEditor();
  UpdatePeer();
  Invalidate();
}
void TCustomGrid::SizeChanged(int32_t, int32_t) {}

// --- Painting -----------------------------------------------------------------------------------
void TCustomGrid::Paint() {
  TCanvas* C = Canvas();
  TCanvasPainter* P = C->Painter();
  const int32_t B = FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
  TRect Whole = Rect(0, 0, FWidth, FHeight);
  if (B > 0) {
    // Two one-pixel frames make up the 2-pixel 3D border, one frame the flat border of 1.
    TRect R = Whole;
    if (Ctl3D()) {
      Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
      Frame3D(C, R, cl3DDkShadow, cl3DLight, 1);
    } else {
      Frame3D(C, R, clWindowFrame, clWindowFrame, 1);
    }
  }
  const TRect Client = ClientRect();
  // Paired with the restore at the end, so the shift by the border and the clipping last only for
  // the cells.
  P->Painter->save();
  P->Painter->translate(B, B);
  P->Painter->setClipRect(ToQRect(Client), Qt::IntersectClip);
  C->Brush()->SetColor(Color());
  C->FillRect(Client);

  const TGridRect Sel = Selection();
  const bool HasFocus = Focused();
  // The columns and rows shown: the fixed ones, then from LeftCol and TopRow while room is left.
  std::vector<int32_t> Cols, Rows;
  auto Collect = [](std::vector<int32_t>& Out, const std::vector<int32_t>& Sizes, int32_t Fixed,
                    int32_t First, int32_t Line, int32_t Room) {
    int32_t Pos = 0;
    // The room is tested before a cell is added, so the last one may be cut off by the edge. Sizes
    // include the grid line, as in ColLeft and RowTop.
    for (int32_t I = 0; I < Fixed && Pos < Room; Pos += Sizes[size_t(I)] + Line, ++I) Out.push_back(I);
    for (int32_t I = First; I < int32_t(Sizes.size()) && Pos < Room; Pos += Sizes[size_t(I)] + Line, ++I)
      Out.push_back(I);
  };
  Collect(Cols, FColWidths, FFixedCols, FLeftCol, FGridLineWidth, Client.Width());
  Collect(Rows, FRowHeights, FFixedRows, FTopRow, FGridLineWidth, Client.Height());
  for (int32_t R : Rows) {
    for (int32_t Cc : Cols) {
      TRect Cell = CellRect(Cc, R);
      const bool Fixed = Cc < FFixedCols || R < FFixedRows;
      TGridDrawState State;
      if (Fixed) State.Include(gdFixed);
      const bool InSel = !Fixed && Cc >= Sel.Left && Cc <= Sel.Right && R >= Sel.Top && R <= Sel.Bottom;
      const bool Current = Cc == FCol && R == FRow;
      if (Current && HasFocus) State.Include(gdFocused);
      // With the focus in the grid, the current cell stays out of the highlight so that it stands
      // out in a range. It is highlighted with row selection, with goDrawFocusSelected or when the
      // grid has no focus.
      if (InSel &&
          (!Current || FOptions.Contains(goRowSelect) || FOptions.Contains(goDrawFocusSelected) || !HasFocus))
        State.Include(gdSelected);
      // Fresh for each cell: the highlight text colour, or whatever DrawCell did to the font of
      // the cell before, must not carry over.
      C->Font()->Assign(Font());
      if (FDefaultDrawing) {
        if (Fixed) {
          C->Brush()->SetColor(FFixedColor);
        } else if (State.Contains(gdSelected)) {
          C->Brush()->SetColor(clHighlight);
          C->Font()->SetColor(clHighlightText);
        } else {
          C->Brush()->SetColor(Color());
        }
        C->FillRect(Cell);
      } else {
        // Without default drawing nothing is filled; the brush is only set to the right colour for
        // DrawCell to use.
        C->Brush()->SetColor(Fixed ? FFixedColor : Color());
      }
      // Keeps clipping or shifts set on the painter by DrawCell away from the frame, the lines and
      // the next cell.
      P->Painter->save();
      DrawCell(Cc, R, Cell, State);
      P->Painter->restore();
      if (FDefaultDrawing && Fixed && Ctl3D()) {
        TRect E = Cell;
        Frame3D(C, E, clBtnHighlight, clBtnShadow, 1);
      }
      if (FDefaultDrawing && State.Contains(gdFocused) && !FOptions.Contains(goRowSelect) && !FEditorMode) {
        C->Pen()->SetColor(clWindowFrame);
        C->Pen()->SetStyle(psDot);
        // Right and Bottom lie outside the cell, hence the - 1. LineTo leaves out its end point,
        // so the four lines meet at the corners without drawing one twice. A cell of 64 by 24 at
        // 0, 0 runs through 63, 0 and 63, 23.
        TRect F = Cell;
        C->MoveTo(F.Left, F.Top);
        C->LineTo(F.Right - 1, F.Top);
        C->LineTo(F.Right - 1, F.Bottom - 1);
        C->LineTo(F.Left, F.Bottom - 1);
        C->LineTo(F.Left, F.Top);
        // The pen belongs to the canvas and not to the cell, so it is put back to solid for the
        // next DrawCell.
        C->Pen()->SetStyle(psSolid);
      }
      // The lines right of and below the cell.
      if (FGridLineWidth > 0) {
        bool Vert = Fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
        bool Horz = Fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
        C->Brush()->SetColor(Fixed ? clBlack : clSilver);
        if (Vert)
          C->FillRect(Rect(Cell.Right, Cell.Top, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth));
        if (Horz)
          C->FillRect(
              Rect(Cell.Left, Cell.Bottom, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth));
      }
    }
  }
  P->Painter->restore();
}

// --- Input --------------------------------------------------------------------------------------
void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The inherited call can set the key to 0 to show that it has been used, and then the grid does
  // nothing more.
  if (Key == 0 || InState(csDesigning)) return;
  const bool Extend =
      Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
  int32_t C = FCol, R = FRow;
  // One row fewer than is shown, so a row stays in sight as a guide: 4 visible rows move by 3. It
  // is at least 1, or the key would not move at all in a low grid.
  const int32_t Page = std::max(1, VisibleRowCount() - 1);
  switch (Key) {
    case VK_UP:
      --R;
      break;
    case VK_DOWN:
      ++R;
      break;
    case VK_LEFT:
      // With whole rows selected the current column does not matter, so the key scrolls sideways
      // instead.
      if (FOptions.Contains(goRowSelect)) return SetLeftCol(FLeftCol - 1);
      --C;
      break;
    case VK_RIGHT:
      if (FOptions.Contains(goRowSelect)) return SetLeftCol(FLeftCol + 1);
      ++C;
      break;
    case VK_PRIOR:
      R -= Page;
      break;
    case VK_NEXT:
      R += Page;
      break;
    case VK_HOME:
      if (Shift.Contains(ssCtrl)) R = FFixedRows;
      C = FFixedCols;
      break;
    case VK_END:
      if (Shift.Contains(ssCtrl)) R = RowCount() - 1;
      C = ColCount() - 1;
      break;
    case VK_TAB:
      // The key stays unused without goTabs, so it can still serve to leave the grid.
      if (!FOptions.Contains(goTabs)) return;
      if (Shift.Contains(ssShift)) {
        if (--C < FFixedCols) C = ColCount() - 1, --R;
      } else if (++C >= ColCount()) {
        C = FFixedCols, ++R;
      }
      break;
    case VK_F2:
    case VK_RETURN:
      if (FOptions.Contains(goEditing)) {
        ShowEditor();
        Key = 0;
      }
      return;
    default:
      return;
  }
  // Marks the key as used. C and R may lie outside the grid here; MoveCurrent clamps them.
  Key = 0;
  // Set only around this one move, so that MoveCurrent leaves the anchor in place while Shift
  // extends the range.
  FSelecting = Extend;
  MoveCurrent(C, R);
  FSelecting = false;
  Invalidate();
}

void TCustomGrid::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  // Typing on a cell starts the editor with what was typed.
  if (Key == 0 || !FOptions.Contains(goEditing) || FEditorMode || uint8_t(Key) < 0x20) return;
  ShowEditor();
  if (!FEditorMode) return;
  TGridWidget* W = GridWidget(this);
  String Typed(1, Key);
  // Replaces the cell's old text, which ShowEditor has already kept for Escape.
  W->Editor->setText(QStr(Typed));
  // setText does not emit textEdited, so the cell has to be told of the first character here;
  // later ones arrive by themselves.
  SetEditText(FCol, FRow, Typed);
  Key = 0;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || InState(csDesigning)) return;
  const int32_t B = FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
  // From the control's coordinates to those of the cells, which start inside the border.
  X -= B;
  Y -= B;
  if (HasWidget() && CanFocus() && !Focused()) SetFocus();
  int32_t C, R;
  if (!MouseToCell(X, Y, C, R)) return;
  // Near the right edge of a title cell a column is sized instead.
  if (FOptions.Contains(goColSizing) && R < FFixedRows) {
    for (int32_t I = 0; I < ColCount(); ++I) {
      int32_t L = ColLeft(I);
      if (L < 0) continue;
      int32_t Edge = L + FColWidths[size_t(I)];
      // Columns are tried from the left, so where two edges are both in reach the left one is
      // sized.
      if (std::abs(X - Edge) <= SizingMargin) {
        FSizingCol = I;
        FSizingStart = X;
        FSizingWidth = FColWidths[size_t(I)];
        return;
      }
    }
  }
  if (C < FFixedCols || R < FFixedRows) return;
  // Set before the move: with Shift the anchor stays and the range runs from it to the clicked
  // cell.
  FSelecting = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  MoveCurrent(C, R);
  // Stays on after the press so that MouseMove extends the range, until MouseUp clears it.
  FSelecting = FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
  // MoveCurrent returns early when the current cell is clicked again and then leaves the anchor
  // alone, so an older range is reduced to one cell here.
  if (FSelecting && !Shift.Contains(ssShift)) {
    FAnchorCol = FCol;
    FAnchorRow = FRow;
  }
  Invalidate();
}

void TCustomGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  const int32_t B = FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
  X -= B;
  Y -= B;
  if (FSizingCol >= 0) {
    // Worked out from the width and place at the press, not from the last move, so nothing adds up
    // along the way. A width of 64 pressed at X = 63 and dragged to 80 gives 81; far to the left
    // gives 0.
    SetColWidths(FSizingCol, std::max<int32_t>(0, FSizingWidth + X - FSizingStart));
    return;
  }
  int32_t C, R;
  if (FSelecting && MouseToCell(X, Y, C, R) && C >= FFixedCols && R >= FFixedRows) {
    MoveCurrent(C, R);
    Invalidate();
  }
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // -1 means that no column is being sized, which MouseMove tests first.
  FSizingCol = -1;
  FSelecting = false;
}

void TCustomGrid::DblClick() {
  TCustomControl::DblClick();
  if (FOptions.Contains(goEditing)) ShowEditor();
}

// --- The widget ---------------------------------------------------------------------------------
TWidgetPeer* TCustomGrid::CreatePeer(TWidgetPeer* ParentPeer) {
  return new TGridWidget(this, ParentPeer->Widget());
}

void TCustomGrid::UpdatePeer() {
  // Setters also run before the widget exists, while a form is being read for instance, and then
  // there is nothing to update.
  if (!FPeer) return;
  TCustomControl::UpdatePeer();
  UpdateScrollBars();
}

void TCustomGrid::UpdateScrollBars() {
  TGridWidget* W = GridWidget(this);
  if (!W) return;
  const int32_t B = FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
  TRect Client = ClientRect();
  int32_t Inner = std::max(0, FHeight - 2 * B);
  int32_t InnerW = std::max(0, FWidth - 2 * B);
  // Whether a bar shows is read off the client area being smaller than the space inside the
  // border, so the rule itself stands only in ClientRect.
  bool V = Client.Width() < InnerW;
  bool H = Client.Height() < Inner;
  W->Syncing = true;
  W->VBar->setVisible(V);
  W->HBar->setVisible(H);
  if (V) {
    W->VBar->setGeometry(B + Client.Width(), B, ScrollBarExtent, Client.Height());
    // The value is a top row, so the range starts after the fixed rows. With 10 equal rows, 1
    // fixed and 3 visible it is 1 to 7, the same end that SetTopRow allows. The range must be set
    // before the value, which Qt clamps to it.
    W->VBar->setRange(FFixedRows, std::max(FFixedRows, RowCount() - std::max(1, VisibleRowCount())));
    W->VBar->setPageStep(std::max(1, VisibleRowCount()));
    W->VBar->setValue(FTopRow);
    // Without goThumbTracking Qt reports the new value only when the thumb is released, and the
    // cells scroll then.
    W->VBar->setTracking(FOptions.Contains(goThumbTracking));
  }
  if (H) {
    W->HBar->setGeometry(B, B + Client.Height(), Client.Width(), ScrollBarExtent);
    W->HBar->setRange(FFixedCols, std::max(FFixedCols, ColCount() - std::max(1, VisibleColCount())));
    W->HBar->setPageStep(std::max(1, VisibleColCount()));
    W->HBar->setValue(FLeftCol);
    W->HBar->setTracking(FOptions.Contains(goThumbTracking));
  }
  W->Syncing = false;
}

// --- Stored widths and heights ------------------------------------------------------------------
namespace {
bool IsInteger(TValueType T) {
  return T == vaInt8 || T == vaInt16 || T == vaInt32;
}
// A list of sizes as stored: "(73 250 101 97)". Extra entries are left, a bad entry is reported.
void ReadSizes(TReader& Reader, std::vector<int32_t>& Sizes) {
  if (Reader.NextValue() != vaList) {
    // The value is skipped even though it is no list, so the reader stands at what follows it.
    Reader.SkipValue();
    Reader.Error(RtlMsg::InvalidPropertyValue);
    return;
  }
  Reader.ReadListBegin();
  size_t I = 0;
  bool Bad = false;
  while (!Reader.EndOfList()) {
    if (!IsInteger(Reader.NextValue())) {
      Reader.SkipValue();
      Bad = true;
      continue;
    }
    int32_t V = Reader.ReadInteger();
    // A negative size is reported and leaves the old one in place, but still counts as an entry,
    // so the sizes after it go to their own columns.
    if (V < 0) Bad = true;
    // The list never changes the number of columns. With 5 columns, the four values of "(73 250
    // 101 97)" set the first four and the fifth keeps its width.
    if (I < Sizes.size() && V >= 0) Sizes[I] = V;
    ++I;
  }
  Reader.ReadListEnd();
  // Reported once, after the whole list has been read, so the good entries are in place and the
  // reader is past the list.
  if (Bad) Reader.Error(RtlMsg::InvalidPropertyValue);
}
void WriteSizes(TWriter& Writer, const std::vector<int32_t>& Sizes) {
  Writer.WriteListBegin();
  for (int32_t S : Sizes) Writer.WriteInteger(S);
  Writer.WriteListEnd();
}
}  // namespace

void TCustomGrid::ReadColWidths(TReader& Reader) {
  ReadSizes(Reader, FColWidths);
  ColWidthsChanged();
}
void TCustomGrid::WriteColWidths(TWriter& Writer) const {
  WriteSizes(Writer, FColWidths);
}
// Widths that all equal the default need no list, since setting DefaultColWidth gives them to each
// column again; one different width stores them all.
bool TCustomGrid::StoreColWidths() const {
  for (int32_t W : FColWidths)
    if (W != FDefaultColWidth) return true;
  return false;
}
void TCustomGrid::ReadRowHeights(TReader& Reader) {
  ReadSizes(Reader, FRowHeights);
  RowHeightsChanged();
}
void TCustomGrid::WriteRowHeights(TWriter& Writer) const {
  WriteSizes(Writer, FRowHeights);
}
bool TCustomGrid::StoreRowHeights() const {
  for (int32_t H : FRowHeights)
    if (H != FDefaultRowHeight) return true;
  return false;
}

// --- TDrawGrid ----------------------------------------------------------------------------------
TClass TDrawGrid::StaticClass() {
  using G = TDrawGrid;
  // Adds no state, only publishes the inherited properties and the events. ColCount stands before
  // FixedCols and RowCount before FixedRows, in keeping with the checks in the fixed setters.
  static const TClassInfo Info =
      TClassBuilder<G>()
          .Publish({"Align",
                    "BorderStyle",
                    "Color",
                    "ColCount",
                    "Ctl3D",
                    "DefaultColWidth",
                    "DefaultRowHeight",
                    "DefaultDrawing",
                    "DragCursor",
                    "DragMode",
                    "Enabled",
                    "FixedColor",
                    "FixedCols",
                    "RowCount",
                    "FixedRows",
                    "Font",
                    "GridLineWidth",
                    "Options",
                    "ParentColor",
                    "ParentCtl3D",
                    "ParentFont",
                    "ParentShowHint",
                    "PopupMenu",
                    "ScrollBars",
                    "ShowHint",
                    "TabOrder",
                    "TabStop",
                    "Visible",
                    "VisibleColCount",
                    "VisibleRowCount",
                    "OnClick"})
          .Property("OnColumnMoved", &G::OnColumnMoved)
          .Publish({"OnDblClick", "OnDragDrop", "OnDragOver"})
          .Property("OnDrawCell", &G::OnDrawCell)
          .Publish({"OnEndDrag", "OnEnter", "OnExit"})
          .Property("OnGetEditMask", &G::OnGetEditMask)
          .Property("OnGetEditText", &G::OnGetEditText)
          .Publish({"OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp"})
          .Property("OnRowMoved", &G::OnRowMoved)
          .Property("OnSelectCell", &G::OnSelectCell)
          .Property("OnSetEditText", &G::OnSetEditText)
          .Publish({"OnStartDrag"})
          .Property("OnTopLeftChanged", &G::OnTopLeftChanged)
          .Build();
  return &Info;
}

// This and the methods below pass the grid's hooks on to the events. Without a handler they give
// the same answers as the base class: nothing drawn, empty text, each cell selectable.
void TDrawGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}
String TDrawGrid::GetEditText(int32_t ACol, int32_t ARow) {
  String S;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, S);
  return S;
}
void TDrawGrid::SetEditText(int32_t ACol, int32_t ARow, const String& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}
String TDrawGrid::GetEditMask(int32_t ACol, int32_t ARow) {
  String S;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, S);
  return S;
}
bool TDrawGrid::SelectCell(int32_t ACol, int32_t ARow) {
  // True beforehand, so a handler only has to act in order to refuse a cell.
  bool Can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, Can);
  return Can;
}
void TDrawGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}
void TDrawGrid::ColumnMoved(int32_t FromIndex, int32_t ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}
void TDrawGrid::RowMoved(int32_t FromIndex, int32_t ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

// --- TStringGrid --------------------------------------------------------------------------------
TClass TStringGrid::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TStringGrid>().Build();
  return &Info;
}

// Tests against the size of the grid and not of FCells, which may be smaller because it grows only
// when a cell is written.
void TStringGrid::Check(int32_t ACol, int32_t ARow) const {
  if (ACol < 0 || ACol >= ColCount()) ListIndexError(ACol);
  if (ARow < 0 || ARow >= RowCount()) ListIndexError(ARow);
}

String TStringGrid::Cells(int32_t ACol, int32_t ARow) const {
  Check(ACol, ARow);
  // A cell that was never written has no entry and reads as empty. Rows can have different
  // lengths, so both indexes are tested.
  if (size_t(ARow) >= FCells.size() || size_t(ACol) >= FCells[size_t(ARow)].size()) return {};
  return FCells[size_t(ARow)][size_t(ACol)].Text;
}

void TStringGrid::SetCells(int32_t ACol, int32_t ARow, const String& Value) {
  Check(ACol, ARow);
  if (size_t(ARow) >= FCells.size()) FCells.resize(size_t(ARow) + 1);
  // Taken only after FCells has grown, since growing can move the rows and leave an earlier
  // reference dangling.
  auto& Line = FCells[size_t(ARow)];
  if (size_t(ACol) >= Line.size()) Line.resize(size_t(ACol) + 1);
  // The same text again causes no repaint, which matters because the editor writes at each
  // keystroke.
  if (Line[size_t(ACol)].Text == Value) return;
  Line[size_t(ACol)].Text = Value;
  InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int32_t ACol, int32_t ARow) const {
  Check(ACol, ARow);
  if (size_t(ARow) >= FCells.size() || size_t(ACol) >= FCells[size_t(ARow)].size()) return nullptr;
  return FCells[size_t(ARow)][size_t(ACol)].Object;
}

// The pointer is only kept with the cell: replacing it, or dropping the cell in SizeChanged,
// deletes no object. Nothing is repainted, since the grid's own drawing does not use it.
void TStringGrid::SetObjects(int32_t ACol, int32_t ARow, TObject* Value) {
  Check(ACol, ARow);
  if (size_t(ARow) >= FCells.size()) FCells.resize(size_t(ARow) + 1);
  auto& Line = FCells[size_t(ARow)];
  if (size_t(ACol) >= Line.size()) Line.resize(size_t(ACol) + 1);
  Line[size_t(ACol)].Object = Value;
}

void TStringGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  // The text goes on the background colour that Paint has set in the brush, 2 pixels in from the
  // top left corner and clipped to the cell. The OnDrawCell handler runs after it and can draw
  // over it.
  if (DefaultDrawing()) Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

String TStringGrid::GetEditText(int32_t ACol, int32_t ARow) {
  // A handler starts from the cell's text and may replace what the editor shows without changing
  // the cell.
  String S = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, S);
  return S;
}

void TStringGrid::SetEditText(int32_t ACol, int32_t ARow, const String& Value) {
  // Stored before the event, so a handler that reads Cells already sees the new text.
  SetCells(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

void TStringGrid::SizeChanged(int32_t OldColCount, int32_t OldRowCount) {
  TDrawGrid::SizeChanged(OldColCount, OldRowCount);
  // Cells outside the grid go; cells inside keep their texts.
  if (FCells.size() > size_t(RowCount())) FCells.resize(size_t(RowCount()));
  for (auto& Line : FCells)
    if (Line.size() > size_t(ColCount())) Line.resize(size_t(ColCount()));
}
