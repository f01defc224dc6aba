// Starts the units of KivCore when the library is loaded and stops them when it is unloaded.
#include "binding/Kiv.h"

static TUnitsStarted KivCoreLibrary(KivCoreUnits);
