// Selection and binding: property paths read and written as text, data selectors chained below a
// root selector that owns the tree of a data file, and the view links through which bound controls
// follow a selector. Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "core/DataObj.h"
#include "platform/classes/Classes.h"

class TDataViewLink;
class TCustomDataSelector;

KIV_EXCEPTION(EKivComponentError, Exception);

// --- Property paths and value text -------------------------------------------------------------
// A path is a published property name, or names joined by "." through object-valued properties.
// Reading a path that does not resolve gives empty text; writing one does nothing.
String GetPropertyText(TPersistent* Obj, const String& Path);
void SetPropertyText(TPersistent* Obj, const String& Path, const String& Text);
// IsObject is set exactly when the property is object-valued, whatever its value.
String PropValueToStr(TPersistent* Obj, PPropInfo Prop, bool& IsObject);
// Raises only the conversion errors of number text; everything else that does not fit is absorbed.
void StrToPropValue(TPersistent* Obj, PPropInfo Prop, const String& Text);

// One property path of whatever object it is given.
class TObjectProperty : public TObject {
  KIV_CLASS(TObjectProperty, TObject)
 public:
  TObjectProperty() = default;
  virtual String GetDisplayText(TPersistent* Obj);
  virtual void SetDisplayText(TPersistent* Obj, const String& Text);

  String PropertyName;
};

// --- Data selectors ----------------------------------------------------------------------------
enum TStartPosition : uint8_t { spFirst, spPrev, spNext, spLast };
const TTypeInfo* TypeInfoFor(TypeTag<TStartPosition>);

// Sender, Data, Accept: the handler clears Accept to reject Data.
using TFilterItemEvent = TEvent<TObject*, TObject*, bool&>;
using TForEachProc = TEvent<TDataObject*>;

// Holds one current data object, picked among the objects owned by the parent selector's data.
// A change anywhere in a chain runs one refresh pass from the top-most selector down.
//
// The data is not owned, but it is watched: the selector registers for the free notification of
// its data, so an object destroyed by any path (checked Free, Destroy, a tree freed by a load) is
// dropped at once and never read again. Dropping runs no pass, because the notification arrives in
// the middle of a teardown; whoever destroyed the object starts the pass (DeleteObject, the root
// selector).
//
// A handler called from a pass (a change event, a link, the filter) may destroy the selector or a
// link: the pass stops at a selector that is gone, does not call a link that is gone, and goes on
// with the rest of the chain.
class TCustomDataSelector : public TComponent {
  KIV_CLASS(TCustomDataSelector, TComponent)
 public:
  explicit TCustomDataSelector(TComponent* AOwner);
  void Destroy() override;
  void Notification(TComponent* Component, TOperation Operation) override;

  virtual void DataChanged();
  virtual void SetParentSelector(TCustomDataSelector* Value);
  virtual void SetData(TDataObject* Value);
  virtual void NotifyUpdate();
  virtual void BeginUpdate();
  virtual void EndUpdate();
  // Navigation answers an object without selecting it.
  virtual TDataObject* GetFirst();
  virtual TDataObject* GetNext();
  virtual TDataObject* GetPrev();
  virtual TDataObject* GetLast();
  // Frees the data (checked) and selects its neighbour.
  virtual void DeleteObject();
  virtual bool SelectItem(TDataObject* Item);

  bool IsLinkedTo(TCustomDataSelector* Selector) const;
  void AddChildSelector(TCustomDataSelector* Selector);
  void RemoveChildSelector(TCustomDataSelector* Selector);
  bool ValidateData();
  // Selects by StartPosition.
  void GetStartPosition();
  // Calls Proc for each accepted object owned by the data, in index order.
  void ForEach(const TForEachProc& Proc);
  // One verdict of SelectItem for every object Owner owns, when there is one: the filter decides
  // by class (FilterByClass), Owner knows its children to be of one class (ChildClass), and they
  // all fare alike in the ownership test. SelectItem of the first child gives it, so the filter
  // runs once (and may free anything, as it may at any call). False when each is to be asked.
  bool SelectChildren(TDataObject* Owner, bool& Accept);

  TDataObject* Data() const { return FData; }
  TCustomDataSelector* ParentSelector() const { return FParentSelector; }
  TStartPosition StartPosition() const { return FStartPosition; }
  void SetStartPosition(TStartPosition Value) { FStartPosition = Value; }
  int ChildSelectorCount() const { return FChildSelectors.Count(); }
  TCustomDataSelector* ChildSelector(int Index) const { return FChildSelectors[Index]; }
  // The view links add and remove themselves; removing an absent link does nothing.
  void AddViewLink(TDataViewLink* Link);
  void RemoveViewLink(TDataViewLink* Link);
  int ViewLinkCount() const { return FViewLinks.Count(); }
  TDataViewLink* ViewLink(int Index) const { return FViewLinks[Index]; }

  TFilterItemEvent OnFilterItem;
  TNotifyEvent OnDataChange;
  // The application's word that SelectItem decides, beyond the ownership test, by an object's
  // class alone (its filter looks at nothing else): SelectChildren may then answer for a whole
  // list of children at once. Not stored; false after construction.
  bool FilterByClass = false;

 protected:
  // The first part of Destroy: detaches the view links, the children and the parent.
  void DetachAll();
  // Stores the data and moves the free-notification registration; runs no pass.
  void AssignData(TDataObject* Value);

  TStartPosition FStartPosition = spFirst;
  int32_t FUpdateCount = 0;
  TList<TCustomDataSelector*> FChildSelectors;
  TList<TDataViewLink*> FViewLinks;
  TCustomDataSelector* FParentSelector = nullptr;
  TDataObject* FData = nullptr;

 private:
  TDataObject* Scan(int From, int Step);
};

// The selector a form stores: start position, data and parent are published.
class TDataSelector : public TCustomDataSelector {
  KIV_CLASS(TDataSelector, TCustomDataSelector)
 public:
  explicit TDataSelector(TComponent* AOwner) : TCustomDataSelector(AOwner) {}
};

// --- Root selector and data files --------------------------------------------------------------
// The top of a chain. Owns the tree read from its data file: a file name ending exactly in ".txt"
// holds the text form, any other name the resource form. Saving never destroys the old file: the
// streams write a temporary file beside it and put it in place only when it is complete.
class TRootSelector : public TCustomDataSelector {
  KIV_CLASS(TRootSelector, TCustomDataSelector)
 public:
  explicit TRootSelector(TComponent* AOwner);
  void Destroy() override;
  // Refuses any parent.
  void SetParentSelector(TCustomDataSelector* Value) override;

  virtual void SetActive(bool Value);
  virtual void LoadFromFile(const String& FileName);
  // Saves what the tree holds, also after a read that reported errors: each was shown to the user
  // (unless SilentReadError) before the tree was used, and refusing would leave an application no
  // way to keep the work done since. Asking before saving over such a file is the application's
  // choice; kivtool, whose user may not be watching, refuses unless told otherwise.
  virtual void SaveToFile(const String& FileName);

  const String& DataFile() const { return FDataFile; }
  void SetDataFile(const String& Value) { FDataFile = Value; }
  bool Active() const { return FActive; }

 private:
  void FreeTree();

  String FDataFile;
  bool FActive = false;
};

// --- View links --------------------------------------------------------------------------------
// The small object by which a bound control follows a selector. The control owns it.
class TDataViewLink : public TPersistent {
  KIV_CLASS(TDataViewLink, TPersistent)
 public:
  explicit TDataViewLink(TComponent* AControl);
  void Destroy() override;

  virtual void SetSelector(TCustomDataSelector* Value);
  virtual void DataChanged();
  virtual void Modified();

  TComponent* Control() const { return FControl; }
  TCustomDataSelector* Selector() const { return FSelector; }

  // Called with the link as sender whenever the selector's data changed.
  TNotifyEvent OnDataChange;

 private:
  TComponent* const FControl;
  TCustomDataSelector* FSelector = nullptr;
};

// A link with a property path: the text of one property of the selector's data.
class TPropertyDataViewLink : public TDataViewLink {
  KIV_CLASS(TPropertyDataViewLink, TDataViewLink)
 public:
  explicit TPropertyDataViewLink(TComponent* AControl);
  void Destroy() override;

  virtual String GetPropertyName();
  virtual void SetPropertyName(const String& Value);
  // HasObject tells whether the selector had data at all.
  virtual String GetDisplayText(bool& HasObject);
  // Writes through the path (a conversion error leaves here and skips the pass), then Modified.
  virtual void SetDisplayText(const String& Text);

  TObjectProperty* ObjectProperty() const { return FObjectProperty; }

 private:
  TObjectProperty* FObjectProperty;
};

// The grid's link: the notification without a property path.
class TGridDataViewLink : public TDataViewLink {
  KIV_CLASS(TGridDataViewLink, TDataViewLink)
 public:
  explicit TGridDataViewLink(TComponent* AControl) : TDataViewLink(AControl) {}
};

// A reference to a link class: builds a link of that class for a control.
using TDataViewLinkClass = TDataViewLink* (*)(TComponent* AControl);
template <class L>
TDataViewLink* CreateViewLink(TComponent* AControl) {
  return new L(AControl);
}

// Start and stop of the unit: the selector classes are registered so stored forms can name them.
namespace Kiv {
void Initialize();
void Finalize();
}  // namespace Kiv

// The units of KivCore, in the order they start.
inline constexpr TUnit KivCoreUnits[] = {{"DataObj", DataObj::Initialize, DataObj::Finalize},
                                         {"Kiv", Kiv::Initialize, Kiv::Finalize}};
