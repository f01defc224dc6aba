// A small design-time package for the designer's tests: two components on two pages, an editor,
// a bitmap, and a unit whose start registers classes (one of which its stop forgets). Built three
// ways: as it is, with a registration that fails half way, and without a registration procedure;
// and twice more naming the runtime libraries it needs (one that is there, one that is not).
#include <cstring>

#include "platform/designer/Designer.h"

class TTestGadget : public TComponent {
  KIV_CLASS(TTestGadget, TComponent)
 public:
  explicit TTestGadget(TComponent* AOwner) : TComponent(AOwner) {}
  String Caption;
  TComponent* Buddy = nullptr;
};

class TTestWidget : public TTestGadget {
  KIV_CLASS(TTestWidget, TTestGadget)
 public:
  using TTestGadget::TTestGadget;
};

class TTestHelper : public TComponent {
  KIV_CLASS(TTestHelper, TComponent)
 public:
  using TComponent::TComponent;
};

class TTestForgotten : public TComponent {
  KIV_CLASS(TTestForgotten, TComponent)
 public:
  using TComponent::TComponent;
};

class TCaptionProperty : public TStringProperty {
  KIV_CLASS(TCaptionProperty, TStringProperty)
 public:
  TPropertyAttributes GetAttributes() override;
  void GetValues(const TGetStrProc& Proc) override;
};

TClass TTestGadget::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTestGadget>()
                                     .Property("Caption", &TTestGadget::Caption)
                                     .Property("Buddy", &TTestGadget::Buddy)
                                     .Build();
  return &Info;
}
TClass TTestWidget::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTestWidget>().Build();
  return &Info;
}
TClass TTestHelper::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTestHelper>().Build();
  return &Info;
}
TClass TTestForgotten::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TTestForgotten>().Build();
  return &Info;
}
TClass TCaptionProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCaptionProperty>().Build();
  return &Info;
}
TPropertyAttributes TCaptionProperty::GetAttributes() {
  return {paValueList};
}
void TCaptionProperty::GetValues(const TGetStrProc& Proc) {
  Proc("One");
  Proc("Two");
}

namespace {
int RegisterCount = 0;

// The unit: its start registers two classes for streaming, its stop unregisters only one.
const TUnit PackageUnits[] = {{"TestPackage",
                               [] {
                                 RegisterClasses({TTestHelper::StaticClass(), TTestForgotten::StaticClass()});
                               },
                               [] { UnRegisterClass(TTestHelper::StaticClass()); }}};
TUnitsStarted Started(PackageUnits, std::nothrow);

const char* const GadgetRows[] = {
    "kkkk",
    "kwwk",
    "kbbk",
    "kkkk",
};
}  // namespace

extern "C" int TestPackageRegisterCount() {
  return RegisterCount;
}

#ifndef KIV_TEST_PACKAGE_NO_REGISTER
extern "C" void KivPackageRegister() {
  Started.Check();
  ++RegisterCount;
  RegisterComponents("Test", {TTestGadget::StaticClass(), TTestWidget::StaticClass()});
  RegisterPropertyEditor(TypeInfoOf<String>(), TTestGadget::StaticClass(), "Caption",
                         TCaptionProperty::StaticClass());
#ifdef KIV_TEST_PACKAGE_FAILS
  RegisterComponents("Test", {TPersistent::StaticClass()});  // not a component: refused
#endif
  RegisterComponents("Samples", {TTestWidget::StaticClass()});
}
#endif

extern "C" const char* KivPackageResource(const char* Name, size_t* Size) {
  static const String Gadget = MakeBitmap16(GadgetRows);
  if (std::strcmp(Name, "TTESTGADGET") != 0) return nullptr;
  *Size = Gadget.size();
  return Gadget.data();
}

#ifdef KIV_TEST_PACKAGE_LIBRARIES
extern "C" const char* const* KivPackageLibraries() {
  static const char* const Libraries[] = {KIV_TEST_PACKAGE_LIBRARIES, nullptr};
  return Libraries;
}
#endif
