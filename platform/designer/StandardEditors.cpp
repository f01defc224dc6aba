// The editors a property gets by its kind: numbers, enumerations, sets, floating-point numbers,
// persistent objects, collections and events.
#include <cstdint>

#include "platform/designer/Designer.h"

namespace {
// The one error these editors raise for input they do not take. They call it before writing
// anything, so a refused value leaves the components as they were; [[noreturn]] lets callers carry
// on without a return.
[[noreturn]] void Refuse() {
  throw EPropertyError(DesignMsg::InvalidPropertyValue);
}

String Trimmed(const String& S) {
  // For " 12" followed by a tab, B is 1 and E is 2, which gives "12". Text of blanks alone comes
  // back empty.
  size_t B = S.find_first_not_of(" \t");
  if (B == String::npos) return {};
  size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}
}  // namespace

const TPublishedMethod* TDesigner::CreateMethod(const String& Name) {
  // Looks the name up among the methods of the root's class. Null, for an unknown name or no root,
  // is what TMethodProperty::SetValue refuses.
  return FRoot ? FRoot->ClassType()->MethodAddress(Name) : nullptr;
}

// --- TIntegerProperty --------------------------------------------------------------------------
TClass TIntegerProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TIntegerProperty>().Build();
  return &Info;
}

TPropertyAttributes TIntegerProperty::GetAttributes() {
  TPropertyAttributes A{paMultiSelect};
  // A list is offered only when the type has identifiers, since GetValues would otherwise have
  // nothing to give.
  if (!GetPropType()->Idents.empty()) A.Include(paValueList);
  return A;
}

String TIntegerProperty::GetValue() {
  int64_t V = GetOrdValue();
  if (GetPropType()->Kind == tkChar) return String(1, char(V));
  String Ident;
  // An identifier is preferred to the number; SetValue accepts either, so the shown text can be
  // set again.
  if (IntToIdent(GetPropType(), V, Ident)) return Ident;
  return IntToStr(V);
}

void TIntegerProperty::SetValue(const String& Value) {
  const TTypeInfo* T = GetPropType();
  String S = Trimmed(Value);
  int64_t V = 0;
  if (T->Kind == tkChar) {
    if (S.size() != 1) Refuse();
    // Through uint8_t, so that a byte of 0x80 or more stays positive where char is signed: 0xE9
    // becomes 233, not -23.
    V = uint8_t(S[0]);
  } else if (!IdentToInt(T, S, V)) {
    // Reached only when the text is no identifier of the type, so the range below limits typed
    // numbers and not identifiers. With a range of 0 to 100, "101" is refused.
    if (!TryStrToInt64(S, V)) Refuse();
    // A type without a stated range (MinValue == MaxValue) takes any number.
    if (T->MinValue < T->MaxValue && (V < T->MinValue || V > T->MaxValue)) Refuse();
  }
  SetOrdValue(V);
}

void TIntegerProperty::GetValues(const TGetStrProc& Proc) {
  for (const TIdentMapEntry& E : GetPropType()->Idents) Proc(E.Name);
}

// --- TEnumProperty -----------------------------------------------------------------------------
TClass TEnumProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TEnumProperty>().Build();
  return &Info;
}

TPropertyAttributes TEnumProperty::GetAttributes() {
  return {paMultiSelect, paValueList};
}
String TEnumProperty::GetValue() {
  return GetEnumName(GetPropType(), GetOrdValue());
}
void TEnumProperty::SetValue(const String& Value) {
  int V = GetEnumValue(GetPropType(), Trimmed(Value));
  // A negative ordinal means the type has no such name.
  if (V < 0) Refuse();
  SetOrdValue(V);
}
void TEnumProperty::GetValues(const TGetStrProc& Proc) {
  for (const String& N : GetPropType()->EnumNames) Proc(N);
}

// --- TSetProperty ------------------------------------------------------------------------------
TClass TSetProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TSetProperty>().Build();
  return &Info;
}

TPropertyAttributes TSetProperty::GetAttributes() {
  return {paMultiSelect, paSubProperties};
}

String TSetProperty::GetValue() {
  const TTypeInfo* E = ElementType();
  uint64_t Bits = uint64_t(GetOrdValue());
  String S = "[";
  // Stops at 32 elements, the width of the mask SetValue builds. Without an element type the
  // result is "[]". Bits of 5 over the names A, B, C gives "[A,C]".
  for (size_t I = 0; E && I < E->EnumNames.size() && I < 32; ++I)
    if (Bits >> I & 1u) {
      // A length above 1 means a name already follows the bracket, so a comma is due.
      if (S.size() > 1) S += ",";
      S += E->EnumNames[I];
    }
  return S + "]";
}

void TSetProperty::SetValue(const String& Value) {
  String S = Trimmed(Value);
  // The length is tested first: front and back need a non-empty string, and a single bracket must
  // not count as a pair.
  if (S.size() < 2 || S.front() != '[' || S.back() != ']') Refuse();
  // "[]" and "[ ]" both leave S empty, which skips the loop and stores the empty set.
  S = Trimmed(S.substr(1, S.size() - 2));
  uint32_t Bits = 0;
  // S does not change inside the loop, which ends at the last name. For "A, C" over A, B, C the
  // first pass sets bit 0 and moves Pos to 2, the second trims " C" and sets bit 2, giving 5.
  for (size_t Pos = 0; !S.empty();) {
    size_t Comma = S.find(',', Pos);
    int V = GetEnumValue(ElementType(),
                         Trimmed(S.substr(Pos, Comma == String::npos ? String::npos : Comma - Pos)));
    if (V < 0 || V >= 32) Refuse();  // an unknown name, or nothing between commas
    Bits |= 1u << unsigned(V);
    if (Comma == String::npos) break;
    Pos = Comma + 1;
  }
  // Replaces the whole set, so members not named in the text are cleared.
  SetOrdValue(Bits);
}

bool TSetProperty::HasMember(int Ordinal) const {
  // An ordinal out of range is simply no member here, while SetMember refuses it. The test also
  // keeps the shift within the type's width.
  return Ordinal >= 0 && Ordinal < 32 && (uint64_t(GetOrdValue()) >> Ordinal & 1u);
}

void TSetProperty::SetMember(int Ordinal, bool On) {
  if (Ordinal < 0 || Ordinal >= 32) Refuse();
  uint32_t Bits = uint32_t(GetOrdValue());
  // From bits 5, switching ordinal 1 on gives 7 and switching ordinal 0 off gives 4.
  Bits = On ? Bits | 1u << unsigned(Ordinal) : Bits & ~(1u << unsigned(Ordinal));
  SetOrdValue(Bits);
}

// --- TFloatProperty ----------------------------------------------------------------------------
TClass TFloatProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TFloatProperty>().Build();
  return &Info;
}

TPropertyAttributes TFloatProperty::GetAttributes() {
  return {paMultiSelect};
}
String TFloatProperty::GetValue() {
  // Currency properties have their own accessor and text form, and SetValue makes the same
  // distinction when writing.
  if (GetPropType()->FloatType == ftCurr) return CurrToStr(GetCurrProp(GetComponent(0), GetPropInfo()));
  return FloatToStr(GetFloatProp(GetComponent(0), GetPropInfo()));
}
void TFloatProperty::SetValue(const String& Value) {
  Extended V = 0;
  // Parsed once before the loop, so text that is no number changes none of the components.
  if (!TryStrToFloat(Trimmed(Value), V)) Refuse();
  for (int I = 0; I < ComponentCount(); ++I) {
    if (GetPropType()->FloatType == ftCurr)
      SetCurrProp(GetComponent(I), GetPropInfo(), Currency::FromExtended(V));
    else
      SetFloatProp(GetComponent(I), GetPropInfo(), V);
  }
  // Needed here because the loop writes the properties directly, not through a base setter that
  // would call Modified.
  Modified();
}

// --- TClassProperty, TCollectionProperty -------------------------------------------------------
TClass TClassProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TClassProperty>().Build();
  return &Info;
}

TPropertyAttributes TClassProperty::GetAttributes() {
  return {paSubProperties, paReadOnly};
}
String TClassProperty::GetValue() {
  TObject* O = GetObjectValue();
  // The text is a label and not a value to type: the class of the actual object, or the declared
  // type's name when there is none, as in "(TFont)".
  return "(" + (O ? O->ClassName() : GetPropType()->Name()) + ")";
}

TClass TCollectionProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCollectionProperty>().Build();
  return &Info;
}

TPropertyAttributes TCollectionProperty::GetAttributes() {
  return {paSubProperties, paReadOnly};
}
TCollection* TCollectionProperty::Collection() const {
  return DynCast<TCollection>(GetObjectValue());
}
void TCollectionProperty::AddItem() {
  // With no collection there is nothing to add to and the designer is not told; DeleteItem refuses
  // in that case.
  if (TCollection* C = Collection()) {
    C->Add();
    Modified();
  }
}
void TCollectionProperty::DeleteItem(int Index) {
  TCollection* C = Collection();
  if (!C || Index < 0 || Index >= C->Count()) Refuse();
  C->Delete(Index);
  Modified();
}

// --- TMethodProperty ---------------------------------------------------------------------------
TClass TMethodProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TMethodProperty>().Build();
  return &Info;
}

TPropertyAttributes TMethodProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList};
}

String TMethodProperty::GetValue() {
  TMethod M = GetMethodProp(GetComponent(0), GetPropInfo());
  // A handler needs both halves, the method and the object it runs on; lacking either, it shows as
  // none.
  if (!M.Code || !M.Data) return {};
  return static_cast<TObject*>(M.Data)->ClassType()->MethodName(M.Code);
}

void TMethodProperty::SetValue(const String& Value) {
  String Name = Trimmed(Value);
  TMethod M;
  if (!Name.empty()) {
    TComponent* Root = Designer() ? Designer()->Root() : nullptr;
    // nil, in any case, is what the text form reads as no handler.
    if (!Root || !IsValidIdent(Name) || SameText(Name, "nil")) Refuse();
    const TPublishedMethod* Code = Designer()->CreateMethod(Name);
    if (!Code) Refuse();
    // The method came from the root's class, so the root is its object, and GetValue finds the
    // name again through that object's class.
    M = TMethod{Code, Root};
  }
  for (int I = 0; I < ComponentCount(); ++I) SetMethodProp(GetComponent(I), GetPropInfo(), M);
  Modified();
}

void TMethodProperty::GetValues(const TGetStrProc& Proc) {
  TComponent* Root = Designer() ? Designer()->Root() : nullptr;
  // Walks from the root's class up through its parents, so inherited methods are offered after the
  // class's own.
  for (TClass C = Root ? Root->ClassType() : nullptr; C; C = C->Parent)
    for (const auto& M : C->OwnMethods) Proc(M->Name);
}
