// Starts the platform's units when the library is loaded and stops them when it is unloaded.
#include "platform/classes/Classes.h"

namespace {
struct TPlatformLibrary {
  TPlatformLibrary() { Classes::Initialize(); }
  ~TPlatformLibrary() { Classes::Finalize(); }
};
}  // namespace

// The only static object with work to do in this library, so no order across files matters.
static TPlatformLibrary PlatformLibrary;
