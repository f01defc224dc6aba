// The class builder's templates: typed accessors over member pointers. Included by Classes.h.
#pragma once

#include <functional>
#include <type_traits>

namespace ClassesImpl {

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {};
template <class T>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<TEvent<A...>> : std::true_type {};

template <class T>
constexpr bool IsOrd =
    (std::is_integral_v<T> && !std::is_same_v<T, int64_t>) || std::is_enum_v<T> || IsSet<T>::value;
template <class T>
constexpr bool IsFloat = std::is_floating_point_v<T> || std::is_same_v<T, TDateTime> ||
                         std::is_same_v<T, Comp> || std::is_same_v<T, Currency>;
template <class T>
constexpr bool IsObject = std::is_pointer_v<T>&& std::is_base_of_v<TObject, std::remove_pointer_t<T>>;
template <class T>
constexpr bool IsMethod = IsEvent<T>::value || std::is_base_of_v<TEvent<TObject*>, T>;

template <class T>
int64_t ToOrd(const T& V) {
  if constexpr (IsSet<T>::value)
    return int64_t(V.Bits());
  else if constexpr (std::is_same_v<T, bool>)
    return V ? 1 : 0;
  else if constexpr (std::is_same_v<T, char>)
    return int64_t(static_cast<unsigned char>(V));
  else
    return int64_t(V);
}
template <class T>
T FromOrd(int64_t V) {
  if constexpr (IsSet<T>::value)
    return T::FromBits(uint32_t(V));
  else if constexpr (std::is_same_v<T, bool>)
    return V != 0;
  else if constexpr (std::is_same_v<T, char>)
    return static_cast<char>(static_cast<unsigned char>(V));
  else
    return static_cast<T>(V);
}
template <class T>
Extended ToFloat(const T& V) {
  if constexpr (std::is_same_v<T, TDateTime>)
    return V.Value;
  else if constexpr (std::is_same_v<T, Comp>)
    return Extended(V.Value);
  else if constexpr (std::is_same_v<T, Currency>)
    return V.ToExtended();
  else
    return Extended(V);
}
Comp ExtendedToComp(Extended V);  // rounds half to even; range-checked
template <class T>
T FromFloat(Extended V) {
  if constexpr (std::is_same_v<T, TDateTime>)
    return TDateTime(double(V));
  else if constexpr (std::is_same_v<T, Comp>)
    return ExtendedToComp(V);
  else if constexpr (std::is_same_v<T, Currency>)
    return Currency::FromExtended(V);
  else
    return T(V);
}
[[noreturn]] void InvalidPropertyCast();

template <class C, class T>
class TypedAccessor final : public TPropAccessor {
 public:
  std::function<T(const C*)> Get;
  std::function<void(C*, T)> Set;

  static const C* Self(const TObject* O) { return static_cast<const C*>(O); }
  static C* Self(TObject* O) { return static_cast<C*>(O); }

  int64_t GetOrd(const TObject* O) const override {
    if constexpr (IsOrd<T> || std::is_same_v<T, int64_t>) return ToOrd(Get(Self(O)));
    if constexpr (IsObject<T>)
      return int64_t(reinterpret_cast<intptr_t>(static_cast<TObject*>(Get(Self(O)))));
    return 0;
  }
  void SetOrd(TObject* O, int64_t V) const override {
    if constexpr (IsOrd<T> || std::is_same_v<T, int64_t>)
      if (Set) Set(Self(O), FromOrd<T>(V));
  }
  Extended GetFloat(const TObject* O) const override {
    if constexpr (IsFloat<T>) return ToFloat(Get(Self(O)));
    return 0;
  }
  void SetFloat(TObject* O, Extended V) const override {
    if constexpr (IsFloat<T>)
      if (Set) Set(Self(O), FromFloat<T>(V));
  }
  Currency GetCurr(const TObject* O) const override {
    if constexpr (std::is_same_v<T, Currency>) return Get(Self(O));
    return TPropAccessor::GetCurr(O);
  }
  void SetCurr(TObject* O, Currency V) const override {
    if constexpr (std::is_same_v<T, Currency>) {
      if (Set) Set(Self(O), V);
    } else {
      TPropAccessor::SetCurr(O, V);
    }
  }
  String GetStr(const TObject* O) const override {
    if constexpr (std::is_same_v<T, String>) return Get(Self(O));
    return {};
  }
  void SetStr(TObject* O, const String& V) const override {
    if constexpr (std::is_same_v<T, String>)
      if (Set) Set(Self(O), V);
  }
  TObject* GetObject(const TObject* O) const override {
    if constexpr (IsObject<T>) return Get(Self(O));
    return nullptr;
  }
  void SetObject(TObject* O, TObject* V) const override {
    if constexpr (IsObject<T>) {
      using P = std::remove_pointer_t<T>;
      if (V && !V->InheritsFrom(P::StaticClass())) InvalidPropertyCast();
      if (Set) Set(Self(O), static_cast<T>(V));
    }
  }
  TMethod GetMethod(const TObject* O) const override {
    if constexpr (IsMethod<T>) return Get(Self(O)).Method();
    return {};
  }
  bool MethodAssigned(const TObject* O) const override {
    if constexpr (IsMethod<T>) return Get(Self(O)).Assigned();
    return false;
  }
  void SetMethod(TObject* O, const TMethod& M) const override {
    if constexpr (IsMethod<T>)
      if (Set) Set(Self(O), T(T::FromMethod(M)));
  }
};

// Getter adapters: a field, or a const or non-const member function returning the value.
template <class G>
struct Getter;
template <class B, class T>
requires(!std::is_function_v<T>) struct Getter<T B::*> {
  using Value = T;
  template <class C>
  static std::function<T(const C*)> Make(T B::*F) {
    return [F](const C* O) -> T { return O->*F; };
  }
};
template <class B, class R>
struct Getter<R (B::*)() const> {
  using Value = std::remove_cvref_t<R>;
  template <class C>
  static std::function<Value(const C*)> Make(R (B::*F)() const) {
    return [F](const C* O) -> Value { return (O->*F)(); };
  }
};
template <class B, class R>
struct Getter<R (B::*)()> {
  using Value = std::remove_cvref_t<R>;
  template <class C>
  static std::function<Value(const C*)> Make(R (B::*F)()) {
    return [F](const C* O) -> Value { return (const_cast<C*>(O)->*F)(); };
  }
};

// Setter adapters: a field, or a member function taking the value.
template <class C, class T, class S>
std::function<void(C*, T)> MakeSetter(S F) {
  if constexpr (std::is_member_object_pointer_v<S>) {
    return [F](C* O, T V) { O->*F = std::move(V); };
  } else {
    return [F](C* O, T V) { (O->*F)(std::move(V)); };
  }
}

}  // namespace ClassesImpl

template <class C, class Parent>
TClassBuilder<C, Parent>::TClassBuilder(const char* Name) {
  FInfo.ClassName = Name;
  if constexpr (!std::is_same_v<C, Parent>) {
    FInfo.Parent = Parent::StaticClass();
    FInfo.Props = FInfo.Parent->Props;
    FInfo.Declared = FInfo.Parent->Declared;
    FInfo.HasClassProps = FInfo.Parent->HasClassProps;
  }
  if constexpr (!std::is_abstract_v<C>) {
    // Destructors are protected, so ask whether new-expressions compile, not is_constructible.
    if constexpr (std::is_base_of_v<TComponent, C> && requires(TComponent * O) { new C(O); })
      FInfo.CreateComponent = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
    else if constexpr (std::is_base_of_v<TCollectionItem, C> && requires(TCollection * O) { new C(O); })
      FInfo.CreateItem = [](TCollection* Coll) -> TCollectionItem* { return new C(Coll); };
    else if constexpr (requires { new C(); })
      FInfo.CreateObject = []() -> TObject* { return new C(); };
  }
}

void ClassBuilderAddProperty(TClassInfo& Info, std::unique_ptr<TPropInfo> Prop);
TPropInfo& ClassBuilderLastProperty(TClassInfo& Info);
void ClassBuilderAddMethod(TClassInfo& Info, std::unique_ptr<TPublishedMethod> Method);
void ClassBuilderUnpublishLast(TClassInfo& Info);
void ClassBuilderPublish(TClassInfo& Info, const char* Name);
void ClassBuilderPublishAs(TClassInfo& Info, TClass Like, std::initializer_list<const char*> Except);
void ClassBuilderPlaceAfter(TClassInfo& Info, const String& Name, const char* After);
void ClassBuilderArrange(TClassInfo& Info, std::initializer_list<const char*> Names);
void ClassBuilderAddField(TClassInfo& Info, std::unique_ptr<TPublishedField> Field);
void ClassBuilderAddDefined(TClassInfo& Info, std::unique_ptr<TDefinedProperty> Defined);

template <class C, class Parent>
template <class T>
void TClassBuilder<C, Parent>::Add(const char* Name, std::unique_ptr<TPropAccessor> Access, bool HasWriter) {
  auto P = std::make_unique<TPropInfo>();
  P->Name = Name;
  P->PropType = TypeInfoOf<T>();
  P->HasWriter = HasWriter;
  P->Access = std::move(Access);
  FLast = Name;
  ClassBuilderAddProperty(FInfo, std::move(P));
}

template <class C, class Parent>
template <class T, class B>
requires std::is_base_of_v<B, C> TClassBuilder<C, Parent>
&TClassBuilder<C, Parent>::Property(const char* Name, T B::*Field) {
  return Property(Name, Field, Field);
}

template <class C, class Parent>
template <class G, class S>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Property(const char* Name, G Get, S Set) {
  using T = typename ClassesImpl::Getter<G>::Value;
  auto A = std::make_unique<ClassesImpl::TypedAccessor<C, T>>();
  A->Get = ClassesImpl::Getter<G>::template Make<C>(Get);
  A->Set = ClassesImpl::MakeSetter<C, T>(Set);
  Add<T>(Name, std::move(A), true);
  return *this;
}

template <class C, class Parent>
template <class G>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::ReadOnly(const char* Name, G Get) {
  using T = typename ClassesImpl::Getter<G>::Value;
  auto A = std::make_unique<ClassesImpl::TypedAccessor<C, T>>();
  A->Get = ClassesImpl::Getter<G>::template Make<C>(Get);
  Add<T>(Name, std::move(A), false);
  return *this;
}

template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Default(int64_t Value) {
  ClassBuilderLastProperty(FInfo).Default = Value;
  return *this;
}
template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Stored(bool Value) {
  ClassBuilderLastProperty(FInfo).StoredKind = Value ? TPropInfo::StoredAlways : TPropInfo::StoredNever;
  return *this;
}
template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Stored(bool (C::*IsStored)() const) {
  TPropInfo& P = ClassBuilderLastProperty(FInfo);
  P.StoredKind = TPropInfo::StoredByMethod;
  P.StoredFn = [IsStored](const TObject* O) { return (static_cast<const C*>(O)->*IsStored)(); };
  return *this;
}
template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Type(const TTypeInfo* Type) {
  ClassBuilderLastProperty(FInfo).PropType = Type;
  return *this;
}

template <class C, class Parent>
template <class... A>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Method(const char* Name, void (C::*Fn)(A...)) {
  auto M = std::make_unique<TPublishedMethod>();
  M->Name = Name;
  M->Signature = &typeid(void(A...));
  M->Invoker = std::make_shared<const std::function<void(TObject*, A...)>>(
      [Fn](TObject* Data, A... Args) { (static_cast<C*>(Data)->*Fn)(std::forward<A>(Args)...); });
  ClassBuilderAddMethod(FInfo, std::move(M));
  return *this;
}

template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Unpublished() {
  ClassBuilderUnpublishLast(FInfo);
  return *this;
}
template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Publish(std::initializer_list<const char*> Names) {
  for (const char* N : Names) {
    ClassBuilderPublish(FInfo, N);
    FLast = N;
  }
  return *this;
}
template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::PublishAs(TClass Like,
                                                              std::initializer_list<const char*> Except) {
  ClassBuilderPublishAs(FInfo, Like, Except);
  return *this;
}
template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::After(const char* Name) {
  ClassBuilderPlaceAfter(FInfo, FLast, Name);
  return *this;
}
template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Arrange(std::initializer_list<const char*> Names) {
  ClassBuilderArrange(FInfo, Names);
  return *this;
}
template <class C, class Parent>
template <class T>
requires std::is_base_of_v<TComponent, T> TClassBuilder<C, Parent>
&TClassBuilder<C, Parent>::Field(const char* Name, T* C::*Member) {
  auto F = std::make_unique<TPublishedField>();
  F->Name = Name;
  F->ClassTypeFn = []() -> TClass { return T::StaticClass(); };
  F->Set = [Member](TObject* Root, TComponent* Value) {
    static_cast<C*>(Root)->*Member = static_cast<T*>(Value);
  };
  F->Get = [Member](const TObject* Root) -> TComponent* { return static_cast<const C*>(Root)->*Member; };
  ClassBuilderAddField(FInfo, std::move(F));
  return *this;
}

template <class C, class Parent>
TClassBuilder<C, Parent>& TClassBuilder<C, Parent>::Define(const char* Name, void (C::*Read)(TReader&),
                                                           void (C::*Write)(TWriter&) const,
                                                           bool (C::*Stored)() const) {
  auto D = std::make_unique<TDefinedProperty>();
  D->Name = Name;
  D->Read = [Read](TObject* O, TReader& R) { (static_cast<C*>(O)->*Read)(R); };
  D->Write = [Write](const TObject* O, TWriter& W) { (static_cast<const C*>(O)->*Write)(W); };
  D->Stored = [Stored](const TObject* O) { return (static_cast<const C*>(O)->*Stored)(); };
  ClassBuilderAddDefined(FInfo, std::move(D));
  return *this;
}
