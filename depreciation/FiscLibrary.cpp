// Starts the units of Fisc when the library is loaded and stops them when it is unloaded.
#include "depreciation/Deprec.h"

static TUnitsStarted FiscLibrary(FiscUnits);
