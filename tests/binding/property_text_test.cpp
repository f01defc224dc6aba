// Property values as text, kind by kind, and the walk along dotted paths.
#include <gtest/gtest.h>

#include <cmath>

#include "binding/Kiv.h"

namespace {
enum TTint { tiRed, tiGreen, tiBlue };
// Twenty members, so a set can hold ordinals that the text leaves out (16 and above).
enum TLetter { la, lb, lc, ld, le, lf, lg, lh, li, lj, lk, ll, lm, ln, lo, lp, lq, lr, ls, lt };
}  // namespace
const TTypeInfo* TypeInfoFor(TypeTag<TTint>) {
  static const TTypeInfo I = EnumTypeInfo("TTint", {"tiRed", "tiGreen", "tiBlue"});
  return &I;
}
const TTypeInfo* TypeInfoFor(TypeTag<TLetter>) {
  static const TTypeInfo I = EnumTypeInfo("TLetter", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                                      "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"});
  return &I;
}
namespace {

// A double whose type is named like a date but is not "TDateTime".
const TTypeInfo* DateNamedDouble() {
  static const TTypeInfo I = [] {
    TTypeInfo T = *TypeInfoOf<double>();
    T.FName = "TDate";
    return T;
  }();
  return &I;
}

// A nested object that is not a component.
class TAttr : public TPersistent {
  KIV_CLASS(TAttr, TPersistent)
 public:
  TAttr() = default;
  String FNote;
};
TClass TAttr::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TAttr>().Property("Note", &TAttr::FNote).Build();
  return &Info;
}

// Publishes one property of each kind.
class THost : public TDataObject {
  KIV_CLASS(THost, TDataObject)
 public:
  explicit THost(TComponent* AOwner) : TDataObject(AOwner) {}
  void Destroy() override {
    FAttr->Destroy();
    TDataObject::Destroy();
  }
  int32_t FInt = 0;
  uint8_t FByte = 0;
  char FChar = 'a';
  TTint FTint = tiRed;
  TSet<TLetter> FLetters;
  float FSingle = 0;
  double FDouble = 0;
  long double FExtended = 0;
  Comp FComp;
  Currency FCurr;
  TDateTime FWhen;
  double FDay = 0;
  String FStr;
  THost* FRef = nullptr;
  TAttr* FAttr = new TAttr;
  TNotifyEvent FOnPing;
  int64_t FBig = 0;
  int32_t GetFixedInt() const { return 7; }
};
TClass THost::StaticClass() {
  static const TClassInfo Info = TClassBuilder<THost>()
                                     .Property("Int", &THost::FInt)
                                     .Property("Byte", &THost::FByte)
                                     .Property("Char", &THost::FChar)
                                     .Property("Tint", &THost::FTint)
                                     .Property("Letters", &THost::FLetters)
                                     .Property("Single", &THost::FSingle)
                                     .Property("Double", &THost::FDouble)
                                     .Property("Extended", &THost::FExtended)
                                     .Property("Comp", &THost::FComp)
                                     .Property("Curr", &THost::FCurr)
                                     .Property("When", &THost::FWhen)
                                     .Property("Day", &THost::FDay)
                                     .Type(DateNamedDouble())
                                     .Property("Str", &THost::FStr)
                                     .Property("Ref", &THost::FRef)
                                     .Property("Attr", &THost::FAttr)
                                     .Property("OnPing", &THost::FOnPing)
                                     .Property("Big", &THost::FBig)
                                     .ReadOnly("FixedInt", &THost::GetFixedInt)
                                     .Build();
  return &Info;
}

// The owner whose published methods handlers name.
class THostOwner : public TComponent {
  KIV_CLASS(THostOwner, TComponent)
 public:
  explicit THostOwner(TComponent* AOwner) : TComponent(AOwner) {}
  int Pings = 0;
  void Ping(TObject*) { ++Pings; }
};
TClass THostOwner::StaticClass() {
  static const TClassInfo Info = TClassBuilder<THostOwner>().Method("Ping", &THostOwner::Ping).Build();
  return &Info;
}

// A class named like the window layer's form, and one of its descendants: a form is its own root.
class TForm : public TComponent {
  KIV_CLASS(TForm, TComponent)
 public:
  explicit TForm(TComponent* AOwner) : TComponent(AOwner) {}
};
TClass TForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TForm>().Build();
  return &Info;
}
class TPingForm : public TForm {
  KIV_CLASS(TPingForm, TForm)
 public:
  explicit TPingForm(TComponent* AOwner) : TForm(AOwner) {}
  TNotifyEvent FOnShow;
  void FormShow(TObject*) {}
};
TClass TPingForm::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPingForm>()
                                     .Property("OnShow", &TPingForm::FOnShow)
                                     .Method("FormShow", &TPingForm::FormShow)
                                     .Build();
  return &Info;
}

class PropertyText : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatSettings.Reset();
    Owner = new THostOwner(nullptr);
    Host = new THost(Owner);
    Host->SetName("Host");
    Peer = new THost(Owner);
    Peer->SetName("Peer");
  }
  void TearDown() override {
    Owner->Destroy();
    FormatSettings.Reset();
  }
  String Text(const char* Prop) {
    bool IsObject = true;
    String R = PropValueToStr(Host, GetPropInfo(Host, Prop), IsObject);
    EXPECT_EQ(IsObject, PropKind(GetPropInfo(Host, Prop)) == tkClass) << Prop;
    return R;
  }
  void Write(const char* Prop, const String& T) { StrToPropValue(Host, GetPropInfo(Host, Prop), T); }
  THostOwner* Owner;
  THost* Host;
  THost* Peer;
};

TEST_F(PropertyText, OrdinalKindsRead) {
  Host->FInt = -42;
  Host->FByte = 255;
  Host->FChar = 'Z';
  Host->FTint = tiBlue;
  Host->FLetters = {lb, ld};
  EXPECT_EQ(Text("Int"), "-42");
  EXPECT_EQ(Text("Byte"), "255");
  EXPECT_EQ(Text("Char"), "Z");
  EXPECT_EQ(Text("Tint"), "tiBlue");
  EXPECT_EQ(Text("Letters"), "[b,d]");
  Host->FLetters = {};
  EXPECT_EQ(Text("Letters"), "[]");
  // Only ordinals 0 to 15 are listed.
  Host->FLetters = {la, lp, lq, lt};
  EXPECT_EQ(Text("Letters"), "[a,p]");
}

TEST_F(PropertyText, OrdinalKindsWrite) {
  struct Case {
    const char* Prop;
    const char* Text;
    int64_t Before;
    int64_t After;
  };
  const Case Cases[] = {
      {"Int", "123", 0, 123},
      {"Int", " -5 ", 0, -5},
      {"Byte", "200", 1, 200},
      {"Char", "xyz", 'a', 'x'},
      {"Char", "", 'a', 'a'},              // empty text: unchanged
      {"Char", "\xE3\x81\x82", 'a', 'a'},  // a character of more than one byte: unchanged
      {"Tint", "tiGreen", tiRed, tiGreen},
      {"Tint", "TIBLUE", tiRed, tiBlue},       // identifiers ignore letter case
      {"Tint", "tiPurple", tiGreen, tiGreen},  // unknown identifier: unchanged
      {"Fixed", "True", 0, 1},
  };
  for (const Case& C : Cases) {
    PPropInfo P = GetPropInfo(Host, C.Prop);
    SetOrdProp(Host, P, C.Before);
    Write(C.Prop, C.Text);
    EXPECT_EQ(GetOrdProp(Host, P), C.After) << C.Prop << " <- '" << C.Text << "'";
  }
  // Integer text that does not convert, or does not fit the property's type, keeps the value.
  for (auto [Prop, Bad] :
       {std::pair{"Int", "12a"}, {"Int", ""}, {"Int", "1.5"}, {"Byte", "256"}, {"Byte", "-1"}}) {
    PPropInfo P = GetPropInfo(Host, Prop);
    SetOrdProp(Host, P, 9);
    EXPECT_THROW(Write(Prop, Bad), EConvertError) << Prop << " <- " << Bad;
    EXPECT_EQ(GetOrdProp(Host, P), 9);
  }
}

TEST_F(PropertyText, SetTextParsing) {
  struct Case {
    const char* Text;
    TSet<TLetter> Want;
  };
  const Case Cases[] = {
      {"[b,d]", {lb, ld}}, {"[a b]", {la, lb}},
      {"[a, b]", {la}},  // the space after the comma is an empty name: the parse ends
      {"[]", {}},          {"", {}},
      {"[x]", {}},         {"[x,c]", {lc}},  // an unknown name is skipped
      {"[r,t]", {lr, lt}},                   // ordinals up to 31 are taken, though not shown
      {"(C,D)", {lc}},                       // the first character is skipped unseen; the last ends the walk
      {"[a]junk", {la}},   {"[", {}},
      {"[,a]", {}},
  };
  for (const Case& C : Cases) {
    Host->FLetters = {le};
    Write("Letters", C.Text);
    EXPECT_EQ(Host->FLetters.Bits(), C.Want.Bits()) << C.Text;
  }
  Host->FLetters = {lb, ld};
  String Shown = Text("Letters");
  Host->FLetters = {};
  Write("Letters", Shown);
  EXPECT_EQ(Host->FLetters, (TSet<TLetter>{lb, ld}));
}

TEST_F(PropertyText, FloatKindsRead) {
  struct Case {
    const char* Prop;
    long double Value;
    const char* Want;
  };
  const Case Cases[] = {
      {"Double", 0.1, "0.1"},
      {"Double", 1e20, "1E20"},
      {"Double", -2.5, "-2.5"},
      {"Double", 123456789012345.0, "123456789012345"},
      {"Double", 1234567890123456.0, "1.23456789012346E15"},
      {"Double", 0.0001, "0.0001"},
      {"Double", 0, "0"},
      {"Single", 0.1f, "0.1"},  // 7 digits hide the float's binary error
      {"Single", 1234567.0f, "1234567"},
      {"Single", 12345678.0f, "1.234568E7"},
      {"Extended", 1.0L / 3, "0.333333333333333333"},
      {"Extended", 123456789012345678.0L, "123456789012345678"},
      {"Comp", 123456789012345678.0L, "123456789012345678"},
      {"Comp", 1234567890123456789.0L, "1.23456789012345679E18"},
      {"Curr", 1234567.5678L, "1,234,568"},  // grouped, rounded to the unit, no fraction
      {"Curr", -1234567.4L, "-1,234,567"},
      {"Curr", 999.4999L, "999"},
      {"Curr", 2.5L, "2"},  // an exact half goes to the even unit
      {"Curr", 3.5L, "4"},
      {"Curr", 0, "0"},
      {"When", 36527, "2000/01/02"},  // no time of day: the date alone
      {"When", 36527.5, "2000/01/02 12:00:00"},
      {"When", 1e12, "1000000000000"},  // beyond the calendar: the day count
      {"Day", 36527, "36527"},          // a type merely named like a date is a number
  };
  for (const Case& C : Cases) {
    PPropInfo P = GetPropInfo(Host, C.Prop);
    if (PropKind(P) == tkFloat && P->PropType->FloatType == ftCurr)
      SetCurrProp(Host, P, Currency::FromExtended(C.Value));
    else
      SetFloatProp(Host, P, C.Value);
    EXPECT_EQ(Text(C.Prop), C.Want) << C.Prop << " " << double(C.Value);
  }
  // The locale's separators.
  FormatSettings.ThousandSeparator = '.';
  FormatSettings.DecimalSeparator = ',';
  Host->FCurr = Currency::FromExtended(1234567.5678L);
  Host->FDouble = 0.5;
  EXPECT_EQ(Text("Curr"), "1.234.568");
  EXPECT_EQ(Text("Double"), "0,5");
}

TEST_F(PropertyText, FloatKindsWrite) {
  Write("Double", "-1.5E3");
  EXPECT_EQ(Host->FDouble, -1500.0);
  Write("Single", "0.1");
  EXPECT_EQ(Host->FSingle, 0.1f);
  Write("Curr", "1234.5678");
  EXPECT_EQ(Host->FCurr, Currency::FromScaled(12345678));
  Write("Comp", "42");
  EXPECT_EQ(Host->FComp.Value, 42);
  // A date takes a number of days, not date text.
  Write("When", "36000");
  EXPECT_EQ(Host->FWhen.Value, 36000.0);
  // Text the conversions reject, and numbers the type cannot hold, keep the value.
  const std::pair<const char*, const char*> Bad[] = {
      {"When", "1998/07/24"},  // the date text this property shows
      {"Curr", "1,234"},       // the amount text with a thousands separator
      {"Curr", "1E300"},      {"Double", "abc"},  {"Double", ""},
      {"Double", "1E400"},    {"Single", "1E39"}, {"Comp", "1E19"},
  };
  for (auto [Prop, T] : Bad) {
    PPropInfo P = GetPropInfo(Host, Prop);
    Extended Before = GetFloatProp(Host, P);
    EXPECT_THROW(Write(Prop, T), EConvertError) << Prop << " <- " << T;
    EXPECT_EQ(GetFloatProp(Host, P), Before) << Prop;
  }
  FormatSettings.DecimalSeparator = ',';
  Write("Double", "2,25");
  EXPECT_EQ(Host->FDouble, 2.25);
}

TEST_F(PropertyText, ClassKind) {
  EXPECT_EQ(Text("Ref"), "");
  Host->FRef = Peer;
  EXPECT_EQ(Text("Ref"), "Peer");
  // A class that is not a component reads as its name in parentheses, whatever the value.
  EXPECT_EQ(Text("Attr"), "(TAttr)");
  Host->FAttr->FNote = "x";
  EXPECT_EQ(Text("Attr"), "(TAttr)");

  // Writing looks the name up among the owner's components, ignoring case.
  Host->FRef = nullptr;
  Write("Ref", "peer");
  EXPECT_EQ(Host->FRef, Peer);
  Write("Ref", "");  // empty text: unchanged
  EXPECT_EQ(Host->FRef, Peer);
  Write("Ref", "Nobody");  // a name the owner does not own: none
  EXPECT_EQ(Host->FRef, nullptr);
  auto* Stranger = new TComponent(Owner);  // a component of another class: none as well
  Stranger->SetName("Stranger");
  Host->FRef = Peer;
  Write("Ref", "Stranger");
  EXPECT_EQ(Host->FRef, nullptr);
  TAttr* Attr = Host->FAttr;
  Write("Attr", "Peer");  // not a component class: unchanged
  EXPECT_EQ(Host->FAttr, Attr);

  // Without owner nothing is written.
  THost* Lone = new THost(nullptr);
  StrToPropValue(Lone, GetPropInfo(Lone, "Ref"), "Peer");
  EXPECT_EQ(Lone->FRef, nullptr);
  Lone->Destroy();
}

TEST_F(PropertyText, MethodKind) {
  EXPECT_EQ(Text("OnPing"), "");
  Write("OnPing", "ping");
  EXPECT_EQ(Text("OnPing"), "Ping");
  Host->FOnPing(Host);
  EXPECT_EQ(Owner->Pings, 1);
  // A handler that is not published by the owner's class has no name.
  Host->FOnPing = [](TObject*) {};
  EXPECT_EQ(Text("OnPing"), "");
  // An unpublished name gives a handler without code: unassigned.
  Write("OnPing", "Pong");
  EXPECT_FALSE(Host->FOnPing.Assigned());
  Write("OnPing", "Ping" + String(300, 'x'));  // only the first 255 characters are looked up
  EXPECT_FALSE(Host->FOnPing.Assigned());

  THost* Lone = new THost(nullptr);
  Lone->FOnPing = [](TObject*) {};
  StrToPropValue(Lone, GetPropInfo(Lone, "OnPing"), "Ping");  // no owner: unchanged
  EXPECT_TRUE(Lone->FOnPing.Assigned());
  EXPECT_EQ(GetPropertyText(Lone, "OnPing"), "");  // no root
  Lone->Destroy();

  // A form is its own root; any other object asks its owner.
  TPingForm* Form = new TPingForm(nullptr);
  Form->FOnShow =
      TNotifyEvent::FromMethod(TMethod{TPingForm::StaticClass()->MethodAddress("FormShow"), Form});
  EXPECT_EQ(GetPropertyText(Form, "OnShow"), "FormShow");
  Form->Destroy();
}

TEST_F(PropertyText, StringsUnknownKindsAndReadOnly) {
  Write("Str", "摘要 'x'");
  EXPECT_EQ(Host->FStr, "摘要 'x'");
  EXPECT_EQ(Text("Str"), "摘要 'x'");
  Host->FBig = 5;
  EXPECT_EQ(Text("Big"), "Unknown");
  Write("Big", "6");
  EXPECT_EQ(Host->FBig, 5);
  // A property without writer is left alone, even by text that would not convert.
  EXPECT_NO_THROW(Write("FixedInt", "x"));
  EXPECT_NO_THROW(Write("OID", "NX"));
  EXPECT_EQ(Host->Name(), "Host");
}

TEST_F(PropertyText, PathsResolveIgnoringCaseAndUnresolvedOnesDoNothing) {
  Host->FStr = "own";
  Peer->FStr = "peer";
  // Paths that do not resolve read empty and write nothing.
  for (const char* Path : {"", "Nope", "Ref.Str", "Str.Length", "Ref.", ".Str", "Attr.Nope"})
    EXPECT_EQ(GetPropertyText(Host, Path), "") << Path;
  EXPECT_EQ(GetPropertyText(nullptr, "Str"), "");
  SetPropertyText(nullptr, "Str", "x");
  SetPropertyText(Host, "Ref.Str", "x");     // intermediate value none
  SetPropertyText(Host, "Str.Length", "x");  // head not object-valued
  SetPropertyText(Host, "Nope", "x");
  EXPECT_EQ(Host->FStr, "own");

  EXPECT_EQ(GetPropertyText(Host, "str"), "own");
  Host->FRef = Peer;
  EXPECT_EQ(GetPropertyText(Host, "Ref.Str"), "peer");
  SetPropertyText(Host, "REF.STR", "changed");
  EXPECT_EQ(Peer->FStr, "changed");
  // Through an object that is not a component.
  SetPropertyText(Host, "Attr.Note", "note");
  EXPECT_EQ(GetPropertyText(Host, "Attr.Note"), "note");
  // Several levels, and a cycle walked many times over without harm.
  Peer->FRef = Host;
  EXPECT_EQ(GetPropertyText(Host, "Ref.Ref.Ref.Str"), "changed");
  String Long;
  for (int I = 0; I < 20000; ++I) Long += "Ref.";
  // The tail is cut to 9999 characters, which here end in the name "Ref" itself: 2500 steps lead
  // back to Host, whose reference is Peer.
  EXPECT_EQ(GetPropertyText(Host, Long + "Str"), "Peer");
  EXPECT_EQ(GetPropertyText(Host, Long.substr(0, 400) + "Str"), "own");
  // Errors of the conversion still pass through a path.
  EXPECT_THROW(SetPropertyText(Host, "Ref.Int", "x"), EConvertError);
}

TEST_F(PropertyText, ObjectPropertyReadsAndWritesItsNamedProperty) {
  TObjectProperty* P = new TObjectProperty;
  Host->FStr = "s";
  EXPECT_EQ(P->PropertyName, "");
  EXPECT_EQ(P->GetDisplayText(Host), "");
  P->SetDisplayText(Host, "x");
  EXPECT_EQ(Host->FStr, "s");
  P->PropertyName = "Str";
  EXPECT_EQ(P->GetDisplayText(nullptr), "");
  P->SetDisplayText(nullptr, "x");
  EXPECT_EQ(P->GetDisplayText(Host), "s");
  P->SetDisplayText(Host, "t");
  EXPECT_EQ(Host->FStr, "t");
  P->Destroy();
}

}  // namespace
