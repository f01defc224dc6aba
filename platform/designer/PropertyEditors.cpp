// The property-editor base, the text and component-reference editors, and the designer's side of
// component names.
#include <cstdint>

#include "platform/designer/Designer.h"
#include "platform/streams/Streams.h"

// --- TDesigner ---------------------------------------------------------------------------------
String TDesigner::GetComponentName(TComponent* Component) {
  // An unnamed component (a journal line) has no name to show or to type.
  if (!Component || Component->Name().empty()) return {};
  // The name takes the form GetComponent can resolve: a component owned by something other than
  // the root gets its owner's name in front, so Query1 owned by Data reads "Data.Query1".
  TComponent* Owner = Component->Owner();
  // The bare name serves the root, what the root owns, and a component whose owner is absent or
  // unnamed, as there is no prefix to write.
  if (Component == FRoot || Owner == FRoot || !Owner || Owner->Name().empty()) return Component->Name();
  return Owner->Name() + "." + Component->Name();
}

TComponent* TDesigner::GetComponent(const String& Name) {
  if (Name.empty()) return nullptr;
  // Without a dot, Dot is npos and Head is the whole name, so the loop below does not run.
  size_t Dot = Name.find('.');
  String Head = Name.substr(0, Dot);
  TComponent* Found = nullptr;
  // The order decides between equal names: the root itself, then what it owns, then the global
  // look-up.
  if (FRoot && SameText(FRoot->Name(), Head))
    Found = FRoot;
  else if (FRoot)
    Found = FRoot->FindComponent(Head);
  if (!Found && FindGlobalComponent) Found = FindGlobalComponent(Head);
  // Each further name is one of the components the one before owns; "Owner" is that one itself.
  while (Found && Dot != String::npos) {
    // For "A.B.C" the first pass has Dot 1 and Next 3, so Part is "B"; the second has Next npos,
    // takes "C" and ends the loop. A part that is not found makes Found null, which also ends it.
    size_t Next = Name.find('.', Dot + 1);
    String Part = Name.substr(Dot + 1, Next == String::npos ? String::npos : Next - Dot - 1);
    if (!SameText(Part, "Owner")) Found = Found->FindComponent(Part);
    Dot = Next;
  }
  return Found;
}

// Lists the named components the root owns, not the root itself; a null Class lets every class
// through.
void TDesigner::GetComponentNames(TClass Class, const TGetStrProc& Proc) {
  if (!FRoot) return;
  for (int I = 0; I < FRoot->GetComponentCount(); ++I) {
    TComponent* C = FRoot->ComponentAt(I);
    if (!C->Name().empty() && (!Class || C->InheritsFrom(Class))) Proc(C->Name());
  }
}

// --- TPropertyEditor ---------------------------------------------------------------------------
TClass TPropertyEditor::StaticClass() {
  // Built on the first call and kept from then on, so its address can stand for the class wherever
  // TClass values are compared.
  static const TClassInfo Info = TClassBuilder<TPropertyEditor>().Build();
  return &Info;
}

TPersistent* TPropertyEditor::GetComponent(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
  return FComponents[size_t(Index)];
}

void TPropertyEditor::Modified() {
  if (FDesigner) FDesigner->Modified();
}

// The first component speaks for the whole selection. front() needs at least one, which
// TPropertyEditorFactory::Create ensures by refusing an empty list.
String TPropertyEditor::GetStrValue() const {
  return GetStrProp(FComponents.front(), FPropInfo);
}
void TPropertyEditor::SetStrValue(const String& Value) {
  // Every selected component gets the value, and the designer is told once, after the last.
  for (TPersistent* C : FComponents) SetStrProp(C, FPropInfo, Value);
  Modified();
}

int64_t TPropertyEditor::GetOrdValue() const {
  // For a class property the ordinal is the object's address, so callers can handle both kinds
  // through one number.
  if (PropKind(FPropInfo) == tkClass) return int64_t(reinterpret_cast<intptr_t>(GetObjectValue()));
  return GetOrdProp(FComponents.front(), FPropInfo);
}
void TPropertyEditor::SetOrdValue(int64_t Value) {
  // SetObjectValue calls Modified itself, so this path leaves before the one below.
  if (PropKind(FPropInfo) == tkClass) return SetObjectValue(reinterpret_cast<TObject*>(intptr_t(Value)));
  for (TPersistent* C : FComponents) SetOrdProp(C, FPropInfo, Value);
  Modified();
}

TObject* TPropertyEditor::GetObjectValue() const {
  return GetObjectProp(FComponents.front(), FPropInfo);
}
void TPropertyEditor::SetObjectValue(TObject* Value) {
  for (TPersistent* C : FComponents) SetObjectProp(C, FPropInfo, Value);
  Modified();
}

// The base editor is what GetEditorClass falls back to for kinds it has no editor for: read-only,
// with empty text, and ignoring what is set.
TPropertyAttributes TPropertyEditor::GetAttributes() {
  return {paReadOnly};
}
String TPropertyEditor::GetValue() {
  return {};
}
void TPropertyEditor::SetValue(const String&) {}
void TPropertyEditor::GetValues(const TGetStrProc&) {}
void TPropertyEditor::Edit() {}

// --- TStringProperty ---------------------------------------------------------------------------
TClass TStringProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TStringProperty>().Build();
  return &Info;
}

TPropertyAttributes TStringProperty::GetAttributes() {
  return {paMultiSelect};
}
String TStringProperty::GetValue() {
  return GetStrValue();
}
void TStringProperty::SetValue(const String& Value) {
  SetStrValue(Value);
}

// --- TComponentProperty ------------------------------------------------------------------------
TClass TComponentNameProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TComponentNameProperty>().Build();
  return &Info;
}

void TComponentNameProperty::SetValue(const String& Value) {
  // Both refusals come before the inherited SetValue, so a refused name changes no component.
  if (Trim(Value).empty()) throw EPropertyError(DesignMsg::EmptyName);
  // The text form writes a reference to it as the bare name, which it reads back as none.
  if (SameText(Value, "nil")) throw EPropertyError(Format(RtlMsg::InvalidName, Value));
  TStringProperty::SetValue(Value);
}

TClass TComponentProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TComponentProperty>().Build();
  return &Info;
}

TPropertyAttributes TComponentProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList};
}

String TComponentProperty::GetValue() {
  auto* C = DynCast<TComponent>(GetObjectValue());
  if (!C) {
    // A reference kept while its target is not open shows the name it waits for.
    String Waiting;
    if (auto* Holder = DynCast<TComponent>(GetComponent(0)))
      if (PendingReferenceName(Holder, Holder, GetPropInfo(), Waiting)) return Waiting;
    return {};
  }
  // Without a designer there is no root to judge the owner by, so the bare name is shown.
  return Designer() ? Designer()->GetComponentName(C) : C->Name();
}

void TComponentProperty::SetValue(const String& Value) {
  // What is set now replaces a reference still waiting for its target.
  auto Forget = [&] {
    for (int I = 0; I < ComponentCount(); ++I)
      if (auto* Holder = DynCast<TComponent>(GetComponent(I)))
        DropPendingReference(Holder, Holder, GetPropInfo());
  };
  if (Value.empty()) {
    Forget();
    return SetObjectValue(nullptr);
  }
  // Without a designer no name can be resolved, and any text but the empty one is refused.
  TComponent* Found = Designer() ? Designer()->GetComponent(Value) : nullptr;
  TClass Class = GetPropType()->ClassType();
  if (!Found || (Class && !Found->InheritsFrom(Class))) throw EPropertyError(DesignMsg::InvalidPropertyValue);
  // Only after the checks: a refused name must leave a waiting reference in place.
  Forget();
  SetObjectValue(Found);
}

void TComponentProperty::GetValues(const TGetStrProc& Proc) {
  // Offers the names that pass the same class test SetValue makes.
  if (Designer()) Designer()->GetComponentNames(GetPropType()->ClassType(), Proc);
}
