// Starts the units of Fisc in dependency order when the library is loaded, and stops them in
// reverse when it is unloaded.
namespace {
struct TFiscLibrary {
  TFiscLibrary() {}
  ~TFiscLibrary() {}
};
}  // namespace

static TFiscLibrary FiscLibrary;
