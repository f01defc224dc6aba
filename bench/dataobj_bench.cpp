// The data object core's costs at the size of a year's book: resolving the references of journal
// lines into an account tree (each "Group.Account" found through the global lookup, then recorded as
// a deny-delete referrer), alone and as part of reading the lines; and freeing whole trees, with and
// without references between their objects. Each should grow linearly with the number of objects.
//
// Each case runs warm (the objects were just built and 10^4 of them fit in the cache) and cold (the
// caches are flushed before each timed step, as when a book is freed or referred to long after it
// was read): the cold ratio of 10^5 to 10^4 shows the growth of the work itself, the warm one adds
// the step from cache to memory.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/DataObj.h"
#include "platform/streams/Streams.h"

namespace {

// A journal line: one reference to its account, which refuses to go while the line points to it.
class TBenchLine : public TDataObject {
  KIV_CLASS(TBenchLine, TDataObject)
 public:
  using TDataObject::TDataObject;
  TDataObject* FAccount = nullptr;
  void SetAccount(TDataObject* Value) { SetConstraintRefData(FAccount, Value); }
};
TClass TBenchLine::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TBenchLine>().Property("Account", &TBenchLine::FAccount, &TBenchLine::SetAccount).Build();
  return &Info;
}

// Registered on first use: the unit has started by then, whatever the order of static objects.
void RegisterBenchClasses() {
  static const bool Done = [] {
    RegisterDataClasses({TDataObject::StaticClass(), TBenchLine::StaticClass()});
    RegisterConstraint(TBenchLine::StaticClass(), "Account", ctDenyDelete);
    return true;
  }();
  (void)Done;
}

constexpr int GroupSize = 100;

// Writes through a buffer larger than the last-level cache.
void EvictCaches() {
  static std::vector<char> Buffer(size_t(128) << 20);
  static char Round = 0;
  ++Round;
  for (size_t I = 0; I < Buffer.size(); I += 64) Buffer[I] = Round;
  benchmark::DoNotOptimize(Buffer.data());
}

// Root -> N / 100 groups -> 100 accounts each. Named "G<group>" and "A<account>" when Named, so
// that a book built afresh answers the references of a stream saved before.
TDataObject* MakeAccounts(int N, std::vector<TDataObject*>* Accounts, bool Named = false) {
  auto* Root = new TDataObject(nullptr);
  TDataObject* Group = nullptr;
  for (int I = 0; I < N; ++I) {
    if (I % GroupSize == 0) {
      Group = new TDataObject(Root);
      if (Named) Group->SetName(Format("G%d", I / GroupSize));
    }
    auto* Account = new TDataObject(Group);
    if (Named) Account->SetName(Format("A%d", I));
    if (Accounts) Accounts->push_back(Account);
  }
  return Root;
}

// A folder of N lines, the I-th referring to the I-th account ("G<I/100>.A<I>"), as a stream.
std::string SavedLines(const std::vector<TDataObject*>& Accounts) {
  auto* Lines = new TDataObject(nullptr);
  for (TDataObject* Account : Accounts) (new TBenchLine(Lines))->SetAccount(Account);
  TMemoryStream S;
  S.WriteComponent(Lines);
  Lines->Free();
  return std::string(S.Bytes());
}

TDataObject* Load(const std::string& Bytes) {
  TMemoryStream S(Bytes);
  return static_cast<TDataObject*>(S.ReadComponent(nullptr));
}

// Items are references resolved or objects freed. One counter name for all cases: the CSV output
// takes no counter that its first rows lacked.
void CountItems(benchmark::State& State, int N) {
  State.SetItemsProcessed(State.iterations() * N);
  State.counters["ns_per_item"] = benchmark::Counter(
      double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The resolution alone: N lines read while no book is there leave N pending dotted references; a
// book is built; the timed step resolves them all through the global lookup and records each
// line as a deny-delete referrer of its account.
void BM_ResolveDottedReferences(benchmark::State& State) {
  RegisterBenchClasses();
  const int N = int(State.range(0));
  const bool Cold = State.range(1) != 0;
  std::vector<TDataObject*> Accounts;
  TDataObject* Book = MakeAccounts(N, &Accounts, true);
  const std::string Stream = SavedLines(Accounts);
  Book->Free();
  bool Resolved = true;
  for (auto _ : State) {
    State.PauseTiming();
    TDataObject* Lines = Load(Stream);
    Accounts.clear();
    Book = MakeAccounts(N, &Accounts, true);
    if (Cold) EvictCaches();
    State.ResumeTiming();
    GlobalFixupReferences();
    State.PauseTiming();
    Resolved = Resolved && PendingFixupCount() == 0 && Accounts.back()->GetReferrerCount() == 1;
    Lines->Free();
    Book->Free();
    State.ResumeTiming();
  }
  if (!Resolved) State.SkipWithError("references were not resolved");
  CountItems(State, N);
}
BENCHMARK(BM_ResolveDottedReferences)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"n", "cold"})
    ->Unit(benchmark::kMillisecond);

// The whole read of N lines into a book read before: construction, names, properties and the
// resolution at the end of the stream.
void BM_ReadLinesIntoABook(benchmark::State& State) {
  RegisterBenchClasses();
  const int N = int(State.range(0));
  const bool Cold = State.range(1) != 0;
  std::vector<TDataObject*> Accounts;
  TDataObject* Book = MakeAccounts(N, &Accounts);
  const std::string Stream = SavedLines(Accounts);
  bool Resolved = true;
  for (auto _ : State) {
    State.PauseTiming();
    if (Cold) EvictCaches();
    State.ResumeTiming();
    TDataObject* Lines = Load(Stream);
    State.PauseTiming();
    Resolved = Resolved && Accounts.back()->GetReferrerCount() == 1;
    Lines->Free();
    State.ResumeTiming();
  }
  if (!Resolved) State.SkipWithError("references were not resolved");
  Book->Free();
  CountItems(State, N);
}
BENCHMARK(BM_ReadLinesIntoABook)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"n", "cold"})
    ->Unit(benchmark::kMillisecond);

// The checked Free of a tree of N objects: root, groups of 100, their accounts.
void BM_FreeTree(benchmark::State& State) {
  RegisterBenchClasses();
  const int N = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    TDataObject* Root = MakeAccounts(N, nullptr);
    if (State.range(1)) EvictCaches();
    State.ResumeTiming();
    Root->Free();
  }
  CountItems(State, N);
}
BENCHMARK(BM_FreeTree)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"n", "cold"})
    ->Unit(benchmark::kMillisecond);
// The warm cost per object against the size of the tree: it rises slowly as the tree outgrows
// the last-level cache (an object with its name and index entries takes ~270 bytes of heap). A
// step here would show a cost that grows with the tree, as the heap's merge of all freed blocks
// did when a large block was freed on the heap.
BENCHMARK(BM_FreeTree)
    ->Name("BM_FreeTreeSizes")
    ->ArgsProduct({{20000, 50000, 70000, 150000, 200000, 500000}, {0}})
    ->ArgNames({"n", "cold"})
    ->Unit(benchmark::kMillisecond);

// The same tree with as many lines again, each referring to an account of another group: every
// destruction is announced to a referrer that looks through its properties.
void BM_FreeTreeWithReferences(benchmark::State& State) {
  RegisterBenchClasses();
  const int N = int(State.range(0));
  // Outside the loop: its block would otherwise be freed within the timed step.
  std::vector<TDataObject*> Accounts;
  for (auto _ : State) {
    State.PauseTiming();
    Accounts.clear();
    TDataObject* Root = MakeAccounts(N / 2, &Accounts);
    auto* Lines = new TDataObject(Root);
    for (size_t I = 0; I < Accounts.size(); ++I)
      (new TBenchLine(Lines))->SetAccount(Accounts[(I + GroupSize) % Accounts.size()]);
    Lines->SetComponentIndex(0);  // the accounts go first: each tells its line, which goes too
    if (State.range(1)) EvictCaches();
    State.ResumeTiming();
    Root->Free();
  }
  CountItems(State, N);
}
BENCHMARK(BM_FreeTreeWithReferences)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"n", "cold"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
