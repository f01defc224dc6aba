// A plug-in with one unit, opened and closed by the units test as a designer opens a package: its
// data class is known while it is open.
#include "core/DataObj.h"

class TPluginProbe : public TDataObject {
  KIV_CLASS(TPluginProbe, TDataObject)
 public:
  explicit TPluginProbe(TComponent* AOwner) : TDataObject(AOwner) {}
};
TClass TPluginProbe::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPluginProbe>().Build();
  return &Info;
}

namespace {
std::span<const TClass> DataClasses() {
  static const TClass Classes[] = {TPluginProbe::StaticClass()};
  return Classes;
}
const TUnit PluginUnits[] = {{"TestPlugin", [] { RegisterUnitDataClasses(DataClasses()); },
                              [] { UnregisterUnitDataClasses(DataClasses()); }}};
TUnitsStarted Started(PluginUnits, std::nothrow);
}  // namespace

// What the host calls once the plug-in is open: tells it when the units did not start.
extern "C" void Register() {
  Started.Check();
}
