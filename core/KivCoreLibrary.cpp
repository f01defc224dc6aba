// Starts the units of KivCore in dependency order when the library is loaded, and stops them in
// reverse when it is unloaded.
namespace {
struct TKivCoreLibrary {
  TKivCoreLibrary() {}
  ~TKivCoreLibrary() {}
};
}  // namespace

static TKivCoreLibrary KivCoreLibrary;
