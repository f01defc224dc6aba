// Starts the units of KivControls when the library is loaded and stops them when it is unloaded.
#include "controls/KivControls.h"

static TUnitsStarted KivControlsLibrary(KivControlsUnits);
