// The object model: class references, published type information and the component tree's orders.
#include "platform/classes/Classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Shared by the probes, the published click handler and the lambda event. Entries are kept in call
// order, so an expected list checks the order of events as well as which ones happened. Tests that
// build a tree clear it again afterwards, so that set-up entries don't reach the comparison.
std::vector<std::string> Log;

enum TColor { clRed, clGreen, clBlue, clBlack };
}  // namespace
// The static local gives the enum one descriptor with a fixed address, which matters because a
// test compares the element type of a set with it by pointer. The names must stand in the order of
// the enumerators: ordinal 2 has to give clBlue.
const TTypeInfo* TypeInfoFor(TypeTag<TColor>) {
  static const TTypeInfo I = EnumTypeInfo("TColor", {"clRed", "clGreen", "clBlue", "clBlack"});
  return &I;
}
namespace {

// A component that logs what happens to it.
class TProbe : public TComponent {
  // The macro is what declares StaticClass, so a class that uses it needs the definition that
  // follows outside the class body.
  KIV_CLASS(TProbe, TComponent)
 public:
  explicit TProbe(TComponent* AOwner) : TComponent(AOwner) {}
  // Lets a test act in the middle of a notification, for example by destroying another component
  // or throwing. It runs after the entry is logged and before the inherited handling.
  std::function<void(TComponent*, TOperation)> OnNotify;
  void Notification(TComponent* C, TOperation Op) override {
    // Logged before anything else runs, so whatever the hook or the inherited call causes appears
    // after this entry. The suffix records whether C was already going when the news arrived,
    // which tells a destroyed component from one that merely left its owner.
    Log.push_back(Name() + (Op == opRemove ? " removes " : " inserts ") + C->Name() +
                  (C->InState(csDestroying) ? " (destroying)" : ""));
    // An empty std::function throws when called, so a probe without a hook must skip this.
    if (OnNotify) OnNotify(C, Op);
    // The inherited call passes the news on to owned components. Coming after the log entry, it
    // puts an owner's line ahead of those of its children.
    TComponent::Notification(C, Op);
  }
  void Destroy() override {
    // Has to come before the inherited call, which ends the object and its name. It also puts an
    // owner's entry ahead of the entries of the components it takes with it.
    Log.push_back(Name() + " destroyed");
    TComponent::Destroy();
  }
};
TClass TProbe::StaticClass() {
  // Built on the first call and kept from then on, so each call returns the same address. Class
  // references are compared as pointers throughout the tests.
  static const TClassInfo Info = TClassBuilder<TProbe>().Build();
  return &Info;
}

// A named probe owned by Owner.
TProbe* Probe(TComponent* Owner, const char* Name) {
  // A probe with an owner is destroyed by that owner; with a null Owner the caller has to call
  // Destroy. The name is set only after construction, so the probe is already in its owner's list
  // when the name is checked against its siblings.
  auto* P = new TProbe(Owner);
  P->SetName(Name);
  return P;
}

// Publishes properties of many kinds, so that type information and typed access can be tested on
// one class.
class TShape : public TComponent {
  KIV_CLASS(TShape, TComponent)
 public:
  explicit TShape(TComponent* AOwner) : TComponent(AOwner) {}
  int32_t FWidth = 0;
  // Counts calls rather than changes, which shows that a typed write went through the writer even
  // if the stored value stays the same.
  int SetWidthCalls = 0;
  void SetWidth(int32_t V) {
    ++SetWidthCalls;
    // Negative widths are stored as 0: writing -5 leaves 0, writing 21 leaves 21.
    FWidth = V < 0 ? 0 : V;
  }
  TColor FColor = clRed;
  TSet<TColor> FColors;
  double FRatio = 0;
  Currency FAmount;
  TDateTime FWhen;
  String FCaption;
  TComponent* FBuddy = nullptr;
  TNotifyEvent FOnClick;
  // Computed from FWidth and published without a writer: a width of 21 reads as an area of 42.
  int32_t GetArea() const { return FWidth * 2; }
  void ClickHandler(TObject*) { Log.push_back("clicked"); }
};
TClass TShape::StaticClass() {
  // The order of these calls is the order of the published list, after the inherited Name and Tag.
  // Default applies to the property just before it. Width is read straight from the field but
  // written through SetWidth, while a property given only a field is read and written there
  // directly.
  static const TClassInfo Info = TClassBuilder<TShape>()
                                     .Property("Width", &TShape::FWidth, &TShape::SetWidth)
                                     .Default(0)
                                     .Property("Color", &TShape::FColor)
                                     .Default(clRed)
                                     .Property("Colors", &TShape::FColors)
                                     .Property("Ratio", &TShape::FRatio)
                                     .Property("Amount", &TShape::FAmount)
                                     .Property("When", &TShape::FWhen)
                                     .Property("Caption", &TShape::FCaption)
                                     .Property("Buddy", &TShape::FBuddy)
                                     .Property("OnClick", &TShape::FOnClick)
                                     .ReadOnly("Area", &TShape::GetArea)
                                     .Method("ClickHandler", &TShape::ClickHandler)
                                     .Build();
  return &Info;
}

// Inherits everything and redeclares Color with a descriptor of its own.
class TSquare : public TShape {
  KIV_CLASS(TSquare, TShape)
 public:
  explicit TSquare(TComponent* AOwner) : TShape(AOwner) {}
};
TClass TSquare::StaticClass() {
  // Color exists in TShape, so it keeps its place in the list and gets a new descriptor with the
  // default clBlue. Side is a new name and goes to the end; it shares FWidth with Width but names
  // no writer, so SetWidth is not called for it.
  static const TClassInfo Info = TClassBuilder<TSquare>()
                                     .Property("Color", &TSquare::FColor)
                                     .Default(clBlue)
                                     .Property("Side", &TSquare::FWidth)
                                     .Build();
  return &Info;
}

// A base that describes its properties without publishing them, and two descendants that publish
// them in their own orders, as a base control and the controls on it do.
class TBaseControl : public TComponent {
  KIV_CLASS(TBaseControl, TComponent)
 public:
  explicit TBaseControl(TComponent* AOwner) : TComponent(AOwner) {}
  // The starting values agree with the defaults declared below, FShown with 1 and FColor with 0.
  int32_t FAlign = 0, FColor = 0, FShown = 1;
  TNotifyEvent OnClick;
};
TClass TBaseControl::StaticClass() {
  // Unpublished acts on the property just before it: the descriptor exists for descendants to
  // publish, but this class does not list it. Shown has no such mark, so the list here is Name,
  // Tag, Shown.
  static const TClassInfo Info = TClassBuilder<TBaseControl>()
                                     .Property("Shown", &TBaseControl::FShown)
                                     .Default(1)
                                     .Property("Align", &TBaseControl::FAlign)
                                     .Unpublished()
                                     .Property("Color", &TBaseControl::FColor)
                                     .Default(0)
                                     .Unpublished()
                                     .Property("OnClick", &TBaseControl::OnClick)
                                     .Unpublished()
                                     .Build();
  return &Info;
}
class TAllPublished : public TBaseControl {
  KIV_CLASS(TAllPublished, TBaseControl)
 public:
  explicit TAllPublished(TComponent* AOwner) : TBaseControl(AOwner) {}
};
TClass TAllPublished::StaticClass() {
  // The names are appended in the order given, after the inherited ones: Name, Tag, Shown, then
  // Align, Color, OnClick. No new descriptors are made; those of TBaseControl are used.
  static const TClassInfo Info =
      TClassBuilder<TAllPublished>().Publish({"Align", "Color", "OnClick"}).Build();
  return &Info;
}
class TBoundControl : public TAllPublished {
  KIV_CLASS(TBoundControl, TAllPublished)
 public:
  explicit TBoundControl(TComponent* AOwner) : TAllPublished(AOwner) {}
  String FPath;
};
// Publishing a name that is already listed moves it to the end. From Name, Tag, Shown, Align,
// Color, OnClick, the first call takes Color behind OnClick, PropertyName is added after it, and
// then OnClick and Shown move behind that. The result is Name, Tag, Align, Color, PropertyName,
// OnClick, Shown.
TClass TBoundControl::StaticClass() {
  // Its own property between inherited ones, and the shown flag moved to the end.
  static const TClassInfo Info = TClassBuilder<TBoundControl>()
                                     .Publish({"Color"})
                                     .Property("PropertyName", &TBoundControl::FPath)
                                     .Publish({"OnClick", "Shown"})
                                     .Build();
  return &Info;
}

// A class beside TAllPublished (as a bound edit stands beside the edit): it publishes what that one
// publishes but the alignment, with its own path placed after Shown and its last two swapped.
class TBesideControl : public TBaseControl {
  KIV_CLASS(TBesideControl, TBaseControl)
 public:
  explicit TBesideControl(TComponent* AOwner) : TBaseControl(AOwner) {}
  String FPath;
};
TClass TBesideControl::StaticClass() {
  // The steps build on each other. The list starts as Name, Tag, Shown; PublishAs adds Color and
  // OnClick, leaving out Align; PropertyName goes to the end and After moves it behind Shown;
  // Arrange then puts OnClick before Color. The result is Name, Tag, Shown, PropertyName, OnClick,
  // Color.
  static const TClassInfo Info = TClassBuilder<TBesideControl>()
                                     .PublishAs(TAllPublished::StaticClass(), {"Align"})
                                     .Property("PropertyName", &TBesideControl::FPath)
                                     .After("Shown")
                                     .Arrange({"OnClick", "Color"})
                                     .Build();
  return &Info;
}

// A root with published fields, as a stored form has.
class TFieldRoot : public TComponent {
  KIV_CLASS(TFieldRoot, TComponent)
 public:
  explicit TFieldRoot(TComponent* AOwner) : TComponent(AOwner) {}
  // Set and cleared by name through UpdateFieldReference. The declared type limits which
  // components the field accepts.
  TShape* Shape1 = nullptr;
  TBaseControl* Base1 = nullptr;
};
TClass TFieldRoot::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFieldRoot>()
                                     .Field("Shape1", &TFieldRoot::Shape1)
                                     .Field("Base1", &TFieldRoot::Base1)
                                     .Build();
  return &Info;
}

// Returns the published names in list order, so one comparison checks both the membership and the
// order.
std::vector<std::string> Names(TClass C) {
  std::vector<std::string> R;
  for (PPropInfo P : GetPropInfos(C)) R.push_back(P->Name);
  return R;
}

class ClassesTest : public ::testing::Test {
 protected:
  // The log outlives a single test, and entries left by an earlier one would break the exact
  // comparisons.
  void SetUp() override { Log.clear(); }
};

TEST_F(ClassesTest, ClassReferencesAndRegistry) {
  EXPECT_EQ(TSquare::StaticClass()->ClassName, "TSquare");
  EXPECT_EQ(TSquare::StaticClass()->Parent, TShape::StaticClass());
  EXPECT_TRUE(TSquare::StaticClass()->InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TShape::StaticClass()->InheritsFrom(TSquare::StaticClass()));

  // The registry is shared by the whole program, so the class is taken out again below, and that
  // removal is itself checked.
  RegisterClass(TSquare::StaticClass());
  EXPECT_EQ(GetClass("tsquare"), TSquare::StaticClass());
  // FindClass raises an error for an unknown name where GetClass returns null, so its result can
  // be used directly.
  TComponent* Made = FindClass("TSquare")->CreateComponent(nullptr);
  EXPECT_EQ(Made->ClassName(), "TSquare");  // the virtual constructor builds the most derived class
  Made->Destroy();
  UnRegisterClass(TSquare::StaticClass());
  EXPECT_EQ(GetClass("TSquare"), nullptr);
  try {
    FindClass("TSquare");
    // Reached only if no exception came; without it, a call that wrongly succeeds would let the
    // test pass.
    FAIL();
  } catch (const EClassNotFound& E) {
    EXPECT_EQ(E.Message(), "ｸﾗｽ TSquare が見つかりません");
  }
  TShape* Plain = new TShape(nullptr);
  // A null reference casts to null without an error; only an object of the wrong class raises one.
  EXPECT_EQ(As<TSquare>(static_cast<TObject*>(nullptr)), nullptr);
  try {
    // Plain was built as a TShape, the ancestor, so a cast down to TSquare has to fail.
    As<TSquare>(Plain);
    FAIL();
  } catch (const EInvalidCast& E) {
    EXPECT_EQ(E.Message(), "無効なｸﾗｽ型ｷｬｽﾄ");
  }
  Plain->Destroy();
}

TEST_F(ClassesTest, PropertyOrderRedeclarationAndDescriptorIdentity) {
  EXPECT_EQ(Names(TShape::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Width", "Color", "Colors", "Ratio", "Amount", "When",
                                      "Caption", "Buddy", "OnClick", "Area"}));
  // A redeclared property keeps its place; a new one goes to the end.
  EXPECT_EQ(Names(TSquare::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Width", "Color", "Colors", "Ratio", "Amount", "When",
                                      "Caption", "Buddy", "OnClick", "Area", "Side"}));
  // Inherited without redeclaration: the very same descriptor; redeclared: one of its own.
  EXPECT_EQ(GetPropInfo(TSquare::StaticClass(), "Width"), GetPropInfo(TShape::StaticClass(), "Width"));
  // Identity also holds over two levels: Name comes from TComponent through TShape without a copy.
  EXPECT_EQ(GetPropInfo(TSquare::StaticClass(), "Name"), GetPropInfo(TComponent::StaticClass(), "Name"));
  EXPECT_NE(GetPropInfo(TSquare::StaticClass(), "Color"), GetPropInfo(TShape::StaticClass(), "Color"));
  EXPECT_EQ(GetPropInfo(TSquare::StaticClass(), "Color")->Default, clBlue);
  EXPECT_EQ(GetPropInfo(TSquare::StaticClass(), "Color")->DeclaringClass, TSquare::StaticClass());
  // Property names are matched without regard to case, and an unknown name gives null rather than
  // an error.
  EXPECT_EQ(GetPropInfo(TSquare::StaticClass(), "wIDTH"), GetPropInfo(TShape::StaticClass(), "Width"));
  EXPECT_EQ(GetPropInfo(TSquare::StaticClass(), "Nothing"), nullptr);
}

TEST_F(ClassesTest, DescendantsPublishDescribedPropertiesInTheirOwnOrder) {
  EXPECT_EQ(Names(TBaseControl::StaticClass()), (std::vector<std::string>{"Name", "Tag", "Shown"}));
  // Align is described by this class but not published by it, so a lookup by name does not find
  // it.
  EXPECT_EQ(GetPropInfo(TBaseControl::StaticClass(), "Align"), nullptr);
  EXPECT_EQ(Names(TAllPublished::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Shown", "Align", "Color", "OnClick"}));
  EXPECT_EQ(Names(TBoundControl::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Align", "Color", "PropertyName", "OnClick", "Shown"}));
  // Published anywhere, a property has the one descriptor of the class that described it, with its
  // default and its type.
  PPropInfo Color = GetPropInfo(TBoundControl::StaticClass(), "Color");
  // Compared as pointers: publishing or moving a property in a descendant must not copy its
  // descriptor.
  EXPECT_EQ(Color, GetPropInfo(TAllPublished::StaticClass(), "Color"));
  EXPECT_EQ(Color->DeclaringClass, TBaseControl::StaticClass());
  EXPECT_EQ(Color->Default, 0);
  EXPECT_EQ(PropKind(GetPropInfo(TBoundControl::StaticClass(), "OnClick")), tkMethod);
  // A name no ancestor describes is refused when the class is built.
  using TBadBuilder = TClassBuilder<TAllPublished>;
  // The throw comes from Publish itself, before any Build.
  EXPECT_THROW(TBadBuilder("TBad").Publish({"Nothing"}), EComponentError);
  // Streams see the published list only.
  auto* B = new TBoundControl(nullptr);
  // The fields are written directly, and the value is then read back through a descriptor that
  // TBaseControl made, to show that it works on an object of a descendant.
  B->FColor = 7;
  B->FAlign = 2;
  SetStrProp(B, GetPropInfo(B, "PropertyName"), "DataName");
  EXPECT_EQ(GetOrdProp(B, GetPropInfo(B, "Color")), 7);
  B->Destroy();
}

TEST_F(ClassesTest, AClassPublishesAsAnotherDoesWithItsOwnPlacedAmongThem) {
  EXPECT_EQ(Names(TBesideControl::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Shown", "PropertyName", "OnClick", "Color"}));
  EXPECT_EQ(GetPropInfo(TBesideControl::StaticClass(), "Color"),
            GetPropInfo(TAllPublished::StaticClass(), "Color"));
  // A list gone out of date is refused when the class is built: a name left out that the other
  // class does not publish, a place after a name not published, a name arranged twice.
  using TBuilder = TClassBuilder<TBesideControl>;
  EXPECT_THROW(TBuilder("TBad").PublishAs(TAllPublished::StaticClass(), {"Nothing"}), EComponentError);
  // Align is described by the base, but this builder has not published it, so it cannot serve as a
  // place.
  EXPECT_THROW(TBuilder("TBad").Publish({"Color"}).After("Align"), EComponentError);
  EXPECT_THROW(TBuilder("TBad").Publish({"Color"}).Arrange({"Color", "Color"}), EComponentError);
  // What the other class publishes must be described here too.
  EXPECT_THROW(TClassBuilder<TProbe>("TBad").PublishAs(TAllPublished::StaticClass()), EComponentError);
}

TEST_F(ClassesTest, PublishedFieldsFollowTheComponentsOfTheirNames) {
  auto* Root = new TFieldRoot(nullptr);
  auto* Shape = new TShape(Root);
  // The last two arguments are the old and the new name. The function works from these and not
  // from the component's own name: Shape is never named in this test.
  UpdateFieldReference(Root, Shape, "", "Shape1");
  EXPECT_EQ(Root->Shape1, Shape);
  // Renamed away: the field lets go; a component of another class cannot take the field.
  UpdateFieldReference(Root, Shape, "Shape1", "Other");
  EXPECT_EQ(Root->Shape1, nullptr);
  try {
    UpdateFieldReference(Root, Shape, "Other", "Base1");
    FAIL();
  } catch (const EComponentError& E) {
    EXPECT_EQ(E.Message(), "ﾌｨｰﾙﾄﾞ Base1 にｸﾗｽ TShape のｺﾝﾎﾟｰﾈﾝﾄは入りません (TBaseControl が必要です)");
  }
  // The refused component must not have been stored before the error was raised.
  EXPECT_EQ(Root->Base1, nullptr);
  // The lookup ignores case, and the entry it returns keeps the spelling of the declaration.
  EXPECT_EQ(TFieldRoot::StaticClass()->FieldAddress("shape1")->Name, "Shape1");
  EXPECT_EQ(TFieldRoot::StaticClass()->FieldAddress("Nothing"), nullptr);
  Root->Destroy();
}

TEST_F(ClassesTest, PublishedPropertiesCarryKindTypeAndEnumNames) {
  struct Case {
    const char* Prop;
    TTypeKind Kind;
    const char* TypeName;
  };
  // The set type has no name of its own, so an empty one is expected for Colors; its element type
  // is checked separately below.
  const Case Cases[] = {
      {"Name", tkLString, "TComponentName"}, {"Tag", tkInteger, "Integer"},
      {"Color", tkEnumeration, "TColor"},    {"Colors", tkSet, ""},
      {"Ratio", tkFloat, "Double"},          {"Amount", tkFloat, "Currency"},
      {"When", tkFloat, "TDateTime"},        {"Caption", tkLString, "String"},
      {"Buddy", tkClass, "TComponent"},      {"OnClick", tkMethod, "TMethod"},
  };
  for (const Case& C : Cases) {
    PPropInfo P = GetPropInfo(TShape::StaticClass(), C.Prop);
    // An assertion that ends the test, since the next lines dereference P. The property name is
    // printed to show which row failed.
    ASSERT_NE(P, nullptr) << C.Prop;
    EXPECT_EQ(P->PropType->Kind, C.Kind) << C.Prop;
    EXPECT_EQ(P->PropType->Name(), C.TypeName) << C.Prop;
  }
  // Ratio, Amount and When share the kind tkFloat, so the kind alone cannot tell them apart;
  // FloatType marks the currency.
  EXPECT_EQ(GetPropInfo(TShape::StaticClass(), "Amount")->PropType->FloatType, ftCurr);
  EXPECT_EQ(GetPropInfo(TShape::StaticClass(), "Colors")->PropType->CompType(), TypeInfoOf<TColor>());
  EXPECT_EQ(GetPropInfo(TShape::StaticClass(), "Buddy")->PropType->ClassType(), TComponent::StaticClass());
  EXPECT_FALSE(GetPropInfo(TShape::StaticClass(), "Area")->HasWriter);
  EXPECT_EQ(GetEnumName(TypeInfoOf<TColor>(), 2), "clBlue");
  EXPECT_EQ(GetEnumValue(TypeInfoOf<TColor>(), "CLGREEN"), 1);
  // An unknown name gives -1, which cannot be mistaken for an ordinal because those start at 0.
  EXPECT_EQ(GetEnumValue(TypeInfoOf<TColor>(), "clPink"), -1);
  EXPECT_EQ(GetEnumName(TypeInfoOf<bool>(), 1), "True");
}

TEST_F(ClassesTest, TypedAccessGoesThroughWriters) {
  TShape* S = new TShape(nullptr);
  // Goes through SetWidth, as the call counter shows; a direct write to the field would have left
  // -5.
  SetOrdProp(S, GetPropInfo(S, "Width"), -5);
  EXPECT_EQ(S->SetWidthCalls, 1);
  EXPECT_EQ(S->FWidth, 0);  // the writer clamped it
  SetOrdProp(S, GetPropInfo(S, "Width"), 21);
  EXPECT_EQ(GetOrdProp(S, GetPropInfo(S, "Area")), 42);
  SetOrdProp(S, GetPropInfo(S, "Area"), 7);  // no writer: nothing happens
  EXPECT_EQ(S->FWidth, 21);
  // A set is passed as a bit mask with one bit per ordinal: clGreen is 1 and clBlack is 3, so the
  // value is 2 + 8 = 10.
  SetOrdProp(S, GetPropInfo(S, "Colors"), (1 << clGreen) | (1 << clBlack));
  EXPECT_TRUE(S->FColors.Contains(clBlack));
  EXPECT_FALSE(S->FColors.Contains(clRed));
  // In ten-thousandths this is 12345678.5, a tie. Rounding to the even neighbour gives 12345678,
  // where rounding up would give 12345679.
  SetFloatProp(S, GetPropInfo(S, "Amount"), 1234.56785L);
  EXPECT_EQ(S->FAmount.Scaled(), 12345678);  // half to even at the fourth decimal
  // FromScaled takes ten-thousandths, so 5 is 0.0005. Writing and reading it as a currency must
  // return exactly that amount.
  SetCurrProp(S, GetPropInfo(S, "Amount"), Currency::FromScaled(5));
  EXPECT_EQ(GetCurrProp(S, GetPropInfo(S, "Amount")).Scaled(), 5);
  SetFloatProp(S, GetPropInfo(S, "When"), 36527);
  EXPECT_EQ(S->FWhen.Value, 36527);
  SetStrProp(S, GetPropInfo(S, "Caption"), "見出し");
  EXPECT_EQ(S->FCaption, "見出し");

  TComponent* Other = new TComponent(nullptr);
  SetObjectProp(S, GetPropInfo(S, "Buddy"), Other);
  EXPECT_EQ(GetObjectProp(S, GetPropInfo(S, "Buddy")), Other);
  TPersistent* NotAComponent = new TPersistent();
  // A TPersistent is not a TComponent, so the writer refuses it. The object still belongs to the
  // test, which destroys it next.
  EXPECT_THROW(SetObjectProp(S, GetPropInfo(S, "Buddy"), NotAComponent), EInvalidCast);
  NotAComponent->Destroy();

  // An event bound to a published method by name, and one bound to a lambda.
  TMethod M{S->ClassType()->MethodAddress("clickhandler"), S};
  // Checked first because the event is called two lines below, and a failed lookup would leave it
  // with no code to run.
  ASSERT_NE(M.Code, nullptr);
  SetMethodProp(S, GetPropInfo(S, "OnClick"), M);
  S->FOnClick(S);
  EXPECT_EQ(Log, std::vector<std::string>{"clicked"});
  // The way back from code to name gives the declared spelling, although the lookup above used
  // lower case.
  EXPECT_EQ(S->ClassType()->MethodName(GetMethodProp(S, GetPropInfo(S, "OnClick")).Code), "ClickHandler");
  S->FOnClick = [](TObject*) { Log.push_back("lambda"); };
  EXPECT_TRUE(IsMethodPropAssigned(S, GetPropInfo(S, "OnClick")));
  // A lambda has no published method behind it, so Code is null although the event is set. Whether
  // an event is assigned must therefore be asked with IsMethodPropAssigned and not judged from
  // Code.
  EXPECT_EQ(GetMethodProp(S, GetPropInfo(S, "OnClick")).Code, nullptr);
  Other->Destroy();
  S->Destroy();
}

TEST_F(ClassesTest, NamesAreValidatedAndUniqueAmongTheOwnersComponents) {
  TComponent* Owner = new TComponent(nullptr);
  TComponent* A = new TComponent(Owner);
  TComponent* B = new TComponent(Owner);
  A->SetName("Alpha");
  try {
    // Names that differ only in case count as the same name among the components of one owner.
    B->SetName("ALPHA");
    FAIL();
  } catch (const EComponentError& E) {
    EXPECT_EQ(E.Message(), "ｺﾝﾎﾟｰﾈﾝﾄ名 ALPHA はすでに使われています");
  }
  EXPECT_THROW(B->SetName("1abc"), EComponentError);
  A->SetName("alpha");  // a change of case only is the same component
  EXPECT_EQ(Owner->FindComponent("ALPHA"), A);
  // B has no valid name at this point; an empty name must give null and not an unnamed component.
  EXPECT_EQ(Owner->FindComponent(""), nullptr);
  // The owner holds A and B at places 0 and 1, so 2 is the first index out of range.
  EXPECT_THROW(Owner->GetComponent(2), EListError);
  // Long lists are indexed; the index follows renames and removals.
  for (int I = 0; I < 100; ++I) (new TComponent(Owner))->SetName("C" + std::to_string(I));
  EXPECT_EQ(Owner->FindComponent("c77")->Name(), "C77");
  Owner->FindComponent("C77")->SetName("Renamed");
  EXPECT_EQ(Owner->FindComponent("C77"), nullptr);
  // A and B come before the hundred, so C77 stands at 77 + 2 = 79. Renaming does not move it.
  EXPECT_EQ(Owner->FindComponent("renamed")->GetComponentIndex(), 79);
  Owner->FindComponent("Renamed")->Destroy();
  EXPECT_EQ(Owner->FindComponent("Renamed"), nullptr);
  // The new component already belongs to Owner when the name is refused, so it is destroyed with
  // Owner below and does not leak.
  EXPECT_THROW((new TComponent(Owner))->SetName("C5"), EComponentError);
  Owner->Destroy();
}

// Churn on a large owner: its order, the places of its components and the name index must agree
// with a plain list after removals from the middle and renames, looked at now and then.
// Long enough for the list and its name index to grow into large blocks, mapped and reused.
TEST_F(ClassesTest, TheOwnedListFollowsChurn) {
  // About six steps in ten add a component and two remove one, so the list grows by roughly 0.4
  // per step, to something near 9600. The size check after the loop depends on this; a lower
  // number may not reach a large block.
  constexpr int Steps = 24000;
  TComponent* Owner = new TComponent(nullptr);
  std::vector<TComponent*> Live;
  // A fixed seed repeats the same sequence on each run. The generator relies on unsigned
  // arithmetic wrapping around, which is well defined.
  unsigned Seed = 12345;
  auto Next = [&] { return Seed = Seed * 1103515245u + 12345u; };
  // Checks both directions, from a place to its component and from a component to its place, since
  // one can be wrong while the other is right.
  auto Agrees = [&] {
    if (Owner->GetComponentCount() != int(Live.size())) return false;
    for (size_t I = 0; I < Live.size(); ++I)
      if (Owner->GetComponent(int(I)) != Live[I] || Live[I]->GetComponentIndex() != int(I)) return false;
    return true;
  };
  for (int Step = 0; Step < Steps; ++Step) {
    unsigned R = Next() % 10;
    // An empty list always leads to an addition, which also keeps the remainders by Live.size()
    // below from dividing by zero.
    if (R < 6 || Live.empty()) {
      TComponent* C = new TComponent(Owner);
      // The step number makes the name unique, and renames use the prefix R, so no name is refused
      // as a duplicate here.
      C->SetName("N" + std::to_string(Step));
      Live.push_back(C);
    } else if (R < 8) {
      size_t I = Next() % Live.size();
      // Destroyed first, while the pointer is still in Live; erasing the entry then shifts the
      // later ones down, as the owner's order has to do as well.
      Live[I]->Destroy();
      Live.erase(Live.begin() + std::ptrdiff_t(I));
    } else {
      Live[Next() % Live.size()]->SetName("R" + std::to_string(Step));
    }
    // The comparison walks the whole list, so it is made at 25 of the 24000 steps, starting with
    // step 0.
    if (Step % 997 == 0) {
      ASSERT_TRUE(Agrees()) << Step;
    }
  }
  // Makes sure that the run really reached the large blocks it is meant to cover; otherwise the
  // test would pass without using them.
  ASSERT_GT(Live.size() * sizeof(TComponent*), LargeBlockSize);
  EXPECT_TRUE(Agrees());
  // Moving from 7 to 90 shifts the components at 8 to 90 down by one. The rotation over places 7
  // to 90 does the same to the plain list.
  Live[7]->SetComponentIndex(90);
  std::rotate(Live.begin() + 7, Live.begin() + 8, Live.begin() + 91);
  EXPECT_TRUE(Agrees());
  std::set<String> LiveNames;
  for (TComponent* C : Live) {
    // Looked up in lower case, so the index must ignore case after the churn too.
    EXPECT_EQ(Owner->FindComponent(LowerCase(C->Name())), C);
    LiveNames.insert(C->Name());
  }
  // Tries each name the loop could have given out, so names of destroyed or renamed components
  // must be gone from the index, not just the live ones present.
  for (int Step = 0; Step < Steps; ++Step) {
    String Name = "N" + std::to_string(Step);
    EXPECT_EQ(Owner->FindComponent(Name) != nullptr, LiveNames.count(Name) == 1) << Name;
  }
  Owner->Destroy();
}

TEST_F(ClassesTest, TheOwnedStampChangesWithTheListAndNeverComesBack) {
  TComponent* Owner = new TComponent(nullptr);
  EXPECT_EQ(Owner->OwnedStamp(), 0u);  // nothing owned yet
  std::set<uint64_t> Seen = {0};
  // True only if the stamp was never seen before, and it records the stamp. A value that comes
  // back at any later point in the test is therefore caught.
  auto Fresh = [&] { return Seen.insert(Owner->OwnedStamp()).second; };
  TComponent* A = new TComponent(Owner);
  EXPECT_TRUE(Fresh());
  TComponent* B = new TComponent(Owner);
  TComponent* C = new TComponent(Owner);
  EXPECT_TRUE(Fresh());
  // What does not change the list keeps the stamp.
  const uint64_t Before = Owner->OwnedStamp();
  // Naming a component leaves the order alone, and A is already at place 0, so neither call
  // changes the list.
  B->SetName("B");
  A->SetComponentIndex(0);
  EXPECT_EQ(Owner->OwnedStamp(), Before);
  A->SetComponentIndex(2);
  EXPECT_TRUE(Fresh());
  B->Destroy();  // from the middle: a hole
  EXPECT_TRUE(Fresh());
  Owner->RemoveComponent(C);
  EXPECT_TRUE(Fresh());
  Owner->InsertComponent(C);
  EXPECT_TRUE(Fresh());
  // Another owner's list, even one made where this one was, has a stamp of its own.
  C->Destroy();
  A->Destroy();
  Owner->Destroy();
  Owner = new TComponent(nullptr);
  // Owned by the new Owner and destroyed with it. One component is a state the first owner also
  // had, so a stamp based on the count alone would repeat.
  new TComponent(Owner);
  EXPECT_TRUE(Fresh());
  Owner->Destroy();
}

TEST_F(ClassesTest, InsertingAComponentTakesItFromItsOwner) {
  TProbe* First = new TProbe(nullptr);
  TProbe* Second = new TProbe(nullptr);
  // Stays behind in First, to show that the old owner's other components hear of the departure.
  Probe(First, "Sibling");
  TComponent* C = new TComponent(First);
  C->SetName("Moved");
  // First and Second have no names, so their entries in the list expected below begin with a
  // space.
  Log.clear();
  Second->InsertComponent(C);
  EXPECT_EQ(C->Owner(), Second);
  EXPECT_EQ(First->GetComponentCount(), 1);
  // The old owner and its components were told, then the new owner.
  EXPECT_EQ(Log, (std::vector<std::string>{" removes Moved", "Sibling removes Moved", " inserts Moved"}));
  Second->InsertComponent(C);  // already there: nothing changes
  EXPECT_EQ(Second->GetComponentCount(), 1);
  First->Destroy();
  Second->Destroy();
}

TEST_F(ClassesTest, OwnedComponentsAreDestroyedLastFirst) {
  TProbe* Owner = Probe(nullptr, "Owner");
  for (const char* N : {"A", "B", "C"}) (new TProbe(Owner))->SetName(N);
  Log.clear();
  Owner->Destroy();
  // No "removes" entries appear: an owner that is going does not tell the remaining components
  // about each one destroyed.
  EXPECT_EQ(Log, (std::vector<std::string>{"Owner destroyed", "C destroyed", "B destroyed", "A destroyed"}));
}

TEST_F(ClassesTest, FreeNotificationArrivesWhileTheComponentIsDestroying) {
  TProbe* Watched = Probe(nullptr, "Watched");
  TProbe* Watcher = Probe(nullptr, "Watcher");
  // Watcher asks to be told when Watched goes. Neither owns the other, so this registration is the
  // only link between them.
  Watched->FreeNotification(Watcher);
  Log.clear();
  Watched->Destroy();
  EXPECT_EQ(Log, (std::vector<std::string>{"Watched destroyed", "Watcher removes Watched (destroying)"}));
  // The registration went with it: destroying the watcher later touches nothing freed.
  Log.clear();
  Watcher->Destroy();
  EXPECT_EQ(Log, (std::vector<std::string>{"Watcher destroyed"}));
}

TEST_F(ClassesTest, FreeNotificationIsForgottenWhenTheRegistrantGoesFirst) {
  TProbe* Watched = new TProbe(nullptr);
  TProbe* Watcher = new TProbe(nullptr);
  Watched->FreeNotification(Watcher);
  Watcher->Destroy();
  // The link is held on both sides: when the only registrant goes, Watched loses its entry and
  // with it the state flag.
  EXPECT_FALSE(Watched->InState(csFreeNotification));
  Watched->Destroy();  // ASan: no call into the freed watcher
}

TEST_F(ClassesTest, LeavingAnOwnerNotifiesEveryOwnedComponent) {
  TProbe* Owner = Probe(nullptr, "Owner");
  Probe(Owner, "A");
  TProbe* B = Probe(Owner, "B");
  // G lies one level deeper, to show that the news reaches the components of components as well.
  Probe(B, "G");
  TProbe* Leaver = Probe(Owner, "L");
  Log.clear();
  Owner->RemoveComponent(Leaver);
  // The leaver is still alive and has no owner now, so its entries carry no "(destroying)" and the
  // test must destroy it itself.
  EXPECT_EQ(Leaver->Owner(), nullptr);
  // The owner is told, and passes it on down its tree (from the end of each list).
  EXPECT_EQ(Log, (std::vector<std::string>{"Owner removes L", "B removes L", "G removes L", "A removes L"}));
  Log.clear();
  TProbe* Newcomer = new TProbe(nullptr);
  Owner->InsertComponent(Newcomer);
  // Only the first entry is checked, as the owner is told before its components. The newcomer has
  // no name, so the text ends after the space.
  EXPECT_EQ(Log.front(), "Owner inserts ");
  Leaver->Destroy();
  Owner->Destroy();
}

TEST_F(ClassesTest, ATeardownThatDestroysASibling) {
  TProbe* Owner = Probe(nullptr, "Owner");
  TProbe* A = Probe(Owner, "A");
  TProbe* B = Probe(Owner, "B");
  TProbe* C = Probe(Owner, "C");
  // B is told of C's end and takes A with it.
  C->FreeNotification(B);
  // Acts only on C's removal, so A is destroyed once. The pointers are captured by value.
  B->OnNotify = [A, C](TComponent* Gone, TOperation Op) {
    if (Op == opRemove && Gone == C) A->Destroy();
  };
  Log.clear();
  Owner->Destroy();
  // Without the hook B would go before A. Here A goes while B is still handling the news, and the
  // owner must carry on with B and not reach A again.
  EXPECT_EQ(Log, (std::vector<std::string>{"Owner destroyed", "C destroyed", "B removes C (destroying)",
                                           "A destroyed", "B destroyed"}));
}

// Only the top of a going tree carries the mark; what lies below reads it through its owners, until
// it is detached and marked itself.
TEST_F(ClassesTest, EverythingBelowAnOwnerBeingDestroyedIsDestroying) {
  TProbe* Owner = Probe(nullptr, "Owner");
  TProbe* Group = Probe(Owner, "Group");
  TProbe* Deep = Probe(Group, "Deep");
  TProbe* Last = Probe(Owner, "Last");  // goes first
  TProbe* Outside = Probe(nullptr, "Outside");
  Last->FreeNotification(Outside);
  std::vector<bool> Seen;
  // Runs while Last is being destroyed, when Group and Deep still exist but their owner is already
  // going. That is the moment at which the inherited state can be observed.
  Outside->OnNotify = [&](TComponent* Gone, TOperation Op) {
    if (Op != opRemove || Gone != Last) return;
    // The state can be read as a single flag or as a whole set, and both must give the same
    // answer.
    for (TProbe* C : {Group, Deep})
      Seen.push_back(C->InState(csDestroying) && C->ComponentState().Contains(csDestroying));
    Seen.push_back(Outside->InState(csDestroying));
  };
  EXPECT_FALSE(Deep->InState(csDestroying));
  // An owner chain that loops would never answer.
  for (TProbe* Below : {Owner, Group}) {
    try {
      Below->InsertComponent(Owner);
      // Unlike FAIL, this records the failure without leaving the test, so the second case is
      // still tried.
      ADD_FAILURE();
    } catch (const EComponentError& E) {
      EXPECT_EQ(E.Message(), "ｺﾝﾎﾟｰﾈﾝﾄ Owner を自身の下に置くことはできません");
    }
  }
  EXPECT_EQ(Owner->Owner(), nullptr);
  Owner->Destroy();
  EXPECT_EQ(Seen, (std::vector<bool>{true, true, false}));
  Outside->Destroy();
}

TEST_F(ClassesTest, ALiveOwnersNotificationSurvivesASiblingDestroyedMeanwhile) {
  TProbe* Owner = new TProbe(nullptr);
  std::vector<TProbe*> Kids;
  for (int I = 0; I < 5; ++I) {
    Kids.push_back(new TProbe(Owner));
    Kids.back()->SetName("K" + std::to_string(I));
  }
  // The entry is cleared before Destroy, so a further removal notice that arrives during the
  // destruction finds it null and does not destroy the victim twice. Kids is captured by reference
  // and must outlive the owner's teardown.
  Kids[3]->OnNotify = [&](TComponent*, TOperation Op) {
    if (Op == opRemove && Kids[1]) {
      TProbe* Victim = Kids[1];
      Kids[1] = nullptr;
      Victim->Destroy();
    }
  };
  TProbe* Leaver = Probe(Owner, "L");
  Owner->RemoveComponent(Leaver);  // ASan: the walk never touches the destroyed sibling
  // Five children less the victim; the leaver is no longer counted.
  EXPECT_EQ(Owner->GetComponentCount(), 4);
  Leaver->Destroy();
  Owner->Destroy();
}

TEST_F(ClassesTest, AnErrorInsideATeardownIsRaisedAfterTheTeardownCompletes) {
  TProbe* Owner = new TProbe(nullptr);
  TProbe* Watcher = new TProbe(nullptr);
  TProbe* Child = new TProbe(Owner);
  Child->FreeNotification(Watcher);
  // Thrown in the middle of Child's teardown, which itself runs inside Owner's.
  Watcher->OnNotify = [](TComponent*, TOperation Op) {
    if (Op == opRemove) throw Exception("refused");
  };
  EXPECT_THROW(Owner->Destroy(), Exception);  // Owner and Child are gone all the same (ASan/LSan)
  // The registration is dropped even though its notification ended in an error, so Watcher keeps
  // no link to the destroyed child.
  EXPECT_FALSE(Watcher->InState(csFreeNotification));
  Watcher->OnNotify = nullptr;
  Watcher->Destroy();
}

TEST_F(ClassesTest, DesigningIsInheritedByOwnedComponents) {
  TComponent* Owner = new TComponent(nullptr);
  // Set before the child is created, so the child must take the state over on joining its owner.
  Owner->SetDesigning(true);
  TComponent* Child = new TComponent(Owner);
  EXPECT_TRUE(Child->InState(csDesigning));
  Owner->Destroy();
}

class TItem : public TCollectionItem {
  KIV_CLASS(TItem, TCollectionItem)
 public:
  explicit TItem(TCollection* C) : TCollectionItem(C) {}
  String FText;
  void Assign(TPersistent* Source) override {
    // Only another TItem can supply the text. A source of a different class goes to the inherited
    // Assign, which decides whether it can be copied.
    if (auto* Other = DynCast<TItem>(Source)) {
      FText = Other->FText;
      return;
    }
    TCollectionItem::Assign(Source);
  }
};
TClass TItem::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TItem>().Property("Text", &TItem::FText).Build();
  return &Info;
}

class TCountingCollection : public TCollection {
 public:
  using TCollection::TCollection;
  int Updates = 0;

 protected:
  // Counts the change reports of the collection, so the test can tell held-back reports from
  // delivered ones.
  void Update(TCollectionItem*) override { ++Updates; }
};

TEST_F(ClassesTest, CollectionReordersCopiesAndHoldsBackUpdates) {
  auto* C = new TCountingCollection(TItem::StaticClass());
  // Add returns the base item type; the cast is valid because the collection was created with the
  // class TItem.
  static_cast<TItem*>(C->Add())->FText = "one";
  static_cast<TItem*>(C->Add())->FText = "two";
  EXPECT_EQ(C->Count(), 2);
  EXPECT_EQ(C->GetItem(1)->Index(), 1);
  EXPECT_EQ(C->GetItem(0)->GetOwner(), C);
  C->GetItem(1)->SetIndex(0);
  EXPECT_EQ(static_cast<TItem*>(C->GetItem(0))->FText, "two");
  try {
    C->GetItem(5);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (5)");
  }
  // The earlier additions and the move may have counted already, so later checks are made against
  // this value and not against zero.
  int Before = C->Updates;
  C->BeginUpdate();
  C->Add();
  C->Add();
  EXPECT_EQ(C->Updates, Before);  // held back while an update is pending
  C->EndUpdate();
  // Two additions inside the pair give one report, not two.
  EXPECT_EQ(C->Updates, Before + 1);

  auto* Copy = new TCountingCollection(TItem::StaticClass());
  Copy->Assign(C);
  // Two items with texts and the two empty ones added during the update.
  EXPECT_EQ(Copy->Count(), 4);
  // The text arrives through TItem::Assign, and the copy keeps the order made by SetIndex.
  EXPECT_EQ(static_cast<TItem*>(Copy->GetItem(0))->FText, "two");
  C->Delete(0);
  EXPECT_EQ(C->Count(), 3);
  Copy->Destroy();
  C->Destroy();
}

TEST_F(ClassesTest, AssignWithoutAWayToCopyRaisesTheAssignError) {
  TPersistent* A = new TPersistent();
  TComponent* B = new TComponent(nullptr);
  try {
    // The message names the source before the target: TComponent is what could not be assigned to
    // TPersistent.
    A->Assign(B);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "TComponent を TPersistent に代入できません");
  }
  B->Destroy();
  A->Destroy();
}

TEST_F(ClassesTest, TheDefaultGlobalLookupFindsLiveDataModules) {
  TDataModule* M = new TDataModule(nullptr);
  M->SetName("Books");
  EXPECT_EQ(FindGlobalComponent("BOOKS"), M);
  M->Destroy();
  // Asks the default lookup directly, to show that a destroyed module is no longer found.
  EXPECT_EQ(DefaultFindGlobalComponent("Books"), nullptr);
}

TEST_F(ClassesTest, CheckedListAccess) {
  TList<int*> L;
  int X = 0;
  L.Add(&X);
  EXPECT_EQ(L[0], &X);
  // With one element only index 0 is valid, so both the index equal to the count and a negative
  // one must raise an error.
  EXPECT_THROW(L.Get(1), EListError);
  EXPECT_THROW(L.Delete(-1), EListError);
}

}  // namespace
