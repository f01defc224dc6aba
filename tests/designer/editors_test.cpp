// The choice of a property's editor, the palette, and what the text and component-reference
// editors read and write.
#include <gtest/gtest.h>

#include "platform/designer/Designer.h"
#include "tests/support/Errors.h"

namespace {

// Declares small component and editor classes and uses them to check how an editor is chosen for a
// property, how palette pages are filled, and how the string and component editors read and write.
// The choice tests register editors and then ask by class and property name which one wins. The
// later tests build a TModule, a small tree of named components with a designer, and edit
// properties through it. Editor and palette registrations are global and are not undone here, so
// tests run in one process share them; counts are therefore compared with a value taken at the
// start of the test.
class TBase : public TComponent {
  KIV_CLASS(TBase, TComponent)
 public:
  using TComponent::TComponent;
  String Text, Title;
  // Ref takes any component while Peer takes only TBase and its descendants. The two types let the
  // tests tell a registration for an ancestor type from one for the exact type.
  TComponent* Ref = nullptr;
  TBase* Peer = nullptr;
  int32_t Count = 0;
};
class TDerived : public TBase {
  KIV_CLASS(TDerived, TBase)
 public:
  using TBase::TBase;
};
// Publishes the same names as TBase without descending from it, so a registration bound to TBase
// must not reach it while one without a class must.
class TOther : public TComponent {
  KIV_CLASS(TOther, TComponent)
 public:
  using TComponent::TComponent;
  String Text, Title;
};
// The pure virtual method means no instance can be made, which is why the palette has to refuse
// the class.
class TAbstractThing : public TComponent {
  KIV_CLASS(TAbstractThing, TComponent)
 public:
  using TComponent::TComponent;
  virtual void Must() = 0;
};

TClass TBase::StaticClass() {
  // Built at the first call and kept for the whole run, so its address identifies the class and
  // can be compared as a TClass.
  static const TClassInfo Info = TClassBuilder<TBase>()
                                     .Property("Text", &TBase::Text)
                                     .Property("Title", &TBase::Title)
                                     .Property("Ref", &TBase::Ref)
                                     .Property("Peer", &TBase::Peer)
                                     .Property("Count", &TBase::Count)
                                     .Build();
  return &Info;
}
TClass TDerived::StaticClass() {
  // Adds no property of its own; Text, Title and the others are found through TBase.
  static const TClassInfo Info = TClassBuilder<TDerived>().Build();
  return &Info;
}
TClass TOther::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TOther>().Property("Text", &TOther::Text).Property("Title", &TOther::Title).Build();
  return &Info;
}
TClass TAbstractThing::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TAbstractThing>().Build();
  return &Info;
}

// Editors that differ only by class, so a test sees which registration won.
#define TEST_EDITOR(Name, Base)                                   \
  class Name : public Base {                                      \
    KIV_CLASS(Name, Base)                                         \
  };                                                              \
  TClass Name::StaticClass() {                                    \
    static const TClassInfo Info = TClassBuilder<Name>().Build(); \
    return &Info;                                                 \
  }
// Each editor descends from the standard one for the kind of property it is registered for, so it
// still reads and writes as that one does.
TEST_EDITOR(TEdAllOfBase, TStringProperty)
TEST_EDITOR(TEdTitleAnywhere, TStringProperty)
TEST_EDITOR(TEdTitleOfBase, TStringProperty)
TEST_EDITOR(TEdAllOfDerived, TStringProperty)
TEST_EDITOR(TEdComponentsOfBase, TComponentProperty)
TEST_EDITOR(TEdPeer, TComponentProperty)
TEST_EDITOR(TEdLater, TStringProperty)
#undef TEST_EDITOR

String EditorFor(TClass Class, const char* Prop) {
  // Prop has to be a property of Class: the lookup result is passed on without a test for null.
  return GetEditorClass(Class, GetPropInfo(Class, Prop))->ClassName;
}

TEST(PropertyEditorChoice, MostSpecificRegistrationWinsForTheClassAndItsDescendants) {
  struct TCase {
    TClass Class;
    const char* Prop;
    const char* Editor;
  };
  // Before any registration: chosen by the property's kind.
  const TCase Defaults[] = {
      {TBase::StaticClass(), "Text", "TStringProperty"},
      {TBase::StaticClass(), "Ref", "TComponentProperty"},
      {TBase::StaticClass(), "Peer", "TComponentProperty"},
      {TBase::StaticClass(), "Count", "TIntegerProperty"},
  };
  for (const TCase& C : Defaults) {
    SCOPED_TRACE(String(C.Class->ClassName) + "." + C.Prop);
    EXPECT_EQ(EditorFor(C.Class, C.Prop), C.Editor);
  }

  // The order is mixed on purpose as far as rank goes: the general registration comes first, and a
  // later but less specific one must not displace a better fit.
  RegisterPropertyEditor(TypeInfoOf<String>(), TBase::StaticClass(), "", TEdAllOfBase::StaticClass());
  RegisterPropertyEditor(TypeInfoOf<String>(), nullptr, "title", TEdTitleAnywhere::StaticClass());
  RegisterPropertyEditor(TypeInfoOf<String>(), TBase::StaticClass(), "Title", TEdTitleOfBase::StaticClass());
  RegisterPropertyEditor(TypeInfoOf<String>(), TDerived::StaticClass(), "", TEdAllOfDerived::StaticClass());
  RegisterPropertyEditor(TypeInfoOf<TComponent*>(), TBase::StaticClass(), "",
                         TEdComponentsOfBase::StaticClass());
  RegisterPropertyEditor(TypeInfoOf<TBase*>(), nullptr, "Peer", TEdPeer::StaticClass());

  // TDerived.Title is the fullest case, as all four String registrations fit it. The two with a
  // name beat the two without, and of those the one bound to TBase beats the one without a class,
  // so TEdTitleOfBase wins.
  const TCase Chosen[] = {
      {TBase::StaticClass(), "Text", "TEdAllOfBase"},
      {TDerived::StaticClass(), "Text", "TEdAllOfDerived"},  // the nearer class
      {TBase::StaticClass(), "Title", "TEdTitleOfBase"},     // named, and of the class
      {TDerived::StaticClass(), "Title", "TEdTitleOfBase"},  // a named registration beats a nearer class
      {TOther::StaticClass(), "Title", "TEdTitleAnywhere"},  // name compared ignoring case
      {TOther::StaticClass(), "Text", "TStringProperty"},    // nothing fits
      {TBase::StaticClass(), "Ref", "TEdComponentsOfBase"},
      {TBase::StaticClass(), "Peer", "TEdPeer"},  // named over a registration for an ancestor type
      {TBase::StaticClass(), "Count", "TIntegerProperty"},
  };
  for (const TCase& C : Chosen) {
    SCOPED_TRACE(String(C.Class->ClassName) + "." + C.Prop);
    EXPECT_EQ(EditorFor(C.Class, C.Prop), C.Editor);
  }

  // Of two equally specific registrations the later one wins.
  RegisterPropertyEditor(TypeInfoOf<String>(), TBase::StaticClass(), "", TEdLater::StaticClass());
  // TEdLater has the same type, class and empty name as TEdAllOfBase and replaces it as the
  // choice. Being later does not help it against the nearer class, so TDerived keeps its own
  // editor.
  EXPECT_EQ(EditorFor(TBase::StaticClass(), "Text"), "TEdLater");
  EXPECT_EQ(EditorFor(TDerived::StaticClass(), "Text"), "TEdAllOfDerived");
}

TEST(PropertyEditorChoice, BadRegistrationsAreRefusedAndRegisterNothing) {
  size_t Before = GetPropertyEditorRegistrations().size();
  struct TCase {
    const char* What;
    const TTypeInfo* Type;
    TClass Component;
    TClass Editor;
    String Message;
  };
  // Each row spoils one argument. The class name in the message shows which one was refused: TBase
  // as the editor, TStringProperty as the component.
  const TCase Cases[] = {
      {"no type", nullptr, nullptr, TStringProperty::StaticClass(), DesignMsg::NoPropertyType},
      {"no editor", TypeInfoOf<String>(), nullptr, nullptr, "nil はﾌﾟﾛﾊﾟﾃｨ ｴﾃﾞｨﾀのｸﾗｽではありません"},
      {"not an editor", TypeInfoOf<String>(), nullptr, TBase::StaticClass(),
       "TBase はﾌﾟﾛﾊﾟﾃｨ ｴﾃﾞｨﾀのｸﾗｽではありません"},
      {"not persistent", TypeInfoOf<String>(), TStringProperty::StaticClass(), TStringProperty::StaticClass(),
       "TStringProperty はｺﾝﾎﾟｰﾈﾝﾄのｸﾗｽではありません"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(ErrorOf([&] { RegisterPropertyEditor(C.Type, C.Component, "X", C.Editor); }), C.Message);
  }
  EXPECT_EQ(GetPropertyEditorRegistrations().size(), Before);
}

const TPalettePage* FindPage(const std::vector<TPalettePage>& Pages, const String& Name) {
  for (const TPalettePage& P : Pages)
    if (P.Name == Name) return &P;
  return nullptr;
}
// A page that was not found gives an empty list, so the comparison fails instead of a null being
// read.
std::vector<String> Names(const TPalettePage* Page) {
  std::vector<String> Result;
  if (Page)
    for (const TPaletteItem& I : Page->Items) Result.push_back(I.Class->ClassName);
  return Result;
}

TEST(Palette, PagesKeepTheirClassesInOrderAndRegisterThemForStreaming) {
  RegisterComponents("Alpha", {TDerived::StaticClass(), TBase::StaticClass()});
  RegisterComponents("Beta", {TOther::StaticClass()});
  // TDerived is already on Alpha and keeps its first place; only TOther is added, at the end.
  RegisterComponents("Alpha", {TOther::StaticClass(), TDerived::StaticClass()});
  auto Pages = GetPalettePages();
  EXPECT_EQ(Names(FindPage(Pages, "Alpha")), (std::vector<String>{"TDerived", "TBase", "TOther"}));
  EXPECT_EQ(Names(FindPage(Pages, "Beta")), (std::vector<String>{"TOther"}));
  // Both pointers lead into the same Pages vector, so comparing them compares the order of the
  // pages.
  EXPECT_LT(FindPage(Pages, "Alpha"), FindPage(Pages, "Beta"));
  // Registered by the test program itself and not while a package was loading, so the item names
  // no package.
  EXPECT_EQ(FindPage(Pages, "Alpha")->Items[0].Package, nullptr);
  EXPECT_EQ(GetClass("TDerived"), TDerived::StaticClass());

  // A list with one class the palette cannot take changes nothing.
  const TClass Bad[][2] = {{TOther::StaticClass(), TPersistent::StaticClass()},
                           {TOther::StaticClass(), TAbstractThing::StaticClass()},
                           {TOther::StaticClass(), nullptr}};
  // The good class stands first in each list: if classes were added one by one as they were
  // checked, Gamma would exist by the time the second was refused.
  for (const auto& List : Bad) {
    EXPECT_THROW(RegisterComponents("Gamma", std::span<const TClass>(List, 2)), EDesignError);
    EXPECT_EQ(FindPage(GetPalettePages(), "Gamma"), nullptr);
  }
  EXPECT_EQ(ErrorOf([] { RegisterComponents("", {TOther::StaticClass()}); }), DesignMsg::NoPageName);
}

// --- The editors at work -----------------------------------------------------------------------
struct TModule {
  // Members are initialised in the order they are declared, so Root has to stand before the
  // components it owns and before the designer that takes it.
  TComponent* Root = new TComponent(nullptr);
  TBase* A = new TBase(Root);
  TDerived* B = new TDerived(Root);
  TOther* C = new TOther(Root);
  // A second root with its own component, for references that cross from one module to another.
  TComponent* Elsewhere = new TComponent(nullptr);
  TOther* Far = new TOther(Elsewhere);
  TDesigner Designer{Root};
  TModule() {
    Root->SetName("Form1");
    A->SetName("A");
    B->SetName("B");
    C->SetName("C");
    Elsewhere->SetName("Module2");
    Far->SetName("Far");
    // Makes the module findable by name, which "Module2.Far" needs.
    RegisterRootComponent(Elsewhere);
  }
  ~TModule() {
    // Taken off the list of roots before it is destroyed, so no lookup can meet a dead component.
    // Destroying each root also frees the components it owns.
    UnregisterRootComponent(Elsewhere);
    Elsewhere->Destroy();
    Root->Destroy();
  }
  TPropertyEditorPtr Editor(TPersistent* Obj, const char* Prop) {
    return CreatePropertyEditor(&Designer, Obj, GetPropInfo(Obj, Prop));
  }
};

TEST(StringPropertyEditor, ReadsTheFirstAndWritesEveryComponent) {
  TModule M;
  M.A->Text = "one";
  M.B->Text = "two";
  TPersistent* Both[] = {M.A, M.B};
  // The property description taken from A serves B as well, because TDerived inherits Text from
  // TBase.
  auto E = CreatePropertyEditor(&M.Designer, Both, GetPropInfo(M.A, "Text"));
  // Tests descent and not the exact class name: registrations left by an earlier test may put
  // another TStringProperty descendant here.
  EXPECT_TRUE(E->InheritsFrom(TStringProperty::StaticClass()));
  EXPECT_EQ(E->GetComponent(1), M.B);
  EXPECT_THROW(E->GetComponent(2), EListError);
  // The two texts differ, and the first component's is shown.
  EXPECT_EQ(E->GetValue(), "one");
  EXPECT_TRUE(E->GetAttributes().Contains(paMultiSelect));
  E->SetValue("三");
  EXPECT_EQ(M.A->Text, "三");
  EXPECT_EQ(M.B->Text, "三");
  // One edit counts as one modification, although it wrote to two components.
  EXPECT_EQ(M.Designer.ModifiedCount(), 1);
}

TEST(StringPropertyEditor, OrdinalValuesAndObjectReferencesAsOrdinals) {
  TModule M;
  auto Count = M.Editor(M.A, "Count");
  Count->SetOrdValue(42);
  EXPECT_EQ(M.A->Count, 42);
  EXPECT_EQ(Count->GetOrdValue(), 42);
  auto Ref = M.Editor(M.A, "Ref");
  // An object reference travels as its address, widened to 64 bits; reading it back must give the
  // same number.
  Ref->SetOrdValue(int64_t(reinterpret_cast<intptr_t>(M.C)));
  EXPECT_EQ(M.A->Ref, M.C);
  EXPECT_EQ(Ref->GetOrdValue(), int64_t(reinterpret_cast<intptr_t>(M.C)));
  // One for each SetOrdValue; the reads add nothing.
  EXPECT_EQ(M.Designer.ModifiedCount(), 2);
}

TEST(ComponentPropertyEditor, ShowsAndTakesNamesOfComponentsOfItsClass) {
  TModule M;
  auto Peer = M.Editor(M.A, "Peer");
  EXPECT_TRUE(Peer->InheritsFrom(TComponentProperty::StaticClass()));
  EXPECT_TRUE(Peer->GetAttributes().Contains(paValueList));
  std::vector<String> Values;
  // The editor hands over names one at a time through the callback. B is listed because TDerived
  // is a TBase.
  Peer->GetValues([&](const String& V) { Values.push_back(V); });
  EXPECT_EQ(Values, (std::vector<String>{"A", "B"}));  // not C, which is no TBase

  EXPECT_EQ(Peer->GetValue(), "");
  // Names are matched ignoring case, but the component's own spelling is shown afterwards.
  Peer->SetValue("b");
  EXPECT_EQ(M.A->Peer, M.B);
  EXPECT_EQ(Peer->GetValue(), "B");
  // Three ways to fail: C exists but is no TBase, Nobody names nothing in this module, and Module2
  // exists but has no such component. The reference set before must survive each of them.
  for (const char* Bad : {"C", "Nobody", "Module2.Nobody"}) {
    SCOPED_TRACE(Bad);
    EXPECT_EQ(ErrorOf([&] { Peer->SetValue(Bad); }), DesignMsg::InvalidPropertyValue);
    EXPECT_EQ(M.A->Peer, M.B);
  }
  // Empty text is a valid value and clears the reference.
  Peer->SetValue("");
  EXPECT_EQ(M.A->Peer, nullptr);

  // A component of another module shows and is typed with its owner's name.
  auto Ref = M.Editor(M.B, "Ref");
  Ref->SetValue("Module2.Far");
  EXPECT_EQ(M.B->Ref, M.Far);
  EXPECT_EQ(Ref->GetValue(), "Module2.Far");
  // The root itself can be referred to, and it shows by its plain name without an owner in front.
  Ref->SetValue("Form1");
  EXPECT_EQ(M.B->Ref, M.Root);
  EXPECT_EQ(Ref->GetValue(), "Form1");
  // Set directly on the field, since a component without a name cannot be typed. Elsewhere owns it
  // and frees it with the module.
  M.B->Ref = new TOther(M.Elsewhere);  // unnamed: nothing to show, not "Module2."
  EXPECT_EQ(Ref->GetValue(), "");
}

}  // namespace
