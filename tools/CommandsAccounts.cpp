// Accounts by what a bookkeeper calls them (a name, a code, or a path of names from the group
// down, "資産:預金:普通預金"), and the reports on them: accounts lists the chart, register one
// account's lines with a running balance.
#include <algorithm>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "tools/KivTool.h"

namespace {
// Journal lines and the ledger are subjects by type as well, so both are ruled out by name.
// Leaving out the ledger is what ends the upward climbs in NameChain and FindAccounts at the
// group.
bool IsAccount(const TComponent* C) {
  return C->Is<TFiscSubject>() && !C->Is<TAllotNote>() && !C->Is<TFiscLedger>();
}

// The accounts of the book: the ledger's in pre-order, then the subjects among the book's own
// children (the income account).
template <class F>
void ForEachBookAccount(TAccountBook* Book, F&& Fn) {
  // An explicit stack in place of recursion. Children are pushed last to first so that the first
  // is popped next: for groups A and B the stack holds B, A; A is popped and its children land
  // above B, so the whole of A comes before B.
  std::vector<std::pair<TFiscSubject*, int>> Stack;
  if (TFiscLedger* Ledger = Book->GetLedger())
    for (int I = Ledger->GetComponentCount() - 1; I >= 0; --I)
      if (IsAccount(Ledger->ComponentAt(I)))
        Stack.emplace_back(static_cast<TFiscSubject*>(Ledger->ComponentAt(I)), 0);
  while (!Stack.empty()) {
    auto [S, Depth] = Stack.back();
    Stack.pop_back();
    Fn(S, Depth);
    for (int I = S->GetComponentCount() - 1; I >= 0; --I)
      if (IsAccount(S->ComponentAt(I)))
        Stack.emplace_back(static_cast<TFiscSubject*>(S->ComponentAt(I)), Depth + 1);
  }
  // The ledger fails IsAccount, so it is not visited a second time here. These subjects count as
  // level 0 like the groups, and what lies below them is not walked.
  for (int I = 0, N = Book->GetComponentCount(); I < N; ++I)
    if (IsAccount(Book->ComponentAt(I))) Fn(static_cast<TFiscSubject*>(Book->ComponentAt(I)), 0);
}

// The names from the top account (below the ledger or the book) down to S.
std::vector<String> NameChain(TFiscSubject* S) {
  // Climbs by owner until the first one that is no account, which collects the names from S
  // upwards; the reversal puts the group first, the order in which a path is written.
  std::vector<String> Chain;
  for (TComponent* C = S; C && IsAccount(C); C = C->Owner())
    Chain.push_back(static_cast<TFiscSubject*>(C)->DataName());
  std::reverse(Chain.begin(), Chain.end());
  return Chain;
}

// Gives one part more than there are colons: "A:B" gives A and B, "A:" gives A and an empty part,
// and an empty key gives a single empty part, so the result is never empty.
std::vector<String> SplitPath(const String& Key) {
  std::vector<String> Parts;
  size_t Pos = 0;
  while (true) {
    size_t Colon = Key.find(':', Pos);
    Parts.push_back(Key.substr(Pos, Colon == String::npos ? String::npos : Colon - Pos));
    if (Colon == String::npos) return Parts;
    Pos = Colon + 1;
  }
}
}  // namespace

String AccountPath(TFiscSubject* Account) {
  String Path;
  for (const String& Name : NameChain(Account)) Path += (Path.empty() ? "" : ":") + Name;
  return Path;
}

// A key matches by the exact name, the exact code or the full path, and all matches come back in
// the order of the walk; ResolveAccount is the one that insists on a single match. An empty key
// finds nothing, as it would otherwise match the accounts that have no code.
std::vector<TFiscSubject*> FindAccounts(TAccountBook* Book, const String& Key) {
  std::vector<TFiscSubject*> Found;
  if (Key.empty()) return Found;
  std::vector<String> Parts = SplitPath(Key);
  ForEachBookAccount(Book, [&](TFiscSubject* S, int) {
    bool Match = S->DataName() == Key || S->Code() == Key;
    // A key without a colon is compared with names and codes only, so the export word of a group
    // counts only as the first part of a path.
    if (!Match && Parts.size() > 1) {
      // A path names every account from the group down; the group may go by the word
      // export-ledger gives it.
      std::vector<String> Chain = NameChain(S);
      // A path has to be complete: "B:C" does not find C under A:B, whose chain has three names.
      if (Parts.size() == Chain.size()) {
        TComponent* Top = S;
        while (Top->Owner() && IsAccount(Top->Owner())) Top = Top->Owner();
        // The word replaces the group's name in this copy of the chain, so the one comparison
        // below accepts a path that starts with either of them.
        if (Parts.front() == GroupWord(static_cast<TFiscSubject*>(Top))) Chain.front() = Parts.front();
      }
      Match = Parts == Chain;
    }
    if (Match) Found.push_back(S);
  });
  return Found;
}

// The comparison takes at most Prefix.size() characters of the name or code, so one shorter than
// the prefix does not match. An empty prefix would match every account and is turned away first.
std::vector<TFiscSubject*> FindAccountsByPrefix(TAccountBook* Book, const String& Prefix) {
  std::vector<TFiscSubject*> Found;
  if (Prefix.empty()) return Found;
  ForEachBookAccount(Book, [&](TFiscSubject* S, int) {
    if (S->DataName().compare(0, Prefix.size(), Prefix) == 0 ||
        S->Code().compare(0, Prefix.size(), Prefix) == 0)
      Found.push_back(S);
  });
  return Found;
}

// Returns exactly one account or raises, so callers need no null check. For an ambiguous key the
// message lists each candidate's path and code, either of which can be given instead.
TFiscSubject* ResolveAccount(TAccountBook* Book, const String& Key) {
  std::vector<TFiscSubject*> Found = FindAccounts(Book, Key);
  if (Found.size() == 1) return Found.front();
  if (Found.empty()) throw Exception("no account named '" + Key + "'");
  String List;
  for (TFiscSubject* S : Found) {
    List += List.empty() ? "" : ", ";
    List += AccountPath(S);
    if (!S->Code().empty()) List += " (" + S->Code() + ")";
  }
  throw Exception("'" + Key + "' names " + IntToStr(int64_t(Found.size())) + " accounts: " + List +
                  "; give the code or the path from the group");
}

// --- accounts -------------------------------------------------------------------------------------------

static int RunAccounts(const TCommand&, const TArgs& Args);

const TCommand& AccountsCommand() {
  static const TCommand Command = {
      "accounts",
      "FILE",
      "the chart of accounts with codes, kinds and balances",
      "One row per account in ledger order (groups, their accounts and sub-accounts), then the\n"
      "income account: indented name, code, kind, side and balance. With --depth N only accounts\n"
      "down to level N (1: the groups). With --tsv or --csv the columns Path, DataName, Code,\n"
      "Class, Kind, DrCr, Value, OID; Path names the account as every command takes it.\n",
      1,
      1,
      WithReportOptions({{"--depth", "N", "only accounts down to level N (1: the groups)"}}, false),
      RunAccounts};
  return Command;
}

static int RunAccounts(const TCommand&, const TArgs& Args) {
  TReport::TForm Form = ReportFormOf(Args);
  // Without --depth the limit is the highest value the option takes, which in practice shows every
  // level.
  int Depth = int(Args.IntValue("--depth", 1000000, 1, 1000000));
  TLoadedFile File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  TOutput Out(stdout);
  TReport Report(Out, Form);
  // The first text heads the column in the table, the second in tsv and csv; an empty one leaves
  // the column out of that form. The cells given to AddRow follow this order, hidden columns
  // included.
  Report.AddColumn("Account", "", TTextTable::alLeft);
  Report.AddColumn("", "Path", TTextTable::alLeft);
  Report.AddColumn("", "DataName", TTextTable::alLeft);
  Report.AddColumn("Code", "Code", TTextTable::alLeft);
  Report.AddColumn("", "Class", TTextTable::alLeft);
  Report.AddColumn("Kind", "Kind", TTextTable::alLeft);
  Report.AddColumn("Side", "DrCr", TTextTable::alLeft);
  Report.AddColumn("Balance", "Value", TTextTable::alRight);
  Report.AddColumn("", "OID", TTextTable::alLeft);
  bool Failed = false;
  ForEachBookAccount(Book, [&](TFiscSubject* S, int Level) {
    // Level counts from 0 and --depth from 1: with --depth 1 the groups (level 0) are shown and
    // their accounts (level 1) are not. Only the row is skipped; the walk still goes through the
    // deeper accounts.
    if (Level >= Depth) return;
    String Side = GetPropertyText(S, "DrCr");
    TReport::TCell Balance;
    // A balance that cannot be computed leaves its cell empty and the row is still printed; the
    // failure shows as a warning and in the exit code once the whole chart is out.
    try {
      Balance = TReport::TCell::Amount(S->GetValue());
    } catch (const Exception& E) {
      Failed = true;
      PrintWarning(S->ClassName() + " " + S->Name() + " Value: " + E.Message());
    }
    String Kind;
    try {
      // The kind is only descriptive, so an error here leaves it empty without a warning and
      // without failing the command.
      Kind = S->GetExplain();
    } catch (const Exception&) {
    }
    Report.AddRow(
        {String(size_t(Level) * 2, ' ') + (S->DataName().empty() ? "(" + S->Name() + ")" : S->DataName()),
         AccountPath(S),
         S->DataName(),
         S->Code(),
         S->ClassName(),
         Kind,
         {Side, Side == "dcDebtor" ? "Dr" : "Cr"},
         Balance,
         S->Name()});
  });
  Report.Finish();
  Out.Flush();
  return Failed ? ExitFailure : ExitOk;
}

// --- register -------------------------------------------------------------------------------------------

static int RunRegister(const TCommand&, const TArgs& Args);

const TCommand& RegisterCommand() {
  static const TCommand Command = {
      "register",
      "FILE ACCOUNT",
      "one account's journal lines with a running balance",
      "The journal lines of ACCOUNT (a name, a code or a path such as 資産:現金) and of its\n"
      "sub-accounts in date order (slip number, then position, among one day's), each with its\n"
      "slip number, line position, date, summary, the account posted to, debit, credit and the\n"
      "running balance in the account's own sense. The table opens with the balance carried\n"
      "over (the carry-over and, with --begin, what was posted before). With --tsv or --csv the\n"
      "columns SlipNo, Line, Date, Summary, Account, AccountCode, DrValue, CrValue, Balance.\n",
      2,
      2,
      WithReportOptions({}, true),
      RunRegister};
  return Command;
}

// Gathers the lines of the period from the whole subtree, sorts them, then adds them one by one to
// the balance from before the period. The running balance is right only if the sorting is done
// before the adding starts.
static int RunRegister(const TCommand&, const TArgs& Args) {
  TReport::TForm Form = ReportFormOf(Args);
  TPeriod Period = PeriodOf(Args);
  TLoadedFile File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  TFiscSubject* Account = ResolveAccount(Book, Args.Positional[1]);

  // Note and Slip point into the tree that File holds, so the entries are of use only while File
  // lives.
  struct TEntry {
    TAllotNote* Note;
    TSlip* Slip;
    int Position;
  };
  std::vector<TEntry> Entries;
  std::vector<TComponent*> Stack{Account};
  while (!Stack.empty()) {
    TComponent* C = Stack.back();
    Stack.pop_back();
    for (int I = C->GetComponentCount() - 1; I >= 0; --I) {
      TComponent* Child = C->ComponentAt(I);
      if (auto* Note = DynCast<TAllotNote>(Child)) {
        TSlip* Slip = Note->Slip();
        // Without a slip a line has no date to place it by, so the command stops instead of
        // showing a balance that lacks the line. This happens before any output is begun.
        if (!Slip)
          throw Exception(File.FileName() + ": " + AccountPath(Account) +
                          " holds a journal line without a slip");
        if (Period.Contains(Slip->Date())) Entries.push_back({Note, Slip, Slip->IndexOfNote(Note) + 1});
      } else if (IsAccount(Child)) {
        Stack.push_back(Child);
      }
    }
  }
  // Lines equal in date, slip number and position, as when two slips of one day share a number,
  // keep the order of the walk because the sort is stable.
  std::stable_sort(Entries.begin(), Entries.end(), [](const TEntry& A, const TEntry& B) {
    if (A.Slip->Date() != B.Slip->Date()) return A.Slip->Date() < B.Slip->Date();
    if (A.Slip->SlipNo() != B.Slip->SlipNo()) return A.Slip->SlipNo() < B.Slip->SlipNo();
    return A.Position < B.Position;
  });

  // Covers the carry-over and the postings up to the day before the period begins; the entries
  // gathered above supply the rest.
  Currency Balance = BalanceBefore(Account, Period);
  TOutput Out(stdout);
  TReport Report(Out, Form);
  Report.AddColumn("No.", "SlipNo", TTextTable::alRight);
  Report.AddColumn("Line", "Line", TTextTable::alRight);
  Report.AddColumn("Date", "Date", TTextTable::alLeft);
  Report.AddColumn("Summary", "Summary", TTextTable::alLeft);
  Report.AddColumn("Account", "Account", TTextTable::alLeft);
  Report.AddColumn("", "AccountCode", TTextTable::alLeft);
  Report.AddColumn("Debit", "DrValue", TTextTable::alRight);
  Report.AddColumn("Credit", "CrValue", TTextTable::alRight);
  Report.AddColumn("Balance", "Balance", TTextTable::alRight);
  // Only the table gets this opening row. In tsv and csv every row is a journal line, and the
  // first Balance already includes what was carried over.
  if (Form == TReport::rfTable)
    Report.AddRow({"", "", "", "(carried over)", "", "", "", "", TReport::TCell::Amount(Balance)});
  TDrCr Side = Account->GetDrCr();
  for (const TEntry& E : Entries) {
    Currency V = E.Note->V();
    // The side is that of the account asked for, even for lines of a sub-account. With a debit
    // account carrying 1000, a debit of 300 gives 1300 and a credit of 500 after it gives 800.
    Balance += E.Note->GetDrCr() == Side ? V : -V;
    // The cast holds because lines were gathered only from Account itself and from children that
    // passed IsAccount.
    auto* Owner = static_cast<TFiscSubject*>(E.Note->Owner());
    // Names the account the line is posted to, which may be a sub-account of the one asked for.
    // The amount goes into the column of its side and the other stays empty.
    Report.AddRow({IntToStr(E.Slip->SlipNo()), IntToStr(E.Position), IsoDate(E.Slip->Date()),
                   E.Slip->Summary(), Owner->DataName(), Owner->Code(),
                   E.Note->GetDrCr() == dcDebtor ? TReport::TCell::Amount(V) : TReport::TCell(),
                   E.Note->GetDrCr() == dcCreditor ? TReport::TCell::Amount(V) : TReport::TCell(),
                   TReport::TCell::Amount(Balance)});
  }
  Report.Finish();
  Out.Flush();
  return ExitOk;
}
