// The commands that read an account book: balance, journal, depreciation and check. Figures are
// read through the published properties, as bound controls read them; amounts are printed exactly
// from the scaled value, never rounded.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <exception>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "accounting/Costs.h"
#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "depreciation/Deprec.h"
#include "platform/rtl/Cp932.h"
#include "tools/KivTool.h"
#include "tools/LightBook.h"

// Each command pairs a static description, which carries its help text and options, with a Run
// function. That function loads the file, takes the account book from its root object and collects
// pointers to the objects it will show before it prints them. An object of another class at the
// root ends the command with an exception that names the class found. The balance and depreciation
// commands read their figures through a shared guard that turns a failed computation into an empty
// cell and a failing exit code. The journal command has no such guard, so an error there leaves
// the command, and check turns its findings into the exit code.
TAccountBook* TLoadedFile::Book() const {
  if (auto* Book = DynCast<TAccountBook>(FRoot)) return Book;
  throw Exception(FFileName + ": the root object is a " + FRoot->ClassName() + ", not an account book");
}

namespace {
// One property read by name on objects of any class, its descriptor looked up once per class.
class TPropReader {
 public:
  explicit TPropReader(const char* Name) : FName(Name) {}
  // The class itself is the key, so a derived class gets its own entry. A null descriptor is
  // stored too, which means a class without the property is also looked up once. The linear search
  // suits the few classes that one reader meets.
  PPropInfo For(const TObject* Obj) {
    TClass C = Obj->ClassType();
    for (const auto& [K, P] : FCache)
      if (K == C) return P;
    PPropInfo P = GetPropInfo(C, FName);
    FCache.emplace_back(C, P);
    return P;
  }
  // A class that lacks the property gives a default Currency instead of raising, so rows of mixed
  // classes can share one column.
  Currency Curr(const TObject* Obj) {
    PPropInfo P = For(Obj);
    return P ? GetCurrProp(Obj, P) : Currency();
  }
  TDateTime Date(const TObject* Obj) {
    PPropInfo P = For(Obj);
    return TDateTime(P ? double(GetFloatProp(Obj, P)) : 0.0);
  }
  // The cast is unchecked: Obj must really be a TPersistent, as the components passed by the
  // commands are.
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
  // Kept as a bare pointer, so the name must outlive the reader; the commands pass string
  // literals.
  const char* FName;
  std::vector<std::pair<TClass, PPropInfo>> FCache;
};

// The accounts below Root in pre-order, Root first: subject children only, journal lines left out.
template <class F>
void ForEachAccount(TFiscSubject* Root, int Depth, F&& Fn) {
  Fn(Root, Depth);
  // The child count is read once, so Fn must not add or remove components during the walk. With
  // the ledger at depth 0, an account directly in it gets 1 and an account inside that one gets 2.
  for (int I = 0, N = Root->GetComponentCount(); I < N; ++I) {
    TComponent* C = Root->ComponentAt(I);
    // A child that fails this test is not entered either, so subjects owned by it are not reached.
    if (C->Is<TFiscSubject>() && !C->Is<TAllotNote>())
      ForEachAccount(static_cast<TFiscSubject*>(C), Depth + 1, Fn);
  }
}

// The four yearly columns of every account, made in one walk of the tree from the lines up, where
// each column read through its property walks the whole subtree again at every level above. Only
// kinds that keep the subject's own computation are summed here, by its rules to the letter (the
// same order of additions, the same first error of a column); any other kind (the income account,
// a kind of another library) answers through its own operations.
class TYearTotals {
 public:
  struct TColumn {
    Currency Value;
    std::exception_ptr Error;
    Currency Get() const {
      if (Error) std::rethrow_exception(Error);
      return Value;
    }
  };
  struct TTotals {
    TColumn Initial, Dr, Cr, Value;
  };
  // The totals of S, or null when S is no kind summed here.
  const TTotals* Of(const TFiscSubject* S) {
    if (!Summed(S)) return nullptr;
    if (auto It = FDone.find(S); It != FDone.end()) return &It->second;
    TTotals T = Make(S);
    return &FDone.emplace(S, std::move(T)).first->second;
  }

 private:
  // By the C++ type, which tells a kind from one made from it without a class description.
  static bool Summed(const TComponent* C) {
    static const std::type_info* const Kinds[] = {
        &typeid(TFiscSubject),        &typeid(TFiscProperty),      &typeid(TFiscLoss),
        &typeid(TFiscDebt),           &typeid(TFiscCapital),       &typeid(TFiscProfit),
        &typeid(TFiscPrivateCapital), &typeid(TFiscLedger),        &typeid(TBuyingCost),
        &typeid(TConsumption),        &typeid(TInventoryProperty), &typeid(TDeprecProperty),
        &typeid(TInvisibleProperty)};
    const std::type_info& Type = typeid(*C);
    return std::any_of(std::begin(Kinds), std::end(Kinds),
                       [&](const std::type_info* K) { return *K == Type; });
  }
  static bool IsPlainLine(const TComponent* C) { return typeid(*C) == typeid(TAllotNote); }
  template <class F>
  static TColumn Try(F&& Fn) {
    TColumn C;
    try {
      C.Value = Fn();
    } catch (const Exception&) {
      C.Error = std::current_exception();
    }
    return C;
  }
  // What a child gives its parent: a plain line its own amount, a summed kind its totals, any other
  // subject its operations.
  TTotals OfChild(const TFiscSubject* C) {
    if (IsPlainLine(C)) {
      auto* L = static_cast<const TAllotNote*>(C);
      return {{}, {L->TAllotNote::GetDrValue(), {}}, {L->TAllotNote::GetCrValue(), {}}, {L->V(), {}}};
    }
    if (const TTotals* T = Of(C)) return *T;
    return {Try([&] { return C->GetInitialCarryover(); }), Try([&] { return C->GetDrValue(); }),
            Try([&] { return C->GetCrValue(); }), Try([&] { return C->GetValue(); })};
  }
  static void Add(TColumn& Total, const TColumn& Part) {
    if (Total.Error) return;
    if (Part.Error)
      Total.Error = Part.Error;
    else
      Total.Value += Part.Value;
  }
  // Adds Part on the side of Child as the subject does: the child's amount first, then the sides.
  static void AddSided(TColumn& Total, const TColumn& Part, const TFiscSubject* S,
                       const TFiscSubject* Child) {
    if (Total.Error) return;
    if (Part.Error) {
      Total.Error = Part.Error;
      return;
    }
    try {
      Total.Value += Child->GetDrCr() == S->GetDrCr() ? Part.Value : -Part.Value;
    } catch (const Exception&) {
      Total.Error = std::current_exception();
    }
  }
  TTotals Make(const TFiscSubject* S) {
    TTotals T;
    T.Initial.Value = T.Value.Value = S->CarriedValue();
    for (int I = 0, N = S->GetComponentCount(); I < N; ++I) {
      TComponent* Child = S->ComponentAt(I);
      auto* C = DynCast<TFiscSubject>(Child);
      if (!C) {
        // Passed over by all but the carry-over, for which every child must be a subject.
        if (!T.Initial.Error) try {
            As<TFiscSubject>(Child);
          } catch (const Exception&) {
            T.Initial.Error = std::current_exception();
          }
        continue;
      }
      TTotals Part = OfChild(C);
      AddSided(T.Initial, Part.Initial, S, C);
      Add(T.Dr, Part.Dr);
      Add(T.Cr, Part.Cr);
      AddSided(T.Value, Part.Value, S, C);
    }
    return T;
  }
  std::unordered_map<const TFiscSubject*, TTotals> FDone;
};

// Cells whose computation raises stay empty; the error is shown and the command fails at the end.
// One fault (a journal line without a slip) makes every account above it and every column fail
// alike: each message is shown once, at its first cell, with the count of the others at the end.
class TCellGuard {
 public:
  // Fn must do the whole computation itself, because only what runs inside the call is caught. Row
  // and Column serve the warning text alone. Exceptions not derived from Exception pass through.
  template <class F>
  TReport::TCell operator()(TDataObject* Row, const char* Column, F&& Fn) {
    try {
      return Fn();
    } catch (const Exception& E) {
      FFailed = true;
      for (auto& [Message, More] : FSeen)
        if (Message == E.Message()) {
          ++More;
          return {};
        }
      // The first cell is stored with 0 because its warning is printed here. If three cells fail
      // with the same message, the count ends at 2, which is the number of further cells that
      // ExitCode reports.
      FSeen.emplace_back(E.Message(), 0);
      PrintWarning(Row->ClassName() + " " + Row->Name() + " " + Column + ": " + E.Message());
      return {};
    }
  }
  // Prints as well as returns, so it is to be called once, after the last cell has been computed.
  int ExitCode() const {
    for (const auto& [Message, More] : FSeen)
      if (More) PrintWarning("the same in " + IntToStr(More) + " more cells: " + Message);
    return FFailed ? ExitFailure : ExitOk;
  }

 private:
  bool FFailed = false;
  // Message and number of repeats after the first, in the order the messages first appeared.
  std::vector<std::pair<String, int64_t>> FSeen;
};

// Falls back from the data name to the component name and then to the class name, the last two in
// parentheses to show that they are substitutes.
String DisplayName(TDataObject* Obj) {
  if (!Obj->DataName().empty()) return Obj->DataName();
  return "(" + (Obj->Name().empty() ? Obj->ClassName() : Obj->Name()) + ")";
}

// The columns that name an account in the table (one, its name) and in tab-separated rows (three).
void AddAccountColumns(TReport& Report) {
  // A row must begin with four cells in this order: the readable name, then OID, class and plain
  // data name. Both report formats get the same row, and the empty title or field name tells which
  // of them leaves a column out.
  Report.AddColumn("Account", "", TTextTable::alLeft);
  Report.AddColumn("", "OID", TTextTable::alLeft);
  Report.AddColumn("", "Class", TTextTable::alLeft);
  Report.AddColumn("", "DataName", TTextTable::alLeft);
}

// Expects the enumeration name as text, as TPropReader::Text returns it; other text, including the
// empty string of a missing property, gives an empty side.
const char* SideText(const String& DrCr) {
  return DrCr == "dcDebtor" ? "Dr" : DrCr == "dcCreditor" ? "Cr" : "";
}
}  // namespace

Currency BalanceBefore(TFiscSubject* Account, const TPeriod& Period) {
  return Account->GetInitialCarryover() +
         Account->PeriodicalIncValue(TPeriod().Begin, TDateTime(Period.Begin.Value - 1));
}

// --- balance --------------------------------------------------------------------------------------------

static int RunBalance(const TCommand&, const TArgs& Args);

const TCommand& BalanceCommand() {
  static const TCommand Command = {
      "balance",
      "FILE",
      "trial balance of the book",
      "One row per account of the book's ledger in pre-order (the ledger first; journal lines are\n"
      "not rows), then the book's income account if there is one. By default a readable table;\n"
      "with --tsv or --csv a header row and the columns OID, Class, DataName, Code, DrCr,\n"
      "InitialCarryOver, DrValue, CrValue, Value, and with --month M also MonthlyDrValue,\n"
      "MonthlyCrValue, MonthlyIncValue and MonthlyCarry of month M (0 to 12; 0 gives the\n"
      "carry-over). With --begin or --end, InitialCarryOver is the balance before the period,\n"
      "DrValue and CrValue are the postings within it and Value the balance at its end.\n",
      1,
      1,
      WithReportOptions({{"--month", "M", "add the figures of month M (0 to 12)"}}, true),
      RunBalance};
  return Command;
}

static int RunBalance(const TCommand&, const TArgs& Args) {
  TReport::TForm Form = ReportFormOf(Args);
  TPeriod Period = PeriodOf(Args);
  bool Monthly = Args.Has("--month");
  int Month = int(Args.IntValue("--month", 0, 0, 12));
  TReportBook File(Args.Positional[0]);
  TAccountBook* Book = File.Book();

  std::vector<std::pair<TFiscSubject*, int>> Accounts;
  if (TFiscLedger* Ledger = Book->GetLedger())
    ForEachAccount(Ledger, 0, [&](TFiscSubject* S, int Depth) { Accounts.emplace_back(S, Depth); });
  if (TFiscIncome* Income = Book->GetIncome()) Accounts.emplace_back(Income, 0);

  TOutput Out(stdout);
  TReport Report(Out, Form);
  AddAccountColumns(Report);
  Report.AddColumn("Code", "Code", TTextTable::alLeft);
  Report.AddColumn("Side", "DrCr", TTextTable::alLeft);
  Report.AddColumn("Carried over", "InitialCarryOver", TTextTable::alRight);
  Report.AddColumn("Debit", "DrValue", TTextTable::alRight);
  Report.AddColumn("Credit", "CrValue", TTextTable::alRight);
  Report.AddColumn("Balance", "Value", TTextTable::alRight);
  if (Monthly) {
    String M = Month == 0 ? String("Opening") : "Month " + IntToStr(Month);
    Report.AddColumn(M + " debit", "MonthlyDrValue", TTextTable::alRight);
    Report.AddColumn(M + " credit", "MonthlyCrValue", TTextTable::alRight);
    Report.AddColumn(M + " movement", "MonthlyIncValue", TTextTable::alRight);
    Report.AddColumn(M + " balance", "MonthlyCarry", TTextTable::alRight);
  }

  TPropReader OID("OID"), DataName("DataName"), Code("Code"), DrCr("DrCr"), Initial("InitialCarryOver"),
      DrValue("DrValue"), CrValue("CrValue"), Value("Value");
  TCellGuard Cell;
  TYearTotals Totals;
  for (const auto& Entry : Accounts) {
    auto* S = Entry.first;  // named, not bound: the lambdas below capture it
    auto Depth = Entry.second;
    String Own = DataName.Text(S), Id = OID.Text(S), Side = DrCr.Text(S);
    String Name = String(size_t(Depth) * 2, ' ') + (Own.empty() ? "(" + Id + ")" : Own);
    std::vector<TReport::TCell> Row = {Name, Id, S->ClassName(), Own, Code.Text(S), {Side, SideText(Side)}};
    auto Amount = [&](const char* Column, auto Read) {
      Row.push_back(Cell(S, Column, [&] { return TReport::TCell::Amount(Read()); }));
    };
    if (const TYearTotals::TTotals* T = Period.Given ? nullptr : Totals.Of(S)) {
      Amount("InitialCarryOver", [&] { return T->Initial.Get(); });
      Amount("DrValue", [&] { return T->Dr.Get(); });
      Amount("CrValue", [&] { return T->Cr.Get(); });
      Amount("Value", [&] { return T->Value.Get(); });
    } else if (!Period.Given) {
      Amount("InitialCarryOver", [&] { return Initial.Curr(S); });
      Amount("DrValue", [&] { return DrValue.Curr(S); });
      Amount("CrValue", [&] { return CrValue.Curr(S); });
      Amount("Value", [&] { return Value.Curr(S); });
    } else {
      // The income account's balance is revenue less expenses, in the period as in the year.
      auto* Income = DynCast<TFiscIncome>(S);
      auto Closing = [&](TFiscSubject* A) {
        return BalanceBefore(A, Period) + A->PeriodicalIncValue(Period.Begin, Period.End);
      };
      Amount("InitialCarryOver", [&] { return BalanceBefore(S, Period); });
      Amount("DrValue", [&] { return S->PeriodicalDrValue(Period.Begin, Period.End); });
      Amount("CrValue", [&] { return S->PeriodicalCrValue(Period.Begin, Period.End); });
      Amount("Value", [&] {
        if (!Income) return Closing(S);
        TFiscProfit* P = Income->GetProfit();
        TFiscLoss* L = Income->GetLoss();
        if (!P || !L) return Income->GetValue();  // raises the model's error
        return Closing(P) - Closing(L);
      });
    }
    if (Monthly) {
      Amount("MonthlyDrValue", [&] { return S->MonthlyDrValue(Month); });
      Amount("MonthlyCrValue", [&] { return S->MonthlyCrValue(Month); });
      Amount("MonthlyIncValue", [&] { return S->MonthlyIncValue(Month); });
      Amount("MonthlyCarry", [&] { return S->MonthlyCarry(Month); });
    }
    Report.AddRow(std::move(Row));
  }
  Report.Finish();
  Out.Flush();
  return Cell.ExitCode();
}

// --- journal --------------------------------------------------------------------------------------------

static int RunJournal(const TCommand&, const TArgs& Args);

const TCommand& JournalCommand() {
  static const TCommand Command = {
      "journal",
      "FILE",
      "every slip with its journal lines",
      "Every slip of the book's slip folder in folder order with its journal lines; with --begin\n"
      "or --end only the slips dated in that period. With --csv (RFC 4180) or --tsv one row per\n"
      "journal line with a header row: SlipNo, Line (the line's position in its slip, from 1),\n"
      "Date, Summary, SlipClass, Account, AccountCode, AccountOID, DrCr, Amount. A slip number and\n"
      "a line position name the line for `kivtool edit`; `kivtool import` reads this form back.\n",
      1,
      1,
      WithReportOptions({}, true),
      RunJournal};
  return Command;
}

namespace {
// The texts of an account that lines post to, read once for each account, and what the form
// shows of them, made when first needed.
struct TAccountTexts {
  String Name, Code, OID;
  String Fields;  // tsv or csv: the fields Account, AccountCode and AccountOID
  String Padded;  // the listing: the name padded to the account column
};

// The csv or tsv field of Text.
void AppendField(TReport::TForm Form, String& To, std::string_view Text) {
  if (Form == TReport::rfTsv)
    AppendTsvField(To, Text);
  else
    AppendCsvField(To, Text);
}

// Text put down at P; returns the end.
char* Put(char* P, std::string_view Text) {
  std::memcpy(P, Text.data(), Text.size());
  return P + Text.size();
}
constexpr size_t NumberRoom = 20;  // a 64-bit integer's digits and sign
char* PutNumber(char* P, int64_t N) {
  return std::to_chars(P, P + NumberRoom, N).ptr;
}

// The journal of a light read: the rows of the tree's journal below, put down straight in the
// output's buffer from the light read's rows, a slip's texts from the bytes of its record.
void WriteLightJournal(const TReportBook& File, TReport::TForm Form, const TPeriod& Period, TOutput& Out) {
  TPropReader DataName("DataName"), OID("OID"), Code("Code");
  std::vector<size_t> Shown;
  for (size_t I = 0, N = File.SlipCount(); I < N; ++I)
    if (!Period.Given || Period.Contains(File.SlipDate(I))) Shown.push_back(I);
  std::vector<TAccountTexts> Texts(File.AccountCount());
  std::vector<uint8_t> TextsRead(Texts.size(), 0);
  auto TextsOf = [&](uint32_t A) -> TAccountTexts& {
    if (!TextsRead[A]) {
      TComponent* Account = File.AccountAt(A);
      Texts[A] = {DataName.Text(Account), Code.Text(Account), OID.Text(Account), {}, {}};
      TextsRead[A] = 1;
    }
    return Texts[A];
  };
  // Slips come by the day: a day's text is made once for its run of slips.
  uint64_t DateBits = 0;
  bool HaveDate = false;
  String DateText, Summary, Escaped;
  auto DateOf = [&](size_t At) -> std::string_view {
    double D = File.SlipDate(At).Value;
    if (!HaveDate || std::bit_cast<uint64_t>(D) != DateBits) {
      DateText.clear();
      AppendIsoDate(DateText, TDateTime(D));
      DateBits = std::bit_cast<uint64_t>(D);
      HaveDate = true;
    }
    return DateText;
  };
  auto SummaryOf = [&](size_t At) -> const String& {
    Summary.clear();
    AppendCp932Decoded(Summary, File.SlipSummaryBytes(At));
    return Summary;
  };

  if (Form != TReport::rfTable) {
    TReport Report(Out, Form);
    for (const char* Field : {"SlipNo", "Line", "Date", "Summary", "SlipClass", "Account", "AccountCode",
                              "AccountOID", "DrCr", "Amount"})
      Report.AddColumn("", Field, TTextTable::alLeft);
    Report.Finish();
    const char Sep = Form == TReport::rfTsv ? '\t' : ',';
    std::vector<String> ClassFields;
    for (const String& Class : File.SlipClasses()) AppendField(Form, ClassFields.emplace_back(), Class);
    String DrField, CrField, Rest;
    AppendField(Form, DrField, "dcDebtor");
    AppendField(Form, CrField, "dcCreditor");
    size_t FieldsRoom = 0;  // the longest account fields made so far
    for (size_t At : Shown) {
      char No[NumberRoom];
      std::string_view NoText(No, size_t(PutNumber(No, File.SlipNo(At)) - No));
      Rest.clear();
      Rest += Sep;
      AppendField(Form, Rest, DateOf(At));
      Rest += Sep;
      AppendField(Form, Rest, SummaryOf(At));
      Rest += Sep;
      Rest += ClassFields[File.SlipClassIndex(At)];
      std::span<const TLightSlipLine> Lines = File.SlipLines(At);
      for (const TLightSlipLine& L : Lines) {
        TAccountTexts& A = TextsOf(L.Account);
        if (A.Fields.empty()) {
          for (const String* Text : {&A.Name, &A.Code, &A.OID}) {
            A.Fields += Sep;
            AppendField(Form, A.Fields, *Text);
          }
          FieldsRoom = std::max(FieldsRoom, A.Fields.size());
        }
      }
      const size_t LineRoom = NoText.size() + 1 + NumberRoom + Rest.size() + FieldsRoom + 1 +
                              std::max(DrField.size(), CrField.size()) + 1 + AmountRoom + 1;
      // Room a row at a time: a slip of many lines with long texts is never held whole.
      int64_t Position = 0;
      for (const TLightSlipLine& L : Lines) {
        char* P = Out.Room(LineRoom);
        P = Put(P, NoText);
        *P++ = Sep;
        P = PutNumber(P, ++Position);
        P = Put(P, Rest);
        P = Put(P, Texts[L.Account].Fields);
        *P++ = Sep;
        P = Put(P, L.Credit ? CrField : DrField);
        *P++ = Sep;
        P = PutPlainAmount(P, Currency::FromScaled(L.Amount));
        *P++ = '\n';
        Out.Commit(P);
      }
    }
    return;
  }

  // The account column is as wide as the widest name of an account that a shown line posts to.
  std::vector<uint8_t> Posted(Texts.size(), 0);
  for (size_t At : Shown)
    for (const TLightSlipLine& L : File.SlipLines(At)) Posted[L.Account] = 1;
  int AccountWidth = 8;
  for (uint32_t A = 0; A < Posted.size(); ++A)
    if (Posted[A]) AccountWidth = std::max(AccountWidth, DisplayWidth(SafeText(TextsOf(A).Name)));
  size_t PaddedRoom = 0;
  for (uint32_t A = 0; A < Posted.size(); ++A)
    if (Posted[A]) {
      AppendPadded(Texts[A].Padded, SafeText(Texts[A].Name), AccountWidth, TTextTable::alLeft);
      PaddedRoom = std::max(PaddedRoom, Texts[A].Padded.size());
    }
  std::vector<String> Classes;
  for (const String& Class : File.SlipClasses()) Classes.push_back(SafeText(Class));
  const size_t LineRoom = 8 + PaddedRoom + 2 + std::max<size_t>(15, AmountRoom) + 1;
  for (size_t At : Shown) {
    std::string_view Date = DateOf(At), Class = Classes[File.SlipClassIndex(At)], Text = SummaryOf(At);
    if (!IsSafeText(Text)) {
      Escaped.clear();
      AppendTsvField(Escaped, Text);
      Text = Escaped;
    }
    // Room a row at a time: a slip of many lines is never held whole.
    char* P =
        Put(Out.Room(4 + NumberRoom + 2 + Date.size() + 2 + Class.size() + 2 + Text.size() + 1), "No. ");
    P = PutNumber(P, File.SlipNo(At));
    P = Put(Put(P, "  "), Date);
    P = Put(Put(P, "  "), Class);
    P = Put(Put(P, "  "), Text);
    while (P[-1] == ' ') --P;  // the row starts "No. "
    *P++ = '\n';
    Out.Commit(P);
    for (const TLightSlipLine& L : File.SlipLines(At)) {
      P = Put(Out.Room(LineRoom), L.Credit ? "    Cr  " : "    Dr  ");
      P = Put(P, Texts[L.Account].Padded);
      P = Put(P, "  ");
      P = PutGroupedAmount(P, Currency::FromScaled(L.Amount), 15);
      *P++ = '\n';
      Out.Commit(P);
    }
  }
}
}  // namespace

static int RunJournal(const TCommand&, const TArgs& Args) {
  TReport::TForm Form = ReportFormOf(Args);
  TPeriod Period = PeriodOf(Args);
  TReportBook File(Args.Positional[0], false);
  if (File.Light()) {
    TOutput Out(stdout);
    WriteLightJournal(File, Form, Period, Out);
    Out.Flush();
    return ExitOk;
  }
  TAccountBook* Book = File.Book();
  TSlipFolder* Folder = Book->GetSlipFolder();

  // Each slip's row with its journal lines, read once as it is shown: a book holds millions.
  struct TLine {
    String DrCr;
    TAccountTexts* Account;
    Currency Amount;
  };
  struct TSlipRow {
    String No, Summary, Class;
    String DateText;  // yyyy-mm-dd
    std::vector<TLine> Lines;
  };
  TPropReader SlipNo("SlipNo"), Date("Date"), Summary("Summary"), DataName("DataName"), OID("OID"),
      DrCr("DrCr"), V("V"), Code("Code");
  std::vector<TSlip*> Slips;
  if (Folder) {
    for (int I = 0, N = Folder->GetComponentCount(); I < N; ++I)
      if (auto* Slip = DynCast<TSlip>(Folder->ComponentAt(I));
          Slip && (!Period.Given || Period.Contains(Slip->Date())))
        Slips.push_back(Slip);
  }
  std::unordered_map<TComponent*, TAccountTexts> AccountTexts;  // a line without owner: null
  auto TextsOf = [&](TComponent* Account) {
    auto [It, New] = AccountTexts.try_emplace(Account);
    if (New && Account) It->second = {DataName.Text(Account), Code.Text(Account), OID.Text(Account), {}, {}};
    return &It->second;
  };
  TSlipRow Row;
  auto Read = [&](size_t Index) -> const TSlipRow& {
    Row.Lines.clear();
    TSlip* Slip = Slips[Index];
    Row.No = SlipNo.Text(Slip);
    Row.Summary = Summary.Text(Slip);
    Row.Class = Slip->ClassName();
    Row.DateText = IsoDate(Date.Date(Slip));
    for (int K = 0, Count = Slip->GetNoteCount(); K < Count; ++K) {
      TAllotNote* Note = Slip->GetNotes(K);
      Row.Lines.push_back({DrCr.Text(Note), TextsOf(Note->Owner()), V.Curr(Note)});
    }
    return Row;
  };

  TOutput Out(stdout);
  if (Form != TReport::rfTable) {
    TReport Report(Out, Form);
    for (const char* Field : {"SlipNo", "Line", "Date", "Summary", "SlipClass", "Account", "AccountCode",
                              "AccountOID", "DrCr", "Amount"})
      Report.AddColumn("", Field, TTextTable::alLeft);
    Report.Finish();
    const char Sep = Form == TReport::rfTsv ? '\t' : ',';
    String No, Rest, Line;
    for (size_t I = 0; I < Slips.size(); ++I) {
      const TSlipRow& S = Read(I);
      No.clear();
      AppendField(Form, No, S.No);
      Rest.clear();
      for (const String* Text : {&S.DateText, &S.Summary, &S.Class}) {
        Rest += Sep;
        AppendField(Form, Rest, *Text);
      }
      Line.clear();
      int Position = 0;
      for (const TLine& L : S.Lines) {
        TAccountTexts& A = *L.Account;
        if (A.Fields.empty()) {
          for (const String* Text : {&A.Name, &A.Code, &A.OID}) {
            A.Fields += Sep;
            AppendField(Form, A.Fields, *Text);
          }
        }
        Line += No;
        Line += Sep;
        Line += IntToStr(++Position);
        Line += Rest;
        Line += A.Fields;
        Line += Sep;
        AppendField(Form, Line, L.DrCr);
        Line += Sep;
        AppendPlainAmount(Line, L.Amount);
        Line += '\n';
      }
      Out << Line;
    }
  } else {
    // A listing rather than a table: each slip's line, then its journal lines below it. The
    // account column is as wide as the widest account name that a line posts to.
    int AccountWidth = 8;
    for (TSlip* Slip : Slips)
      for (int I = 0, N = Slip->GetNoteCount(); I < N; ++I)
        if (TComponent* Account = Slip->GetNotes(I)->Owner()) TextsOf(Account);
    for (auto& [Account, Texts] : AccountTexts)
      if (Account) AccountWidth = std::max(AccountWidth, DisplayWidth(SafeText(Texts.Name)));
    for (auto& [Account, Texts] : AccountTexts)
      AppendPadded(Texts.Padded, SafeText(Texts.Name), AccountWidth, TTextTable::alLeft);
    String Line;
    std::unordered_map<String, String> SafeClasses;
    for (size_t I = 0; I < Slips.size(); ++I) {
      const TSlipRow& S = Read(I);
      Line = "No. " + S.No + "  ";
      Line += S.DateText;
      // A few classes for millions of slips: each made safe once.
      auto [Shown, New] = SafeClasses.try_emplace(S.Class);
      if (New) Shown->second = SafeText(S.Class);
      Line += "  ";
      Line += Shown->second;
      Line += "  ";
      AppendTsvField(Line, S.Summary);
      while (!Line.empty() && Line.back() == ' ') Line.pop_back();
      Line += '\n';
      for (const TLine& L : S.Lines) {
        Line += "    ";
        Line += SideText(L.DrCr);
        Line += "  ";
        Line += L.Account->Padded;
        Line += "  ";
        AppendPadded(Line, GroupedAmount(L.Amount), 15, TTextTable::alRight);
        Line += '\n';
      }
      Out << Line;
    }
  }
  Out.Flush();
  return ExitOk;
}

// --- depreciation ---------------------------------------------------------------------------------------

static int RunDepreciation(const TCommand&, const TArgs& Args);

const TCommand& DepreciationCommand() {
  static const TCommand Command = {
      "depreciation",
      "FILE",
      "depreciation of the depreciable asset accounts",
      "One row per depreciable asset account of the ledger in pre-order. With --tsv the columns\n"
      "OID, Class, DataName, Mode, Durable, DeprecTerm, AcValue, BaseValue, DeprecRate,\n"
      "NormalDeprecValue, SpecialDeprecValue, TotalDeprecValue, OccRatio, LossDeprecValue,\n"
      "CarringValue; --csv the same columns as comma-separated values.\n",
      1,
      1,
      WithReportOptions({}, false),
      RunDepreciation};
  return Command;
}

static int RunDepreciation(const TCommand&, const TArgs& Args) {
  TReport::TForm Form = ReportFormOf(Args);
  TReportBook File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  std::vector<TDeprecProperty*> Assets;
  if (TFiscLedger* Ledger = Book->GetLedger())
    ForEachAccount(Ledger, 0, [&](TFiscSubject* S, int) {
      if (auto* A = DynCast<TDeprecProperty>(S)) Assets.push_back(A);
    });

  // The columns after the account's, as paths from the account; amounts are Currency.
  struct TColumn {
    const char* Title;
    const char* Name;
    const char* Path;
    bool Amount;
  };
  static const TColumn Columns[] = {
      {"Mode", "Mode", "Deprec.Mode", false},
      {"Life", "Durable", "Deprec.Durable", false},
      {"Months", "DeprecTerm", "Deprec.DeprecTerm", false},
      {"Acquisition", "AcValue", "Deprec.AcValue", true},
      {"Base", "BaseValue", "Deprec.BaseValue", true},
      {"Rate", "DeprecRate", "Deprec.DeprecRate", true},
      {"Ordinary", "NormalDeprecValue", "Deprec.NormalDeprecValue", true},
      {"Special", "SpecialDeprecValue", "Deprec.SpecialDeprecValue", true},
      {"Total", "TotalDeprecValue", "Deprec.TotalDeprecValue", true},
      {"Use %", "OccRatio", "Deprec.OccRatio", false},
      {"Expense", "LossDeprecValue", "Deprec.LossDeprecValue", true},
      {"Carrying", "CarringValue", "Deprec.CarringValue", true},
  };
  TOutput Out(stdout);
  TReport Report(Out, Form);
  AddAccountColumns(Report);
  for (const TColumn& C : Columns)
    Report.AddColumn(C.Title, C.Name, &C == Columns ? TTextTable::alLeft : TTextTable::alRight);

  TCellGuard Cell;
  for (TDeprecProperty* A : Assets) {
    std::vector<TReport::TCell> Row = {DisplayName(A), A->GetOID(), A->ClassName(),
                                       GetPropertyText(A, "DataName")};
    for (const TColumn& C : Columns)
      Row.push_back(Cell(A, C.Name, [&]() -> TReport::TCell {
        TPathTarget T = ResolvePath(A, C.Path);
        if (!T.Object) return {};
        if (C.Amount) return TReport::TCell::Amount(GetCurrProp(T.Object, T.Prop));
        bool IsObject = false;
        String Text = PropValueToStr(static_cast<TPersistent*>(T.Object), T.Prop, IsObject);
        if (std::string_view(C.Name) == "Mode") {  // the table shows the method's own name
          int64_t M = GetOrdProp(T.Object, T.Prop);
          if (M >= 0 && M < 3 && !DeprecModeStrings[M].empty()) return {Text, DeprecModeStrings[M]};
        }
        return Text;
      }));
    Report.AddRow(std::move(Row));
  }
  Report.Finish();
  Out.Flush();
  return Cell.ExitCode();
}

// --- check ----------------------------------------------------------------------------------------------

namespace {
// Accepts null, which lets callers pass an owner unchecked. A nameless object with data name D
// gives its class, "(unnamed)" and "(D)".
String Describe(TComponent* Obj) {
  if (!Obj) return "(none)";
  String S = Obj->ClassName() + " " + (Obj->Name().empty() ? String("(unnamed)") : Obj->Name());
  if (auto* D = DynCast<TDataObject>(Obj))
    if (!D->DataName().empty()) S += " (" + D->DataName() + ")";
  return S;
}

// An object without a name is known by its place: its index in its owner.
String DescribePlace(TComponent* Obj) {
  // Obj must not be null here. A nameless object at index 2 of its owner reads as its class, "#2
  // of" and the owner's description; without an owner there is no place to give, so the plain
  // description is used.
  if (!Obj->Name().empty() || !Obj->Owner()) return Describe(Obj);
  return Obj->ClassName() + " #" + IntToStr(Obj->GetComponentIndex()) + " of " + Describe(Obj->Owner());
}

String DescribeSlip(const String& ClassName, const String& Name, int32_t SlipNo) {
  return ClassName + " " + Name + " No. " + IntToStr(SlipNo);
}
String DescribeSlip(TSlip* Slip) {
  return DescribeSlip(Slip->ClassName(), Slip->Name(), Slip->SlipNo());
}
}  // namespace

static int RunCheck(const TCommand&, const TArgs& Args);

const TCommand& CheckCommand() {
  static const TCommand Command = {
      "check",
      "FILE",
      "consistency findings of the book",
      "Prints one line per finding: journal lines without a slip, slips whose Sum is not 0, slips\n"
      "outside the slip folder, duplicate slip numbers, reference cells without subject. Exits\n"
      "with 0 when there are none and 1 otherwise. With --csv or --tsv a header row \"Finding\"\n"
      "and one row per finding.\n",
      1,
      1,
      WithReportOptions({}, false),
      RunCheck};
  return Command;
}

static int RunCheck(const TCommand&, const TArgs& Args) {
  TReport::TForm Form = ReportFormOf(Args);
  TReportBook File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  TSlipFolder* Folder = Book->GetSlipFolder();
  TOutput Out(stdout);
  // The readable form is one line per finding, no table around it.
  std::optional<TReport> Report;
  if (Form != TReport::rfTable) {
    Report.emplace(Out, Form);
    Report->AddColumn("", "Finding", TTextTable::alLeft);
  }
  int64_t Findings = 0;
  auto Finding = [&](const String& Text) {
    ++Findings;
    if (Report)
      Report->AddRow({Text});
    else
      Out << SafeText(Text) << '\n';
  };
  if (int W = ReadingWarningCount())
    Finding("the file had " + IntToStr(W) + " reading errors (shown on stderr)");

  // Each slip's number, with the slip of the tree or the index of the light read's slip.
  struct TNumbered {
    int32_t No;
    TSlip* Slip;
    size_t Light;
  };
  std::vector<TNumbered> Numbers;
  auto NameOf = [&](const TNumbered& N) { return N.Slip ? N.Slip->Name() : File.SlipName(N.Light); };
  std::vector<TComponent*> Stack{Book};
  while (!Stack.empty()) {
    TComponent* Obj = Stack.back();
    Stack.pop_back();
    if (TReportBook::IsLineSummary(Obj)) continue;
    if (File.Light() && Obj == Folder) {
      // The light read's slips are the folder's children; the tree holds a few of them as well.
      for (size_t I = 0, N = File.SlipCount(); I < N; ++I) {
        Numbers.push_back({File.SlipNo(I), nullptr, I});
        Currency Sum = File.SlipSum(I);
        if (Sum != Currency())
          Finding(
              "slip does not balance: " + DescribeSlip(File.SlipClass(I), File.SlipName(I), File.SlipNo(I)) +
              ", Sum " + PlainAmount(Sum));
      }
      continue;
    }
    if (auto* Note = DynCast<TAllotNote>(Obj)) {
      if (!Note->Slip()) Finding("journal line without a slip: " + DescribePlace(Note));
    } else if (auto* Slip = DynCast<TSlip>(Obj)) {
      Numbers.push_back({Slip->SlipNo(), Slip, 0});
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

  // Mostly numbered in folder order already.
  auto ByNumber = [](const TNumbered& A, const TNumbered& B) { return A.No < B.No; };
  if (!std::is_sorted(Numbers.begin(), Numbers.end(), ByNumber))
    std::stable_sort(Numbers.begin(), Numbers.end(), ByNumber);
  for (size_t I = 0; I < Numbers.size();) {
    size_t J = I + 1;
    while (J < Numbers.size() && Numbers[J].No == Numbers[I].No) ++J;
    if (J - I > 1) {
      String Text =
          "duplicate slip number " + IntToStr(Numbers[I].No) + ": " + IntToStr(int64_t(J - I)) + " slips";
      for (size_t K = I; K < J && K < I + 10; ++K) Text += (K == I ? " (" : ", ") + NameOf(Numbers[K]);
      Text += J - I > 10 ? ", ...)" : ")";
      Finding(Text);
    }
    I = J;
  }
  if (Report) Report->Finish();
  Out.Flush();
  return Findings ? ExitFailure : ExitOk;
}
