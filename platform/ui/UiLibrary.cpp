// Starts the window layer's unit when the library is loaded and stops it when it is unloaded.
#include "platform/ui/Forms.h"

static TUnitsStarted UiLibrary(KivUiUnits);
