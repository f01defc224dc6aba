// The design-time package: puts the framework's components on the palette page "KivCmpo" and
// gives three of their properties editors of their own — a file chooser that also loads the root
// selector's data file, a picker of a selector's data object from the live tree, and the list of
// property paths for every PropertyName.
#pragma once

#include <vector>

#include "binding/Kiv.h"
#include "platform/designer/Designer.h"

namespace KivRegMsg {
inline constexpr const char* PageName = "KivCmpo";
inline constexpr const char* NoParent = "Parentを設定して下さい";
// The stored form's entry first; then the project's own books in either form, and all files.
inline constexpr const char* DataFileFilter =
    "Data object files|*.KIV1;*.DFM|Books (resource form)|*.kiv|Text form|*.txt|All files|*";
}  // namespace KivRegMsg

// The root selector's DataFile: typed by hand, or chosen in a file dialog, which loads the file.
class TDataFileProperty : public TStringProperty {
  KIV_CLASS(TDataFileProperty, TStringProperty)
 public:
  TPropertyAttributes GetAttributes() override;
  // A confirmed choice loads the file into the selector, then sets the text; a file that fails to
  // load, or is not there, leaves the text as it was. The dialog is freed whatever happens.
  void Edit() override;
};

// A selector's Data: shown and typed by name as any component reference, or picked in the picker
// dialog from the tree below the parent selector's object.
class TDataObjectProperty : public TComponentProperty {
  KIV_CLASS(TDataObjectProperty, TComponentProperty)
 public:
  TPropertyAttributes GetAttributes() override;
  // EKivComponentError "Parentを設定して下さい" for a selector without parent, before any dialog.
  void Edit() override;
};

// Every PropertyName: the paths of the selector's current object, as a list that is not sorted
// and beside which any path can be typed.
class TPropNameProperty : public TStringProperty {
  KIV_CLASS(TPropNameProperty, TStringProperty)
 public:
  TPropertyAttributes GetAttributes() override;
  void GetValues(const TGetStrProc& Proc) override;
  // Offers Prefix + the name of each published property of Obj, in declaration order, descending
  // into the objects that object-valued properties hold; Name and events are never offered.
  static void AddPropertyNames(TPersistent* Obj, const String& Prefix, const TGetStrProc& Proc);
  // The selector whose object the paths are of: the component's published DataSelector, or the
  // selector of the grid a column belongs to; null when there is none.
  static TCustomDataSelector* FindSelector(TPersistent* Component);
};

// A look-up's ListField and KeyField: the paths of its first candidate, the first object below its
// ListSelector's object that the selector accepts (an account's DataName, Code ...).
class TListFieldProperty : public TStringProperty {
  KIV_CLASS(TListFieldProperty, TStringProperty)
 public:
  TPropertyAttributes GetAttributes() override;
  void GetValues(const TGetStrProc& Proc) override;
};

namespace KivReg {
// The registration procedure the designer calls once after loading the package.
void Register();
// The unit's start and stop: the picker's stored form is known while the package is loaded.
void Initialize();
void Finalize();
}  // namespace KivReg

// The units of KivDesign, in the order they start.
inline constexpr TUnit KivDesignUnits[] = {{"KivReg", KivReg::Initialize, KivReg::Finalize}};
