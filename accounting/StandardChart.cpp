// The standard chart of a sole proprietor: the accounts of the year-end statement of a small
// business, grouped as the ledger groups them, with three-digit codes whose first digit tells the
// group (1 assets, 3 liabilities, 4 capital, 5 expenses, 6 revenue).
#include "accounting/StandardChart.h"

namespace {
// Row order carries the grouping: a level 0 row opens a group and the level 1 rows after it become
// its children, so the table must begin with a level 0 row. Kinds are held as names and looked up
// when a book is filled, so a kind that is not registered then still yields an account, of its
// group's class.
constexpr TStandardAccount Chart[] = {
    {0, "TFiscProperty", "資産", ""},
    {1, "TFiscProperty", "現金", "101"},
    {1, "TFiscProperty", "当座預金", "110"},
    {1, "TFiscProperty", "普通預金", "111"},
    {1, "TFiscProperty", "定期預金", "112"},
    {1, "TFiscProperty", "受取手形", "120"},
    {1, "TFiscProperty", "売掛金", "130"},
    {1, "TFiscProperty", "有価証券", "135"},
    {1, "TInventoryProperty", "商品", "140"},
    {1, "TFiscProperty", "前払金", "145"},
    {1, "TFiscProperty", "貸付金", "146"},
    {1, "TFiscProperty", "仮払消費税", "150"},
    {1, "TDeprecProperty", "建物", "160"},
    {1, "TDeprecProperty", "建物附属設備", "161"},
    {1, "TDeprecProperty", "機械装置", "162"},
    {1, "TDeprecProperty", "車両運搬具", "163"},
    {1, "TDeprecProperty", "工具器具備品", "164"},
    {1, "TFiscProperty", "土地", "165"},
    {1, "TInvisibleProperty", "ソフトウェア", "170"},
    {1, "TFiscProperty", "事業主貸", "180"},

    {0, "TFiscLoss", "経費", ""},
    {1, "TBuyingCost", "仕入高", "501"},
    {1, "TFiscLoss", "租税公課", "511"},
    {1, "TFiscLoss", "荷造運賃", "512"},
    {1, "TFiscLoss", "水道光熱費", "513"},
    {1, "TFiscLoss", "旅費交通費", "514"},
    {1, "TFiscLoss", "通信費", "515"},
    {1, "TFiscLoss", "広告宣伝費", "516"},
    {1, "TFiscLoss", "接待交際費", "517"},
    {1, "TFiscLoss", "損害保険料", "518"},
    {1, "TFiscLoss", "修繕費", "519"},
    {1, "TConsumption", "消耗品費", "520"},
    {1, "TFiscLoss", "減価償却費", "521"},
    {1, "TFiscLoss", "福利厚生費", "522"},
    {1, "TFiscLoss", "給料賃金", "523"},
    {1, "TFiscLoss", "外注工賃", "524"},
    {1, "TFiscLoss", "利子割引料", "525"},
    {1, "TFiscLoss", "地代家賃", "526"},
    {1, "TFiscLoss", "貸倒金", "527"},
    {1, "TFiscLoss", "支払手数料", "528"},
    {1, "TFiscLoss", "雑費", "599"},

    {0, "TFiscDebt", "負債", ""},
    {1, "TFiscDebt", "支払手形", "301"},
    {1, "TFiscDebt", "買掛金", "302"},
    {1, "TFiscDebt", "借入金", "310"},
    {1, "TFiscDebt", "未払金", "320"},
    {1, "TFiscDebt", "前受金", "330"},
    {1, "TFiscDebt", "預り金", "340"},
    {1, "TFiscDebt", "仮受消費税", "350"},

    {0, "TFiscCapital", "資本", ""},
    {1, "TFiscPrivateCapital", "元入金", "401"},
    {1, "TFiscCapital", "事業主借", "402"},

    {0, "TFiscProfit", "収益", ""},
    {1, "TFiscProfit", "売上高", "601"},
    {1, "TFiscProfit", "家事消費等", "602"},
    {1, "TFiscProfit", "雑収入", "610"},
};

// The registered subject kind of that name, or null.
TClass RegisteredKind(const char* Name) {
  // The list exists only between the unit's Initialize and Finalize; outside that span each lookup
  // gives null and MakeAccount uses its fallback.
  if (!SubjectClassList) return nullptr;
  for (int I = 0, N = SubjectClassList->Count(); I < N; ++I) {
    TClass C = SubjectClassList->Get(I);
    // A class without a CreateComponent function cannot be instantiated, so it counts as not
    // found.
    if (C && C->ClassName == Name && C->CreateComponent) return C;
  }
  return nullptr;
}

TFiscSubject* MakeAccount(TComponent* Owner, const TStandardAccount& A, TClass Fallback) {
  TClass Kind = RegisteredKind(A.Kind);
  // A registered class must also descend from the group's class. This keeps 建物 a TFiscProperty
  // whatever is registered as TDeprecProperty, and makes the static_cast below valid.
  if (!Kind || !Kind->InheritsFrom(Fallback)) Kind = Fallback;
  auto* S = static_cast<TFiscSubject*>(Kind->CreateComponent(Owner));
  S->SetDataName(A.Name);
  S->SetCode(A.Code);
  return S;
}

TClass GroupKind(const char* Name) {
  // Compares with the classes directly, not through the registry, so groups resolve even when
  // nothing is registered. A name other than these five gives the common base TFiscSubject.
  for (TClass C : {TFiscProperty::StaticClass(), TFiscLoss::StaticClass(), TFiscDebt::StaticClass(),
                   TFiscCapital::StaticClass(), TFiscProfit::StaticClass()})
    if (C->ClassName == Name) return C;
  return TFiscSubject::StaticClass();
}
}  // namespace

std::span<const TStandardAccount> StandardChart() {
  return Chart;
}

// Both checks run before the first change, so a refused book stays as it was. A failure further on
// is not undone here: once the ledger is in, a second call on the same book is refused.
void FillStandardBook(TAccountBook* Book, int32_t Year, const String& Owner) {
  if (Book->GetLedger()) throw EFiscError("the book already has a ledger");
  if (Year < 1 || Year > 9999) throw EFiscError("year " + IntToStr(Year) + " is outside 1 to 9999");
  Book->SetYear(Year);
  Book->SetPeriod(0);
  // Owner "A" and year 2024 give "A 2024年分"; an empty owner gives "2024年分" without a leading
  // space.
  Book->SetDataName((Owner.empty() ? String() : Owner + " ") + IntToStr(Year) + "年分");
  Book->UserAttribute()->UserName = Owner;
  auto* Ledger = new TFiscLedger(Book);
  Ledger->SetDataName("総勘定元帳");
  TFiscSubject* Group = nullptr;
  TClass Base = nullptr;
  for (const TStandardAccount& A : Chart) {
    if (A.Level == 0) {
      // Base and Group stay in force until the next level 0 row, so 現金 is made under 資産 with
      // TFiscProperty as its fallback.
      Base = GroupKind(A.Kind);
      Group = MakeAccount(Ledger, A, Base);
    } else {
      MakeAccount(Group, A, Base);
    }
  }
  auto* Income = new TFiscIncome(Book);
  Income->SetDataName("所得");
  // MakeNewSlip raises an error when the book has no slip folder, so a new book gets one at once.
  auto* Folder = new TSlipFolder(Book);
  Folder->SetDataName("伝票");
}

TAccountBook* NewStandardBook(TComponent* OwnerComponent, int32_t Year, const String& Owner) {
  auto* Book = new TAccountBook(OwnerComponent);
  try {
    FillStandardBook(Book, Year, Owner);
  } catch (...) {
    // A partly filled book is destroyed before the error goes on, so the caller gets either a
    // complete book or an exception.
    Book->Destroy();
    throw;
  }
  return Book;
}
