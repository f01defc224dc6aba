// Published type information: the description of each class's published properties and methods,
// built once per class from member pointers (see TClassBuilder in Classes.h). Streams, property
// text and reference constraints all work from these descriptors.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};
enum TOrdType { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// A named value of an integer type (colours, cursors, character sets): stored forms write the name.
struct TIdentMapEntry {
  int64_t Value;
  const char* Name;
};

// Describes one type. Class types name their class lazily (a class may publish a property of its
// own type, whose description is still being built).
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  const char* FName = "";
  TOrdType OrdType = otSLong;
  int64_t MinValue = 0;
  int64_t MaxValue = 0;
  std::vector<String> EnumNames;               // tkEnumeration
  const TTypeInfo* (*CompTypeFn)() = nullptr;  // tkSet: the element type
  TFloatType FloatType = ftDouble;             // tkFloat
  TClass (*ClassTypeFn)() = nullptr;           // tkClass
  std::vector<TIdentMapEntry> Idents;          // tkInteger: named values, written by name

  String Name() const;
  TClass ClassType() const { return ClassTypeFn ? ClassTypeFn() : nullptr; }
  const TTypeInfo* CompType() const { return CompTypeFn ? CompTypeFn() : nullptr; }
  const TTypeInfo* BaseType() const { return this; }  // enumerations have no subranges here
};

// A set of an enumeration, stored as bits: 32 members, or fewer in a narrower TBits.
template <class E, class TBits = uint32_t>
class TSet {
  static constexpr unsigned Width = sizeof(TBits) * 8;

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Members) {
    for (E M : Members) Include(M);
  }
  static constexpr TSet FromBits(uint32_t Bits) {
    TSet S;
    S.FBits = TBits(Bits);
    return S;
  }
  constexpr uint32_t Bits() const { return FBits; }
  constexpr bool Contains(E M) const { return unsigned(M) < Width && (FBits >> unsigned(M)) & 1u; }
  constexpr TSet& Include(E M) {
    if (unsigned(M) < Width) FBits = TBits(FBits | (1u << unsigned(M)));
    return *this;
  }
  constexpr TSet& Exclude(E M) {
    if (unsigned(M) < Width) FBits = TBits(FBits & ~(1u << unsigned(M)));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  TBits FBits = 0;
};

// Comp: a 64-bit integer that type information treats as a floating-point type.
struct Comp {
  int64_t Value = 0;
  constexpr bool operator==(const Comp&) const = default;
};

// --- Published methods and events -------------------------------------------------------------
// A published method: what stored forms name as an event handler. Code addresses are these
// descriptors; MethodName and MethodAddress map between them and names.
struct TPublishedMethod {
  String Name;
  TClass DeclaringClass = nullptr;
  const std::type_info* Signature = nullptr;  // typeid(void(Args...))
  std::shared_ptr<const void> Invoker;        // a std::function<void(TObject*, Args...)>
};

// A method pointer: the published code and the object it is bound to.
struct TMethod {
  const TPublishedMethod* Code = nullptr;
  TObject* Data = nullptr;
  bool operator==(const TMethod&) const = default;
};

// An event: empty, bound to a published method of an object, or bound to any callable. Small
// (three words) and allocation-free when empty or bound with Bind.
template <class... Args>
class TEvent {
 public:
  TEvent() = default;
  TEvent(std::nullptr_t) {}
  // Any callable: lambdas, std::bind, functors.
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                              !std::is_same_v<std::decay_t<F>, TEvent>>>
  TEvent(F&& Fn)
      : FImpl(std::make_shared<Impl>(
            Impl{[Fn = std::forward<F>(Fn)](void*, Args... A) mutable { Fn(std::forward<Args>(A)...); },
                 TMethod{}})) {}
  // A method of an object, not necessarily published.
  template <class C>
  TEvent(C* Obj, void (C::*Fn)(Args...))
      : TEvent([Obj, Fn](Args... A) { (Obj->*Fn)(std::forward<Args>(A)...); }) {}
  // A method known when compiling, bound to Obj without allocating: what a handler installed for
  // each of a million objects needs.
  template <auto Method, class C>
  static TEvent Bind(C* Obj) {
    static const std::shared_ptr<const Impl> Shared = std::make_shared<const Impl>(
        Impl{[](void* Data, Args... A) { (static_cast<C*>(Data)->*Method)(std::forward<Args>(A)...); },
             TMethod{}});
    TEvent E;
    E.FImpl = Shared;
    E.FData = Obj;
    return E;
  }
  // A published method bound to Data; a method of another signature gives an empty event. A
  // method without a signature is a name alone (a designer holds the handlers a stored form names
  // without their code): the event keeps it and calls nothing.
  static TEvent FromMethod(const TMethod& M) {
    TEvent E;
    if (M.Code && !M.Code->Signature) {
      E.FImpl = std::make_shared<Impl>(Impl{[](void*, Args...) {}, M});
      E.FData = M.Data;
      return E;
    }
    if (!M.Code || *M.Code->Signature != typeid(void(Args...))) return E;
    auto* Fn = static_cast<const std::function<void(TObject*, Args...)>*>(M.Code->Invoker.get());
    E.FImpl = std::make_shared<Impl>(Impl{
        [Fn](void* Data, Args... A) { (*Fn)(static_cast<TObject*>(Data), std::forward<Args>(A)...); }, M});
    E.FData = M.Data;
    return E;
  }

  explicit operator bool() const { return FImpl != nullptr; }
  bool Assigned() const { return FImpl != nullptr; }
  void operator()(Args... A) const {
    if (!FImpl) return;
    // The handler may destroy the object that holds this event (a button that closes its form):
    // the callable stays alive until it returns.
    std::shared_ptr<const Impl> Running = FImpl;
    Running->Fn(FData, std::forward<Args>(A)...);
  }
  // The published method and object, when the event is bound to one (else both null).
  TMethod Method() const { return FImpl ? FImpl->Method : TMethod{}; }
  // The object the event calls on, and the same call on another object: what lets a reader keep
  // a handler bound to each of a million objects as one handler and each object's address.
  void* Data() const { return FData; }
  bool SameCall(const TEvent& Other) const { return FImpl == Other.FImpl; }
  TEvent On(void* Data) const {
    TEvent E = *this;
    E.FData = Data;
    return E;
  }

 private:
  struct Impl {
    std::function<void(void*, Args...)> Fn;
    TMethod Method;
  };
  std::shared_ptr<const Impl> FImpl;
  void* FData = nullptr;  // the object of a bound or published method
};

// --- Property descriptors ---------------------------------------------------------------------
// Typed access to one property; the class builder makes the implementations.
class TPropAccessor {
 public:
  virtual ~TPropAccessor() = default;
  virtual int64_t GetOrd(const TObject*) const { return 0; }
  virtual void SetOrd(TObject*, int64_t) const {}
  virtual Extended GetFloat(const TObject*) const { return 0; }
  virtual void SetFloat(TObject*, Extended) const {}
  virtual Currency GetCurr(const TObject* O) const { return Currency::FromExtended(GetFloat(O)); }
  virtual void SetCurr(TObject* O, Currency V) const { SetFloat(O, V.ToExtended()); }
  virtual String GetStr(const TObject*) const { return {}; }
  virtual void SetStr(TObject*, const String&) const {}
  virtual TObject* GetObject(const TObject*) const { return nullptr; }
  virtual void SetObject(TObject*, TObject*) const {}
  virtual TMethod GetMethod(const TObject*) const { return {}; }
  virtual bool MethodAssigned(const TObject*) const { return false; }
  virtual void SetMethod(TObject*, const TMethod&) const {}
};

inline constexpr int64_t NoDefault = INT64_MIN;

struct TPropInfo {
  String Name;
  const TTypeInfo* PropType = nullptr;
  TClass DeclaringClass = nullptr;
  int NameIndex = 0;  // position in the declaring class's list, ancestors counted first
  bool HasWriter = false;
  int64_t Default = NoDefault;  // ordinal and set properties; NoDefault: always written
  enum TStoredKind { StoredAlways, StoredNever, StoredByMethod } StoredKind = StoredAlways;
  std::function<bool(const TObject*)> StoredFn;
  std::unique_ptr<TPropAccessor> Access;
};
using PPropInfo = const TPropInfo*;
using TPropList = std::vector<PPropInfo>;

// --- Type information of C++ types -------------------------------------------------------------
template <class T>
struct TypeTag {};

const TTypeInfo* TypeInfoFor(TypeTag<int32_t>);
const TTypeInfo* TypeInfoFor(TypeTag<int16_t>);
const TTypeInfo* TypeInfoFor(TypeTag<int8_t>);
const TTypeInfo* TypeInfoFor(TypeTag<uint8_t>);
const TTypeInfo* TypeInfoFor(TypeTag<uint16_t>);
const TTypeInfo* TypeInfoFor(TypeTag<uint32_t>);
const TTypeInfo* TypeInfoFor(TypeTag<int64_t>);
const TTypeInfo* TypeInfoFor(TypeTag<bool>);
const TTypeInfo* TypeInfoFor(TypeTag<char>);
const TTypeInfo* TypeInfoFor(TypeTag<float>);
const TTypeInfo* TypeInfoFor(TypeTag<double>);
const TTypeInfo* TypeInfoFor(TypeTag<long double>);
const TTypeInfo* TypeInfoFor(TypeTag<Comp>);
const TTypeInfo* TypeInfoFor(TypeTag<Currency>);
const TTypeInfo* TypeInfoFor(TypeTag<TDateTime>);
const TTypeInfo* TypeInfoFor(TypeTag<String>);

// An enumeration type with its names in ordinal order. Units describe each of their enumerations:
//   const TTypeInfo* TypeInfoFor(TypeTag<TDrCr>);   // in the header
//   const TTypeInfo* TypeInfoFor(TypeTag<TDrCr>) { static const TTypeInfo I = EnumTypeInfo(...); return &I; }
TTypeInfo EnumTypeInfo(const char* Name, std::initializer_list<const char*> Names);
TTypeInfo ClassTypeInfo(TClass (*ClassFn)());
TTypeInfo SetTypeInfo(const char* Name, const TTypeInfo* (*CompTypeFn)());
TTypeInfo MethodTypeInfo(const char* Name);
// An integer type of its own name whose named values read and write as identifiers.
TTypeInfo IntegerTypeInfo(const char* Name, TOrdType Ord, int64_t Min, int64_t Max,
                          std::initializer_list<TIdentMapEntry> Idents = {});
// Between an integer type's named values and their names (ASCII case ignored); false for none.
bool IdentToInt(const TTypeInfo* Type, std::string_view Ident, int64_t& Value);
bool IntToIdent(const TTypeInfo* Type, int64_t Value, String& Ident);

template <class C>
requires std::is_base_of_v<TObject, C>
const TTypeInfo* TypeInfoFor(TypeTag<C*>) {
  static const TTypeInfo Info = ClassTypeInfo([]() -> TClass { return C::StaticClass(); });
  return &Info;
}
template <class E>
const TTypeInfo* TypeInfoFor(TypeTag<TSet<E>>) {
  static const TTypeInfo Info = SetTypeInfo("", [] { return TypeInfoFor(TypeTag<E>{}); });
  return &Info;
}
template <class... A>
const TTypeInfo* TypeInfoFor(TypeTag<TEvent<A...>>) {
  static const TTypeInfo Info = MethodTypeInfo("TMethod");
  return &Info;
}
template <class T>
const TTypeInfo* TypeInfoOf() {
  return TypeInfoFor(TypeTag<T>{});
}

// --- Access by descriptor (the typed functions of the type-information unit) --------------------
TPropList GetPropInfos(TClass Class);
int GetPropCount(TClass Class);
// Ignoring ASCII case; null when the class publishes no such property.
PPropInfo GetPropInfo(TClass Class, std::string_view Name);
PPropInfo GetPropInfo(const TObject* Instance, std::string_view Name);
bool IsStoredProp(const TObject* Instance, PPropInfo Prop);
TTypeKind PropKind(PPropInfo Prop);

int64_t GetOrdProp(const TObject* Instance, PPropInfo Prop);
void SetOrdProp(TObject* Instance, PPropInfo Prop, int64_t Value);
Extended GetFloatProp(const TObject* Instance, PPropInfo Prop);
void SetFloatProp(TObject* Instance, PPropInfo Prop, Extended Value);
Currency GetCurrProp(const TObject* Instance, PPropInfo Prop);
void SetCurrProp(TObject* Instance, PPropInfo Prop, Currency Value);
String GetStrProp(const TObject* Instance, PPropInfo Prop);
void SetStrProp(TObject* Instance, PPropInfo Prop, const String& Value);
TObject* GetObjectProp(const TObject* Instance, PPropInfo Prop);
// Raises EInvalidCast when Value is not of the property's class.
void SetObjectProp(TObject* Instance, PPropInfo Prop, TObject* Value);
TMethod GetMethodProp(const TObject* Instance, PPropInfo Prop);
bool IsMethodPropAssigned(const TObject* Instance, PPropInfo Prop);
void SetMethodProp(TObject* Instance, PPropInfo Prop, const TMethod& Value);

// Enumeration names; GetEnumValue ignores ASCII case and answers -1 for an unknown name.
String GetEnumName(const TTypeInfo* Type, int64_t Value);
int GetEnumValue(const TTypeInfo* Type, std::string_view Name);
