// Starts the units of KivCore in dependency order when the library is loaded, and stops them in
// reverse when it is unloaded.
#include "binding/Kiv.h"
#include "core/DataObj.h"

namespace {
struct TKivCoreLibrary {
  TKivCoreLibrary() {
    DataObj::Initialize();
    Kiv::Initialize();
  }
  ~TKivCoreLibrary() {
    Kiv::Finalize();
    DataObj::Finalize();
  }
};
}  // namespace

static TKivCoreLibrary KivCoreLibrary;
