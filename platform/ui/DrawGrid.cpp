// The two grids a form uses: the draw grid, whose hooks raise its events, and the string grid,
// which keeps a text and an object for each cell.
#include "platform/ui/Grids.h"

// --- TDrawGrid ----------------------------------------------------------------------------------
TClass TDrawGrid::StaticClass() {
  using G = TDrawGrid;
  // Built once, on the first call, and kept until the program ends, so every call returns the same
  // address. That matters because a TClass is compared and used as a key by its address.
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

// Draws nothing itself: without a handler the cell gets no content from this level. TStringGrid
// calls it after painting its own text.
void TDrawGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}
// The handler fills S through the reference; with no handler the editor gets an empty text.
String TDrawGrid::GetEditText(int32_t ACol, int32_t ARow) {
  String S;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, S);
  return S;
}
// Keeps no copy of Value: a draw grid has no cell storage, so without a handler the edited text is
// lost here.
void TDrawGrid::SetEditText(int32_t ACol, int32_t ARow, const String& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}
String TDrawGrid::GetEditMask(int32_t ACol, int32_t ARow) {
  String S;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, S);
  return S;
}
// Can starts as true, so a cell is refused only when a handler sets it to false.
bool TDrawGrid::SelectCell(int32_t ACol, int32_t ARow) {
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

// Must run before the indexes are cast to size_t, where -1 would turn into a huge number. With
// ColCount 5, columns 0 to 4 pass and 5 is reported.
void TStringGrid::Check(int32_t ACol, int32_t ARow) const {
  if (ACol < 0 || ACol >= ColCount()) ListIndexError(ACol);
  if (ARow < 0 || ARow >= RowCount()) ListIndexError(ARow);
}

String TStringGrid::Cells(int32_t ACol, int32_t ARow) const {
  Check(ACol, ARow);
  // Storage grows on writing, so it may be smaller than the grid. A valid cell beyond it reads as
  // empty.
  if (size_t(ARow) >= FCells.size() || size_t(ACol) >= FCells[size_t(ARow)].size()) return {};
  return FCells[size_t(ARow)][size_t(ACol)].Text;
}

void TStringGrid::SetCells(int32_t ACol, int32_t ARow, const String& Value) {
  Check(ACol, ARow);
  if (size_t(ARow) >= FCells.size()) FCells.resize(size_t(ARow) + 1);
  // Taken after the rows have grown, since that resize may move them and leave an earlier
  // reference dangling.
  auto& Line = FCells[size_t(ARow)];
  // Each row has its own length: a first write to column 3, row 2 leaves rows 0 and 1 empty and
  // gives row 2 four cells.
  if (size_t(ACol) >= Line.size()) Line.resize(size_t(ACol) + 1);
  // An equal text costs no repaint, though the storage may already have grown.
  if (Line[size_t(ACol)].Text == Value) return;
  Line[size_t(ACol)].Text = Value;
  InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int32_t ACol, int32_t ARow) const {
  Check(ACol, ARow);
  if (size_t(ARow) >= FCells.size() || size_t(ACol) >= FCells[size_t(ARow)].size()) return nullptr;
  return FCells[size_t(ARow)][size_t(ACol)].Object;
}

// Grows the storage as SetCells does, but asks for no repaint, since DrawCell paints the text and
// not the object.
void TStringGrid::SetObjects(int32_t ACol, int32_t ARow, TObject* Value) {
  Check(ACol, ARow);
  if (size_t(ARow) >= FCells.size()) FCells.resize(size_t(ARow) + 1);
  auto& Line = FCells[size_t(ARow)];
  if (size_t(ACol) >= Line.size()) Line.resize(size_t(ACol) + 1);
  Line[size_t(ACol)].Object = Value;
}

TAlignment TStringGrid::ColAlignments(int32_t Index) const {
  if (Index < 0 || Index >= ColCount()) ListIndexError(Index);
  // Columns past the end of the list count as left-aligned, so the list need not cover the whole
  // grid.
  return size_t(Index) < FColAlignments.size() ? FColAlignments[size_t(Index)] : taLeftJustify;
}

void TStringGrid::SetColAlignments(int32_t Index, TAlignment Value) {
  // Also does the range check, before the resize below can see a bad index.
  if (ColAlignments(Index) == Value) return;
  // Setting column 3 on an empty list makes four entries, with 0 to 2 left-aligned.
  if (FColAlignments.size() <= size_t(Index)) FColAlignments.resize(size_t(Index) + 1, taLeftJustify);
  FColAlignments[size_t(Index)] = Value;
  Invalidate();
}

String TStringGrid::CellText(int32_t ACol, int32_t ARow) {
  return Cells(ACol, ARow);
}

// The row is ignored: alignment is kept per column.
TAlignment TStringGrid::CellAlignment(int32_t ACol, int32_t) {
  return ColAlignments(ACol);
}

// The grid's own text goes first and OnDrawCell is raised last, so a handler paints over it. With
// DefaultDrawing off, the handler does all the drawing.
void TStringGrid::DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    TAlignment A = ColAlignments(ACol);
    if (A == taLeftJustify) {
      Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
    } else {
      // Fills the whole cell, because the text below gets a smaller rectangle and would leave the
      // margins unpainted.
      if (Canvas()->Brush()->Style() != bsClear) Canvas()->FillRect(ARect);
      // The same 2-pixel margin on the side the text keeps to.
      TRect Inner = Rect(ARect.Left + 2, ARect.Top + 2, ARect.Right - 2, ARect.Bottom);
      // For a cell from 0 to 64 across, Inner runs from 2 to 62, so right-aligned text ends at 62.
      // The tfNoPrefix flag keeps an ampersand as a plain character.
      Canvas()->DrawText(Cells(ACol, ARow), Inner, TTextFormat{AlignmentFlag(A), tfSingleLine, tfNoPrefix});
    }
  }
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// Raises the event itself instead of calling the inherited method, which would start from an empty
// text. Here the handler receives the stored text and may replace it.
String TStringGrid::GetEditText(int32_t ACol, int32_t ARow) {
  String S = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, S);
  return S;
}

// Stores before raising the event, so a handler that reads Cells finds the new text. The event
// comes even when the text is unchanged.
void TStringGrid::SetEditText(int32_t ACol, int32_t ARow, const String& Value) {
  SetCells(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

void TStringGrid::SizeChanged(int32_t OldColCount, int32_t OldRowCount) {
  TDrawGrid::SizeChanged(OldColCount, OldRowCount);
  // Cells outside the grid go; cells inside keep their texts.
  if (FCells.size() > size_t(RowCount())) FCells.resize(size_t(RowCount()));
  // Going from 5 columns to 3 drops columns 3 and 4, texts and objects alike; widening again shows
  // them empty. Growth needs no work here, as reads accept missing cells.
  for (auto& Line : FCells)
    if (Line.size() > size_t(ColCount())) Line.resize(size_t(ColCount()));
  if (FColAlignments.size() > size_t(ColCount())) FColAlignments.resize(size_t(ColCount()));
}
