// Starts the units of KivPlatform when the library is loaded and stops them when it is unloaded.
#include "platform/classes/Classes.h"

static TUnitsStarted PlatformLibrary(PlatformUnits);
