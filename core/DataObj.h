// The data object core: TDataObject (identifier, owner-tree queries, checked Free, change
// propagation, stream hooks), the global lookup that finds data objects by identifier, the registry
// of data classes and the reference constraints between data objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/classes/Classes.h"

KIV_EXCEPTION(EDataObjectError, Exception);
KIV_EXCEPTION(EConstraintError, EDataObjectError);

// What happens to a referring object when the object it refers to goes away.
enum TConstraintType : uint8_t {
  ctNone,           // the reference is set to none
  ctDenyDelete,     // the referred object refuses its checked Free
  ctCascadeDelete,  // the referring object is freed as well
};
const TTypeInfo* TypeInfoFor(TypeTag<TConstraintType>);

// The unit's own texts.
namespace DataObjMsg {
inline constexpr const char* CannotCreateGuid = "Connot Create GUID";
inline constexpr const char* AlreadyRegistered = "は既に登録されています";
inline constexpr const char* NotRegistered = "は登録されていません";
inline constexpr const char* CannotFree = "からの参照制約により破棄できません";
inline constexpr const char* ConstraintError = "参照制約エラー";
inline constexpr const char* CannotSetConstraint = "参照制約を設定できません";
inline constexpr const char* CannotClearConstraint = "参照制約を解除できません";
inline constexpr const char* PublishedPrefix = "にpublished ";
inline constexpr const char* NoSuchPropertySet = "がありません";
inline constexpr const char* NoSuchPropertyClear = "はありません";
inline constexpr const char* NoConstraint = "には参照制約が設定されていません";
}  // namespace DataObjMsg

class TDataObject : public TComponent {
  KIV_CLASS(TDataObject, TComponent)
 public:
  // Joins Owner's list; named with a fresh identifier unless Owner is loading (the stream then
  // assigns the stored name); enlisted for the global lookup. EDataObjectError when no GUID.
  explicit TDataObject(TComponent* AOwner);
  // Unchecked destruction: what owners use. Consults no constraint.
  void Destroy() override;

  // Virtual operations, in slot order.
  // On the referred object: records Referrer according to its constraint type.
  virtual void AddConstraint(TDataObject* Referrer);
  // Calls OnDataChange, then the DataChange of every data-object owner above, with Sender.
  virtual void DataChange(TObject* Sender);
  // A recoverable reading error: a warning (unless SilentReadError) and Handled = true. The
  // warning says where when the reader is given (see ReadingErrorSink).
  virtual void ReaderError(TReader* Reader, const String& Message, bool& Handled);
  // On the referrer: withdraws from the old target, stores Value in Field, registers with Value.
  virtual void SetConstraintRefData(TDataObject*& Field, TDataObject* Value);
  // On an object about to be freed: leaves the referrer lists of everything it refers to.
  virtual void RemoveConstraintsAll();
  // Checked destruction: EDataObjectError while a deny-delete referrer points here. Hides the
  // plain TObject::Free; a call through a TComponent* or TObject* is the unchecked free.
  virtual void Free();
  // On the referrer: the constraint of the property that currently points to Referred.
  virtual TConstraintType GetConstraintType(TDataObject* Referred);

  // On the referred object: drops Referrer from the deny-delete referrer list.
  void RemoveConstraint(TDataObject* Referrer);
  // On the referrer: the first object-valued published property whose value is Referred, or null.
  PPropInfo GetObjectPropInfo(TDataObject* Referred);
  // On the referrer: the constraint types of all its properties that point to Referred, a bit
  // (1 << type) for each. Freeing, refusing and clearing go by these, not by the first property.
  unsigned ConstraintsTo(TDataObject* Referred);
  // The deny-delete referrers in the order they were recorded (the journal lines of a slip).
  int32_t GetReferrerCount() const { return FExtra ? int32_t(FExtra->Count) : 0; }
  TDataObject* GetReferrer(int32_t Index) const { return FExtra->Items()[Index]; }  // unchecked
  // SetConstraintRefData for a field of a derived type (TSlip* FSlip): the same three steps.
  template <class T>
  void SetConstraintRef(T*& Field, T* Value) {
    static_assert(std::is_base_of_v<TDataObject, T>, "a reference to a data class");
    if constexpr (std::is_same_v<T, TDataObject>) {
      SetConstraintRefData(Field, Value);
    } else {
      T* Old = Field;
      if (Old) Old->RemoveConstraint(this);
      Field = Value;
      if (Value) Value->AddConstraint(this);
      if (Old && Old != Value) KeepOtherReferences(Old);
    }
  }

  const String& GetOID() const { return Name(); }
  int32_t GetDataCount() const { return GetComponentCount(); }
  // The owned component at Index (EListError out of range), taken as a data object unchecked.
  TDataObject* GetDatas(int32_t Index) const { return static_cast<TDataObject*>(GetComponent(Index)); }
  // The first owned component that is an instance of Class or of a descendant, or null.
  TDataObject* FindFirstData(TClass Class) const;
  template <class C>
  C* FindFirstData() const {
    return static_cast<C*>(FindFirstData(C::StaticClass()));
  }
  // The one class of every owned component (that class itself, not a descendant) when this object
  // knows its children to be all of it, else null, as here: a walk that decides by class alone
  // (a selector's FilterByClass) then takes or skips the whole list on one verdict.
  virtual TClass ChildClass() { return nullptr; }

  bool Fixed() const { return FFixed; }
  void SetFixed(bool Value) { FFixed = Value; }
  // Kept out of line with the change handler: most objects (the journal lines) have none.
  const String& DataName() const;
  void SetDataName(const String& Value);
  // The change handler; empty after construction. Kept out of line: most objects never get one.
  const TNotifyEvent& OnDataChange() const;
  void SetOnDataChange(const TNotifyEvent& Value);

  // Removal of a destroyed data object: clears, cascades or refuses by constraint type. An
  // insertion is not passed on to the owned components.
  void Notification(TComponent* Component, TOperation Operation) override;
  // Reads with this object's ReaderError installed as the reader's error handler.
  void ReadState(TReader* Reader) override;
  // Every owned component is written as a child, in ownership order.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TComponent* GetChildOwner() override { return this; }
  // Keeps the global lookup's index in step with the name.
  void SetName(const String& NewName) override;

 protected:
  ~TDataObject() override;
  void PrefetchForReferrer() const override;  // the referrer list a deny-delete reference joins
  // The deny-delete referrers hear of this object's destruction from its referrer list, last one
  // first: a slip needs no second list of its lines for that.
  TComponent* TakeLastWatcher() override;

 private:
  friend struct TDataObjectIndex;
  void PrefetchForDestroy() const override;  // its slot in the global lookup's index
  // What few objects have, in one block allocated when first needed: the deny-delete referrers
  // (a slip's lines) after the head, and the change handler and DataName apart, as only some
  // objects (the accounts) have those. A slip's bookkeeping is then one small block.
  struct TMore {
    TNotifyEvent OnDataChange;
    String DataName;
  };
  struct TExtra {
    uint32_t Count = 0, Capacity = 0;
    std::unique_ptr<TMore> More;
    TDataObject** Items() { return reinterpret_cast<TDataObject**>(this + 1); }
    TDataObject* const* Items() const { return reinterpret_cast<TDataObject* const*>(this + 1); }
  };
  TMore& More();
  void AddReferrer(TDataObject* Referrer);
  void RemoveReferrerAt(uint32_t Index);
  void ReleaseExtraIfEmpty();
  // After a reference moved away from Old: another deny-delete property may still point there.
  void KeepOtherReferences(TDataObject* Old);
  // Sets to none every property that points to Referred (those under ctCascadeDelete only when
  // KeepCascades is false); answers the constraint types found, as ConstraintsTo does.
  unsigned ClearReferencesTo(TDataObject* Referred, bool KeepCascades);
  bool CascadeFree(TDataObject* Referred);  // whether this object still lives

  // The small fields first: they fit behind the component's last field.
  bool FFixed = false;
  bool FDestroyStarted = false;
  uint32_t FNameHash = 0;    // of the name it is enlisted under
  TExtra* FExtra = nullptr;  // owned
  // Place in construction order (0: not enlisted) and the ring of live objects bearing the same
  // name ignoring case, in construction order.
  uint64_t FSerial = 0;
  TDataObject* FSamePrev = nullptr;
  TDataObject* FSameNext = nullptr;
};
// A book holds millions of journal lines: a data object with the allocator's header stays within
// the 128-byte class, which is also what freeing a tree fetches ahead of each object.
static_assert(sizeof(TDataObject) + sizeof(size_t) <= 128,
              "a data object fits the allocator's 128-byte class");

// One registered reference constraint; owned by ConstraintList, without a name.
class TConstraint : public TComponent {
  KIV_CLASS(TConstraint, TComponent)
 public:
  TConstraint(TComponent* AOwner, TClass DataClass, PPropInfo PropInfo, TConstraintType CtType);
  TClass DataClass() const { return FDataClass; }
  PPropInfo PropInfo() const { return FPropInfo; }
  TConstraintType CtType() const { return FCtType; }

 private:
  TClass FDataClass;
  PPropInfo FPropInfo;
  TConstraintType FCtType;
};

// --- Data class registry -----------------------------------------------------------------------
// Null is ignored. EDataObjectError "<class>は既に登録されています" / "<class>は登録されていません".
void RegisterDataClass(TClass Class);
void UnregisterDataClass(TClass Class);
// In order; the first error ends the loop, the elements before it stay processed.
void RegisterDataClasses(std::initializer_list<TClass> Classes);
void RegisterDataClasses(std::span<const TClass> Classes);
void UnregisterDataClasses(std::initializer_list<TClass> Classes);
void UnregisterDataClasses(std::span<const TClass> Classes);
// For a unit's start and stop. Registers every class or none: when one is refused, the ones
// registered are taken back before the error goes on.
void RegisterUnitDataClasses(std::span<const TClass> Classes);
// Takes back what the start registered and raises nothing: a class no longer listed is left alone,
// and once the registry has stopped, a class leaves the class registry only.
void UnregisterUnitDataClasses(std::span<const TClass> Classes);
// Whether Base is Class itself or one of its ancestors below TObject.
bool IsClassInherits(TClass Class, TClass Base);

// --- Constraint registry -----------------------------------------------------------------------
// The property is found by its exact name. EConstraintError when the class has no such property.
void RegisterConstraint(TClass Class, const String& PropertyName, TConstraintType CtType);
// Removes the first constraint of the property; EConstraintError when there is none.
void UnRegisterConstraint(TClass Class, const String& PropertyName);
// The type of the first constraint of PropInfo (the class takes no part); ctNone when none.
TConstraintType GetCtType(TClass Class, PPropInfo PropInfo);

// --- Global lookup and unit state --------------------------------------------------------------
// The earliest-constructed live data object named Name ignoring ASCII case, else the answer of the
// lookup that was installed before the unit started. Installed as FindGlobalComponent.
TComponent* FindGlobalDataObject(const String& Name);

extern bool SilentReadError;          // reading errors are not shown; false after start
extern TList<TClass>* DataClassList;  // the registered data classes, in order of registration
extern TComponent* ConstraintList;    // owner of every TConstraint

// --- Messages ----------------------------------------------------------------------------------
// The unit's warnings and the binding unit's information boxes go to the platform's MessageSink,
// which a window session points at real message boxes. Nothing is shown when it is null.
void ShowDataMessage(TMessageKind Kind, const String& Text);
// Where a data object's reading errors go: to this sink when one is set, which learns where the
// error arose (a tool that prints it as a compiler would); else to the warning box, which shows
// the model's message alone.
struct TReadErrorPlace;
using TReadingErrorSink = void (*)(const TReadErrorPlace& Where, const String& Message);
extern TReadingErrorSink ReadingErrorSink;

// --- Identifiers -------------------------------------------------------------------------------
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
};
// Fills Buffer with Size random bytes; false on failure. Replaceable (tests make it fail).
using TRandomSource = bool (*)(void* Buffer, size_t Size);
extern TRandomSource GuidRandomSource;
bool SystemRandomSource(void* Buffer, size_t Size);  // getrandom(2)
// A version 4 GUID from GuidRandomSource; false when the source fails.
bool CreateGUID(TGUID& Guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case digits.
String GUIDToString(const TGUID& Guid);

// Start and stop of the unit: the registries, the object index and the global lookup.
namespace DataObj {
void Initialize();
void Finalize();
}  // namespace DataObj
