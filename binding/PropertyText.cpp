// Property values as text and the walk along dotted property paths: what bound controls show and
// what typing into them writes back. Reading never fails for a path that does not resolve.
#include <cfloat>
#include <cmath>

#include "binding/DataHistory.h"
#include "binding/Kiv.h"

namespace {

int FloatPrecision(TFloatType Type) {
  switch (Type) {
    case ftSingle:
      return 7;
    case ftDouble:
      return 15;
    case ftExtended:
    case ftComp:
    case ftCurr:
      return 18;
  }
  return 15;
}

// Only 16 ordinals of a set are listed, although a set can hold 32.
constexpr int ShownSetMembers = 16;
constexpr int SetMembers = 32;
constexpr size_t PathTailLimit = 9999;
constexpr size_t MethodNameLimit = 255;

bool IsFormClass(TClass Class) {
  // Forms come with the window layer, which this unit does not see: recognise the class by name.
  for (TClass C = Class; C; C = C->Parent)
    if (C->ClassName == "TForm") return true;
  return false;
}

bool IsComponentClass(TClass Class) {
  return Class && Class->InheritsFrom(TComponent::StaticClass());
}

TComponent* OwnerComponent(TPersistent* Obj) {
  return DynCast<TComponent>(Obj->GetOwner());
}

String SetToText(const TTypeInfo* ElemType, uint32_t Bits) {
  String R = "[";
  bool First = true;
  for (int I = 0; I < ShownSetMembers; ++I) {
    if (!((Bits >> I) & 1u)) continue;
    String Name = GetEnumName(ElemType, I);
    if (Name.empty()) continue;
    if (!First) R += ',';
    R += Name;
    First = false;
  }
  return R + "]";
}

// The first character is taken to be "[" and skipped unseen; a name ends at " ", "," or "]", and an
// empty name ends the parse, so "[a, b]" gives only a.
uint32_t TextToSet(const TTypeInfo* ElemType, const String& Text) {
  uint32_t Bits = 0;
  const ptrdiff_t Last = ptrdiff_t(Text.size()) - 1;
  ptrdiff_t P = 1;
  while (P < Last) {
    ptrdiff_t E = P;
    while (E < ptrdiff_t(Text.size()) && Text[size_t(E)] != ' ' && Text[size_t(E)] != ',' &&
           Text[size_t(E)] != ']')
      ++E;
    if (E == P) break;
    int Ord = GetEnumValue(ElemType, std::string_view(Text).substr(size_t(P), size_t(E - P)));
    if (Ord >= 0 && Ord < SetMembers) Bits |= 1u << Ord;
    P = E + 1;
  }
  return Bits;
}

String FloatToText(TPersistent* Obj, PPropInfo Prop) {
  const TTypeInfo* Type = Prop->PropType;
  if (Type->Name() == "TDateTime") {
    Extended V = GetFloatProp(Obj, Prop);
    // A day count outside the calendar is shown as the number rather than failing every pass.
    try {
      return DateTimeToStr(TDateTime(double(V)));
    } catch (const Exception&) {
      return FloatToStrF(V, ffGeneral, FloatPrecision(Type->FloatType), 0);
    }
  }
  if (Type->FloatType == ftCurr) return FormatCurr("0,", GetCurrProp(Obj, Prop));
  return FloatToStrF(GetFloatProp(Obj, Prop), ffGeneral, FloatPrecision(Type->FloatType), 0);
}

void TextToFloat(TPersistent* Obj, PPropInfo Prop, const String& Text) {
  Extended V = StrToFloat(Text);
  // A number the property's type cannot hold is as wrong as one that does not parse.
  Extended Max = Prop->PropType->FloatType == ftSingle   ? Extended(FLT_MAX)
                 : Prop->PropType->FloatType == ftDouble ? Extended(DBL_MAX)
                                                         : LDBL_MAX;
  if (!std::isfinite(V) || std::fabs(V) > Max) throw EConvertError(Format(RtlMsg::InvalidFloat, Text));
  if (Prop->PropType->FloatType == ftCurr) {
    Currency C;
    try {
      C = Currency::FromExtended(V);
    } catch (const EMathError&) {
      throw EConvertError(Format(RtlMsg::InvalidFloat, Text));
    }
    SetCurrProp(Obj, Prop, C);
    return;
  }
  if (Prop->PropType->FloatType == ftComp && !(V >= -9.2233720368547758e18L && V < 9.2233720368547758e18L))
    throw EConvertError(Format(RtlMsg::InvalidFloat, Text));
  SetFloatProp(Obj, Prop, V);
}

String MethodToText(TPersistent* Obj, PPropInfo Prop) {
  if (!IsMethodPropAssigned(Obj, Prop)) return {};
  TObject* Root = IsFormClass(Obj->ClassType()) ? Obj : Obj->GetOwner();
  if (!Root) return {};
  return Root->ClassType()->MethodName(GetMethodProp(Obj, Prop).Code);
}

// Walks all but the last name of a path; null when the walk fails.
TPersistent* WalkPath(TPersistent* Obj, const String& Path, String& LastName) {
  String Rest = Path;
  while (Obj) {
    size_t Dot = Rest.find('.');
    if (Dot == String::npos) {
      LastName = Rest;
      return Obj;
    }
    PPropInfo Head = GetPropInfo(Obj, std::string_view(Rest).substr(0, Dot));
    if (!Head || PropKind(Head) != tkClass) return nullptr;
    Obj = DynCast<TPersistent>(GetObjectProp(Obj, Head));
    Rest = Rest.substr(Dot + 1, PathTailLimit);
  }
  return nullptr;
}

}  // namespace

String PropValueToStr(TPersistent* Obj, PPropInfo Prop, bool& IsObject) {
  IsObject = false;
  const TTypeInfo* Type = Prop->PropType;
  switch (Type->Kind) {
    case tkInteger:
      return IntToStr(GetOrdProp(Obj, Prop));
    case tkChar:
      return String(1, char(GetOrdProp(Obj, Prop)));
    case tkEnumeration:
      return GetEnumName(Type, GetOrdProp(Obj, Prop));
    case tkSet:
      return SetToText(Type->CompType(), uint32_t(GetOrdProp(Obj, Prop)));
    case tkFloat:
      return FloatToText(Obj, Prop);
    case tkString:
    case tkLString:
      return GetStrProp(Obj, Prop);
    case tkClass: {
      IsObject = true;
      TClass Declared = Type->ClassType();
      if (IsComponentClass(Declared)) {
        auto* C = DynCast<TComponent>(GetObjectProp(Obj, Prop));
        return C ? C->Name() : String();
      }
      String R;
      FmtStr(R, "(%s)", Declared ? Declared->ClassName : String());
      return R;
    }
    case tkMethod:
      return MethodToText(Obj, Prop);
    default:
      return "Unknown";
  }
}

void StrToPropValue(TPersistent* Obj, PPropInfo Prop, const String& Text) {
  if (!Prop->HasWriter) return;
  const TTypeInfo* Type = Prop->PropType;
  switch (Type->Kind) {
    case tkInteger: {
      int64_t V = StrToInt(Text);
      // A value the property's type cannot hold would wrap; treat it as text that does not convert.
      if (V < Type->MinValue || V > Type->MaxValue) throw EConvertError(Format(RtlMsg::InvalidInteger, Text));
      SetOrdProp(Obj, Prop, V);
      return;
    }
    case tkChar:
      // A character property holds one byte: empty text, or a first character that takes more
      // bytes than one, leaves it as it is.
      if (!Text.empty() && static_cast<unsigned char>(Text[0]) < 0x80) SetOrdProp(Obj, Prop, Text[0]);
      return;
    case tkEnumeration: {
      // An identifier the type lacks leaves the value as it is.
      int V = GetEnumValue(Type->BaseType(), Text);
      if (V >= 0) SetOrdProp(Obj, Prop, V);
      return;
    }
    case tkSet:
      SetOrdProp(Obj, Prop, TextToSet(Type->CompType(), Text));
      return;
    case tkFloat:
      TextToFloat(Obj, Prop, Text);
      return;
    case tkString:
    case tkLString:
      SetStrProp(Obj, Prop, Text);
      return;
    case tkClass: {
      if (Text.empty() || !IsComponentClass(Type->ClassType())) return;
      TComponent* Owner = OwnerComponent(Obj);
      if (!Owner) return;
      TComponent* Found = Owner->FindComponent(Text);
      // A component of another class is no more a valid value than an unknown name: either clears
      // the reference (it does not leave the old value in place).
      if (Found && !Found->InheritsFrom(Type->ClassType())) Found = nullptr;
      SetObjectProp(Obj, Prop, Found);
      return;
    }
    case tkMethod: {
      TObject* Owner = Obj->GetOwner();
      if (!Owner) return;
      const TPublishedMethod* Code =
          Owner->ClassType()->MethodAddress(std::string_view(Text).substr(0, MethodNameLimit));
      SetMethodProp(Obj, Prop, TMethod{Code, Owner});
      return;
    }
    default:
      return;
  }
}

String GetPropertyText(TPersistent* Obj, const String& Path) {
  String Name;
  Obj = WalkPath(Obj, Path, Name);
  if (!Obj) return {};
  PPropInfo Prop = GetPropInfo(Obj, Name);
  if (!Prop) return {};
  bool IsObject;
  return PropValueToStr(Obj, Prop, IsObject);
}

void SetPropertyText(TPersistent* Obj, const String& Path, const String& Text) {
  String Name;
  Obj = WalkPath(Obj, Path, Name);
  if (!Obj) return;
  PPropInfo Prop = GetPropInfo(Obj, Name);
  if (!Prop) return;
  TDataHistory* History = DataHistory;
  if (History) History->PropertyChanging(Obj, Prop);
  StrToPropValue(Obj, Prop, Text);
  if (History && History == DataHistory) History->PropertyChanged(Obj, Prop);
}

// --- TObjectProperty ---------------------------------------------------------------------------
TClass TObjectProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TObjectProperty>().Build();
  return &Info;
}

String TObjectProperty::GetDisplayText(TPersistent* Obj) {
  if (!Obj || PropertyName.empty()) return {};
  return GetPropertyText(Obj, PropertyName);
}

void TObjectProperty::SetDisplayText(TPersistent* Obj, const String& Text) {
  if (Obj && !PropertyName.empty()) SetPropertyText(Obj, PropertyName, Text);
}
