// The package's entry points: its units start when the designer opens it and stop when the
// designer closes it; the designer calls its registration once in between, which reports a start
// that failed.
#include "design/KivReg.h"

static TUnitsStarted KivDesignLibrary(KivDesignUnits, std::nothrow);

extern "C" void KivPackageRegister() {
  KivDesignLibrary.Check();
  KivReg::Register();
}
