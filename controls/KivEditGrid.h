// The editing grid: the bound grid with its cells edited in place. A cell's text is written through
// its section's path on the row's object when the editor closes with it kept (Enter, Tab, a move,
// a click elsewhere), then a pass runs from the top; the grid's OnGetEditText and OnSetEditText
// are raised first, and OnCommitCell may change the text or take the write over. A text that does
// not convert goes to the application's error handler and stays in the editor; the object keeps
// its value. A read-only section, a path that does not resolve or has no writer, and a row
// without object open no editor. Enter and Tab go on to the next editable cell; Escape restores.
//
// Rows: the objects below the selector's object (its children, as the bound grid lists them), its
// referrers (a slip's journal lines, which the slip does not own), or whatever OnGetRows gives.
// With OnNewRow set, one empty row follows the last: typing into it asks the application for a new
// object (the model makes it), into which the text is then written.
//
// RowSelector follows the current row's object, so that controls bound to it edit the row; a
// section's Lookup, bound to RowSelector, edits that section's cells in place of the grid's editor
// (a reference chosen by any part of its name or code).
#pragma once

#include <vector>

#include "controls/KivGrid.h"
#include "controls/KivLookup.h"

// --- TEditColSection ---------------------------------------------------------------------------
// A column section that can be kept from editing.
class TEditColSection : public TColSection {
  KIV_CLASS(TEditColSection, TColSection)
 public:
  explicit TEditColSection(TCollection* Collection) : TColSection(Collection) {}
  void Assign(TPersistent* Source) override;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // A zero shows as the empty cell, and an emptied cell writes zero (a debit or credit column).
  bool ZeroBlank() const { return FZeroBlank; }
  void SetZeroBlank(bool Value);
  // The format an amount's or an integer's cell is shown in (as FormatCurr takes it: "#,##0");
  // empty, the property text.
  const String& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const String& Value);
  // The look-up that edits this column's cells, placed over the cell while it does; it is bound
  // to the grid's RowSelector. Null: the grid's own editor.
  TKivLookup* Lookup() const { return FLookup; }
  void SetLookup(TKivLookup* Value);
  // The text of the cell of Obj, as painted.
  String CellText(TDataObject* Obj) const;
  // Text as it is written into Obj's path: an amount without its separators, and zero for the
  // emptied cell of a ZeroBlank column.
  String WrittenText(TDataObject* Obj, const String& Text) const;

 private:
  TKivLookup* FLookup = nullptr;  // the grid watches it for its removal
  String FDisplayFormat;
  bool FReadOnly = false;
  bool FZeroBlank = false;
};

enum TRowSource : uint8_t { rsChildren, rsReferrers, rsEvent };
const TTypeInfo* TypeInfoFor(TypeTag<TRowSource>);

using TGetRowsEvent = TEvent<TObject*, TDataObject* /*Obj*/, std::vector<TDataObject*>& /*Rows*/>;
using TNewRowEvent = TEvent<TObject*, TDataObject* /*Obj*/, TDataObject*& /*NewRow*/>;
// Sender, column, row, the row's object, the text (may be changed), Handled (set: nothing written).
using TCommitCellEvent = TEvent<TObject*, int32_t /*ACol*/, int32_t /*ARow*/, TDataObject* /*RowObject*/,
                                String& /*Text*/, bool& /*Handled*/>;

class TKivEditGrid : public TKivGrid, public TLookupHost {
  KIV_CLASS(TKivEditGrid, TKivGrid)
 public:
  explicit TKivEditGrid(TComponent* AOwner);
  void Destroy() override;

  // Given the current row's object at every move of the current cell and every pass; none on the
  // new row.
  TCustomDataSelector* RowSelector() const { return FRowSelector; }
  void SetRowSelector(TCustomDataSelector* Value);
  // The look-up editing the current cell, or null.
  TKivLookup* LookupShown() const { return FLookupShown; }
  // The current cell's look-up placed over it, Typed as typed; false when the cell has none.
  bool ShowLookup(const String& Typed);
  // The object of row ARow (from 1), null for the new row and rows past the objects.
  TDataObject* ObjectOfRow(int32_t ARow);

  TRowSource RowSource() const { return FRowSource; }
  void SetRowSource(TRowSource Value);
  TEditColSection* EditSection(int32_t Index) const;

  // The link's callback: the rows collected again from the source, the row count, a repaint.
  void EditDataChange(TObject* Sender);
  void Loaded() override;

  // The rows as the last pass collected them; an object freed since reads as null.
  int32_t RowCountOfObjects() const { return int32_t(FEditRows.size()); }
  TDataObject* EditRowObject(int32_t Index);
  // Whether the grid shows the empty row for a new object (OnNewRow is set).
  bool HasNewRow() const { return bool(OnNewRow); }
  // The cell's text as painted.
  String CellText(int32_t ACol, int32_t ARow) override;
  // Whether the cell may be edited now.
  bool CellEditable(int32_t ACol, int32_t ARow);
  // Writes Text into the cell as closing its editor would: OnCommitCell, the new row's object, the
  // write, a pass. False when the text did not go in (told to the error handler).
  bool CommitCell(int32_t ACol, int32_t ARow, const String& Text);

  TGetRowsEvent OnGetRows;
  TNewRowEvent OnNewRow;
  TCommitCellEvent OnCommitCell;

  // The look-up's side: the new row's object made, and the cell left.
  TDataObject* LookupTarget(TKivLookup* Lookup) override;
  void LookupDone(TKivLookup* Lookup, uint16_t Key, TShiftState Shift) override;

 protected:
  void DrawCell(int32_t ACol, int32_t ARow, TRect ARect, TGridDrawState AState) override;
  bool CanEditShow() override;
  String GetEditText(int32_t ACol, int32_t ARow) override;
  void SetEditText(int32_t ACol, int32_t ARow, const String& Value) override;
  bool CommitEditor(int32_t ACol, int32_t ARow, const String& Text) override;
  void EditorReturn() override;
  // Tab goes on to the next editable cell (Shift+Tab back to the one before).
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void TextTyped(const String& Text) override;
  void DblClick() override;
  bool SelectCell(int32_t ACol, int32_t ARow) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  struct TEditRow {
    TDataObject* Object;
    int32_t Index;  // place in the owner's or the referrers' list; -1 for a watched event row
  };
  void CollectRows(TDataObject* Obj);
  void ClearEditRows();
  bool RowAlive(const TEditRow& Row) const;
  bool NextEditableCell(int32_t& ACol, int32_t& ARow);
  bool PriorEditableCell(int32_t& ACol, int32_t& ARow);
  TKivLookup* LookupOf(int32_t ACol);
  // RowSelector takes row ARow's object; false when a handler of its pass freed the grid.
  bool FollowRow(int32_t ARow);
  // Moves on from the current cell as Enter and Tab do.
  void MoveOn(bool Back);

  std::vector<TEditRow> FEditRows;
  TKivBinding FOwnerWatch;  // follows no selector: watches the object the rows were collected from
  TRowSource FRowSource = rsChildren;
  bool FCellErrorShown = false;
  bool FCommitting = false;                     // the editor's text is being written
  TCustomDataSelector* FRowSelector = nullptr;  // watched
  TKivLookup* FLookupShown = nullptr;
};

// Start and stop of the unit.
namespace KivEditGrid {
void Initialize();
void Finalize();
}  // namespace KivEditGrid
