// The grid's keys and mouse: moving the current cell and the selection, sizing columns on the
// title row, and starting the in-place editor. Each first raises the user's event, and any
// handler on the way may free the grid: every step after one goes on only while it lives.
#include <cstdlib>

#include "platform/ui/Grids.h"

namespace {
constexpr int32_t SizingMargin = 3;  // how near a column's edge the mouse starts sizing it
}

// Works out a target cell in C and R from the key and leaves the move to MoveCurrent. The watch
// must exist before the base call, since the user's handler runs there and may free the grid or
// set Key to 0 to swallow it.
void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  TControlWatch Alive(this);
  TCustomControl::KeyDown(Key, Shift);
  if (Alive.Gone() || Key == 0 || InState(csDesigning)) return;
  const bool Extend =
      Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
  int32_t C = FCol, R = FRow;
  // One row less than fits, so a row of the old page stays in view: 10 visible rows page by 9. At
  // least 1, so the keys still move in a very low grid.
  const int32_t Page = std::max(1, VisibleRowCount() - 1);
  switch (Key) {
    case VK_UP:
      --R;
      break;
    case VK_DOWN:
      ++R;
      break;
    case VK_LEFT:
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
      if (!FOptions.Contains(goTabs)) return;
      if (Shift.Contains(ssShift)) {
        // Tab wraps within the scrolling columns. With 4 columns and 1 fixed, Tab in column 3 goes
        // to column 1 of the next row, and Shift+Tab in column 1 to column 3 of the row above. R
        // is not range-checked here.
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
  Key = 0;
  FSelecting = Extend;
  if (!MoveCurrent(C, R)) return;
  FSelecting = false;
  Invalidate();
}

void TCustomGrid::KeyPress(char& Key) {
  TControlWatch Alive(this);
  TCustomControl::KeyPress(Key);
  // Typing on a cell starts the editor with what was typed.
  if (Alive.Gone() || Key == 0 || !FOptions.Contains(goEditing) || FEditorMode || uint8_t(Key) < 0x20) return;
  // Control characters such as Backspace (8) never get here. The unsigned cast above keeps bytes
  // from 0x80 up from counting as negative and being dropped with them.
  ShowEditor();
  if (Alive.Gone() || !FEditorMode) return;
  String Typed(1, Key);
  SetEditorText(Typed);
  SetEditText(FCol, FRow, Typed);
  Key = 0;
}

// The counterpart of KeyPress for a whole string: it opens the editor with Text as its content,
// and does nothing once the editor is open.
void TCustomGrid::TextTyped(const String& Text) {
  if (Text.empty() || !FOptions.Contains(goEditing) || FEditorMode || InState(csDesigning)) return;
  TControlWatch Alive(this);
  ShowEditor();
  if (Alive.Gone() || !FEditorMode) return;
  SetEditorText(Text);
  SetEditText(FCol, FRow, Text);
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWatch Alive(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Alive.Gone() || Button != mbLeft || InState(csDesigning)) return;
  const int32_t B = BorderWidth();
  X -= B;
  Y -= B;
  // Focus comes before the hit test because OnEnter can run any code, even free the grid.
  if (HasWidget() && CanFocus() && !Focused()) SetFocus();  // OnEnter
  if (Alive.Gone()) return;
  int32_t C, R;
  if (!MouseToCell(X, Y, C, R)) return;
  // Near the right edge of a title cell a column is sized instead.
  if (FOptions.Contains(goColSizing) && R < FFixedRows) {
    // The first edge within the margin wins: a column at 100, 50 wide, is sized by a press from
    // 147 to 153, even where that is already the next column.
    for (int32_t I = 0; I < ColCount(); ++I) {
      int32_t L = ColLeft(I);
      if (L < 0) continue;
      int32_t Edge = L + FColWidths[size_t(I)];
      if (std::abs(X - Edge) <= SizingMargin) {
        FSizingCol = I;
        FSizingStart = X;
        FSizingWidth = FColWidths[size_t(I)];
        return;
      }
    }
  }
  if (C < FFixedCols || R < FFixedRows) return;
  FSelecting = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  if (!MoveCurrent(C, R)) return;
  FSelecting = FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
  // A plain click anchors the range at the new cell; with Shift the old anchor stays.
  if (FSelecting && !Shift.Contains(ssShift)) {
    FAnchorCol = FCol;
    FAnchorRow = FRow;
  }
  Invalidate();
}

void TCustomGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TControlWatch Alive(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (Alive.Gone()) return;
  const int32_t B = BorderWidth();
  X -= B;
  Y -= B;
  if (FSizingCol >= 0) {
    // Measured from the press, so rounding or skipped moves cannot add up: width 50 pressed at 150
    // gives 70 at 170, and 0 at 90.
    SetColWidths(FSizingCol, std::max<int32_t>(0, FSizingWidth + X - FSizingStart));
    return;
  }
  int32_t C, R;
  if (FSelecting && MouseToCell(X, Y, C, R) && C >= FFixedCols && R >= FFixedRows && MoveCurrent(C, R))
    Invalidate();
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWatch Alive(this);
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Alive.Gone()) return;
  // -1 means no column is being sized; MouseMove tests for it.
  FSizingCol = -1;
  FSelecting = false;
}

void TCustomGrid::DblClick() {
  TControlWatch Alive(this);
  TCustomControl::DblClick();
  if (!Alive.Gone() && FOptions.Contains(goEditing)) ShowEditor();
}
