// The grid's keys and mouse: moving the current cell and the selection, sizing columns on the
// title row, and starting the in-place editor.
#include <cstdlib>

#include "platform/ui/Grids.h"

namespace {
constexpr int32_t SizingMargin = 3;  // how near a column's edge the mouse starts sizing it
}

void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0 || InState(csDesigning)) return;
  const bool Extend =
      Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
  int32_t C = FCol, R = FRow;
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
  String Typed(1, Key);
  SetEditorText(Typed);
  SetEditText(FCol, FRow, Typed);
  Key = 0;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || InState(csDesigning)) return;
  const int32_t B = BorderWidth();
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
  MoveCurrent(C, R);
  FSelecting = FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
  if (FSelecting && !Shift.Contains(ssShift)) {
    FAnchorCol = FCol;
    FAnchorRow = FRow;
  }
  Invalidate();
}

void TCustomGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  const int32_t B = BorderWidth();
  X -= B;
  Y -= B;
  if (FSizingCol >= 0) {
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
  FSizingCol = -1;
  FSelecting = false;
}

void TCustomGrid::DblClick() {
  TCustomControl::DblClick();
  if (FOptions.Contains(goEditing)) ShowEditor();
}
