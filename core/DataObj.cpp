// TDataObject's construction, destruction, queries and stream hooks; the index behind the global
// lookup; identifiers; the message sink; the unit's start and stop.
// Constraint operations are in Constraints.cpp, the data class registry in DataClassRegistry.cpp.
#include "core/DataObj.h"

#include <pthread.h>
#include <sys/random.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/streams/Streams.h"

bool SilentReadError = false;
TList<TClass>* DataClassList = nullptr;
TComponent* ConstraintList = nullptr;
TReadingErrorSink ReadingErrorSink = nullptr;
TRandomSource GuidRandomSource = SystemRandomSource;

static TFindGlobalComponent PrevFindGlobalComponent = nullptr;
static bool UnitStarted = false;

// --- The object index ----------------------------------------------------------------------------
// Every live data object, findable by name ignoring case, the earliest-constructed first. A table
// with linear probing holds the first object of each name; the others bearing the same name hang
// on its ring in construction order. Enlisting, renaming and removal are O(1) on average and cost
// each object three words and the hash of its name, plus its share of the table.
struct TDataObjectIndex {
  // The hash sits beside the head, so that probing, removal and growth touch no object but the
  // one they look for.
  struct TSlot {
    TDataObject* Head = nullptr;  // null: empty
    uint32_t Hash = 0;
  };
  std::vector<TSlot, TBlockAllocator<TSlot>> Slots;  // power-of-two size
  unsigned Shift = 32;                               // 32 - log2(size)
  size_t Used = 0;
  uint64_t NextSerial = 0;

  size_t Mask() const { return Slots.size() - 1; }
  // Fibonacci hashing of the text's hash; each object keeps the one it is enlisted under.
  static uint32_t HashOf(std::string_view Name) {
    return uint32_t((uint64_t(HashText(Name)) * 0x9E3779B97F4A7C15ull) >> 32);
  }
  size_t Home(uint32_t Hash) const { return size_t(Hash >> Shift); }
  // The slot holding the ring of Name, or the empty slot where it would go.
  size_t Probe(std::string_view Name, uint32_t Hash) const {
    size_t I = Home(Hash);
    while (Slots[I].Head && !(Slots[I].Hash == Hash && SameText(Slots[I].Head->Name(), Name)))
      I = (I + 1) & Mask();
    return I;
  }
  // Fetches the slot of Obj's ring ahead of its Unlink, and the next one, which the removal reads
  // and which lies on the following line for one home in four. Inlined by force: the compiler
  // takes a function that only fetches for one without effects, and drops the call.
  [[gnu::always_inline]] void PrefetchSlot(const TDataObject* Obj) const {
    if (Slots.empty()) return;
    const TSlot* Slot = Slots.data() + Home(Obj->FNameHash);
    __builtin_prefetch(Slot, 1);
    __builtin_prefetch(Slot + 1, 1);  // one past the end at most
  }
  void PrefetchName(std::string_view Name) const {
    if (!Slots.empty()) __builtin_prefetch(Slots.data() + Home(HashOf(Name)), 1);
  }
  TDataObject* Find(std::string_view Name) const {
    if (Slots.empty()) return nullptr;
    return Slots[Probe(Name, HashOf(Name))].Head;
  }

  void Grow() {
    decltype(Slots) Old;
    Old.swap(Slots);
    Slots.assign(Old.empty() ? 64 : Old.size() * 2, TSlot{});
    Shift = unsigned(32 - std::countr_zero(Slots.size()));
    for (const TSlot& S : Old)
      if (S.Head) {
        size_t I = Home(S.Hash);  // the heads bear distinct names: the first empty slot
        while (Slots[I].Head) I = (I + 1) & Mask();
        Slots[I] = S;
      }
  }

  void Enlist(TDataObject* Obj) {
    Obj->FSerial = ++NextSerial;
    Link(Obj);
  }

  void Link(TDataObject* Obj) {
    if ((Used + 1) * 10 > Slots.size() * 7) Grow();
    Obj->FNameHash = HashOf(Obj->Name());
    size_t I = Probe(Obj->Name(), Obj->FNameHash);
    TDataObject* Head = Slots[I].Head;
    if (!Head) {
      Obj->FSamePrev = Obj->FSameNext = Obj;
      Slots[I] = {Obj, Obj->FNameHash};
      ++Used;
      return;
    }
    // Mostly the newest object: it goes last. An older one renamed into the ring finds its place.
    TDataObject* Next = Head;
    if (Obj->FSerial > Head->FSamePrev->FSerial) {
      Next = Head;  // after the tail, that is before the head
    } else {
      while (Next->FSerial < Obj->FSerial) Next = Next->FSameNext;
    }
    Obj->FSameNext = Next;
    Obj->FSamePrev = Next->FSamePrev;
    Next->FSamePrev->FSameNext = Obj;
    Next->FSamePrev = Obj;
    if (Next == Head && Obj->FSerial < Head->FSerial) Slots[I].Head = Obj;
  }

  void Unlink(TDataObject* Obj) {
    TDataObject* Next = Obj->FSameNext;
    // The head is the earliest of its ring: its predecessor (the tail) is later, or itself.
    bool IsHead = Obj->FSamePrev == Obj || Obj->FSamePrev->FSerial > Obj->FSerial;
    if (IsHead) {
      size_t I = Home(Obj->FNameHash);
      while (Slots[I].Head != Obj) I = (I + 1) & Mask();
      if (Next == Obj)
        EraseSlot(I);
      else
        Slots[I].Head = Next;
    }
    Obj->FSamePrev->FSameNext = Next;
    Next->FSamePrev = Obj->FSamePrev;
    Obj->FSamePrev = Obj->FSameNext = nullptr;
  }

  // Deletion without tombstones: later members of the cluster move back into the hole.
  void EraseSlot(size_t Hole) {
    Slots[Hole] = TSlot{};
    --Used;
    for (size_t J = (Hole + 1) & Mask(); Slots[J].Head; J = (J + 1) & Mask()) {
      size_t K = Home(Slots[J].Hash);
      bool Stays = Hole <= J ? (Hole < K && K <= J) : (Hole < K || K <= J);
      if (Stays) continue;
      Slots[Hole] = Slots[J];
      Slots[J] = TSlot{};
      Hole = J;
    }
  }

  // At unit stop: the objects still alive are no longer enlisted.
  void Clear() {
    for (const TSlot& S : Slots) {
      if (!S.Head) continue;
      TDataObject* Obj = S.Head;
      do {
        TDataObject* Next = Obj->FSameNext;
        Obj->FSerial = 0;
        Obj->FSamePrev = Obj->FSameNext = nullptr;
        Obj = Next;
      } while (Obj != S.Head);
    }
    Slots.clear();
    Shift = 32;
    Used = 0;
  }
};

static TDataObjectIndex* ObjectIndex = nullptr;

static void PrefetchGlobalDataObject(std::string_view Name) {
  if (ObjectIndex) ObjectIndex->PrefetchName(Name);
}

TComponent* FindGlobalDataObject(const String& Name) {
  if (ObjectIndex)
    if (TDataObject* Found = ObjectIndex->Find(Name)) return Found;
  return PrevFindGlobalComponent ? PrevFindGlobalComponent(Name) : nullptr;
}

// --- Identifiers ---------------------------------------------------------------------------------
namespace {
// getrandom costs a system call; GUIDs are drawn from a small buffer refilled as it runs out.
struct TRandomPool {
  uint8_t Bytes[512];
  size_t Left = 0;
};
TRandomPool RandomPool;
void ForgetRandomPool() {
  RandomPool.Left = 0;
}  // a forked child must not repeat the parent's

bool ReadSystemRandom(uint8_t* P, size_t Size) {
  while (Size > 0) {
    ssize_t N = getrandom(P, Size, 0);
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    P += N;
    Size -= size_t(N);
  }
  return true;
}
}  // namespace

bool SystemRandomSource(void* Buffer, size_t Size) {
  static const bool AtFork = pthread_atfork(nullptr, nullptr, ForgetRandomPool) == 0;
  auto* Out = static_cast<uint8_t*>(Buffer);
  if (!AtFork || Size > sizeof RandomPool.Bytes / 4) return ReadSystemRandom(Out, Size);
  if (RandomPool.Left < Size) {
    if (!ReadSystemRandom(RandomPool.Bytes, sizeof RandomPool.Bytes)) return false;
    RandomPool.Left = sizeof RandomPool.Bytes;
  }
  uint8_t* From = RandomPool.Bytes + (sizeof RandomPool.Bytes - RandomPool.Left);
  std::memcpy(Out, From, Size);
  std::memset(From, 0, Size);
  RandomPool.Left -= Size;
  return true;
}

bool CreateGUID(TGUID& Guid) {
  uint8_t B[16];
  if (!GuidRandomSource || !GuidRandomSource(B, sizeof B)) return false;
  Guid.D1 = uint32_t(B[0]) << 24 | uint32_t(B[1]) << 16 | uint32_t(B[2]) << 8 | B[3];
  Guid.D2 = uint16_t(B[4] << 8 | B[5]);
  Guid.D3 = uint16_t(((B[6] << 8 | B[7]) & 0x0FFF) | 0x4000);  // version 4: random
  std::memcpy(Guid.D4, B + 8, 8);
  Guid.D4[0] = uint8_t((Guid.D4[0] & 0x3F) | 0x80);  // the standard variant
  return true;
}

String GUIDToString(const TGUID& G) {
  char Text[39];
  std::snprintf(Text, sizeof Text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(G.D1),
                unsigned(G.D2), unsigned(G.D3), G.D4[0], G.D4[1], G.D4[2], G.D4[3], G.D4[4], G.D4[5], G.D4[6],
                G.D4[7]);
  return Text;
}

// "N" and the 32 digits of the textual form, without braces and hyphens.
static String NewObjectID() {
  TGUID Guid;
  if (!CreateGUID(Guid)) throw EDataObjectError(DataObjMsg::CannotCreateGuid);
  String Text = GUIDToString(Guid);
  String ID = "N";
  ID.reserve(33);
  for (char C : Text)
    if (C != '{' && C != '}' && C != '-') ID += C;
  return ID;
}

// --- Messages ------------------------------------------------------------------------------------
void ShowDataMessage(TMessageKind Kind, const String& Text) {
  if (MessageSink) MessageSink(Kind, Text);
}

// --- TDataObject -----------------------------------------------------------------------------------
TClass TDataObject::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TDataObject>()
                                     .ReadOnly("OID", &TDataObject::GetOID)
                                     .Property("Fixed", &TDataObject::FFixed)
                                     .Default(0)
                                     .Property("DataName", &TDataObject::DataName, &TDataObject::SetDataName)
                                     .Build();
  return &Info;
}

TDataObject::TDataObject(TComponent* AOwner) : TComponent(AOwner) {
  if (!AOwner || !AOwner->InState(csLoading)) SetName(NewObjectID());
  if (ObjectIndex) ObjectIndex->Enlist(this);
}

namespace {
// The extra block with room for Capacity referrers after its head.
template <class TExtra>
TExtra* NewExtra(uint32_t Capacity) {
  void* Block = ::operator new(sizeof(TExtra) + Capacity * sizeof(void*));
  auto* Extra = new (Block) TExtra();
  Extra->Capacity = Capacity;
  return Extra;
}
template <class TExtra>
void DeleteExtra(TExtra* Extra) {
  if (!Extra) return;
  Extra->~TExtra();
  ::operator delete(Extra);
}
}  // namespace

TDataObject::~TDataObject() {
  DeleteExtra(FExtra);
}

TDataObject::TMore& TDataObject::More() {
  if (!FExtra) FExtra = NewExtra<TExtra>(0);
  if (!FExtra->More) FExtra->More = std::make_unique<TMore>();
  return *FExtra->More;
}

void TDataObject::AddReferrer(TDataObject* Referrer) {
  if (!FExtra || FExtra->Count == FExtra->Capacity) {
    // Three fill the allocator's 48-byte class with the head: most slips have two or three lines.
    uint32_t Count = FExtra ? FExtra->Count : 0;
    auto* Grown = NewExtra<TExtra>(Count < 3 ? 3 : Count * 2);
    if (FExtra) {
      std::memcpy(Grown->Items(), FExtra->Items(), Count * sizeof(TDataObject*));
      Grown->Count = Count;
      Grown->More = std::move(FExtra->More);
      DeleteExtra(FExtra);
    }
    FExtra = Grown;
  }
  FExtra->Items()[FExtra->Count++] = Referrer;
}

void TDataObject::RemoveReferrerAt(uint32_t Index) {
  TDataObject** Items = FExtra->Items();
  std::memmove(Items + Index, Items + Index + 1, (FExtra->Count - Index - 1) * sizeof(TDataObject*));
  --FExtra->Count;
}

const TNotifyEvent& TDataObject::OnDataChange() const {
  static const TNotifyEvent Empty;
  return FExtra && FExtra->More ? FExtra->More->OnDataChange : Empty;
}

void TDataObject::SetOnDataChange(const TNotifyEvent& Value) {
  if (!Value && !(FExtra && FExtra->More)) return;
  More().OnDataChange = Value;
  ReleaseExtraIfEmpty();
}

const String& TDataObject::DataName() const {
  static const String Empty;
  return FExtra && FExtra->More ? FExtra->More->DataName : Empty;
}

void TDataObject::SetDataName(const String& Value) {
  if (Value.empty() && !(FExtra && FExtra->More)) return;
  More().DataName = Value;
  ReleaseExtraIfEmpty();
}

void TDataObject::ReleaseExtraIfEmpty() {
  if (!FExtra) return;
  if (FExtra->More && !FExtra->More->OnDataChange && FExtra->More->DataName.empty()) FExtra->More.reset();
  if (FExtra->Count == 0 && !FExtra->More) {
    DeleteExtra(FExtra);
    FExtra = nullptr;
  }
}

void DataObjectDestroyStarts(const TDataObject* Obj);  // Constraints.cpp

void TDataObject::Destroy() {
  // A cascade can lead back here while this object's destruction is under way (an owner that
  // cascades from its own child): the owner has already detached it, and the running one finishes.
  if (FDestroyStarted) return;
  FDestroyStarted = true;
  DataObjectDestroyStarts(this);
  Destroying();
  RemoveFixupReferences(this, String());
  // Nothing may touch this object once the inherited Destroy has run, so it leaves the index now.
  if (FSerial && ObjectIndex) ObjectIndex->Unlink(this);
  FSerial = 0;
  TComponent::Destroy();
}

void TDataObject::PrefetchForDestroy() const {
  if (FSerial && ObjectIndex) ObjectIndex->PrefetchSlot(this);
}

void TDataObject::PrefetchForReferrer() const {
  if (FExtra) __builtin_prefetch(FExtra, 1);
  TComponent::PrefetchForReferrer();
}

void TDataObject::SetName(const String& NewName) {
  if (!FSerial || !ObjectIndex || Name() == NewName) return TComponent::SetName(NewName);
  ObjectIndex->Unlink(this);
  try {
    TComponent::SetName(NewName);
  } catch (...) {
    ObjectIndex->Link(this);
    throw;
  }
  ObjectIndex->Link(this);
}

void TDataObject::DataChange(TObject* Sender) {
  if (FExtra && FExtra->More && FExtra->More->OnDataChange) {
    TNotifyEvent Handler = FExtra->More->OnDataChange;  // the handler may replace itself
    Handler(Sender);
  }
  if (auto* OwnerData = DynCast<TDataObject>(Owner())) OwnerData->DataChange(Sender);
}

TDataObject* TDataObject::FindFirstData(TClass Class) const {
  for (int I = 0, N = GetComponentCount(); I < N; ++I) {
    TComponent* C = ComponentAt(I);
    if (C->InheritsFrom(Class)) return static_cast<TDataObject*>(C);
  }
  return nullptr;
}

void TDataObject::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TComponent::GetChildren(Proc, Root);
  for (int I = 0; I < GetComponentCount(); ++I) Proc(ComponentAt(I));
}

// The reader keeps the handler that was in force for each object, to report on it after the read
// (pending references): so the handler is bound to this object, and dispatched virtually.
void TDataObject::ReadState(TReader* Reader) {
  TReader::TReaderError Saved = Reader->OnError;
  Reader->OnError = TReader::TReaderError::Bind<&TDataObject::ReaderError>(this);
  try {
    TComponent::ReadState(Reader);
  } catch (...) {
    Reader->OnError = Saved;
    throw;
  }
  Reader->OnError = Saved;
}

void TDataObject::ReaderError(TReader* Reader, const String& Message, bool& Handled) {
  Handled = true;
  if (SilentReadError) return;
  if (ReadingErrorSink)
    ReadingErrorSink(Reader ? Reader->ErrorPlace() : TReadErrorPlace{}, Message);
  else
    ShowDataMessage(mkWarning, Message);
}

// --- Unit start and stop -----------------------------------------------------------------------------
namespace DataObj {
void Initialize() {
  if (UnitStarted) return;
  UnitStarted = true;
  SilentReadError = false;
  DataClassList = new TList<TClass>();
  ConstraintList = new TComponent(nullptr);
  ObjectIndex = new TDataObjectIndex();
  PrevFindGlobalComponent = FindGlobalComponent;
  FindGlobalComponent = FindGlobalDataObject;
  PrefetchGlobalName = PrefetchGlobalDataObject;
}

void Finalize() {
  if (!UnitStarted) return;
  UnitStarted = false;
  FindGlobalComponent = PrevFindGlobalComponent;
  PrevFindGlobalComponent = nullptr;
  PrefetchGlobalName = nullptr;
  ObjectIndex->Clear();
  delete ObjectIndex;
  ObjectIndex = nullptr;
  ConstraintList->Destroy();
  ConstraintList = nullptr;
  delete DataClassList;
  DataClassList = nullptr;
}
}  // namespace DataObj
