// The commands that read an account book: balance, journal, depreciation and check. Figures are
// read through the published properties, as bound controls read them; amounts are printed exactly
// from the scaled value, never rounded.
#include <algorithm>
#include <unordered_set>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "depreciation/Deprec.h"
#include "tools/KivTool.h"

TAccountBook* TLoadedFile::Book() const {
  if (auto* Book = DynCast<TAccountBook>(FRoot)) return Book;
  throw Exception(FFileName + ": the root object is a " + FRoot->ClassName() + ", not an account book");
}

namespace {
// One property read by name on objects of any class, its descriptor looked up once per class.
class TPropReader {
 public:
  explicit TPropReader(const char* Name) : FName(Name) {}
  PPropInfo For(const TObject* Obj) {
    TClass C = Obj->ClassType();
    for (const auto& [K, P] : FCache)
      if (K == C) return P;
    PPropInfo P = GetPropInfo(C, FName);
    FCache.emplace_back(C, P);
    return P;
  }
  Currency Curr(const TObject* Obj) {
    PPropInfo P = For(Obj);
    return P ? GetCurrProp(Obj, P) : Currency();
  }
  TDateTime Date(const TObject* Obj) {
    PPropInfo P = For(Obj);
    return TDateTime(P ? double(GetFloatProp(Obj, P)) : 0.0);
  }
  String Text(TObject* Obj) {
    PPropInfo P = For(Obj);
    bool IsObject = false;
    return P ? PropValueToStr(static_cast<TPersistent*>(Obj), P, IsObject) : String();
  }
  TObject* Object(const TObject* Obj) {
    PPropInfo P = For(Obj);
    return P && PropKind(P) == tkClass ? GetObjectProp(Obj, P) : nullptr;
  }

 private:
  const char* FName;
  std::vector<std::pair<TClass, PPropInfo>> FCache;
};

// The accounts below Root in pre-order, Root first: subject children only, journal lines left out.
template <class F>
void ForEachAccount(TFiscSubject* Root, int Depth, F&& Fn) {
  Fn(Root, Depth);
  for (int I = 0, N = Root->GetComponentCount(); I < N; ++I) {
    TComponent* C = Root->ComponentAt(I);
    if (C->Is<TFiscSubject>() && !C->Is<TAllotNote>())
      ForEachAccount(static_cast<TFiscSubject*>(C), Depth + 1, Fn);
  }
}

// Cells whose computation raises stay empty; the error is shown and the command fails at the end.
// One fault (a journal line without a slip) makes every account above it and every column fail
// alike: each message is shown once, at its first cell, with the count of the others at the end.
class TCellGuard {
 public:
  template <class F>
  String operator()(TDataObject* Row, const char* Column, F&& Fn) {
    try {
      return Fn();
    } catch (const Exception& E) {
      FFailed = true;
      for (auto& [Message, More] : FSeen)
        if (Message == E.Message()) {
          ++More;
          return String();
        }
      FSeen.emplace_back(E.Message(), 0);
      PrintWarning(Row->ClassName() + " " + Row->Name() + " " + Column + ": " + E.Message());
      return String();
    }
  }
  int ExitCode() const {
    for (const auto& [Message, More] : FSeen)
      if (More) PrintWarning("the same in " + IntToStr(More) + " more cells: " + Message);
    return FFailed ? ExitFailure : ExitOk;
  }

 private:
  bool FFailed = false;
  std::vector<std::pair<String, int64_t>> FSeen;
};

String DisplayName(TDataObject* Obj) {
  if (!Obj->DataName().empty()) return Obj->DataName();
  return "(" + (Obj->Name().empty() ? Obj->ClassName() : Obj->Name()) + ")";
}

const char* SideText(const String& DrCr) {
  return DrCr == "dcDebtor" ? "Dr" : DrCr == "dcCreditor" ? "Cr" : "";
}
}  // namespace

// --- balance --------------------------------------------------------------------------------------------

int CmdBalance(const TCommand&, const TArgs& Args) {
  bool Tsv = Args.Has("--tsv");
  bool Monthly = Args.Has("--month");
  int Month = int(Args.IntValue("--month", 0, 0, 12));
  TLoadedFile File(Args.Positional[0]);
  TAccountBook* Book = File.Book();

  std::vector<std::pair<TFiscSubject*, int>> Rows;
  if (TFiscLedger* Ledger = Book->GetLedger())
    ForEachAccount(Ledger, 0, [&](TFiscSubject* S, int Depth) { Rows.emplace_back(S, Depth); });
  if (TFiscIncome* Income = Book->GetIncome()) Rows.emplace_back(Income, 0);

  TPropReader OID("OID"), DataName("DataName"), Code("Code"), DrCr("DrCr"), Initial("InitialCarryOver"),
      DrValue("DrValue"), CrValue("CrValue"), Value("Value");
  TCellGuard Cell;
  struct TFigures {
    String Initial, Dr, Cr, Value, MDr, MCr, MInc, MCarry;
  };
  auto Figures = [&](TFiscSubject* S, String (*Fmt)(Currency)) {
    TFigures F;
    F.Initial = Cell(S, "InitialCarryOver", [&] { return Fmt(Initial.Curr(S)); });
    F.Dr = Cell(S, "DrValue", [&] { return Fmt(DrValue.Curr(S)); });
    F.Cr = Cell(S, "CrValue", [&] { return Fmt(CrValue.Curr(S)); });
    F.Value = Cell(S, "Value", [&] { return Fmt(Value.Curr(S)); });
    if (Monthly) {
      F.MDr = Cell(S, "MonthlyDrValue", [&] { return Fmt(S->MonthlyDrValue(Month)); });
      F.MCr = Cell(S, "MonthlyCrValue", [&] { return Fmt(S->MonthlyCrValue(Month)); });
      F.MInc = Cell(S, "MonthlyIncValue", [&] { return Fmt(S->MonthlyIncValue(Month)); });
      F.MCarry = Cell(S, "MonthlyCarry", [&] { return Fmt(S->MonthlyCarry(Month)); });
    }
    return F;
  };

  TOutput Out(stdout);
  if (Tsv) {
    String Text = "OID\tClass\tDataName\tCode\tDrCr\tInitialCarryOver\tDrValue\tCrValue\tValue";
    if (Monthly) Text += "\tMonthlyDrValue\tMonthlyCrValue\tMonthlyIncValue\tMonthlyCarry";
    Text += '\n';
    for (auto [S, Depth] : Rows) {
      TFigures F = Figures(S, PlainAmount);
      String Line;
      for (const String& Field :
           {OID.Text(S), S->ClassName(), DataName.Text(S), Code.Text(S), DrCr.Text(S)}) {
        AppendTsvField(Line, Field);
        Line += '\t';
      }
      Line += F.Initial + '\t' + F.Dr + '\t' + F.Cr + '\t' + F.Value;
      if (Monthly) Line += '\t' + F.MDr + '\t' + F.MCr + '\t' + F.MInc + '\t' + F.MCarry;
      Text += Line + '\n';
    }
    Out << Text;
  } else {
    TTextTable Table;
    Table.AddColumn("Account", TTextTable::alLeft);
    Table.AddColumn("Code", TTextTable::alLeft);
    Table.AddColumn("Side", TTextTable::alLeft);
    Table.AddColumn("Carried over", TTextTable::alRight);
    Table.AddColumn("Debit", TTextTable::alRight);
    Table.AddColumn("Credit", TTextTable::alRight);
    Table.AddColumn("Balance", TTextTable::alRight);
    if (Monthly) {
      String M = Month == 0 ? String("Opening") : "Month " + IntToStr(Month);
      Table.AddColumn(M + " debit", TTextTable::alRight);
      Table.AddColumn(M + " credit", TTextTable::alRight);
      Table.AddColumn(M + " movement", TTextTable::alRight);
      Table.AddColumn(M + " balance", TTextTable::alRight);
    }
    for (auto [S, Depth] : Rows) {
      TFigures F = Figures(S, GroupedAmount);
      String Name(size_t(Depth) * 2, ' ');
      String Own = DataName.Text(S);
      Name += Own.empty() ? "(" + OID.Text(S) + ")" : Own;
      std::vector<String> Cells = {Name, Code.Text(S), SideText(DrCr.Text(S)), F.Initial, F.Dr,
                                   F.Cr, F.Value};
      if (Monthly) Cells.insert(Cells.end(), {F.MDr, F.MCr, F.MInc, F.MCarry});
      Table.AddRow(std::move(Cells));
    }
    Table.Print(Out);
  }
  Out.Flush();
  return Cell.ExitCode();
}

// --- journal --------------------------------------------------------------------------------------------

int CmdJournal(const TCommand&, const TArgs& Args) {
  bool Csv = Args.Has("--csv");
  TLoadedFile File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  TSlipFolder* Folder = Book->GetSlipFolder();
  std::vector<TSlip*> Slips;
  if (Folder)
    for (int I = 0, N = Folder->GetComponentCount(); I < N; ++I)
      if (auto* Slip = DynCast<TSlip>(Folder->ComponentAt(I))) Slips.push_back(Slip);

  TPropReader SlipNo("SlipNo"), Date("Date"), Summary("Summary"), DataName("DataName"), OID("OID"),
      DrCr("DrCr"), V("V");
  TOutput Out(stdout);
  String Line;
  if (Csv) {
    Out << "SlipNo,Date,Summary,SlipClass,Account,AccountOID,DrCr,Amount\n";
    for (TSlip* Slip : Slips) {
      int N = Slip->GetNoteCount();
      if (N == 0) continue;
      String Head = SlipNo.Text(Slip) + ',';
      AppendIsoDate(Head, Date.Date(Slip));
      Head += ',';
      AppendCsvField(Head, Summary.Text(Slip));
      Head += ',';
      AppendCsvField(Head, Slip->ClassName());
      Head += ',';
      for (int I = 0; I < N; ++I) {
        TAllotNote* Note = Slip->GetNotes(I);
        TComponent* Account = Note->Owner();
        Line = Head;
        if (Account) {
          AppendCsvField(Line, DataName.Text(Account));
          Line += ',';
          AppendCsvField(Line, OID.Text(Account));
        } else {
          Line += ',';
        }
        Line += ',';
        Line += DrCr.Text(Note);
        Line += ',';
        AppendPlainAmount(Line, V.Curr(Note));
        Line += '\n';
        Out << Line;
      }
    }
  } else {
    // The account column is as wide as the widest account name that a line posts to.
    int AccountWidth = 8;
    std::unordered_set<TComponent*> Seen;
    for (TSlip* Slip : Slips)
      for (int I = 0, N = Slip->GetNoteCount(); I < N; ++I) {
        TComponent* Account = Slip->GetNotes(I)->Owner();
        if (Account && Seen.insert(Account).second)
          AccountWidth = std::max(AccountWidth, DisplayWidth(SafeText(DataName.Text(Account))));
      }
    for (TSlip* Slip : Slips) {
      Line = "No. " + SlipNo.Text(Slip) + "  ";
      AppendIsoDate(Line, Date.Date(Slip));
      Line += "  " + SafeText(Slip->ClassName()) + "  ";
      AppendTsvField(Line, Summary.Text(Slip));
      while (!Line.empty() && Line.back() == ' ') Line.pop_back();
      Line += '\n';
      for (int I = 0, N = Slip->GetNoteCount(); I < N; ++I) {
        TAllotNote* Note = Slip->GetNotes(I);
        TComponent* Account = Note->Owner();
        String Name = Account ? SafeText(DataName.Text(Account)) : String();
        Line += "    ";
        Line += SideText(DrCr.Text(Note));
        Line += "  ";
        AppendPadded(Line, Name, AccountWidth, TTextTable::alLeft);
        Line += "  ";
        AppendPadded(Line, GroupedAmount(V.Curr(Note)), 15, TTextTable::alRight);
        Line += '\n';
      }
      Out << Line;
    }
  }
  Out.Flush();
  return ExitOk;
}

// --- depreciation ---------------------------------------------------------------------------------------

int CmdDepreciation(const TCommand&, const TArgs& Args) {
  bool Tsv = Args.Has("--tsv");
  TLoadedFile File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  std::vector<TDeprecProperty*> Assets;
  if (TFiscLedger* Ledger = Book->GetLedger())
    ForEachAccount(Ledger, 0, [&](TFiscSubject* S, int) {
      if (auto* A = DynCast<TDeprecProperty>(S)) Assets.push_back(A);
    });

  // The columns after OID, Class and DataName, as paths from the account; amounts are Currency.
  struct TColumn {
    const char* Name;
    const char* Path;
    bool Amount;
  };
  static const TColumn Columns[] = {
      {"Mode", "Deprec.Mode", false},
      {"Durable", "Deprec.Durable", false},
      {"DeprecTerm", "Deprec.DeprecTerm", false},
      {"AcValue", "Deprec.AcValue", true},
      {"BaseValue", "Deprec.BaseValue", true},
      {"DeprecRate", "Deprec.DeprecRate", true},
      {"NormalDeprecValue", "Deprec.NormalDeprecValue", true},
      {"SpecialDeprecValue", "Deprec.SpecialDeprecValue", true},
      {"TotalDeprecValue", "Deprec.TotalDeprecValue", true},
      {"OccRatio", "Deprec.OccRatio", false},
      {"LossDeprecValue", "Deprec.LossDeprecValue", true},
      {"CarringValue", "Deprec.CarringValue", true},
  };
  TCellGuard Cell;
  auto Read = [&](TDeprecProperty* A, const TColumn& C, bool Plain) {
    return Cell(A, C.Name, [&]() -> String {
      TPathTarget T = ResolvePath(A, C.Path);
      if (!T.Object) return String();
      if (C.Amount) {
        Currency V = GetCurrProp(T.Object, T.Prop);
        return Plain ? PlainAmount(V) : GroupedAmount(V);
      }
      if (!Plain && std::string_view(C.Name) == "Mode") {
        int64_t M = GetOrdProp(T.Object, T.Prop);
        if (M >= 0 && M < 3 && !DeprecModeStrings[M].empty()) return DeprecModeStrings[M];
      }
      bool IsObject = false;
      return PropValueToStr(static_cast<TPersistent*>(T.Object), T.Prop, IsObject);
    });
  };

  TOutput Out(stdout);
  if (Tsv) {
    String Text = "OID\tClass\tDataName";
    for (const auto& C : Columns) Text += String("\t") + C.Name;
    Text += '\n';
    for (TDeprecProperty* A : Assets) {
      AppendTsvField(Text, A->GetOID());
      Text += '\t' + A->ClassName() + '\t';
      AppendTsvField(Text, GetPropertyText(A, "DataName"));
      for (const auto& C : Columns) {
        Text += '\t';
        AppendTsvField(Text, Read(A, C, true));
      }
      Text += '\n';
    }
    Out << Text;
  } else {
    static const char* Titles[] = {"Mode",     "Life",    "Months", "Acquisition", "Base",    "Rate",
                                   "Ordinary", "Special", "Total",  "Use %",       "Expense", "Carrying"};
    TTextTable Table;
    Table.AddColumn("Account", TTextTable::alLeft);
    for (size_t I = 0; I < std::size(Columns); ++I)
      Table.AddColumn(Titles[I], I == 0 ? TTextTable::alLeft : TTextTable::alRight);
    for (TDeprecProperty* A : Assets) {
      std::vector<String> Cells = {DisplayName(A)};
      for (const auto& C : Columns) Cells.push_back(Read(A, C, false));
      Table.AddRow(std::move(Cells));
    }
    Table.Print(Out);
  }
  Out.Flush();
  return Cell.ExitCode();
}

// --- check ----------------------------------------------------------------------------------------------

namespace {
String Describe(TComponent* Obj) {
  if (!Obj) return "(none)";
  String S = Obj->ClassName() + " " + (Obj->Name().empty() ? String("(unnamed)") : Obj->Name());
  if (auto* D = DynCast<TDataObject>(Obj))
    if (!D->DataName().empty()) S += " (" + D->DataName() + ")";
  return S;
}

// An object without a name is known by its place: its index in its owner.
String DescribePlace(TComponent* Obj) {
  if (!Obj->Name().empty() || !Obj->Owner()) return Describe(Obj);
  return Obj->ClassName() + " #" + IntToStr(Obj->GetComponentIndex()) + " of " + Describe(Obj->Owner());
}

String DescribeSlip(TSlip* Slip) {
  return Slip->ClassName() + " " + Slip->Name() + " No. " + IntToStr(Slip->SlipNo());
}
}  // namespace

int CmdCheck(const TCommand&, const TArgs& Args) {
  TLoadedFile File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  TSlipFolder* Folder = Book->GetSlipFolder();
  TOutput Out(stdout);
  int64_t Findings = 0;
  auto Finding = [&](const String& Text) {
    ++Findings;
    Out << SafeText(Text) << '\n';
  };
  if (int W = ReadingWarningCount())
    Finding("the file had " + IntToStr(W) + " reading errors (shown on stderr)");

  std::vector<std::pair<int32_t, TSlip*>> Numbers;
  std::vector<TComponent*> Stack{Book};
  while (!Stack.empty()) {
    TComponent* Obj = Stack.back();
    Stack.pop_back();
    if (auto* Note = DynCast<TAllotNote>(Obj)) {
      if (!Note->Slip()) Finding("journal line without a slip: " + DescribePlace(Note));
    } else if (auto* Slip = DynCast<TSlip>(Obj)) {
      Numbers.emplace_back(Slip->SlipNo(), Slip);
      Currency Sum = Slip->Sum();
      if (Sum != Currency())
        Finding("slip does not balance: " + DescribeSlip(Slip) + ", Sum " + PlainAmount(Sum));
      if (!Folder || Slip->Owner() != Folder)
        Finding("slip outside the slip folder: " + DescribeSlip(Slip) + ", owned by " +
                Describe(Slip->Owner()));
    } else if (auto* Cell = DynCast<TSubjectRefContainer>(Obj)) {
      if (!Cell->Subject())
        Finding("reference cell without subject: " + DescribePlace(Cell) + " at column " +
                IntToStr(Cell->Col()) + ", row " + IntToStr(Cell->Row()));
    }
    for (int I = Obj->GetComponentCount() - 1; I >= 0; --I) Stack.push_back(Obj->ComponentAt(I));
  }

  std::stable_sort(Numbers.begin(), Numbers.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  for (size_t I = 0; I < Numbers.size();) {
    size_t J = I + 1;
    while (J < Numbers.size() && Numbers[J].first == Numbers[I].first) ++J;
    if (J - I > 1) {
      String Text =
          "duplicate slip number " + IntToStr(Numbers[I].first) + ": " + IntToStr(int64_t(J - I)) + " slips";
      for (size_t K = I; K < J && K < I + 10; ++K) Text += (K == I ? " (" : ", ") + Numbers[K].second->Name();
      Text += J - I > 10 ? ", ...)" : ")";
      Finding(Text);
    }
    I = J;
  }
  Out.Flush();
  return Findings ? ExitFailure : ExitOk;
}
