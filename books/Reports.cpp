// The year's reports, each a table of texts made from the book's published figures.
#include "books/Reports.h"

#include "binding/Kiv.h"
#include "depreciation/Deprec.h"

// Turns a book into a flat table of texts, in the layout of the report asked for. MakeReport picks
// the function for the kind; that function adds the columns, walks the account tree and passes
// each row cell by cell through TBuilder. Cells belong to columns by position alone, so a row must
// supply one cell for each column, in the same order. The figures come from the accounts
// themselves; the one calculated here is the profit, revenue less expense. A book without a ledger
// still gets its headings.
const char* ReportTitle(TReportKind Kind) {
  switch (Kind) {
    case rkTrialBalance:
      return "合計残高試算表";
    case rkProfitLoss:
      return "損益計算書";
    case rkBalanceSheet:
      return "貸借対照表";
    case rkDepreciation:
      return "減価償却明細";
  }
  return "";
}

// A value equal to its own whole part is shown without decimals, another with up to four: 1234
// gives "1,234" and 1234.5 gives "1,234.5".
String ShownAmount(Currency Value) {
  return FormatCurr(Value == Currency::FromUnits(Value.TruncUnits()) ? "#,##0" : "#,##0.####", Value);
}

namespace {
// The accounts below Root in pre-order, Root first; journal lines left out.
template <class F>
void ForEachAccount(TFiscSubject* Root, int Depth, F&& Fn) {
  // The number of components is read once before the loop, so Fn must not add or remove accounts
  // while the walk runs.
  Fn(Root, Depth);
  for (int I = 0, N = Root->GetComponentCount(); I < N; ++I) {
    TComponent* C = Root->ComponentAt(I);
    // A component passed over here is not entered either, so whatever lies below it is left out as
    // well.
    if (C->Is<TFiscSubject>() && !C->Is<TAllotNote>())
      ForEachAccount(static_cast<TFiscSubject*>(C), Depth + 1, Fn);
  }
}

// Two spaces for each level: an account at depth 2 is moved in by four.
String Indented(TFiscSubject* S, int Depth) {
  return String(size_t(Depth) * 2, ' ') + S->DataName();
}

// Collects one row at a time in two parallel forms, the shown text and the plain one. Calls can be
// chained, and a row reaches the table only with End. The table is held by reference and must
// outlive the builder.
class TBuilder {
 public:
  explicit TBuilder(TReportTable& T) : FTable(T) {}
  TBuilder& Text(const String& S) {
    FShown.push_back(S);
    FPlain.push_back(S);
    return *this;
  }
  // The two forms part here: 1234567 is shown as "1,234,567" but kept plain as "1234567".
  TBuilder& Amount(Currency V) {
    FShown.push_back(ShownAmount(V));
    FPlain.push_back(CurrToStr(V));
    return *this;
  }
  void End() {
    FTable.Rows.push_back(std::move(FShown));
    FTable.Plain.push_back(std::move(FPlain));
    // A moved-from vector is only promised to be valid, not empty, so both are cleared before the
    // next row begins.
    FShown.clear();
    FPlain.clear();
  }

 private:
  TReportTable& FTable;
  std::vector<String> FShown, FPlain;
};

const char* SideText(TDrCr Side) {
  return Side == dcDebtor ? "借方" : "貸方";
}

void TrialBalance(TAccountBook* Book, TReportTable& T) {
  T.AddColumn("科目", TReportTable::alLeft);
  T.AddColumn("コード", TReportTable::alLeft);
  T.AddColumn("貸借", TReportTable::alLeft);
  T.AddColumn("前期繰越", TReportTable::alRight);
  T.AddColumn("借方合計", TReportTable::alRight);
  T.AddColumn("貸方合計", TReportTable::alRight);
  T.AddColumn("残高", TReportTable::alRight);
  TBuilder B(T);
  auto Row = [&](TFiscSubject* S, int Depth) {
    B.Text(Indented(S, Depth)).Text(S->Code()).Text(SideText(S->GetDrCr()));
    B.Amount(S->GetInitialCarryover()).Amount(S->GetDrValue()).Amount(S->GetCrValue()).Amount(S->GetValue());
    B.End();
  };
  if (TFiscLedger* L = Book->GetLedger()) ForEachAccount(L, 0, Row);
  // The income is added as a row of its own at depth 0, and accounts below it are not walked.
  if (TFiscIncome* I = Book->GetIncome()) Row(I, 0);
}

// One group's accounts with their balances, then the group's total: answers the total.
Currency GroupRows(TBuilder& B, TFiscSubject* Group, const String& TotalCaption) {
  // A missing group gives no rows and no total line, and counts as zero in the caller's
  // calculation.
  if (!Group) return Currency();
  for (int I = 0, N = Group->GetComponentCount(); I < N; ++I) {
    TComponent* C = Group->ComponentAt(I);
    if (!C->Is<TFiscSubject>() || C->Is<TAllotNote>()) continue;
    // The walk starts at the group's children, since the caller has already written a heading for
    // the group. They enter at depth 1 and are shown one level less, so a direct child has no
    // indent and its own child two spaces.
    ForEachAccount(static_cast<TFiscSubject*>(C), 1, [&](TFiscSubject* S, int Depth) {
      B.Text(Indented(S, Depth - 1)).Amount(S->GetValue()).End();
    });
  }
  // Asked of the group itself rather than summed from the rows above, which list parent accounts
  // as well as their sub-accounts.
  Currency Total = Group->GetValue();
  B.Text(TotalCaption).Amount(Total).End();
  return Total;
}

void ProfitLoss(TAccountBook* Book, TReportTable& T) {
  T.AddColumn("科目", TReportTable::alLeft);
  T.AddColumn("金額", TReportTable::alRight);
  TBuilder B(T);
  TFiscLedger* L = Book->GetLedger();
  B.Text("【収入】").Text("").End();
  Currency Revenue = GroupRows(B, L ? L->GetProfit() : nullptr, "収入合計");
  B.Text("【経費】").Text("").End();
  Currency Expense = GroupRows(B, L ? L->GetLoss() : nullptr, "経費合計");
  // Revenue of 500,000 and expense of 320,000 give 180,000; a loss comes out negative.
  B.Text("所得金額").Amount(Revenue - Expense).End();
}

void BalanceSheet(TAccountBook* Book, TReportTable& T) {
  T.AddColumn("科目", TReportTable::alLeft);
  T.AddColumn("期首", TReportTable::alRight);
  T.AddColumn("期末", TReportTable::alRight);
  TBuilder B(T);
  TFiscLedger* L = Book->GetLedger();
  auto Group = [&](TFiscSubject* G, const String& Caption, const String& TotalCaption) {
    // The heading is written even when the group is missing; its accounts and total are then left
    // out.
    B.Text(Caption).Text("").Text("").End();
    if (!G) return;
    for (int I = 0, N = G->GetComponentCount(); I < N; ++I) {
      TComponent* C = G->ComponentAt(I);
      if (!C->Is<TFiscSubject>() || C->Is<TAllotNote>()) continue;
      ForEachAccount(static_cast<TFiscSubject*>(C), 1, [&](TFiscSubject* S, int Depth) {
        B.Text(Indented(S, Depth - 1)).Amount(S->GetInitialCarryover()).Amount(S->GetValue()).End();
      });
    }
    B.Text(TotalCaption).Amount(G->GetInitialCarryover()).Amount(G->GetValue()).End();
  };
  Group(L ? L->GetFiscProperty() : nullptr, "【資産の部】", "資産合計");
  Group(L ? L->GetDebt() : nullptr, "【負債の部】", "負債合計");
  Group(L ? L->GetCapital() : nullptr, "【資本の部】", "資本合計");
  if (TFiscIncome* I = Book->GetIncome())
    B.Text("所得").Amount(I->GetInitialCarryover()).Amount(I->GetValue()).End();
}

void Depreciation(TAccountBook* Book, TReportTable& T) {
  struct TColumn {
    const char* Title;
    const char* Path;
    bool Amount;
  };
  // One list drives both the headings and the cells, so a new column is a single entry here.
  // Amount tells how the cell is read: true takes the exact currency value, false the property's
  // own text.
  static const TColumn Columns[] = {
      {"償却方法", "Deprec.Mode", false},
      {"耐用年数", "Deprec.Durable", false},
      {"償却月数", "Deprec.DeprecTerm", false},
      {"取得価額", "Deprec.AcValue", true},
      {"償却の基礎", "Deprec.BaseValue", true},
      {"償却率", "Deprec.DeprecRate", true},
      {"普通償却費", "Deprec.NormalDeprecValue", true},
      {"特別償却費", "Deprec.SpecialDeprecValue", true},
      {"償却費合計", "Deprec.TotalDeprecValue", true},
      {"事業専用割合", "Deprec.OccRatio", false},
      {"必要経費算入額", "Deprec.LossDeprecValue", true},
      {"未償却残高", "Deprec.CarringValue", true},
  };
  T.AddColumn("科目", TReportTable::alLeft);
  // Every column but the method holds a number, so they line up on the right.
  for (const TColumn& C : Columns)
    T.AddColumn(C.Title,
                std::string_view(C.Path) == "Deprec.Mode" ? TReportTable::alLeft : TReportTable::alRight);
  TBuilder B(T);
  TFiscLedger* L = Book->GetLedger();
  // The columns are already in place, so without a ledger the report is just its headings.
  if (!L) return;
  ForEachAccount(L, 0, [&](TFiscSubject* S, int) {
    // The whole tree is walked, but only depreciable assets get a row. Their names are not
    // indented, as the parent accounts are not listed.
    auto* A = DynCast<TDeprecProperty>(S);
    if (!A) return;
    B.Text(A->DataName());
    for (const TColumn& C : Columns) {
      if (!C.Amount) {
        String Text = GetPropertyText(A, C.Path);
        // The text of the mode is the enum's name, exchanged here for its display string. Where
        // that string is empty, the enum's name stays.
        if (std::string_view(C.Path) == "Deprec.Mode")
          for (int M = 0; M < 3; ++M)
            if (Text == GetEnumName(TypeInfoFor(TypeTag<TDeprecMode>()), M) && !DeprecModeStrings[M].empty())
              Text = DeprecModeStrings[M];
        B.Text(Text);
        continue;
      }
      // The amount exactly, not through the whole-yen display text.
      String Name;
      TPersistent* Obj = A;
      std::string_view Path = C.Path;
      // Splits the path at its first dot: "Deprec.AcValue" reads the object in A's property
      // Deprec, then looks up AcValue on that object.
      size_t Dot = Path.find('.');
      Obj = DynCast<TPersistent>(GetObjectProp(A, GetPropInfo(A, String(Path.substr(0, Dot)))));
      PPropInfo P = Obj ? GetPropInfo(Obj, String(Path.substr(Dot + 1))) : nullptr;
      // If the object or the property is not found, an empty cell takes its place, so the later
      // cells stay under their headings.
      if (P)
        B.Amount(GetCurrProp(Obj, P));
      else
        B.Text("");
    }
    B.End();
  });
}
}  // namespace

TReportTable MakeReport(TAccountBook* Book, TReportKind Kind) {
  TReportTable T;
  T.Title = ReportTitle(Kind);
  // Without a book the table has only the bare title, with no year and no columns.
  if (!Book) return T;
  T.Title = IntToStr(Book->Year()) + "年 " + T.Title;
  switch (Kind) {
    case rkTrialBalance:
      TrialBalance(Book, T);
      break;
    case rkProfitLoss:
      ProfitLoss(Book, T);
      break;
    case rkBalanceSheet:
      BalanceSheet(Book, T);
      break;
    case rkDepreciation:
      Depreciation(Book, T);
      break;
  }
  return T;
}
