// TObject, the class registry, TPersistent, TComponent, collections and data modules.
#include "platform/classes/Classes.h"

#include <cstring>
#include <exception>
#include <unordered_map>

#include "platform/classes/ClassesInternal.h"

// --- Class descriptions ------------------------------------------------------------------------
bool TClassInfo::InheritsFrom(TClass Base) const {
  // The walk starts at the class itself, so a class inherits from itself. A null Base gives false,
  // because the loop ends before C could equal it.
  for (TClass C = this; C; C = C->Parent)
    if (C == Base) return true;
  return false;
}

const TPublishedMethod* TClassInfo::MethodAddress(std::string_view Name) const {
  // The most derived class is searched first, so a method published again in a descendant hides
  // the ancestor's method of the same name.
  for (TClass C = this; C; C = C->Parent)
    for (const auto& M : C->OwnMethods)
      if (SameText(M->Name, Name)) return M.get();
  return nullptr;
}

String TClassInfo::MethodName(const TPublishedMethod* Code) const {
  if (!Code) return {};
  // The descriptor is matched by identity, not by name. An ancestor's method hidden by a
  // descendant still gives its name here, though MethodAddress with that name returns the
  // descendant's.
  for (TClass C = this; C; C = C->Parent)
    for (const auto& M : C->OwnMethods)
      if (M.get() == Code) return M->Name;
  return {};
}

void ClassBuilderAddProperty(TClassInfo& Info, std::unique_ptr<TPropInfo> Prop) {
  // P stays valid after Prop is moved at the end, since moving a unique_ptr leaves the object
  // where it is. OwnProps owns the descriptor; Props and Declared hold bare pointers to it.
  TPropInfo* P = Prop.get();
  for (const auto& Own : Info.OwnProps)
    if (SameText(Own->Name, P->Name))
      throw EComponentError(Info.ClassName + ": property " + P->Name + " is published twice");
  P->DeclaringClass = nullptr;  // set once the class description has its address (see below)
  if (P->PropType->Kind == tkClass) Info.HasClassProps = true;
  // A redeclared inherited property keeps its place with a descriptor of its own.
  auto It = std::find_if(Info.Props.begin(), Info.Props.end(),
                         [&](PPropInfo Q) { return SameText(Q->Name, P->Name); });
  if (It != Info.Props.end()) {
    // With Props holding Name and Tag, a redeclared "tag" takes over place 1 and gets NameIndex 1,
    // while a new property would be appended with NameIndex 2.
    P->NameIndex = int(It - Info.Props.begin());
    *It = P;
  } else {
    P->NameIndex = int(Info.Props.size());
    Info.Props.push_back(P);
  }
  auto D = std::find_if(Info.Declared.begin(), Info.Declared.end(),
                        [&](PPropInfo Q) { return SameText(Q->Name, P->Name); });
  if (D != Info.Declared.end())
    *D = P;
  else
    Info.Declared.push_back(P);
  Info.OwnProps.push_back(std::move(Prop));
}

void ClassBuilderUnpublishLast(TClassInfo& Info) {
  TPropInfo& P = ClassBuilderLastProperty(Info);
  // Only the entry in Props is dropped. The descriptor stays in OwnProps and Declared, so
  // ClassBuilderPublish can still find it by name and publish it later.
  auto It = std::find(Info.Props.begin(), Info.Props.end(), &P);
  if (It == Info.Props.end()) return;
  // Only a property of this class's own may stay out: a published ancestor's would vanish from
  // descendants that rely on it.
  if (It + 1 != Info.Props.end())
    throw EComponentError(Info.ClassName + ": published property " + P.Name + " cannot be unpublished");
  Info.Props.pop_back();
  P.NameIndex = -1;
}

void ClassBuilderPublish(TClassInfo& Info, const char* Name) {
  auto D = std::find_if(Info.Declared.begin(), Info.Declared.end(),
                        [&](PPropInfo Q) { return SameText(Q->Name, Name); });
  if (D == Info.Declared.end())
    throw EComponentError(Info.ClassName + ": no property " + Name + " to publish");
  auto It = std::find(Info.Props.begin(), Info.Props.end(), *D);
  // Erasing before appending means that publishing a property already in the list moves it to the
  // end instead of listing it twice. D points into Declared, so the erase does not disturb it.
  if (It != Info.Props.end()) Info.Props.erase(It);
  Info.Props.push_back(*D);
  if ((*D)->PropType->Kind == tkClass) Info.HasClassProps = true;
}

void ClassBuilderPublishAs(TClassInfo& Info, TClass Like, std::initializer_list<const char*> Except) {
  // Properties are published in the order of Like, each going to the end of Info.Props. Like must
  // be a different class from Info, because ClassBuilderPublish changes Info.Props while this loop
  // walks Like->Props.
  for (PPropInfo P : Like->Props) {
    bool Skip = false;
    for (const char* E : Except) Skip = Skip || SameText(P->Name, E);
    if (!Skip) ClassBuilderPublish(Info, P->Name.c_str());
  }
  for (const char* E : Except) {
    bool Known = false;
    for (PPropInfo P : Like->Props) Known = Known || SameText(P->Name, E);
    // A name left out that the other class does not publish is a list gone out of date.
    if (!Known) throw EComponentError(Info.ClassName + ": " + Like->ClassName + " publishes no " + E);
  }
}

namespace {
std::vector<PPropInfo>::iterator FindPublished(TClassInfo& Info, std::string_view Name) {
  auto It = std::find_if(Info.Props.begin(), Info.Props.end(),
                         [&](PPropInfo Q) { return SameText(Q->Name, Name); });
  if (It == Info.Props.end())
    throw EComponentError(Info.ClassName + ": no published property " + String(Name) + " to place");
  return It;
}
}  // namespace

void ClassBuilderPlaceAfter(TClassInfo& Info, const String& Name, const char* After) {
  auto It = FindPublished(Info, Name);
  // The pointer is kept before the erase, and After is looked up afresh behind it, as the erase
  // shifts the places. With A, B, C, placing A after C leaves B, C and then gives B, C, A. A
  // property cannot be placed after itself: it is out of the list by then and the lookup throws.
  PPropInfo Moved = *It;
  Info.Props.erase(It);
  Info.Props.insert(FindPublished(Info, After) + 1, Moved);
}

void ClassBuilderArrange(TClassInfo& Info, std::initializer_list<const char*> Names) {
  // The places the named properties hold take them in the order given; the others stay put.
  std::vector<size_t> Places;
  std::vector<PPropInfo> Ordered;
  for (const char* N : Names) {
    auto It = FindPublished(Info, N);
    Places.push_back(size_t(It - Info.Props.begin()));
    Ordered.push_back(*It);
  }
  // For Props A, B, C, D and the names D, B, the places found are 3, 1. Sorted they are 1, 3, so D
  // goes to place 1 and B to place 3, giving A, D, C, B.
  std::sort(Places.begin(), Places.end());
  // Sorting has put equal places side by side. Without this check the names B, A, B on Props A, B
  // would give places 0, 1, 1, and the last write would put B over A and lose A.
  if (std::adjacent_find(Places.begin(), Places.end()) != Places.end())
    throw EComponentError(Info.ClassName + ": a property is arranged twice");
  for (size_t I = 0; I < Places.size(); ++I) Info.Props[Places[I]] = Ordered[I];
}

void ClassBuilderAddField(TClassInfo& Info, std::unique_ptr<TPublishedField> Field) {
  // Only this class's own fields are compared, so a descendant may publish a field under an
  // ancestor's name; FieldAddress then finds the descendant's first.
  for (const auto& F : Info.OwnFields)
    if (SameText(F->Name, Field->Name))
      throw EComponentError(Info.ClassName + ": field " + Field->Name + " is published twice");
  Info.OwnFields.push_back(std::move(Field));
}

const TPublishedField* TClassInfo::FieldAddress(std::string_view Name) const {
  // UpdateFieldReference passes an empty name for "no old name" or "no new name" and relies on
  // getting no field back.
  if (Name.empty()) return nullptr;
  for (TClass C = this; C; C = C->Parent)
    for (const auto& F : C->OwnFields)
      if (SameText(F->Name, Name)) return F.get();
  return nullptr;
}

void ClassBuilderAddDefined(TClassInfo& Info, std::unique_ptr<TDefinedProperty> Defined) {
  for (const auto& D : Info.OwnDefined)
    if (SameText(D->Name, Defined->Name))
      throw EComponentError(Info.ClassName + ": defined property " + Defined->Name + " is given twice");
  Info.OwnDefined.push_back(std::move(Defined));
}

const TDefinedProperty* TClassInfo::DefinedProperty(std::string_view Name) const {
  for (TClass C = this; C; C = C->Parent)
    for (const auto& D : C->OwnDefined)
      if (SameText(D->Name, Name)) return D.get();
  return nullptr;
}

std::vector<const TDefinedProperty*> TClassInfo::DefinedProperties() const {
  // Asked for every object a stream writes, and almost always answered with nothing.
  bool Any = false;
  for (TClass C = this; C && !Any; C = C->Parent) Any = !C->OwnDefined.empty();
  if (!Any) return {};
  // The chain is gathered from this class up to the root and then walked backwards, so an
  // ancestor's definitions come before a descendant's. A name defined at two levels appears twice,
  // whereas DefinedProperty returns just the descendant's.
  std::vector<TClass> Chain;
  for (TClass C = this; C; C = C->Parent) Chain.push_back(C);
  std::vector<const TDefinedProperty*> Out;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const auto& D : (*It)->OwnDefined) Out.push_back(D.get());
  return Out;
}

bool TClassInfo::HasFields() const {
  for (TClass C = this; C; C = C->Parent)
    if (!C->OwnFields.empty()) return true;
  return false;
}

void UpdateFieldReference(TComponent* Root, TComponent* Component, const String& OldName,
                          const String& NewName) {
  TClass Class = Root->ClassType();
  if (!Class->HasFields()) return;
  // The type is checked before any field is touched, so a mismatch throws with the old reference
  // still in place. An insertion comes with an empty OldName and just sets a field; a removal
  // comes with an empty NewName and just clears one.
  const TPublishedField* New = Class->FieldAddress(NewName);
  if (New && !Component->InheritsFrom(New->ClassType()))
    throw EComponentError(
        Format(RtlMsg::FieldTypeMismatch, NewName, Component->ClassName(), New->ClassType()->ClassName));
  // Clearing comes before setting because both names can lead to one field: renaming Edit1 to
  // EDIT1 sets it to null here and to Component again below. A field that points to some other
  // component is left alone.
  if (const TPublishedField* Old = Class->FieldAddress(OldName); Old && Old->Get(Root) == Component)
    Old->Set(Root, nullptr);
  if (New) New->Set(Root, Component);
}

String EmptyField(TComponent* Root, TComponent*& Stray) {
  Stray = nullptr;
  TClass Class = Root->ClassType();
  String Empty;
  // The break leaves just the inner loop; the outer one stops because Empty is no longer empty.
  // The most derived class is looked at first, in the order its fields were added.
  for (TClass C = Class; C && Empty.empty(); C = C->Parent)
    for (const auto& F : C->OwnFields)
      if (!F->Get(Root)) {
        Empty = F->Name;
        break;
      }
  if (Empty.empty()) return Empty;
  // Looks for a likely partner of the empty field: the first owned component that has a name but
  // no field for it, as when the field is Button1 and the component is called Button2. Stray stays
  // null when there is none.
  for (int I = 0; I < Root->GetComponentCount() && !Stray; ++I)
    if (TComponent* C = Root->ComponentAt(I); !C->Name().empty() && !Class->FieldAddress(C->Name()))
      Stray = C;
  return Empty;
}

TPropInfo& ClassBuilderLastProperty(TClassInfo& Info) {
  if (Info.OwnProps.empty()) throw EComponentError(Info.ClassName + ": no property to modify");
  return *Info.OwnProps.back();
}

void ClassBuilderAddMethod(TClassInfo& Info, std::unique_ptr<TPublishedMethod> Method) {
  for (const auto& M : Info.OwnMethods)
    if (SameText(M->Name, Method->Name))
      throw EComponentError(Info.ClassName + ": method " + Method->Name + " is published twice");
  Info.OwnMethods.push_back(std::move(Method));
}

TClassInfo::TClassInfo(TClassInfo&& Other) noexcept : TClassInfoFields(std::move(Other)) {
  // The descriptors live on the heap and keep their addresses through the move, so the pointers in
  // Props and Declared stay good. Their DeclaringClass still means the old object, or is still
  // null, and has to be set to the new one here.
  for (auto& P : OwnProps) P->DeclaringClass = this;
  for (auto& M : OwnMethods) M->DeclaringClass = this;
}

// --- TObject ----------------------------------------------------------------------------------
TClass TObject::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TObject, TObject>("TObject").Build();
  return &Info;
}

void TObject::Destroy() {
  // The object must have been made with new, and nothing may touch it afterwards. That is why the
  // overriding Destroy methods below call their parent's near the end and then use locals at most.
  delete this;
}

void ListIndexError(int Index) {
  throw EListError(Format(RtlMsg::ListIndexError, Index));
}

// --- Class registry ---------------------------------------------------------------------------
namespace {
// With is_transparent on both the hash and the comparison, the registry can be searched with a
// string_view without building a String. The two must agree: names that SameText calls equal have
// to hash alike.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view S) const { return HashText(S); }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::string_view A, std::string_view B) const { return SameText(A, B); }
};
std::unordered_map<String, TClass, TextHash, TextEqual>& ClassRegistry() {
  static std::unordered_map<String, TClass, TextHash, TextEqual> Registry;
  return Registry;
}
std::vector<TComponent*>& RootComponents() {
  static std::vector<TComponent*> Roots;
  return Roots;
}
}  // namespace

void RegisterClass(TClass Class) {
  if (!Class) return;
  // emplace leaves an existing entry as it is, so registering the same class again does nothing,
  // while another class under the same name, ignoring case, throws and the first one keeps its
  // place.
  auto [It, Inserted] = ClassRegistry().emplace(Class->ClassName, Class);
  if (!Inserted && It->second != Class) throw EFilerError(Format(RtlMsg::DuplicateClass, Class->ClassName));
}
void RegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass C : Classes) RegisterClass(C);
}
void RegisterUnitClasses(std::span<const TClass> Classes) {
  // Done goes up only after RegisterClass has returned. If the third class throws, Done is 2, and
  // entries 1 and 0 are unregistered, last first, before the error goes on.
  size_t Done = 0;
  try {
    for (; Done < Classes.size(); ++Done) RegisterClass(Classes[Done]);
  } catch (...) {
    while (Done > 0) UnRegisterClass(Classes[--Done]);
    throw;
  }
}
void UnRegisterClass(TClass Class) {
  if (!Class) return;
  auto It = ClassRegistry().find(Class->ClassName);
  // The entry is compared with Class so that a class which was refused as a duplicate cannot take
  // out the one that holds the name.
  if (It != ClassRegistry().end() && It->second == Class) ClassRegistry().erase(It);
}
TClass GetClass(std::string_view ClassName) {
  auto It = ClassRegistry().find(ClassName);
  return It == ClassRegistry().end() ? nullptr : It->second;
}
std::vector<TClass> GetRegisteredClasses() {
  // The order is that of the hash table, so callers that need a fixed order must sort the result.
  std::vector<TClass> Result;
  Result.reserve(ClassRegistry().size());
  for (const auto& [Name, Class] : ClassRegistry()) Result.push_back(Class);
  return Result;
}
TClass FindClass(std::string_view ClassName) {
  TClass C = GetClass(ClassName);
  if (!C) throw EClassNotFound(Format(RtlMsg::ClassNotFound, String(ClassName)));
  return C;
}

// --- TPersistent ------------------------------------------------------------------------------
TClass TPersistent::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TPersistent>().Build();
  return &Info;
}
void TPersistent::Assign(TPersistent* Source) {
  // The work can be written on either side: a target class overrides Assign, or a source class
  // overrides AssignTo. When neither does, the default AssignTo makes the target raise the error
  // that names both classes.
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}
void TPersistent::AssignTo(TPersistent* Dest) {
  Dest->AssignError(this);
}
void TPersistent::AssignError(TPersistent* Source) {
  throw EConvertError(Format(RtlMsg::AssignError, Source ? Source->ClassName() : String("nil"), ClassName()));
}
String TPersistent::GetNamePath() {
  return ClassName();
}

// --- TComponent -------------------------------------------------------------------------------
// The free-notification list: a short list of components in one allocation, its count and
// capacity at the head of the block, half the allocations of a vector behind a pointer. A list of
// one holds the component in place of the block (its address marked in the low bit), as most
// components that take part know one other: a journal line its slip.
struct ClassesImpl::TNotifyBlock {
  // The component pointers start right behind these two 32-bit words, 8 bytes into the block,
  // which suits a pointer's alignment.
  uint32_t Count, Capacity;
};
namespace {
// A view on one component's FFreeNotifies word. The word is zero for an empty list, an address
// with the low bit set for one component, and otherwise the address of a block. The view holds a
// reference, so several views on the same word see each other's changes. It has no destructor that
// frees the block: whoever ends the list must call Clear.
class TNotifyList {
 public:
  explicit TNotifyList(uintptr_t& Bits) : FBits(Bits) {}
  bool Empty() const { return Count() == 0; }
  uint32_t Count() const { return !FBits ? 0 : One() ? 1 : Block()->Count; }
  TComponent* operator[](uint32_t I) const { return One() ? Single() : Items()[I]; }
  TComponent* Last() const { return One() ? Single() : Items()[Block()->Count - 1]; }
  void Add(TComponent* C) {
    static_assert(alignof(TComponent) > 1, "a component's address leaves the low bit free");
    if (!FBits) {
      FBits = reinterpret_cast<uintptr_t>(C) | 1;
      return;
    }
    uint32_t N = Count();
    if (One() || N == Block()->Capacity) {
      // Going from a single component to a block gives room for 4; a full block of 4 grows to 8. N
      // is read beforehand, as the old list is given up below.
      uint32_t Capacity = N < 2 ? 4 : N * 2;
      auto* New = static_cast<ClassesImpl::TNotifyBlock*>(
          ::operator new(sizeof(ClassesImpl::TNotifyBlock) + Capacity * sizeof(TComponent*)));
      New->Count = N;
      New->Capacity = Capacity;
      auto** To = reinterpret_cast<TComponent**>(New + 1);
      if (One())
        To[0] = Single();
      else
        std::memcpy(To, Items(), N * sizeof(TComponent*));
      // Comes after the copying because Single and Items both read the old word. It frees the old
      // block if there was one, and FBits then takes the new address.
      Clear();
      FBits = reinterpret_cast<uintptr_t>(New);
    }
    Items()[Block()->Count++] = C;
  }
  void Delete(uint32_t I) {  // keeps the order
    if (One()) {
      FBits = 0;
      return;
    }
    TComponent** P = Items();
    // Deleting index 1 of 4 moves the last 4 - 1 - 1 = 2 pointers down by one. A block whose count
    // falls to 0 is kept until Clear.
    std::memmove(P + I, P + I + 1, (Block()->Count - I - 1) * sizeof(TComponent*));
    --Block()->Count;
  }
  void Clear() {
    if (FBits && !One()) ::operator delete(Block());
    FBits = 0;
  }

 private:
  bool One() const { return FBits & 1; }
  TComponent* Single() const { return reinterpret_cast<TComponent*>(FBits & ~uintptr_t(1)); }
  ClassesImpl::TNotifyBlock* Block() const { return reinterpret_cast<ClassesImpl::TNotifyBlock*>(FBits); }
  TComponent** Items() const { return reinterpret_cast<TComponent**>(Block() + 1); }
  uintptr_t& FBits;
};
}  // namespace

// The owned components by name, ignoring case, for owners of up to millions of components (a
// book's slip folder): open addressing with linear probing over slots that keep each name's hash,
// so a large owner costs two words a component and no allocation per name. Removal shifts the
// following run back instead of leaving tombstones.
struct TOwnedList::TNameIndex {
  struct TSlot {
    TComponent* Component = nullptr;  // null: empty
    // Kept so that Grow and Remove can work out a slot's home without reading the component or its
    // name.
    uint32_t Hash = 0;
  };
  std::vector<TSlot, TBlockAllocator<TSlot>> Slots;  // power-of-two size, at most half full
  // Together with the half-full limit this guarantees an empty slot, which is what ends the
  // probing loops.
  size_t Used = 0;

  static uint32_t HashOf(std::string_view Name) {
    // Takes the upper half of the 64-bit product, of which Home uses the low bits. Add, Remove and
    // lookups must all get their hash here, as one made in another way would start at the wrong
    // slot.
    return uint32_t((uint64_t(HashText(Name)) * 0x9E3779B97F4A7C15ull) >> 32);
  }
  size_t Mask() const { return Slots.size() - 1; }
  size_t Home(uint32_t Hash) const { return Hash & Mask(); }
  // Returns the slot that holds Name or else the empty slot where it would go. Slots must not be
  // empty. The stored hash is compared first, so a component's memory is mostly read only for a
  // likely match.
  size_t Probe(std::string_view Name, uint32_t Hash) const {
    size_t I = Home(Hash);
    while (Slots[I].Component &&
           !(Slots[I].Hash == Hash && SameText(TClassesInternals::NameOf(Slots[I].Component), Name)))
      I = (I + 1) & Mask();
    return I;
  }
  TComponent* Find(std::string_view Name, uint32_t Hash) const {
    return Slots.empty() ? nullptr : Slots[Probe(Name, Hash)].Component;
  }
  TComponent* Find(std::string_view Name) const { return Find(Name, HashOf(Name)); }
  void Prefetch(uint32_t Hash, int Stage) const {
    if (Slots.empty()) return;
    size_t I = Home(Hash);
    if (Stage == 0) return __builtin_prefetch(&Slots[I]);
    // The slot should be at hand by now (and at each later stage what the stage before fetched):
    // fetch the first component whose hash matches, then its name, which the comparison reads,
    // then what a reference to it reaches.
    for (; Slots[I].Component; I = (I + 1) & Mask())
      if (Slots[I].Hash == Hash) {
        const TComponent* C = Slots[I].Component;
        if (Stage == 1) {
          __builtin_prefetch(C);
          return __builtin_prefetch(reinterpret_cast<const char*>(C) + 64);
        }
        if (Stage == 2) return __builtin_prefetch(TClassesInternals::NameOf(C).data());
        return TClassesInternals::PrefetchForReferrer(C);
      }
  }
  // The first component of a name keeps the entry, as names are unique among an owner's.
  void Add(TComponent* C) {
    // With 64 slots the 32nd entry still fits, as 32 * 2 is not above 64; the 33rd makes the table
    // grow to 128. An empty table grows to 64 on the first entry.
    if ((Used + 1) * 2 > Slots.size()) Grow();
    const String& Name = TClassesInternals::NameOf(C);
    uint32_t Hash = HashOf(Name);
    size_t I = Probe(Name, Hash);
    if (Slots[I].Component) return;
    Slots[I] = {C, Hash};
    ++Used;
  }
  void Remove(TComponent* C) {
    if (Slots.empty()) return;
    // The component itself is looked for, so no name is read on the way.
    size_t I = Home(HashOf(TClassesInternals::NameOf(C)));
    while (Slots[I].Component && Slots[I].Component != C) I = (I + 1) & Mask();
    // C has no entry when another component of the same name was indexed first. The search starts
    // from C's present name, so C must be removed before its name changes.
    if (!Slots[I].Component) return;
    for (size_t J = (I + 1) & Mask(); Slots[J].Component; J = (J + 1) & Mask()) {
      // The hole must not cut a later entry off from its home, or a probe would stop at the hole
      // and miss it. With the hole at 5 and J at 6, an entry whose home is 6 stays and one whose
      // home is 5 moves. Across the end of 64 slots, with the hole at 62 and J at 1, homes 63, 0
      // and 1 stay and home 60 moves.
      size_t K = Home(Slots[J].Hash);
      // Slot J may move into the hole at I when its home does not lie cyclically in (I, J].
      bool Stays = I <= J ? (I < K && K <= J) : (I < K || K <= J);
      if (Stays) continue;
      Slots[I] = Slots[J];
      I = J;
    }
    Slots[I] = TSlot{};
    --Used;
  }
  void Grow() {
    decltype(Slots) Old(Slots.empty() ? 64 : Slots.size() * 2);
    // Slots now holds the larger empty table and Old the entries to put back. They are already
    // distinct, so looking for a free slot is enough and no names are compared.
    Old.swap(Slots);
    for (const TSlot& S : Old)
      if (S.Component) {
        size_t I = Home(S.Hash);
        while (Slots[I].Component) I = (I + 1) & Mask();
        Slots[I] = S;
      }
  }
};
// Shorter lists are searched one by one in FindComponent; the index is built by the first lookup
// made once the count reaches 32.
static constexpr size_t NameIndexThreshold = 32;

namespace {
// One counter serves all lists, so no two lists share a stamp. A list takes a new one when it is
// created, gains or loses a component, or is reordered. Renaming a component or closing holes
// leaves it as it is.
uint64_t LastOwnedStamp = 0;
}
TOwnedList::TOwnedList() {
  Stamp = ++LastOwnedStamp;
}
TOwnedList::~TOwnedList() = default;
void TOwnedList::CloseHoles() {
  // Compacts in place: Out never runs ahead of the item being read. A, hole, B becomes A, B, and
  // B's stored index goes from 2 to 1.
  size_t Out = 0;
  for (TComponent* C : Items)
    if (C) {
      TClassesInternals::OwnedIndex(C) = uint32_t(Out);
      Items[Out++] = C;
    }
  Items.resize(Out);
  Holes = 0;
}
void TOwnedList::Add(TComponent* C) {
  Stamp = ++LastOwnedStamp;
  TClassesInternals::OwnedIndex(C) = uint32_t(Items.size());
  Items.push_back(C);
}
void TOwnedList::Take(TComponent* C) {
  size_t I = TClassesInternals::OwnedIndex(C);
  // The stored index is used only if that place really holds C. Otherwise the list is searched
  // from the back; a hit on the middle of three items gives rend - It = 2 and so index 1.
  if (I >= Items.size() || Items[I] != C) {
    auto It = std::find(Items.rbegin(), Items.rend(), C);
    if (It == Items.rend()) return;
    I = size_t(Items.rend() - It) - 1;
  }
  Stamp = ++LastOwnedStamp;
  if (I + 1 < Items.size()) {
    // Leaving a hole keeps the other components' stored indexes right and saves shifting the rest
    // of the list. In a list of 4, the third hole makes 3 * 2 exceed 4 and closes them.
    Items[I] = nullptr;
    // Holes never outnumber the components, so the list stays within twice its size.
    if (++Holes * 2 > Items.size()) CloseHoles();
    return;
  }
  Items.pop_back();
  // With the last item gone, holes before it may now be at the end. Dropping them lowers Holes as
  // well, so the count keeps matching the nulls in Items.
  DropTrailingHoles();
}
void TOwnedList::DropTrailingHoles() {
  while (!Items.empty() && !Items.back()) {
    Items.pop_back();
    --Holes;
  }
}
// Freeing a large tree waits on memory for each component in turn. While the last one goes, the
// ones a few places before it are fetched: every line of its first 128 bytes with the allocator's
// header before them (a data object spans up to three lines, and its own fields sit at the end),
// and a little later what its destruction reaches far away (the name's block, an index entry).
void TOwnedList::PrefetchBeforeLast() const {
  constexpr size_t Distance = 4;
  // With 20 items, item 11 has its lines fetched and item 15 has its distant parts fetched. Item
  // 11 gets its own distant parts at 16 items and is destroyed at 12. The null tests skip holes.
  const size_t N = Items.size();
  if (N > 2 * Distance && Items[N - 1 - 2 * Distance]) {
    const char* P = reinterpret_cast<const char*>(Items[N - 1 - 2 * Distance]);
    __builtin_prefetch(P - 8);
    __builtin_prefetch(P + 56);
    __builtin_prefetch(P + 119);
  }
  if (N > Distance && Items[N - 1 - Distance]) TClassesInternals::PrefetchForDestroy(Items[N - 1 - Distance]);
}
void TClassesInternals::PrefetchForDestroy(const TComponent* C) {
  // The allocator reads the block's header, just before the characters, when the name is freed.
  __builtin_prefetch(reinterpret_cast<const void*>(uintptr_t(C->FName.data()) - sizeof(size_t)), 1);
  C->PrefetchForDestroy();
}
void ClassesImpl::TOwnedListDelete::operator()(TOwnedItems* List) const {
  // The owner holds the list as TOwnedItems, but Insert creates it as TOwnedList. Deleting it as
  // that type takes the name index with it.
  delete static_cast<TOwnedList*>(List);
}
void TComponent::CloseOwnedHoles() const {
  TClassesInternals::Owned(this)->CloseHoles();
}
TComponent* TOwnedList::Last() {
  DropTrailingHoles();
  return Items.empty() ? nullptr : Items.back();
}
void TOwnedList::IndexAdd(TComponent* C) {
  // Unnamed components stay out of the index, as many may be owned at once and an empty name is
  // never looked up.
  if (Index && !TClassesInternals::NameOf(C).empty()) Index->Add(C);
}
void TOwnedList::IndexRemove(TComponent* C) {
  if (Index && !TClassesInternals::NameOf(C).empty()) Index->Remove(C);
}
void TOwnedList::BuildIndex() {
  // The index must exist before the loop, since IndexAdd does nothing without one. Adding in list
  // order lets the first of two equal names win, as the plain search in FindComponent does.
  Index = std::make_unique<TNameIndex>();
  for (TComponent* C : Items)
    if (C) IndexAdd(C);
}

const TTypeInfo* TypeInfoFor(TypeTag<TComponentStateFlag>) {
  static const TTypeInfo Info =
      EnumTypeInfo("TComponentStateFlag",
                   {"csLoading", "csReading", "csWriting", "csDestroying", "csDesigning", "csAncestor",
                    "csUpdating", "csFixups", "csFreeNotification", "csInline", "csDesignInstance"});
  return &Info;
}
const TTypeInfo* TypeInfoFor(TypeTag<TOperation>) {
  static const TTypeInfo Info = EnumTypeInfo("TOperation", {"opInsert", "opRemove"});
  return &Info;
}
const TTypeInfo* ComponentNameTypeInfo() {
  static const TTypeInfo Info = [] {
    // A copy is renamed, so the description shared by other string properties keeps its own name.
    TTypeInfo I = *TypeInfoOf<String>();
    I.FName = "TComponentName";
    return I;
  }();
  return &Info;
}

TClass TComponent::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TComponent>()
                                     .Property("Name", &TComponent::FName, &TComponent::SetName)
                                     .Type(ComponentNameTypeInfo())
                                     .Stored(false)
                                     .Property("Tag", &TComponent::FTag)
                                     .Default(0)
                                     .Build();
  return &Info;
}

using Internals = TClassesInternals;

TComponent::TComponent(TComponent* AOwner) {
  // This runs while only the TComponent part of the object exists. Virtual calls on the new
  // component reach TComponent's versions, and its name is still empty, so the owner's check for
  // duplicate names lets it pass.
  if (AOwner) AOwner->InsertComponent(this);
}

// Only a constructor that failed half-way gets here with an owner: leave its list quietly.
TComponent::~TComponent() {
  if (FOwner) Internals::Remove(FOwner, this);
  // TNotifyList frees nothing by itself, so a block still held by a component that did not go
  // through Destroy is released here.
  TNotifyList(FFreeNotifies).Clear();
}

TPersistent* TComponent::GetOwner() {
  return FOwner;
}

void TComponent::Destroy() {
  // Keep stores the first error and lets the remaining steps run, so a failing watcher or child
  // does not leave the component half torn down. The error is thrown once the object is gone.
  std::exception_ptr Error;
  auto Keep = [&Error] {
    if (!Error) Error = std::current_exception();
  };
  Destroying();
  if (InState(csFixups)) RemoveFixupsOfInstance(this);
  ForgetLoadedComponent(this);
  // Tell the watchers and the registrants, the last one first; each may unregister others, or
  // become a watcher, while it runs.
  TNotifyList Notifies(FFreeNotifies);
  for (;;) {
    // Both sources are asked again on every turn because a notification may change them. A turn
    // takes out one entry before telling anyone, which lets the loop come to an end.
    TComponent* C = TakeLastWatcher();
    if (C) {
      Internals::RemoveNotification(this, C);  // told once, as a watcher
    } else {
      if (Notifies.Empty()) break;
      C = Notifies.Last();
      Notifies.Delete(Notifies.Count() - 1);
    }
    // C forgets this component before it is told. Should C be destroyed while handling the
    // notification, its own teardown no longer has this component in its list.
    Internals::RemoveNotification(C, this);
    try {
      C->Notification(this, opRemove);
    } catch (...) {
      Keep();
    }
  }
  Notifies.Clear();
  try {
    DestroyComponents();
  } catch (...) {
    Keep();
  }
  // A component freed by its owner's DestroyComponents has already been detached and has no FOwner
  // here. These branches serve one that is destroyed directly.
  if (FOwner && FOwner->InState(csDestroying)) {
    Internals::Remove(FOwner, this);  // quietly, as DestroyComponents does
  } else if (FOwner) {
    try {
      FOwner->RemoveComponent(this);
    } catch (...) {
      Keep();
      // RemoveComponent clears FOwner before it notifies, so an error from a notification usually
      // finds the component detached. If it is still owned, it is detached here, or the owner
      // would keep a pointer to freed memory.
      if (FOwner) Internals::Remove(FOwner, this);
    }
  }
  FOwned.reset();
  TPersistent::Destroy();
  // Error is a local variable, so this touches no member of the object that the line before has
  // deleted.
  if (Error) std::rethrow_exception(Error);
}

bool TComponent::InDestruction() const {
  // Looks up the whole owner chain, so a component deep in a tree counts as being destroyed as
  // soon as any owner above it is, without a flag of its own.
  for (const TComponent* C = this; C; C = C->FOwner)
    if (C->FState.Contains(csDestroying)) return true;
  return false;
}

bool TComponent::IsOwnedBy(const TComponent* Candidate) const {
  if (!Candidate) return false;
  for (const TComponent* C = this; C; C = C->FOwner)
    if (C == Candidate) return true;
  return false;
}

TComponentState TComponent::ComponentState() const {
  // Works on a copy: the csDestroying taken from an owner is reported to the caller but not stored
  // in FState.
  TComponentState State = TComponentState::FromBits(FState.Bits());
  if (InDestruction()) State.Include(csDestroying);
  return State;
}

void TComponent::DestroyComponents() {
  std::exception_ptr Error;
  // The last one first, looking at the list afresh each time: a teardown may destroy siblings.
  while (TComponent* C = FOwned ? Internals::Owned(this)->Last() : nullptr) {
    // An owner that is going away detaches quietly: telling every sibling of every removal would
    // make freeing a tree quadratic, and the siblings are about to go as well.
    if (InState(csDestroying)) {
      Internals::Owned(this)->PrefetchBeforeLast();
      Internals::Remove(this, C);
    } else {
      RemoveComponent(C);
    }
    try {
      // C has already left the list, so the loop cannot meet it again even if this throws. The
      // others are still destroyed and the first error is thrown at the end.
      C->Destroy();
    } catch (...) {
      if (!Error) Error = std::current_exception();
    }
  }
  if (Error) std::rethrow_exception(Error);
}

void TComponent::SetName(const String& NewName) {
  // An exact comparison, so a change of case alone still goes through and is stored.
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName)) throw EComponentError(Format(RtlMsg::InvalidName, NewName));
  // The owner is asked because names must be unique among its components, and a data module also
  // moves its field reference here. Without an owner the component checks the new name against the
  // components it owns itself. All of this may throw, so it comes before the name changes.
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  Internals::ChangeName(this, NewName);
}

void TComponent::ValidateRename(TComponent* Component, const String& CurName, const String& NewName) {
  // A change of case, such as Edit1 to EDIT1, skips the search. A null Component stands for the
  // renaming of this component itself, for which a clash with any owned component is an error.
  if ((!Component || !SameText(CurName, NewName)) && !NewName.empty()) {
    TComponent* Found = FindComponent(NewName);
    if (Found && Found != Component) throw EComponentError(Format(RtlMsg::DuplicateName, NewName));
  }
}

void TClassesInternals::ChangeName(TComponent* C, const String& NewName) {
  TOwnedList* List = C->FOwner ? Owned(C->FOwner) : nullptr;
  // The index finds the entry by hashing the present name, so it must come out before FName is
  // assigned and go back in afterwards. The other order would leave an entry that can no longer be
  // found.
  if (List) List->IndexRemove(C);
  C->FName = NewName;
  if (List) List->IndexAdd(C);
}

TComponent* TComponent::GetComponent(int Index) const {
  if (Index < 0 || Index >= GetComponentCount()) ListIndexError(Index);
  return Internals::Owned(this)->Compact()[size_t(Index)];
}

int TComponent::GetComponentIndex() const {
  if (!FOwner || !FOwner->FOwned) return -1;
  const auto& Items = Internals::Owned(FOwner)->Compact();
  if (FOwnedIndex < Items.size() && Items[FOwnedIndex] == this) return int(FOwnedIndex);
  return -1;
}

void TComponent::SetComponentIndex(int Index) {
  if (!FOwner) return;
  auto& Items = Internals::Owned(FOwner)->Compact();
  int Count = int(Items.size());
  // An index out of range moves the component to the nearest end: 9 in a list of 4 becomes 3, and
  // -1 becomes 0.
  Index = std::clamp(Index, 0, Count - 1);
  int Cur = GetComponentIndex();
  if (Cur < 0 || Cur == Index) return;
  Internals::Owned(FOwner)->Stamp = ++LastOwnedStamp;
  Items.erase(Items.begin() + Cur);
  Items.insert(Items.begin() + Index, this);
  // Only places between the old and the new one have shifted. Moving D from 3 to 1 in A, B, C, D
  // gives A, D, B, C, and indexes 1 to 3 are written again.
  for (int I = std::min(Cur, Index); I <= std::max(Cur, Index); ++I)
    Items[size_t(I)]->FOwnedIndex = uint32_t(I);
}

TComponent* TComponent::FindComponent(std::string_view Name) const {
  if (Name.empty() || !FOwned) return nullptr;
  TOwnedList* List = Internals::Owned(this);
  // Once built, the index serves later lookups even if the list becomes shorter, until the owner
  // is destroyed. A lookup through a const owner may therefore change the list's index.
  if (!List->Index && List->Count() >= NameIndexThreshold) List->BuildIndex();
  if (List->Index) return List->Index->Find(Name);
  for (TComponent* C : List->Items)
    if (C && SameText(C->FName, Name)) return C;
  return nullptr;
}

void TClassesInternals::PrefetchName(const TComponent* Owner, std::string_view Name, int Stage) {
  if (TOwnedList* List = Owned(Owner); List && List->Index) List->Index->Prefetch(NameHash(Name), Stage);
}

uint32_t TClassesInternals::NameHash(std::string_view Name) {
  return TOwnedList::TNameIndex::HashOf(Name);
}

// Hash must be what NameHash gives for this Name. A caller can work it out once and use it for the
// prefetch stages and the lookup.
TComponent* TClassesInternals::FindComponent(const TComponent* Owner, std::string_view Name, uint32_t Hash) {
  if (Name.empty() || !Owner->FOwned) return nullptr;
  TOwnedList* List = Owned(Owner);
  if (!List->Index) return Owner->FindComponent(Name);  // builds the index once the list is long
  return List->Index->Find(Name, Hash);
}

void TClassesInternals::PrefetchName(const TComponent* Owner, std::string_view Name, uint32_t Hash,
                                     int Stage) {
  if (Name.empty()) return;
  if (TOwnedList* List = Owned(Owner); List && List->Index) List->Index->Prefetch(Hash, Stage);
}

void TComponent::PrefetchForReferrer() const {
  // A notification block that recording the free notification appends to.
  if (FFreeNotifies && !(FFreeNotifies & 1))
    __builtin_prefetch(reinterpret_cast<const void*>(FFreeNotifies), 1);
}

void TComponent::InsertComponent(TComponent* Component) {
  if (!Component || Component->FOwner == this) return;
  // The owner chain must end: a component cannot go below itself.
  if (IsOwnedBy(Component))
    throw EComponentError(
        Format(RtlMsg::OwnerLoop, Component->FName.empty() ? Component->ClassName() : Component->FName));
  // The checks run before anything changes, so a refused component stays with its present owner.
  // The empty current name makes ValidateRename do its full search, as the component is new to
  // this list.
  ValidateInsert(Component);
  ValidateRename(Component, String(), Component->FName);
  // A component lives in one owner's list only: two would destroy it twice.
  if (Component->FOwner) Component->FOwner->RemoveComponent(Component);
  Internals::Insert(this, Component);
  if (InState(csDesigning)) Component->SetDesigning(true);
  // Sent after the insertion so that handlers see the component as owned: TDataModule sets its
  // field only if Owner() is the module.
  Notification(Component, opInsert);
}

void TComponent::RemoveComponent(TComponent* Component) {
  if (!Component || Component->FOwner != this) return;
  // Detaches without destroying: whoever calls this is then responsible for the component. Its
  // FOwner is null by the time the notification goes out.
  Internals::Remove(this, Component);
  Notification(Component, opRemove);
}

void TClassesInternals::Insert(TComponent* Owner, TComponent* Component) {
  if (!Owner->FOwned) Owner->FOwned.reset(new TOwnedList());
  TOwnedList* List = Owned(Owner);
  List->Add(Component);
  Component->FOwner = Owner;
  List->IndexAdd(Component);
}

void TClassesInternals::Remove(TComponent* Owner, TComponent* Component) {
  const bool Going = Owner->InState(csDestroying);
  // A component leaving an owner that is going away stays marked as it was through its owner.
  if (Going) Component->FState.Include(csDestroying);
  Component->FOwner = nullptr;
  TOwnedList* List = Owned(Owner);
  if (!List) return;
  // An owner that is going loses all it owns: its index goes at once rather than name by name,
  // and comes back only if a teardown looks a name up.
  if (Going)
    List->Index.reset();
  else
    List->IndexRemove(Component);
  List->Take(Component);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  Internals::SetState(this, csDesigning, Value);
  // With SetChildren the value goes down the whole tree of owned components, skipping the holes in
  // the list.
  if (SetChildren && FOwned)
    for (TComponent* C : FOwned->Items)
      if (C) C->SetDesigning(Value, true);
}

// Free notification is kept in both directions in one list: whoever of the two goes first tells
// (or forgets) the other, so no list ever holds a destroyed component.
void TComponent::FreeNotification(TComponent* Component) {
  if (!Component || Component == this) return;
  TNotifyList Notifies(FFreeNotifies);
  for (uint32_t I = Notifies.Count(); I-- > 0;)
    if (Notifies[I] == Component) return;
  // The entry has to be there before the call back below. A records B and calls B, B records A and
  // calls A again, and A finds B in its list and returns.
  Notifies.Add(Component);
  FState.Include(csFreeNotification);
  Component->FreeNotification(this);
}

void TComponent::FreeNotificationOneWay(TComponent* Watcher) {
  if (!Watcher || Watcher == this) return;
  TNotifyList Notifies(FFreeNotifies);
  for (uint32_t I = Notifies.Count(); I-- > 0;)
    if (Notifies[I] == Watcher) return;
  // Watcher's own list gets no entry, so its Destroy does not reach back to this list. A watcher
  // that may go first has to be withdrawn with RemoveFreeNotification before it is freed.
  Notifies.Add(Watcher);
  FState.Include(csFreeNotification);
}

void TComponent::DropFreeNotificationFlag() {
  if (!FFreeNotifies) FState.Exclude(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* Component) {
  if (!Component) return;
  Internals::RemoveNotification(this, Component);
  Internals::RemoveNotification(Component, this);
}

void TClassesInternals::RemoveNotification(TComponent* C, TComponent* Component) {
  TNotifyList Notifies(C->FFreeNotifies);
  if (Notifies.Empty()) return;
  for (uint32_t I = Notifies.Count(); I-- > 0;)
    if (Notifies[I] == Component) {
      Notifies.Delete(I);
      break;
    }
  // Clear also frees a block whose count has fallen to 0. The flag goes with the last entry, so
  // csFreeNotification stands for a list that has entries.
  if (Notifies.Empty()) {
    Notifies.Clear();
    C->FState.Exclude(csFreeNotification);
  }
}

void TComponent::Notification(TComponent* Component, TOperation Operation) {
  // The link is undone in both directions before the message goes down to the owned components,
  // where each one that uses this method does the same for itself.
  if (Operation == opRemove && Component) RemoveFreeNotification(Component);
  if (!FOwned) return;
  // From the end: a component may destroy itself or a sibling while it is told; walking down
  // never skips a survivor.
  for (size_t I = FOwned->Items.size(); I-- > 0;) {
    if (!FOwned) return;
    if (I >= FOwned->Items.size()) {
      I = FOwned->Items.size();
      continue;
    }
    if (TComponent* C = FOwned->Items[I]) C->Notification(Component, Operation);
  }
}

void TComponent::Loaded() {
  // An override must call this as well, or the component would go on counting as loading.
  FState.Exclude(csLoading);
}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

// --- Collections ------------------------------------------------------------------------------
TClass TCollectionItem::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCollectionItem>().Build();
  return &Info;
}
TCollectionItem::TCollectionItem(TCollection* Collection) {
  SetCollection(Collection);
}
void TCollectionItem::Destroy() {
  RemoveFixupsInside(this);
  SetCollection(nullptr);
  TPersistent::Destroy();
}
void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  // RemoveItem and InsertItem set FCollection themselves, so it is not assigned here. A null Value
  // just detaches the item, which is how Destroy uses it.
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}
int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& Items = FCollection->FItems;
  return int(std::find(Items.begin(), Items.end(), this) - Items.begin());
}
void TCollectionItem::SetIndex(int Value) {
  int Cur = Index();
  if (Cur < 0 || Value == Cur) return;
  auto& Items = FCollection->FItems;
  Value = std::clamp(Value, 0, int(Items.size()) - 1);
  Items.erase(Items.begin() + Cur);
  Items.insert(Items.begin() + Value, this);
  // Moving one item changes the positions of others too, so the whole collection is reported as
  // changed and not just this item.
  Changed(true);
}
TPersistent* TCollectionItem::GetOwner() {
  return FCollection;
}
void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

TClass TCollection::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TCollection>().Build();
  return &Info;
}
TCollection::TCollection(TClass ItemClass, TPersistent* Owner) : FItemClass(ItemClass), FOwner(Owner) {}
void TCollection::Destroy() {
  // Keeps Update from being called on a collection that is going away: Clear takes the count to 2
  // and back to 1, never to 0.
  FUpdateCount = 1;
  Clear();
  TPersistent::Destroy();
}
TCollectionItem* TCollection::Add() {
  if (!FItemClass || !FItemClass->CreateItem) throw EInvalidOperation(RtlMsg::AbstractError);
  TCollectionItem* Item = FItemClass->CreateItem(this);
  Changed();
  return Item;
}
TCollectionItem* TCollection::Insert(int Index) {
  TCollectionItem* Item = Add();
  // The item was added at the end and now moves to its place. SetIndex clamps, so an index past
  // the end leaves it last and a negative one puts it first.
  Item->SetIndex(Index);
  return Item;
}
void TCollection::Delete(int Index) {
  GetItem(Index)->Destroy();
}
void TCollection::Clear() {
  if (FItems.empty()) return;
  // Each destroyed item takes itself out of FItems, and that ends the loop. Working from the back
  // shifts no other items, and the update count merges the changes into one Update.
  BeginUpdate();
  while (!FItems.empty()) FItems.back()->Destroy();
  EndUpdate();
}
TCollectionItem* TCollection::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[size_t(Index)];
}
void TCollection::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the count cannot fall below 0 and block
  // later updates.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}
void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}
void TCollection::Assign(TPersistent* Source) {
  auto* Other = DynCast<TCollection>(Source);
  if (!Other) return TPersistent::Assign(Source);
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* Item : Other->FItems) Add()->Assign(Item);
  } catch (...) {
    // The count has to be brought back on this path too, or the collection would report no further
    // changes. Items copied before the error stay in it.
    EndUpdate();
    throw;
  }
  EndUpdate();
}
void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // Numbers are not used again after an item leaves, and an item that moves to another collection
  // gets a new one from there.
  Item->FID = FNextID++;
  Changed();
}
void TCollection::RemoveItem(TCollectionItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) FItems.erase(It);
  // Done before Changed, so that Update finds the item gone from the list and without a
  // collection.
  Item->FCollection = nullptr;
  Changed();
}

// --- Data modules and the global lookup -------------------------------------------------------
void RegisterRootComponent(TComponent* Root) {
  auto& Roots = RootComponents();
  // A component registered twice is listed once. The order of registration matters:
  // DefaultFindGlobalComponent returns the first root whose name matches.
  if (std::find(Roots.begin(), Roots.end(), Root) == Roots.end()) Roots.push_back(Root);
}
void UnregisterRootComponent(TComponent* Root) {
  auto& Roots = RootComponents();
  Roots.erase(std::remove(Roots.begin(), Roots.end(), Root), Roots.end());
}

TComponent* DefaultFindGlobalComponent(const String& Name) {
  for (TComponent* C : RootComponents())
    if (SameText(C->Name(), Name)) return C;
  return nullptr;
}
TFindGlobalComponent FindGlobalComponent = DefaultFindGlobalComponent;
TPrefetchGlobalName PrefetchGlobalName = nullptr;

TClass TDataModule::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDataModule>()
                                     .Property("OnCreate", &TDataModule::OnCreate)
                                     .Property("OnDestroy", &TDataModule::OnDestroy)
                                     .Build();
  return &Info;
}
TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  RegisterRootComponent(this);
}
void TDataModule::Destroy() {
  std::exception_ptr Error;
  try {
    // The event runs while the module's components and fields are still there for it to use. An
    // error it throws is held until the teardown is finished.
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    Error = std::current_exception();
  }
  // Taken off before the teardown, so that a global lookup made during it does not find a module
  // that is half gone.
  UnregisterRootComponent(this);
  TComponent::Destroy();
  if (Error) std::rethrow_exception(Error);
}
void TDataModule::Loaded() {
  TComponent::Loaded();
  // Comes after the inherited call, so the handler runs with csLoading already cleared.
  if (OnCreate) OnCreate(this);
}
void TDataModule::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // Notifications also come down from this module's owner about components owned elsewhere, so an
  // insertion is checked for Owner(). A removal cannot be, because RemoveComponent has cleared the
  // owner by then; UpdateFieldReference instead clears a field only if it points to this
  // component.
  if (Component && Component->Owner() == this && Operation == opInsert)
    UpdateFieldReference(this, Component, String(), Component->Name());
  else if (Component && Operation == opRemove)
    UpdateFieldReference(this, Component, Component->Name(), String());
}
void TDataModule::ValidateRename(TComponent* Component, const String& CurName, const String& NewName) {
  // The inherited check comes first, so a duplicate name throws before any field changes. A field
  // of the wrong type also throws here, and since SetName has not yet stored the new name, the
  // rename is refused as a whole.
  TComponent::ValidateRename(Component, CurName, NewName);
  if (Component) UpdateFieldReference(this, Component, CurName, NewName);
}
void TDataModule::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TComponent::GetChildren(Proc, Root);
  for (int I = 0; I < GetComponentCount(); ++I) Proc(ComponentAt(I));
}

namespace Classes {
void Initialize() {
  // Built now, inside the library's start, so that they outlive its stop.
  ClassRegistry();
  RootComponents();
  FindGlobalComponent = DefaultFindGlobalComponent;
}
void Finalize() {
  // Empties the lists but leaves the objects in place, so the library can be started again or
  // asked for a class without touching something destroyed.
  ClassRegistry().clear();
  RootComponents().clear();
  FindGlobalComponent = DefaultFindGlobalComponent;
}
}  // namespace Classes
