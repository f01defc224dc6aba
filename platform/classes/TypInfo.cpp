// Type descriptions of the built-in types and access to properties by descriptor.
#include "platform/classes/TypInfo.h"

#include <cmath>

#include "platform/classes/Classes.h"

namespace {
// Fields not passed in keep the defaults of TTypeInfo. String is built here too, for its kind and
// name; its 0 to 0 bounds say nothing about its values.
TTypeInfo Ordinal(TTypeKind Kind, const char* Name, TOrdType Ord, int64_t Min, int64_t Max) {
  TTypeInfo I;
  I.Kind = Kind;
  I.FName = Name;
  I.OrdType = Ord;
  I.MinValue = Min;
  I.MaxValue = Max;
  return I;
}
// Bounds and OrdType stay at their defaults, so a floating-point type is told apart by FloatType
// alone. TDateTime shares ftDouble with double and differs from it only by name.
TTypeInfo Float(const char* Name, TFloatType Type) {
  TTypeInfo I;
  I.Kind = tkFloat;
  I.FName = Name;
  I.FloatType = Type;
  return I;
}
}  // namespace

// ClassTypeInfo leaves FName empty, so a class type's name is fetched from the class each time it
// is asked for.
String TTypeInfo::Name() const {
  if (Kind == tkClass && ClassTypeFn) return ClassTypeFn()->ClassName;
  return FName;
}

// Each type gets one function-local static, made on first use, so its description keeps one
// address for the life of the program. The commas in Expr must stay inside the call's parentheses,
// or the preprocessor would split it.
#define KIV_BUILTIN(T, Expr)                 \
  const TTypeInfo* TypeInfoFor(TypeTag<T>) { \
    static const TTypeInfo Info = Expr;      \
    return &Info;                            \
  }
// OrdType does not give the width by itself: Int64 carries otSLong just as Integer does, and only
// Kind and the bounds differ.
KIV_BUILTIN(int32_t, Ordinal(tkInteger, "Integer", otSLong, INT32_MIN, INT32_MAX))
KIV_BUILTIN(int16_t, Ordinal(tkInteger, "Smallint", otSWord, INT16_MIN, INT16_MAX))
KIV_BUILTIN(int8_t, Ordinal(tkInteger, "Shortint", otSByte, INT8_MIN, INT8_MAX))
KIV_BUILTIN(uint8_t, Ordinal(tkInteger, "Byte", otUByte, 0, UINT8_MAX))
KIV_BUILTIN(uint16_t, Ordinal(tkInteger, "Word", otUWord, 0, UINT16_MAX))
KIV_BUILTIN(uint32_t, Ordinal(tkInteger, "Cardinal", otULong, 0, UINT32_MAX))
KIV_BUILTIN(int64_t, Ordinal(tkInt64, "Int64", otSLong, INT64_MIN, INT64_MAX))
KIV_BUILTIN(char, Ordinal(tkChar, "Char", otUByte, 0, 255))
KIV_BUILTIN(float, Float("Single", ftSingle))
KIV_BUILTIN(double, Float("Double", ftDouble))
KIV_BUILTIN(long double, Float("Extended", ftExtended))
KIV_BUILTIN(Comp, Float("Comp", ftComp))
KIV_BUILTIN(Currency, Float("Currency", ftCurr))
KIV_BUILTIN(TDateTime, Float("TDateTime", ftDouble))
KIV_BUILTIN(String, Ordinal(tkLString, "String", otSLong, 0, 0))
#undef KIV_BUILTIN

const TTypeInfo* TypeInfoFor(TypeTag<bool>) {
  static const TTypeInfo Info = [] {
    TTypeInfo I = EnumTypeInfo("Boolean", {"False", "True"});
    I.OrdType = otUByte;
    return I;
  }();
  return &Info;
}

// A name's position is its ordinal, so the names must follow an enumeration that counts from 0
// without gaps. Three names give the range 0 to 2; an empty list gives a MaxValue of -1.
TTypeInfo EnumTypeInfo(const char* Name, std::initializer_list<const char*> Names) {
  TTypeInfo I;
  I.Kind = tkEnumeration;
  I.FName = Name;
  // With 256 names the highest ordinal is 255, which still fits a byte; one more needs a word.
  I.OrdType = Names.size() <= 256 ? otUByte : otUWord;
  for (const char* N : Names) I.EnumNames.emplace_back(N);
  I.MinValue = 0;
  I.MaxValue = int64_t(Names.size()) - 1;
  return I;
}
TTypeInfo ClassTypeInfo(TClass (*ClassFn)()) {
  TTypeInfo I;
  I.Kind = tkClass;
  I.ClassTypeFn = ClassFn;
  return I;
}
// The bounds stay 0 to 0; what a set may hold is found through its element type, asked for only
// when needed.
TTypeInfo SetTypeInfo(const char* Name, const TTypeInfo* (*CompTypeFn)()) {
  TTypeInfo I;
  I.Kind = tkSet;
  I.FName = Name;
  I.CompTypeFn = CompTypeFn;
  I.OrdType = otULong;
  return I;
}
TTypeInfo MethodTypeInfo(const char* Name) {
  TTypeInfo I;
  I.Kind = tkMethod;
  I.FName = Name;
  return I;
}

TTypeInfo IntegerTypeInfo(const char* Name, TOrdType Ord, int64_t Min, int64_t Max,
                          std::initializer_list<TIdentMapEntry> Idents) {
  TTypeInfo I = Ordinal(tkInteger, Name, Ord, Min, Max);
  // The entries are copied but their Name pointers are not, so the texts must outlive the
  // description, as string literals do.
  I.Idents.assign(Idents.begin(), Idents.end());
  return I;
}

// Value is left untouched when the result is false.
bool IdentToInt(const TTypeInfo* Type, std::string_view Ident, int64_t& Value) {
  if (!Type) return false;
  for (const TIdentMapEntry& E : Type->Idents)
    if (SameText(E.Name, Ident)) {
      Value = E.Value;
      return true;
    }
  return false;
}

// The first entry with the value wins. If A and B both stand for 1, either reads as 1, but 1 is
// written as A.
bool IntToIdent(const TTypeInfo* Type, int64_t Value, String& Ident) {
  if (!Type) return false;
  for (const TIdentMapEntry& E : Type->Idents)
    if (E.Value == Value) {
      Ident = E.Name;
      return true;
    }
  return false;
}

// The caller gets a list of its own, but the pointers in it still lead to the class's descriptors.
TPropList GetPropInfos(TClass Class) {
  return Class ? Class->Props : TPropList{};
}
int GetPropCount(TClass Class) {
  return Class ? int(Class->Props.size()) : 0;
}

PPropInfo GetPropInfo(TClass Class, std::string_view Name) {
  if (!Class) return nullptr;
  for (PPropInfo P : Class->Props)
    if (SameText(P->Name, Name)) return P;
  return nullptr;
}
PPropInfo GetPropInfo(const TObject* Instance, std::string_view Name) {
  return Instance ? GetPropInfo(Instance->ClassType(), Name) : nullptr;
}

// Only the stored rule is consulted; a value equal to Prop->Default still counts as stored here.
// StoredByMethod needs StoredFn set, as calling an empty std::function throws.
bool IsStoredProp(const TObject* Instance, PPropInfo Prop) {
  switch (Prop->StoredKind) {
    case TPropInfo::StoredAlways:
      return true;
    case TPropInfo::StoredNever:
      return false;
    case TPropInfo::StoredByMethod:
      return Prop->StoredFn(Instance);
  }
  return true;
}
TTypeKind PropKind(PPropInfo Prop) {
  return Prop->PropType->Kind;
}

// This and the accessors below pass straight to the property's accessor, so Prop and its Access
// must not be null. Asking for a kind the accessor does not override is silent: the base class
// answers zero or empty and ignores writes.
int64_t GetOrdProp(const TObject* I, PPropInfo P) {
  return P->Access->GetOrd(I);
}
void SetOrdProp(TObject* I, PPropInfo P, int64_t V) {
  P->Access->SetOrd(I, V);
}
Extended GetFloatProp(const TObject* I, PPropInfo P) {
  return P->Access->GetFloat(I);
}
void SetFloatProp(TObject* I, PPropInfo P, Extended V) {
  P->Access->SetFloat(I, V);
}
Currency GetCurrProp(const TObject* I, PPropInfo P) {
  return P->Access->GetCurr(I);
}
void SetCurrProp(TObject* I, PPropInfo P, Currency V) {
  P->Access->SetCurr(I, V);
}
String GetStrProp(const TObject* I, PPropInfo P) {
  return P->Access->GetStr(I);
}
void SetStrProp(TObject* I, PPropInfo P, const String& V) {
  P->Access->SetStr(I, V);
}
TObject* GetObjectProp(const TObject* I, PPropInfo P) {
  return P->Access->GetObject(I);
}
void SetObjectProp(TObject* I, PPropInfo P, TObject* V) {
  P->Access->SetObject(I, V);
}
TMethod GetMethodProp(const TObject* I, PPropInfo P) {
  return P->Access->GetMethod(I);
}
// Asked separately because a null TMethod does not prove an event empty: a TEvent bound to a
// lambda is assigned, yet its Method() has no Code.
bool IsMethodPropAssigned(const TObject* I, PPropInfo P) {
  return P->Access->MethodAssigned(I);
}
void SetMethodProp(TObject* I, PPropInfo P, const TMethod& V) {
  P->Access->SetMethod(I, V);
}

String GetEnumName(const TTypeInfo* Type, int64_t Value) {
  if (!Type) return {};
  // Integer types have no name list, so the number itself serves as the text.
  if (Type->Kind == tkInteger || Type->Kind == tkInt64) return IntToStr(Value);
  if (Value < 0 || Value >= int64_t(Type->EnumNames.size())) return {};
  return Type->EnumNames[size_t(Value)];
}

// For an integer type the text is parsed as a number, so -1 can be a value read as well as a
// failure.
int GetEnumValue(const TTypeInfo* Type, std::string_view Name) {
  if (!Type) return -1;
  if (Type->Kind == tkInteger) {
    int32_t V;
    return TryStrToInt(String(Name), V) ? V : -1;
  }
  for (size_t I = 0; I < Type->EnumNames.size(); ++I)
    if (SameText(Type->EnumNames[I], Name)) return int(I);
  return -1;
}

namespace ClassesImpl {
void InvalidPropertyCast() {
  throw EInvalidCast(RtlMsg::InvalidCast);
}
Comp ExtendedToComp(Extended V) {
  // Written as a negated range test so that NaN, which fails both comparisons, raises too. The
  // upper bound is excluded because, where Extended is no wider than double, it rounds to 2 to the
  // power 63, one more than int64_t holds.
  if (!(V >= -9.2233720368547758e18L && V < 9.2233720368547758e18L)) throw EInvalidOp(RtlMsg::InvalidOp);
  // Rounds by the current floating-point mode; the default sends halves to the even neighbour, so
  // 2.5 gives 2 and 3.5 gives 4.
  return Comp{static_cast<int64_t>(std::nearbyintl(V))};
}
}  // namespace ClassesImpl
