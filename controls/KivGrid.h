// The bound grid: the objects below a selector's current object, one per row, with one column per
// column section, each section naming a title and a property path. Row 0 always holds the titles.
// Cell texts are read from the objects at every paint; the grid never writes into them.
#pragma once

#include <vector>

#include "controls/KivCtrls.h"
#include "platform/ui/Grids.h"

class TKivGrid;
class TColSections;

// --- TColSection -------------------------------------------------------------------------------
// One column: its title (the cell of row 0), the alignment of its title and of its data cells,
// and the property path its data cells show. A change repaints the grid when the column shows.
class TColSection : public TCollectionItem {
  KIV_CLASS(TColSection, TCollectionItem)
 public:
  explicit TColSection(TCollection* Collection);
  // Copies a section's title, alignments and path; anything else goes to the inherited Assign.
  void Assign(TPersistent* Source) override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TAlignment TitleAlignment() const { return FTitleAlignment; }
  void SetTitleAlignment(TAlignment Value);
  const String& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const String& Value);
  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value);

  // The DataSelector of the grid whose sections these are, or null: what an editor of
  // PropertyName offers paths of.
  TCustomDataSelector* GetSelector() const;
  String GetDisplayName() override;

 private:
  String FTitle;
  TAlignment FAlignment = taLeftJustify;
  TAlignment FTitleAlignment = taLeftJustify;
  String FPropertyName;
};

// --- TColSections ------------------------------------------------------------------------------
// The grid's column sections. Its owner is the grid, so a designer names it as the grid's.
class TColSections : public TCollection {
  KIV_CLASS(TColSections, TCollection)
 public:
  explicit TColSections(TKivGrid* AGrid, TClass ItemClass = nullptr);
  TKivGrid* Grid() const { return FGrid; }
  TColSection* Items(int Index) const { return static_cast<TColSection*>(GetItem(Index)); }
  TColSection* Add() { return static_cast<TColSection*>(TCollection::Add()); }
  TPersistent* GetOwner() override;

 protected:
  // A section below the grid's column count repaints the grid; so does adding, deleting or
  // clearing sections (no item), which shifts what every later column shows.
  void Update(TCollectionItem* Item) override;

 private:
  TKivGrid* FGrid;
};

// --- TKivGrid ----------------------------------------------------------------------------------
// The draw grid's eight events (OnDrawCell, OnSelectCell ...) are the grid's: published again in
// the grid's own order, one event whether a handler is set through this class or TDrawGrid.
class TKivGrid : public TDrawGrid {
  KIV_CLASS(TKivGrid, TDrawGrid)
 public:
  explicit TKivGrid(TComponent* AOwner);
  void Destroy() override;

  TCustomDataSelector* DataSelector() const { return FBinding.Selector(); }
  void SetDataSelector(TCustomDataSelector* Value) { FBinding.SetSelector(Value); }
  TColSections* ColSections() const { return FColSections.get(); }
  // The row count a form stores. The grid's rows follow the data at every pass, so the stored
  // count stays the one the form gave, not the one the data made while the form was designed.
  int32_t InitialRowCount() const { return FInitialRowCount; }
  void SetInitialRowCount(int32_t Value);
  // Copies the given sections into the grid's own.
  void SetColSections(TColSections* Value);

  // The link's callback: collects the rows again, sets the row count and repaints.
  void DataChange(TObject* Sender);
  // Appends an object to the rows: what DataChange hands the selector's ForEach.
  void PickUpProc(TDataObject* AData);
  void Loaded() override;

  // The objects of rows 1, 2, ... as the last pass collected them. An object freed since reads
  // as null, and so does every row once the object they were collected from is gone.
  int32_t RowObjectCount() const { return int32_t(FRows.size()); }
  TDataObject* RowObject(int32_t Index);
  // The object of the current row (what a command on "the picked line" acts on), or null on the
  // title row or the empty row.
  TDataObject* SelectedObject() { return RowObject(Row() - 1); }

  // Fills Rect with the canvas's brush and draws Text into the cell's text rectangle (see
  // CellTextRect) with the alignment, tabs expanded and ampersands marking underlined letters.
  virtual void DrawCellText(const String& Text, TCanvas* Canvas, const TRect& Rect, TAlignment Alignment);
  // The text rectangle of a cell for a text height: 2 pixels off each side, vertically centred
  // by a division that truncates toward zero.
  static TRect CellTextRect(const TRect& Cell, int32_t TextHeight);
  // The section's title in row 0, its path's text for a row's object, empty elsewhere; the
  // alignment its cells are drawn with. What printing and exporting the grid read.
  String CellText(int32_t ACol, int32_t ARow) override;
  TAlignment CellAlignment(int32_t ACol, int32_t ARow) override;

  TGridDataViewLink* DataLink() const { return static_cast<TGridDataViewLink*>(FBinding.Link()); }

 protected:
  // A grid whose sections are of SectionClass (derived from TColSection).
  TKivGrid(TComponent* AOwner, TClass SectionClass);
  void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) override;
  void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
  void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // A row's object and where it stood in its owner's list when it was collected.
  struct TRow {
    TDataObject* Object;
    int32_t Index;
  };
  void Relocate();

  TKivBinding FBinding;     // the object shown is the one the rows were collected from
  std::vector<TRow> FRows;  // the row objects
  // The list FRows holds all of, as it was when taken whole; none once the rows are otherwise.
  struct TTaken {
    const TDataObject* Owner = nullptr;
    uint64_t Stamp = 0;
  } FTaken;
  TOwned<TColSections> FColSections;  // nulled before it is freed
  bool FCellErrorTold = false;        // a cell's text could not be read since the last pass
  int32_t FInitialRowCount = 5;
};

// Start and stop of the unit.
namespace KivGrid {
void Initialize();
void Finalize();
}  // namespace KivGrid
