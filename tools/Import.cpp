// import: slips from a CSV in the shape `journal --csv` writes, or from a plain-text accounting
// journal (what export-ledger writes and the common forms of that syntax). Everything is read and
// checked before the book changes, and the book is saved only whole: a bad line names file:line
// and nothing is imported.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "accounting/FiscCls.h"
#include "binding/Kiv.h"
#include "tools/KivTool.h"

namespace {
// A fault of the source at a line.
[[noreturn]] void Fault(const String& Source, int Line, const String& Message) {
  // The position goes in front, as file:line, so callers that catch an Exception without one can
  // rewrap its message through here.
  throw Exception(Source + ":" + IntToStr(Line) + ": " + Message);
}

// Returns a new String, so a caller may assign the result to the very string the view points into,
// as JournalAmount does with T. Text of nothing but blanks gives an empty string.
String Trim(std::string_view T) {
  size_t B = T.find_first_not_of(" \t\r");
  if (B == std::string_view::npos) return String();
  size_t E = T.find_last_not_of(" \t\r");
  return String(T.substr(B, E - B + 1));
}

bool StartsWith(std::string_view T, std::string_view P) {
  // substr cuts P.size() down to what T holds, so a T shorter than P compares unequal instead of
  // throwing.
  return T.substr(0, P.size()) == P;
}

// An account met in the source, with what its declaration said of it.
struct TDeclared {
  String Kind, Code;
  struct TSetting {
    String Name, Value;
    int Line;
  };
  // Each setting keeps its own line, since it is checked long after reading, in ApplyDeprec, and a
  // fault must still point at the comment it came from.
  std::vector<TSetting> Deprec;  // the depreciation settings of its comments
  int Line = 0;
};

// The group an account of the source belongs to, by the first name of its path: the words
// export-ledger and other journals use, or the group's own name in the book.
TFiscSubject* GroupOf(TAccountBook* Book, const String& First) {
  TFiscLedger* Ledger = Book->GetLedger();
  if (!Ledger) return nullptr;
  String W = First;
  // The cast matters: names may hold UTF-8 bytes above 127, which are negative where char is
  // signed, and tolower is undefined for those.
  for (char& C : W) C = char(std::tolower(static_cast<unsigned char>(C)));
  TFiscSubject* G = nullptr;
  if (W == "assets" || W == "asset")
    G = Ledger->GetFiscProperty();
  else if (W == "expenses" || W == "expense")
    G = Ledger->GetLoss();
  else if (W == "liabilities" || W == "liability")
    G = Ledger->GetDebt();
  else if (W == "equity" || W == "capital")
    G = Ledger->GetCapital();
  else if (W == "income" || W == "revenue" || W == "revenues")
    G = Ledger->GetProfit();
  // A known word whose getter gave null falls through to the search by name. That search compares
  // First as written, so the group's own name must match in case too.
  if (G) return G;
  for (int I = 0, N = Ledger->GetComponentCount(); I < N; ++I)
    if (auto* S = DynCast<TFiscSubject>(Ledger->ComponentAt(I));
        S && !S->Is<TAllotNote>() && S->DataName() == First)
      return S;
  return nullptr;
}

// The kind of a group's sub-account: the declared kind when it is a registered subject kind of
// the group's kind, else the group's own kind.
TClass KindFor(TFiscSubject* Group, const String& Kind) {
  // Base is widened from the group's actual class to whichever of the five plain kinds it descends
  // from, so that sibling kinds of a specialised group pass the InheritsFrom test below. A group
  // of none of the five keeps its own class.
  TClass Base = Group->ClassType();
  for (TClass K : {TFiscProperty::StaticClass(), TFiscLoss::StaticClass(), TFiscDebt::StaticClass(),
                   TFiscCapital::StaticClass(), TFiscProfit::StaticClass()})
    if (Base->InheritsFrom(K)) Base = K;
  if (!Kind.empty() && SubjectClassList)
    for (int I = 0, N = SubjectClassList->Count(); I < N; ++I) {
      TClass C = SubjectClassList->Get(I);
      // The kind comes from the source text, so a name match is not enough: the class must be
      // creatable and belong under this group, and may be neither an income account nor a ledger.
      // A kind that fails falls back to Base without an error.
      if (C->ClassName == Kind && C->CreateComponent && C->InheritsFrom(Base) &&
          !C->InheritsFrom(TFiscIncome::StaticClass()) && !C->InheritsFrom(TFiscLedger::StaticClass()))
        return C;
    }
  return Base;
}

// Resolves the accounts of the source: all are looked up first, so that every missing one is
// named in one message; --create-accounts makes them under their group instead.
class TAccountMap {
 public:
  // The calls have an order: the readers call Declare, DeclareSetting and Use while parsing,
  // Resolve then runs once over what they noted, and Of gives accounts from there on. Before
  // Resolve, Of returns null for every name.
  TAccountMap(TAccountBook* Book, bool Create) : FBook(Book), FCreate(Create) {}
  void Declare(const String& Name, TDeclared D) { FDeclared.emplace_back(Name, std::move(D)); }
  // A depreciation setting of the declaration of Name read last.
  void DeclareSetting(const String& Name, TDeclared::TSetting Setting) {
    // A name with no declaration is passed over without effect. ReadJournal can ask for one,
    // because it sets Declaring for Equity:Opening balances and Equity:Suspense too but does not
    // declare them.
    for (auto I = FDeclared.rbegin(); I != FDeclared.rend(); ++I)
      if (I->first == Name) {
        I->second.Deprec.push_back(std::move(Setting));
        return;
      }
  }
  // The pointer leads into FDeclared, so it holds good until the next Declare, which may move the
  // vector's elements. With a name declared twice the first declaration is returned.
  const TDeclared* DeclaredOf(const String& Name) const {
    for (const auto& [N, D] : FDeclared)
      if (N == Name) return &D;
    return nullptr;
  }
  // Notes a use; Resolve maps every used name at once. An account only declared is made with
  // --create-accounts, and is no error when missing without it.
  void Use(const String& Name, const String& Code, const String& Source, int Line,
           bool DeclaredOnly = false) {
    // One entry stands for a pair of name and code, and it keeps the source line of its first use
    // for messages. The same name with two different codes makes two entries, which may resolve to
    // different accounts.
    for (auto& U : FUses)
      if (U.Name == Name && U.Code == Code) {
        // One real posting is enough to clear the flag, whichever comes first, the declaration or
        // the posting. From then on a missing account is an error unless accounts may be created.
        U.DeclaredOnly = U.DeclaredOnly && DeclaredOnly;
        return;
      }
    FUses.push_back({Name, Code, Source, Line, nullptr, DeclaredOnly});
  }
  // Each declared account that the book holds after Resolve.
  template <class F>
  void ForEachDeclared(F&& Fn) const {
    for (const auto& [Name, D] : FDeclared)
      if (TFiscSubject* A = Of(Name, "")) Fn(Name, A);
  }
  // Works in two passes. The first looks up every use and changes nothing in the book, so the
  // error for missing accounts comes before anything is made; the second creates what is still
  // null.
  void Resolve() {
    // Pointers into FUses are fine here because nothing is added to it while Resolve runs.
    std::vector<const TUse*> Missing;
    for (TUse& U : FUses) {
      U.Account = Find(U);
      if (!U.Account && !FCreate && !U.DeclaredOnly) Missing.push_back(&U);
    }
    if (!Missing.empty()) {
      String List;
      // The list stops at 20 names while the count in the message stays complete: with 25 missing
      // it says 25 accounts, names 20 and ends in ", ...".
      for (size_t I = 0; I < Missing.size() && I < 20; ++I)
        List += (I ? ", " : "") + Missing[I]->Name + " (" + Missing[I]->Source + ":" +
                IntToStr(Missing[I]->Line) + ")";
      if (Missing.size() > 20) List += ", ...";
      throw Exception(IntToStr(int64_t(Missing.size())) + " account" + (Missing.size() == 1 ? "" : "s") +
                      " missing from the book: " + List + "; --create-accounts makes them");
    }
    // Runs in the order of first use. Create walks the children that exist by then, so Assets:A:C
    // made after Assets:A:B goes under the same new A rather than a second one.
    if (FCreate)
      for (TUse& U : FUses)
        if (!U.Account) U.Account = Create(U);
  }
  // Name and code must be the same strings that were given to Use. Null means the pair was not
  // noted, or is a declared account the book lacks.
  TFiscSubject* Of(const String& Name, const String& Code) const {
    for (const auto& U : FUses)
      if (U.Name == Name && U.Code == Code) return U.Account;
    return nullptr;
  }

 private:
  struct TUse {
    String Name, Code, Source;
    int Line;
    // Null until Resolve has found or made the account; points into the book's tree and is not
    // owned here.
    TFiscSubject* Account;
    bool DeclaredOnly;
  };
  // Looks for an existing account and returns null when there is none. Faults when the name stays
  // ambiguous or means the income account, so Resolve has to deal with absence alone.
  TFiscSubject* Find(const TUse& U) {
    std::vector<TFiscSubject*> Found = FindAccounts(FBook, U.Name);
    if (Found.empty() && U.Name.find(':') == String::npos)
      if (TFiscSubject* Group = GroupOf(FBook, U.Name)) Found.push_back(Group);  // "Assets" itself
    // The code serves to choose between several matches. A single match is taken whatever its
    // code, while several matches of which none has the code count as not found.
    if (Found.size() > 1 && !U.Code.empty()) {
      std::vector<TFiscSubject*> WithCode;
      for (TFiscSubject* S : Found)
        if (S->Code() == U.Code) WithCode.push_back(S);
      Found = WithCode;
    }
    if (Found.size() > 1) {
      try {
        // The return value is dropped: the call is made for the exception it throws on an
        // ambiguous name, whose text is then given the source's file and line. If it returns
        // normally, the first match stands.
        ResolveAccount(FBook, U.Name);
      } catch (const Exception& E) {
        Fault(U.Source, U.Line, E.Message());
      }
    }
    if (!Found.empty() && Found.front()->Is<TFiscIncome>())
      Fault(U.Source, U.Line, "'" + U.Name + "' is the income account, which takes no lines");
    return Found.empty() ? nullptr : Found.front();
  }
  // Walks the path from its group downwards, reusing children that match by name and making the
  // others, and returns the last one. Several levels may be made in one call.
  TFiscSubject* Create(const TUse& U) {
    std::vector<String> Parts;
    size_t Pos = 0;
    while (true) {
      // Splits at the colons: "Assets:A:B" gives three parts, and "Assets::B" gives an empty
      // middle part, which the loop below refuses.
      size_t Colon = U.Name.find(':', Pos);
      Parts.push_back(U.Name.substr(Pos, Colon == String::npos ? String::npos : Colon - Pos));
      if (Colon == String::npos) break;
      Pos = Colon + 1;
    }
    TFiscSubject* Group = nullptr;
    // With two or more parts the first must name a group. A bare name has no group in it, so its
    // code decides, and a bare name without a code is a fault. A journal's uses carry no code, so
    // bare names from there cannot be created.
    if (Parts.size() >= 2) Group = GroupOf(FBook, Parts.front());
    if (!Group && Parts.size() == 1 && !U.Code.empty()) Group = GroupByCode(U.Code);
    if (!Group)
      Fault(U.Source, U.Line,
            "cannot tell the group of '" + U.Name +
                "': name it from its group (Assets:, Expenses:, Liabilities:, Equity:, Income: or the "
                "group's name)");
    TFiscSubject* Parent = Group;
    // The first part of a longer path is the group itself and is skipped; a bare name is its own
    // first level, so the loop starts at 0 for it.
    for (size_t I = Parts.size() >= 2 ? 1 : 0; I < Parts.size(); ++I) {
      const String& Name = Parts[I];
      if (Name.empty()) Fault(U.Source, U.Line, "'" + U.Name + "' has an empty name in its path");
      // Checked ahead of CreateComponent, with the position and the full path as the label of the
      // message, because one path can hold several names.
      Cp932Check(Name, U.Source + ":" + IntToStr(U.Line) + ": account " + U.Name);
      TFiscSubject* Child = nullptr;
      for (int K = 0, N = Parent->GetComponentCount(); K < N && !Child; ++K)
        if (auto* S = DynCast<TFiscSubject>(Parent->ComponentAt(K));
            S && !S->Is<TAllotNote>() && S->DataName() == Name)
          Child = S;
      if (!Child) {
        bool Last = I + 1 == Parts.size();
        // The declaration describes the whole path, so its kind and code go to the last level.
        // Levels made on the way there take the group's plain kind and no code.
        const TDeclared* D = Last ? DeclaredOf(U.Name) : nullptr;
        Child = static_cast<TFiscSubject*>(KindFor(Group, D ? D->Kind : String())->CreateComponent(Parent));
        Child->SetDataName(Name);
        // A declared code comes before the one noted with the use. The former arises with journals
        // and the latter with CSV rows, whose reader declares nothing.
        if (Last) Child->SetCode(D && !D->Code.empty() ? D->Code : U.Code);
      }
      Parent = Child;
    }
    return Parent;
  }
  // The standard chart's codes tell the group by their first digit.
  TFiscSubject* GroupByCode(const String& Code) {
    TFiscLedger* L = FBook->GetLedger();
    if (!L) return nullptr;
    // Code must not be empty, which Create tests before calling. A code of "521" leads to the loss
    // group by its 5; a first digit not listed gives null, and Create then reports that the group
    // cannot be told.
    switch (Code[0]) {
      case '1':
        return L->GetFiscProperty();
      case '3':
        return L->GetDebt();
      case '4':
        return L->GetCapital();
      case '5':
        return L->GetLoss();
      case '6':
        return L->GetProfit();
      default:
        return nullptr;
    }
  }
  TAccountBook* FBook;
  bool FCreate;
  std::vector<std::pair<String, TDeclared>> FDeclared;
  std::vector<TUse> FUses;
};

// One posting as read, before the accounts are resolved.
struct TReadLine {
  String Account, Code;
  // False for a journal posting whose amount was left out, which is different from a zero: journal
  // postings of zero are dropped while reading.
  bool HasAmount = false;
  // Signed, with debits positive and credits negative, in both readers. A credit of 1,000 is held
  // as -1,000.
  Currency Amount;
  int Line = 0;
};
struct TReadSlip {
  TDateTime Date;
  String Summary, Class;
  int64_t Number = 0;  // the number the source gave, or 0
  // Opening sends the lines to the accounts' carried values instead of a slip. Unbalanced lets
  // this one slip through without --unbalanced; ReadJournal sets it for an Equity:Suspense posting
  // that has no amount.
  bool Opening = false, Unbalanced = false;
  std::vector<TReadLine> Lines;
  // The line of the slip's first row or of the transaction's head, used for faults found after
  // reading, when the single posting is no longer at hand.
  int Line = 0;
};

// --- CSV ------------------------------------------------------------------------------------------------

// The records of an RFC 4180 text, each with the line it starts on.
std::vector<std::pair<int, std::vector<String>>> CsvRecords(const String& Text, const String& Source,
                                                            char Sep) {
  std::vector<std::pair<int, std::vector<String>>> Records;
  std::vector<String> Fields;
  String Field;
  // WasQuoted remembers that the record had a quoted field, which tells a record of one empty
  // quoted field from a blank line; only the blank line is dropped.
  bool Quoted = false, WasQuoted = false;
  // Line counts the newlines passed so far, and Start holds where the current record began. They
  // differ once a quoted field runs over several lines.
  int Line = 1, Start = 1;
  size_t I = 0;
  if (StartsWith(Text, "\xEF\xBB\xBF")) I = 3;  // a byte order mark
  auto EndRecord = [&] {
    Fields.push_back(Field);
    Field.clear();
    if (!(Fields.size() == 1 && Fields[0].empty() && !WasQuoted))
      Records.emplace_back(Start, std::move(Fields));
    // Fields may have been moved from just above, and clear puts it back into a known empty state
    // for the next record.
    Fields.clear();
    WasQuoted = false;
  };
  for (; I < Text.size(); ++I) {
    char C = Text[I];
    if (Quoted) {
      if (C == '"') {
        if (I + 1 < Text.size() && Text[I + 1] == '"') {
          Field += '"';
          ++I;
        } else {
          Quoted = false;
        }
      } else {
        // Newlines within quotes belong to the field but still count as lines, otherwise the
        // numbers of later records would fall behind the file.
        if (C == '\n') ++Line;
        Field += C;
      }
      continue;
    }
    // A quote opens a quoted field at the start of that field alone; later on it is plain text.
    // With tabs as separator, quotes have no meaning and are kept as they are.
    if (C == '"' && Field.empty() && Sep == ',') {
      Quoted = WasQuoted = true;
    } else if (C == Sep) {
      Fields.push_back(Field);
      Field.clear();
    } else if (C == '\n') {
      // Takes off the carriage return of a CRLF line end, which would otherwise stick to the last
      // field and spoil the comparison of header names.
      if (!Field.empty() && Field.back() == '\r') Field.pop_back();
      EndRecord();
      Start = ++Line;
    } else {
      Field += C;
    }
  }
  // Names the line where the record starts, since the text has run to its end by now and that line
  // would say little.
  if (Quoted) Fault(Source, Start, "a quoted field does not end");
  // Takes in a last record without a newline. After a final newline both are empty, so no extra
  // record appears.
  if (!Field.empty() || !Fields.empty()) EndRecord();
  return Records;
}

// Turns the rows into slips, one posting a row, and notes each account with its code for Resolve.
// Empty input or a header alone gives no slips and no error.
std::vector<TReadSlip> ReadCsv(const String& Text, const String& Source, char Sep, TAccountMap& Accounts) {
  auto Records = CsvRecords(Text, Source, Sep);
  if (Records.empty()) return {};
  const auto& Head = Records.front().second;
  // Header names must match exactly, case included, and may stand in any order. With a name given
  // twice the first column counts; -1 means the column is absent.
  auto Col = [&](const char* Name) -> int {
    for (size_t I = 0; I < Head.size(); ++I)
      if (Head[I] == Name) return int(I);
    return -1;
  };
  int CNo = Col("SlipNo"), CDate = Col("Date"), CSummary = Col("Summary"), CClass = Col("SlipClass"),
      CAccount = Col("Account"), CCode = Col("AccountCode"), CSide = Col("DrCr"), CAmount = Col("Amount");
  // Summary, SlipClass and AccountCode may be absent; At then reads them as empty, which means no
  // summary, the default kind of slip and no code.
  if (CNo < 0 || CDate < 0 || CAccount < 0 || CSide < 0 || CAmount < 0)
    Fault(Source, Records.front().first,
          "the header names no SlipNo, Date, Account, DrCr or Amount column (as `kivtool journal --csv` "
          "writes)");
  std::vector<TReadSlip> Slips;
  String LastNo;
  for (size_t R = 1; R < Records.size(); ++R) {
    // Named references, not a structured binding: the lambdas below capture them.
    auto& Line = Records[R].first;
    auto& F = Records[R].second;
    // Equal lengths are what keeps the index in At within F, because Col gives positions in the
    // header.
    if (F.size() != Head.size())
      Fault(Source, Line,
            IntToStr(int64_t(F.size())) + " fields where the header has " + IntToStr(int64_t(Head.size())));
    auto At = [&](int C) -> const String& {
      // Static, so that the reference returned for an absent column outlives the call.
      static const String None;
      return C < 0 ? None : F[size_t(C)];
    };
    try {
      // A change of number starts a slip, so the rows of one slip must be adjacent. Numbers 1, 1,
      // 2, 1 give three slips, the last of them a new one rather than more lines for the first.
      if (Slips.empty() || At(CNo) != LastNo) {
        TReadSlip S;
        S.Line = Line;
        S.Date = ParseDate(At(CDate), "Date");
        S.Summary = At(CSummary);
        S.Class = At(CClass);
        const String& No = At(CNo);
        // Ten digits fit easily in 64 bits, so atoll cannot overflow here. The tighter 32-bit
        // bound is tested in RunImport before the number is used.
        if (!No.empty() && No.size() <= 10 && No.find_first_not_of("0123456789") == String::npos)
          S.Number = std::atoll(No.c_str());
        else
          throw Exception("SlipNo '" + No + "' is no slip number");
        Slips.push_back(std::move(S));
        // The date and summary of later rows are compared with the first row's; the slip class is
        // taken from the first row without a comparison.
        LastNo = No;
      } else if (ParseDate(At(CDate), "Date") != Slips.back().Date || At(CSummary) != Slips.back().Summary) {
        throw Exception("a line of slip " + LastNo + " with another date or summary than its first line");
      }
      TReadLine L;
      L.Line = Line;
      L.Account = At(CAccount);
      L.Code = At(CCode);
      if (L.Account.empty()) throw Exception("no account");
      String Side = At(CSide);
      bool Credit = Side == "dcCreditor" || SameText(Side, "cr") || SameText(Side, "credit");
      // An unknown side is refused rather than taken as a debit, which would turn the sign of the
      // amount.
      if (!Credit && Side != "dcDebtor" && !SameText(Side, "dr") && !SameText(Side, "debit"))
        throw Exception("DrCr '" + Side + "' is neither dcDebtor nor dcCreditor");
      Currency A = ParseAmount(At(CAmount), "Amount");
      L.Amount = Credit ? -A : A;
      L.HasAmount = true;
      // Comes before the move in the next line, which may leave the strings of L empty.
      Accounts.Use(L.Account, L.Code, Source, Line);
      Slips.back().Lines.push_back(std::move(L));
    } catch (const Exception& E) {
      // The parse functions and the throws above give a message without a position; it is added
      // here, with the line the record starts on.
      Fault(Source, Line, E.Message());
    }
  }
  return Slips;
}

// --- Plain-text journal ---------------------------------------------------------------------------------

// An amount of a posting: a number with an optional yen commodity before or after it.
Currency JournalAmount(String T) {
  // Example: "-¥1,000" loses its sign, then its commodity, and "1,000" is parsed and negated to
  // -1,000. For "¥-1,000" the sign stays in the text and goes to ParseAmount.
  T = Trim(T);
  String Commodity;
  // Takes off the first commodity found at the chosen end and returns at once, as the list must
  // not be applied again to the shortened text.
  auto TakeCommodity = [&](bool Front) {
    for (const char* C : {"JPY", "¥", "￥", "円", "yen"}) {
      std::string_view V = C;
      if (Front && StartsWith(T, V)) {
        Commodity = C;
        T = Trim(std::string_view(T).substr(V.size()));
        return;
      }
      if (!Front && T.size() >= V.size() && std::string_view(T).substr(T.size() - V.size()) == V) {
        Commodity = C;
        T = Trim(std::string_view(T).substr(0, T.size() - V.size()));
        return;
      }
    }
  };
  bool Negative = false;
  if (!T.empty() && T[0] == '-') {  // -¥1,000
    Negative = true;
    T = Trim(std::string_view(T).substr(1));
  }
  TakeCommodity(true);
  // The end is looked at when the front had none, so one commodity at most is removed; a second
  // one is left and refused below.
  if (Commodity.empty()) TakeCommodity(false);
  // Stands before the general test so that "10 @ 5" is answered with what is wrong about it and
  // not with a remark about yen.
  if (T.find_first_of("@=") != String::npos)
    throw Exception("prices and balance assertions are not taken: '" + T + "'");
  // Whatever is left beyond digits and number signs, such as "$" or a blank inside the number, is
  // taken for another currency or a typing error and stops the import.
  if (T.find_first_not_of("0123456789,.+-") != String::npos)
    throw Exception("the amount '" + T + "' is not in yen (JPY)");
  Currency V = ParseAmount(T, "amount");
  return Negative ? -V : V;
}

// Compares the whole name without regard to ASCII case, so "Equity:Opening Balances" matches but a
// sub-account below it does not.
bool IsOpeningAccount(const String& Name) {
  String L = Name;
  for (char& C : L) C = char(std::tolower(static_cast<unsigned char>(C)));
  return L == "equity:opening balances" || L == "equity:opening balance" || L == "equity:opening";
}

bool IsSuspenseAccount(const String& Name) {
  return Name == "Equity:Suspense";
}

// Reads line by line with two pieces of state: Open, the transaction that indented lines add to,
// and Declaring, the account that indented comments describe. An unindented or blank line ends
// both. Year completes dates without a year until a Y directive changes it.
std::vector<TReadSlip> ReadJournal(const String& Text, const String& Source, int32_t Year,
                                   TAccountMap& Accounts) {
  std::vector<TReadSlip> Slips;
  // Points into Slips, where push_back may move the elements. Close therefore runs before a new
  // slip is added, and Open is set again from Slips.back() afterwards.
  TReadSlip* Open = nullptr;  // the transaction whose postings follow
  String Declaring;           // the account whose declaration's comments follow
  int LineNo = 0;
  size_t Pos = 0;
  auto Close = [&] {
    if (!Open) return;
    // Counts the postings kept. Zero amounts, opening postings and a suspense posting without an
    // amount are not stored, so a transaction made of these alone is refused as well.
    if (Open->Lines.empty()) Fault(Source, Open->Line, "a transaction without postings");
    Open = nullptr;
  };
  // The comparison includes Text.size() so that an end without a newline still has its last line
  // handled. Text ending in a newline gives one more empty line, and Pos then moves past the size
  // to stop the loop.
  while (Pos <= Text.size()) {
    size_t End = Text.find('\n', Pos);
    std::string_view Raw = std::string_view(Text).substr(Pos, End == String::npos ? String::npos : End - Pos);
    Pos = End == String::npos ? Text.size() + 1 : End + 1;
    ++LineNo;
    if (!Raw.empty() && Raw.back() == '\r') Raw.remove_suffix(1);
    String Line = Trim(Raw);
    bool Indented = !Raw.empty() && (Raw[0] == ' ' || Raw[0] == '\t');
    if (Line.empty()) {
      Close();
      Declaring.clear();
      continue;
    }
    // At the left margin a comment also ends the open transaction, while an indented one leaves it
    // open.
    if (!Indented && std::strchr(";#*%|", Line[0])) {
      Close();
      Declaring.clear();
      continue;  // a comment line
    }
    try {
      if (Indented) {
        if (Line[0] == ';' || Line[0] == '#') {
          String C = Trim(std::string_view(Line).substr(1));
          // For "deprec.X: 5" the colon is at 8, so the name is the 1 character from position 7,
          // "X", and the value is "5". Name and value are checked in ApplyDeprec, once the account
          // is known.
          if (!Declaring.empty() && StartsWith(C, "deprec.")) {
            size_t Colon = C.find(':');
            if (Colon == String::npos) throw Exception("a depreciation setting without ':'");
            // Kept as a declaration of its own, under the account's name and the setting's.
            Accounts.DeclareSetting(Declaring, {Trim(std::string_view(C).substr(7, Colon - 7)),
                                                Trim(std::string_view(C).substr(Colon + 1)), LineNo});
          } else if (Open && StartsWith(C, "kind:")) {
            // Carries the class of the slip, as SlipClass does in a CSV; RunImport checks that it
            // is a kind of slip. Other indented comments have no effect.
            Open->Class = Trim(std::string_view(C).substr(5));
          }
          continue;
        }
        if (!Open) {
          if (!Declaring.empty()) continue;  // a sub-directive of an account declaration
          throw Exception("an indented line outside a transaction");
        }
        // A posting: [status] account, two spaces or a tab, amount, then a comment.
        String P = Line;
        // The status mark of a posting is dropped, since a slip has no place for it here.
        if (P[0] == '*' || P[0] == '!') P = Trim(std::string_view(P).substr(1));
        size_t Semi = P.find(';');
        if (Semi != String::npos) P = Trim(std::string_view(P).substr(0, Semi));
        if (P.empty()) continue;
        if (P[0] == '(' || P[0] == '[') throw Exception("virtual postings are not taken: '" + P + "'");
        // Account names may contain single blanks, so two blanks or a tab end them. In
        // "Assets:Petty cash  1,000" the gap is at 17. npos is the largest size_t, so min picks
        // whichever was found, and npos means no amount.
        size_t Gap = std::min(P.find("  "), P.find('\t'));
        TReadLine L;
        L.Line = LineNo;
        L.Account = Trim(std::string_view(P).substr(0, Gap));
        if (Gap != String::npos) {
          String AmountText = Trim(std::string_view(P).substr(Gap));
          if (!AmountText.empty()) {
            L.Amount = JournalAmount(AmountText);
            L.HasAmount = true;
            // Skipped before Use, so an account that appears with zero amounts alone need not
            // exist in the book.
            if (L.Amount == Currency()) continue;  // posts nothing
          }
        }
        if (IsOpeningAccount(L.Account)) {
          // The posting itself is dropped whatever its amount, as it is just the other side of the
          // carried values. The remaining postings must then state their amounts, which RunImport
          // checks.
          Open->Opening = true;
          continue;
        }
        // With an amount, Equity:Suspense is an ordinary posting and its account must resolve like
        // others. Without one, it marks a slip whose sides differ, and no line is kept for it.
        if (IsSuspenseAccount(L.Account) && !L.HasAmount) {
          Open->Unbalanced = true;
          continue;
        }
        // The name is noted before L is moved away. The empty code must agree with the code in L,
        // because RunImport asks Of for the same pair.
        Accounts.Use(L.Account, "", Source, LineNo);
        Open->Lines.push_back(std::move(L));
        continue;
      }
      Close();
      Declaring.clear();
      // Directives: accounts and commodities declared; the rest of the common ones passed over.
      auto Word = [&](std::string_view W) {
        // The word must end at a blank, a tab or the end of the line; otherwise "D" or "P" would
        // match any line that merely begins with that letter.
        return StartsWith(Line, W) &&
               (Line.size() == W.size() || Line[W.size()] == ' ' || Line[W.size()] == '\t');
      };
      if (Word("account")) {
        String Rest = Trim(std::string_view(Line).substr(7));
        size_t Semi = Rest.find(';');
        // The name ends at the comment or at two blanks, whichever is first, so single blanks stay
        // part of it. If neither occurs, min gives npos and the whole rest is the name.
        String Name = Trim(std::string_view(Rest).substr(0, std::min(Semi, Rest.find("  "))));
        TDeclared D;
        D.Line = LineNo;
        if (Semi != String::npos) {
          String Tags = Rest.substr(Semi + 1);
          size_t K = 0;
          while (K < Tags.size()) {
            // Tags are parted by commas: " kind:K, code:111" sets Kind to "K" and Code to "111". A
            // part without a colon and keys other than these two are passed over, and a repeated
            // key takes its last value.
            size_t Comma = Tags.find(',', K);
            String Tag =
                Trim(std::string_view(Tags).substr(K, Comma == String::npos ? String::npos : Comma - K));
            size_t Colon = Tag.find(':');
            if (Colon != String::npos) {
              String Key = Trim(std::string_view(Tag).substr(0, Colon)),
                     Value = Trim(std::string_view(Tag).substr(Colon + 1));
              if (Key == "kind") D.Kind = Value;
              if (Key == "code") D.Code = Value;
            }
            if (Comma == String::npos) break;
            K = Comma + 1;
          }
        }
        // These two names are signs to the reader and no accounts of the book. Declaring them
        // would make --create-accounts add them.
        if (!IsOpeningAccount(Name) && !IsSuspenseAccount(Name)) {
          if (Name.empty()) throw Exception("an account declaration without a name");
          Accounts.Declare(Name, D);
          Accounts.Use(Name, "", Source, LineNo, true);
        }
        // Set for the special names as well, so that indented lines below their declaration are
        // passed over and not refused as standing outside a transaction.
        Declaring = Name;
        continue;
      }
      if (Word("include")) throw Exception("include is not taken: import each file");
      // These change how later lines are to be read, alias and apply by altering account names, so
      // passing them over could post to other accounts than the journal means.
      if (Word("alias") || Word("apply") || Word("end")) throw Exception("'" + Line + "' is not taken");
      if (Word("Y") || Word("year")) {
        String Y = Trim(std::string_view(Line).substr(Line[0] == 'Y' ? 1 : 4));
        if (Y.size() != 4 || Y.find_first_not_of("0123456789") != String::npos)
          throw Exception("a year of four digits");
        // Applies from here on; dates read earlier keep the year that held at their line.
        Year = int32_t(std::atoi(Y.c_str()));
        continue;
      }
      if (Word("commodity") || Word("payee") || Word("tag") || Word("D") || Word("P") ||
          Word("decimal-mark") || Word("N") || Word("comment") || Word("test"))
        continue;
      // A transaction: DATE[=DATE2] [*|!] [(CODE)] DESCRIPTION [; comment]
      size_t Sp = Line.find_first_of(" \t");
      String DateText = Line.substr(0, Sp);
      // Of DATE=DATE2 the first is kept as the date of the slip.
      if (size_t Eq = DateText.find('='); Eq != String::npos) DateText = DateText.substr(0, Eq);
      for (char& C : DateText)
        if (C == '.') C = '-';
      TReadSlip S;
      S.Line = LineNo;
      if (!TryParseDate(DateText, S.Date)) {
        // m/d or m-d: the year of a Y directive, else the book's.
        size_t Sep = DateText.find_first_of("/-");
        // With the year 2024, "1/5" has its separator at 1 and becomes "2024/1/5". The limit of 2
        // keeps text that begins with a longer number, such as a bad full date, from getting
        // another year put in front.
        String Full = Sep != String::npos && Sep <= 2 ? IntToStr(Year) + DateText[Sep] + DateText : String();
        if (Full.empty() || !TryParseDate(Full, S.Date))
          throw Exception("'" + DateText + "' is no date (yyyy-mm-dd, yyyy/mm/dd)");
      }
      String Rest = Sp == String::npos ? String() : Trim(std::string_view(Line).substr(Sp));
      if (!Rest.empty() && (Rest[0] == '*' || Rest[0] == '!')) Rest = Trim(std::string_view(Rest).substr(1));
      if (!Rest.empty() && Rest[0] == '(') {
        size_t Close = Rest.find(')');
        if (Close == String::npos) throw Exception("a code without ')'");
        String Code = Rest.substr(1, Close - 1);
        // A code of digits is taken as the slip's number: in "(12)" the bracket closes at 3 and
        // "12" is cut out. Other codes are allowed in a journal, so they are dropped and Number
        // stays 0.
        if (!Code.empty() && Code.size() <= 10 && Code.find_first_not_of("0123456789") == String::npos)
          S.Number = std::atoll(Code.c_str());
        Rest = Trim(std::string_view(Rest).substr(Close + 1));
      }
      size_t Semi = Rest.find(';');
      if (Semi != String::npos) Rest = Trim(std::string_view(Rest).substr(0, Semi));
      S.Summary = Rest;
      // The opening transaction: to Equity:Opening balances, or described so (as export-ledger
      // writes it when the carried values balance).
      S.Opening = SameText(S.Summary, "Opening balances");
      Slips.push_back(std::move(S));
      // Taken after the push, when the element has its final place in the vector.
      Open = &Slips.back();
    } catch (const Exception& E) {
      Fault(Source, LineNo, E.Message());
    }
  }
  // Ends a transaction that the text leaves open when its last line has no newline.
  Close();
  return Slips;
}

// Takes the source whole, as bytes, because the readers index into one string. The size is tested
// after each block of 64 KiB, so memory passes the limit by one block at most.
String ReadSource(const String& Name) {
  if (Name == "-") {  // standard input
    String Text;
    char Buf[65536];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, stdin)) > 0) {
      Text.append(Buf, N);
      if (Text.size() > (size_t(1) << 30)) throw Exception("standard input: more than 1 GiB");
    }
    return Text;
  }
  std::ifstream In(Name, std::ios::binary);
  if (!In) throw Exception(Name + ": cannot be read");
  String Text;
  char Buf[65536];
  // The last read usually falls short and sets the fail state, yet its bytes are in the buffer;
  // gcount above 0 lets them be appended before the loop ends.
  while (In.read(Buf, sizeof Buf) || In.gcount() > 0) {
    Text.append(Buf, size_t(In.gcount()));
    if (Text.size() > (size_t(1) << 30)) throw Exception(Name + ": more than 1 GiB");
  }
  return Text;
}

// Sets the depreciation settings declared for an account that can depreciate.
void ApplyDeprec(TFiscSubject* Account, const String& Name, const TAccountMap& Accounts,
                 const String& Source) {
  // Accounts without settings return here, before the test for a Deprec property, so ordinary
  // accounts are not refused for lacking one.
  const TDeclared* D = Accounts.DeclaredOf(Name);
  if (!D || D->Deprec.empty()) return;
  if (!GetPropInfo(Account, "Deprec"))
    Fault(Source, D->Deprec.front().Line, "'" + Name + "' is no depreciable asset in the book");
  auto Settings = DeprecSettings();
  for (const TDeclared::TSetting& S : D->Deprec) {
    // Limits the names to the known list, so that a comment in the source cannot reach other
    // properties through the path.
    if (std::find_if(Settings.begin(), Settings.end(), [&](const char* N) { return S.Name == N; }) ==
        Settings.end())
      Fault(Source, S.Line, "no depreciation setting '" + S.Name + "'");
    String Value = S.Value;
    TDateTime Day;
    String Path = "Deprec." + S.Name;
    TPathTarget T = ResolvePath(Account, Path);
    // A TDateTime property is a float underneath, so a written date is turned into the text of its
    // number first. A value that is no date goes on unchanged, and SetPropertyText judges it.
    if (T.Object && PropKind(T.Prop) == tkFloat && T.Prop->PropType->Name() == "TDateTime" &&
        TryParseDate(Value, Day))
      Value = FloatToStrGeneralInvariant(Day.Value, 15);
    // An identifier that the enumeration lacks would leave an invalid value behind.
    if (T.Object && PropKind(T.Prop) == tkEnumeration && GetEnumValue(T.Prop->PropType, Value) < 0)
      Fault(Source, S.Line, Path + ": '" + Value + "' is not a value of " + T.Prop->PropType->Name());
    try {
      SetPropertyText(Account, Path, Value);
    } catch (const Exception& E) {
      // Points at the line of the setting itself rather than that of the account's declaration.
      Fault(Source, S.Line, Path + ": " + E.Message());
    }
  }
}
}  // namespace

// Declared ahead because the command table below holds its address.
static int RunImport(const TCommand&, const TArgs& Args);

const TCommand& ImportCommand() {
  static const TCommand Command = {
      "import",
      "FILE SOURCE",
      "add the slips of a CSV or a plain-text accounting journal",
      "Adds the slips of SOURCE to the book FILE. SOURCE is a CSV in the shape `kivtool journal\n"
      "--csv` writes (a header row naming at least SlipNo, Date, Account, DrCr and Amount; rows of\n"
      "one slip follow each other), or a plain-text accounting journal: what export-ledger writes\n"
      "and the common forms of that syntax (dates with / or -, a transaction of two or more\n"
      "postings, one amount left out, comments, account and commodity declarations; amounts in\n"
      "yen). A journal's opening transaction (to Equity:Opening balances) adds to the accounts'\n"
      "carried values. Accounts are found by name, code or path (Assets:現金, 資産:預金:普通預金);\n"
      "ones missing from the book are an error that names them all, unless --create-accounts makes\n"
      "them under their group (the first name of the path), with the kind, code and depreciation\n"
      "settings their declaration gives. A slip keeps the source's number while numbers grow, so a\n"
      "book exported and imported into a new book numbers its slips alike. A bad line is named as\n"
      "SOURCE:LINE and nothing is imported. The form follows the extension (.csv, .tsv), else the\n"
      "first line (a CSV header), unless --format says. A SOURCE of \"-\" is standard input.\n",
      2,
      2,
      {{"--create-accounts", nullptr, "make missing accounts under their group"},
       {"--format", "csv|tsv|journal", "the form of SOURCE"},
       {"--unbalanced", nullptr, "take slips whose debits and credits differ"},
       {"--any-date", nullptr, "take dates outside the book's period"},
       {"--dry-run", nullptr, "check everything and save nothing"},
       {IgnoreReadErrors, nullptr, "save what was read despite reading warnings"}},
      RunImport};
  return Command;
}

// Reads the source first, then does the rest inside ChangeFile: parse, resolve the accounts, post
// the slips, apply the depreciation settings. An exception at any of these steps leaves the
// callback before it returns true, the answer that asks for saving.
static int RunImport(const TCommand&, const TArgs& Args) {
  const String& FileName = Args.Positional[0];
  const String& Source = Args.Positional[1];
  static const String None;
  String Format = Args.Value("--format", None);
  if (!Format.empty() && Format != "csv" && Format != "tsv" && Format != "journal")
    throw EUsageError("--format is csv, tsv or journal, not '" + Format + "'");
  // Read before the book is opened for change, so an unreadable source fails early.
  String Text = ReadSource(Source);
  if (Format.empty()) {
    auto Ends = [&](const char* E) {
      // The extension needs a name in front of it: a source called just ".csv" is 4 long and is
      // not counted.
      return Source.size() > 4 && SameText(Source.substr(Source.size() - 4), E);
    };
    // The extension decides before the content. Standard input has none, so its first header name
    // decides, and text without such a header is read as a journal.
    Format = Ends(".csv")                   ? "csv"
             : Ends(".tsv")                 ? "tsv"
             : StartsWith(Text, "SlipNo,")  ? "csv"
             : StartsWith(Text, "SlipNo\t") ? "tsv"
                                            : "journal";
  }
  int64_t Count = 0, Opening = 0;
  int64_t Created = 0;
  ChangeFile(FileName, FileName, Args, [&](TLoadedFile& File) {
    TAccountBook* Book = File.Book();
    TAccountMap Accounts(Book, Args.Has("--create-accounts"));
    std::vector<TReadSlip> Read = Format == "journal"
                                      ? ReadJournal(Text, Source, Book->Year(), Accounts)
                                      : ReadCsv(Text, Source, Format == "csv" ? ',' : '\t', Accounts);
    // Counts by walking the component tree with a stack. The difference around Resolve includes
    // the parents made on the way: Assets:A:B with both levels new counts as 2, though it is one
    // use.
    auto CountAccounts = [&] {
      int64_t N = 0;
      std::vector<TComponent*> Stack{Book};
      while (!Stack.empty()) {
        TComponent* C = Stack.back();
        Stack.pop_back();
        if (C->Is<TFiscSubject>() && !C->Is<TAllotNote>()) ++N;
        for (int I = 0; I < C->GetComponentCount(); ++I) Stack.push_back(C->ComponentAt(I));
      }
      return N;
    };
    int64_t Before = CountAccounts();
    Accounts.Resolve();
    Created = CountAccounts() - Before;
    TSlipFolder* Folder = Book->GetSlipFolder();
    if (!Folder) throw Exception(FileName + ": the book has no slip folder");
    TProgress Progress("import: slips", int64_t(Read.size()));
    for (TReadSlip& S : Read) {
      try {
        if (S.Opening) {
          for (const TReadLine& L : S.Lines) {
            // The opposite posting was dropped by the reader, so nothing is left to work a missing
            // amount out from.
            if (!L.HasAmount) throw Exception("an opening balance without an amount");
            TFiscSubject* A = Accounts.Of(L.Account, L.Code);
            // Turns the signed amount to the account's own side: -1,000 on a creditor account adds
            // 1,000 to its carried value. It adds rather than sets, so several opening
            // transactions sum up.
            A->SetCarriedValue(A->CarriedValue() + (A->GetDrCr() == dcDebtor ? L.Amount : -L.Amount));
          }
          ++Opening;
          continue;
        }
        TNewSlip Spec;
        Spec.Date = S.Date;
        Spec.Summary = S.Summary;
        if (!S.Class.empty()) {
          // The name comes from the source and may be unknown or belong to a class of another
          // sort, so it must be a TSlip descendant that can be created. With no name given,
          // Spec.Class keeps its default.
          Spec.Class = GetClass(S.Class);
          if (!Spec.Class || !Spec.Class->InheritsFrom(TSlip::StaticClass()) || !Spec.Class->CreateComponent)
            throw Exception("'" + S.Class + "' is no kind of slip");
        }
        for (const TReadLine& L : S.Lines)
          Spec.Lines.push_back({Accounts.Of(L.Account, L.Code), L.HasAmount, L.Amount});
        if (Spec.Lines.size() == 1 && S.Unbalanced)
          Spec.Lines.push_back({Spec.Lines[0].Account, true, -Spec.Lines[0].Amount});
        // The permission comes from the source for a single slip or from the option for the whole
        // run.
        BalanceSlip(Spec, S.Unbalanced || Args.Has("--unbalanced"));
        CheckSlipDate(Book, Spec.Date, Args.Has("--any-date"));
        Cp932Check(Spec.Summary, "the summary");
        // The source's number, while numbers grow.
        if (S.Number > Folder->LastSlipNo() && S.Number <= INT32_MAX)
          Folder->SetLastSlipNo(int32_t(S.Number - 1));
        PostSlip(Book, Spec);
        ++Count;
        Progress.Step(Count + Opening);
      } catch (const Exception& E) {
        // Faults in posting name the first line of the slip, as they may concern the slip as a
        // whole.
        Fault(Source, S.Line, E.Message());
      }
    }
    // Comes after Resolve, which made or found the accounts. A CSV declares none, so nothing
    // happens for it.
    Accounts.ForEachDeclared(
        [&](const String& Name, TFiscSubject* Account) { ApplyDeprec(Account, Name, Accounts, Source); });
    // A dry run goes through the same checks and postings and differs just in this answer.
    return !Args.Has("--dry-run");
  });
  // Reached when ChangeFile returned without an exception. It reads, for instance, "imported 12
  // slips and the opening balances, made 3 accounts"; opening transactions are not in the slip
  // count.
  PrintError("imported " + IntToStr(Count) + " slip" + (Count == 1 ? "" : "s") +
             (Opening ? " and the opening balances" : "") +
             (Created ? ", made " + IntToStr(Created) + " account" + (Created == 1 ? "" : "s") : "") +
             (Args.Has("--dry-run") ? " (dry run: nothing saved)" : ""));
  return ExitOk;
}
