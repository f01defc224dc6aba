// browser_bench BOOK...: the ledger browser on each book, offscreen with its real forms: the start
// (the data module loading the book, both forms built and Form1 shown), picking the asset account
// with the most journal lines in the tree, and one keystroke in the name edit (the write-back and
// every pass it starts). Picks and keystrokes are timed several times and given as the median.
// Each book runs in a process of its own, as the program starts once.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "accounting/FiscCls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "sample/Browser.h"
#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"

namespace {
using TClock = std::chrono::steady_clock;

double Ms(TClock::time_point From) {
  return std::chrono::duration<double, std::milli>(TClock::now() - From).count();
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

int LineCount(TDataObject* Account) {
  int N = 0;
  for (int I = 0; I < Account->GetDataCount(); ++I) N += Account->GetDatas(I)->Is<TAllotNote>();
  return N;
}

// The account of the tree with the most lines, other than Not. Nodes are looked up afresh each
// time: a pass may rebuild them.
TDataObject* Busiest(TCustomTreeView* Tree, TDataObject* Not) {
  TDataObject* Best = nullptr;
  int Most = -1;
  for (TTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNext())
    if (auto* D = static_cast<TDataObject*>(N->Data()); D && D != Not && LineCount(D) > Most) {
      Most = LineCount(D);
      Best = D;
    }
  return Best;
}

TTreeNode* NodeOf(TCustomTreeView* Tree, TDataObject* Object) {
  for (TTreeNode* N = Tree->Items()->GetFirstNode(); N; N = N->GetNext())
    if (N->Data() == Object) return N;
  return nullptr;
}

void Free() {
  for (TComponent* C : {static_cast<TComponent*>(Form2), static_cast<TComponent*>(Form1),
                        static_cast<TComponent*>(DataModule3)})
    if (C) C->Destroy();
  Form2 = nullptr;
  Form1 = nullptr;
  DataModule3 = nullptr;
}
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  MessageBoxHook = [](const TMessageBoxRequest& R) {
    std::fprintf(stderr, "browser_bench: box: %s\n", R.Text.c_str());
    return mrOk;
  };
  if (argc < 2) {
    std::fprintf(stderr, "usage: browser_bench BOOK...\n");
    return 2;
  }
  std::printf("%-40s %10s %10s %12s %12s\n", "book", "lines", "start ms", "pick ms", "keystroke ms");
  std::fflush(stdout);
  for (int A = 1; A < argc; ++A) {
    pid_t Child = fork();
    if (Child < 0) return 1;
    if (Child > 0) {
      int Status = 0;
      waitpid(Child, &Status, 0);
      if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        std::fprintf(stderr, "browser_bench: %s failed\n", argv[A]);
      continue;
    }
    auto Start = TClock::now();
    StartLedgerBrowser(argv[A]);
    if (!Form1 || !DataModule3) {
      std::fprintf(stderr, "browser_bench: %s did not start\n", argv[A]);
      return 1;
    }
    UiTest::ShowForm(Form1);
    UiTest::ProcessEvents();
    double Started = Ms(Start);
    TCustomTreeView* Tree = Form1->KivTreeView1;
    TDataObject* Big = Busiest(Tree, nullptr);
    TDataObject* Other = Busiest(Tree, Big);
    int Lines = Big ? LineCount(Big) : 0;
    std::vector<double> Picks, Keys;
    // BROWSER_BENCH_PICKS=N picks N times rather than three (to profile the pick).
    const char* PicksWanted = std::getenv("BROWSER_BENCH_PICKS");
    for (int I = 0, N = PicksWanted ? std::max(1, std::atoi(PicksWanted)) : 3; I < N && Big && Other; ++I) {
      for (TDataObject* D : {Other, Big}) {
        TTreeNode* N = NodeOf(Tree, D);
        auto T = TClock::now();
        Tree->SetSelected(N);
        UiTest::ProcessEvents();
        if (D == Big) Picks.push_back(Ms(T));
      }
    }
    UiTest::PressKey(Form1->KivEdit1, VK_END);
    // BROWSER_BENCH_KEYS=N types N keys rather than five (to profile the keystroke).
    const char* KeysWanted = std::getenv("BROWSER_BENCH_KEYS");
    for (int I = 0, N = KeysWanted ? std::max(1, std::atoi(KeysWanted)) : 5; I < N; ++I) {
      auto T = TClock::now();
      UiTest::TypeText(Form1->KivEdit1, "x");
      UiTest::ProcessEvents();
      Keys.push_back(Ms(T));
    }
    std::printf("%-40s %10d %10.1f %12.1f %12.1f\n", argv[A], Lines, Started,
                Picks.empty() ? 0.0 : Median(Picks), Median(Keys));
    std::fflush(stdout);
    Free();
    EndWindowSession();
    std::_Exit(0);
  }
  return 0;
}
