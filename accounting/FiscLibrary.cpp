// Starts the units of Fisc in dependency order when the library is loaded, and stops them in
// reverse when it is unloaded.
#include "accounting/Costs.h"
#include "accounting/FiscCls.h"
#include "depreciation/Deprec.h"

namespace {
struct TFiscLibrary {
  TFiscLibrary() {
    FiscCls::Initialize();
    Costs::Initialize();
    Deprec::Initialize();
  }
  ~TFiscLibrary() {
    Deprec::Finalize();
    Costs::Finalize();
    FiscCls::Finalize();
  }
};
}  // namespace

static TFiscLibrary FiscLibrary;
