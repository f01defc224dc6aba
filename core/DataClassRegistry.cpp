// The registry of data classes: the classes the packages register so that data files can name
// them, passed on to the class registry that stream reading consults; and the ancestry test.
#include "core/DataObj.h"

void RegisterDataClass(TClass Class) {
  if (!Class) return;
  if (!DataClassList || DataClassList->IndexOf(Class) >= 0)
    throw EDataObjectError(Class->ClassName + DataObjMsg::AlreadyRegistered);
  DataClassList->Add(Class);
  try {
    RegisterClass(Class);
  } catch (...) {
    DataClassList->Remove(Class);  // another class holds the name: leave both registries as they were
    throw;
  }
}

void UnregisterDataClass(TClass Class) {
  if (!Class) return;
  if (!DataClassList || DataClassList->Remove(Class) < 0)
    throw EDataObjectError(Class->ClassName + DataObjMsg::NotRegistered);
  UnRegisterClass(Class);
}

void RegisterDataClasses(std::span<const TClass> Classes) {
  for (TClass C : Classes) RegisterDataClass(C);
}
void RegisterDataClasses(std::initializer_list<TClass> Classes) {
  RegisterDataClasses(std::span<const TClass>(Classes.begin(), Classes.size()));
}
void UnregisterDataClasses(std::span<const TClass> Classes) {
  for (TClass C : Classes) UnregisterDataClass(C);
}
void UnregisterDataClasses(std::initializer_list<TClass> Classes) {
  UnregisterDataClasses(std::span<const TClass>(Classes.begin(), Classes.size()));
}

void RegisterUnitDataClasses(std::span<const TClass> Classes) {
  size_t Done = 0;
  try {
    for (; Done < Classes.size(); ++Done) RegisterDataClass(Classes[Done]);
  } catch (...) {
    while (Done > 0) UnregisterDataClass(Classes[--Done]);
    throw;
  }
}

void UnregisterUnitDataClasses(std::span<const TClass> Classes) {
  for (TClass C : Classes) {
    if (!C) continue;
    if (DataClassList && DataClassList->IndexOf(C) >= 0)
      UnregisterDataClass(C);
    else
      UnRegisterClass(C);  // only if the name is still its own
  }
}

bool IsClassInherits(TClass Class, TClass Base) {
  TClass Root = TObject::StaticClass();
  for (TClass C = Class; C; C = C->Parent) {
    if (C == Base) return true;
    if (C->Parent == Root) return false;
  }
  return false;
}
