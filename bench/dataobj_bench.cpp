// The data object core's costs at the size of a year's book: reading a stream whose journal lines
// refer into an account tree read before (every reference "Group.Account" resolved through the
// global lookup, then recorded as a deny-delete referrer), and freeing whole trees, with and
// without references between their objects. Each should grow linearly with the number of objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/DataObj.h"
#include "platform/streams/Streams.h"

namespace {

// A journal line: one reference to its account, which refuses to go while the line points to it.
class TBenchLine : public TDataObject {
  KIV_CLASS(TBenchLine)
 public:
  using TDataObject::TDataObject;
  TDataObject* FAccount = nullptr;
  void SetAccount(TDataObject* Value) { SetConstraintRefData(FAccount, Value); }
};
TClass TBenchLine::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TBenchLine, TDataObject>("TBenchLine")
                                     .Property("Account", &TBenchLine::FAccount, &TBenchLine::SetAccount)
                                     .Build();
  static const TClass Class = FinishClassInfo(Info);
  return Class;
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

// Root -> N / 100 groups -> 100 accounts each.
TDataObject* MakeAccounts(int N, std::vector<TDataObject*>* Accounts) {
  auto* Root = new TDataObject(nullptr);
  TDataObject* Group = nullptr;
  for (int I = 0; I < N; ++I) {
    if (I % GroupSize == 0) Group = new TDataObject(Root);
    auto* Account = new TDataObject(Group);
    if (Accounts) Accounts->push_back(Account);
  }
  return Root;
}

std::string Save(TComponent* Root) {
  TMemoryStream S;
  S.WriteComponent(Root);
  return std::string(S.Bytes());
}

TComponent* Load(const std::string& Bytes) {
  TMemoryStream S(Bytes);
  return S.ReadComponent(nullptr);
}

// Reads N lines, each referring to a different account of a book of N accounts read before.
void BM_ResolveDottedReferences(benchmark::State& State) {
  RegisterBenchClasses();
  SilentReadError = true;
  const int N = int(State.range(0));
  std::vector<TDataObject*> Accounts;
  TDataObject* Book = MakeAccounts(N, &Accounts);
  auto* Lines = new TDataObject(nullptr);
  for (TDataObject* Account : Accounts) (new TBenchLine(Lines))->SetAccount(Account);
  const std::string Stream = Save(Lines);
  Lines->Free();
  int Resolved = 0;
  for (auto _ : State) {
    auto* Read = static_cast<TDataObject*>(Load(Stream));
    State.PauseTiming();
    Resolved = Accounts.front()->GetReferrerCount() + Accounts.back()->GetReferrerCount();
    Read->Free();
    State.ResumeTiming();
  }
  if (Resolved != 2) State.SkipWithError("references were not resolved");
  Book->Free();
  State.SetItemsProcessed(State.iterations() * N);
  State.counters["ns_per_ref"] = benchmark::Counter(
      double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResolveDottedReferences)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The checked Free of a tree of N objects: root, groups of 100, their accounts.
void BM_FreeTree(benchmark::State& State) {
  RegisterBenchClasses();
  const int N = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    TDataObject* Root = MakeAccounts(N, nullptr);
    State.ResumeTiming();
    Root->Free();
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_FreeTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same tree with as many lines again, each referring to an account of another group: every
// destruction is announced to a referrer that looks through its properties.
void BM_FreeTreeWithReferences(benchmark::State& State) {
  RegisterBenchClasses();
  const int N = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    std::vector<TDataObject*> Accounts;
    TDataObject* Root = MakeAccounts(N / 2, &Accounts);
    auto* Lines = new TDataObject(Root);
    for (size_t I = 0; I < Accounts.size(); ++I)
      (new TBenchLine(Lines))->SetAccount(Accounts[(I + GroupSize) % Accounts.size()]);
    Lines->SetComponentIndex(0);  // the accounts go first: each tells a line that refuses, too late
    State.ResumeTiming();
    Root->Free();
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_FreeTreeWithReferences)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
