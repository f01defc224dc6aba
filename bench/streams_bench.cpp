// Component streams: writing and reading trees of 10^4..10^6 small objects with one reference each,
// in the binary and the text form. Every object sits in a folder under the root, so each reference
// is written as "folder.name" and resolved after Loaded through the global lookup; the cross-stream
// case reads a stream whose references all wait for a second stream's objects.
//
// The write and read benchmarks write or read once before they are timed: the first passes at a
// size run on memory the process has not used yet, and were a quarter to a third slower at 10^6 for
// two or three repetitions while the system faulted it in. The figures are for a process that has
// read a book of the size before. (The retry's reading is untimed in every iteration already.)
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>

#include "platform/streams/Streams.h"

namespace {

// The global lookup: folders by name, as data objects are found by their identifier.
std::unordered_map<std::string, TComponent*>& Folders() {
  static std::unordered_map<std::string, TComponent*> Map;
  return Map;
}
TComponent* FindFolder(const String& Name) {
  auto It = Folders().find(UpperCase(Name));
  return It == Folders().end() ? nullptr : It->second;
}

class TBenchItem : public TComponent {
  KIV_CLASS(TBenchItem, TComponent)
 public:
  explicit TBenchItem(TComponent* AOwner) : TComponent(AOwner) {}
  int32_t FValue = 0;
  String FCode;
  TBenchItem* FRef = nullptr;
};

class TBenchFolder : public TComponent {
  KIV_CLASS(TBenchFolder, TComponent)
 public:
  explicit TBenchFolder(TComponent* AOwner) : TComponent(AOwner) {}
  void SetName(const String& NewName) override {
    Folders().erase(UpperCase(Name()));
    TComponent::SetName(NewName);
    if (!NewName.empty()) Folders()[UpperCase(NewName)] = this;
  }
  void Destroy() override {
    Folders().erase(UpperCase(Name()));
    TComponent::Destroy();
  }
  // Like the folders of slips: an insertion is not passed on to the many items (the component
  // model's way would make filling a folder quadratic).
  void Notification(TComponent* Component, TOperation Operation) override {
    if (Operation != opInsert) TComponent::Notification(Component, Operation);
  }
  TComponent* GetChildOwner() override { return this; }
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    TComponent::GetChildren(Proc, Root);
    for (int I = 0; I < GetComponentCount(); ++I) Proc(ComponentAt(I));
  }
};

class TBenchBook : public TComponent {
  KIV_CLASS(TBenchBook, TComponent)
 public:
  explicit TBenchBook(TComponent* AOwner) : TComponent(AOwner) {}
  TComponent* GetChildOwner() override { return this; }
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    TComponent::GetChildren(Proc, Root);
    for (int I = 0; I < GetComponentCount(); ++I) Proc(ComponentAt(I));
  }
};

TClass TBenchItem::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBenchItem>()
                                     .Property("Value", &TBenchItem::FValue)
                                     .Default(0)
                                     .Property("Code", &TBenchItem::FCode)
                                     .Property("Ref", &TBenchItem::FRef)
                                     .Build();
  return &Info;
}
TClass TBenchFolder::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBenchFolder>().Build();
  return &Info;
}
TClass TBenchBook::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBenchBook>().Build();
  return &Info;
}

void Start() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  RegisterClasses({TBenchItem::StaticClass(), TBenchFolder::StaticClass(), TBenchBook::StaticClass()});
  FindGlobalComponent = FindFolder;
}

// A letter and a number (built by appending: GCC 12 warns falsely on "I" + std::to_string(...)).
std::string Numbered(char Letter, int64_t I) {
  std::string S(1, Letter);
  S.append(std::to_string(I));
  return S;
}

// A book named BookName with one folder of N items; item I refers to an item of the folder named
// Target (this book's own folder when Target is null), scattered so that lookups do not follow the
// order of reading.
TBenchBook* MakeBook(const char* BookName, const char* FolderName, int64_t N, TBenchFolder* Target) {
  auto* Book = new TBenchBook(nullptr);
  Book->SetName(BookName);
  auto* Folder = new TBenchFolder(Book);
  Folder->SetName(FolderName);
  std::vector<TBenchItem*> Items;
  Items.reserve(size_t(N));
  for (int64_t I = 0; I < N; ++I) {
    auto* It = new TBenchItem(Folder);
    It->SetName(Numbered('I', I));
    It->FValue = int32_t(I * 37);
    It->FCode = Numbered('C', I % 1000);
    Items.push_back(It);
  }
  for (int64_t I = 0; I < N; ++I) {
    int64_t J = (I * 7919 + 1) % N;
    Items[size_t(I)]->FRef =
        Target ? static_cast<TBenchItem*>(Target->GetComponent(int(J))) : Items[size_t(J)];
  }
  return Book;
}

std::string ToBinary(TComponent* Root) {
  TMemoryStream S;
  S.WriteComponent(Root);
  return std::string(S.Bytes());
}
std::string Convert(std::string_view In, void (*Fn)(TStream&, TStream&)) {
  TMemoryStream I(In), O;
  Fn(I, O);
  return std::string(O.Bytes());
}

// The streams of a book of N objects, made once per size.
struct TForms {
  std::string Binary, Text;
};
const TForms& FormsOf(int64_t N) {
  static std::map<int64_t, TForms> Cache;
  auto It = Cache.find(N);
  if (It != Cache.end()) return It->second;
  Start();
  TBenchBook* Book = MakeBook("Book", "Items", N, nullptr);
  TForms F;
  F.Binary = ToBinary(Book);
  F.Text = Convert(F.Binary, ObjectBinaryToText);
  Book->Destroy();
  return Cache[N] = std::move(F);
}

void Done(benchmark::State& State, size_t Bytes) {
  State.SetItemsProcessed(State.iterations() * State.range(0));
  State.SetBytesProcessed(State.iterations() * int64_t(Bytes));
}

void CheckRead(benchmark::State& State, TComponent* Root, int64_t N) {
  auto* Folder = static_cast<TComponent*>(Root->FindComponent("Items"));
  auto* Last = Folder ? static_cast<TBenchItem*>(Folder->FindComponent(Numbered('I', N - 1))) : nullptr;
  if (!Last || !Last->FRef || PendingFixupCount() != 0) State.SkipWithError("references not resolved");
}

// Times Write, which writes a book of State.range(0) objects into a stream, after one untimed
// write.
template <class TWrite>
void TimeWrites(benchmark::State& State, TWrite Write) {
  Start();
  TBenchBook* Book = MakeBook("Book", "Items", State.range(0), nullptr);
  size_t Bytes = 0;
  auto Once = [&] {
    TMemoryStream S;
    Write(Book, S);
    Bytes = size_t(S.Size());
    benchmark::DoNotOptimize(S.Memory());
  };
  Once();  // warming up
  for (auto _ : State) Once();
  Book->Destroy();
  Done(State, Bytes);
}

// Times Read, which reads a book of State.range(0) objects from Bytes bytes, after one untimed
// read; each tree is checked and freed outside the timing.
template <class TRead>
void TimeReads(benchmark::State& State, size_t Bytes, TRead Read) {
  Read()->Destroy();  // warming up
  for (auto _ : State) {
    TComponent* Root = Read();
    State.PauseTiming();
    CheckRead(State, Root, State.range(0));
    Root->Destroy();
    State.ResumeTiming();
  }
  Done(State, Bytes);
}

void BM_WriteBinary(benchmark::State& State) {
  TimeWrites(State, [](TComponent* Book, TMemoryStream& S) { S.WriteComponent(Book); });
}

void BM_ReadBinary(benchmark::State& State) {
  int64_t N = State.range(0);
  const std::string& Bin = FormsOf(N).Binary;
  TimeReads(State, Bin.size(), [&] {
    TMemoryStream S(Bin);
    return S.ReadComponent(nullptr);
  });
}

// The text form: writing is the binary stream converted to text, reading the text converted back
// and read.
void BM_WriteText(benchmark::State& State) {
  TimeWrites(State, [](TComponent* Book, TMemoryStream& T) {
    TMemoryStream S;
    S.WriteComponent(Book);
    S.SetPosition(0);
    ObjectBinaryToText(S, T);
  });
}

void BM_ReadText(benchmark::State& State) {
  int64_t N = State.range(0);
  const std::string& Text = FormsOf(N).Text;
  TimeReads(State, Text.size(), [&] {
    TMemoryStream T(Text), S;
    ObjectTextToBinary(T, S);
    S.SetPosition(0);
    return S.ReadComponent(nullptr);
  });
}

// Two streams: the first one's N references all name objects of the second, so they stay pending
// until the second stream is read, whose retry then resolves them together with its own N.
void BM_ReadAcrossStreams(benchmark::State& State) {
  Start();
  int64_t N = State.range(0);
  TBenchBook* Book = MakeBook("Book", "Items", N, nullptr);
  TBenchBook* Users = MakeBook("Users", "Uses", N, static_cast<TBenchFolder*>(Book->FindComponent("Items")));
  std::string BookBin = ToBinary(Book), UsersBin = ToBinary(Users);
  Users->Destroy();
  Book->Destroy();
  struct TRead {
    TComponent *Users, *Book;
    size_t Waiting;  // after the first stream
    void Destroy() {
      Book->Destroy();
      Users->Destroy();
    }
  };
  auto Read = [&] {
    TMemoryStream U(UsersBin), B(BookBin);
    TRead R;
    R.Users = U.ReadComponent(nullptr);
    R.Waiting = PendingFixupCount();
    R.Book = B.ReadComponent(nullptr);
    return R;
  };
  Read().Destroy();  // warming up
  for (auto _ : State) {
    TRead R = Read();
    State.PauseTiming();
    auto* Uses = R.Users->FindComponent("Uses");
    auto* First = Uses ? static_cast<TBenchItem*>(Uses->FindComponent("I0")) : nullptr;
    if (R.Waiting != size_t(N) || !First || !First->FRef || PendingFixupCount() != 0)
      State.SkipWithError("references across streams not resolved");
    R.Destroy();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * 2 * N);
  State.SetBytesProcessed(State.iterations() * int64_t(BookBin.size() + UsersBin.size()));
}

// The retry alone: N references wait for a folder that is then made outside any stream, and one
// global retry resolves them all.
void BM_GlobalRetry(benchmark::State& State) {
  Start();
  int64_t N = State.range(0);
  TBenchBook* Book = MakeBook("Book", "Items", N, nullptr);
  TBenchBook* Users = MakeBook("Users", "Uses", N, static_cast<TBenchFolder*>(Book->FindComponent("Items")));
  std::string UsersBin = ToBinary(Users);
  Users->Destroy();
  Book->Destroy();
  for (auto _ : State) {
    State.PauseTiming();
    TMemoryStream U(UsersBin);
    TComponent* UsersRoot = U.ReadComponent(nullptr);
    TBenchBook* Targets = MakeBook("Book", "Items", N, nullptr);
    State.ResumeTiming();
    GlobalFixupReferences();
    State.PauseTiming();
    if (PendingFixupCount() != 0) State.SkipWithError("references not resolved");
    UsersRoot->Destroy();
    Targets->Destroy();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * N);
}

void Sizes(benchmark::internal::Benchmark* B) {
  B->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_WriteBinary)->Apply(Sizes);
BENCHMARK(BM_ReadBinary)->Apply(Sizes);
BENCHMARK(BM_WriteText)->Apply(Sizes);
BENCHMARK(BM_ReadText)->Apply(Sizes);
BENCHMARK(BM_ReadAcrossStreams)->Apply(Sizes);
BENCHMARK(BM_GlobalRetry)->Apply(Sizes);
