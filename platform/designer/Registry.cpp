// The palette and the property-editor registry, and the choice of an editor for a property.
#include <algorithm>
#include <climits>

#include "platform/designer/DesignerInternal.h"

// Keeps two process-wide lists, the palette pages with their component classes and the
// property-editor registrations, and picks the editor for a property from the second. Both lists
// are built on first use, so a registration made during static initialisation finds them ready.
// Each entry is stamped with the package that TPackageLoader::Registering() reports, and
// RemoveRegistrationsOf finds a package's entries by that stamp or by the address of the class or
// type. CreatePropertyEditor has GetEditorClass rank the registrations, with a built-in editor for
// the property's kind as the fallback, and then fills in the new editor's designer, components and
// property.
std::vector<TPalettePage>& PalettePages() {
  static std::vector<TPalettePage> Pages;
  return Pages;
}
// Stays in order of registration, which GetEditorClass relies on to let the later of two equal
// entries win.
std::vector<TPropertyEditorRegistration>& EditorRegistrations() {
  static std::vector<TPropertyEditorRegistration> Editors;
  return Editors;
}

namespace {
// Null is expected here, since the checks that refuse a null class name it in their message.
String ClassNameOf(TClass Class) {
  return Class ? Class->ClassName : String("nil");
}

// Steps from Class up to Ancestor; -1 when Ancestor is not among them.
int ClassDistance(TClass Class, TClass Ancestor) {
  int Steps = 0;
  // A class is 0 steps from itself and 1 from its parent; a null Class is at no distance from
  // anything and gives -1.
  for (TClass C = Class; C; C = C->Parent, ++Steps)
    if (C == Ancestor) return Steps;
  return -1;
}

// Type descriptions are compared by what they describe: a template's description may exist once
// in the library that declares a property and once more in a package.
bool SameType(const TTypeInfo* A, const TTypeInfo* B) {
  if (A == B) return true;
  // From here on both are non-null and of one kind, so the lines below may read either.
  if (!A || !B || A->Kind != B->Kind) return false;
  if (A->Kind == tkClass) return A->ClassType() == B->ClassType();
  if (A->Kind == tkSet) return SameType(A->CompType(), B->CompType());
  // Types without a name match by address alone, otherwise all unnamed types of one kind would be
  // taken for the same.
  return !A->Name().empty() && A->Name() == B->Name();
}

// How far the property's type is from the registered one: 0 the same, n a class type n steps
// below the registered class, -1 not covered.
int TypeDistance(const TTypeInfo* Registered, const TTypeInfo* Actual) {
  if (SameType(Registered, Actual)) return 0;
  // Only downwards: an editor registered for a class covers properties of its descendants, not of
  // its ancestors. Registered is never null, because RegisterPropertyEditor refuses that.
  if (Registered->Kind == tkClass && Actual->Kind == tkClass)
    return ClassDistance(Actual->ClassType(), Registered->ClassType());
  return -1;
}
}  // namespace

void RegisterComponents(const String& Page, std::span<const TClass> Classes) {
  if (Page.empty()) throw EDesignError(DesignMsg::NoPageName);
  // Every class is checked before anything changes, so a bad list registers nothing.
  for (TClass C : Classes) {
    if (!C || !C->InheritsFrom(TComponent::StaticClass()) || !C->CreateComponent)
      throw EDesignError(Format(DesignMsg::NotAComponentClass, ClassNameOf(C)));
    // Registering the same class again is allowed; a different class under a name already taken is
    // not.
    TClass Known = GetClass(C->ClassName);
    if (Known && Known != C) throw EFilerError(Format(RtlMsg::DuplicateClass, C->ClassName));
  }
  auto& Pages = PalettePages();
  auto It = std::find_if(Pages.begin(), Pages.end(), [&](const TPalettePage& P) { return P.Name == Page; });
  // Insertion may move the vector's storage, so the iterator is taken afresh from insert.
  if (It == Pages.end()) It = Pages.insert(Pages.end(), TPalettePage{Page, {}});
  TDesignPackage* Package = TPackageLoader::Registering();
  for (TClass C : Classes) {
    // A class appears once on a page however often it is registered there, but may stand on
    // several pages.
    bool OnPage =
        std::any_of(It->Items.begin(), It->Items.end(), [&](const TPaletteItem& I) { return I.Class == C; });
    if (!OnPage) It->Items.push_back({C, Package});
    if (!GetClass(C->ClassName)) {
      RegisterClass(C);
      // Recorded only for the package that really registered the class, so removing another
      // package that lists it too does not withdraw it through the record.
      if (Package) TPackageLoader::RecordClass(Package, C);
    }
  }
}

void RegisterComponents(const String& Page, std::initializer_list<TClass> Classes) {
  RegisterComponents(Page, std::span<const TClass>(Classes.begin(), Classes.size()));
}

void RegisterPropertyEditor(const TTypeInfo* PropertyType, TClass ComponentClass, const String& PropertyName,
                            TClass EditorClass) {
  if (!PropertyType) throw EDesignError(DesignMsg::NoPropertyType);
  // CreateObject must be there because TPropertyEditorFactory makes the editor through it.
  if (!EditorClass || !EditorClass->InheritsFrom(TPropertyEditor::StaticClass()) ||
      !EditorClass->CreateObject)
    throw EDesignError(Format(DesignMsg::NotAnEditorClass, ClassNameOf(EditorClass)));
  // A null ComponentClass is valid and stands for any class, as an empty PropertyName stands for
  // any property.
  if (ComponentClass && !ComponentClass->InheritsFrom(TPersistent::StaticClass()))
    throw EDesignError(Format(DesignMsg::NotAComponentClass, ClassNameOf(ComponentClass)));
  EditorRegistrations().push_back(
      {PropertyType, ComponentClass, PropertyName, EditorClass, TPackageLoader::Registering()});
}

std::vector<TPropertyEditorRegistration> GetPropertyEditorRegistrations() {
  // Hands out a copy, so later registrations or removals do not disturb a caller walking it.
  return EditorRegistrations();
}

std::vector<TPalettePage> GetPalettePages() {
  return PalettePages();
}

TClass GetEditorClass(TClass ComponentClass, PPropInfo Prop) {
  // The rank of a fitting registration: named property, nearer class, nearer type, later.
  struct TRank {
    bool Named;
    int ClassSteps;
    int TypeSteps;
    // The first difference decides: an entry naming the property beats one that does not, even if
    // the latter is for the exact component class.
    bool Better(const TRank& O) const {
      if (Named != O.Named) return Named;
      if (ClassSteps != O.ClassSteps) return ClassSteps < O.ClassSteps;
      return TypeSteps <= O.TypeSteps;  // equal: the later one, met last, wins
    }
  };
  TClass Best = nullptr;
  TRank BestRank{};
  for (const TPropertyEditorRegistration& R : EditorRegistrations()) {
    if (!R.PropertyName.empty() && !SameText(R.PropertyName, Prop->Name)) continue;
    // An entry for any class ranks behind every entry that names a fitting class, however distant.
    int ClassSteps = INT_MAX;
    if (R.ComponentClass) {
      ClassSteps = ClassDistance(ComponentClass, R.ComponentClass);
      if (ClassSteps < 0) continue;
    }
    int TypeSteps = TypeDistance(R.PropType, Prop->PropType);
    if (TypeSteps < 0) continue;
    TRank Rank{!R.PropertyName.empty(), ClassSteps, TypeSteps};
    // BestRank means nothing until Best is set, so the first fitting entry is taken without
    // comparison.
    if (!Best || Rank.Better(BestRank)) {
      Best = R.EditorClass;
      BestRank = Rank;
    }
  }
  if (Best) return Best;
  switch (PropKind(Prop)) {
    case tkString:
    case tkLString:
    case tkWString:
      // Compared by the text of the name, so a second copy of the description still matches.
      if (std::string_view(Prop->PropType->FName) == ComponentNameTypeInfo()->FName)
        return TComponentNameProperty::StaticClass();
      return TStringProperty::StaticClass();
    case tkClass: {
      TClass C = Prop->PropType->ClassType();
      // Special before general: a component class is a TPersistent too, and testing that first
      // would give it the sub-property editor.
      if (C && C->InheritsFrom(TComponent::StaticClass())) return TComponentProperty::StaticClass();
      if (C && C->InheritsFrom(TCollection::StaticClass())) return TCollectionProperty::StaticClass();
      if (C && C->InheritsFrom(TPersistent::StaticClass())) return TClassProperty::StaticClass();
      return TPropertyEditor::StaticClass();
    }
    case tkInteger:
    case tkInt64:
    case tkChar:
      return TIntegerProperty::StaticClass();
    case tkEnumeration:
      return TEnumProperty::StaticClass();
    case tkSet:
      return TSetProperty::StaticClass();
    case tkFloat:
      return TFloatProperty::StaticClass();
    case tkMethod:
      return TMethodProperty::StaticClass();
    default:
      return TPropertyEditor::StaticClass();
  }
}

struct TPropertyEditorFactory {
  static TPropertyEditorPtr Create(TDesigner* Designer, std::span<TPersistent* const> Components,
                                   PPropInfo Prop) {
    if (Components.empty() || !Components.front() || !Prop) throw EDesignError(DesignMsg::NothingToEdit);
    // The first component's class chooses the editor for the whole selection.
    TClass EditorClass = GetEditorClass(Components.front()->ClassType(), Prop);
    // The cast holds because registration accepts only TPropertyEditor descendants. The smart
    // pointer takes ownership before anything else can raise.
    TPropertyEditorPtr Editor(static_cast<TPropertyEditor*>(EditorClass->CreateObject()));
    Editor->FDesigner = Designer;
    Editor->FComponents.assign(Components.begin(), Components.end());
    Editor->FPropInfo = Prop;
    return Editor;
  }
};

TPropertyEditorPtr CreatePropertyEditor(TDesigner* Designer, std::span<TPersistent* const> Components,
                                        PPropInfo Prop) {
  return TPropertyEditorFactory::Create(Designer, Components, Prop);
}
TPropertyEditorPtr CreatePropertyEditor(TDesigner* Designer, TPersistent* Component, PPropInfo Prop) {
  // The span points at the parameter itself, which is enough because Create copies the pointers
  // into the editor.
  return TPropertyEditorFactory::Create(Designer, std::span<TPersistent* const>(&Component, 1), Prop);
}

void RemoveRegistrationsOf(TDesignPackage* Package) {
  // Tells by address whether something lies in the package's image; null never does.
  auto Ours = [Package](const void* P) { return P && TPackageLoader::InImage(Package, P); };
  auto& Pages = PalettePages();
  // A page goes when it loses its last item; a page the designer made empty stays.
  std::erase_if(Pages, [&](TPalettePage& Page) {
    size_t Had = Page.Items.size();
    std::erase_if(Page.Items, [&](const TPaletteItem& I) { return I.Package == Package || Ours(I.Class); });
    return Had && Page.Items.empty();
  });
  std::erase_if(EditorRegistrations(), [&](const TPropertyEditorRegistration& R) {
    // Another package's entry goes as well if its editor, type or component class lies in this
    // image, since its pointers would be left dangling once the image is gone.
    return R.Package == Package || Ours(R.EditorClass) || Ours(R.PropType) || Ours(R.ComponentClass);
  });
  for (TClass C : TPackageLoader::RecordedClasses(Package)) UnRegisterClass(C);
  // Catches classes that live in the image but were not recorded for the package.
  for (TClass C : GetRegisteredClasses())
    if (Ours(C)) UnRegisterClass(C);
}
