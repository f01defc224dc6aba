// What the kivtool tests share: running the program and reading what it printed, a scratch folder
// per test, and small books made with the accounting model itself and saved as data files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "accounting/Costs.h"
#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "depreciation/Deprec.h"

extern char** environ;

namespace tooltest {

struct TRun {
  int Code = -1;
  std::string Out, Err;
};

inline std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

inline void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
}

// Runs kivtool with Args; stdout and stderr go through files, so large outputs cannot block.
inline TRun Kivtool(const std::vector<std::string>& Args, const std::string& Scratch) {
  std::string OutPath = Scratch + "/.stdout", ErrPath = Scratch + "/.stderr";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> Argv;
  std::string Program = KIVTOOL_PATH;
  Argv.push_back(Program.data());
  std::vector<std::string> Copy = Args;
  for (auto& A : Copy) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  TRun R;
  if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ) == 0) {
    int Status = 0;
    waitpid(Pid, &Status, 0);
    R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  R.Out = ReadFile(OutPath);
  R.Err = ReadFile(ErrPath);
  std::filesystem::remove(OutPath);
  std::filesystem::remove(ErrPath);
  return R;
}

// Runs kivtool with Input on its standard input (a file), as a pipe from a script gives it.
inline TRun KivtoolWithInput(const std::vector<std::string>& Args, const std::string& Input,
                             const std::string& Scratch) {
  std::string InPath = Scratch + "/.stdin", OutPath = Scratch + "/.stdout", ErrPath = Scratch + "/.stderr";
  {
    std::ofstream In(InPath, std::ios::binary | std::ios::trunc);
    In << Input;
  }
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, InPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string Program = KIVTOOL_PATH;
  std::vector<std::string> Copy = Args;
  std::vector<char*> Argv{Program.data()};
  for (auto& A : Copy) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  TRun R;
  if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ) == 0) {
    int Status = 0;
    waitpid(Pid, &Status, 0);
    R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  R.Out = ReadFile(OutPath);
  R.Err = ReadFile(ErrPath);
  for (const auto& P : {InPath, OutPath, ErrPath}) std::filesystem::remove(P);
  return R;
}

// Runs kivtool with standard input and stderr on a pseudo terminal and types Typed into it, as a
// person at a terminal would; Err is what the terminal showed (the typing echoed, LF as CR LF).
// Gives up after 20 seconds (the program waiting for more than was typed is then killed).
inline TRun KivtoolTyping(const std::vector<std::string>& Args, const std::string& Typed,
                          const std::string& Scratch) {
  TRun R;
  int Master = posix_openpt(O_RDWR | O_NOCTTY);
  if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return R;
  std::string Slave = ptsname(Master), OutPath = Scratch + "/.stdout";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, Slave.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, Slave.c_str(), O_RDWR | O_NOCTTY, 0);
  std::string Program = KIVTOOL_PATH;
  std::vector<std::string> Copy = Args;
  std::vector<char*> Argv{Program.data()};
  for (auto& A : Copy) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ) == 0) {
    // Each line is typed once the program has asked for it (shown a prompt ending in ": ").
    size_t Next = 0, Seen = 0;
    int Status = 0;
    bool Exited = false;
    for (int Tick = 0; Tick < 400; ++Tick) {
      pollfd P{Master, POLLIN, 0};
      if (poll(&P, 1, 50) > 0) {
        char Buf[4096];
        ssize_t N = read(Master, Buf, sizeof Buf);
        if (N > 0) {
          R.Err.append(Buf, size_t(N));
          Tick = 0;
        } else if (Exited) {
          break;
        }
      } else if (Exited) {
        break;
      }
      bool Asking = R.Err.size() > Seen && R.Err.size() >= 2 && R.Err.compare(R.Err.size() - 2, 2, ": ") == 0;
      if (Asking && Next < Typed.size()) {
        size_t End = Typed.find('\n', Next);
        End = End == std::string::npos ? Typed.size() : End + 1;
        std::string Line = Typed.substr(Next, End - Next);
        if (write(Master, Line.data(), Line.size()) < 0) break;
        Next = End;
        Seen = R.Err.size();
      }
      if (!Exited && waitpid(Pid, &Status, WNOHANG) == Pid) Exited = true;
    }
    if (!Exited) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
    }
    R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  close(Master);
  R.Out = ReadFile(OutPath);
  std::filesystem::remove(OutPath);
  return R;
}

// Runs kivtool with stderr on a pseudo terminal, as in an interactive shell; Err is what the
// terminal received (its line discipline turns LF into CR LF). Stdout goes to a file.
inline TRun KivtoolOnTerminal(const std::vector<std::string>& Args, const std::string& Scratch) {
  TRun R;
  int Master = posix_openpt(O_RDWR | O_NOCTTY);
  if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return R;
  std::string Slave = ptsname(Master), OutPath = Scratch + "/.stdout";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, Slave.c_str(), O_RDWR | O_NOCTTY, 0);
  std::string Program = KIVTOOL_PATH;
  std::vector<std::string> Copy = Args;
  std::vector<char*> Argv{Program.data()};
  for (auto& A : Copy) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ) == 0) {
    // Read while the program runs, so that it never blocks on a full terminal buffer.
    int Status = 0;
    bool Exited = false;
    for (;;) {
      pollfd P{Master, POLLIN, 0};
      if (poll(&P, 1, 50) > 0) {
        char Buf[4096];
        ssize_t N = read(Master, Buf, sizeof Buf);
        if (N > 0) {
          R.Err.append(Buf, size_t(N));
          continue;
        }
        if (Exited) break;  // EIO: the program's end of the terminal is closed
      } else if (Exited) {
        break;
      }
      if (!Exited && waitpid(Pid, &Status, WNOHANG) == Pid) Exited = true;
    }
    R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  close(Master);
  R.Out = ReadFile(OutPath);
  std::filesystem::remove(OutPath);
  return R;
}

inline std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> L;
  std::stringstream S(Text);
  for (std::string Line; std::getline(S, Line);) L.push_back(Line);
  return L;
}

// Replaces each {Key} in Text by its value.
inline std::string Fill(std::string Text, const std::map<std::string, std::string>& Values) {
  for (const auto& [K, V] : Values) {
    std::string Mark = "{" + K + "}";
    for (size_t P; (P = Text.find(Mark)) != std::string::npos;) Text.replace(P, Mark.size(), V);
  }
  return Text;
}

// Saves the tree under Root, then frees it.
inline void SaveAndFree(TDataObject* Root, const std::string& Path) {
  TRootSelector* S = new TRootSelector(nullptr);
  S->SetData(Root);
  S->SaveToFile(Path);
  S->Destroy();  // frees the tree with it
}

inline TAllotNote* Post(TFiscSubject* Account, TDrCr Side, Currency Amount, TSlip* Slip) {
  auto* N = new TAllotNote(Account);
  N->SetDrCr(Side);
  N->SetV(Amount);
  if (Slip) N->SetSlip(Slip);
  return N;
}

// The small book most tests read. Cash ends negative and one amount has a fraction, so the
// decimal forms show; one summary holds a comma and quotes.
struct TSmallBook {
  std::map<std::string, std::string> Names;  // B, L, cash, ... -> identifiers

  // Extra makes the book inconsistent in each of the ways check looks for.
  void Write(const std::string& Path, bool Broken = false) {
    auto* Book = new TAccountBook(nullptr);
    Book->SetYear(2024);
    Book->SetDataName("テスト帳簿");
    Book->UserAttribute()->ShopName = "テスト商店";
    auto* Ledger = new TFiscLedger(Book);
    Ledger->SetDataName("元帳");
    auto* Assets = new TFiscProperty(Ledger);
    Assets->SetName("FiscProperty");
    Assets->SetDataName("資産");
    auto* Cash = Sub<TFiscProperty>(Assets, "現金", "101", 1000);
    auto* Deposits = Sub<TFiscProperty>(Assets, "預金", "110", 0);
    auto* Ordinary = Sub<TFiscProperty>(Deposits, "普通預金", "111", 5000);
    auto* Vehicle = Sub<TDeprecProperty>(Assets, "車両", "160", 300000);
    Vehicle->Deprec()->SetAcValue(Currency(1000000));
    Vehicle->Deprec()->SetOccRatio(60);
    auto* Soft = Sub<TInvisibleProperty>(Assets, "ソフト", "170", 150000);
    Soft->Deprec()->SetAcValue(Currency(1000000));
    auto* Losses = Group<TFiscLoss>(Ledger, "経費");
    auto* Supplies = Sub<TFiscLoss>(Losses, "消耗品費", "510", 0);
    auto* Debts = Group<TFiscDebt>(Ledger, "負債");
    auto* Loan = Sub<TFiscDebt>(Debts, "借入金", "310", 6000);
    auto* Capitals = Group<TFiscCapital>(Ledger, "資本");
    auto* Capital = Sub<TFiscPrivateCapital>(Capitals, "元入金", "401", 450000);
    auto* Profits = Group<TFiscProfit>(Ledger, "収益");
    auto* Sales = Sub<TFiscProfit>(Profits, "売上", "601", 0);
    auto* Income = new TFiscIncome(Book);
    Income->SetDataName("所得");
    auto* Folder = new TSlipFolder(Book);
    auto* List = new TSubjectRefList(Book);
    List->SetCollectionName("一覧");
    List->AddSubject(Cash, 0, 0);

    // Lines are made in the order in which the file lists their accounts, so a slip's lines
    // read back in the order they were made.
    TSlip* S1 = Slip(Folder, 2024, 1, 5, "売上, \"特売\"");
    Post(Cash, dcDebtor, Currency::FromScaled(10002500), S1);
    Post(Sales, dcCreditor, Currency::FromScaled(10002500), S1);
    TSlip* S2 = Slip(Folder, 2024, 2, 10, "備品");
    Post(Cash, dcCreditor, Currency(300), S2);
    Post(Supplies, dcDebtor, Currency(300), S2);
    TSlip* S3 = Slip(Folder, 2024, 2, 29, "振替");
    Post(Cash, dcCreditor, Currency(2000), S3);
    Post(Ordinary, dcDebtor, Currency(2000), S3);
    if (Broken) {
      TSlip* S4 = Slip(Folder, 2024, 3, 1, "片側だけ");
      Post(Cash, dcDebtor, Currency(500), S4);
      Post(Supplies, dcDebtor, Currency(70), nullptr);
      TSlip* S5 = Slip(Folder, 2024, 3, 2, "番号重複");
      S5->SetSlipNo(2);
      Post(Cash, dcDebtor, Currency(10), S5);
      Post(Sales, dcCreditor, Currency(10), S5);
      auto* Stray = new TSlip(Book);
      Stray->SetSlipNo(9);
      Stray->SetDate(EncodeDate(2024, 3, 3));
      Names["stray"] = Stray->Name();
      Post(Cash, dcDebtor, Currency(1), Stray);
      Post(Sales, dcCreditor, Currency(1), Stray);
      new TSubjectRefContainer(List);
      Names["s4"] = S4->Name();
      Names["s5"] = S5->Name();
    }
    Names["B"] = Book->Name();
    Names["L"] = Ledger->Name();
    Names["cash"] = Cash->Name();
    Names["dep"] = Deposits->Name();
    Names["ord"] = Ordinary->Name();
    Names["veh"] = Vehicle->Name();
    Names["soft"] = Soft->Name();
    Names["lossG"] = Losses->Name();
    Names["sup"] = Supplies->Name();
    Names["debtG"] = Debts->Name();
    Names["loan"] = Loan->Name();
    Names["capG"] = Capitals->Name();
    Names["cap"] = Capital->Name();
    Names["profG"] = Profits->Name();
    Names["sales"] = Sales->Name();
    Names["inc"] = Income->Name();
    Names["folder"] = Folder->Name();
    Names["list"] = List->Name();
    Names["s1"] = S1->Name();
    Names["s2"] = S2->Name();
    Names["s3"] = S3->Name();
    SaveAndFree(Book, Path);
  }

 private:
  template <class C>
  static C* Group(TComponent* Owner, const char* Name) {
    C* G = new C(Owner);
    G->SetDataName(Name);
    return G;
  }
  template <class C>
  static C* Sub(TComponent* Owner, const char* Name, const char* Code, int Carried) {
    C* A = Group<C>(Owner, Name);
    A->SetCode(Code);
    A->SetCarriedValue(Currency(Carried));
    return A;
  }
  static TSlip* Slip(TSlipFolder* Folder, int Y, int M, int D, const char* Summary) {
    auto* S = new TSlip(nullptr);
    S->SetDate(EncodeDate(Y, M, D));
    S->SetSummary(Summary);
    Folder->BindSlip(S);
    return S;
  }
};

// A scratch folder per test, removed afterwards.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/kivtool-test-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Dir = Template;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // Only valid once SetUp has made the folder: a path taken earlier would name a file shared by
  // every test process.
  std::string Path(const std::string& Name) const {
    EXPECT_FALSE(Dir.empty()) << "scratch path asked before SetUp";
    return Dir + "/" + Name;
  }
  TRun Run(const std::vector<std::string>& Args) const { return Kivtool(Args, Dir); }

  std::string Dir;
};

}  // namespace tooltest
