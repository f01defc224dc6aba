// The units of every deliverable: started in dependency order, the same whether the shared
// libraries start them as they load or one program that contains every unit starts them from its
// main (this file is built both ways); stopped in reverse; a failed start taken back; a plug-in's
// unit running while it is open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/Kiv.h"
#include "depreciation/Deprec.h"
#ifdef KIV_UNITS_UI
#include "controls/KivControls.h"
#include "platform/ui/Forms.h"
#endif

namespace {

using Names = std::vector<std::string>;
Names Running() {
  Names R;
  for (const String& N : RunningUnits()) R.push_back(N);
  return R;
}
#ifdef KIV_UNITS_UI
// The deliverables in the order the loader starts the shared libraries: the window layer and
// KivCore both stand on the platform alone.
const Names EveryUnit = {"Classes",  "Forms",       "DataObj",   "Kiv",      "KivCtrls",
                         "KivGrid",  "KivEditGrid", "KivLookup", "KivEntry", "KivNavigator",
                         "KivChart", "FiscCls",     "Costs",     "Deprec"};
#else
const Names EveryUnit = {"Classes", "DataObj", "Kiv", "FiscCls", "Costs", "Deprec"};
#endif

struct TDeliverable {
  const char* Name;
  TUnitTable Units;
};
const TDeliverable Deliverables[] = {{"KivPlatform", PlatformUnits},
#ifdef KIV_UNITS_UI
                                     {"KivUi", KivUiUnits},
#endif
                                     {"KivCore", KivCoreUnits},
#ifdef KIV_UNITS_UI
                                     {"KivControls", KivControlsUnits},
#endif
                                     {"Fisc", FiscUnits}};

// What the units of each deliverable leave registered.
void ExpectFiscStarted(bool Started) {
  for (const char* Name : {"TAccountBook", "TFiscLedger", "TInventorySlip", "TDeprecSlip"})
    EXPECT_EQ(GetClass(Name) != nullptr, Started) << Name;
  EXPECT_EQ(SubjectClassList != nullptr, Started);
  if (Started) {
    EXPECT_EQ(SubjectClassList->Count(), 9 + 3 + 2);
  }
  if (DataClassList) {
    EXPECT_EQ(DataClassList->Count(), Started ? 15 + 4 + 3 : 0);
  }
}
void ExpectKivCoreStarted(bool Started) {
  EXPECT_EQ(DataClassList != nullptr, Started);
  EXPECT_EQ(GetClass("TRootSelector") != nullptr, Started);
  EXPECT_EQ(FindGlobalComponent == FindGlobalDataObject, Started);
}

TEST(DeliverableUnits, StartInDependencyOrder) {
  EXPECT_EQ(Running(), EveryUnit);
  ExpectKivCoreStarted(true);
  ExpectFiscStarted(true);
}

TEST(DeliverableUnits, StopInReverseAndStartAgain) {
  for (size_t I = std::size(Deliverables); I-- > 0;) {
    SCOPED_TRACE(Deliverables[I].Name);
    StopUnits(Deliverables[I].Units);
    if (Deliverables[I].Units.data() == FiscUnits) ExpectFiscStarted(false);
    if (Deliverables[I].Units.data() == KivCoreUnits) ExpectKivCoreStarted(false);
  }
  EXPECT_EQ(Running(), Names{});
  EXPECT_EQ(FindGlobalComponent, DefaultFindGlobalComponent);
  for (const TDeliverable& D : Deliverables) StartUnits(D.Units);
  EXPECT_EQ(Running(), EveryUnit);
  ExpectKivCoreStarted(true);
  ExpectFiscStarted(true);
}

// Bear the names of a data class of Costs and of the plug-in.
class TNameThief : public TDataObject {
  KIV_CLASS(TNameThief, TDataObject)
};
class TProbeThief : public TDataObject {
  KIV_CLASS(TProbeThief, TDataObject)
};
}  // namespace
TClass TNameThief::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TNameThief>("TBuyingCost").Build();
  return &Info;
}
TClass TProbeThief::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TProbeThief>("TPluginProbe").Build();
  return &Info;
}
namespace {

TEST(DeliverableUnits, AFailedStartStopsTheUnitsBeforeIt) {
  StopUnits(FiscUnits);
  RegisterClass(TNameThief::StaticClass());
  try {
    StartUnits(FiscUnits);
    ADD_FAILURE() << "started";
  } catch (const EFilerError& E) {
    EXPECT_NE(E.Message().find("TBuyingCost"), String::npos) << E.Message();
  }
  // FiscCls started and was stopped again; Costs took back its own classes.
  const Names BeforeFisc(EveryUnit.begin(), EveryUnit.end() - 3);
  EXPECT_EQ(Running(), BeforeFisc);
  ExpectFiscStarted(false);
  EXPECT_EQ(GetClass("TBuyingCost"), TNameThief::StaticClass());
  UnRegisterClass(TNameThief::StaticClass());
  StartUnits(FiscUnits);
  EXPECT_EQ(Running(), EveryUnit);
  ExpectFiscStarted(true);
}

#ifndef KIV_STATIC_UNITS
// A plug-in uses the shared libraries; a program that contains the units cannot load one.
class PluginUnits : public ::testing::Test {
 protected:
  void* Open() {
    void* Handle = dlopen(KIV_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(Handle, nullptr) << dlerror();
    return Handle;
  }
  static bool Loaded() {
    void* Handle = dlopen(KIV_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (Handle) dlclose(Handle);
    return Handle != nullptr;
  }
  static void Register(void* Handle) {
    auto* Fn = reinterpret_cast<void (*)()>(dlsym(Handle, "Register"));
    ASSERT_NE(Fn, nullptr);
    Fn();
  }
};

TEST_F(PluginUnits, RunWhileThePluginIsOpen) {
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    void* Handle = Open();
    ASSERT_NE(Handle, nullptr);
    Names Expected = EveryUnit;
    Expected.push_back("TestPlugin");
    EXPECT_EQ(Running(), Expected);
    EXPECT_NE(GetClass("TPluginProbe"), nullptr);
    EXPECT_NO_THROW(Register(Handle));
    dlclose(Handle);
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(Running(), EveryUnit);
    EXPECT_EQ(GetClass("TPluginProbe"), nullptr);
  }
}

TEST_F(PluginUnits, AFailedStartIsToldWhenTheHostRegisters) {
  RegisterClass(TProbeThief::StaticClass());
  void* Handle = Open();
  ASSERT_NE(Handle, nullptr);
  EXPECT_EQ(Running(), EveryUnit);
  EXPECT_THROW(Register(Handle), EFilerError);
  dlclose(Handle);
  EXPECT_EQ(GetClass("TPluginProbe"), TProbeThief::StaticClass());
  UnRegisterClass(TProbeThief::StaticClass());
}
#endif

}  // namespace

#ifdef KIV_STATIC_UNITS
// What the main of a program that contains every unit does before its work.
int main(int argc, char** argv) {
#ifdef KIV_UNITS_UI
  TUnitsStarted Units(JoinUnits({PlatformUnits, KivUiUnits, KivCoreUnits, KivControlsUnits, FiscUnits}));
#else
  TUnitsStarted Units(JoinUnits({PlatformUnits, KivCoreUnits, FiscUnits}));
#endif
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
#endif
