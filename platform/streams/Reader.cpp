// The reader of the binary component stream and the pending references it leaves behind: local
// names resolved when a root's content is read, dotted names kept in one global list and retried
// through the global lookup after every stream.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/classes/ClassesInternal.h"
#include "platform/rtl/Cp932.h"
#include "platform/streams/Streams.h"

// A reference by a plain, undotted name, held in FFixups until ResolveLocal looks it up under the
// root. Instance is the component whose reading recorded it; Target holds the property and may be
// an object nested inside Instance, so the two can differ.
struct TReader::TLocalFixup {
  TComponent* Instance;
  TObject* Target;
  PPropInfo Prop;
  String Name;
  // Position in FLoaded of the object being read at the time. It outlives the reading of that
  // object, so a failed assignment can still be reported under its name and to its error handler.
  uint32_t ObjIndex;
  // The innermost collection item being read when the reference was recorded, or null.
  // RemoveFixupsInside matches on it when that item goes.
  TCollectionItem* Item;
};

// The part of the reader that works on the global list.
struct TStreamsImpl {
  // Drops a pending reference; its component loses the fixup mark once nothing of it waits.
  static void Release(uint32_t Slot);
  // Current is the reader whose stream has just ended, or null for a retry that belongs to no
  // stream.
  static void RetryPending(TReader* Current);
  static void RemoveSerial(uint64_t Serial);
  static void RemoveLocal(TComponent* Instance);
  static void RemoveDottedOfRoot(TComponent* Root, const String& RootName);
  static size_t DottedCount();
  // Whether a reader still holds a reference of Instance that it has not dealt with.
  static bool HasLocal(TComponent* Instance);
  // The head of a component's chain is a slot number stored with the component, NoSlot when
  // nothing of it is in the global list. It comes back by reference because Link and Unlink
  // rewrite it.
  static uint32_t& PendingHead(TComponent* C) { return TClassesInternals::PendingHead(C); }
};

// --- The global list of pending dotted references ----------------------------------------------
namespace {
// Marks the end of a chain and an empty head, so no entry may ever sit at this index.
constexpr uint32_t NoSlot = UINT32_MAX;

// One dotted reference in the global list. A null Instance marks a hole; the slot stays in place
// because chains and running loops address entries by index.
struct TPending {
  TComponent* Instance;  // the component whose reading recorded it; null once gone
  TObject* Target;       // the object that holds the property (the instance or an object inside it)
  PPropInfo Prop;
  TComponent* Root;
  String Name;
  // Lets a pass tell the current stream's references from older ones, and lets a failed read
  // withdraw exactly what it recorded.
  uint64_t Serial;  // the reader that recorded it
  uint32_t ObjIndex;
  TCollectionItem* Item;  // the innermost collection item it was recorded within, if any
  // Neighbours in the chain by instance (I) and in the chain by root (R). Next leads to an earlier
  // entry, Prev to a later one.
  uint32_t PrevI = NoSlot, NextI = NoSlot, PrevR = NoSlot, NextR = NoSlot;
};

// Kept in recording order with holes; chains by instance and by root make the removals that
// destruction asks for cost nothing when a component has no pending reference.
struct TPendingList {
  std::deque<TPending> Items;
  // Entries whose Instance is set. Items.size() - Live is therefore the number of holes, which
  // Compact relies on.
  size_t Live = 0;
  std::unordered_map<TComponent*, uint32_t> HeadR;  // few roots; an instance keeps its own head
  // Above zero while RetryPending walks the list by index. Compact does nothing then, since moving
  // entries would invalidate those indices.
  int PassDepth = 0;
  bool Again = false;

  // Chains run from the latest entry back to the earliest.
  void Link(uint32_t& Head, uint32_t Slot, uint32_t TPending::*Prev, uint32_t TPending::*Next) {
    // The new entry's own Prev is still NoSlot from its initialiser. Linking slot 5 in front of
    // head 2 sets Items[5].Next = 2, Items[2].Prev = 5 and then the head to 5.
    if (Head != NoSlot) {
      Items[Slot].*Next = Head;
      Items[Head].*Prev = Slot;
    }
    Head = Slot;
  }
  // An entry without a Prev is the first of its chain, so the head moves on to its Next. Removing
  // the last entry thus leaves NoSlot in the head, which callers read as nothing pending.
  void Unlink(uint32_t& Head, uint32_t Slot, uint32_t TPending::*Prev, uint32_t TPending::*Next) {
    TPending& P = Items[Slot];
    if (P.*Next != NoSlot) Items[P.*Next].*Prev = P.*Prev;
    if (P.*Prev != NoSlot)
      Items[P.*Prev].*Next = P.*Next;
    else
      Head = P.*Next;
  }

  void Add(TPending P) {
    auto Slot = uint32_t(Items.size());
    Items.push_back(std::move(P));
    // P has been moved from, so the chains are linked through the stored copy. Its Instance must
    // not be null, as the head of the first chain lives with it.
    TPending& Q = Items.back();
    Link(TStreamsImpl::PendingHead(Q.Instance), Slot, &TPending::PrevI, &TPending::NextI);
    Link(HeadR.try_emplace(Q.Root, NoSlot).first->second, Slot, &TPending::PrevR, &TPending::NextR);
    ++Live;
  }

  void Kill(uint32_t Slot) {
    TPending& P = Items[Slot];
    if (!P.Instance) return;
    Unlink(TStreamsImpl::PendingHead(P.Instance), Slot, &TPending::PrevI, &TPending::NextI);
    auto Root = HeadR.find(P.Root);
    Unlink(Root->second, Slot, &TPending::PrevR, &TPending::NextR);
    if (Root->second == NoSlot) HeadR.erase(Root);
    P.Instance = nullptr;
    String().swap(P.Name);
    --Live;
    DropIfDead();  // loops over the list test its size each time round
  }

  // Nothing pending: the dead entries and their storage go at once (a cleared deque keeps a
  // block), so that a reading and the destruction of what it read leave nothing behind.
  bool DropIfDead() {
    if (Live != 0 || PassDepth > 0) return false;
    if (!Items.empty()) std::deque<TPending>().swap(Items);
    return true;
  }

  void Compact() {
    if (DropIfDead()) return;
    size_t Dead = Items.size() - Live;
    if (PassDepth > 0 || Dead < 1024 || Dead < Live) return;
    std::deque<TPending> Old;
    Old.swap(Items);
    HeadR.clear();
    Live = 0;
    for (TPending& P : Old)
      if (P.Instance) TStreamsImpl::PendingHead(P.Instance) = NoSlot;
    for (TPending& P : Old)
      if (P.Instance) {
        P.PrevI = P.NextI = P.PrevR = P.NextR = NoSlot;
        Add(std::move(P));
      }
  }

  // Each Kill moves the head on to the next entry, so the loop ends when the component's chain is
  // empty. Its cost follows the component's own entries, not the length of the list.
  void KillInstance(TComponent* C) {
    while (TStreamsImpl::PendingHead(C) != NoSlot) Kill(TStreamsImpl::PendingHead(C));
  }
};

TPendingList& Pending() {
  static TPendingList List;
  return List;
}

// Readers enter in their constructor and leave in their destructor. References still held by a
// reader are not in the global list, so removals and counts must go through these as well.
std::vector<TReader*>& ActiveReaders() {
  static std::vector<TReader*> Readers;
  return Readers;
}

// Incremented before use, so the first reader gets 1. Zero stays free for RetryPending to mean
// that no stream is current.
uint64_t NextSerial = 0;

// Without a dot find returns npos and the whole name is the segment: "Data.Query" gives "Data",
// and "Data" gives "Data".
std::string_view FirstSegment(std::string_view Name) {
  return Name.substr(0, Name.find('.'));
}

// Restores the reader's per-object state however the object's reading ends.
template <class T>
struct TRestore {
  T& Ref;
  T Saved;
  explicit TRestore(T& R) : Ref(R), Saved(R) {}
  ~TRestore() { Ref = Saved; }
};

bool IsIntValue(TValueType T) {
  return T == vaInt8 || T == vaInt16 || T == vaInt32;
}
// The value types ReadIdent can turn into text. False, True and nil have types of their own, so an
// identifier spelled like one of them arrives without its letters.
bool IsIdentValue(TValueType T) {
  return T == vaIdent || T == vaFalse || T == vaTrue || T == vaNil;
}

[[noreturn]] void ValueError() {
  throw EReadError(RtlMsg::InvalidPropertyValue);
}
// A depth equal to MaxStreamNesting is already refused. The check bounds the recursion that nested
// lists, collections and components in the input can cause.
void CheckDepth(int Depth) {
  if (Depth >= MaxStreamNesting) throw EReadError(Format(StreamMsg::NestingTooDeep, MaxStreamNesting));
}
}  // namespace

void TStreamsImpl::Release(uint32_t Slot) {
  TPendingList& L = Pending();
  // Taken before Kill, which clears it in the entry. The mark goes only when neither the global
  // list nor an active reader has anything left for this component.
  TComponent* Instance = L.Items[Slot].Instance;
  if (!Instance) return;
  L.Kill(Slot);
  if (PendingHead(Instance) != NoSlot || HasLocal(Instance)) return;
  TReader::SetFixupFlag(Instance, false);
}

bool TStreamsImpl::HasLocal(TComponent* Instance) {
  for (TReader* R : ActiveReaders()) {
    for (const TReader::TLocalFixup& F : R->FFixups)
      if (F.Instance == Instance) return true;
    // Entries before FDottedNext have been dealt with, and a null Target marks a dropped one.
    // Target is tested first because DottedInstance may derive the component from it.
    for (size_t I = R->FDottedNext; I < R->FDotted.size(); ++I)
      if (R->FDotted[I].Target && R->DottedInstance(I) == Instance) return true;
  }
  return false;
}

void TStreamsImpl::RemoveDottedOfRoot(TComponent* Root, const String& RootName) {
  for (TReader* R : ActiveReaders()) {
    if (R->FRoot != Root || R->FDottedLive == 0) continue;
    for (size_t I = R->FDottedNext; I < R->FDotted.size(); ++I) {
      const TReader::TDottedFixup& F = R->FDotted[I];
      if (F.Target && (RootName.empty() || SameText(FirstSegment(R->DottedText(I)), RootName)))
        R->DropDotted(I);
    }
  }
}

size_t TStreamsImpl::DottedCount() {
  size_t N = 0;
  for (TReader* R : ActiveReaders()) N += R->FDottedLive;
  return N;
}

void TStreamsImpl::RetryPending(TReader* Current) {
  TPendingList& L = Pending();
  if (L.PassDepth > 0) {
    // A reference being assigned started another read; its retry joins the running pass, which
    // finds its references in the global list.
    if (Current) Current->MoveDottedToPending();
    L.Again = true;
    return;
  }
  struct TPass {
    TPendingList& L;
    explicit TPass(TPendingList& List) : L(List) { ++L.PassDepth; }
    ~TPass() { --L.PassDepth; }
  };
  std::exception_ptr First;
  {
    TPass Pass(L);
    const uint64_t Own = Current ? Current->FSerial : 0;
    // The current stream's references go first: when one of them fails the read, the objects of
    // this read are about to be destroyed, so no reference of an earlier stream may take them.
    auto Sweep = [&](bool OwnOnly) {
      for (size_t I = 0; I < L.Items.size(); ++I) {
        if (!L.Items[I].Instance || (L.Items[I].Serial == Own) != OwnOnly) continue;
        String Name = L.Items[I].Name;
        size_t Dot = Name.find('.');
        TComponent* Found = FindGlobalComponent(Name.substr(0, Dot));
        if (!L.Items[I].Instance) continue;  // the lookup destroyed its holder
        TPending& P = L.Items[I];
        if (!Found) {
          TObject* Held = nullptr;
          try {
            Held = GetObjectProp(P.Target, P.Prop);
          } catch (...) {
          }
          if (Held) Release(uint32_t(I));
          continue;
        }
        // The references that follow mostly name objects of the same owner: start fetching
        // theirs, so that the lookups overlap instead of each waiting for memory.
        auto Ahead = [&](size_t J, bool Component) {
          if (J >= L.Items.size() || !L.Items[J].Instance) return;
          std::string_view Next = L.Items[J].Name;
          if (size_t D = Next.find('.'); D != std::string_view::npos)
            TClassesInternals::PrefetchName(Found, Next.substr(D + 1), Component);
        };
        Ahead(I + 16, false);
        Ahead(I + 8, true);
        std::string_view Rest = std::string_view(Name).substr(Dot + 1);
        TComponent* Ref = SameText(Rest, "Owner") ? Found : Found->FindComponent(Rest);
        // Its own stream is still being read (a retry from a read nested in it): what is missing
        // may come yet, so the reference waits for that stream's end.
        if (!Ref && Found->InState(csLoading)) continue;
        // A designer keeps what does not resolve, to write it back as it was read.
        if (!Ref && P.Instance->InState(csDesigning)) continue;
        TObject* Target = P.Target;
        PPropInfo Prop = P.Prop;
        uint32_t ObjIndex = P.ObjIndex;
        Release(uint32_t(I));
        try {
          if (OwnOnly) {
            Current->AssignReference(Target, Prop, Ref, ObjIndex);
          } else {
            // A reference of an earlier stream: its reader and handler are gone, so a reference
            // it cannot take is dropped.
            TClass Class = Prop->PropType->ClassType();
            if (!Ref || !Class || Ref->InheritsFrom(Class)) SetObjectProp(Target, Prop, Ref);
          }
        } catch (const Exception&) {
          if (OwnOnly && !First) First = std::current_exception();
        }
      }
    };
    // The stream's own dotted references first, from where it recorded them; those whose first
    // segment names nothing yet join the global list, where the sweeps below look at them again.
    if (Current) Current->ResolveDotted(First);
    do {
      L.Again = false;
      if (Current && !First) Sweep(true);
      if (First) break;
      Sweep(false);
    } while (L.Again);
  }
  L.Compact();
  if (First) std::rethrow_exception(First);
}

// Withdraws what one reader recorded. There is no chain by serial, so the whole list is scanned;
// Cleanup needs this before it destroys the reader's objects.
void TStreamsImpl::RemoveSerial(uint64_t Serial) {
  TPendingList& L = Pending();
  for (size_t I = 0; I < L.Items.size(); ++I)
    if (L.Items[I].Instance && L.Items[I].Serial == Serial) Release(uint32_t(I));
  L.Compact();
}

void TStreamsImpl::RemoveLocal(TComponent* Instance) {
  for (TReader* R : ActiveReaders()) {
    auto& F = R->FFixups;
    F.erase(std::remove_if(F.begin(), F.end(),
                           [&](const TReader::TLocalFixup& X) { return X.Instance == Instance; }),
            F.end());
    // FDottedLive spares readers without waiting dotted references the scan of their entries.
    if (R->FDottedLive == 0) continue;
    for (size_t I = R->FDottedNext; I < R->FDotted.size(); ++I)
      if (R->FDotted[I].Target && R->DottedInstance(I) == Instance) R->DropDotted(I);
  }
}

void GlobalFixupReferences() {
  TStreamsImpl::RetryPending(nullptr);
}

// A null Root stands for any root and an empty RootName for any first segment. References by plain
// names in FFixups are not touched.
void RemoveFixupReferences(TComponent* Root, const String& RootName) {
  TPendingList& L = Pending();
  auto Matches = [&](const TPending& P) {
    return RootName.empty() || SameText(FirstSegment(P.Name), RootName);
  };
  if (!ActiveReaders().empty()) {
    if (Root) {
      TStreamsImpl::RemoveDottedOfRoot(Root, RootName);
    } else {
      // Without a given root, each reader's own root is passed, because RemoveDottedOfRoot skips
      // readers whose root differs from its argument.
      for (TReader* R : ActiveReaders()) TStreamsImpl::RemoveDottedOfRoot(R->Root(), RootName);
    }
  }
  if (Root) {
    if (L.HeadR.empty()) return;  // every data object asks as it goes, mostly with nothing pending
    auto It = L.HeadR.find(Root);
    if (It == L.HeadR.end()) return;
    // The slots are gathered first, so the walk along NextR does not depend on a chain that is
    // being unlinked.
    std::vector<uint32_t> Slots;
    for (uint32_t S = It->second; S != NoSlot; S = L.Items[S].NextR)
      if (Matches(L.Items[S])) Slots.push_back(S);
    for (uint32_t S : Slots) TStreamsImpl::Release(S);
  } else {
    for (size_t I = 0; I < L.Items.size(); ++I)
      if (L.Items[I].Instance && Matches(L.Items[I])) TStreamsImpl::Release(uint32_t(I));
  }
  L.Compact();
}

bool PendingReferenceName(TComponent* Instance, const TObject* Target, PPropInfo Prop, String& Name) {
  TPendingList& L = Pending();
  if (!Instance || L.Live == 0) return false;
  // The chain runs from the latest back: the last one recorded for the property is what it waits for.
  for (uint32_t S = TStreamsImpl::PendingHead(Instance); S != NoSlot; S = L.Items[S].NextI)
    if (L.Items[S].Target == Target && L.Items[S].Prop == Prop) {
      Name = L.Items[S].Name;
      return true;
    }
  return false;
}

void DropPendingReference(TComponent* Instance, const TObject* Target, PPropInfo Prop) {
  TPendingList& L = Pending();
  if (!Instance || L.Live == 0) return;
  std::vector<uint32_t> Slots;
  for (uint32_t S = TStreamsImpl::PendingHead(Instance); S != NoSlot; S = L.Items[S].NextI)
    if (L.Items[S].Target == Target && L.Items[S].Prop == Prop) Slots.push_back(S);
  for (uint32_t S : Slots) TStreamsImpl::Release(S);
  L.Compact();
}

// Counts dotted references in the global list and those still held by readers. References by plain
// names are not part of the number.
size_t PendingFixupCount() {
  return Pending().Live + TStreamsImpl::DottedCount();
}

void ForgetLoadedComponent(TComponent* Component) {
  for (TReader* R : ActiveReaders()) R->ForgetLoaded(Component);
}

void TReader::ForgetLoaded(TComponent* Component) {
  if (FLoaded.empty()) return;
  // Built when a component first has to be forgotten, so a read in which none goes pays nothing
  // for it. From then on ReadComponent adds each new entry itself.
  if (!FLoadedIndex) {
    FLoadedIndex = std::make_unique<std::unordered_map<TComponent*, size_t>>();
    FLoadedIndex->reserve(FLoaded.size());
    for (size_t I = 0; I < FLoaded.size(); ++I)
      if (FLoaded[I].Component()) FLoadedIndex->emplace(FLoaded[I].Component(), I);
  }
  auto It = FLoadedIndex->find(Component);
  if (It == FLoadedIndex->end()) return;
  // The entry is emptied but stays in FLoaded. FCurIndex, the recorded ObjIndex values and the
  // handler runs are positions in that list and must keep their meaning.
  FLoaded[It->second].Forget();
  FLoadedIndex->erase(It);
}

// A component's references can wait in active readers or in the global list, and both are cleared.
// The csFixups mark is not changed.
void RemoveFixupsOfInstance(TComponent* Instance) {
  if (!ActiveReaders().empty()) TStreamsImpl::RemoveLocal(Instance);
  Pending().KillInstance(Instance);
}

void TComponent::ReadState(TReader* Reader) {
  Reader->ReadData(this);
}

// --- TReader ----------------------------------------------------------------------------------
TReader::TReader(TStream& Stream) : FStream(Stream) {
  FStreamStart = Stream.Position();
  if (auto* Mem = dynamic_cast<TMemoryStream*>(&Stream)) {
    // Read in place.
    FMem = Mem;
    auto* Base = static_cast<const uint8_t*>(std::as_const(*Mem).Memory());
    int64_t Size = Mem->Size();
    // A position beyond the end is pulled back to it, which makes the readable range empty instead
    // of inverted.
    int64_t Pos = std::min(FStreamStart, Size);
    FStart = Base + Pos;
    FEnd = Base + Size;
  } else {
    int64_t Left = std::max<int64_t>(0, Stream.Size() - FStreamStart);
    FOwnBuffer.resize(size_t(Left));
    // The second resize trims the buffer to what Read delivered, so FEnd never covers bytes that
    // were not read.
    FOwnBuffer.resize(size_t(Stream.Read(FOwnBuffer.data(), Left)));
    FStart = reinterpret_cast<const uint8_t*>(FOwnBuffer.data());
    FEnd = FStart + FOwnBuffer.size();
  }
  FCur = FStart;
  // The first object read from memory already reaches this mark. That call of ForgetRead gives
  // nothing back yet but sets the next mark one step further on.
  FForgetAt = FStart;
  FSerial = ++NextSerial;
  ActiveReaders().push_back(this);
}

TReader::~TReader() {
  // A reader used without ReadRootComponent leaves its dotted references to the global retry.
  if (FDottedLive) try {
      MoveDottedToPending();
    } catch (...) {
    }
  auto& Readers = ActiveReaders();
  Readers.erase(std::remove(Readers.begin(), Readers.end(), this), Readers.end());
  try {
    // Leaves the stream just behind the last byte consumed, although the buffer may have been
    // filled to the end. Starting at 100 and consuming 40 bytes gives 140.
    FStream.SetPosition(FStreamStart + (FCur - FStart));
  } catch (...) {
  }
}

void TReader::SetFixupFlag(TComponent* Instance, bool On) {
  TClassesInternals::SetState(Instance, csFixups, On);
}
void TReader::SetReadingFlags(TComponent* Instance, bool On) {
  TClassesInternals::SetState(Instance, csLoading, On);
  TClassesInternals::SetState(Instance, csReading, On);
}

void TReader::ForgetRead(const uint8_t* Upto) {
  // A mapped file's bytes behind the reader go back to the file cache as it moves on, so that a
  // large read does not hold the whole file as well as the tree; a view of them still reads the
  // same, fetched again. Done every few megabytes, a little behind.
  constexpr size_t Step = size_t(4) << 20, Margin = size_t(256) << 10;
  // ResolveDotted also passes the addresses of names that were decoded into strings of their own.
  // Those lie outside the buffer and say nothing about progress through it.
  if (Upto < FStart || Upto > FEnd) return;
  size_t Offset = size_t(Upto - FStart);
  // With nothing forgotten yet and the reader at 5 MiB, the first 4.75 MiB are given back,
  // FForgotten becomes 4.75 MiB and the next call is due at 9 MiB.
  if (Offset > FForgotten + Margin) {
    FMem->Forget(FStreamStart + int64_t(FForgotten), int64_t(Offset - Margin - FForgotten));
    FForgotten = Offset - Margin;
  }
  // Capped at the end of the buffer, so the mark is never a pointer beyond it.
  FForgetAt = Upto + std::min(Step, size_t(FEnd - Upto));
}

void TReader::ReadError() {
  throw EReadError(RtlMsg::ReadError);
}

const uint8_t* TReader::Need(size_t Count) {
  // Compares with the bytes left instead of computing FCur + Count, so a huge length from the
  // stream cannot run past the address range. On failure the cursor has not moved.
  if (size_t(FEnd - FCur) < Count) ReadError();
  const uint8_t* P = FCur;
  FCur += Count;
  return P;
}

// Returns only when the handler set Handled; without a handler, or with one that leaves it false,
// the message is thrown as EReadError. Callers that go on afterwards must leave the stream at the
// next value.
bool TReader::Error(const String& Message) {
  bool Handled = false;
  if (OnError) OnError(this, Message, Handled);
  if (!Handled) throw EReadError(Message);
  return true;
}

TReadErrorPlace TReader::ErrorPlace() const {
  TReadErrorPlace Place;
  Place.FileName = FStream.SourceName();
  uint32_t I = FPlaceObject != UINT32_MAX ? FPlaceObject : FCurIndex;
  if (I < FLoaded.size() && FLoaded[I].Component()) {
    Place.ClassName = FLoaded[I].Component()->ClassName();
    Place.ObjectName = FLoaded[I].Component()->Name();
  }
  Place.PropertyName = String(FPlaceProperty);
  Place.Method = FPlaceMethod;
  return Place;
}

String ReadErrorText(const TReadErrorPlace& Where, const String& Message) {
  String Line;
  if (!Where.FileName.empty()) Line += Where.FileName + ": ";
  if (!Where.ClassName.empty())
    Line += "object " + Where.ClassName + (Where.ObjectName.empty() ? "" : " " + Where.ObjectName) + ": ";
  if (!Where.PropertyName.empty()) Line += "property " + Where.PropertyName + ": ";
  if (!Where.Method.empty()) Line += "method " + Where.Method + ": ";
  return Line + Message;
}

void CheckFieldsFilled(TComponent* Root, const String& Source) {
  TComponent* Stray = nullptr;
  String Field = EmptyField(Root, Stray);
  if (Field.empty()) return;
  String Message = Format(RtlMsg::EmptyField, Root->ClassName(), Field);
  if (Stray) Message += Format(RtlMsg::StrayComponent, Stray->Name());
  throw EReadError(ReadErrorText(
      {Source, Stray ? String(Stray->ClassName()) : String(), Stray ? Stray->Name() : String(), "", ""},
      Message));
}

// References are assigned long after their object was read, when OnError may have changed. The
// handler that was in force for that object is put in place for this one message and the present
// one restored afterwards.
bool TReader::ReportAt(uint32_t ObjIndex, std::string_view Property, const String& Message) {
  TRestore<std::string_view> SaveProperty(FPlaceProperty);
  TRestore<uint32_t> SaveObject(FPlaceObject);
  FPlaceProperty = Property;
  FPlaceObject = ObjIndex;
  if (ObjIndex >= FLoaded.size()) return Error(Message);
  TReaderError Saved = OnError;
  const THandlerRun* Run = HandlerRunOf(ObjIndex);
  // No run means the object was read without a handler, so the message has to be thrown.
  if (!Run)
    OnError = {};
  else if (Run->OnComponent)
    OnError = FHandlers[Run->Handler].On(FLoaded[ObjIndex].Component());
  else
    OnError = FHandlers[Run->Handler];
  try {
    Error(Message);
  } catch (...) {
    OnError = Saved;
    throw;
  }
  OnError = Saved;
  return true;
}

// --- Values -----------------------------------------------------------------------------------
void TReader::ReadSignature() {
  if (FEnd - FCur < 4 || std::memcmp(FCur, "TPF0", 4) != 0) throw EReadError(RtlMsg::InvalidImage);
  FCur += 4;
}

TValueType TReader::ReadValue() {
  return TValueType(*Need(1));
}

// Looks at the type without consuming it, so a caller can still skip or read the value whole.
TValueType TReader::NextValue() {
  if (FCur >= FEnd) ReadError();
  return TValueType(*FCur);
}

// The terminator is left in place; ReadListEnd has to consume it after the loop.
bool TReader::EndOfList() {
  return NextValue() == vaNull;
}

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) ValueError();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) ValueError();
}

int32_t TReader::ReadInteger() {
  switch (ReadValue()) {
    case vaInt8:
      // The signed types extend the sign: the byte FF gives -1. The wider cases put their bytes
      // together low byte first, whatever the order of the machine.
      return int8_t(*Need(1));
    case vaInt16: {
      const uint8_t* P = Need(2);
      return int16_t(uint16_t(P[0] | (P[1] << 8)));
    }
    case vaInt32: {
      const uint8_t* P = Need(4);
      return int32_t(uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) |
                     (uint32_t(P[3]) << 24));
    }
    default:
      ValueError();
  }
}

int64_t TReader::ReadInt64() {
  if (NextValue() != vaExtended) return ReadInteger();
  ReadValue();
  int64_t V;
  // DecodeInt64 refuses fractions and numbers outside 64 bits, so 2.5 is an error here and is not
  // rounded.
  if (!DecodeInt64(Need(10), V)) ValueError();
  return V;
}

Extended TReader::ReadFloat() {
  if (NextValue() != vaExtended) return ReadInteger();
  ReadValue();
  return DecodeExtended(Need(10));
}

Currency TReader::ReadCurrency() {
  // Widened to 64 bits before the multiplication, as the scaled amount of a large 32-bit integer
  // does not fit in 32 bits.
  if (NextValue() != vaExtended) return Currency::FromScaled(int64_t(ReadInteger()) * Currency::Scale);
  ReadValue();
  Currency C;
  if (!DecodeCurrency(Need(10), C)) ValueError();
  return C;
}

TDateTime TReader::ReadDate() {
  return TDateTime(double(ReadFloat()));
}

bool TReader::ReadBoolean() {
  TValueType T = ReadValue();
  if (T != vaFalse && T != vaTrue) ValueError();
  return T == vaTrue;
}

// One length byte and then up to 255 bytes, returned as a view into the buffer. The bytes are
// still CP932; callers decode them where they need text.
std::string_view TReader::ReadStr() {
  size_t N = *Need(1);
  return {reinterpret_cast<const char*>(Need(N)), N};
}

namespace {
uint32_t Le32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
}  // namespace

String TReader::ReadString() {
  size_t N;
  switch (ReadValue()) {
    case vaString:
      N = *Need(1);
      break;
    case vaLString:
      N = Le32(Need(4));
      break;
    default:
      ValueError();
  }
  // Need checks the length against the bytes left before anything is decoded, so a false length
  // fails here without a large allocation.
  return Cp932Decode({reinterpret_cast<const char*>(Need(N)), N});
}

String TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return Cp932Decode(ReadStr());
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    default:
      ValueError();
  }
}

void TReader::SkipValue() {
  SkipValue(FObjectDepth);
}

// Must consume exactly the bytes that reading the value would. Lists and collections recurse one
// level deeper, and CheckDepth bounds that.
void TReader::SkipValue(int Depth) {
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      return;
    case vaList:
      CheckDepth(Depth);
      while (!EndOfList()) SkipValue(Depth + 1);
      ReadListEnd();
      return;
    case vaInt8:
      Need(1);
      return;
    case vaInt16:
      Need(2);
      return;
    case vaInt32:
      Need(4);
      return;
    case vaExtended:
      Need(10);
      return;
    case vaString:
    case vaIdent:
      // The inner call reads the length byte, the outer one steps over that many bytes.
      Need(*Need(1));
      return;
    case vaBinary:
    case vaLString:
      Need(Le32(Need(4)));
      return;
    case vaSet:
      // A set is a run of names closed by an empty one, not by the null value that ends a list.
      while (!ReadStr().empty()) {
      }
      return;
    case vaCollection:
      CheckDepth(Depth);
      while (!EndOfList()) {
        // An item may carry an integer in front of its property list; ReadCollection accepts and
        // ignores it in the same way.
        if (IsIntValue(NextValue())) ReadInteger();
        ReadListBegin();
        SkipProperties(Depth + 1);
      }
      ReadListEnd();
      return;
    default:
      ValueError();
  }
}

void TReader::SkipProperties(int Depth) {
  while (!EndOfList()) {
    ReadStr();
    SkipValue(Depth);
  }
  ReadListEnd();
}

// --- Objects ----------------------------------------------------------------------------------
namespace {
TComponent* Construct(std::string_view ClassName, TComponent* Owner) {
  TClass Class = FindClass(ClassName);
  // A class without a creation function cannot be made from a stream and is reported like an
  // unknown one.
  if (!Class->CreateComponent) throw EClassNotFound(Format(RtlMsg::ClassNotFound, String(ClassName)));
  return Class->CreateComponent(Owner);
}
}  // namespace

// A given Root is filled in; with null the root is constructed from the stored class name. The
// tree is read first, then local names are resolved, Loaded is called, and dotted names are tried
// last. An exception on the way undoes the read through Cleanup.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
  try {
    ReadSignature();
    // A byte from F0 to FF is a prefix with flags in its low half, F2 giving flags 2. Other bytes
    // are already the length of the class name, so a class name must be shorter than 240 bytes.
    if ((NextValue() & 0xF0) == 0xF0) {
      uint8_t Flags = *Need(1) & 0x0F;
      if (Flags & ffChildPos) ReadInteger();
    }
    std::string_view ClassName = ReadStr();
    std::string_view StoredName = ReadStr();
    if (Root) {
      FRoot = Root;
      // False records that the caller supplied this object, so Cleanup resets its state but does
      // not destroy it.
      FLoaded.emplace_back(Root, false);
    } else {
      FRoot = Construct(ClassName, nullptr);
      FLoaded.emplace_back(FRoot, true);
    }
    SetReadingFlags(FRoot, true);
    FRoot->SetName(Cp932Decode(StoredName));
    FCurIndex = 0;
    FOwner = FParent = FRoot;
    FRoot->ReadState(this);
    for (auto& E : FLoaded)
      if (TComponent* C = E.Component()) TClassesInternals::SetState(C, csReading, false);
    // Waits until the whole tree exists, since a name may refer to a component that comes later in
    // the stream. Loaded then finds these references assigned.
    ResolveLocal();
    // An entry is forgotten when its component goes, so each is looked at afresh.
    for (size_t I = 0; I < FLoaded.size(); ++I)
      if (TComponent* C = FLoaded[I].Component()) C->Loaded();
    TStreamsImpl::RetryPending(this);
    for (auto& E : FLoaded)
      if (TComponent* C = E.Component(); C && C->InState(csFixups) && TStreamsImpl::PendingHead(C) == NoSlot)
        SetFixupFlag(C, false);
  } catch (...) {
    Cleanup();
    throw;
  }
  TComponent* Result = FRoot;
  // Swapping with a temporary frees the memory as well. An empty list also makes ForgetLoaded
  // return at once for this reader.
  decltype(FLoaded)().swap(FLoaded);
  FHandlers.clear();
  FHandlerRuns.clear();
  FHandlerApart.clear();
  FLoadedIndex.reset();
  return Result;
}

void TReader::Cleanup() {
  FFixups.clear();
  ClearDotted();
  FDottedLive = 0;
  TStreamsImpl::RemoveSerial(FSerial);
  std::unordered_set<TComponent*> Made;
  for (auto& E : FLoaded) {
    if (!E.Component()) continue;
    if (E.Constructed())
      Made.insert(E.Component());
    else
      SetReadingFlags(E.Component(), false);
  }
  // Destroying the top-most constructed objects takes everything constructed below them; the
  // latest first, so nothing constructed later is left pointing at a destroyed owner.
  for (size_t I = FLoaded.size(); I-- > 0;) {
    TLoadedEntry& E = FLoaded[I];
    if (!E.Constructed() || !E.Component()) continue;
    TComponent* Owner = E.Component()->Owner();
    if (Owner && Made.count(Owner)) continue;
    try {
      E.Component()->Destroy();
    } catch (...) {
    }
  }
  decltype(FLoaded)().swap(FLoaded);
  FHandlers.clear();
  FHandlerRuns.clear();
  FHandlerApart.clear();
  FLoadedIndex.reset();
  FRoot = nullptr;
}

TComponent* TReader::ReadComponent(TComponent* Component) {
  uint8_t Flags = 0;
  int32_t ChildPos = -1;
  if ((NextValue() & 0xF0) == 0xF0) {
    Flags = *Need(1) & 0x0F;
    if (Flags & ffChildPos) ChildPos = ReadInteger();
  }
  if (FMem && FCur >= FForgetAt) ForgetRead(FCur);
  std::string_view ClassName = ReadStr();
  String Name = Cp932Decode(ReadStr());
  CheckDepth(FObjectDepth + 1);
  TComponent* Result = Component;
  bool Constructed = false;
  if (!Result && (Flags & ffInherited) && FOwner) Result = FOwner->FindComponent(Name);
  if (!Result && FOwner) TClassesInternals::PrefetchName(FOwner, Name);
  if (PrefetchGlobalName && !Name.empty()) PrefetchGlobalName(Name);
  if (!Result) {
    Result = Construct(ClassName, FOwner);
    Constructed = true;
  }
  auto Index = uint32_t(FLoaded.size());
  FLoaded.emplace_back(Result, Constructed);
  if (FLoadedIndex) FLoadedIndex->emplace(Result, Index);
  SetReadingFlags(Result, true);
  if (Result->Name() != Name) Result->SetName(Name);
  if (ChildPos >= 0 && FParent) FParent->SetChildOrder(Result, ChildPos);
  TRestore<uint32_t> SaveIndex(FCurIndex);
  TRestore<int> SaveDepth(FObjectDepth);
  FCurIndex = Index;
  ++FObjectDepth;
  Result->ReadState(this);
  return Result;
}

void TReader::KeepHandler(uint32_t Index) {
  if (!OnError) return;  // no run: no handler
  // A handler whose data is the component itself differs from one object to the next in that
  // pointer only. Treating these as equal lets a long row of components share one stored handler.
  bool OnComponent = OnError.Data() == FLoaded[Index].Component();
  uint32_t Handler;
  if (!FHandlers.empty() && FHandlers.back().SameCall(OnError) &&
      (OnComponent || FHandlers.back().Data() == OnError.Data())) {
    Handler = uint32_t(FHandlers.size() - 1);
  } else {
    FHandlers.push_back(OnError);
    Handler = uint32_t(FHandlers.size() - 1);
  }
  THandlerRun* Last = FHandlerRuns.empty() ? nullptr : &FHandlerRuns.back();
  // Ten objects in a row with the same handler make one run from 0 to 10, End being exclusive.
  // Runs are appended in rising order without overlap, which the binary search in HandlerRunOf
  // needs.
  if (Last && Last->End == Index && Last->Handler == Handler && Last->OnComponent == OnComponent) {
    ++Last->End;
  } else if (!Last || Last->End <= Index) {
    FHandlerRuns.push_back({Index, Index + 1, Handler, OnComponent});
  } else {
    FHandlerApart[Index] = {Index, Index + 1, Handler, OnComponent};  // an object read again
  }
}

const TReader::THandlerRun* TReader::HandlerRunOf(uint32_t Index) const {
  // An object read again has its later handler here, and that one takes precedence over the run
  // covering its index.
  if (auto It = FHandlerApart.find(Index); It != FHandlerApart.end()) return &It->second;
  // Finds the first run starting after Index and steps back one. With runs 0 to 3 and 5 to 8,
  // index 4 lands on the first, whose End is 3, and so has no handler.
  auto It = std::upper_bound(FHandlerRuns.begin(), FHandlerRuns.end(), Index,
                             [](uint32_t I, const THandlerRun& R) { return I < R.Start; });
  if (It == FHandlerRuns.begin()) return nullptr;
  --It;
  return Index < It->End ? &*It : nullptr;
}

void TReader::ReadData(TComponent* Instance) {
  // A ReadState may pass on a different instance from the object being read; the handler is noted
  // only when the two agree.
  if (FCurIndex < FLoaded.size() && FLoaded[FCurIndex].Component() == Instance) KeepHandler(FCurIndex);
  while (!EndOfList()) ReadProperty(Instance, FObjectDepth);
  ReadListEnd();
  // Two lists follow each other, properties and then children. Owner and parent change only for
  // the second, and the TRestore objects undo that even when a child fails.
  TRestore<TComponent*> SaveOwner(FOwner);
  TRestore<TComponent*> SaveParent(FParent);
  FParent = Instance->GetChildParent();
  FOwner = Instance->GetChildOwner();
  if (!FOwner) FOwner = FRoot;
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

// --- Properties -------------------------------------------------------------------------------
void TReader::PropertyError(const String& Message, int Depth) {
  // Error throws unless the handler accepts the message, and only then is the value skipped. This
  // is for a value still untouched; once its bytes are consumed, Error alone has to be used.
  Error(Message);
  SkipValue(Depth);
}

void TReader::ReadProperty(TPersistent* Instance, int Depth) {
  std::string_view Path = ReadStr();
  TRestore<std::string_view> SaveProperty(FPlaceProperty);
  FPlaceProperty = Path;
  TObject* Target = Instance;
  size_t Start = 0;
  // Walks the path one segment at a time. For "Font.Name" the first round moves Target to the
  // object behind Font and the second reads the value into its Name.
  for (;;) {
    size_t Dot = Path.find('.', Start);
    std::string_view Segment = Path.substr(Start, Dot == std::string_view::npos ? Dot : Dot - Start);
    PPropInfo Prop = GetPropInfo(Target->ClassType(), Segment);
    if (Dot == std::string_view::npos) {
      if (Prop) return ReadPropValue(Target, Prop, Depth);
      // A value the class stores itself (a grid's column widths): it reads the value whole.
      if (Target == Instance)
        if (const TDefinedProperty* D = Instance->ClassType()->DefinedProperty(Segment)) {
          try {
            D->Read(Instance, *this);
          } catch (const EReadError&) {
            // The stream itself is at fault, so the error goes on as it is. Other exceptions mean
            // that the value was refused and are offered to the handler.
            throw;
          } catch (const Exception& E) {
            Error(E.Message());
          }
          return;
        }
      // The design position, which components carry without publishing it.
      auto* C = Target == Instance ? DynCast<TComponent>(Instance) : nullptr;
      bool Left = SameText(Segment, "Left");
      if (C && (Left || SameText(Segment, "Top"))) {
        if (!IsIntValue(NextValue())) return PropertyError(RtlMsg::InvalidPropertyValue, Depth);
        uint32_t V = uint16_t(ReadInteger());
        uint32_t DI = uint32_t(C->DesignInfo());
        // Left takes the low 16 bits and Top the high ones, the other half being kept. Left 16 and
        // Top 32 give 0x00200010, and a negative Left of -1 becomes FFFF without touching Top.
        DI = Left ? (DI & 0xFFFF0000u) | V : (DI & 0xFFFFu) | (V << 16);
        C->SetDesignInfo(int32_t(DI));
        return;
      }
      return PropertyError(RtlMsg::UnknownProperty, Depth);
    }
    // A dotted name goes through objects that are not components, as the writer writes them: never
    // through a reference into another component.
    TClass Class = Prop && Prop->PropType->Kind == tkClass ? Prop->PropType->ClassType() : nullptr;
    TObject* Inner =
        Class && !Class->InheritsFrom(TComponent::StaticClass()) ? GetObjectProp(Target, Prop) : nullptr;
    if (!Inner || !Inner->Is<TPersistent>()) return PropertyError(RtlMsg::UnknownProperty, Depth);
    Target = Inner;
    Start = Dot + 1;
  }
}

void TReader::ReadPropValue(TObject* Instance, PPropInfo Prop, int Depth) {
  const TTypeInfo* Type = Prop->PropType;
  TValueType T = NextValue();
  auto Bad = [&] { PropertyError(RtlMsg::InvalidPropertyValue, Depth); };
  if (!Prop->HasWriter && !(Type->Kind == tkClass && T == vaCollection)) return Bad();
  // The value has been read; what the property makes of it may still be refused.
  auto Assign = [&](auto&& Fn) {
    try {
      Fn();
    } catch (const Exception& E) {
      Error(E.Message());
    }
  };
  switch (Type->Kind) {
    case tkInteger:
    case tkInt64: {
      if (T == vaIdent && !Type->Idents.empty()) {
        String Ident;
        try {
          Ident = ReadIdent();
        } catch (const EEncodingError& E) {
          return void(Error(E.Message()));
        }
        int64_t V;
        if (!IdentToInt(Type, Ident, V)) return void(Error(RtlMsg::InvalidPropertyValue));
        return Assign([&] { SetOrdProp(Instance, Prop, V); });
      }
      if (!IsIntValue(T) && T != vaExtended) return Bad();
      int64_t V;
      if (IsIntValue(T)) {
        V = ReadInteger();
      } else {
        ReadValue();
        if (!DecodeInt64(Need(10), V)) return void(Error(RtlMsg::InvalidPropertyValue));
      }
      if (V < Type->MinValue || V > Type->MaxValue) return void(Error(RtlMsg::InvalidPropertyValue));
      return Assign([&] { SetOrdProp(Instance, Prop, V); });
    }
    case tkChar: {
      if (T != vaString && T != vaLString) return Bad();
      ReadValue();
      size_t N = T == vaString ? *Need(1) : Le32(Need(4));
      const uint8_t* P = Need(N);
      if (N != 1) return void(Error(RtlMsg::InvalidPropertyValue));
      return Assign([&] { SetOrdProp(Instance, Prop, *P); });
    }
    case tkEnumeration: {
      if (!IsIdentValue(T)) return Bad();
      String Ident;
      try {
        Ident = ReadIdent();
      } catch (const EEncodingError& E) {
        return void(Error(E.Message()));
      }
      int V = GetEnumValue(Type, Ident);
      if (V < 0) return void(Error(RtlMsg::InvalidPropertyValue));
      return Assign([&] { SetOrdProp(Instance, Prop, V); });
    }
    case tkSet: {
      if (T != vaSet) return Bad();
      ReadValue();
      const TTypeInfo* Comp = Type->CompType();
      uint32_t Bits = 0;
      bool Ok = true;
      for (std::string_view N = ReadStr(); !N.empty(); N = ReadStr()) {
        int V = Comp ? GetEnumValue(Comp, N) : -1;
        if (V < 0 || V > 31)
          Ok = false;
        else
          Bits |= 1u << V;
      }
      if (!Ok) return void(Error(RtlMsg::InvalidPropertyValue));
      return Assign([&] { SetOrdProp(Instance, Prop, Bits); });
    }
    case tkFloat: {
      if (!IsIntValue(T) && T != vaExtended) return Bad();
      if (Type->FloatType == ftCurr) {
        Currency C;
        if (IsIntValue(T)) {
          C = Currency::FromScaled(int64_t(ReadInteger()) * Currency::Scale);
        } else {
          ReadValue();
          if (!DecodeCurrency(Need(10), C)) return void(Error(RtlMsg::InvalidPropertyValue));
        }
        return Assign([&] { SetCurrProp(Instance, Prop, C); });
      }
      Extended V;
      if (IsIntValue(T)) {
        V = ReadInteger();
      } else {
        ReadValue();
        V = DecodeExtended(Need(10));
      }
      Extended Limit = Type->FloatType == ftSingle   ? Extended(FLT_MAX)
                       : Type->FloatType == ftDouble ? Extended(DBL_MAX)
                                                     : LDBL_MAX;
      if (!std::isfinite(V) || std::fabs(V) > Limit) return void(Error(RtlMsg::InvalidPropertyValue));
      return Assign([&] { SetFloatProp(Instance, Prop, V); });
    }
    case tkString:
    case tkLString:
    case tkWString: {
      if (T != vaString && T != vaLString) return Bad();
      String S;
      try {
        S = ReadString();
      } catch (const EEncodingError& E) {
        return void(Error(E.Message()));
      }
      if (OnValue) OnValue(Instance, Prop, S);
      return Assign([&] { SetStrProp(Instance, Prop, S); });
    }
    case tkClass: {
      TClass Class = Type->ClassType();
      if (Class && Class->InheritsFrom(TComponent::StaticClass())) {
        if (T == vaNil) {
          ReadValue();
          return Assign([&] { SetObjectProp(Instance, Prop, nullptr); });
        }
        if (T != vaIdent && T != vaFalse && T != vaTrue) return Bad();
        if (T == vaIdent) {
          // CP932 has no trail byte '.', so the raw bytes tell a dotted name as well as the text.
          ReadValue();
          std::string_view Raw = ReadStr();
          if (OnValue) {
            String Name;
            try {
              Name = Cp932Decode(Raw);
            } catch (const EEncodingError& E) {
              return void(Error(E.Message()));
            }
            OnValue(Instance, Prop, Name);
            if (Name.empty()) return;
            if (Name.find('.') == String::npos) return RecordReference(Instance, Prop, std::move(Name));
            FDottedNames.push_back(std::move(Name));
            return RecordDotted(Instance, Prop, FDottedNames.back(), true);
          }
          if (Raw.find('.') != std::string_view::npos) return RecordDotted(Instance, Prop, Raw);
          String Name;
          try {
            Name = Cp932Decode(Raw);
          } catch (const EEncodingError& E) {
            return void(Error(E.Message()));
          }
          return RecordReference(Instance, Prop, std::move(Name));
        }
        return RecordReference(Instance, Prop, ReadIdent());
      }
      if (Class && Class->InheritsFrom(TCollection::StaticClass()) && T == vaCollection) {
        auto* Coll = static_cast<TCollection*>(GetObjectProp(Instance, Prop));
        if (!Coll) return Bad();
        return ReadCollection(Coll, Depth);
      }
      return Bad();
    }
    case tkMethod: {
      if (!IsIdentValue(T)) return Bad();
      if (T == vaNil) {
        ReadValue();
        return Assign([&] { SetMethodProp(Instance, Prop, TMethod{}); });
      }
      String Ident;
      try {
        Ident = ReadIdent();
      } catch (const EEncodingError& E) {
        return void(Error(E.Message()));
      }
      const TPublishedMethod* Code = FRoot ? FRoot->ClassType()->MethodAddress(Ident) : nullptr;
      if (!Code) {
        TRestore<String> SaveMethod(FPlaceMethod);
        FPlaceMethod = Ident;
        return void(Error(RtlMsg::InvalidPropertyValue));
      }
      return Assign([&] { SetMethodProp(Instance, Prop, TMethod{Code, FRoot}); });
    }
    default:
      return Bad();
  }
}

namespace {
// The items of a collection and the objects a reader reaches inside them (nested objects and
// collections, as the writer walks them): what can hold a reference recorded within an item.
void CollectHolders(TCollection* Collection, std::unordered_set<const TObject*>& Out, int Depth);
void CollectInside(TObject* Object, std::unordered_set<const TObject*>& Out, int Depth) {
  // An object already in the set is not entered again, which ends the walk where objects refer to
  // each other in a circle.
  if (!Out.insert(Object).second || Depth >= MaxStreamNesting) return;
  for (PPropInfo Prop : Object->ClassType()->Props) {
    TClass Class = Prop->PropType->Kind == tkClass ? Prop->PropType->ClassType() : nullptr;
    // A property of a component class refers to another object rather than containing it, so
    // nothing behind it belongs to the item.
    if (!Class || Class->InheritsFrom(TComponent::StaticClass())) continue;
    TObject* Inner = GetObjectProp(Object, Prop);
    if (auto* C = Inner ? DynCast<TCollection>(Inner) : nullptr)
      CollectHolders(C, Out, Depth + 1);
    else if (Inner)
      CollectInside(Inner, Out, Depth + 1);
  }
}
void CollectHolders(TCollection* Collection, std::unordered_set<const TObject*>& Out, int Depth) {
  for (int I = 0; I < Collection->Count(); ++I) CollectInside(Collection->GetItem(I), Out, Depth);
}
}  // namespace

void RemoveFixupsInside(TCollectionItem* Item) {
  // The mark is set when a reference is recorded within the item, so an item without any avoids
  // the scan of readers and list.
  if (!TClassesInternals::HasFixups(Item)) return;
  TClassesInternals::SetHasFixups(Item, false);
  for (TReader* R : ActiveReaders()) {
    std::erase_if(R->FFixups, [Item](const TReader::TLocalFixup& F) { return F.Item == Item; });
    for (size_t I = R->FDottedNext; I < R->FDotted.size(); ++I)
      if (R->FDotted[I].Target && R->DottedItem(I) == Item) R->DropDotted(I);
  }
  TPendingList& L = Pending();
  for (size_t S = 0; S < L.Items.size(); ++S)
    if (L.Items[S].Instance && L.Items[S].Item == Item) TStreamsImpl::Release(uint32_t(S));
}

void TReader::ReadCollection(TCollection* Collection, int Depth) {
  ReadValue();
  CheckDepth(Depth);
  Collection->BeginUpdate();
  try {
    if (Collection->Count() > 0) {
      // Clearing destroys the items: references still waiting to be assigned to one of them or to
      // an object inside one (the collection read twice, or read into an instance that has items)
      // go first, in one pass over the list rather than the pass each item's end would make.
      std::unordered_set<const TObject*> Gone;
      CollectHolders(Collection, Gone, 0);
      for (TReader* R : ActiveReaders()) {
        std::erase_if(R->FFixups, [&](const TLocalFixup& F) { return Gone.count(F.Target) > 0; });
        for (size_t I = R->FDottedNext; I < R->FDotted.size(); ++I)
          if (R->FDotted[I].Target && Gone.count(R->FDotted[I].Target)) R->DropDotted(I);
      }
      TPendingList& L = Pending();
      for (size_t I = 0; I < L.Items.size(); ++I)
        if (L.Items[I].Instance && Gone.count(L.Items[I].Target)) TStreamsImpl::Release(uint32_t(I));
      // Their references are gone, so RemoveFixupsInside returns at once for these items instead
      // of scanning for each.
      for (const TObject* O : Gone)
        if (auto* Item = DynCast<TCollectionItem>(const_cast<TObject*>(O)))
          TClassesInternals::SetHasFixups(Item, false);
    }
    Collection->Clear();
    while (!EndOfList()) {
      if (IsIntValue(NextValue())) ReadInteger();  // the item's order: items are read in stream order
      ReadListBegin();
      TCollectionItem* Item = Collection->Add();
      TRestore<TCollectionItem*> SaveItem(FCurItem);
      FCurItem = Item;
      while (!EndOfList()) ReadProperty(Item, Depth + 1);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    // EndUpdate must balance BeginUpdate here too, but an exception of its own may not replace the
    // one being passed on.
    try {
      Collection->EndUpdate();
    } catch (...) {
    }
    throw;
  }
  Collection->EndUpdate();
}

// --- References -------------------------------------------------------------------------------
void TReader::RecordReference(TObject* Target, PPropInfo Prop, String Name) {
  // The component being read owns the reference. When no object is being read, the target itself
  // serves if it is a component; otherwise there is nobody to record it for and it is left out.
  TComponent* Instance =
      FCurIndex < FLoaded.size() ? FLoaded[FCurIndex].Component() : DynCast<TComponent>(Target);
  if (!Instance) return;
  SetFixupFlag(Instance, true);
  if (Name.find('.') == String::npos)
    FFixups.push_back({Instance, Target, Prop, std::move(Name), FCurIndex, FCurItem});
  else
    Pending().Add({Instance, Target, Prop, FRoot, std::move(Name), FSerial, FCurIndex, FCurItem});
  if (FCurItem) TClassesInternals::SetHasFixups(FCurItem, true);
}

void TReader::RecordDotted(TObject* Target, PPropInfo Prop, std::string_view Name, bool Decoded) {
  TComponent* Instance =
      FCurIndex < FLoaded.size() ? FLoaded[FCurIndex].Component() : DynCast<TComponent>(Target);
  if (!Instance) return;
  bool Ascii = true;
  for (char C : Name) Ascii &= uint8_t(C) < 0x80;
  if (!Ascii && !Decoded) {
    // Decoded text is kept by the reader; ASCII reads the same in both, so stays a view.
    try {
      FDottedNames.push_back(Cp932Decode(Name));
    } catch (const EEncodingError& E) {
      return void(Error(E.Message()));
    }
    Decoded = true;
  }
  // A view is found again by its place: a short string of the bytes read, its length before it.
  auto* Bytes = reinterpret_cast<const char*>(FStart);
  size_t Place = size_t(Name.data() - Bytes);
  if (!Decoded && !(Name.data() > Bytes && Name.data() + Name.size() <= reinterpret_cast<const char*>(FEnd) &&
                    Place < NameKept && uint8_t(Name.data()[-1]) == Name.size())) {
    FDottedNames.emplace_back(Name);
    Decoded = true;
  }
  uint32_t NameRef = Decoded ? uint32_t(FDottedNames.size() - 1) | NameKept : uint32_t(Place);
  SetFixupFlag(Instance, true);
  if (Target != Instance || FCurItem) FDottedApart.emplace(FDotted.size(), TDottedApart{Instance, FCurItem});
  if (FDottedProps.empty() || FDottedProps.back().second != Prop)
    FDottedProps.emplace_back(FDotted.size(), Prop);
  FDotted.push_back({Target, FCurIndex, NameRef});
  ++FDottedLive;
  if (FCurItem) TClassesInternals::SetHasFixups(FCurItem, true);
}

TComponent* TReader::DottedInstance(size_t I) const {
  if (!FDottedApart.empty())
    if (auto It = FDottedApart.find(I); It != FDottedApart.end()) return It->second.Instance;
  return static_cast<TComponent*>(FDotted[I].Target);
}

TCollectionItem* TReader::DottedItem(size_t I) const {
  if (!FDottedApart.empty())
    if (auto It = FDottedApart.find(I); It != FDottedApart.end()) return It->second.Item;
  return nullptr;
}

std::string_view TReader::DottedText(size_t I) const {
  uint32_t N = FDotted[I].Name;
  if (N & NameKept) return FDottedNames[N & ~NameKept];
  const char* P = reinterpret_cast<const char*>(FStart) + N;
  return {P, uint8_t(P[-1])};
}

PPropInfo TReader::DottedProp(size_t I) const {
  auto It = std::upper_bound(FDottedProps.begin(), FDottedProps.end(), I,
                             [](size_t J, const std::pair<size_t, PPropInfo>& Run) { return J < Run.first; });
  return std::prev(It)->second;
}

void TReader::ClearDotted() {
  decltype(FDotted)().swap(FDotted);
  FDottedNames.clear();
  FDottedApart.clear();
  FDottedProps.clear();
  FDottedNext = 0;
}

void TReader::DropDotted(size_t I) {
  TDottedFixup& F = FDotted[I];
  if (!F.Target) return;
  F.Target = nullptr;
  --FDottedLive;
}

void TReader::MoveDottedToPending() {
  for (; FDottedNext < FDotted.size(); ++FDottedNext) {
    size_t I = FDottedNext;
    TDottedFixup& F = FDotted[I];
    if (!F.Target) continue;
    TObject* Target = F.Target;
    TComponent* Instance = DottedInstance(I);
    TCollectionItem* Item = DottedItem(I);
    DropDotted(I);
    Pending().Add({Instance, Target, DottedProp(I), FRoot, String(DottedText(I)), FSerial, F.ObjIndex, Item});
  }
}

void TReader::ResolveDotted(std::exception_ptr& First) {
  String Head;  // one buffer for every first segment: the lookup takes a string
  // Where each name's first dot stands and the hash of what follows it, taken once for the
  // fetches ahead and the lookup, in a ring that spans the farthest of them.
  struct TNameAhead {
    uint32_t Hash;
    uint32_t Dot;  // UINT32_MAX: no dot
  };
  TNameAhead Ring[32];
  size_t HashedUpto = FDottedNext;
  auto Hashed = [&](size_t J) -> const TNameAhead& {
    for (; HashedUpto <= J; ++HashedUpto) {
      std::string_view Text = DottedText(HashedUpto);
      size_t D = Text.find('.');
      TNameAhead& A = Ring[HashedUpto % 32];
      A.Dot = D == std::string_view::npos ? UINT32_MAX : uint32_t(D);
      A.Hash = D == std::string_view::npos ? 0 : TClassesInternals::NameHash(Text.substr(D + 1));
    }
    return Ring[J % 32];
  };
  FForgetAt = FStart;  // the names come again in stream order
  FForgotten = 0;
  size_t Discarded = 0;
  for (; FDottedNext < FDotted.size(); ++FDottedNext) {
    size_t I = FDottedNext;
    // The entries behind are not looked at again: their memory goes back as the pass moves on,
    // as the slips' referrer lists grow meanwhile.
    if (I - Discarded >= (size_t(1) << 16)) {
      DiscardBlockPages(FDotted.data(), FDotted.capacity() * sizeof(TDottedFixup),
                        Discarded * sizeof(TDottedFixup), (I - Discarded) * sizeof(TDottedFixup));
      Discarded = I;
    }
    if (!FDotted[I].Target) continue;
    std::string_view Name = DottedText(I);
    if (FMem && reinterpret_cast<const uint8_t*>(Name.data()) >= FForgetAt)
      ForgetRead(reinterpret_cast<const uint8_t*>(Name.data()));
    size_t Dot = Name.find('.');
    Head.assign(Name.data(), Dot);
    TComponent* Found = FindGlobalComponent(Head);
    TDottedFixup& F = FDotted[I];
    if (!F.Target) continue;  // the lookup destroyed its holder
    if (!Found) {
      TObject* Held = nullptr;
      try {
        Held = GetObjectProp(F.Target, DottedProp(I));
      } catch (...) {
      }
      TObject* Target = F.Target;
      TComponent* Instance = DottedInstance(I);
      TCollectionItem* Item = DottedItem(I);
      DropDotted(I);
      if (!Held)
        Pending().Add({Instance, Target, DottedProp(I), FRoot, String(Name), FSerial, F.ObjIndex, Item});
      continue;
    }
    // The references that follow mostly name objects of the same owner: start fetching theirs,
    // so that the lookups overlap instead of each waiting for memory.
    auto Ahead = [&](size_t J, int Stage) {
      if (J >= FDotted.size() || !FDotted[J].Target) return;
      const TNameAhead& A = Hashed(J);
      if (A.Dot != UINT32_MAX)
        TClassesInternals::PrefetchName(Found, DottedText(J).substr(A.Dot + 1u), A.Hash, Stage);
    };
    Ahead(I + 24, 0);
    Ahead(I + 16, 1);
    Ahead(I + 8, 2);
    Ahead(I + 4, 3);
    std::string_view Rest = Name.substr(Dot + 1);
    TComponent* Ref =
        SameText(Rest, "Owner") ? Found : TClassesInternals::FindComponent(Found, Rest, Hashed(I).Hash);
    TObject* Target = F.Target;
    PPropInfo Prop = DottedProp(I);
    uint32_t ObjIndex = F.ObjIndex;
    if (!Ref) {
      // Named in a module being designed, it waits (and is written back as it was read).
      if (TComponent* Instance = DottedInstance(I); Instance && Instance->InState(csDesigning)) {
        TCollectionItem* Item = DottedItem(I);
        DropDotted(I);
        Pending().Add({Instance, Target, Prop, FRoot, String(Name), FSerial, ObjIndex, Item});
        continue;
      }
    }
    DropDotted(I);
    try {
      AssignReference(Target, Prop, Ref, ObjIndex);
    } catch (const Exception&) {
      if (!First) First = std::current_exception();
    }
  }
  ClearDotted();
}

void TReader::AssignReference(TObject* Target, PPropInfo Prop, TComponent* Reference, uint32_t ObjIndex) {
  TClass Class = Prop->PropType->ClassType();
  // An object of the wrong class is reported and the property left as it was. A null Reference
  // passes and clears the property.
  if (Reference && Class && !Reference->InheritsFrom(Class)) {
    ReportAt(ObjIndex, Prop->Name, RtlMsg::InvalidPropertyValue);
    return;
  }
  try {
    SetObjectProp(Target, Prop, Reference);
  } catch (const Exception& E) {
    ReportAt(ObjIndex, Prop->Name, E.Message());
  }
}

void TReader::ResolveLocal() {
  std::vector<TLocalFixup> Fixups;
  // The loop works on a list of its own, so a setter that records or removes references does not
  // move the entries it is walking.
  Fixups.swap(FFixups);
  for (size_t I = 0; I < Fixups.size(); ++I) {
    const TLocalFixup& F = Fixups[I];
    // Plain names are looked up under the root, whichever object recorded them. A name that is not
    // found yields null, which is assigned.
    TComponent* Ref = SameText(F.Name, "Owner") ? FRoot : FRoot->FindComponent(F.Name);
    AssignReference(F.Target, F.Prop, Ref, F.ObjIndex);
  }
}
