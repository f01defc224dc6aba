// Lining up rectangles.
#include "designer/Align.h"

// Starts from each rectangle's own place and size and replaces only what the command governs, so
// the results keep the order and number of Rects.
std::vector<TRect> AlignedBounds(TAlignCommand Command, const TRect& Ref, const std::vector<TRect>& Rects) {
  std::vector<TRect> Out;
  Out.reserve(Rects.size());
  for (const TRect& B : Rects) {
    int32_t L = B.Left, T = B.Top, W = B.Width(), H = B.Height();
    switch (Command) {
      case acLefts:
        L = Ref.Left;
        break;
      case acRights:
        L = Ref.Right - W;
        break;
      case acTops:
        T = Ref.Top;
        break;
      case acBottoms:
        T = Ref.Bottom - H;
        break;
      case acHorzCentres:
        // With Ref from 10 to 110 and a width of 40, L is 10 + 60 / 2 = 40.
        L = Ref.Left + (Ref.Width() - W) / 2;
        break;
      case acVertCentres:
        T = Ref.Top + (Ref.Height() - H) / 2;
        break;
      case acSameWidth:
        W = Ref.Width();
        break;
      case acSameHeight:
        H = Ref.Height();
        break;
      case acSameSize:
        W = Ref.Width();
        H = Ref.Height();
        break;
    }
    Out.push_back(Bounds(L, T, W, H));
  }
  return Out;
}

int32_t SnapToGrid(int32_t Value, int32_t Grid) {
  if (Grid < 2) return Value;
  // The multiple at or below Value. Division truncates towards zero, so negatives are rounded away
  // from it by hand: -5 on a grid of 8 gives -8.
  int32_t Down = Value >= 0 ? Value / Grid * Grid : -((-Value + Grid - 1) / Grid * Grid);
  // Halves go up: on 8, 12 becomes 16 and -4 becomes 0.
  return Value - Down >= (Grid + 1) / 2 ? Down + Grid : Down;
}
