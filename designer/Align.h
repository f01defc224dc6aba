// The geometry of the designer's commands on a selection: aligning edges and centres, making
// sizes the same, and the grid that moves and sizes snap to.
#pragma once

#include <vector>

#include "platform/ui/Controls.h"

enum TAlignCommand : uint8_t {
  acLefts,
  acRights,
  acTops,
  acBottoms,
  acHorzCentres,  // the centres on one vertical line
  acVertCentres,  // the centres on one horizontal line
  acSameWidth,
  acSameHeight,
  acSameSize
};

// The bounds each rectangle takes so that it lines up with Reference (the selection's first).
std::vector<TRect> AlignedBounds(TAlignCommand Command, const TRect& Reference,
                                 const std::vector<TRect>& Rects);

// The grid's multiple nearest to Value (Grid below 2: Value itself).
int32_t SnapToGrid(int32_t Value, int32_t Grid);
