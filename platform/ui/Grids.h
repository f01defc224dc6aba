// Grids drawn by our own code: the grid asks its drawing hook for every visible cell, title cells
// included, with the cell's column, row, rectangle and state, and keeps an in-place editor whose
// text comes from and goes to two hooks. Rows and columns scroll by whole cells; fixed (title)
// rows and columns stay.
#pragma once

#include <vector>

#include "platform/ui/Controls.h"

class TReader;
class TWriter;
class TPrinter;

enum TGridOption : uint8_t {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
using TGridOptions = TSet<TGridOption>;
const TTypeInfo* TypeInfoFor(TypeTag<TGridOption>);
enum TGridDrawStateFlag : uint8_t { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateFlag>;
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
const TTypeInfo* TypeInfoFor(TypeTag<TScrollStyle>);

// A block of cells, corners included.
struct TGridRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

// How a grid's rows lie on printed pages, worked out before the first page is drawn so that each
// page can say how many there are. Lengths are the grid's pixels; Scale turns them into the page's.
struct TGridPrintLayout {
  struct TPage {
    int32_t FirstRow = 0;  // the rows below the title rows on this page, FirstRow to EndRow - 1
    int32_t EndRow = 0;
  };
  bool Landscape = false;
  double Scale = 1;       // below 1 when the columns are wider than the paper even lying down
  int32_t TitleRows = 0;  // the fixed rows, printed at the top of every page
  int32_t PageWidth = 0;  // the printable area in the grid's pixels
  int32_t PageHeight = 0;
  int32_t HeadingHeight = 0;        // the document's title above the rows
  int32_t FooterHeight = 0;         // the page number below them
  std::vector<int32_t> RowHeights;  // of each row as printed: its texts wrapped in their columns
  std::vector<TPage> Pages;         // at least one
};

using TDrawCellEvent = TEvent<TObject*, int32_t /*ACol*/, int32_t /*ARow*/, TRect /*Rect*/, TGridDrawState>;
using TGetEditEvent = TEvent<TObject*, int32_t /*ACol*/, int32_t /*ARow*/, String& /*Value*/>;
using TSetEditEvent = TEvent<TObject*, int32_t /*ACol*/, int32_t /*ARow*/, const String& /*Value*/>;
using TSelectCellEvent = TEvent<TObject*, int32_t /*ACol*/, int32_t /*ARow*/, bool& /*CanSelect*/>;
using TMovedEvent = TEvent<TObject*, int32_t /*FromIndex*/, int32_t /*ToIndex*/>;

// The most rows or columns a grid takes (more are taken at it): each holds its size, and a count
// typed or stored at the largest numbers asked for gigabytes.
inline constexpr int32_t MaxGridLines = 1 << 24;

class TCustomGrid : public TCustomControl {
  KIV_CLASS(TCustomGrid, TCustomControl)
 public:
  explicit TCustomGrid(TComponent* AOwner);

  int32_t ColCount() const { return int32_t(FColWidths.size()); }
  void SetColCount(int32_t Value);
  int32_t RowCount() const { return int32_t(FRowHeights.size()); }
  void SetRowCount(int32_t Value);
  int32_t FixedCols() const { return FFixedCols; }
  void SetFixedCols(int32_t Value);
  int32_t FixedRows() const { return FFixedRows; }
  void SetFixedRows(int32_t Value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  int32_t DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int32_t Value);
  int32_t DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int32_t Value);
  // Widths and heights of single columns and rows (stored as lists when they differ from the
  // defaults). EListError out of range.
  int32_t ColWidths(int32_t Index) const;
  void SetColWidths(int32_t Index, int32_t Value);
  int32_t RowHeights(int32_t Index) const;
  void SetRowHeights(int32_t Index, int32_t Value);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool Value);
  int32_t GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int32_t Value);
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);

  // The current cell; moving it asks SelectCell.
  int32_t Col() const { return FCol; }
  void SetCol(int32_t Value) { MoveCurrent(Value, FRow); }
  int32_t Row() const { return FRow; }
  void SetRow(int32_t Value) { MoveCurrent(FCol, Value); }
  TGridRect Selection() const;
  // The first scrolling column and row shown.
  int32_t LeftCol() const { return FLeftCol; }
  void SetLeftCol(int32_t Value);
  int32_t TopRow() const { return FTopRow; }
  void SetTopRow(int32_t Value);
  // Scrolling columns and rows wholly shown from LeftCol and TopRow.
  int32_t VisibleColCount() const;
  int32_t VisibleRowCount() const;

  // The cell's rectangle in the client area (empty when it is not shown).
  TRect CellRect(int32_t ACol, int32_t ARow) const;
  // The cell at a point of the client area; false when there is none.
  bool MouseToCell(int32_t X, int32_t Y, int32_t& ACol, int32_t& ARow) const;
  // The in-place editor: shown on the current cell (goEditing), hidden with its text handed on.
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool Value);
  // Where the cells are drawn: the client area without border and scroll bars.
  TRect ClientRect() const override;
  // The frame around the cells: CellRect's origin lies this far inside the grid's own.
  int32_t BorderWidth() const;

  void Loaded() override;

  // The text a cell shows and how it lies in the cell: what printing and exporting read. Empty and
  // left here; the grids that know their texts give them.
  virtual String CellText(int32_t ACol, int32_t ARow);
  virtual TAlignment CellAlignment(int32_t ACol, int32_t ARow);
  // Column Index as wide as its widest text in the grid's font and a margin, kept between Min
  // and Max.
  void FitColWidth(int32_t Index, int32_t Min, int32_t Max);

  // Printing: every row, the fixed rows repeated at the top of each page under the document's
  // title, the columns as wide and aligned as on the screen, a text too long for its column
  // wrapped onto more lines (nothing cut off), the page number and count at the foot. The paper
  // lies down when the columns are wider than it is upright, and the whole is made smaller when
  // they are wider still. PageWidth and PageHeight: the printable area upright, in page pixels.
  TGridPrintLayout PrintLayout(int32_t PageWidth, int32_t PageHeight);
  // Prints to FileName (a PDF) with Printer's title as the heading, turning the paper as the
  // layout says (Printer's Orientation is set); the file appears only when every page is done
  // (EPrinter, or what reading a cell raised, and nothing written).
  void Print(TPrinter& Printer, const String& FileName);
  // Every row as a CSV record (row 0 the titles): each cell's text without the blanks around it,
  // a right-aligned number without its thousands separators so that a spreadsheet reads a
  // number; a row with no text in any cell is left out.
  String CsvText();
  // Writes CsvText to FileName in UTF-8, atomically: the old file stays when writing fails.
  void SaveToCsv(const String& FileName);

 protected:
  // The drawing hook, for each visible cell with its rectangle and state, while the canvas draws;
  // the grid has filled the cell's background and set the canvas's brush and font before.
  virtual void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState);
  // The in-place editor's text for a cell, and the text typed into it (for every change).
  virtual String GetEditText(int32_t ACol, int32_t ARow);
  virtual void SetEditText(int32_t ACol, int32_t ARow, const String& Value);
  virtual String GetEditMask(int32_t ACol, int32_t ARow);
  // Whether the cell may become the current one.
  virtual bool SelectCell(int32_t ACol, int32_t ARow);
  virtual bool CanEditShow();
  // The editor closes with its text kept (Enter, a move, Tab): false keeps it open on the cell with
  // what was typed (a text the cell refused). Nothing to do here.
  virtual bool CommitEditor(int32_t ACol, int32_t ARow, const String& Text);
  // Enter in the editor: closes it keeping its text.
  virtual void EditorReturn();
  // Text typed on a cell that no key press carries (kana and kanji, an input method's): the editor
  // opens with it, as a typed character opens it.
  virtual void TextTyped(const String& Text);
  // Closes the editor keeping its text; false when CommitEditor refused it.
  bool CloseEditor() { return HideEditor(true); }
  // Closes the editor dropping its text.
  void CancelEditor() { HideEditor(false); }
  // The editor's text when it was shown (what Escape gives back).
  const String& EditOriginal() const { return FEditOriginal; }
  virtual void TopLeftChanged();
  virtual void ColumnMoved(int32_t FromIndex, int32_t ToIndex);
  virtual void RowMoved(int32_t FromIndex, int32_t ToIndex);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void SizeChanged(int32_t OldColCount, int32_t OldRowCount);

  void Paint() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  void Resize() override;
  TWidgetPeer* CreatePeer(TWidgetPeer* ParentPeer) override;
  void UpdatePeer() override;

  // Moves the current cell (and the selection) to ACol, ARow if SelectCell agrees; false when a
  // handler it raised freed the grid.
  bool MoveCurrent(int32_t ACol, int32_t ARow);
  void InvalidateCell(int32_t ACol, int32_t ARow);
  void InvalidateGrid() { Invalidate(); }

 private:
  friend struct TUiImpl;
  void ReadColWidths(TReader& Reader);
  void WriteColWidths(TWriter& Writer) const;
  bool StoreColWidths() const;
  void ReadRowHeights(TReader& Reader);
  void WriteRowHeights(TWriter& Writer) const;
  bool StoreRowHeights() const;
  void ClampCurrent();
  bool ScrollInView(int32_t ACol, int32_t ARow);  // false when the grid was freed meanwhile
  void UpdateScrollBars();
  void ShowEditor();
  // Refocus: the focus goes back to the grid (not when it is leaving for another control).
  bool HideEditor(bool Keep, bool Refocus = true);
  void PlaceEditor();
  void SetEditorText(const String& Text);  // the editor's text, without raising the hooks
  int32_t ColLeft(int32_t ACol) const;     // x of the column when shown, else -1
  int32_t RowTop(int32_t ARow) const;
  // The steps of Paint.
  void PaintBorder(int32_t Width);
  TGridDrawState CellState(int32_t ACol, int32_t ARow, const TGridRect& Sel, bool HasFocus) const;
  void PaintCell(int32_t ACol, int32_t ARow, TGridDrawState AState);
  void PaintFocusFrame(const TRect& Cell);
  void PaintCellLines(const TRect& Cell, bool Fixed);

  static constexpr int32_t ScrollBarExtent = 16;

  std::vector<int32_t> FColWidths;
  std::vector<int32_t> FRowHeights;
  int32_t FFixedCols = 1;
  int32_t FFixedRows = 1;
  int32_t FDefaultColWidth = 64;
  int32_t FDefaultRowHeight = 24;
  int32_t FGridLineWidth = 1;
  int32_t FCol = 1;
  int32_t FRow = 1;
  int32_t FAnchorCol = 1;  // the other corner of a range selection
  int32_t FAnchorRow = 1;
  int32_t FLeftCol = 1;
  int32_t FTopRow = 1;
  int32_t FSizingCol = -1;  // the column being sized with the mouse
  int32_t FSizingStart = 0;
  int32_t FSizingWidth = 0;
  TColor FFixedColor = clBtnFace;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssBoth;
  String FEditOriginal;  // the editor's text when it was shown, back on Escape
  bool FDefaultDrawing = true;
  bool FEditorMode = false;
  bool FHidingEditor = false;  // inside HideEditor: the editor losing the focus then is no leaving
  bool FSelecting = false;     // the left button is down for a range
};

// The grid whose cells its owner draws.
class TDrawGrid : public TCustomGrid {
  KIV_CLASS(TDrawGrid, TCustomGrid)
 public:
  explicit TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

  TMovedEvent OnColumnMoved;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TMovedEvent OnRowMoved;
  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

 protected:
  // Each raises the event of its name.
  void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) override;
  String GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const String& Value) override;
  String GetEditMask(int32_t ACol, int32_t ARow) override;
  bool SelectCell(int32_t ACol, int32_t ARow) override;
  void TopLeftChanged() override;
  void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
  void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
};

// A grid of texts.
class TStringGrid : public TDrawGrid {
  KIV_CLASS(TStringGrid, TDrawGrid)
 public:
  explicit TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

  // The text of a cell (empty for a cell never set); a cell outside the grid is EListError.
  String Cells(int32_t ACol, int32_t ARow) const;
  void SetCells(int32_t ACol, int32_t ARow, const String& Value);
  TObject* Objects(int32_t ACol, int32_t ARow) const;
  void SetObjects(int32_t ACol, int32_t ARow, TObject* Value);
  // How the texts of a column lie in their cells (left by default); a column outside the grid is
  // EListError.
  TAlignment ColAlignments(int32_t Index) const;
  void SetColAlignments(int32_t Index, TAlignment Value);

  // Cells and ColAlignments.
  String CellText(int32_t ACol, int32_t ARow) override;
  TAlignment CellAlignment(int32_t ACol, int32_t ARow) override;

 protected:
  // The text 2 pixels inside the cell, by its column's alignment, then OnDrawCell.
  void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) override;
  // The cell's text, and what is typed becomes it (then the events).
  String GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const String& Value) override;
  void SizeChanged(int32_t OldColCount, int32_t OldRowCount) override;

 private:
  struct TCell {
    String Text;
    TObject* Object = nullptr;
  };
  void Check(int32_t ACol, int32_t ARow) const;
  std::vector<std::vector<TCell>> FCells;  // by row, then column; grown as cells are set
  std::vector<TAlignment> FColAlignments;  // by column; grown as alignments are set
};
