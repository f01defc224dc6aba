// Starts the units of KivCore in dependency order when the library is loaded, and stops them in
// reverse when it is unloaded.
#include "core/DataObj.h"

namespace {
struct TKivCoreLibrary {
  TKivCoreLibrary() { DataObj::Initialize(); }
  ~TKivCoreLibrary() { DataObj::Finalize(); }
};
}  // namespace

static TKivCoreLibrary KivCoreLibrary;
