// The accounting model's costs: balances are computed on every read, so a trial balance walks the
// whole ledger and one account's Value walks its lines (linear, slower per line once the lines
// outgrow the cache); freeing an account frees every slip that posts to it. The component model
// would announce each line leaving its account to all the other lines, and each slip leaving the
// folder to all the other slips, which made the free quadratic; accounts and the folder whose
// children are all plain lines or slips keep those announcements to themselves.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <vector>

#include "accounting/FiscCls.h"

namespace {

// A current book with the five groups, a slip folder and an income account.
struct TBenchBook {
  TAccountBook* Book;
  TFiscLedger* Ledger;
  TSlipFolder* Folder;
  std::vector<TFiscSubject*> Groups;

  TBenchBook() {
    Book = new TAccountBook(nullptr);
    Book->SetYear(2000);
    Ledger = new TFiscLedger(Book);
    Groups = {new TFiscProperty(Ledger), new TFiscLoss(Ledger), new TFiscDebt(Ledger),
              new TFiscCapital(Ledger), new TFiscProfit(Ledger)};
    Folder = new TSlipFolder(Book);
    new TFiscIncome(Book);
  }
  ~TBenchBook() { Book->Destroy(); }

  // A balanced slip on a day of the year, one line in each account.
  TSlip* Post(TFiscSubject* Dr, TFiscSubject* Cr, Currency Value, int DayOfYear) {
    auto* S = new TSlip(nullptr);
    S->SetDate(TDateTime(EncodeDate(2000, 1, 1).Value + DayOfYear));
    Folder->BindSlip(S);
    for (auto [Account, Side] : {std::pair{Dr, dcDebtor}, std::pair{Cr, dcCreditor}}) {
      auto* N = new TAllotNote(Account);
      N->SetDrCr(Side);
      N->SetV(Value);
      N->SetSlip(S);
    }
    return S;
  }
};

// Every subject of the ledger that is an account, not a line: what a trial balance lists.
void CollectAccounts(TFiscSubject* S, std::vector<TFiscSubject*>& Out) {
  Out.push_back(S);
  for (int I = 0; I < S->GetComponentCount(); ++I)
    if (auto* C = DynCast<TFiscSubject>(S->ComponentAt(I)); C && !C->Is<TAllotNote>())
      CollectAccounts(C, Out);
}

// Trial balance of a book of 10^5 journal lines over 200 accounts in two levels.
void BM_TrialBalance(benchmark::State& State) {
  TBenchBook B;
  std::mt19937 Rng(7);
  std::vector<TFiscSubject*> Accounts;
  for (int I = 0; I < 200; ++I) {
    TFiscSubject* Group = B.Groups[size_t(I) % B.Groups.size()];
    TFiscSubject* Parent = I >= 100 ? Accounts[size_t(I) - 100] : Group;
    auto* A = static_cast<TFiscSubject*>(Group->ClassType()->CreateComponent(Parent));
    A->SetCarriedValue(Currency(int(Rng() % 100000)));
    Accounts.push_back(A);
  }
  const int Lines = int(State.range(0));
  for (int I = 0; I < Lines / 2; ++I)
    B.Post(Accounts[Rng() % Accounts.size()], Accounts[Rng() % Accounts.size()],
           Currency::FromScaled(int64_t(Rng() % 100000000)), int(Rng() % 366));
  std::vector<TFiscSubject*> All;
  CollectAccounts(B.Ledger, All);
  for (auto _ : State) {
    Currency Total;
    for (TFiscSubject* S : All) Total += S->GetValue();
    benchmark::DoNotOptimize(Total);
  }
  State.counters["accounts"] = double(All.size());
  State.SetItemsProcessed(int64_t(State.iterations()) * Lines);
}
BENCHMARK(BM_TrialBalance)->Arg(100000)->Unit(benchmark::kMillisecond);

// Value, and the year's monthly carry, of one account holding N lines.
// Each slip posts both of its lines to the account, so the account holds all N.
// Also says how many heap bytes a line costs with its share of the slip.
TFiscSubject* BuildOneAccount(TBenchBook& B, int Lines, benchmark::State& State) {
  const size_t Before = mallinfo2().uordblks;
  auto* Account = new TFiscProperty(B.Groups[0]);
  for (int I = 0; I < Lines / 2; ++I) B.Post(Account, Account, Currency(I % 1000 + 1), I % 366);
  State.counters["heap_B_per_line"] = double(mallinfo2().uordblks - Before) / Lines;
  return Account;
}

void BM_AccountValue(benchmark::State& State) {
  TBenchBook B;
  TFiscSubject* Account = BuildOneAccount(B, int(State.range(0)), State);
  for (auto _ : State) benchmark::DoNotOptimize(Account->GetValue());
  State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_AccountValue)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

void BM_AccountMonthlyCarry(benchmark::State& State) {
  TBenchBook B;
  TFiscSubject* Account = BuildOneAccount(B, int(State.range(0)), State);
  for (auto _ : State) benchmark::DoNotOptimize(Account->MonthlyCarry(6));
  State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}
BENCHMARK(BM_AccountMonthlyCarry)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Freeing an account of N lines, each on a slip whose other line is in a second account of N
// lines: both accounts lose N lines, the folder N slips. Each slip is the last of the folder and
// each line the last of its account when it goes, so leaving the owner's list costs nothing here.
void BM_FreeAccount(benchmark::State& State) {
  const int Lines = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto* B = new TBenchBook();
    auto* Account = new TFiscProperty(B->Groups[0]);
    auto* Other = new TFiscProfit(B->Groups[4]);
    for (int I = 0; I < Lines; ++I) B->Post(Account, Other, Currency(I + 1), I % 366);
    State.ResumeTiming();
    Account->Free();
    State.PauseTiming();
    delete B;
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * Lines);
  State.SetComplexityN(Lines);
}
BENCHMARK(BM_FreeAccount)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same account inside a book: its slips are spread over a folder ten times as large, and their
// other lines over 50 accounts of the other groups, so slips and lines leave from the middle of
// their owners' lists.
void BM_FreeAccountInBook(benchmark::State& State) {
  const int Lines = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto* B = new TBenchBook();
    std::mt19937 Rng(11);
    auto* Account = new TFiscProperty(B->Groups[0]);
    std::vector<TFiscSubject*> Others;
    for (int I = 0; I < 50; ++I)
      Others.push_back(static_cast<TFiscSubject*>(
          B->Groups[1 + size_t(I) % 4]->ClassType()->CreateComponent(B->Groups[1 + size_t(I) % 4])));
    auto Any = [&] { return Others[Rng() % Others.size()]; };
    for (int I = 0; I < Lines * 10; ++I)
      if (I % 10 == 0)
        B->Post(Account, Any(), Currency(I + 1), I % 366);
      else
        B->Post(Any(), Any(), Currency(I + 1), I % 366);
    State.ResumeTiming();
    Account->Free();
    State.PauseTiming();
    delete B;
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * Lines);
  State.SetComplexityN(Lines);
}
BENCHMARK(BM_FreeAccountInBook)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
