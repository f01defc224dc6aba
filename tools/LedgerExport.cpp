// export-ledger: the book as a plain-text double-entry journal, the syntax common plain-text
// accounting tools read: an opening transaction from the carried values, then one transaction per
// slip, debits positive and credits negative, accounts named by group and name.
#include <unordered_map>
#include <unordered_set>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "tools/KivTool.h"

const char* GroupWord(const TComponent* Account) {
  if (Account->Is<TFiscProperty>()) return "Assets";
  if (Account->Is<TFiscLoss>()) return "Expenses";
  if (Account->Is<TFiscDebt>()) return "Liabilities";
  if (Account->Is<TFiscCapital>()) return "Equity";
  if (Account->Is<TFiscProfit>()) return "Income";
  if (Account->Is<TFiscLedger>()) return "Ledger";
  return "Other";
}

std::span<const char* const> DeprecSettings() {
  static const char* const Names[] = {"AcquisitionDate", "AcValue",    "UserBaseValue",      "Mode",
                                      "Durable",         "DeprecTerm", "SpecialDeprecValue", "OccRatio",
                                      "Volume",          "Summary"};
  return Names;
}

namespace {
const char* Commodity = "JPY";

// One segment of an account name: ":" separates segments, two spaces end the name and ";" starts a
// comment in the journal syntax, so those become full-width or single characters.
String Segment(TComponent* Account) {
  String Src;
  if (auto* D = DynCast<TDataObject>(Account)) Src = D->DataName();
  if (auto* S = DynCast<TFiscSubject>(Account); S && Src.empty()) Src = S->Code();
  if (Src.empty()) Src = Account->Name();
  String S;
  for (char C : Src) {
    if (C == ':')
      S += "：";
    else if (C == ';')
      S += "；";
    else if (C == '\t' || C == '\r' || C == '\n' || C == ' ') {
      if (!S.empty() && S.back() != ' ') S += ' ';
    } else
      S += C;
  }
  while (!S.empty() && S.back() == ' ') S.pop_back();
  return S.empty() ? String("-") : SafeText(S);
}

// Names of accounts, unique per account: an account whose name another account already took gets
// its identifier added.
class TAccountNames {
 public:
  explicit TAccountNames(TFiscLedger* Ledger) : FLedger(Ledger) {}
  const String& Of(TComponent* Account) {
    auto It = FNames.find(Account);
    if (It != FNames.end()) return It->second;
    String Name = Build(Account);
    if (!FTaken.insert(Name).second) {
      Name += " (" + (Account->Name().empty() ? String("unnamed") : SafeText(Account->Name())) + ")";
      while (!FTaken.insert(Name).second) Name += "'";
    }
    return FNames.emplace(Account, std::move(Name)).first->second;
  }

 private:
  String Build(TComponent* Account) {
    // The names from the top-level group's child down to the account, under the group's word.
    std::vector<TComponent*> Chain;
    TComponent* C = Account;
    while (C && C->Owner() && C->Owner() != FLedger && C->Owner()->Is<TFiscSubject>()) {
      Chain.push_back(C);
      C = C->Owner();
    }
    bool UnderLedger = FLedger && C && C->Owner() == FLedger;
    String Name = GroupWord(UnderLedger ? C : Account);
    if (!UnderLedger) {
      // An account outside the ledger (the income account, for one) is known by its own name.
      Chain.clear();
      if (!Account->Is<TFiscLedger>()) Chain.push_back(Account);
    }
    for (auto I = Chain.rbegin(); I != Chain.rend(); ++I) Name += ":" + Segment(*I);
    return Name;
  }
  TFiscLedger* FLedger;
  std::unordered_map<TComponent*, String> FNames;
  std::unordered_set<String> FTaken;
};

void AppendPosting(String& Out, const String& Account, Currency Amount) {
  Out += "    ";
  Out += Account;
  Out += "  ";
  AppendPlainAmount(Out, Amount);
  Out += " ";
  Out += Commodity;
  Out += '\n';
}

// A value of a tag in a comment: a comma ends it there, a line break ends the comment.
String TagValue(const String& Text) {
  String S;
  for (char C : SafeText(Text)) {
    if (C == ',')
      S += "，";
    else
      S += C;
  }
  return S;
}

// An account's declaration: its kind and code as tags, and a depreciable asset's stored settings
// each on a comment line below it, so that import gives a new book the same depreciation figures.
void AppendDeclaration(String& Out, TFiscSubject* S, const String& Name) {
  Out += "account " + Name + "  ; kind: " + S->ClassName();
  if (!S->Code().empty()) Out += ", code: " + TagValue(S->Code());
  Out += '\n';
  auto* Deprec =
      DynCast<TPersistent>(GetPropInfo(S, "Deprec") ? GetObjectProp(S, GetPropInfo(S, "Deprec")) : nullptr);
  if (!Deprec) return;
  for (const char* Setting : DeprecSettings()) {
    PPropInfo P = GetPropInfo(Deprec, Setting);
    if (!P) continue;
    String Value;
    if (PropKind(P) == tkFloat && P->PropType->Name() == "TDateTime")
      Value = IsoDate(TDateTime(double(GetFloatProp(Deprec, P))));
    else if (PropKind(P) == tkFloat && P->PropType->FloatType == ftCurr)
      Value = PlainAmount(GetCurrProp(Deprec, P));
    else if (PropKind(P) == tkFloat)
      Value = FloatToStrGeneralInvariant(GetFloatProp(Deprec, P), 17);
    else {
      bool IsObject = false;
      Value = PropValueToStr(Deprec, P, IsObject);
    }
    Out +=
        String("    ; deprec.") + Setting + ":" + (Value.empty() ? String() : " " + SafeText(Value)) + "\n";
  }
}

String Description(const String& Text) {
  String S;
  for (char C : Text) {
    if (C == ';')
      S += "；";
    else
      S += C;
  }
  return SafeText(S);
}

const char* SuspenseAccount = "Equity:Suspense";
const char* OpeningAccount = "Equity:Opening balances";
}  // namespace

static int RunExportLedger(const TCommand&, const TArgs& Args);

const TCommand& ExportLedgerCommand() {
  static const TCommand Command = {
      "export-ledger",
      "FILE",
      "the book as a plain-text accounting journal",
      "Prints the book as a plain-text double-entry journal: an opening transaction with the\n"
      "carried values, then one transaction per slip in folder order, with accounts named by\n"
      "group and name (Assets:現金, Expenses:消耗品費 ...), amounts in the commodity JPY. The\n"
      "commodity and every account are declared first (each account's kind, code and\n"
      "depreciation settings as tags in comments), so that strict readers accept the journal and\n"
      "`kivtool import` rebuilds the book from it.\n",
      1,
      1,
      {},
      RunExportLedger};
  return Command;
}

static int RunExportLedger(const TCommand&, const TArgs& Args) {
  TLoadedFile File(Args.Positional[0]);
  TAccountBook* Book = File.Book();
  TFiscLedger* Ledger = Book->GetLedger();
  TAccountNames Names(Ledger);
  TOutput Out(stdout);
  String Text;
  Text += "; " + Description(Book->DataName().empty() ? Book->Name() : Book->DataName());
  if (Book->UserAttribute() && !Book->UserAttribute()->ShopName.empty())
    Text += ", " + Description(Book->UserAttribute()->ShopName);
  Text +=
      ", year " + IntToStr(Book->Year()) + "\n; amounts in yen; debits are positive, credits negative\n\n";
  // The commodity and every account declared, so that a strict reader accepts the journal; each
  // account's kind, code and depreciation settings ride along as tags for import.
  Text += String("commodity ") + Commodity + "\n\n";
  if (Ledger) {
    std::vector<TFiscSubject*> Stack;
    for (int I = Ledger->GetComponentCount() - 1; I >= 0; --I)
      if (Ledger->ComponentAt(I)->Is<TFiscSubject>() && !Ledger->ComponentAt(I)->Is<TAllotNote>())
        Stack.push_back(static_cast<TFiscSubject*>(Ledger->ComponentAt(I)));
    while (!Stack.empty()) {
      TFiscSubject* S = Stack.back();
      Stack.pop_back();
      AppendDeclaration(Text, S, Names.Of(S));
      for (int I = S->GetComponentCount() - 1; I >= 0; --I) {
        TComponent* C = S->ComponentAt(I);
        if (C->Is<TFiscSubject>() && !C->Is<TAllotNote>()) Stack.push_back(static_cast<TFiscSubject*>(C));
      }
    }
  }
  Text += String("account ") + OpeningAccount + "\naccount " + SuspenseAccount + "\n\n";

  // Opening balances: every account's carried value on its own side.
  TDateTime Start;
  try {
    Start = Book->GetStartDate();
  } catch (const Exception& E) {
    throw Exception(File.FileName() + ": " + E.Message());
  }
  String Opening;
  Currency OpeningSum;
  if (Ledger) {
    std::vector<TFiscSubject*> Stack{Ledger};
    while (!Stack.empty()) {
      TFiscSubject* S = Stack.back();
      Stack.pop_back();
      if (S->CarriedValue() != Currency()) {
        Currency Amount = S->GetDrCr() == dcDebtor ? S->CarriedValue() : -S->CarriedValue();
        AppendPosting(Opening, Names.Of(S), Amount);
        OpeningSum += Amount;
      }
      for (int I = S->GetComponentCount() - 1; I >= 0; --I) {
        TComponent* C = S->ComponentAt(I);
        if (C->Is<TFiscSubject>() && !C->Is<TAllotNote>()) Stack.push_back(static_cast<TFiscSubject*>(C));
      }
    }
  }
  if (!Opening.empty()) {
    AppendIsoDate(Text, Start);
    Text += " Opening balances\n" + Opening;
    if (OpeningSum != Currency()) Text += String("    ") + OpeningAccount + "\n";
    Text += '\n';
  }
  Out << Text;

  if (TSlipFolder* Folder = Book->GetSlipFolder()) {
    for (int I = 0, N = Folder->GetComponentCount(); I < N; ++I) {
      auto* Slip = DynCast<TSlip>(Folder->ComponentAt(I));
      if (!Slip) continue;
      Text.clear();
      int Count = Slip->GetNoteCount();
      if (Count == 0) {
        Text += "; slip No. " + IntToStr(Slip->SlipNo()) + " has no journal lines\n\n";
        Out << Text;
        continue;
      }
      AppendIsoDate(Text, Slip->Date());
      Text += " (" + IntToStr(Slip->SlipNo()) + ") " + Description(Slip->Summary());
      while (!Text.empty() && Text.back() == ' ') Text.pop_back();
      Text += '\n';
      if (!Slip->Is<TSlip>() || Slip->ClassType() != TSlip::StaticClass())
        Text += "    ; kind: " + Slip->ClassName() + '\n';
      Currency Sum;
      for (int K = 0; K < Count; ++K) {
        TAllotNote* Note = Slip->GetNotes(K);
        Currency Amount = Note->GetDrCr() == dcDebtor ? Note->V() : -Note->V();
        Sum += Amount;
        TComponent* Account = Note->Owner();
        AppendPosting(Text, Account ? Names.Of(Account) : String(SuspenseAccount), Amount);
      }
      // A slip that does not balance keeps its lines; the difference goes to a suspense account.
      if (Sum != Currency()) Text += String("    ") + SuspenseAccount + "\n";
      Text += '\n';
      Out << Text;
    }
  }
  Out.Flush();
  return ExitOk;
}
