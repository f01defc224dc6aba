// The object model: TObject with class references, the class builder that describes published
// properties and methods, the class registry, TPersistent, TComponent with its owner tree and
// notifications, collections, list containers, data modules and the global component lookup.
//
// Destruction is two-phase: Destroy() is virtual and does the whole teardown while the object is
// still whole; an override does its own part, then calls the inherited Destroy(), whose last step
// deletes the memory. C++ destructors hold no logic.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/TypInfo.h"
#include "platform/classes/Units.h"

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
class TReader;
class TWriter;

// Declares a class's type information and names its parent, which the class builder takes (and
// checks to be a base). The class defines StaticClass() in its .cpp with one builder expression:
//   TClass TSlip::StaticClass() {
//     static const TClassInfo Info = TClassBuilder<TSlip>().Property("Summary", &TSlip::FSummary).Build();
//     return &Info;
//   }
#define KIV_CLASS(C, Parent)          \
 public:                              \
  using TInherited = Parent;          \
  static TClass StaticClass();        \
  TClass ClassType() const override { \
    return StaticClass();             \
  }

// A published field: a component reference of a root (a form, a data module) that reading binds
// to the owned component of the same name.
struct TPublishedField {
  String Name;
  TClass (*ClassTypeFn)() = nullptr;
  std::function<void(TObject* Root, TComponent* Value)> Set;
  std::function<TComponent*(const TObject* Root)> Get;
  TClass ClassType() const { return ClassTypeFn(); }
};

// A stored value that is no published property (a grid's column widths): the class reads and
// writes its value itself, under its name, after the published properties.
struct TDefinedProperty {
  String Name;
  std::function<void(TObject* Instance, TReader& Reader)> Read;
  std::function<void(const TObject* Instance, TWriter& Writer)> Write;
  std::function<bool(const TObject* Instance)> Stored;  // whether Write runs for this instance
};

// The description of a class: its name, parent, virtual constructor, published properties (in
// declaration order, ancestors first) and published methods.
struct TClassInfoFields {
  String ClassName;
  TClass Parent = nullptr;
  // The virtual constructors a class offers (null when it offers none or is abstract).
  TComponent* (*CreateComponent)(TComponent* Owner) = nullptr;
  TObject* (*CreateObject)() = nullptr;
  TCollectionItem* (*CreateItem)(TCollection* Collection) = nullptr;
  TPropList Props;
  // Every property the class knows, published or not: a base control describes its properties
  // once, and each descendant publishes the ones it wants, in its own order.
  TPropList Declared;
  std::vector<std::unique_ptr<TPropInfo>> OwnProps;
  std::vector<std::unique_ptr<TPublishedMethod>> OwnMethods;
  std::vector<std::unique_ptr<TPublishedField>> OwnFields;
  std::vector<std::unique_ptr<TDefinedProperty>> OwnDefined;
  bool HasClassProps = false;  // some published property is object-valued
};

struct TClassInfo : TClassInfoFields {
  TClassInfo() = default;
  // Takes over the descriptors and points them at this description: the builder's result is moved
  // straight into the static that StaticClass() returns, so nothing is fixed up afterwards.
  TClassInfo(TClassInfo&& Other) noexcept;
  TClassInfo& operator=(TClassInfo&&) = delete;

  bool InheritsFrom(TClass Base) const;
  // Published methods of this class and its ancestors.
  const TPublishedMethod* MethodAddress(std::string_view Name) const;
  String MethodName(const TPublishedMethod* Code) const;
  // The published field of that name (ASCII case ignored) of this class or an ancestor.
  const TPublishedField* FieldAddress(std::string_view Name) const;
  bool HasFields() const;
  // The defined property of that name of this class or an ancestor; and all of them, ancestors'
  // first.
  const TDefinedProperty* DefinedProperty(std::string_view Name) const;
  std::vector<const TDefinedProperty*> DefinedProperties() const;
};

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  const String& ClassName() const { return ClassType()->ClassName; }
  TClass ClassParent() const { return ClassType()->Parent; }
  bool InheritsFrom(TClass Base) const { return ClassType()->InheritsFrom(Base); }
  template <class C>
  bool Is() const {
    return InheritsFrom(C::StaticClass());
  }

  // Tears the object down and deletes it. Overrides do their part, then call the inherited one.
  virtual void Destroy();
  // The plain, unchecked free: destroys the object.
  void Free() { Destroy(); }

 protected:
  virtual ~TObject() = default;
};

// A checked cast: null stays null, an object of another class raises EInvalidCast.
template <class C>
C* As(TObject* Obj) {
  if (Obj && !Obj->Is<C>()) throw EInvalidCast(RtlMsg::InvalidCast);
  return static_cast<C*>(Obj);
}
template <class C>
C* DynCast(TObject* Obj) {
  return Obj && Obj->Is<C>() ? static_cast<C*>(Obj) : nullptr;
}

// An owning pointer to an object freed with Destroy (whose destructor is not public): freed once
// when the pointer goes, also when an error leaves the scope, and never by two paths.
struct TDestroyObject {
  void operator()(TObject* Obj) const { Obj->Destroy(); }
};
template <class T>
using TOwned = std::unique_ptr<T, TDestroyObject>;
template <class T, class... A>
TOwned<T> MakeOwned(A&&... Args) {
  return TOwned<T>(new T(std::forward<A>(Args)...));
}

// --- The class builder ---------------------------------------------------------------------
namespace ClassesImpl {
template <class T>
struct ValueKind;
template <class C, class T>
class TypedAccessor;
}  // namespace ClassesImpl

// The C++ name of a class without its namespaces: what a class is registered under.
template <class C>
std::string_view UnqualifiedClassName() {
  std::string_view Signature = __PRETTY_FUNCTION__;  // "... [with C = ns::TName]" or "[C = TName]"
  size_t Begin = Signature.find("C = ") + 4;
  std::string_view Name = Signature.substr(Begin, Signature.find_first_of(";]", Begin) - Begin);
  size_t Scope = Name.rfind("::");
  return Scope == std::string_view::npos ? Name : Name.substr(Scope + 2);
}

// Describes class C; its parent is the one KIV_CLASS names. The result of Build() initialises the
// static description that StaticClass() returns.
template <class C, class Parent = typename C::TInherited>
class TClassBuilder {
  static_assert(std::is_base_of_v<Parent, C>, "the parent of a class must be one of its bases");

 public:
  TClassBuilder() : TClassBuilder(String(UnqualifiedClassName<C>()).c_str()) {}
  // Registers the class under another name (a test's stand-in for a class of the model).
  explicit TClassBuilder(const char* Name);

  // A property that reads and writes a field.
  template <class T, class B>
  requires std::is_base_of_v<B, C> TClassBuilder& Property(const char* Name, T B::*Field);
  // A property read from a field or a getter, written through a setter (or a field).
  template <class G, class S>
  TClassBuilder& Property(const char* Name, G Getter, S Setter);
  // A property without writer: never stored.
  template <class G>
  TClassBuilder& ReadOnly(const char* Name, G Getter);
  // Modifiers of the last property added.
  TClassBuilder& Default(int64_t Value);
  TClassBuilder& Stored(bool Value);
  TClassBuilder& Stored(bool (C::*IsStored)() const);
  TClassBuilder& Type(const TTypeInfo* Type);  // a named type such as TComponentName
  // Keeps the last property out of the published list: described here, published by descendants.
  TClassBuilder& Unpublished();
  // Publishes properties an ancestor described, at the end of the list in the order given; one
  // already published moves there. Unknown names raise EComponentError at start-up.
  TClassBuilder& Publish(std::initializer_list<const char*> Names);
  // Publishes what Like publishes, in Like's order, but the names in Except: a class that stands
  // beside another (a bound edit beside the edit) shows what it shows, a property added there
  // included. Every name must be one this class declares.
  TClassBuilder& PublishAs(TClass Like, std::initializer_list<const char*> Except = {});
  // Moves the property last added or published to just after Name in the published list.
  TClassBuilder& After(const char* Name);
  // Puts the published properties named in the order given, in the places they held; the others
  // keep theirs.
  TClassBuilder& Arrange(std::initializer_list<const char*> Names);
  // A published field: a component reference that reading binds by name (see TPublishedField).
  template <class T>
  requires std::is_base_of_v<TComponent, T> TClassBuilder& Field(const char* Name, T* C::*Member);
  // A published method (an event handler that stored forms can name).
  template <class... A>
  TClassBuilder& Method(const char* Name, void (C::*Fn)(A...));
  // A defined property (see TDefinedProperty), read and written by members of the class.
  TClassBuilder& Define(const char* Name, void (C::*Read)(TReader&), void (C::*Write)(TWriter&) const,
                        bool (C::*Stored)() const);

  TClassInfo Build() { return std::move(FInfo); }

 private:
  template <class T>
  void Add(const char* Name, std::unique_ptr<TPropAccessor> Access, bool HasWriter);
  TClassInfo FInfo;
  String FLast;  // the property last added or published, for After
};

// --- Class registry --------------------------------------------------------------------------
// Classes known to stream reading by name. Registering a second class under a name raises
// EFilerError; registering a class again is harmless.
void RegisterClass(TClass Class);
void RegisterClasses(std::initializer_list<TClass> Classes);
void UnRegisterClass(TClass Class);
// For a unit's start: registers every class or none (the ones registered are taken back before the
// error goes on), so that a failed start leaves nothing for the stop to trip over.
void RegisterUnitClasses(std::span<const TClass> Classes);
TClass GetClass(std::string_view ClassName);   // null when unknown
TClass FindClass(std::string_view ClassName);  // EClassNotFound "ｸﾗｽ %s が見つかりません"
// Every class registered, in no particular order (what a designer sweeps when a package goes).
std::vector<TClass> GetRegisteredClasses();

// --- TPersistent -----------------------------------------------------------------------------
class TPersistent : public TObject {
  KIV_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object; without a way to, raises EConvertError "%s を %s に代入できません".
  virtual void Assign(TPersistent* Source);
  virtual TPersistent* GetOwner() { return nullptr; }
  virtual String GetNamePath();

 protected:
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

// Keeps a root's published fields in step with its owned components: the field named NewName is
// set to Component and the one named OldName, if it holds Component, cleared. Raises
// EComponentError, changing nothing, when the field's class does not take Component. Roots (forms,
// data modules) call it when a component they own is named, renamed, inserted or removed.
void UpdateFieldReference(TComponent* Root, TComponent* Component, const String& OldName,
                          const String& NewName);
// A published field of Root's class that no component of Root fills once a stored form is read
// (a component misspelt or renamed, or missing): its name, "" when every field is filled. Stray
// is then the first component Root owns whose name no field bears, if there is one.
String EmptyField(TComponent* Root, TComponent*& Stray);

// --- TComponent ------------------------------------------------------------------------------
enum TComponentStateFlag {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag>;
enum TOperation { opInsert, opRemove };
using TGetChildProc = std::function<void(TComponent* Child)>;
using TNotifyEvent = TEvent<TObject*>;
const TTypeInfo* TypeInfoFor(TypeTag<TComponentStateFlag>);
const TTypeInfo* TypeInfoFor(TypeTag<TOperation>);
const TTypeInfo* ComponentNameTypeInfo();  // "TComponentName"

namespace ClassesImpl {
// The owned components in order, null for a hole: what the inline accessors below read. How the
// holes are filled and names indexed is internal (ClassesInternal.h).
struct TOwnedItems {
  std::vector<TComponent*, TBlockAllocator<TComponent*>> Items;
  size_t Holes = 0;
  uint64_t Stamp = 0;  // see TComponent::OwnedStamp
};
struct TOwnedListDelete {
  void operator()(TOwnedItems* List) const;
};
struct TNotifyBlock;
}  // namespace ClassesImpl

class TComponent : public TPersistent {
  KIV_CLASS(TComponent, TPersistent)
 public:
  // Joins Owner's component list at the end (when an owner is given).
  explicit TComponent(TComponent* AOwner);
  // Sends removal notifications to the free-notification registrants, destroys the owned
  // components (the last one first, looking at the list afresh each time), leaves the owner.
  // Teardown always completes; the first error a notification raised is rethrown afterwards.
  void Destroy() override;

  TComponent* Owner() const { return FOwner; }
  TPersistent* GetOwner() override;
  const String& Name() const { return FName; }
  // Accepts a valid identifier (or empty) unique among the owner's components.
  virtual void SetName(const String& NewName);
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }

  int GetComponentCount() const { return FOwned ? int(FOwned->Items.size() - FOwned->Holes) : 0; }
  TComponent* GetComponent(int Index) const;  // EListError out of range
  TComponent* ComponentAt(int Index) const {  // unchecked
    if (FOwned->Holes) CloseOwnedHoles();
    return FOwned->Items[size_t(Index)];
  }
  int GetComponentIndex() const;
  void SetComponentIndex(int Index);
  // Changes whenever a component joins the owned list, leaves it or moves in it, to a number no
  // list has had before: equal stamps mean the same list, so what was collected from it holds.
  uint64_t OwnedStamp() const { return FOwned ? FOwned->Stamp : 0; }
  // Owned component of that name, ignoring ASCII case; null for an empty name or none.
  TComponent* FindComponent(std::string_view Name) const;
  void InsertComponent(TComponent* Component);
  void RemoveComponent(TComponent* Component);
  void DestroyComponents();

  // csDestroying holds for a component being destroyed and for everything below it: only the top
  // of the going tree is marked, so that freeing a large tree makes no extra pass over all of it.
  TComponentState ComponentState() const;
  bool InState(TComponentStateFlag Flag) const {
    return Flag == csDestroying ? InDestruction() : FState.Contains(Flag);
  }
  // Marks this component, and with it the components it owns, as destroying.
  void Destroying() { FState.Include(csDestroying); }
  // Whether Candidate is this component or one of its owners.
  bool IsOwnedBy(const TComponent* Candidate) const;
  void SetDesigning(bool Value, bool SetChildren = true);

  // Makes Component receive this component's removal notification when this one is destroyed.
  void FreeNotification(TComponent* Component);
  void RemoveFreeNotification(TComponent* Component);

  // Insertion and removal of components: removal drops a free-notification registration; both are
  // passed on to the owned components.
  virtual void Notification(TComponent* Component, TOperation Operation);
  virtual void Loaded();

  // Streaming hooks (implemented with the streams).
  virtual void ReadState(TReader* Reader);
  virtual void WriteState(TWriter* Writer);
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  virtual void SetChildOrder(TComponent*, int) {}

  // The design position: Left in the low 16 bits, Top in the high 16 bits.
  int32_t DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(int32_t Value) { FDesignInfo = Value; }
  String GetNamePath() override { return FName; }

 protected:
  ~TComponent() override;
  // Called a little before a reference to this component is assigned while a stream's references
  // are resolved, to start fetching what recording the referrer reaches.
  virtual void PrefetchForReferrer() const;
  // Components told of this one's destruction besides the free-notification registrants, each
  // once, before them: the last one is taken out and answered, null when none is left. A data
  // object keeps its deny-delete referrers so, in the list that counts them.
  virtual TComponent* TakeLastWatcher() { return nullptr; }
  // Half of FreeNotification: Watcher hears of this component's destruction, while this one hears
  // of Watcher's through Watcher's TakeLastWatcher.
  void FreeNotificationOneWay(TComponent* Watcher);
  // Clears csFreeNotification once no registrant is left (a watcher of TakeLastWatcher went).
  void DropFreeNotificationFlag();
  virtual void ValidateRename(TComponent* Component, const String& CurName, const String& NewName);
  virtual void ValidateInsert(TComponent*) {}
  void SetStateFlag(TComponentStateFlag Flag, bool On) {
    if (On)
      FState.Include(Flag);
    else
      FState.Exclude(Flag);
  }

 private:
  // The platform's own door to what follows (ClassesInternal.h).
  friend struct TClassesInternals;
  // Called a few steps before an owner that is going away destroys this component, to start
  // fetching what a derived class's destruction reaches far into memory for.
  virtual void PrefetchForDestroy() const {}
  bool InDestruction() const;  // marked, or owned below a marked owner
  void CloseOwnedHoles() const;

  TComponent* FOwner = nullptr;
  String FName;
  std::unique_ptr<ClassesImpl::TOwnedItems, ClassesImpl::TOwnedListDelete>
      FOwned;                   // absent while nothing is owned
  uintptr_t FFreeNotifies = 0;  // both directions of free notification
  int32_t FTag = 0;
  int32_t FDesignInfo = 0;
  uint32_t FOwnedIndex = 0;            // place in the owner's list (exact once the list has no holes)
  uint32_t FPendingHead = UINT32_MAX;  // the streams' chain of its pending references
  // Last of all, in two bytes: a derived class's small fields fill the rest of the last eight.
  TSet<TComponentStateFlag, uint16_t> FState;
};
static_assert(csDesignInstance < 16, "the component state fits in two bytes");
namespace ClassesImpl {
struct TTailProbe : TComponent {
  bool A, B;
  uint32_t C;
};
}  // namespace ClassesImpl
static_assert(sizeof(ClassesImpl::TTailProbe) == sizeof(TComponent),
              "a derived class's first six bytes of small fields take no room of their own");

// --- Collections -----------------------------------------------------------------------------
class TCollectionItem : public TPersistent {
  KIV_CLASS(TCollectionItem, TPersistent)
 public:
  explicit TCollectionItem(TCollection* Collection);
  void Destroy() override;
  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* Value);
  int Index() const;
  virtual void SetIndex(int Value);
  int ID() const { return FID; }
  virtual String GetDisplayName() { return ClassName(); }
  TPersistent* GetOwner() override;

 protected:
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  friend struct TClassesInternals;
  TCollection* FCollection = nullptr;
  int FID = 0;
  bool FHasFixups = false;  // references recorded within the item wait to be assigned
};

class TCollection : public TPersistent {
  KIV_CLASS(TCollection, TPersistent)
 public:
  explicit TCollection(TClass ItemClass, TPersistent* Owner = nullptr);
  void Destroy() override;
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  int Count() const { return int(FItems.size()); }
  TCollectionItem* GetItem(int Index) const;  // EListError out of range
  TClass ItemClass() const { return FItemClass; }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // Copies the items of another collection, item by item through Assign.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override { return FOwner; }

 protected:
  // Called after a change of one item (or of all, Item null) once no update is pending.
  virtual void Update(TCollectionItem*) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  TClass FItemClass;
  TPersistent* FOwner;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
};

// --- Lists -----------------------------------------------------------------------------------
[[noreturn]] void ListIndexError(int Index);

// An ordered list of pointers with the platform's index check.
template <class T>
class TList {
 public:
  int Count() const { return int(FItems.size()); }
  T Get(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return FItems[size_t(Index)];
  }
  T operator[](int Index) const { return Get(Index); }
  int Add(T Item) {
    FItems.push_back(Item);
    return Count() - 1;
  }
  void Insert(int Index, T Item) {
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Item);
  }
  void Delete(int Index) {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
  }
  int IndexOf(T Item) const {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
  }
  int Remove(T Item) {
    int I = IndexOf(Item);
    if (I >= 0) Delete(I);
    return I;
  }
  // Remove for a list of distinct items that is taken apart from its end: looks from there, so
  // that emptying it so is linear.
  int RemoveFromEnd(T Item) {
    auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
    if (It == FItems.rend()) return -1;
    int I = int(FItems.rend() - It) - 1;
    Delete(I);
    return I;
  }
  void Clear() { FItems.clear(); }
  T First() const { return Get(0); }
  T Last() const { return Get(Count() - 1); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<T> FItems;
};

// --- Data modules and the global component lookup --------------------------------------------
// Root components (data modules, forms) that are alive; the default global lookup finds them.
void RegisterRootComponent(TComponent* Root);
void UnregisterRootComponent(TComponent* Root);

class TDataModule : public TComponent {
  KIV_CLASS(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* AOwner);
  void Destroy() override;
  void Loaded() override;
  void Notification(TComponent* Component, TOperation Operation) override;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  void ValidateRename(TComponent* Component, const String& CurName, const String& NewName) override;
};

// The replaceable global lookup that stream reading uses for references written with a ".".
using TFindGlobalComponent = TComponent* (*)(const String& Name);
extern TFindGlobalComponent FindGlobalComponent;
TComponent* DefaultFindGlobalComponent(const String& Name);
// Starts fetching where the global lookup keeps Name, for a stream about to name a component so
// (null: nothing to fetch). Installed beside FindGlobalComponent by what keeps such an index.
using TPrefetchGlobalName = void (*)(std::string_view Name);
extern TPrefetchGlobalName PrefetchGlobalName;

// Start and stop of the object model: the class registry and the root components. Safe to run
// again after a stop (tests do).
namespace Classes {
void Initialize();
void Finalize();
}  // namespace Classes

// The units of KivPlatform, in the order they start.
inline constexpr TUnit PlatformUnits[] = {{"Classes", Classes::Initialize, Classes::Finalize}};

#include "platform/classes/ClassBuilder.inl"
