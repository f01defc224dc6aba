// The package's registration and its three property editors.
#include "design/KivReg.h"

#include <algorithm>

#include "controls/KivControls.h"
#include "design/KivEditDlg.h"
#include "platform/ui/Dialogs.h"

namespace KivReg {
void Register() {
  RegisterComponents(KivRegMsg::PageName,
                     {TRootSelector::StaticClass(), TDataSelector::StaticClass(), TKivText::StaticClass(),
                      TKivEdit::StaticClass(), TKivTreeView::StaticClass(), TKivGrid::StaticClass(),
                      // The controls that keep a book, after the six.
                      TKivEditGrid::StaticClass(), TKivLookup::StaticClass(), TKivDateEdit::StaticClass(),
                      TKivNavigator::StaticClass(), TKivCheckBox::StaticClass(), TKivMemo::StaticClass(),
                      TKivChart::StaticClass()});
  RegisterPropertyEditor(TypeInfoOf<String>(), TRootSelector::StaticClass(), "DataFile",
                         TDataFileProperty::StaticClass());
  RegisterPropertyEditor(TypeInfoOf<TDataObject*>(), TDataSelector::StaticClass(), "Data",
                         TDataObjectProperty::StaticClass());
  RegisterPropertyEditor(TypeInfoOf<String>(), TPersistent::StaticClass(), "PropertyName",
                         TPropNameProperty::StaticClass());
  for (const char* Field : {"ListField", "KeyField"})
    RegisterPropertyEditor(TypeInfoOf<String>(), TKivLookup::StaticClass(), Field,
                           TListFieldProperty::StaticClass());
}
}  // namespace KivReg

// --- TDataFileProperty -------------------------------------------------------------------------
TClass TDataFileProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDataFileProperty>().Build();
  return &Info;
}

TPropertyAttributes TDataFileProperty::GetAttributes() {
  return {paDialog};
}

void TDataFileProperty::Edit() {
  TOwned<TOpenDialog> Dialog = MakeOwned<TOpenDialog>(Application);
  Dialog->SetFilter(KivRegMsg::DataFileFilter);
  Dialog->SetFileName(GetStrValue());
  // The entry that lists the file it starts on, so that the file shows.
  Dialog->SetFilterIndex(std::max(1, FilterIndexOf(KivRegMsg::DataFileFilter, GetStrValue())));
  if (!Dialog->Execute()) return;
  String FileName = Dialog->FileName();
  auto* Selector = As<TRootSelector>(GetComponent(0));
  Selector->LoadFromFile(FileName);
  // A file that is not there is only told of, and the selector keeps its old file: the text
  // must not name a file the selector did not load.
  if (Selector->DataFile() != FileName) return;
  SetStrValue(FileName);
}

// --- TDataObjectProperty -----------------------------------------------------------------------
TClass TDataObjectProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDataObjectProperty>().Build();
  return &Info;
}

TPropertyAttributes TDataObjectProperty::GetAttributes() {
  return {paDialog};
}

void TDataObjectProperty::Edit() {
  auto* Selector = As<TDataSelector>(GetComponent(0));
  // The tree to choose from is the parent's object.
  if (!Selector->ParentSelector()) throw EKivComponentError(KivRegMsg::NoParent);
  TOwned<TKivEditDlg> Dialog(TKivEditDlg::Create(Application));
  Dialog->RootObject = Selector->ParentSelector()->Data();
  Dialog->SelectedObject = DynCast<TDataObject>(GetObjectValue());
  if (Dialog->ShowModal() == mrOk) SetObjectValue(Dialog->SelectedObject);
}

// --- TPropNameProperty -------------------------------------------------------------------------
TClass TPropNameProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPropNameProperty>().Build();
  return &Info;
}

TPropertyAttributes TPropNameProperty::GetAttributes() {
  return {paValueList};
}

TCustomDataSelector* TPropNameProperty::FindSelector(TPersistent* Component) {
  // The tree view publishes its ChildSelector as well; DataSelector is the one it shows.
  if (PPropInfo P = ::GetPropInfo(Component, "DataSelector"); P && PropKind(P) == tkClass)
    return DynCast<TCustomDataSelector>(GetObjectProp(Component, P));
  if (auto* Column = DynCast<TColSection>(Component)) return Column->GetSelector();
  return nullptr;
}

void TPropNameProperty::GetValues(const TGetStrProc& Proc) {
  // A section of the editing grid is edited on the rows: it offers the paths of the first row's
  // object, where there is one, instead of those of the object the rows come from.
  if (auto* Section = DynCast<TEditColSection>(GetComponent(0))) {
    auto* Sections = DynCast<TColSections>(Section->Collection());
    auto* Grid = Sections ? DynCast<TKivEditGrid>(Sections->Grid()) : nullptr;
    if (TDataObject* Row = Grid ? Grid->EditRowObject(0) : nullptr)
      return AddPropertyNames(Row, String(), Proc);
  }
  TCustomDataSelector* Selector = FindSelector(GetComponent(0));
  if (Selector && Selector->Data()) AddPropertyNames(Selector->Data(), String(), Proc);
}

namespace {
// Path holds the objects being listed, from the first down: a reference back to one of them
// would make the list endless, so it is offered nothing (no data class forms such a cycle).
void AddNames(TObject* Obj, const String& Prefix, const TGetStrProc& Proc,
              std::vector<const TObject*>& Path) {
  Path.push_back(Obj);
  for (PPropInfo P : GetPropInfos(Obj->ClassType())) {
    if (P->PropType->Name() == "TComponentName") continue;
    TTypeKind Kind = PropKind(P);
    if (Kind == tkMethod) continue;
    if (Kind == tkClass) {
      TObject* Ref = GetObjectProp(Obj, P);
      if (Ref && std::find(Path.begin(), Path.end(), Ref) == Path.end())
        AddNames(Ref, Prefix + P->Name + ".", Proc, Path);
      continue;
    }
    Proc(Prefix + P->Name);
  }
  Path.pop_back();
}
}  // namespace

void TPropNameProperty::AddPropertyNames(TPersistent* Obj, const String& Prefix, const TGetStrProc& Proc) {
  if (!Obj) return;
  std::vector<const TObject*> Path;
  AddNames(Obj, Prefix, Proc, Path);
}

// --- TListFieldProperty ------------------------------------------------------------------------
TClass TListFieldProperty::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TListFieldProperty>().Build();
  return &Info;
}

TPropertyAttributes TListFieldProperty::GetAttributes() {
  return {paValueList};
}

void TListFieldProperty::GetValues(const TGetStrProc& Proc) {
  auto* Lookup = DynCast<TKivLookup>(GetComponent(0));
  TCustomDataSelector* Selector = Lookup ? Lookup->ListSelector() : nullptr;
  TDataObject* Owner = Selector ? Selector->Data() : nullptr;
  if (!Owner) return;
  for (int32_t I = 0; I < Owner->GetDataCount(); ++I)
    if (Selector->SelectItem(Owner->GetDatas(I)))
      return TPropNameProperty::AddPropertyNames(Owner->GetDatas(I), String(), Proc);
}
