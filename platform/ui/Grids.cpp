// The grid's description and settings: its type information and published properties, the
// sizes of columns and rows with their stored lists, and the hooks' defaults. Where the cells lie
// is GridLayout.cpp, how they are drawn GridPaint.cpp, keys and mouse GridInput.cpp, the widget
// with its scroll bars and in-place editor GridWidget.cpp, the two concrete grids DrawGrid.cpp.
#include "platform/ui/Grids.h"

#include "platform/streams/Streams.h"

namespace {
inline constexpr const char* FixedColsTooMany = "固定列の数は列の数より少なくしてください";
inline constexpr const char* FixedRowsTooMany = "固定行の数は行の数より少なくしてください";
}  // namespace

// --- Type information ---------------------------------------------------------------------------
const TTypeInfo* TypeInfoFor(TypeTag<TGridOption>) {
  // Built once, on the first call. The names stand in the order of TGridOption's enumerators in
  // Grids.h, so a new option goes to the same place in both lists.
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
  // The defaults given here repeat the start values in Grids.h and the constructor (5 columns of
  // 64, 5 rows of 24, one fixed line each way), and both places have to change together. ColWidths
  // and RowHeights are lists by position: reading them fills lines that already exist, so the
  // counts must be set before them, and so must the default sizes, whose setters overwrite every
  // line.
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

// The lengths of the two vectors are the column and row counts. The sizes are written as numbers
// because the vectors are declared before FDefaultColWidth and FDefaultRowHeight, which have no
// value yet when these initialisers run.
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner), FColWidths(5, 64), FRowHeights(5, 24) {
  FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FWidth = 320;
  FHeight = 120;
  TabStopByDefault();
  OwnColorByDefault();
  FColor = clWindow;
}

// Resizing the width list is what changes the count. Columns that remain keep their widths, and
// added ones get the default width. A value out of range is clamped, not refused, so 0 gives one
// column.
void TCustomGrid::SetColCount(int32_t Value) {
  Value = std::clamp<int32_t>(Value, 1, MaxGridLines);
  int32_t Old = ColCount();
  if (Value == Old) return;
  FColWidths.resize(size_t(Value), FDefaultColWidth);
  // At least one column stays outside the fixed ones: with 2 fixed columns, a count going from 5
  // to 2 leaves 1 fixed, and a count of 1 leaves none.
  if (FFixedCols >= Value) FFixedCols = Value - 1;
  ClampCurrent();
  // Called when the list already has its new length: an override gets the old counts as arguments
  // and the new ones from ColCount and RowCount. The row count has not changed, so the present one
  // is passed as the old.
  SizeChanged(Old, RowCount());
  UpdatePeer();
  Invalidate();
}

// Works as SetColCount does, on the height list; here the old count goes second to SizeChanged.
void TCustomGrid::SetRowCount(int32_t Value) {
  Value = std::clamp<int32_t>(Value, 1, MaxGridLines);
  int32_t Old = RowCount();
  if (Value == Old) return;
  FRowHeights.resize(size_t(Value), FDefaultRowHeight);
  if (FFixedRows >= Value) FFixedRows = Value - 1;
  ClampCurrent();
  SizeChanged(ColCount(), Old);
  UpdatePeer();
  Invalidate();
}

// Unlike the count, a bad value throws, and does so before any field is changed. With 5 columns, 0
// to 4 are accepted.
void TCustomGrid::SetFixedCols(int32_t Value) {
  if (Value < 0 || Value >= ColCount()) throw EInvalidOperation(FixedColsTooMany);
  // The scrolling part starts again just after the fixed columns, and so does the current cell.
  FFixedCols = Value;
  // Set directly, not through MoveCurrent, so SelectCell is not asked by this assignment. The
  // anchor moves along, or the selection would still reach from the old column to the new one.
  FLeftCol = FCol = FAnchorCol = Value;
  ClampCurrent();
  UpdatePeer();
  Invalidate();
}

// The same rule for rows: the first scrolling row, the current row and the anchor all go to the
// row just below the fixed ones.
void TCustomGrid::SetFixedRows(int32_t Value) {
  if (Value < 0 || Value >= RowCount()) throw EInvalidOperation(FixedRowsTooMany);
  FFixedRows = Value;
  FTopRow = FRow = FAnchorRow = Value;
  ClampCurrent();
  UpdatePeer();
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  FFixedColor = Value;
  Invalidate();
}

// Sets every column to the clamped width, the ones sized singly too, so StoreColWidths is false
// afterwards. Single widths have to be set after this call.
void TCustomGrid::SetDefaultColWidth(int32_t Value) {
  FDefaultColWidth = std::clamp<int32_t>(Value, 0, MaxControlExtent);
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  ColWidthsChanged();
}

// Overwrites all row heights in the same way, single ones included.
void TCustomGrid::SetDefaultRowHeight(int32_t Value) {
  FDefaultRowHeight = std::clamp<int32_t>(Value, 0, MaxControlExtent);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  RowHeightsChanged();
}

int32_t TCustomGrid::ColWidths(int32_t Index) const {
  // Checked before the cast, since a negative index would turn into a huge size_t.
  if (Index < 0 || Index >= ColCount()) ListIndexError(Index);
  return FColWidths[size_t(Index)];
}
void TCustomGrid::SetColWidths(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= ColCount()) ListIndexError(Index);
  // A width of 0 is allowed; a negative one becomes 0.
  FColWidths[size_t(Index)] = std::clamp<int32_t>(Value, 0, MaxControlExtent);
  ColWidthsChanged();
}
int32_t TCustomGrid::RowHeights(int32_t Index) const {
  if (Index < 0 || Index >= RowCount()) ListIndexError(Index);
  return FRowHeights[size_t(Index)];
}
void TCustomGrid::SetRowHeights(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= RowCount()) ListIndexError(Index);
  FRowHeights[size_t(Index)] = std::clamp<int32_t>(Value, 0, MaxControlExtent);
  RowHeightsChanged();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
  FDefaultDrawing = Value;
  Invalidate();
}
void TCustomGrid::SetGridLineWidth(int32_t Value) {
  FGridLineWidth = std::clamp<int32_t>(Value, 0, MaxControlExtent);
  UpdatePeer();
  Invalidate();
}
void TCustomGrid::SetOptions(TGridOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  // The editor closes with its text kept. FOptions is already set, so hooks called on the way see
  // the new options.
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
// 2 pixels for a single border with Ctl3D, 1 without it, 0 with no border.
int32_t TCustomGrid::BorderWidth() const {
  return FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
}

// The cell's position is not used: the whole grid is redrawn.
void TCustomGrid::InvalidateCell(int32_t, int32_t) {
  Invalidate();
}

// The current cell is clamped again here, once the stored properties are in and the counts and
// fixed lines have their final values.
void TCustomGrid::Loaded() {
  TCustomControl::Loaded();
  ClampCurrent();
  UpdatePeer();
}

void TCustomGrid::Resize() {
  TCustomControl::Resize();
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
// Every cell may become the current one unless a descendant says otherwise.
bool TCustomGrid::SelectCell(int32_t, int32_t) {
  return true;
}
void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::ColumnMoved(int32_t, int32_t) {}
void TCustomGrid::RowMoved(int32_t, int32_t) {}
// Reached from the width setters and from reading the stored list. An override should call this
// one too, or an open editor stays where its cell was before the columns moved.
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
// --- Stored widths and heights ------------------------------------------------------------------
namespace {
bool IsInteger(TValueType T) {
  return T == vaInt8 || T == vaInt16 || T == vaInt32;
}
// A list of sizes as stored: "(73 250 101 97)". Extra entries are left, a bad entry is reported.
void ReadSizes(TReader& Reader, std::vector<int32_t>& Sizes) {
  // The value is skipped before the error is reported, so that the reader stands at whatever
  // follows it.
  if (Reader.NextValue() != vaList) {
    Reader.SkipValue();
    Reader.Error(RtlMsg::InvalidPropertyValue);
    return;
  }
  Reader.ReadListBegin();
  size_t I = 0;
  bool Bad = false;
  while (!Reader.EndOfList()) {
    // Each pass has to consume one value, or EndOfList would never come; an entry of another type
    // is therefore skipped.
    if (!IsInteger(Reader.NextValue())) {
      Reader.SkipValue();
      Bad = true;
      continue;
    }
    int32_t V = Reader.ReadInteger();
    if (V < 0) Bad = true;
    // A negative entry keeps its place but sets nothing: (73 -1 101) sets the first and third
    // sizes and leaves the second. A list shorter than Sizes leaves the rest as they were.
    if (I < Sizes.size() && V >= 0) Sizes[I] = V;
    ++I;
  }
  Reader.ReadListEnd();
  // Reported once, after the list's end is read, however many entries were bad; the good ones are
  // in place by then.
  if (Bad) Reader.Error(RtlMsg::InvalidPropertyValue);
}
void WriteSizes(TWriter& Writer, const std::vector<int32_t>& Sizes) {
  Writer.WriteListBegin();
  // Every size is written, default ones too, because an entry is matched to its line by position
  // alone.
  for (int32_t S : Sizes) Writer.WriteInteger(S);
  Writer.WriteListEnd();
}
}  // namespace

// Fills the existing columns and never changes their number, so ColCount has to be right before
// this runs.
void TCustomGrid::ReadColWidths(TReader& Reader) {
  ReadSizes(Reader, FColWidths);
  ColWidthsChanged();
}
void TCustomGrid::WriteColWidths(TWriter& Writer) const {
  WriteSizes(Writer, FColWidths);
}
// One column off the default is enough to store the whole list: with a default of 64, widths 64 64
// 80 are stored and 64 64 64 are not.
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
// The same test for rows, against FDefaultRowHeight.
bool TCustomGrid::StoreRowHeights() const {
  for (int32_t H : FRowHeights)
    if (H != FDefaultRowHeight) return true;
  return false;
}
